/*
 * Builds the chain of links that a map edge belongs to by walking outwards from that edge through
 * the tiles' network records. GetSuperSegment turns the edge's two end nodes into node indices
 * with FindNodes, looks up the link joining them in the edge's tile, then walks once from each end
 * of that link, stopping where no further link can be followed. Each hop steps down to the tile
 * that stores the next link and up to the tile of its far node. Network records drive the walk;
 * description records supply the positions from which the new edges are made.
 */
#include "kernel/network/RtgSuperSegmentHelper.h"

#include "kernel/network/NetworkError.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgTileAccess.h"

#include <deque>
#include <unordered_set>

namespace {

// FindNodes fills a result only while it still holds this value, so its callers must preset both
// results to it.
constexpr uint16_t kNotFound = 65535;
constexpr uint8_t kPassThrough = 15;
// A link reference holds the link number in its low 14 bits and the down step to the storing tile
// in its top two: 0x4005 is link 5 of the tile at x - 1. A number with all 14 bits set is an empty
// reference.
constexpr uint16_t kReferenceLinkMask = 0x3FFF;

// Both loads go through the one holder and release it first, so after Description() the network
// view must not be used any more, and the other way round. The holder cannot be copied; the walk
// copies accessors only and reads the record again.
struct Records {
    RtgTileAccessor accessor;
    RtgRecordHolder holder;
    NetworkTileRecord network;
    RouteDescriptionRecord description;

    bool Network() {
        return RtgTileData::ReadNetworkRecord(accessor, holder) == 0 &&
               AttachNetworkRecord(accessor, holder, network) == 0;
    }
    bool Description() {
        return RtgTileIterator::LoadCurrentTile(accessor, holder) == 0 &&
               description.Attach(holder.Begin(), holder.End()) == 0;
    }
};

// The first node of the tile's description record at each position (kNotFound for none);
// `second` may be null.
void FindNodes(CRtgDataAccess* data, uint32_t tile, const XYNOffset& first, uint16_t& nFirst,
               const XYNOffset* second, uint16_t* nSecond) {
    Records records;
    records.accessor.Set(data, tile);
    if (!records.accessor.HasEntry() || !records.Description()) {
        return;
    }
    for (uint16_t i = 0; i < records.description.NodeCount(); ++i) {
        XYNOffset at;
        if (records.description.NodePosition(i, at) != 0) {
            // A position found before the failing node is kept.
            return;
        }
        if (nFirst == kNotFound && at == first) {
            nFirst = i;
        }
        if (second != nullptr && *nSecond == kNotFound && at == *second) {
            *nSecond = i;
        }
        if (nFirst != kNotFound && (second == nullptr || *nSecond != kNotFound)) {
            return;
        }
    }
}

} // namespace

