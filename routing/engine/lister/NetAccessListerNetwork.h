#pragma once
// NetAccessListerNetwork: the route lister's network read from the tiles of a routing map data
// set through the network access and the link iterator, with each link's line in the country's
// map data (".lv1"). A link gives its classes, its urban, ramp and residents-only flags, its car
// blocking as direction bits, its two ends as positions, and from its line the shape, the street
// name and tunnel or bridge as structure type; a link without a line is drawn straight between
// its ends. A link ending at a continuation node (node value 15) goes on as the next route
// segment when that segment leaves the node. The roads at a route node are the link ends of the
// node's link table, each with its line's shape and name; a short road goes on over
// continuation nodes with exactly two links. Node positions come from geo node ids or from the
// tiles.
//
// With an attribute provider, a link's road-editor attribute entries come from its layer.
// The tile's banned turn from a link into the next route segment at the node between them
// gives the link its banned-turn flags (0 without a flag block); the node's other banned turns
// out of the arriving link close the link ends they lead into (the route's own exit stays
// open), so those roads are no alternatives. A link's dynamic attribute byte
// is its toll flag byte (the road editor's toll data of its country, else the tile's toll flag
// block), so listed segments on toll links carry the toll bits, and its keyed flag entry gives
// the keyed flags. A link's line gives its exit text (the line's sub-text of kind 0; the link's
// attribute byte 0 then has bit 6) and the name of the built-up area it lies in (sub-text of
// kind 6, the same in every language); its route description field 11 its junction location
// code; its entries in the tile's block 7 its extra speed limits. A transport segment's
// connection is the map data set's combined transport whose ports lie at its two nodes (in
// travel order). A ferry follows its course in the ferry files when a ferry access is set.
//
// Lines are read from the map data of the set given here (without a set links are drawn
// straight and nameless). The country's map data stay in use from the first line read until
// EndListing. The map data set is borrowed and stays open while the lister
// reads; one listing at a time on one thread.

#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/SegmentNameReader.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/lister/InternalSegmentListBuilder.h"
#include "routing/engine/search/ferry/FerryAccess.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace rtg::lister {

// The map position of a tile's offset: column * 254 + x, row * 254 + y.
GridPoint TileGridPoint(uint32_t tile, uint8_t x, uint8_t y);

class NetAccessListerNetwork : public ListerNetwork {
public:
    explicit NetAccessListerNetwork(const RtgMapData* mapData);

    bool ReadLink(const RouteElementId& segment, bool forward, uint16_t language,
                  const RouteElementId* nextSegment, ListerLink& out) override;
    bool NodePosition(const RouteGeoNodeId* geoNode, const RouteElementId* node,
                      GridPoint& out) override;
    RoadSource* RoadsAt(const RouteElementId& arriving, bool arrivingForward,
                        const RouteElementId& leaving, bool leavingForward, uint16_t& exitLink,
                        uint8_t& exitDirection) override;
    std::vector<uint8_t> NodeEditorAttributes(const RouteGeoNodeId& node) override;
    bool IsFlagCode(uint8_t code) override;
    std::shared_ptr<const TransportConnectionInfo> Connection(const RouteGeoNodeId& first,
                                                              const RouteGeoNodeId& second,
                                                              int16_t language) override;
    bool FerryCourse(const std::vector<RouteGeoNodeId>& positions,
                     const std::vector<RouteElementId>& ids,
                     std::vector<GridPoint>& course) override;
    // Gives back the map data the lines were read from.
    void EndListing() override;
    // The ferry files' courses (borrowed; null: ferries are drawn straight).
    void SetFerryAccess(FerryAccess* ferries) { m_pFerries = ferries; }
    // The road-editor layer a link's attribute entries come from (borrowed; null: none). Its
    // codes switched on for segments are the flag codes.
    void SetAttributeProvider(LayerAccess* provider) { m_pProvider = provider; }

private:
    // A link's line in the map data: its points from end A to end B in map units, its name and
    // its structure type (7 tunnel, 8 bridge, 0 neither).
    // Its sub-texts give the exit text (kind 0) and the built-up area's name (kind 6).
    struct LineFacts {
        bool found = false;
        std::vector<GridPoint> shape;
        Utf8String name;
        uint8_t structure = 0;
        Utf8String exitText;
        Utf8String areaName;
    };
    // A link end at a node with the ids the roads need to go on from it.
    struct TileEnd {
        LinkEnd end;
        CUniqueID link;
        UniqueGeoID far;
    };
    class TileRoads : public RoadSource {
    public:
        explicit TileRoads(NetAccessListerNetwork& network) : m_Network(network) {}
        std::vector<LinkEnd> LinkEnds() override;
        std::span<const uint8_t> ClosedEnds() override { return closed; }
        bool ContinueOver(const LinkEnd& from, LinkEnd& next) override;

        std::vector<TileEnd> ends;      // the node's own link ends
        std::vector<TileEnd> continued; // link ends reached over continuation nodes
        // The link ends the node's banned turns close for the arriving link (direction flag
        // | position << 4).
        std::vector<uint8_t> closed;

    private:
        NetAccessListerNetwork& m_Network;
    };

    bool ReadLine(const CUniqueID& link, const UniqueGeoID& endA, const UniqueGeoID& endB,
                  LineFacts& out);
    // The link ends of the node at the position in the order of its link table; false when
    // the node cannot be read.
    bool NodeEnds(const UniqueGeoID& position, std::vector<TileEnd>& out);
    bool IsContinuationNode(const UniqueGeoID& position);
    // Fills the roads' closed list from the node's banned turns out of the arriving link.
    void CloseBannedEnds(const UniqueGeoID& position, const CUniqueID& arriving,
                         bool arrivingForward, const CUniqueID& leaving);
    // The flags of the node's banned turn from the one link into the other, or none.
    std::optional<uint8_t> BannedTurn(const UniqueGeoID& position, const CUniqueID& from,
                                      const CUniqueID& to);

    const RtgMapData* m_pMapData;
    LayerAccess* m_pProvider = nullptr;
    FerryAccess* m_pFerries = nullptr;
    // The lines read during the listing by link (country, tile, index): a link is read as a
    // route segment and again as a road at its nodes.
    std::map<std::tuple<uint16_t, uint32_t, uint16_t>, LineFacts> m_LineCache;
    NetAccess m_Access;
    SegmentNameReader m_Lines;
    TileRoads m_Roads{*this};
};

} // namespace rtg::lister
