// The data definition objects over the backend seam.

#include "platform/ado/Adox.h"
#include "platform/ado/AdoInternal.h"
#include "platform/ado/SqlDialect.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/com/OwnedBstr.h"

#include <mutex>
#include <variant>

namespace ado {
namespace {

constexpr const OLECHAR* kCatalogSource = u"ADOX.Catalog";
constexpr const OLECHAR* kTableSource = u"ADOX.Table";
constexpr const OLECHAR* kColumnSource = u"ADOX.Column";
constexpr const OLECHAR* kIndexSource = u"ADOX.Index";
constexpr const OLECHAR* kAutoIncrement = u"Autoincrement";
// A text column appended without a size holds this many characters.
constexpr LONG kDefaultTextSize = 255;

[[noreturn]] void Throw(HRESULT hr, const std::string& text) {
    throw DatabaseError(hr, text);
}

template <class T> T* Need(T* p) {
    if (p == nullptr) {
        Throw(E_POINTER, "a required pointer is null");
    }
    return p;
}

void PutText(std::u16string_view text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (*out == nullptr) {
        throw std::bad_alloc();
    }
}

bool IsMissing(const VARIANT& v) {
    return v.vt == VT_EMPTY || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND);
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return com::FoldCase(x) == com::FoldCase(y); });
}

IUnknown* ObjectOf(const VARIANT& v) {
    const VARTYPE type = v.vt & ~VT_BYREF;
    if (type != VT_DISPATCH && type != VT_UNKNOWN) {
        return nullptr;
    }
    return (v.vt & VT_BYREF) != 0 ? *v.ppunkVal : v.punkVal;
}

// An item of a collection: by name (a text) or by position.
using ItemKey = std::variant<std::u16string, size_t>;

ItemKey KeyOf(const VARIANT& item) {
    if ((item.vt & ~VT_BYREF) == VT_BSTR) {
        return com::BstrText((item.vt & VT_BYREF) != 0 ? *item.pbstrVal : item.bstrVal);
    }
    VARIANT number;
    VariantInit(&number);
    if (FAILED(VariantChangeType(&number, &item, 0, VT_I4)) || number.lVal < 0) {
        Throw(adErrItemNotFound, "an item is found by its name or its position");
    }
    return static_cast<size_t>(number.lVal);
}

// The position of the item in names, or adErrItemNotFound.
size_t Find(const std::vector<std::u16string>& names, const ItemKey& key, const char* what) {
    if (const auto* index = std::get_if<size_t>(&key)) {
        if (*index < names.size()) {
            return *index;
        }
        Throw(adErrItemNotFound, std::string("no ") + what + " has this position");
    }
    const auto& name = std::get<std::u16string>(key);
    for (size_t i = 0; i < names.size(); ++i) {
        if (EqualNoCase(names[i], name)) {
            return i;
        }
    }
    Throw(adErrItemNotFound, std::string("no ") + what + " is named '" + com::ToUtf8(name) + "'");
}

template <typename Body>
HRESULT Do(std::mutex& mutex, REFIID iid, const OLECHAR* source, Body&& body) {
    return Guarded(iid, source, [&] {
        std::lock_guard guard(mutex);
        body();
        return S_OK;
    });
}

// What the objects of this file see of each other beyond the published interfaces.
inline constexpr IID IID_ICatalogCore = MakeGuid("6B1A3E60-4C0D-4E1F-9A77-3D2C5B8E0F11");
inline constexpr IID IID_ITableCore = MakeGuid("6B1A3E61-4C0D-4E1F-9A77-3D2C5B8E0F11");
inline constexpr IID IID_IColumnCore = MakeGuid("6B1A3E62-4C0D-4E1F-9A77-3D2C5B8E0F11");

class ICatalogCore : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ICatalogCore;
    using Base = IUnknown;
    // The session of the catalogue's connection; adErrObjectClosed without one.
    virtual std::shared_ptr<Session> SessionOfCatalog() = 0;

protected:
    ~ICatalogCore() = default;
};

class IColumnCore : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IColumnCore;
    using Base = IUnknown;
    virtual ColumnDeclaration Declaration() = 0;
    // The column now exists in the database: "Autoincrement" can no longer change.
    virtual void MarkCreated() = 0;

