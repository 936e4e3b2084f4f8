/*
 * Drives routing data files through their life: created with given sizes, changed tile by tile,
 * closed and opened again, with the stored bytes compared where the layout matters. Files are also
 * written directly by a fixture or changed at single bytes, to reach states that the class does
 * not write itself. The tile set finds records through a list sorted by tile number, while the
 * records themselves lie by category and Z-order, and many checks turn on that difference. Apart
 * from changes made while writing, the tests put reads of a set between Access() and Unaccess().
 */
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/cache/PreloadJob.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/doubles/FileCacheSeam.h"
#include "testing/writers/RtgFileWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>

namespace {

using Params = std::array<int32_t, createparam::kCount>;
// The eight values handed to Create(). The last, 0x0102, comes back as the use case version once
// the file is opened again.
constexpr int32_t kValues[8] = {1, 2, 3, 4, 5, 0x10203, 0x0304, 0x0102};

// Parameters not named here stay 0. The callers leave the categories at 0 too, and the table
// created then has eight of them.
Params MakeParams(int32_t tiles, int32_t tileBytes, int32_t descBytes, int32_t categories = 0) {
    Params params{};
    params[createparam::Tiles] = tiles;
    params[createparam::TileDataBytes] = tileBytes;
    params[createparam::DescDataBytes] = descBytes;
    params[createparam::pkTileCategories] = categories;
    return params;
}

// Points into the string itself, so the string has to outlive the call that uses the bytes.
const uint8_t* Data(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Holds one file cache that all access objects of a test share. They are given a plain pointer to
// it, so they must be gone before the fixture is.
class RtgDataAccessTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }
    WideString Path(const std::string& name) const { return Wide(m_tree / name); }

    // Writes a file straight from a described layout, without the class under test. This is how
    // files arise that Create() would not write, such as those with wrong counts.
    void WriteRtg(const std::string& name, const fixtures::RtgFileLayout& layout) {
        std::map<int32_t, Bytes> sections;
        for (auto& [id, bytes] : fixtures::BuildRtgSections(layout)) {
            sections[id] = bytes;
        }
        ASSERT_TRUE(WriteSectionFile(*m_cache, Path(name), sections));
    }

