// The routing module's packed tile records: keyed counts, extra speed limits, node-link ids,
// banned-turn rows reversed, nibbles and the bounds every reader keeps.

#include "routing/engine/lister/PackedRecords.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace packed = rtg::packed;

void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// A speed limit table: one variable entry of 2 bytes, t1 type-1 records (bytes 0x10 + i),
// t2 type-2 records (bytes 0x80 + i).
std::vector<uint8_t> SpeedTable(uint16_t t1, uint16_t t2) {
    std::vector<uint8_t> table;
    Put16(table, 1);
    Put16(table, t1);
    Put16(table, t2);
    table.insert(table.end(), {0x05, 0xAA, 0xBB}); // flag 1, length 2
    for (uint16_t i = 0; i < t1; ++i) {
        table.insert(table.end(), 3, static_cast<uint8_t>(0x10 + i));
    }
    for (uint16_t i = 0; i < t2; ++i) {
        table.insert(table.end(), 11, static_cast<uint8_t>(0x80 + i));
    }
    return table;
}

TEST(PackedRecords, KeyedCountIsTheLowTwelveBits) {
    EXPECT_EQ(packed::KeyedCount(0x5003), 3);
    // A main-node table with that count word finds its third entry's items.
    std::vector<uint8_t> table;
    Put16(table, 0x5003);
    Put16(table, 0x1001); // key 1, 1 item
    Put16(table, 0);
    Put16(table, 0x2002); // key 2, 2 items
    Put16(table, 1);
    Put16(table, 0x0003); // key 3, no items
    Put16(table, 0);
    table.resize(2 + (1 + 3 + 2) * 3, 0);
    table[2 + 4 * 3] = 0x44; // first item of key 2: item 1 + 3
    const auto entry = packed::FindMainNode(table, 2);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->count, 2);
    EXPECT_EQ(entry->items[0], 0x44);
    EXPECT_FALSE(packed::FindMainNode(table, 9).has_value());
    // Items beyond the table are not found.
    table.resize(table.size() - 1);
    EXPECT_FALSE(packed::FindMainNode(table, 2).has_value());
    // A count larger than the table finds nothing.
    std::vector<uint8_t> overlong{0xFF, 0x0F, 0x02, 0x00};
    EXPECT_FALSE(packed::FindMainNode(overlong, 2).has_value());
}

TEST(PackedRecords, ExtraSpeedLimitsByIndex) {
    const auto table = SpeedTable(2, 1);
    packed::ExtraSpeedLimit limit;
    limit.bytes.fill(0xEE);
    ASSERT_TRUE(packed::ReadExtraSpeedLimit(table, 1, limit));
    EXPECT_EQ(limit.type, 1);
    EXPECT_EQ(limit.bytes[0], 0x11);
    // A type-1 record read into a type-2 one leaves bytes 3 to 10.
    EXPECT_EQ(limit.bytes[3], 0xEE);
    EXPECT_EQ(limit.bytes[10], 0xEE);
    ASSERT_TRUE(packed::ReadExtraSpeedLimit(table, 2, limit));
    EXPECT_EQ(limit.type, 2);
    EXPECT_EQ(limit.bytes[10], 0x80);
    EXPECT_EQ(limit.Field(0, 4, 4), 0x8);
    EXPECT_FALSE(packed::ReadExtraSpeedLimit(table, 3, limit)); // t1 + t2
    // Counts that claim more than the table holds find nothing.
    auto cut = table;
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(packed::ReadExtraSpeedLimit(cut, 2, limit));
}

TEST(PackedRecords, LinkIdsCompareByTheirIndex) {
    bool differs = false;
    EXPECT_TRUE(packed::SameLink({0x4123}, {0x8123}, differs));
    EXPECT_TRUE(differs);
    EXPECT_TRUE(packed::SameLink({0x0123}, {0x0123}, differs));
    EXPECT_FALSE(differs);
    EXPECT_FALSE(packed::SameLink({0x0123}, {0x0124}, differs));
    EXPECT_TRUE(packed::SamePackedByte(0x5A, 0x5A));
    EXPECT_FALSE(packed::SamePackedByte(0x5A, 0x4A));
}

TEST(PackedRecords, ReversedBannedTurnSwapsTheNodes) {
    std::vector<uint8_t> row(packed::BannedTurnRelation::kSize);
    for (size_t i = 0; i < row.size(); ++i) {
        row[i] = static_cast<uint8_t>(0x31 * (i + 1));
    }
    packed::BannedTurnRelation relation;
    ASSERT_TRUE(packed::BannedTurnRelation::Read(row, relation));
    std::array<uint8_t, packed::BannedTurnRelation::kSize> written{};
    relation.Write(written);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), row.begin()));

    const packed::BannedTurnRelation reversed = relation.Reversed(-7, 0x00120034);
    EXPECT_EQ(reversed.a, relation.b);
    EXPECT_EQ(reversed.b, relation.a);
    EXPECT_EQ(reversed.value1, -7);
    EXPECT_EQ(reversed.value2, 0x0034);
    EXPECT_EQ(reversed.kept2, relation.kept2);
    EXPECT_EQ(reversed.first2, relation.first2);
    EXPECT_EQ(reversed.firstLow3, relation.firstLow3);
    EXPECT_EQ(reversed.firstHigh3, relation.firstHigh3);
    EXPECT_EQ(reversed.second24, relation.second24);
    EXPECT_FALSE(packed::BannedTurnRelation::Read(std::span(row).first(21), relation));
}

TEST(PackedRecords, FlagsBoxesAndNibblesStayInsideTheirRecords) {
    const std::vector<uint8_t> flags{0x00, 0x0B};
    packed::BannedTurnFlags out;
    ASSERT_TRUE(packed::BannedTurnFlags::Read(flags, 1, out));
    EXPECT_TRUE(out.bit0 && out.bit1 && !out.bit2 && out.bit3);
    EXPECT_FALSE(packed::BannedTurnFlags::Read(flags, 2, out));
    EXPECT_FALSE(packed::BannedTurnFlags::Read({}, 0, out));

    const packed::BoundingBox box{10, 20, 100, 200};
    EXPECT_TRUE(box.Contains(100, 20));
    EXPECT_FALSE(box.Contains(99, 15));

    std::vector<uint8_t> record{0, 0, 0, 5, 0, 0xFF, 0xFF};
    ASSERT_TRUE(packed::WriteNibble(record, 1, 0x3));
    EXPECT_EQ(record[5], 0x3F);
    ASSERT_TRUE(packed::WriteNibble(record, 2, 0x0));
    EXPECT_EQ(record[6], 0xF0);
    EXPECT_FALSE(packed::WriteNibble(record, 4, 0x1));
}

} // namespace
