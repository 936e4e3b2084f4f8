#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ini/TextFileReader.h"
#include "common/tests/TextFileReaderTempFolder.h"
#include "common/text/AnsiString.h"

namespace {

// Every line the reader gives for the file, then checks that the end stays the end.
std::vector<std::string> ReadAll(TextFileReader& reader) {
    std::vector<std::string> lines;
    AnsiString line;
    while (reader.ReadLine(line)) {
        lines.emplace_back(line.CStr());
    }
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_FALSE(reader.ReadLine(line));
    return lines;
}

struct MarkCase {
    const char* name;
    std::string bytes;
    int32_t startOffset;
    int32_t markKind;
    std::vector<std::string> lines;
};

TEST(TextFileReader, SkipsTheByteOrderMarkItRecognises) {
    using namespace std::string_literals;
    const MarkCase cases[] = {
        {"utf8", "\xEF\xBB\xBFk=v\n"s, 3, 0, {"k=v"}},
        {"utf16le", "\xFF\xFEk"s, 2, 1, {"k"}},
        {"utf16be", "\xFE\xFFk"s, 2, 2, {"k"}},
        // The UTF-16 little-endian mark is tested first and wins over UTF-32.
        {"utf32le", "\xFF\xFE\0\0k"s, 2, 1, {""}},
        {"utf32be", "\0\0\xFE\xFFk"s, 4, 4, {"k"}},
        {"none", "k\n"s, 0, -1, {"k"}},
        {"cut short", "\xEF\xBB"s, 0, -1, {"\xEF\xBB"}},
        {"mark only", "\xEF\xBB\xBF"s, 3, 0, {}},
        {"empty", ""s, 0, -1, {}},
    };
    TempFolder folder;
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextFileReader reader;
        ASSERT_TRUE(reader.Open(folder.Write("mark.txt", c.bytes)));
        EXPECT_EQ(reader.GetStartOffset(), c.startOffset);
        EXPECT_EQ(reader.GetMarkKind(), c.markKind);
        EXPECT_EQ(ReadAll(reader), c.lines);
    }
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(TextFileReader, SplitsAtLineFeedsAndDropsOneCarriageReturn) {
    using namespace std::string_literals;
    const std::string longLine(200000, 'x');
    // The buffer takes 65535 bytes per read: this carriage return ends the first read and its
    // line feed starts the second.
    const std::string boundary(65534, 'b');
    const LineCase cases[] = {
        {"mixed ends", "a\r\nb\n\nc\r\r\n"s, {"a", "b", "", "c\r"}},
        {"last line without feed", "a\nlast"s, {"a", "last"}},
        {"lone carriage returns stay", "a\rb\n"s, {"a\rb"}},
        {"long line", longLine + "\nnext\n", {longLine, "next"}},
        {"long last line", longLine, {longLine}},
        {"return at buffer end", boundary + "\r\nz", {boundary, "z"}},
        // A line ends at its zero byte, and the line after it is still found.
        {"zero byte", "ab\0cd\nef\n"s, {"ab", "ef"}},
    };
    TempFolder folder;
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextFileReader reader;
        ASSERT_TRUE(reader.Open(folder.Write("lines.txt", c.bytes)));
        EXPECT_EQ(ReadAll(reader), c.lines);
    }
}

TEST(TextFileReader, FailsWithoutAFileAndReopensOnAnother) {
    TempFolder folder;
    TextFileReader reader;
    AnsiString line("stale");
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_FALSE(reader.Open(WideString::FromUtf8(folder.Path("missing.txt").c_str())));
    EXPECT_FALSE(reader.ReadLine(line));

    ASSERT_TRUE(reader.Open(folder.Write("one.txt", "\xEF\xBB\xBFone\nrest\n")));
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_STREQ(line.CStr(), "one");
    // A new file starts with a fresh buffer and mark.
    ASSERT_TRUE(reader.Open(folder.Write("two.txt", "two\n")));
    EXPECT_EQ(reader.GetMarkKind(), -1);
    EXPECT_EQ(ReadAll(reader), std::vector<std::string>{"two"});
    reader.Close();
    EXPECT_FALSE(reader.ReadLine(line));
}

TEST(TextFileReader, ReadRestGivesEveryByteAfterTheLinesRead) {
    // Longer than one read block and with a zero byte: the rest comes as it stands.
    std::string tail(40000, 'x');
    tail[5] = '\0';
    tail[39999] = '\n';
    TempFolder folder;
    TextFileReader reader;
    ASSERT_TRUE(
        reader.Open(folder.Write("rest.txt", std::string("\xEF\xBB\xBF") + "first\r\n" + tail)));
    AnsiString line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_STREQ(line.CStr(), "first");
    std::string rest;
    EXPECT_TRUE(reader.ReadRest(rest));
    EXPECT_EQ(rest, tail);
    EXPECT_FALSE(reader.ReadLine(line));

    // Without a line read first, from the start after the mark.
    ASSERT_TRUE(reader.Open(folder.Write("whole.txt", "\xEF\xBB\xBF" + tail)));
    EXPECT_TRUE(reader.ReadRest(rest));
    EXPECT_EQ(rest, tail);
    reader.Close();
    EXPECT_FALSE(reader.ReadRest(rest));
    EXPECT_TRUE(rest.empty());
}

TEST(TextFileReader, FindsTheFileWhateverTheCaseOfItsName) {
    TempFolder folder;
    folder.Write("Render.INI", "x\n");
    TextFileReader reader;
    ASSERT_TRUE(reader.Open(WideString::FromUtf8(folder.Path("render.ini").c_str())));
    EXPECT_EQ(ReadAll(reader), std::vector<std::string>{"x"});
}

} // namespace
