-- The road-editor database for the embedded engine (SQLite): the six tables and the indexes
-- of the editor's lookups. The road editor never creates its database; run this script once
-- on a new file (sqlite3 RoadEditor.mdb < roadeditor.sqlite.sql).
-- AutoID never reuses a value (AUTOINCREMENT); tile numbers are 64-bit so unsigned tile
-- numbers keep their value.

CREATE TABLE REAttributeSet (
    AutoID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT NOT NULL,
    Description TEXT,
    CreationTime INTEGER NOT NULL,
    LastModifiedTime INTEGER NOT NULL
);

CREATE TABLE REPeriod (
    AutoID INTEGER PRIMARY KEY AUTOINCREMENT,
    BeginTime INTEGER,
    EndTime INTEGER,
    IsRecurrent BOOLEAN NOT NULL,
    Frequence INTEGER,
    Duration INTEGER,
    Reference INTEGER,
    BeginMonth INTEGER,
    BeginDay INTEGER,
    Months INTEGER
);

CREATE TABLE RESegment (
    AutoID INTEGER PRIMARY KEY AUTOINCREMENT,
    CountryCode INTEGER NOT NULL,
    SnippetTileID BIGINT NOT NULL,
    SnippetX1 SMALLINT NOT NULL,
    SnippetY1 SMALLINT NOT NULL,
    SnippetN1 SMALLINT NOT NULL,
    SnippetX2 SMALLINT NOT NULL,
    SnippetY2 SMALLINT NOT NULL,
    SnippetN2 SMALLINT NOT NULL,
    FromNodeTileID BIGINT NOT NULL,
    FromNodeX SMALLINT NOT NULL,
    FromNodeY SMALLINT NOT NULL,
    FromNodeN SMALLINT NOT NULL,
    ToNodeTileID BIGINT NOT NULL,
    ToNodeX SMALLINT NOT NULL,
    ToNodeY SMALLINT NOT NULL,
    ToNodeN SMALLINT NOT NULL,
    FromX INTEGER NOT NULL,
    FromY INTEGER NOT NULL,
    ToX INTEGER NOT NULL,
    ToY INTEGER NOT NULL,
    REAttributeSetAutoID INTEGER NOT NULL
);

CREATE TABLE RETeleporter (
    AutoID INTEGER PRIMARY KEY AUTOINCREMENT,
    FromNodeCountryCode INTEGER NOT NULL,
    FromNodeTileID BIGINT NOT NULL,
    FromNodeX SMALLINT NOT NULL,
    FromNodeY SMALLINT NOT NULL,
    FromNodeN SMALLINT NOT NULL,
    ToNodeCountryCode INTEGER NOT NULL,
    ToNodeTileID BIGINT NOT NULL,
    ToNodeX SMALLINT NOT NULL,
    ToNodeY SMALLINT NOT NULL,
    ToNodeN SMALLINT NOT NULL,
    FromX INTEGER NOT NULL,
    FromY INTEGER NOT NULL,
    ToX INTEGER NOT NULL,
    ToY INTEGER NOT NULL,
    REAttributeSetAutoID INTEGER NOT NULL
);

CREATE TABLE RESegmentAttribute (
    AutoID INTEGER PRIMARY KEY AUTOINCREMENT,
    RESegmentAutoID INTEGER NOT NULL,
    Code SMALLINT NOT NULL,
    ValueType SMALLINT NOT NULL,
    Dir1ValueBool BOOLEAN,
    Dir2ValueBool BOOLEAN,
    Dir1ValueInt INTEGER,
    Dir2ValueInt INTEGER,
    Dir1ValueFloat DOUBLE,
    Dir2ValueFloat DOUBLE,
    Dir1ValueString TEXT,
    Dir2ValueString TEXT,
    REPeriodAutoID INTEGER
);

CREATE TABLE RETeleporterAttribute (
    AutoID INTEGER PRIMARY KEY AUTOINCREMENT,
    RETeleporterAutoID INTEGER NOT NULL,
    Code SMALLINT NOT NULL,
    ValueType SMALLINT NOT NULL,
    Dir1ValueBool BOOLEAN,
    Dir2ValueBool BOOLEAN,
    Dir1ValueInt INTEGER,
    Dir2ValueInt INTEGER,
    Dir1ValueFloat DOUBLE,
    Dir2ValueFloat DOUBLE,
    Dir1ValueString TEXT,
    Dir2ValueString TEXT,
    REPeriodAutoID INTEGER
);

CREATE INDEX RESegmentKey ON RESegment (REAttributeSetAutoID, SnippetTileID, CountryCode, SnippetX1, SnippetY1, SnippetX2, SnippetY2);

CREATE INDEX RETeleporterKey ON RETeleporter (REAttributeSetAutoID, FromNodeTileID, FromNodeCountryCode, FromNodeX, FromNodeY, ToNodeTileID);

CREATE INDEX RESegmentAttributeParent ON RESegmentAttribute (RESegmentAutoID);

CREATE INDEX RESegmentAttributePeriod ON RESegmentAttribute (REPeriodAutoID);

CREATE INDEX RETeleporterAttributeParent ON RETeleporterAttribute (RETeleporterAutoID);

CREATE INDEX RETeleporterAttributePeriod ON RETeleporterAttribute (REPeriodAutoID);

CREATE INDEX REAttributeSetName ON REAttributeSet (Name);