    // The payload of the tile's sized record, or "<code>" when it cannot be read.
    static std::string Record(RtgTileSet& set, uint32_t tile) {
        const int32_t position = set.FindTile(tile);
        TileEntry entry;
        // A position alone is not taken as proof: the entry found there must carry the wanted
        // number, otherwise the tile counts as missing.
        if (position < 0 || set.ReadEntry(position, entry) != 0 || entry.tile != tile) {
            return "<missing>";
        }
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        const int32_t result = set.ReadSizedRecord(position, pointer, begin, end);
        if (result != 0) {
            return "<" + std::to_string(result) + ">";
        }
        // Copies the bytes while `pointer` is still alive, since `begin` and `end` lead into what
        // it refers to.
        return std::string(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
    }

    // Reads a description through the cache rather than through the tile set. m_fileId and
    // m_descDataBegin must have been set from the opened file before this is called.
    std::string DescRecord(RtgTileSet& set, int32_t index) {
        const int64_t offset = set.DescRecordOffset(index);
        uint8_t prefix[2] = {};
        // Offsets below the description data's first payload byte mean no record.
        if (offset < m_descDataBegin + 2 ||
            m_cache->ReadBytes(m_fileId, prefix, static_cast<int32_t>(offset - 2), 2) != 0) {
            return "<none>";
        }
        // The two bytes before the record hold its length, low byte first: 2, 0 in front of "d2".
        std::string text(static_cast<size_t>(prefix[0] | prefix[1] << 8), '\0');
        if (!text.empty()) {
            m_cache->ReadBytes(m_fileId, text.data(), static_cast<int32_t>(offset),
                               static_cast<int32_t>(text.size()));
        }
        return text;
    }

    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    int32_t m_fileId = -1;
    int32_t m_descDataBegin = 0;
};

TEST_F(RtgDataAccessTest, CreateLogsTheSizesAndTheTotal) {
    LogCapture log(m_tree);
    if (!log.Active()) {
        GTEST_SKIP() << "no logging library beside the test program";
    }
    CRtgDataAccess access(false, m_cache.get());
    // Ten tiles with the spare entry make 11. The tile list takes 12 header bytes, 8 bounds of 4
    // and 11 entries of 8: 12 + 32 + 88 = 132. The description vector takes 16 + 32 + 11 * 4 = 92.
    // Both data sections get 2 bytes more per tile for the length prefixes: 1000 + 20 and 500 +
    // 20.
    const Params params = MakeParams(10, 1000, 500);
    ASSERT_EQ(access.Create(Path("de.rtg"), params.data(), kValues), 0);
    for (const char* line :
         {"  sizes[skFileFrame]:128\n", "  sizes[skMetaInfo]:288\n", "  sizes[skTileList]:132\n",
          "  sizes[skTileData]:1020\n", "  sizes[skStrings]:0\n", "  sizes[skTileLink]:44\n",
          "  sizes[skDescVector]:92\n", "  sizes[skDescData]:520\n", "  sizes[skExtraSpace]:0\n",
          "  sizes[skCommonMetaInfo]:128\n", "total:2352\n"}) {
        EXPECT_TRUE(log.Contains(line)) << line;
    }
    // Ten slots of description vector capacity plus the spare one; ten link values.
    EXPECT_EQ(access.TileSet().DescCapacity(), 11);
    EXPECT_EQ(access.TileSet().LinkCapacity(), 10);
    EXPECT_EQ(access.Close(), 0);
}

// Follows the bounds through inserts, replacements and a delete. Bound c is the end of category c
// in the data section, so a change in one category moves its own bound and those of the categories
// after it.
TEST_F(RtgDataAccessTest, TilesChangedInCategoriesReadBackAfterReopening) {
    {
        CRtgDataAccess access(false, m_cache.get());
        const Params params = MakeParams(10, 200, 100);
        ASSERT_EQ(access.Create(Path("de.rtg"), params.data(), kValues), 0);
        RtgTileSet& set = access.TileSet();
        const std::string alpha = "alpha";
        const std::string bb = "bb";
        const std::string cc = "cc";
        const std::string alphabet = "alphabet";
        // Category 3 first: (x 1, y 0) and then (x 0, y 1), Z-values 1 and 2.
        int32_t position = -1;
        // The record takes 2 + 5 = 7 bytes. Category 3 and those after it now end at 7, while the
        // three before it are empty and end at 0.
        ASSERT_EQ(set.InsertTile(0x00010000, Data(alpha), 5, &position, 3), 0);
        EXPECT_EQ(position, 0);
        EXPECT_EQ(set.Bounds(), (std::vector<uint32_t>{0, 0, 0, 7, 7, 7, 7, 7}));
        // Four bytes go in front of the existing record, since category 0 comes first, and each
        // bound rises by 4.
        ASSERT_EQ(set.InsertTile(0x00050005, Data(bb), 2, nullptr, 0), 0);
        EXPECT_EQ(set.Bounds(), (std::vector<uint32_t>{4, 4, 4, 11, 11, 11, 11, 11}));
        ASSERT_EQ(set.InsertTile(0x00000001, Data(cc), 2, nullptr, 3), 0);
        EXPECT_EQ(set.Bounds(), (std::vector<uint32_t>{4, 4, 4, 15, 15, 15, 15, 15}));
        // With eight categories the highest is 7. This refusal and the one for a tile already
        // present must leave the bounds alone, as the numbers checked later show.
        EXPECT_EQ(set.InsertTile(0x00000002, Data(cc), 2, nullptr, 8), geoerr::BadTileCategory);
        EXPECT_EQ(set.InsertTile(0x00000001, Data(cc), 2, nullptr, 3), geoerr::TileExists);

        // Same size: nothing moves.
        const std::string ab = "ab";
        ASSERT_EQ(set.ReplaceRecord(set.FindTile(0x00050005), Data(ab), 2), 0);
        EXPECT_EQ(set.Bounds()[0], 4u);
        // The record grows from 7 to 10 bytes, so the bounds from category 3 on rise from 15 to
        // 18.
        ASSERT_EQ(set.ReplaceRecord(set.FindTile(0x00010000), Data(alphabet), 8), 0);
        EXPECT_EQ(set.Bounds(), (std::vector<uint32_t>{4, 4, 4, 18, 18, 18, 18, 18}));
        // Takes the 4 bytes of "bb" out again: 4 becomes 0 and 18 becomes 14. A second delete
        // finds nothing.
        ASSERT_EQ(set.DeleteTile(0x00050005), 0);
        EXPECT_EQ(set.DeleteTile(0x00050005), geoerr::NoSuchTile);
        EXPECT_EQ(set.Bounds(), (std::vector<uint32_t>{0, 0, 0, 14, 14, 14, 14, 14}));
        EXPECT_EQ(Record(set, 0x00010000), "alphabet");
        EXPECT_EQ(Record(set, 0x00000001), "cc");
        EXPECT_EQ(access.Close(), 0);
    }
    // The bytes as the layout gives them: records by category and Z-order, entries by number.
    const Bytes data = ReadSection(*m_cache, Path("de.rtg"), 8);
    ASSERT_GE(data.size(), 16u);
    // "alphabet" comes first because its Z-value is 1 and that of "cc" is 2, although its tile
    // number is the larger. While "bb" still stood in front, bytes 14 and 15 held the prefix of
    // "cc"; their zeros show that freed bytes are cleared.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 16),
              (Bytes{8, 0, 'a', 'l', 'p', 'h', 'a', 'b', 'e', 't', 2, 0, 'c', 'c', 0, 0}));
    const Bytes list = ReadSection(*m_cache, Path("de.rtg"), 9);
    ASSERT_GE(list.size(), 68u);
    // The words in order: sort mode 2 in the top byte, 2 entries, 8 categories, the eight bounds,
    // then pairs of tile number and record offset. Tile 1 comes first here although its record
    // lies at 10. The closing pair 0, 14 carries the end of the used data.
    EXPECT_EQ(Bytes(list.begin(), list.begin() + 68),
              Int32s({0x02000000, 2, 8, 0, 0, 0, 14, 14, 14, 14, 14, 1, 10, 0x10000, 0, 0, 14}));

