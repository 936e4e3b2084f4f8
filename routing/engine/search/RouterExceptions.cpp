/*
 * Walks an exception list node by node and books its malus and time share under the link,
 * teleporter or ferry that joins each node to the one before. AddExceptionList keeps the node
 * reached so far, tries links first, then teleporters, then ferries, and hands a match to Store,
 * which merges it into one of three maps. The first element of a chain only fixes the starting
 * point, so a list of n elements makes at most n - 1 entries.
 */
#include "routing/engine/search/RouterExceptions.h"

#include "common/log/LogClient.h"
#include "routing/base/MalusValue.h"
#include "routing/engine/RouterError.h"

#include <algorithm>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";

// An element of a list in either form.
struct ListElement {
    uint16_t code = 0;
    uint32_t tile = 0;
    bool byId = false;
    uint16_t node = 0;
    XYNOffset position;
};

// Brings both list forms to one shape. A position element leaves the node index at 0, so byId must
// be tested before node is read. The index must lie within the vector in use.
ListElement ElementAt(const CExceptionListElem& list, uint32_t i) {
    ListElement e;
    if (list.HasIds()) {
        const ExceptionNodeId& id = list.ids[i];
        e = {id.country, id.tile, true, id.node, {}};
    } else {
        const ExceptionNodePosition& p = list.positions[i];
        e = {p.country, p.tile, false, 0, XYNOffset(p.x, p.y, p.n)};
    }
    return e;
}

// A negative time is a share in seconds for each step: -30 gives 30000 ms. A positive one is the
// total, spread over the steps between elements: 60 seconds over 4 elements gives 20000 ms for
// each of 3 steps. The early 0 for a list of one element also avoids dividing by zero.
int32_t TimeShare(const CExceptionListElem& list) {
    const int32_t t = list.time;
    if (t < 0) {
        return -t * 1000;
    }
    return list.count <= 1 ? 0 : static_cast<int32_t>(t * 1000 / (list.count - 1));
}

} // namespace

// The division drops the remainder, so a sum of 301 from two maluses gives 150 before MalusValue
// takes it. An empty accumulator skips the division.
int16_t ExceptionEntry::AverageMalus() const {
    const int32_t average = malus.count > 1 ? malus.value / malus.count : malus.value;
    return MalusValue(static_cast<int16_t>(average)).Get();
}

RouterExceptions::RouterExceptions() {
    m_Links.Reset(kMapSize, kMapSize);
    m_Ferries.Reset(kMapSize, kMapSize);
    m_Teleporters.Reset(kMapSize, kMapSize);
}

// Looks in the link map only: shares booked for ferries and teleporters are not found here.
int32_t RouterExceptions::AdditionalTime(const ElementKey& key) const {
    ExceptionEntry entry;
    return m_Links.Find(key, entry) ? entry.timeShare : 0;
}

// Works on a local copy of the entry, so the result has to be written back: Update for a key
// already there, Insert for a new one.
int32_t RouterExceptions::Store(Map& map, const ElementKey& key, const CExceptionListElem& list) {
    if (!map.HasArrays()) {
        return routererr::OutOfMemory;
    }
    ExceptionEntry entry;
    const bool present = map.Find(key, entry);
    entry.malus.Add(MalusValue(list.malus).Get());
    entry.timeShare = TimeShare(list);
    if (!(present ? map.Update(key, entry) : map.Insert(key, entry))) {
        return routererr::OutOfMemory;
    }
    // The minimum is taken over the averages as they stood after each addition and is not raised
    // again. A link stored at 100 whose average later becomes 300 leaves it at 100, so it is a
    // lower bound of the current averages.
    m_nSmallestMalus = std::min(m_nSmallestMalus, entry.AverageMalus());
    return routererr::Ok;
}

