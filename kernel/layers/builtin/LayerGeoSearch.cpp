/*
 * Answers a layer's geographic searches and single-object lookups by formatting query texts,
 * opening the layer's recordset with them and turning the rows into variants. Shapes that the
 * query language can express go through DirectQuery; for the others the candidates of the bounding
 * rectangle pass a keep test, and BuildIdTable writes the ids of those that remain. Points go
 * through ConvertPoints before a query is formatted from them. The recordset is opened only
 * through RecordsetOpenScope, so it is closed again on every path. The dispatch functions at the
 * end unpack variants and call the same searches.
 */
#include "kernel/layers/builtin/LayerGeoSearch.h"

#include "common/bstr/ExtBSTR.h"
#include "common/coord/Point.h"
#include "common/coord/PointArray.h"
#include "common/coord/PointsFromVariant.h"
#include "common/coord/Segment.h"
#include "common/variant/VariantArray.h"
#include "kernel/layers/builtin/StreetRecord.h"
#include "kernel/layers/builtin/TownRecord.h"
#include "platform/com/Dispatch.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/SafeArray.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace builtinlayers {

namespace {

constexpr DISPID kDispatchPolygonSearch = 1;
constexpr DISPID kDispatchIntersectionSearch = 2;

// InvokeLayerGeoSearch accepts exactly these ids, so a name added here also needs a branch there.
const DispatchName kDispatchNames[] = {
    {u"PolygonSearch", kDispatchPolygonSearch},
    {u"IntersectionSearch", kDispatchIntersectionSearch},
};

constexpr int32_t kStreetRadius = 30;
constexpr int32_t kTownRadius = 1000;
// Tolerances of a reference point beside a vertical or a horizontal cut segment.
constexpr int32_t kVerticalTolerance = 1000;
constexpr int32_t kHorizontalTolerance = 100000;
constexpr double kSlopeTolerance = 0.3;

// The placeholders are filled by position: both category bounds, left, top, right, bottom, then
// the map level. A new order has to be made in the Format calls as well.
const char16_t kRectangleQuery[] = u"SELECT IDHIGH, IDLOW WHERE CATEGORY IN (%d,%d) AND RECTANGLE "
                                   u"IS (%d,%d,%d,%d) AND MAPLEVEL IS %d;";
const char16_t kEllipseQuery[] = u"SELECT IDHIGH, IDLOW WHERE CATEGORY IN (%d,%d) AND ELLIPSE IS "
                                 u"(%d,%d,%d,%d) AND MAPLEVEL IS %d;";
// The column order is a contract: FilterCandidates reads POINTS and REFERENCEPOINT as the third
// and fourth field, BuildIdTable the two id halves as the first and second.
const char16_t kCandidateQuery[] =
    u"SELECT IDHIGH, IDLOW, POINTS, REFERENCEPOINT WHERE CATEGORY IN (%d,%d) AND RECTANGLE IS "
    u"(%d,%d,%d,%d) AND MAPLEVEL IS %d;";
// NearestSearch expects the rows of this query as packed byte blocks, which ReadBlock takes apart,
// and not as a table of fields.
const char16_t kNearestQuery[] =
    u"SELECT * WHERE CATEGORY IN (%d,%d) AND POINT IS (%d,%d) RADIUS IS %d NUMELEMENTS IN "
    u"(%d,%d) SEARCHLIMIT IS (%d,%d,%d,%d) AND MAPLEVEL IS %d;";

// COM takes an optional argument as left out when it is a VT_ERROR holding DISP_E_PARAMNOTFOUND;
// an empty variant would count as a value.
VARIANT Missing() noexcept {
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    return missing;
}

// Opens a recordset with a query text for the length of one search and closes it afterwards.
// Whether the open succeeded is not looked at: a refused query leaves the recordset closed,
// and reading it reports the failure.
class RecordsetOpenScope {
public:
    RecordsetOpenScope(IGeoRecordset& recordset, const ExtBSTR& query) : m_recordset(recordset) {
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_BSTR;
        // The string is lent: query keeps ownership, and so the variant is not cleared.
        source.bstrVal = query.Get();
        (void)m_recordset.Open(source, Missing(), -1, -1, -1);
    }
    ~RecordsetOpenScope() { (void)m_recordset.Close(); }
    RecordsetOpenScope(const RecordsetOpenScope&) = delete;
    RecordsetOpenScope& operator=(const RecordsetOpenScope&) = delete;

private:
    IGeoRecordset& m_recordset;
};

// Every edge of the quadrilateral, the closing one included, is horizontal or vertical.
bool AxisParallel(std::span<const POINT> p) noexcept {
    for (size_t i = 0; i < 4; ++i) {
        const POINT& a = p[i];
        // The index wraps so that the fourth edge runs from p[3] back to p[0]. The caller must
        // supply at least four points.
        const POINT& b = p[(i + 1) % 4];
        if (a.x != b.x && a.y != b.y) {
            return false;
        }
    }
    return true;
}

GeoRect BoundsOf(std::span<const POINT> points) noexcept {
    return CPointArray(points.data(), static_cast<int32_t>(points.size())).GetBoundingRect();
}

Point ToPoint(const POINT& p) noexcept {
    return Point{p.x, p.y};
}

// The complete (x, y) pairs of a VT_ARRAY | VT_I4 value; nothing for any other value.
std::vector<POINT> PairsOf(const VARIANT& value) {
    std::vector<POINT> points;
    if (value.vt != (VT_ARRAY | VT_I4) || value.parray == nullptr ||
        SafeArrayGetDim(value.parray) != 1) {
        return points;
    }
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(value.parray, 1, &lower);
    SafeArrayGetUBound(value.parray, 1, &upper);
    // Counted in 64 bits, since the span between two extreme bounds does not fit a LONG.
    const int64_t count = static_cast<int64_t>(upper) - lower + 1;
    void* data = nullptr;
    if (count < 2 || FAILED(SafeArrayAccessData(value.parray, &data))) {
        return points;
    }
    const auto* values = static_cast<const int32_t*>(data);
    points.reserve(static_cast<size_t>(count / 2));
    // Five values give two points; the fifth has no partner and is left out.
    for (int64_t i = 0; i + 1 < count; i += 2) {
        points.push_back(POINT{values[i], values[i + 1]});
    }
    SafeArrayUnaccessData(value.parray);
    return points;
}

// The shapes of the keep tests.
struct PolygonShape {
    CPointArray polygon;
};
struct CircleShape {
    POINT centre;
    int32_t radius;
};
struct CutLineShape {
    std::span<const POINT> line;
};

// One point inside is enough, whether the points are a polyline's or the lone reference point.
// With no points the answer is false and the candidate is dropped.
bool KeepInPolygon(const void* shape, std::span<const POINT> points, bool /*reference*/) {
    const auto& polygon = static_cast<const PolygonShape*>(shape)->polygon;
    for (const POINT& p : points) {
        if (PolygonContainsPoint(polygon, p.x, p.y)) {
            return true;
        }
    }
    return false;
}

bool KeepInCircle(const void* shape, std::span<const POINT> points, bool reference) {
    const auto& circle = *static_cast<const CircleShape*>(shape);
    // A reference call carries exactly one point, so front() is valid. Both branches compare with
    // <=, so a distance equal to the radius still counts.
    if (reference) {
        return ToPoint(circle.centre).DistanceTo(ToPoint(points.front())) <= circle.radius;
    }
    const CPointArray line(points.data(), static_cast<int32_t>(points.size()));
    return line.DistanceToPoint(circle.centre, false) <= circle.radius;
}

// A reference point counts for a cut segment A-B when A-P has the segment's slope (within the
// tolerance), or lies near the line of a vertical or horizontal segment. The segment's extent
// plays no part: the reference point of a town stands for an object without a polyline.
bool ReferenceBesideSegment(const POINT& a, const POINT& b, const POINT& p) {
    const double s1 = Segment(ToPoint(a), ToPoint(b)).Slope();
    const double s2 = Segment(ToPoint(a), ToPoint(p)).Slope();
    // Only the direction from A matters: slopes of 0.5 and 0.7 count as equal, 0.5 and 0.9 do not,
    // however far P lies beyond B.
    if (s1 - kSlopeTolerance <= s2 && s2 <= s1 + kSlopeTolerance) {
        return true;
    }
    if (a.x == b.x) {
        // Widened to 64 bits because adding or subtracting the tolerance can leave the int32 range
        // for coordinates near its ends.
        return static_cast<int64_t>(a.x) - kVerticalTolerance <= p.x &&
               p.x <= static_cast<int64_t>(a.x) + kVerticalTolerance;
    }
    if (a.y == b.y) {
        return static_cast<int64_t>(a.y) - kHorizontalTolerance <= p.y &&
               p.y <= static_cast<int64_t>(a.y) + kHorizontalTolerance;
    }
    return false;
}

bool KeepCut(const void* shape, std::span<const POINT> points, bool reference) {
    const auto line = static_cast<const CutLineShape*>(shape)->line;
    // Written as i + 1 < size() because the size is unsigned: size() - 1 would wrap to a huge
    // number for an empty line. The line is open, so no segment joins its last point to its first.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (reference) {
            if (ReferenceBesideSegment(line[i], line[i + 1], points.front())) {
                return true;
            }
            continue;
        }
        const Segment asked(ToPoint(line[i]), ToPoint(line[i + 1]));
        for (size_t j = 0; j + 1 < points.size(); ++j) {
            if (asked.Crosses(Segment(ToPoint(points[j]), ToPoint(points[j + 1])))) {
                return true;
            }
        }
    }
    return false;
}

