/*
 * Runs the Windows-style file calls against a Linux file system and checks what callers see of the
 * difference between the two. Tests build a small tree on disk, pass it paths with backslashes or
 * the wrong letter case, and compare the returned names, attributes and last errors. The text
 * tests cover the conversions those calls depend on, from UTF-8 validity to case folding. The last
 * error is read straight after the call that set it, before another call can replace it. Several
 * tests change the current folder or environment variables, which belong to the whole process, so
 * the order of setting and restoring matters.
 */
#include "platform/fs/FileSystem.h"
#include "platform/fs/NativePath.h"
#include "platform/fs/TextCodec.h"
#include "platform/sync/SyncObjects.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using platform::fs::NativePath;
using platform::fs::Utf8ToUtf16;

namespace {

// The result is a temporary: W(x).c_str() is valid until the end of the full expression, so pass
// it straight to a call and do not store the pointer.
std::u16string W(const std::string& text) {
    return Utf8ToUtf16(text);
}

// Works on its own copy of the path. Replacing single bytes is sound for UTF-8, because the bytes
// of a multi-byte character are all 0x80 or above and can never equal "/".
std::string Backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

// A drive letter does not make a path absolute here: "C:\maps" has no leading separator, so it
// counts as relative, as does the empty path.
TEST(NativePath, IsAbsoluteWithALeadingSeparatorOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"/srv/maps", true}, {"\\srv\\maps", true}, {"\\\\server\\share", true},
        {"maps/a", false},   {"C:\\maps", false},   {"", false},
    };
    for (const auto& [path, absolute] : cases) {
        SCOPED_TRACE(path);
        // The explicit view types pick the narrow and the wide overload, which must agree on each
        // path.
        EXPECT_EQ(platform::fs::IsAbsolutePath(std::string_view(path)), absolute);
        EXPECT_EQ(platform::fs::IsAbsolutePath(std::u16string_view(W(path))), absolute);
    }
}

TEST(NativePath, TurnsBackslashesIntoSlashesAndFindsElementsOfAnotherCase) {
    TempTree tree;
    tree.File("Maps/Europe/DE.lv1", "x");
    // These two names differ only in case, so the tree has to lie on a case-sensitive file system;
    // elsewhere both lines would name one file.
    tree.File("Maps/exact/a.txt");
    tree.File("Maps/exact/A.txt");
    tree.File("Maps/\xC3\x96sterreich/\xC3\xA9t\xC3\xA9.lv1");
    tree.File("Maps/exact/K\xC3\xB6ln.txt");
    const std::string root = tree.Root();
    struct Case {
        std::string in;
        std::string out;
    };
    // Elements are matched one at a time, an exact spelling winning over a folded one. For "a.TXT"
    // no exact name exists, both "a.txt" and "A.txt" fold to it, and "A" (0x41) sorts before "a"
    // (0x61), so "A.txt" is the answer.
    const Case cases[] = {
        {Backslashed(root + "/maps/EUROPE/de.LV1"), root + "/Maps/Europe/DE.lv1"},
        {root + "\\Maps/europe\\De.Lv1", root + "/Maps/Europe/DE.lv1"},
        // Spelled as on disk: kept even where another case exists too.
        {root + "/maps/exact/A.txt", root + "/Maps/exact/A.txt"},
        {root + "/maps/exact/a.txt", root + "/Maps/exact/a.txt"},
        // Of several matches the first in byte order.
        {root + "/maps/exact/a.TXT", root + "/Maps/exact/A.txt"},
        // Letters beyond ASCII on either side, and names of other lengths that share a prefix.
        {root + "/maps/\xC3\xB6STERREICH/\xC3\x89T\xC3\x89.LV1",
         root + "/Maps/\xC3\x96sterreich/\xC3\xA9t\xC3\xA9.lv1"},
        {root + "/maps/EXACT/k\xC3\x96LN.TXT", root + "/Maps/exact/K\xC3\xB6ln.txt"},
        {root + "/maps/exact/a.tx", root + "/Maps/exact/a.tx"},
        {root + "/maps/exact/koln.txt", root + "/Maps/exact/koln.txt"},
        // A folder spelled as on disk, with the last element missing, of another case, or not
        // a name; and a folder element that is a file.
        {root + "/Maps/exact/missing.txt", root + "/Maps/exact/missing.txt"},
        {root + "/Maps/exact/../Europe/de.LV1", root + "/Maps/exact/../Europe/DE.lv1"},
        {root + "/Maps/exact/..", root + "/Maps/exact/.."},
        {root + "/Maps/exact/", root + "/Maps/exact/"},
        {root + "/Maps/EXACT/", root + "/Maps/exact/"},
        {root + "/Maps/exact/a.txt/b", root + "/Maps/exact/a.txt/b"},
        // Missing elements keep their spelling, and so does all that follows.
        {root + "/MAPS/New/europe", root + "/Maps/New/europe"},
        {root + "/maps/../MAPS/Europe", root + "/Maps/../Maps/Europe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(NativePath(c.in), c.out);
        // The wide overload must give the same narrow result, so the detour through UTF-16 may not
        // change names with letters beyond ASCII.
        EXPECT_EQ(NativePath(std::u16string_view(W(c.in))), c.out);
    }
}

TEST(NativePath, ResolvesRelativePathsAgainstTheCurrentFolder) {
    TempTree tree;
    tree.File("Data/File.INI");
    const std::string previous = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(tree.Root().c_str()), 0);
    // The answer stays relative, with no folder put in front. EXPECT rather than ASSERT lets a
    // mismatch still reach the chdir that restores the old folder.
    EXPECT_EQ(NativePath("data\\file.ini"), "Data/File.INI");
    ASSERT_EQ(chdir(previous.c_str()), 0);
}

