// The address monitor model's corridor, nearest and flag searches: records near one rectangle
// or in each of several, the records closest to a point, and the IDs of records whose geo flags
// match a pattern.
#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/model/AMModel.h"
#include "common/bstr/ExtBSTR.h"
#include "common/variant/VariantArray.h"
#include "interfaces/map/TransformInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "kernel/layers/KernelError.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace addressmonitor {

namespace {

// Reads records from the index table by position, flags or ID and packs them into variant arrays
// or a handle set. The two corridor searches share one reader and one writer: rows are fetched by
// rectangle, given a distance and stored one record per column. The nearest search widens a square
// round a point until it has enough hits, while the flag and ID searches read matching rows in a
// single sweep or list by list. A shared connection stays locked while records are read, and the
// searches with distances also need a transform object.
#define AM_ERROR_TEXT(method, message) ErrorText(__FILE__, __LINE__, method, message)

constexpr int32_t kMsgInternal = 319;
constexpr int32_t kMsgUnknown = 310;
constexpr int32_t kMsgIdType = 331;
// Limits how many input positions share one statement, and with that the number of markers in one
// IN list.
constexpr size_t kIdsPerList = 20000;
constexpr LONG kCorridorBlockRows = 5000;
// Half the side of the search square in each pass, in coordinate units. The values rise so that
// each square encloses the one before.
constexpr int32_t kNearestPasses[] = {1000, 10000, 100000, 1000000};

// The caller must keep the returned lock in a named variable, since a discarded one unlocks at
// once. Without a shared connection the lock is empty. The mutex is recursive, so a nested call on
// the same thread does not block itself.
std::unique_lock<std::recursive_mutex> ConnectionLock(GeoIndexDB& db) {
    auto* connection = db.SharedConnection();
    return connection != nullptr ? std::unique_lock(connection->UseLock())
                                 : std::unique_lock<std::recursive_mutex>();
}

// Opens a forward-only, read-only recordset. A missing connection is thrown as _com_error, so one
// catch in the caller covers both connection and statement errors.
ComPtr<_Recordset> OpenForReading(GeoIndexDB& db, const std::u16string& statement,
                                  CursorLocationEnum location) {
    auto connection = db.GetConnection();
    if (!connection) {
        throw _com_error(adErrInvalidConnection, db.GetLastErrorText());
    }
    auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
    // ADO accepts a new cursor location only while the recordset is closed, so this must come
    // before Open.
    recordset->PutCursorLocation(location);
    recordset->Open(statement, connection.Get(), adOpenForwardOnly, adLockReadOnly, adCmdText);
    return recordset;
}

// A value that does not convert to a 64-bit integer gives 0. The converted variant holds a plain
// integer, so it needs no clearing.
int64_t KeyOf(const VARIANT& value) {
    VARIANT converted;
    VariantInit(&converted);
    if (value.vt == VT_I8) {
        return value.llVal;
    }
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_I8))) {
        return 0;
    }
    return converted.llVal;
}

void PutLong(VariantArray& array, LONG value, int32_t row, int32_t column) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    array.SetAt(v, row, column);
}

// The record's ID as the result carries it: a byte array becomes its GUID text.
std::shared_ptr<ado::OwnedVariant> IdValue(const VARIANT& value) {
    auto id = std::make_shared<ado::OwnedVariant>();
    // The array bit is masked off to see the element type. Arrays of other element types, like all
    // single values, are copied unchanged.
    const auto element = static_cast<VARTYPE>(value.vt & ~VT_ARRAY);
    if ((value.vt & VT_ARRAY) != 0 &&
        (element == VT_BOOL || element == VT_UI1 || element == VT_UI2)) {
        const auto text = GuidText(value);
        VARIANT* out = id->Out();
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return id;
    }
    (void)VariantCopy(id->Out(), &value);
    return id;
}

// Throws instead of returning null, so callers can use the object unchecked. A call that succeeds
// without giving a pointer becomes E_NOINTERFACE.
ComPtr<ITransform2> NewTransform() {
    ComPtr<ITransform2> transform;
    const HRESULT hr = CoCreateInstance(CLSID_Transform, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_ITransform2, transform.PutVoid());
    if (FAILED(hr) || !transform) {
        throw _com_error(FAILED(hr) ? hr : E_NOINTERFACE, u"The transform cannot be created");
    }
    return transform;
}