protected:
    ~IColumnCore() = default;
};

class ITableCore : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ITableCore;
    using Base = IUnknown;
    // Creates the new table in the catalogue's database and binds the object to it.
    virtual void CreateIn(ComPtr<ICatalogCore> catalog) = 0;

protected:
    ~ITableCore() = default;
};

// ---------------------------------------------------------------------------------------------
// Column and its properties

class CColumn final : public ComObject<CColumn, DispatchStub<_Column>, IColumnCore> {
public:
    CColumn() = default;
    // A column of a table that exists, as the database describes it.
    explicit CColumn(const ColumnInfo& info) : m_name(com::ToUtf16(info.name)), m_created(true) {
        const ColumnType type = ColumnTypeOf(info.declaredType);
        m_type = type.adoType;
        m_size = type.definedSize;
        m_attributes = info.nullable ? adColNullable : adColFixed;
        m_autoIncrement = info.autoIncrement;
    }

    HRESULT get_Name(BSTR* out) override {
        return Run([&] { PutText(m_name, Need(out)); });
    }
    HRESULT put_Name(BSTR name) override {
        return Run([&] {
            RequireNew();
            m_name = com::BstrText(name);
        });
    }
    HRESULT get_Attributes(ColumnAttributesEnum* out) override {
        return Run([&] { *Need(out) = m_attributes; });
    }
    HRESULT put_Attributes(ColumnAttributesEnum attributes) override {
        return Run([&] {
            RequireNew();
            m_attributes = attributes;
        });
    }
    HRESULT get_DefinedSize(LONG* out) override {
        return Run([&] { *Need(out) = m_size; });
    }
    HRESULT put_DefinedSize(LONG size) override {
        return Run([&] {
            RequireNew();
            if (size < 0) {
                Throw(adErrInvalidArgument, "a defined size cannot be negative");
            }
            m_size = size;
        });
    }
    HRESULT get_Type(DataTypeEnum* out) override {
        return Run([&] { *Need(out) = m_type; });
    }
    HRESULT put_Type(DataTypeEnum type) override {
        return Run([&] {
            RequireNew();
            m_type = type;
        });
    }
    HRESULT get_Properties(Properties** out) override;

    // --- IColumnCore
    ColumnDeclaration Declaration() override {
        std::lock_guard guard(m_mutex);
        ColumnDeclaration declaration;
        declaration.name = com::ToUtf8(m_name);
        if (declaration.name.empty()) {
            Throw(adErrInvalidArgument, "a column needs a name");
        }
        declaration.type = m_type;
        declaration.definedSize = m_type == adVarWChar && m_size == 0 ? kDefaultTextSize : m_size;
        declaration.notNull =
            (m_attributes & adColFixed) != 0 && (m_attributes & adColNullable) == 0;
        declaration.autoIncrement = m_autoIncrement;
        return declaration;
    }
    void MarkCreated() override {
        std::lock_guard guard(m_mutex);
        m_created = true;
    }

