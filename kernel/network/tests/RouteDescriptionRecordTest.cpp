/*
 * Checks the readers for route description records and for the speed table of the parameter
 * section. The tests build bytes with the writer, hand them to a reader and query it by index.
 * Attach checks the header offsets, and block contents are checked when a lookup needs them. Node
 * position and link value lookups past the end answer NoSuchElement, while group lookups answer 0
 * and report absence through a flag.
 */
#include "kernel/network/RouteDescriptionRecord.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "testing/writers/NetworkRecordWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RouteDescriptionRecord, BytesFollowTheLayoutTable) {
    fixtures::DescriptionRecord d;
    d.nodes = {{1, 2, 0}, {3, 4, 5}};
    // In 0x80000001 the top two bits are 10, which is Field(1) = 2, and the lowest bit comes out
    // as last.
    d.routeDescriptions = {0x80000001};
    d.linkValues = {0x7};
    // Header, nodes (the second with y in block 0), description, link value, directory,
    // block 0 {count 1, node 1, y 4, n 5}.
    const std::vector<uint8_t> expected = {7, 11, 0, 15,   0, 16, 0, 1, 2, 3, 0xFF, 0x80, 0,
                                           0, 1,  7, 0x10, 3, 0,  1, 0, 1, 0, 4,    5};
    const std::vector<uint8_t> bytes = fixtures::BuildDescriptionRecord(d);
    EXPECT_EQ(bytes, expected);
    RouteDescriptionRecord record;
    ASSERT_EQ(record.Attach(bytes.data(), bytes.data() + bytes.size()), 0);
    EXPECT_EQ(record.NodeCount(), 2);
    EXPECT_EQ(record.RouteDescriptionCount(), 1);
    XYNOffset p;
    ASSERT_EQ(record.NodePosition(1, p), 0);
    EXPECT_EQ(p, XYNOffset(3, 4, 5));
    RouteDescriptionInfo info;
    ASSERT_EQ(record.RouteDescriptionOf(0, info), 0);
    EXPECT_EQ(info.Field(1), 2);
    for (int f = 2; f <= 15; ++f) {
        EXPECT_EQ(info.Field(f), 0) << f;
    }
    EXPECT_EQ(info.last, 1);
}

