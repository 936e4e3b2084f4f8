#include "kernel/locating/index/LocFileAccess.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kernel/geoaccess/FileCache.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/PreloadJob.h"
#include "kernel/geoaccess/SpeedupFile.h"
#include "kernel/locating/index/BufferedLocFile.h"
#include "kernel/locating/index/LocatingError.h"
#include "testing/AddressIndexWriter.h"
#include "testing/TempTree.h"

using namespace addressindex;

namespace {

Bytes RecordFile(uint32_t recordLength, const Bytes& data) {
    LocFileLayout layout;
    layout.recordLength = recordLength;
    layout.data = data;
    return LocFileBytes(layout);
}

// Reads record 1 of a 4-byte record file.
int32_t ReadSecond(const std::string& path, Bytes& out) {
    BufferedLocFile file;
    if (const int32_t result = file.Open(path, 1024, true, false, 0); result != 0) {
        return result;
    }
    out.assign(4, 0);
    return file.ReadRecord(out.data(), 1);
}

} // namespace

TEST(LocFileAccess, ContainerPathTakesTheFolderNameWhicheverSeparatorEndsIt) {
    EXPECT_EQ(ContainerPathOf("m/loc/City.idx"), "m/loc/loc.blk");
    EXPECT_EQ(ContainerPathOf("C:\\maps\\X\\loc\\City.idx"), "C:\\maps\\X\\loc/loc.blk");
    EXPECT_EQ(ContainerPathOf("m/loc.v2\\City.idx"), "m/loc.v2/loc.blk");
    EXPECT_EQ(ContainerPathOf("City.idx"), "");
}

TEST(LocFileAccess, IndexFileOpensFromItsFoldersContainerWithoutRegardToCase) {
    TempTree tree;
    WriteBytesTo(tree / "m/loc/loc.blk",
                 BlockContainerBytes({{"other.idx", RecordFile(4, Bytes(8, 0xEE))},
                                      {"city.IDX", RecordFile(4, {0, 0, 0, 0, 1, 2, 3, 4})}}));
    Bytes second;
    ASSERT_EQ(ReadSecond(tree / "m/loc/City.idx", second), 0);
    EXPECT_EQ(second, (Bytes{1, 2, 3, 4}));
    // A member the directory lacks is an empty member.
    EXPECT_EQ(ReadSecond(tree / "m/loc/Street.idx", second), locerr::FileOpen);
    ReleaseUnusedContainers();
}

TEST(LocFileAccess, FolderWithoutContainerReadsPlainFilesWhileOthersKeepTheirs) {
    TempTree tree;
    WriteBytesTo(tree / "plain/City.idx", RecordFile(4, {0, 0, 0, 0, 5, 5, 5, 5}));
    WriteBytesTo(tree / "packed/packed.blk",
                 BlockContainerBytes({{"City.idx", RecordFile(4, {0, 0, 0, 0, 7, 7, 7, 7})}}));
    Bytes second;
    ASSERT_EQ(ReadSecond(tree / "plain/City.idx", second), 0);
    EXPECT_EQ(second, (Bytes{5, 5, 5, 5}));
    // The first folder's missing container does not send this one to plain files.
    ASSERT_EQ(ReadSecond(tree / "packed/City.idx", second), 0);
    EXPECT_EQ(second, (Bytes{7, 7, 7, 7}));
    ReleaseUnusedContainers();
}

TEST(LocFileAccess, ContainersAreKeyedByTheFileTheyResolveTo) {
    TempTree tree;
    WriteBytesTo(tree / "m/loc/loc.blk",
                 BlockContainerBytes({{"City.idx", RecordFile(4, {0, 0, 0, 0, 1, 1, 1, 1})}}));
    WriteBytesTo(tree / "m/LOC/LOC.blk",
                 BlockContainerBytes({{"City.idx", RecordFile(4, {0, 0, 0, 0, 2, 2, 2, 2})}}));
    Bytes lower;
    Bytes upper;
    ASSERT_EQ(ReadSecond(tree / "m/loc/City.idx", lower), 0);
    ASSERT_EQ(ReadSecond(tree / "m/LOC/City.idx", upper), 0);
    EXPECT_EQ(lower, (Bytes{1, 1, 1, 1}));
    EXPECT_EQ(upper, (Bytes{2, 2, 2, 2}));
    // Two spellings of one file are one container.
    EXPECT_EQ(OpenBlockContainer(tree / "m/loc/loc.blk"),
              OpenBlockContainer(tree / "M/loc/LOC.Blk"));
    EXPECT_NE(OpenBlockContainer(tree / "m/loc/loc.blk"),
              OpenBlockContainer(tree / "m/LOC/LOC.blk"));
    ReleaseUnusedContainers();
}

TEST(LocFileAccess, DamagedDirectoriesGiveNoEntries) {
    const Bytes good = BlockContainerBytes({{"a.idx", Bytes(40, 1)}});
    ASSERT_EQ(DecodeContainerDirectory(good.data(), good.size()).size(), 1u);
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    } cases[] = {{"header length 0", 6, 0},
                 {"directory length 0", 8, 0},
                 {"directory length 41", 8, 41},
                 {"kind", 3, 'r'},
                 {"directory past the end", 9, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = good;
        bytes[c.at] = c.value;
        EXPECT_TRUE(DecodeContainerDirectory(bytes.data(), bytes.size()).empty());
    }
    EXPECT_TRUE(DecodeContainerDirectory(good.data(), 57).empty());
}

