/*
 * Answers range and type queries on an area layer with PolylineRecord copies. PolylineRecordset
 * builds the predicates; its range engine converts the query shape to the source's grid, runs one
 * Form search and reads the hits back by index straight afterwards. AreaSearchSource does this
 * over open data files: Form replaces the hit list that ReadHit indexes, so hits must be read
 * before the next Form on the same source. FetchNext then serves the engine's own copies, which
 * later searches cannot disturb.
 */
#include "kernel/layers/builtin/polyline/PolylineRecordset.h"

#include "common/log/LogClient.h"
#include "common/text/Utf8String.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/ObjectHandle.h"
#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/geoaccess/cursors/GeoSearch.h"
#include "kernel/geoaccess/records/AreaReader.h"
#include "kernel/layers/builtin/MapSearchSource.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace builtinlayers {

namespace {

// Both ends belong to the range; GetCategoryRange hands them out.
constexpr int32_t kMinCategory = 0;
constexpr int32_t kMaxCategory = 255;

// Keeps the low 16 bits: 255 stays 255, while -1 would become 65535.
uint16_t Category(int32_t value) {
    return static_cast<uint16_t>(value);
}

// Holds plain pointers to the files and deletes none of them, so the files must stay open as long
// as searches and reads go through this object.
class AreaSearchSource final : public SearchSource {
public:
    // m_search is built from m_files' storage, and members are initialised in declaration order,
    // so m_files must stay declared before m_search.
    explicit AreaSearchSource(std::vector<CDataAccess*> files)
        : m_files(std::move(files)),
          m_search(m_files.data(), static_cast<uint32_t>(m_files.size())) {}

    // Areas give no nearest hits: the list is empty for any request.
    std::vector<double> Nearest(const NearestRequest& /*request*/) override { return {}; }

    size_t Form(const FormRequest& request) override {
        // Replaced before the request is checked, so even a rejected request leaves no hits of an
        // earlier search for ReadHit to find.
        m_hits = std::make_unique<GeoResultList>(geosearch::kAreas, geosearch::kAreaHandles);
        std::vector<qorlib::CPointF> polygon;
        for (const auto& [x, y] : request.polygon) {
            polygon.push_back({x, y});
        }
        // The search takes its point count as 16 bits; a polygon of more than 65535 points would
        // be cut to a wrong count, so it yields no hits.
        if (polygon.size() > std::numeric_limits<uint16_t>::max()) {
            return 0;
        }
        int32_t form = request.form;
        double rect[4] = {request.rect[0], request.rect[1], request.rect[2], request.rect[3]};
        if (form == geosearch::kFormPolygon && !polygon.empty()) {
            // Areas are searched by rectangle only: the polygon's bounding rectangle finds the
            // candidates, and the range engine keeps those whose reference point lies inside.
            rect[0] = rect[2] = polygon[0].x;
            // The y axis grows upwards, so index 1 takes the largest y and index 3 the smallest.
            // The points (10,5), (30,25), (20,40) give the rectangle {10, 40, 30, 5}.
            rect[1] = rect[3] = polygon[0].y;
            for (const qorlib::CPointF& p : polygon) {
                rect[0] = std::min(rect[0], p.x);
                rect[2] = std::max(rect[2], p.x);
                rect[1] = std::max(rect[1], p.y);
                rect[3] = std::min(rect[3], p.y);
            }
            // From here on the request is a plain rectangle, and clearing the points makes the
            // call below pass a null pointer with count 0.
            form = geosearch::kFormRectangle;
            polygon.clear();
        }
        const int32_t result =
            m_search.FormSearch(form, request.minCategory, request.maxCategory, *m_hits, rect,
                                polygon.empty() ? nullptr : polygon.data(),
                                static_cast<uint16_t>(polygon.size()), false, 1);
        // Any nonzero result counts as a failed search and is reported as no hits.
        return result == 0 ? m_hits->GetCount() : 0;
    }

    bool ReadHit(size_t index, layers::GeoRecordBase& record) override {
        auto* area = dynamic_cast<PolylineRecord*>(&record);
        // m_hits is null until the first Form, and a record of another type cannot take an area;
        // both answer false.
        if (area == nullptr || !m_hits || index >= m_hits->GetCount()) {
            return false;
        }
        return ReadArea(m_hits->HandleAt(static_cast<uint32_t>(index)), *area);
    }

