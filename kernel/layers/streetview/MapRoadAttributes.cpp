/*
 * Supplies the street view with the road editor's additions to the map: attributes and signs of
 * single segments, the tiles to search, and a renderer layer with its routing-flag styles and
 * labels. Open connects the data set, the network access and the readers, which point at each
 * other inside one object. SetRoadEditorContext then stores the borrowed road editor objects that
 * ReadAttributes and CollectTiles work with, so it has to run before them at each paint
 * preparation. The layer has its own cycle: OpenLayer creates it, styles and labels do nothing
 * without it, and CloseLayer removes it before the data closes.
 */
#include "kernel/layers/streetview/MapRoadAttributes.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/layers/streetview/SegmentAttributeStyles.h"
#include "kernel/layers/streetview/StreetRenderer.h"
#include "kernel/network/RoadEditorAccess.h"
#include "kernel/rendering/renderer/RoutingFlagOverlay.h"

#include <algorithm>
#include <string>

namespace {

// Edge length of a tile in the units of the rectangle given to CollectTiles: a coordinate of 600
// lies in column 600 / 254 = 2.
constexpr int32_t kTileUnits = 254;
// The layer's style slots of the routing-flag styles 1000 to 1005.
constexpr int32_t kFirstRoutingFlagCode = 1000;
// The position in this table is the code minus 1000, so the order must not change: code 1002 is
// index 2 and gives kEmergencyStyle.
constexpr int32_t kRoutingFlagSlots[] = {
    RoadEditorLayer::kCombinedStyle,    RoadEditorLayer::kDeliveryStyle,
    RoadEditorLayer::kEmergencyStyle,   RoadEditorLayer::kWinterStyle,
    RoadEditorLayer::kResidentCarStyle, RoadEditorLayer::kResidentTruckStyle};
constexpr double kFullWidthPercent = 100.0;
constexpr double kNegativeWidthPercent = 50.0;

} // namespace

// Gives -1 for codes outside the table, such as 999 or 1006, so a result must be checked unless
// the code is known to be in range.
int32_t RoutingFlagSlotOf(int32_t code) {
    const int32_t index = code - kFirstRoutingFlagCode;
    if (index < 0 || index >= static_cast<int32_t>(std::size(kRoutingFlagSlots))) {
        return -1;
    }
    return kRoutingFlagSlots[index];
}

// Starts from a copy of the layer's present style, so properties not set here keep their values. A
// disabled style gets range 0. The width is a factor turned into percent: 0 counts as full width
// (100), 2 gives 200, and any negative width gives 50.
AttributeStyle RoutingFlagLayerStyle(AttributeStyle layerStyle, const SegmentAttributeStyle& style,
                                     double scaleCorrection) {
    layerStyle.SetRange(style.enabled ? style.range * scaleCorrection : 0.0);
    layerStyle.SetColour(style.colour);
    if (style.width == 0) {
        layerStyle.SetWidthPercent(kFullWidthPercent);
    } else if (style.width > 0) {
        layerStyle.SetWidthPercent(style.width * 100.0);
    } else {
        layerStyle.SetWidthPercent(kNegativeWidthPercent);
    }
    return layerStyle;
}

// An empty result stands for a kind that cannot be displayed; ReadAttributes relies on that to
// drop such values.
std::optional<RoadAttributeValue> DisplayValueOf(const AttributeValue& value) {
    RoadAttributeValue out;
    switch (value.Kind()) {
    case avkBool:
        out.kind = RoadAttributeValue::kBool;
        out.integer = value.AsBool() ? 1 : 0;
        return out;
    case avkShort:
        out.kind = RoadAttributeValue::kShort;
        out.integer = value.AsShort();
        return out;
    case avkInt:
        out.kind = RoadAttributeValue::kLong;
        out.integer = value.AsInt();
        return out;
    case avkDouble:
        out.kind = RoadAttributeValue::kDouble;
        out.number = value.AsDouble();
        return out;
    case avkText:
        out.kind = RoadAttributeValue::kText;
        // A null text becomes an empty string, because a std::string must not be built from a null
        // pointer.
        out.text = value.AsText().CStr() != nullptr ? value.AsText().CStr() : "";
        return out;
    default:
        return std::nullopt;
    }
}

