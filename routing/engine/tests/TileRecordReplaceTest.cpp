// Rewriting one tile's record in a tile table: in place at equal size, the data behind moved
// with the offsets for a grown or shrunk record, and the refusals that leave the table as it
// was.

#include "routing/engine/search/TileRecordReplace.h"
#include "routing/engine/search/linkflags/LinkFlagSave.h"

#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/cache/SectionReader.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"
#include "testing/DataAccessTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sets up a real section file with a tile table over it. The tests address records by position, 0
// to 2, while the tiles were inserted under the numbers 1 to 3.
class TileRecordReplace : public ::testing::Test {
protected:
    // A new table of three tiles whose records are "aa", "bbb" and "c", in 40 bytes of data.
    void SetUp() override {
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        const WideString path = Wide(m_tree / "t.rtg");
        // Section 1 is the data area, and its 40 bytes are the limit the refusal test runs into.
        // The table section is filled with 0xAB, so the new table cannot owe its empty state to
        // zeroed bytes.
        ASSERT_TRUE(
            WriteSectionFile(*m_cache, path, {{1, Zeros(40)}, {2, Bytes(8 * 4 + 8, 0xAB)}}));
        m_frame = std::make_unique<FileFrame>(false, m_cache.get());
        ASSERT_EQ(m_frame->Open(path), 0);
        m_table = std::make_unique<TileSetBase>(m_cache.get(), false);
        ASSERT_EQ(m_table->AssignSection(readerkind::TileTable, m_frame->GetFileId(),
                                         m_frame->GetSectionOffset(2), m_frame->GetSectionEnd(2)),
                  0);
        ASSERT_EQ(m_table->AssignSection(readerkind::TileData, m_frame->GetFileId(),
                                         m_frame->GetSectionOffset(1), m_frame->GetSectionEnd(1)),
                  0);
        ASSERT_EQ(m_table->Finalize(), 0);
        ASSERT_EQ(m_table->InitNew(), 0);
        ASSERT_EQ(m_table->Access(), 0);
        for (const auto& [tile, text] :
             {std::pair<uint32_t, std::string>{1, "aa"}, {2, "bbb"}, {3, "c"}}) {
            // InsertTile is given the record already encoded with its size, whereas ReplaceSection
            // below is given the bare text.
            const Bytes record = TileSetBase::EncodeSizedRecord(
                reinterpret_cast<const uint8_t*>(text.data()), text.size());
            ASSERT_EQ(m_table->InsertTile(tile, record.data(), static_cast<int32_t>(record.size())),
                      0);
        }
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the table lets go of its sections before the frame that opened
        // the file goes. The cache both were given is a member and is destroyed after them.
        m_table->Unaccess();
        m_table->Release();
        m_table.reset();
        m_frame.reset();
    }
    // Returns the text as a copy, because the cache pointer it was read through ends with this
    // call. It uses EXPECT since ASSERT cannot be used in a function that returns a value; a
    // failed read that sets no begin gives an empty string.
    std::string Record(int32_t position) {
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        EXPECT_EQ(m_table->ReadSizedRecord(position, pointer, begin, end), 0);
        return begin == nullptr ? ""
                                : std::string(reinterpret_cast<const char*>(begin),
                                              static_cast<size_t>(end - begin));
    }
    int32_t Replace(int32_t position, const std::string& text) {
        const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
        return rtg::ReplaceSection(*m_table, position, begin, begin + text.size());
    }
    void ExpectRecords(const std::string& a, const std::string& b, const std::string& c) {
        EXPECT_EQ(Record(0), a);
        EXPECT_EQ(Record(1), b);
        EXPECT_EQ(Record(2), c);
    }

    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    std::unique_ptr<FileFrame> m_frame;
    std::unique_ptr<TileSetBase> m_table;
};

