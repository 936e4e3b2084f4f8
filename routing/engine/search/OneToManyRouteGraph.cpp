/*
 * Turns the calc fields of a finished search into one tree of pieces shared by the reached
 * destinations. The walk for a destination runs backwards, from its settled field through one
 * predecessor after the other, and stops at a seed or at a field an earlier walk has taken. The
 * edges are collected with field indices as their ends and are numbered in one pass after the last
 * walk. That pass relies on their order: an edge stands behind the one that leads to its
 * beginning. Fields taken, their nodes and the seed nodes are kept in members that the walks share
 * and run clears.
 */
#include "routing/engine/search/OneToManyRouteGraph.h"

#include "common/log/LogClient.h"
#include "kernel/network/LinkerTypes.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/search/BucketCalcFieldAgency.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/SearchContext.h"
#include "routing/engine/search/SearchScratch.h"
#include "routing/engine/search/SearchTree.h"

#include <algorithm>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";

// The code returned is the same for each text, so the log alone tells the causes apart.
int32_t Fail(const char* text) {
    LogText(kChannel, loglevel::Error, text);
    return routererr::InternalError;
}

// Cursors and solutions hold country indices of the open map, while a CUniqueID carries the
// country code; ids built from them are converted here.
uint16_t CodeOf(const SearchContext& context, uint16_t countryIndex) {
    return context.CountryCode(countryIndex);
}

bool IndexOf(const SearchContext& context, uint16_t code, uint16_t& countryIndex) {
    if (context.map == nullptr) {
        return false;
    }
    // countryIndex is overwritten even when the code is unknown, so it may be used only after true
    // is returned.
    countryIndex = context.CountryIndex(code);
    return countryIndex != RtgMapData::kNoCountry;
}

} // namespace

// Keeps references to nearly all arguments, which must outlive the assembler, and dereferences the
// scratch's agency, which must exist.
RouteGraphAssembler::RouteGraphAssembler(const SearchContext& context, SearchScratch& scratch,
                                         SearchTree& search, uint8_t side, const CLinkDesc& start,
                                         const CLinkDesc* destinations,
                                         const std::vector<SeedListEntry>& seeds,
                                         const ExpansionSolution& solutions,
                                         const std::vector<int32_t>& reachedCandidate,
                                         OneToManyDetails& out)
    : m_Context(context), m_Search(search), m_Agency(*scratch.agency), m_nSide(side),
      m_Start(start), m_pDestinations(destinations), m_Seeds(seeds), m_Solutions(solutions),
      m_ReachedCandidate(reachedCandidate), m_Out(out) {}

int32_t RouteGraphAssembler::run() {
    m_Out.Clear();
    m_Out.direction = m_nSide;
    // A negative count is taken as 0; cast directly to size_t it would become a huge size.
    const auto n = static_cast<size_t>(std::max(m_Solutions.m_nCount, 0));
    m_Out.destinationSegments.assign(n, CUniqueID());
    m_Out.destinationPieces.assign(n, -1);
    m_Out.destinationNodes.assign(n, -1);
    m_Out.destinationNodeIds.assign(n, CUniqueID());
    m_Visited.clear();
    m_FieldNodes.clear();
    m_DestinationFields.clear();
    m_StartNodes.clear();
    std::vector<Edge> edges;
    int32_t result = 0;
    for (uint32_t d = 0; d < n; ++d) {
        const OneToNSolutionInfo& s = m_Solutions[d];
        if (s.found == 0) {
            continue;
        }
        // These solutions have no settled field to walk from. A cheaper solution found through a
        // field sets the flag back to 0, and that destination is walked like the others.
        if (s.secondFlag != 0) {
            // Reached along the start's own segment: no piece.
            m_Out.destinationSegments[d] =
                CUniqueID(CodeOf(m_Context, static_cast<uint16_t>(s.secondNode.countryCode)),
                          s.secondNode.tileNumber, s.secondNode.index);
            continue;
        }
        // A failed walk does not stop the others: the remaining destinations still get their
        // routes, and the first error is kept for the return value.
        if (const int32_t error = walkBack(d, edges); error != 0 && result == 0) {
            result = error;
        }
    }
    renumber(edges);
    return result;
}