// Reads the records of one packed block (a record count, then the records back to back) and
// appends {handle, distance} of each; answers the records read.
template <class Record, class Measure>
int32_t ReadBlock(const VARIANT& block, std::vector<std::pair<int64_t, int32_t>>& entries,
                  Measure measure) {
    // Only a one-dimensional array of single bytes is a packed block. Anything else counts as no
    // records, which ends the loop in NearestSearch.
    if ((block.vt & VT_ARRAY) == 0 || block.parray == nullptr ||
        SafeArrayGetDim(block.parray) != 1 || SafeArrayGetElemsize(block.parray) != 1) {
        return 0;
    }
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(block.parray, 1, &lower);
    SafeArrayGetUBound(block.parray, 1, &upper);
    const int64_t size = static_cast<int64_t>(upper) - lower + 1;
    void* data = nullptr;
    if (size < 4 || FAILED(SafeArrayAccessData(block.parray, &data))) {
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    int32_t count = 0;
    // Copied out with memcpy, since reading the byte buffer through an int32_t pointer would break
    // the aliasing rules.
    std::memcpy(&count, bytes, sizeof(count));
    int64_t position = 4;
    int32_t read = 0;
    Record record;
    for (; read < count && position < size; ++read) {
        const int32_t used =
            record.Deserialize(bytes + position, static_cast<int32_t>(size - position), 0);
        // The bytes used are the step to the next record. Without a positive step its start is
        // unknown, so reading stops; the entries added before stay and are counted.
        if (used <= 0) {
            break;
        }
        position += used;
        // The same record object is filled again on the next pass, so its handle and distance are
        // taken now.
        entries.emplace_back(record.GetID(), measure(record));
    }
    SafeArrayUnaccessData(block.parray);
    return read;
}

} // namespace

