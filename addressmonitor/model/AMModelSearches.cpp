// The address monitor model's geometric searches: the points inside a polygon or an ellipse,
// optionally limited to the objects a view shows, and the rectangle around a set of records.
#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/model/AMModel.h"
#include "common/variant/VariantArray.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace addressmonitor {

namespace {

// Shape searches run in two stages: a rectangle query narrows the records in the database, then a
// point-in-polygon test decides on each returned row. An ellipse is first turned into a polygon,
// so both shapes share one search routine. The caller's result variant works in both directions:
// it may bring in a list of visible objects, which must be read before the variant is cleared and
// refilled with the found IDs. The bounding rectangle works separately, either by SQL aggregates
// over the whole table or by widening a rectangle row by row. Statements run under the
// connection's use lock.
#define AM_ERROR_TEXT(method, message) ErrorText(__FILE__, __LINE__, method, message)

// Fallback for a coordinate field that yields no number; GetMinimalBoundingRect also uses it to
// leave such rows out.
constexpr int32_t kNoCoordinate = -1;
constexpr int32_t kMsgInternal = 319;

std::unique_lock<std::recursive_mutex> ConnectionLock(GeoIndexDB& db) {
    auto* connection = db.SharedConnection();
    return connection != nullptr ? std::unique_lock(connection->UseLock())
                                 : std::unique_lock<std::recursive_mutex>();
}

// A field's value as a 64-bit integer; fallback for null or a text that is no number.
int64_t ToInt64(const VARIANT& value, int64_t fallback) {
    switch (value.vt) {
    case VT_I8:
        return value.llVal;
    case VT_I4:
        return value.lVal;
    case VT_EMPTY:
    case VT_NULL:
        return fallback;
    default:
        break;
    }
    // The converted variant holds a plain VT_I8, which owns no memory, so it needs no
    // VariantClear.
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_I8))) {
        return fallback;
    }
    return converted.llVal;
}

// Callers take the ConnectionLock first and keep it while they walk the rows. Failures, a missing
// connection included, arrive as _com_error, so the call belongs inside a try block that catches
// it.
ComPtr<_Recordset> OpenReadOnly(GeoIndexDB& db, const std::u16string& statement) {
    auto connection = db.GetConnection();
    if (!connection) {
        throw _com_error(adErrInvalidConnection, db.GetLastErrorText());
    }
    auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
    recordset->PutCursorLocation(adUseClient);
    recordset->Open(statement, connection.Get(), adOpenForwardOnly, adLockReadOnly, adCmdText);
    return recordset;
}

} // namespace

// The 2 x n result of record IDs: row 0 the high, row 1 the low 32 bits.
void StoreResultIds(VARIANT& out, const std::vector<int64_t>& ids) {
    VariantArray array(out, 2, 0, static_cast<int32_t>(ids.size()), 0);
    for (size_t i = 0; i < ids.size(); ++i) {
        VARIANT value;
        value.vt = VT_I4;
        // Shifting as unsigned keeps the bit pattern of negative IDs. The ID 4294967298 (2 to the
        // power of 32, plus 2) is stored as high 1 and low 2; a low half of 2147483648 or more
        // appears as a negative LONG, so a reader has to join the halves as unsigned bits.
        value.lVal = static_cast<LONG>(static_cast<uint64_t>(ids[i]) >> 32U);
        array.SetAt(value, 0, static_cast<int32_t>(i));
        value.lVal = static_cast<LONG>(static_cast<uint32_t>(ids[i] & 0xFFFFFFFF));
        array.SetAt(value, 1, static_cast<int32_t>(i));
    }
}

__extension__ using Int128 = __int128;

