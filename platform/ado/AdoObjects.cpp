// The database access objects over the backend seam.

#include "platform/ado/Ado.h"
#include "platform/ado/AdoInternal.h"
#include "platform/ado/Backend.h"
#include "platform/ado/RecordFilter.h"
#include "platform/ado/SqlDialect.h"
#include "platform/com/BuiltinClasses.h"
#include "platform/com/ComObject.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/TextConvert.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>

namespace ado {
namespace {

// Offers connections, commands, parameters and recordsets in the ADO manner over a backend
// Session. A connection opens the session and lends it out through a private interface; a command
// turns its text and parameters into a CommandRun; a recordset runs that, keeps the whole result
// in memory, and lets fields read and write its current row. A recordset holds at most one pending
// edit, which goes to the database as an INSERT or UPDATE when the caller updates, moves, filters,
// sorts or closes. An object takes its own mutex before it locks the session. Clones share rows
// and mutex, but have their own position, filter and edit.
constexpr const OLECHAR* kConnectionSource = u"ADODB.Connection";
constexpr const OLECHAR* kRecordsetSource = u"ADODB.Recordset";
constexpr const OLECHAR* kCommandSource = u"ADODB.Command";
constexpr const OLECHAR* kFieldSource = u"ADODB.Field";
constexpr const OLECHAR* kParameterSource = u"ADODB.Parameter";
constexpr const OLECHAR* kVersion = u"2.8";
// In seconds. Connections and commands start with this value, and it also serves a recordset
// opened on a connection string, where there is no connection object to ask.
constexpr LONG kDefaultCommandTimeout = 30;
constexpr LONG kDefaultConnectionTimeout = 15;
// An optimistic update or delete that finds its row changed or gone.
constexpr HRESULT DB_E_CONCURRENCYVIOLATION = com::detail::Code(0x80040E38);

// Declared as not returning, so that FieldIndex and CParameters::Find can end in it without a
// return value. The exception carries the code and the text to the Guarded call around the method
// body.
[[noreturn]] void Throw(HRESULT hr, const std::string& text) {
    throw DatabaseError(hr, text);
}

// The caller owns the string. An empty text still gives an allocated string of length zero, so a
// null from SysAllocStringLen means that memory ran out.
HRESULT PutText(std::u16string_view text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// A caller who leaves an optional argument out sends VT_ERROR with DISP_E_PARAMNOTFOUND; an empty
// variant is taken the same way. VT_NULL is not missing, so methods that accept a null have to
// test for it themselves.
bool IsMissing(const VARIANT& v) {
    return v.vt == VT_EMPTY || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND);
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    // The sizes must be compared first: std::equal reads as many units from b as a has, and would
    // run past the end of a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return com::FoldCase(x) == com::FoldCase(y); });
}

// What the objects of this library see of each other beyond the published interfaces.
inline constexpr IID IID_IConnectionCore = MakeGuid("6B1A3E52-4C0D-4E1F-9A77-3D2C5B8E0F11");
// Asking an object for one of these two identifiers is how a recordset or command finds out that
// it deals with a class of this library: another object fails the QueryInterface and is refused.
inline constexpr IID IID_ICommandCore = MakeGuid("6B1A3E53-4C0D-4E1F-9A77-3D2C5B8E0F11");

class IConnectionCore : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IConnectionCore;
    using Base = IUnknown;
    // The open session; adErrObjectClosed when the connection is closed.
    virtual std::shared_ptr<Session> OpenSessionOf() = 0;
    // In seconds. A recordset opened on a text takes this value; a command brings a time-out of
    // its own.
    virtual LONG CommandTimeoutOf() = 0;

protected:
    // Protected, so that a delete through this interface does not compile; the objects go away by
    // Release.
    ~IConnectionCore() = default;
};

// What a statement needs to run, collected before the session is locked for it. Both ways of
// opening a recordset, from a text or from a command, fill one of these, so OpenWith need not know
// where the statement came from.
struct CommandRun {
    std::shared_ptr<Session> session;
    std::string sql;
    // In the order of the statement's markers. A recordset opened from a text leaves this empty;
    // values come from commands.
    std::vector<DbValue> parameters;
    // Passed on to the session with the run. OpenWith also refuses an updatable recordset when it
    // is set.
    bool readOnly = false;
    LONG timeout = 0;
};

class ICommandCore : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ICommandCore;
    using Base = IUnknown;
    // With null, the values held by the command's own parameters are bound. Throws when the
    // command has no connection or its connection is closed.
    virtual CommandRun Prepare(const VARIANT* parameterValues) = 0;

protected:
    ~ICommandCore() = default;
};

std::shared_ptr<Session> SessionOfConnection(IUnknown* connection, LONG* timeout) {
    ComPtr<IConnectionCore> core;
    // The private interface is asked for instead of casting the pointer, because the caller may
    // hand in any COM object, and a cast on a foreign one would read memory that is not a
    // CConnection.
    if (connection == nullptr ||
        FAILED(connection->QueryInterface(IID_IConnectionCore, core.PutVoid()))) {
        Throw(adErrInvalidConnection, "the connection is not one of this platform's connections");
    }
    // Callers with a time-out of their own pass null. The two core calls lock the connection one
    // after the other, not together.
    if (timeout != nullptr) {
        *timeout = core->CommandTimeoutOf();
    }
    return core->OpenSessionOf();
}

std::string StatementText(std::u16string_view text, LONG options, Session& session) {
    // The options also carry flags that are no statement type, so those are masked off before
    // comparing: adCmdTable | adExecuteNoRecords gives adCmdTable.
    const LONG type = options & (adCmdText | adCmdTable | adCmdStoredProc | adCmdTableDirect);
    std::string utf8 = com::ToUtf8(text);
    if (type == adCmdTable || type == adCmdTableDirect) {
        // A table by name: the name must be in the catalogue, and goes in quoted.
        if (!session.HasTable(utf8)) {
            // The check and the later run belong together, so Connection.Execute holds the session
            // lock over both.
            Throw(DB_E_ERRORSINCOMMAND, "no such table: " + utf8);
        }
        return "SELECT * FROM " + QuoteName(utf8);
    }
    if (type == adCmdStoredProc) {
        Throw(adErrFeatureNotAvailable, "stored procedures are not offered");
    }
    // Reached for adCmdText, for options without a type bit, and for a mix of type bits that
    // equals none of the constants above. The text goes to the engine unchanged.
    return utf8;
}

// How the key columns are named in a query that reads one table: by the table's alias when
// its FROM clause gives one ("FROM t a", "FROM t AS a"), else by the table as written. Empty
// when the query is not a SELECT of one table (joins, commas, compound parts).
std::string OneTableQualifier(std::string_view sql) {
    // A statement that begins with another keyword, WITH for example, gets the empty answer too,
    // and OpenWith then refuses to make it updatable.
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
    // Text inside parentheses is dropped together with the parentheses, so a subquery's FROM does
    // not count. "SELECT a, (SELECT max(x) FROM u) FROM t AS b WHERE a > 1" keeps SELECT a , FROM
    // t AS b WHERE a > 1, and the answer is b.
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
        // Tokens that are not plain words leave this empty, so a quoted column that happens to be
        // named like a keyword is not taken for the keyword.
        const std::string word = tokens[i].kind == TokenKind::kWord ? upper(tokens[i].text) : "";
        // This also covers "FROM t LEFT JOIN u": LEFT is first taken as the alias of t, but the
        // JOIN that follows throws the result away.
        if (word == "UNION" || word == "INTERSECT" || word == "EXCEPT" || word == "JOIN") {
            return {};
        }
        if (word == "FROM") {
            // A second FROM at the top level, or one with nothing behind it, is not a query of one
            // table that this function can name.
            if (!qualifier.empty() || i + 1 >= tokens.size()) {
                return {};
            }
            const auto& table = tokens[i + 1];
            if (table.kind != TokenKind::kWord && table.kind != TokenKind::kQuoted) {
                return {};
            }
            // Kept as the statement writes it, with its quotes if it has them, so the caller can
            // put it in front of a column without quoting it again.
            qualifier = std::string(table.text);
            size_t next = i + 2;
            if (next < tokens.size() && upper(tokens[next].text) == "AS") {
                ++next;
            }
            // Words that may follow a table name without being an alias. In "FROM t WHERE a = 1"
            // the name WHERE is found here and the qualifier stays t; in "FROM t x WHERE a = 1" it
            // becomes x.
            static constexpr std::string_view kClauses[] = {"WHERE",  "GROUP",  "ORDER",   "LIMIT",
                                                            "HAVING", "WINDOW", "INDEXED", "NOT"};
            if (next < tokens.size() &&
                (tokens[next].kind == TokenKind::kWord ||
                 tokens[next].kind == TokenKind::kQuoted) &&
                std::find(std::begin(kClauses), std::end(kClauses), upper(tokens[next].text)) ==
                    std::end(kClauses)) {
                // Once a table has an alias, SQL wants its columns qualified by the alias, so the
                // alias replaces the table name.
                qualifier = std::string(tokens[next].text);
            }
            inFrom = true;
        } else if (word == "WHERE" || word == "GROUP" || word == "ORDER" || word == "LIMIT" ||
                   word == "HAVING" || word == "WINDOW") {
            // From here on a comma no longer separates tables: "FROM t ORDER BY a, b" is still a
            // query of one table.
            inFrom = false;
        } else if (inFrom && tokens[i].text == ",") {
            // A comma while still in the FROM clause means a second table, as in "FROM t, u".
            return {};
        }
    }
    return qualifier;
}