    CRtgDataAccess reader(true, m_cache.get());
    ASSERT_EQ(reader.Initialize(Path("de.rtg")), 0);
    EXPECT_EQ(reader.BaseName(), AnsiString("de"));
    RtgTileSet& set = reader.TileSet();
    // Finding a tile and reading its record need the set to be accessed in this reader; the
    // Unaccess() below ends it.
    ASSERT_EQ(set.Access(), 0);
    EXPECT_EQ(set.UsedCount(), 2);
    EXPECT_EQ(set.SortMode(), 2);
    EXPECT_EQ(set.Categories(), 8);
    EXPECT_EQ(Record(set, 0x00010000), "alphabet");
    EXPECT_EQ(Record(set, 0x00000001), "cc");
    EXPECT_EQ(Record(set, 0x00050005), "<missing>");
    // No description was written, and offset 0 is the answer for a missing one as well as for an
    // index below 0.
    EXPECT_EQ(set.DescCount(), 0);
    EXPECT_EQ(set.DescRecordOffset(0), 0);
    EXPECT_EQ(set.DescRecordOffset(-1), 0);
    EXPECT_EQ(set.Unaccess(), 0);
    // The routing meta information is written and read with different layouts.
    EXPECT_EQ(reader.MetaInfo().Version(), 0);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reader.MetaInfo().Bound(i), 0);
    }
    EXPECT_EQ(reader.GetCommonMetaInfo().GetUseCaseVersion(), 0x0102);
}

TEST_F(RtgDataAccessTest, HandWrittenFileOpensWithLinksAndDescriptions) {
    fixtures::RtgFileLayout layout;
    layout.categories = 4;
    layout.descHeaderValue = 77;
    layout.metaVersion = 3;
    // Given out of order on purpose: links and descriptions are asked for by position, which
    // follows ascending tile numbers. 0x00010001 is position 0 with link 22, 0x00020003 is
    // position 1 with link 11.
    layout.tiles = {
        {0x00020003, 1, std::string("second"), 11, std::string("d2")},
        {0x00010001, 0, std::string("first"), 22, std::nullopt},
        {0x00030000, 2, std::nullopt, 33, std::string("d3")},
    };
    WriteRtg("Net.RTG", layout);
    CRtgDataAccess access(true, m_cache.get());
    ASSERT_EQ(access.Initialize(Path("Net.RTG")), 0);
    // DescRecord() needs these two values of the opened file.
    m_fileId = access.Frame().GetFileId();
    m_descDataBegin = access.Frame().GetSectionOffset(CRtgDataAccess::sidDescData);
    // The base name comes out in lower case, although the file is called Net.RTG.
    EXPECT_EQ(access.BaseName(), AnsiString("net"));
    EXPECT_EQ(access.MetaInfo().Version(), 3);
    EXPECT_EQ(access.MetaInfo().Bound(0), 1);
    EXPECT_EQ(access.MetaInfo().Bound(3), 4);
    RtgTileSet& set = access.TileSet();
    ASSERT_EQ(set.Access(), 0);
    EXPECT_EQ(Record(set, 0x00010001), "first");
    EXPECT_EQ(Record(set, 0x00020003), "second");
    EXPECT_EQ(Record(set, 0x00030000), "<-1016>"); // an entry without a record
    EXPECT_EQ(set.LinkCount(), 3);
    int32_t link = 0;
    for (auto [index, value] : {std::pair{0, 22}, {1, 11}, {2, 33}}) {
        ASSERT_EQ(set.GetTileLink(index, link), 0);
        EXPECT_EQ(link, value);
    }
    // Three links have the indices 0 to 2, so 3 is just past the end.
    EXPECT_EQ(set.GetTileLink(3, link), geoerr::Unknown);
    EXPECT_EQ(set.DescCount(), 3);
    EXPECT_EQ(set.DescHeaderValue(), 77u);
    // Position 0 is the tile that was given no description.
    EXPECT_EQ(DescRecord(set, 0), "<none>");
    EXPECT_EQ(DescRecord(set, 1), "d2");
    EXPECT_EQ(DescRecord(set, 2), "d3");
    EXPECT_EQ(set.DescRecordOffset(3), 0);
    EXPECT_EQ(set.Unaccess(), 0);
}