    // --- for the properties
    std::vector<std::u16string> PropertyNames() {
        std::lock_guard guard(m_mutex);
        std::vector<std::u16string> names{kAutoIncrement};
        for (const auto& [name, value] : m_others) {
            names.push_back(name);
        }
        return names;
    }
    // The property of that name, made (empty) when the column has none yet.
    std::u16string PropertyName(const ItemKey& key) {
        std::lock_guard guard(m_mutex);
        if (const auto* name = std::get_if<std::u16string>(&key)) {
            if (EqualNoCase(*name, kAutoIncrement)) {
                return kAutoIncrement;
            }
            for (const auto& [known, value] : m_others) {
                if (EqualNoCase(known, *name)) {
                    return known;
                }
            }
            if (name->empty()) {
                Throw(adErrItemNotFound, "a property needs a name");
            }
            m_others.emplace_back(*name, std::make_shared<ado::OwnedVariant>());
            return *name;
        }
        const size_t index = std::get<size_t>(key);
        if (index == 0) {
            return kAutoIncrement;
        }
        if (index - 1 < m_others.size()) {
            return m_others[index - 1].first;
        }
        Throw(adErrItemNotFound, "no property has this position");
    }
    void GetProperty(const std::u16string& name, VARIANT& out) {
        std::lock_guard guard(m_mutex);
        VariantInit(&out);
        if (name == kAutoIncrement) {
            out.vt = VT_BOOL;
            out.boolVal = m_autoIncrement ? VARIANT_TRUE : VARIANT_FALSE;
            return;
        }
        for (const auto& [known, value] : m_others) {
            if (known == name) {
                ComCheck(VariantCopy(&out, &value->Get()));
                return;
            }
        }
    }
    void SetProperty(const std::u16string& name, const VARIANT& value) {
        std::lock_guard guard(m_mutex);
        if (name == kAutoIncrement) {
            VARIANT flag;
            VariantInit(&flag);
            if (FAILED(VariantChangeType(&flag, &value, 0, VT_BOOL))) {
                Throw(DISP_E_TYPEMISMATCH, "\"Autoincrement\" is true or false");
            }
            const bool wanted = flag.boolVal != VARIANT_FALSE;
            if (m_created && wanted != m_autoIncrement) {
                Throw(adErrFeatureNotAvailable,
                      "a column that exists cannot start or stop numbering itself");
            }
            m_autoIncrement = wanted;
            return;
        }
        // Other provider properties are kept and have no effect here.
        for (auto& [known, stored] : m_others) {
            if (known == name) {
                ComCheck(VariantCopyInd(stored->Out(), &value));
                return;
            }
        }
    }

private:
    void RequireNew() const {
        if (m_created) {
            Throw(adErrFeatureNotAvailable,
                  "a column that exists is changed by ALTER TABLE ... ALTER COLUMN");
        }
    }
    template <typename Body> HRESULT Run(Body&& body) {
        return Do(m_mutex, IID__Column, kColumnSource, body);
    }

    std::mutex m_mutex; // guards the members below
    std::u16string m_name;
    DataTypeEnum m_type = adVarWChar;
    LONG m_size = 0;
    ColumnAttributesEnum m_attributes = adColFixed;
    bool m_autoIncrement = false;
    bool m_created = false;
    std::vector<std::pair<std::u16string, std::shared_ptr<ado::OwnedVariant>>> m_others;
};

class CProperty final : public ComObject<CProperty, DispatchStub<Property>> {
public:
    CProperty(ComPtr<CColumn> column, std::u16string name)
        : m_column(std::move(column)), m_name(std::move(name)) {}

    HRESULT get_Value(VARIANT* out) override {
        return Run([&] { m_column->GetProperty(m_name, *Need(out)); });
    }
    HRESULT put_Value(VARIANT value) override {
        return Run([&] { m_column->SetProperty(m_name, value); });
    }
    HRESULT get_Name(BSTR* out) override {
        return Run([&] { PutText(m_name, Need(out)); });
    }

private:
    template <typename Body> HRESULT Run(Body&& body) {
        return Do(m_mutex, IID_Property, kColumnSource, body);
    }
    std::mutex m_mutex;
    ComPtr<CColumn> m_column; // set once
    std::u16string m_name;    // set once
};

class CProperties final : public ComObject<CProperties, DispatchStub<Properties>> {
public:
    explicit CProperties(ComPtr<CColumn> column) : m_column(std::move(column)) {}

    HRESULT get_Count(LONG* out) override {
        return Run([&] { *Need(out) = static_cast<LONG>(m_column->PropertyNames().size()); });
    }
    HRESULT raw_Refresh() override { return S_OK; }
    HRESULT get_Item(VARIANT item, Property** out) override {
        return Run([&] {
            *Need(out) = nullptr;
            *out = MakeComObject<CProperty>(m_column, m_column->PropertyName(KeyOf(item))).Detach();
        });
    }

private:
    template <typename Body> HRESULT Run(Body&& body) {
        return Do(m_mutex, IID_Properties, kColumnSource, body);
    }
    std::mutex m_mutex;
    ComPtr<CColumn> m_column; // set once
};

HRESULT CColumn::get_Properties(Properties** out) {
    return Guarded(IID__Column, kColumnSource, [&] {
        *Need(out) = MakeComObject<CProperties>(ComPtr<CColumn>(this)).Detach();
        return S_OK;
    });
}

// ---------------------------------------------------------------------------------------------
// Index

