// The database access objects over the backend seam.

#include "platform/ado/Ado.h"
#include "platform/ado/Backend.h"
#include "platform/ado/SqlDialect.h"
#include "platform/com/BuiltinClasses.h"
#include "platform/com/ComObject.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Guard.h"
#include "platform/com/TextConvert.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>

namespace ado {
namespace {

constexpr const OLECHAR* kConnectionSource = u"ADODB.Connection";
constexpr const OLECHAR* kRecordsetSource = u"ADODB.Recordset";
constexpr const OLECHAR* kCommandSource = u"ADODB.Command";
constexpr const OLECHAR* kFieldSource = u"ADODB.Field";
constexpr const OLECHAR* kParameterSource = u"ADODB.Parameter";
constexpr const OLECHAR* kVersion = u"2.8";
constexpr LONG kDefaultCommandTimeout = 30;
constexpr LONG kDefaultConnectionTimeout = 15;
// An optimistic update or delete that finds its row changed or gone.
constexpr HRESULT DB_E_CONCURRENCYVIOLATION = com::detail::Code(0x80040E38);

// Every exposed method runs its body in the platform's one guard: a DatabaseError's text
// (the backend's) becomes the description.
template <typename Body> HRESULT Guarded(REFIID iid, const OLECHAR* source, Body&& body) noexcept {
    return com::Guarded(com::ErrorSource{iid, source}, std::forward<Body>(body));
}

[[noreturn]] void Throw(HRESULT hr, const std::string& text) {
    throw DatabaseError(hr, text);
}

std::u16string TextOf(BSTR text) {
    return text == nullptr ? std::u16string() : std::u16string(text, SysStringLen(text));
}

HRESULT PutText(std::u16string_view text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

bool IsMissing(const VARIANT& v) {
    return v.vt == VT_EMPTY || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND);
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return com::FoldCase(x) == com::FoldCase(y); });
}

// Type information is not offered; late-bound callers get "member not found".
template <class I> class DispatchStub : public I {
public:
    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        if (pctinfo == nullptr) {
            return E_POINTER;
        }
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    ~DispatchStub() = default;
};

// What the objects of this library see of each other beyond the published interfaces.
inline constexpr IID IID_IConnectionCore = MakeGuid("6B1A3E52-4C0D-4E1F-9A77-3D2C5B8E0F11");
inline constexpr IID IID_ICommandCore = MakeGuid("6B1A3E53-4C0D-4E1F-9A77-3D2C5B8E0F11");

class IConnectionCore : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IConnectionCore;
    using Base = IUnknown;
    // The open session; adErrObjectClosed when the connection is closed.
    virtual std::shared_ptr<Session> OpenSessionOf() = 0;
    virtual LONG CommandTimeoutOf() = 0;

protected:
    ~IConnectionCore() = default;
};

struct CommandRun {
    std::shared_ptr<Session> session;
    std::string sql;
    std::vector<DbValue> parameters;
    bool readOnly = false;
    LONG timeout = 0;
};

class ICommandCore : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ICommandCore;
    using Base = IUnknown;
    virtual CommandRun Prepare(const VARIANT* parameterValues) = 0;

protected:
    ~ICommandCore() = default;
};

std::shared_ptr<Session> SessionOfConnection(IUnknown* connection, LONG* timeout) {
    ComPtr<IConnectionCore> core;
    if (connection == nullptr ||
        FAILED(connection->QueryInterface(IID_IConnectionCore, core.PutVoid()))) {
        Throw(adErrInvalidConnection, "the connection is not one of this platform's connections");
    }
    if (timeout != nullptr) {
        *timeout = core->CommandTimeoutOf();
    }
    return core->OpenSessionOf();
}

std::string StatementText(std::u16string_view text, LONG options, Session& session) {
    const LONG type = options & (adCmdText | adCmdTable | adCmdStoredProc | adCmdTableDirect);
    const std::string utf8 = com::ToUtf8(text);
    if (type == adCmdTable || type == adCmdTableDirect) {
        // A table by name: the name must be in the catalogue, and goes in quoted.
        if (!session.HasTable(utf8)) {
            Throw(DB_E_ERRORSINCOMMAND, "no such table: " + utf8);
        }
        return "SELECT * FROM " + QuoteName(utf8);
    }
    if (type == adCmdStoredProc) {
        Throw(adErrFeatureNotAvailable, "stored procedures are not offered");
    }
    return utf8;
}

// How the key columns are named in a query that reads one table: by the table's alias when
// its FROM clause gives one ("FROM t a", "FROM t AS a"), else by the table as written. Empty
// when the query is not a SELECT of one table (joins, commas, compound parts).
std::string OneTableQualifier(std::string_view sql) {
    if (FirstKeyword(sql) != "SELECT") {
        return {};
    }
    auto upper = [](std::string_view text) {
        std::string word;
        for (const char c : text) {
            word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
        return word;
    };
    // The statement's top-level tokens, blanks and comments left out.
    std::vector<SqlToken> tokens;
    int depth = 0;
    for (const auto& token : Tokenize(sql)) {
        if (token.kind == TokenKind::kBlank || token.kind == TokenKind::kComment) {
            continue;
        }
        if (token.text == "(") {
            ++depth;
        } else if (token.text == ")") {
            --depth;
        } else if (depth == 0) {
            tokens.push_back(token);
        }
    }
    std::string qualifier;
    bool inFrom = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string word = tokens[i].kind == TokenKind::kWord ? upper(tokens[i].text) : "";
        if (word == "UNION" || word == "INTERSECT" || word == "EXCEPT" || word == "JOIN") {
            return {};
        }
        if (word == "FROM") {
            if (!qualifier.empty() || i + 1 >= tokens.size()) {
                return {};
            }
            const auto& table = tokens[i + 1];
            if (table.kind != TokenKind::kWord && table.kind != TokenKind::kQuoted) {
                return {};
            }
            qualifier = std::string(table.text);
            size_t next = i + 2;
            if (next < tokens.size() && upper(tokens[next].text) == "AS") {
                ++next;
            }
            static constexpr std::string_view kClauses[] = {"WHERE",  "GROUP",  "ORDER",   "LIMIT",
                                                            "HAVING", "WINDOW", "INDEXED", "NOT"};
            if (next < tokens.size() &&
                (tokens[next].kind == TokenKind::kWord ||
                 tokens[next].kind == TokenKind::kQuoted) &&
                std::find(std::begin(kClauses), std::end(kClauses), upper(tokens[next].text)) ==
                    std::end(kClauses)) {
                qualifier = std::string(tokens[next].text);
            }
            inFrom = true;
        } else if (word == "WHERE" || word == "GROUP" || word == "ORDER" || word == "LIMIT" ||
                   word == "HAVING" || word == "WINDOW") {
            inFrom = false;
        } else if (inFrom && tokens[i].text == ",") {
            return {};
        }
    }
    return qualifier;
}

