#pragma once
// The layer database of one map editor layer: its layer string, name, location and image folder,
// its five tables and their names per database kind, the SQL templates turned into statements for
// the layer's provider, creating and dropping the tables, and the layer's display name in the
// properties table.
//
// GeoIndexDB is abstract, with one subclass per database kind: JetGeoIndexDB (a database
// file of its own per layer, served by the embedded engine), SqlServerGeoIndexDB (tables
// "MML_" + layer + "__IDX" ... in a shared server database) and OracleGeoIndexDB (the same
// names, its own DDL). CreateGeoIndexDB picks the class by the layer string's provider.
//
// GeoIndexDB derives from the connection library's GeoIndexDatabase, which holds the shared
// connection's use, the provider kind and the error state.
//
// Failures are results (false, an empty text or 0), never exceptions; the last provider error,
// an error text and an error context stay for the caller. Table names come only from
// TableName, and a server layer's name has passed the check of ParseLayerString (letters, digits,
// "_"), so they may stand in statements; values never do.
//
// Threads: an object belongs to its model's thread. Layers of one connection string share a
// DatabaseConnection (the pool owns it; this object holds one use of it, from Initialize to
// its destruction); Connect, StoreProperties and ReadProperties hold the connection's use
// lock while they run.

#include "mapeditor/connection/GeoIndexDatabase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum ELayerTable : int32_t {
    ltINDEX = 0,
    ltFILTERPROPERTIES = 1,
    ltPROPERTIES = 2,
    ltAREA = 3,
    ltATTRIBUTES = 4,
};

struct ColumnDef {
    std::u16string name;
    int32_t type = 0;       // DataTypeEnum
    int32_t attributes = 0; // ColumnAttributesEnum: 0, adColFixed 1, adColNullable 2
    int32_t definedSize = 0;
};

struct TableDef {
    std::u16string name;
    std::vector<ColumnDef> columns;
};

// The key column of every table.
inline constexpr std::u16string_view kAutoIncColumn = GeoIndexDatabase::kKeyColumn;

class GeoIndexDB : public GeoIndexDatabase {
public:
    GeoIndexDB(const GeoIndexDB&) = delete;
    GeoIndexDB& operator=(const GeoIndexDB&) = delete;

    virtual bool CreateDatabase() = 0;
    virtual bool DeleteDatabase() = 0;
    // Makes sure the shared connection is open and takes the layer string and provider kind
    // from the connection string that opened it.
    bool Connect() override;
    // Reads the layer string ("...;LAYERNAME=name" for the server kinds); false without a layer
    // name or with one that holds anything but letters, digits and "_".
    virtual bool ParseLayerString();
    virtual std::u16string DatabaseName();
    virtual std::u16string ImagePath();
    virtual bool RefreshCache();
    // The five tables, in the order area, attributes, filter properties, index, properties;
    // the first failure stops.
    virtual bool CreateTables();
    // Every one of the five tables is attempted; false when any failed.
    virtual bool DeleteTables();
    virtual bool CreateTable(const TableDef& def);
    virtual bool DeleteTable(const std::u16string& name);
    // Replaces the properties row with one holding the name (an empty name: nothing done).
    virtual bool StoreProperties(const std::u16string& name);
    // The name of the properties row (empty without a row).
    virtual bool ReadProperties(std::u16string& name);
    // The display name: the properties row's, else the location's file name.
    virtual std::u16string VisibleName();
    virtual std::u16string LayerName();
    virtual std::u16string ErrorText();
    // The table's name for this kind; empty outside ltINDEX to ltATTRIBUTES.
    virtual std::u16string TableName(int32_t table) = 0;
    virtual std::u16string QuoteIdentifier(std::u16string name) = 0;
    // A template with the placeholders "%IndexTab%", "%AreaTab%", "%AttrTab%", "%PropsTab%"
    // and "%FltPropsTab%" (case-sensitive) made a statement for this kind.
    virtual std::u16string PrepareSql(std::u16string sql);
    virtual std::u16string ReplaceTablePlaceholders(std::u16string sql);
    // " NOT NULL" for a fixed column unless flag is set, otherwise " NULL".
    virtual std::u16string NullClause(int32_t attributes, bool flag);
    // The defined size of a column, 0 on any failure.
    virtual int32_t ColumnSize(const std::u16string& table, const std::u16string& column);

    // Stores the three texts, parses the layer string and takes the pooled connection for it, which
    // is tried and closed again. False (and no connection taken) when the layer string does not
    // parse.
    bool Initialize(const std::u16string& layerString, const std::u16string& user,
                    const std::u16string& password);
    EProviderKind ProviderKind() const noexcept {
        return static_cast<EProviderKind>(m_providerKind);
    }
    // The name the model reports for the layer.
    std::u16string ModelName();
    const std::u16string& LayerString() const noexcept { return m_layerString; }
    const std::u16string& Location() const noexcept { return m_location; }
    // The five table definitions, in creation order.
    std::vector<TableDef> TableDefinitions();

protected:
    explicit GeoIndexDB(EProviderKind kind) : GeoIndexDatabase(kind) {}
    // Opens the shared connection when it is closed; a failure's text becomes the error text
    // and the context.
    bool ConnectShared();

    std::u16string m_layerString;
    std::u16string m_layerName;
    std::u16string m_location;
    std::u16string m_visibleName;
    std::u16string m_imagePath;
};

// The layer database class for the layer string's provider (the caller owns it).
std::unique_ptr<GeoIndexDB> CreateGeoIndexDB(const std::u16string& layerString);

// A path split as the platform's path splitter does: drive ("C:"), folder (with its final
// separator), file name and extension (with its dot).
struct PathParts {
    std::u16string drive;
    std::u16string folder;
    std::u16string name;
    std::u16string extension;
};
PathParts SplitPath(std::u16string_view path);
