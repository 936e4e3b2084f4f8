/*
 * Exercises TileSetBase on section files: its sorted list of tile numbers and offsets, the tile
 * data those offsets point into, and the changes that keep both in step. OpenTable writes list and
 * data into a file, assigns the two sections, then calls Finalize and Access in that order;
 * NewTable puts InitNew before Access. The cache uses 4096-byte pages, so that lists of a few
 * hundred entries cross a page boundary. Further tests cover damaged lists and record lengths,
 * locks of different sizes, and the marking of blocks for preloading.
 */
#include "kernel/geoaccess/tiles/TileSetBase.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/cache/PreloadJob.h"
#include "kernel/geoaccess/cache/SectionReader.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/doubles/FileCacheSeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

namespace {

// Tile list bytes: {tile number, offset} per entry.
Bytes Entries(std::initializer_list<std::pair<uint32_t, int32_t>> entries) {
    // An entry is 8 bytes, both numbers little-endian. The cast keeps the bit pattern of a
    // negative offset, so -8 is stored as F8 FF FF FF.
    Bytes bytes;
    for (const auto& [tile, offset] : entries) {
        fixtures::AppendLE(bytes, tile, 4);
        fixtures::AppendLE(bytes, static_cast<uint32_t>(offset), 4);
    }
    return bytes;
}

class TileSetBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        ASSERT_TRUE(FileCacheSeam::SetPageSizeExp(*m_cache, 12));
    }
    // Closes the table while the cache and the frame still exist; the members are destroyed after
    // this body has run.
    ~TileSetBaseTest() override { CloseTable(); }
    WideString Path(const char* name) const { return Wide(m_tree / name); }

    // Tile data in section 1, the list in section 2; the table is accessed unless `access`
    // is false.
    void OpenTable(const char* name, const Bytes& list, const Bytes& data, bool writable,
                   bool access = true) {
        // Several tests open tables repeatedly under one name, so the earlier table and its frame
        // must be gone before the file is written again.
        CloseTable();
        ASSERT_TRUE(WriteSectionFile(*m_cache, Path(name), {{1, data}, {2, list}}));
        m_frame = std::make_unique<FileFrame>(!writable, m_cache.get());
        ASSERT_EQ(m_frame->Open(Path(name)), 0);
        m_table = std::make_unique<TileSetBase>(m_cache.get(), false);
        ASSERT_EQ(m_table->AssignSection(readerkind::TileTable, m_frame->GetFileId(),
                                         m_frame->GetSectionOffset(2), m_frame->GetSectionEnd(2)),
                  0);
        // With empty data the table gets no tile data section at all, which is a case of its own
        // in the tests of damaged lists.
        if (!data.empty()) {
            ASSERT_EQ(m_table->AssignSection(readerkind::TileData, m_frame->GetFileId(),
                                             m_frame->GetSectionOffset(1),
                                             m_frame->GetSectionEnd(1)),
                      0);
        }
        ASSERT_EQ(m_table->Finalize(), 0);
        // Access reads the list. It is left out when a test wants to see its result, or when the
        // list is still garbage and InitNew has to come first.
        if (access) {
            ASSERT_EQ(m_table->Access(), 0);
        }
    }
    // A new table for `tiles` tiles with `dataBytes` of data, over a list section of garbage.
    void NewTable(const char* name, int32_t tiles, int32_t dataBytes) {
        // The list needs one entry more than there are tiles, for the free entry that ends the
        // used part: 3 tiles take 32 bytes. The 0xAB bytes make sure that an empty table comes
        // from InitNew and not from a section that was zero already.
        OpenTable(name, Bytes(static_cast<size_t>(8 * tiles + 8), 0xAB),
                  Bytes(static_cast<size_t>(dataBytes), 0), true, false);
        ASSERT_EQ(m_table->InitNew(), 0);
        ASSERT_EQ(m_table->Access(), 0);
    }
    void CloseTable() {
        // Does nothing when no table is open. The result of Unaccess is ignored, since a test may
        // have ended its access already.
        if (m_table) {
            m_table->Unaccess();
            m_table->Release();
        }
        m_table.reset();
        m_frame.reset();
    }
    TileEntry Entry(int32_t position) {
        // EXPECT is used because the function returns a value. After a failed read the caller
        // still gets an entry, and the recorded failure marks the test.
        TileEntry entry;
        EXPECT_EQ(m_table->ReadEntry(position, entry), 0);
        return entry;
    }
    int32_t Insert(uint32_t tile, const std::string& text) {
        return m_table->InsertTile(tile, reinterpret_cast<const uint8_t*>(text.data()),
                                   static_cast<int32_t>(text.size()));
    }
    std::string TileText(uint32_t tile) {
        TileIterator cursor(m_table.get(), tile);
        if (!cursor.IsValid()) {
            return "<none>";
        }
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        EXPECT_EQ(m_table->LockTileData(cursor.Position(), pointer, begin, end), 0);
        return std::string(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
    }

    // The order matters for destruction: table, frame and cache go in turn, each before what it
    // was built on.
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    std::unique_ptr<FileFrame> m_frame;
    std::unique_ptr<TileSetBase> m_table;
};

