#pragma once
// The road-attribute services of a street view bound to a map folder: the folder's routing map
// data set (opened with the map presenter's data access manager), a network access on it and
// the segment attribute collection that reads the network's flags and the road editor's layers
// (the RELayerAccess that the net state lends while its layers are locked), and the sign anchor
// finder that names the piece of a segment carrying its signs. The view makes one
// when it is set up on a map whose presenter lends a data access manager, and deletes it at
// tear-down, which closes the data set and gives its files back to the manager.
//
// Tile collection treats the update rectangle as grid units, 254 to a tile. Threads: the map
// view's paint thread, one view per object.

#include "kernel/layers/streetview/SignAnchorFinder.h"
#include "kernel/layers/streetview/StreetView.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/SegmentAttributeSources.h"

#include <memory>
#include <vector>

class CDataAccessManager_Impl;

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
    // Routing flags are drawn by the renderer's road-attribute layer, which these services do
    // not hold: no labels.
    bool DrawsRoutingFlags() const override { return false; }
    std::vector<RoutingFlagLabel> RoutingFlagLabels() override { return {}; }

    const RtgMapData& MapData() const { return m_data; }

private:
    MapRoadAttributes() = default;

    RtgMapData m_data{2};
    NetAccess m_net;
    SegmentAttributeSources m_sources;
    SignAnchorFinder m_anchors; // bound to m_data
    RoadEditorContext m_context;
    // The tile keys of the last collection, one list per data set, pointed at by its requests.
    std::vector<std::vector<int32_t>> m_tileKeys;
};

// The value of the attribute collection as the display's tagged value; nothing when empty.
std::optional<RoadAttributeValue> DisplayValueOf(const AttributeValue& value);