// The kind sets the radius of the nearest query and the lowest category that the shape and nearest
// queries ask for: 1 for streets, 0 for towns.
CLayerGeoSearchImpl::CLayerGeoSearchImpl(GeoSearchKind kind) noexcept
    : m_nearestRadius(kind == GeoSearchKind::Street ? kStreetRadius : kTownRadius),
      m_minCategory(kind == GeoSearchKind::Street ? 1 : 0), m_kind(kind) {}

// The widest rectangle int32 allows. Top is the larger y, the same orientation that
// GetMinimalBoundingRect uses when it takes the maximum for top and the minimum for bottom.
void CLayerGeoSearchImpl::GetSearchLimit(GeoRect* limit) {
    *limit = GeoRect{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN};
}

// Leaves the points as they are. With this form the corners built in EllipseSearch stay
// axis-parallel, so it uses the ellipse query and not the circle test.
void CLayerGeoSearchImpl::ConvertPoints(POINT* /*points*/, LONG* /*count*/) {}

// The rows reach vResult as GetRows delivers them, without passing BuildIdTable. Any success code
// becomes S_OK.
HRESULT CLayerGeoSearchImpl::DirectQuery(IGeoRecordset& recordset, const BSTR query,
                                         VARIANT* vResult) {
    const ExtBSTR text(query);
    const RecordsetOpenScope scope(recordset, text);
    const HRESULT hr = recordset.GetRows(-1, Missing(), Missing(), vResult);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CLayerGeoSearchImpl::PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) {
    if (vResult == nullptr) {
        return E_POINTER;
    }
    // No points with a null pointer are accepted; this is what an empty vector from
    // DispatchPolygonSearch may hand over.
    if (numPoints < 0 || (numPoints > 0 && polyPoints == nullptr)) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<IGeoRecordset> recordset;
        GetRecordset(recordset.ReleaseAndGetAddressOf());
        if (!recordset) {
            return E_FAIL;
        }
        LONG count = numPoints;
        // Converts in place: the caller's own array holds the converted points afterwards.
        ConvertPoints(polyPoints, &count);
        const std::span<const POINT> points(polyPoints, static_cast<size_t>(numPoints));
        // Tested after the conversion, because it is the converted shape that must fit the
        // RECTANGLE predicate. A rectangle turned by the conversion has slanted edges and takes
        // the filtered way below.
        if (numPoints == 4 && AxisParallel(points)) {
            const GeoRect r = BoundsOf(points);
            const ExtBSTR query =
                ExtBSTR::Format(kRectangleQuery, m_minCategory, int32_t{GetMaxCategory()}, r.left,
                                r.top, r.right, r.bottom, GetMapLevel());
            return DirectQuery(*recordset, query.Get(), vResult);
        }
        return FilteredPolygon(*recordset, points, vResult);
    });
}

