#pragma once
// The network record tests' fixtures: a record built by the writer and attached, and the
// sample tile the tile-block tests offer.
#include "kernel/network/NetworkTileRecord.h"
#include "testing/writers/NetworkRecordWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace netrecords {

struct Attached {
    std::vector<uint8_t> bytes;
    NetworkTileRecord record;

    explicit Attached(const fixtures::NetworkRecord& description)
        : bytes(fixtures::BuildNetworkRecord(description)) {
        EXPECT_EQ(record.Attach(bytes.data(), bytes.data() + bytes.size()), 0);
    }
};

// Three nodes; a short link, a long one and a long one without its entry; a ferry at node 1.
inline fixtures::NetworkRecord Sample() {
    using fixtures::LinkReference;
    fixtures::NetworkRecord r;
    r.nodes = {{.references = {LinkReference(0), LinkReference(1)}},
               {.references = {LinkReference(0), LinkReference(2), LinkReference(1)}},
               {.references = {LinkReference(2)}}};
    r.links = {{.nodeA = 0, .nodeB = 1, .networkClass = 3, .toll = true, .length = 100},
               {.stepA = 1, .nodeA = 1, .nodeB = 0, .length = 50000},
               {.nodeA = 1, .stepB = 3, .nodeB = 2, .length = 2047, .noLongEntry = true}};
    r.teleporters = {{.startNode = 1, .charged = true}};
    return r;
}

} // namespace netrecords
