#include "common/bstr/ExtPath.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Show(const ExtBSTR& text) {
    if (text.Get() == nullptr) {
        return "<null>";
    }
    return platform::fs::Utf16ToUtf8(std::u16string_view(text.Get(), text.Length()));
}

ExtPath PathOf(const std::string& utf8) {
    return ExtPath(ExtBSTR(utf8.c_str()));
}

} // namespace

TEST(ExtPath, JoinsWithExactlyOneBackslash) {
    const struct {
        const char* path;
        const char* part;
        const char* expected;
    } cases[] = {
        {"C:/maps", "x", "C:\\maps\\x"},
        {"C:\\maps\\", "\\x", "C:\\maps\\x"},
        {"C:\\maps\\", "x", "C:\\maps\\x"},
        {"C:\\maps", "\\x", "C:\\maps\\x"},
        {"", "x", "x"},
        {"", "a/b", "a/b"},                               // a copy of the part, not normalised
        {"/srv/maps", "map.ini", "\\srv\\maps\\map.ini"}, // a Linux absolute path keeps its root
        {" /srv/maps/ ", "", "\\srv\\maps\\"},            // an empty part only normalises
        {"maps", "sub/x", "maps\\sub/x"},                 // the part is appended unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " + " + c.part);
        ExtPath path = PathOf(c.path);
        path.Append(PathOf(c.part));
        EXPECT_EQ(Show(path), c.expected);
    }
}

TEST(ExtPath, TrailingBackslashes) {
    const struct {
        const char* path;
        const char* added;
        const char* removed;
    } cases[] = {
        {"", "\\", ""},  {" a/b ", "a\\b\\", "a\\b"}, {"a\\", "a\\", "a"},
        {"/", "\\", ""}, {"a\\\\", "a\\\\", "a\\"}, // only one is dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ExtPath added = PathOf(c.path);
        added.AddTrailingBackslash();
        EXPECT_EQ(Show(added), c.added);
        ExtPath removed = PathOf(c.path);
        removed.RemoveTrailingBackslash();
        EXPECT_EQ(Show(removed), c.removed);
    }
    ExtPath null;
    null.RemoveTrailingBackslash();
    EXPECT_EQ(Show(null), "<null>");
}