// The fraction is cut off, so 12.1 and 12.9 both become 12 and count as equal in the sorting and
// in the tie rule of NearestSearch.
int32_t DistanceOf(ITransform2& transform, POINT a, POINT b) {
    double metres = 0;
    const HRESULT hr = transform.Distance(a, b, &metres);
    if (FAILED(hr)) {
        throw _com_error(hr, u"Distance failed");
    }
    return static_cast<int32_t>(std::trunc(metres));
}

} // namespace

// The select list of the corridor searches: X, Y, the assigned descriptions, AUTOINC and the
// ID column (keyFirst puts AUTOINC right after Y).
std::u16string CAMModel::CorridorColumns(bool keyFirst) {
    // X and Y get a fallback name because the reader expects them in the first two places.
    // Descriptions and the ID are left out when unassigned.
    const auto role = [this](int32_t r, const char16_t* fallback) {
        auto name = m_db->ReferenceColumn(r, true);
        return name.empty() ? m_db->QuoteName(fallback, true).value_or(fallback) : name;
    };
    const auto key = m_db->QuoteName(u"AUTOINC", true).value_or(u"AUTOINC");
    std::u16string list = role(msrefX, u"X") + u"," + role(msrefY, u"Y");
    // Right after Y the key has the fixed index 2, however many descriptions follow, and the block
    // reader counts on that.
    if (keyFirst) {
        list += u"," + key;
    }
    for (int32_t r : {msrefDescription1, msrefDescription2, msrefDescription3}) {
        const auto name = m_db->ReferenceColumn(r, true);
        if (!name.empty()) {
            list += u"," + name;
        }
    }
    if (!keyFirst) {
        list += u"," + key;
    }
    const auto id = m_db->ReferenceColumn(msrefID, true);
    if (!id.empty()) {
        list += u"," + id;
    }
    return list;
}

