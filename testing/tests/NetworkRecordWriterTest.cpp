#include "testing/NetworkRecordWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Expected bytes typed from the record layouts, so a misreading shared with a reader shows.
TEST(NetworkRecordWriter, WritesTheNetworkRecordByteByByte) {
    fixtures::NetworkTileRecord record;
    record.nodes = {0, 0};
    record.links = {{.stepA = 0,
                     .nodeA = 0,
                     .stepB = 1,
                     .nodeB = 1,
                     .carBlocking = 2,
                     .networkClass = 4,
                     .speedClass = 3,
                     .toll = true,
                     .length = 100,
                     .ramp = true}};
    record.references = {{{0, 0}}, {{0, 1}}};
    record.teleporters = {{1, {5, 6, 0}, {7, 8, 0}, 0x00650064, 45}};
    const std::vector<uint8_t> expected = {
        0, 0, 11 << 3, 13, 0, 20, 0, 24, 0, 30, 0, // header: tables at 11, 13, 20,
                                                   // 24, 30
        0x00, 0x20,                                // nodes; node 1 starts a teleporter
        0x00, 0x40, 0x01, 0x20, 0x5C, 0x64, 0x10,  // link: B at x + 1, closed B to A, ramp
        0x00, 0x00, 0x00, 0x40,                    // references: link 0 here, link 0 at x - 1
        0, 0, 1, 0, 2, 0,                          // link starts
        0x01, 6, 0, 0x14, 22, 0,                   // directory: teleporters, tolls (last)
        1, 0, 1, 0, 5, 6, 0, 7, 8, 0, 0x64, 0, 0x65, 0, 45, 0, // block 1
        1, 0, 0, 0, 1,                                         // block 4: link 0, car toll
    };
    EXPECT_EQ(fixtures::NetworkRecordBytes(record), expected);
}

TEST(NetworkRecordWriter, WritesTheDescriptionRecordAndSections) {
    const std::vector<uint8_t> description =
        fixtures::DescriptionRecordBytes({{{5, 6}, {7, 8}}, {0x12345678}, {0xA}});
    EXPECT_EQ(description, (std::vector<uint8_t>{7, 11, 0, 15, 0, 0, 0, 5, 6, 7, 8, 0x12, 0x34,
                                                 0x56, 0x78, 0x0A}));
    const fixtures::DescriptionSections sections =
        fixtures::BuildDescriptionSections({{1, 2}, {3}}, 2);
    EXPECT_EQ(sections.data, (std::vector<uint8_t>{2, 0, 1, 2, 1, 0, 3}));
    EXPECT_EQ(sections.vector,
              (std::vector<uint8_t>{0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 7, 0,
                                    0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
}

} // namespace
