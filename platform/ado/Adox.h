#pragma once
// The data definition objects: a catalogue bound to a connection, its tables, their columns
// and indexes, and the provider properties of a column, as abstract classes in the component
// model's style. Each interface holds the members its clients use, in their documented order;
// the raw members return an HRESULT with error info, the wrappers beside them throw
// _com_error.
//
// Objects are created by class id (CLSID_Catalog, CLSID_Table, CLSID_Column, CLSID_Index),
// served by the platform library itself. A new table or column lives in memory until it is
// appended: Tables.Append creates the table with its columns; Columns.Append on a table that
// exists adds the column at once.
//
// Column types by ADO type (embedded engine): adSmallInt SMALLINT, adInteger INTEGER (with
// the property "Autoincrement" INTEGER PRIMARY KEY AUTOINCREMENT: keys are never reused),
// adDouble DOUBLE, adDate and adDBTimeStamp TIMESTAMP, adBoolean BOOLEAN, adUnsignedTinyInt
// TINYINT, adBigInt BIGINT, adGUID GUID, adVarWChar VARCHAR(n) that refuses a longer text,
// adLongVarWChar TEXT, adVarBinary and adLongVarBinary BLOB; another type fails with
// adErrFeatureNotAvailable. Attributes adColFixed without adColNullable make the column NOT
// NULL; a new column starts with adColFixed.
//
// Collections read the database anew at every call, so Refresh has nothing to do. Names are
// found without regard to letter case; a missing one fails with adErrItemNotFound. Index names
// are given without the table qualification the database keeps them under.
//
// Threads: the objects lock themselves; the connection serialises the database work.

#include "platform/ado/Ado.h"

class _Catalog;
class Tables;
class _Table;
class Columns;
class _Column;
class Indexes;
class _Index;
class Properties;
class Property;

class Property : public IDispatch {
public:
    static constexpr const IID& kIid = IID_Property;
    using Base = IDispatch;

    virtual HRESULT get_Value(VARIANT* pval) = 0;
    virtual HRESULT put_Value(VARIANT pval) = 0;
    virtual HRESULT get_Name(BSTR* pbstr) = 0;

    void PutValue(const VARIANT& value) { ComCheck(put_Value(value)); }
    ado::OwnedVariant GetValue() {
        ado::OwnedVariant value;
        ComCheck(get_Value(value.Out()));
        return value;
    }

protected:
    ~Property() = default;
};

// A column's provider properties. "Autoincrement" (any letter case) numbers the column; it
// can be set until the column exists in the database. Any other name is accepted and kept
// without effect ("Jet OLEDB:Allow Zero Length" and the like).
class Properties : public IDispatch {
public:
    static constexpr const IID& kIid = IID_Properties;
    using Base = IDispatch;

    virtual HRESULT get_Count(LONG* c) = 0;
    virtual HRESULT raw_Refresh() = 0;
    virtual HRESULT get_Item(VARIANT Item, Property** ppvObject) = 0;

    LONG GetCount() {
        LONG count = 0;
        ComCheck(get_Count(&count));
        return count;
    }
    ComPtr<Property> GetItem(std::u16string_view name) {
        const ado::OwnedBstr text(name);
        ComPtr<Property> property;
        ComCheck(get_Item(ado::Text(text), property.ReleaseAndGetAddressOf()));
        return property;
    }

protected:
    ~Properties() = default;
};

class _Column : public IDispatch {
public:
    static constexpr const IID& kIid = IID__Column;
    using Base = IDispatch;

    virtual HRESULT get_Name(BSTR* pVal) = 0;
    virtual HRESULT put_Name(BSTR pVal) = 0;
    virtual HRESULT get_Attributes(ColumnAttributesEnum* pVal) = 0;
    virtual HRESULT put_Attributes(ColumnAttributesEnum pVal) = 0;
    virtual HRESULT get_DefinedSize(LONG* pVal) = 0;
    virtual HRESULT put_DefinedSize(LONG pVal) = 0;
    virtual HRESULT get_Type(DataTypeEnum* pVal) = 0;
    virtual HRESULT put_Type(DataTypeEnum pVal) = 0;
    virtual HRESULT get_Properties(Properties** ppvObject) = 0;