TEST(LocFileAccess, MemberRangesAreCheckedAgainstTheContainer) {
    TempTree tree;
    Bytes container = BlockContainerBytes({{"a.idx", RecordFile(4, Bytes(8, 3))}});
    container[34 + 24 + 36] = 0xFF; // member length far past the container's end
    WriteBytesTo(tree / "c/c.blk", container);
    auto opened = OpenBlockContainer(tree / "c/c.blk");
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(opened->OpenMember("a.idx").IsOpen());
    ReleaseUnusedContainers();
}

TEST(LocFileAccess, MemberReadsAndSeeksStayInsideTheMember) {
    TempTree tree;
    WriteBytesTo(tree / "c/c.blk",
                 BlockContainerBytes({{"m.bin", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}}));
    auto opened = OpenBlockContainer(tree / "c/c.blk");
    ASSERT_NE(opened, nullptr);
    BlockContainerMember member = opened->OpenMember("M.BIN");
    ASSERT_TRUE(member.IsOpen());
    ASSERT_EQ(member.Seek(10), 0);
    uint8_t out[5] = {};
    EXPECT_EQ(member.Read(nullptr, out, 5), 2u);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 11);
    EXPECT_NE(member.Seek(12), 0);
    EXPECT_EQ(member.Read(nullptr, out, 5), 0u);
    ReleaseUnusedContainers();
}

TEST(LocFileAccess, ContainerMembersAreNeverWritten) {
    TempTree tree;
    WriteBytesTo(tree / "c/c.blk", BlockContainerBytes({{"a.lan", RecordFile(6, Bytes(6, 0))}}));
    BufferedLocFile create;
    EXPECT_EQ(create.Create(tree / "c/a.lan", false, 6, 1024), 0); // creates are plain files
    create.Close();
    std::filesystem::remove(tree / "c/a.lan");
    BufferedLocFile file;
    ASSERT_EQ(file.Open(tree / "c/a.lan", 1024, false, false, 0), 0);
    EXPECT_TRUE(file.IsMember());
    const uint8_t record[6] = {1};
    uint32_t index = 0;
    ASSERT_EQ(file.AppendRecord(record, index), 0);
    EXPECT_EQ(file.Flush(), locerr::FileWrite);
    EXPECT_EQ(file.Close(), locerr::FileWrite);
    ReleaseUnusedContainers();
}

// A member marks its whole range of the container for the read-ahead and hands ranges of its
// own bytes, as container bytes, to a recording speedup index.
TEST(LocFileAccess, MembersMarkAndCollectTheirRangesOfTheContainer) {
    TempTree tree;
    const Bytes bytes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    WriteBytesTo(tree / "c/c.blk",
                 BlockContainerBytes({{"a.bin", Bytes(40000, 7)}, {"m.bin", bytes}}));
    auto opened = OpenBlockContainer(tree / "c/c.blk");
    ASSERT_NE(opened, nullptr);
    const BlockContainerMember member = opened->OpenMember("m.bin");
    ASSERT_TRUE(member.IsOpen());
    FileCache* cache = member.GetFileRef()->Cache();

    CPreloadJob usage(cache);
    EXPECT_EQ(member.MarkUsage(usage), 0);
    ASSERT_EQ(usage.GetRangeCount(), 1);
    const OffsetRange& range = usage.GetRange(0);
    EXPECT_EQ(range.fileId, member.GetFileRef()->Slot());
    // The member lies behind 40000 bytes of the first one: in the second 32 KB block only.
    EXPECT_EQ(range.origin - CPreloadJob::kBlockSize, 32768);
    ASSERT_EQ(range.blocks, 1u);
    EXPECT_EQ(range.flags[0], 1);
    EXPECT_EQ(BlockContainerMember().MarkUsage(usage), 0); // an empty member marks nothing
    EXPECT_EQ(usage.GetRangeCount(), 1);
    FileCache other;
    CPreloadJob elsewhere(&other);
    EXPECT_EQ(member.MarkUsage(elsewhere), geoerr::Unknown);
    EXPECT_EQ(elsewhere.GetRangeCount(), 0);

    SpeedupIndex recorder;
    const std::string base = std::filesystem::canonical(tree.Root()).string() + "/";
    recorder.SetBasePath(WideString::FromUtf8(base.c_str()).CStr());
    struct Case {
        uint32_t start;
        uint32_t length;
        int32_t result;
    } cases[] = {{2, 4, 0}, {0, 12, 0}, {0, 0, 0}, {10, 5, locerr::BadBufferIndex}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.length);
        EXPECT_EQ(member.CollectRange(c.start, c.length, recorder), c.result);
    }
    ASSERT_EQ(recorder.Entries().size(), 1u);
    const SpeedupEntry& entry = recorder.Entries()[0];
    EXPECT_EQ(Utf8String(entry.RelativePath()).CStr(), std::string("c/c.blk"));
    ASSERT_EQ(entry.Blocks().size(), 2u);
    const SpeedupBlock& block = entry.Blocks()[0];
    EXPECT_EQ(block.offset, member.Offset() + 2);
    EXPECT_EQ(block.length, 4u);
    for (uint32_t i = 0; i < block.length; ++i) {
        EXPECT_EQ(recorder.Data()[block.dataOffset + i], bytes[2 + i]);
    }
    EXPECT_EQ(entry.Blocks()[1].offset, member.Offset());
    EXPECT_EQ(entry.Blocks()[1].length, 12u);
    ReleaseUnusedContainers();
}
