/*
 * Pins down the byte layout and the size rules of a buffer that packs named values one after
 * another. The tests write with Set, then look at the raw bytes through Data and Used, or read
 * back through Get, whose return value is the stored length or -1. Names of one letter keep the
 * offsets easy to work out by hand.
 */
#include "rasterviewer/storage/NamedValueBuffer.h"

#include "testing/writers/FixtureBytes.h"

#include <gtest/gtest.h>

namespace rasterviewer {
namespace {

std::vector<uint8_t> Bytes(const NamedValueBuffer& buffer, int32_t count) {
    return {buffer.Data(), buffer.Data() + count};
}

TEST(NamedValueBuffer, EntriesAreNameZeroLengthAndValueWithOneZeroBehindTheLast) {
    NamedValueBuffer buffer(64);
    const uint8_t one[] = {1, 2, 3, 4};
    const uint8_t two[] = {9, 8};
    ASSERT_TRUE(buffer.Set("ab", one, 4));
    ASSERT_TRUE(buffer.Set("c", two, 2));
    std::vector<uint8_t> expected;
    fixtures::AppendText(expected, "ab");
    fixtures::AppendLE(expected, 4, 4);
    expected.insert(expected.end(), one, one + 4);
    fixtures::AppendText(expected, "c");
    fixtures::AppendLE(expected, 2, 4);
    expected.insert(expected.end(), two, two + 2);
    // The entries take 3 + 4 + 4 = 11 and 2 + 4 + 2 = 8 bytes, so Used is 19; the closing zero at
    // index 19 is not counted.
    EXPECT_EQ(buffer.Used(), static_cast<int32_t>(expected.size()));
    expected.push_back(0);
    EXPECT_EQ(Bytes(buffer, buffer.Used() + 1), expected);
}

TEST(NamedValueBuffer, SameLengthOverwritesInPlaceAnotherLengthMovesToTheEnd) {
    NamedValueBuffer buffer(64);
    const uint8_t v4[] = {1, 1, 1, 1};
    const uint8_t w4[] = {2, 2, 2, 2};
    const uint8_t w2[] = {3, 3};
    buffer.Set("a", v4, 4);
    buffer.Set("b", v4, 4);
    buffer.Set("a", w4, 4);
    EXPECT_EQ(buffer.Data()[0], 'a');
    // An entry "a" holding 4 bytes takes 10: name and zero at 0 and 1, length at 2 to 5, value
    // from 6.
    EXPECT_EQ(buffer.Data()[6], 2);
    buffer.Set("a", w2, 2);
    EXPECT_EQ(buffer.Data()[0], 'b');
    EXPECT_EQ(buffer.Data()[10], 'a');
    EXPECT_EQ(buffer.Used(), 10 + 8);
    uint8_t out[2] = {};
    EXPECT_EQ(buffer.Get("a", out, 2), 2);
    EXPECT_EQ(out[0], 3);
}

TEST(NamedValueBuffer, GetCopiesOnlyIntoAWideEnoughDestination) {
    NamedValueBuffer buffer(32);
    const uint8_t v[] = {5, 6, 7};
    buffer.Set("x", v, 3);
    uint8_t out[3] = {0, 0, 0};
    // The stored length comes back even when nothing is copied, so a caller can learn the size it
    // needs.
    EXPECT_EQ(buffer.Get("x", out, 2), 3);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(buffer.Get("x", out, 3), 3);
    EXPECT_EQ(out[2], 7);
    EXPECT_EQ(buffer.Get("y", out, 3), -1);
    EXPECT_EQ(buffer.Get("X", out, 3), -1);
}

TEST(NamedValueBuffer, WithoutBufferSetFailsAndGrowingKeepsTheContent) {
    NamedValueBuffer none;
    const uint8_t v[] = {1};
    EXPECT_FALSE(none.Set("a", v, 1));
    EXPECT_EQ(none.Get("a", nullptr, 0), -1);
    NamedValueBuffer small(8);
    EXPECT_TRUE(small.Set("a", v, 1));
    std::vector<uint8_t> big(100, 4);
    EXPECT_TRUE(small.Set("big", big.data(), 100));
    // The entries take 7 and 108 bytes, together the 115 written here as 6 + 109.
    EXPECT_GE(small.Capacity(), 6 + 109);
    EXPECT_EQ(small.Get("a", nullptr, 0), 1);
    // Keeping the content is refused when it does not fit; without keeping it, the buffer shrinks
    // and becomes empty.
    EXPECT_FALSE(small.Resize(4, true));
    EXPECT_TRUE(small.Resize(4, false));
    EXPECT_EQ(small.Used(), 0);
}

TEST(NamedValueBuffer, CopyFromTakesCapacityAndEntries) {
    NamedValueBuffer source(40);
    const uint8_t v[] = {7, 7};
    source.Set("k", v, 2);
    NamedValueBuffer target(8);
    target.CopyFrom(source);
    EXPECT_EQ(target.Capacity(), 40);
    EXPECT_EQ(target.Used(), source.Used());
    EXPECT_EQ(target.Get("k", nullptr, 0), 2);
}

} // namespace
} // namespace rasterviewer
