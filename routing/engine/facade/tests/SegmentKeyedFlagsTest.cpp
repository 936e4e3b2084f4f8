#include "routing/engine/facade/SegmentRecord.h"

#include "kernel/network/NetworkTileRecord.h"
#include "testing/writers/NetworkRecordWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace rtg {
namespace {

using fixtures::LinkReference;

// One link between two nodes with the given keyed values, as the segment read sees it.
struct KeyedCase {
    const char* name;
    std::optional<uint16_t> greenZone;
    std::optional<uint8_t> routingFlags;
    bool residentsOnly;
    int16_t lezClass;
    std::array<bool, 8> access; // access[0] is left to the caller (not read here)
};

TEST(SegmentKeyedFlagsTest, GreenZoneAndRoutingFlagsOfTheLink) {
    const std::array<KeyedCase, 5> cases{{
        {"no entries", std::nullopt, std::nullopt, false, 15, {}},
        {"residents only without a flags entry",
         std::nullopt,
         std::nullopt,
         true,
         15,
         {false, true, false, false, false, false, false, false}},
        {"zone in the low nibble", 0x0032, std::nullopt, false, 2, {}},
        {"every flag", 0x0001, 0x7F, false, 1, {false, true, true, true, true, true, true, true}},
        {"delivery and blocked for project, the entry wins over residents",
         std::nullopt,
         0x42,
         true,
         15,
         {false, false, true, false, false, false, false, true}},
    }};
    for (const KeyedCase& c : cases) {
        fixtures::NetworkRecord net;
        net.nodes = {{.references = {LinkReference(0), LinkReference(1)}},
                     {.references = {LinkReference(0), LinkReference(1)}}};
        // A second link with other values, so that a lookup must pick the right entry.
        net.links = {
            {.nodeA = 0, .nodeB = 1, .length = 100, .residentsOnly = c.residentsOnly},
            {.nodeA = 0, .nodeB = 1, .length = 50, .greenZone = 0x0003, .routingFlags = 0x01}};
        net.links[0].greenZone = c.greenZone;
        net.links[0].routingFlags = c.routingFlags;
        const std::vector<uint8_t> bytes = fixtures::BuildNetworkRecord(net);
        NetworkTileRecord record;
        ASSERT_EQ(record.Attach(bytes.data(), bytes.data() + bytes.size()), 0) << c.name;
        SegmentRecord out;
        ReadKeyedFlags(record, 0, out);
        EXPECT_EQ(out.lezClass, c.lezClass) << c.name;
        EXPECT_EQ(out.access, c.access) << c.name;
    }
}

// A link the record does not hold changes nothing.
TEST(SegmentKeyedFlagsTest, AnUnknownLinkLeavesTheRecord) {
    fixtures::NetworkRecord net;
    net.nodes = {{.references = {LinkReference(0)}}, {.references = {LinkReference(0)}}};
    net.links = {
        {.nodeA = 0, .nodeB = 1, .length = 100, .greenZone = 0x0002, .routingFlags = 0x7F}};
    const std::vector<uint8_t> bytes = fixtures::BuildNetworkRecord(net);
    NetworkTileRecord record;
    ASSERT_EQ(record.Attach(bytes.data(), bytes.data() + bytes.size()), 0);
    SegmentRecord out;
    ReadKeyedFlags(record, 5, out);
    EXPECT_EQ(out.lezClass, 15);
    EXPECT_EQ(out.access, (std::array<bool, 8>{}));
}

} // namespace
} // namespace rtg

namespace {

// A ferry's length in its segment record: the teleporter's seconds (its low 24 bits) in whole
// minutes, rounded half up.
TEST(FerryLength, SecondsRoundToWholeMinutes) {
    struct Case {
        uint32_t value;
        int32_t minutes;
    };
    for (const Case& c : {Case{0, 0}, Case{29, 0}, Case{30, 1}, Case{89, 1}, Case{90, 2},
                          Case{0xFF000000U | 90U, 2}, Case{0xFFFFFFU, 279620}}) {
        EXPECT_EQ(rtg::FerryLengthMinutes(c.value), c.minutes) << c.value;
    }
}

} // namespace
