// The partial-word index of the geo index: each distinct word of a record's first description
// is stored once in the word table, and the index table pairs word numbers with the records'
// AUTOINC keys.

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/geoindex/GeoIndexDB.h"
#include "addressmonitor/geoindex/PartialWords.h"
#include "platform/com/TextConvert.h"

#include <limits>
#include <optional>
#include <string>

namespace addressmonitor {
namespace {

std::u16string Decimal(int64_t value) {
    return com::ToUtf16(std::to_string(value));
}

// Runs one statement and gives the first field of its first row as a number; nullopt at the
// end of the rows, 0 for a null value.
std::optional<int32_t> FirstNumber(_Connection& connection, const std::u16string& sql) {
    auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
    recordset->Open(sql, &connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
    std::optional<int32_t> result;
    if (!recordset->GetEOF()) {
        auto fields = recordset->GetFields();
        result = ToLong(fields->GetItem(0)->GetValue().Get(), 0);
    }
    recordset->Close();
    return result;
}

} // namespace

bool GeoIndexDB::PartialWordTables(WordTableNames& names, const std::u16string& label) {
    names.words = TableName(gtTEILWORTE);
    names.index = TableName(gtTEILWORTINDEX);
    if (names.words.empty() || names.index.empty()) {
        ReportText(u"the geo index has no partial-word tables", label);
        return false;
    }
    return QuoteOrReport(u"ID", names.id, label) && QuoteOrReport(u"TEILWORT", names.word, label) &&
           QuoteOrReport(std::u16string(kAutoInc), names.key, label);
}

bool GeoIndexDB::InsertIntoTeilwortTabs(int32_t recordKey, const std::u16string& text) {
    static const std::u16string kLabel = u"InsertIntoTeilwortTabs: ";
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    WordTableNames t;
    if (!PartialWordTables(t, kLabel)) {
        return false;
    }
    const auto key = Decimal(recordKey);
    std::u16string sql;
    ComPtr<_Connection> connection;
    bool begun = false;
    try {
        connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        for (const auto& word8 : PartialWordsOf(text)) {
            // A folded word holds only letters, digits and "!": it may stand as a literal.
            const auto word = com::ToUtf16(word8);
            sql = u"SELECT " + t.id + u" FROM " + t.words + u" WHERE " + t.word + u" LIKE '" +
                  word + u"'";
            auto number = FirstNumber(*connection, sql);
            if (!number) {
                // The new word's number is taken and written in one transaction under the
                // connection's lock, so this object's writers never share a number.
                connection->BeginTrans();
                begun = true;
                sql = u"SELECT MAX(" + t.id + u") AS MAXID FROM " + t.words;
                const int32_t largest = FirstNumber(*connection, sql).value_or(0);
                if (largest == std::numeric_limits<int32_t>::max()) {
                    // No 32-bit number follows the largest: the word is left out rather than
                    // stored under a number that wraps onto another word's.
                    (void)connection->raw_RollbackTrans();
                    ReportText(u"the partial-word table has no free word number", kLabel + sql);
                    return false;
                }
                number = largest + 1;
                sql = u"INSERT INTO " + t.words + u" (" + t.id + u"," + t.word + u") VALUES (" +
                      Decimal(*number) + u",'" + word + u"')";
                (void)connection->Execute(sql);
                connection->CommitTrans();
                begun = false;
            }
            sql = u"SELECT " + t.id + u"," + t.key + u" FROM " + t.index + u" WHERE " + t.id +
                  u"=" + Decimal(*number) + u" AND " + t.key + u"=" + key;
            if (!FirstNumber(*connection, sql)) {
                connection->BeginTrans();
                begun = true;
                sql = u"INSERT INTO " + t.index + u" (" + t.id + u"," + t.key + u") VALUES (" +
                      Decimal(*number) + u"," + key + u")";
                (void)connection->Execute(sql);
                connection->CommitTrans();
                begun = false;
            }
        }
        return true;
    } catch (const _com_error& e) {
        if (begun && connection) {
            (void)connection->raw_RollbackTrans();
        }
        ReportComError(e, kLabel + sql);
        return false;
    }
}

bool GeoIndexDB::DeleteFromTeilwortTabs(int32_t recordKey) {
    static const std::u16string kLabel = u"DeleteFromTeilwortTabs: ";
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    WordTableNames t;
    if (!PartialWordTables(t, kLabel)) {
        return false;
    }
    const auto key = Decimal(recordKey);
    std::u16string sql;
    ComPtr<_Connection> connection;
    bool begun = false;
    try {
        connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        sql = u"SELECT " + t.id + u" FROM " + t.index + u" WHERE " + t.key + u"=" + key;
        auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
        recordset->Open(sql, connection.Get(), adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (recordset->GetEOF()) {
            recordset->Close();
            return false;
        }
        std::u16string list;
        while (!recordset->GetEOF()) {
            if (!list.empty()) {
                list += u',';
            }
            list += Decimal(ToLong(recordset->GetFields()->GetItem(0)->GetValue().Get(), 0));
            recordset->MoveNext();
        }
        recordset->Close();
        sql = u"DELETE FROM " + t.index + u" WHERE " + t.key + u"=" + key;
        connection->BeginTrans();
        begun = true;
        (void)connection->Execute(sql);
        connection->CommitTrans();
        begun = false;
        sql = u"DELETE FROM " + t.words + u" WHERE " + t.id + u" IN (" + list + u") AND " + t.id +
              u" NOT IN (SELECT " + t.id + u" FROM " + t.index + u")";
        connection->BeginTrans();
        begun = true;
        (void)connection->Execute(sql);
        connection->CommitTrans();
        return true;
    } catch (const _com_error& e) {
        if (begun && connection) {
            (void)connection->raw_RollbackTrans();
        }
        ReportComError(e, kLabel + sql);
        return false;
    } catch (const std::exception&) {
        if (begun && connection) {
            (void)connection->raw_RollbackTrans();
        }
        ReportText(ResourceText(kMsgUnknownError), kLabel + sql);
        return false;
    }
}

std::u16string GeoIndexDB::PartialWordCondition(const std::u16string& text) {
    WordTableNames t;
    if (!PartialWordTables(t, u"PartialWordCondition: ")) {
        return {};
    }
    const auto& w = t.words;
    const auto& p = t.index;
    std::u16string condition;
    for (const auto& word : PartialWordsOf(text)) {
        if (!condition.empty()) {
            condition += u" AND";
        }
        const std::u16string_view pieces[] = {
            u" ", t.key, u" IN (SELECT ", p, u".", t.key,  u" FROM ", w,
            u",", p,     u" WHERE ",      w, u".", t.id,   u"=",      p,
            u".", t.id,  u" AND ",        w, u".", t.word, u" LIKE '"};
        for (const auto piece : pieces) {
            condition += piece;
        }
        condition += com::ToUtf16(word);
        condition += u"%')";
    }
    return condition;
}

} // namespace addressmonitor
