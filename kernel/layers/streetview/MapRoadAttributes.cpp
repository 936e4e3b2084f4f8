#include "kernel/layers/streetview/MapRoadAttributes.h"

#include "kernel/geoaccess/DataAccess.h"
#include "kernel/network/RoadEditorAccess.h"
#include "kernel/rendering/RoutingFlagOverlay.h"

#include <algorithm>
#include <string>

namespace {

constexpr int32_t kTileUnits = 254;

} // namespace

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
        out.text = value.AsText().CStr() != nullptr ? value.AsText().CStr() : "";
        return out;
    default:
        return std::nullopt;
    }
}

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
    return services;
}

MapRoadAttributes::~MapRoadAttributes() {
    m_sources.netAccess = nullptr;
    m_anchors.Bind(nullptr);
    m_data.Close();
}

void MapRoadAttributes::SetRoadEditorContext(const RoadEditorContext& context) {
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
    m_sources.refresh = true;
}

bool MapRoadAttributes::ReadAttributes(const SegmentKey& key, SegmentAttributes& attributes) {
    SegmentAttributeMap values;
    attributes = SegmentAttributes{};
    attributes.hasRoadEditorEntries =
        m_sources.Collect(RoutingFlagOverlay::EdgeOf(key), CUniqueID(), false, values);
    for (const auto& [code, value] : values) {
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

std::vector<SegmentCollectRequest> MapRoadAttributes::CollectTiles(const RECT& rect,
                                                                   bool totalDisplay) {
    m_tileKeys.clear();
    std::vector<CDataAccess*> sets;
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
        if (!totalDisplay && country == nullptr) {
            continue;
        }
        if (access->Access() != 0) {
            continue;
        }
        TileSetBase& tiles = access->GetTileSet();
        std::vector<int32_t> keys;
        for (auto x = firstColumn; x <= lastColumn; ++x) {
            for (auto y = firstRow; y <= lastRow; ++y) {
                const uint32_t key = (static_cast<uint32_t>(x) & 0xFFFFU) << 16 |
                                     (static_cast<uint32_t>(y) & 0xFFFFU);
                const int32_t position = tiles.FindTile(key);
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