class CIndex final : public ComObject<CIndex, DispatchStub<_Index>> {
public:
    CIndex() = default;
    explicit CIndex(std::u16string name) : m_name(std::move(name)) {}

    HRESULT get_Name(BSTR* out) override {
        return Do(m_mutex, IID__Index, kIndexSource, [&] { PutText(m_name, Need(out)); });
    }
    HRESULT put_Name(BSTR name) override {
        return Do(m_mutex, IID__Index, kIndexSource, [&] { m_name = com::BstrText(name); });
    }

private:
    std::mutex m_mutex; // guards m_name
    std::u16string m_name;
};

// ---------------------------------------------------------------------------------------------
// Table, its columns and indexes

class CTable final : public ComObject<CTable, DispatchStub<_Table>, ITableCore> {
public:
    CTable() = default;
    // A table that exists in the catalogue's database.
    CTable(ComPtr<ICatalogCore> catalog, std::u16string name)
        : m_name(std::move(name)), m_catalog(std::move(catalog)) {}

    HRESULT get_Columns(Columns** out) override;
    HRESULT get_Name(BSTR* out) override {
        return Run([&] { PutText(m_name, Need(out)); });
    }
    HRESULT put_Name(BSTR name) override {
        return Run([&] {
            if (m_catalog) {
                Throw(adErrFeatureNotAvailable, "a table that exists keeps its name");
            }
            m_name = com::BstrText(name);
        });
    }
    HRESULT get_Indexes(Indexes** out) override;
    HRESULT get_ParentCatalog(_Catalog** out) override {
        return Run([&] { m_parent.CopyTo(Need(out)); });
    }
    HRESULT put_ParentCatalog(_Catalog* catalog) override { return putref_ParentCatalog(catalog); }
    HRESULT putref_ParentCatalog(_Catalog* catalog) override {
        return Run([&] { m_parent = catalog; });
    }

    // --- ITableCore
    void CreateIn(ComPtr<ICatalogCore> catalog) override {
        std::lock_guard guard(m_mutex);
        if (m_catalog) {
            Throw(adErrObjectOpen, "the table '" + com::ToUtf8(m_name) + "' exists already");
        }
        if (m_name.empty()) {
            Throw(adErrInvalidArgument, "a table needs a name");
        }
        std::vector<ColumnDeclaration> declarations;
        std::vector<ComPtr<IColumnCore>> cores;
        for (const auto& column : m_columns) {
            ComPtr<IColumnCore> core;
            column->QueryInterface(IID_IColumnCore, core.PutVoid());
            declarations.push_back(core->Declaration());
            cores.push_back(core);
        }
        auto session = catalog->SessionOfCatalog();
        auto lock = session->Lock();
        session->CreateTable(com::ToUtf8(m_name), declarations);
        for (const auto& core : cores) {
            core->MarkCreated();
        }
        m_catalog = std::move(catalog);
        m_columns.clear();
    }