// The shape travels through an untyped pointer, so shape type and keep function must be chosen
// together: KeepInPolygon casts back to PolygonShape. The shape is a local and is valid only until
// FilterCandidates returns.
HRESULT CLayerGeoSearchImpl::FilteredPolygon(IGeoRecordset& recordset,
                                             std::span<const POINT> polygon, VARIANT* vResult) {
    const PolygonShape shape{CPointArray(polygon.data(), static_cast<int32_t>(polygon.size()))};
    return FilterCandidates(recordset, BoundsOf(polygon), &KeepInPolygon, &shape, vResult);
}

HRESULT CLayerGeoSearchImpl::EllipseSearch(RECT boundingRect, VARIANT* vResult) {
    if (vResult == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<IGeoRecordset> recordset;
        GetRecordset(recordset.ReleaseAndGetAddressOf());
        if (!recordset) {
            return E_FAIL;
        }
        const RECT& b = boundingRect;
        // The corners run round the rectangle, so neighbours in the array share an edge.
        // AxisParallel compares neighbours and would refuse a diagonal order.
        POINT corners[4] = {
            {b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
        LONG count = 4;
        ConvertPoints(corners, &count);
        if (AxisParallel(corners)) {
            // The query language takes the rectangle from its upper left to its lower right
            // corner, whichever corners the caller named first.
            const GeoRect r = BoundsOf(corners);
            const ExtBSTR query =
                ExtBSTR::Format(kEllipseQuery, m_minCategory, int32_t{GetMaxCategory()}, r.left,
                                r.top, r.right, r.bottom, GetMapLevel());
            return DirectQuery(*recordset, query.Get(), vResult);
        }
        // A rotated view: the circle of the vertical half axis around the centre.
        const auto middle = [](int32_t a, int32_t c) {
            // The sum is formed in 64 bits, since two large coordinates of the same sign would
            // overflow an int32. The division drops the half: 10 and 21 give 15.
            return static_cast<int32_t>((static_cast<int64_t>(a) + c) / 2);
        };
        POINT centre{middle(b.left, b.right), middle(b.top, b.bottom)};
        POINT topMiddle{middle(b.left, b.right), b.top};
        LONG one = 1;
        ConvertPoints(&centre, &one);
        // The count is handed over by pointer and may have been changed, so it is set again before
        // the second call.
        one = 1;
        ConvertPoints(&topMiddle, &one);
        // Both points are converted before the distance is taken, so the radius is in converted
        // units like the bounds. A box with top 100 and bottom 0 has its centre at y 50; if the
        // conversion keeps lengths, the radius is 50.
        const CircleShape shape{centre, ToPoint(centre).DistanceTo(ToPoint(topMiddle))};
        return FilterCandidates(*recordset, BoundsOf(corners), &KeepInCircle, &shape, vResult);
    });
}

HRESULT CLayerGeoSearchImpl::IntersectionSearch(POINT* polyPoints, LONG numPoints,
                                                VARIANT* vResult) {
    // One point has no segment to cut with. This test comes before the pointer test, so a single
    // point with a null vResult answers E_INVALIDARG, not E_POINTER.
    if (numPoints == 1) {
        return E_INVALIDARG;
    }
    if (vResult == nullptr) {
        return E_POINTER;
    }
    if (numPoints < 0 || (numPoints > 0 && polyPoints == nullptr)) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<IGeoRecordset> recordset;
        GetRecordset(recordset.ReleaseAndGetAddressOf());
        if (!recordset) {
            return E_FAIL;
        }
        LONG count = numPoints;
        ConvertPoints(polyPoints, &count);
        const CutLineShape shape{
            std::span<const POINT>(polyPoints, static_cast<size_t>(numPoints))};
        return FilterCandidates(*recordset, BoundsOf(shape.line), &KeepCut, &shape, vResult);
    });
}