TEST(RouteDescriptionRecord, NodePositions) {
    fixtures::DescriptionRecord d;
    // A y byte of 255 sends the reader to block 0, which keeps y and n for nodes with a non-zero
    // n. Node 0 has a real y of 255 but n 0, so it has no entry there and its y reads as 0.
    d.nodes = {{10, 255, 0}, {20, 30, 0}, {40, 50, 7}, {20, 30, 0}};
    const std::vector<uint8_t> bytes = fixtures::BuildDescriptionRecord(d);
    RouteDescriptionRecord record;
    ASSERT_EQ(record.Attach(bytes.data(), bytes.data() + bytes.size()), 0);
    XYNOffset p;
    ASSERT_EQ(record.NodePosition(0, p), 0);
    EXPECT_EQ(p, XYNOffset(10, 0, 0)) << "y 255 without a block 0 entry";
    ASSERT_EQ(record.NodePosition(2, p), 0);
    EXPECT_EQ(p, XYNOffset(40, 50, 7));
    EXPECT_EQ(record.NodePosition(4, p), geoerr::NoSuchElement);
    bool found = false;
    uint16_t node = 0;
    // Nodes 1 and 3 share this position, and the lower number is returned.
    ASSERT_EQ(record.FindNodeByPosition(XYNOffset(20, 30, 0), found, node), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(node, 1);
    ASSERT_EQ(record.FindNodeByPosition(XYNOffset(40, 50, 0), found, node), 0);
    EXPECT_FALSE(found);
}

TEST(RouteDescriptionRecord, RouteDescriptionFieldsInOrder) {
    // Field counts from 1 to 15, so fields[0] is Field(1), and the sixteenth value comes out as
    // last.
    const uint8_t fields[16] = {3, 1, 2, 1, 0, 15, 9, 4, 1, 0, 7, 5, 1, 0, 1, 0};
    fixtures::DescriptionRecord d;
    d.routeDescriptions = {0, fixtures::PackRouteDescription(fields)};
    // Two link values share a byte, the even-numbered one in the low half, so 3 and 0xC become
    // 0xC3.
    d.linkValues = {1, 2, 3, 0xC};
    const std::vector<uint8_t> bytes = fixtures::BuildDescriptionRecord(d);
    RouteDescriptionRecord record;
    ASSERT_EQ(record.Attach(bytes.data(), bytes.data() + bytes.size()), 0);
    RouteDescriptionInfo info;
    ASSERT_EQ(record.RouteDescriptionOf(1, info), 0);
    for (int f = 1; f <= 15; ++f) {
        EXPECT_EQ(info.Field(f), fields[f - 1]) << f;
    }
    EXPECT_EQ(info.last, 0);
    uint8_t value = 0;
    ASSERT_EQ(record.LinkValueOf(3, value), 0);
    EXPECT_EQ(value, 0xC) << "the high nibble of the second byte";
    ASSERT_EQ(record.LinkValueOf(2, value), 0);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(record.LinkValueOf(4, value), geoerr::NoSuchElement);
}

TEST(RouteDescriptionRecord, NodeGroups) {
    fixtures::DescriptionRecord d;
    d.nodes = {{1, 1, 0}};
    // Group 0 has two members given as dx, dy and node, one with a negative dx to test the sign;
    // group 1 has none.
    d.groups = {{{1, 1, 0}, {{-1, 0, {253, 1, 0}}, {0, 1, {1, 0, 2}}}}, {{9, 9, 9}, {}}};
    const std::vector<uint8_t> bytes = fixtures::BuildDescriptionRecord(d);
    RouteDescriptionRecord record;
    ASSERT_EQ(record.Attach(bytes.data(), bytes.data() + bytes.size()), 0);
    uint8_t count = 0;
    ASSERT_EQ(record.GroupCount(count), 0);
    EXPECT_EQ(count, 2);
    NodeGroupEntry group;
    bool exists = false;
    ASSERT_EQ(record.GroupOf(0, group, exists), 0);
    ASSERT_TRUE(exists);
    EXPECT_EQ(group.memberCount, 2);
    NodeGroupMemberEntry member;
    ASSERT_EQ(record.GroupMemberOf(0, 1, member, exists), 0);
    ASSERT_TRUE(exists);
    EXPECT_EQ(member.dy, 1);
    EXPECT_EQ(member.node, XYNOffset(1, 0, 2));
    ASSERT_EQ(record.GroupMemberOf(0, 0, member, exists), 0);
    EXPECT_EQ(member.dx, -1);
    EXPECT_EQ(record.GroupMemberOf(0, 2, member, exists), 0);
    EXPECT_FALSE(exists);
    EXPECT_EQ(record.GroupOf(2, group, exists), 0);
    EXPECT_FALSE(exists);
}

TEST(RouteDescriptionRecord, DamagedHeadersAndBlocks) {
    fixtures::DescriptionRecord d;
    d.nodes = {{1, 2, 3}};
    const std::vector<uint8_t> good = fixtures::BuildDescriptionRecord(d);
    struct Damage {
        const char* what;
        size_t at;
        uint8_t value;
    };
    // Offset 3 lies inside the seven-byte header. The other cases set the high byte of a 16-bit
    // offset, which gives at least 65280.
    const Damage header[] = {{"node table inside the header", 0, 3},
                             {"descriptions past the end", 2, 0xFF},
                             {"link values past the end", 4, 0xFF},
                             {"directory past the end", 6, 0xFF}};
    for (const Damage& damage : header) {
        SCOPED_TRACE(damage.what);
        std::vector<uint8_t> bytes = good;
        bytes[damage.at] = damage.value;
        RouteDescriptionRecord record;
        EXPECT_EQ(record.Attach(bytes.data(), bytes.data() + bytes.size()), geoerr::BadTileData);
    }
    // Block 0's count reaches past the end.
    std::vector<uint8_t> bytes = good;
    // The record ends with block 0 and its one entry: two bytes of count, two of node number, then
    // y and n. Six bytes from the end is therefore the low count byte, which goes from 1 to 255.
    bytes[bytes.size() - 6] = 0xFF;
    RouteDescriptionRecord record;
    ASSERT_EQ(record.Attach(bytes.data(), bytes.data() + bytes.size()), 0);
    XYNOffset p;
    EXPECT_EQ(record.NodePosition(0, p), geoerr::BadTileData);
}

TEST(RtgParameterSection, SpeedsOfTheSpeedTable) {
    const std::vector<uint8_t> section =
        fixtures::BuildRoutingParameters({{10, 0, 100, 20}, {3, 3, 50, 60}});
    RtgParameterSection parameters;
    parameters.Read(section.data(), section.size());
    // Row 0 runs from speed 20 at 0 to 100 at 10, so 5 gives 20 + 5 * 8 = 60, and 180 is the same
    // line at 20. In row 1 the slope would divide by zero, so the speed is 0.
    EXPECT_EQ(LinkSpeed(parameters.Row(0), 5), 60);
    EXPECT_EQ(TeleporterSpeed(parameters.Row(0)), 180);
    EXPECT_EQ(LinkSpeed(parameters.Row(1), 5), 0) << "x1 = x2";
    EXPECT_EQ(parameters.Row(7).number, 7);

    // A short section keeps the initial rows behind its end.
    RtgParameterSection shortened;
    // The cut at 221 bytes falls inside row 0, so x1 is taken from the section while s1 stays 0.
    shortened.Read(section.data(), 221);
    EXPECT_EQ(shortened.Row(0).x1, 10);
    EXPECT_EQ(shortened.Row(0).s1, 0);
    EXPECT_EQ(shortened.Row(3).number, 3);
}

} // namespace
