/*
 * Runs the operating system wrappers on real things: files in a TempTree, the process's current
 * folder, counters, and shared libraries that lie beside the test program. Wrapper results are
 * checked against std::filesystem, which is exact about case on Linux, to show which element a
 * case-blind lookup has reached. The current folder belongs to the whole process, so tests that
 * change it hold a CurrentFolderGuard from before the change until their end.
 */
#include "common/os/PlatformWrappers.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextCodec.h"
#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// W and U8 are defined again in this file's unnamed namespace, so they do not clash with helpers
// of the same names in another test file of the same program.
WideString W(const std::string& utf8) {
    return WideString::FromUtf8(utf8.c_str());
}

std::string U8(const WideString& text) {
    return platform::fs::Utf16ToUtf8(std::u16string_view(text.CStr(), text.Length()));
}

// Restores the process's current folder at the end of a test that changes it.
class CurrentFolderGuard {
public:
    // The folder is remembered here, so the guard has to be created before the test calls
    // current_path with a new folder.
    CurrentFolderGuard() : m_saved(std::filesystem::current_path()) {}
    // A copy would set the folder a second time at its own end, perhaps in the middle of a later
    // test.
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;
    // Runs as well when an ASSERT leaves the test early. The tests declare the guard after their
    // TempTree, so it is destroyed first and the process has left the tree's folder before the
    // tree itself ends.
    ~CurrentFolderGuard() { std::filesystem::current_path(m_saved); }

private:
    std::filesystem::path m_saved;
};

// The four parts put together give the path again. The extension starts at the last dot behind the
// last separator: "a.b.gcd" splits into "a.b" and ".gcd", ".profile" is all extension, and the dot
// in "dir.d/file" belongs to the directory.
TEST(PlatformWrappers, SplitPathTable) {
    struct Case {
        std::string path, drive, directory, name, extension;
    };
    // Longer than the 255 bytes that common Linux file systems allow for one name. That does no
    // harm here, as the table's paths are split as text and are not created.
    const std::string longFolder(300, 'f');
    const Case cases[] = {
        {"C:\\maps\\city.gcd", "C:", "\\maps\\", "city", ".gcd"},
        {"/srv/maps/a.b.gcd", "", "/srv/maps/", "a.b", ".gcd"},
        {"name", "", "", "name", ""},
        {"dir/", "", "dir/", "", ""},
        {"/srv/.profile", "", "/srv/", "", ".profile"},
        {"mixed\\dir/file", "", "mixed\\dir/", "file", ""},
        {"dir.d/file", "", "dir.d/", "file", ""},
        {"", "", "", "", ""},
        // No part is cut to a fixed buffer.
        {"/" + longFolder + "/" + longFolder + ".ext", "", "/" + longFolder + "/", longFolder,
         ".ext"},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters because the long row's path has 606 of them, which would bury the
        // message.
        SCOPED_TRACE(c.path.substr(0, 40));
        // Filled beforehand, so that a part which SplitPath leaves alone shows up as "x" where the
        // table expects an empty text.
        WideString drive(u"x"), directory(u"x"), name(u"x"), extension(u"x");
        SplitPath(W(c.path), drive, directory, name, extension);
        EXPECT_EQ(U8(drive), c.drive);
        EXPECT_EQ(U8(directory), c.directory);
        EXPECT_EQ(U8(name), c.name);
        EXPECT_EQ(U8(extension), c.extension);
    }
}