TEST_F(TileSetBaseTest, UsedPartEndsAtTheFirstFreeEntry) {
    // Four entries give room for three tiles, as one is kept for the free entry. The first entry
    // with tile number 0 ends the used part, and its offset, 30, is the end of the used data
    // although the section has 40 bytes.
    OpenTable("t.lv1", Entries({{5, 0}, {9, 12}, {0, 30}, {0, 0}}), Zeros(40), false);
    EXPECT_EQ(m_table->Count(), 3);
    EXPECT_EQ(m_table->UsedCount(), 2);
    EXPECT_EQ(m_table->EndPosition(), 2);
    EXPECT_EQ(m_table->EndOfData(), 30);
    EXPECT_EQ(m_table->FirstKey(), 5u);
    EXPECT_EQ(m_table->LastUsedKey(), 9u);
    // Positions below the list are clamped to the first entry, positions behind the used part to
    // the end.
    EXPECT_EQ(m_table->GetTileEntry(-5), m_table->GetTileEntry(0));
    EXPECT_EQ(m_table->GetTileEntry(2), m_table->EndPosition());
    EXPECT_EQ(m_table->FindTile(9), 1);
    // Without an exact match the look-up gives the next higher tile: 6 leads to tile 9 at position
    // 1, and 10 to the end position.
    EXPECT_EQ(m_table->FindTile(6), 1);
    EXPECT_EQ(m_table->FindTile(10), 2);

    // A derived table continues loading under the lock of the first use period.
    ASSERT_EQ(m_table->Unaccess(), 0);
    // Until EndFirstAccess is called, a new access with true as its argument is refused.
    EXPECT_EQ(m_table->Access(true), geoerr::AccessNeedsOpen);
    m_table->EndFirstAccess();
    EXPECT_EQ(m_table->Access(true), 0);
    EXPECT_EQ(m_table->Unaccess(), 0);
    EXPECT_EQ(m_table->UsedCount(), 2);

    // A single entry is the free one, so there is room for no tile.
    OpenTable("eight.lv1", Entries({{0, 0}}), {}, false);
    EXPECT_EQ(m_table->Count(), 0);
    EXPECT_EQ(m_table->UsedCount(), 0);
}

TEST_F(TileSetBaseTest, SectionBoundsAreChecked) {
    TileSetBase table(m_cache.get(), false);
    // From 100 to 107 are 7 bytes, one less than an entry. A negative begin has its own code,
    // whereas an end before the begin counts as too small.
    EXPECT_EQ(table.AssignSection(readerkind::TileTable, 0, 100, 107), geoerr::SectionTooSmall);
    EXPECT_EQ(table.AssignSection(readerkind::TileTable, 0, -1, 107), geoerr::NoSuchSection);
    EXPECT_EQ(table.AssignSection(readerkind::TileTable, 0, 200, 100), geoerr::SectionTooSmall);
    EXPECT_EQ(table.AssignSection(readerkind::TileData, 0, 100, 99), geoerr::SectionTooSmall);
    EXPECT_EQ(table.AssignSection(readerkind::StringPool0, 0, 0, 100), geoerr::SectionNotUsed);
    // Finalize succeeds without any section. The lack of a list is reported by Access and InitNew.
    EXPECT_EQ(table.Finalize(), 0);
    EXPECT_EQ(table.Access(), geoerr::NoMemoryGiven);
    EXPECT_EQ(table.InitNew(), geoerr::NoMemoryGiven);
}