// Entries of 4 bytes are split by a page end only if their section does not start on a multiple of
// 4. The test first finds a layout where this is so and then reads all the entries back.
TEST_F(RtgDataAccessTest, EntriesStraddlingPagesReadCorrectly) {
    ASSERT_TRUE(FileCacheSeam::SetPageSizeExp(*m_cache, 12));
    constexpr uint32_t kTiles = 1500;
    fixtures::RtgFileLayout layout;
    layout.categories = 2;
    for (uint32_t i = 0; i < kTiles; ++i) {
        // Forty tiles share one x: i = 41 gives x 2 and y 2, tile 0x00020002. The y starts at 1
        // and the numbers rise with i.
        const uint32_t tile = (i / 40 + 1) << 16 | (i % 40 + 1);
        layout.tiles.push_back({tile, i % 2,
                                std::string(1 + i % 3, static_cast<char>('a' + i % 26)),
                                static_cast<int32_t>(i * 3), std::string(1 + i % 2, 'd')});
    }
    // Moves the link section and the description entries off the 4-byte grid of the pages.
    bool straddles = false;
    // Tries up to 16 pairs of spare bytes and stops at the first that puts both sections off the
    // grid. The file of that pair is the one read below.
    for (int32_t spare = 0; spare < 4 && !straddles; ++spare) {
        for (int32_t descSpare = 0; descSpare < 4 && !straddles; ++descSpare) {
            layout.spareBytes = spare;
            layout.descSpareBytes = descSpare;
            WriteRtg("big.rtg", layout);
            FileFrame frame(true, m_cache.get());
            ASSERT_EQ(frame.Open(Path("big.rtg")), 0);
            const int32_t links = frame.GetSectionOffset(10);
            // The entries begin after the 16 header bytes and one bound of 4 bytes for each of the
            // two categories.
            const int32_t entries = frame.GetSectionOffset(12) + 16 + 4 * 2;
            straddles = links % 4 != 0 && entries % 4 != 0;
        }
    }
    // On a layout with aligned sections the rest would pass without reading a single split entry.
    ASSERT_TRUE(straddles);
    CRtgDataAccess access(true, m_cache.get());
    ASSERT_EQ(access.Initialize(Path("big.rtg")), 0);
    m_fileId = access.Frame().GetFileId();
    m_descDataBegin = access.Frame().GetSectionOffset(CRtgDataAccess::sidDescData);
    RtgTileSet& set = access.TileSet();
    ASSERT_EQ(set.Access(), 0);
    // 1500 links of 4 bytes are 6000 bytes, more than one page of 4096 holds.
    EXPECT_GT(set.LinkPageCount(), 1u);
    EXPECT_GT(set.DescPageCount(), 1u);
    std::vector<fixtures::RtgTile> sorted = layout.tiles;
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.tile < b.tile; });
    // `i` is the position in the tile list, so the links and descriptions are compared with the
    // tiles in ascending order.
    for (int32_t i = 0; i < static_cast<int32_t>(kTiles); ++i) {
        const fixtures::RtgTile& tile = sorted[static_cast<size_t>(i)];
        ASSERT_EQ(Record(set, tile.tile), *tile.record) << i;
        int32_t link = 0;
        ASSERT_EQ(set.GetTileLink(i, link), 0);
        ASSERT_EQ(link, tile.link) << i;
        ASSERT_EQ(DescRecord(set, i), *tile.description) << i;
    }
    EXPECT_EQ(set.Unaccess(), 0);
}

