#pragma once
// The common base of the geo-index database classes that the map editor's layers and the
// address monitor's indexes are stored in: one use of the pooled DatabaseConnection, the
// provider kind, the last error and its context, and the texts and steps that every database
// kind writes alike (NULL clauses, delimited names, the server location, the one-row tables,
// the key sequence and trigger of Oracle tables).
//
// Each module derives its own class from this one, with one subclass per provider kind; the
// module decides its connection string, its tables and how it reports a failure.
//
// Failures are results: the base keeps the last provider error, an error text and an error
// context for the caller and throws only where a function says so (the helpers that work on a
// provider connection the caller holds throw its _com_error).
//
// Threads: an object belongs to one thread. Objects opened on the same connection string share
// one DatabaseConnection (the pool owns it; this object holds one use of it from
// AcquireConnection to its destruction); OpenShared holds the connection's use lock while it
// runs.

#include "mapeditor/connection/DatabaseConnection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class GeoIndexDatabase {
public:
    // The key column of every table.
    static constexpr std::u16string_view kKeyColumn = u"AUTOINC";

    virtual ~GeoIndexDatabase();
    GeoIndexDatabase(const GeoIndexDatabase&) = delete;
    GeoIndexDatabase& operator=(const GeoIndexDatabase&) = delete;

    // Makes sure the shared connection is open.
    virtual bool Connect() = 0;

    // The open provider connection (connected first); empty when there is none.
    ComPtr<_Connection> GetConnection();
    // Closes the shared connection; a failure of the provider's close becomes the last error,
    // its text both the error text and the context.
    void Disconnect();
    // The pooled connection (null before AcquireConnection); this object holds one use of it.
    DatabaseConnection* SharedConnection() const noexcept { return m_connection; }

    ProviderError LastError() const { return m_lastError; }
    std::u16string LastErrorText() const { return m_lastErrorText; }
    // "GeoIndexDB::" + the error context.
    std::u16string ErrorSource() const { return u"GeoIndexDB::" + m_lastErrorContext; }

    // " NOT NULL" for a fixed column that takes no empty text, otherwise nullable (" NULL", or
    // what the provider writes for a nullable column).
    static std::u16string NullClause(int32_t attributes, bool allowZeroLength,
                                     std::u16string_view nullable = u" NULL");
    // Whether the name may stand bare in a statement: letters, digits and "_" only, not empty.
    static bool IsPlainName(std::u16string_view name) noexcept;
    // The name between the delimiters; nullopt when it holds the closing one.
    static std::optional<std::u16string> Delimited(std::u16string_view name, char16_t open,
                                                   char16_t close);

    // What a server connection string names besides the connection: the layer name (all that
    // follows the first "LAYERNAME=", case-sensitive), the image folder (the upper-cased value
    // of the first "IMAGEPATH" item that a ";" ends) and the location "SQL:" + the DATA SOURCE
    // and INITIAL CATALOG items (upper-cased, keys included) + the upper-cased layer name.
    struct ServerPlaces {
        std::u16string layerName;
        std::u16string imagePath;
        std::u16string location;
    };
    // nullopt without "LAYERNAME=".
    static std::optional<ServerPlaces> ServerPlacesOf(const std::u16string& connectionString);

    // The statement that selects the row of a one-row table: every row whose key is not -1.
    static std::u16string OneRowSelect(const std::u16string& table, const std::u16string& key);
    // Replaces the rows the statement selects by the one row that fill writes, in one
    // transaction; any failure rolls it back and is thrown on (a provider's _com_error as it
    // came).
    static void RewriteOneRow(_Connection& connection, const std::u16string& select,
                              const std::function<void(_Recordset&)>& fill);
    // The column's value in the first row the statement selects (forward, read-only); nullopt
    // without a row. Throws the provider's _com_error.
    static std::optional<ado::OwnedVariant> FirstRowValue(_Connection& connection,
                                                          const std::u16string& select,
                                                          std::u16string_view column);

    // Creates an empty Access database file at the path (engine type 5); throws _com_error.
    static void CreateJetFile(const std::u16string& path);
    // A new table of the catalogue (not yet appended to it) and a new column of a type and
    // defined size; both throw _com_error when the class cannot be made.
    static ComPtr<_Table> NewCatalogTable(_Catalog& catalog, const std::u16string& name);
    static ComPtr<_Column> NewColumn(const std::u16string& name, int32_t type, int32_t definedSize);

    // The Oracle type text of an ADO type (" NUMBER" ... " VARCHAR2"), empty for others; the
    // unsigned byte type (17) is a number where bytesAreNumbers is set.
    static std::u16string OracleTypeName(int32_t type, bool bytesAreNumbers);
    // The end of an Oracle CREATE TABLE: the key constraint PK_ + table on the key column.
    static std::u16string OracleKeyConstraint(const std::u16string& table);
    // The key sequence of an Oracle table, the insert trigger that fills the key from it, and
    // the drop of that sequence.
    static std::u16string OracleCreateSequence(const std::u16string& table);
    static std::u16string OracleCreateTrigger(const std::u16string& table);
    static std::u16string OracleDropSequence(const std::u16string& table);

protected:
    explicit GeoIndexDatabase(int32_t providerKind) : m_providerKind(providerKind) {}

    // Takes one use of the pool's connection for the connection string. A use this object
    // held already goes back to the pool first: an object opened again (the address monitor
    // schema opens its database for each geo index it creates) holds one use, not one per
    // open, so its end releases every connection it took.
    void AcquireConnection(const std::u16string& connectionString);

    // What OpenShared found.
    enum class SharedOpen { kFailed, kWasOpen, kOpened };
    // Opens the shared connection with the user and password when it is closed (under its use
    // lock). The connection's text (its failure, or the warning of an alternative that opened)
    // goes to errorText; a failure's provider error becomes the last error. kFailed without a
    // connection.
    SharedOpen OpenShared(const std::u16string& connectionString, std::u16string& errorText);

    // The catalogue of the shared connection as it is (no connecting); empty without one.
    ComPtr<_Catalog> SharedCatalog() const;
    // Drops the table through that catalogue; throws the provider's _com_error, and without a
    // catalogue E_POINTER with the description noCatalogue.
    void DropCatalogTable(const std::u16string& name, std::u16string_view noCatalogue = {}) const;

    // The provider error becomes the last error.
    void RememberProviderError(const _com_error& error);
    // The shared connection's last provider error becomes the last error (nothing without one).
    void RememberConnectionError();

    int32_t m_providerKind;
    std::u16string m_user;
    std::u16string m_password;
    ProviderError m_lastError;
    std::u16string m_lastErrorText;
    std::u16string m_lastErrorContext;
    DatabaseConnection* m_connection = nullptr; // one use held; the pool owns it
};