// ---------------------------------------------------------------------------------------------
// Recordset

class CRecordset final : public ComObject<CRecordset, DispatchStub<_Recordset>> {
public:
    struct Column {
        std::u16string name;
        ColumnType type;
        std::string table;
        std::string origin;
    };

    // Fills an open, forward-only, read-only recordset from a result (Execute).
    void Fill(ResultSet result) {
        std::lock_guard guard(m_mutex);
        m_cursor = adOpenForwardOnly;
        m_lock = adLockReadOnly;
        Load(std::move(result), 0);
    }

    // --- _Recordset
    HRESULT get_BOF(VARIANT_BOOL* pb) override {
        return Run([&] {
            Need(pb);
            RequireOpen();
            *pb = AtBof() ? VARIANT_TRUE : VARIANT_FALSE;
        });
    }
    HRESULT get_EOF(VARIANT_BOOL* pb) override {
        return Run([&] {
            Need(pb);
            RequireOpen();
            *pb = AtEof() ? VARIANT_TRUE : VARIANT_FALSE;
        });
    }
    HRESULT get_Fields(Fields** out) override;
    HRESULT get_LockType(LockTypeEnum* out) override {
        return Run([&] {
            Need(out);
            *out = m_lock;
        });
    }
    HRESULT get_CursorType(CursorTypeEnum* out) override {
        return Run([&] {
            Need(out);
            *out = m_cursor;
        });
    }
    HRESULT get_RecordCount(LONG* pl) override {
        return Run([&] {
            Need(pl);
            RequireOpen();
            if (m_cursor == adOpenForwardOnly && m_location != adUseClient) {
                *pl = -1;
            } else {
                *pl = static_cast<LONG>(std::count_if(m_rows.begin(), m_rows.end(),
                                                      [](const Row& r) { return !r.deleted; }));
            }
        });
    }
    HRESULT raw_AddNew(VARIANT fieldList, VARIANT values) override {
        return Run([&] {
            RequireOpen();
            RequireUpdatable();
            if (!IsMissing(fieldList) || !IsMissing(values)) {
                Throw(adErrFeatureNotAvailable, "AddNew takes its values through the fields");
            }
            FinishEdit();
            Row row;
            row.values.assign(m_columns.size(), DbValue{});
            m_rows.push_back(std::move(row));
            m_pos = static_cast<int64_t>(m_rows.size()) - 1;
            m_edit = Edit::kAdding;
            m_changed.clear();
        });
    }
    HRESULT raw_Close() override {
        return Run([&] {
            RequireOpen();
            FinishEdit(); // a pending change is written, or Close fails and nothing is lost
            CloseNow();
        });
    }
    HRESULT raw_Delete(AffectEnum affect) override {
        return Run([&] {
            RequireOpen();
            RequireUpdatable();
            if (affect != adAffectCurrent) {
                Throw(adErrFeatureNotAvailable, "only the current row can be deleted");
            }
            RequireCurrent();
            if (m_edit == Edit::kAdding) {
                m_rows.pop_back();
                m_edit = Edit::kNone;
                m_pos = static_cast<int64_t>(m_rows.size());
                return;
            }
            Row& row = m_rows[static_cast<size_t>(m_pos)];
            std::vector<DbValue> keyValues;
            const std::string where = KeyCondition(row, keyValues);
            auto lock = m_session->Lock();
            const auto result =
                m_session->Run("DELETE FROM " + QuoteName(m_table) + where, keyValues, {});
            if (result.rowsAffected != 1) {
                Throw(DB_E_CONCURRENCYVIOLATION,
                      "the row to delete was changed or deleted meanwhile");
            }
            row.deleted = true;
            m_edit = Edit::kNone;
        });
    }
    HRESULT raw_GetRows(LONG rows, VARIANT start, VARIANT fields, VARIANT* pvar) override {
        return Run([&] {
            Need(pvar);
            VariantInit(pvar);
            RequireOpen();
            if (!IsMissing(fields) ||
                (!IsMissing(start) && !(start.vt == VT_I4 && start.lVal == adBookmarkCurrent))) {
                Throw(adErrFeatureNotAvailable, "GetRows reads all fields from the current row");
            }
            if (rows < adGetRowsRest || rows == 0) {
                Throw(adErrInvalidArgument, "the number of rows must be positive or adGetRowsRest");
            }
            FinishEdit();
            if (AtEof() || AtBof()) {
                Throw(adErrNoCurrentRecord, "there is no current row");
            }
            std::vector<size_t> picked;
            for (auto i = static_cast<size_t>(m_pos);
                 i < m_rows.size() &&
                 (rows == adGetRowsRest || picked.size() < static_cast<size_t>(rows));
                 ++i) {
                if (!m_rows[i].deleted) {
                    picked.push_back(i);
                }
            }
            const size_t fieldCount = m_columns.size() - m_hidden;
            SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(fieldCount), 0},
                                        {static_cast<ULONG>(picked.size()), 0}};
            SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
            if (array == nullptr) {
                throw std::bad_alloc();
            }
            VARIANT* data = nullptr;
            SafeArrayAccessData(array, reinterpret_cast<void**>(&data));
            try {
                for (size_t r = 0; r < picked.size(); ++r) {
                    for (size_t f = 0; f < fieldCount; ++f) {
                        const size_t column = m_hidden + f;
                        ToVariant(m_rows[picked[r]].values[column], m_columns[column].type,
                                  data[f + r * fieldCount]);
                    }
                }
            } catch (...) {
                SafeArrayUnaccessData(array);
                SafeArrayDestroy(array);
                throw;
            }
            SafeArrayUnaccessData(array);
            pvar->vt = VT_ARRAY | VT_VARIANT;
            pvar->parray = array;
            m_pos = NextLive(static_cast<int64_t>(picked.back()));
        });
    }
    HRESULT raw_Move(LONG count, VARIANT start) override {
        return Run([&] {
            RequireOpen();
            if (!IsMissing(start) && !(start.vt == VT_I4 && start.lVal == adBookmarkCurrent)) {
                Throw(adErrFeatureNotAvailable, "Move counts from the current row");
            }
            FinishEdit();
            if (count < 0) {
                RequireBackward();
            }
            for (LONG i = 0; i < count && !AtEof(); ++i) {
                m_pos = NextLive(m_pos);
            }
            for (LONG i = 0; i > count && !AtBof(); --i) {
                m_pos = PrevLive(m_pos);
            }
        });
    }
    HRESULT raw_MoveNext() override {
        return Run([&] {
            RequireOpen();
            FinishEdit();
            if (m_pos >= static_cast<int64_t>(m_rows.size())) {
                Throw(adErrNoCurrentRecord, "the cursor stands after the last row");
            }
            m_pos = NextLive(m_pos);
        });
    }
    HRESULT raw_MovePrevious() override {
        return Run([&] {
            RequireOpen();
            RequireBackward();
            FinishEdit();
            if (m_pos < 0) {
                Throw(adErrNoCurrentRecord, "the cursor stands before the first row");
            }
            m_pos = PrevLive(m_pos);
        });
    }
    HRESULT raw_MoveFirst() override {
        return Run([&] {
            RequireOpen();
            FinishEdit();
            const int64_t first = NextLive(-1);
            if (m_pos != first) {
                RequireBackward();
            }
            m_pos = first;
        });
    }
    HRESULT raw_MoveLast() override {
        return Run([&] {
            RequireOpen();
            FinishEdit();
            m_pos = PrevLive(static_cast<int64_t>(m_rows.size()));
            if (m_pos < 0) {
                m_pos = static_cast<int64_t>(m_rows.size()); // no rows: BOF and EOF
            }
        });
    }
    HRESULT raw_Open(VARIANT source, VARIANT activeConnection, CursorTypeEnum cursor,
                     LockTypeEnum lock, LONG options) override;
    HRESULT raw_Update(VARIANT fields, VARIANT values) override {
        return Run([&] {
            RequireOpen();
            RequireUpdatable();
            if (!IsMissing(fields) || !IsMissing(values)) {
                Throw(adErrFeatureNotAvailable, "Update takes its values through the fields");
            }
            FinishEdit();
        });
    }
    HRESULT get_CursorLocation(CursorLocationEnum* out) override {
        return Run([&] {
            Need(out);
            *out = m_location;
        });
    }
    HRESULT put_CursorLocation(CursorLocationEnum location) override {
        return Run([&] {
            if (m_open) {
                Throw(adErrObjectOpen, "the recordset is open");
            }
            if (location != adUseServer && location != adUseClient) {
                Throw(adErrInvalidArgument, "the cursor location is adUseServer or adUseClient");
            }
            m_location = location;
        });
    }
    HRESULT get_State(LONG* out) override {
        return Run([&] {
            Need(out);
            *out = m_open ? adStateOpen : adStateClosed;
        });
    }
    HRESULT get_Collect(VARIANT index, VARIANT* out) override {
        return Run([&] {
            Need(out);
            VariantInit(out);
            ReadField(FieldIndex(index), *out);
        });
    }
    HRESULT put_Collect(VARIANT index, VARIANT value) override {
        return Run([&] { WriteField(FieldIndex(index), value); });
    }

    // --- for Fields and Field (each call locks)
    template <typename Body>
    HRESULT Run(Body&& body, const OLECHAR* source = kRecordsetSource,
                REFIID iid = IID__Recordset) {
        return Guarded(iid, source, [&] {
            std::lock_guard guard(m_mutex);
            body();
            return S_OK;
        });
    }
    size_t FieldCount() const {
        RequireOpen();
        return m_columns.size() - m_hidden;
    }
    // The visible field's position for an index by number or name.
    size_t FieldIndex(const VARIANT& index) {
        RequireOpen();
        const size_t count = m_columns.size() - m_hidden;
        if ((index.vt & ~VT_BYREF) == VT_BSTR) {
            const BSTR name = (index.vt & VT_BYREF) != 0 ? *index.pbstrVal : index.bstrVal;
            const std::u16string wanted = TextOf(name);
            for (size_t i = 0; i < count; ++i) {
                if (EqualNoCase(m_columns[m_hidden + i].name, wanted)) {
                    return i;
                }
            }
            Throw(adErrItemNotFound, "no field is named '" + com::ToUtf8(wanted) + "'");
        }
        VARIANT number;
        VariantInit(&number);
        if (FAILED(VariantChangeType(&number, &index, 0, VT_I4)) || number.lVal < 0 ||
            static_cast<size_t>(number.lVal) >= count) {
            Throw(adErrItemNotFound, "no field has this position");
        }
        return static_cast<size_t>(number.lVal);
    }
    const Column& FieldColumn(size_t field) const { return m_columns[m_hidden + field]; }
    void ReadField(size_t field, VARIANT& out) {
        RequireCurrent();
        const size_t column = m_hidden + field;
        ToVariant(m_rows[static_cast<size_t>(m_pos)].values[column], m_columns[column].type, out);
    }
    void WriteField(size_t field, const VARIANT& value) {
        RequireUpdatable();
        RequireCurrent();
        const size_t column = m_hidden + field;
        if (m_columns[column].origin.empty() || m_columns[column].table != m_table) {
            Throw(adErrFeatureNotAvailable, "the field '" + com::ToUtf8(m_columns[column].name) +
                                                "' is not a column of " + m_table);
        }
        DbValue stored = FromVariant(value);
        Row& row = m_rows[static_cast<size_t>(m_pos)];
        if (m_edit == Edit::kNone) {
            m_edit = Edit::kEditing;
            m_changed.clear();
        }
        row.values[column] = std::move(stored);
        m_changed.insert(column);
    }

