/*
 * Turns the map-unit shapes of the nearest and range predicates into map-grid requests, hands them
 * to a SearchSource and copies the hits into result containers. Reset, and the nearest engine's
 * Matches, reach the search through Execute, which works only while m_ready is false; after that
 * Reset merely rewinds the cursor that FetchNext advances. The category filter holds no results
 * and pulls records one by one from its inner engine. What differs between the two layers is
 * chosen by overloads on the record type.
 */
#include "kernel/layers/builtin/LayerEngines.h"

#include "kernel/geoquery/GeoQueryLexer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace builtinlayers {

namespace {

constexpr double kMercatorOffset = 20015087.0;
// Twice the offset, one full turn of the map: x = -20015100 becomes 20015074, just inside the
// eastern edge.
constexpr double kMercatorWidth = 40030174.0;

// A grid coordinate rounded to whole units, halves up.
double WholeGridUnits(double value) noexcept {
    // Not std::round, which goes the other way on negative halves: -2.5 gives -2 here and would
    // give -3 there.
    return std::floor(value + 0.5);
}

// A street of type 7 or 11 is never a result of the street layer's range searches.
bool Deliverable(const TownRecord& /*record*/) {
    return true;
}
bool Deliverable(const StreetRecord& record) {
    return record.m_type != 7 && record.m_type != 11;
}

uint16_t Category(int32_t value) {
    return static_cast<uint16_t>(value);
}

// The size of a count, which the map data's search takes up to 65535: more is as many as it
// gives.
uint16_t SearchCount(int32_t count) noexcept {
    // Widened first, because the absolute value of INT32_MIN has no int32. -5 gives 5 and 70000
    // gives 65535; the sign is not lost, since Execute turns a negative maximum into keepTies.
    const int64_t size = std::abs(int64_t{count});
    return static_cast<uint16_t>(std::min<int64_t>(size, std::numeric_limits<uint16_t>::max()));
}

// Holds the layer's data lock, when it has one, while hits are read.
class DataLockScope {
public:
    explicit DataLockScope(std::mutex* lock) : m_lock(lock) {
        if (m_lock != nullptr) {
            m_lock->lock();
        }
    }
    ~DataLockScope() {
        if (m_lock != nullptr) {
            m_lock->unlock();
        }
    }
    DataLockScope(const DataLockScope&) = delete;
    DataLockScope& operator=(const DataLockScope&) = delete;

private:
    std::mutex* m_lock;
};

// The pointer only picks the overload, so a null one is enough and no record has to be built to
// ask which layer a template serves.
constexpr bool IsTown(const TownRecord* /*tag*/) {
    return true;
}
constexpr bool IsTown(const StreetRecord* /*tag*/) {
    return false;
}

} // namespace

double MapToGridX(double x, double scale) noexcept {
    if (x < -kMercatorOffset) {
        x += kMercatorWidth;
    }
    return (x + kMercatorOffset) / scale;
}

// A shape from -20015200 to -20015000 reaches over the western edge: neither corner is wrapped,
// and its west side gets a negative grid x that still lies west of the other side.
double ShapeToGridX(double x, double shapeEast, double scale) noexcept {
    return shapeEast < -kMercatorOffset ? MapToGridX(x, scale) : (x + kMercatorOffset) / scale;
}

double EastOf(const std::vector<POINT>& points) noexcept {
    double east = std::numeric_limits<double>::lowest();
    for (const POINT& p : points) {
        east = std::max(east, static_cast<double>(p.x));
    }
    return east;
}

double MapToGridY(double y, double scale) noexcept {
    return (y + kMercatorOffset) / scale;
}