// Appends the records inside the rectangle to rows, leaving the distance to the caller. With
// keyFirst it reads blocks by index, otherwise single rows by field name. A database error is
// reported here and S_OK is still returned; rows then holds what was read before the error.
HRESULT CAMModel::ReadCorridorRecords(const std::u16string& method, const RECT& rect, bool keyFirst,
                                      std::vector<CorridorRecordRow>& rows) {
    // The plain names serve to read fields from the recordset; the quoted forms made from them
    // below go into the statement.
    const auto xField = m_db->ReferenceColumn(msrefX, false).empty()
                            ? std::u16string(u"X")
                            : m_db->ReferenceColumn(msrefX, false);
    const auto yField = m_db->ReferenceColumn(msrefY, false).empty()
                            ? std::u16string(u"Y")
                            : m_db->ReferenceColumn(msrefY, false);
    const auto idField = m_db->ReferenceColumn(msrefID, false);
    std::vector<std::u16string> descriptions;
    for (int32_t r : {msrefDescription1, msrefDescription2, msrefDescription3}) {
        const auto name = m_db->ReferenceColumn(r, false);
        if (!name.empty()) {
            descriptions.push_back(name);
        }
    }
    const auto x = m_db->QuoteName(xField, true).value_or(xField);
    const auto y = m_db->QuoteName(yField, true).value_or(yField);
    // BETWEEN includes both ends, so records on the edge belong to the rectangle. Bottom serves as
    // the lower y bound and top as the upper.
    const std::u16string statement = u"SELECT " + CorridorColumns(keyFirst) + u" FROM " +
                                     m_db->TableName(gtINDEX) + u" WHERE (" + x + u" BETWEEN " +
                                     DecimalText(rect.left) + u" AND " + DecimalText(rect.right) +
                                     u" ) AND (" + y + u" BETWEEN " + DecimalText(rect.bottom) +
                                     u" AND " + DecimalText(rect.top) + u" )";
    try {
        auto recordset = OpenForReading(*m_db, statement, adUseClient);
        if (keyFirst) {
            // The search over several rectangles reads its many rows in blocks: fields by
            // rows in select order (X, Y, AUTOINC, the descriptions, the ID).
            const auto idColumn = static_cast<int32_t>(3 + descriptions.size());
            while (!recordset->GetEOF()) {
                // GetRows moves the cursor past the rows it returns, so this loop has no MoveNext.
                auto block = recordset->GetRows(kCorridorBlockRows);
                // Only the variant's header is copied. The array still belongs to block, which
                // must outlive cells.
                VARIANT held = block.Get();
                const VariantArray cells(held);
                // GetRows puts the fields in the first dimension and the records in the second, so
                // the wrapper's rows are fields and its columns are records.
                const int32_t f0 = cells.RowLowerBound();
                const int32_t r0 = cells.ColumnLowerBound();
                const int32_t count = cells.Columns() < 0 ? 0 : cells.Columns();
                for (int32_t r = r0; r < r0 + count; ++r) {
                    CorridorRecordRow row;
                    row.x = ToLong(cells.GetAt(f0, r), 0);
                    row.y = ToLong(cells.GetAt(f0 + 1, r), 0);
                    row.key = KeyOf(cells.GetAt(f0 + 2, r));
                    for (size_t i = 0; i < descriptions.size(); ++i) {
                        // The comma depends on the position, not on the content: "A", an empty
                        // text and "C" give "A,,C".
                        if (i > 0) {
                            row.description += u",";
                        }
                        row.description +=
                            ToText(cells.GetAt(f0 + 3 + static_cast<int32_t>(i), r), u"");
                    }
                    if (!idField.empty()) {
                        row.id = IdValue(cells.GetAt(f0 + idColumn, r));
                    }
                    rows.push_back(std::move(row));
                }
                // An empty block before the end of the recordset would otherwise keep the loop
                // running forever.
                if (count == 0) {
                    break;
                }
            }
            return S_OK;
        }
        // Fields are read by name here, so the order of the select list does not matter.
        while (!recordset->GetEOF()) {
            CorridorRecordRow row;
            row.x = ToLong(recordset->GetCollect(xField).Get(), 0);
            row.y = ToLong(recordset->GetCollect(yField).Get(), 0);
            row.key = KeyOf(recordset->GetCollect(u"AUTOINC").Get());
            for (size_t i = 0; i < descriptions.size(); ++i) {
                if (i > 0) {
                    row.description += u",";
                }
                row.description += ToText(recordset->GetCollect(descriptions[i]).Get(), u"");
            }
            if (!idField.empty()) {
                row.id = IdValue(recordset->GetCollect(idField).Get());
            }
            rows.push_back(std::move(row));
            recordset->MoveNext();
        }
    } catch (const _com_error& e) {
        ReportDatabaseError(method, e.Source(), e.Error(), e.Description(), statement);
    }
    return S_OK;
}

// Finds the records in the ellipse inscribed in the rectangle, nearest to the centre first. The
// query fetches the whole rectangle, the polygon test drops the corners, and only the remaining
// records get a distance.
HRESULT CAMModel::CorridorSearch(RECT boundingRect, VARIANT* vResult) {
    if (vResult == nullptr) {
        return E_POINTER;
    }
    return ModelGuarded(
        u"CorridorSearch", u"Unknown Error in CorridorSearch",
        [&]() -> HRESULT {
            if (!m_db) {
                ReportComError(AM_ERROR_TEXT(u"CorridorSearch", ResourceText(kMsgInternal)));
                return E_FAIL;
            }
            const auto lock = ConnectionLock(*m_db);
            auto transform = NewTransform();
            // The subtraction runs in 64 bits because the difference of two 32-bit coordinates may
            // not fit: 2000000000 minus -2000000000 is 4000000000.
            const int64_t rx =
                std::llabs((static_cast<int64_t>(boundingRect.right) - boundingRect.left) / 2);
            const int64_t ry =
                std::llabs((static_cast<int64_t>(boundingRect.top) - boundingRect.bottom) / 2);
            const POINT centre{static_cast<LONG>(boundingRect.left + rx),
                               static_cast<LONG>(boundingRect.bottom + ry)};
            // Each step is 1/29 of a turn, so k = 30 comes back to the angle of k = 1. For a
            // rectangle from (0, 0) to (200, 100) the centre is (100, 50), the half axes are 100
            // and 50, and k = 1 gives the point (197, 60).
            constexpr double kStep = 2.0 * 3.14159265358979323846 / 29.0;
            std::vector<POINT> polygon(31);
            for (int k = 1; k <= 30; ++k) {
                polygon[k - 1] =
                    POINT{static_cast<LONG>(
                              std::trunc(centre.x + static_cast<double>(rx) * std::cos(k * kStep))),
                          static_cast<LONG>(std::trunc(centre.y + static_cast<double>(ry) *
                                                                      std::sin(k * kStep)))};
            }
            // Closes the ring by repeating the first point as the last of the 31.
            polygon[30] = polygon[0];
            std::vector<CorridorRecordRow> rows;
            (void)ReadCorridorRecords(u"CorridorSearch", boundingRect, false, rows);
            std::vector<CorridorRecordRow> found;
            for (auto& row : rows) {
                if (PointInPolygon(polygon.data(), 31, row.x, row.y)) {
                    row.distance = DistanceOf(*transform, POINT{row.x, row.y}, centre);
                    found.push_back(std::move(row));
                }
            }
            // The sort is stable, so records at the same distance keep the order in which the
            // database returned them.
            std::stable_sort(found.begin(), found.end(),
                             [](const auto& a, const auto& b) { return a.distance < b.distance; });
            StoreCorridorRows(*vResult, found, nullptr);
            return S_OK;
        },
        [&](const _com_error& e) {
            ReportModelError(e.Description(), u"CorridorSearch");
            ReportComError(AM_ERROR_TEXT(u"CorridorSearch", e.Description()));
        });
}