    std::u16string GetName() {
        ado::OwnedBstr name;
        ComCheck(get_Name(name.Out()));
        return name.Text();
    }
    void PutName(std::u16string_view name) {
        const ado::OwnedBstr text(name);
        ComCheck(put_Name(text.Get()));
    }
    ColumnAttributesEnum GetAttributes() {
        ColumnAttributesEnum attributes = 0;
        ComCheck(get_Attributes(&attributes));
        return attributes;
    }
    void PutAttributes(ColumnAttributesEnum attributes) { ComCheck(put_Attributes(attributes)); }
    LONG GetDefinedSize() {
        LONG size = 0;
        ComCheck(get_DefinedSize(&size));
        return size;
    }
    void PutDefinedSize(LONG size) { ComCheck(put_DefinedSize(size)); }
    DataTypeEnum GetType() {
        DataTypeEnum type = adEmpty;
        ComCheck(get_Type(&type));
        return type;
    }
    void PutType(DataTypeEnum type) { ComCheck(put_Type(type)); }
    ComPtr<Properties> GetProperties() {
        ComPtr<Properties> properties;
        ComCheck(get_Properties(properties.ReleaseAndGetAddressOf()));
        return properties;
    }

protected:
    ~_Column() = default;
};

// The columns of a table. Append takes a column object (its own type and size count; Type and
// DefinedSize are for a name) or a name; on a table that exists it adds the column to the
// database (an auto-numbered column cannot be added so). Delete drops the indexes that name
// the column, then the column.
class Columns : public IDispatch {
public:
    static constexpr const IID& kIid = IID_Columns;
    using Base = IDispatch;

    virtual HRESULT get_Count(LONG* c) = 0;
    virtual HRESULT raw_Refresh() = 0;
    virtual HRESULT get_Item(VARIANT Item, _Column** ppvObject) = 0;
    virtual HRESULT raw_Append(VARIANT Item, DataTypeEnum Type, LONG DefinedSize) = 0;
    virtual HRESULT raw_Delete(VARIANT Item) = 0;

    LONG GetCount() {
        LONG count = 0;
        ComCheck(get_Count(&count));
        return count;
    }
    void Refresh() { ComCheck(raw_Refresh()); }
    ComPtr<_Column> GetItem(std::u16string_view name) {
        const ado::OwnedBstr text(name);
        ComPtr<_Column> column;
        ComCheck(get_Item(ado::Text(text), column.ReleaseAndGetAddressOf()));
        return column;
    }
    ComPtr<_Column> GetItem(LONG index) {
        ComPtr<_Column> column;
        ComCheck(get_Item(ado::Long(index), column.ReleaseAndGetAddressOf()));
        return column;
    }
    void Append(IDispatch* column, DataTypeEnum type = adVarWChar, LONG definedSize = 0) {
        ComCheck(raw_Append(ado::Object(column), type, definedSize));
    }
    void Append(std::u16string_view name, DataTypeEnum type, LONG definedSize = 0) {
        const ado::OwnedBstr text(name);
        ComCheck(raw_Append(ado::Text(text), type, definedSize));
    }
    void Delete(std::u16string_view name) {
        const ado::OwnedBstr text(name);
        ComCheck(raw_Delete(ado::Text(text)));
    }

protected:
    ~Columns() = default;
};

class _Index : public IDispatch {
public:
    static constexpr const IID& kIid = IID__Index;
    using Base = IDispatch;

    virtual HRESULT get_Name(BSTR* pVal) = 0;
    virtual HRESULT put_Name(BSTR pVal) = 0;

    std::u16string GetName() {
        ado::OwnedBstr name;
        ComCheck(get_Name(name.Out()));
        return name.Text();
    }

protected:
    ~_Index() = default;
};

// The indexes of a table that exists, by the names they were created with.
class Indexes : public IDispatch {
public:
    static constexpr const IID& kIid = IID_Indexes;
    using Base = IDispatch;

    virtual HRESULT get_Count(LONG* c) = 0;
    virtual HRESULT raw_Refresh() = 0;
    virtual HRESULT get_Item(VARIANT Item, _Index** ppvObject) = 0;
    virtual HRESULT raw_Delete(VARIANT Item) = 0;

    LONG GetCount() {
        LONG count = 0;
        ComCheck(get_Count(&count));
        return count;
    }
    ComPtr<_Index> GetItem(LONG index) {
        ComPtr<_Index> item;
        ComCheck(get_Item(ado::Long(index), item.ReleaseAndGetAddressOf()));
        return item;
    }
    void Delete(std::u16string_view name) {
        const ado::OwnedBstr text(name);
        ComCheck(raw_Delete(ado::Text(text)));
    }

protected:
    ~Indexes() = default;
};

class _Table : public IDispatch {
public:
    static constexpr const IID& kIid = IID__Table;
    using Base = IDispatch;