// Works in two steps: a coarse query by the bounding rectangle, then a test of each row against
// the exact shape. Rows are not removed from the candidate table; their indices are noted and
// BuildIdTable leaves them out.
HRESULT CLayerGeoSearchImpl::FilterCandidates(IGeoRecordset& recordset, const GeoRect& bounds,
                                              KeepTest keep, const void* shape, VARIANT* vResult) {
    const ExtBSTR query =
        ExtBSTR::Format(kCandidateQuery, m_minCategory, int32_t{GetMaxCategory()}, bounds.left,
                        bounds.top, bounds.right, bounds.bottom, GetMapLevel());
    OwnedVariant candidates;
    HRESULT hr = S_OK;
    {
        // The inner block closes the recordset before the rows are tested; candidates is declared
        // outside it so that the table outlives the scope.
        const RecordsetOpenScope scope(recordset, query);
        hr = recordset.GetRows(-1, Missing(), Missing(), &candidates.Get());
    }
    // A query that delivers no table ends in E_FAIL. A table whose rows are all dropped is
    // different: it gives S_OK with an empty result.
    if (FAILED(hr) || candidates.Get().vt == VT_EMPTY) {
        candidates = OwnedVariant();
        // The caller's value is replaced: the caller handed its old one over.
        VariantClear(vResult);
        return E_FAIL;
    }
    std::vector<int32_t> dropped;
    {
        const VariantArray table(candidates.Get());
        const int32_t field = table.RowLowerBound();
        const int32_t first = table.ColumnLowerBound();
        // Fields lie along the table's first index and records along the second, so a record's
        // number is a column index and Columns() is the number of records.
        for (int32_t row = first; row < first + std::max(table.Columns(), 0); ++row) {
            const VARIANT points = table.GetAt(field + 2, row);
            const VARIANT reference = table.GetAt(field + 3, row);
            bool kept = false;
            // The object's own geometry goes first, and the reference point is used only when
            // POINTS is empty. A row with neither is dropped.
            if (points.vt != VT_EMPTY) {
                const std::vector<POINT> pairs = PairsOf(points);
                try {
                    kept = keep(shape, pairs, false);
                } catch (...) {
                    // A row whose geometry cannot be tested stays.
                    kept = true;
                }
            } else if (reference.vt == VT_BSTR) {
                const POINT p = ParsePointText(reference.bstrVal);
                kept = keep(shape, std::span<const POINT>(&p, 1), true);
            }
            if (!kept) {
                // Rows are visited upwards, so the list is sorted, which BuildIdTable relies on.
                dropped.push_back(row);
            }
        }
    }
    // Built in a separate variant, so the caller's value is still in place should building the
    // table throw.
    OwnedVariant result;
    BuildIdTable(candidates.Get(), dropped, result.Get());
    // The caller's result is replaced: the caller handed its old value over.
    VariantClear(vResult);
    *vResult = result.Release();
    return S_OK;
}

// One iterator runs through dropped alongside the rows, so the list must be ascending and without
// repeats. With five rows from 0 and {1, 3} dropped, rows 0, 2 and 4 are written to 0, 1 and 2.
// The result is initialised, not cleared, so it must own nothing on entry.
void CLayerGeoSearchImpl::BuildIdTable(VARIANT& candidates, const std::vector<int32_t>& dropped,
                                       VARIANT& result) {
    VariantInit(&result);
    const VariantArray table(candidates);
    const int32_t rows = std::max(table.Columns(), 0);
    const auto kept = rows - static_cast<int32_t>(dropped.size());
    // With no record left the result stays VT_EMPTY; a table of zero records is not made.
    if (!table.HasData() || kept <= 0) {
        return;
    }
    const int32_t field = table.RowLowerBound();
    const int32_t first = table.ColumnLowerBound();
    VariantArray out(result, 3, field, kept, first);
    int32_t target = first;
    auto skip = dropped.begin();
    for (int32_t row = first; row < first + rows; ++row) {
        if (skip != dropped.end() && *skip == row) {
            ++skip;
            continue;
        }
        int32_t high = 0;
        int32_t low = 0;
        (void)table.GetLong(high, field, row);
        (void)table.GetLong(low, field + 1, row);
        VARIANT cell;
        VariantInit(&cell);
        cell.vt = VT_I4;
        cell.lVal = high;
        out.SetAt(cell, field, target);
        cell.lVal = low;
        out.SetAt(cell, field + 1, target);
        // The low half is written a second time as unsigned: -1 in the second field appears here
        // as 4294967295.
        cell.vt = VT_UI4;
        cell.ulVal = static_cast<uint32_t>(low);
        out.SetAt(cell, field + 2, target);
        ++target;
    }
}

// Field 0 is x and field 1 is y: "1200,3400" gives {1200, 3400}.
POINT CLayerGeoSearchImpl::ParsePointText(BSTR text) {
    const ExtBSTR point(text);
    return POINT{point.FieldAsLong(0, u',', 0), point.FieldAsLong(1, u',', 0)};
}

