/*
 * Checks how ChunkedBuffer and ChunkedTextBuffer collect appended bytes in chunks and give them
 * back in one piece. The tests append text, look at the chunk counters where a border matters, and
 * then compare the content through CopyOut or take it into a string.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/text/AnsiString.h"
#include "common/text/ChunkedBuffer.h"
#include "common/text/Utf8String.h"

namespace {

// The letters repeat after 26, which does not divide the 1024 bytes of a chunk, so swapped chunks
// show up in a comparison: the second chunk starts with 'k', since 1024 % 26 is 10.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>('a' + i % 26);
    }
    return s;
}

std::string Content(const ChunkedBuffer& buffer) {
    std::unique_ptr<char[]> array;
    uint32_t length = 0;
    buffer.CopyOut(&array, &length);
    return std::string(array.get(), length);
}

TEST(ChunkedBuffer, FullChunkAllocatesTheNextOne) {
    ChunkedTextBuffer buffer;
    const std::string text = Pattern(1024);
    buffer.Append(text.data(), 1024);
    EXPECT_EQ(buffer.GetFullChunks(), 1u);
    EXPECT_EQ(buffer.GetFill(), 0u);
    EXPECT_TRUE(buffer.HasChunk(1));
    EXPECT_EQ(Content(buffer), text);
}

TEST(ChunkedBuffer, TableDoublesAndContentSurvivesOddPieces) {
    ChunkedTextBuffer buffer;
    const std::string text = Pattern(10240);
    buffer.Append(text.data(), 10240);
    // Filling the tenth chunk asks for an eleventh at once, so the table has to grow beyond 10
    // slots although no byte is stored there yet.
    EXPECT_EQ(buffer.GetFullChunks(), 10u);
    EXPECT_EQ(buffer.GetTableSize(), 20u);
    EXPECT_EQ(Content(buffer), text);

    // Pieces that straddle chunk borders, over two doublings.
    ChunkedBuffer small(2, 7);
    std::string expected;
    for (size_t n = 1; n <= 40; ++n) {
        const std::string piece = Pattern(n);
        EXPECT_EQ(small.Append(piece.data(), static_cast<uint32_t>(n)), 0u);
        expected += piece;
    }
    EXPECT_EQ(small.GetLength(), expected.size());
    EXPECT_EQ(Content(small), expected);
    EXPECT_EQ(Content(small), expected); // copying out keeps the content
}

TEST(ChunkedBuffer, CopyOutWithoutArrayDoesNothing) {
    ChunkedBuffer buffer(10, 16);
    buffer.Append("abc", 3);
    // Without an array to fill, the length must keep this value too.
    uint32_t length = 99;
    buffer.CopyOut(nullptr, &length);
    EXPECT_EQ(length, 99u);
}

TEST(ChunkedBuffer, TakeMovesTextIntoStrings) {
    ChunkedTextBuffer buffer;
    buffer.Append("abc", 0); // 0: the whole zero-terminated text
    buffer.AppendAnsi(AnsiString());
    Utf8String utf8;
    EXPECT_EQ(buffer.TakeUtf8(utf8), 3u);
    EXPECT_STREQ(utf8.CStr(), "abc");

    ChunkedTextBuffer latin1;
    // Only E9 and 't' are taken. That pair is not valid UTF-8, so the result is read through
    // TakeAnsi.
    latin1.Append("\xE9tat", 2); // bytes taken as they are
    latin1.AppendAnsi(AnsiString("-x"));
    AnsiString ansi;
    EXPECT_EQ(latin1.TakeAnsi(ansi), 4u);
    EXPECT_STREQ(ansi.CStr(), "\xE9t-x");

    ChunkedTextBuffer large;
    const std::string text = Pattern(3000);
    // Length 0 relies on the terminator, hence c_str. The text fills two chunks and 952 bytes of a
    // third.
    large.Append(text.c_str(), 0);
    Utf8String all;
    EXPECT_EQ(large.TakeUtf8(all), 3000u);
    EXPECT_EQ(std::string(all.CStr()), text);
}

} // namespace