// The list starts at 3292, so entry 100 occupies 4092 to 4100 across the page boundary.
TEST_F(TileSetBaseTest, EntryStraddlingAPageBoundaryReadsWhole) {
    Bytes list;
    for (uint32_t i = 0; i < 150; ++i) {
        // Entry i has column i + 1 and row 3 * i, so the numbers ascend while the bounds checked
        // at the end come from different parts of each number.
        fixtures::AppendLE(list, (i + 1) << 16 | (i * 3), 4);
        fixtures::AppendLE(list, i * 10, 4);
    }
    // 150 used entries, the free one and 49 zero entries make 200 entries or 1600 bytes, enough to
    // reach into the second page.
    list = list + Entries({{0, 1500}}) + Zeros(8 * 49);
    OpenTable("straddle.lv1", list, Zeros(3164), false);
    // Everything here depends on where the list lies: 3292 + 100 * 8 = 4092. If the layout of the
    // section file changes, this stops the test instead of letting it pass without a cut entry.
    ASSERT_EQ(m_frame->GetSectionOffset(2), 3292);
    EXPECT_GE(m_table->PageCount(), 2u);
    EXPECT_EQ(m_table->UsedCount(), 150);
    EXPECT_EQ(m_table->EndOfData(), 1500);
    // The entry that is cut, its two neighbours and the last used one.
    for (uint32_t i : {99u, 100u, 101u, 149u}) {
        const TileEntry entry = Entry(static_cast<int32_t>(i));
        EXPECT_EQ(entry.tile, (i + 1) << 16 | (i * 3)) << i;
        EXPECT_EQ(entry.offset, static_cast<int32_t>(i * 10)) << i;
        EXPECT_EQ(m_table->FindTile((i + 1) << 16 | (i * 3)), static_cast<int32_t>(i));
    }
    uint16_t minX = 0;
    uint16_t maxY = 0;
    uint16_t maxX = 0;
    uint16_t minY = 0;
    // The bounds come as lowest column, highest row, highest column, lowest row, which differs
    // from the usual order of pairs.
    m_table->TileBounds(minX, maxY, maxX, minY);
    EXPECT_EQ(minX, 1);
    EXPECT_EQ(maxX, 150);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxY, 149 * 3);
}

// A look-up gives the first entry at or above the tile wherever the page boundary cuts the
// list: before, inside or after the tile number of the entry it cuts.
TEST_F(TileSetBaseTest, LookupsFindTheFirstEntryAtOrAboveWhereverAPageCutsTheList) {
    constexpr uint32_t kTiles = 150;
    Bytes list;
    for (uint32_t i = 0; i < kTiles; ++i) {
        fixtures::AppendLE(list, 4 * (i + 1), 4);
        fixtures::AppendLE(list, i * 10, 4);
    }
    list = list + Entries({{0, 1500}}) + Zeros(8 * 49);
    // Entry 100 begins `inFirst` bytes before the end of the first page.
    for (int32_t inFirst = 0; inFirst <= 8; ++inFirst) {
        // One byte less of tile data moves the list one byte towards the start of the file. The
        // next line checks the result, as the look-ups alone would not show a list that is placed
        // differently.
        OpenTable("cut.lv1", list, Zeros(static_cast<size_t>(3168 - inFirst)), false);
        ASSERT_EQ(m_frame->GetSectionOffset(2) + 800, 4096 - inFirst);
        ASSERT_EQ(m_table->UsedCount(), static_cast<int32_t>(kTiles));
        for (uint32_t tile = 0; tile <= 4 * kTiles + 2; ++tile) {
            // The entries below the tile: 4 (i + 1) < tile.
            const int64_t below = std::clamp<int64_t>((int64_t{tile} + 3) / 4 - 1, 0, kTiles);
            ASSERT_EQ(m_table->FindTile(tile), below) << inFirst << " " << tile;
        }
    }
}

TEST_F(TileSetBaseTest, UsedPartEndingRightAfterAPageBoundaryIsFound) {
    Bytes list;
    // Entry 100, the last used one, lies across the page boundary at 4092 to 4100, and the free
    // entry follows as the first whole entry of the second page.
    for (uint32_t i = 0; i < 101; ++i) {
        fixtures::AppendLE(list, i + 1, 4);
        fixtures::AppendLE(list, i, 4);
    }
    list = list + Entries({{0, 101}}) + Zeros(8 * 20);
    OpenTable("end.lv1", list, Zeros(3164), false);
    EXPECT_EQ(m_table->UsedCount(), 101);
    EXPECT_EQ(m_table->EndOfData(), 101);
    EXPECT_EQ(m_table->LastUsedKey(), 101u);
}

