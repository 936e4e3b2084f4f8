/*
 * Writes tile directories into section files and checks how TileSet2 opens, searches and reads
 * them. The fixture builds the metadata, entry and data sections from a layout, stores them in one
 * file, and passes their bounds from a FileFrame to the set before opening it. Tests then put
 * their searches and reads between Access and Unaccess, and Payload turns a found position into
 * text. One cache serves a whole test, while a second Open replaces the frame and the set.
 */
#include "kernel/geoaccess/tiles/TileSet2.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/doubles/FileCacheSeam.h"
#include "testing/writers/TileDirectoryWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Section ids in the test file. 21 and 22 also appear inside the metadata keys, as in
// _Section.21.ElemCount.
constexpr int32_t kMetaId = 20;
constexpr int32_t kEntriesId = 21;
constexpr int32_t kDataId = 22;

// The column sits in the upper 16 bits, so numeric order runs through the rows of one column
// before the next column begins: Tile(1, 3) < Tile(2, 0). The layouts below list their tiles in
// this order.
uint32_t Tile(uint32_t column, uint32_t row) {
    return column << 16 | row;
}

class TileSet2Test : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }

    // Writes the directory into a file and opens it as a TileSet2; the open result.
    int32_t Open(const fixtures::TileDirectoryLayout& layout, bool readOnly = true) {
        const fixtures::TileDirectorySections sections = fixtures::BuildTileDirectory(layout);
        const WideString path = Wide(m_tree / "dir.bdg");
        // The set goes before the frame whose file it reads, and both go before a repeated call
        // writes the same path again.
        m_set.reset();
        m_frame.reset();
        // The ASSERT macros return without a value and so cannot be used in a function that
        // returns a result; a failure here is recorded and the code runs on.
        EXPECT_TRUE(WriteSectionFile(
            *m_cache, path,
            {{kMetaId, sections.meta}, {kEntriesId, sections.entries}, {kDataId, sections.data}}));
        m_frame = std::make_unique<FileFrame>(readOnly, m_cache.get());
        EXPECT_EQ(m_frame->Open(path), 0);
        m_set = std::make_unique<TileSet2>(m_cache.get(), readOnly);
        const int32_t file = m_frame->GetFileId();
        // Pairs each section kind with its section: 2 for the entries, 3 for the data, 16 for the
        // metadata.
        for (auto [kind, id] : {std::pair{2, kEntriesId}, {3, kDataId}, {16, kMetaId}}) {
            EXPECT_EQ(m_set->SetSection(kind, file, m_frame->GetSectionOffset(id),
                                        m_frame->GetSectionEnd(id)),
                      0);
        }
        return m_set->Open();
    }

    // Gives the text of the record, or the error code in angle brackets, so that a failed read
    // shows up in a plain string comparison.
    std::string Payload(const PagedVectorPosition& position) {
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        const int32_t result = m_set->ReadTileData(position, pointer, begin, end);
        if (result != 0) {
            return "<" + std::to_string(result) + ">";
        }
        // The text is copied before the release, because begin and end point into data that the
        // cache pointer holds.
        std::string text(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
        m_set->ReleaseTilePointer(pointer);
        return text;
    }

    // Members are destroyed from last to first, so the set and the frame go before the cache whose
    // address they were given.
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    std::unique_ptr<FileFrame> m_frame;
    std::unique_ptr<TileSet2> m_set;
};

TEST_F(TileSet2Test, EmptyDirectoryFindsNothing) {
    for (int32_t spare : {0, 3}) {
        SCOPED_TRACE(spare);
        fixtures::TileDirectoryLayout layout;
        layout.spareEntries = spare;
        ASSERT_EQ(Open(layout), 0);
        ASSERT_EQ(m_set->Access(), 0);
        const PagedVectorPosition found = m_set->FindTile(Tile(1, 1));
        // A search without a result gives End, and the tile number read there is 0.
        EXPECT_EQ(found, m_set->Vector().End());
        EXPECT_EQ(m_set->GetTileNumberAt(found), 0u);
        PagedVectorPosition position;
        EXPECT_FALSE(m_set->FirstTileInRect(position, 0, 100, 100, 0));
        EXPECT_TRUE(position.IsNull());
        uint16_t extent[4] = {};
        // The order is lowest column, highest row, highest column, lowest row. Without tiles the
        // minima are 0xFFFF and the maxima 0, a range that contains nothing.
        m_set->GetTileExtent(extent[0], extent[1], extent[2], extent[3]);
        EXPECT_EQ(extent[0], 0xFFFF);
        EXPECT_EQ(extent[1], 0);
        EXPECT_EQ(extent[2], 0);
        EXPECT_EQ(extent[3], 0xFFFF);
        EXPECT_EQ(m_set->Unaccess(), 0);
    }
}