TEST(PlatformWrappers, FileAndFolderTestsFindElementsWhateverTheirCaseAndSeparator) {
    TempTree tree;
    tree.File("Maps/City.gcd", "data");
    tree.Folder("Maps/Sub");
    struct Case {
        std::string path;
        bool file, folder;
    };
    // The disk holds just "Maps/City.gcd" and "Maps/Sub". The rows in other case therefore pass
    // only if each level of the path is matched without regard to case. A folder may also end in a
    // separator.
    const Case cases[] = {
        {tree / "Maps/City.gcd", true, false},
        {tree / "Maps/Sub", false, true},
        {tree / "maps/sub", false, true},
        {tree / "MAPS/city.GCD", true, false},
        {tree.Root() + "\\Maps\\City.gcd", true, false},
        {tree.Root() + "\\maps\\SUB\\", false, true},
        {tree / "Maps/none", false, false},
        {tree / "none/City.gcd", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Both functions are asked about each path, so a folder taken for a file, or a file for a
        // folder, fails the row.
        EXPECT_EQ(FileExists(W(c.path)), c.file);
        EXPECT_EQ(DirectoryExists(W(c.path)), c.folder);
    }
}

TEST(PlatformWrappers, MakeDirectoryCreatesOneLevelOnly) {
    TempTree tree;
    tree.Folder("Base");
    EXPECT_TRUE(MakeDirectory(W(tree / "base/new"))); // found through the existing "Base"
    EXPECT_TRUE(std::filesystem::is_directory(tree / "Base/new"));
    // An existing folder is a failure here, whereas CreateDirectories answers true for it.
    EXPECT_FALSE(MakeDirectory(W(tree / "Base/new"))) << "exists already";
    EXPECT_FALSE(MakeDirectory(W(tree / "Base/missing/deeper"))) << "no intermediate folders";
    EXPECT_FALSE(std::filesystem::exists(tree / "Base/missing"));
}

TEST(PlatformWrappers, CurrentFolderIsNotCut) {
    TempTree tree;
    std::string deep = tree.Root();
    // Six names of 60 characters and their separators add 366 characters to the root. Each single
    // name stays within the file system's limit while the whole path becomes long.
    for (int i = 0; i < 6; ++i) {
        deep += "/" + std::string(60, static_cast<char>('a' + i));
    }
    std::filesystem::create_directories(deep);
    // Makes sure that the path is long enough for the test to mean something, however short the
    // root is.
    ASSERT_GT(deep.size(), 300u);
    CurrentFolderGuard guard;
    std::filesystem::current_path(deep);
    // Compared with the system's own answer and not with deep: if the temporary folder is reached
    // through a symbolic link, the system reports the resolved path.
    EXPECT_EQ(U8(GetCurrentDir()), std::filesystem::current_path().string());
}

TEST(PlatformWrappers, ListFilesReturnsThePlatformsEntriesAndAppliesTheFilter) {
    TempTree tree;
    tree.File("b.dat", "12345");
    tree.File("A.txt", "1");
    tree.Folder("Sub");
    // Three empty entries to start with; if they were kept, the size check below would find eight
    // entries instead of five.
    std::vector<FileEntry> list(3); // emptied first
    ListFiles(W(tree / "*"), list);
    struct Expected {
        std::string name;
        uint64_t size;
        uint8_t directory;
    };
    // The order ignores case: "A.txt", "b.dat", "Sub". Sorting by character code would put "Sub"
    // before "b.dat", because capitals come first.
    const std::vector<Expected> expected = {
        {".", 0, 1}, {"..", 0, 1}, {"A.txt", 1, 0}, {"b.dat", 5, 0}, {"Sub", 0, 1}};
    // Has to stop the test on a difference, since the loop indexes list by the length of expected.
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(U8(list[i].name), expected[i].name);
        EXPECT_EQ(list[i].directory, expected[i].directory);
        // A folder's size is left out of the comparison; the zeros in the table are fillers.
        if (!expected[i].directory) {
            EXPECT_EQ(list[i].size, expected[i].size);
        }
    }

    class FilesOnly : public FileFilter {
    public:
        // True leaves the entry out of the list. "." and ".." are marked as folders too, so this
        // filter drops them along with "Sub" and two files remain.
        bool Exclude(const FileEntry& entry) const override { return entry.directory != 0; }
    };
    ListFiles(W(tree / "*"), list, FilesOnly());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(U8(list[0].name), "A.txt");
    EXPECT_EQ(U8(list[1].name), "b.dat");

    ListFiles(W(tree / "*.none"), list);
    EXPECT_TRUE(list.empty());
    // The call before has emptied the list. Without new entries the last check would pass even if
    // ListFiles returned early for a folder that is not there and left the list alone.
    list.resize(2);
    ListFiles(W(tree / "missing/*"), list);
    EXPECT_TRUE(list.empty());
}

TEST(PlatformWrappers, OpenFileWritesAndReadsThroughTheSystemsPaths) {
    TempTree tree;
    tree.Folder("Data");
    // The folder is found as "Data" although it is asked for as "data". The file does not exist
    // yet, so it is created with the name as given.
    platform::base::StdioFile out = OpenFile(W(tree.Root() + "\\data\\New.bin"), WideString(u"wb"));
    ASSERT_NE(out, nullptr);
    // The C standard promises just a non-negative value here; 1 is what glibc answers.
    EXPECT_EQ(std::fputs("abc", out.get()), 1);
    // Closing writes out the buffered text. It must come before the file is opened again below, or
    // the reader could find it empty.
    EXPECT_TRUE(platform::base::CloseStdioFile(out));
    EXPECT_TRUE(std::filesystem::exists(tree / "Data/New.bin"));

    platform::base::StdioFile in = OpenFile(W(tree / "DATA/new.BIN"), WideString(u"rb"));
    ASSERT_NE(in, nullptr);
    // Zero filled and larger than the content, so the three bytes read are followed by a zero and
    // can be compared as a string.
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in.get()), 3u);
    EXPECT_STREQ(buffer, "abc");

    EXPECT_EQ(OpenFile(W(tree / "Data/missing.bin"), WideString(u"rb")), nullptr);
}

