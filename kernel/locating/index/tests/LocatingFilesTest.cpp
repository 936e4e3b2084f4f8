// The data access manager that the index reads through and the cache of open block containers
// read through that manager's file cache: a manager that goes (released by the host, shut down,
// or deleted at the end of the process) leaves no container behind that reads through it.

#include "kernel/locating/index/LocatingFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/index/BufferedLocFile.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "testing/TempTree.h"
#include "testing/writers/AddressIndexWriter.h"

using namespace addressindex;

namespace {

// A folder whose container holds City.idx, a file of 4-byte records whose record 1 is marker.
void WritePackedFolder(const std::string& folder, uint8_t marker) {
    LocFileLayout layout;
    layout.recordLength = 4;
    layout.data = {0, 0, 0, 0, marker, marker, marker, marker};
    const std::string name = std::filesystem::path(folder).filename().string();
    WriteBytesTo(folder + "/" + name + ".blk",
                 BlockContainerBytes({{"City.idx", LocFileBytes(layout)}}));
}

// Record 1 of the open file, or an empty record when it cannot be read.
Bytes SecondRecord(BufferedLocFile& file) {
    Bytes out(4, 0);
    return file.ReadRecord(out.data(), 1) == 0 ? out : Bytes{};
}

WideString Wide(const std::string& path) {
    return WideString::FromUtf8(path.c_str());
}

} // namespace

// A manager is let go while the index still holds a container read through it, and another one
// takes its place: a file opened before reads on through the container it opened, and the next
// open is read through the manager bound now. Released by the host, the first manager may then
// go; shut down, the library's own is deleted at once.
TEST(LocatingFiles, AManagerLetGoLeavesNoContainerForLaterOpens) {
    TempTree tree;
    WritePackedFolder(tree / "loc", 7);
    const std::string index = tree / "loc/City.idx";
    const std::string container = tree / "loc/loc.blk";
    struct Case {
        const char* name;
        bool host;
    } cases[] = {{"the host's manager released and another bound", true},
                 {"the library's own manager shut down and made again", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShutdownLocatingFiles();
        CDataAccessManager_Impl first{Wide(tree / "first.ini")};
        CDataAccessManager_Impl second{Wide(tree / "second.ini")};
        if (c.host) {
            ASSERT_TRUE(SetDataAccessManager(&first));
        }
        FileCache* const before = GetLocatingFileCache();
        BufferedLocFile open;
        ASSERT_EQ(open.Open(index, 1024, true, false, 0), 0);
        ASSERT_TRUE(open.IsMember());
        ASSERT_EQ(OpenBlockContainer(container)->File()->Cache(), before);

        if (c.host) {
            ASSERT_TRUE(SetDataAccessManager(nullptr));
            ASSERT_TRUE(SetDataAccessManager(&second));
        } else {
            // The open file belongs to no list, so it must not read on once the manager is
            // deleted: it is closed first, as the lists' databases are.
            open.Close();
            ShutdownLocatingFiles();
        }
        FileCache* const now = GetLocatingFileCache();
        if (c.host) {
            ASSERT_EQ(now, second.GetFileCache());
            EXPECT_EQ(SecondRecord(open), (Bytes{7, 7, 7, 7})) << "the file opened before";
            open.Close();
        }
        ASSERT_NE(OpenBlockContainer(container), nullptr);
        EXPECT_EQ(OpenBlockContainer(container)->File()->Cache(), now);
        BufferedLocFile later;
        ASSERT_EQ(later.Open(index, 1024, true, false, 0), 0);
        EXPECT_EQ(SecondRecord(later), (Bytes{7, 7, 7, 7}));
        later.Close();
        ShutdownLocatingFiles();
    }
}

// The process ends while the container cache still holds a container read through the manager
// the library made, whichever of the two the process used first: the manager's end must leave
// the cache nothing to close on it (the sanitizer build ends the child on a read of the freed
// manager). The child makes its own folder and removes it itself, since exit runs no
// destructor of the statement's objects.
TEST(LocatingFilesDeathTest, TheProcessEndsCleanlyWithAContainerOfTheLibrarysManagerCached) {
    // A fresh process, whose static objects are made in the order the statement uses them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool containersFirst : {true, false}) {
        SCOPED_TRACE(containersFirst ? "the container cache used first" : "the manager used first");
        EXPECT_EXIT(
            {
                TempTree tree;
                WritePackedFolder(tree / "first", 1);
                WritePackedFolder(tree / "second", 2);
                if (containersFirst && OpenBlockContainer(tree / "first/first.blk") == nullptr) {
                    std::_Exit(2);
                }
                FileCache* const cache = GetLocatingFileCache();
                std::shared_ptr<BlockContainer> held =
                    OpenBlockContainer(tree / "second/second.blk");
                if (held == nullptr || held->File()->Cache() != cache) {
                    std::_Exit(3);
                }
                held.reset(); // now only the container cache holds it
                std::filesystem::remove_all(tree.Root());
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
}