// ---------------------------------------------------------------------------------------------
// Recordset

class CRecordset final : public ComObject<CRecordset, DispatchStub<_Recordset>> {
public:
    // A field as the caller sees it, with the database column behind it. For an updatable
    // recordset, origin and table decide whether the field can be written: the origin must not be
    // empty and the table must be the one being updated. Appended fields leave both empty.
    struct Column {
        std::u16string name;
        ColumnType type;
        std::string table;
        std::string origin;
    };

    // Fills an open, forward-only, read-only recordset from a result (Execute).
    void Fill(ResultSet result) {
        std::lock_guard guard(*m_mutex);
        m_cursor = adOpenForwardOnly;
        m_lock = adLockReadOnly;
        // No column is hidden, and m_updatable keeps its initial false, so the fields can be read
        // but not written.
        Load(std::move(result), 0);
    }
    // Fills an open, static, read-only recordset on a client cursor (schema rowsets).
    void FillStatic(ResultSet result) {
        std::lock_guard guard(*m_mutex);
        // Set to a client cursor although no caller asked for it, so that the rowset can be
        // sorted, cloned and disconnected.
        m_location = adUseClient;
        m_cursor = adOpenStatic;
        m_lock = adLockReadOnly;
        Load(std::move(result), 0);
    }

    // --- _Recordset
    HRESULT putref_ActiveConnection(IDispatch* connection) override {
        // The variant only borrows the pointer and is not cleared, so no reference is added or
        // released here. No lock is taken either; put_ActiveConnection does that.
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_DISPATCH;
        value.pdispVal = connection;
        return put_ActiveConnection(value);
    }
    HRESULT put_ActiveConnection(VARIANT value) override {
        // While closed, this stores what Open will use if it is given no connection. While open,
        // the one change allowed is to take the connection away, and only on a client cursor.
        return Run([&] {
            const VARTYPE type = value.vt & ~VT_BYREF;
            IUnknown* object = nullptr;
            if (type == VT_DISPATCH || type == VT_UNKNOWN) {
                // The dispatch and unknown pointers share the variant's storage, and IDispatch
                // derives from IUnknown, so one read serves both types.
                object = (value.vt & VT_BYREF) != 0 ? *value.ppunkVal : value.punkVal;
            }
            const bool none = type == VT_NULL || type == VT_EMPTY ||
                              ((type == VT_DISPATCH || type == VT_UNKNOWN) && object == nullptr);
            if (!m_open) {
                // The object and the text exclude each other, so both are dropped before one is
                // set. A refused value therefore leaves the recordset with neither.
                m_connection.Reset();
                m_connectionText.reset();
                if (type == VT_BSTR) {
                    m_connectionText =
                        com::BstrText((value.vt & VT_BYREF) != 0 ? *value.pbstrVal : value.bstrVal);
                } else if (object != nullptr) {
                    // Asked for to check the object here, where the caller can see which
                    // assignment was wrong, and not later in Open. The reference itself is
                    // released at the end of the block.
                    ComPtr<IConnectionCore> core;
                    if (FAILED(object->QueryInterface(IID_IConnectionCore, core.PutVoid()))) {
                        Throw(adErrInvalidConnection,
                              "the connection is not one of this platform's connections");
                    }
                    // Kept as IDispatch because get_ActiveConnection hands it out in a VT_DISPATCH
                    // variant.
                    object->QueryInterface(IID_IDispatch, m_connection.PutVoid());
                } else if (!none) {
                    Throw(adErrInvalidArgument, "the active connection is a connection or a text");
                }
                return;
            }
            if (!none) {
                Throw(adErrObjectOpen, "an open recordset keeps its connection or none");
            }
            if (m_location != adUseClient) {
                Throw(adErrFeatureNotAvailable,
                      "only a recordset on a client cursor can be disconnected");
            }
            FinishEdit(); // a pending change is written while the connection is there
            // Must come after FinishEdit, which needs the session to write. Clones hold their own
            // pointer to it and stay connected.
            m_session.reset();
            m_connection.Reset();
            // With the session gone, a recordset from the database becomes read-only; its rows
            // stay readable. One made by its user has nothing to write to and stays updatable.
            m_updatable = m_local;
        });
    }
    HRESULT get_ActiveConnection(VARIANT* out) override {
        return Run([&] {
            Need(out);
            VariantInit(out);
            if (m_connection) {
                out->vt = VT_DISPATCH;
                m_connection.CopyTo(&out->pdispVal);
            } else {
                // Also the answer when the recordset was opened on a connection string, because no
                // connection object exists then.
                out->vt = VT_NULL;
            }
        });
    }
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
            // A forward-only recordset on the server side reports -1 for an unknown count,
            // although the rows are in memory, so that callers see the usual behaviour of such a
            // cursor.
            if (m_cursor == adOpenForwardOnly && m_location != adUseClient) {
                *pl = -1;
            } else {
                LONG count = 0;
                // Counts within the filter, and leaves out rows deleted since the view was built:
                // five positions with two deleted rows give 3.
                for (size_t i = 0; i < Count(); ++i) {
                    count += RowAt(static_cast<int64_t>(i)).deleted ? 0 : 1;
                }
                *pl = count;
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
            // There is room for one pending edit, so the earlier one is written first. If that
            // write fails, no new row is added and the earlier edit stays pending.
            FinishEdit();
            Row row;
            row.values.assign(m_columns.size(), DbValue{});
            m_rows->push_back(std::move(row));
            // The new row joins the view even when it does not match the filter, since the cursor
            // must be able to stand on it. The next change of filter or sort decides whether it
            // stays.
            if (m_view) {
                m_view->push_back(m_rows->size() - 1);
            }
            // The added row is the last position both with and without a view.
            m_pos = static_cast<int64_t>(Count()) - 1;
            m_edit = Edit::kAdding;
            // Starts empty, so that the INSERT names just the columns put after this call and the
            // database supplies its defaults for the others.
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
            Row& row = RowAt(m_pos);
            // The row has not been written yet, so there is nothing to delete in the database. It
            // is marked and not erased, because erasing would shift the row indexes held by the
            // views, and the cursor goes to the end.
            if (m_edit == Edit::kAdding) {
                row.deleted = true;
                m_edit = Edit::kNone;
                m_pos = static_cast<int64_t>(Count());
                return;
            }
            if (!m_local) {
                std::vector<DbValue> keyValues;
                // The hidden key columns hold the key as the database knows it, also when a
                // pending edit has put a new value into the visible key field.
                const std::string where = KeyCondition(row, keyValues);
                auto lock = m_session->Lock();
                const auto result =
                    m_session->Run("DELETE FROM " + QuoteName(m_table) + where, keyValues, {});
                // Zero rows means that the key is no longer found. The exception leaves the row
                // marked as live in memory.
                if (result.rowsAffected != 1) {
                    Throw(DB_E_CONCURRENCYVIOLATION,
                          "the row to delete was changed or deleted meanwhile");
                }
            }
            // A pending change to this row is dropped with it. The cursor stays on the deleted
            // row, where reading a field fails until the caller moves.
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
            // Relies on adGetRowsRest being the one negative number with a meaning here; zero and
            // the other negative numbers are refused.
            if (rows < adGetRowsRest || rows == 0) {
                Throw(adErrInvalidArgument, "the number of rows must be positive or adGetRowsRest");
            }
            FinishEdit();
            if (AtEof() || AtBof()) {
                Throw(adErrNoCurrentRecord, "there is no current row");
            }
            // The rows are chosen before the array is made, because deleted ones are skipped and
            // the size of the second dimension must be known. Asking for more rows than are left
            // gives the rows there are.
            std::vector<int64_t> picked;
            for (auto i = m_pos;
                 i < static_cast<int64_t>(Count()) &&
                 (rows == adGetRowsRest || picked.size() < static_cast<size_t>(rows));
                 ++i) {
                if (!RowAt(i).deleted) {
                    picked.push_back(i);
                }
            }
            const size_t fieldCount = m_columns.size() - m_hidden;
            // The first dimension is the field and the second the row, so callers read data(field,
            // row), both counted from 0.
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
                    const Row& row = RowAt(picked[r]);
                    for (size_t f = 0; f < fieldCount; ++f) {
                        const size_t column = m_hidden + f;
                        // In a SAFEARRAY the first dimension runs fastest in memory. With 3
                        // fields, field 1 of row 2 is element 1 + 2 * 3 = 7.
                        ToVariant(row.values[column], m_columns[column].type,
                                  data[f + r * fieldCount]);
                    }
                }
            } catch (...) {
                // The array must be unlocked before it can be destroyed; a locked one is refused
                // and would leak with the values copied so far.
                SafeArrayUnaccessData(array);
                SafeArrayDestroy(array);
                throw;
            }
            SafeArrayUnaccessData(array);
            // The variant is filled in last, so a caller who gets an error finds it empty.
            pvar->vt = VT_ARRAY | VT_VARIANT;
            pvar->parray = array;
            // The cursor goes to the row after the last one copied, so repeated calls read the
            // recordset in blocks.
            m_pos = NextLive(picked.back());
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
            // Moving past an end is no error here: from position 1 of 3 live rows, Move(5) goes to
            // 2, then to 3, and stops there at EOF. Deleted rows are not counted as steps.
            for (LONG i = 0; i < count && !AtEof(); ++i) {
                m_pos = NextLive(m_pos);
            }
            // Runs for a negative count, where the loop above does nothing. A count of zero moves
            // nowhere but has still written the pending edit.
            for (LONG i = 0; i > count && !AtBof(); --i) {
                m_pos = PrevLive(m_pos);
            }
        });
    }
    HRESULT raw_MoveNext() override {
        return Run([&] {
            RequireOpen();
            FinishEdit();
            // Tests the position and not AtEof, which is true as soon as no live row is left.
            // After deleting the one row at position 0, MoveNext still succeeds and goes to 1, so
            // a loop that deletes and moves ends normally.
            if (m_pos >= static_cast<int64_t>(Count())) {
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
            // The mirror of the test in raw_MoveNext: one step to before the first row is allowed,
            // a further one is an error.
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
            // A forward-only recordset may call this while it still stands on its first live row,
            // which callers often do right after Open; from a later row it counts as a move
            // backwards.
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
            m_pos = PrevLive(static_cast<int64_t>(Count()));
            // PrevLive gives -1 when there is no live row. The position is moved to the end, and
            // AtBof reports true as well because no live row exists.
            if (m_pos < 0) {
                m_pos = static_cast<int64_t>(Count()); // no rows: BOF and EOF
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
            // Without a pending edit this does nothing and succeeds.
            FinishEdit();
        });
    }
    HRESULT get_Filter(VARIANT* out) override {
        return Run([&] {
            Need(out);
            VariantInit(out);
            if (m_filter) {
                out->vt = VT_BSTR;
                if (FAILED(PutText(m_filterText, &out->bstrVal))) {
                    // The type was set before the allocation. Put back to empty, the caller's
                    // VariantClear does not try to free a string that is not there.
                    out->vt = VT_EMPTY;
                    throw std::bad_alloc();
                }
            } else {
                out->vt = VT_I4;
                out->lVal = adFilterNone;
            }
        });
    }
    HRESULT put_Filter(VARIANT criteria) override {
        return Run([&] {
            RequireOpen();
            // A text sets a criterion. A missing value, a number equal to adFilterNone, and a
            // blank text remove the filter.
            const VARTYPE type = criteria.vt & ~VT_BYREF;
            std::u16string text;
            if (type == VT_BSTR) {
                text = com::BstrText((criteria.vt & VT_BYREF) != 0 ? *criteria.pbstrVal
                                                                   : criteria.bstrVal);
            } else if (!IsMissing(criteria)) {
                VARIANT number;
                VariantInit(&number);
                if (FAILED(VariantChangeType(&number, &criteria, 0, VT_I4)) ||
                    number.lVal != adFilterNone) {
                    Throw(adErrFeatureNotAvailable, "a filter is a criterion text or adFilterNone");
                }
            }
            FinishEdit();
            // Parsed into a local first, so a criterion that cannot be parsed leaves the present
            // filter in force. The pending edit has been written by then.
            std::optional<RecordFilter> filter;
            if (text.find_first_not_of(u" \t\r\n") != std::u16string::npos) {
                filter = RecordFilter::Parse(text, Lookup());
            }
            m_filter = std::move(filter);
            // A blank text counts as no filter, and its text is dropped so that get_Filter reports
            // adFilterNone.
            m_filterText = m_filter ? text : std::u16string();
            // The sort order is kept and applied to the rows that pass the new filter.
            Rebuild();
        });
    }
    HRESULT get_Sort(BSTR* out) override {
        return Run([&] {
            Need(out);
            if (FAILED(PutText(m_sortText, out))) {
                throw std::bad_alloc();
            }
        });
    }
    HRESULT put_Sort(BSTR criteria) override {
        return Run([&] {
            RequireOpen();
            if (m_location != adUseClient) {
                Throw(adErrFeatureNotAvailable, "only a recordset on a client cursor sorts");
            }
            const std::u16string text = com::BstrText(criteria);
            // Parsed before the pending edit is written, so a wrong criterion changes nothing at
            // all.
            auto keys = ParseSort(text, Lookup());
            FinishEdit();
            m_sort = std::move(keys);
            // When the text yields no sort key, the rows go back to the order they came in and
            // get_Sort returns an empty text.
            m_sortText = m_sort.empty() ? std::u16string() : text;
            Rebuild();
        });
    }
    HRESULT raw_UpdateBatch(AffectEnum affect) override {
        return Run([&] {
            RequireOpen();
            RequireUpdatable();
            // Does the same as raw_Update. One edit at most can be pending, so the two accepted
            // values mean the same.
            if (affect != adAffectAll && affect != adAffectCurrent) {
                Throw(adErrFeatureNotAvailable, "UpdateBatch writes the pending change");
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
            // The location decides the cursor type in OpenWith, so it must be settled before the
            // recordset opens.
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
            // FieldIndex and ReadField check that the recordset is open and stands on a live row,
            // so no check is needed here.
            ReadField(FieldIndex(index), *out);
        });
    }
    HRESULT put_Collect(VARIANT index, VARIANT value) override {
        // The value stays pending, as with Field.Value, until something calls FinishEdit.
        return Run([&] { WriteField(FieldIndex(index), value); });
    }
    HRESULT raw_Find(BSTR criteria, LONG skip, SearchDirectionEnum direction,
                     VARIANT start) override {
        return Run([&] {
            RequireOpen();
            if (direction != adSearchForward && direction != adSearchBackward) {
                Throw(adErrInvalidArgument, "the direction is adSearchForward or adSearchBackward");
            }
            if (skip < 0) {
                Throw(adErrInvalidArgument, "the rows to skip cannot be negative");
            }
            // The same parser as for Filter, with the restriction that the criterion is one
            // clause.
            const auto filter = RecordFilter::Parse(com::BstrText(criteria), Lookup());
            if (!filter.IsSingleClause()) {
                Throw(adErrInvalidArgument, "Find takes one clause 'field op value'");
            }
            LONG from = adBookmarkCurrent;
            if (!IsMissing(start)) {
                VARIANT number;
                VariantInit(&number);
                if (FAILED(VariantChangeType(&number, &start, 0, VT_I4)) ||
                    (number.lVal != adBookmarkCurrent && number.lVal != adBookmarkFirst &&
                     number.lVal != adBookmarkLast)) {
                    Throw(adErrFeatureNotAvailable,
                          "Find starts at adBookmarkCurrent, adBookmarkFirst or adBookmarkLast");
                }
                from = number.lVal;
            }
            FinishEdit();
            const auto count = static_cast<int64_t>(Count());
            // The search begins with the starting row itself. To go on from a hit the caller
            // passes skip 1: at position 4, searching forward, it begins at 4 + 1 = 5.
            int64_t at = from == adBookmarkFirst ? 0 : from == adBookmarkLast ? count - 1 : m_pos;
            if (direction == adSearchBackward) {
                RequireBackward();
            } else if (at < m_pos) {
                RequireBackward();
            }
            const int64_t step = direction == adSearchForward ? 1 : -1;
            // May leave the range at either end. The loop then does not run, and the search ends
            // as one without a hit.
            at += step * skip;
            const auto types = VisibleTypes();
            for (; at >= 0 && at < count; at += step) {
                const Row& row = RowAt(at);
                // The filter numbers its fields from the first visible one, so the hidden key
                // values are cut off before it sees the row.
                if (!row.deleted &&
                    filter.Matches(std::span(row.values).subspan(m_hidden), types)) {
                    m_pos = at;
                    return;
                }
            }
            // Without a hit the cursor stands at the end the search ran towards: EOF for a forward
            // search, BOF for a backward one.
            m_pos = direction == adSearchForward ? count : -1;
        });
    }
    HRESULT raw_Clone(LockTypeEnum lock, _Recordset** out) override {
        return Run([&] {
            Need(out);
            *out = nullptr;
            RequireOpen();
            if (m_location != adUseClient) {
                Throw(adErrFeatureNotAvailable, "only a recordset on a client cursor is cloned");
            }
            if (lock != adLockUnspecified && lock != adLockReadOnly) {
                Throw(adErrInvalidArgument, "a clone keeps the lock type or is read-only");
            }
            // The pending edit belongs to this object and not to the rows, so it is written before
            // the rows are shared.
            FinishEdit();
            auto clone = MakeComObject<CRecordset>();
            clone->m_mutex = m_mutex; // the rows are shared: one lock guards them
            // The clone is filled in directly and takes no lock. No other caller can hold it yet,
            // and its mutex is already the one locked here.
            clone->m_open = true;
            clone->m_location = m_location;
            clone->m_cursor = m_cursor;
            clone->m_lock = lock == adLockReadOnly ? adLockReadOnly : m_lock;
            clone->m_columns = m_columns;
            clone->m_hidden = m_hidden;
            // Shares the row storage itself: a row added, changed or deleted through one object is
            // seen by the other, while closing one leaves the other its rows.
            clone->m_rows = m_rows;
            clone->m_updatable = m_updatable && lock != adLockReadOnly;
            clone->m_local = m_local;
            clone->m_session = m_session;
            clone->m_table = m_table;
            clone->m_key = m_key;
            clone->m_connection = m_connection;
            // Filter, sort order and view are not copied, so the clone begins at the first live
            // row of the unfiltered rows.
            clone->m_pos = clone->NextLive(-1);
            *out = clone.Detach();
        });
    }

    // Fields appended before Open.
    void AppendField(BSTR name, DataTypeEnum type, LONG size, const VARIANT& value) {
        if (m_open) {
            Throw(adErrObjectOpen, "fields are appended to a closed recordset");
        }
        if (!IsMissing(value)) {
            Throw(adErrFeatureNotAvailable, "an appended field takes its values by rows");
        }
        const std::u16string text = com::BstrText(name);
        if (text.empty()) {
            Throw(adErrInvalidArgument, "a field needs a name");
        }
        // Names are compared without regard to case because FindField looks them up that way and
        // returns the first match; a second field of the same name could not be reached by name.
        for (const auto& column : m_appended) {
            if (EqualNoCase(column.name, text)) {
                Throw(adErrIllegalOperation,
                      "the recordset already has a field '" + com::ToUtf8(text) + "'");
            }
        }
        ColumnType columnType;
        // Two types are kept: adoType is what Field.Type reports, and vt is what LocalValue
        // converts a value to before it is stored.
        columnType.adoType = type;
        columnType.definedSize = size;
        switch (type) {
        case adInteger:
            columnType.vt = VT_I4;
            break;
        case adUnsignedTinyInt:
            columnType.vt = VT_UI1;
            break;
        case adDouble:
            columnType.vt = VT_R8;
            break;
        case adVarWChar:
            // LocalValue measures texts against this size, so zero would let no character in. The
            // long text type below has no such limit.
            if (size <= 0) {
                Throw(adErrInvalidArgument, "a text field needs a positive size");
            }
            columnType.vt = VT_BSTR;
            break;
        case adLongVarWChar:
            columnType.vt = VT_BSTR;
            break;
        default:
            Throw(adErrFeatureNotAvailable,
                  "fields of type " + std::to_string(type) + " are not offered");
        }
        m_appended.push_back({text, columnType, {}, {}});
    }

    // --- for Fields and Field (each call locks)
    template <typename Body>
    HRESULT Run(Body&& body, const OLECHAR* source = kRecordsetSource,
                REFIID iid = IID__Recordset) {
        // The lock is taken inside the guard, so a failure to lock also comes back as an HRESULT.
        // Fields pass their own source and interface, which makes an error name the object that
        // the caller used.
        return Guarded(iid, source, [&] {
            std::lock_guard guard(*m_mutex);
            body();
            return S_OK;
        });
    }
    size_t FieldCount() const {
        // CField::Do relies on this check and ignores the number.
        RequireOpen();
        return m_columns.size() - m_hidden;
    }
    size_t AppendedOrOpenCount() const {
        // Before Open the appended fields are the ones to count, since m_columns is filled when
        // the recordset opens.
        return m_open ? m_columns.size() - m_hidden : m_appended.size();
    }
    // The visible field's position for an index by number or name.
    size_t FieldIndex(const VARIANT& index) {
        RequireOpen();
        const size_t count = m_columns.size() - m_hidden;
        // A text is treated as a name even when it consists of digits, so "1" looks for a field of
        // that name and not for the second field.
        if ((index.vt & ~VT_BYREF) == VT_BSTR) {
            const BSTR name = (index.vt & VT_BYREF) != 0 ? *index.pbstrVal : index.bstrVal;
            const std::u16string wanted = com::BstrText(name);
            if (const auto found = FindField(wanted)) {
                return *found;
            }
            Throw(adErrItemNotFound, "no field is named '" + com::ToUtf8(wanted) + "'");
        }
        // Other types are converted to a number counted from 0 over the visible fields. With one
        // hidden key and three fields, 0 to 2 are accepted, and field 0 is column 1.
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
        // Reads the row as it is in memory, so a value put but not yet written is what the caller
        // gets back.
        ToVariant(RowAt(m_pos).values[column], m_columns[column].type, out);
    }
    void WriteField(size_t field, const VARIANT& value) {
        RequireUpdatable();
        RequireCurrent();
        const size_t column = m_hidden + field;
        DbValue stored;
        // The value is converted before the row is touched, so a value that is refused leaves the
        // row and the pending edit as they were.
        if (m_local) {
            stored = LocalValue(m_columns[column], value);
        } else {
            // Computed columns have no origin and cannot go into an INSERT or UPDATE, so they are
            // refused here and not when the edit is written.
            if (m_columns[column].origin.empty() || m_columns[column].table != m_table) {
                Throw(adErrFeatureNotAvailable, "the field '" +
                                                    com::ToUtf8(m_columns[column].name) +
                                                    "' is not a column of " + m_table);
            }
            stored = FromVariant(value);
        }
        Row& row = RowAt(m_pos);
        // The first value put into a row begins the edit. After AddNew the state is already
        // kAdding and must stay so, or the row would be sent as an UPDATE.
        if (m_edit == Edit::kNone) {
            m_edit = Edit::kEditing;
            m_changed.clear();
        }
        row.values[column] = std::move(stored);
        // Holds positions in the full column list, hidden ones counted. Being a set, it gives one
        // assignment for a field that was put twice.
        m_changed.insert(column);
    }

private:
    // A deleted row keeps its place and is only marked, so that row indexes in views and the
    // positions of clones keep their meaning.
    struct Row {
        std::vector<DbValue> values;
        bool deleted = false;
    };
    // Tells FinishEdit whether to send nothing, an UPDATE or an INSERT for the current row.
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
            // Serves the message alone: the table name is kept from opening, so an open recordset
            // with a table but without a session is one whose connection was taken away.
            const bool disconnected = m_open && !m_local && !m_table.empty() && !m_session;
            Throw(adErrFeatureNotAvailable, disconnected
                                                ? "the recordset is disconnected and read-only"
                                                : "the recordset is read-only");
        }
    }
    void RequireBackward() const {
        // A client cursor is exempt because it holds its rows whatever the cursor type.
        if (m_cursor == adOpenForwardOnly && m_location != adUseClient) {
            Throw(adErrFeatureNotAvailable, "a forward-only recordset cannot move backwards");
        }
    }
    void RequireCurrent() const {
        RequireOpen();
        if (AtBof() || AtEof()) {
            Throw(adErrNoCurrentRecord, "there is no current row");
        }
        // Raised between deleting a row and moving on, when the cursor still stands on the marked
        // row.
        if (RowAt(m_pos).deleted) {
            Throw(adErrNoCurrentRecord, "the current row has been deleted");
        }
    }

    // Positions run over the view when the rows are filtered or sorted, else over all rows.
    size_t Count() const { return m_view ? m_view->size() : m_rows->size(); }
    // The position must lie within Count(); callers check that first. Returns a reference that can
    // be written even from a const method, since the rows are shared through a pointer.
    Row& RowAt(int64_t pos) const {
        const auto at = static_cast<size_t>(pos);
        return (*m_rows)[m_view ? (*m_view)[at] : at];
    }
    // Walks over deleted rows from the start, so its cost grows with the number of deleted rows at
    // the front.
    bool NoLiveRows() const { return NextLive(-1) >= static_cast<int64_t>(Count()); }
    // Both this and AtEof are true when no live row is left, which is how an empty recordset shows
    // itself. Otherwise position -1 is before the first row and Count() is after the last.
    bool AtBof() const { return m_pos < 0 || NoLiveRows(); }
    bool AtEof() const { return m_pos >= static_cast<int64_t>(Count()) || NoLiveRows(); }
    int64_t NextLive(int64_t from) const {
        // Starts after the given position, so -1 asks for the first live row. With row 1 of 3
        // deleted, NextLive(0) is 2 and NextLive(2) is 3, the end. The end itself must not be
        // passed in, or the position would run beyond it.
        auto i = from + 1;
        while (i < static_cast<int64_t>(Count()) && RowAt(i).deleted) {
            ++i;
        }
        return i;
    }
    int64_t PrevLive(int64_t from) const {
        // Count() as the start asks for the last live row; -1 comes back when there is none.
        auto i = from - 1;
        while (i >= 0 && RowAt(i).deleted) {
            --i;
        }
        return i;
    }

    std::optional<size_t> FindField(std::u16string_view wanted) const {
        const size_t count = m_columns.size() - m_hidden;
        for (size_t i = 0; i < count; ++i) {
            // The result counts from the first visible column. Of several columns with the same
            // name, the first is found.
            if (EqualNoCase(m_columns[m_hidden + i].name, wanted)) {
                return i;
            }
        }
        return std::nullopt;
    }
    FieldLookup Lookup() const {
        // Captures this object, so the lookup is for use while a criterion is being parsed and not
        // for keeping.
        return [this](std::u16string_view name) { return FindField(name); };
    }
    std::vector<ColumnType> VisibleTypes() const {
        std::vector<ColumnType> types;
        for (size_t i = m_hidden; i < m_columns.size(); ++i) {
            types.push_back(m_columns[i].type);
        }
        return types;
    }

    // The positions after a change of filter or sort; the cursor goes to the first row.
    void Rebuild() {
        // Without a view, positions are row indexes directly and new rows need no second entry.
        if (!m_filter && m_sort.empty()) {
            m_view.reset();
        } else {
            const auto types = VisibleTypes();
            std::vector<size_t> view;
            // Goes over all rows again and not over the old view, because a looser filter must
            // bring rows back. A row edited later keeps its place until the next rebuild, even if
            // it no longer matches.
            for (size_t i = 0; i < m_rows->size(); ++i) {
                const Row& row = (*m_rows)[i];
                if (!row.deleted &&
                    (!m_filter ||
                     m_filter->Matches(std::span(row.values).subspan(m_hidden), types))) {
                    view.push_back(i);
                }
            }
            if (!m_sort.empty()) {
                // Stable, so rows that are equal in every key keep the order in which they were
                // read.
                std::stable_sort(view.begin(), view.end(), [&](size_t a, size_t b) {
                    for (const auto& key : m_sort) {
                        const size_t column = m_hidden + key.field;
                        const int order = CompareForSort((*m_rows)[a].values[column],
                                                         (*m_rows)[b].values[column]);
                        if (order != 0) {
                            // The first key that differs decides. Descending turns the comparison
                            // round and does not reverse the result, which keeps equal rows in
                            // order.
                            return key.descending ? order > 0 : order < 0;
                        }
                    }
                    return false;
                });
            }
            // Assigned once complete, so an exception while matching or sorting leaves the old
            // view in place.
            m_view = std::move(view);
        }
        m_pos = NextLive(-1);
    }

    // A value put into a field of a recordset made by its user: converted to the field's type;
    // a text longer than the field's size is refused.
    static DbValue LocalValue(const Column& column, const VARIANT& value) {
        const VARTYPE kind = value.vt & ~VT_BYREF;
        // A null or empty value is stored as no value, whatever the field's type; conversion is
        // not tried on it.
        if (kind == VT_NULL || kind == VT_EMPTY) {
            return std::monostate{};
        }
        VARIANT converted;
        VariantInit(&converted);
        const HRESULT hr = VariantChangeType(&converted, &value, 0, column.type.vt);
        if (FAILED(hr)) {
            Throw(hr, "the value does not fit the field '" + com::ToUtf8(column.name) + "'");
        }
        // Adopts the unit of SysStringLen, UTF-16 units: a size of 5 takes "abcde" and refuses
        // "abcdef". A text that is too long is not cut.
        if (column.type.adoType == adVarWChar &&
            SysStringLen(converted.bstrVal) > static_cast<UINT>(column.type.definedSize)) {
            // Throw does not return, so the converted text has to be freed before it.
            VariantClear(&converted);
            Throw(DISP_E_OVERFLOW,
                  "the text is longer than the " + std::to_string(column.type.definedSize) +
                      " characters of the field '" + com::ToUtf8(column.name) + "'");
        }
        DbValue stored = FromVariant(converted);
        VariantClear(&converted);
        return stored;
    }

    // The common end of the opening paths: replaces columns and rows, and puts the cursor on the
    // first row. The first hidden columns of the result are key columns that the fields do not
    // show. Whether the recordset can be updated is for the caller to set.
    void Load(ResultSet result, size_t hidden) {
        m_columns.clear();
        for (auto& c : result.columns) {
            m_columns.push_back({com::ToUtf16(c.name), ColumnTypeOf(c.declaredType),
                                 std::move(c.table), std::move(c.origin)});
        }
        m_hidden = hidden;
        // A new row store and not a cleared one, since an earlier one may still be shared with
        // clones.
        m_rows = std::make_shared<std::vector<Row>>();
        m_rows->reserve(result.rows.size());
        for (auto& values : result.rows) {
            m_rows->push_back({std::move(values), false});
        }
        m_view.reset();
        // For an empty result this is 0, which equals Count(), so BOF and EOF are both true.
        m_pos = NextLive(-1);
        m_edit = Edit::kNone;
        m_open = true;
    }

    void CloseNow() {
        // Does not write a pending edit; raw_Close has done that. Appended fields are kept, so a
        // recordset made by its user can be opened again with the same fields and no rows.
        m_open = false;
        m_rows = std::make_shared<std::vector<Row>>(); // clones keep the rows they share
        m_view.reset();
        m_filter.reset();
        m_filterText.clear();
        m_sort.clear();
        m_sortText.clear();
        m_columns.clear();
        // Lets go of this recordset's hold on the session. Clones and the connection have their
        // own.
        m_session.reset();
        m_connection.Reset();
        m_updatable = false;
        m_local = false;
        m_edit = Edit::kNone;
    }

    // " WHERE k1 = ? AND ..." for the row's key, with the values.
    std::string KeyCondition(const Row& row, std::vector<DbValue>& values) const {
        std::string where = " WHERE ";
        // For a table keyed by its row id, one hidden column stands for the name rowid; otherwise
        // the hidden columns follow the order of m_key.columns. Columns k1 and k2 give " WHERE k1
        // = ? AND k2 = ?", with the names quoted.
        for (size_t k = 0; k < m_hidden; ++k) {
            where += k == 0 ? "" : " AND ";
            where += m_key.rowid ? std::string("rowid") : QuoteName(m_key.columns[k]);
            where += " = ?";
            // Appended behind values already in the list, because in an UPDATE the markers of SET
            // come before those of WHERE.
            values.push_back(row.values[k]);
        }
        return where;
    }

    // Writes a pending AddNew or change; the edit stays pending when the write fails. A
    // recordset made by its user keeps its rows in memory only.
    void FinishEdit() {
        if (m_edit == Edit::kNone) {
            return;
        }
        // The values are already in the row, so ending the edit is all there is to do.
        if (m_local) {
            m_edit = Edit::kNone;
            m_changed.clear();
            return;
        }
        Row& row = RowAt(m_pos);
        // Needs a session, and has one: an edit can begin only while m_updatable is set, and for
        // database rows that is cleared whenever the session is dropped.
        auto lock = m_session->Lock();
        if (m_edit == Edit::kAdding) {
            std::string names;
            std::string markers;
            std::vector<DbValue> values;
            // Names, markers and values are built in the same pass, so the n-th marker belongs to
            // the n-th value. Two changed columns a and b give "(a, b) VALUES (?, ?)", with the
            // names quoted.
            for (const size_t column : m_changed) {
                names += (names.empty() ? "" : ", ") + QuoteName(m_columns[column].origin);
                markers += markers.empty() ? "?" : ", ?";
                values.push_back(row.values[column]);
            }
            const std::string table = QuoteName(m_table);
            // An AddNew without a single field put has an empty column list, which is not valid
            // SQL; DEFAULT VALUES asks for a row of defaults instead.
            std::string insert = values.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                                : "INSERT INTO " + table + " (" + names +
                                                      ") VALUES (" + markers + ")";
            if (m_key.hasRowid) {
                // The session lock is held over both calls, so the row id read next belongs to
                // this insert and not to one made by another object on the same session.
                m_session->Run(insert, values, {});
                Reread(row, m_session->LastInsertRowId());
            } else {
                // Without row ids the insert hands back the row as stored: keys and defaults.
                std::string list;
                // Remembers which column of the row receives the n-th returned value. A key that
                // is also selected appears twice in the list, once for the hidden column and once
                // for the field.
                std::vector<size_t> columns;
                for (size_t k = 0; k < m_hidden && !m_key.rowid; ++k) {
                    list += (list.empty() ? "" : ", ") + QuoteName(m_key.columns[k]);
                    columns.push_back(k);
                }
                for (size_t c = m_hidden; c < m_columns.size(); ++c) {
                    // Computed columns have no origin and cannot be asked for by name; after an
                    // insert they stay without a value.
                    if (!m_columns[c].origin.empty() && m_columns[c].table == m_table) {
                        list += (list.empty() ? "" : ", ") + QuoteName(m_columns[c].origin);
                        columns.push_back(c);
                    }
                }
                const auto stored = m_session->Run(
                    list.empty() ? insert : insert + " RETURNING " + list, values, {});
                if (stored.rows.size() == 1) {
                    for (size_t i = 0; i < columns.size(); ++i) {
                        row.values[columns[i]] = stored.rows[0][i];
                    }
                }
            }
        } else {
            std::string assignments;
            std::vector<DbValue> values;
            for (const size_t column : m_changed) {
                assignments += (assignments.empty() ? "" : ", ") +
                               QuoteName(m_columns[column].origin) + " = ?";
                // Must run before KeyCondition adds the key: for "SET a = ?, b = ? WHERE k = ?"
                // the values are a, b, k.
                values.push_back(row.values[column]);
            }
            const std::string where = KeyCondition(row, values);
            const auto result = m_session->Run(
                "UPDATE " + QuoteName(m_table) + " SET " + assignments + where, values, {});
            // The key picks one row, so another number means that the row is not there under this
            // key. The exception skips the lines that end the edit, so it stays pending.
            if (result.rowsAffected != 1) {
                Throw(DB_E_CONCURRENCYVIOLATION,
                      "the row to update was changed or deleted meanwhile");
            }
            // A changed key column moves the row's hidden key along.
            for (const size_t column : m_changed) {
                // Without this the next update or delete would search for the old key: after k
                // changes from 5 to 7, the hidden value must be 7 too. It comes after the UPDATE,
                // whose condition still needed the 5.
                for (size_t k = 0; k < m_hidden && !m_key.rowid; ++k) {
                    if (EqualNoCase(com::ToUtf16(m_columns[column].origin),
                                    com::ToUtf16(m_key.columns[k]))) {
                        row.values[k] = row.values[column];
                    }
                }
            }
        }
        // Comes last, so an exception from the session leaves the edit and the list of changed
        // columns for another try.
        m_edit = Edit::kNone;
        m_changed.clear();
    }

    // The inserted row as the database holds it: keys and defaults filled in.
    void Reread(Row& row, int64_t rowid) {
        std::string list;
        std::vector<size_t> columns;
        for (size_t k = 0; k < m_hidden; ++k) {
            list += (list.empty() ? "" : ", ") +
                    (m_key.rowid ? std::string("rowid") : QuoteName(m_key.columns[k]));
            // The hidden columns are read as well, so that a later update of the new row finds it
            // by its key.
            columns.push_back(k);
        }
        for (size_t c = m_hidden; c < m_columns.size(); ++c) {
            if (!m_columns[c].origin.empty() && m_columns[c].table == m_table) {
                // Needs no test for an empty list, because an updatable recordset has at least one
                // hidden column and the loop above has added it.
                list += ", " + QuoteName(m_columns[c].origin);
                columns.push_back(c);
            }
        }
        const DbValue key[] = {rowid};
        const auto result = m_session->Run(
            "SELECT " + list + " FROM " + QuoteName(m_table) + " WHERE rowid = ?", key, {});
        // If the row is not found, the values put by the caller stay in place.
        if (result.rows.size() == 1) {
            for (size_t i = 0; i < columns.size(); ++i) {
                row.values[columns[i]] = result.rows[0][i];
            }
        }
    }

    friend class CFields;

    // Guards everything below; clones share it with the rows.
    std::shared_ptr<std::recursive_mutex> m_mutex = std::make_shared<std::recursive_mutex>();
    bool m_open = false;
    CursorLocationEnum m_location = adUseServer;
    CursorTypeEnum m_cursor = adOpenForwardOnly;
    LockTypeEnum m_lock = adLockReadOnly;
    std::vector<Column> m_columns; // hidden key columns first
    size_t m_hidden = 0;
    std::shared_ptr<std::vector<Row>> m_rows = std::make_shared<std::vector<Row>>(); // shared
    // The indexes stay valid while rows are added, since rows are only appended to the shared
    // store or marked as deleted. A clone with a view sees a row added elsewhere after its next
    // change of filter or sort.
    std::optional<std::vector<size_t>> m_view; // row indexes while filtered or sorted
    // A position as counted by Count() and RowAt, not a row index: -1 is before the first row,
    // Count() after the last.
    int64_t m_pos = 0;
    // Together with m_sort this is the input of Rebuild. The texts beside them are kept just to be
    // handed back to the caller.
    std::optional<RecordFilter> m_filter;
    std::u16string m_filterText;
    std::vector<SortKey> m_sort;
    std::u16string m_sortText;
    // Kept apart from m_columns, which Close clears.
    std::vector<Column> m_appended; // fields appended for a recordset made by its user
    // The connection it was opened with (for ActiveConnection), or the one Open will use.
    ComPtr<IDispatch> m_connection;
    // Set when the caller gives a connection string as ActiveConnection. Open uses it when it gets
    // no connection and m_connection is empty, and drops it once it has succeeded.
    std::optional<std::u16string> m_connectionText;
    // Updating: the session, the table and its key; or rows kept in memory only (m_local).
    bool m_updatable = false;
    bool m_local = false;
    // Set for an updatable recordset over a database table, empty for a read-only, local or
    // disconnected one. It keeps the session alive when the recordset was opened on a connection
    // string and nobody else holds it.
    std::shared_ptr<Session> m_session;
    std::string m_table;
    // Describes the hidden columns: with rowid set there is one, the row id; otherwise there is
    // one for each name in columns, in that order.
    TableKey m_key;
    Edit m_edit = Edit::kNone;
    // Positions in m_columns, hidden ones counted in.
    std::set<size_t> m_changed; // visible columns put since AddNew or the first change

public:
    // Opens a recordset made by its user: its appended fields, no rows.
    void OpenLocal(CursorTypeEnum /*cursor*/, LockTypeEnum lock) {
        if (m_appended.empty()) {
            Throw(adErrIllegalOperation,
                  "a recordset without a source and connection needs appended fields");
        }
        // The requested cursor type is ignored: the rows live in memory and can be walked in both
        // directions.
        m_cursor = adOpenStatic;
        m_lock = lock == adLockUnspecified ? adLockBatchOptimistic : lock;
        m_updatable = m_lock != adLockReadOnly;
        m_local = true;
        m_session.reset();
        m_table.clear();
        m_key = {};
        ResultSet empty;
        Load(std::move(empty), 0);
        // Must follow Load, which clears the columns and takes them from the result, here an empty
        // one.
        m_columns = m_appended;
    }

    // Opens the recordset: runs the statement, with hidden key columns when updatable.
    void OpenWith(CommandRun run, CursorTypeEnum cursor, LockTypeEnum lock) {
        if (cursor == adOpenUnspecified) {
            cursor = adOpenForwardOnly;
        }
        if (lock == adLockUnspecified) {
            lock = adLockReadOnly;
        }
        // Comes after the default for an unspecified cursor, so a client cursor becomes static
        // whatever was asked for.
        if (m_location == adUseClient) {
            cursor = adOpenStatic; // client cursors hold every row
        }
        const bool updatable = lock != adLockReadOnly;
        // Held until the rows are loaded, so the table's description, its key and the result come
        // from one undisturbed stretch of work on the session.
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
            // Collects the tables that the result columns come from; computed columns name none.
            // Exactly one table is needed, because an edit is written to one table.
            for (const auto& c : columns) {
                if (!c.table.empty()) {
                    tables.insert(c.table);
                }
            }
            // The column list alone is not enough: in "SELECT t.a FROM t, u" the columns come from
            // one table, yet a row of t can appear many times. The FROM clause is therefore
            // checked too.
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
                // Qualified by the alias when there is one, since the bare table name is not known
                // to the statement then.
                keyList = qualifier + ".rowid";
                hidden = 1;
            } else {
                for (const auto& column : key.columns) {
                    keyList += qualifier + "." + QuoteName(column) + ", ";
                }
                // Cuts off the last ", ". Relies on the key having at least one column when it is
                // not the row id.
                keyList.resize(keyList.size() - 2);
                hidden = key.columns.size();
            }
            const auto tokens = Tokenize(sql);
            size_t offset = 0;
            for (const auto& token : tokens) {
                // The tokens cover the text without gaps, so adding up their lengths gives a place
                // in it. Comments and blanks in front of SELECT are counted along.
                offset += token.text.size();
                if (token.kind == TokenKind::kWord) {
                    break; // after SELECT
                }
            }
            // With alias x and a row id key, "SELECT name FROM t x" has offset 6 and becomes
            // "SELECT x.rowid, name FROM t x". The key comes first so that Load can hide the
            // leading columns.
            sql = sql.substr(0, offset) + " " + keyList + "," + sql.substr(offset);
        }
        RunOptions options;
        options.readOnly = run.readOnly;
        options.timeoutSeconds = run.timeout;
        ResultSet result = run.session->Run(sql, run.parameters, options);
        if (!result.isQuery) {
            Throw(adErrIllegalOperation, "the source returns no rows");
        }
        // Members are set after the statement has run, so a failed open leaves the recordset
        // closed and ready for another try.
        m_cursor = cursor;
        m_lock = lock;
        m_updatable = updatable;
        m_table = table;
        m_key = key;
        // A read-only recordset has its rows and needs the session no longer, so it does not keep
        // a database open.
        m_session = updatable ? run.session : nullptr;
        m_local = false;
        Load(std::move(result), hidden);
    }
};

