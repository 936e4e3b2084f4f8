/*
 * Runs six threads at once over one shared tile set, first a routing tile set and then a paged
 * tile directory, and checks that what they read matches the generated input. Each test writes a
 * section file through the cache, opens it, and lets the workers bracket their reads with Access
 * and Unaccess. Workers report mismatches through an atomic counter that the main thread examines
 * after joining them. At the end the access count and the number of locked cache slots must both
 * be back at zero.
 */
#include "common/module/ModuleGlobals.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/tiles/TileSet2.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/doubles/FileCacheSeam.h"
#include "testing/writers/RtgFileWriter.h"
#include "testing/writers/TileDirectoryWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 6;

// Packs a row and a column, both counted from 1, into the high and low 16 bits, with 40 tiles to a
// row: i = 41 gives row 2, column 2, so 0x20002. The result rises strictly with i, so numbers are
// distinct and the tiles are laid out in ascending order.
uint32_t TileNumber(uint32_t i) {
    return (i / 40 + 1) << 16 | (i % 40 + 1);
}

std::unique_ptr<FileCache> SharedCache(const TempTree& tree) {
    PlatformContext::Set(1);
    auto cache = std::make_unique<FileCache>(Wide(tree / "none.ini"));
    // The small page size, 2^12 or 4096 bytes, spreads the test data over many pages. It is set
    // before the cache touches a file.
    FileCacheSeam::SetPageSizeExp(*cache, 12);
    return cache;
}

// Readers that take and give back the routing tile set while others read its pages.
TEST(RtgTileSetThreads, ReadersShareTheAccessedSet) {
    TempTree tree;
    auto cache = SharedCache(tree);
    constexpr uint32_t kTiles = 1200;
    fixtures::RtgFileLayout layout;
    layout.categories = 2;
    layout.spareBytes = 1;
    layout.descSpareBytes = 3;
    for (uint32_t i = 0; i < kTiles; ++i) {
        // Each field follows from i, so a worker can recompute what it should read without shared
        // expected data. Tile 5 gets the text "rrr", link 25 and a two-character description.
        layout.tiles.push_back({TileNumber(i), i % 2, std::string(1 + i % 3, 'r'),
                                static_cast<int32_t>(i * 5), std::string(1 + i % 2, 'd')});
    }
    std::map<int32_t, Bytes> sections;
    for (auto& [id, bytes] : fixtures::BuildRtgSections(layout)) {
        sections[id] = bytes;
    }
    ASSERT_TRUE(WriteSectionFile(*cache, Wide(tree / "net.rtg"), sections));
    CRtgDataAccess access(true, cache.get());
    ASSERT_EQ(access.Initialize(Wide(tree / "net.rtg")), 0);
    RtgTileSet& set = access.TileSet();
    const int32_t descData = access.Frame().GetSectionOffset(CRtgDataAccess::sidDescData);

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 8; ++round) {
                // A failed Access skips the Unaccess below, which keeps the two calls paired. With
                // no outer Access held, the count may drop to zero and rise again while the test
                // runs.
                if (set.Access() != 0) {
                    ++wrong;
                    continue;
                }
                // With a step of 7 and starts 0 to 5, the threads visit disjoint but neighbouring
                // tiles.
                for (uint32_t i = static_cast<uint32_t>(t); i < kTiles; i += 7) {
                    int32_t link = -1;
                    if (set.GetTileLink(static_cast<int32_t>(i), link) != 0 ||
                        link != static_cast<int32_t>(i * 5) ||
                        set.DescRecordOffset(static_cast<int32_t>(i)) < descData + 2) {
                        ++wrong;
                    }
                    const int32_t position = set.FindTile(TileNumber(i));
                    // Scoped to one iteration, so no pointer outlives its tile and the locked slot
                    // count can return to zero.
                    CachePointer pointer;
                    const uint8_t* begin = nullptr;
                    const uint8_t* end = nullptr;
                    if (set.ReadSizedRecord(position, pointer, begin, end) != 0 ||
                        end - begin != 1 + static_cast<int32_t>(i % 3)) {
                        ++wrong;
                    }
                }
                set.Unaccess();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(set.AccessState(), 0);
    EXPECT_EQ(cache->GetStatistic(FileCache::kStatLockedSlots), 0);
}

// Searches and tile reads of the paged directory from several threads at once.
TEST(RtgTileSetThreads, DirectorySearchesInParallel) {
    TempTree tree;
    auto cache = SharedCache(tree);
    constexpr uint32_t kTiles = 1500;
    fixtures::TileDirectoryLayout layout;
    // Four bytes more than one cache page, so the meta section cannot fit in a single page.
    layout.metaSize = 4096 + 4;
    for (uint32_t i = 0; i < kTiles; ++i) {
        layout.tiles.push_back({TileNumber(i), std::to_string(i), {}});
    }
    const fixtures::TileDirectorySections sections = fixtures::BuildTileDirectory(layout);
    ASSERT_TRUE(
        WriteSectionFile(*cache, Wide(tree / "dir.bdg"),
                         {{20, sections.meta}, {21, sections.entries}, {22, sections.data}}));
    FileFrame frame(true, cache.get());
    ASSERT_EQ(frame.Open(Wide(tree / "dir.bdg")), 0);
    TileSet2 set(cache.get(), true);
    // Pairs the tile set's section kind with the section id in the file: kind 2 takes the entries,
    // 3 the data and 16 the meta section. They are assigned before Open.
    for (auto [kind, id] : {std::pair{2, 21}, {3, 22}, {16, 20}}) {
        ASSERT_EQ(set.SetSection(kind, frame.GetFileId(), frame.GetSectionOffset(id),
                                 frame.GetSectionEnd(id)),
                  0);
    }
    ASSERT_EQ(set.Open(), 0);
    // The main thread's own access keeps the count above zero until all workers are joined, unlike
    // in the test above.
    ASSERT_EQ(set.Access(), 0);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ASSERT_EQ(set.Access(), 0);
            // Starts 0 to 5 with a step of 3 make threads t and t + 3 read the same tiles, apart
            // from the first one of the lower thread.
            for (uint32_t i = static_cast<uint32_t>(t); i < kTiles; i += 3) {
                const PagedVectorPosition position = set.FindTile(TileNumber(i));
                CachePointer pointer;
                const uint8_t* begin = nullptr;
                const uint8_t* end = nullptr;
                // The order of the conditions matters: the text is built from begin and end only
                // after ReadTileData has reported success.
                if (set.GetTileNumberAt(position) != TileNumber(i) ||
                    set.ReadTileData(position, pointer, begin, end) != 0 ||
                    std::string(reinterpret_cast<const char*>(begin),
                                static_cast<size_t>(end - begin)) != std::to_string(i)) {
                    ++wrong;
                }
                set.ReleaseTilePointer(pointer);
            }
            set.Unaccess();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    // Gives back the main thread's access, which must bring the count to zero before Finalize.
    EXPECT_EQ(set.Unaccess(), 0);
    EXPECT_EQ(set.AccessCount(), 0);
    EXPECT_EQ(set.Finalize(), 0);
    EXPECT_EQ(cache->GetStatistic(FileCache::kStatLockedSlots), 0);
}

} // namespace
