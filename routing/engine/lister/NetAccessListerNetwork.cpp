/*
 * Answers the route lister's questions about links, nodes, ferries and combined transports from
 * the tile data. ReadLink describes one route link in travel direction and takes shape, name and
 * texts from ReadLine, which caches them per link until EndListing. RoadsAt collects the link ends
 * at a junction through NodeEnds, marks the forbidden ones through CloseBannedEnds and hands out
 * m_Roads, a member that the next RoadsAt call refills. Links are stored from end A to end B, so
 * the methods turn ends and shapes as travel or the node asks.
 */
#include "routing/engine/lister/NetAccessListerNetwork.h"

#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/network/NetLinkIterator.h"
#include "kernel/network/RtgRecordCursor.h"
#include "kernel/network/TollFlagHandler.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace rtg::lister {

namespace {

constexpr uint8_t kContinuationNode = 15;
constexpr uint8_t kStructureTunnel = 7;
constexpr uint8_t kStructureBridge = 8;
// Attribute byte 0's bit for a link with an exit text.
constexpr uint8_t kHasExitText = 0x40;
// The route description field of a link's junction location code.
constexpr int kLocationCodeField = 11;
// The sub-text kinds of a line: its exit text, its built-up area's name.
constexpr int32_t kExitTextKind = 0;
constexpr int32_t kAreaNameKind = 6;
// The most extra speed limits a link lists.
constexpr size_t kMaxSpeedLimits = 16;

// The result is on one grid for the whole map, so the same place reached through two tiles
// compares equal.
GridPoint GridOf(const UniqueGeoID& position) {
    return TileGridPoint(position.tileNumber, position.offset.x, position.offset.y);
}

// The position in the tile's line records: offsets from the tile's corner, which reach 254 for
// an end in the next tile.
SegmentEndPosition LinePosition(uint32_t tile, const UniqueGeoID& end) {
    // An end at offset 0 of the next tile in x comes out as 254 here, not as 0, which would be the
    // opposite edge of this tile.
    const GridPoint at = GridOf(end);
    const GridPoint origin = TileGridPoint(tile, 0, 0);
    return {at.x - origin.x, at.y - origin.y, end.offset.n};
}

// A link number counts within its tile only, so the two node positions are needed to tell apart
// ends with equal numbers from different tiles.
bool SameEnd(const LinkEnd& a, const LinkEnd& b) {
    return a.link == b.link && a.direction == b.direction && a.startsAtNode == b.startsAtNode &&
           a.node == b.node && a.farNode == b.farNode;
}

} // namespace

// The upper 16 bits of the tile number are its column, the lower 16 its row, and a tile is 254
// units wide. Tile 0x00020003 with x 10 and y 20 gives (518, 782). Offset 254 of one tile is the
// same point as offset 0 of the next.
GridPoint TileGridPoint(uint32_t tile, uint8_t x, uint8_t y) {
    return {static_cast<int32_t>((tile >> 16) * 254U + x),
            static_cast<int32_t>((tile & 0xFFFFU) * 254U + y)};
}

// The line reader and the access work on the same map data. A null pointer is accepted here;
// ReadLine, FerryCourse and Connection test for it themselves.
NetAccessListerNetwork::NetAccessListerNetwork(const RtgMapData* mapData)
    : m_pMapData(mapData), m_Lines(mapData) {
    m_Access.SetMapData(mapData);
}