// ---------------------------------------------------------------------------------------------
// Fields and Field: views of the recordset's current row.

class CField final : public ComObject<CField, DispatchStub<Field>> {
public:
    // Holds a reference to the recordset, which therefore outlives its fields. It stores a
    // position and no value: after a move the same field object shows the new current row.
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
            // The variant is only written, as an out argument may hold anything on entry; clearing
            // it could free garbage.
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
        // Uses the recordset's lock and not one of its own, so a field cannot read a row while
        // another thread moves the cursor or adds rows.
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
            *c = static_cast<LONG>(m_recordset->AppendedOrOpenCount());
        });
    }
    HRESULT get_Item(VARIANT index, Field** out) override {
        return m_recordset->Run([&] {
            if (out == nullptr) {
                Throw(E_POINTER, "a required pointer is null");
            }
            *out = nullptr;
            // Fails on a closed recordset: appended fields can be counted but not fetched before
            // Open.
            const size_t position = m_recordset->FieldIndex(index);
            *out = MakeComObject<CField>(m_recordset, position).Detach();
        });
    }
    HRESULT raw_Append(BSTR name, DataTypeEnum type, LONG definedSize, FieldAttributeEnum,
                       VARIANT value) override {
        // The attribute argument is accepted and not looked at. The other checks, among them that
        // the recordset is closed, are in AppendField.
        return m_recordset->Run([&] { m_recordset->AppendField(name, type, definedSize, value); });
    }