HRESULT CLayerGeoSearchImpl::NearestSearch(POINT referencePoint, LONG maxResults,
                                           VARIANT* vResult) {
    if (vResult == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<IGeoRecordset> recordset;
        GetRecordset(recordset.ReleaseAndGetAddressOf());
        if (!recordset) {
            return E_FAIL;
        }
        GeoRect limit{0, 0, 0, 0};
        GetSearchLimit(&limit);
        LONG one = 1;
        ConvertPoints(&referencePoint, &one);
        // maxResults goes in with its sign, as both the lower and the upper element count, because
        // NearestEngine takes a negative maximum as the wish to keep ties. Only the block size
        // below uses the absolute value: -5 fetches blocks of 5.
        const ExtBSTR query = ExtBSTR::Format(
            kNearestQuery, m_minCategory, int32_t{GetMaxCategory()}, referencePoint.x,
            referencePoint.y, m_nearestRadius, maxResults, maxResults, limit.left, limit.top,
            limit.right, limit.bottom, GetMapLevel());
        // |INT32_MIN| does not fit: the largest block stands for it.
        const LONG block = maxResults == INT32_MIN ? INT32_MAX : std::abs(maxResults);
        std::vector<std::pair<int64_t, int32_t>> entries;
        {
            const RecordsetOpenScope scope(*recordset, query);
            const Point from = ToPoint(referencePoint);
            VARIANT_BOOL eof = VARIANT_TRUE;
            // A failing get_EOF ends the loop just as the end of the rows does, so a recordset
            // that cannot be read simply adds no entries.
            while (SUCCEEDED(recordset->get_EOF(&eof)) && eof != VARIANT_TRUE) {
                OwnedVariant rows;
                int32_t read = 0;
                if (SUCCEEDED(recordset->GetRows(block, Missing(), Missing(), &rows.Get()))) {
                    // Nothing in the block is checked for its record type, so the type must follow
                    // the layer's kind. Both measures use the reference point after its
                    // conversion, and both are computed here from the record.
                    if (m_kind == GeoSearchKind::Street) {
                        read = ReadBlock<StreetRecord>(
                            rows.Get(), entries,
                            [&](const StreetRecord& r) { return r.DistanceTo(referencePoint); });
                    } else {
                        read = ReadBlock<TownRecord>(rows.Get(), entries, [&](const TownRecord& r) {
                            return Point{r.m_x, r.m_y}.DistanceTo(from);
                        });
                    }
                }
                rows = OwnedVariant();
                // A fetch that brings no record ends the search: asking again would bring
                // none either.
                if (read == 0) {
                    break;
                }
            }
        }
        const auto count = static_cast<int32_t>(entries.size());
        // Four fields per record: high half, low half, distance, low half as unsigned. The records
        // keep the order in which the recordset delivered them; nothing is sorted here.
        VariantArray table(*vResult, 4, 0, count, 0);
        for (int32_t row = 0; row < count; ++row) {
            const auto [handle, distance] = entries[static_cast<size_t>(row)];
            const auto low = static_cast<uint32_t>(static_cast<uint64_t>(handle));
            VARIANT cell;
            VariantInit(&cell);
            cell.vt = VT_I4;
            // Shifted as unsigned, so a negative handle brings no sign bits along. Handle
            // 4294967298 gives the high half 1 and the low half 2.
            cell.lVal = static_cast<int32_t>(static_cast<uint64_t>(handle) >> 32);
            table.SetAt(cell, 0, row);
            cell.lVal = static_cast<int32_t>(low);
            table.SetAt(cell, 1, row);
            cell.lVal = distance;
            table.SetAt(cell, 2, row);
            cell.vt = VT_UI4;
            cell.ulVal = low;
            table.SetAt(cell, 3, row);
        }
        // Without hits the table is still set up, with no records, and S_FALSE tells the caller
        // so.
        return count > 0 ? S_OK : S_FALSE;
    });
}

// Refused at this level; vResult is left untouched.
HRESULT CLayerGeoSearchImpl::TextSearch(LONG /*type*/, BSTR /*searchText*/, VARIANT* /*vResult*/) {
    return E_NOTIMPL;
}