// Counts how many edges a ray from the point towards larger X crosses; an odd number means inside.
// The polygon closes itself, because j starts at the last point and pairs it with the first. For
// the square 0,0 - 0,10 - 10,10 - 10,0 and the point 5,5, the left edge crosses at 0 and does not
// count, the right edge crosses at 10 and does, so the point is inside.
bool PointInPolygon(const POINT* points, LONG count, int64_t px, int64_t py) {
    bool inside = false;
    if (count <= 0 || points == nullptr) {
        return false;
    }
    for (LONG i = 0, j = count - 1; i < count; j = i++) {
        const int64_t xi = points[i].x;
        const int64_t yi = points[i].y;
        const int64_t xj = points[j].x;
        const int64_t yj = points[j].y;
        // The lower end of an edge belongs to it and the upper end does not, so a ray through a
        // shared corner is not counted twice. Horizontal edges fail both conditions, which also
        // keeps the division below away from zero.
        if ((yi <= py && py < yj) || (yj <= py && py < yi)) {
            // The product of two 33-bit differences needs more than 64 bits for a polygon
            // that spans the coordinate range (a host's "everything" polygon).
            const auto xc =
                static_cast<Int128>(xi) + static_cast<Int128>(xj - xi) * (py - yi) / (yj - yi);
            // The strict comparison puts points on a left edge inside and points on a right edge
            // outside: in a square from 0 to 10, X = 0 counts and X = 10 does not.
            if (px < xc) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// Reads the optional list of visible objects out of the variant that later receives the result.
// The variable used tells whether an array was passed, and without one the search is not limited.
// The return value is false when the array was read but held no entry, and callers then finish
// with an empty result and run no query.
bool CAMModel::GetVisibleObjects(std::vector<uint32_t>& list, bool& used, VARIANT* vResult) {
    bool result = true;
    used = vResult != nullptr && (vResult->vt & VT_ARRAY) != 0;
    try {
        if (used) {
            if (vResult->vt != (VT_ARRAY | VT_VARIANT) || vResult->parray == nullptr) {
                throw std::runtime_error("not an array of variants");
            }
            // The wrapper lives only in this block, so it is gone before VariantClear releases the
            // array.
            const VariantArray array(*vResult);
            if (array.Columns() >= 0) {
                for (int32_t j = 0; j < array.Columns(); ++j) {
                    // The second row holds the low 32 bits of the IDs, the same layout
                    // StoreResultIds writes, so the result of one search can serve as the visible
                    // list of the next.
                    const VARIANT value =
                        array.GetAt(array.RowLowerBound() + 1, array.ColumnLowerBound() + j);
                    list.push_back(static_cast<uint32_t>(ToInt64(value, 0)));
                }
            }
            result = !list.empty();
        }
        if (vResult != nullptr) {
            VariantClear(vResult); // the caller's visible list is read: its variant is emptied
        }
    } catch (...) {
        ReportModelError(u"Unknown error in GetVisibleObjects", u"GetVisibleObjects");
    }
    return result;
}

// Expects m_db to be set and the visible list to have been read from vResult already, because
// vResult is cleared here. A null visible pointer means no limit, whereas an empty list would
// match no record.
HRESULT CAMModel::RunShapeSearch(const std::u16string& method, const GeoRect& rect,
                                 const POINT* polygon, LONG count, VARIANT* vResult,
                                 const std::vector<uint32_t>* visible) {
    std::vector<int64_t> ids;
    std::u16string statement;
    HRESULT result = S_OK;
    {
        const auto lock = ConnectionLock(*m_db);
        try {
            // The rectangle is only a coarse filter that keeps the row count small; it has to
            // enclose the polygon, or matching records would never reach the exact test.
            statement = BuildRectangleQuery(*m_db, rect);
            if (statement.empty()) {
                // An empty statement is raised as a _com_error so that it is reported by the same
                // handler as a failed query.
                throw _com_error(E_FAIL, u"Missing or wrong references");
            }
            auto recordset = OpenReadOnly(*m_db, statement);
            const auto xField = m_db->ReferenceColumn(msrefX, false);
            const auto yField = m_db->ReferenceColumn(msrefY, false);
            while (!recordset->GetEOF()) {
                const int64_t id = ToInt64(recordset->GetCollect(u"AUTOINC").Get(), 0);
                // Visible objects are compared by the low half of the ID only, matching what
                // GetVisibleObjects collects.
                const auto low = static_cast<uint32_t>(id & 0xFFFFFFFF);
                if (visible == nullptr ||
                    std::find(visible->begin(), visible->end(), low) != visible->end()) {
                    const int32_t x = ToLong(recordset->GetCollect(xField).Get(), kNoCoordinate);
                    const int32_t y = ToLong(recordset->GetCollect(yField).Get(), kNoCoordinate);
                    if (PointInPolygon(polygon, count, x, y)) {
                        ids.push_back(id);
                    }
                }
                recordset->MoveNext();
            }
        } catch (const _com_error& e) {
            ReportDatabaseError(method, e.Source(), e.Error(), e.Description(), statement);
            // A database error is reported but does not become a failure code. The ellipse search
            // returns at once with an empty variant, while the polygon search goes on to store the
            // IDs collected so far.
            if (method == u"EllipseSearch") {
                ReportComError(AM_ERROR_TEXT(method, ComErrorText(e.Error(), e.Description())));
                VariantClear(vResult); // the caller's result: empty
                return S_OK;
            }
            result = S_OK;
        }
    }
    VariantClear(vResult); // the caller's result, filled with the IDs below
    StoreResultIds(*vResult, ids);
    return result;
}

// Zero points are allowed, even with a null pointer, and no record lies inside such a polygon. A
// negative count, or a null pointer with a positive count, is refused with E_INVALIDARG before the
// variant is touched.
HRESULT CAMModel::PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) {
    if (vResult == nullptr || (polyPoints == nullptr && numPoints > 0) || numPoints < 0) {
        return vResult == nullptr ? E_POINTER : E_INVALIDARG;
    }
    return ModelGuarded(u"PolygonSearch", u"Unknown error in PolygonSearch", [&]() -> HRESULT {
        if (!m_db) {
            ReportComError(AM_ERROR_TEXT(u"PolygonSearch", ResourceText(kMsgInternal)));
            return E_FAIL;
        }
        std::vector<uint32_t> visible;
        bool used = false;
        if (!GetVisibleObjects(visible, used, vResult)) {
            VariantClear(vResult); // the caller's result: empty
            return S_OK;
        }
        // Starts inside out, so the first point sets all four sides. The points 10,20 and 30,5
        // give left 10, right 30, bottom 5 and top 20; Y grows upwards, so top is the maximum.
        GeoRect rect{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
        for (LONG i = 0; i < numPoints; ++i) {
            rect.left = std::min<int32_t>(rect.left, polyPoints[i].x);
            rect.right = std::max<int32_t>(rect.right, polyPoints[i].x);
            rect.bottom = std::min<int32_t>(rect.bottom, polyPoints[i].y);
            rect.top = std::max<int32_t>(rect.top, polyPoints[i].y);
        }
        return RunShapeSearch(u"PolygonSearch", rect, polyPoints, numPoints, vResult,
                              used ? &visible : nullptr);
    });
}

// Approximates the ellipse inscribed in the rectangle by a polygon and searches that. Missing
// references give E_FAIL, but errors during the search itself are reported and end in S_OK with an
// empty result.
HRESULT CAMModel::EllipseSearch(RECT boundingRect, VARIANT* vResult) {
    if (vResult == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            ReportComError(AM_ERROR_TEXT(u"EllipseSearch", ResourceText(kMsgInternal)));
            return E_FAIL;
        }
        if (m_db->ReferenceColumn(msrefID, false).empty()) {
            ReportModelError(u"Missing or wrong references", u"EllipseSearch");
            ReportComError(AM_ERROR_TEXT(u"EllipseSearch", ResourceText(kMsgReferencesInvalid)));
            return E_FAIL;
        }
        std::vector<uint32_t> visible;
        bool used = false;
        if (!GetVisibleObjects(visible, used, vResult)) {
            VariantClear(vResult); // the caller's result: empty
            return S_OK;
        }
        try {
            const int64_t left = boundingRect.left;
            const int64_t bottom = boundingRect.bottom;
            // The subtraction is done in 64 bits because the width of a rectangle across the whole
            // coordinate range does not fit in 32. Half axes are whole numbers: left 0 and right
            // 101 give a = 50 and a centre at X = 50.
            const int64_t a = std::llabs((static_cast<int64_t>(boundingRect.right) - left) / 2);
            const int64_t b = std::llabs((static_cast<int64_t>(boundingRect.top) - bottom) / 2);
            const double cx = static_cast<double>(left + a);
            const double cy = static_cast<double>(bottom + b);
            // Twenty-nine steps make a full turn, so k = 30 falls on the angle of k = 1 again and
            // the shape has 29 distinct corners. These lie on the ellipse, apart from the
            // truncation to whole coordinates, so a point in the thin strip between a side and the
            // true curve is not found.
            constexpr double kStep = 2.0 * 3.14159265358979323846 / 29.0;
            std::vector<POINT> polygon(31);
            for (int k = 1; k <= 30; ++k) {
                polygon[k - 1] =
                    POINT{static_cast<LONG>(
                              std::trunc(std::cos(k * kStep) * static_cast<double>(a) + cx)),
                          static_cast<LONG>(
                              std::trunc(std::sin(k * kStep) * static_cast<double>(b) + cy))};
            }
            polygon[30] = polygon[0];
            // The query uses the caller's rectangle as given rather than one computed from the
            // corners.
            const GeoRect rect{boundingRect.left, boundingRect.top, boundingRect.right,
                               boundingRect.bottom};
            return RunShapeSearch(u"EllipseSearch", rect, polygon.data(),
                                  static_cast<LONG>(polygon.size()), vResult,
                                  used ? &visible : nullptr);
        } catch (...) {
            ReportModelError(u"Unknown error in EllipseSearch", u"EllipseSearch");
            VariantClear(vResult); // the caller's result: empty
            return S_OK;
        }
    });
}

// An empty or null variant asks for the rectangle around the whole table; otherwise a
// two-dimensional array of variants with IDs is required, and anything else gives E_INVALIDARG.
HRESULT CAMModel::GetMinimalBoundingRect(VARIANT objectIDs, RECT* boundingRect) {
    if (boundingRect == nullptr) {
        return E_POINTER;
    }
    std::u16string statement;
    return ModelGuarded(
        u"GetMinimalBoundingRect", u"Unknown error in GetMinimalBoundingRect", [&]() -> HRESULT {
            if (!m_db) {
                ReportComError(
                    AM_ERROR_TEXT(u"GetMinimalBoundingRect", ResourceText(kMsgInternal)));
                return E_FAIL;
            }
            const bool all = objectIDs.vt == VT_EMPTY || objectIDs.vt == VT_NULL;
            const bool list = objectIDs.vt == (VT_ARRAY | VT_VARIANT) &&
                              objectIDs.parray != nullptr && SafeArrayGetDim(objectIDs.parray) == 2;
            if (!all && !list) {
                return E_INVALIDARG;
            }
            const auto lock = ConnectionLock(*m_db);
            const auto x = m_db->ReferenceColumn(msrefX, true);
            const auto y = m_db->ReferenceColumn(msrefY, true);
            const auto xField = m_db->ReferenceColumn(msrefX, false);
            const auto yField = m_db->ReferenceColumn(msrefY, false);
            const auto key = m_db->QuoteName(u"AUTOINC", true).value_or(u"AUTOINC");
            const auto table = m_db->TableName(gtINDEX);
            if (x.empty() || y.empty()) {
                ReportModelError(u"Missing or wrong references", u"GetMinimalBoundingRect");
                return E_FAIL;
            }
            try {
                if (all) {
                    // The order of the aggregates is that of the RECT members: left, top, right,
                    // bottom. Changing one means changing the other, since the values are passed
                    // on by index.
                    statement = u"SELECT MIN(" + x + u"), MAX(" + y + u"), MAX(" + x + u"), MIN(" +
                                y + u") FROM " + table;
                    auto recordset = OpenReadOnly(*m_db, statement);
                    auto fields = recordset->GetFields();
                    LONG values[4] = {};
                    for (LONG i = 0; i < 4; ++i) {
                        const VARIANT value = fields->GetItem(i)->GetValue().Get();
                        // Aggregates over a table without rows, or with null coordinates only,
                        // return one row of nulls, so this is where missing coordinates show up.
                        if (value.vt == VT_EMPTY || value.vt == VT_NULL || recordset->GetEOF()) {
                            ReportModelError(u"No Coordinates found!", u"GetMinimalBoundingRect");
                            return E_FAIL;
                        }
                        values[i] = ToLong(value, 0);
                    }
                    *boundingRect = RECT{values[0], values[1], values[2], values[3]};
                    return S_OK;
                }
                // When no listed record contributes a coordinate, this inside-out rectangle is
                // returned with S_OK; left greater than right tells the caller that nothing was
                // found.
                RECT rect{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
                const VariantArray array(objectIDs);
                std::u16string ids;
                for (int32_t j = 0; j < array.Columns(); ++j) {
                    // Only the second row, the low half of each ID, is used. The IDs 7 and 12
                    // become the text "7,12" for the IN list.
                    const VARIANT value =
                        array.GetAt(array.RowLowerBound() + 1, array.ColumnLowerBound() + j);
                    if (!ids.empty()) {
                        ids += u",";
                    }
                    // Decimal text of a number: nothing of the caller's text enters the statement.
                    ids += DecimalText(ToLong(value, 0));
                }
                // An empty IN list is not valid SQL, so no statement is run for an empty array.
                if (!ids.empty()) {
                    statement = u"SELECT " + x + u"," + y + u" FROM " + table + u" WHERE " + key +
                                u" IN (" + ids + u")";
                    auto recordset = OpenReadOnly(*m_db, statement);
                    while (!recordset->GetEOF()) {
                        const int32_t px =
                            ToLong(recordset->GetCollect(xField).Get(), kNoCoordinate);
                        const int32_t py =
                            ToLong(recordset->GetCollect(yField).Get(), kNoCoordinate);
                        // A row counts only when both coordinates are present; one without X must
                        // not widen the rectangle by its Y. A stored -1 is treated as missing too.
                        if (px != kNoCoordinate && py != kNoCoordinate) {
                            rect.left = std::min<LONG>(rect.left, px);
                            rect.right = std::max<LONG>(rect.right, px);
                            rect.bottom = std::min<LONG>(rect.bottom, py);
                            rect.top = std::max<LONG>(rect.top, py);
                        }
                        recordset->MoveNext();
                    }
                }
                *boundingRect = rect;
                return S_OK;
            } catch (const _com_error& e) {
                return StatementFailure(u"GetMinimalBoundingRect", e, statement, true);
            }
        });
}

} // namespace addressmonitor
