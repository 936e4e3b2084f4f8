// The address monitor model's single-record lookups: the geo flags of a record by its object
// handle or its record ID, its description text and its reference point.
#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/model/AMModel.h"
#include "common/bstr/ExtBSTR.h"
#include "kernel/layers/KernelError.h"
#include "mapeditor/connection/ConnectionText.h"

#include <mutex>

namespace addressmonitor {

namespace {

// Each lookup builds or obtains a SELECT on the index table, opens it read-only under the
// connection's use lock and converts the first row's fields into the caller's out parameter. The
// out parameter gets its "nothing found" value before the database is touched, so a missing row
// still ends in S_OK with that value. Database errors are caught inside the guarded body, reported
// and turned into E_FAIL, while the surrounding guard deals with other exceptions. The helpers
// below supply the lock, the row and the column names.
#define AM_ERROR_TEXT(method, message) ErrorText(__FILE__, __LINE__, method, message)

constexpr int32_t kMsgInternal = 319;
constexpr int32_t kMsgUnknown = 310;

// With no shared connection the returned lock owns no mutex, and the caller goes on unlocked. The
// mutex is recursive, so a thread that already holds it can enter again. The result must be kept
// in a named variable for the whole lookup, since a discarded temporary would unlock at once.
std::unique_lock<std::recursive_mutex> ConnectionLock(GeoIndexDB& db) {
    auto* connection = db.SharedConnection();
    return connection != nullptr ? std::unique_lock(connection->UseLock())
                                 : std::unique_lock<std::recursive_mutex>();
}

// The first row of a read-only statement (null when the recordset is at its end).
ComPtr<_Recordset> FirstRow(GeoIndexDB& db, const std::u16string& statement) {
    auto connection = db.GetConnection();
    if (!connection) {
        // Thrown as a _com_error so that a missing connection takes the same catch path as a
        // failed statement.
        throw _com_error(adErrInvalidConnection, db.GetLastErrorText());
    }
    auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
    recordset->PutCursorLocation(adUseClient);
    recordset->Open(statement, connection.Get(), adOpenForwardOnly, adLockReadOnly, adCmdText);
    return recordset->GetEOF() ? ComPtr<_Recordset>() : recordset;
}

// The column of a role, or the role name when the reference list assigns none.
std::u16string RoleColumn(GeoIndexDB& db, int32_t role, const char16_t* fallback, bool quote) {
    // Callers ask twice for one role: quoted for the statement text, plain to read the field from
    // the recordset. Both calls need the same role and fallback, or the field read would not be
    // the one selected.
    auto name = db.ReferenceColumn(role, quote);
    if (name.empty()) {
        name = quote ? db.QuoteName(fallback, true).value_or(fallback) : std::u16string(fallback);
    }
    return name;
}

} // namespace

// Called from the catch blocks of the lookups that build their own statement. The database report
// carries the SQL text, the COM report only the error text, and the original error code is
// replaced by E_FAIL.
HRESULT CAMModel::LookupFailure(const std::u16string& method, const _com_error& error,
                                const std::u16string& statement) {
    ReportDatabaseError(method, error.Source(), error.Error(), error.Description(), statement);
    ReportComError(AM_ERROR_TEXT(method, ComErrorText(error.Error(), error.Description())));
    return E_FAIL;
}

// Finds the record by the low half of the handle alone; the high half is ignored. S_OK with -1
// means that no row matched or that the field gave no number.
HRESULT CAMModel::GetGeoflags(LONG /*lIDHigh*/, LONG lIDLow, LONG* lGeoFlags) {
    if (lGeoFlags == nullptr) {
        return E_POINTER;
    }
    *lGeoFlags = -1;
    // Declared outside the try block so that the catch can still report the text that was being
    // run.
    std::u16string statement;
    const HRESULT hr =
        ModelGuarded(u"GetGeoflags", u"Unknown error in GetGeoflags", [&]() -> HRESULT {
            if (!m_db) {
                ReportComError(AM_ERROR_TEXT(u"GetGeoflags", ResourceText(kMsgInternal)));
                return E_FAIL;
            }
            const auto lock = ConnectionLock(*m_db);
            // With lIDLow 42 and no column assigned to the role, this selects GEOFLAGS from the
            // index table where AUTOINC = 42, the names quoted as QuoteName returns them.
            statement = u"SELECT " + RoleColumn(*m_db, msrefGeoflags, u"GEOFLAGS", true) +
                        u" FROM " + m_db->TableName(gtINDEX) + u" WHERE " +
                        m_db->QuoteName(u"AUTOINC", true).value_or(u"AUTOINC") + u" = " +
                        DecimalText(lIDLow);
            try {
                if (auto row = FirstRow(*m_db, statement)) {
                    *lGeoFlags = ToLong(
                        row->GetCollect(RoleColumn(*m_db, msrefGeoflags, u"GEOFLAGS", false)).Get(),
                        -1);
                }
                return S_OK;
            } catch (const _com_error& e) {
                *lGeoFlags = -1;
                return LookupFailure(u"GetGeoflags", e, statement);
            }
        });
    if (FAILED(hr)) {
        *lGeoFlags = -1; // a failure gives no flags
    }
    return hr;
}

// Looks the record up by its own ID instead of the AUTOINC key. Errors go out through the local
// report function under the geocoder's interface ID, not through LookupFailure, so the statement
// is not part of the report.
HRESULT CAMModel::GetGeoflags(VARIANT varID, LONG* lGeoFlags) {
    if (lGeoFlags == nullptr) {
        return E_POINTER;
    }
    *lGeoFlags = -1;
    const auto report = [](const std::u16string& text) {
        kernel::ReportComError(ExtBSTR(text.c_str()), IID_IAMGeocoder, kAMLogChannel);
    };
    // The first function handles the guard's unknown errors, the second is the lookup itself.
    const HRESULT hr = AMGuarded(
        [&] { report(ResourceText(kMsgUnknown)); },
        [&]() -> HRESULT {
            if (!m_db) {
                report(AM_ERROR_TEXT(u"GetGeoFlags", ResourceText(kMsgInternal)));
                return E_FAIL;
            }
            const auto lock = ConnectionLock(*m_db);
            // The ID is bound as a parameter of the ID column's type, never written into the text.
            const auto statement = m_db->GeoflagsStatement(varID);
            try {
                auto recordset = m_db->OpenBound(statement);
                if (recordset && !recordset->GetEOF()) {
                    *lGeoFlags = ToLong(
                        recordset->GetCollect(RoleColumn(*m_db, msrefGeoflags, u"GEOFLAGS", false))
                            .Get(),
                        -1);
                }
                return S_OK;
            } catch (const _com_error& e) {
                *lGeoFlags = -1;
                report(ComErrorText(e.Error(), e.Description()));
                return E_FAIL;
            }
        });
    if (FAILED(hr)) {
        *lGeoFlags = -1; // a failure gives no flags
    }
    return hr;
}

// Joins the non-empty description fields of one record with commas. On success the caller owns the
// returned BSTR and frees it with SysFreeString; on a database error the pointer stays null.
HRESULT CAMModel::GetDescription(LONG /*idHigh*/, LONG idLow, LONG /*mode*/, BSTR* description) {
    if (description == nullptr) {
        return E_POINTER;
    }
    *description = nullptr;
    std::u16string statement;
    return ModelGuarded(u"GetDescription", u"Unknown error in GetDescription", [&]() -> HRESULT {
        if (!m_db) {
            ReportComError(AM_ERROR_TEXT(u"GetDescription", ResourceText(kMsgInternal)));
            return E_FAIL;
        }
        const auto lock = ConnectionLock(*m_db);
        // Both lists grow together and in role order: columns holds quoted names for the SELECT,
        // fields the plain names for reading the row.
        std::vector<std::u16string> fields;
        std::u16string columns;
        for (int32_t role : {msrefDescription1, msrefDescription2, msrefDescription3}) {
            const auto quoted = m_db->ReferenceColumn(role, true);
            if (!quoted.empty()) {
                columns += (columns.empty() ? u"" : u",") + quoted;
                fields.push_back(m_db->ReferenceColumn(role, false));
            }
        }
        std::u16string text;
        // With no description column assigned there is nothing to select, so the query is skipped
        // and the result is an empty string with S_OK.
        if (!fields.empty()) {
            statement = m_db->PrepareSelect(u"SELECT " + columns + u" FROM " +
                                            m_db->TableName(gtINDEX) + u" WHERE " +
                                            m_db->QuoteName(u"AUTOINC", true).value_or(u"AUTOINC") +
                                            u" = " + DecimalText(idLow));
            try {
                if (auto row = FirstRow(*m_db, statement)) {
                    for (const auto& field : fields) {
                        const auto part = ToText(row->GetCollect(field).Get(), u"");
                        // Empty parts are dropped together with their comma: "North", "" and
                        // "Gate" give "North,Gate".
                        if (!part.empty()) {
                            text += (text.empty() ? u"" : u",") + part;
                        }
                    }
                }
            } catch (const _com_error& e) {
                return LookupFailure(u"GetDescription", e, statement);
            }
        }
        *description = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return S_OK;
    });
}

// A handle without a row yields S_OK and the point 0,0, so the return code alone does not tell a
// caller that the record exists.
HRESULT CAMModel::GetReferencePoint(LONG /*idHigh*/, LONG idLow, POINT* referencePoint) {
    if (referencePoint == nullptr) {
        return E_POINTER;
    }
    *referencePoint = POINT{0, 0};
    std::u16string statement;
    const HRESULT hr =
        ModelGuarded(u"GetReferencePoint", u"Unknown error in GetReferencePoint", [&]() -> HRESULT {
            if (!m_db) {
                ReportComError(AM_ERROR_TEXT(u"GetReferencePoint", ResourceText(kMsgInternal)));
                return E_FAIL;
            }
            const auto lock = ConnectionLock(*m_db);
            statement = u"SELECT " + RoleColumn(*m_db, msrefX, u"X", true) + u"," +
                        RoleColumn(*m_db, msrefY, u"Y", true) + u" FROM " +
                        m_db->TableName(gtINDEX) + u" WHERE " +
                        m_db->QuoteName(u"AUTOINC", true).value_or(u"AUTOINC") + u" = " +
                        DecimalText(idLow);
            try {
                if (auto row = FirstRow(*m_db, statement)) {
                    // Both coordinates are read before the out parameter is written, so an error
                    // on Y cannot leave a point with only X filled in.
                    const POINT point{
                        ToLong(row->GetCollect(RoleColumn(*m_db, msrefX, u"X", false)).Get(), -1),
                        ToLong(row->GetCollect(RoleColumn(*m_db, msrefY, u"Y", false)).Get(), -1)};
                    *referencePoint = point;
                }
                return S_OK;
            } catch (const _com_error& e) {
                *referencePoint = POINT{0, 0};
                return LookupFailure(u"GetReferencePoint", e, statement);
            }
        });
    if (FAILED(hr)) {
        *referencePoint = POINT{0, 0}; // a failure gives no point
    }
    return hr;
}

} // namespace addressmonitor