TEST_F(TileSetBaseTest, NewTableHasOnlyTheFreeEntry) {
    NewTable("new.lv1", 3, 16);
    EXPECT_TRUE(m_table->IsOpen());
    EXPECT_EQ(m_table->UsedCount(), 0);
    EXPECT_EQ(m_table->Count(), 3);
    EXPECT_EQ(m_table->EndOfData(), 0);
    EXPECT_EQ(Entry(0).tile, 0u);
    TileIterator none(m_table.get(), 0);
    // The free entry also has tile number 0, but it must not be taken for tile 0.
    EXPECT_FALSE(none.IsValid());
    EXPECT_TRUE(none.MoveTo(0));
}

TEST_F(TileSetBaseTest, InsertedTilesAreStoredAsTheLayoutSays) {
    NewTable("ins.lv1", 3, 12);
    // The second tile sorts before the first, so its entry and its two bytes have to go in front
    // of what is there already.
    EXPECT_EQ(Insert(0x00010002, "abc"), 0);
    EXPECT_EQ(Insert(0x00010001, "de"), 0);
    EXPECT_EQ(Insert(0x00020001, ""), 0);
    EXPECT_EQ(m_table->UsedCount(), 3);
    EXPECT_EQ(m_table->Smallest(), 0x00010001u);
    EXPECT_EQ(m_table->Largest(), 0x00020001u);
    EXPECT_EQ(TileText(0x00010002), "abc");
    EXPECT_EQ(TileText(0x00010001), "de");
    EXPECT_EQ(TileText(0x00020001), "");
    EXPECT_EQ(TileText(0x00030001), "<none>");
    CloseTable();
    // The data follows the order of the tiles, not that of the inserts: "de" at 0 and "abc" at 2.
    // The tile without data starts at 5, which is also the offset of the free entry, and that
    // entry now fills the last place in the list.
    const Bytes list = Entries({{0x00010001, 0}, {0x00010002, 2}, {0x00020001, 5}, {0, 5}});
    EXPECT_EQ(ReadSection(*m_cache, Path("ins.lv1"), 2), list);
    EXPECT_EQ(ReadSection(*m_cache, Path("ins.lv1"), 1), TextBytes("deabc") + Zeros(7));
}

TEST_F(TileSetBaseTest, RefusedInsertsLeaveTheFileUnchanged) {
    // There is room for two tiles and for 70000 bytes, more than the largest tile accepted below.
    NewTable("refuse.lv1", 2, 70000);
    ASSERT_EQ(Insert(7, "seven"), 0);
    const Bytes list = ReadSection(*m_cache, Path("refuse.lv1"), 2);
    struct Case {
        uint32_t tile;
        size_t size;
        // 65537 bytes is one too many; the insert of 65536 bytes after the loop succeeds.
        int32_t code;
    } cases[] = {{7, 3, geoerr::TileExists}, {8, 65537, geoerr::TileTooLarge}};
    for (const Case& c : cases) {
        const std::string bytes(c.size, 'x');
        EXPECT_EQ(Insert(c.tile, bytes), c.code) << c.tile;
        EXPECT_EQ(ReadSection(*m_cache, Path("refuse.lv1"), 2), list);
        EXPECT_EQ(TileText(7), "seven");
    }
    EXPECT_EQ(Insert(9, std::string(65536, 'y')), 0);
    const Bytes full = ReadSection(*m_cache, Path("refuse.lv1"), 2);
    // The list is what runs out here, not the data: after 5 and 65536 bytes, 4459 of the 70000 are
    // still free.
    EXPECT_EQ(Insert(10, "z"), geoerr::NoSpaceForTile);
    EXPECT_EQ(ReadSection(*m_cache, Path("refuse.lv1"), 2), full);
    EXPECT_EQ(TileText(9), std::string(65536, 'y'));
}