TEST_F(TileRecordReplace, InPlaceGrownAndShrunk) {
    const int32_t used = m_table->EndOfData();
    // Three bytes replace three, so nothing behind the record moves and the end of data stays.
    ASSERT_EQ(Replace(1, "xyz"), 0);
    ExpectRecords("aa", "xyz", "c");
    EXPECT_EQ(m_table->EndOfData(), used);
    // From 2 to 6 bytes: both records behind move by 4 and must still be found through their
    // offsets.
    ASSERT_EQ(Replace(0, "grown!"), 0);
    ExpectRecords("grown!", "xyz", "c");
    EXPECT_EQ(m_table->EndOfData(), used + 4);
    // From 3 bytes to 1: the end moves back by 2, which leaves 4 - 2 = 2 over the start. The
    // record in front is untouched.
    ASSERT_EQ(Replace(1, "s"), 0);
    ExpectRecords("grown!", "s", "c");
    EXPECT_EQ(m_table->EndOfData(), used + 2);
}

TEST_F(TileRecordReplace, RefusalsLeaveTheTable) {
    const std::string text = "zz";
    const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
    // Position 3 is one past the last record.
    EXPECT_EQ(rtg::ReplaceSection(*m_table, 3, begin, begin + 2), geoerr::NoSuchElement);
    EXPECT_EQ(rtg::ReplaceSection(*m_table, -1, begin, begin + 2), geoerr::NoSuchElement);
    // The end lies before the beginning, a range of negative length.
    EXPECT_EQ(rtg::ReplaceSection(*m_table, 0, begin + 2, begin), geoerr::Unknown);
    // One byte over 65536. The record would not fit the 40 byte data area either, so the expected
    // code also shows that the size limit is tested first.
    const Bytes huge(65537, 'h');
    EXPECT_EQ(rtg::ReplaceSection(*m_table, 0, huge.data(), huge.data() + huge.size()),
              geoerr::TileTooLarge);
    // 40 letters alone would take up the whole data area, which has to hold the other two records
    // as well.
    EXPECT_EQ(Replace(0, std::string(40, 'g')), geoerr::SectionTooSmall);
    ExpectRecords("aa", "bbb", "c");
}

} // namespace

namespace {

// A country whose tile rewrites fail at the listed positions.
class FakeStore final : public rtg::LinkFlagStore {
public:
    FakeStore(int32_t tiles, std::vector<int32_t> failing)
        : m_nTiles(tiles), m_Failing(std::move(failing)) {}
    int32_t TileCount() override { return m_nTiles; }
    int32_t RewriteTile(int32_t position) override {
        // Noted before the result is decided, so the list shows failed attempts too.
        written.push_back(position);
        return std::find(m_Failing.begin(), m_Failing.end(), position) != m_Failing.end()
                   ? geoerr::CannotModify
                   : 0;
    }
    int32_t MarkFlagsValid() override {
        // True only if as many rewrites as there are tiles came before the mark; a mark set too
        // early leaves it false.
        marked = written.size() == static_cast<size_t>(m_nTiles);
        return 0;
    }

    std::vector<int32_t> written;
    bool marked = false;

private:
    int32_t m_nTiles;
    std::vector<int32_t> m_Failing;
};

} // namespace

// A tile that cannot be rewritten is reported and its country keeps no mark, while the other
// tiles and countries are still written and marked; the mark is set only after the tiles.
TEST(LinkFlagSave, FailedTileLeavesNoMark) {
    FakeStore good(3, {});
    FakeStore broken(4, {1});
    FakeStore after(2, {});
    // The failure in the middle store is what the call returns, even though the store after it
    // succeeds.
    EXPECT_EQ(rtg::SaveLinkFlags({&good, &broken, &after}), geoerr::CannotModify);
    EXPECT_TRUE(good.marked);
    EXPECT_FALSE(broken.marked);
    // Position 1 fails, yet 2 and 3 are still tried.
    EXPECT_EQ(broken.written, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(after.marked);
    // The fake does not clear its list between saves, so it now counts six rewrites for three
    // tiles. Only the return value is compared here, not the mark.
    EXPECT_EQ(rtg::SaveLinkFlags({&good}), 0);
}

// Writing a tile's record back keeps every record of the table.
TEST_F(TileRecordReplace, RewriteKeepsTheRecords) {
    for (int32_t t = 0; t < 3; ++t) {
        ASSERT_EQ(rtg::RewriteTileRecord(*m_table, t), 0);
    }
    ExpectRecords("aa", "bbb", "c");
    // The same bound as for a replacement: three records, so position 3 names none.
    EXPECT_EQ(rtg::RewriteTileRecord(*m_table, 3), geoerr::NoSuchElement);
}