private:
    struct Row {
        std::vector<DbValue> values;
        bool deleted = false;
    };
    enum class Edit { kNone, kEditing, kAdding };

    static void Need(const void* p) {
        if (p == nullptr) {
            Throw(E_POINTER, "a required pointer is null");
        }
    }
    void RequireOpen() const {
        if (!m_open) {
            Throw(adErrObjectClosed, "the recordset is closed");
        }
    }
    void RequireUpdatable() const {
        if (!m_updatable) {
            Throw(adErrFeatureNotAvailable, "the recordset is read-only");
        }
    }
    void RequireBackward() const {
        if (m_cursor == adOpenForwardOnly && m_location != adUseClient) {
            Throw(adErrFeatureNotAvailable, "a forward-only recordset cannot move backwards");
        }
    }
    void RequireCurrent() const {
        RequireOpen();
        if (AtBof() || AtEof()) {
            Throw(adErrNoCurrentRecord, "there is no current row");
        }
        if (m_rows[static_cast<size_t>(m_pos)].deleted) {
            Throw(adErrNoCurrentRecord, "the current row has been deleted");
        }
    }
    bool NoLiveRows() const { return NextLive(-1) >= static_cast<int64_t>(m_rows.size()); }
    bool AtBof() const { return m_pos < 0 || NoLiveRows(); }
    bool AtEof() const { return m_pos >= static_cast<int64_t>(m_rows.size()) || NoLiveRows(); }
    int64_t NextLive(int64_t from) const {
        auto i = from + 1;
        while (i < static_cast<int64_t>(m_rows.size()) && m_rows[static_cast<size_t>(i)].deleted) {
            ++i;
        }
        return i;
    }
    int64_t PrevLive(int64_t from) const {
        auto i = from - 1;
        while (i >= 0 && m_rows[static_cast<size_t>(i)].deleted) {
            --i;
        }
        return i;
    }

    void Load(ResultSet result, size_t hidden) {
        m_columns.clear();
        for (auto& c : result.columns) {
            m_columns.push_back({com::ToUtf16(c.name), ColumnTypeOf(c.declaredType),
                                 std::move(c.table), std::move(c.origin)});
        }
        m_hidden = hidden;
        m_rows.clear();
        m_rows.reserve(result.rows.size());
        for (auto& values : result.rows) {
            m_rows.push_back({std::move(values), false});
        }
        m_pos = NextLive(-1);
        m_edit = Edit::kNone;
        m_open = true;
    }

    void CloseNow() {
        m_open = false;
        m_rows.clear();
        m_columns.clear();
        m_session.reset();
        m_updatable = false;
        m_edit = Edit::kNone;
    }

    // " WHERE k1 = ? AND ..." for the row's key, with the values.
    std::string KeyCondition(const Row& row, std::vector<DbValue>& values) const {
        std::string where = " WHERE ";
        for (size_t k = 0; k < m_hidden; ++k) {
            where += k == 0 ? "" : " AND ";
            where += m_key.rowid ? std::string("rowid") : QuoteName(m_key.columns[k]);
            where += " = ?";
            values.push_back(row.values[k]);
        }
        return where;
    }

    // Writes a pending AddNew or change; the edit stays pending when the write fails.
    void FinishEdit() {
        if (m_edit == Edit::kNone) {
            return;
        }
        Row& row = m_rows[static_cast<size_t>(m_pos)];
        auto lock = m_session->Lock();
        if (m_edit == Edit::kAdding) {
            std::string names;
            std::string markers;
            std::vector<DbValue> values;
            for (const size_t column : m_changed) {
                names += (names.empty() ? "" : ", ") + QuoteName(m_columns[column].origin);
                markers += markers.empty() ? "?" : ", ?";
                values.push_back(row.values[column]);
            }
            const std::string table = QuoteName(m_table);
            m_session->Run(values.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                          : "INSERT INTO " + table + " (" + names + ") VALUES (" +
                                                markers + ")",
                           values, {});
            Reread(row, m_session->LastInsertRowId());
        } else {
            std::string assignments;
            std::vector<DbValue> values;
            for (const size_t column : m_changed) {
                assignments += (assignments.empty() ? "" : ", ") +
                               QuoteName(m_columns[column].origin) + " = ?";
                values.push_back(row.values[column]);
            }
            const std::string where = KeyCondition(row, values);
            const auto result = m_session->Run(
                "UPDATE " + QuoteName(m_table) + " SET " + assignments + where, values, {});
            if (result.rowsAffected != 1) {
                Throw(DB_E_CONCURRENCYVIOLATION,
                      "the row to update was changed or deleted meanwhile");
            }
            // A changed key column moves the row's hidden key along.
            for (const size_t column : m_changed) {
                for (size_t k = 0; k < m_hidden && !m_key.rowid; ++k) {
                    if (EqualNoCase(com::ToUtf16(m_columns[column].origin),
                                    com::ToUtf16(m_key.columns[k]))) {
                        row.values[k] = row.values[column];
                    }
                }
            }
        }
        m_edit = Edit::kNone;
        m_changed.clear();
    }

    // The inserted row as the database holds it: keys and defaults filled in.
    void Reread(Row& row, int64_t rowid) {
        if (!m_key.hasRowid) {
            for (size_t k = 0; k < m_hidden; ++k) {
                for (size_t c = m_hidden; c < m_columns.size(); ++c) {
                    if (m_columns[c].origin == m_key.columns[k]) {
                        row.values[k] = row.values[c];
                    }
                }
            }
            return;
        }
        std::string list;
        std::vector<size_t> columns;
        for (size_t k = 0; k < m_hidden; ++k) {
            list += (list.empty() ? "" : ", ") +
                    (m_key.rowid ? std::string("rowid") : QuoteName(m_key.columns[k]));
            columns.push_back(k);
        }
        for (size_t c = m_hidden; c < m_columns.size(); ++c) {
            if (!m_columns[c].origin.empty() && m_columns[c].table == m_table) {
                list += ", " + QuoteName(m_columns[c].origin);
                columns.push_back(c);
            }
        }
        const DbValue key[] = {rowid};
        const auto result = m_session->Run(
            "SELECT " + list + " FROM " + QuoteName(m_table) + " WHERE rowid = ?", key, {});
        if (result.rows.size() == 1) {
            for (size_t i = 0; i < columns.size(); ++i) {
                row.values[columns[i]] = result.rows[0][i];
            }
        }
    }

    friend class CFields;

    std::recursive_mutex m_mutex; // guards everything below
    bool m_open = false;
    CursorLocationEnum m_location = adUseServer;
    CursorTypeEnum m_cursor = adOpenForwardOnly;
    LockTypeEnum m_lock = adLockReadOnly;
    std::vector<Column> m_columns; // hidden key columns first
    size_t m_hidden = 0;
    std::vector<Row> m_rows;
    int64_t m_pos = 0;
    // Updating: the session, the table and its key.
    bool m_updatable = false;
    std::shared_ptr<Session> m_session;
    std::string m_table;
    TableKey m_key;
    Edit m_edit = Edit::kNone;
    std::set<size_t> m_changed; // visible columns put since AddNew or the first change

