/*
 * Answers the contraction-hierarchies adapter's questions about the road network with the router's
 * own cursors, rules and cost model. A price runs from LinkCountry over CursorOn to PriceLength,
 * which joins travel time, exceptions and maluses, so both sides judge a link by the same
 * settings. Waypoint tables come from BuildSides, which lets the router's waypoint index find the
 * entry nodes and translates them. The const methods still change shared state, namely the kept
 * node links, tile cursors, country and maluses and the link loaded in the router's travel-time
 * model, so calls on one object must not overlap.
 */
#include "routing/engine/ch/RouterChNetwork.h"

#include "kernel/network/RtgMapData.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/ExpansionRules.h"
#include "routing/engine/search/RoadEditorLinkCursor.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/RouterExceptions.h"
#include "routing/engine/search/SearchNetwork.h"
#include "routing/engine/search/SearchStart.h"
#include "routing/engine/search/TravelTimeModel.h"
#include "routing/engine/search/WaypointLinkIndex.h"
#include "routing/engine/search/ferry/FerryCursor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace kx {
namespace {

// Bits of a node's flag byte. A node with the connection bit has its ferries and teleporters read
// and reports no turn restrictions, even when the restricted bit is set too.
constexpr uint8_t kRestrictedNode = 0x10;
constexpr uint8_t kConnectionNode = 0x20;
// A marker rather than an amount: a malus of exactly this value closes the link or ferry, so it is
// compared before ApplyMalus gets to see it.
constexpr int16_t kBlockedMalus = 2501;

bool CountryIndexOf(const rtg::SearchContext& context, uint16_t code, uint16_t& index) {
    if (context.map == nullptr) {
        return false;
    }
    // The index is written even for an unknown code, so a caller may use it only after true.
    index = context.CountryIndex(code);
    return index != RtgMapData::kNoCountry;
}

// Graph nodes carry the country code, while tile moves take the map's country index; that is why
// pricing goes through LinkCountry first.
ChKxNode NodeOf(const rtg::RouterNodeCursor& node) {
    return ChKxNode{node.Tile().CountryCode(), node.Tile().TileNumber(), node.NodeIndex()};
}

ChKxNode KxOf(const CUniqueID& id) {
    return ChKxNode{id.code, id.number, id.index};
}

// The position of the segment in the node's link list; -1 when it is none of its links.
int32_t SegmentPosition(const ChWalkNetwork& network, const ChKxNode& node,
                        const CUniqueID& segment) {
    // The position counts the placeholders that ReadLinks leaves for unreadable links, so it stays
    // the position in the node's own link list.
    std::vector<ChNetLink> links;
    network.Links(node, links);
    for (size_t k = 0; k < links.size(); ++k) {
        if (links[k].id == KxOf(segment)) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

} // namespace

// Keeps the lists of recently asked nodes, the latest in front; a hit further back changes places
// with the front one. The empty list of an invalid node is kept like any other.
void RouterChNetwork::Links(const ChKxNode& node, std::vector<ChNetLink>& out) const {
    for (size_t k = 0; k < m_nodeLinks.size(); ++k) {
        if (m_nodeLinks[k].valid && m_nodeLinks[k].node == node) {
            out = m_nodeLinks[k].links;
            if (k != 0) {
                std::swap(m_nodeLinks[0], m_nodeLinks[k]);
            }
            return;
        }
    }
    ReadLinks(node, out);
    // The former front list moves to place 1, and what stood there is overwritten by the new one.
    std::swap(m_nodeLinks[0], m_nodeLinks[1]);
    m_nodeLinks[0].valid = true;
    m_nodeLinks[0].node = node;
    m_nodeLinks[0].links = out;
}

void RouterChNetwork::ReadLinks(const ChKxNode& node, std::vector<ChNetLink>& out) const {
    out.clear();
    rtg::RouterNodeCursor cursor(m_router.Context(),
                                 CUniqueID(node.country, node.tile, node.index));
    if (!cursor.IsValid()) {
        return;
    }
    for (uint8_t p = 0; p < cursor.LinkCount(); ++p) {
        rtg::RouterLinkCursor link;
        bool along = false;
        // A link that can't be read still takes its place in the list, with index 0xFFFF. Leaving
        // it out would shift the positions of the links behind it; PriceLength reports such an
        // entry as blocked.
        ChNetLink entry{ChKxNode{0, 0, 0xFFFF}, node, node};
        rtg::RouterNodeCursor first;
        rtg::RouterNodeCursor second;
        if (cursor.LinkAt(p, link, along) && first.ToFirstNode(link) && second.ToSecondNode(link)) {
            entry.id =
                ChKxNode{link.Tile().CountryCode(), link.Tile().TileNumber(), link.LinkIndex()};
            entry.first = NodeOf(first);
            entry.second = NodeOf(second);
        }
        out.push_back(entry);
    }
}

// Drops the kept cursors and with them their hold on tiles. The next price builds a new cursor and
// looks its tile up, since StepFromRecent finds no earlier cursor to step from. The node lists may
// stay because they hold only ids.
void RouterChNetwork::ReleaseTiles() const {
    for (TileLinks& entry : m_links) {
        entry = TileLinks{};
    }
}

ChLinkPrice RouterChNetwork::Price(const ChNetLink& link, bool along) const {
    return PriceLength(link, along, -1);
}

ChLinkPrice RouterChNetwork::PriceAndSpeed(const ChNetLink& link, bool along,
                                           std::optional<uint8_t>& speed) const {
    // Stays empty when no cursor could be put on the link. A link found but closed by its travel
    // time or a malus still gets its speed, because PriceLength reads that first.
    speed.reset();
    return PriceLength(link, along, -1, &speed);
}

// A negative length means the whole link to PriceLength, so a negative part is raised to 0 here
// instead of being priced as the full link.
ChLinkPrice RouterChNetwork::PricePart(const ChNetLink& link, bool along, int32_t length) const {
    return PriceLength(link, along, std::max(length, 0));
}

bool RouterChNetwork::LinkCountry(uint16_t code, uint16_t& index) const {
    // A path's links lie in one country after another.
    const rtg::SearchContext& context = m_router.Context();
    // The map is part of the key, so an index kept for one map isn't used with another. Unknown
    // codes aren't kept and are looked up again each time.
    if (context.map == m_countryMap && code == m_countryCode && context.map != nullptr) {
        index = m_countryIndex;
        return true;
    }
    if (!CountryIndexOf(context, code, index)) {
        return false;
    }
    m_countryMap = context.map;
    m_countryCode = code;
    m_countryIndex = index;
    return true;
}

bool RouterChNetwork::StepFromRecent(const TileLinks& recent, uint32_t tile, uint16_t country,
                                     rtg::RouterTileCursor& into) {
    // Only between records of the pool, which remember the records one step away: a step
    // they know costs no look-up.
    if (!recent.cursor || recent.country != country) {
        return false;
    }
    const rtg::RouterTileCursor& from = recent.cursor->Tile();
    // The cursor must still stand on the tile its entry names, with a loaded record of the pool;
    // otherwise the offset worked out below would start from the wrong tile.
    if (from.Shared() == nullptr || !from.IsLoaded() || from.TileNumber() != recent.tile) {
        return false;
    }
    const uint8_t code = rtg::TileOffsetCode(tile, recent.tile);
    // The column is the upper half of the tile number and the row the lower half. From 0x00040007
    // to 0x00050006, dx is 1 and dy is -1. The detour over 16 bits gives small signed differences.
    const auto dx = static_cast<int16_t>(static_cast<uint16_t>(tile >> 16) -
                                         static_cast<uint16_t>(recent.tile >> 16));
    const auto dy = static_cast<int16_t>(static_cast<uint16_t>(tile & 0xFFFF) -
                                         static_cast<uint16_t>(recent.tile & 0xFFFF));
    // Only the two diagonals with opposite signs give -1, so a tile further away returns false and
    // the caller looks it up. In the example above dx > 0, hence the column goes up and the row
    // down.
    if (code == rtg::kNoTileOffset) {
        // A column one way and a row the other: no one step leads there, but two that the
        // pool remembers do (a path turns round tile corners often).
        return dx * dy == -1 && StepAcross(from, tile, country, dx > 0, into);
    }
    // The records' steps are indexed by code - 1, so code 0 has no step to follow.
    if (code == 0) {
        return false;
    }
    // The tile lies a column, a row or both above the recent one (forward), or below it.
    into.AssignAndStep(from, code, dx >= 0 && dy >= 0);
    return true;
}

namespace {

// The pool's record one step from `from` that the pool remembers; null when it knows none.
const rtg::SharedTileRecord* KnownStep(const rtg::SharedTileRecord* from, uint8_t code,
                                       bool forward) {
    if (from == nullptr) {
        return nullptr;
    }
    // Row 0 holds the forward steps and row 1 the backward ones. The code must be at least 1. A
    // record marked forgotten counts as unknown.
    const rtg::SharedTileRecord* to = from->steps[forward ? 0 : 1][code - 1];
    return to != nullptr && !to->forgotten ? to : nullptr;
}

} // namespace

bool RouterChNetwork::StepAcross(const rtg::RouterTileCursor& from, uint32_t tile, uint16_t country,
                                 bool columnUp, rtg::RouterTileCursor& into) {
    // Step code 1 moves a column, 3 a row; the column goes up (forward) and the row down, or
    // the other way round. Either corner may be the one the pool knows.
    constexpr uint8_t kColumn = 1;
    constexpr uint8_t kRow = 3;
    const rtg::SharedTileRecord* start = from.Shared();
    for (const bool columnFirst : {true, false}) {
        const uint8_t firstCode = columnFirst ? kColumn : kRow;
        const uint8_t secondCode = columnFirst ? kRow : kColumn;
        // With the column going up, the column-first way steps forward and then back a row; the
        // row-first way steps back a row and then forward a column. With the column going down,
        // both directions flip, and the second step always runs opposite to the first.
        const bool firstForward = columnFirst == columnUp;
        const rtg::SharedTileRecord* corner = KnownStep(start, firstCode, firstForward);
        const rtg::SharedTileRecord* end = KnownStep(corner, secondCode, !firstForward);
        // The end is checked before the cursor is touched, so a false result leaves it as it was
        // for the caller's MoveTo.
        if (end != nullptr && end->tile == tile && end->country == country) {
            into.AssignAndStep(from, firstCode, firstForward);
            // The second step starts from the cursor itself, which the first step has just put on
            // the corner tile.
            into.AssignAndStep(into, secondCode, !firstForward);
            return true;
        }
    }
    return false;
}

rtg::RoadEditorLinkCursor* RouterChNetwork::CursorOn(const ChNetLink& link,
                                                     uint16_t country) const {
    const bool enabled = m_router.Params().m_bEnableRoadEditor;
    rtg::LayerAccess* const layer = m_router.Layer();
    // A cursor gets its road editor switch and layer when it is built, so an entry made with other
    // settings must not serve, even for the right tile.
    const auto serves = [&](const TileLinks& entry) {
        return entry.cursor && entry.tile == link.id.tile && entry.country == country &&
               entry.cursor->Enabled() == enabled && entry.cursor->Layer() == layer;
    };
    size_t found = 0;
    while (found < m_links.size() && !serves(m_links[found])) {
        ++found;
    }
    const bool hit = found < m_links.size();
    if (!hit) {
        found = m_links.size() - 1; // the oldest is used again on a miss
    }
    // The entry moves to the front and the newer ones a place back: a path prices link after
    // link, so most calls find their tile first or second.
    if (found != 0) {
        // With a hit at place 2, the entries at 0 and 1 move to 1 and 2 and the hit goes to 0. The
        // entry is taken out first because the shift overwrites its place.
        TileLinks moved = std::move(m_links[found]);
        std::move_backward(m_links.begin(), m_links.begin() + static_cast<std::ptrdiff_t>(found),
                           m_links.begin() + static_cast<std::ptrdiff_t>(found) + 1);
        m_links[0] = std::move(moved);
    }
    TileLinks& entry = m_links.front();
    if (!hit) {
        // A reused entry keeps its cursor when the settings still match and only changes tile;
        // otherwise a new cursor needs the router's context before it can move.
        if (!entry.cursor || entry.cursor->Enabled() != enabled ||
            entry.cursor->Layer() != m_router.Layer()) {
            entry.cursor = std::make_unique<rtg::RoadEditorLinkCursor>(enabled, m_router.Layer());
            entry.cursor->Tile().SetContext(m_router.Context());
        }
        // After the shift, place 1 holds the entry that was in front before this call, usually a
        // neighbouring tile, so a remembered step is tried before the full look-up.
        if (!StepFromRecent(m_links[1], link.id.tile, country, entry.cursor->Tile())) {
            entry.cursor->Tile().MoveTo(link.id.tile, country);
        }
        entry.tile = link.id.tile;
        entry.country = country;
    }
    // The cursor stays owned by the kept entries and is only lent. The next call may put it on
    // another link or tile, so callers must finish with it before asking again.
    return entry.cursor->SetLink(link.id.index) ? entry.cursor.get() : nullptr;
}

int16_t RouterChNetwork::StaticMalus(rtg::RoadEditorLinkCursor& cursor, bool along) const {
    const rtg::PrecomputedRouterParameter& p = m_router.Params();
    const NetLink& record = cursor.Link();
    // Maluses count the direction along the link as 0, whereas the travel-time model takes 1 for
    // it in PriceLength.
    const uint8_t direction = along ? 0 : 1;
    // The kept maluses know neither restriction bits nor segment attributes: with special
    // segments, a toll, vignette or extra-toll malus on a toll segment, or the green-zone
    // malus, the link is priced whole.
    if (p.SpecialSegments() || (p.TollAttributes() && record.Toll()) || p.GreenZones()) {
        return rtg::SegmentMalus(p, rtg::LinkPriceInputOf(cursor, p), 0, direction);
    }
    // Read as the whole pricing reads it: a damaged length gives the record up first.
    cursor.Length();
    // When no memo is set yet, the network makes its own on first use and keeps it for later
    // calls.
    if (m_pMaluses == nullptr) {
        m_ownMaluses = std::make_unique<ChSegmentMaluses>();
        m_pMaluses = m_ownMaluses.get();
    }
    ChSegmentMaluses& kept = *m_pMaluses;
    // Worked out for other settings, the kept ones are forgotten.
    if (const uint64_t serial = m_router.SettingsSerial(); !kept.bound || serial != kept.serial) {
        kept.memo.Reset();
        kept.serial = serial;
        kept.bound = true;
    }
    // The memo sees only the settings, three words of the record and the direction, so links alike
    // in these share one malus. A malus that depends on anything else has to take the whole
    // pricing above.
    return kept.memo.Malus(p, record.b4, record.w1, record.w2, 0, direction);
}

ChLinkPrice RouterChNetwork::PriceLength(const ChNetLink& link, bool along, int32_t length,
                                         std::optional<uint8_t>* speed) const {
    const ChLinkPrice blocked{kChInfinity, 0, 0};
    uint16_t country = 0;
    // Index 0xFFFF is the placeholder of ReadLinks for a link that couldn't be read.
    if (link.id.index == 0xFFFF || !LinkCountry(link.id.country, country)) {
        return blocked;
    }
    const rtg::PrecomputedRouterParameter& p = m_router.Params();
    rtg::RoadEditorLinkCursor* on = CursorOn(link, country);
    if (on == nullptr) {
        return blocked;
    }
    rtg::RoadEditorLinkCursor& cursor = *on;
    // A part is capped at what 16 bits hold, so 70000 metres are priced as 65535 instead of
    // wrapping round to 4464.
    const uint16_t metres =
        length < 0 ? cursor.Length() : static_cast<uint16_t>(std::min(length, 65535));
    rtg::TravelTimeModel& times = m_router.TravelTimes();
    // The model holds one link at a time, so the link must be loaded before Speed or Time is
    // asked.
    times.LoadLink(cursor);
    if (speed != nullptr) {
        // As SpeedOf reads it: the whole link, along.
        *speed = times.Speed(0, cursor.Length(), 1);
    }
    int32_t timeMs = times.Time(0, metres, along ? 1 : 0);
    // The impassable time is a marker and has to be caught before the exceptions' extra time is
    // added to it.
    if (timeMs == rtg::TravelTimeModel::kImpassableTime) {
        return blocked;
    }
    if (const rtg::RouterExceptions* exceptions = m_router.Exceptions(); exceptions != nullptr) {
        // Added before the cost is worked out, so the delay is weighted like driving time and also
        // shows in the returned time.
        timeMs += exceptions->AdditionalTime(rtg::ElementKey{country, link.id.tile, link.id.index});
    }
    int32_t cost = rtg::LinkCost(timeMs, metres, p.TimeWeight(), p.DistanceWeight());
    const int16_t fixed = StaticMalus(cursor, along);
    const int16_t exception = m_router.ExceptionMalus(cursor, along, false);
    // Both maluses are checked before either is applied, so a closed link never leaves with a
    // merely high cost.
    if (fixed == kBlockedMalus || exception == kBlockedMalus) {
        return blocked;
    }
    // Each malus changes the cost in place, so the exception works on the cost that the fixed
    // malus has left.
    rtg::ApplyMalus(fixed, cost);
    rtg::ApplyMalus(exception, cost);
    // The time is in milliseconds here, unlike that of a ChTeleporter, which is in seconds.
    return ChLinkPrice{cost, metres, timeMs};
}

// Returns 0 when the country is unknown or the link can't be set. It loads the link into the
// shared travel-time model, replacing the one loaded there.
uint8_t RouterChNetwork::SpeedOf(const ChNetLink& link) const {
    uint16_t country = 0;
    if (!LinkCountry(link.id.country, country)) {
        return 0;
    }
    rtg::RoadEditorLinkCursor* cursor = CursorOn(link, country);
    if (cursor == nullptr) {
        return 0;
    }
    rtg::TravelTimeModel& times = m_router.TravelTimes();
    times.LoadLink(*cursor);
    return times.Speed(0, cursor->Length(), 1);
}

bool RouterChNetwork::HasTurnRestrictions(const ChKxNode& node) const {
    const rtg::RouterNodeCursor cursor(m_router.Context(),
                                       CUniqueID(node.country, node.tile, node.index));
    return cursor.IsValid() && (cursor.FlagByte() & kRestrictedNode) != 0 &&
           (cursor.FlagByte() & kConnectionNode) == 0;
}

bool RouterChNetwork::IsBannedTurn(const ChKxNode& node, uint8_t key) const {
    const rtg::RouterNodeCursor cursor(m_router.Context(),
                                       CUniqueID(node.country, node.tile, node.index));
    if (!cursor.IsValid()) {
        return false;
    }
    BannedTurnList list;
    cursor.Tile().Record().BannedTurnsOf(cursor.NodeIndex(), list);
    // The first entry with the key decides. Without a flag list the turn has no exemptions; with
    // one, the settings may let the vehicle through, and the turn then doesn't count as banned.
    // The extra value that the check hands back isn't used here.
    for (uint8_t i = 0; list.turns != nullptr && i < list.count; ++i) {
        if (list.turns[i] == key) {
            int32_t extra = 0;
            const uint8_t exemptions = list.flags != nullptr ? list.flags[i] : 0;
            return !rtg::BannedTurnPassable(m_router.Params(), exemptions, extra);
        }
    }
    return false;
}

void RouterChNetwork::Connections(const ChKxNode& node, std::vector<ChConnection>& out) const {
    out.clear();
    const RtgMapData* map = m_router.MapData();
    const rtg::RouterNodeCursor cursor(m_router.Context(),
                                       CUniqueID(node.country, node.tile, node.index));
    if (map == nullptr || !cursor.IsValid() || (cursor.FlagByte() & kConnectionNode) == 0) {
        return;
    }
    const rtg::PrecomputedRouterParameter& p = m_router.Params();
    // Ferries are listed before teleporters. Callers that need the best one have to compare costs,
    // as FindTeleporter does.
    for (const bool ferries : {true, false}) {
        const NodeExtraData& list = ferries ? cursor.Ferries() : cursor.Teleporters();
        // A negative index means that the node has no list.
        for (uint8_t i = 0; i < list.count && list.index >= 0; ++i) {
            const auto position = static_cast<uint16_t>(list.index + i);
            rtg::FerryCursor ferry(p.m_bEnableRoadEditor, m_router.Layer());
            rtg::ConnectionCursor teleporter(false);
            rtg::ConnectionCursor& near =
                ferries ? static_cast<rtg::ConnectionCursor&>(ferry) : teleporter;
            // Record positions count within the node's tile, so the cursor must stand on that tile
            // before a record is set.
            near.Tile().Assign(cursor.Tile());
            if (!(ferries ? ferry.SetFerryRecord(position) : teleporter.SetRecord(position))) {
                continue;
            }
            const uint16_t farCountry = map->FindCountryIndex(near.Record().countryB);
            rtg::ConnectionCursor far(ferries);
            // A connection is offered only when its far country is in the map and allowed and its
            // counterpart record can be found there.
            if (farCountry == RtgMapData::kNoCountry || !m_router.IsCountryAllowed(farCountry) ||
                !near.FindCounterpart(far)) {
                continue;
            }
            rtg::RouterNodeCursor target;
            target.Tile().Assign(far.Tile());
            // The counterpart record begins at the far end, so its start node is the node this
            // connection leads to.
            if (!target.SetNode(far.Record().startNode)) {
                continue;
            }
            ChConnection connection;
            connection.to = NodeOf(target);
            connection.price.id =
                rtg::RouteElementId{node.country, cursor.Tile().TileNumber(), position};
            if (ferries) {
                if (m_router.IsConnectionBlocked(ferry)) {
                    continue;
                }
                const rtg::ConnectionPriceInput input{ferry.Duration(), ferry.StoredLength(),
                                                      ferry.ConnectionType(), ferry.AccessWord()};
                int32_t cost = rtg::ConnectionCost(p, input);
                // The connection malus comes first and the exceptions' malus then works on the
                // raised cost; a ferry that the exceptions close is left out of the list.
                rtg::ApplyConnectionMalus(p, input, cost);
                const int16_t malus = m_router.FerryExceptionMalus(ferry);
                if (malus == kBlockedMalus) {
                    continue;
                }
                rtg::ApplyMalus(malus, cost);
                connection.price.charged = true;
                connection.price.cost = cost;
                connection.price.time = static_cast<int32_t>(ferry.Duration());
                // Without a stored length the ferry is taken at 36 km/h.
                const auto stored = static_cast<int32_t>(ferry.StoredLength());
                connection.price.length = stored != 0 ? stored : connection.price.time * 100 / 36;
                connection.price.typeBits = ferry.ConnectionType();
            } else {
                // A teleporter costs 1, and its length and time stay 0. The small cost makes it
                // win against a dearer ferry to the same node.
                connection.price.cost = 1;
            }
            out.push_back(connection);
        }
    }
}

bool RouterChNetwork::FindTeleporter(const ChKxNode& from, const ChKxNode& to,
                                     ChTeleporter& out) const {
    // Ferries count here too. With a ferry at 900 and a teleporter at 1 to the same node, the
    // teleporter is taken; at equal cost the first listed stays. Without a match the output is
    // left untouched.
    std::vector<ChConnection> connections;
    Connections(from, connections);
    bool found = false;
    for (const ChConnection& connection : connections) {
        if (connection.to == to && (!found || connection.price.cost < out.cost)) {
            out = connection.price;
            found = true;
        }
    }
    return found;
}

rtg::RouteGeoNodeId RouterChNetwork::GeoNodeId(const ChKxNode& node) const {
    rtg::RouteGeoNodeId id;
    id.country = node.country;
    id.tile = node.tile;
    id.n = static_cast<uint8_t>(node.index & 0xFF);
    return id;
}

void RouterChNetwork::FillRouteLink(const rtg::C1To1RouteRequest& request, int32_t waypoint,
                                    int32_t description, rtg::CRouteLink& out) const {
    // Cleared first, so a waypoint outside the request leaves an empty link with only its position
    // set.
    out = rtg::CRouteLink{};
    out.position = waypoint;
    // The sign is tested before the cast, which would turn a negative number into a huge unsigned
    // one.
    if (waypoint < 0 || static_cast<uint32_t>(waypoint) >= request.m_nWaypointCount) {
        return;
    }
    rtg::MakeRouteLink(m_router.Params(), request.m_pWaypoints[static_cast<size_t>(waypoint)],
                       description, out);
}

int32_t RouterChNetwork::BuildTable(const rtg::C1To1RouteRequest& request, ChWaypointTable& table,
                                    bool& directOnSegment) const {
    // Reads waypoints 0 and 1 without looking at the count, so the caller must have made sure that
    // both exist. The flag means something only when the result is 0.
    std::multimap<int32_t, ChDirectConnection> same;
    const int32_t r =
        BuildSides(&request.m_pWaypoints[0], 1, &request.m_pWaypoints[1], 1, table, same);
    directOnSegment = !same.empty();
    return r;
}

int32_t
RouterChNetwork::BuildMatrixTable(const rtg::CMatrixRequest& request, ChWaypointTable& table,
                                  std::multimap<int32_t, ChDirectConnection>& sameSegment) const {
    return BuildSides(request.m_Starts.data(), static_cast<uint32_t>(request.m_Starts.size()),
                      request.m_Destinations.data(),
                      static_cast<uint32_t>(request.m_Destinations.size()), table, sameSegment);
}

int32_t RouterChNetwork::BuildSides(const CLinkDesc* starts, uint32_t startCount,
                                    const CLinkDesc* destinations, uint32_t destinationCount,
                                    ChWaypointTable& table,
                                    std::multimap<int32_t, ChDirectConnection>& sameSegment) const {
    rtg::SearchNetwork network(m_router, m_router.Prices());
    // The index works on the network above it, so both live until the tables are filled. Setup has
    // to succeed before entry nodes or direct connections are asked for.
    rtg::WaypointLinkIndex index(m_router.Params(), network, network);
    if (const int32_t r = index.setupForMatrix(starts, startCount, destinations, destinationCount);
        r != 0) {
        return r;
    }
    auto collect = [&](uint32_t w, uint8_t side, const CLinkDesc& waypoint,
                       std::vector<ChWaypointTable::Entry>& out) -> int32_t {
        std::vector<rtg::WaypointLinkIndex::Entry> entries;
        if (const int32_t r = index.collectEntryNodes(w, side, entries); r != 0) {
            return r;
        }
        for (const rtg::WaypointLinkIndex::Entry& e : entries) {
            ChWaypointTable::Entry entry;
            entry.node = KxOf(e.node);
            entry.cost = e.cost;
            entry.distance = e.length;
            entry.time = e.timeMs;
            // The description is the place in the waypoint's link list; FillRouteLink takes the
            // same number later to find the link again.
            entry.description = e.linkIndex;
            const CStandardLinkDesc& link = waypoint.m_pLinkList[static_cast<size_t>(e.linkIndex)];
            // Entries from other kinds of link keep the defaults of the table entry, so only those
            // on a segment get a position and a part length.
            if (link.m_nLinkType == CLocation::ltSegment && link.m_pElementId) {
                entry.onSegment = true;
                entry.segmentPosition = SegmentPosition(*this, entry.node, *link.m_pElementId);
                // Each end of the segment has its own length to the link point. With node ids A
                // and B and lengths 120 and 80, an entry at A gets 120 and one at B gets 80.
                const bool firstNode =
                    link.m_pRtgNodeIds && link.m_nNodeCount > 0 && link.m_pRtgNodeIds[0] == e.node;
                entry.partLength = firstNode ? link.m_nLength1 : link.m_nLength2;
            }
            out.push_back(entry);
        }
        return 0;
    };
    // Old lists are dropped and each waypoint gets its own, in request order. After an error the
    // table may be partly filled, so it is usable only when the result is 0.
    table.starts.assign(startCount, {});
    table.destinations.assign(destinationCount, {});
    for (uint32_t s = 0; s < startCount; ++s) {
        if (const int32_t r =
                collect(s, rtg::WaypointLinkIndex::kStartSide, starts[s], table.starts[s]);
            r != 0) {
            return r;
        }
        std::vector<rtg::WaypointLinkIndex::DirectConnection> direct;
        if (const int32_t r = index.findDirectConnections(s, direct); r != 0) {
            return r;
        }
        // Keyed by the start's index; one start may have several such destinations, hence the
        // multimap.
        for (const auto& d : direct) {
            sameSegment.emplace(static_cast<int32_t>(s),
                                ChDirectConnection{d.destination, d.cost, d.length, d.timeMs});
        }
    }
    for (uint32_t d = 0; d < destinationCount; ++d) {
        if (const int32_t r = collect(d, rtg::WaypointLinkIndex::kDestinationSide, destinations[d],
                                      table.destinations[d]);
            r != 0) {
            return r;
        }
        // Destinations are also filed by node, so that a node can be traced to the destinations it
        // serves. Several may share one node, and an entry not on a segment is marked with
        // position -1.
        for (const ChWaypointTable::Entry& entry : table.destinations[d]) {
            table.AddDestinationAt(entry.node, ChWaypointTable::DestinationEntry{
                                                   static_cast<int32_t>(d),
                                                   entry.onSegment ? entry.segmentPosition : -1,
                                                   entry.cost, entry.distance, entry.time});
        }
    }
    return 0;
}

} // namespace kx