// Returns null when the data set or the network access cannot be opened; the destructor then
// cleans up what was done so far. The object's members keep addresses of one another, so it must
// stay where it was allocated. The manager is kept by address for OpenLayer and has to outlive it.
std::unique_ptr<MapRoadAttributes> MapRoadAttributes::Open(CDataAccessManager_Impl& manager,
                                                           const WideString& folder) {
    std::unique_ptr<MapRoadAttributes> services(new MapRoadAttributes());
    if (services->m_data.Open(&manager, folder) != 0) {
        return nullptr;
    }
    if (services->m_net.SetMapData(&services->m_data) != 0) {
        return nullptr;
    }
    services->m_sources.netAccess = &services->m_net;
    services->m_anchors.Bind(&services->m_data);
    services->m_manager = &manager;
    services->m_folder = folder;
    return services;
}

MapRoadAttributes::~MapRoadAttributes() {
    // The layer's network access reads the data set closed below.
    CloseLayer();
    // The readers lose their links to the data set before it is closed, so none of them is left
    // pointing at closed data.
    m_sources.netAccess = nullptr;
    m_anchors.Bind(nullptr);
    m_data.Close();
}

void MapRoadAttributes::SetRoadEditorContext(const RoadEditorContext& context) {
    // Given at every paint preparation: the road editor may have edited its layers while they
    // were unlocked since the last one, under the same objects, so the reader's handles and its
    // last segment are read afresh even when the context is the same.
    m_sources.refresh = true;
    if (context == m_context) {
        return;
    }
    m_context = context;
    // The addresses are the road editor's objects, lent for as long as its layers are locked:
    // the net state lends its layers as the kernel's RELayerAccess.
    m_sources.layerAccess = reinterpret_cast<RELayerAccess*>(context.layerAccess); // NOLINT
    m_sources.roadEditor = reinterpret_cast<KXRoadEditor*>(context.roadEditor);    // NOLINT
    m_sources.attributeSet = context.attributeSet;
    m_sources.time = context.time;
}

// Returns true in every case; whether the road editor had entries is told by hasRoadEditorEntries.
// Each code carries a pair of values, and the two go into slots 0 and 1.
bool MapRoadAttributes::ReadAttributes(const SegmentKey& key, SegmentAttributes& attributes) {
    SegmentAttributeMap values;
    attributes = SegmentAttributes{};
    // Both directions only: the network's blocking bits are also its one-way codes, so a
    // segment blocked in one direction is a one-way street, not a closure to sign.
    attributes.hasRoadEditorEntries =
        m_sources.Collect(RoutingFlagOverlay::EdgeOf(key), CUniqueID(), true, values);
    for (const auto& [code, value] : values) {
        // The access creates the entry before it is known whether a value can be displayed, so it
        // is erased again when both slots stay empty.
        auto& slot = attributes.values[static_cast<int16_t>(code)];
        slot[0] = DisplayValueOf(value.first);
        slot[1] = DisplayValueOf(value.second);
        if (!slot[0] && !slot[1]) {
            attributes.values.erase(static_cast<int16_t>(code));
        }
    }
    return true;
}

bool MapRoadAttributes::CarriesSigns(const SegmentKey& key) {
    return m_anchors.CarriesSigns(RoutingFlagOverlay::EdgeOf(key));
}

