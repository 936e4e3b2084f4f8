// The address monitor model's record editing, the host's own queries and the relocation of
// records that share one position.

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/model/AMModel.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace addressmonitor {

namespace {

constexpr int32_t kMsgIdType = 331;
constexpr std::u16string_view kIndexPlaceholder = u"%IndexTab%";
constexpr int32_t kMovedFlag = 0x40;

#define AM_ERROR_TEXT(method, message) ErrorText(__FILE__, __LINE__, method, message)

// The use lock of the database's shared connection, when it has one.
std::unique_lock<std::recursive_mutex> ConnectionLock(GeoIndexDB& db) {
    auto* connection = db.SharedConnection();
    return connection != nullptr ? std::unique_lock(connection->UseLock())
                                 : std::unique_lock<std::recursive_mutex>();
}

// The n-th position (from 1) of the square spiral of rings around a centre, step d: ring k
// starts just east of its north-west corner and runs clockwise (Y grows northward).
POINT SpiralPosition(int64_t n, int64_t d, POINT centre) {
    int64_t ring = 1;
    while (n > 8 * ring) {
        n -= 8 * ring;
        ++ring;
    }
    const int64_t side = 2 * ring; // steps per side
    int64_t x = -ring;
    int64_t y = ring;
    const int64_t along = n; // 1 .. 8 * ring
    if (along <= side) {
        x = -ring + along;
    } else if (along <= 2 * side) {
        x = ring;
        y = ring - (along - side);
    } else if (along <= 3 * side) {
        x = ring - (along - 2 * side);
        y = -ring;
    } else {
        y = -ring + (along - 3 * side);
    }
    // A position beyond the coordinate range stays on its edge; cut to 32 bits it would come
    // out on the far side of the map.
    const auto clamp = [](int64_t value) {
        return static_cast<LONG>(std::clamp<int64_t>(value, std::numeric_limits<LONG>::min(),
                                                     std::numeric_limits<LONG>::max()));
    };
    return POINT{clamp(centre.x + x * d), clamp(centre.y + y * d)};
}

} // namespace

// The index table's name in place of every placeholder: the character in front of the
// placeholder gives way to a blank, and a blank follows the name.
std::u16string ReplaceIndexPlaceholder(std::u16string query, const std::u16string& table) {
    for (auto at = query.find(kIndexPlaceholder); at != std::u16string::npos;
         at = query.find(kIndexPlaceholder)) {
        std::u16string replaced = at > 0 ? query.substr(0, at - 1) : std::u16string();
        replaced += u' ';
        replaced += table;
        replaced += u' ';
        replaced.append(query, at + kIndexPlaceholder.size());
        query = std::move(replaced);
    }
    return query;
}

POINT AutoMoveSpiralPosition(int64_t n, int64_t distance, POINT centre) {
    return SpiralPosition(n, distance, centre);
}

HRESULT CAMModel::InsertGeoRecord(VARIANT* pvarColumns) {
    return ModelGuarded(u"InsertGeoRecord", u"Unknown error in InsertGeoRecord", [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        return m_db->InsertRecord(pvarColumns) ? S_OK : DatabaseFailure(u"InsertGeoRecord");
    });
}

HRESULT CAMModel::UpdateGeoRecord(VARIANT* pvarColumns) {
    return ModelGuarded(u"UpdateGeoRecord", u"Unknown error in UpdateGeoRecord", [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        return m_db->UpdateRecord(pvarColumns) ? S_OK : DatabaseFailure(u"UpdateGeoRecord");
    });
}

HRESULT CAMModel::DeleteGeoRecord(VARIANT varRecordID) {
    return ModelGuarded(u"DeleteGeoRecord", u"Unknown error in DeleteGeoRecord", [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        return m_db->DeleteRecord(varRecordID) ? S_OK : DatabaseFailure(u"DeleteGeoRecord");
    });
}

HRESULT CAMModel::DeleteAllGeoRecords() {
    return ModelGuarded(
        u"DeleteAllGeoRecords", u"Unknown error in DeleteAllGeoRecords", [&]() -> HRESULT {
            if (!m_db) {
                return E_FAIL;
            }
            return m_db->DeleteAllRecords() ? S_OK : DatabaseFailure(u"DeleteAllGeoRecords");
        });
}

HRESULT CAMModel::GetRecordSetByQuery(BSTR bstrQuery, IUnknown** ppiRecordset) {
    if (ppiRecordset == nullptr) {
        return E_POINTER;
    }
    *ppiRecordset = nullptr;
    std::u16string statement = com::BstrText(bstrQuery);
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        const auto lock = ConnectionLock(*m_db);
        auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
        recordset->PutCursorLocation(adUseClient);
        try {
            (void)m_db->Connect();
        } catch (const _com_error& e) {
            ReportDatabaseError(u"GetRecordSetByQuery", e.Source(), e.Error(), e.Description(),
                                statement);
        }
        try {
            statement =
                m_db->PrepareSelect(ReplaceIndexPlaceholder(statement, m_db->TableName(gtINDEX)));
            auto connection = m_db->GetConnection();
            if (!connection) {
                throw _com_error(adErrInvalidConnection, m_db->GetLastErrorText());
            }
            // A host's text runs as one statement that only reads; anything else is refused
            // before it runs.
            auto command = CreateAdoObject<_Command>(CLSID_Command);
            command->PutRefActiveConnection(connection.Get());
            command->PutCommandText(statement);
            command->PutReadOnly(true);
            // However long the host's query, it ends within the layer's time limit, and the
            // connection serves the next statement.
            const int32_t limit = QueryTimeoutOf(m_db->GetConnectionString());
            command->PutCommandTimeout(limit);
            try {
                recordset->Open(command.Get(), adOpenForwardOnly, adLockReadOnly);
            } catch (const _com_error& e) {
                if (e.Error() != DB_E_ABORTLIMITREACHED) {
                    throw;
                }
                throw _com_error(e.Error(), QueryTimeLimitText(limit));
            }
            recordset->PutRefActiveConnection(nullptr);
            *ppiRecordset = recordset.Detach();
            return S_OK;
        } catch (const _com_error& e) {
            return StatementFailure(u"GetRecordSetByQuery", e, statement, true);
        }
    });
}