TEST_F(RtgDataAccessTest, FileNameRules) {
    struct Case {
        const char* path;
        int32_t result;
        const char* base;
    };
    // A path needs a directory and a name ending in .rtg, in either case, and the base name is
    // made lower case. In the last path the dot belongs to the directory, which does not count as
    // an ending.
    const Case cases[] = {
        {"C:\\maps\\de.rtg", 0, "de"},
        {"C:/maps/DE.rtg", 0, "de"},
        {"de.rtg", geoerr::BadMapFileName, ""},
        {"C:\\maps\\de.rtgx", geoerr::BadMapFileName, ""},
        {"C:\\maps.old\\de", geoerr::BadMapFileName, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        AnsiString base;
        EXPECT_EQ(CRtgDataAccess::ParseFileName(Wide(c.path), base), c.result);
        if (c.result == 0) {
            EXPECT_EQ(base, AnsiString(c.base));
        }
    }
    WriteRtg("net.rtgx", fixtures::RtgFileLayout{});
    // The file exists and was written by the fixture, so the refusal comes from its name alone.
    CRtgDataAccess access(true, m_cache.get());
    EXPECT_EQ(access.Initialize(Path("net.rtgx")), geoerr::BadMapFileName);
}

// A damaged entry whose record offset lies far beyond the data section (at the end of what an
// offset can hold): a change would move the records behind it and carry the damage on, so the
// file is not opened for writing, and the tile list stays as it was; read-only it still opens.
TEST_F(RtgDataAccessTest, ADamagedRecordOffsetKeepsTheFileFromBeingOpenedForWriting) {
    {
        CRtgDataAccess access(false, m_cache.get());
        const Params params = MakeParams(10, 200, 100);
        ASSERT_EQ(access.Create(Path("far.rtg"), params.data(), kValues), 0);
        const std::string alpha = "alpha";
        ASSERT_EQ(access.TileSet().InsertTile(0x00010000, Data(alpha), 5, nullptr, 3), 0);
        ASSERT_EQ(access.TileSet().InsertTile(0x00000001, Data(alpha), 5, nullptr, 3), 0);
        ASSERT_EQ(access.Close(), 0);
    }
    {
        // The second entry's offset (the list's header, its eight bounds, then tile and offset
        // per entry).
        FileFrame edit(false, m_cache.get());
        ASSERT_EQ(edit.Open(Path("far.rtg")), 0);
        const int32_t list = edit.GetSectionOffset(9);
        const uint8_t far[4] = {0xFF, 0xFF, 0xFF, 0x7F};
        // Header and bounds are 11 words and the first entry is words 11 and 12, so word 14 is the
        // second entry's offset. That entry is tile 0x00010000, since the list is in ascending
        // order; the bytes make 0x7FFFFFFF.
        ASSERT_EQ(m_cache->WriteBytes(edit.GetFileId(), far, list + 4 * 14, 4), 0);
        ASSERT_EQ(edit.Close(), 0);
    }
    // Taken after the damage was done, so the comparison shows whether the refused open wrote to
    // the list.
    const Bytes before = ReadSection(*m_cache, Path("far.rtg"), 9);
    {
        CRtgDataAccess writer(false, m_cache.get());
        EXPECT_EQ(writer.Initialize(Path("far.rtg")), geoerr::BadTileSetFormat);
    }
    EXPECT_EQ(ReadSection(*m_cache, Path("far.rtg"), 9), before);
    CRtgDataAccess reader(true, m_cache.get());
    ASSERT_EQ(reader.Initialize(Path("far.rtg")), 0);
    ASSERT_EQ(reader.TileSet().Access(), 0);
    // Only the other entry was damaged, and this tile can still be read.
    EXPECT_EQ(Record(reader.TileSet(), 0x00000001), "alpha");
    EXPECT_EQ(reader.TileSet().Unaccess(), 0);
}

// A file of many cache pages opened for writing: the sizes of its records, read where their
// prefixes lie on either side of a page end, place every change right, also when the cache
// has few buffers to lend; and tile numbers out of order far into the list are still found.
TEST_F(RtgDataAccessTest, AWritableOpenOfManyPagesKeepsEveryRecord) {
    ASSERT_TRUE(FileCacheSeam::SetPageSizeExp(*m_cache, 12));
    constexpr uint32_t kTiles = 1200;
    fixtures::RtgFileLayout layout;
    layout.categories = 3;
    layout.spareBytes = 400;
    std::map<uint32_t, std::string> expected;
    for (uint32_t i = 0; i < kTiles; ++i) {
        const uint32_t tile = (i / 40 + 1) << 16 | (i % 40 + 1);
        // Lengths run from 1 to 23 bytes and change from tile to tile, so the length prefixes fall
        // at varying places relative to the page ends.
        const std::string record(1 + i * 7 % 23, static_cast<char>('a' + i % 26));
        layout.tiles.push_back({tile, i % 3, record, 0, std::nullopt});
        expected[tile] = record;
    }
    // The tiles of i = 300 and i = 900, 0x00080015 and 0x00170015. Both are in category 0, the
    // first in the data section, so changing them also moves the records of the categories behind.
    const uint32_t grown = (300 / 40 + 1) << 16 | (300 % 40 + 1);
    const uint32_t deleted = (900 / 40 + 1) << 16 | (900 % 40 + 1);
    const std::string longer(40, 'Z');
    // Brings the expected contents to the state after the change: the record grows from 8 to 40
    // bytes, and the deleted tile is no longer looked for.
    expected[grown] = longer;
    expected.erase(deleted);
    // 0 leaves the number of buffers as it is; 6 leaves the cache very few of them for the moves.
    for (const uint32_t buffers : {0u, 6u}) {
        SCOPED_TRACE(buffers);
        // Written anew for each pass, since the pass before has changed the file.
        WriteRtg("pages.rtg", layout);
        if (buffers != 0) {
            m_cache->SetMaxBuffers(buffers);
        }
        {
            CRtgDataAccess writer(false, m_cache.get());
            ASSERT_EQ(writer.Initialize(Path("pages.rtg")), 0);
            RtgTileSet& set = writer.TileSet();
            ASSERT_EQ(set.ReplaceRecord(set.FindTile(grown), Data(longer), 40), 0);
            ASSERT_EQ(set.DeleteTile(deleted), 0);
            ASSERT_EQ(writer.Close(), 0);
        }
        // Gives the cache room again, so that the checking below does not run under the small
        // limit.
        m_cache->SetMaxBuffers(4096);
        CRtgDataAccess reader(true, m_cache.get());
        ASSERT_EQ(reader.Initialize(Path("pages.rtg")), 0);
        RtgTileSet& set = reader.TileSet();
        ASSERT_EQ(set.Access(), 0);
        EXPECT_EQ(set.UsedCount(), static_cast<int32_t>(kTiles - 1));
        // Compares all the records and not just the two changed, because a wrong size anywhere
        // would show as wrong bytes in a record that was moved.
        for (const auto& [tile, record] : expected) {
            ASSERT_EQ(Record(set, tile), record) << tile;
        }
        EXPECT_EQ(Record(set, deleted), "<missing>");
        EXPECT_EQ(set.Unaccess(), 0);
    }

    // The 700th entry's tile number made equal to the one before it.
    {
        FileFrame edit(false, m_cache.get());
        ASSERT_EQ(edit.Open(Path("pages.rtg")), 0);
        const int32_t list = edit.GetSectionOffset(9);
        // 12 header bytes, three bounds and 700 entries of 8 bytes: 5624 bytes into the list. That
        // is more than a page of 4096, so the order has to be checked beyond the start of the
        // list.
        const int32_t entry = list + 12 + 4 * 3 + 8 * 700;
        uint8_t before[4] = {};
        // The entry before lies 8 bytes lower; its tile number is copied over this one.
        ASSERT_EQ(m_cache->ReadBytes(edit.GetFileId(), before, entry - 8, 4), 0);
        ASSERT_EQ(m_cache->WriteBytes(edit.GetFileId(), before, entry, 4), 0);
        ASSERT_EQ(edit.Close(), 0);
    }
    for (const bool readOnly : {true, false}) {
        CRtgDataAccess access(readOnly, m_cache.get());
        EXPECT_EQ(access.Initialize(Path("pages.rtg")), geoerr::BadTileSetFormat);
    }
}

// Lookups search the tile list by halves: a list whose tile numbers do not ascend would hide
// tiles without a word. Such a file is refused, for reading as for writing.
TEST_F(RtgDataAccessTest, ATileListOutOfOrderIsRefused) {
    {
        CRtgDataAccess access(false, m_cache.get());
        const Params params = MakeParams(10, 200, 100);
        ASSERT_EQ(access.Create(Path("order.rtg"), params.data(), kValues), 0);
        const std::string alpha = "alpha";
        // The three entries lie in this order at bytes 0, 8 and 16 after the bounds, which are the
        // places the cases below overwrite.
        for (const uint32_t tile : {0x00010001U, 0x00010002U, 0x00020001U}) {
            ASSERT_EQ(access.TileSet().InsertTile(tile, Data(alpha), 5, nullptr, 3), 0);
        }
        ASSERT_EQ(access.Close(), 0);
    }
    // The undamaged list. It is written back before each case so that the damage of one does not
    // remain in the next.
    const Bytes good = ReadSection(*m_cache, Path("order.rtg"), 9);
    struct Case {
        const char* name;
        int32_t at; // bytes after the list's header and its eight bounds
        uint32_t value;
    };
    // Each case breaks the order at another place: at the first pair, by equality instead of
    // descent, and at the last pair. A check that left out either end or allowed equal numbers
    // would miss one.
    const std::vector<Case> cases = {
        {"the first tile number above the second", 0, 0x00010003U},
        {"the second tile number equal to the first", 8, 0x00010001U},
        {"the last tile number below the one before", 16, 0x00010000U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            FileFrame edit(false, m_cache.get());
            ASSERT_EQ(edit.Open(Path("order.rtg")), 0);
            const int32_t list = edit.GetSectionOffset(9);
            ASSERT_EQ(m_cache->WriteBytes(edit.GetFileId(), good.data(), list,
                                          static_cast<int32_t>(good.size())),
                      0);
            // Tile numbers are stored with the low byte first.
            const uint8_t value[4] = {
                static_cast<uint8_t>(c.value), static_cast<uint8_t>(c.value >> 8),
                static_cast<uint8_t>(c.value >> 16), static_cast<uint8_t>(c.value >> 24)};
            // 12 header bytes and eight bounds of 4 bytes put the first entry at byte 44.
            ASSERT_EQ(m_cache->WriteBytes(edit.GetFileId(), value, list + 12 + 4 * 8 + c.at, 4), 0);
            ASSERT_EQ(edit.Close(), 0);
        }
        for (const bool readOnly : {true, false}) {
            CRtgDataAccess access(readOnly, m_cache.get());
            EXPECT_EQ(access.Initialize(Path("order.rtg")), geoerr::BadTileSetFormat);
            // A refused open must not leave the tile set accessed.
            EXPECT_EQ(access.TileSet().AccessState(), 0);
        }
    }
    // The list as written opens and finds its tiles.
    {
        // Putting the old bytes back and opening the file shows that the changed tile numbers were
        // the reason for the refusals, and that these did no harm to the file.
        FileFrame edit(false, m_cache.get());
        ASSERT_EQ(edit.Open(Path("order.rtg")), 0);
        ASSERT_EQ(m_cache->WriteBytes(edit.GetFileId(), good.data(), edit.GetSectionOffset(9),
                                      static_cast<int32_t>(good.size())),
                  0);
        ASSERT_EQ(edit.Close(), 0);
    }
    CRtgDataAccess reader(true, m_cache.get());
    ASSERT_EQ(reader.Initialize(Path("order.rtg")), 0);
    ASSERT_EQ(reader.TileSet().Access(), 0);
    EXPECT_EQ(Record(reader.TileSet(), 0x00020001), "alpha");
    EXPECT_EQ(reader.TileSet().Unaccess(), 0);
}

TEST_F(RtgDataAccessTest, DamagedFilesAreRefused) {
    struct Case {
        const char* name;
        fixtures::RtgFileLayout layout;
        int32_t result;
    };
    fixtures::RtgFileLayout base;
    base.tiles = {{0x00010001, 0, std::string("x"), 5, std::string("y")},
                  {0x00010002, 1, std::string("z"), 6, std::nullopt}};
    // Each case copies the same good layout and then changes one field of the copy just added, so
    // the expected code belongs to that one fault.
    std::vector<Case> cases;
    cases.push_back({"no meta information", base, geoerr::NoMetaInfo});
    cases.back().layout.withMeta = false;
    cases.push_back({"no tile list", base, geoerr::NoMemoryGiven});
    cases.back().layout.withTileList = false;
    cases.push_back({"link section one short", base, geoerr::NoMemoryGiven});
    // Two tiles need three link slots, as a spare one belongs to the section.
    cases.back().layout.linkSlots = 2;
    cases.push_back({"more bounds than the list holds", base, geoerr::BadTileSetFormat});
    // 0x40000000 bounds of 4 bytes are 2^32 bytes, which becomes 0 in 32 bits. A size check that
    // multiplied in 32 bits would let this count pass.
    cases.back().layout.claimedCategories = 0x40000000;
    cases.push_back({"more descriptions than entries", base, geoerr::BadTileSetFormat});
    // The file has two entries, so nine descriptions cannot belong to them.
    cases.back().layout.claimedDescCount = 9;
    cases.push_back(
        {"more description bounds than the vector holds", base, geoerr::BadTileSetFormat});
    // Here too the size in bytes does not fit 32 bits: four times this count would come out as -4.
    cases.back().layout.claimedDescCategories = 0x7FFFFFFF;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRtg("bad.rtg", c.layout);
        // Reading only is no excuse: the same code is expected in both modes.
        for (bool readOnly : {true, false}) {
            CRtgDataAccess access(readOnly, m_cache.get());
            EXPECT_EQ(access.Initialize(Path("bad.rtg")), c.result);
            EXPECT_EQ(access.TileSet().AccessState(), 0);
        }
    }
}