public:
    // Opens the recordset: runs the statement, with hidden key columns when updatable.
    void OpenWith(CommandRun run, CursorTypeEnum cursor, LockTypeEnum lock) {
        if (cursor == adOpenUnspecified) {
            cursor = adOpenForwardOnly;
        }
        if (lock == adLockUnspecified) {
            lock = adLockReadOnly;
        }
        if (m_location == adUseClient) {
            cursor = adOpenStatic; // client cursors hold every row
        }
        const bool updatable = lock != adLockReadOnly;
        auto guard = run.session->Lock();
        std::string sql = run.sql;
        TableKey key;
        std::string table;
        size_t hidden = 0;
        if (updatable) {
            if (run.readOnly) {
                Throw(E_ACCESSDENIED, "a read-only command cannot open an updatable recordset");
            }
            const auto columns = run.session->Describe(sql);
            std::set<std::string> tables;
            for (const auto& c : columns) {
                if (!c.table.empty()) {
                    tables.insert(c.table);
                }
            }
            const std::string qualifier = OneTableQualifier(sql);
            if (tables.size() != 1 || qualifier.empty()) {
                Throw(adErrFeatureNotAvailable,
                      "updatable recordsets are offered for one table's rows only");
            }
            table = *tables.begin();
            key = run.session->KeyOf(table);
            // The key goes in front of the select list, hidden from the fields.
            std::string keyList;
            if (key.rowid) {
                keyList = qualifier + ".rowid";
                hidden = 1;
            } else {
                for (const auto& column : key.columns) {
                    keyList += qualifier + "." + QuoteName(column) + ", ";
                }
                keyList.resize(keyList.size() - 2);
                hidden = key.columns.size();
            }
            const auto tokens = Tokenize(sql);
            size_t offset = 0;
            for (const auto& token : tokens) {
                offset += token.text.size();
                if (token.kind == TokenKind::kWord) {
                    break; // after SELECT
                }
            }
            sql = sql.substr(0, offset) + " " + keyList + "," + sql.substr(offset);
        }
        RunOptions options;
        options.readOnly = run.readOnly;
        options.timeoutSeconds = run.timeout;
        ResultSet result = run.session->Run(sql, run.parameters, options);
        if (!result.isQuery) {
            Throw(adErrIllegalOperation, "the source returns no rows");
        }
        m_cursor = cursor;
        m_lock = lock;
        m_updatable = updatable;
        m_table = table;
        m_key = key;
        m_session = updatable ? run.session : nullptr;
        Load(std::move(result), hidden);
    }
};

