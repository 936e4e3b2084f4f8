// The road attribute layer: its styles, its binding to a map folder and the routing network,
// and the preparation that installs the routing-flag hook and hands the renderer the tiles of
// the view.

#include "kernel/rendering/renderer/RoadEditorLayer.h"

#include "common/os/PathHelpers.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/SegmentAttributeSources.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/renderer/MapRenderer.h"
#include "kernel/rendering/renderer/RoutingFlagOverlay.h"

#include <algorithm>

namespace {

constexpr int32_t kTileUnits = 254;
// The ids the style slots carry after construction; the other slots keep id 0.
constexpr int32_t kNamedSlots[] = {
    RoadEditorLayer::kCombinedStyle,    RoadEditorLayer::kDeliveryStyle,
    RoadEditorLayer::kEmergencyStyle,   RoadEditorLayer::kWinterStyle,
    RoadEditorLayer::kResidentCarStyle, RoadEditorLayer::kResidentTruckStyle};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

RoadEditorLayer::RoadEditorLayer(CRenderConfiguration* config)
    : CLabelPointLayer("roadattributes", config) {
    SetDisplayName("RoadEditorLayer");
    for (const int32_t id : kNamedSlots) {
        m_styles[static_cast<size_t>(id)].SetId(id);
    }
    MarkChanged();
}

RoadEditorLayer::~RoadEditorLayer() {
    CloseNetAccess();
    ReleaseMapData();
}

void RoadEditorLayer::CloseNetAccess() {
    m_net.reset();
    m_bBound = false;
    if (m_renderer != nullptr) {
        m_renderer->SetSegmentHook(nullptr, nullptr);
    }
    m_renderer = nullptr;
}

void RoadEditorLayer::ReleaseMapData() {
    if (m_manager != nullptr) {
        ReleaseMapDataOfFolder(*m_manager, m_mapData);
    }
    m_mapData.clear();
    m_manager = nullptr;
}

int32_t RoadEditorLayer::Initialize(CMapRenderer* renderer, CDataAccessManager_Impl* manager,
                                    const WideString& folder) {
    if (renderer == nullptr || manager == nullptr) {
        return kNullArgument;
    }
    m_points.clear();
    m_pointsOfFrame = false;
    // A folder whose binding failed is bound again: skipping it would answer 0 over a network
    // access that holds no routing data (or none at all after a refusal).
    if (m_folder.IsEmpty() || m_folder != folder || !m_bBound) {
        CloseNetAccess();
        // The tile list points at the map data given back below; the next preparation
        // computes the list of the new folder's files even for an unchanged view.
        ClearTileList();
        m_cachedRect = EmptyRect();
        ReleaseMapData();
        m_folder = folder;
        ToForwardSlashes(m_folder);
        EnsureTrailingSlash(m_folder);
        m_mapData = OpenMapDataOfFolder(*manager, m_folder);
        m_manager = manager;
        m_net = std::make_unique<NetAccess>();
        // The layer draws the attributes of the routing network the application has open.
        const RtgMapData* set = RtgMapData::Current();
        if (set == nullptr) {
            return kNoRoutingData;
        }
        if (m_net->SetMapData(set) != 0) {
            CloseNetAccess();
            return kRefused;
        }
        m_bBound = true;
    }
    m_renderer = renderer;
    return 0;
}

AttributeStyle RoadEditorLayer::GetAttributeStyle(int32_t id) const {
    const auto found = std::find_if(m_styles.begin(), m_styles.end(),
                                    [id](const AttributeStyle& s) { return s.GetId() == id; });
    return found != m_styles.end() ? *found : AttributeStyle();
}

int32_t RoadEditorLayer::SetAttributeStyle(const AttributeStyle& style) {
    const auto found =
        std::find_if(m_styles.begin(), m_styles.end(),
                     [&style](const AttributeStyle& s) { return s.GetId() == style.GetId(); });
    if (found == m_styles.end()) {
        return kRefused;
    }
    *found = style;
    return 0;
}

bool RoadEditorLayer::Prepare(bool queryOnly) {
    return PrepareFrame(queryOnly, false);
}

bool RoadEditorLayer::PrepareFrame(bool queryOnly, bool keepPoints) {
    CRenderConfiguration* config = Configuration();
    if (config == nullptr || m_renderer == nullptr) {
        return false;
    }
    const double scale = config->GetScale();
    m_active = std::any_of(m_styles.begin(), m_styles.end(),
                           [scale](const AttributeStyle& s) { return s.IsVisibleAt(scale); });
    if (queryOnly) {
        return m_active;
    }
    if (!keepPoints) {
        m_points.clear();
        m_pointsOfFrame = false;
    }
    const bool visible = IsVisible(0);
    if (visible && m_active) {
        m_renderer->SetSegmentHook(&RoutingFlagOverlay::SegmentHook, this);
    } else {
        m_renderer->SetSegmentHook(nullptr, nullptr);
    }
    if (!visible || !m_active || config->GetLevel() == 1) {
        ClearTileList();
        m_renderer->CollectSegments(0, nullptr);
        m_cachedRect = EmptyRect();
        return m_active;
    }
    const RECT rect = config->GetMapRect();
    if (SameRect(rect, m_cachedRect)) {
        return m_active;
    }
    m_cachedRect = rect;
    ComputeTileList(rect);
    return m_active;
}

void RoadEditorLayer::ClearTileList() {
    m_tileKeys.clear();
    m_tileList.clear();
}

void RoadEditorLayer::ComputeTileList(const RECT& rect) {
    ClearTileList();
    // Tile columns and rows of the rectangle; the division truncates toward zero and both
    // bounds belong to the range. A key holds the low 16 bits of the column and of the row.
    const int32_t firstColumn = rect.left / kTileUnits;
    const int32_t lastColumn = rect.right / kTileUnits;
    const int32_t firstRow = rect.bottom / kTileUnits;
    const int32_t lastRow = rect.top / kTileUnits;
    for (CDataAccess* access : m_mapData) {
        std::vector<int32_t> keys;
        if (access == nullptr || access->Access() != 0) {
            continue;
        }
        TileSetBase& tiles = access->GetTileSet();
        // Columns and rows outside the file's tiles hold nothing, so a wide view costs only
        // the comparisons of its columns and rows.
        uint16_t minX = 0;
        uint16_t maxY = 0;
        uint16_t maxX = 0;
        uint16_t minY = 0;
        tiles.TileBounds(minX, maxY, maxX, minY);
        for (int32_t x = firstColumn; x <= lastColumn; ++x) {
            const auto column = static_cast<uint16_t>(x);
            if (column < minX || column > maxX) {
                continue;
            }
            for (int32_t y = firstRow; y <= lastRow; ++y) {
                const auto row = static_cast<uint16_t>(y);
                if (row < minY || row > maxY) {
                    continue;
                }
                const uint32_t key = uint32_t{column} << 16 | row;
                const int32_t position = tiles.FindTile(key);
                if (position >= 0 && position < tiles.EndPosition() &&
                    tiles.TileNumberAt(position) == key) {
                    keys.push_back(static_cast<int32_t>(key));
                }
            }
        }
        access->Unaccess();
        if (!keys.empty()) {
            m_tileKeys.push_back(std::move(keys));
            m_tileList.push_back({0, nullptr, access});
        }
    }
    for (size_t i = 0; i < m_tileList.size(); ++i) {
        m_tileList[i].count = static_cast<int32_t>(m_tileKeys[i].size());
        m_tileList[i].keys = m_tileKeys[i].data();
    }
    m_renderer->CollectSegments(static_cast<int32_t>(m_tileList.size()),
                                m_tileList.empty() ? nullptr : m_tileList.data());
}

bool RoadEditorLayer::BeginDraw(int32_t /*lower*/, int32_t /*upper*/) {
    if (m_inFrame) {
        return Prepare(true);
    }
    m_inFrame = true;
    return PrepareFrame(false, m_pointsOfFrame);
}

void RoadEditorLayer::EndDraw() {
    m_inFrame = false;
    m_pointsOfFrame = false;
}

void RoadEditorLayer::AddPoint(const LabelPoint& point) {
    if (!m_pointsOfFrame) {
        m_points.clear();
        m_pointsOfFrame = true;
    }
    m_points.push_back(point);
}

void RoadEditorLayer::Draw(GeoResultList& /*handles*/, int32_t /*lower*/, int32_t /*upper*/,
                           bool /*finalPass*/) {}