    // --- for Columns and Indexes (each call locks)
    std::vector<ComPtr<_Column>> ColumnList() {
        std::lock_guard guard(m_mutex);
        if (!m_catalog) {
            return m_columns;
        }
        auto session = m_catalog->SessionOfCatalog();
        auto lock = session->Lock();
        std::vector<ComPtr<_Column>> columns;
        for (const auto& info : session->ListColumns(com::ToUtf8(m_name))) {
            columns.emplace_back(MakeComObject<CColumn>(info));
        }
        return columns;
    }
    void AppendColumn(const VARIANT& item, DataTypeEnum type, LONG size) {
        ComPtr<_Column> column;
        if (IUnknown* object = ObjectOf(item)) {
            ComPtr<IColumnCore> ours;
            if (FAILED(object->QueryInterface(IID_IColumnCore, ours.PutVoid())) ||
                FAILED(object->QueryInterface(IID__Column, column.PutVoid()))) {
                Throw(adErrInvalidArgument, "only columns can be appended");
            }
        } else if ((item.vt & ~VT_BYREF) == VT_BSTR) {
            auto made = MakeComObject<CColumn>();
            ComCheck(made->put_Name((item.vt & VT_BYREF) != 0 ? *item.pbstrVal : item.bstrVal));
            ComCheck(made->put_Type(type));
            ComCheck(made->put_DefinedSize(size));
            column = made;
        } else {
            Throw(adErrInvalidArgument, "a column is appended as a column object or a name");
        }
        ComPtr<IColumnCore> core;
        column->QueryInterface(IID_IColumnCore, core.PutVoid());
        const ColumnDeclaration declaration = core->Declaration();
        std::lock_guard guard(m_mutex);
        if (!m_catalog) {
            for (const auto& known : m_columns) {
                ado::OwnedBstr name;
                ComCheck(known->get_Name(name.Out()));
                if (EqualNoCase(name.Text(), com::ToUtf16(declaration.name))) {
                    Throw(adErrIllegalOperation,
                          "the table has a column '" + declaration.name + "' already");
                }
            }
            m_columns.push_back(column);
            return;
        }
        auto session = m_catalog->SessionOfCatalog();
        auto lock = session->Lock();
        session->AddColumn(com::ToUtf8(m_name), declaration);
        core->MarkCreated();
    }
    void DeleteColumn(const ItemKey& key) {
        const auto columns = ColumnList();
        std::vector<std::u16string> names;
        for (const auto& column : columns) {
            ado::OwnedBstr name;
            ComCheck(column->get_Name(name.Out()));
            names.push_back(name.Text());
        }
        const size_t at = Find(names, key, "column");
        std::lock_guard guard(m_mutex);
        if (!m_catalog) {
            m_columns.erase(m_columns.begin() + static_cast<ptrdiff_t>(at));
            return;
        }
        auto session = m_catalog->SessionOfCatalog();
        auto lock = session->Lock();
        session->DropColumn(com::ToUtf8(m_name), com::ToUtf8(names[at]));
    }
    // The table's indexes: their names without the table qualification, and as kept.
    std::vector<std::pair<std::u16string, std::string>> IndexList() {
        std::lock_guard guard(m_mutex);
        std::vector<std::pair<std::u16string, std::string>> indexes;
        if (!m_catalog) {
            return indexes;
        }
        auto session = m_catalog->SessionOfCatalog();
        auto lock = session->Lock();
        const std::string table = com::ToUtf8(m_name);
        const std::u16string prefix = com::ToUtf16(QualifiedIndexName(table, ""));
        for (const auto& index : session->ListIndexes(table)) {
            std::u16string name = com::ToUtf16(index.name);
            if (name.size() > prefix.size() &&
                EqualNoCase(std::u16string_view(name).substr(0, prefix.size()), prefix)) {
                name.erase(0, prefix.size());
            }
            indexes.emplace_back(std::move(name), index.name);
        }
        return indexes;
    }
    void DeleteIndex(const ItemKey& key) {
        const auto indexes = IndexList();
        std::vector<std::u16string> names;
        names.reserve(indexes.size());
        for (const auto& index : indexes) {
            names.push_back(index.first);
        }
        const size_t at = Find(names, key, "index");
        std::lock_guard guard(m_mutex);
        auto session = m_catalog->SessionOfCatalog();
        auto lock = session->Lock();
        session->DropIndex(indexes[at].second);
    }

private:
    template <typename Body> HRESULT Run(Body&& body) {
        return Do(m_mutex, IID__Table, kTableSource, body);
    }

    std::mutex m_mutex; // guards the members below
    std::u16string m_name;
    ComPtr<_Catalog> m_parent;
    ComPtr<ICatalogCore> m_catalog;         // set once the table exists
    std::vector<ComPtr<_Column>> m_columns; // a new table's columns
};

class CColumns final : public ComObject<CColumns, DispatchStub<Columns>> {
public:
    explicit CColumns(ComPtr<CTable> table) : m_table(std::move(table)) {}

    HRESULT get_Count(LONG* out) override {
        return Run([&] { *Need(out) = static_cast<LONG>(m_table->ColumnList().size()); });
    }
    HRESULT raw_Refresh() override {
        return Run([&] { m_table->ColumnList(); });
    }
    HRESULT get_Item(VARIANT item, _Column** out) override {
        return Run([&] {
            *Need(out) = nullptr;
            const auto columns = m_table->ColumnList();
            std::vector<std::u16string> names;
            for (const auto& column : columns) {
                ado::OwnedBstr name;
                ComCheck(column->get_Name(name.Out()));
                names.push_back(name.Text());
            }
            columns[Find(names, KeyOf(item), "column")].CopyTo(out);
        });
    }
    HRESULT raw_Append(VARIANT item, DataTypeEnum type, LONG size) override {
        return Run([&] { m_table->AppendColumn(item, type, size); });
    }
    HRESULT raw_Delete(VARIANT item) override {
        return Run([&] { m_table->DeleteColumn(KeyOf(item)); });
    }

private:
    template <typename Body> HRESULT Run(Body&& body) {
        return Guarded(IID_Columns, kTableSource, [&] {
            body();
            return S_OK;
        });
    }
    ComPtr<CTable> m_table; // set once
};