// Access() calls nest. The state goes from 0 to 2 on the first, to 3 on the second, and back the
// same way, so only the last Unaccess() ends the access.
TEST_F(RtgDataAccessTest, AccessBracketCounts) {
    fixtures::RtgFileLayout layout;
    layout.tiles = {{0x00010001, 0, std::string("x"), 5, std::string("y")}};
    WriteRtg("net.rtg", layout);
    CRtgDataAccess access(true, m_cache.get());
    ASSERT_EQ(access.Initialize(Path("net.rtg")), 0);
    RtgTileSet& set = access.TileSet();
    EXPECT_EQ(set.AccessState(), 0);
    ASSERT_EQ(set.Access(), 0);
    EXPECT_EQ(set.AccessState(), 2);
    ASSERT_EQ(set.Access(), 0);
    EXPECT_EQ(set.AccessState(), 3);
    EXPECT_EQ(Record(set, 0x00010001), "x");
    // While the set is accessed it keeps pages locked in the cache. They must be free again after
    // the last Unaccess().
    EXPECT_GT(m_cache->GetStatistic(FileCache::kStatLockedSlots), 0);
    EXPECT_EQ(set.Unaccess(), 0);
    EXPECT_EQ(set.AccessState(), 2);
    EXPECT_EQ(set.Unaccess(), 0);
    EXPECT_EQ(set.AccessState(), 0);
    EXPECT_EQ(m_cache->GetStatistic(FileCache::kStatLockedSlots), 0);
}

