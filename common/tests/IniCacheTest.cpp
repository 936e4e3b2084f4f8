/*
 * Tests a read-only INI cache that keeps the parsed content of one file at a time. Each test
 * writes raw bytes to a scratch folder, then asks the cache by path, section and key, and compares
 * the answers as UTF-8 text. The cases cover the line rules, number and flag conversion, text
 * decoding, and when the disk is read again.
 */
#include "common/settings/IniCache.h"

#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Passes the stored length along, so the text is converted without a search for a terminating
// zero.
std::string Show(const ExtBSTR& text) {
    return platform::fs::Utf16ToUtf8(std::u16string_view(text.Get(), text.Length()));
}

ExtBSTR Text(const std::string& utf8) {
    return ExtBSTR(platform::fs::Utf8ToUtf16(utf8).c_str());
}

class IniCacheTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = m_scratch.Path(); }

    // Writes the bytes as they stand and returns the path in the system's "\" form.
    ExtBSTR Write(const std::string& name, const std::string& bytes) {
        // Binary mode keeps "\r\n" and bytes above 0x7F as given. The temporary stream closes at
        // the end of this statement, so the file is complete before the path is handed out.
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
        std::string path = (m_folder / name).string();
        for (char& c : path) {
            c = c == '/' ? '\\' : c;
        }
        return Text(path);
    }

    ScratchFolder m_scratch{"ini-cache"};
    fs::path m_folder;
};

// Only blanks are trimmed, not tabs, and names match in any case. Lines that start with "#", ";"
// or even a single "/" yield no key. For "[ Main ]" the leading blank is lost in the stored entry
// but the trailing one stays, so just "Main " finds Inner. "[Broken" files Lost under the empty
// section, next to the keys that stand before any section.
TEST_F(IniCacheTest, LookupFollowsTheLineRules) {
    const ExtBSTR path = Write("view.ini", "top = before any section\r\n"
                                           "[View]\r\n"
                                           "Colour = red \r\n"
                                           "a = 1\n"
                                           "a=2\n"
                                           "  Width=  12  \n"
                                           "\tTabbed=1\n"
                                           "NoEquals\n"
                                           "Empty=\n"
                                           "Eq=x=y\n"
                                           "# Hash=1\n"
                                           "; Semi=1\n"
                                           "// Slashes=1\n"
                                           "/x=1\n"
                                           "[ Main ]\n"
                                           "Inner=1\n"
                                           "[Broken\n"
                                           "Lost=1\n");
    struct Case {
        const char* section;
        const char* key;
        // No value means that the key must not be found, which differs from an empty string:
        // "Empty=" is found and yields "".
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"", "TOP", "before any section"},
        {"view", "COLOUR", "red"},
        {"VIEW", "a", "1"}, // the first line of a key wins
        {"View", "Width", "12"},
        {"View", "Tabbed", std::nullopt}, // a tab is not a blank
        {"View", "\tTabbed", "1"},
        {"View", "NoEquals", std::nullopt},
        {"View", "Empty", ""},
        {"View", "Eq", "x=y"},
        {"View", "# Hash", std::nullopt},
        {"View", "; Semi", std::nullopt},
        {"View", "// Slashes", std::nullopt},
        {"View", "/x", std::nullopt},
        {"Main", "Inner", std::nullopt},   // the blanks belong to the section name
        {" Main ", "Inner", std::nullopt}, // the entry key was trimmed, the lookup is not
        {"Main ", "Inner", "1"},
        {"", "Lost", "1"}, // a section line without "]" names the empty section
    };
    IniCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // Preset so that a miss can be seen to leave the caller's text untouched.
        ExtBSTR value(u"unchanged");
        const bool found = cache.ReadString(path, Text(c.section), Text(c.key), value);
        EXPECT_EQ(found, c.value.has_value());
        EXPECT_EQ(Show(value), c.value.value_or("unchanged"));
    }
}