int32_t DistanceKey(double distance) noexcept {
    // Beyond the key's range (a point far off the map), and NaN, sort last.
    const double rounded = std::round(distance);
    // Written as a negated comparison because every comparison with NaN is false; a plain >= would
    // let NaN through to the cast.
    if (!(rounded < 2147483648.0)) {
        return std::numeric_limits<int32_t>::max();
    }
    if (rounded < -2147483648.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(rounded);
}

template <class Record> void NearestEngine<Record>::Reset() {
    m_cancelled = false;
    Execute();
    m_cursor = m_results.begin();
}

template <class Record> bool NearestEngine<Record>::FetchNext(geoquery::GeoRecord& record) {
    if (m_cursor == m_results.end()) {
        return false;
    }
    // The cast is unchecked: the caller must pass a record of this engine's own type.
    static_cast<Record&>(record) = m_cursor->second;
    ++m_cursor;
    return true;
}

template <class Record> bool NearestEngine<Record>::Matches(geoquery::GeoRecord& record) {
    // Matches may be asked before any Reset, so the search runs here if it has not yet. The scan
    // below does not move the cursor.
    Execute();
    const int64_t handle = record.GetID();
    for (const auto& [key, result] : m_results) {
        if (result.GetID() == handle) {
            return true;
        }
    }
    return false;
}

template <class Record> bool NearestEngine<Record>::Execute() {
    if (m_ready) {
        return true;
    }
    // Removes what an attempt that ended in an exception may have left, since m_ready is set only
    // after the last hit was read.
    m_results.clear();
    const double scale = m_source.MapGridScale();
    NearestRequest request;
    request.x = WholeGridUnits(MapToGridX(m_point.x, scale));
    request.y = WholeGridUnits(MapToGridY(m_point.y, scale));
    request.minCategory = Category(m_categoryMin);
    request.maxCategory = Category(m_categoryMax);
    request.minCount = SearchCount(m_minElements);
    request.maxCount = SearchCount(m_maxElements);
    request.keepTies = m_maxElements < 0;
    request.layerSwitch = IsTown(static_cast<const Record*>(nullptr));
    request.mapLevel = static_cast<uint8_t>(m_mapLevel);
    // The limit's sides may come in either order, so the eastern one is picked before deciding
    // whether the whole limit is wrapped.
    const double limitEast = std::max(m_searchLimit.left, m_searchLimit.right);
    request.limit = GeoRect{
        static_cast<int32_t>(WholeGridUnits(ShapeToGridX(m_searchLimit.left, limitEast, scale))),
        static_cast<int32_t>(WholeGridUnits(MapToGridY(m_searchLimit.top, scale))),
        static_cast<int32_t>(WholeGridUnits(ShapeToGridX(m_searchLimit.right, limitEast, scale))),
        static_cast<int32_t>(WholeGridUnits(MapToGridY(m_searchLimit.bottom, scale)))};
    const std::vector<double> distances = m_source.Nearest(request);
    {
        DataLockScope lock(m_dataLock);
        for (size_t i = 0; i < distances.size(); ++i) {
            // A new record for each hit, so that no field of an earlier hit can remain in it.
            Record record;
            if (!m_source.ReadHit(i, record)) {
                continue;
            }
            // A multimap puts an equal key behind the ones there: the search's order stays.
            m_results.emplace(DistanceKey(distances[i]), record);
        }
    }
    m_ready = true;
    // An iterator at the end stays at the end when elements are inserted, so without this line a
    // FetchNext with no Reset before it would find nothing.
    m_cursor = m_results.begin();
    return true;
}

template <class Record> void RangeEngine<Record>::Reset() {
    m_cancelled = false;
    Execute();
    m_cursor = 0;
}

template <class Record> bool RangeEngine<Record>::FetchNext(geoquery::GeoRecord& record) {
    if (m_cursor >= m_results.size()) {
        return false;
    }
    static_cast<Record&>(record) = m_results[m_cursor++];
    return true;
}

template <class Record> bool RangeEngine<Record>::Execute() {
    if (m_ready) {
        return true;
    }
    m_results.clear();
    const double scale = m_source.MapGridScale();
    FormRequest request;
    request.minCategory = Category(m_categoryMin);
    request.maxCategory = Category(m_categoryMax);
    request.layerSwitch = IsTown(static_cast<const Record*>(nullptr));
    request.mapLevel = static_cast<uint8_t>(m_mapLevel);
    // Stays 0 for a shape that is none of the three: the source is then not asked, and the engine
    // becomes ready with no results.
    size_t hits = 0;
    if (m_shape == geoquery::tokPOLYGON) {
        request.form = 3;
        const double east = EastOf(m_points);
        for (const POINT& p : m_points) {
            request.polygon.emplace_back(ShapeToGridX(p.x, east, scale), MapToGridY(p.y, scale));
        }
        hits = m_source.Form(request);
    } else if (m_shape == geoquery::tokRECTANGLE || m_shape == geoquery::tokELLIPSE) {
        request.form = m_shape == geoquery::tokRECTANGLE ? 1 : 2;
        const double east = std::max(m_boundingRect.left, m_boundingRect.right);
        request.rect[0] = ShapeToGridX(m_boundingRect.left, east, scale);
        request.rect[1] = MapToGridY(m_boundingRect.top, scale);
        request.rect[2] = ShapeToGridX(m_boundingRect.right, east, scale);
        request.rect[3] = MapToGridY(m_boundingRect.bottom, scale);
        hits = m_source.Form(request);
    }
    {
        DataLockScope lock(m_dataLock);
        m_results.reserve(hits);
        for (size_t i = 0; i < hits; ++i) {
            Record record;
            if (m_source.ReadHit(i, record) && Deliverable(record)) {
                m_results.push_back(std::move(record));
            }
        }
    }
    m_ready = true;
    m_cursor = 0;
    return true;
}

namespace {

int32_t CategoryOf(const TownRecord& record) {
    return record.m_category;
}
int32_t CategoryOf(const StreetRecord& record) {
    return record.m_roadClass;
}

} // namespace

template <class Record> void CategoryFilter<Record>::Reset() {
    m_cancelled = false;
    // Before the first fetch the inner engine is left alone, because FetchNext resets it then.
    // Resetting it here too would run its search before a record is wanted.
    if (m_started && m_inner) {
        m_inner->Reset();
    }
}

template <class Record> bool CategoryFilter<Record>::FetchNext(geoquery::GeoRecord& record) {
    if (!m_inner) {
        return false;
    }
    if (!m_started) {
        m_started = true;
        m_inner->Reset();
    }
    while (m_inner->FetchNext(record)) {
        if (Matches(record)) {
            return true;
        }
    }
    return false;
}

template <class Record> bool CategoryFilter<Record>::Matches(geoquery::GeoRecord& record) {
    // A record of the other layer gives null here and does not match, unlike the unchecked casts
    // in the engines' FetchNext.
    const auto* typed = dynamic_cast<const Record*>(&record);
    if (typed == nullptr) {
        return false;
    }
    const int32_t category = CategoryOf(*typed);
    return m_lower <= category && category <= m_upper;
}

// The header declares these instances extern, so they must be built here, where the member bodies
// are. A further record type needs its lines in both places, and overloads of Deliverable, IsTown
// and CategoryOf.
template class NearestEngine<TownRecord>;
template class NearestEngine<StreetRecord>;
template class RangeEngine<TownRecord>;
template class RangeEngine<StreetRecord>;
template class CategoryFilter<TownRecord>;
template class CategoryFilter<StreetRecord>;

} // namespace builtinlayers