// Expects the ends in stored order, A then B, and returns the shape in that order. The caller gets
// a copy, so it may move the shape out or reverse it without changing the cached one.
bool NetAccessListerNetwork::ReadLine(const CUniqueID& link, const UniqueGeoID& endA,
                                      const UniqueGeoID& endB, LineFacts& out) {
    out = LineFacts{};
    if (m_pMapData == nullptr) {
        return false;
    }
    const auto key = std::make_tuple(link.code, link.number, link.index);
    if (const auto cached = m_LineCache.find(key); cached != m_LineCache.end()) {
        out = cached->second;
        return out.found;
    }
    // The entry is made before anything is read and filled only on success. A link whose line
    // can't be read therefore stays cached as not found, and later calls return at once without
    // opening its tile again.
    LineFacts& entry = m_LineCache[key];
    const uint16_t country = m_pMapData->FindCountryIndex(link.code);
    if (country == RtgMapData::kNoCountry || m_Lines.Open(link.number, country) != 0) {
        return false;
    }
    SegmentNameFacts names;
    std::vector<qorlib::CPointI> points;
    // A return of 0 is not enough: lineFound has to be set as well before the names and points are
    // used.
    if (m_Lines.FindLine(LinePosition(link.number, endA), LinePosition(link.number, endB), names,
                         &points) != 0 ||
        !names.lineFound) {
        return false;
    }
    out.found = true;
    const GridPoint origin = TileGridPoint(link.number, 0, 0);
    out.shape.reserve(points.size());
    // The points come relative to the tile's corner and are moved to the map grid first, because
    // the check below compares them with the ends on that grid.
    for (const qorlib::CPointI& p : points) {
        out.shape.push_back({origin.x + p.x, origin.y + p.y});
    }
    // A shape that does not run between the link's ends is not the link's; the ends alone stay.
    if (out.shape.size() < 2 || out.shape.front() != GridOf(endA) ||
        out.shape.back() != GridOf(endB)) {
        out.shape.clear();
    }
    out.name = Utf8String(names.name.IsEmpty() ? names.secondPoolText : names.name);
    uint8_t bridge = 0;
    uint8_t tunnel = 0;
    // GetFlag and GetSubTexts name no line, so they are called straight after FindLine, while the
    // reader is still on the line it found.
    if (CLineReader* reader = m_Lines.Reader()) {
        reader->GetFlag(1, bridge);
        reader->GetFlag(2, tunnel);
        reader->GetSubTexts(kExitTextKind, out.exitText);
        reader->GetSubTexts(kAreaNameKind, out.areaName);
    }
    // A line flagged as both counts as a tunnel.
    out.structure = tunnel != 0 ? kStructureTunnel : (bridge != 0 ? kStructureBridge : 0);
    entry = out;
    return true;
}

bool NetAccessListerNetwork::IsContinuationNode(const UniqueGeoID& position) {
    NodeInfo info;
    return m_Access.GetNodeInfo(position, info, nullptr) == 0 && info.value == kContinuationNode;
}

// Gives the low four flag bits of the ban on going from one link to the other at this node. A ban
// without a flag list gives 0, which is not the same as nullopt: nullopt means that no such ban
// was found or that the node's data could not be read.
std::optional<uint8_t> NetAccessListerNetwork::BannedTurn(const UniqueGeoID& position,
                                                          const CUniqueID& from,
                                                          const CUniqueID& to) {
    CUniqueID node;
    NodeInfo info;
    if (m_Access.GetNodeInfo(position, info, &node) != 0 || info.hasBannedTurns == 0) {
        return std::nullopt;
    }
    const RtgTileLinkTable table(m_pMapData, node.code, node.number, node.index);
    NetworkTileRecord record;
    if (!table.IsNodeValid() ||
        record.Attach(table.Cursor().Record(), table.Cursor().RecordEnd()) != 0) {
        return std::nullopt;
    }
    // The positions of the two links in the node's list (the first reference of each).
    int32_t first = -1;
    int32_t second = -1;
    for (uint8_t k = 0; k < table.LinkCount(); ++k) {
        // A reference that can't be resolved is skipped but still counts in k, since the banned
        // turns name links by their place in the node's full list.
        RtgSegmentRecord segment;
        bool startsHere = false;
        if (!table.Resolve(k, segment, startsHere) || !segment.IsValid()) {
            continue;
        }
        // The tile is taken from the resolved record, not from the node, so that a link recorded
        // in another tile gets its right id.
        const CUniqueID id(node.code, segment.Cursor().Accessor().TileNumber(),
                           segment.LinkNumber());
        if (first < 0 && id == from) {
            first = k;
        }
        if (second < 0 && id == to) {
            second = k;
        }
    }
    BannedTurnList turns;
    if (first < 0 || second < 0 || record.BannedTurnsOf(node.index, turns) != 0) {
        return std::nullopt;
    }
    for (uint8_t k = 0; k < turns.count; ++k) {
        // A turn is one byte, with the place of the arriving link in the low four bits and that of
        // the leaving link in the high four. 0x31 bans going from link 1 to link 3 of the node's
        // list.
        if ((turns.turns[k] & 0x0F) == first && (turns.turns[k] >> 4) == second) {
            return static_cast<uint8_t>(turns.flags != nullptr ? turns.flags[k] & 0x0F : 0);
        }
    }
    return std::nullopt;
}

