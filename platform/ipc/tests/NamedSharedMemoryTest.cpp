#include "platform/ipc/NamedSharedMemory.h"

#include "platform/base/FileDescriptor.h"
#include "platform/ipc/SharedWord.h"
#include "platform/ipc/tests/IpcTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

namespace {

using ipctest::BlockName;
using ipctest::UniqueName;
using platform::ipc::NamedSharedMemory;
using platform::ipc::SharedWord;

// The object behind a block name, opened the way another program built on the system's shared
// memory calls would.
struct stat StatOfObject(const std::string& name) {
    struct stat info {};
    const platform::base::FileDescriptor fd(::shm_open(("/" + name).c_str(), O_RDONLY, 0));
    EXPECT_TRUE(fd.Valid()) << name;
    EXPECT_EQ(::fstat(fd.Get(), &info), 0);
    return info;
}

int32_t WordAt(const NamedSharedMemory& block, size_t offset) {
    const auto word = SharedWord::At(block.Bytes(), offset);
    EXPECT_TRUE(word.has_value());
    return word ? word->Load() : -1;
}

void SetWord(const NamedSharedMemory& block, size_t offset, int32_t value) {
    const auto word = SharedWord::At(block.Bytes(), offset);
    ASSERT_TRUE(word.has_value());
    word->Store(value);
}

TEST(NamedSharedMemory, CreatesZeroFilledOwnerOnlyBlocks) {
    for (const size_t size : {size_t{16}, size_t{10000}}) {
        SCOPED_TRACE(size);
        const BlockName name(UniqueName("zero"));
        NamedSharedMemory block;
        ASSERT_TRUE(block.CreateOnly(*name, size)) << block.Error();
        ASSERT_TRUE(block.Mapped());
        EXPECT_EQ(block.Size(), size);
        EXPECT_EQ(block.Name(), *name);
        EXPECT_TRUE(std::all_of(block.Data(), block.Data() + size,
                                [](std::byte b) { return b == std::byte{0}; }));
        const struct stat info = StatOfObject(*name);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(static_cast<size_t>(info.st_size), size);
    }
}

TEST(NamedSharedMemory, SecondOpenMapsTheSameBytes) {
    const BlockName name(UniqueName("same"));
    NamedSharedMemory creator;
    NamedSharedMemory opener;
    ASSERT_TRUE(creator.CreateOnly(*name, 10000));
    ASSERT_TRUE(opener.Open(*name)) << opener.Error();
    EXPECT_EQ(opener.Size(), 10000u);
    SetWord(creator, 9996, 77);
    EXPECT_EQ(WordAt(opener, 9996), 77);
}

TEST(NamedSharedMemory, CreateOnlyFailsWhileTheNameLivesAndSucceedsAfterItIsRemoved) {
    const BlockName name(UniqueName("twice"));
    NamedSharedMemory first;
    ASSERT_TRUE(first.CreateOnly(*name, 16));
    SetWord(first, 0, 41);

    NamedSharedMemory second;
    EXPECT_FALSE(second.CreateOnly(*name, 16));
    EXPECT_EQ(second.Error(), EEXIST);
    EXPECT_FALSE(second.Mapped());
    EXPECT_EQ(WordAt(first, 0), 41) << "the failed create must leave the living block alone";

    ASSERT_TRUE(NamedSharedMemory::Remove(*name));
    EXPECT_FALSE(NamedSharedMemory::Remove(*name)) << "a missing name";
    // A mapping outlives the name, as for every process that still holds the block.
    EXPECT_EQ(WordAt(first, 0), 41);

    ASSERT_TRUE(second.CreateOnly(*name, 16)) << second.Error();
    EXPECT_EQ(WordAt(second, 0), 0) << "a new block, not the removed one";
}

// A mapping kept from one use to the next stands for its name only while the name names the
// block mapped, unchanged: the block made anew under the name (of the same size, as a writer
// that replaces its block makes it), a resized block or a removed name each end that, for the
// creator's mapping and for an opener's alike.
TEST(NamedSharedMemory, AKeptMappingIsStillNamedOnlyWhileTheNameNamesItsBlock) {
    enum class Change { None, Replaced, Resized, Removed, ReplacedByALink };
    const struct {
        Change change;
        bool stillNamed;
    } cases[] = {{Change::None, true},
                 {Change::Replaced, false},
                 {Change::Resized, false},
                 {Change::Removed, false},
                 {Change::ReplacedByALink, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.change));
        const BlockName name(UniqueName("kept"));
        NamedSharedMemory creator;
        NamedSharedMemory opener;
        ASSERT_TRUE(creator.CreateOnly(*name, 4096));
        ASSERT_TRUE(opener.Open(*name));
        NamedSharedMemory replacement;
        const std::string path = "/dev/shm/" + *name;
        const BlockName other(UniqueName("other"));
        switch (c.change) {
        case Change::None:
            break;
        case Change::Replaced:
            ASSERT_TRUE(NamedSharedMemory::Remove(*name));
            ASSERT_TRUE(replacement.CreateOnly(*name, 4096));
            break;
        case Change::Resized: {
            const platform::base::FileDescriptor fd(::shm_open(("/" + *name).c_str(), O_RDWR, 0));
            ASSERT_TRUE(fd.Valid());
            ASSERT_EQ(::ftruncate(fd.Get(), 8192), 0);
            break;
        }
        case Change::Removed:
            ASSERT_TRUE(NamedSharedMemory::Remove(*name));
            break;
        case Change::ReplacedByALink:
            // A link at the name to the very block mapped is not that block's name.
            ASSERT_EQ(::rename(path.c_str(), ("/dev/shm/" + *other).c_str()), 0);
            ASSERT_EQ(::symlink(("/dev/shm/" + *other).c_str(), path.c_str()), 0);
            break;
        }
        EXPECT_EQ(creator.StillNamed(), c.stillNamed);
        EXPECT_EQ(opener.StillNamed(), c.stillNamed);
        EXPECT_EQ(creator.Error(), 0);
        if (c.change == Change::ReplacedByALink) {
            ::unlink(path.c_str());
        }
    }
    NamedSharedMemory none;
    EXPECT_FALSE(none.StillNamed()) << "nothing mapped";
    const BlockName name(UniqueName("closed"));
    ASSERT_TRUE(none.CreateOnly(*name, 16));
    none.Close();
    EXPECT_FALSE(none.StillNamed()) << "a closed mapping";
}