// The choice is made for the text as a whole: one malformed sequence makes every byte of it read
// as code page 1252.
TEST(TextCodec, Utf8ValidityDecidesTheAnsiReading) {
    struct Case {
        std::string bytes;
        bool valid;
        std::u16string text; // as an "ANSI" file text
    };
    // Literals are split before a letter such as "e" because a hex escape takes in all hex digits
    // that follow. In the last case 0xE2 announces three bytes but two are there, so they are read
    // singly as U+00E2 and U+201A.
    const Case cases[] = {
        {"plain", true, u"plain"},
        {"Stra\xC3\x9F"
         "e",
         true, u"Straße"},
        {"Stra\xDF"
         "e",
         false, u"Straße"},                                 // code page 1252
        {"\x80 \x9F \x81", false, u"\u20AC \u0178 \u0081"}, // euro, Y diaeresis, undefined
        {"\xC0\x80", false, u"\u00C0\u20AC"},               // overlong form
        {"\xED\xA0\x80", false, u"\u00ED\u00A0\u20AC"},     // encoded surrogate
        {"\xF0\x9F\x97\xBA", true, u"\U0001F5FA"},          // outside the BMP
        {"\xE2\x82", false, u"\u00E2\u201A"},               // cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(platform::fs::IsValidUtf8(c.bytes), c.valid);
        EXPECT_EQ(platform::fs::AnsiFileTextToUtf16(c.bytes), c.text);
    }
}

