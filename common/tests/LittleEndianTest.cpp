/*
 * Runs 16-bit and 32-bit little-endian reads over five bytes at offsets inside, across and far
 * beyond the end.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/bytes/LittleEndian.h"

namespace {

constexpr uint8_t kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};

TEST(LittleEndian, LoadsOnlyValuesWhoseBytesAllLieInside) {
    const std::span<const uint8_t> range(kBytes);
    // At offset 3 a 16-bit value takes bytes 3 and 4, giving 0x0504, while a 32-bit value would
    // need bytes 3 to 6 and is refused.
    const struct {
        size_t offset;
        bool ok16;
        uint16_t value16;
        bool ok32;
        uint32_t value32;
    } cases[] = {
        {0, true, 0x0201, true, 0x04030201},
        {1, true, 0x0302, true, 0x05040302},
        {2, true, 0x0403, false, 0},
        {3, true, 0x0504, false, 0},
        {4, false, 0, false, 0},
        {5, false, 0, false, 0},
        {SIZE_MAX - 1, false, 0, false, 0}, // offset + width would wrap to a small number
        {SIZE_MAX, false, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // Preset patterns show that a refused Load leaves its output untouched.
        uint16_t value16 = 0xBEEF;
        uint32_t value32 = 0xDEADBEEF;
        EXPECT_EQ(littleendian::Load16(range, c.offset, value16), c.ok16);
        EXPECT_EQ(littleendian::Load32(range, c.offset, value32), c.ok32);
        EXPECT_EQ(value16, c.ok16 ? c.value16 : 0xBEEF);
        EXPECT_EQ(value32, c.ok32 ? c.value32 : 0xDEADBEEF);
        // Read has no success flag and answers 0 for a refused range, hence the zeros in the
        // table.
        EXPECT_EQ(littleendian::Read16(range, c.offset), c.value16);
        EXPECT_EQ(littleendian::Read32(range, c.offset), c.value32);
    }
    EXPECT_EQ(littleendian::Read16({}, 0), 0);
    EXPECT_FALSE(littleendian::Fits(0, 0, 1));
    EXPECT_TRUE(littleendian::Fits(0, 0, 0));
}

} // namespace