class CIndexes final : public ComObject<CIndexes, DispatchStub<Indexes>> {
public:
    explicit CIndexes(ComPtr<CTable> table) : m_table(std::move(table)) {}

    HRESULT get_Count(LONG* out) override {
        return Run([&] { *Need(out) = static_cast<LONG>(m_table->IndexList().size()); });
    }
    HRESULT raw_Refresh() override {
        return Run([&] { m_table->IndexList(); });
    }
    HRESULT get_Item(VARIANT item, _Index** out) override {
        return Run([&] {
            *Need(out) = nullptr;
            std::vector<std::u16string> names;
            for (auto& index : m_table->IndexList()) {
                names.push_back(std::move(index.first));
            }
            const size_t at = Find(names, KeyOf(item), "index");
            *out = MakeComObject<CIndex>(names[at]).Detach();
        });
    }
    HRESULT raw_Delete(VARIANT item) override {
        return Run([&] { m_table->DeleteIndex(KeyOf(item)); });
    }

private:
    template <typename Body> HRESULT Run(Body&& body) {
        return Guarded(IID_Indexes, kTableSource, [&] {
            body();
            return S_OK;
        });
    }
    ComPtr<CTable> m_table; // set once
};

HRESULT CTable::get_Columns(Columns** out) {
    return Guarded(IID__Table, kTableSource, [&] {
        *Need(out) = MakeComObject<CColumns>(ComPtr<CTable>(this)).Detach();
        return S_OK;
    });
}

HRESULT CTable::get_Indexes(Indexes** out) {
    return Guarded(IID__Table, kTableSource, [&] {
        *Need(out) = MakeComObject<CIndexes>(ComPtr<CTable>(this)).Detach();
        return S_OK;
    });
}

// ---------------------------------------------------------------------------------------------
// Catalog and its tables

class CTables final : public ComObject<CTables, DispatchStub<Tables>> {
public:
    explicit CTables(ComPtr<ICatalogCore> catalog) : m_catalog(std::move(catalog)) {}

    HRESULT get_Count(LONG* out) override {
        return Run([&] { *Need(out) = static_cast<LONG>(Names().size()); });
    }
    HRESULT raw_Refresh() override {
        return Run([&] { Names(); });
    }
    HRESULT get_Item(VARIANT item, _Table** out) override {
        return Run([&] {
            *Need(out) = nullptr;
            const auto names = Names();
            const size_t at = Find(names, KeyOf(item), "table");
            *out = MakeComObject<CTable>(m_catalog, names[at]).Detach();
        });
    }
    HRESULT raw_Append(VARIANT item) override {
        return Run([&] {
            ComPtr<ITableCore> table;
            IUnknown* object = ObjectOf(item);
            if (object == nullptr ||
                FAILED(object->QueryInterface(IID_ITableCore, table.PutVoid()))) {
                Throw(adErrInvalidArgument, "a table is appended as a table object with columns");
            }
            table->CreateIn(m_catalog);
        });
    }
    HRESULT raw_Delete(VARIANT item) override {
        return Run([&] {
            const auto names = Names();
            const size_t at = Find(names, KeyOf(item), "table");
            auto session = m_catalog->SessionOfCatalog();
            auto lock = session->Lock();
            session->DropTable(com::ToUtf8(names[at]));
        });
    }

private:
    std::vector<std::u16string> Names() {
        auto session = m_catalog->SessionOfCatalog();
        auto lock = session->Lock();
        std::vector<std::u16string> names;
        for (const auto& table : session->ListTables()) {
            names.push_back(com::ToUtf16(table.name));
        }
        return names;
    }
    template <typename Body> HRESULT Run(Body&& body) {
        return Guarded(IID_Tables, kCatalogSource, [&] {
            body();
            return S_OK;
        });
    }
    ComPtr<ICatalogCore> m_catalog; // set once
};