HRESULT CAMModel::IDExists(VARIANT varID, SHORT* nExist) {
    if (nExist == nullptr) {
        return E_POINTER;
    }
    *nExist = 0;
    std::u16string statement;
    return ModelGuarded(u"IDExists", u"Unknown error in IDExists", [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        const auto lock = ConnectionLock(*m_db);
        auto bound = m_db->IdStatement(varID);
        if (!bound.id) {
            ReportModelError(u"Unknown ID type", u"IDExists");
            ReportComError(AM_ERROR_TEXT(u"IDExists", ResourceText(kMsgIdType)));
            return E_FAIL;
        }
        bound.sql = m_db->PrepareSelect(bound.sql);
        statement = bound.sql;
        try {
            auto recordset = m_db->OpenBound(bound);
            if (recordset && !recordset->GetEOF()) {
                *nExist = 1;
            }
            return S_OK;
        } catch (const _com_error& e) {
            return StatementFailure(u"IDExists", e, statement, true);
        }
    });
}

HRESULT CAMModel::AutoMove(LONG lDistance) {
    if (lDistance <= 0) {
        // No ring can be walked with such a step.
        return E_INVALIDARG;
    }
    std::u16string statement;
    return ModelGuarded(u"AutoMove", u"Unknown error in AutoMove", [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        const auto lock = ConnectionLock(*m_db);
        const auto id = m_db->ReferenceColumn(msrefID, true);
        if (id.empty()) {
            ReportModelError(u"Missing or wrong references", u"AutoMove");
            ReportComError(AM_ERROR_TEXT(u"AutoMove", ResourceText(kMsgReferencesInvalid)));
            return E_FAIL;
        }
        // The column of a role, its role name when unassigned; plain for the fields, quoted
        // for the statement.
        const auto column = [this](int32_t role, std::u16string_view fallback, bool quote) {
            auto name = m_db->ReferenceColumn(role, quote);
            if (name.empty()) {
                name = quote ? m_db->QuoteName(std::u16string(fallback), true)
                                   .value_or(std::u16string(fallback))
                             : std::u16string(fallback);
            }
            return name;
        };
        const auto x = column(msrefX, u"X", true);
        const auto y = column(msrefY, u"Y", true);
        const auto g = column(msrefGeoflags, u"GEOFLAGS", true);
        const auto xField = column(msrefX, u"X", false);
        const auto yField = column(msrefY, u"Y", false);
        const auto gField = column(msrefGeoflags, u"GEOFLAGS", false);
        statement =
            m_db->PrepareSelect(u"SELECT " + x + u"," + y + u"," + g + u"," + id + u" FROM " +
                                m_db->TableName(gtINDEX) + u" ORDER BY " + x + u"," + y);
        try {
            auto connection = m_db->GetConnection();
            if (!connection) {
                throw _com_error(adErrInvalidConnection, m_db->GetLastErrorText());
            }
            auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
            recordset->PutCursorLocation(adUseClient);
            recordset->Open(statement, connection.Get(), adOpenDynamic, adLockOptimistic,
                            adCmdText);
            // No previous position at the start: the first record always keeps its place. A
            // record that stands alone at the origin shares its position with no other one, so
            // moving it would only put it where it does not belong.
            std::optional<POINT> previous;
            int64_t count = 1;
            while (!recordset->GetEOF()) {
                const int32_t flags = ToLong(recordset->GetCollect(gField).Get(), 0);
                if (flags != 0) {
                    const POINT here{ToLong(recordset->GetCollect(xField).Get(), 0),
                                     ToLong(recordset->GetCollect(yField).Get(), 0)};
                    if (!previous || previous->x != here.x || previous->y != here.y) {
                        previous = here;
                        count = 1;
                    } else {
                        ++count;
                        const POINT target = SpiralPosition(count - 1, lDistance, here);
                        VARIANT value;
                        value.vt = VT_I4;
                        value.lVal = target.x;
                        recordset->PutCollect(xField, value);
                        value.lVal = target.y;
                        recordset->PutCollect(yField, value);
                        value.lVal = flags | kMovedFlag;
                        recordset->PutCollect(gField, value);
                        recordset->Update();
                    }
                }
                recordset->MoveNext();
            }
            return S_OK;
        } catch (const _com_error& e) {
            return StatementFailure(u"AutoMove", e, statement, false);
        }
    });
}

} // namespace addressmonitor