TEST(ExtPath, SplitsIntoDirectoryNameAndExtension) {
    const std::string longName(300, 'n'); // longer than a Windows path part: kept whole
    const struct {
        std::string path;
        std::string directory;
        std::string nameWithExtension;
        std::string name;
        std::string extension;
    } cases[] = {
        {"C:/maps/a.ini", "C:\\maps\\", "a.ini", "a", ".ini"},
        {"/srv/maps/map.ini", "\\srv\\maps\\", "map.ini", "map", ".ini"},
        {"\\srv\\maps", "\\srv\\", "maps", "maps", ""},
        {"a.b.c", "", "a.b.c", "a.b", ".c"},
        {"dir.d\\file", "dir.d\\", "file", "file", ""},
        {"C:file.txt", "C:", "file.txt", "file", ".txt"},
        {".hidden", "", ".hidden", "", ".hidden"},
        {"b.LV1", "", "b.LV1", "b", ".LV1"},
        {"", "", "", "", ""},
        {"/srv/" + longName + "/" + longName + ".ini", "\\srv\\" + longName + "\\",
         longName + ".ini", longName, ".ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40));
        const ExtPath path = PathOf(c.path);
        EXPECT_EQ(Show(path.GetDirectory()), c.directory);
        EXPECT_EQ(Show(path.GetFileName(true)), c.nameWithExtension);
        EXPECT_EQ(Show(path.GetFileName(false)), c.name);
        EXPECT_EQ(Show(path.GetExtension()), c.extension);
    }
}

TEST(ExtPath, EqualsNoCaseIgnoresSlashesCaseAndOneTrailingBackslash) {
    EXPECT_TRUE(ExtPath::EqualsNoCase(PathOf("c:/Maps/"), PathOf("C:\\MAPS")));
    EXPECT_TRUE(ExtPath::EqualsNoCase(PathOf("_cartavi"), PathOf("_CARTAVI")));
    EXPECT_FALSE(ExtPath::EqualsNoCase(PathOf("/srv/maps"), PathOf("/srv/maps2")));
}

TEST(ExtPath, AssignmentCopiesTextAndParts) {
    ExtPath source = PathOf("/a/b.ini");
    source.Split();
    ExtPath target;
    target = source;
    EXPECT_EQ(Show(target), "/a/b.ini");
    EXPECT_EQ(Show(target.GetDirectory()), "\\a\\");
}

TEST(ExtPath, ModuleDirectoryAsTheStartUpSetsIt) {
    const ExtPath saved = ExtPath::GetModuleDirectory();
    ExtPath::SetModuleDirectory(PathOf("\\opt\\cartavion\\"));
    EXPECT_EQ(Show(ExtPath::GetModuleDirectory()), "\\opt\\cartavion\\");
    ExtPath::SetModuleDirectory(saved);
}

class ExtPathProfile : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = m_scratch.Path();
        // The path as the system holds it: a Linux absolute path with "\" separators.
        m_file = PathOf(m_folder);
        m_file.Append(PathOf("settings.ini"));
    }

    std::string FileText() const {
        std::ifstream in(m_folder + "/settings.ini", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    ScratchFolder m_scratch{"extpath-profile"};
    std::string m_folder;
    ExtPath m_file;
};

TEST_F(ExtPathProfile, WritesAndReadsTheFileBehindABackslashPath) {
    EXPECT_EQ(Show(m_file).find('/'), std::string::npos);
    m_file.WriteProfileString(ExtBSTR(u"MapView"), ExtBSTR(u"TotalRect"), ExtBSTR(u"1,2,3,4"));
    m_file.WriteProfileLong(ExtBSTR(u"MapView"), ExtBSTR(u"Level"), -7);
    EXPECT_EQ(FileText(), "[MapView]\r\nTotalRect=1,2,3,4\r\nLevel=-7\r\n");

    EXPECT_EQ(
        Show(m_file.ReadProfileString(ExtBSTR(u"mapview"), ExtBSTR(u"totalrect"), ExtBSTR(u"d"))),
        "1,2,3,4");
    EXPECT_EQ(m_file.ReadProfileLong(ExtBSTR(u"MapView"), ExtBSTR(u"Level"), 3), -7);
    EXPECT_EQ(m_file.ReadProfileLong(ExtBSTR(u"MapView"), ExtBSTR(u"Missing"), 3), 3);
    EXPECT_DOUBLE_EQ(m_file.ReadProfileDouble(ExtBSTR(u"MapView"), ExtBSTR(u"Missing"), 0.125),
                     0.125);
    EXPECT_EQ(Show(m_file.ReadProfileString(ExtBSTR(u"Other"), ExtBSTR(u"k"), ExtBSTR())), "");
}

TEST_F(ExtPathProfile, NullValueWritesAnEmptyEntry) {
    m_file.WriteProfileString(ExtBSTR(u"S"), ExtBSTR(u"Key"), ExtBSTR(u"v"));
    m_file.WriteProfileString(ExtBSTR(u"S"), ExtBSTR(u"Key"), ExtBSTR());
    EXPECT_EQ(FileText(), "[S]\r\nKey=\r\n");
    EXPECT_EQ(Show(m_file.ReadProfileString(ExtBSTR(u"S"), ExtBSTR(u"Key"), ExtBSTR(u"d"))), "");
}

TEST_F(ExtPathProfile, LongValuesComeBackCutTo999Units) {
    const std::u16string value(1500, u'v');
    m_file.WriteProfileString(ExtBSTR(u"S"), ExtBSTR(u"Key"), ExtBSTR(value.c_str()));
    EXPECT_EQ(m_file.ReadProfileString(ExtBSTR(u"S"), ExtBSTR(u"Key"), ExtBSTR()).Length(), 999);
}

TEST_F(ExtPathProfile, EmptyPathGivesDefaultsAndWritesNothing) {
    const ExtPath empty;
    empty.WriteProfileString(ExtBSTR(u"S"), ExtBSTR(u"Key"), ExtBSTR(u"v"));
    EXPECT_EQ(Show(empty.ReadProfileString(ExtBSTR(u"S"), ExtBSTR(u"Key"), ExtBSTR(u"d"))), "d");
    EXPECT_EQ(empty.ReadProfileLong(ExtBSTR(u"S"), ExtBSTR(u"Key"), 9), 9);
    EXPECT_TRUE(std::filesystem::is_empty(m_folder));
}