private:
    ComPtr<CRecordset> m_recordset;
};

HRESULT CRecordset::get_Fields(Fields** out) {
    return Run([&] {
        Need(out);
        *out = nullptr;
        // A closed recordset hands out its fields for appending.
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
            // The string may hold a password given to Open or put here, so readers get a masked
            // copy, while m_text keeps the full one for opening again.
            if (FAILED(PutText(MaskConnectionPasswords(m_text), out))) {
                throw std::bad_alloc();
            }
        });
    }
    HRESULT put_ConnectionString(BSTR text) override {
        return Do([&] {
            // The session was opened from the old text, so a change while it is open would make
            // the two disagree.
            if (m_session) {
                Throw(adErrObjectOpen, "the connection is open");
            }
            m_text = com::BstrText(text);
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
            // Read when a session is opened, so a change affects the next Open and not a session
            // already open.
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
            // Reset together with the session, so that a later Open does not start inside a
            // transaction that is gone.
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
            // The unspecified value is -1, which has every bit set. Without this step the test for
            // adExecuteNoRecords below would find its bit and drop the rows.
            if (options == adOptionUnspecified) {
                options = adCmdText;
            }
            // Recordsets and commands use the same session, so the lookup of a table name and the
            // run are kept together under its lock.
            auto lock = m_session->Lock();
            CommandRun run;
            run.sql = StatementText(com::BstrText(commandText), options, *m_session);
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
            // The level is raised after the backend has succeeded, so a failure leaves the count
            // true. The first call gives level 1, and a second one inside it level 2.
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
            // Ends the innermost level: after two BeginTrans calls it commits 2 and leaves 1 open.
            // When it fails, the level stays and the caller can still roll back.
            m_session->Commit(m_level);
            --m_level;
        });
    }
    HRESULT raw_RollbackTrans() override {
        return Do([&] {
            RequireTransaction();
            auto lock = m_session->Lock();
            // Like a commit, this ends just the innermost level; outer levels stay open.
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
            // The unspecified value, -1, has the asynchronous bit set as well, so it has to be
            // ruled out by itself.
            if ((options & adAsyncConnect) != 0 && options != adConnectUnspecified) {
                Throw(adErrFeatureNotAvailable, "connections open synchronously");
            }
            // User and password keys are accepted; the file engine has no logins.
            std::u16string text = com::BstrText(connectionString);
            // An empty argument falls back on the text from put_ConnectionString or from an
            // earlier Open.
            if (text.empty()) {
                text = m_text;
            }
            SessionSettings settings;
            settings.connectionTimeoutSeconds = m_connectionTimeout;
            // Opened before the text is stored, so a failed Open keeps the earlier connection
            // string and the closed state.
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
    HRESULT raw_OpenSchema(SchemaEnum schema, VARIANT restrictions, VARIANT schemaId,
                           _Recordset** out) override {
        return Do([&] {
            Need(out);
            *out = nullptr;
            RequireOpen();
            if (!IsMissing(schemaId)) {
                Throw(adErrFeatureNotAvailable, "provider-specific schemas are not offered");
            }
            // Read before the session is locked, so wrong restrictions fail without touching the
            // database.
            const auto wanted = Restrictions(restrictions);
            auto lock = m_session->Lock();
            ResultSet result;
            result.isQuery = true;
            auto column = [](const char* name, const char* type) {
                // Table and origin are left empty, as these columns belong to no table. The
                // declared type is text that Load runs through the same mapping as a real
                // column's.
                return ResultColumn{name, type, "", ""};
            };
            auto matches = [](const std::optional<std::u16string>& restriction,
                              const std::string& value) {
                return !restriction || EqualNoCase(*restriction, com::ToUtf16(value));
            };
            if (schema == adSchemaTables) {
                result.columns = {column("TABLE_CATALOG", "TEXT"), column("TABLE_SCHEMA", "TEXT"),
                                  column("TABLE_NAME", "TEXT"), column("TABLE_TYPE", "TEXT")};
                for (auto& table : m_session->ListTables()) {
                    const std::string type = table.view ? "VIEW" : "TABLE";
                    // Position 2 restricts the table name, and position 3 the type for tables or
                    // the column name for columns. (none, none, "orders", "VIEW") finds "orders"
                    // only if it is a view.
                    if (matches(wanted[2], table.name) && matches(wanted[3], type)) {
                        result.rows.push_back(
                            {std::monostate{}, std::monostate{}, table.name, type});
                    }
                }
            } else if (schema == adSchemaColumns) {
                result.columns = {column("TABLE_CATALOG", "TEXT"),
                                  column("TABLE_SCHEMA", "TEXT"),
                                  column("TABLE_NAME", "TEXT"),
                                  column("COLUMN_NAME", "TEXT"),
                                  column("ORDINAL_POSITION", "INTEGER"),
                                  column("IS_NULLABLE", "BOOLEAN"),
                                  column("DATA_TYPE", "SMALLINT"),
                                  column("CHARACTER_MAXIMUM_LENGTH", "INTEGER")};
                for (auto& table : m_session->ListTables()) {
                    if (!matches(wanted[2], table.name)) {
                        continue;
                    }
                    int64_t ordinal = 0;
                    for (auto& info : m_session->ListColumns(table.name)) {
                        // Counted before the restriction is tested, so a column keeps its true
                        // place: asking for "city" in a table (id, name, city) gives 3 and not 1.
                        ++ordinal;
                        if (!matches(wanted[3], info.name)) {
                            continue;
                        }
                        const ColumnType type = ColumnTypeOf(info.declaredType);
                        const bool text = type.adoType == adVarWChar || type.adoType == adWChar ||
                                          type.adoType == adLongVarWChar;
                        // The values must stand in the order of the columns declared above.
                        // DATA_TYPE holds the ADO type number, and the length is left without a
                        // value for types that are not text.
                        result.rows.push_back(
                            {std::monostate{}, std::monostate{}, table.name, info.name, ordinal,
                             int64_t{info.nullable ? 1 : 0}, int64_t{type.adoType},
                             text ? DbValue(int64_t{type.definedSize}) : DbValue()});
                    }
                }
            } else {
                Throw(adErrFeatureNotAvailable, "only the tables and columns schemas are offered");
            }
            auto recordset = MakeComObject<CRecordset>();
            recordset->FillStatic(std::move(result));
            *out = recordset.Detach();
        });
    }

    // --- IConnectionCore
    std::shared_ptr<Session> OpenSessionOf() override {
        // The pointer is copied under the lock, so the caller's session stays valid even if the
        // connection is closed while it is in use.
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
        // The mutex is not recursive, so a body must not call another method that takes it; checks
        // such as RequireOpen therefore do not lock.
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
    // Catalogue, schema, table and fourth restriction: a text each, or none.
    static std::vector<std::optional<std::u16string>> Restrictions(const VARIANT& given) {
        // Four entries whatever is passed in, so that the caller can index 2 and 3 without a test.
        // An entry without a value matches everything.
        std::vector<std::optional<std::u16string>> wanted(4);
        if (IsMissing(given) || (given.vt & ~VT_BYREF) == VT_NULL) {
            return wanted;
        }
        if ((given.vt & ~VT_BYREF) != (VT_ARRAY | VT_VARIANT)) {
            Throw(adErrInvalidArgument, "the restrictions are an array of variants");
        }
        SAFEARRAY* array = (given.vt & VT_BYREF) != 0 ? *given.pparray : given.parray;
        if (array == nullptr) {
            return wanted;
        }
        if (SafeArrayGetDim(array) != 1) {
            Throw(adErrInvalidArgument, "the restrictions are a one-dimensional array");
        }
        // The starting values describe an empty array, so the loop does nothing if the bounds
        // cannot be read.
        LONG lower = 0;
        LONG upper = -1;
        SafeArrayGetLBound(array, 1, &lower);
        SafeArrayGetUBound(array, 1, &upper);
        // Arrays may begin at any bound, so the distance from the lower one gives the place: with
        // bounds 1 to 4, element 3 is restriction 2. Elements after the fourth are ignored.
        for (LONG i = lower; i <= upper && i - lower < 4; ++i) {
            ado::OwnedVariant element;
            ComCheck(SafeArrayGetElement(array, &i, element.Out()));
            const VARIANT& v = element.Get();
            if (v.vt == VT_BSTR) {
                std::u16string text = com::BstrText(v.bstrVal);
                // An empty text is no restriction; taken literally it would match no name.
                if (!text.empty()) {
                    wanted[static_cast<size_t>(i - lower)] = std::move(text);
                }
            } else if (!IsMissing(v) && v.vt != VT_NULL) {
                Throw(adErrInvalidArgument, "a restriction is a text or empty");
            }
        }
        return wanted;
    }
    void RequireTransaction() const {
        RequireOpen();
        if (m_level == 0) {
            Throw(adErrIllegalOperation, "no transaction is open");
        }
    }

    std::mutex m_mutex; // guards the members below
    std::shared_ptr<Session> m_session;
    // The full connection string, passwords included. It stays after Close, so Open can be called
    // again without an argument.
    std::u16string m_text;
    LONG m_commandTimeout = kDefaultCommandTimeout;
    LONG m_connectionTimeout = kDefaultConnectionTimeout;
    CursorLocationEnum m_location = adUseServer;
    // The number of open transactions, one inside the other; 0 is none.
    int m_level = 0;

public:
    // The result of a statement as Execute hands it out.
    static void HandOut(ResultSet result, bool wantRows, VARIANT* recordsAffected,
                        _Recordset** out) {
        if (recordsAffected != nullptr) {
            // Frees what the caller's variant held, so it must be an initialized one.
            VariantClear(recordsAffected);
            recordsAffected->vt = VT_I4;
            recordsAffected->lVal = static_cast<LONG>(result.rowsAffected);
        }
        if (out == nullptr) {
            return;
        }
        auto recordset = MakeComObject<CRecordset>();
        // A statement without rows still hands out a recordset, but a closed one: its State is
        // closed, and reading it fails with the closed error.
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
    // The variant must be valid from the start, because put_Value and the destructor free its old
    // content.
    CParameter() { VariantInit(&m_value); }
    ~CParameter() override { VariantClear(&m_value); }

    HRESULT get_Name(BSTR* out) override {
        return Do([&] { Check(PutText(m_name, Need(out))); });
    }
    HRESULT put_Name(BSTR name) override {
        return Do([&] { m_name = com::BstrText(name); });
    }
    HRESULT get_Value(VARIANT* out) override {
        return Do([&] {
            // VariantCopy frees its target first, so the caller's variant is made empty before it;
            // otherwise whatever it held on entry would be freed.
            VariantInit(Need(out));
            Check(VariantCopy(out, &m_value));
        });
    }
    HRESULT put_Value(VARIANT value) override {
        // Follows a by-reference variant and copies the value behind it, so the parameter does not
        // keep a pointer to the caller's variable, which may be gone when the command runs.
        return Do([&] { Check(VariantCopyInd(&m_value, &value)); });
    }
    HRESULT get_Type(DataTypeEnum* out) override {
        return Do([&] { *Need(out) = m_type; });
    }
    HRESULT put_Type(DataTypeEnum type) override {
        // Does not touch the stored value. The conversion to this type happens when the command
        // collects its values, so type and value can be set in either order.
        return Do([&] { m_type = type; });
    }
    HRESULT put_Direction(ParameterDirectionEnum direction) override {
        return Do([&] {
            // Values go into the statement and nothing is read back, so an output direction is
            // refused here and not silently ignored.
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
            // Keeps a reference, not a copy: a value put later through the caller's own pointer is
            // used by the next run.
            m_items.push_back(parameter);
        });
    }
    HRESULT raw_Delete(VARIANT index) override {
        // Find throws before erase when nothing matches. The parameters behind the deleted one
        // move up, which also moves them to the marker before.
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
        // A copy of the list with its own references, so the command can read the values without
        // holding this lock, and a parameter deleted meanwhile stays alive.
        return m_items;
    }

private:
    // Called with m_mutex held. A text is a name, and the first parameter with that name wins;
    // another type is converted to a position counted from 0.
    size_t Find(const VARIANT& index) {
        if ((index.vt & ~VT_BYREF) == VT_BSTR) {
            const std::u16string wanted =
                com::BstrText((index.vt & VT_BYREF) != 0 ? *index.pbstrVal : index.bstrVal);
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
        // Accepts any connection object. Whether it is one of this library's is found out when the
        // command runs.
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
        return Do([&] { m_text = com::BstrText(text); });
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
        // Uses Guarded directly and not Do: PrepareRun takes m_mutex itself, and the mutex is not
        // recursive. The statement also runs without it, so a long one does not block the
        // command's properties.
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
            // Not added to the command's collection; the caller appends it. Needs no lock, since
            // no member of the command is used.
            auto parameter = MakeComObject<CParameter>();
            ComCheck(parameter->put_Name(name));
            ComCheck(parameter->put_Type(type));
            // Goes through the public setters, so the checks there hold here as well: an output
            // direction fails, and the new parameter is released.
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
            // The unknown and unspecified types are accepted and run as text, see PrepareRun.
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
        // A recordset's options do not reach the command, so its own CommandType decides how the
        // text is read.
        return PrepareRun(parameterValues, adOptionUnspecified);
    }

private:
    CommandRun PrepareRun(const VARIANT* parameterValues, LONG options) {
        ComPtr<_Connection> connection;
        std::u16string text;
        CommandRun run;
        LONG type = adCmdText;
        {
            // Takes a consistent copy and lets the lock go before the connection and the
            // parameters are called, as these take locks of their own.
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
        // Passes null for the time-out because a command uses its own, not the connection's.
        run.session = SessionOfConnection(connection.Get(), nullptr);
        // The unspecified value, -1, would seem to carry the table bits, so it is ruled out first.
        // Otherwise a table option given to Execute overrides the command's type.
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
            // Begins below the lower bound, so that bounds which cannot be read count as an empty
            // array.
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
            // A given value takes the type of the parameter in the same place. Values beyond the
            // collection have no declared type and are bound as the variant has them, so a command
            // can run with an array and no parameters at all.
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
    // Made in the constructor and not replaced afterwards, which is why Values reads it without
    // the lock.
    ComPtr<CParameters> m_parameters; // set once
};

HRESULT CRecordset::raw_Open(VARIANT source, VARIANT activeConnection, CursorTypeEnum cursor,
                             LockTypeEnum lock, LONG options) {
    return Run([&] {
        if (m_open) {
            Throw(adErrObjectOpen, "the recordset is already open");
        }
        // A recordset of the user's own is opened if fields were appended, or if there is neither
        // a source nor a connection from anywhere. The second case ends in OpenLocal's error when
        // no fields exist.
        if (!m_appended.empty() || (IsMissing(source) && IsMissing(activeConnection) &&
                                    !m_connection && !m_connectionText)) {
            if (!IsMissing(source) || !IsMissing(activeConnection)) {
                Throw(adErrIllegalOperation,
                      "a recordset with appended fields opens without source and connection");
            }
            OpenLocal(cursor, lock);
            return;
        }
        // The connection set before Open serves when Open is given none.
        VARIANT defaultConnection;
        VariantInit(&defaultConnection);
        // Declared out here because the variant made from it is used further down; the text has to
        // live until the session has been opened.
        std::optional<ado::OwnedBstr> defaultText;
        if (IsMissing(activeConnection)) {
            if (m_connection) {
                // The object wins over the text, although put_ActiveConnection leaves at most one
                // of them set.
                defaultConnection = ado::Object(m_connection.Get());
            } else if (m_connectionText) {
                defaultText.emplace(*m_connectionText);
                defaultConnection = ado::Text(*defaultText);
            }
            activeConnection = defaultConnection;
        }
        ComPtr<IDispatch> connectionObject;
        CommandRun run;
        const VARTYPE sourceType = source.vt & ~VT_BYREF;
        if (sourceType == VT_DISPATCH || sourceType == VT_UNKNOWN) {
            IUnknown* object = (source.vt & VT_BYREF) != 0 ? *source.ppunkVal : source.punkVal;
            ComPtr<ICommandCore> command;
            if (object == nullptr ||
                FAILED(object->QueryInterface(IID_ICommandCore, command.PutVoid()))) {
                Throw(adErrInvalidArgument, "the source is neither a text nor a command");
            }
            // The command brings its session, time-out and parameter values; the connection
            // argument is not used for this kind of source.
            run = command->Prepare(nullptr);
        } else if (sourceType == VT_BSTR) {
            const std::u16string text =
                com::BstrText((source.vt & VT_BYREF) != 0 ? *source.pbstrVal : source.bstrVal);
            const VARTYPE connectionType = activeConnection.vt & ~VT_BYREF;
            if (connectionType == VT_DISPATCH || connectionType == VT_UNKNOWN) {
                IUnknown* object = (activeConnection.vt & VT_BYREF) != 0
                                       ? *activeConnection.ppunkVal
                                       : activeConnection.punkVal;
                // Throws for a null or foreign object, so the pointer can be used in the next
                // line.
                run.session = SessionOfConnection(object, &run.timeout);
                object->QueryInterface(IID_IDispatch, connectionObject.PutVoid());
            } else if (connectionType == VT_BSTR) {
                // A connection string: the recordset holds a connection of its own.
                run.session = OpenSession(com::BstrText((activeConnection.vt & VT_BYREF) != 0
                                                            ? *activeConnection.pbstrVal
                                                            : activeConnection.bstrVal),
                                          SessionSettings{});
                // There is no connection object here whose time-out could be used.
                run.timeout = kDefaultCommandTimeout;
            } else {
                Throw(adErrInvalidConnection, "the recordset has no active connection");
            }
            LONG type = options == adOptionUnspecified ? adCmdText : options;
            // Held for this block only. OpenWith takes the session lock again for the run itself.
            auto guard = run.session->Lock();
            run.sql = StatementText(text, type, *run.session);
        } else {
            Throw(adErrInvalidArgument, "the source is neither a text nor a command");
        }
        OpenWith(std::move(run), cursor, lock);
        // Set after the open has succeeded. On failure the connection given beforehand is still
        // there for the next try.
        m_connection = std::move(connectionObject);
        m_connectionText.reset();
    });
}

// ---------------------------------------------------------------------------------------------
// The Jet engine

class CJetEngine final : public ComObject<CJetEngine, DispatchStub<IJetEngine>> {
public:
    HRESULT raw_RefreshCache(_Connection* connection) override {
        // Statements go straight to the session and this object stores nothing, so there is
        // nothing to refresh; a null connection is the one error.
        return connection == nullptr ? E_POINTER : S_OK;
    }
};

} // namespace

std::shared_ptr<Session> SessionOf(IUnknown* connection) {
    // The way in for the data definition objects. They have no use for the time-out, so none is
    // asked for.
    return SessionOfConnection(connection, nullptr);
}

} // namespace ado

HRESULT QuoteIdentifier(_Connection* connection, BSTR name, BSTR table, BSTR* quoted) noexcept {
    return ado::Guarded(IID__Connection, ado::kConnectionSource, [&] {
        // The table is not checked here because it may be left out, which means that the name is
        // itself a table's.
        if (connection == nullptr || name == nullptr || quoted == nullptr) {
            return E_POINTER;
        }
        *quoted = nullptr;
        auto session = ado::SessionOfConnection(connection, nullptr);
        auto lock = session->Lock();
        const std::string wanted = com::ToUtf8(com::BstrText(name));
        const std::string tableName = com::ToUtf8(com::BstrText(table));
        const bool known =
            tableName.empty() ? session->HasTable(wanted) : session->HasColumn(tableName, wanted);
        if (!known) {
            ado::Throw(adErrItemNotFound,
                       "'" + wanted + "' is not a " +
                           (tableName.empty() ? "table" : "column of " + tableName) +
                           " of this database");
        }
        // Quotes the name as the caller wrote it. The caller owns the returned string, and gets
        // null when the call fails after the arguments were checked.
        return ado::PutText(com::ToUtf16(ado::QuoteName(wanted)), quoted);
    });
}

namespace com {
CreateInstanceFn FindDatabaseClass(REFCLSID clsid) noexcept {
    // These are the classes that can be created by their identifier. Fields, parameters and their
    // collections come from a recordset or a command and have no entry here.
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
    // Identifiers not known here go on to the data definition classes, whose answer is null when
    // they do not know it either.
    return ado::FindCatalogClass(clsid);
}
} // namespace com