// Defaults serve absent keys only. A key that is there but holds no number reads as 0, and digits
// count up to the first character that does not fit: "-42abc" gives -42 and "2.5e3x" gives 2500.
TEST_F(IniCacheTest, TypedReads) {
    const ExtBSTR path = Write("typed.ini", "[S]\n"
                                            "n=-42abc\n"
                                            "word=abc\n"
                                            "empty=\n"
                                            "d=2.5e3x\n"
                                            "t1=1\n"
                                            "t2=true\n"
                                            "t3=TRUE\n"
                                            "f1=yes\n"
                                            "f2=0\n"
                                            "f3=2\n");
    IniCache cache;
    const ExtBSTR s(u"S");
    EXPECT_EQ(cache.ReadInt(path, s, ExtBSTR(u"n"), 7), -42);
    EXPECT_EQ(cache.ReadInt(path, s, ExtBSTR(u"word"), 7), 0);
    EXPECT_EQ(cache.ReadInt(path, s, ExtBSTR(u"empty"), 7), 0);
    EXPECT_EQ(cache.ReadInt(path, s, ExtBSTR(u"missing"), 7), 7);
    EXPECT_DOUBLE_EQ(cache.ReadDouble(path, s, ExtBSTR(u"d"), 1.0), 2500.0);
    EXPECT_DOUBLE_EQ(cache.ReadDouble(path, s, ExtBSTR(u"missing"), 1.5), 1.5);
    for (const char16_t* key : {u"t1", u"t2", u"t3"}) {
        EXPECT_TRUE(cache.ReadBool(path, s, ExtBSTR(key), false)) << Show(ExtBSTR(key));
    }
    // Anything but 1 or "true" in any case is false, so "yes", "2" and an empty value override the
    // default of true.
    for (const char16_t* key : {u"f1", u"f2", u"f3", u"empty"}) {
        EXPECT_FALSE(cache.ReadBool(path, s, ExtBSTR(key), true)) << Show(ExtBSTR(key));
    }
    EXPECT_TRUE(cache.ReadBool(path, s, ExtBSTR(u"missing"), true));
}

TEST_F(IniCacheTest, AnsiTextIsUtf8WhenValidElseCodePage1252) {
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the "e" of the word is one. The bytes C3 9F are the UTF-8 form of "ß".
    const ExtBSTR utf8 = Write("utf8.ini", "[S]\nname=Stra\xC3\x9F"
                                           "e\n");
    // DF followed by "e" is not valid UTF-8, so this file falls back to code page 1252, where DF
    // is "ß" and 80 is the euro sign.
    const ExtBSTR cp1252 = Write("cp1252.ini", "[S]\nname=Stra\xDF"
                                               "e \x80\n");
    IniCache cache;
    ExtBSTR value;
    ASSERT_TRUE(cache.ReadString(utf8, ExtBSTR(u"S"), ExtBSTR(u"name"), value));
    EXPECT_EQ(Show(value), "Straße");
    ASSERT_TRUE(cache.ReadString(cp1252, ExtBSTR(u"S"), ExtBSTR(u"name"), value));
    EXPECT_EQ(Show(value), "Straße €");
}

// Content is tied to the path last read successfully. The same path is answered from memory even
// after the file changes; reading another path, or calling Clear, makes the next read go to disk.
TEST_F(IniCacheTest, CachedContentStaysUntilAnotherPathOrClear) {
    const ExtBSTR first = Write("first.ini", "[S]\nk=old\n");
    const ExtBSTR second = Write("second.ini", "[S]\nk=second\n");
    const ExtBSTR s(u"S");
    const ExtBSTR k(u"k");
    IniCache cache;
    ExtBSTR value;
    ASSERT_TRUE(cache.ReadString(first, s, k, value));
    Write("first.ini", "[S]\nk=new\n");
    ASSERT_TRUE(cache.ReadString(first, s, k, value));
    EXPECT_EQ(Show(value), "old"); // the disk is not looked at again

    // A file that cannot be read keeps the previous content but gives defaults for itself.
    const ExtBSTR missing = Text((m_folder / "missing.ini").string());
    // The old content must not answer for a path it did not come from: k is still cached from the
    // first file, yet this read misses and ReadInt returns its default of 9.
    EXPECT_FALSE(cache.ReadString(missing, s, k, value));
    EXPECT_EQ(cache.ReadInt(missing, s, k, 9), 9);
    ASSERT_TRUE(cache.ReadString(first, s, k, value));
    EXPECT_EQ(Show(value), "old");

    // Reading the second file replaces the first one's content, which is why the next read of the
    // first path sees "new", written to disk several steps earlier.
    ASSERT_TRUE(cache.ReadString(second, s, k, value));
    EXPECT_EQ(Show(value), "second");
    ASSERT_TRUE(cache.ReadString(first, s, k, value));
    EXPECT_EQ(Show(value), "new"); // another path was read in between

    Write("first.ini", "[S]\nk=after clear\n");
    cache.Clear();
    ASSERT_TRUE(cache.ReadString(first, s, k, value));
    EXPECT_EQ(Show(value), "after clear");

    // A null BSTR and an empty one are both refused as paths.
    EXPECT_FALSE(cache.Load(ExtBSTR()));
    EXPECT_FALSE(cache.Load(ExtBSTR(u"")));
}

} // namespace
