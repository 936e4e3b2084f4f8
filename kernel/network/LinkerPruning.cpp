/*
 * Goes through the waypoints in order and shortens the link list of a street-name waypoint that
 * shares a single-node element with another one. Each list is worked on as a copy and stored
 * before the next waypoint is looked at, so later waypoints are compared with lists already
 * pruned. Pruning leaves at least one candidate in a list.
 */
#include "kernel/network/LinkerPruning.h"

#include <vector>

namespace {

bool IsStreetNameWaypoint(const CLinkDesc& description) {
    return description.m_nLinkCount > 0 && description.m_pLinkList != nullptr &&
           description.m_pLinkList[0].m_nLinkType == CLocation::ltStreetName;
}

bool SameSingleNode(const CStandardLinkDesc& a, const CStandardLinkDesc& b) {
    return a.m_nNodeCount == 1 && b.m_nNodeCount == 1 && a.m_pElementId != nullptr &&
           b.m_pElementId != nullptr && *a.m_pElementId == *b.m_pElementId;
}

} // namespace

void PruneSharedCandidates(CLinkDesc* descriptions, uint32_t count) {
    if (descriptions == nullptr || count < 2) {
        return;
    }
    for (uint32_t w = 0; w < count; ++w) {
        CLinkDesc& waypoint = descriptions[w];
        if (!IsStreetNameWaypoint(waypoint)) {
            continue;
        }
        std::vector<CStandardLinkDesc> kept(waypoint.m_pLinkList.get(),
                                            waypoint.m_pLinkList.get() + waypoint.m_nLinkCount);
        for (uint32_t v = 0; v < count; ++v) {
            const CLinkDesc& other = descriptions[v];
            if (v == w || !IsStreetNameWaypoint(other)) {
                continue;
            }
            // Walking backwards keeps the indexes still to be visited valid after an erase. The
            // break is needed because kept[a] is then another element or past the end.
            for (size_t a = kept.size(); a-- > 0;) {
                for (uint32_t b = other.m_nLinkCount; b-- > 0;) {
                    const CStandardLinkDesc& rival = other.m_pLinkList[b];
                    // With a shared node at distance 80 here and 30 at the rival, this side drops
                    // it if it has another candidate. At equal distances it stays, unless it is
                    // the rival's only entry.
                    if (kept.size() > 1 && SameSingleNode(kept[a], rival) &&
                        (kept[a].m_dDistance > rival.m_dDistance || other.m_nLinkCount == 1)) {
                        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(a));
                        break;
                    }
                }
            }
        }
        if (kept.size() < waypoint.m_nLinkCount) {
            auto list = std::make_unique<CStandardLinkDesc[]>(kept.size());
            for (size_t i = 0; i < kept.size(); ++i) {
                list[i] = std::move(kept[i]);
            }
            waypoint.m_pLinkList = std::move(list);
            waypoint.m_nLinkCount = static_cast<uint32_t>(kept.size());
        }
    }
}