// Reads the first cell of the first row for one object. The select text must end where the quoted
// id is to follow. The value is initialised without being cleared, so it must own nothing on
// entry; when the answer is true, the caller has to release it.
bool CLayerGeoSearchImpl::ObjectValue(IGeoRecordset& recordset, const char16_t* select, LONG idHigh,
                                      LONG idLow, VARIANT& value) {
    VariantInit(&value);
    // Both halves pass through uint32_t so that a negative low half does not spread its sign over
    // the high half: 1 and -1 give 8589934591.
    const int64_t id =
        static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(idHigh)) << 32) |
                             static_cast<uint32_t>(idLow));
    ExtBSTR query(select);
    query.Append(ExtBSTR::Format(u"\"%I64d\"", id));
    const RecordsetOpenScope scope(recordset, query);
    VARIANT_BOOL eof = VARIANT_TRUE;
    if (FAILED(recordset.get_EOF(&eof)) || eof == VARIANT_TRUE) {
        return false;
    }
    OwnedVariant rows;
    bool found = false;
    if (SUCCEEDED(recordset.GetRows(1, Missing(), Missing(), &rows.Get())) &&
        (rows.Get().vt & VT_VARIANT) != 0 && (rows.Get().vt & VT_ARRAY) != 0 &&
        rows.Get().parray != nullptr && SafeArrayGetDim(rows.Get().parray) == 2) {
        // The first cell is looked up by the lower bounds, since a safe array may start at any
        // index.
        LONG at[2] = {0, 0};
        SafeArrayGetLBound(rows.Get().parray, 1, &at[0]);
        SafeArrayGetLBound(rows.Get().parray, 2, &at[1]);
        // SafeArrayGetElement copies the element, so the value outlives both rows and the open
        // recordset.
        found = SUCCEEDED(SafeArrayGetElement(rows.Get().parray, at, &value));
        if (!found) {
            VariantInit(&value);
        }
    }
    return found;
}

namespace {

// The text of a value: a text as it is, any other value converted; the null text when it
// cannot be.
ExtBSTR TextOf(const VARIANT& value) {
    if (value.vt == VT_BSTR) {
        return ExtBSTR(value.bstrVal);
    }
    OwnedVariant text;
    if (FAILED(VariantChangeType(&text.Get(), &value, 0, VT_BSTR))) {
        return ExtBSTR();
    }
    ExtBSTR out(text.Get().bstrVal);
    return out;
}

} // namespace

// An object that is not found, or a value without a text, is no error: the answer is S_OK with a
// null description. The mode has no influence.
HRESULT CLayerGeoSearchImpl::GetDescription(LONG idHigh, LONG idLow, LONG /*mode*/,
                                            BSTR* description) {
    if (description == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<IGeoRecordset> recordset;
        GetRecordset(recordset.ReleaseAndGetAddressOf());
        if (!recordset) {
            return E_FAIL;
        }
        OwnedVariant value;
        const bool found =
            ObjectValue(*recordset, u"SELECT DESCRIPTION WHERE ID IS ", idHigh, idLow, value.Get());
        *description = nullptr;
        if (found) {
            const ExtBSTR text = TextOf(value.Get());
            // The text is handed out as a new BSTR that the caller frees with SysFreeString. It is
            // made by length, so embedded null characters survive.
            if (text.Get() != nullptr) {
                *description = SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()));
                if (*description == nullptr) {
                    return E_FAIL;
                }
            }
        }
        return S_OK;
    });
}

// When no value is found the answer is S_OK and referencePoint keeps its old content, so a caller
// that must notice this has to set it beforehand.
HRESULT CLayerGeoSearchImpl::GetReferencePoint(LONG idHigh, LONG idLow, POINT* referencePoint) {
    if (referencePoint == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<IGeoRecordset> recordset;
        GetRecordset(recordset.ReleaseAndGetAddressOf());
        if (!recordset) {
            return E_FAIL;
        }
        OwnedVariant value;
        if (ObjectValue(*recordset, u"SELECT REFERENCEPOINT WHERE ID IS ", idHigh, idLow,
                        value.Get())) {
            const ExtBSTR text = TextOf(value.Get());
            *referencePoint = ParsePointText(text.Get());
        }
        return S_OK;
    });
}

