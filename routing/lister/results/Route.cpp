/*
 * Holds the results of a route calculation for a fixed number of alternatives and answers
 * questions of the host and the drawing code about them. Two locks divide the state: m_Lock guards
 * stations and options, m_DataLock the results; a method that needs both reads its options first
 * and then takes the data lock. ClearAll resets entries, trees and country lists and then notifies
 * the receivers, with m_Busy turning draw requests away while entries are cleared. VARIANT answers
 * go into a value that is emptied beforehand, and route lists come from one navigator per
 * alternative.
 */
#include "routing/lister/results/Route.h"

#include "common/component/ObjectLifetime.h"
#include "common/variant/VariantArray.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RtgException.h"
#include "routing/lister/results/CountryInfo.h"
#include "routing/lister/results/EmissionValuesObject.h"
#include "routing/lister/results/RouteDrawTexts.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace rtg {

namespace {

// Empties the caller's [out] value before an answer goes in, or after a call that fails.
void ReleaseCallerValue(VARIANT& value) noexcept {
    // What the caller held, and a partial answer, are ours to release; an answer is the caller's.
    VariantClear(&value);
}

constexpr int32_t kAllAlternatives = 31;
// The class ranges by which AdvanceEntryKey picks a level: up to 2 is a station, 3 to 9 the second
// level, 10 to 13 the third.
constexpr int32_t kFirstDetailedClass = 3;
constexpr int32_t kLastDetailedClass = 9;
constexpr int32_t kFirstFinestClass = 10;
constexpr int32_t kLastFinestClass = 13;
constexpr int32_t kLastStationClass = 2;
constexpr const char16_t* kSource = u"ROUTE";
constexpr int32_t kTenthsPerSecond = 10;
constexpr double kYardsPerMetre = 1.0936;

// Yards beyond the field's range (a distance above about 1.96 million km) answer its end
// rather than a value the conversion cannot hold.
int32_t MetresToYards(int32_t metres) noexcept {
    // The product is formed as a double because it can exceed 32 bits; the cast after the range
    // checks cuts the fraction, so 1000 m become 1093 yards and not 1094.
    const double yards = metres * kYardsPerMetre;
    if (yards >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (yards <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(yards);
}

// Rows of a section toll array (ECountryTollCosts).
enum ECountryTollCosts : int32_t {
    ectCountryCode = 0,
    ectSummedTollCosts = 1,
    ectStandardTollCosts = 2,
    ectExtraTollCosts = 3,
    ectCurrency = 4,
    ectOriginalCurrency = 5,
};
constexpr int32_t kTollRows = 6;

// Costs in hundredths of the currency as a currency value (the amount in currency units).
VARIANT Currency(int64_t hundredths) noexcept {
    // A VT_CY counts ten-thousandths, so hundredths are multiplied by 100: 1250 becomes 125000,
    // which reads as 12.50. The tiny addend lifts the product by 0.0001 and is cut off again by
    // the cast for amounts of 0 or more.
    constexpr double kRounding = 1e-6;
    constexpr double kScale = 100.0;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_CY;
    v.cyVal.int64 = static_cast<LONGLONG>((static_cast<double>(hundredths) + kRounding) * kScale);
    return v;
}

VARIANT LongVariant(int32_t value) noexcept {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// The x and y extents of a rectangle in either orientation of its y axis.
struct Extent {
    int64_t minX, maxX, minY, maxY;
};

Extent ExtentOf(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept {
    return {std::min<int64_t>(left, right), std::max<int64_t>(left, right),
            std::min<int64_t>(top, bottom), std::max<int64_t>(top, bottom)};
}

// Two rectangles meet when they overlap on both axes, and shared edges count: x from 0 to 10 meets
// x from 10 to 20. An empty geo meets nothing, so a route without results is reported as outside
// whatever rectangle is asked for.
bool Meets(const GeoRect& geo, const RECT& rect) noexcept {
    if (geo.IsEmpty()) {
        return false;
    }
    const Extent a = ExtentOf(geo.left, geo.top, geo.right, geo.bottom);
    const Extent b = ExtentOf(rect.left, rect.top, rect.right, rect.bottom);
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// Two opposite corners are enough to take in the whole rectangle. An empty one is passed over,
// since its fields would otherwise be added as if they were points of the route.
void Unite(GeoRect& into, const GeoRect& add) noexcept {
    if (add.IsEmpty()) {
        return;
    }
    into.ExtendByPoint(add.left, add.bottom);
    into.ExtendByPoint(add.right, add.top);
}

RECT ToRect(const GeoRect& geo) noexcept {
    return RECT{geo.left, geo.top, geo.right, geo.bottom};
}

// Sets the busy flag for the life of the scope.
class BusyScope {
public:
    // The flag is a plain on and off and no count: were two scopes alive at once, the first to end
    // would clear it for both.
    explicit BusyScope(std::atomic<bool>& busy) noexcept : m_busy(busy) { m_busy = true; }
    ~BusyScope() { m_busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::atomic<bool>& m_busy;
};

} // namespace

// Puts one alternative back to its state before a calculation. The vectors are cleared in place
// and stay the objects that the navigators were set up with. The route's m_CalculatedMask is not
// known here, so whoever calls this must clear the bit too, as ClearSegmentVectors and
// ClearAllOfAltRoute do.
void AlternativeRouteData::Reset() {
    Calculated = false;
    Entries.clear();
    PointCount = 0;
    RouteRect.SetEmpty();
    CorridorRect.SetEmpty();
    TotalDistance = 0;
    TotalDuration = 0;
    DynamicDurations.clear();
    PauseBuffer = 0;
    PausePrescribed = 0;
    PauseRespite = 0;
    for (emissions::EmissionResultSet& set : Emissions) {
        set.Reset();
    }
    EmissionError = ExtBSTR();
    CorridorObjects.clear();
    SignTexts.clear();
    QuickInfoTexts.clear();
    SegmentsEvaluated = false;
    RouteEvaluated = false;
    RouteListBuilt = false;
    Stays.clear();
    Legs.clear();
    EngineRoute.reset();
}

ComPtr<CRoute> CRoute::Create(const ExtBSTR& name) {
    ComPtr<CRoute> route = MakeComObject<CRoute>();
    if (route->FinalConstruct() != S_OK) {
        return {};
    }
    route->SetIdentifingString(name);
    return route;
}

// Binds each navigator to the tree, entries and corridor objects of the same slot. All of these
// are members of this route, so nothing handed to Init has to be kept alive from outside.
CRoute::CRoute() {
    CountObjectLifetime("CRoute", true);
    for (int32_t i = 0; i < kAlternatives; ++i) {
        const auto slot = static_cast<size_t>(i);
        ExtBSTR error;
        m_Navigators[slot].Init(m_Trees[slot], m_Alternatives[slot].Entries,
                                m_Alternatives[slot].CorridorObjects, i, error);
    }
}

CRoute::~CRoute() {
    try {
        ClearSegmentVectors();
        for (CResultListTree& tree : m_Trees) {
            tree.Clear();
        }
    } catch (...) {
        // Destruction goes on whatever the clearing meets.
    }
    CountObjectLifetime("CRoute", false);
}

HRESULT CRoute::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // The route interfaces share one pointer, that of IRoute5; the listener and drawing interfaces
    // need casts of their own because they are separate bases, which may lie at other addresses.
    if (riid == IID_IRoute || riid == IID_IRoute2 || riid == IID_IRoute3 ||
        riid == IID__IRouteInternal || riid == IID_IRoute5) {
        *ppv = static_cast<IRoute5*>(this);
    } else if (riid == IID__IRouteListeners) {
        *ppv = static_cast<_IRouteListeners*>(this);
    } else if (riid == IID__IRouteDrawData) {
        *ppv = static_cast<_IRouteDrawData*>(this);
    } else {
        return CRouteObjectBase::QueryInterface(riid, ppv);
    }
    AddRef();
    return S_OK;
}

// Turns an index into an array position after checking it. It throws where other methods return
// E_INVALIDARG, so a caller that answers an HRESULT needs a catch or a guarded body around it, as
// DeleteEntry and InsertEntry have.
size_t CRoute::Slot(int32_t alternative) {
    if (alternative < 0 || alternative >= kAlternatives) {
        throw ArgumentError(ExtBSTR(u"Invalid alternative route index"));
    }
    return static_cast<size_t>(alternative);
}

HRESULT CRoute::Report(const RtgException& e) {
    return e.Report(static_cast<IRoute5*>(this), IID_IRoute, ExtBSTR(kSource));
}

HRESULT CRoute::IsDataInRect(RECT updateRect) {
    CSyncLock lock(m_DataLock);
    lock.Lock(INFINITE);
    // S_FALSE is a success code as well, so callers must compare with S_OK; SUCCEEDED would be
    // true for both answers.
    return Meets(m_RouteRect, updateRect) ? S_OK : S_FALSE;
}

HRESULT CRoute::IsDataInRouteOrCorridorRect(RECT updateRect) {
    CSyncLock lock(m_DataLock);
    lock.Lock(INFINITE);
    return Meets(m_RouteRect, updateRect) || Meets(m_CorridorRect, updateRect) ? S_OK : S_FALSE;
}

// Narrows what the caller means to draw: flags and alternatives come in as wishes and go out
// reduced to what touches updateRect. Before any result exists, the stations alone can be
// answered; afterwards the union rectangles rule out whole kinds of data first, then each
// alternative asked for is tested by its own rectangles.
HRESULT CRoute::CheckDrawData(RECT updateRect, LONG* flags, LONG* alternatives) {
    if (flags == nullptr || alternatives == nullptr) {
        return E_POINTER;
    }
    // The stations are read under the options' lock before the data lock is taken, the
    // order every holder of both keeps.
    bool stationInside = false;
    if ((*flags & drawflag::StationsWithoutResults) != 0) {
        CSyncLock options(m_Lock);
        options.Lock(INFINITE);
        for (const tStation& station : m_Stations) {
            GeoRect point;
            point.ExtendByPoint(station.XCoord, station.YCoord);
            stationInside = stationInside || Meets(point, updateRect);
        }
    }
    CSyncLock lock(m_DataLock);
    lock.Lock(INFINITE);
    if (m_CalculatedMask == 0 && (*flags & drawflag::StationsWithoutResults) != 0) {
        *alternatives = 0;
        if (stationInside) {
            *flags = drawflag::StationsOnly;
            return S_OK;
        }
        *flags = 0;
        return S_FALSE;
    }
    LONG asked = *flags & ~drawflag::StationsWithoutResults;
    if (!Meets(m_RouteRect, updateRect)) {
        asked &= ~drawflag::Route;
    }
    if (!Meets(m_CorridorRect, updateRect)) {
        asked &= ~drawflag::Corridor;
    }
    // kept collects the alternatives and noted the kinds of data that some alternative confirmed.
    // If just the route of alternative 2 touches the rectangle, kept is 4 and noted is Route, so a
    // Corridor flag asked for is dropped from the answer.
    LONG kept = 0;
    LONG noted = 0;
    if ((asked & (drawflag::Route | drawflag::Corridor)) != 0) {
        for (int32_t i = 0; i < kAlternatives; ++i) {
            if ((*alternatives & (1 << i)) == 0) {
                continue;
            }
            const AlternativeRouteData& data = m_Alternatives[static_cast<size_t>(i)];
            if ((asked & drawflag::Route) != 0 && Meets(data.RouteRect, updateRect)) {
                kept |= 1 << i;
                noted |= drawflag::Route;
            }
            if ((asked & drawflag::Corridor) != 0 && Meets(data.CorridorRect, updateRect)) {
                kept |= 1 << i;
                noted |= drawflag::Corridor;
            }
        }
    }
    *alternatives = kept;
    if (kept == 0) {
        *flags = 0;
        return S_FALSE;
    }
    *flags = (asked & ~(drawflag::Route | drawflag::Corridor)) | noted;
    return S_OK;
}

// Builds the drawing records of the alternatives asked for. When route data is answered with S_OK,
// alternatives holds just those that were calculated and could be built; S_FALSE means that there
// is nothing to draw or that results are being cleared.
HRESULT CRoute::GetRouteLineDataIntern(LONG left, LONG top, LONG right, LONG bottom,
                                       LONG withPoints, LONG* alternatives, LONG* flags,
                                       RouteDrawData* data) {
    if (data == nullptr || alternatives == nullptr || flags == nullptr) {
        return E_INVALIDARG;
    }
    data->Clear();
    // Asked before the lock: BusyScope sets the flag ahead of taking the data lock, so a draw
    // request that comes during a clear gives up instead of waiting.
    if (m_Busy) {
        return S_FALSE;
    }
    return RtgGuarded(
        static_cast<IRoute5*>(this), IID_IRoute, ExtBSTR(kSource), u"GetRouteLineDataIntern",
        [&]() -> HRESULT {
            const GeoRect rect = DrawRect(RECT{left, top, right, bottom});
            // What the options give is read before the data lock is taken.
            CStationVector stations;
            ExtBSTR pattern;
            bool metric = true;
            {
                CSyncLock options(m_Lock);
                options.Lock(INFINITE);
                if (*flags == drawrequest::StationsOnly) {
                    stations = m_Stations;
                }
                pattern = m_General.QuickInfoText;
                metric = m_General.UseMetricSystem;
            }
            std::array<double, kAlternatives> starts{};
            if ((*flags & drawrequest::QuickInfos) != 0) {
                for (int32_t i = 0; i < kAlternatives; ++i) {
                    starts[static_cast<size_t>(i)] = GetStartDateForSection(i);
                }
            }
            CSyncLock lock(m_DataLock);
            lock.Lock(INFINITE);
            if (*flags == drawrequest::StationsOnly) {
                AltDrawData record;
                if (!BuildStationsDrawData(stations, rect, record)) {
                    return S_FALSE;
                }
                data->Alternatives.push_back(std::move(record));
                return S_OK;
            }
            *alternatives &= m_CalculatedMask;
            const bool thin = (*flags & drawrequest::Thin) != 0;
            if (!thin && !Meets(m_RouteRect, RECT{left, top, right, bottom}) &&
                !Meets(m_CorridorRect, RECT{left, top, right, bottom})) {
                return S_FALSE;
            }
            for (int32_t i = 0; i < kAlternatives; ++i) {
                if ((*alternatives & (1 << i)) == 0) {
                    continue;
                }
                const auto slot = static_cast<size_t>(i);
                AlternativeRouteData& alternative = m_Alternatives[slot];
                // Pads the list so that the record lands at the index of its alternative. With
                // alternatives 0 and 2 asked for, the list has one record when 2 is reached, grows
                // to two and takes the new one at index 2. It cannot shorten the list, as each
                // earlier turn leaves at most its own index plus 1 records.
                data->Alternatives.resize(slot);
                AltDrawSource source;
                source.Entries = &alternative.Entries;
                source.CorridorObjects = &alternative.CorridorObjects;
                source.Tree = &m_Trees[slot];
                source.RouteRect = alternative.RouteRect;
                source.CorridorRect = alternative.CorridorRect;
                source.PointCount = alternative.PointCount;
                // Built on the first draw and kept with the alternative. Reset empties texts and
                // entries together, so a different count is the sign that texts are due.
                if (alternative.SignTexts.size() != alternative.Entries.size()) {
                    alternative.SignTexts = BuildSignTexts(alternative.Entries);
                }
                source.SignTexts = &alternative.SignTexts;
                if ((*flags & drawrequest::QuickInfos) != 0) {
                    if (alternative.QuickInfoTexts.size() != alternative.Entries.size()) {
                        alternative.QuickInfoTexts.clear();
                        for (const RouteListEntry& entry : alternative.Entries) {
                            alternative.QuickInfoTexts.push_back(QuickInfoText(
                                pattern, entry.m_Value1, entry.m_Value2, starts[slot], metric));
                        }
                    }
                    source.QuickInfoTexts = &alternative.QuickInfoTexts;
                }
                AltDrawData record;
                const bool built =
                    thin ? BuildThinDrawData(source, record)
                         : BuildAltDrawData(source, rect, withPoints != 0, *flags, record);
                // An alternative that yields no record loses its bit, so the caller can tell it
                // from one that was drawn; if a later alternative follows, the next resize fills
                // its place with an empty record.
                if (built) {
                    data->Alternatives.push_back(std::move(record));
                } else {
                    *alternatives &= ~(1 << i);
                }
            }
            return S_OK;
        });
}

HRESULT CRoute::GetRouteLineData(RECT updateRect, LONG* alternatives, LONG* flags, VARIANT* data) {
    if (alternatives == nullptr || flags == nullptr || data == nullptr) {
        return E_POINTER;
    }
    RouteDrawData drawData;
    const HRESULT hr = GetRouteLineDataIntern(updateRect.left, updateRect.top, updateRect.right,
                                              updateRect.bottom, 1, alternatives, flags, &drawData);
    // The caller's value stays untouched when there is nothing to draw or the build fails; it is
    // released when an answer is ready to go in.
    if (hr != S_OK) {
        return hr;
    }
    ReleaseCallerValue(*data);
    const HRESULT made = DrawDataVariant(drawData, *flags, *data);
    if (FAILED(made)) {
        return ReportErrorInfo(made, IID_IRoute, kSource,
                               u"IRoute.GetRouteLineData: No memory for result");
    }
    return S_OK;
}

// Row 1 holds seconds and row 2 the distance in metres or yards, with one column per alternative,
// both counted from 1. Alternatives without results answer -1 in both rows.
HRESULT CRoute::GetDurationAndDistance(VARIANT* result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    ReleaseCallerValue(*result);
    bool metric = true;
    {
        CSyncLock options(m_Lock);
        options.Lock(INFINITE);
        metric = m_General.UseMetricSystem;
    }
    CSyncLock lock(m_DataLock);
    lock.Lock(INFINITE);
    VariantArray array(*result, 2, 1, kAlternatives, 1);
    if (!array.HasData()) {
        return ReportErrorInfo(E_OUTOFMEMORY, IID_IRoute, kSource,
                               u"IRoute.GetDurationAndDistance: No memory for result");
    }
    for (int32_t i = 0; i < kAlternatives; ++i) {
        const AlternativeRouteData& data = m_Alternatives[static_cast<size_t>(i)];
        // Durations are kept in tenths of a second and the division cuts the rest: 36005 gives
        // 3600.
        const int32_t seconds = data.Calculated ? data.TotalDuration / kTenthsPerSecond : -1;
        const int32_t distance = !data.Calculated ? -1
                                 : metric         ? data.TotalDistance
                                                  : MetresToYards(data.TotalDistance);
        array.SetAt(LongVariant(seconds), 1, i + 1);
        array.SetAt(LongVariant(distance), 2, i + 1);
    }
    return S_OK;
}

HRESULT CRoute::GetDynamicDurations(VARIANT* result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    ReleaseCallerValue(*result);
    CSyncLock lock(m_DataLock);
    lock.Lock(INFINITE);
    // The first alternative sets the number of rows for all columns; durations that another one
    // has beyond that are not returned.
    const size_t count = m_Alternatives[0].DynamicDurations.size();
    VariantArray array(*result, static_cast<int32_t>(count), 0, kAlternatives, 0);
    if (!array.HasData()) {
        return ReportErrorInfo(E_OUTOFMEMORY, IID_IRoute, kSource,
                               u"IRoute.GetDynamicDurations: No memory for result");
    }
    for (int32_t i = 0; i < kAlternatives; ++i) {
        const AlternativeRouteData& data = m_Alternatives[static_cast<size_t>(i)];
        for (size_t j = 0; j < count; ++j) {
            // An alternative with fewer durations than the basis route answers -1 there
            // rather than reading past its list.
            const bool known = data.Calculated && j < data.DynamicDurations.size();
            const int32_t seconds = known ? data.DynamicDurations[j] / kTenthsPerSecond : -1;
            array.SetAt(LongVariant(seconds), static_cast<int32_t>(j), i);
        }
    }
    return S_OK;
}

// Works in two calls: count is filled before size is checked, so a call with size 0 learns how
// many points to provide, gets S_FALSE if there are any, and the second call fetches them.
HRESULT CRoute::GetPointsOfStations(POINT* points, LONG* count, LONG size) {
    if (count == nullptr) {
        return E_POINTER;
    }
    if (m_Busy) {
        return S_FALSE;
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    *count = static_cast<LONG>(m_Stations.size());
    if (size < *count) {
        return S_FALSE;
    }
    if (points == nullptr && *count > 0) {
        return E_POINTER;
    }
    for (size_t i = 0; i < m_Stations.size(); ++i) {
        points[i] = POINT{m_Stations[i].XCoord, m_Stations[i].YCoord};
    }
    return S_OK;
}

// Three kinds of request share the alternative argument: kStationsRect for a box around the
// stations, -1 for the union of all routes, and an index for one of them. kStationsRect is tested
// first because the range check that follows knows just -1 and the indices.
HRESULT CRoute::GetSurroundingRect(INT alternative, RECT* rect) {
    if (rect == nullptr) {
        return E_POINTER;
    }
    if (alternative == kStationsRect) {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        GeoRect box;
        for (const tStation& station : m_Stations) {
            box.ExtendByPoint(station.XCoord, station.YCoord);
        }
        *rect = ToRect(box);
        return S_OK;
    }
    if (alternative < -1 || alternative >= kAlternatives) {
        return E_INVALIDARG;
    }
    CSyncLock lock(m_DataLock);
    lock.Lock(INFINITE);
    if (alternative == -1) {
        *rect = ToRect(m_RouteRect);
        return S_OK;
    }
    const GeoRect& own = m_Alternatives[static_cast<size_t>(alternative)].RouteRect;
    *rect = ToRect(own);
    // A rectangle of four zeros is taken as no route: the answer is S_FALSE, though rect has been
    // filled.
    const bool zero = own.left == 0 && own.top == 0 && own.right == 0 && own.bottom == 0;
    return zero ? S_FALSE : S_OK;
}

// Collects the points first and creates the array afterwards, so its size is known exactly and the
// early returns leave result empty.
HRESULT CRoute::GetPolygon(int32_t alternative, VARIANT* result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    ReleaseCallerValue(*result);
    if (alternative < 0 || alternative >= kAlternatives) {
        return E_INVALIDARG;
    }
    CSyncLock lock(m_DataLock);
    lock.Lock(INFINITE);
    const AlternativeRouteData& data = m_Alternatives[static_cast<size_t>(alternative)];
    if (data.PointCount <= 0) {
        return S_FALSE;
    }
    std::vector<POINT> points;
    for (const RouteListEntry& entry : data.Entries) {
        if (entry.m_Polygon.empty()) {
            points.push_back(POINT{entry.m_X, entry.m_Y});
        } else {
            // The last point of each polygon is left out; where the next entry starts at that
            // point, it therefore appears once. Polygons of 4 and 3 points give 3 and 2 rows. The
            // branch has ruled out an empty polygon, for which end() - 1 would be invalid.
            points.insert(points.end(), entry.m_Polygon.begin(), entry.m_Polygon.end() - 1);
        }
        if (points.size() > static_cast<size_t>(data.PointCount)) {
            return ReportErrorInfo(E_FAIL, IID_IRoute, kSource,
                                   u"CRoute::GetPolygon: Inconsistency in AmountPoints");
        }
    }
    // The array holds exactly the rows filled, which may be fewer than the count.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(points.size()), 1}, {2, 1}};
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
    if (array == nullptr) {
        return ReportErrorInfo(E_OUTOFMEMORY, IID_IRoute, kSource,
                               u"IRoute.GetPolygon: Not enough memory");
    }
    for (size_t i = 0; i < points.size(); ++i) {
        // The first index is the row, from 1, and the second the column: 1 for x, 2 for y.
        LONG indices[2] = {static_cast<LONG>(i + 1), 1};
        LONG x = points[i].x;
        LONG y = points[i].y;
        SafeArrayPutElement(array, indices, &x);
        indices[1] = 2;
        SafeArrayPutElement(array, indices, &y);
    }
    // From here on the array belongs to the caller; vt is set together with the pointer so that
    // VariantClear will destroy it.
    result->vt = VT_ARRAY | VT_I4;
    result->parray = array;
    return S_OK;
}

HRESULT CRoute::GetSegmentIds(int32_t alternative, VARIANT* result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    ReleaseCallerValue(*result);
    if (alternative < 0 || alternative >= kAlternatives) {
        return E_INVALIDARG;
    }
    CSyncLock lock(m_DataLock);
    lock.Lock(INFINITE);
    const std::vector<RouteListEntry>& entries =
        m_Alternatives[static_cast<size_t>(alternative)].Entries;
    if (entries.empty()) {
        return S_FALSE;
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI8, 1, static_cast<ULONG>(entries.size()));
    if (array == nullptr) {
        return ReportErrorInfo(E_OUTOFMEMORY, IID_IRoute, kSource,
                               u"IRoute.GetSegmentIds: Not enough memory");
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        LONG index = static_cast<LONG>(i + 1);
        auto id = static_cast<ULONGLONG>(entries[i].m_FirstLinkId);
        SafeArrayPutElement(array, &index, &id);
    }
    result->vt = VT_ARRAY | VT_UI8;
    result->parray = array;
    return S_OK;
}

// Checks that the record's type lies in the known range, then writes its values as doubles into an
// array indexed by field key. The array is made for eemAmountFields fields whatever the type, so a
// field that the type does not supply keeps the value the array was created with. Error info is
// left to the callers.
HRESULT CRoute::EmissionValuesArray(VARIANT* result, const emissions::EmissionValues& record) {
    const int32_t type = record.Type();
    if (type < emissions::kResultHbefa21 || type > emissions::kResultCen2012) {
        return E_FAIL;
    }
    const EmissionValueMap values = FillEmissionValues(record);
    std::unique_ptr<VariantArray> array = VariantArray::CreateArray(*result, eemAmountFields);
    if (!array || !array->HasData()) {
        return E_OUTOFMEMORY;
    }
    for (const auto& [key, value] : values) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_R8;
        v.dblVal = value;
        array->SetAt(v, key);
    }
    return S_OK;
}

// Sections count from 1. With via radii 0, 500, 0, 0 the station at index 1 is passed over:
// section 1 runs from 0 to 2, section 2 from 2 to 3. The caller has to hold m_Lock, since the
// stations are read without taking it.
bool CRoute::SectionStations(int32_t section, int32_t& first, int32_t& last) const {
    // Stations with a via radius lie inside a section; the others bound the sections.
    int32_t bound = 0;
    first = -1;
    for (size_t i = 0; i < m_Stations.size(); ++i) {
        if (m_Stations[i].ViaRadius != 0) {
            continue;
        }
        ++bound;
        if (bound == section) {
            first = static_cast<int32_t>(i);
        } else if (bound == section + 1) {
            last = static_cast<int32_t>(i);
            // Section 0 arrives here at the first bounding station with first still -1, so it is
            // refused.
            return first >= 0;
        }
    }
    return false;
}

HRESULT CRoute::GetTotalEmissions(VARIANT* result, int32_t alternative, int32_t emissionSet) {
    if (result == nullptr) {
        return E_POINTER;
    }
    ReleaseCallerValue(*result);
    if (alternative < 0 || alternative >= kAlternatives || emissionSet < 0 ||
        static_cast<size_t>(emissionSet) >= kEmissionSets) {
        return E_INVALIDARG;
    }
    CSyncLock lock(m_DataLock);
    lock.Lock(INFINITE);
    emissions::EmissionResultSet& set = m_Alternatives[static_cast<size_t>(alternative)]
                                            .Emissions[static_cast<size_t>(emissionSet)];
    if (set.Type() <= 0 || set.GetTotalValues() == nullptr) {
        return ReportErrorInfo(E_FAIL, IID_IRoute, kSource,
                               u"IRoute.GetTotalEmissions: No emissions calculated");
    }
    const HRESULT hr = EmissionValuesArray(result, *set.GetTotalValues());
    if (FAILED(hr)) {
        ReleaseCallerValue(*result);
        return ReportErrorInfo(hr, IID_IRoute, kSource,
                               u"IRoute.GetTotalEmissions: No memory for result");
    }
    return hr;
}

// Treats the station records as running totals, so a section is the difference between the records
// at its two ends.
HRESULT CRoute::GetSectionEmissions(VARIANT* result, int32_t alternative, int32_t emissionSet,
                                    int32_t section) {
    if (result == nullptr) {
        return E_POINTER;
    }
    ReleaseCallerValue(*result);
    if (alternative < 0 || alternative >= kAlternatives || emissionSet < 0 ||
        static_cast<size_t>(emissionSet) >= kEmissionSets) {
        return E_INVALIDARG;
    }
    int32_t first = 0;
    int32_t last = 0;
    {
        CSyncLock options(m_Lock);
        options.Lock(INFINITE);
        if (!SectionStations(section, first, last)) {
            return E_INVALIDARG;
        }
    }
    CSyncLock lock(m_DataLock);
    lock.Lock(INFINITE);
    emissions::EmissionResultSet& set = m_Alternatives[static_cast<size_t>(alternative)]
                                            .Emissions[static_cast<size_t>(emissionSet)];
    if (set.Type() <= 0) {
        return ReportErrorInfo(E_FAIL, IID_IRoute, kSource,
                               u"IRoute.GetSectionEmissions: No emissions calculated");
    }
    const emissions::EmissionValues* end = set.GetStationValues(last);
    const emissions::EmissionValues* start = set.GetStationValues(first);
    std::unique_ptr<emissions::EmissionValues> difference =
        emissions::EmissionValues::Create(set.Type());
    if (end == nullptr || start == nullptr || !difference) {
        // The set holds fewer station records than the route has stations.
        return ReportErrorInfo(E_FAIL, IID_IRoute, kSource,
                               u"IRoute.GetSectionEmissions: No emissions calculated");
    }
    difference->CopyFrom(*end);
    // Section 1 is the whole total at its last station; from section 2 on the total at the first
    // station is taken off. With totals of 4 at the start and 10 at the end, section 2 yields 6.
    if (section > 1) {
        difference->Subtract(*start);
    }
    const HRESULT hr = EmissionValuesArray(result, *difference);
    if (FAILED(hr)) {
        ReleaseCallerValue(*result);
        return ReportErrorInfo(hr, IID_IRoute, kSource,
                               u"IRoute.GetSectionEmissions: No memory for result");
    }
    return hr;
}

// Settles which stations the calculation will use and hands them out as a variant. Stations that
// were set take precedence over match points; without any, the first and last point of the trail
// become the two stations. Each locked step gives m_Lock back before the next, so that ClearAll,
// which takes the data lock and notifies receivers, runs without it.
HRESULT CRoute::PrepareForRouting(VARIANT& stations, bool keepResults, const VARIANT* matchPoints) {
    size_t count = 0;
    {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        count = m_Stations.size();
    }
    if (matchPoints != nullptr && count == 0) {
        POINT first{};
        POINT last{};
        const HRESULT read = TrailEnds(*matchPoints, first, last);
        if (read != S_OK) {
            return read;
        }
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        for (const POINT& at : {first, last}) {
            tStation station;
            station.XCoord = at.x;
            station.YCoord = at.y;
            m_Stations.push_back(std::move(station));
        }
        count = m_Stations.size();
    }
    if (count <= 1) {
        return ReportErrorInfo(routecode::NoStations, IID_IRoute, kSource,
                               u"IRoute.PrepareForRouting: No valid waypoints set");
    }
    // Results kept from earlier belong to the old stations once SetRouteStations has run. Clearing
    // settles that and resets the mark; with keepResults the call is refused while the mark is
    // set.
    if (!keepResults) {
        ClearAll();
        m_StationsChanged = false;
    } else if (m_StationsChanged) {
        return routecode::OptionsChanged;
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    m_Stations.MakeVariant(stations);
    return S_OK;
}

// Reads the two ends of a trail given as a two-dimensional array with x in column 0 and y in
// column 1. The points between them are not looked at.
HRESULT CRoute::TrailEnds(const VARIANT& trail, POINT& first, POINT& last) {
    constexpr LONG kXColumn = 0;
    constexpr LONG kYColumn = 1;
    const bool isArray =
        (trail.vt & VT_ARRAY) != 0 && trail.parray != nullptr && SafeArrayGetDim(trail.parray) == 2;
    LONG lower = 0;
    // With these starting values upper - lower + 1 is 0, so anything that is not such an array
    // falls through to the message about too few points.
    LONG upper = -1;
    if (isArray) {
        SafeArrayGetLBound(trail.parray, 1, &lower);
        SafeArrayGetUBound(trail.parray, 1, &upper);
        if (lower != 0) {
            return ReportErrorInfo(E_FAIL, IID_IRoute, kSource,
                                   u"trail-variant needs to be 0-based");
        }
    }
    // A coordinate that does not read as a number leaves the trail without its end points.
    const auto read = [&](LONG row, POINT& point) {
        // A struct copy that shares the array with trail and is not cleared here, which leaves
        // ownership with the caller.
        VARIANT varray = trail;
        VariantArray array(varray);
        OwnedVariant x;
        OwnedVariant y;
        const VARIANT rawX = array.GetAt(row, kXColumn);
        const VARIANT rawY = array.GetAt(row, kYColumn);
        // VariantChangeType would turn VT_EMPTY into 0 and report success, so empty cells are
        // ruled out before it.
        const bool ok = rawX.vt != VT_EMPTY && rawY.vt != VT_EMPTY &&
                        SUCCEEDED(VariantChangeType(&x.Get(), &rawX, 0, VT_I4)) &&
                        SUCCEEDED(VariantChangeType(&y.Get(), &rawY, 0, VT_I4));
        point = {x.Get().lVal, y.Get().lVal};
        return ok;
    };
    if (upper - lower + 1 < 2 || !read(lower, first) || !read(upper, last)) {
        return ReportErrorInfo(E_FAIL, IID_IRoute, kSource,
                               u"IRoute.PrepareForRouting: No waypoints and less than 2 "
                               u"match-points");
    }
    return S_OK;
}

// Lists one vehicle per section, with section s at index s - 1. Here each pair of neighbouring
// stations is a section, so stations with a via radius count too, unlike in SectionStations.
std::vector<TollVehicleParameter> CRoute::SectionVehicleData() {
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    std::vector<TollVehicleParameter> vehicles;
    const auto sections = static_cast<int16_t>(m_Stations.size() > 1 ? m_Stations.size() - 1 : 0);
    for (int16_t s = 1; s <= sections; ++s) {
        vehicles.push_back(m_Sections.Find(s, false, true).Vehicle);
    }
    return vehicles;
}

void CRoute::SaveProperties() {
    OwnedBstr name;
    CRouteObjectBase::GetIdentifingString(name.Out());
    const ExtBSTR text(name.Get());
    WriteString(ExtBSTR(u"Test"), text);
    SaveOptions(*this);
}

void CRoute::SetRouteStations(const VARIANT& list) {
    RtgRethrowing(u"SetRouteStations", [&] {
        ClearAll();
        // The list is read into a vector of its own and taken only when all of it was read: a
        // list that fails part-way leaves the route with the stations it had (its results are
        // cleared all the same), never with the first few of the new ones, which would route
        // a different trip than either the host's old or its new list.
        CStationVector stations;
        stations = list;
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        m_Stations = std::move(stations);
        // Makes PrepareForRouting refuse keepResults until a call without it has cleared the
        // results.
        m_StationsChanged = true;
    });
}

void CRoute::ClearSegmentVectors() {
    // Declared before the busy flag, so the flag is set before the lock is taken and cleared
    // before the lock is given back.
    CSyncLock lock(m_DataLock);
    const BusyScope busy(m_Busy);
    lock.Lock(INFINITE);
    // Rectangles, masks and per-alternative data go in one locked step, so no holder of the lock
    // sees a set bit for an alternative that is already empty. The trees and country lists are
    // left to ClearAll.
    m_RouteRect.SetEmpty();
    m_CorridorRect.SetEmpty();
    m_CalculatedMask = 0;
    m_EvaluatedMask = 0;
    for (AlternativeRouteData& data : m_Alternatives) {
        data.Reset();
    }
}

void CRoute::ClearAll() {
    RtgRethrowing(u"ClearAll", [&] {
        ClearSegmentVectors();
        {
            CSyncLock lock(m_DataLock);
            lock.Lock(INFINITE);
            for (CResultListTree& tree : m_Trees) {
                tree.Clear();
            }
            for (CountryInfoList& countries : m_CountryInfo) {
                countries.Clear();
            }
        }
        // Sent after the data lock is given back; a receiver that waits on another thread for that
        // lock would otherwise block the route.
        NotifyChangeReceivers(kAllAlternatives);
    });
}

void CRoute::ClearAllOfAltRoute(int32_t alternative) {
    RtgRethrowing(u"ClearAllOfAltRoute", [&] {
        // Checks the index before it is used as a shift below, where a negative or too large one
        // would be undefined.
        const size_t slot = Slot(alternative);
        {
            // The flag is set before the lock is taken and cleared before it is given back.
            CSyncLock lock(m_DataLock);
            const BusyScope busy(m_Busy);
            lock.Lock(INFINITE);
            m_CalculatedMask &= ~(1 << alternative);
            m_Alternatives[slot].Reset();
            // A union cannot be shrunk by one member, so both rectangles are built anew from the
            // alternatives that are left.
            UpdateRects();
            m_Trees[slot].Clear();
            m_CountryInfo[slot].Clear();
        }
        NotifyChangeReceivers(1 << alternative);
    });
}

void CRoute::UpdateRects() {
    m_RouteRect.SetEmpty();
    m_CorridorRect.SetEmpty();
    for (const AlternativeRouteData& data : m_Alternatives) {
        Unite(m_RouteRect, data.RouteRect);
        Unite(m_CorridorRect, data.CorridorRect);
    }
}

// Can only widen the union and takes no lock itself. When an alternative goes, UpdateRects has to
// do the work.
void CRoute::MergeRouteRect(const GeoRect& rect) noexcept {
    Unite(m_RouteRect, rect);
}

// Makes the key for the next entry from that of the last one. From {0, 2, -1, -1}, a class of 5
// gives {0, 3, -1, -1}, a class of 11 {0, 2, 0, -1}, a station {1, -1, -1, -1} and a corridor
// object {0, 2, 0, 0}. Levels below the one counted are set back to -1 so that their numbering
// starts again; a class outside the ranges leaves the key as it is.
void CRoute::AdvanceEntryKey(int32_t detailClass, LevelKey& key) noexcept {
    if (detailClass == kCorridorDetailClass) {
        for (size_t i = 0; i < 3; ++i) {
            if (key[i] == -1) {
                key[i] = 0;
            }
        }
        ++key[3];
    } else if (detailClass <= kLastStationClass) {
        ++key[0];
        key[1] = key[2] = key[3] = -1;
    } else if (detailClass >= kFirstDetailedClass && detailClass <= kLastDetailedClass) {
        ++key[1];
        key[2] = key[3] = -1;
    } else if (detailClass >= kFirstFinestClass && detailClass <= kLastFinestClass) {
        if (key[1] == -1) {
            key[1] = 0;
        }
        ++key[2];
        key[3] = -1;
    }
}

// Uses the ParseEntryId that reports failure, so a malformed id throws here instead of naming a
// wrong element.
LevelKey CRoute::EntryKeyOf(const ExtBSTR& entryId) {
    EntryKey key{};
    if (!ParseEntryId(entryId, key)) {
        throw ArgumentError(ExtBSTR(u"Invalid EntryID"));
    }
    return key;
}

HRESULT CRoute::InsertEntry(int32_t alternative, LevelKey& key,
                            std::unique_ptr<RouteListItem>& item, ExtBSTR& error) {
    // An invalid alternative throws in Slot and comes back as E_FAIL like other throws. The text
    // then ends in the key's values, such as ";0;2;-1;-1".
    try {
        return m_Trees[Slot(alternative)].Insert(key, item, error);
    } catch (...) {
        error = ExtBSTR(u"CCROUTE: Unknown error in insert.");
        for (const int32_t value : key) {
            error = error + ExtBSTR((";" + std::to_string(value)).c_str());
        }
        return E_FAIL;
    }
}

HRESULT CRoute::DeleteEntry(int32_t alternative, const ExtBSTR& entryId, bool subtree) {
    try {
        const LevelKey key = EntryKeyOf(entryId);
        ExtBSTR error;
        const HRESULT result = m_Trees[Slot(alternative)].DeleteEntry(key, subtree, error);
        if (result != S_OK) {
            return ReportErrorInfo(result, IID_IRoute, kSource, error.Get());
        }
        return result;
    } catch (const RtgException& e) {
        return Report(e);
    }
}

HRESULT CRoute::DeleteEntries(int32_t alternative, const ExtBSTR& first, const ExtBSTR& last) {
    return RtgRethrowing(u"DeleteEntries", [&] {
        const LevelKey from = EntryKeyOf(first);
        const LevelKey to = EntryKeyOf(last);
        ExtBSTR error;
        return m_Trees[Slot(alternative)].DeleteEntries(from, to, error);
    });
}

AlternativeRouteData& CRoute::Alternative(int32_t alternative) {
    return m_Alternatives[Slot(alternative)];
}

CResultListTree& CRoute::Tree(int32_t alternative) {
    return m_Trees[Slot(alternative)];
}

// Keeps the flag of the alternative and its bit in m_CalculatedMask in step: drawing goes by the
// bit, the durations by the flag. For alternative 2 the bit is 4.
void CRoute::SetCalculated(int32_t alternative, bool calculated) {
    const size_t slot = Slot(alternative);
    m_Alternatives[slot].Calculated = calculated;
    if (calculated) {
        m_CalculatedMask |= 1 << alternative;
    } else {
        m_CalculatedMask &= ~(1 << alternative);
    }
}

// Takes m_Lock itself, so it has to be called before the data lock is taken; the reverse order
// could deadlock with a thread that holds m_Lock and waits for the data.
bool CRoute::UsesMetricSystem() const {
    CSyncLock options(m_Lock);
    options.Lock(INFINITE);
    return m_General.UseMetricSystem;
}

HRESULT CRoute::GetEntry(int32_t alternative, int32_t index, int32_t level, ExtBSTR& entryId,
                         int32_t levelDistance, VARIANT* result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    ReleaseCallerValue(*result);
    if (alternative < 0 || alternative >= kAlternatives) {
        return ReportErrorInfo(E_INVALIDARG, IID_IRoute, kSource,
                               u"ROUTELISTER: Value of AltRoute is invalid.");
    }
    const bool metric = UsesMetricSystem();
    CSyncLock lock(m_DataLock);
    lock.Lock(INFINITE);
    ExtBSTR error;
    // The caller counts levelDistance from 1 and the navigator from 0, hence the subtraction.
    const HRESULT hr = m_Navigators[static_cast<size_t>(alternative)].GetEntryIntern(
        index, level, entryId, levelDistance - 1, *result, metric, RouteListType(), error);
    if (FAILED(hr)) {
        return ReportErrorInfo(hr, IID_IRoute, kSource, error.Get());
    }
    return hr;
}

HRESULT CRoute::GetRoute(int32_t alternative, int32_t level, bool insertCorridorObjects,
                         VARIANT* result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    ReleaseCallerValue(*result);
    if (alternative < 0 || alternative >= kAlternatives) {
        return ReportErrorInfo(E_INVALIDARG, IID_IRoute, kSource,
                               u"ROUTELISTER: Value of AltRoute is invalid.");
    }
    const bool metric = UsesMetricSystem();
    const double start = GetStartDateForSection(alternative);
    CSyncLock lock(m_DataLock);
    lock.Lock(INFINITE);
    ExtBSTR error;
    const HRESULT hr = m_Navigators[static_cast<size_t>(alternative)].GetRoute(
        level, insertCorridorObjects, *result, metric, RouteListType(), start, error);
    if (FAILED(hr)) {
        return ReportErrorInfo(hr, IID_IRoute, kSource, error.Get());
    }
    return hr;
}

// The same list as GetRoute, as typed rows instead of a variant. rows is handed on as it came;
// nothing is cleared here.
HRESULT CRoute::GetRouteRows(int32_t alternative, int32_t level, bool insertCorridorObjects,
                             std::vector<RouteRowValues>& rows) {
    if (alternative < 0 || alternative >= kAlternatives) {
        return ReportErrorInfo(E_INVALIDARG, IID_IRoute, kSource,
                               u"ROUTELISTER: Value of AltRoute is invalid.");
    }
    const bool metric = UsesMetricSystem();
    const double start = GetStartDateForSection(alternative);
    CSyncLock lock(m_DataLock);
    lock.Lock(INFINITE);
    ExtBSTR error;
    const HRESULT hr = m_Navigators[static_cast<size_t>(alternative)].GetRoute(
        level, insertCorridorObjects, rows, metric, RouteListType(), start, error);
    if (FAILED(hr)) {
        return ReportErrorInfo(hr, IID_IRoute, kSource, error.Get());
    }
    return hr;
}

HRESULT CRoute::InsertCorridorObject(int32_t alternative, const RouteCorridorObject& object,
                                     int32_t runningNumber, double time) {
    try {
        const size_t slot = Slot(alternative);
        // m_EntryKey carries the last place from one call to the next: the object goes under the
        // entry the key stands on, so calls have to come in list order.
        AdvanceEntryKey(kCorridorDetailClass, m_EntryKey);
        auto item = std::make_unique<RouteListItem>(object.Text, ExtBSTR(), object.Text2,
                                                    object.RouteDistance / 1000.0, time,
                                                    runningNumber, RouteListItem::kCorridorObject);
        item->Coordinates = ExtBSTR(object.X);
        item->Coordinates.Append(ExtBSTR(u","));
        item->Coordinates.Append(ExtBSTR(object.Y));
        ExtBSTR error;
        const HRESULT hr = m_Trees[slot].Insert(m_EntryKey, item, error);
        if (FAILED(hr)) {
            return ReportErrorInfo(hr, IID_IRoute, kSource, error.Get());
        }
        return hr;
    } catch (const RtgException& e) {
        return Report(e);
    } catch (...) {
        return ReportErrorInfo(E_FAIL, IID_IRoute, kSource, u"CCROUTE: Unknown error in insert.");
    }
}

// Answers a table with six rows, one per ECountryTollCosts value, and one column per country item
// of the section, both counted from 0. key is written on success alone.
HRESULT CRoute::GetSectionToll(int32_t alternative, int32_t section, VARIANT* result,
                               int32_t* key) {
    if (result == nullptr || key == nullptr) {
        return E_POINTER;
    }
    ReleaseCallerValue(*result);
    if (alternative < 0 || alternative >= kAlternatives) {
        return ReportErrorInfo(E_INVALIDARG, IID_IRoute, kSource,
                               u"IRoute.GetSectionToll: Invalid alternative route index");
    }
    const HRESULT hr = RtgGuarded(
        static_cast<IRoute5*>(this), IID_IRoute, ExtBSTR(kSource), u"GetSectionToll.",
        [&]() -> HRESULT {
            CSyncLock lock(m_DataLock);
            lock.Lock(INFINITE);
            const std::vector<SectionTollRecord>& records =
                m_CountryInfo[static_cast<size_t>(alternative)].SectionTolls;
            if (records.empty()) {
                return ReportErrorInfo(E_FAIL, IID_IRoute, kSource,
                                       u"IRoute.GetSectionToll: No toll calculated");
            }
            if (section < 1 || static_cast<size_t>(section) > records.size()) {
                return ReportErrorInfo(E_INVALIDARG, IID_IRoute, kSource,
                                       u"IRoute.GetSectionToll: Invalid section number");
            }
            const SectionTollRecord& record = records[static_cast<size_t>(section - 1)];
            VariantArray array(*result, kTollRows, 0, static_cast<int32_t>(record.Items.size()), 0);
            // A section without toll items has no columns, so missing data is no memory failure
            // there; the call goes on and succeeds.
            if (!array.HasData() && !record.Items.empty()) {
                return ReportErrorInfo(E_OUTOFMEMORY, IID_IRoute, kSource,
                                       u"IRoute.GetSectionToll: No memory for result");
            }
            for (size_t j = 0; j < record.Items.size(); ++j) {
                const SectionTollItem& item = record.Items[j];
                const auto column = static_cast<int32_t>(j);
                array.SetAt(LongVariant(item.CountryCode), ectCountryCode, column);
                // Summed in 64 bits: each cost may take the whole range of its stored field.
                array.SetAt(Currency(static_cast<int64_t>(item.StandardCosts) + item.ExtraCosts),
                            ectSummedTollCosts, column);
                array.SetAt(Currency(item.StandardCosts), ectStandardTollCosts, column);
                array.SetAt(Currency(item.ExtraCosts), ectExtraTollCosts, column);
                array.SetAt(LongVariant(CurrencyOfId(item.OriginalCurrency)), ectCurrency, column);
                array.SetAt(LongVariant(item.OriginalCurrency), ectOriginalCurrency, column);
            }
            *key = record.Key;
            return S_OK;
        });
    // Runs for every failure of the guarded body, a throw included, so no half-filled array goes
    // out with an error code.
    if (FAILED(hr)) {
        ReleaseCallerValue(*result);
    }
    return hr;
}

namespace {

std::mutex& CountryListWriterLock() {
    static std::mutex lock;
    return lock;
}

CRoute::CountryListWriter& CountryListWriterSlot() {
    static CRoute::CountryListWriter writer;
    return writer;
}

} // namespace

// One writer serves all routes of the process; a new one replaces it, and an empty one makes a
// country list that is due answer E_NOTIMPL.
void CRoute::SetCountryListWriter(CountryListWriter writer) {
    const std::lock_guard lock(CountryListWriterLock());
    CountryListWriterSlot() = std::move(writer);
}

// Takes options and writer as copies before the data lock comes into play, then lets
// BuildCountryList do the work inside the guard. Text in error decides whether error info is set
// here; S_FALSE and E_NOTIMPL pass through without it.
HRESULT CRoute::CountryList(int32_t alternative, VARIANT* result, bool summedUp,
                            toll::CCountryInfo* countryInfo) {
    if (result == nullptr) {
        return E_POINTER;
    }
    ReleaseCallerValue(*result);
    const char16_t* method = summedUp ? u"GetCountryListSumedUp" : u"GetCountryListSingle";
    if (alternative < 0 || alternative >= kAlternatives) {
        return ReportErrorInfo(E_INVALIDARG, IID_IRoute, kSource,
                               u"IRoute.GetCountryList: Invalid alternative route index");
    }
    const CountryListOptions options = ReadCountryListOptions();
    CountryListWriter writer;
    {
        const std::lock_guard lock(CountryListWriterLock());
        // Copied so that the lock is free again while the writer runs, and SetCountryListWriter
        // can replace the slot meanwhile.
        writer = CountryListWriterSlot();
    }
    return RtgGuarded(static_cast<IRoute5*>(this), IID_IRoute, ExtBSTR(kSource), method,
                      [&]() -> HRESULT {
                          ExtBSTR error;
                          const HRESULT hr = BuildCountryList(alternative, options, summedUp,
                                                              countryInfo, writer, *result, error);
                          if (error.Length() > 0) {
                              return ReportErrorInfo(hr, IID_IRoute, kSource, error.Get());
                          }
                          return hr;
                      });
}

CRoute::CountryListOptions CRoute::ReadCountryListOptions() const {
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    // Read under one lock, so the three values fit together even if the options are being changed.
    return {m_General.AddCountryInfo, m_General.UseMetricSystem, m_General.UseTollCostExtension};
}

HRESULT CRoute::BuildCountryList(int32_t alternative, const CountryListOptions& options,
                                 bool summedUp, toll::CCountryInfo* countryInfo,
                                 const CountryListWriter& writer, VARIANT& result, ExtBSTR& error) {
    ReleaseCallerValue(result);
    CSyncLock lock(m_DataLock);
    lock.Lock(INFINITE);
    const CountryInfoList& list = m_CountryInfo[Slot(alternative)];
    // This test precedes the one for a failed toll calculation: when the list is not wanted, empty
    // or not valid, the answer is S_FALSE even if an error text is stored.
    if (!options.Wanted || list.Countries.empty() || !list.Valid) {
        return S_FALSE;
    }
    // A failed toll calculation left the countries without toll results. The list with toll
    // costs fails with the calculation's text: answered, its costs of 0 would read as a
    // toll-free route. The plain list carries no toll field, so it is answered all the same;
    // failing it too would cost a host that asked for none of the toll its countries'
    // distances, times and vignettes.
    if (options.Extended && list.Error.Length() > 0) {
        error = list.Error;
        return E_FAIL;
    }
    if (!writer) {
        return E_NOTIMPL;
    }
    // Called with the data lock held, since the countries are the route's own data and not a copy.
    // A writer that waits for another thread needing this lock would block.
    writer(list.Countries, result, options.Metric, options.Extended, summedUp, countryInfo);
    return S_OK;
}

CountryInfoList& CRoute::CountryInfo(int32_t alternative) {
    return m_CountryInfo[Slot(alternative)];
}

} // namespace rtg