TEST_F(TileSet2Test, LookupAcrossPagesWithStraddlingEntries) {
    ASSERT_TRUE(FileCacheSeam::SetPageSizeExp(*m_cache, 12));
    fixtures::TileDirectoryLayout layout;
    // The entries start 4 bytes off the 8-byte grid of the pages, so every boundary cuts one.
    layout.metaSize = 4096 + 4;
    // Puts 50 tiles into each of the columns 1 to 24, on the odd rows 1 to 99: i = 1199 gives
    // column 24, row 99. The even rows stay free, so tile - 1 below is a key that has no entry.
    for (uint32_t i = 0; i < 1200; ++i) {
        layout.tiles.push_back({Tile(i / 50 + 1, 2 * (i % 50) + 1), "t" + std::to_string(i), {}});
    }
    ASSERT_EQ(Open(layout), 0);
    ASSERT_EQ(m_frame->GetSectionOffset(kEntriesId) % 8, 4);
    ASSERT_EQ(m_set->Access(), 0);
    PagedVector& vector = m_set->Vector();
    // 1200 entries of 8 bytes take 9600 bytes, more than two pages of 4096.
    ASSERT_GE(vector.PageCount(), 3u);

    // The last entry of a page is found from the page's copy, without loading the page.
    const PagedVector::TileStructPage& second = vector.Page(1);
    const PagedVectorPosition atCopy = m_set->FindTile(second.lastTile);
    EXPECT_EQ(atCopy, (PagedVectorPosition{1, second.valid - 1}));
    // This check has to come before the loop below, which reads entries from the whole list and
    // would load the page.
    EXPECT_EQ(second.data.load(), nullptr);

    for (uint32_t i = 0; i < 1200; ++i) {
        const uint32_t tile = Tile(i / 50 + 1, 2 * (i % 50) + 1);
        const PagedVectorPosition position = m_set->FindTile(tile);
        ASSERT_EQ(m_set->GetTileNumberAt(position), tile) << i;
        ASSERT_EQ(Payload(position), "t" + std::to_string(i)) << i;
        // A key between two tiles finds the next one.
        ASSERT_EQ(m_set->GetTileNumberAt(m_set->FindTile(tile - 1)), tile) << i;
    }
    // A key below the first tile gives Begin, one above the last tile gives End.
    EXPECT_EQ(m_set->FindTile(0), vector.Begin());
    EXPECT_EQ(m_set->FindTile(Tile(100, 0)), vector.End());
    uint16_t extent[4] = {};
    m_set->GetTileExtent(extent[0], extent[1], extent[2], extent[3]);
    EXPECT_EQ(extent[0], 1);
    EXPECT_EQ(extent[1], 99);
    EXPECT_EQ(extent[2], 24);
    EXPECT_EQ(extent[3], 1);
    EXPECT_EQ(m_set->Unaccess(), 0);
    EXPECT_EQ(m_set->AccessCount(), 0);
}

TEST_F(TileSet2Test, MetadataInBothKeyForms) {
    fixtures::TileDirectoryLayout layout;
    layout.tiles = {{Tile(1, 1), "one", {}}, {Tile(1, 2), "two", {}}};
    layout.version = 0;
    // Starts from version 0 metadata and opens it writable, so that Finalize can write the keys
    // back in the newer form.
    ASSERT_EQ(Open(layout, false), 0);
    ASSERT_EQ(m_set->Access(), 0);
    EXPECT_EQ(Payload(m_set->FindTile(Tile(1, 2))), "two");
    EXPECT_EQ(m_set->Unaccess(), 0);
    // The two texts have three bytes each, yet 8 bytes are filled, so the count covers more than
    // the text. The element count of section 22 below is the same number.
    EXPECT_EQ(m_set->Data().Filled(), 8);
    // Closing a writable directory writes the version 1 keys.
    EXPECT_EQ(m_set->Finalize(), 0);
    const int32_t metaBegin = m_frame->GetSectionOffset(kMetaId);
    const int32_t metaEnd = m_frame->GetSectionEnd(kMetaId);
    Bytes bytes(static_cast<size_t>(metaEnd - metaBegin));
    ASSERT_EQ(m_cache->ReadBytes(m_frame->GetFileId(), bytes.data(), metaBegin,
                                 static_cast<int32_t>(bytes.size())),
              0);
    KeyValueData meta;
    ASSERT_EQ(meta.Read(bytes.data(), bytes.data() + bytes.size()), 0);
    for (auto [key, value] : {std::pair{"_Section.21.Version", 1},
                              {"_Section.21.ElemCount", 2},
                              {"_Section.22.Version", 1},
                              {"_Section.22.ElemCount", 8}}) {
        KeyValuePair pair;
        // -1 is none of the expected values, so a number that was not filled in cannot pass for a
        // match.
        int32_t number = -1;
        ASSERT_EQ(meta.Find(key, pair), 0) << key;
        EXPECT_EQ(pair.GetInt(number), 0);
        EXPECT_EQ(number, value) << key;
    }
    KeyValuePair name;
    Utf8String text;
    ASSERT_EQ(meta.Find("_Section.21.Name", name), 0);
    ASSERT_EQ(name.GetString(text), 0);
    EXPECT_STREQ(text.CStr(), "PagedVector");

    // Version 2 is refused, while 0 above and 1 below are accepted.
    layout.version = 2;
    EXPECT_EQ(Open(layout), geoerr::VersionMismatch);
    layout.version = 1;
    EXPECT_EQ(Open(layout), 0);
}

