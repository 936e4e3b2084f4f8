#include "kernel/locating/index/LocFileAccess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/PreloadJob.h"
#include "kernel/geoaccess/cache/SpeedupFile.h"
#include "kernel/locating/index/BufferedLocFile.h"
#include "kernel/locating/index/LocatingError.h"
#include "testing/TempTree.h"
#include "testing/writers/AddressIndexWriter.h"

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

namespace {

// The descriptors the process holds now.
size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Record i of file f of the pool tests: four bytes of f and i.
Bytes PoolRecord(uint32_t file, uint32_t record) {
    return {static_cast<uint8_t>(file), static_cast<uint8_t>(record), 0xA5,
            static_cast<uint8_t>(file ^ record)};
}

struct PoolLimit {
    size_t former;
    explicit PoolLimit(size_t limit) : former(SetLocFileReadStreamLimit(limit)) {}
    ~PoolLimit() { SetLocFileReadStreamLimit(former); }
    PoolLimit(const PoolLimit&) = delete;
    PoolLimit& operator=(const PoolLimit&) = delete;
};

} // namespace

// More plain index files open for reading than the pool may hold: the least recently read
// streams are closed and open again at their next read, where they stood, so every file reads
// its own records while the process holds no more descriptors than the limit.
TEST(LocFileAccess, ReadFilesShareABoundedPoolOfDescriptors) {
    constexpr uint32_t kFiles = 24;
    constexpr uint32_t kRecords = 16;
    constexpr size_t kLimit = 5;
    TempTree tree;
    for (uint32_t f = 0; f < kFiles; ++f) {
        Bytes data;
        for (uint32_t i = 0; i < kRecords; ++i) {
            const Bytes record = PoolRecord(f, i);
            data.insert(data.end(), record.begin(), record.end());
        }
        WriteBytesTo(tree / ("idx/File" + std::to_string(f) + ".idx"), RecordFile(4, data));
    }
    const PoolLimit limit(kLimit);
    const size_t before = OpenDescriptors();
    std::vector<std::unique_ptr<BufferedLocFile>> files;
    for (uint32_t f = 0; f < kFiles; ++f) {
        files.push_back(std::make_unique<BufferedLocFile>());
        // Buffers of one record: every record read reaches the file.
        ASSERT_EQ(
            files.back()->Open(tree / ("idx/File" + std::to_string(f) + ".idx"), 4, true, false, 0),
            0)
            << f;
    }
    EXPECT_LE(LocFileOpenReadStreams(), kLimit);
    EXPECT_LE(OpenDescriptors(), before + kLimit);
    for (uint32_t i = 0; i < kRecords; ++i) {
        // Forwards and backwards in turn, so that every read finds its stream closed.
        for (uint32_t n = 0; n < kFiles; ++n) {
            const uint32_t f = i % 2 == 0 ? n : kFiles - 1 - n;
            Bytes record(4, 0);
            ASSERT_EQ(files[f]->ReadRecord(record.data(), i), 0) << f << " " << i;
            EXPECT_EQ(record, PoolRecord(f, i)) << f << " " << i;
        }
    }
    EXPECT_LE(OpenDescriptors(), before + kLimit);
    files.clear();
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(LocFileOpenReadStreams(), 0U);
}

// No descriptor left: an open first closes the pool's idle streams and then succeeds; with
// none of the pool's to close it fails, and the reason names the file. The descriptors are
// used up by the test itself and given back before anything else runs.
TEST(LocFileAccess, AnOpenWithoutDescriptorsFreesThePoolsOrNamesTheFile) {
    TempTree tree;
    WriteBytesTo(tree / "idx/A.idx", RecordFile(4, PoolRecord(1, 0)));
    WriteBytesTo(tree / "idx/B.idx", RecordFile(4, PoolRecord(2, 0)));
    const std::string missing = tree / "idx/Missing.idx";
    const PoolLimit limit(64);
    BufferedLocFile a;
    BufferedLocFile b;
    ASSERT_EQ(a.Open(tree / "idx/A.idx", 4, true, true, 0), 0);
    // The same paths once with descriptors to spare: what they check on the way is checked now
    // (the sanitizer build's first check of an object's type needs a descriptor of its own, and
    // reports a sound object as damaged without one).
    ASSERT_EQ(b.Open(missing, 4, true, true, 0), locerr::FileMissing);
    EXPECT_NE(LocFileLastOpenError().find("Missing.idx: cannot be opened: "), std::string::npos)
        << LocFileLastOpenError();
    {
        BufferedLocFile spare;
        ASSERT_EQ(spare.Open(tree / "idx/B.idx", 4, true, true, 0), 0);
        Bytes record(4, 0);
        ASSERT_EQ(spare.ReadRecord(record.data(), 0), 0);
    }
    // A low soft limit keeps the using up short; the hard limit stays, so it is restored after.
    rlimit limits{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limits), 0);
    const rlimit former = limits;
    limits.rlim_cur = std::min<rlim_t>(limits.rlim_cur, OpenDescriptors() + 32);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limits), 0);
    std::vector<int> held;
    auto exhaust = [&] {
        for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
            held.push_back(fd);
        }
    };
    auto giveBack = [&] {
        for (const int fd : held) {
            ::close(fd);
        }
        held.clear();
    };
    exhaust();
    const int32_t withPool = b.Open(tree / "idx/B.idx", 4, true, true, 0);
    const bool aClosed = LocFileOpenReadStreams() == 1;
    Bytes bRecord(4, 0);
    const int32_t bRead = b.ReadRecord(bRecord.data(), 0);
    // B's descriptor goes as well: the pool holds none now.
    b.Close();
    exhaust();
    BufferedLocFile c;
    const int32_t withoutPool = c.Open(tree / "idx/A.idx", 4, true, true, 0);
    const std::string reason = LocFileLastOpenError();
    giveBack();
    ::setrlimit(RLIMIT_NOFILE, &former);
    EXPECT_EQ(withPool, 0);
    EXPECT_TRUE(aClosed) << "A's stream made room for B's";
    EXPECT_EQ(bRead, 0);
    EXPECT_EQ(bRecord, PoolRecord(2, 0));
    EXPECT_EQ(withoutPool, locerr::FileMissing);
    EXPECT_EQ(reason, (tree / "idx/A.idx") + ": cannot be opened: too many open files");
    // A, its stream closed for B, reads again once descriptors are back.
    Bytes record(4, 0);
    ASSERT_EQ(a.ReadRecord(record.data(), 0), 0);
    EXPECT_EQ(record, PoolRecord(1, 0));
}
