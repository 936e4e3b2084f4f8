/*
 * Checks Base64Encode and Base64Decode against fixed texts and then against each other. Both
 * return a bool and hand the result back through out parameters, so the tests preset those and
 * look at what a refused input leaves in them: the encoder keeps its target, the decoder clears
 * buffer and length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/text/AnsiString.h"
#include "common/text/Base64.h"

namespace {

TEST(Base64, EncodePadsTheLastGroup) {
    const struct {
        const char* bytes;
        uint32_t length;
        const char* text;
    } cases[] = {
        {"abc", 3, "YWJj"},
        {"ab", 2, "YWI="},
        {"a", 1, "YQ=="},
        {"\xFF\xFE\xFD\x00", 4, "//79AA=="},
    };
    // The length alone bounds the input: the last case ends in a zero byte, which is encoded like
    // any other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AnsiString text;
        ASSERT_TRUE(Base64Encode(c.bytes, c.length, text));
        EXPECT_STREQ(text.CStr(), c.text);
    }
    AnsiString untouched("keep");
    EXPECT_FALSE(Base64Encode("abc", 0, untouched));
    EXPECT_FALSE(Base64Encode(nullptr, 3, untouched));
    EXPECT_STREQ(untouched.CStr(), "keep");
}

TEST(Base64, Decode) {
    // Spaces and line breaks are skipped, and text after the padding is ignored. A last group that
    // lacks its padding or holds a single character is refused, and so is padding after a full
    // group.
    const struct {
        const char* text;
        bool ok;
        const char* bytes;
    } cases[] = {
        {"YW Jj", true, "abc"}, {"YW\r\nJj", true, "abc"}, {"YWI=", true, "ab"},
        {"YQ==", true, "a"},    {"YWI=more", true, "ab"},  {"", true, ""},
        {"YWI", false, ""},     {"Y===", false, ""},       {"YWJj=", false, ""},
        {"YWJjY", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<uint8_t[]> buffer;
        // No case yields 99, so a refused text must have set the length to 0 itself.
        uint32_t length = 99;
        ASSERT_EQ(Base64Decode(AnsiString(c.text), buffer, length), c.ok);
        if (c.ok) {
            ASSERT_NE(buffer, nullptr);
            EXPECT_EQ(length, std::string(c.bytes).size());
            EXPECT_STREQ(reinterpret_cast<const char*>(buffer.get()), c.bytes); // zero after
        } else {
            EXPECT_EQ(buffer, nullptr);
            EXPECT_EQ(length, 0u);
        }
    }
}

TEST(Base64, RoundTripOfEveryByte) {
    uint8_t bytes[256];
    for (int i = 0; i < 256; ++i) {
        bytes[i] = static_cast<uint8_t>(i);
    }
    for (uint32_t n : {1u, 2u, 3u, 255u, 256u}) {
        SCOPED_TRACE(n);
        AnsiString text;
        ASSERT_TRUE(Base64Encode(bytes, n, text));
        // Three bytes become four characters, rounded up to whole groups: 1 gives 3 / 3 * 4 = 4,
        // and 256 gives 258 / 3 * 4 = 344.
        EXPECT_EQ(static_cast<uint32_t>(text.Length()), (n + 2) / 3 * 4);
        std::unique_ptr<uint8_t[]> decoded;
        uint32_t length = 0;
        ASSERT_TRUE(Base64Decode(text, decoded, length));
        ASSERT_EQ(length, n);
        EXPECT_EQ(std::memcmp(decoded.get(), bytes, n), 0);
    }
}

} // namespace