TEST_F(TileSetBaseTest, DeleteAndReplaceMoveTheDataAndOffsets) {
    NewTable("del.lv1", 4, 20);
    ASSERT_EQ(Insert(1, "aa"), 0);
    ASSERT_EQ(Insert(2, "bbb"), 0);
    ASSERT_EQ(Insert(3, "c"), 0);
    // Removing "bbb" closes the gap, so tile 3 moves from offset 5 to 2. A second delete finds
    // nothing.
    EXPECT_EQ(m_table->DeleteTile(2), 0);
    EXPECT_EQ(m_table->DeleteTile(2), geoerr::NoSuchTile);
    EXPECT_EQ(TileText(1), "aa");
    EXPECT_EQ(TileText(3), "c");
    const std::string longer = "cccccc";
    // The first argument is a position, not a tile number: after the delete, position 1 holds tile
    // 3. Its data then ends at 2 + 6 = 8.
    ASSERT_EQ(m_table->ReplaceTileData(1, reinterpret_cast<const uint8_t*>(longer.data()), 6), 0);
    EXPECT_EQ(TileText(3), "cccccc");
    EXPECT_EQ(m_table->EndOfData(), 8);
    const std::string tooLong(19, 'x'); // 2 + 19 bytes do not fit 20
    EXPECT_EQ(m_table->ReplaceTileData(1, reinterpret_cast<const uint8_t*>(tooLong.data()), 19),
              geoerr::SectionTooSmall);
    // The refused replacement must leave the old data in place.
    EXPECT_EQ(TileText(3), "cccccc");
    EXPECT_EQ(m_table->DeleteTile(1), 0);
    EXPECT_EQ(m_table->DeleteTile(3), 0);
    EXPECT_EQ(m_table->UsedCount(), 0);
    // An empty table reports 0 as its smallest and largest tile.
    EXPECT_EQ(m_table->Smallest(), 0u);
    EXPECT_EQ(m_table->Largest(), 0u);
    CloseTable();
    // Bytes that are no longer used are cleared, so nothing of the deleted tiles stays in either
    // section.
    EXPECT_EQ(ReadSection(*m_cache, Path("del.lv1"), 1), Zeros(20));
    EXPECT_EQ(ReadSection(*m_cache, Path("del.lv1"), 2), Zeros(40));
}

// Lookups of the same few tiles again through one reader's memo, between inserts and deletes that
// move the entries under them: each answer is the first position at or above the tile in the list
// as it is now, also where the same lookup before the change gave another.
TEST_F(TileSetBaseTest, RepeatedLookupsFollowTheListAsItChanges) {
    NewTable("find.lv1", 6, 20);
    // One memo lives through the whole test, so an answer kept from before a change would show up
    // as a wrong position.
    TileLookupMemo memo;
    // The reference answer: a plain scan of the entries as they are now, without any memo.
    const auto firstAtOrAbove = [this](uint32_t tile) {
        int32_t position = 0;
        while (position < m_table->EndPosition() && Entry(position).tile < tile) {
            ++position;
        }
        return position;
    };
    const auto probe = [&](const char* step) {
        // The second round asks the same tiles again with the list unchanged, when the memo has
        // already seen them.
        for (int round = 0; round < 2; ++round) {
            // The tiles asked for are not in the list but between or behind its tiles. With 20, 40
            // and 60 the answers are 0, 2 and 3; once 10 stands in front they are 1, 3 and 4.
            for (const uint32_t tile : {15u, 45u, 75u}) {
                EXPECT_EQ(m_table->FindTile(tile, memo), firstAtOrAbove(tile))
                    << step << ", tile " << tile << ", round " << round;
            }
        }
    };
    probe("empty");
    for (const uint32_t tile : {20u, 40u, 60u}) {
        ASSERT_EQ(Insert(tile, "x"), 0);
    }
    probe("three");
    ASSERT_EQ(Insert(10, "y"), 0);
    probe("one in front");
    ASSERT_EQ(m_table->DeleteTile(40), 0);
    probe("one deleted");
    // One insert and one delete leave the count at three while the entries shift, so comparing
    // counts would not reveal the change.
    ASSERT_EQ(Insert(80, "z"), 0);
    ASSERT_EQ(m_table->DeleteTile(10), 0);
    probe("front deleted, one behind");
    EXPECT_EQ(m_table->FindTile(60, memo), 1);
    EXPECT_EQ(m_table->FindTile(80, memo), 2);
    EXPECT_EQ(m_table->FindTile(90, memo), m_table->EndPosition());
}

