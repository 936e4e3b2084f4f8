#include "routing/engine/search/linkflags/LinkFlagSave.h"

#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"
#include "routing/engine/search/TileRecordReplace.h"

#include <vector>

namespace rtg {

int32_t SaveLinkFlags(const std::vector<LinkFlagStore*>& countries) {
    int32_t first = 0;
    for (LinkFlagStore* country : countries) {
        if (country == nullptr) {
            continue;
        }
        int32_t failure = 0;
        const int32_t tiles = country->TileCount();
        for (int32_t t = 0; t < tiles; ++t) {
            const int32_t result = country->RewriteTile(t);
            if (result != 0 && failure == 0) {
                failure = result;
            }
        }
        // The mark comes last and only after every tile was written.
        if (failure == 0) {
            failure = country->MarkFlagsValid();
        }
        if (failure != 0 && first == 0) {
            first = failure;
        }
    }
    return first;
}

int32_t RewriteTileRecord(TileSetBase& table, int32_t position) {
    std::vector<uint8_t> record;
    {
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        const int32_t result = table.ReadSizedRecord(position, pointer, begin, end);
        if (result != 0) {
            return result;
        }
        // The record is copied and its lock let go first: the rewrite writes where it was read.
        record.assign(begin, end);
        pointer.Unlock();
    }
    return ReplaceSection(table, position, record.data(), record.data() + record.size());
}

} // namespace rtg