// Fails only when the link's ends or its record can't be read, and then leaves out untouched.
// Whatever else is missing, such as the line, the description or the toll data, just leaves its
// fields at their defaults.
bool NetAccessListerNetwork::ReadLink(const RouteElementId& segment, bool forward,
                                      uint16_t /*language*/, const RouteElementId* nextSegment,
                                      ListerLink& out) {
    const CUniqueID id(segment.country, segment.tile, segment.index);
    UniqueGeoID endA;
    UniqueGeoID endB;
    if (m_Access.GetSegmentEnds(id, endA, endB) != 0) {
        return false;
    }
    // The link's own bytes with the road editor's overrides; the speed table is not needed.
    const NetLinkIterator iterator(id, true, m_pMapData);
    if (!iterator.IsValid()) {
        return false;
    }
    const NetLink link = iterator.Link();
    out = ListerLink{};
    out.attributes[4] = link.b4;
    out.linkWord = link.w2;
    out.directionBits = link.CarBlocking();
    // The link's keyed flag entry: residents' trucks, delivery, emergency, winter and the rest.
    LinkRoutingFlags keyed;
    if (iterator.Record().ReadLinkRoutingFlags(id.index, keyed) == 0) {
        out.keyedFlags = static_cast<uint8_t>(keyed.flags & 0x7FU);
    }
    out.from = GridOf(endA);
    out.to = GridOf(endB);
    LineFacts line;
    // The ends go in as stored, which is why the turn into travel direction waits until further
    // down. Without a line the link is still reported, with its two ends and no shape.
    if (ReadLine(id, endA, endB, line)) {
        out.shape = std::move(line.shape);
        out.name = line.name;
        out.attributes[2] = line.structure;
        if (!line.exitText.IsEmpty()) {
            out.attributes[0] |= kHasExitText;
            out.exitText = line.exitText;
        }
        if (!line.areaName.IsEmpty()) {
            out.areaName = line.areaName;
        }
    }
    NetRouteDescription description;
    if (m_Access.GetRouteDescription(id, description) == 0) {
        // Description fields are counted from 1, so field 11 is at index 10.
        out.locationCode = description.fields[kLocationCodeField - 1];
    }
    // The link's extra speed limits: its entries in the tile's speed limit block.
    std::array<uint16_t, kMaxSpeedLimits> indexes{};
    size_t limits = 0;
    ExtraSpeedLimitBlock block;
    if (iterator.Record().ExtraSpeedLimitsOf(id.index, indexes.data(), indexes.size(), limits) ==
            0 &&
        limits > 0 && iterator.Record().ExtraSpeedLimits(block) == 0 && block.table != nullptr) {
        const std::span<const uint8_t> table(block.table, block.end);
        // The bound keeps the loop inside the array should the reported count exceed its 16
        // places. A limit that can't be read is left out and the rest are still listed.
        for (size_t k = 0; k < std::min(limits, indexes.size()); ++k) {
            packed::ExtraSpeedLimit limit;
            if (packed::ReadExtraSpeedLimit(table, indexes[k], limit)) {
                out.speedLimits.push_back(limit);
            }
        }
    }
    // Only the ends and the shape are turned. The direction bits and the other attributes stay as
    // the link stores them.
    if (!forward) {
        std::swap(out.from, out.to);
        std::reverse(out.shape.begin(), out.shape.end());
    }
    // The dynamic attribute byte: the road editor's toll data of the link's country where they
    // cover it, else the link's entry in the tile's toll flag block (car and truck toll, toll
    // for all, the vignettes); a link without either has none.
    TollFlagHandler toll(m_pMapData);
    toll.Compute(iterator);
    if (toll.IsValid()) {
        LinkTollFlags flags;
        toll.GetFlags(flags);
        out.dynamicAttribute = static_cast<uint8_t>(flags.flags & LinkTollFlags::kFlagMask);
    }
    if (m_pProvider != nullptr) {
        out.editorAttributes = m_pProvider->SegmentAttributeEntries(id.code, id.number, id.index);
    }
    // The node where travel leaves the link: end B going forward, end A going backward. Both the
    // banned turn and the continuation are looked up there.
    const UniqueGeoID& far = forward ? endB : endA;
    if (nextSegment != nullptr) {
        out.bannedTurn = BannedTurn(
            far, id, CUniqueID(nextSegment->country, nextSegment->tile, nextSegment->index));
    }
    // A continuation node joins two pieces of one road: the next route segment goes on from it.
    if (nextSegment != nullptr && IsContinuationNode(far)) {
        UniqueGeoID nextA;
        UniqueGeoID nextB;
        // The next segment must really touch this node with one of its ends; otherwise no
        // continuation is set, even at a continuation node.
        if (m_Access.GetSegmentEnds(
                CUniqueID(nextSegment->country, nextSegment->tile, nextSegment->index), nextA,
                nextB) == 0 &&
            (nextA == far || nextB == far)) {
            out.continuation = *nextSegment;
        }
    }
    return true;
}