TEST(TextCodec, ConversionsRoundTripAndReplaceWhatCannotBeRepresented) {
    std::string all;
    // The counter is an int because an unsigned char could never reach 256. Byte 0 is included, so
    // the conversions must go by the length of the text and not stop at a zero.
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    bool lossless = true;
    EXPECT_EQ(platform::fs::Utf16ToCp1252(platform::fs::Cp1252ToUtf16(all), &lossless), all);
    EXPECT_TRUE(lossless);
    // The flag is still true from the call before, so the check below shows that this call cleared
    // it.
    EXPECT_EQ(platform::fs::Utf16ToCp1252(u"a\u0416b", &lossless), "a?b");
    EXPECT_FALSE(lossless);

    const std::u16string text = u"Zürich \U0001F5FA Ж";
    EXPECT_EQ(platform::fs::Utf8ToUtf16(platform::fs::Utf16ToUtf8(text)), text);
    // A lone surrogate keeps its own three bytes, so a file name holding one comes back.
    const std::u16string lone{u'a', u'\xD800', u'b'};
    // 0xD800 splits into the bit groups 1101, 100000 and 000000, which gives ED A0 80. Strict
    // UTF-8 forbids these bytes, and IsValidUtf8 rejects them in the test above, yet Utf8ToUtf16
    // has to turn them back into the same unit.
    EXPECT_EQ(platform::fs::Utf16ToUtf8(lone), "a\xED\xA0\x80"
                                               "b");
    EXPECT_EQ(platform::fs::Utf8ToUtf16(platform::fs::Utf16ToUtf8(lone)), lone);
}

TEST(TextCodec, FoldsLettersOfLatinGreekAndCyrillic) {
    // The pairs go beyond a fixed distance between cases: "ÿ" is U+00FF but "Ÿ" is U+0178, and the
    // final sigma "ς" equals "Σ" as well. "ß" matches itself and is not widened to "SS".
    const std::pair<std::u16string, std::u16string> equal[] = {
        {u"section", u"SECTION"}, {u"straße", u"STRAßE"}, {u"äöüÿ", u"ÄÖÜŸ"},
        {u"łódź", u"ŁÓDŹ"},       {u"αβς", u"ΑΒΣ"},       {u"жёлтый", u"ЖЁЛТЫЙ"},
    };
    for (const auto& [a, b] : equal) {
        EXPECT_TRUE(platform::fs::EqualsNoCase(a, b)) << platform::fs::Utf16ToUtf8(a);
    }
    EXPECT_FALSE(platform::fs::EqualsNoCase(u"a", u"b"));
    // These signs are U+00D7 and U+00F7, 0x20 apart like the letters around them, so folding by
    // adding 0x20 over the whole range would wrongly make them equal.
    EXPECT_FALSE(platform::fs::EqualsNoCase(u"×", u"÷"));
}