// Writes seven rows with one column per record: two for the key, then distance, description, x, y
// and ID. A pick list gives indexes into rows, in output order; without one all rows are written.
void CAMModel::StoreCorridorRows(VARIANT& out, const std::vector<CorridorRecordRow>& rows,
                                 const std::vector<size_t>* pick) {
    const size_t count = pick != nullptr ? pick->size() : rows.size();
    VariantArray array(out, 7, 0, static_cast<int32_t>(count), 0);
    for (size_t i = 0; i < count; ++i) {
        const auto c = static_cast<int32_t>(i);
        const auto& r = rows[pick != nullptr ? (*pick)[i] : i];
        PutLong(array, static_cast<LONG>(r.key >> 31), 0, c);
        PutLong(array, static_cast<LONG>(static_cast<uint32_t>(r.key & 0xFFFFFFFF)), 1, c);
        PutLong(array, r.distance, 2, c);
        OwnedVariant text;
        text.Get().vt = VT_BSTR;
        text.Get().bstrVal =
            SysAllocStringLen(r.description.data(), static_cast<UINT>(r.description.size()));
        array.SetAt(text.Get(), 3, c);
        PutLong(array, r.x, 4, c);
        PutLong(array, r.y, 5, c);
        // The pointer is null when no ID column is assigned, and row 6 then stays unfilled.
        if (r.id) {
            array.SetAt(r.id->Get(), 6, c);
        }
    }
}