// ---------------------------------------------------------------------------------------------
// Fields and Field: views of the recordset's current row.

class CField final : public ComObject<CField, DispatchStub<Field>> {
public:
    CField(ComPtr<CRecordset> recordset, size_t index)
        : m_recordset(std::move(recordset)), m_index(index) {}

    HRESULT get_DefinedSize(LONG* out) override {
        return Do([&] { *Checked(out) = m_recordset->FieldColumn(m_index).type.definedSize; });
    }
    HRESULT get_Name(BSTR* out) override {
        return Do([&] {
            if (FAILED(PutText(m_recordset->FieldColumn(m_index).name, Checked(out)))) {
                throw std::bad_alloc();
            }
        });
    }
    HRESULT get_Type(DataTypeEnum* out) override {
        return Do([&] { *Checked(out) = m_recordset->FieldColumn(m_index).type.adoType; });
    }
    HRESULT get_Value(VARIANT* out) override {
        return Do([&] {
            VariantInit(Checked(out));
            m_recordset->ReadField(m_index, *out);
        });
    }
    HRESULT put_Value(VARIANT value) override {
        return Do([&] { m_recordset->WriteField(m_index, value); });
    }

private:
    template <class T> static T* Checked(T* p) {
        if (p == nullptr) {
            Throw(E_POINTER, "a required pointer is null");
        }
        return p;
    }
    template <typename Body> HRESULT Do(Body&& body) {
        return m_recordset->Run(
            [&] {
                m_recordset->FieldCount(); // the recordset must still be open
                body();
            },
            kFieldSource, IID_Field);
    }

    ComPtr<CRecordset> m_recordset;
    size_t m_index;
};

class CFields final : public ComObject<CFields, DispatchStub<Fields>> {
public:
    explicit CFields(ComPtr<CRecordset> recordset) : m_recordset(std::move(recordset)) {}

    HRESULT get_Count(LONG* c) override {
        return m_recordset->Run([&] {
            if (c == nullptr) {
                Throw(E_POINTER, "a required pointer is null");
            }
            *c = static_cast<LONG>(m_recordset->FieldCount());
        });
    }
    HRESULT get_Item(VARIANT index, Field** out) override {
        return m_recordset->Run([&] {
            if (out == nullptr) {
                Throw(E_POINTER, "a required pointer is null");
            }
            *out = nullptr;
            const size_t position = m_recordset->FieldIndex(index);
            *out = MakeComObject<CField>(m_recordset, position).Detach();
        });
    }

private:
    ComPtr<CRecordset> m_recordset;
};

HRESULT CRecordset::get_Fields(Fields** out) {
    return Run([&] {
        Need(out);
        *out = nullptr;
        RequireOpen();
        *out = MakeComObject<CFields>(ComPtr<CRecordset>(this)).Detach();
    });
}

// ---------------------------------------------------------------------------------------------
// Connection