TEST(NamedSharedMemory, OpeningAMissingNameFails) {
    NamedSharedMemory block;
    EXPECT_FALSE(block.Open(UniqueName("missing")));
    EXPECT_EQ(block.Error(), ENOENT);
    EXPECT_FALSE(block.Mapped());
    EXPECT_EQ(block.Data(), nullptr);
}

TEST(NamedSharedMemory, RefusesNamesThatAreNotOnePathElement) {
    const std::string base = UniqueName("bad");
    const BlockName guard(base);
    const std::string cases[] = {"", "a/b", "/" + base, base + "/", ".", "..",
                                 // Would reach the system as `base` if the NUL were not seen.
                                 base + std::string(1, '\0') + "tail"};
    for (const std::string& name : cases) {
        SCOPED_TRACE(testing::PrintToString(name));
        NamedSharedMemory block;
        EXPECT_FALSE(NamedSharedMemory::ValidName(name));
        EXPECT_FALSE(block.CreateOnly(name, 16));
        EXPECT_EQ(block.Error(), EINVAL);
        EXPECT_FALSE(block.Open(name));
        EXPECT_EQ(block.Error(), EINVAL);
        EXPECT_FALSE(NamedSharedMemory::Remove(name));
    }
    NamedSharedMemory block;
    EXPECT_FALSE(block.Open(base)) << "no block may have been made under the cut name";
}

TEST(NamedSharedMemory, SizesTheSystemRefusesAreFailuresThatLeaveNoBlock) {
    const BlockName name(UniqueName("size"));
    const size_t sizes[] = {0, size_t{1} << 60, SIZE_MAX};
    for (const size_t size : sizes) {
        SCOPED_TRACE(size);
        NamedSharedMemory block;
        EXPECT_FALSE(block.CreateOnly(*name, size));
        EXPECT_NE(block.Error(), 0);
        EXPECT_FALSE(block.Mapped());
        NamedSharedMemory probe;
        EXPECT_FALSE(probe.Open(*name));
        EXPECT_EQ(probe.Error(), ENOENT);
    }
}

TEST(NamedSharedMemoryWithPeer, PeerSeesTheTestsWordAndTheTestSeesThePeers) {
    const BlockName name(UniqueName("peer"));
    NamedSharedMemory block;
    ASSERT_TRUE(block.CreateOnly(*name, 16));
    SetWord(block, 0, 1234);

    ipctest::PeerRun peer;
    ASSERT_TRUE(peer.Start("open " + *name + " load 0 store 4 5678"));
    EXPECT_TRUE(peer.WaitForLine("load 0 1234"));
    EXPECT_TRUE(peer.WaitForLine("store 4 5678"));
    EXPECT_EQ(peer.ExitCode(), 0);
    EXPECT_EQ(WordAt(block, 4), 5678);
}

} // namespace
