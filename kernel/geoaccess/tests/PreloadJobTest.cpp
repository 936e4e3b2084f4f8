/*
 * Checks that a preload job reads the right blocks of a file and that a block of region types is
 * loaded only when its entries fill it exactly. A job collects ranges, has bytes in them marked
 * and then, on Execute(), answers how many 32 KB blocks it read. The expected counts follow from
 * where the marked bytes fall on that grid.
 */
#include "kernel/geoaccess/cache/PreloadJob.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/gcd/RegionTypes.h"
#include "testing/CacheTestSupport.h"
#include "testing/doubles/FileCacheSeam.h"
#include "testing/writers/KxArchiveWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(PreloadJob, ReadsOneByteOfEachMarkedBlockWithinItsLimit) {
    TempTree tree;
    tree.File("map.lv1", PatternBytes(100000));
    auto cache = std::make_unique<FileCache>(Wide(tree / "none.ini"));
    ASSERT_TRUE(FileCacheSeam::SetPageSizeExp(*cache, 12));
    const int32_t file = cache->OpenFile(Wide(tree / "map.lv1"), true);
    CPreloadJob job(cache.get());
    const int32_t range = job.AddRange(file, 0, 65536);
    ASSERT_EQ(range, 0);
    EXPECT_EQ(job.AddRange(file, 0, 65536), 0) << "an equal range is shared";
    EXPECT_EQ(job.Execute(0), 0) << "nothing marked yet";
    EXPECT_EQ(job.MarkRange(range, 0, 65536), 0);
    // The limit counts in KB. The 65536 marked bytes are two blocks of 32 KB, so 32 is too little
    // and 64 is just enough; 0 sets no limit.
    EXPECT_EQ(job.Execute(32), geoerr::LimitReached);
    EXPECT_EQ(job.Execute(64), 2);
    EXPECT_EQ(job.Execute(0), 2);
    // Reading must not leave pages locked in the cache.
    EXPECT_EQ(cache->GetStatistic(FileCache::kStatLockedSlots), 0);
    // Marks must stay inside an existing range: 65537 is one byte past this one, and there is no
    // range 5. Likewise a new range may be neither empty nor longer than the file's 100000 bytes.
    EXPECT_EQ(job.MarkRange(range, 0, 65537), geoerr::Unknown);
    EXPECT_EQ(job.MarkRange(5, 0, 10), geoerr::Unknown);
    EXPECT_EQ(job.AddRange(file, 10, 10), -1);
    EXPECT_EQ(job.AddRange(file, 0, 100001), -1);
    EXPECT_EQ(job.AddAndMark(file, 70000, 70001), 0);
    // Byte 70000 lies in the third block (65536 to 98303), which comes on top of the two marked
    // before.
    EXPECT_EQ(job.Execute(0), 3);
    job.Clear();
    EXPECT_EQ(job.GetRangeCount(), 0);
    EXPECT_EQ(job.Execute(0), 0);
    // A range that starts inside a block is laid on the file's grid: both blocks it touches
    // are read.
    EXPECT_EQ(job.AddAndMark(file, 30000, 40000), 0);
    EXPECT_EQ(job.Execute(0), 2);
}

// An archive member rarely starts on the archive's 32 KB grid: its first block then begins
// before the member, and is preloaded through the member's first byte.
TEST(PreloadJob, MemberBlockThatStartsBeforeTheMemberIsRead) {
    TempTree tree;
    const std::vector<uint8_t> archive =
        fixtures::BuildKxArchive({{"map.lv1", PatternBytes(100000)}});
    tree.File("maps.kx", std::string(archive.begin(), archive.end()));
    auto cache = std::make_unique<FileCache>(Wide(tree / "none.ini"));
    ASSERT_TRUE(FileCacheSeam::SetPageSizeExp(*cache, 12));
    const int32_t file = cache->OpenFile(Wide(tree / "maps/map.lv1"), true);
    ASSERT_GE(file, 0);
    // If the member did start on the grid, its 65536 bytes would fill two blocks exactly and the
    // case would not be tested.
    ASSERT_NE(cache->GetMemberBlockOffset(file), 0);
    CPreloadJob job(cache.get());
    ASSERT_EQ(job.AddAndMark(file, 0, 65536), 0);
    ASSERT_EQ(job.GetRange(0).blocks, 3U) << "bytes 0 .. 65535 touch three grid blocks";
    EXPECT_EQ(job.Execute(0), 3);
    EXPECT_EQ(cache->GetStatistic(FileCache::kStatLockedSlots), 0);
}

TEST(RegionTypeInformation, LoadsBlocksThatHoldExactlyTheirEntries) {
    struct Case {
        const char* what;
        std::string block;
        int32_t result;
    };
    // One entry is a type byte, a name and a zero byte. The lengths are given where a zero byte
    // would otherwise end the text early.
    const std::string two = std::string("\x01", 1) + "Land" + std::string(1, '\0') + "\x02" +
                            "Kreis" + std::string(1, '\0');
    // The first two bytes are a value that is kept, low byte first, and the third is the number of
    // entries. Too few entries for that number and bytes left over after it are both refused.
    // "abc" is added separately because its letters would be read as further digits of \x05.
    const Case cases[] = {
        {"two of two", std::string("\x34\x12\x02", 3) + two, 0},
        {"two of three", std::string("\x34\x12\x03", 3) + two, geoerr::BadTileData},
        {"four of three", std::string("\x34\x12\x03", 3) + two + two, geoerr::BadTileData},
        {"name without its end", std::string("\x34\x12\x01\x05", 4) + "abc", geoerr::BadTileData},
        {"empty", std::string("\x34\x12\x00", 3), 0},
        {"too short", std::string("\x34", 1), geoerr::BadTileData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegionTypeInformation info;
        const auto* begin = reinterpret_cast<const std::byte*>(c.block.data());
        EXPECT_EQ(info.Load(begin, begin + c.block.size()), c.result);
    }
    RegionTypeInformation info;
    const std::string block = std::string("\x34\x12\x02", 3) + two;
    const auto* begin = reinterpret_cast<const std::byte*>(block.data());
    ASSERT_EQ(info.Load(begin, begin + block.size()), 0);
    EXPECT_EQ(info.GetKeptValue(), 0x1234);
    ASSERT_EQ(info.GetCount(), 2);
    EXPECT_EQ(info.GetRecord(1).type, 2);
    EXPECT_STREQ(info.GetRecord(1).name, "Kreis");

    // A name longer than 256 bytes keeps its first 256; the next entry follows the whole name.
    const std::string longBlock = std::string("\x00\x00\x02\x07", 4) + std::string(300, 'n') +
                                  std::string(1, '\0') + "\x08" + "Ort" + std::string(1, '\0');
    begin = reinterpret_cast<const std::byte*>(longBlock.data());
    // Loads into the object that already holds two records; the count of 2 afterwards shows that a
    // load replaces the old ones.
    ASSERT_EQ(info.Load(begin, begin + longBlock.size()), 0);
    ASSERT_EQ(info.GetCount(), 2);
    EXPECT_EQ(std::string(info.GetRecord(0).name), std::string(256, 'n'));
    EXPECT_EQ(info.GetRecord(1).type, 8);
    EXPECT_STREQ(info.GetRecord(1).name, "Ort");
}

} // namespace