class CConnection final
    : public ComObject<CConnection, DispatchStub<_Connection>, IConnectionCore> {
public:
    HRESULT get_ConnectionString(BSTR* out) override {
        return Do([&] {
            Need(out);
            if (FAILED(PutText(MaskConnectionPasswords(m_text), out))) {
                throw std::bad_alloc();
            }
        });
    }
    HRESULT put_ConnectionString(BSTR text) override {
        return Do([&] {
            if (m_session) {
                Throw(adErrObjectOpen, "the connection is open");
            }
            m_text = TextOf(text);
        });
    }
    HRESULT get_CommandTimeout(LONG* out) override {
        return Do([&] {
            Need(out);
            *out = m_commandTimeout;
        });
    }
    HRESULT put_CommandTimeout(LONG seconds) override {
        return Do([&] {
            if (seconds < 0) {
                Throw(adErrInvalidArgument, "the command time-out cannot be negative");
            }
            m_commandTimeout = seconds;
        });
    }
    HRESULT get_ConnectionTimeout(LONG* out) override {
        return Do([&] {
            Need(out);
            *out = m_connectionTimeout;
        });
    }
    HRESULT put_ConnectionTimeout(LONG seconds) override {
        return Do([&] {
            if (seconds < 0) {
                Throw(adErrInvalidArgument, "the connection time-out cannot be negative");
            }
            m_connectionTimeout = seconds;
        });
    }
    HRESULT get_Version(BSTR* out) override {
        return Do([&] {
            Need(out);
            if (FAILED(PutText(kVersion, out))) {
                throw std::bad_alloc();
            }
        });
    }
    HRESULT raw_Close() override {
        return Do([&] {
            RequireOpen();
            // An open transaction ends with the session: the engine rolls it back.
            m_session.reset();
            m_level = 0;
        });
    }
    HRESULT raw_Execute(BSTR commandText, VARIANT* recordsAffected, LONG options,
                        _Recordset** out) override {
        return Do([&] {
            if (out != nullptr) {
                *out = nullptr;
            }
            RequireOpen();
            if (options == adOptionUnspecified) {
                options = adCmdText;
            }
            auto lock = m_session->Lock();
            CommandRun run;
            run.sql = StatementText(TextOf(commandText), options, *m_session);
            RunOptions runOptions;
            runOptions.wantRows = (options & adExecuteNoRecords) == 0;
            runOptions.timeoutSeconds = m_commandTimeout;
            ResultSet result = m_session->Run(run.sql, {}, runOptions);
            HandOut(std::move(result), runOptions.wantRows, recordsAffected, out);
        });
    }
    HRESULT raw_BeginTrans(LONG* level) override {
        return Do([&] {
            RequireOpen();
            auto lock = m_session->Lock();
            m_session->Begin(m_level + 1);
            ++m_level;
            if (level != nullptr) {
                *level = m_level;
            }
        });
    }
    HRESULT raw_CommitTrans() override {
        return Do([&] {
            RequireTransaction();
            auto lock = m_session->Lock();
            m_session->Commit(m_level);
            --m_level;
        });
    }
    HRESULT raw_RollbackTrans() override {
        return Do([&] {
            RequireTransaction();
            auto lock = m_session->Lock();
            m_session->Rollback(m_level);
            --m_level;
        });
    }
    HRESULT raw_Open(BSTR connectionString, BSTR /*userId*/, BSTR /*password*/,
                     LONG options) override {
        return Do([&] {
            if (m_session) {
                Throw(adErrObjectOpen, "the connection is already open");
            }
            if ((options & adAsyncConnect) != 0 && options != adConnectUnspecified) {
                Throw(adErrFeatureNotAvailable, "connections open synchronously");
            }
            // User and password keys are accepted; the file engine has no logins.
            std::u16string text = TextOf(connectionString);
            if (text.empty()) {
                text = m_text;
            }
            SessionSettings settings;
            settings.connectionTimeoutSeconds = m_connectionTimeout;
            m_session = OpenSession(text, settings);
            m_text = std::move(text);
            m_level = 0;
        });
    }
    HRESULT get_CursorLocation(CursorLocationEnum* out) override {
        return Do([&] {
            Need(out);
            *out = m_location;
        });
    }
    HRESULT put_CursorLocation(CursorLocationEnum location) override {
        return Do([&] {
            if (location != adUseServer && location != adUseClient) {
                Throw(adErrInvalidArgument, "the cursor location is adUseServer or adUseClient");
            }
            m_location = location;
        });
    }
    HRESULT get_State(LONG* out) override {
        return Do([&] {
            Need(out);
            *out = m_session ? adStateOpen : adStateClosed;
        });
    }

    // --- IConnectionCore
    std::shared_ptr<Session> OpenSessionOf() override {
        std::lock_guard guard(m_mutex);
        RequireOpen();
        return m_session;
    }
    LONG CommandTimeoutOf() override {
        std::lock_guard guard(m_mutex);
        return m_commandTimeout;
    }

private:
    template <typename Body> HRESULT Do(Body&& body) {
        return Guarded(IID__Connection, kConnectionSource, [&] {
            std::lock_guard guard(m_mutex);
            body();
            return S_OK;
        });
    }
    static void Need(const void* p) {
        if (p == nullptr) {
            Throw(E_POINTER, "a required pointer is null");
        }
    }
    void RequireOpen() const {
        if (!m_session) {
            Throw(adErrObjectClosed, "the connection is closed");
        }
    }
    void RequireTransaction() const {
        RequireOpen();
        if (m_level == 0) {
            Throw(adErrIllegalOperation, "no transaction is open");
        }
    }

    std::mutex m_mutex; // guards the members below
    std::shared_ptr<Session> m_session;
    std::u16string m_text;
    LONG m_commandTimeout = kDefaultCommandTimeout;
    LONG m_connectionTimeout = kDefaultConnectionTimeout;
    CursorLocationEnum m_location = adUseServer;
    int m_level = 0;

public:
    // The result of a statement as Execute hands it out.
    static void HandOut(ResultSet result, bool wantRows, VARIANT* recordsAffected,
                        _Recordset** out) {
        if (recordsAffected != nullptr) {
            VariantClear(recordsAffected);
            recordsAffected->vt = VT_I4;
            recordsAffected->lVal = static_cast<LONG>(result.rowsAffected);
        }
        if (out == nullptr) {
            return;
        }
        auto recordset = MakeComObject<CRecordset>();
        if (result.isQuery && wantRows) {
            recordset->Fill(std::move(result));
        }
        *out = recordset.Detach();
    }
};

// ---------------------------------------------------------------------------------------------
// Parameters and Command

class CParameter final : public ComObject<CParameter, DispatchStub<_Parameter>> {
public:
    CParameter() { VariantInit(&m_value); }
    ~CParameter() override { VariantClear(&m_value); }

    HRESULT get_Name(BSTR* out) override {
        return Do([&] { Check(PutText(m_name, Need(out))); });
    }
    HRESULT put_Name(BSTR name) override {
        return Do([&] { m_name = TextOf(name); });
    }
    HRESULT get_Value(VARIANT* out) override {
        return Do([&] {
            VariantInit(Need(out));
            Check(VariantCopy(out, &m_value));
        });
    }
    HRESULT put_Value(VARIANT value) override {
        return Do([&] { Check(VariantCopyInd(&m_value, &value)); });
    }
    HRESULT get_Type(DataTypeEnum* out) override {
        return Do([&] { *Need(out) = m_type; });
    }
    HRESULT put_Type(DataTypeEnum type) override {
        return Do([&] { m_type = type; });
    }
    HRESULT put_Direction(ParameterDirectionEnum direction) override {
        return Do([&] {
            if (direction != adParamInput && direction != adParamUnknown) {
                Throw(adErrFeatureNotAvailable, "only input parameters are offered");
            }
            m_direction = direction;
        });
    }
    HRESULT get_Direction(ParameterDirectionEnum* out) override {
        return Do([&] { *Need(out) = m_direction; });
    }
    HRESULT put_Size(LONG size) override {
        return Do([&] { m_size = size; });
    }
    HRESULT get_Size(LONG* out) override {
        return Do([&] { *Need(out) = m_size; });
    }

private:
    template <class T> static T* Need(T* p) {
        if (p == nullptr) {
            Throw(E_POINTER, "a required pointer is null");
        }
        return p;
    }
    static void Check(HRESULT hr) {
        if (FAILED(hr)) {
            Throw(hr, "the value cannot be copied");
        }
    }
    template <typename Body> HRESULT Do(Body&& body) {
        return Guarded(IID__Parameter, kParameterSource, [&] {
            std::lock_guard guard(m_mutex);
            body();
            return S_OK;
        });
    }

    std::mutex m_mutex; // guards the members below
    std::u16string m_name;
    DataTypeEnum m_type = adEmpty;
    ParameterDirectionEnum m_direction = adParamInput;
    LONG m_size = 0;
    VARIANT m_value;
};