// Answers many rectangles with one query over the area enclosing them all and then sorts out the
// records in memory. Unlike in CorridorSearch the whole rectangle counts, and hits come in rising
// x, not by distance. Each rectangle gets a table, even one without records, so result r belongs
// to rectangle r.
HRESULT CAMModel::CorridorSearchExt(VARIANT* pvarBoundingRects, VARIANT* pvarResult) {
    if (pvarBoundingRects == nullptr || pvarResult == nullptr) {
        return E_POINTER;
    }
    return ModelGuarded(
        u"CorridorSearchExt", u"Unknown error in CorridorSearchExt",
        [&]() -> HRESULT {
            if (!m_db) {
                ReportComError(AM_ERROR_TEXT(u"CorridorSearchExt", ResourceText(kMsgInternal)));
                return E_FAIL;
            }
            std::vector<RECT> rects;
            // An empty or null variant counts as no rectangles and leads to a result without
            // elements. Anything else must be a one-dimensional array of longs; it is refused
            // before the caller's variant is changed.
            if (pvarBoundingRects->vt != VT_EMPTY && pvarBoundingRects->vt != VT_NULL) {
                if (pvarBoundingRects->vt != (VT_ARRAY | VT_I4) ||
                    pvarBoundingRects->parray == nullptr ||
                    SafeArrayGetDim(pvarBoundingRects->parray) != 1) {
                    return E_INVALIDARG;
                }
                LONG lower = 0;
                LONG upper = -1;
                SafeArrayGetLBound(pvarBoundingRects->parray, 1, &lower);
                SafeArrayGetUBound(pvarBoundingRects->parray, 1, &upper);
                const auto element = [&](LONG index) {
                    LONG value = 0;
                    // The upper bound is inclusive. An index beyond it gives 0, which fills up an
                    // incomplete last rectangle.
                    if (index <= upper) {
                        (void)SafeArrayGetElement(pvarBoundingRects->parray, &index, &value);
                    }
                    return value;
                };
                // Four values fill one RECT in its member order left, top, right, bottom. Bounds 0
                // to 7 give two rectangles; with 0 to 5 the second one is filled up with zeros,
                // and with 0 to 4 the single left-over value is ignored.
                for (LONG i = lower; i < upper; i += 4) {
                    rects.push_back(
                        RECT{element(i), element(i + 1), element(i + 2), element(i + 3)});
                }
            }
            // The caller's rectangles are read: its variant is emptied.
            VariantClear(pvarBoundingRects);
            const auto lock = ConnectionLock(*m_db);
            auto transform = NewTransform();
            std::vector<CorridorRecordRow> rows;
            if (!rects.empty()) {
                // The enclosing area starts from the first rectangle, because starting from zeros
                // would always pull the origin into it.
                RECT all = rects[0];
                for (const auto& r : rects) {
                    all.left = std::min(all.left, r.left);
                    all.bottom = std::min(all.bottom, r.bottom);
                    all.right = std::max(all.right, r.right);
                    all.top = std::max(all.top, r.top);
                }
                (void)ReadCorridorRecords(u"CorridorSearchExt", all, true, rows);
            }
            // The order by x lets each rectangle find its first record by binary search and stop
            // at the first x beyond its right edge.
            std::stable_sort(rows.begin(), rows.end(),
                             [](const auto& a, const auto& b) { return a.x < b.x; });
            VariantArray result(*pvarResult, static_cast<int32_t>(rects.size()), 0, -1, 0);
            for (size_t r = 0; r < rects.size(); ++r) {
                const RECT& rect = rects[r];
                const POINT centre{
                    static_cast<LONG>(
                        rect.left + std::llabs((static_cast<int64_t>(rect.right) - rect.left) / 2)),
                    static_cast<LONG>(
                        rect.bottom +
                        std::llabs((static_cast<int64_t>(rect.top) - rect.bottom) / 2))};
                std::vector<size_t> pick;
                auto it = std::lower_bound(rows.begin(), rows.end(), rect.left,
                                           [](const auto& row, LONG x) { return row.x < x; });
                for (; it != rows.end() && it->x <= rect.right; ++it) {
                    if (it->y >= rect.bottom && it->y <= rect.top) {
                        // A record in overlapping rectangles gets a new distance for each of them,
                        // which overwrites the last one. The table of this rectangle must
                        // therefore be stored before the next is worked on.
                        it->distance = DistanceOf(*transform, POINT{it->x, it->y}, centre);
                        pick.push_back(static_cast<size_t>(it - rows.begin()));
                    }
                }
                OwnedVariant one;
                StoreCorridorRows(one.Get(), rows, &pick);
                result.SetAt(one.Get(), static_cast<int32_t>(r));
            }
            return S_OK;
        },
        [&](const _com_error& e) {
            ReportModelError(e.Description(), u"CorridorSearchExt");
            ReportComError(AM_ERROR_TEXT(u"CorridorSearchExt", e.Description()));
        });
}

