// Random bytes as the records of the ID mapping files: the ".a2i" header, a bucket record
// looked up for ids taken from the input (and for every id it claims to hold), an ".i2a" tile
// record read at every index it claims, and the node chain joining of the lookup's segments.

#include "fuzz/FuzzSeeds.h"
#include "routing/engine/router/IDMappingRecords.h"
#include "testing/writers/IDMappingRecordWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace rtg::idmap;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t buckets = 0;
    if (BucketCountOf(data, size, buckets) == kFound) {
        (void)BucketTileOf(size >= 4 ? static_cast<int32_t>(data[0] << 24 | data[1]) : 0, buckets);
    }
    std::vector<SegmentItem> chain;
    std::vector<int32_t> ids{0, -1, INT32_MIN, INT32_MAX};
    // The ids of the claimed entries, as far as the bytes reach.
    for (size_t at = 4; at + 4 <= size && ids.size() < 64; at += 11) {
        int32_t id = 0;
        std::memcpy(&id, data + at, 4);
        ids.push_back(id);
    }
    for (int32_t id : ids) {
        if (ReadSegmentChain(data, size, id, 49, chain) == kFound) {
            std::vector<NodeId> nodes;
            for (const SegmentItem& item : chain) {
                nodes.push_back(NodeId{item.country, item.tile, 0, 0, 0});
                nodes.push_back(
                    NodeId{item.country, item.tile, static_cast<uint8_t>(item.index), 0, 0});
            }
            (void)JoinNodeChain(nodes);
        }
    }
    for (int32_t index = -1; index < 4100; index += 7) {
        int32_t provider = 0;
        (void)ReadProviderId(data, size, index, provider);
    }
    return 0;
}

// Records as the tests' writer writes them: the ".a2i" header, a bucket of two elements, and an
// ".i2a" tile record.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        fixtures::A2iHeaderRecord(3),
        fixtures::A2iBucketRecord(
            {{-5, {{0x00030004, 7}, {0x00040004, 9}}}, {12, {{0x00030004, 1}}}}),
        fixtures::I2aTileRecord({7, -5, 12}),
    });
    return 0;
}