int32_t RouterExceptions::AddExceptionList(const CExceptionListElem& list,
                                           const ExceptionNetwork& network) {
    // The count is cut to the elements really there, so ElementAt cannot index past the vector.
    const uint32_t n = std::min<uint32_t>(
        list.count, static_cast<uint32_t>(list.HasIds() ? list.ids.size() : list.positions.size()));
    int32_t result = routererr::Ok;
    bool needStart = true;
    NetworkNode current;
    uint32_t i = 0;
    while (i < n && result == routererr::Ok) {
        const ListElement e = ElementAt(list, i);
        if (needStart) {
            const uint16_t country = network.CountryIndexOf(e.code);
            if (country == ExceptionNetwork::kNoCountry) {
                LogText(kChannel, loglevel::Error, "Invalid country code.");
                result = routererr::InvalidCountryCode;
            } else if (e.byId) {
                XYNOffset unused;
                const NetworkNode node{country, e.tile, e.node};
                // Only the result matters: it tells whether the node exists. The position is
                // dropped.
                if (network.PositionOf(node, unused)) {
                    current = node;
                    needStart = false;
                } else {
                    LogText(kChannel, loglevel::Error, "Invalid node coordinate.");
                    result = routererr::InvalidNode;
                }
            } else {
                uint16_t node = 0;
                if (network.NodeAt(country, e.tile, e.position, node)) {
                    current = NetworkNode{country, e.tile, node};
                    needStart = false;
                } else {
                    LogText(kChannel, loglevel::Error, "Invalid node coordinate.");
                    result = routererr::InvalidNode;
                }
            }
            ++i;
            continue;
        }
        bool joined = false;
        // The first matching link in list order gets the entry; a second link between the same two
        // nodes would get none.
        for (const NetworkLinkEnd& link : network.LinksOf(current)) {
            if (link.otherNode == ExceptionNetwork::kNoNode || link.otherTile != e.tile) {
                continue;
            }
            bool match = false;
            if (e.byId) {
                match = link.otherNode == e.node;
            } else {
                XYNOffset position;
                match =
                    network.PositionOf(NetworkNode{current.country, link.otherTile, link.otherNode},
                                       position) &&
                    position == e.position;
            }
            if (match) {
                result = Store(m_Links, ElementKey{current.country, link.linkTile, link.linkIndex},
                               list);
                current = NetworkNode{current.country, link.otherTile, link.otherNode};
                joined = true;
                break;
            }
        }
        for (int32_t kind = 0; kind < 2 && !joined; ++kind) {
            const bool teleporters = kind == 0;
            const std::vector<NetworkConnectionEnd> connections =
                teleporters ? network.TeleportersOf(current) : network.FerriesOf(current);
            for (const NetworkConnectionEnd& c : connections) {
                const uint16_t target = network.CountryIndexOf(c.targetCountryCode);
                if (target == ExceptionNetwork::kNoCountry || c.targetCountryCode != e.code ||
                    c.targetTile != e.tile) {
                    continue;
                }
                uint16_t v = 0;
                bool match = false;
                // A connection record names its target by position, so a node given by identifier
                // is first turned into its position and then compared.
                if (e.byId) {
                    XYNOffset position;
                    match = network.PositionOf(NetworkNode{target, e.tile, e.node}, position) &&
                            position == c.targetPosition;
                    v = e.node;
                } else {
                    match = c.targetPosition == e.position &&
                            network.NodeAt(target, e.tile, e.position, v);
                }
                if (match) {
                    // The key is built from the node on the near side, so the entry must be stored
                    // before current moves to the target.
                    result = Store(teleporters ? m_Teleporters : m_Ferries,
                                   ElementKey{current.country, current.tile, c.position}, list);
                    current = NetworkNode{target, e.tile, v};
                    joined = true;
                    break;
                }
            }
        }
        // After a gap the index stays, and the same element is read again as the start of a new
        // chain. With A, B, C, D and nothing joining B to C, the steps A-B and C-D are stored. The
        // start branch advances or ends with an error, so the loop terminates.
        if (joined) {
            ++i;
        } else {
            LogText(kChannel, loglevel::Detail,
                    "CRouterImpl::AddExceptionList(): Uncontinous exception list.");
            needStart = true;
        }
    }
    return result;
}

} // namespace rtg