// Increment and decrement return the new value, while the exchange returns the value from before
// the call. Its arguments are the target, the new value and the value to compare with.
TEST(PlatformWrappers, AtomicCountersReturnTheDocumentedValues) {
    volatile int32_t counter = 5;
    EXPECT_EQ(AtomicIncrement(&counter), 6);
    EXPECT_EQ(AtomicDecrement(&counter), 5);
    EXPECT_EQ(AtomicCompareExchange(&counter, 9, 4), 5); // no match: unchanged
    EXPECT_EQ(counter, 5);
    // The answer is 5 for the exchange that happens as well as for the one that does not; the
    // counter itself has to be read to tell them apart.
    EXPECT_EQ(AtomicCompareExchange(&counter, 9, 5), 5);
    EXPECT_EQ(counter, 9);
}

// Multiplying by 1000 first would overflow: 200 days are 1.728e16 ns, and 1.728e19 is past the
// 64-bit limit of about 9.22e18. Parts of a millisecond are dropped, so 1,999,999 ns give 1 and
// 999,999 ns give 0.
TEST(PlatformWrappers, MillisecondsFromLargeCounterValuesDoNotOverflow) {
    struct Case {
        int64_t count, frequency;
        uint64_t milliseconds;
    };
    // A nanosecond counter passes 2^63 / 1000 after 107 days of uptime.
    const Case cases[] = {
        {1500, 1000, 1500},
        {999'999, 1'000'000'000, 0},
        {1'000'000, 1'000'000'000, 1},
        {200LL * 86400 * 1'000'000'000, 1'000'000'000, 200ULL * 86400 * 1000},
        {INT64_MAX, 1'000'000'000, 9'223'372'036'854ULL},
        {3'579'545LL * 3600, 3'579'545, 3'600'000},
        {1'999'999, 1'000'000'000, 1},
        {86'400'000'999'999, 1'000'000'000, 86'400'000},
        {INT64_MAX, 1'000'000, 9'223'372'036'854'775ULL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os_detail::CounterToMilliseconds(c.count, c.frequency), c.milliseconds)
            << c.count << " / " << c.frequency;
    }
    const uint64_t first = GetMilliseconds();
    // Equal values are accepted because both calls can fall into the same millisecond.
    EXPECT_GE(GetMilliseconds(), first);
}

// The folder must come back with its final separator, as a file name is appended to it directly.
std::string BinFolder() {
    return platform::fs::FolderOf(platform::fs::ProcessFileName());
}

TEST(PlatformWrappers, LibrariesLoadByModuleNameFromTheCallersFolder) {
    // The loader tests' libraries sit next to this program: bin/libdyntest.so and
    // bin/plainmodule.so.
    HMODULE module = LoadDynamicLibrary(WideString(u"dyntest.dll"));
    ASSERT_NE(module, nullptr);
    // The cast has to repeat the exported function's exact signature; neither compiler nor loader
    // checks it. The pointer may be called only while the module is loaded.
    auto add = reinterpret_cast<int (*)(int, int)>(GetLibraryProc(module, "TestLibraryAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(GetLibraryProc(module, "NoSuchFunction"), nullptr);
    EXPECT_TRUE(FreeDynamicLibrary(module));
    EXPECT_FALSE(FreeDynamicLibrary(module)) << "the last reference is gone";

    // Here the name is found as plainmodule.so, in lower case and without the "lib" that dyntest
    // needed, so both spellings are tried.
    HMODULE plain = LoadDynamicLibrary(WideString(u"PlainModule.dll"));
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(FreeDynamicLibrary(plain));
    EXPECT_EQ(LoadDynamicLibrary(WideString(u"")), nullptr);
}

TEST(PlatformWrappers, LibrariesAreNeverLoadedThroughTheCurrentFolder) {
    TempTree tree;
    // The copy gets a name of its own, so that no library beside the program can answer for it and
    // only a search of the current folder would find it.
    std::filesystem::copy_file(BinFolder() + "libdyntest.so", tree / "libcwdonly.so");
    CurrentFolderGuard guard;
    std::filesystem::current_path(tree.Root());
    EXPECT_EQ(LoadDynamicLibrary(WideString(u"cwdonly.dll")), nullptr);
    // Named with its folder, the same file loads.
    HMODULE module = LoadDynamicLibrary(W(tree / "cwdonly.dll"));
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(FreeDynamicLibrary(module));
}

} // namespace