// Collects the matches in the order the search delivers them, which the caller's comparison then
// checks too. A search that cannot start gives an empty list.
std::vector<std::pair<std::string, DWORD>> List(const std::string& pattern) {
    std::vector<std::pair<std::string, DWORD>> found;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(W(pattern).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        return found;
    }
    do {
        // Keeps just the folder bit, so that other attributes, such as the archive bit of plain
        // files, do not disturb the comparison.
        found.emplace_back(platform::fs::Utf16ToUtf8(data.cFileName),
                           data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    } while (FindNextFileW(search, &data));
    // The loop ends on any failure; this tells the normal end of the list from an error.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return found;
}

TEST(FindFiles, ListsMatchesWithDotEntriesFirstCaseInsensitively) {
    TempTree tree;
    tree.File("Maps/b.gcd", "12345");
    tree.File("Maps/A.GCD");
    tree.File("Maps/c.txt");
    tree.File("Maps/x.gcdx");
    tree.Folder("Maps/Sub");
    const std::string dir = Backslashed(tree / "maps");
    using Listing = std::vector<std::pair<std::string, DWORD>>;
    constexpr DWORD D = FILE_ATTRIBUTE_DIRECTORY;
    // "Sub" stands between "c.txt" and "x.gcdx", where byte order would put it before "b.gcd".
    // "*.*" also matches names without a dot, and "*.gcd" does not match the longer ending of
    // "x.gcdx".
    const std::pair<std::string, Listing> cases[] = {
        {dir + "\\*",
         {{".", D},
          {"..", D},
          {"A.GCD", 0},
          {"b.gcd", 0},
          {"c.txt", 0},
          {"Sub", D},
          {"x.gcdx", 0}}},
        {dir + "\\*.*",
         {{".", D},
          {"..", D},
          {"A.GCD", 0},
          {"b.gcd", 0},
          {"c.txt", 0},
          {"Sub", D},
          {"x.gcdx", 0}}},
        {dir + "\\*.gcd", {{"A.GCD", 0}, {"b.gcd", 0}}},
        {dir + "\\?.TXT", {{"c.txt", 0}}},
        {dir + "\\SUB", {{"Sub", D}}},
        {dir + "\\*.none", {}},
    };
    for (const auto& [pattern, expected] : cases) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(List(pattern), expected);
    }
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(W(dir + "\\B.GCD").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // The size comes in two 32-bit halves; the five bytes of "12345" fit in the low one.
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    // The refused CloseHandle must leave the search open, or the FindClose after it would fail.
    EXPECT_FALSE(CloseHandle(search)) << "a search is closed by FindClose only";
    EXPECT_TRUE(FindClose(search));
    // Once closed, the handle is refused by a second close and by a further step, rather than
    // reaching a search that is gone.
    EXPECT_FALSE(FindClose(search));
    EXPECT_FALSE(FindNextFileW(search, &data));
}

TEST(FindFiles, ReportsMissingFolderAndNoMatchApart) {
    TempTree tree;
    tree.Folder("empty");
    WIN32_FIND_DATAW data;
    // A folder that does not exist and a folder without a match return the same invalid handle;
    // the last error is what tells them apart.
    EXPECT_EQ(FindFirstFileW(W(tree / "missing/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(W(tree / "empty/*.x").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileTests, TellFilesFromFoldersAndCreateOneFolder) {
    TempTree tree;
    tree.File("a/file.txt");
    EXPECT_EQ(GetFileAttributesW(W(tree / "A").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(W(tree / "a/FILE.TXT").c_str()), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributesW(W(tree / "a/none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Mode 0444 takes away every write permission, which shows up as the read-only attribute
    // beside the archive one.
    chmod((tree / "a/file.txt").c_str(), 0444);
    EXPECT_EQ(GetFileAttributesW(W(tree / "a/file.txt").c_str()),
              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);

    // "A" has to resolve to the existing "a"; the next line looks the new folder up under the
    // lower-case spelling.
    EXPECT_TRUE(CreateDirectoryW(W(Backslashed(tree / "A\\new")).c_str(), nullptr));
    EXPECT_EQ(GetFileAttributesW(W(tree / "a/new").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    // "NEW" counts as the existing "new", although the file system itself would accept both side
    // by side.
    EXPECT_FALSE(CreateDirectoryW(W(tree / "a/NEW").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // One call makes one level: "a/x" is missing, so "y" cannot be made in it.
    EXPECT_FALSE(CreateDirectoryW(W(tree / "a/x/y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(Folders, CurrentAndTemporaryFolderFollowTheBufferRules) {
    const std::u16string current = W(std::filesystem::current_path().string());
    char16_t small[2];
    // A buffer that is too small yields the size needed with the terminator, a successful call the
    // length without it. For a path of 10 units that is 11 here and 10 below.
    EXPECT_EQ(GetCurrentDirectoryW(2, small), current.size() + 1);
    std::u16string buffer(current.size() + 1, u'#');
    EXPECT_EQ(GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data()),
              current.size());
    EXPECT_EQ(buffer.substr(0, current.size()), current);

    const char* saved = std::getenv("TMPDIR");
    // The value is copied because a later setenv may overwrite or free the text that getenv
    // pointed to.
    const std::string keep = saved ? saved : "";
    // A relative setting is passed over for "/tmp/", and the final slash is added where it is
    // missing but not doubled.
    const std::pair<const char*, std::u16string> cases[] = {
        {"/var/tmp", u"/var/tmp/"}, {"relative/tmp", u"/tmp/"}, {"/x/", u"/x/"}};
    for (const auto& [value, expected] : cases) {
        setenv("TMPDIR", value, 1);
        char16_t path[MAX_PATH];
        EXPECT_EQ(GetTempPathW(MAX_PATH, path), expected.size());
        EXPECT_EQ(std::u16string(path), expected);
    }
    // Tests the old pointer for null without reading through it. A variable that was unset is
    // removed again, not left behind as an empty one.
    saved ? setenv("TMPDIR", keep.c_str(), 1) : unsetenv("TMPDIR");
}

TEST(Folders, SpecialFoldersFollowXdgAndIgnoreRelativeSettings) {
    TempTree tree;
    // Defaults are built from HOME, so the fallback paths below land inside the tree.
    setenv("HOME", tree.Root().c_str(), 1);
    struct Case {
        const char* variable;
        const char* value;
        int csidl;
        std::string expected;
    };
    // A relative value counts as unset and gives the default below HOME. Of the colon-separated
    // list in XDG_DATA_DIRS the first folder is taken.
    const Case cases[] = {
        {"XDG_CONFIG_HOME", "/etc/xdg-test", CSIDL_APPDATA, "/etc/xdg-test"},
        {"XDG_CONFIG_HOME", "relative", CSIDL_APPDATA, tree / ".config"},
        {"XDG_DATA_HOME", "relative", CSIDL_LOCAL_APPDATA, tree / ".local/share"},
        {"XDG_DATA_DIRS", "/usr/share/a:/usr/share/b", CSIDL_COMMON_APPDATA, "/usr/share/a"},
        {"XDG_DOCUMENTS_DIR", "relative", CSIDL_PERSONAL, tree.Root()},
        {"UNUSED", "", CSIDL_PROGRAM_FILES_COMMON, "/usr/local/lib"},
        {"UNUSED", "", CSIDL_PROFILE, tree.Root()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        setenv(c.variable, c.value, 1);
        char16_t path[MAX_PATH];
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, c.csidl, FALSE));
        EXPECT_EQ(platform::fs::Utf16ToUtf8(path), c.expected);
        // Removed at once, so that no setting leaks into the next case or into the calls after the
        // loop.
        unsetenv(c.variable);
    }
    char16_t path[MAX_PATH];
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, 0x7777, FALSE));
    // With XDG_CONFIG_HOME unset the path is ".config" in the tree, which nothing has made yet;
    // the attribute check proves that the flag created it.
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA | CSIDL_FLAG_CREATE, FALSE));
    EXPECT_EQ(GetFileAttributesW(path), FILE_ATTRIBUTE_DIRECTORY);
}

TEST(Folders, ProcessAndModuleFilesAreFound) {
    const std::string process = platform::fs::ProcessFileName();
    EXPECT_EQ(process, std::filesystem::canonical("/proc/self/exe").string());
    // Any address inside a module identifies it. This function lives in the shared library, so the
    // test must be linked against that library and not a static copy.
    const std::string module =
        platform::fs::ModuleFileNameOf(reinterpret_cast<const void*>(&FindFirstFileW));
    EXPECT_EQ(std::filesystem::path(module).filename(), "libplatform.so");
    EXPECT_EQ(platform::fs::FolderOf(module), platform::fs::FolderOf(process));
    // Static storage puts the variable in the program's own image; a stack or heap address would
    // belong to no module file.
    static int inProgram = 0;
    EXPECT_EQ(platform::fs::ModuleFileNameOf(&inProgram), process);
    EXPECT_EQ(platform::fs::ModuleFileNameOf(nullptr), "");
    // The folder keeps its final slash, so a file name can be appended directly; a bare name has
    // an empty folder.
    EXPECT_EQ(platform::fs::FolderOf("/a/b/c.so"), "/a/b/");
    EXPECT_EQ(platform::fs::FolderOf("c.so"), "");
}

} // namespace
