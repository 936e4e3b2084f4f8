-- The layer database that a new map editor layer starts from: the four tables of the Access
-- template (no properties table), in the embedded engine's dialect. Text columns carry the
-- length checks that the data definition objects give a column of that size, so an overlong
-- value is refused here as in a layer made through them.
CREATE TABLE "_IndexData" (
    "ObjectType" INTEGER, "ID" INTEGER, "Left_X" INTEGER, "Top_Y" INTEGER, "Right_X" INTEGER,
    "Bottom_Y" INTEGER, "NumberOfPoints" INTEGER,
    "AutoInc" INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE INDEX "_IndexData.ID" ON "_IndexData" ("ID");
CREATE TABLE "_AreaData" (
    "AutoInc" INTEGER PRIMARY KEY AUTOINCREMENT, "ID" INTEGER, "KOO" TEXT);
CREATE INDEX "_AreaData.ID1" ON "_AreaData" ("ID");
CREATE TABLE "_AttributeData" (
    "AutoInc" INTEGER PRIMARY KEY AUTOINCREMENT, "ID" INTEGER, "GeoFlag" INTEGER,
    "PenColor" INTEGER, "BrushColor" INTEGER, "PenWidth" INTEGER, "PenStyle" INTEGER,
    "FillStyle" INTEGER,
    "ObjectGroup" VARCHAR(50) CHECK (length("ObjectGroup") <= 50),
    "TextColor" INTEGER, "BkColor" INTEGER, "TextAlign" INTEGER, "ObjectAlign" TINYINT,
    "TextFont" VARCHAR(180) CHECK (length("TextFont") <= 180),
    "Imagefile" VARCHAR(255) CHECK (length("Imagefile") <= 255),
    "Stretch" INTEGER, "Layer" INTEGER, "Note" INTEGER,
    "Description" VARCHAR(255) CHECK (length("Description") <= 255),
    "TextOut" VARCHAR(255) CHECK (length("TextOut") <= 255));
CREATE UNIQUE INDEX "_AttributeData.ID" ON "_AttributeData" ("ID");
CREATE TABLE "_FilterProperties" (
    "AutoInc" INTEGER PRIMARY KEY AUTOINCREMENT,
    "FilterName" VARCHAR(50) CHECK (length("FilterName") <= 50),
    "ObjectGroup" VARCHAR(50) CHECK (length("ObjectGroup") <= 50),
    "MaxScale" DOUBLE);