// Fills m_tileKeys with one key list per country and returns requests that point into these lists.
// They stay usable only until the next call, which clears the lists.
std::vector<SegmentCollectRequest> MapRoadAttributes::CollectTiles(const RECT& rect,
                                                                   bool totalDisplay) {
    m_tileKeys.clear();
    std::vector<CDataAccess*> sets;
    // Taking the smaller and larger edge allows a rectangle given upside down or mirrored. First
    // and last column are both included: 300 to 600 covers columns 1 and 2.
    const auto firstColumn = std::min(rect.left, rect.right) / kTileUnits;
    const auto lastColumn = std::max(rect.left, rect.right) / kTileUnits;
    const auto firstRow = std::min(rect.top, rect.bottom) / kTileUnits;
    const auto lastRow = std::max(rect.top, rect.bottom) / kTileUnits;
    RELayerAccess* layers = m_sources.layerAccess;
    for (uint16_t index = 0; index < m_data.CountryCount(); ++index) {
        CDataAccess* access = m_data.GetMapData(index);
        if (access == nullptr) {
            continue;
        }
        const RELayerCountry* country =
            layers != nullptr ? layers->GetCountry(m_data.GetCountryCode(index)) : nullptr;
        // Besides skipping countries the road editor does not cover, this ensures that layers is
        // not null when GetTile is called on it below.
        if (!totalDisplay && country == nullptr) {
            continue;
        }
        // A successful Access needs the Unaccess after the loops, so nothing in between may leave
        // the iteration early.
        if (access->Access() != 0) {
            continue;
        }
        TileSetBase& tiles = access->GetTileSet();
        std::vector<int32_t> keys;
        for (auto x = firstColumn; x <= lastColumn; ++x) {
            for (auto y = firstRow; y <= lastRow; ++y) {
                // The column goes into the upper and the row into the lower 16 bits: column 2, row
                // 3 gives 0x00020003. The masks keep the sign bits of a negative row out of the
                // column half.
                const uint32_t key = (static_cast<uint32_t>(x) & 0xFFFFU) << 16 |
                                     (static_cast<uint32_t>(y) & 0xFFFFU);
                const int32_t position = tiles.FindTile(key);
                // A position alone does not prove a hit: it must lie inside the set and carry
                // exactly the number searched for.
                if (position < 0 || position >= tiles.EndPosition() ||
                    tiles.TileNumberAt(position) != key) {
                    continue;
                }
                if (totalDisplay || layers->GetTile(country, key) != nullptr) {
                    keys.push_back(static_cast<int32_t>(key));
                }
            }
        }
        access->Unaccess();
        // Both lists grow together, so index i names the keys and the data set of the same
        // country. Countries without a tile get no request.
        if (!keys.empty()) {
            m_tileKeys.push_back(std::move(keys));
            sets.push_back(access);
        }
    }
    std::vector<SegmentCollectRequest> requests;
    for (size_t i = 0; i < sets.size(); ++i) {
        requests.push_back(SegmentCollectRequest{static_cast<int32_t>(m_tileKeys[i].size()),
                                                 m_tileKeys[i].data(), sets[i]});
    }
    return requests;
}

// Does nothing when a layer is already open, even if other arguments are passed. If a step fails,
// the half-built layer is discarded, so a later call can start again.
bool MapRoadAttributes::OpenLayer(CRenderConfiguration* configuration, StreetRenderer& renderer) {
    if (m_layerHandle != 0) {
        return true;
    }
    CloseLayer();
    m_layer = std::make_unique<RoadEditorLayer>(configuration);
    if (m_layer->Initialize(renderer.Renderer(), m_manager, m_folder) != 0) {
        CloseLayer();
        return false;
    }
    m_layerHandle = renderer.AddLayer(m_layer.get());
    // A handle of 0 means that the renderer did not take the layer; the same value marks "no layer
    // open" in this class.
    if (m_layerHandle == 0) {
        CloseLayer();
        return false;
    }
    m_renderer = &renderer;
    return true;
}

// Can be called at any time, also twice or after a failed OpenLayer. The renderer gives up the
// layer first, because it was handed a bare pointer to the object destroyed below.
void MapRoadAttributes::CloseLayer() {
    if (m_layerHandle != 0 && m_renderer != nullptr) {
        m_renderer->RemoveLayer(m_layerHandle);
    }
    m_layerHandle = 0;
    m_renderer = nullptr;
    if (m_layer) {
        m_layer->CloseNetAccess();
        m_layer.reset();
    }
}

void MapRoadAttributes::ApplyRoutingFlagStyles(const StreetSymbols& symbols,
                                               double scaleCorrection) {
    RoadEditorLayer* layer = Layer();
    if (layer == nullptr) {
        return;
    }
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kRoutingFlagSlots)); ++i) {
        const int32_t code = kFirstRoutingFlagCode + i;
        const SegmentAttributeStyle* style = symbols.Find(code);
        // A code without a style in the symbols leaves the layer's slot as it is.
        if (style == nullptr) {
            continue;
        }
        const int32_t slot = RoutingFlagSlotOf(code);
        // The present style is read, changed and written back, so the slot's other settings
        // survive.
        layer->SetAttributeStyle(
            RoutingFlagLayerStyle(layer->GetAttributeStyle(slot), *style, scaleCorrection));
    }
}

// Returns copies of the layer's label points in pixels, or an empty list when no layer is open.
std::vector<RoutingFlagLabel> MapRoadAttributes::RoutingFlagLabels() {
    std::vector<RoutingFlagLabel> labels;
    RoadEditorLayer* layer = Layer();
    if (layer == nullptr) {
        return labels;
    }
    for (const LabelPoint& point : layer->CollectLabelPoints()) {
        labels.push_back(RoutingFlagLabel{POINT{point.pixelX, point.pixelY}, point.name});
    }
    return labels;
}
