#pragma once
// The database side of table geocoding: the host's table read through the database access
// objects, its columns as the schema gives them, the column mapping of a run, the statements
// that read the records and the UPDATE statements that write the results back in blocks.
//
// CDB holds what does not depend on the database interface (column mapping, column lists,
// UPDATE statement, counters); CADODB implements it on the database access objects and
// quotes names in "[...]"; CADODBOracle quotes them in double quotes. Every name that goes
// into a statement passes through QuoteName; every value travels as a bound parameter.
//
// Codes: 0 success, 3 error while opening, 4 error while closing, 5 reading connection not
// open, 7 table not found, 8 a pass failed, 9 column not found (also: no target columns).
// Error texts are appended, without separator, to the error text of the run (borrowed), and
// log lines go to "CVN.GCD" at level 300.
//
// One object lives for one GeocodeTable call, on the calling thread; it is not shared.

#include "geocoder/AddressRecords.h"
#include "geocoder/TableFilter.h"
#include "geocoder/TableValues.h"
#include "platform/ado/Ado.h"
#include "platform/com/OwnedVariant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace geocoder {

class CGeocoder;

inline constexpr int32_t kDbOk = 0;
inline constexpr int32_t kDbOpenFailed = 3;
inline constexpr int32_t kDbCloseFailed = 4;
inline constexpr int32_t kDbNotOpen = 5;
inline constexpr int32_t kDbTableNotFound = 7;
inline constexpr int32_t kDbPassFailed = 8;
inline constexpr int32_t kDbColumnNotFound = 9;

// A target column of the table with the template of its value.
struct TargetColumn {
    std::u16string pattern;
    CColumnInfo column;
};

// One bound value of a statement: the prepared text and the column type it is bound for.
struct StatementValue {
    PreparedValue value;
    int32_t dataType = 0;
};

// An UPDATE statement with its values in the order of their "?".
struct PendingStatement {
    std::u16string text;
    std::vector<StatementValue> values;
};

// The arguments of one pass.
struct PassArguments {
    VARIANT referenceTables{}; // shallow: the caller's value, no reference of its own
    std::u16string generalFilter;
    std::u16string ungeocodedFilter;
    bool sort = true;
    int32_t searchFlags = 0;
    int32_t coordFormat = 3;
    int32_t infoDistributionMask = 0;
    int32_t notifyInterval = 100;
    int32_t blockSize = 100;
};

// What one pass did.
struct PassOutcome {
    int32_t code = kDbOk;
    int32_t executed = 0; // update statements attempted
};

class CDB {
public:
    CDB(CGeocoder* geocoder, std::u16string& errorText);
    virtual ~CDB() = default;
    CDB(const CDB&) = delete;
    CDB& operator=(const CDB&) = delete;

    // The column of name (code 0 and present) or an unmapped column (empty name: code 0);
    // a name the table lacks gives code 9 and its text.
    virtual CColumnInfo CheckColumn(const std::u16string& name, int32_t& code);
    virtual std::u16string QuoteName(const std::u16string& name) const = 0;
    virtual int32_t SetTable(const std::u16string& name) = 0;
    virtual int32_t ReadColumns() = 0;
    virtual int32_t OpenDatabase(const std::u16string& connection, const std::u16string& user,
                                 const std::u16string& password) = 0;
    virtual int32_t CloseDatabase() = 0;
    // Stores the pass arguments; the pass itself is the implementation's.
    virtual PassOutcome GeocodeTable(const PassArguments& arguments);
    virtual void UpdateRecord(const VARIANT& key, ResultItem* result) = 0;

    int32_t SetIdColumn(const std::u16string& name);
    // names: a one-dimensional array of texts; fewer than six leave the rest unmapped.
    int32_t SetReferenceColumns(const VARIANT& names);
    // targets: a two-dimensional array of (name, template) rows; VT_EMPTY or VT_NULL gives 9
    // with "SetTargetColumns: no target columns given". A template that is no text is the
    // number of a column ("%n%"); one that does not convert throws _com_error.
    int32_t SetTargetColumns(const VARIANT& targets);

    std::u16string BuildRefFieldsColumnListString() const;
    std::u16string BuildSelectColumnList() const;
    // The UPDATE of one record (empty without target columns or on a failure, whose text is
    // appended); counts the record when the statement is not empty. Converts the result's
    // point to the pass's format first when the geocoder has a Transform.
    PendingStatement BuildUpdateString(const VARIANT& key, ResultItem* result);

    const std::u16string& Table() const noexcept { return m_table; }
    const std::vector<CColumnInfo>& Columns() const noexcept { return m_columns; }
    const std::vector<CColumnInfo>& ReferenceColumns() const noexcept { return m_refColumns; }
    const std::vector<TargetColumn>& TargetColumns() const noexcept { return m_targets; }
    ExactCounters& Counters() noexcept { return m_counters; }

protected:
    void AppendError(const std::u16string& text) { m_errorText += text; }

    CGeocoder* m_geocoder; // borrowed
    std::u16string& m_errorText;
    PassArguments m_pass;
    bool m_bestMatch = false;
    std::u16string m_table;
    CColumnInfo m_key;
    std::vector<CColumnInfo> m_columns;
    std::vector<CColumnInfo> m_refColumns;
    std::vector<TargetColumn> m_targets;
    ExactCounters m_counters;
};

class CADODB : public CDB {
public:
    using CDB::CDB;
    ~CADODB() override;

    std::u16string QuoteName(const std::u16string& name) const override;
    int32_t SetTable(const std::u16string& name) override;
    int32_t ReadColumns() override;
    int32_t OpenDatabase(const std::u16string& connection, const std::u16string& user,
                         const std::u16string& password) override;
    int32_t CloseDatabase() override;
    PassOutcome GeocodeTable(const PassArguments& arguments) override;
    void UpdateRecord(const VARIANT& key, ResultItem* result) override;

    // Opens a new connection in connection with the stored texts; false (and the text) when
    // it does not open.
    bool OpenADOConnection(ComPtr<_Connection>& connection);
    void CloseADOConnection(ComPtr<_Connection>& connection);
    // Runs the pending statements in one transaction on a connection of their own, then
    // notifies GCN_GEOCODEDCOUNT. Returns how many it attempted; a block whose connection or
    // transaction fails stays pending and returns 0, since its statements are counted when a
    // later call attempts them (counting them now too would count them twice).
    int32_t ExecuteUpdates();
    bool ADOExecute(_Connection* connection, const PendingStatement& statement);

    // The count and data statements of a pass with the filter's values, or none (and code 8
    // with the text) when a filter is outside the condition grammar.
    struct PassStatements {
        std::u16string count;
        std::u16string data;
        std::vector<FilterValue> values;
    };
    std::optional<PassStatements> BuildPassStatements(const PassArguments& arguments);

    size_t PendingCount() const noexcept { return m_pending.size(); }

private:
    bool IsOpen(_Connection* connection) const;
    // Reads one record's reference texts and key from the recordset.
    void ReadRecord(_Recordset& records, std::u16string (&texts)[6], ado::OwnedVariant& key);

    std::vector<PendingStatement> m_pending;
    std::u16string m_connectionString;
    std::u16string m_user;
    std::u16string m_password;
    ComPtr<_Connection> m_connection;
};

class CADODBOracle final : public CADODB {
public:
    using CADODB::CADODB;
    std::u16string QuoteName(const std::u16string& name) const override;
};

} // namespace geocoder