// Looks for the cheapest seed at the node; of equal costs the first in the list wins, so 40, 25,
// 25 gives the second. Its description indexes the start's link list. The result is the id of that
// candidate's element, the node itself for a main node or a missing element id, and an empty id if
// no seed fits or the index is out of range.
CUniqueID RouteGraphAssembler::StartCandidateOf(const CUniqueID& seedNode) const {
    const SeedListEntry* best = nullptr;
    for (const SeedListEntry& seed : m_Seeds) {
        if (CodeOf(m_Context, seed.countryIndex) == seedNode.code &&
            seed.tileNumber == seedNode.number && seed.nodeIndex == seedNode.index &&
            (best == nullptr || seed.cost < best->cost)) {
            best = &seed;
        }
    }
    if (best == nullptr || m_Start.m_pLinkList == nullptr || best->description < 0 ||
        static_cast<uint32_t>(best->description) >= m_Start.m_nLinkCount) {
        return CUniqueID();
    }
    const CStandardLinkDesc& candidate = m_Start.m_pLinkList[best->description];
    if (candidate.m_nLinkType != CLocation::ltMainNode && candidate.m_pElementId) {
        return *candidate.m_pElementId;
    }
    return seedNode;
}

// Collects the destination's edges in a local list and hands them over only when the whole walk
// has succeeded, so a failure leaves no half route in edges.
int32_t RouteGraphAssembler::walkBack(uint32_t destination, std::vector<Edge>& edges) {
    const OneToNSolutionInfo& s = m_Solutions[destination];
    const CUniqueID node(CodeOf(m_Context, static_cast<uint16_t>(s.firstNode.countryCode)),
                         s.firstNode.tileNumber, s.firstNode.index);
    const CalcField* f = m_Agency.Field(s.fieldIndex);
    if (f == nullptr) {
        return Fail("Internal error.");
    }
    const auto d = static_cast<int32_t>(destination);
    m_Out.destinationNodeIds[destination] = node;
    const int32_t candidate =
        destination < m_ReachedCandidate.size() ? m_ReachedCandidate[destination] : -1;
    if (m_pDestinations != nullptr && candidate >= 0 &&
        static_cast<uint32_t>(candidate) < m_pDestinations[destination].m_nLinkCount) {
        const CStandardLinkDesc& link = m_pDestinations[destination].m_pLinkList[candidate];
        // A candidate that is a main node, or has no element id, is named by the node where the
        // search reached it.
        m_Out.destinationSegments[destination] =
            link.m_nLinkType != CLocation::ltMainNode && link.m_pElementId ? *link.m_pElementId
                                                                           : node;
    }
    // The destination was reached at a seed's own node, so there is no edge: it gets the start
    // node and keeps piece -1.
    if (f->IsSeed()) {
        m_DestinationFields[d] = kStartField;
        return 0;
    }
    std::vector<Edge> local;
    std::vector<uint32_t> taken;
    uint32_t current = s.fieldIndex;
    CUniqueID currentNode = node;
    int32_t error = 0;
    // If an earlier walk took start, a, b, c and this one begins at d behind b, only the edge b to
    // d is added: the loop ends at b, which is already visited. A destination that shares its
    // settled field with an earlier one adds nothing.
    while (m_Visited.count(current) == 0) {
        Step step;
        error = stepBack(current, currentNode, step);
        if (error != 0) {
            break;
        }
        // Not null: stepBack returns 0 only after it has found this field.
        const CalcField* previous = m_Agency.Field(step.field);
        const bool fromStart = previous->IsSeed();
        m_FieldNodes[current] = currentNode;
        local.push_back(Edge{step.piece, fromStart ? kStartField : step.field, current});
        m_Visited.insert(current);
        taken.push_back(current);
        if (fromStart) {
            m_StartNodes[current] = step.node;
            break;
        }
        current = step.field;
        currentNode = step.node;
    }
    if (error != 0) {
        // The destination keeps no route: its partial walk is taken back.
        for (const uint32_t field : taken) {
            // The edges of this walk are dropped, so its fields must not stay visited: a later
            // walk would stop at them and hang on a piece that was not stored.
            m_Visited.erase(field);
            m_StartNodes.erase(field);
        }
        m_Out.destinationNodeIds[destination] = CUniqueID();
        m_Out.destinationSegments[destination] = CUniqueID();
        return error;
    }
    m_DestinationFields[d] = s.fieldIndex;
    // The walk collected the edges from the destination to the start; reversed, a parent stands
    // before its children, which renumber needs to find it.
    edges.insert(edges.end(), local.rbegin(), local.rend());
    return 0;
}