// An object opened for reading refuses creating, inserting and deleting with the same code.
TEST_F(RtgDataAccessTest, ReadOnlyObjectsNeverWrite) {
    CRtgDataAccess readOnly(true, m_cache.get());
    const Params params = MakeParams(2, 10, 10);
    EXPECT_EQ(readOnly.Create(Path("ro.rtg"), params.data(), kValues), geoerr::CannotModify);

    fixtures::RtgFileLayout layout;
    layout.tiles = {{0x00010001, 0, std::string("x"), 5, std::string("y")}};
    WriteRtg("net.rtg", layout);
    // The whole file is compared, so even a header rewritten on Close() would be noticed.
    const std::string before = ReadWholeFile(m_tree / "net.rtg");
    {
        CRtgDataAccess access(true, m_cache.get());
        ASSERT_EQ(access.Initialize(Path("net.rtg")), 0);
        RtgTileSet& set = access.TileSet();
        const std::string text = "new";
        EXPECT_EQ(set.InsertTile(0x00020002, Data(text), 3, nullptr, 0), geoerr::CannotModify);
        EXPECT_EQ(set.DeleteTile(0x00010001), geoerr::CannotModify);
        EXPECT_EQ(access.Close(), 0);
    }
    EXPECT_EQ(ReadWholeFile(m_tree / "net.rtg"), before);
}