int RtgSuperSegmentHelper::GetSuperSegment(const CUniqueEdge& edge, std::vector<CUniqueEdge>& edges,
                                           int32_t& representative) {
    UniqueGeoID ends[2];
    edge.GetNodes(ends[0], ends[1]);
    int32_t steps[2] = {0, 0};
    ends[0].Normalize(&steps[0]);
    ends[1].Normalize(&steps[1]);
    CRtgDataAccess* data = m_pSet != nullptr
                               ? m_pSet->FindRtgDataByCountry(static_cast<uint16_t>(edge.dataSetId))
                               : nullptr;
    // Declared before every Records object below, so it is destroyed after them: their locks are
    // gone before the tile set is given back.
    const RtgTileSetUse use(data);
    if (data == nullptr || use.Result() != 0) {
        return neterr::NoSuchNode;
    }
    uint16_t nodes[2] = {kNotFound, kNotFound};
    // Ends in one tile share a single pass over its description record.
    if (ends[0].tileNumber == ends[1].tileNumber && ends[0].level == ends[1].level) {
        FindNodes(data, ends[0].tileNumber, ends[0].offset, nodes[0], &ends[1].offset, &nodes[1]);
    } else {
        FindNodes(data, ends[0].tileNumber, ends[0].offset, nodes[0], nullptr, nullptr);
        FindNodes(data, ends[1].tileNumber, ends[1].offset, nodes[1], nullptr, nullptr);
    }
    if (nodes[0] == kNotFound || nodes[1] == kNotFound) {
        return neterr::NoSuchNode;
    }

    // The start link in the edge's own tile, forward (A to B) or reversed.
    Records own;
    own.accessor.Set(data, edge.tileNumber);
    // Without a readable network record neither walk runs, and the result is the edge alone with
    // code 0.
    const bool ownRead = own.accessor.HasEntry() && own.Network();
    const uint16_t linkCount = ownRead ? own.network.LinkCount() : 0;
    // Stays at linkCount, a number past the last link, when no link joins the two nodes.
    uint16_t startLink = linkCount;
    bool reversed = false;
    for (uint16_t l = 0; l < linkCount; ++l) {
        NetLink link;
        if (own.network.Link(l, link) != 0) {
            break;
        }
        // Node indices count per tile, so an index means something only together with its step:
        // node 7 with step 0 and node 7 with step 1 lie in different tiles.
        const bool forward = link.NodeA() == nodes[0] && link.StepA() == steps[0] &&
                             link.NodeB() == nodes[1] && link.StepB() == steps[1];
        const bool backward = link.NodeA() == nodes[1] && link.StepA() == steps[1] &&
                              link.NodeB() == nodes[0] && link.StepB() == steps[0];
        if (forward || backward) {
            startLink = l;
            reversed = !forward;
            break;
        }
    }

    std::deque<CUniqueEdge> chain;
    chain.push_back(reversed ? MakeEdgeBetweenNodes(ends[1], ends[0])
                             : MakeEdgeBetweenNodes(ends[0], ends[1]));
    // A link is traversed at most once per pass. In sound data a chain of pass-through nodes
    // meets no link twice before it comes back to the start link (a ring); damaged references
    // (both naming the same link) would otherwise bounce between two nodes for ever.
    const auto key = [](uint32_t tile, uint16_t number) {
        // The 16-bit shift keeps tile and number apart: tile 0x00020003 with link 5 gives
        // 0x000200030005.
        return (static_cast<uint64_t>(tile) << 16) | number;
    };
    std::unordered_set<uint64_t> traversed;
    for (int pass = 0; pass < 2 && ownRead; ++pass) {
        traversed.clear();
        // Pass 0 leaves from the start link's A end and pass 1 from its B end. For a reversed link
        // A is ends[1], so pass 0 takes side 1 and pass 1 takes side 0.
        const int side = pass == (reversed ? 1 : 0) ? 0 : 1;
        uint8_t nodeStep = static_cast<uint8_t>(steps[side]);
        uint16_t node = nodes[side];
        uint16_t link = startLink;
        UniqueGeoID previous = ends[side];
        Records nodeTile;
        nodeTile.accessor = own.accessor;
        if (!nodeTile.accessor.StepUp(nodeStep) || !nodeTile.Network()) {
            continue;
        }
        for (;;) {
            uint8_t byte = 0;
            NodeLinkList references;
            if (nodeTile.network.Node(node, byte) != 0 || (byte & 0x0F) != kPassThrough ||
                nodeTile.network.LinkList(node, references) != 0 || references.count != 2) {
                break;
            }
            const uint16_t firstReference = references.Reference(0);
            // The up step that led from the link's tile to this node is also the down step back,
            // so the link just travelled is the reference with the same number and step. The other
            // one leads on.
            const bool firstIsCurrent =
                (firstReference & kReferenceLinkMask) == link && (firstReference >> 14) == nodeStep;
            const uint16_t taken = references.Reference(firstIsCurrent ? 1 : 0);
            const auto number = static_cast<uint16_t>(taken & kReferenceLinkMask);
            const auto storage = static_cast<uint8_t>(taken >> 14);
            if (number == kReferenceLinkMask) {
                break;
            }
            Records stored;
            stored.accessor = nodeTile.accessor;
            NetLink next;
            if (!stored.accessor.StepDown(storage) || !stored.Network() ||
                stored.network.Link(number, next) != 0) {
                break;
            }
            // The start link is never put in `traversed`, so it needs this test of its own.
            if (stored.accessor.TileNumber() == edge.tileNumber && number == startLink) {
                break; // a ring without junction
            }
            if (!traversed.insert(key(stored.accessor.TileNumber(), number)).second) {
                break;
            }
            // The node is the A end only if index and step both agree; the walk then leaves by B,
            // otherwise by A.
            const bool fromA = next.NodeA() == node && next.StepA() == storage;
            const uint16_t nextNode = fromA ? next.NodeB() : next.NodeA();
            const uint8_t nextStep = fromA ? next.StepB() : next.StepA();
            Records reached;
            reached.accessor = stored.accessor;
            XYNOffset at;
            if (!reached.accessor.StepUp(nextStep) || !reached.Description() ||
                reached.description.NodePosition(nextNode, at) != 0) {
                break;
            }
            const UniqueGeoID nextGeo(edge.dataSetId, reached.accessor.TileNumber(), at.x, at.y,
                                      at.n);
            // Pass 0 moves against the driving order, so it grows the chain at the front with the
            // ends swapped; pass 1 appends. Start link A-B, with P before it and Q after it,
            // becomes P-A, A-B, B-Q.
            if (pass == 1) {
                chain.push_back(MakeEdgeBetweenNodes(previous, nextGeo));
            } else {
                chain.push_front(MakeEdgeBetweenNodes(nextGeo, previous));
            }
            previous = nextGeo;
            node = nextNode;
            nodeStep = nextStep;
            // Link number and step must move on together, as the next round recognises the link it
            // came by from this pair.
            link = number;
            nodeTile.accessor = reached.accessor;
            if (!nodeTile.Network()) {
                break;
            }
        }
    }
    CollectEdges(chain, edges, representative);
    return 0;
}