TEST_F(TileSet2Test, RecordLengthPastTheSectionIsRefused) {
    LogCapture log(m_tree);
    fixtures::TileDirectoryLayout layout;
    // The third field sets the stored record length: 200 for a text of three bytes.
    layout.tiles = {{Tile(1, 1), "ok", {}}, {Tile(1, 2), "abc", 200}};
    ASSERT_EQ(Open(layout), 0);
    ASSERT_EQ(m_set->Access(), 0);
    EXPECT_EQ(Payload(m_set->FindTile(Tile(1, 1))), "ok");
    // The bad length stops neither Open nor Access, nor the reading of the tile before it. It
    // surfaces when its own record is read.
    EXPECT_EQ(Payload(m_set->FindTile(Tile(1, 2))), "<-1102>");
    if (log.Active()) {
        EXPECT_TRUE(
            log.Contains("TileData::calcTileOffsets(): TileLength points behind End of TileData"));
    }
    EXPECT_EQ(m_set->Unaccess(), 0);
}

TEST_F(TileSet2Test, RectangleWalkSkipsEmptyColumnsWithOneSearchEach) {
    fixtures::TileDirectoryLayout layout;
    layout.tiles = {{Tile(1, 1), "a", {}},  {Tile(1, 2), "b", {}},  {Tile(1, 3), "c", {}},
                    {Tile(2, 50), "x", {}}, {Tile(3, 50), "x", {}}, {Tile(4, 60), "x", {}},
                    {Tile(5, 50), "x", {}}, {Tile(6, 0), "y", {}},  {Tile(6, 2), "d", {}},
                    {Tile(7, 2), "z", {}}};
    ASSERT_EQ(Open(layout), 0);
    ASSERT_EQ(m_set->Access(), 0);
    std::vector<uint32_t> found;
    PagedVectorPosition position;
    // Only the difference to this value is checked, so searches made before the walk do not
    // matter.
    const int32_t searches = m_set->SearchCount();
    // The bounds come in the order of GetTileExtent: columns 1 to 6, rows 1 to 3. Tile(6, 0) and
    // Tile(7, 2) lie just outside.
    for (bool more = m_set->FirstTileInRect(position, 1, 3, 6, 1); more;
         more = m_set->NextTileInRect(position, 1, 3, 6, 1)) {
        found.push_back(m_set->GetTileNumberAt(position));
    }
    EXPECT_EQ(found, (std::vector<uint32_t>{Tile(1, 1), Tile(1, 2), Tile(1, 3), Tile(6, 2)}));
    EXPECT_TRUE(position.IsNull());
    // The first search and one per column 2 to 5; the jump out of column 5 lands behind the
    // row below the range in column 6.
    EXPECT_EQ(m_set->SearchCount() - searches, 1 + 4);
    EXPECT_EQ(m_set->Unaccess(), 0);
}

TEST_F(TileSet2Test, RectangleWalkFindsTheTileAtColumnZeroRowZero) {
    fixtures::TileDirectoryLayout layout;
    // Tile(0, 0) is the number 0, which is also what GetTileNumberAt gives for End. The walk
    // therefore has to recognise its end by the position, not by the tile number.
    layout.tiles = {{Tile(0, 0), "o", {}}, {Tile(0, 1), "p", {}}, {Tile(1, 0), "q", {}}};
    ASSERT_EQ(Open(layout), 0);
    ASSERT_EQ(m_set->Access(), 0);
    std::vector<std::string> found;
    PagedVectorPosition position;
    for (bool more = m_set->FirstTileInRect(position, 0, 1, 1, 0); more;
         more = m_set->NextTileInRect(position, 0, 1, 1, 0)) {
        found.push_back(Payload(position));
    }
    EXPECT_EQ(found, (std::vector<std::string>{"o", "p", "q"}));
    EXPECT_EQ(m_set->Unaccess(), 0);
}

} // namespace
