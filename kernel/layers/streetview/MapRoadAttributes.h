#pragma once
// The road-attribute services of a street view bound to a map folder: the folder's routing map
// data set (opened with the map presenter's data access manager), a network access on it and
// the segment attribute collection that reads the network's flags and the road editor's layers
// (the RELayerAccess that the net state lends while its layers are locked), and the sign anchor
// finder that names the piece of a segment carrying its signs. The view makes one
// when it is set up on a map whose presenter lends a data access manager, and deletes it at
// tear-down, which closes the data set and gives its files back to the manager. While the
// road editor is linked, the view hands the data set the map view's country information.
//
// The renderer part: the road-attribute layer (RoadEditorLayer) that draws the routing-flag
// lines, made for the view's render configuration, bound to the renderer, the manager and the
// folder, and registered with the renderer; its drawn labels answer the routing-flag quick
// info. It is removed from the renderer and deleted before the data it reads is closed.
//
// Tile collection treats the update rectangle as grid units, 254 to a tile. Threads: the map
// view's paint thread, one view per object.

#include "kernel/layers/streetview/SignAnchorFinder.h"
#include "kernel/layers/streetview/StreetView.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/SegmentAttributeSources.h"
#include "kernel/rendering/renderer/RoadEditorLayer.h"

#include <memory>
#include <vector>

class CDataAccessManager_Impl;
class CRenderConfiguration;
class StreetRenderer;
class StreetSymbols;
struct SegmentAttributeStyle;

class MapRoadAttributes : public IRoadAttributeSource {
public:
    // The services of the folder; null when its routing map data or the network access cannot
    // be opened (nothing is left open then). The manager is borrowed and must outlive the
    // object.
    static std::unique_ptr<MapRoadAttributes> Open(CDataAccessManager_Impl& manager,
                                                   const WideString& folder);
    ~MapRoadAttributes() override;
    MapRoadAttributes(const MapRoadAttributes&) = delete;
    MapRoadAttributes& operator=(const MapRoadAttributes&) = delete;

    void SetRoadEditorContext(const RoadEditorContext& context) override;
    bool ReadAttributes(const SegmentKey& key, SegmentAttributes& attributes) override;
    bool CarriesSigns(const SegmentKey& key) override;
    std::vector<SegmentCollectRequest> CollectTiles(const RECT& rect, bool totalDisplay) override;
    // Routing flags are drawn while the road-attribute layer is registered with the renderer.
    bool DrawsRoutingFlags() const override { return m_layerHandle != 0; }
    // The labels the layer drew in its last frame, at their pixels; none without the layer.
    std::vector<RoutingFlagLabel> RoutingFlagLabels() override;

    // Makes the road-attribute layer when there is none and registers it with the renderer;
    // false (nothing left) when the layer cannot be bound or the renderer refuses it. The
    // configuration and the renderer are borrowed and must outlive the layer.
    bool OpenLayer(CRenderConfiguration* configuration, StreetRenderer& renderer);
    // Removes the layer from the renderer and deletes it; nothing without one.
    void CloseLayer();
    // Gives the registered layer the routing-flag styles 1000 to 1005; nothing without one.
    void ApplyRoutingFlagStyles(const StreetSymbols& symbols, double scaleCorrection);
    // The registered layer, or null.
    RoadEditorLayer* Layer() const { return m_layerHandle != 0 ? m_layer.get() : nullptr; }

    const RtgMapData& MapData() const { return m_data; }
    // The country information of the map view (borrowed; it must outlive the data set).
    void SetCountryInfo(CCountryInfo* info) { m_data.SetCountryInfo(info); }

private:
    MapRoadAttributes() = default;

    CDataAccessManager_Impl* m_manager = nullptr; // borrowed
    WideString m_folder;
    StreetRenderer* m_renderer = nullptr; // borrowed; the one the layer is registered with
    std::unique_ptr<RoadEditorLayer> m_layer;
    int32_t m_layerHandle = 0;

    RtgMapData m_data{2};
    NetAccess m_net;
    SegmentAttributeSources m_sources;
    SignAnchorFinder m_anchors; // bound to m_data
    RoadEditorContext m_context;
    // The tile keys of the last collection, one list per data set, pointed at by its requests.
    std::vector<std::vector<int32_t>> m_tileKeys;
};

// The road-attribute layer's style slot of a routing-flag style code (1000 to 1005); -1 for
// other codes.
int32_t RoutingFlagSlotOf(int32_t code);
// The layer style written from a routing-flag style: its range times the scale correction
// when enabled (else 0), its colour, and its width as a percentage of the street width (100
// for width 0, width × 100 when positive, 50 when negative).
AttributeStyle RoutingFlagLayerStyle(AttributeStyle layerStyle, const SegmentAttributeStyle& style,
                                     double scaleCorrection);

// The value of the attribute collection as the display's tagged value; nothing when empty.
std::optional<RoadAttributeValue> DisplayValueOf(const AttributeValue& value);