    bool ReadHandle(int64_t handle, layers::GeoRecordBase& record) override {
        auto* area = dynamic_cast<PolylineRecord*>(&record);
        // Needs no earlier Form, since the handle alone identifies the area.
        return area != nullptr && ReadArea(static_cast<ObjectHandle>(handle), *area);
    }

    double MapGridScale() const override { return kMapGridScale; }

private:
    bool ReadArea(ObjectHandle handle, PolylineRecord& record) {
        GeoDataCursor cursor;
        CAreaReader* reader = nullptr;
        // The reader is taken from the local cursor and stays null when the handle is not found;
        // its points are copied out before the cursor goes away.
        if (m_search.FindAreaByHandle(handle, cursor)) {
            reader = cursor.AreaReader();
        }
        if (reader == nullptr || reader->IsEOF()) {
            // A hit the search reported but that cannot be read again: the data changed under
            // the search or the handle is stale. Worth a line in the log, not a failed query.
            const auto bits = static_cast<uint64_t>(handle);
            // The fixed text takes 28 characters and each signed 32-bit number at most 11, so with
            // the terminator 51 bytes are enough.
            char line[64];
            std::snprintf(line, sizeof line, "failure: IDHigh = %d, IDLow = %d",
                          static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)),
                          static_cast<int32_t>(static_cast<uint32_t>(bits)));
            LogText("CVN.KE", loglevel::Warning, line);
            return false;
        }
        const int32_t count = reader->GetPointCount();
        const int32_t* values = reader->GetPoints();
        if (count <= 0 || values == nullptr) {
            return false;
        }
        const uint32_t tile = GetHandleTile(handle);
        // The tile number holds the column in its upper 16 bits and the row in its lower 16:
        // 0x00030002 is column 3, row 2. Point values are offsets from that tile's origin.
        const int32_t originX = static_cast<int32_t>(tile >> 16) * kTileGridSize;
        const int32_t originY = static_cast<int32_t>(tile & 0xFFFF) * kTileGridSize;
        std::vector<POINT> points;
        points.reserve(static_cast<size_t>(count));
        // Values come as x, y pairs, so point 2 is values[4] and values[5]. The ptrdiff_t index
        // keeps 2 * i from overflowing 32 bits on a 64-bit build.
        for (ptrdiff_t i = 0; i < count; ++i) {
            points.push_back({GridToMapUnits(originX + values[2 * i], kMapGridScale),
                              GridToMapUnits(originY + values[2 * i + 1], kMapGridScale)});
        }
        // Filled as a local and moved into the caller's record only at the end, so a failed read
        // changes nothing there.
        PolylineRecord area;
        Utf8String name;
        int32_t language = 0;
        // A missing name does not fail the read; the area is delivered without one.
        if (reader->GetName(0, name, language) >= 0) {
            area.SetName(name.CStr());
        }
        area.m_category = reader->GetValueR();
        area.m_type = PolylineTypeOf(reader->GetValueS(), reader->GetFlagT());
        area.SetOutline(std::move(points));
        record = std::move(area);
        return true;
    }

    std::vector<CDataAccess*> m_files;
    CGeoSearch m_search;
    std::unique_ptr<GeoResultList> m_hits;
};

} // namespace

// The cursor is set after Execute because a repeated Execute returns early and leaves it where it
// was.
void PolylineRangeEngine::Reset() {
    m_cancelled = false;
    Execute();
    m_cursor = 0;
}

// Copies rather than moves, so the same results can be delivered again after Reset. A record of
// the wrong type answers false without advancing the cursor.
bool PolylineRangeEngine::FetchNext(geoquery::GeoRecord& record) {
    auto* area = dynamic_cast<PolylineRecord*>(&record);
    if (area == nullptr || m_cursor >= m_results.size()) {
        return false;
    }
    *area = m_results[m_cursor++];
    return true;
}