    virtual HRESULT get_Columns(Columns** ppvObject) = 0;
    virtual HRESULT get_Name(BSTR* pVal) = 0;
    // A table that exists keeps its name (adErrFeatureNotAvailable).
    virtual HRESULT put_Name(BSTR pVal) = 0;
    virtual HRESULT get_Indexes(Indexes** ppvObject) = 0;
    virtual HRESULT get_ParentCatalog(_Catalog** ppvObject) = 0;
    virtual HRESULT put_ParentCatalog(_Catalog* ppvObject) = 0;
    virtual HRESULT putref_ParentCatalog(_Catalog* ppvObject) = 0;

    ComPtr<Columns> GetColumns() {
        ComPtr<Columns> columns;
        ComCheck(get_Columns(columns.ReleaseAndGetAddressOf()));
        return columns;
    }
    std::u16string GetName() {
        ado::OwnedBstr name;
        ComCheck(get_Name(name.Out()));
        return name.Text();
    }
    void PutName(std::u16string_view name) {
        const ado::OwnedBstr text(name);
        ComCheck(put_Name(text.Get()));
    }
    ComPtr<Indexes> GetIndexes() {
        ComPtr<Indexes> indexes;
        ComCheck(get_Indexes(indexes.ReleaseAndGetAddressOf()));
        return indexes;
    }
    void PutRefParentCatalog(_Catalog* catalog) { ComCheck(putref_ParentCatalog(catalog)); }

protected:
    ~_Table() = default;
};

// The tables (and views) of the catalogue's database. Append takes a new table object with at
// least one column and creates it; Delete drops a table.
class Tables : public IDispatch {
public:
    static constexpr const IID& kIid = IID_Tables;
    using Base = IDispatch;

    virtual HRESULT get_Count(LONG* c) = 0;
    virtual HRESULT raw_Refresh() = 0;
    virtual HRESULT get_Item(VARIANT Item, _Table** ppvObject) = 0;
    virtual HRESULT raw_Append(VARIANT Item) = 0;
    virtual HRESULT raw_Delete(VARIANT Item) = 0;

    LONG GetCount() {
        LONG count = 0;
        ComCheck(get_Count(&count));
        return count;
    }
    void Refresh() { ComCheck(raw_Refresh()); }
    ComPtr<_Table> GetItem(std::u16string_view name) {
        const ado::OwnedBstr text(name);
        ComPtr<_Table> table;
        ComCheck(get_Item(ado::Text(text), table.ReleaseAndGetAddressOf()));
        return table;
    }
    void Append(IDispatch* table) { ComCheck(raw_Append(ado::Object(table))); }
    void Delete(std::u16string_view name) {
        const ado::OwnedBstr text(name);
        ComCheck(raw_Delete(ado::Text(text)));
    }

protected:
    ~Tables() = default;
};

class _Catalog : public IDispatch {
public:
    static constexpr const IID& kIid = IID__Catalog;
    using Base = IDispatch;

    // adErrObjectClosed while the catalogue has no connection.
    virtual HRESULT get_Tables(Tables** ppvObject) = 0;
    // The connection object (VT_DISPATCH), VT_NULL when there is none.
    virtual HRESULT get_ActiveConnection(VARIANT* pVal) = 0;
    // A connection object, or a connection string that the catalogue opens for itself.
    virtual HRESULT put_ActiveConnection(VARIANT pVal) = 0;
    virtual HRESULT putref_ActiveConnection(IDispatch* pCon) = 0;
    // Makes a new, empty embedded database file (the Jet and embedded providers; the file must
    // not exist: STG_E_FILEALREADYEXISTS), binds the catalogue to a connection on it and hands
    // that connection out (VT_DISPATCH) when Connection is not null. Other providers:
    // adErrFeatureNotAvailable.
    virtual HRESULT raw_Create(BSTR ConnectString, VARIANT* Connection) = 0;

    ComPtr<Tables> GetTables() {
        ComPtr<Tables> tables;
        ComCheck(get_Tables(tables.ReleaseAndGetAddressOf()));
        return tables;
    }
    void PutRefActiveConnection(IDispatch* connection) {
        ComCheck(putref_ActiveConnection(connection));
    }
    void Create(std::u16string_view connectionString) {
        const ado::OwnedBstr text(connectionString);
        ado::OwnedVariant connection;
        ComCheck(raw_Create(text.Get(), connection.Out()));
    }

protected:
    ~_Catalog() = default;
};