// Records: 4090 bytes fit the first 4096-byte lock with their 2-byte prefix, 4095 bytes need a
// second lock of their exact size, 65535 bytes take the 6-byte prefix.
TEST_F(TileSetBaseTest, SizedRecordsAreReadWithOneOrTwoLocks) {
    const Bytes small(4090, 's');
    const Bytes medium(4095, 'm');
    const Bytes large(65535, 'l');
    const Bytes first = TileSetBase::EncodeSizedRecord(small.data(), small.size());
    const Bytes second = TileSetBase::EncodeSizedRecord(medium.data(), medium.size());
    const Bytes third = TileSetBase::EncodeSizedRecord(large.data(), large.size());
    ASSERT_EQ(first.size(), 4092u);
    // 65535 does not fit the short form, whose 0xFFFF announces a four-byte length: FF FF, then FF
    // FF 00 00.
    ASSERT_EQ(Bytes(third.begin(), third.begin() + 6), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
    const auto secondAt = static_cast<int32_t>(first.size());
    const auto thirdAt = secondAt + static_cast<int32_t>(second.size());
    const auto end = thirdAt + static_cast<int32_t>(third.size());
    OpenTable("sized.lv1", Entries({{1, 0}, {2, secondAt}, {3, thirdAt}, {0, end}}),
              first + second + third, false);
    const int32_t dataBegin = m_frame->GetSectionOffset(1);
    // The small record and its prefix take 4092 bytes, so the first lock of 4096 bytes is kept and
    // begins at the prefix. The medium one needs 4097, so its final lock begins behind the prefix
    // and has exactly the size of the payload.
    struct Case {
        int32_t position;
        const Bytes* payload;
        int32_t lockOffset;
        int32_t lockSize;
    } cases[] = {{0, &small, dataBegin, 4096},
                 {1, &medium, dataBegin + secondAt + 2, 4095},
                 {2, &large, dataBegin + thirdAt + 6, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* stop = nullptr;
        ASSERT_EQ(m_table->ReadSizedRecord(c.position, pointer, begin, stop), 0);
        EXPECT_EQ(Bytes(begin, stop), *c.payload);
        EXPECT_EQ(pointer.Offset(), c.lockOffset);
        EXPECT_EQ(pointer.Size(), c.lockSize);
    }
}

// A list read from a file that breaks the format (tile numbers not ascending, offsets falling
// or leaving the tile data, tiles without data) is refused when it is first read, so that a
// damaged map data file is refused at its open instead of finding the wrong tiles later.
TEST_F(TileSetBaseTest, DamagedTileListsAreRefusedWhenFirstRead) {
    // Offsets may repeat, since a tile can be empty, and the first need not be 0. The offset of
    // the free entry is checked too: 9 is refused for 8 bytes of data.
    const struct {
        const char* name;
        Bytes list;
        Bytes data;
        int32_t access;
    } cases[] = {
        {"sound", Entries({{1, 0}, {2, 4}, {0, 8}}), Zeros(8), 0},
        {"empty records", Entries({{1, 4}, {2, 4}, {0, 4}}), Zeros(8), 0},
        {"tiles descending", Entries({{2, 0}, {1, 4}, {0, 8}}), Zeros(8), geoerr::BadTileSetFormat},
        {"tile twice", Entries({{2, 0}, {2, 4}, {0, 8}}), Zeros(8), geoerr::BadTileSetFormat},
        {"offsets falling", Entries({{1, 4}, {2, 0}, {0, 8}}), Zeros(8), geoerr::BadTileSetFormat},
        {"negative offset", Entries({{1, -8}, {0, 4}}), Zeros(8), geoerr::BadTileSetFormat},
        {"offset past the data", Entries({{1, 0x7FFFFFF0}, {0, 4}}), Zeros(8),
         geoerr::BadTileSetFormat},
        {"end past the data", Entries({{1, 0}, {0, 9}}), Zeros(8), geoerr::BadTileSetFormat},
        {"tiles without data", Entries({{1, 0}, {0, 4}}), {}, geoerr::BadTileSetFormat},
        {"no tiles, no data", Entries({{0, 0}}), {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened without access, because the result of the first Access is what the test is about.
        OpenTable("list.lv1", c.list, c.data, false, false);
        EXPECT_EQ(m_table->Access(), c.access);
        // A refused access is not ended here; only a successful one needs its Unaccess.
        if (c.access == 0) {
            EXPECT_EQ(m_table->Unaccess(), 0);
        }
    }
}

// Lengths and offsets from the file are checked against the tile data before any lock.
TEST_F(TileSetBaseTest, SizedRecordsOutsideTheTileDataAreRefused) {
    // The lists themselves are sound, so Access succeeds and the fault shows when the record is
    // read. The lengths are 200 with 10 bytes left, and 0x7FFFFFFF with 6 bytes left. The empty
    // record starts at the very end of the data, with no room for a prefix.
    struct Case {
        const char* name;
        Bytes list;
        Bytes data;
    } cases[] = {
        {"length past the end", Entries({{1, 0}, {0, 12}}), Bytes{200, 0} + Zeros(10)},
        {"long length past the end", Entries({{1, 0}, {0, 12}}),
         Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F} + Zeros(6)},
        {"long prefix cut", Entries({{1, 0}, {0, 4}}), Bytes{0, 0, 0xFF, 0xFF}},
        {"empty record at the end", Entries({{1, 4}, {0, 4}}), Bytes{1, 0, 9, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenTable("bad.lv1", c.list, c.data, false);
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        const int32_t position = 0;
        if (std::string(c.name) == "long prefix cut") {
            // The record at offset 2 of a 4-byte section: 0xFFFF with no room for its length.
            OpenTable("bad.lv1", Entries({{1, 2}, {0, 4}}), c.data, false);
        }
        EXPECT_EQ(m_table->ReadSizedRecord(position, pointer, begin, end),
                  geoerr::BadTileSetFormat);
        // A refused read leaves the caller's begin as it was.
        EXPECT_EQ(begin, nullptr);
        // The same position can still be locked as plain tile data, because its bounds come from
        // the offsets in the list and not from the length in the record.
        EXPECT_EQ(m_table->LockTileData(position, pointer, begin, end), 0);
    }
}

} // namespace

namespace {

// Tiles 0x10001.. with 40000-byte records, so each record starts in its own 32 KB block.
TEST_F(TileSetBaseTest, PreloadMarksTheRecordsOfRequestedTiles) {
    NewTable("preload.lv1", 4, 4 * 40000);
    const std::string record(40000, 'r');
    for (uint32_t tile : {0x00010001u, 0x00020002u, 0x00050005u, 0x00090009u}) {
        ASSERT_EQ(Insert(tile, record), 0);
    }
    const int32_t dataBegin = m_frame->GetSectionOffset(1);
    // Collects the indices of the blocks whose flag is set in one range of the job.
    auto marked = [](const CPreloadJob& job, int32_t index) {
        std::vector<uint32_t> blocks;
        const OffsetRange& range = job.GetRange(index);
        for (uint32_t k = 0; k < range.blocks; ++k) {
            if (range.flags[k] != 0) {
                blocks.push_back(k);
            }
        }
        return blocks;
    };
    SPreloadRequest request;
    request.used = 2;
    request.entries[0] = SPreloadEntry{0, 2, 2, 1, 0, nullptr, 0}; // covers tiles 1,1 and 2,2
    // The table has no tile 7,7, so this number must mark nothing. Tile 5,5 is stored but not
    // requested.
    const uint32_t listed[] = {0x00090009u, 0x00070007u};
    request.entries[1] = SPreloadEntry{1, 0, 0, 0, 0, listed, 2};
    request.rect[0] = 0;
    request.rect[1] = 100;
    request.rect[2] = 100;
    request.rect[3] = 0;
    request.area = 1;
    request.list = 1;

    CPreloadJob job(m_cache.get());
    EXPECT_EQ(m_table->Preload(job, request, TileSetBase::kPreloadTileData), 0);
    ASSERT_EQ(job.GetRangeCount(), 1);
    // The flags start one block of 32768 bytes before the origin of the range, so a record that
    // starts exactly at the origin has index 1.
    const int32_t origin = job.GetRange(0).origin - 32768;
    std::vector<uint32_t> expected;
    // Starts of the records of tiles 1,1, 2,2 and 9,9. The one at 80000 belongs to tile 5,5 and is
    // left out.
    for (int32_t offset : {0, 40000, 120000}) {
        expected.push_back(static_cast<uint32_t>((dataBegin + offset - origin) / 32768));
    }
    EXPECT_EQ(marked(job, 0), expected);

    CPreloadJob whole(m_cache.get());
    EXPECT_EQ(m_table->Preload(whole, request, TileSetBase::kPreloadTileList), 0);
    EXPECT_EQ(whole.GetRangeCount(), 1);
    // The list of five entries takes 40 bytes and lies in a single block.
    EXPECT_EQ(marked(whole, 0).size(), 1u);
}

} // namespace