// Finds the field from which the given one was reached. The node has to be passed along, since the
// field holds only its way of entry and not the node it belongs to. The link or record is read
// from the map again, the node at its other end gives the tile's first field, and the node index
// is added to it.
int32_t RouteGraphAssembler::stepBack(uint32_t field, const CUniqueID& node, Step& out) {
    const CalcField* f = m_Agency.Field(field);
    uint16_t country = 0;
    RouterNodeCursor current(m_Context);
    if (f == nullptr || !IndexOf(m_Context, node.code, country)) {
        return Fail("Internal error.");
    }
    current.Tile().MoveTo(node.number, country);
    if (!current.SetNode(node.index)) {
        return Fail("Internal error.");
    }
    RouterNodeCursor previous;
    const EEntryKind kind = f->EntryKind();
    const uint8_t side = m_nSide;
    uint32_t own = 0;
    uint32_t other = 0;
    // Both kinds take the same way; the flag given to the cursors selects the records they read.
    if (kind == EEntryKind::eekFerry || kind == EEntryKind::eekTeleporter) {
        const bool ferry = kind == EEntryKind::eekFerry;
        ConnectionCursor here(ferry);
        ConnectionCursor there(ferry);
        here.Tile().Assign(current.Tile());
        if (!here.SetRecord(f->LinkIndex())) {
            return Fail(ferry ? "Internal error: Charged teleporter does not exist."
                              : "Internal error: Free teleporter does not exist.");
        }
        // The other end's country and tile are checked first, so that the log names what is
        // missing.
        uint16_t target = 0;
        if (!IndexOf(m_Context, here.Record().countryB, target)) {
            return Fail("Internal error: Invalid country index.");
        }
        if (!RouterTileCursor(m_Context, here.Record().tileB, target).IsLoaded()) {
            return Fail("Internal error: Can not access tile.");
        }
        if (!here.FindCounterpart(there)) {
            return Fail(ferry ? "Internal error: Dual charged teleporter does not exist."
                              : "Internal error: Free teleporter does not exist.");
        }
        // The departure end in driving direction names the piece.
        const ConnectionCursor& departure = side == 0 ? there : here;
        out.piece.id = CUniqueID(CodeOf(m_Context, departure.Tile().CountryIndex()),
                                 departure.Tile().TileNumber(), departure.Position());
        out.piece.kind = ferry ? OneToManyPiece::kConnection : OneToManyPiece::kNoOwnTime;
        out.piece.against = 0;
        previous.Tile().Assign(there.Tile());
        if (!previous.SetNode(there.Record().startNode)) {
            return Fail("Internal error.");
        }
        m_Agency.FindTile(TileKey{previous.Tile().CountryIndex(), previous.Tile().TileNumber()},
                          side, own, other);
        // A first field of 0 means that the tile has no fields on this side, so the predecessor
        // cannot have been searched.
        if (own == 0) {
            return Fail("Internal error.");
        }
        out.field = own + previous.NodeIndex();
    } else if (kind == EEntryKind::eekLink) {
        const bool directionBit = f->IsAgainstDirection();
        // Side 0 drives along a link when the bit is clear, side 1 when it is set. On side 1 a set
        // bit therefore gives against = 0.
        const bool along = side == 0 ? !directionBit : directionBit;
        RouterLinkCursor link;
        // The link can be stored in another tile than the node; the field's tile offset leads from
        // the node's tile to the link's.
        link.Tile().AssignAndStep(current.Tile(), f->TileOffset(), false);
        if (!link.SetLink(f->LinkIndex()) ||
            !(directionBit ? previous.ToSecondNode(link) : previous.ToFirstNode(link))) {
            return Fail("Internal error.");
        }
        out.piece.id = CUniqueID(CodeOf(m_Context, link.Tile().CountryIndex()),
                                 link.Tile().TileNumber(), link.LinkIndex());
        out.piece.kind = OneToManyPiece::kSegment;
        out.piece.against = along ? 0 : 1;
        m_Agency.FindTile(TileKey{previous.Tile().CountryIndex(), previous.Tile().TileNumber()},
                          side, own, other);
        if (own == 0) {
            return Fail("Internal error.");
        }
        // With turn restrictions a node can have several fields, and the link decides which of
        // them was the predecessor. With own = 1000, node 12 and a chosen field two behind the
        // base, the result is 1014.
        CalcField* base = m_Agency.Field(own + previous.NodeIndex());
        CalcField* chosen = m_Search.PredecessorField(previous, base, link, side);
        if (chosen == nullptr) {
            return Fail("Internal error.");
        }
        out.field = own + previous.NodeIndex() + static_cast<uint32_t>(chosen - base);
    } else {
        // A seed field has no predecessor.
        return Fail("Internal error.");
    }
    if (m_Agency.Field(out.field) == nullptr) {
        return Fail("Internal error.");
    }
    out.node = CUniqueID(CodeOf(m_Context, previous.Tile().CountryIndex()),
                         previous.Tile().TileNumber(), previous.NodeIndex());
    return 0;
}

