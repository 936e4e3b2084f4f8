/*
 * Gathers the matching segments in an ordered set, so a segment named by several entries is read
 * only once, and stops at the first one accepted. An empty reader accepts none.
 */
#include "routing/engine/lister/TeleporterLookup.h"

#include <set>

namespace rtg::lister {

bool TeleporterLookup::Find(std::span<const TeleporterEntry> table, uint8_t kind,
                            uint8_t networkClass, const SegmentReader& reader) {
    std::set<uint32_t> candidates;
    for (const TeleporterEntry& entry : table) {
        if (entry.kind == kind && entry.networkClass == networkClass && entry.third == 255) {
            candidates.insert(entry.segment);
        }
    }
    for (const uint32_t segment : candidates) {
        if (reader && reader(segment)) {
            return true;
        }
    }
    return false;
}

} // namespace rtg::lister