// A node given by its place needs no lookup and takes precedence; a node given by id is looked up
// in the map data. With neither, the result is false and out keeps its value.
bool NetAccessListerNetwork::NodePosition(const RouteGeoNodeId* geoNode, const RouteElementId* node,
                                          GridPoint& out) {
    if (geoNode != nullptr) {
        out = TileGridPoint(geoNode->tile, geoNode->x, geoNode->y);
        return true;
    }
    if (node == nullptr) {
        return false;
    }
    UniqueGeoID position;
    if (m_Access.GetNodePosition(CUniqueID(node->country, node->tile, node->index), position) !=
        0) {
        return false;
    }
    out = GridOf(position);
    return true;
}

// Lists the links at a node as seen from it, with shapes running away from the node. False means
// the node itself was not found. A single link that can't be read is dropped, so the list may be
// shorter than the node's own.
bool NetAccessListerNetwork::NodeEnds(const UniqueGeoID& position, std::vector<TileEnd>& out) {
    out.clear();
    CUniqueID node;
    NodeInfo info;
    if (m_Access.GetNodeInfo(position, info, &node) != 0) {
        return false;
    }
    const RtgTileLinkTable table(m_pMapData, node.code, node.number, node.index);
    if (!table.IsNodeValid()) {
        return false;
    }
    for (uint8_t k = 0; k < table.LinkCount(); ++k) {
        RtgSegmentRecord record;
        bool startsHere = false;
        if (!table.Resolve(k, record, startsHere) || !record.IsValid()) {
            continue;
        }
        TileEnd tileEnd;
        tileEnd.link =
            CUniqueID(node.code, record.Cursor().Accessor().TileNumber(), record.LinkNumber());
        UniqueGeoID endA;
        UniqueGeoID endB;
        if (m_Access.GetSegmentEnds(tileEnd.link, endA, endB) != 0) {
            continue;
        }
        // A link with both ends here is seen from its end A at its first reference.
        if (!startsHere && endA == position && !(endB == position)) {
            startsHere = true;
        }
        const NetLink& link = record.Link();
        LinkEnd& end = tileEnd.end;
        end.link = record.LinkNumber();
        // The direction is what stands above bit 13 of the node's link reference: 0x4003 gives 1.
        end.direction = static_cast<uint8_t>(table.Links().Reference(k) >> 14);
        end.startsAtNode = startsHere;
        // This is the place in the node's full list, not in out. The banned turns refer to it, so
        // it must stay right when links before it were dropped.
        end.position = k;
        end.directionBits = link.CarBlocking();
        end.bit15 = link.Ramp();
        end.length = link.LengthField();
        // This value in the length field only says that the real length is kept elsewhere in the
        // tile. If that lookup fails, the marker itself stays as the length.
        if (end.length == netrecord::kLongLength) {
            NetworkTileRecord tile;
            uint16_t length = 0;
            if (tile.Attach(record.Cursor().Record(), record.Cursor().RecordEnd()) == 0 &&
                tile.LinkLength(record.LinkNumber(), length) == 0) {
                end.length = length;
            }
        }
        end.attributeByte4 = link.b4;
        end.node = GridOf(position);
        tileEnd.far = startsHere ? endB : endA;
        end.farNode = GridOf(tileEnd.far);
        LineFacts line;
        if (ReadLine(tileEnd.link, endA, endB, line)) {
            end.shape = std::move(line.shape);
            // The stored shape runs from A to B, so a link that ends at this node has to be
            // reversed.
            if (!startsHere) {
                std::reverse(end.shape.begin(), end.shape.end());
            }
            end.name = line.name;
            end.structureType = line.structure;
        } else {
            // Lets a reader of the list tell a link without a line from one whose line has no
            // name.
            end.lineRead = false;
        }
        out.push_back(std::move(tileEnd));
    }
    return true;
}

