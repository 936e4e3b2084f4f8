// The view and query operations of the map renderer: scale, rotation, centre, section, layers,
// traces, town and street lookups and the segment collection requests.

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/records/Lv1TileBlock.h"
#include "kernel/geoaccess/tiles/TileWalk.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/configuration/TownConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/labels/LabelCollector.h"
#include "kernel/rendering/raster/Bitmap24.h"
#include "kernel/rendering/renderer/GeoObjectCollector.h"
#include "kernel/rendering/renderer/MapLevelRenderer.h"
#include "kernel/rendering/renderer/MapRenderer.h"
#include "kernel/rendering/renderer/MapRendererImpl.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace {

constexpr int32_t kLabelCapacity = 100;
constexpr int32_t kPointBufferCapacity = 200;
// The road class of ferry lines.
constexpr uint8_t kFerryClass = 7;

} // namespace

void CMapRendererImpl::SetCancel(bool on) {
    // Only the flag: the renderers and the label collector read it, so that this call from
    // the host's thread touches nothing the painting thread may be rebuilding.
    m_cancel.store(on);
}

double CMapRendererImpl::SetScaleFactor(double factor) {
    if (!m_initialized) {
        return 0;
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    double value = std::max(factor, m_config->GetMaxResolution());
    // Before the first section (or without map data) there is no widest factor yet: the
    // factor is then only held at the finest, so that a scale set first is not lost.
    if (m_widestFactor > 0) {
        value = std::min(value, m_widestFactor);
    }
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    if (value > 0) {
        if (value != ge->GetMapScale()) {
            m_config->SetChanged(true);
        }
        ge->SetMapScale(value);
    }
    return value;
}

double CMapRendererImpl::GetScaleFactor() const {
    if (!m_initialized) {
        return 0;
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    return m_config->GetGraphicEngineManager()->GetMapScale();
}

void CMapRendererImpl::SetRotation(double degrees) {
    if (!m_initialized) {
        return;
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    if (degrees != ge->GetRotation()) {
        m_config->SetChanged(true);
    }
    ge->SetRotation(degrees);
}

double CMapRendererImpl::GetRotation() const {
    if (!m_initialized) {
        return 0;
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    return m_config->GetGraphicEngineManager()->GetRotation();
}

void CMapRendererImpl::SetCenter(double x, double y) {
    if (!m_initialized) {
        return;
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    double cx = 0;
    double cy = 0;
    ge->GetMapCenter(cx, cy);
    if (x != cx || y != cy) {
        m_config->SetChanged(true);
    }
    ge->SetMapCenter(x, y);
}

bool CMapRendererImpl::GetCenter(double* centre) const {
    if (!m_initialized || centre == nullptr) {
        return false;
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    m_config->GetGraphicEngineManager()->GetMapCenter(centre[0], centre[1]);
    return true;
}

void CMapRendererImpl::MoveCenter(POINT from, POINT to) {
    if (!m_initialized) {
        return;
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    m_config->GetGraphicEngineManager()->MoveByPixels(from, to);
}

int32_t CMapRendererImpl::SetSection(const RECT& rect) {
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    if (!m_initialized) {
        return kNotInitialized;
    }
    // The sides come from the host's pixel rectangle: a width or height beyond 32 bits is no
    // section either.
    const int64_t wide = int64_t{rect.right} - rect.left;
    const int64_t high = int64_t{rect.bottom} - rect.top;
    if (wide <= 0 || high <= 0 || wide > INT32_MAX || high > INT32_MAX) {
        return kEmptySection;
    }
    const auto width = static_cast<int32_t>(wide);
    const auto height = static_cast<int32_t>(high);
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    const int code = ge->IsInitialized() ? ge->SetDeviceRect(rect) : ge->Initialize(rect);
    if (code != 0) {
        return code;
    }
    m_config->SetChanged(true);
    if (m_overview) {
        m_overviewEngine.reset();
    }
    m_section = {0, 0, width, height};
    ComputeWidestScaleFactor();
    m_config->SectionGuard().Init(&m_config->GetTotalRect(), m_section);
    if (m_labels) {
        m_labels->SetSection(m_section);
    }
    // A resized surface is cleared in the map's background colour.
    ge->SetFillColour(m_config->GetBackgroundColor());
    if (m_overview) {
        InitializeOverview();
    }
    return 0;
}

void CMapRendererImpl::CopyToDevice(const HDC* target) const {
    m_config->GetGraphicEngineManager()->CopyToDevice(target);
}

int32_t CMapRendererImpl::SetEngineRect(const RECT& rect) {
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    if (!m_initialized) {
        return kNotInitialized;
    }
    return m_config->GetGraphicEngineManager()->SetDeviceRect(rect);
}

void CMapRendererImpl::SetOverview(bool on) {
    if (!m_initialized || on == m_overview) {
        return;
    }
    m_overview = on;
    m_config->SetChanged(true);
    m_overviewEngine.reset();
    m_overviewSaved.clear();
    if (on) {
        InitializeOverview();
    }
}

void CMapRendererImpl::SetFrameCache(bool on) {
    if (!m_initialized || on == m_frameCache) {
        return;
    }
    m_frameCache = on;
    m_config->SetChanged(true);
    if (!on) {
        m_config->GetGraphicEngineManager()->SaveSnapshot(false);
    }
}

int32_t CMapRendererImpl::AddLayer(CLayer* layer) {
    if (layer == nullptr || !m_layerAdmin) {
        return 0;
    }
    m_config->SetChanged(true);
    return m_layerAdmin->AddLayer(layer, *m_config);
}

bool CMapRendererImpl::RemoveLayer(int32_t id) {
    if (!m_layerAdmin) {
        return false;
    }
    m_config->SetChanged(true);
    return m_layerAdmin->RemoveLayer(id, *m_config);
}

int32_t CMapRendererImpl::AddTrace(const POINT* points, int32_t count, uint32_t colour,
                                   uint8_t alpha, int16_t width, uint32_t priority,
                                   const char16_t* bitmapName) {
    if (!m_traceLayer || points == nullptr || count <= 0) {
        return INT_MAX;
    }
    const int32_t id = m_traceLayer->AddTrace(points, count, colour, width, priority, alpha,
                                              BitmapIndexOf(bitmapName));
    m_config->AddPriorityBound(static_cast<int32_t>(priority) - 1);
    m_config->AddPriorityBound(static_cast<int32_t>(priority));
    return id;
}

int32_t CMapRendererImpl::BitmapIndexOf(const char16_t* name) const {
    const BitmapCollection* bitmaps = m_config->GetBitmapCollection();
    if (name == nullptr || *name == u'\0' || bitmaps == nullptr) {
        return -1;
    }
    // A bitmap is named by the path it was added with, or by that path's file name.
    const std::u16string_view wanted(name);
    for (int32_t i = 0; i < bitmaps->GetCount(); ++i) {
        const Bitmap24* bitmap = bitmaps->GetItem(i);
        if (bitmap == nullptr) {
            continue;
        }
        const WideString path = bitmap->GetPath();
        const std::u16string_view full(path.CStr(), static_cast<size_t>(path.Length()));
        const size_t slash = full.find_last_of(u"/\\");
        const std::u16string_view file =
            slash == std::u16string_view::npos ? full : full.substr(slash + 1);
        if (full == wanted || file == wanted) {
            return i;
        }
    }
    return -1;
}

void CMapRendererImpl::RemoveTrace(int32_t id) {
    if (!m_traceLayer) {
        return;
    }
    // An id the layer does not hold releases nothing: its priority would read as 0 and take
    // the table's own 0 boundary away.
    if (m_traceLayer->HoldsTrace(id)) {
        const auto priority = static_cast<int32_t>(m_traceLayer->GetTracePriority(id));
        m_config->RemovePriorityBound(priority - 1);
        m_config->RemovePriorityBound(priority);
    }
    m_traceLayer->RemoveTrace(id);
}

int32_t CMapRendererImpl::FindTownAt(POINT pixel, std::string& name, int16_t* townClass,
                                     int32_t argument) {
    if (!m_initialized || !m_townLayer) {
        return -1;
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    POINT map{};
    m_config->GetGraphicEngineManager()->InverseTransformPoints(&pixel, &map, 1);
    ObjectHandle town = 0;
    const int32_t distance = FindTownAt(map, argument, town);
    // A town whose name cannot be read counts as none found: the caller would show the name
    // it held before beside the distance.
    if (distance < 0 || !m_townLayer->GetObjectName(town, name)) {
        return -1;
    }
    if (townClass != nullptr) {
        *townClass = static_cast<int16_t>(m_townLayer->GetObjectClass(town));
    }
    return distance;
}

int32_t CMapRendererImpl::FindTownAt(POINT map, int32_t argument, ObjectHandle& town) {
    town = 0;
    if (!m_initialized || !m_townLayer) {
        return -1;
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    // The town classes drawn at this scale: up to the last class whose name threshold lies
    // above the scale factor. Town points are searched in the level-1 data, which holds every
    // town.
    const double scale = m_config->GetGraphicEngineManager()->GetMapScale();
    int32_t townLevel = TownConfiguration::kClasses - 1;
    for (int32_t i = 0; i < TownConfiguration::kClasses; ++i) {
        if (!(m_config->Town().GetNameThreshold(i) > scale)) {
            break;
        }
        townLevel = i;
    }
    const std::vector<LayerHit> hits =
        m_townLayer->NearestSearch(map.x, map.y, 1, argument, static_cast<uint16_t>(townLevel));
    if (hits.empty()) {
        return -1;
    }
    town = hits.front().handle;
    return static_cast<int32_t>(hits.front().distance);
}

int32_t CMapRendererImpl::FindStreetAt(POINT pixel, std::string& name, int32_t argument) {
    if (!m_initialized || !m_streetLayer) {
        return -1;
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    POINT map{};
    m_config->GetGraphicEngineManager()->InverseTransformPoints(&pixel, &map, 1);
    ObjectHandle street = 0;
    const int32_t distance = FindStreetAt(map, argument, street);
    // As for towns: no name read, no street found.
    if (distance < 0 || !m_streetLayer->GetObjectName(street, name)) {
        return -1;
    }
    return distance;
}

int32_t CMapRendererImpl::FindStreetAt(POINT map, int32_t argument, ObjectHandle& street) {
    street = 0;
    if (!m_initialized || !m_streetLayer) {
        return -1;
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    const double scale = m_config->GetGraphicEngineManager()->GetMapScale();
    if (scale >= m_config->GetStreetThreshold(0)) {
        return -1;
    }
    // The street classes drawn at this scale: up to the last class whose threshold lies above
    // the scale factor.
    int32_t streetLevel = 0;
    for (int32_t i = 0; i < CRenderConfiguration::kNameTypes; ++i) {
        if (!(scale < m_config->GetStreetThreshold(i))) {
            break;
        }
        streetLevel = i;
    }
    const std::vector<LayerHit> hits =
        m_streetLayer->NearestSearch(map.x, map.y, argument, static_cast<uint16_t>(streetLevel));
    if (hits.empty()) {
        return -1;
    }
    street = hits.front().handle;
    return static_cast<int32_t>(hits.front().distance);
}

namespace {

bool SameSegments(const SegmentRequest& a, const SegmentRequest& b) {
    const auto sameSegment = [](const CollectedSegment& x, const CollectedSegment& y) {
        return x.keyHigh == y.keyHigh && x.keyLow == y.keyLow && x.roadClass == y.roadClass &&
               x.kind == y.kind && x.pointCount == y.pointCount && x.firstPoint == y.firstPoint &&
               x.value1 == y.value1 && x.value2 == y.value2 && x.dataSet == y.dataSet;
    };
    const auto samePoint = [](const POINT& x, const POINT& y) { return x.x == y.x && x.y == y.y; };
    return a.category == b.category && a.shift == b.shift &&
           std::equal(a.segments.begin(), a.segments.end(), b.segments.begin(), b.segments.end(),
                      sameSegment) &&
           std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
                      samePoint);
}

} // namespace

void CMapRendererImpl::CollectSegments(int32_t n, const SegmentCollectRequest* requests) {
    if (n == 0 || n >= SegmentHookBlock::kMaxRequests || requests == nullptr) {
        if (m_hooks.hook0 == nullptr && m_hooks.hook1 == nullptr && m_hooks.hook2 == nullptr) {
            for (SegmentRequest& request : m_hooks.requests) {
                request = SegmentRequest{};
            }
            if (m_hooks.requestCount != 0) {
                // A kept frame still shows the highlight of the dropped requests.
                m_config->SetChanged(true);
            }
            m_hooks.requestCount = 0;
        }
        return;
    }
    if (n < 0) {
        return;
    }
    bool changed = n != m_hooks.requestCount;
    m_hooks.requestCount = n;
    m_config->RefreshCellRect();
    for (int32_t i = 0; i < n; ++i) {
        SegmentRequest& entry = m_hooks.requests[static_cast<size_t>(i)];
        SegmentRequest collected;
        collected.segments.reserve(kLabelCapacity);
        collected.points.reserve(kPointBufferCapacity);
        CollectRequest(requests[i], collected);
        changed = changed || !SameSegments(entry, collected);
        entry = std::move(collected);
    }
    // The street view and the road editor ask again at every frame; only a request that
    // collects other segments makes the next frame draw anew rather than serve the kept one.
    if (changed) {
        m_config->SetChanged(true);
    }
}

void CMapRendererImpl::CollectRequest(const SegmentCollectRequest& request, SegmentRequest& entry) {
    CDataAccess* access = request.access;
    if (access == nullptr || request.count <= 0 || request.keys == nullptr ||
        access->Access() != 0) {
        return;
    }
    const int32_t version = access->GetMetaInfo().GetVersion();
    std::unique_ptr<CLineReader> reader =
        version != 0 && version != 1 ? access->CreateLineReader() : nullptr;
    if (!reader) {
        access->Unaccess();
        return;
    }
    const int32_t dataSet = access->GetMetaInfo().GetDataSetId();
    entry.category = dataSet;
    const std::set<uint32_t> keys(request.keys, request.keys + request.count);
    const int32_t level = std::max(access->GetMapLevel(), 1);
    const int32_t shift = 2 * (level - 1);
    entry.shift = shift;
    const RECT tiles = ShiftToLevel(m_config->GetCellRect(), level);
    TileSetBase& table = access->GetTileSet();
    TileRangeWalk walk(&table, ClampTile(tiles.left), ClampTile(tiles.top), ClampTile(tiles.right),
                       ClampTile(tiles.bottom));
    const bool ferries = m_config->GetScale() <= m_config->GetFerryInternationalLine() ||
                         m_config->GetScale() <= m_config->GetFerryNationalLine();
    for (bool more = walk.First(); more; more = walk.Next()) {
        const uint32_t tile = walk.Tile();
        if (keys.count(tile) == 0) {
            continue;
        }
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        Lv1TileRanges ranges;
        if (table.LockTileData(walk.Position(), pointer, begin, end) != 0 || begin == nullptr ||
            SplitLv1TileBlock(begin, end, ranges) != 0) {
            continue;
        }
        const auto tileX = static_cast<int32_t>(tile >> 16);
        const auto tileY = static_cast<int32_t>(tile & 0xFFFF);
        reader->SetTileData(ranges.lines, ranges.linesEnd);
        for (int32_t rc = reader->MoveFirst(); rc == 0; rc = reader->MoveNext(nullptr, nullptr)) {
            const auto roadClass = static_cast<uint8_t>(reader->GetValueK());
            const auto kind = static_cast<uint8_t>(reader->GetValueL());
            // The walk of a tile's lines ends at the first line, other than a ferry, whose road
            // class is not drawn (width 0); a line of a hidden kind is passed over. Ferries are
            // told by their road class, as the level renderer tells them (the kind of a ferry
            // line is a name type like any other line's), and follow the ferry switches alone.
            const bool ferry = roadClass == kFerryClass;
            if (!ferry && m_config->GetCurrentStreetWidth(roadClass) == 0) {
                break;
            }
            if (ferry ? !ferries : !m_config->IsStreetVisible(kind)) {
                continue;
            }
            const int32_t count = reader->GetPointCount();
            const int32_t* raw = reader->GetPoints();
            CollectedSegment segment;
            segment.keyHigh = static_cast<uint16_t>(tileX);
            segment.keyLow = static_cast<uint16_t>(tileY);
            segment.roadClass = roadClass;
            segment.kind = kind;
            segment.pointCount = static_cast<uint16_t>(std::clamp(count, 0, 0xFFFF));
            segment.firstPoint = static_cast<int32_t>(entry.points.size());
            segment.value1 = reader->GetStartMarker();
            segment.value2 = reader->GetEndMarker();
            segment.dataSet = static_cast<uint16_t>(dataSet);
            for (size_t k = 0; raw != nullptr && k < segment.pointCount; ++k) {
                entry.points.push_back(POINT{TileToMap(tileX, raw[2 * k], shift),
                                             TileToMap(tileY, raw[(2 * k) + 1], shift)});
            }
            entry.segments.push_back(segment);
        }
        table.UnlockTileData(pointer);
    }
    access->Unaccess();
}

void CMapRendererImpl::AddIconGroup(const std::vector<int32_t>& icons, POINT pixel,
                                    int32_t priority, bool framed) {
    if (m_labels) {
        m_labels->AddIconGroup(icons, pixel, priority, framed);
    }
}