HRESULT CLayerGeoSearchImpl::GetMinimalBoundingRect(VARIANT objectIDs, RECT* boundingRect) {
    if (boundingRect == nullptr) {
        return E_POINTER;
    }
    if (objectIDs.vt != (VT_ARRAY | VT_VARIANT) || objectIDs.parray == nullptr ||
        SafeArrayGetDim(objectIDs.parray) != 2) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        VARIANT ids = objectIDs; // borrowed: the caller owns the table
        const VariantArray table(ids);
        // Two fields at least, because each id is read as a high and a low half.
        if (!table.HasData() || table.Rows() < 2) {
            return E_INVALIDARG;
        }
        ComPtr<IGeoRecordset> recordset;
        GetRecordset(recordset.ReleaseAndGetAddressOf());
        if (!recordset) {
            return E_FAIL;
        }
        // Starts inside out, so the first rectangle replaces all four sides. "10,50,30,20" and
        // "5,40,25,0" together give left 5, top 50, right 30, bottom 0. If no object is found,
        // these start values are returned with S_OK.
        RECT total{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
        const int32_t field = table.RowLowerBound();
        const int32_t first = table.ColumnLowerBound();
        for (int32_t row = first; row < first + table.Columns(); ++row) {
            // The halves are taken from the first two fields, the places where BuildIdTable and
            // NearestSearch write them.
            const LONG high = table.GetAt(field, row).lVal;
            const LONG low = table.GetAt(field + 1, row).lVal;
            OwnedVariant value;
            if (!ObjectValue(*recordset, u"SELECT MBR WHERE ID IS ", high, low, value.Get())) {
                continue;
            }
            const ExtBSTR text =
                value.Get().vt == VT_BSTR ? ExtBSTR(value.Get().bstrVal) : ExtBSTR();
            total.left = std::min(total.left, text.FieldAsLong(0, u',', 0));
            total.top = std::max(total.top, text.FieldAsLong(1, u',', 0));
            total.right = std::max(total.right, text.FieldAsLong(2, u',', 0));
            total.bottom = std::min(total.bottom, text.FieldAsLong(3, u',', 0));
        }
        *boundingRect = total;
        return S_OK;
    });
}

namespace {

// Returns a separate list, which matters because the searches convert their points in place: the
// caller's table keeps its values. On failure the list is empty and hr holds the reason.
std::vector<POINT> TablePoints(const VARIANT& table, HRESULT& hr) {
    VARIANT copy = table; // borrowed
    std::unique_ptr<Point[]> points;
    int32_t count = 0;
    hr = PointsFromVariant(copy, points, count);
    std::vector<POINT> out;
    if (SUCCEEDED(hr)) {
        out.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            out.push_back(
                POINT{points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y});
        }
    }
    return out;
}

} // namespace

HRESULT CLayerGeoSearchImpl::DispatchPolygonSearch(const VARIANT& varPolyPoints, VARIANT* vResult) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        HRESULT hr = S_OK;
        std::vector<POINT> points = TablePoints(varPolyPoints, hr);
        if (FAILED(hr)) {
            return hr;
        }
        return PolygonSearch(points.data(), static_cast<LONG>(points.size()), vResult);
    });
}

HRESULT CLayerGeoSearchImpl::DispatchIntersectionSearch(const VARIANT& varPolyPoints,
                                                        VARIANT* vResult) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        HRESULT hr = S_OK;
        std::vector<POINT> points = TablePoints(varPolyPoints, hr);
        if (FAILED(hr)) {
            return hr;
        }
        return IntersectionSearch(points.data(), static_cast<LONG>(points.size()), vResult);
    });
}

// The span refers to a constant table at namespace scope, so callers may keep it.
std::span<const DispatchName> LayerGeoSearchDispatchNames() noexcept {
    return kDispatchNames;
}

HRESULT InvokeLayerGeoSearch(CLayerGeoSearchImpl& search, DISPID id, DISPPARAMS& params,
                             VARIANT* result) {
    if (id != kDispatchPolygonSearch && id != kDispatchIntersectionSearch) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (params.cArgs < 1) {
        return DISP_E_BADPARAMCOUNT;
    }
    // Arguments come last first: the point table, then the result by reference. The table may
    // come as a variant by reference or as an array by reference; a reference to any other
    // value is handed on as it is and refused as no table.
    VARIANT points = DispatchArgument(params, 0);
    // Only the flag and the pointer in the local copy change; the array still belongs to the
    // caller and is not freed here.
    if ((points.vt & VT_BYREF) != 0 && (points.vt & VT_ARRAY) != 0 && points.pparray != nullptr) {
        SAFEARRAY* array = *points.pparray;
        points.vt = static_cast<VARTYPE>(points.vt & ~VT_BYREF);
        points.parray = array;
    }
    // An explicit by-reference argument in rgvarg[0] goes before the return value. With neither,
    // the search writes into local, which is released on return.
    OwnedVariant local;
    VARIANT* out = result != nullptr ? result : &local.Get();
    if (params.cArgs >= 2 && params.rgvarg[0].vt == (VT_BYREF | VT_VARIANT)) {
        out = params.rgvarg[0].pvarVal;
    }
    const HRESULT hr = id == kDispatchPolygonSearch
                           ? search.DispatchPolygonSearch(points, out)
                           : search.DispatchIntersectionSearch(points, out);
    return hr;
}

} // namespace builtinlayers