// Returns copies in the order of the node's list. Ends found later by ContinueOver are not among
// them.
std::vector<LinkEnd> NetAccessListerNetwork::TileRoads::LinkEnds() {
    std::vector<LinkEnd> out;
    out.reserve(ends.size());
    for (const TileEnd& end : ends) {
        out.push_back(end.end);
    }
    return out;
}

// Follows a road over a continuation node to its next piece. Each piece found is stored in
// continued, so it can be passed in as from again and the road followed over several such nodes in
// a row. An end that came from neither list is refused.
bool NetAccessListerNetwork::TileRoads::ContinueOver(const LinkEnd& from, LinkEnd& next) {
    const TileEnd* known = nullptr;
    for (const std::vector<TileEnd>* list : {&ends, &continued}) {
        for (const TileEnd& end : *list) {
            if (SameEnd(end.end, from)) {
                known = &end;
            }
        }
    }
    if (known == nullptr || !m_Network.IsContinuationNode(known->far)) {
        return false;
    }
    const CUniqueID link = known->link;
    std::vector<TileEnd> beyond;
    // Only with exactly two link ends is the way on unambiguous. If both belong to the same link,
    // the loop below finds no other and the result is false.
    if (!m_Network.NodeEnds(known->far, beyond) || beyond.size() != 2) {
        return false;
    }
    for (TileEnd& end : beyond) {
        if (!(end.link == link)) {
            // The end is copied out first, because the next line moves it into the list.
            next = end.end;
            continued.push_back(std::move(end));
            return true;
        }
    }
    return false;
}

// Returns a pointer to the member m_Roads, which this object keeps; it holds this junction's roads
// until the next call or EndListing. Null means that the arriving link's ends or the node could
// not be read.
RoadSource* NetAccessListerNetwork::RoadsAt(const RouteElementId& arriving, bool arrivingForward,
                                            const RouteElementId& leaving, bool /*leavingForward*/,
                                            uint16_t& exitLink, uint8_t& exitDirection) {
    UniqueGeoID endA;
    UniqueGeoID endB;
    if (m_Access.GetSegmentEnds(CUniqueID(arriving.country, arriving.tile, arriving.index), endA,
                                endB) != 0) {
        return nullptr;
    }
    m_Roads.continued.clear();
    if (!NodeEnds(arrivingForward ? endB : endA, m_Roads.ends)) {
        return nullptr;
    }
    const CUniqueID arrivingId(arriving.country, arriving.tile, arriving.index);
    const CUniqueID leavingId(leaving.country, leaving.tile, leaving.index);
    // No link end of the node is the exit unless one is found.
    exitLink = 0xFFFF;
    exitDirection = 0xFF;
    for (TileEnd& end : m_Roads.ends) {
        // Marks each reference to the arriving link. When the leaving link is listed twice at the
        // node, the later reference sets the exit.
        end.end.sameRecordAsArriving = end.link == arrivingId;
        if (end.link == leavingId) {
            exitLink = end.end.link;
            exitDirection = end.end.direction;
        }
    }
    // Runs last because it searches the ends collected above.
    CloseBannedEnds(arrivingForward ? endB : endA, arrivingId, arrivingForward, leavingId);
    return &m_Roads;
}