class CCatalog final : public ComObject<CCatalog, DispatchStub<_Catalog>, ICatalogCore> {
public:
    HRESULT get_Tables(Tables** out) override {
        return Run([&] {
            *Need(out) = nullptr;
            RequireConnection();
            *out = MakeComObject<CTables>(ComPtr<ICatalogCore>(this)).Detach();
        });
    }
    HRESULT get_ActiveConnection(VARIANT* out) override {
        return Run([&] {
            VariantInit(Need(out));
            if (m_connection) {
                out->vt = VT_DISPATCH;
                m_connection.CopyTo(reinterpret_cast<_Connection**>(&out->pdispVal));
            } else {
                out->vt = VT_NULL;
            }
        });
    }
    HRESULT put_ActiveConnection(VARIANT value) override {
        return Run([&] {
            if ((value.vt & ~VT_BYREF) == VT_BSTR) {
                auto connection = NewConnection();
                connection->Open(
                    com::BstrText((value.vt & VT_BYREF) != 0 ? *value.pbstrVal : value.bstrVal));
                m_connection = connection;
            } else if (IUnknown* object = ObjectOf(value)) {
                Bind(object);
            } else if (IsMissing(value) || (value.vt & ~VT_BYREF) == VT_NULL ||
                       (value.vt & ~VT_BYREF) == VT_DISPATCH) {
                m_connection.Reset();
            } else {
                Throw(adErrInvalidArgument, "the active connection is a connection or a text");
            }
        });
    }
    HRESULT putref_ActiveConnection(IDispatch* connection) override {
        return Run([&] {
            if (connection == nullptr) {
                m_connection.Reset();
            } else {
                Bind(connection);
            }
        });
    }
    HRESULT raw_Create(BSTR connectString, VARIANT* out) override {
        return Run([&] {
            if (out != nullptr) {
                VariantInit(out);
            }
            const std::u16string text = com::BstrText(connectString);
            CreateDatabaseFile(ConnectionString(text));
            auto connection = NewConnection();
            connection->Open(text);
            m_connection = connection;
            if (out != nullptr) {
                out->vt = VT_DISPATCH;
                out->pdispVal = connection.Detach();
            }
        });
    }

    // --- ICatalogCore
    std::shared_ptr<Session> SessionOfCatalog() override {
        ComPtr<_Connection> connection;
        {
            std::lock_guard guard(m_mutex);
            RequireConnection();
            connection = m_connection;
        }
        return SessionOf(connection.Get());
    }

private:
    static ComPtr<_Connection> NewConnection() {
        ComPtr<_Connection> connection;
        ComCheck(CoCreateInstance(CLSID_Connection, nullptr, CLSCTX_INPROC_SERVER, IID__Connection,
                                  connection.PutVoid()));
        return connection;
    }
    void Bind(IUnknown* object) {
        ComPtr<_Connection> connection;
        if (FAILED(object->QueryInterface(IID__Connection, connection.PutVoid()))) {
            Throw(adErrInvalidConnection, "the active connection is not a connection");
        }
        SessionOf(connection.Get()); // one of this platform's connections, and open
        m_connection = connection;
    }
    void RequireConnection() const {
        if (!m_connection) {
            Throw(adErrObjectClosed, "the catalogue has no active connection");
        }
    }
    template <typename Body> HRESULT Run(Body&& body) {
        return Do(m_mutex, IID__Catalog, kCatalogSource, body);
    }

    std::mutex m_mutex; // guards m_connection
    ComPtr<_Connection> m_connection;
};

} // namespace

CreateInstanceFn FindCatalogClass(REFCLSID clsid) noexcept {
    if (clsid == CLSID_Catalog) {
        return &CreateComInstance<CCatalog>;
    }
    if (clsid == CLSID_Table) {
        return &CreateComInstance<CTable>;
    }
    if (clsid == CLSID_Column) {
        return &CreateComInstance<CColumn>;
    }
    if (clsid == CLSID_Index) {
        return &CreateComInstance<CIndex>;
    }
    return nullptr;
}

} // namespace ado