// Replaces field indices by consecutive node numbers and links each piece to its parent.
void RouteGraphAssembler::renumber(const std::vector<Edge>& edges) {
    std::map<uint32_t, int32_t> nodeOf;
    std::map<uint32_t, int32_t> pieceOf; // end field -> piece
    // The entry put in first belongs to the start, so the first field met gets number 1.
    m_Out.nodes.assign(1, CUniqueID());
    const auto number = [&](uint32_t field) {
        if (field == kStartField) {
            return OneToManyDetails::kStartNode;
        }
        // The size before the push is the index the new node will have; a known field keeps its
        // number.
        const auto [it, added] = nodeOf.emplace(field, static_cast<int32_t>(m_Out.nodes.size()));
        if (added) {
            const auto known = m_FieldNodes.find(field);
            m_Out.nodes.push_back(known != m_FieldNodes.end() ? known->second : CUniqueID());
        }
        return it->second;
    };
    for (const Edge& e : edges) {
        const auto i = static_cast<int32_t>(m_Out.pieces.size());
        OneToManyEdge edge;
        edge.segment = e.piece.id;
        edge.flag = static_cast<uint8_t>(e.piece.kind);
        edge.to = number(e.to);
        edge.from = number(e.from);
        OneToManyPiece piece = e.piece;
        if (e.from == kStartField) {
            piece.parent = -1;
            const CUniqueID seedNode = m_StartNodes[e.to];
            m_Out.startNodes[i] = seedNode;
            m_Out.startSegments[i] = StartCandidateOf(seedNode);
        } else {
            // The parent is found here because the edge that ends in e.from was numbered earlier.
            const auto parent = pieceOf.find(e.from);
            piece.parent = parent != pieceOf.end() ? parent->second : -1;
        }
        pieceOf[e.to] = i;
        m_Out.edges.push_back(edge);
        m_Out.pieces.push_back(piece);
    }
    // Runs after the edges, when all fields that end an edge have their number and piece.
    for (const auto& [d, field] : m_DestinationFields) {
        const auto i = static_cast<size_t>(d);
        if (field == kStartField) {
            m_Out.destinationNodes[i] = OneToManyDetails::kStartNode;
            continue;
        }
        const auto node = nodeOf.find(field);
        m_Out.destinationNodes[i] = node != nodeOf.end() ? node->second : -1;
        const auto piece = pieceOf.find(field);
        m_Out.destinationPieces[i] = piece != pieceOf.end() ? piece->second : -1;
    }
}

} // namespace rtg