void NetAccessListerNetwork::CloseBannedEnds(const UniqueGeoID& position, const CUniqueID& arriving,
                                             bool arrivingForward, const CUniqueID& leaving) {
    m_Roads.closed.clear();
    // The arriving link's end at the node: a link travelled along ends here.
    const auto from =
        std::find_if(m_Roads.ends.begin(), m_Roads.ends.end(), [&](const TileEnd& end) {
            // Going forward the link ends at the node, so startsAtNode must be false; going
            // backward it must be true. For a link with both ends here this picks the end that was
            // travelled to.
            return end.link == arriving && end.end.startsAtNode != arrivingForward;
        });
    CUniqueID node;
    NodeInfo info;
    // Leaves the closed list empty, so every end counts as open.
    if (from == m_Roads.ends.end() || m_Access.GetNodeInfo(position, info, &node) != 0 ||
        info.hasBannedTurns == 0) {
        return;
    }
    const RtgTileLinkTable table(m_pMapData, node.code, node.number, node.index);
    NetworkTileRecord record;
    BannedTurnList turns;
    if (!table.IsNodeValid() ||
        record.Attach(table.Cursor().Record(), table.Cursor().RecordEnd()) != 0 ||
        record.BannedTurnsOf(node.index, turns) != 0) {
        return;
    }
    for (uint8_t k = 0; k < turns.count; ++k) {
        // The byte is laid out as in BannedTurn. The flags of the ban are not read here, so a
        // listed turn closes its end whatever they say.
        if ((turns.turns[k] & 0x0F) != from->end.position) {
            continue;
        }
        const auto to = static_cast<uint8_t>(turns.turns[k] >> 4);
        for (const TileEnd& end : m_Roads.ends) {
            // The route's own exit stays open: the route was allowed to take it.
            if (end.end.position == to && !(end.link == leaving)) {
                // A closed end is one byte: bit 0 says that the link starts at the node, and the
                // high four bits hold its place. Place 3 with a link starting here gives 0x31.
                m_Roads.closed.push_back(
                    static_cast<uint8_t>((end.end.startsAtNode ? 1 : 0) | (to << 4)));
            }
        }
    }
}

// Builds the ferry's course through the given points, those with a place first and those given by
// id after them, so the first and last points overall are taken as the terminals. One id without a
// position fails the whole call, and on failure course is left untouched.
bool NetAccessListerNetwork::FerryCourse(const std::vector<RouteGeoNodeId>& positions,
                                         const std::vector<RouteElementId>& ids,
                                         std::vector<GridPoint>& course) {
    if (m_pFerries == nullptr || m_pMapData == nullptr) {
        return false;
    }
    std::vector<UniqueGeoID> points;
    points.reserve(positions.size() + ids.size());
    for (const RouteGeoNodeId& node : positions) {
        points.emplace_back(static_cast<int16_t>(node.country), node.tile, node.x, node.y, node.n);
    }
    for (const RouteElementId& node : ids) {
        UniqueGeoID position;
        if (m_Access.GetNodePosition(CUniqueID(node.country, node.tile, node.index), position) !=
            0) {
            return false;
        }
        points.push_back(position);
    }
    if (points.size() < 2) {
        return false;
    }
    // The national map data of the two terminals' countries hold the coasts' stumps.
    const auto national = [this](int32_t country) -> CDataAccess* {
        const uint16_t index = m_pMapData->FindCountryIndex(static_cast<uint16_t>(country));
        return index != RtgMapData::kNoCountry ? m_pMapData->GetMapData(index) : nullptr;
    };
    std::vector<FerryPoint> trail;
    // The trail is copied into a local vector, so it outlasts the Reset below. The result is kept
    // in a flag rather than returned at once so that Reset runs after a failure too.
    const bool found = m_pFerries->MoveTo(points, national(points.front().level),
                                          national(points.back().level)) == 0 &&
                       m_pFerries->GetPolyline(trail) >= 2 && trail.size() >= 2;
    // The access outlives the listing; the national map data are the map data set's.
    m_pFerries->Reset(true);
    if (!found) {
        return false;
    }
    course.clear();
    course.reserve(trail.size());
    for (const FerryPoint& point : trail) {
        course.push_back({point.x, point.y});
    }
    return true;
}