class CParameters final : public ComObject<CParameters, DispatchStub<Parameters>> {
public:
    HRESULT get_Count(LONG* c) override {
        return Do([&] {
            if (c == nullptr) {
                Throw(E_POINTER, "a required pointer is null");
            }
            *c = static_cast<LONG>(m_items.size());
        });
    }
    HRESULT raw_Append(IDispatch* object) override {
        return Do([&] {
            ComPtr<_Parameter> parameter;
            if (object == nullptr ||
                FAILED(object->QueryInterface(IID__Parameter, parameter.PutVoid()))) {
                Throw(adErrInvalidArgument, "only parameters can be appended");
            }
            m_items.push_back(parameter);
        });
    }
    HRESULT raw_Delete(VARIANT index) override {
        return Do([&] { m_items.erase(m_items.begin() + static_cast<ptrdiff_t>(Find(index))); });
    }
    HRESULT get_Item(VARIANT index, _Parameter** out) override {
        return Do([&] {
            if (out == nullptr) {
                Throw(E_POINTER, "a required pointer is null");
            }
            m_items[Find(index)].CopyTo(out);
        });
    }

    std::vector<ComPtr<_Parameter>> Items() {
        std::lock_guard guard(m_mutex);
        return m_items;
    }

private:
    size_t Find(const VARIANT& index) {
        if ((index.vt & ~VT_BYREF) == VT_BSTR) {
            const std::u16string wanted =
                TextOf((index.vt & VT_BYREF) != 0 ? *index.pbstrVal : index.bstrVal);
            for (size_t i = 0; i < m_items.size(); ++i) {
                ado::OwnedBstr name;
                if (SUCCEEDED(m_items[i]->get_Name(name.Out())) &&
                    EqualNoCase(name.Text(), wanted)) {
                    return i;
                }
            }
        } else {
            VARIANT number;
            VariantInit(&number);
            if (SUCCEEDED(VariantChangeType(&number, &index, 0, VT_I4)) && number.lVal >= 0 &&
                static_cast<size_t>(number.lVal) < m_items.size()) {
                return static_cast<size_t>(number.lVal);
            }
        }
        Throw(adErrItemNotFound, "no such parameter");
    }
    template <typename Body> HRESULT Do(Body&& body) {
        return Guarded(IID_Parameters, kParameterSource, [&] {
            std::lock_guard guard(m_mutex);
            body();
            return S_OK;
        });
    }

    std::mutex m_mutex; // guards m_items
    std::vector<ComPtr<_Parameter>> m_items;
};

class CCommand final : public ComObject<CCommand, DispatchStub<_Command>, ICommandCore> {
public:
    CCommand() : m_parameters(MakeComObject<CParameters>()) {}

    HRESULT get_ActiveConnection(_Connection** out) override {
        return Do([&] { m_connection.CopyTo(Need(out)); });
    }
    HRESULT putref_ActiveConnection(_Connection* connection) override {
        return Do([&] { m_connection = connection; });
    }
    HRESULT get_CommandText(BSTR* out) override {
        return Do([&] {
            if (FAILED(PutText(m_text, Need(out)))) {
                throw std::bad_alloc();
            }
        });
    }
    HRESULT put_CommandText(BSTR text) override {
        return Do([&] { m_text = TextOf(text); });
    }
    HRESULT get_CommandTimeout(LONG* out) override {
        return Do([&] { *Need(out) = m_timeout; });
    }
    HRESULT put_CommandTimeout(LONG seconds) override {
        return Do([&] {
            if (seconds < 0) {
                Throw(adErrInvalidArgument, "the command time-out cannot be negative");
            }
            m_timeout = seconds;
        });
    }
    HRESULT raw_Execute(VARIANT* recordsAffected, VARIANT* parameters, LONG options,
                        _Recordset** out) override {
        return Guarded(IID__Command, kCommandSource, [&] {
            if (out != nullptr) {
                *out = nullptr;
            }
            CommandRun run = PrepareRun(parameters, options);
            auto lock = run.session->Lock();
            RunOptions runOptions;
            runOptions.readOnly = run.readOnly;
            runOptions.wantRows =
                options == adOptionUnspecified || (options & adExecuteNoRecords) == 0;
            runOptions.timeoutSeconds = run.timeout;
            ResultSet result = run.session->Run(run.sql, run.parameters, runOptions);
            CConnection::HandOut(std::move(result), runOptions.wantRows, recordsAffected, out);
            return S_OK;
        });
    }
    HRESULT raw_CreateParameter(BSTR name, DataTypeEnum type, ParameterDirectionEnum direction,
                                LONG size, VARIANT value, _Parameter** out) override {
        return Guarded(IID__Command, kCommandSource, [&] {
            if (out == nullptr) {
                Throw(E_POINTER, "a required pointer is null");
            }
            *out = nullptr;
            auto parameter = MakeComObject<CParameter>();
            ComCheck(parameter->put_Name(name));
            ComCheck(parameter->put_Type(type));
            ComCheck(parameter->put_Direction(direction));
            ComCheck(parameter->put_Size(size));
            if (!IsMissing(value)) {
                ComCheck(parameter->put_Value(value));
            }
            *out = parameter.Detach();
            return S_OK;
        });
    }
    HRESULT get_Parameters(Parameters** out) override {
        return Do([&] { ComPtr<Parameters>(m_parameters).CopyTo(Need(out)); });
    }
    HRESULT put_CommandType(CommandTypeEnum type) override {
        return Do([&] {
            if (type != adCmdText && type != adCmdTable && type != adCmdTableDirect &&
                type != adCmdUnknown && type != adCmdUnspecified) {
                Throw(adErrFeatureNotAvailable, "this command type is not offered");
            }
            m_type = type;
        });
    }
    HRESULT get_CommandType(CommandTypeEnum* out) override {
        return Do([&] { *Need(out) = m_type; });
    }
    HRESULT get_ReadOnly(VARIANT_BOOL* out) override {
        return Do([&] { *Need(out) = m_readOnly ? VARIANT_TRUE : VARIANT_FALSE; });
    }
    HRESULT put_ReadOnly(VARIANT_BOOL readOnly) override {
        return Do([&] { m_readOnly = readOnly != VARIANT_FALSE; });
    }

    // --- ICommandCore
    CommandRun Prepare(const VARIANT* parameterValues) override {
        return PrepareRun(parameterValues, adOptionUnspecified);
    }

private:
    CommandRun PrepareRun(const VARIANT* parameterValues, LONG options) {
        ComPtr<_Connection> connection;
        std::u16string text;
        CommandRun run;
        LONG type = adCmdText;
        {
            std::lock_guard guard(m_mutex);
            connection = m_connection;
            text = m_text;
            run.readOnly = m_readOnly;
            run.timeout = m_timeout;
            type = m_type;
        }
        if (!connection) {
            Throw(adErrInvalidConnection, "the command has no active connection");
        }
        run.session = SessionOfConnection(connection.Get(), nullptr);
        if (options != adOptionUnspecified && (options & (adCmdTable | adCmdTableDirect)) != 0) {
            type = options & (adCmdTable | adCmdTableDirect);
        }
        if (type != adCmdTable && type != adCmdTableDirect) {
            type = adCmdText;
        }
        run.sql = StatementText(text, type, *run.session);
        run.parameters = Values(parameterValues);
        return run;
    }