TEST_F(RtgDataAccessTest, CategoryTableEdges) {
    // A table created empty closes as mode 2 with eight zero bounds.
    {
        CRtgDataAccess access(false, m_cache.get());
        // Leaves enough room for the one large record of 65535 bytes that is put in after
        // reopening.
        const Params params = MakeParams(3, 70000, 10);
        ASSERT_EQ(access.Create(Path("empty.rtg"), params.data(), kValues), 0);
        EXPECT_EQ(access.Close(), 0);
    }
    const Bytes list = ReadSection(*m_cache, Path("empty.rtg"), 9);
    ASSERT_GE(list.size(), 44u);
    // Mode 2 in the top byte, no entries, eight categories and their eight bounds, all 0: 11
    // words, 44 bytes.
    EXPECT_EQ(Bytes(list.begin(), list.begin() + 44),
              Int32s({0x02000000, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Reopened writable: a payload of 65535 bytes takes the long prefix.
    {
        CRtgDataAccess access(false, m_cache.get());
        ASSERT_EQ(access.Initialize(Path("empty.rtg")), 0);
        EXPECT_EQ(access.TileSet().SortMode(), 2);
        const std::string big(65535, 'b');
        ASSERT_EQ(access.TileSet().InsertTile(0x00010001, Data(big), 65535, nullptr, 1), 0);
        // The bound is 65535 + 6, so the long prefix takes 6 bytes where the short one takes 2.
        EXPECT_EQ(access.TileSet().Bounds()[1], 65541u);
        EXPECT_EQ(Record(access.TileSet(), 0x00010001), big);
        // `big` has fewer bytes than the length given here, so the call relies on the length being
        // refused before the bytes are read.
        EXPECT_EQ(access.TileSet().InsertTile(0x00010002, Data(big), 65537, nullptr, 1),
                  geoerr::TileTooLarge);
    }

    // A header with C = 0 reads no bounds; any category is accepted, every record is in 0.
    fixtures::RtgFileLayout layout;
    // The next four settings describe a list without categories: no bounds, sort mode 1, and other
    // bits set in the first word that must survive a change.
    layout.categories = 0;
    layout.sortMode = 1;
    layout.lowHeaderBits = 0x123456;
    layout.tiles = {{0x00010001, 0, std::string("x"), 5, std::nullopt}};
    WriteRtg("flat.rtg", layout);
    {
        CRtgDataAccess access(false, m_cache.get());
        ASSERT_EQ(access.Initialize(Path("flat.rtg")), 0);
        RtgTileSet& set = access.TileSet();
        EXPECT_EQ(set.Categories(), 0);
        EXPECT_TRUE(set.Bounds().empty());
        EXPECT_EQ(set.CategoryOf(3), 0u);
        const std::string text = "yy";
        // Category 57 would be refused in a table with eight categories; without categories it is
        // not looked at.
        EXPECT_EQ(set.InsertTile(0x00010002, Data(text), 2, nullptr, 57), 0);
        EXPECT_EQ(Record(set, 0x00010001), "x");
        EXPECT_EQ(Record(set, 0x00010002), "yy");
        EXPECT_EQ(access.Close(), 0);
    }
    // The low 24 bits of the first word stay as the file had them.
    const Bytes flat = ReadSection(*m_cache, Path("flat.rtg"), 9);
    ASSERT_GE(flat.size(), 12u);
    // 0x01 is the sort mode, still 1 after the insert, and 0x123456 the low bits as written. The
    // second word has gone from 1 to 2 entries.
    EXPECT_EQ(Bytes(flat.begin(), flat.begin() + 12), Int32s({0x01123456, 2, 0}));
}

// Records of 40000 bytes, so each starts in its own 32 KB block.
TEST_F(RtgDataAccessTest, PreloadMatchesTheCircleLevelWithTheTileCategory) {
    CRtgDataAccess access(false, m_cache.get());
    const Params params = MakeParams(4, 130000, 10);
    ASSERT_EQ(access.Create(Path("pre.rtg"), params.data(), kValues), 0);
    RtgTileSet& set = access.TileSet();
    const std::string record(40000, 'r');
    ASSERT_EQ(set.InsertTile(0x00010001, Data(record), 40000, nullptr, 0), 0);
    ASSERT_EQ(set.InsertTile(0x00020002, Data(record), 40000, nullptr, 2), 0);
    ASSERT_EQ(set.InsertTile(0x00030003, Data(record), 40000, nullptr, 2), 0);
    SPreloadRequest request;
    request.used = 1;
    request.entries[0] = SPreloadEntry{0, 2, 2, 1, 2, nullptr, 0}; // level 2, tiles 1,1 to 3,3
    request.rect[1] = 100;
    request.rect[2] = 100;
    request.area = 1;
    CPreloadJob job(m_cache.get());
    ASSERT_EQ(set.Preload(job, request, RtgTileSet::kPreloadTileData), 0);
    ASSERT_EQ(job.GetRangeCount(), 1);
    const OffsetRange& range = job.GetRange(0);
    const int32_t dataBegin = access.Frame().GetSectionOffset(CRtgDataAccess::sidRtgTileData);
    // Block k is reckoned from one block below the range's origin: it begins at `origin` + k *
    // 32768. The marked and the expected numbers both use this count.
    const int32_t origin = range.origin - 32768;
    std::vector<uint32_t> marked;
    for (uint32_t k = 0; k < range.blocks; ++k) {
        if (range.flags[k] != 0) {
            marked.push_back(k);
        }
    }
    // Category 0 holds the first record; the two of category 2 follow it.
    std::vector<uint32_t> expected;
    // Each record takes 2 + 40000 bytes, so the second starts at 40002 and the third at 80004.
    // Only the block in which a record starts is expected, although each record runs on beyond it.
    for (int32_t offset : {40002, 80004}) {
        expected.push_back(static_cast<uint32_t>((dataBegin + offset - origin) / 32768));
    }
    EXPECT_EQ(marked, expected);
}

} // namespace