// Collects hits from growing squares until the wanted count is reached or the passes are used up,
// then sorts by distance and cuts the list. The sign of maxResults is a switch: a negative count
// also keeps records that tie with the last one. Returns S_FALSE with a table of no columns when
// there are no hits.
HRESULT CAMModel::NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) {
    if (vResult == nullptr) {
        return E_POINTER;
    }
    return ModelGuarded(
        u"NearestSearch", u"Unknown Error in NearestSearch",
        [&]() -> HRESULT {
            if (!m_db) {
                ReportComError(AM_ERROR_TEXT(u"NearestSearch", ResourceText(kMsgInternal)));
                return E_FAIL;
            }
            std::vector<uint32_t> restriction;
            bool restricted = false;
            // vResult is passed on as it came from the caller, so it must not be cleared before
            // this call.
            if (!GetVisibleObjects(restriction, restricted, vResult)) {
                VariantClear(vResult); // the caller's result: empty
                return S_OK;
            }
            VariantClear(vResult); // the caller's result, filled with the hits below
            const auto lock = ConnectionLock(*m_db);
            auto transform = NewTransform();
            // The value is widened first because the smallest 32-bit number has no positive
            // counterpart in 32 bits. Zero ends the loop below before its first query.
            const auto wanted = static_cast<size_t>(std::llabs(static_cast<int64_t>(maxResults)));
            struct Hit {
                int64_t key;
                int32_t distance;
            };
            std::vector<Hit> hits;
            std::vector<int64_t> seen;
            const auto xField = m_db->ReferenceColumn(msrefX, false);
            const auto yField = m_db->ReferenceColumn(msrefY, false);
            std::u16string statement;
            try {
                for (const int32_t r : kNearestPasses) {
                    // The count is tested only between passes, so a pass is read to its end and
                    // may bring more hits than wanted.
                    if (hits.size() >= wanted) {
                        break;
                    }
                    // A point near the ends of the coordinate range gets the part of its
                    // square that the range holds.
                    const auto edge = [](int64_t value) {
                        // With x = 2147483000 and r = 1000 the right edge 2147484000 is cut to
                        // 2147483647.
                        return static_cast<int32_t>(
                            std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
                    };
                    const int64_t x = referencePoint.x;
                    const int64_t y = referencePoint.y;
                    const GeoRect square{edge(x - r), edge(y + r), edge(x + r), edge(y - r)};
                    statement = BuildRectangleQuery(*m_db, square);
                    // Thrown so that missing references take the same reporting path as a failed
                    // query.
                    if (statement.empty()) {
                        throw _com_error(E_FAIL, u"Missing or wrong references");
                    }
                    auto recordset = OpenForReading(*m_db, statement, adUseClient);
                    while (!recordset->GetEOF()) {
                        const int64_t key = KeyOf(recordset->GetCollect(u"AUTOINC").Get());
                        const auto low = static_cast<uint32_t>(key & 0xFFFFFFFF);
                        // A larger square returns the records of the smaller ones again, so keys
                        // already taken are skipped. The restriction list holds 32-bit numbers and
                        // is compared with the low half of the key.
                        if (std::find(seen.begin(), seen.end(), key) == seen.end() &&
                            (!restricted || std::find(restriction.begin(), restriction.end(),
                                                      low) != restriction.end())) {
                            const POINT p{ToLong(recordset->GetCollect(xField).Get(), 0),
                                          ToLong(recordset->GetCollect(yField).Get(), 0)};
                            seen.push_back(key);
                            hits.push_back(Hit{key, DistanceOf(*transform, p, referencePoint)});
                        }
                        recordset->MoveNext();
                    }
                }
            } catch (const _com_error& e) {
                // After the report the search goes on with the hits gathered so far.
                ReportDatabaseError(u"NearestSearch", e.Source(), e.Error(), e.Description(),
                                    statement);
            }
            std::stable_sort(hits.begin(), hits.end(),
                             [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
            if (hits.size() > wanted) {
                size_t keep = wanted;
                // For maxResults = -2 and distances 5, 7, 7, 9 the third hit equals the second, so
                // keep grows to 3 and stops at 9. With maxResults = 2 only 5 and 7 remain.
                if (maxResults < 0 && wanted > 0) {
                    while (keep < hits.size() && hits[keep].distance == hits[wanted - 1].distance) {
                        ++keep;
                    }
                }
                hits.resize(keep);
            }
            VariantArray array(*vResult, 3, 0, static_cast<int32_t>(hits.size()), 0);
            for (size_t i = 0; i < hits.size(); ++i) {
                const auto c = static_cast<int32_t>(i);
                PutLong(array, static_cast<LONG>(hits[i].key >> 31), 0, c);
                PutLong(array, static_cast<LONG>(static_cast<uint32_t>(hits[i].key & 0xFFFFFFFF)),
                        1, c);
                PutLong(array, hits[i].distance, 2, c);
            }
            return hits.empty() ? S_FALSE : S_OK;
        },
        [&](const _com_error& e) {
            ReportModelError(e.Description(), u"NearestSearch");
            ReportComError(AM_ERROR_TEXT(u"NearestSearch", e.Description()));
        });
}

// Returns the IDs of the records whose flags match a pattern. The high 16 bits of lGeoFlags choose
// the bits to look at, the low 16 bits give the values they must have. The caller's variant is
// emptied at the start, so it holds no old content after a failure.
HRESULT CAMModel::GetSubset(LONG lGeoFlags, VARIANT* pvarAMIDs) {
    if (pvarAMIDs == nullptr) {
        return E_POINTER;
    }
    VariantClear(pvarAMIDs); // the caller's variant, filled with the IDs found
    const auto report = [](const std::u16string& text) {
        kernel::ReportComError(ExtBSTR(text.c_str()), IID_IAMGeocoder, kAMLogChannel);
    };
    const auto unknown = [&] { report(AM_ERROR_TEXT(u"GetSubset", ResourceText(kMsgUnknown))); };
    return AMGuarded(unknown, [&]() -> HRESULT {
        if (!m_db) {
            report(AM_ERROR_TEXT(u"GetSubset", ResourceText(kMsgInternal)));
            return E_FAIL;
        }
        const auto lock = ConnectionLock(*m_db);
        const auto idField = m_db->ReferenceColumn(msrefID, false);
        if (idField.empty()) {
            report(AM_ERROR_TEXT(u"GetSubset", ResourceText(kMsgReferencesInvalid)));
            return E_FAIL;
        }
        // The flags column has a default name, while a missing ID column ends the call above, as
        // there would be nothing to return.
        auto gField = m_db->ReferenceColumn(msrefGeoflags, false);
        if (gField.empty()) {
            gField = u"GEOFLAGS";
        }
        // Made unsigned so that the shift brings in zeros even when the top bit is set.
        const auto flags = static_cast<uint32_t>(lGeoFlags);
        // For 0x00030001 the mask is 3 and the value 1: a record with flags 5 matches, since 5 & 3
        // is 1, and one with flags 6 does not, since 6 & 3 is 2. Mask and value 0 match every
        // record.
        const uint32_t mask = flags >> 16U;
        const uint32_t value = flags & 0xFFFFU;
        const auto statement = m_db->BuildGeoflagQuery(flags);
        std::vector<std::shared_ptr<ado::OwnedVariant>> ids;
        try {
            auto recordset = OpenForReading(*m_db, statement, adUseServer);
            while (!recordset->GetEOF()) {
                const auto g =
                    static_cast<uint32_t>(ToLong(recordset->GetCollect(gField).Get(), 0));
                // Testing the bits here keeps the result independent of how closely the query
                // filters.
                if ((g & mask) == value) {
                    ids.push_back(IdValue(recordset->GetCollect(idField).Get()));
                }
                recordset->MoveNext();
            }
        } catch (const _com_error& e) {
            report(AM_ERROR_TEXT(u"GetSubset", ComErrorText(e.Error(), e.Description())));
            return E_FAIL;
        }
        auto array = VariantArray::CreateArray(*pvarAMIDs, static_cast<int32_t>(ids.size()));
        // An array without data is a failure only when there are IDs to store; no match is a
        // normal result.
        if (!array || (!array->HasData() && !ids.empty())) {
            report(AM_ERROR_TEXT(u"GetSubset", ResourceText(309)));
            return E_OUTOFMEMORY;
        }
        for (size_t i = 0; i < ids.size(); ++i) {
            array->SetAt(ids[i]->Get(), static_cast<int32_t>(i));
        }
        return S_OK;
    });
}

// Looks up the record numbers for an array of IDs and returns them in a new handle set. All IDs
// are converted first and then queried list by list, and the first failure ends the run. An ID
// without a record adds no handle, and the handles follow the order of the database, not that of
// the input.
HRESULT CAMModel::get_InternalIDs(VARIANT* pvarExternalIDs, IHandleSet2** pInternalIDs) {
    if (pvarExternalIDs == nullptr || pInternalIDs == nullptr) {
        return E_POINTER;
    }
    if (pvarExternalIDs->vt == VT_EMPTY || pvarExternalIDs->vt == VT_NULL) {
        return S_OK;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            ReportComError(AM_ERROR_TEXT(u"get_InternalIDs", ResourceText(kMsgInternal)));
            return E_FAIL;
        }
        if ((pvarExternalIDs->vt & VT_ARRAY) == 0 || pvarExternalIDs->parray == nullptr ||
            SafeArrayGetDim(pvarExternalIDs->parray) != 1) {
            return E_INVALIDARG;
        }
        const auto lock = ConnectionLock(*m_db);
        // Every ID is bound as a parameter of the ID column's type, one "?" each; an ID that
        // does not convert is refused before any statement runs.
        std::vector<std::vector<BoundRecordId>> lists;
        {
            // Only the header is copied, so the array is still the caller's and copy must not be
            // cleared. The block ends the wrapper before the caller's variant is emptied below.
            VARIANT copy = *pvarExternalIDs;
            const VariantArray array(copy);
            const int32_t count = array.Rows();
            for (int32_t i = 0; i < count; ++i) {
                const VARIANT element = array.GetAt(array.RowLowerBound() + i, 0);
                if (ToText(element, u"").empty()) {
                    continue;
                }
                auto bound = m_db->BindRecordId(element);
                if (!bound) {
                    ReportComError(AM_ERROR_TEXT(u"get_InternalIDs", ResourceText(kMsgIdType)));
                    return E_INVALIDARG;
                }
                // Positions 0 to 19999 go to list 0 and position 20000 starts list 1. Skipped
                // elements still count, so a list can stay short or even empty, which the query
                // loop allows for.
                const auto list = static_cast<size_t>(i) / kIdsPerList;
                if (lists.size() <= list) {
                    lists.resize(list + 1);
                }
                lists[list].push_back(std::move(*bound));
            }
        }
        ComPtr<IHandleSet2> set;
        HRESULT hr = CoCreateInstance(CLSID_HandleSet, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IHandleSet2, set.PutVoid());
        if (FAILED(hr) || !set) {
            return FAILED(hr) ? hr : E_NOINTERFACE;
        }
        (void)set->put_Sorted(0);
        (void)set->put_AllowDuplicates(1);
        const auto key = m_db->QuoteName(u"AUTOINC", true).value_or(u"AUTOINC");
        const auto id = m_db->ReferenceColumn(msrefID, true);
        hr = S_OK;
        for (const auto& list : lists) {
            if (list.empty()) {
                continue;
            }
            // Three IDs give "?, ?, ?". The number of markers must equal the number of parameters
            // appended below.
            std::u16string markers;
            for (size_t i = 0; i < list.size(); ++i) {
                markers += i == 0 ? u"?" : u", ?";
            }
            std::u16string statement = u"SELECT " + key;
            statement += u" FROM ";
            statement += m_db->TableName(gtINDEX);
            statement += u" WHERE ";
            statement += id;
            statement += u" IN ( ";
            statement += markers;
            statement += u" )";
            try {
                auto connection = m_db->GetConnection();
                if (!connection) {
                    throw _com_error(adErrInvalidConnection, m_db->GetLastErrorText());
                }
                auto command = CreateAdoObject<_Command>(CLSID_Command);
                command->PutRefActiveConnection(connection.Get());
                command->PutCommandText(statement);
                for (const auto& bound : list) {
                    // Markers have no names, so the parameters are matched by the order in which
                    // they are appended.
                    auto parameter = command->CreateParameter(u"", bound.type, adParamInput,
                                                              bound.size, bound.value.Get());
                    command->GetParameters()->Append(parameter.Get());
                }
                auto recordset = command->Execute(nullptr, nullptr, adCmdText);
                while (recordset && !recordset->GetEOF()) {
                    hr = set->AddHandle(ToLong(recordset->GetCollect(u"AUTOINC").Get(), 0));
                    // This leaves only the reading loop; the test after the try block then stops
                    // the remaining lists.
                    if (FAILED(hr)) {
                        break;
                    }
                    recordset->MoveNext();
                }
            } catch (const _com_error& e) {
                ReportDatabaseError(u"get_InternalIDs", e.Source(), e.Error(), e.Description(),
                                    statement);
                hr = E_FAIL;
            }
            if (FAILED(hr)) {
                break;
            }
        }
        // Detach passes the set's reference on without releasing it, so from here the caller has
        // to release it.
        VariantClear(pvarExternalIDs); // the caller's IDs are read: its variant is emptied
        *pInternalIDs = set.Detach();
        return hr;
    });
}

} // namespace addressmonitor