// Drops all that was gathered for one listing. Roads handed out by RoadsAt are empty afterwards,
// while a later ReadLine opens its tile again and refills the cache.
void NetAccessListerNetwork::EndListing() {
    m_LineCache.clear();
    m_Roads.ends.clear();
    m_Roads.continued.clear();
    m_Roads.closed.clear();
    m_Lines.Close();
}

std::vector<uint8_t> NetAccessListerNetwork::NodeEditorAttributes(const RouteGeoNodeId& /*node*/) {
    return {};
}

// Without a provider no code is a flag code.
bool NetAccessListerNetwork::IsFlagCode(uint8_t code) {
    return m_pProvider != nullptr && m_pProvider->GetAttributeValues().segments[code].active;
}

// Searches the records in order and returns a new object for the first match, or null. Direction
// counts: first must be at the record's node A and second at its node B, so swapped ports don't
// match that record.
std::shared_ptr<const TransportConnectionInfo>
NetAccessListerNetwork::Connection(const RouteGeoNodeId& first, const RouteGeoNodeId& second,
                                   int16_t language) {
    if (m_pMapData == nullptr) {
        return nullptr;
    }
    // The ports of a combined transport are the network nodes at its two ends, named by their
    // place: the same place in both countries' tiles.
    const auto samePlace = [](const UniqueGeoID& a, const RouteGeoNodeId& b) {
        int32_t ax = 0;
        int32_t ay = 0;
        a.GetXY(ax, ay);
        const GridPoint at = TileGridPoint(b.tile, b.x, b.y);
        return ax == at.x && ay == at.y;
    };
    const CombinedTransports& transports = m_pMapData->GetCombinedTransports();
    for (size_t i = 0; i < transports.GetCount(); ++i) {
        const CombinedTransport& record = transports.GetAt(i);
        if (!samePlace(record.nodeA, first) || !samePlace(record.nodeB, second)) {
            continue;
        }
        auto info = std::make_shared<TransportConnectionInfo>();
        info->firstNode = first;
        info->secondNode = second;
        bool found = false;
        int32_t used = 0;
        info->firstText = record.nameA.GetText(language, found, used);
        info->secondText = record.nameB.GetText(language, found, used);
        int32_t index = 0;
        record.name.GetTextByIndex(0, info->text, index);
        // Has to stay the last GetText call: found and used are shared by all three, and the
        // language stored below must be the one of this text.
        info->languageText = record.name.GetText(language, found, used);
        if (found) {
            info->language = static_cast<int16_t>(used);
        }
        // The record's values: V, the transport's type and level, its blocked flags (bit k
        // set when passage k is blocked).
        int32_t blocked = 0;
        // With passages 0 and 2 blocked the value is 1 + 4 = 5.
        for (size_t k = 0; k < record.blocked.size(); ++k) {
            blocked |= record.blocked[k] != 0 ? (1 << k) : 0;
        }
        info->values = {record.value, record.type, record.level, blocked, 0, 0};
        return info;
    }
    return nullptr;
}

} // namespace rtg::lister