    // The values to bind: each parameter's value converted to its type; an array passed to
    // Execute replaces the values in order.
    std::vector<DbValue> Values(const VARIANT* given) {
        const auto items = m_parameters->Items();
        std::vector<DbValue> values;
        SAFEARRAY* array = nullptr;
        if (given != nullptr && !IsMissing(*given)) {
            if ((given->vt & ~VT_BYREF) != (VT_ARRAY | VT_VARIANT)) {
                Throw(adErrInvalidArgument, "the parameter values are an array of variants");
            }
            array = (given->vt & VT_BYREF) != 0 ? *given->pparray : given->parray;
        }
        size_t count = items.size();
        LONG lower = 0;
        if (array != nullptr) {
            LONG upper = -1;
            SafeArrayGetLBound(array, 1, &lower);
            SafeArrayGetUBound(array, 1, &upper);
            count =
                static_cast<size_t>(std::max<int64_t>(0, static_cast<int64_t>(upper) - lower + 1));
        }
        for (size_t i = 0; i < count; ++i) {
            ado::OwnedVariant value;
            if (array != nullptr) {
                LONG index = lower + static_cast<LONG>(i);
                ComCheck(SafeArrayGetElement(array, &index, value.Out()));
            } else {
                ComCheck(items[i]->get_Value(value.Out()));
            }
            if (i < items.size()) {
                DataTypeEnum type = adEmpty;
                ComCheck(items[i]->get_Type(&type));
                values.push_back(ParameterValue(value.Get(), type));
            } else {
                values.push_back(FromVariant(value.Get()));
            }
        }
        return values;
    }

    template <class T> static T* Need(T* p) {
        if (p == nullptr) {
            Throw(E_POINTER, "a required pointer is null");
        }
        return p;
    }
    template <typename Body> HRESULT Do(Body&& body) {
        return Guarded(IID__Command, kCommandSource, [&] {
            std::lock_guard guard(m_mutex);
            body();
            return S_OK;
        });
    }

    std::mutex m_mutex; // guards the members below
    ComPtr<_Connection> m_connection;
    std::u16string m_text;
    LONG m_timeout = kDefaultCommandTimeout;
    CommandTypeEnum m_type = adCmdText;
    bool m_readOnly = false;
    ComPtr<CParameters> m_parameters; // set once
};

HRESULT CRecordset::raw_Open(VARIANT source, VARIANT activeConnection, CursorTypeEnum cursor,
                             LockTypeEnum lock, LONG options) {
    return Run([&] {
        if (m_open) {
            Throw(adErrObjectOpen, "the recordset is already open");
        }
        CommandRun run;
        const VARTYPE sourceType = source.vt & ~VT_BYREF;
        if (sourceType == VT_DISPATCH || sourceType == VT_UNKNOWN) {
            IUnknown* object = (source.vt & VT_BYREF) != 0 ? *source.ppunkVal : source.punkVal;
            ComPtr<ICommandCore> command;
            if (object == nullptr ||
                FAILED(object->QueryInterface(IID_ICommandCore, command.PutVoid()))) {
                Throw(adErrInvalidArgument, "the source is neither a text nor a command");
            }
            run = command->Prepare(nullptr);
        } else if (sourceType == VT_BSTR) {
            const std::u16string text =
                TextOf((source.vt & VT_BYREF) != 0 ? *source.pbstrVal : source.bstrVal);
            const VARTYPE connectionType = activeConnection.vt & ~VT_BYREF;
            if (connectionType == VT_DISPATCH || connectionType == VT_UNKNOWN) {
                IUnknown* object = (activeConnection.vt & VT_BYREF) != 0
                                       ? *activeConnection.ppunkVal
                                       : activeConnection.punkVal;
                run.session = SessionOfConnection(object, &run.timeout);
            } else if (connectionType == VT_BSTR) {
                // A connection string: the recordset holds a connection of its own.
                run.session = OpenSession(TextOf((activeConnection.vt & VT_BYREF) != 0
                                                     ? *activeConnection.pbstrVal
                                                     : activeConnection.bstrVal),
                                          SessionSettings{});
                run.timeout = kDefaultCommandTimeout;
            } else {
                Throw(adErrInvalidConnection, "the recordset has no active connection");
            }
            LONG type = options == adOptionUnspecified ? adCmdText : options;
            auto guard = run.session->Lock();
            run.sql = StatementText(text, type, *run.session);
        } else {
            Throw(adErrInvalidArgument, "the source is neither a text nor a command");
        }
        OpenWith(std::move(run), cursor, lock);
    });
}

// ---------------------------------------------------------------------------------------------
// The Jet engine

class CJetEngine final : public ComObject<CJetEngine, DispatchStub<IJetEngine>> {
public:
    HRESULT raw_RefreshCache(_Connection* connection) override {
        return connection == nullptr ? E_POINTER : S_OK;
    }
};

} // namespace
} // namespace ado

HRESULT QuoteIdentifier(_Connection* connection, BSTR name, BSTR table, BSTR* quoted) noexcept {
    return ado::Guarded(IID__Connection, ado::kConnectionSource, [&] {
        if (connection == nullptr || name == nullptr || quoted == nullptr) {
            return E_POINTER;
        }
        *quoted = nullptr;
        auto session = ado::SessionOfConnection(connection, nullptr);
        auto lock = session->Lock();
        const std::string wanted = com::ToUtf8(ado::TextOf(name));
        const std::string tableName = com::ToUtf8(ado::TextOf(table));
        const bool known =
            tableName.empty() ? session->HasTable(wanted) : session->HasColumn(tableName, wanted);
        if (!known) {
            ado::Throw(adErrItemNotFound,
                       "'" + wanted + "' is not a " +
                           (tableName.empty() ? "table" : "column of " + tableName) +
                           " of this database");
        }
        return ado::PutText(com::ToUtf16(ado::QuoteName(wanted)), quoted);
    });
}

namespace com {
CreateInstanceFn FindDatabaseClass(REFCLSID clsid) noexcept {
    if (clsid == CLSID_Connection) {
        return &CreateComInstance<ado::CConnection>;
    }
    if (clsid == CLSID_Recordset) {
        return &CreateComInstance<ado::CRecordset>;
    }
    if (clsid == CLSID_Command) {
        return &CreateComInstance<ado::CCommand>;
    }
    if (clsid == CLSID_JetEngine) {
        return &CreateComInstance<ado::CJetEngine>;
    }
    return nullptr;
}
} // namespace com
