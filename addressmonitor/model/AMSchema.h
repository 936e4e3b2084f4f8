#pragma once
// CAMSchema, the component class AMSchema: describes, creates, changes, deletes and
// reorganises the geo index of one address monitor layer through a geo-index database object
// of its own (the active database: none until put_ActiveDatabase or CreateGeoIndex attaches
// one; DeleteGeoIndex and the object's end destroy it).
//
// Column arrays (VT_ARRAY | VT_VARIANT, two dimensions, lower bounds 0): get_Columns and
// CreateDefaultSchema give columns x 3 (name, MSDataTypeEnum, size); put_Columns takes 3 x
// columns, UpdateGeoIndex 4 x columns (the fourth field the column's current name, "NEW_COLUMN"
// for a new one); put_References takes assignments x 2 (role 1 to 19, column name; "NULL"
// assigns none). Other shapes: message 321 and E_INVALIDARG.
//
// A server geo index is found again through its ini file (section "DB", keys "Database" and
// "Name"); the connection string is written there without its password items, so a reopened
// server layer takes its password from the database client's password file or from the host.
//
// Errors: error info on IAMSchema ("File: … [method]: text", logged on "CVN.AM"). Without an
// attached database get_SchemaName, get_References, DeleteGeoIndex and ReorgGeoIndex answer
// E_FAIL without error info, as the maintenance methods are specified; get_Columns and
// UpdateGeoIndex, whose behaviour there is left open, answer E_PENDING with error info.
// Threads: apartment-threaded, one caller at a time.

#include "addressmonitor/geoindex/GeoIndexDB.h"
#include "common/bstr/ExtPath.h"
#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/ErrorInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace addressmonitor {

class CAMModel;

// Interface type to ADO type and back.
int32_t AdoTypeOfSchemaType(int32_t type) noexcept;
int32_t SchemaTypeOfAdoType(int32_t type) noexcept;
// The module's root folder as a new path object, without a trailing "\".
ExtPath RootFolderPath();
// The element at the indices converted to text; empty when it cannot be read or converted.
std::u16string SafeArrayElementText(SAFEARRAY* array, LONG* indices);

class CAMSchema : public ComObject<CAMSchema, IAMSchema, ISupportErrorInfo> {
public:
    CAMSchema();
    ~CAMSchema() override;

    // The model that handed this object out (borrowed; it clears the link when it goes).
    void SetOwner(CAMModel* owner) noexcept { m_owner = owner; }
    GeoIndexDB* ActiveDatabase() const noexcept { return m_db.get(); }

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    HRESULT CreateDefaultSchema(VARIANT* pvarDefaultSchema) override;
    HRESULT put_SchemaName(BSTR bstrInternalName, BSTR bstrExternalName, BSTR bstrPath) override;
    HRESULT get_SchemaName(BSTR* bstrInternalName, BSTR* bstrExternalName, BSTR* bstrPath) override;
    HRESULT put_Columns(VARIANT* pvarSchemaFields) override;
    HRESULT get_Columns(VARIANT* pvarSchemaFields) override;
    HRESULT put_References(VARIANT* pvarReferences) override;
    HRESULT get_References(VARIANT* pvarReferences) override;
    HRESULT CreateGeoIndex(BSTR* bstrRootPath) override;
    HRESULT UpdateGeoIndex(BSTR bstrGIName, VARIANT* pvarSchemaFields) override;
    HRESULT DeleteGeoIndex(BSTR bstrGIName) override;
    HRESULT ReorgGeoIndex(BSTR bstrGIName) override;
    HRESULT put_ActiveDatabase(BSTR bstrConnectionString, BSTR bstrUserID,
                               BSTR bstrPassword) override;
    HRESULT ReloadSchemaFromDB() override;

    const std::vector<SchemaColumn>& UserColumns() const noexcept { return m_userColumns; }
    const std::vector<std::u16string>& Assignments() const noexcept { return m_references; }

private:
    // CreateGeoIndex's work inside its guard (the argument checked, not null).
    HRESULT MakeGeoIndex(BSTR* bstrRootPath);
    static void Report(const char* file, int32_t line, const std::u16string& method,
                       const std::u16string& text);
    // Runs body (which returns the result); a failure is reported for method in the schema's
    // words: no memory answers E_OUTOFMEMORY, a failed call gives its own description, any
    // other failure is unknown; both of these answer E_FAIL.
    template <class Body>
    static HRESULT SchemaGuarded(const char16_t* method, Body&& body) noexcept;
    HRESULT NoDatabase(const std::u16string& method);
    // Reports a failed CreateGeoIndex with the database's last error text, or with `cause`
    // when it is not empty (a failed open of a server database, whose text the later steps'
    // own failures would hide), and removes the half-made geo index unless the database was
    // found there before the call.
    HRESULT CreateFailure(const std::u16string& cause, bool found);
    // The columns of a 3 x n or 4 x n input, fixed columns first; false for another shape.
    bool ReadColumnInput(VARIANT& input, int32_t fields, std::vector<SchemaColumnChange>& out);

    CAMModel* m_owner = nullptr;
    std::unique_ptr<GeoIndexDB> m_db;
    std::u16string m_internalName;
    std::u16string m_externalName;
    std::vector<SchemaColumn> m_fixedColumns;
    std::vector<SchemaColumn> m_userColumns;
    std::vector<SchemaColumn> m_filterDefinitionColumns;
    std::vector<SchemaColumn> m_filterPropertyColumns;
    std::vector<SchemaColumn> m_propertyColumns;
    std::vector<SchemaColumn> m_referenceColumns;
    std::vector<std::u16string> m_references;
    std::vector<SchemaColumnChange> m_changes;
};

} // namespace addressmonitor