bool PolylineRangeEngine::Execute() {
    if (m_ready) {
        return true;
    }
    m_results.clear();
    // Taken from the source, so that the shape is expressed in the grid its data uses.
    const double scale = m_source.MapGridScale();
    FormRequest request;
    request.minCategory = Category(m_categoryMin);
    request.maxCategory = Category(m_categoryMax);
    size_t hits = 0;
    if (m_shape == geoquery::tokRECTANGLE) {
        request.form = geosearch::kFormRectangle;
        // Both x edges are converted against the same eastern edge, whichever of left and right is
        // larger.
        const double east = std::max(m_boundingRect.left, m_boundingRect.right);
        request.rect[0] = ShapeToGridX(m_boundingRect.left, east, scale);
        request.rect[1] = MapToGridY(m_boundingRect.top, scale);
        request.rect[2] = ShapeToGridX(m_boundingRect.right, east, scale);
        request.rect[3] = MapToGridY(m_boundingRect.bottom, scale);
        hits = m_source.Form(request);
    } else if (m_shape == geoquery::tokPOLYGON) {
        request.form = geosearch::kFormPolygon;
        const double east = EastOf(m_points);
        for (const POINT& p : m_points) {
            request.polygon.emplace_back(ShapeToGridX(p.x, east, scale), MapToGridY(p.y, scale));
        }
        hits = m_source.Form(request);
    }
    // An ellipse is not searched on an area layer: it finds nothing.
    m_results.reserve(hits);
    for (size_t i = 0; i < hits; ++i) {
        PolylineRecord record;
        // The record is new for each hit, so a failed read leaves it empty instead of showing the
        // previous area.
        const bool read = m_source.ReadHit(i, record);
        if (m_shape == geoquery::tokPOLYGON) {
            // A polygon keeps the areas whose reference point lies inside it. Its candidates
            // come from its bounding rectangle, so a hit that cannot be read cannot be told
            // inside and is left out.
            if (read && ShapeMatches(record)) {
                m_results.push_back(std::move(record));
            }
            continue;
        }
        // A hit the search found but that cannot be read again (or has no points) is still a
        // hit: it is delivered as an empty record, and a caller counting the hits of the
        // search sees them all.
        m_results.push_back(std::move(record));
    }
    // Set even when nothing was found, so an empty result is not searched for again.
    m_ready = true;
    m_cursor = 0;
    return true;
}

bool PolylineTypeFilter::Matches(geoquery::GeoRecord& record) {
    const auto* area = dynamic_cast<const PolylineRecord*>(&record);
    // Both bounds are inclusive: 3 to 5 passes types 3 and 5 but not 6. A record that is no
    // polyline never matches.
    return area != nullptr && m_typeMin <= area->m_type && area->m_type <= m_typeMax;
}

PolylineRecordset::PolylineRecordset(SearchSourceFactory factory)
    : LayerRecordset(std::move(factory)) {}

std::unique_ptr<layers::GeoRecordBase> PolylineRecordset::CreateRecord() {
    return std::make_unique<PolylineRecord>();
}

void PolylineRecordset::GetCategoryRange(int32_t& min, int32_t& max) {
    min = kMinCategory;
    max = kMaxCategory;
}

std::unique_ptr<geoquery::GeoPredicate>
PolylineRecordset::CreateTypePredicate(int32_t typeMin, int32_t typeMax,
                                       std::unique_ptr<geoquery::GeoPredicate>& allRecords) {
    // The filter takes over the inner engine, which leaves the caller's allRecords null.
    return std::make_unique<PolylineTypeFilter>(typeMin, typeMax, std::move(allRecords));
}

std::unique_ptr<geoquery::GeoPredicate>
PolylineRecordset::CreateRangePredicate(const geoquery::PointList& points, int32_t shape,
                                        int32_t categoryMin, int32_t categoryMax, bool wholeExtent,
                                        int32_t /*mapLevel*/) {
    SearchSource* source = Source();
    if (source == nullptr) {
        return nullptr;
    }
    // The engine keeps a reference to the source, not a copy, so the source must outlive it.
    return std::make_unique<PolylineRangeEngine>(*source, points, shape, categoryMin, categoryMax,
                                                 wholeExtent);
}

std::unique_ptr<SearchSource> MakeAreaSearchSource(const std::vector<CDataAccess*>& files) {
    if (files.empty()) {
        return nullptr;
    }
    // The list of pointers is copied, so the caller's vector may change afterwards.
    return std::make_unique<AreaSearchSource>(files);
}

} // namespace builtinlayers
