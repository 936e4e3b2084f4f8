/*
 * Runs tile sets of versions 0, 1 and 2 against a real section file in a temporary tree. NewFile
 * writes the file with zeroed sections, OpenSet binds those sections to an implementation, and
 * CloseSet commits and releases it all, so a test proves what was stored by reopening the file.
 * The fixture's handle and lock are shared by the test bodies and the Section helper, which moves
 * that handle to the tile it reads. Some tests also write tables or file bytes directly, to set up
 * states that the tile set itself does not produce.
 */
#include "kernel/geoaccess/gcd/GcdTileSet.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/tiles/TileSetCategorySorted.h"
#include "testing/DataAccessTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

// File sections of the tile set's kinds, as a ".gcd" file numbers them.
const std::map<int32_t, int32_t> kSectionOfKind = {
    {gcdkind::ListA, 2},  {gcdkind::DataA, 1},  {gcdkind::ListB, 12},
    {gcdkind::DataB, 11}, {gcdkind::ListC, 19}, {gcdkind::DataC, 18},
};

// An empty range gives an empty string. Section tests for a null begin before it calls this, so
// that a missing range shows as "<null>" and not as empty text.
std::string Text(const uint8_t* begin, const uint8_t* end) {
    return std::string(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
}

// Joins three sections behind two 2-byte end offsets. The offsets count from the start of the
// record, so they include the 4 header bytes; the third section has no stored end and runs to the
// end of the record. ("a", "b", "c") gives 5, 0, 6, 0, 'a', 'b', 'c', which is 7 bytes.
Bytes Record(const std::string& s0, const std::string& s1, const std::string& s2) {
    Bytes record;
    fixtures::AppendLE(record, 4 + s0.size(), 2);
    fixtures::AppendLE(record, 4 + s0.size() + s1.size(), 2);
    return record + TextBytes(s0 + s1 + s2);
}

// Puts x in the upper and y in the lower 16 bits, so tile numbers sort by x first and then by y:
// (1, 5) is 0x10005 and lies below (3, 2). y is not masked and must stay below 65536.
constexpr uint32_t Tile(uint32_t x, uint32_t y) {
    return x << 16 | y;
}

} // namespace

class GcdTileSetTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }
    // Also closes the set when a test body ended early on a failed ASSERT. The members are
    // destroyed after this body, so the cache and the tree still exist while the frame commits.
    ~GcdTileSetTest() override { CloseSet(); }

    // A file with zeroed sections of the sizes the version gives for the parameters.
    void NewFile(int32_t version, int32_t tiles, int32_t dataBytes,
                 const std::map<int32_t, int32_t>& sizeOfKind = {}) {
        // This set only works out section sizes for the version; it is never bound to a file.
        GcdTileSet sizer(m_cache.get(), false);
        ASSERT_EQ(sizer.ChooseImpl(version), 0);
        SCreateParams params;
        params.nTiles = tiles;
        params.nTileDataBytes = dataBytes;
        SectionSizes sizes;
        ASSERT_EQ(sizer.Impl()->SizesFromParams(sizes, params), 0);
        std::map<int32_t, Bytes> sections;
        // Overrides replace the computed sizes, which lets a test make one table too small on
        // purpose.
        for (const auto& [kind, size] : sizeOfKind) {
            sizes.size[kind] = size;
        }
        for (const auto& [kind, id] : kSectionOfKind) {
            // A kind of size 0 gets no section at all, and OpenSet skips it when it finds no
            // offset for it.
            if (sizes.size[kind] > 0) {
                sections[id] = Zeros(static_cast<size_t>(sizes.size[kind]));
            }
        }
        ASSERT_TRUE(WriteSectionFile(*m_cache, Wide(m_tree / "tiles.gcd"), sections));
    }
    // Opens the file and binds the sections of the given kinds; creates or initialises.
    void OpenSet(int32_t version, bool readOnly, bool create,
                 std::initializer_list<int32_t> kinds = {2, 3, 7, 8, 14, 15}) {
        CloseSet();
        m_frame = std::make_unique<FileFrame>(readOnly, m_cache.get());
        ASSERT_EQ(m_frame->Open(Wide(m_tree / "tiles.gcd")), 0);
        m_set = std::make_unique<GcdTileSet>(m_cache.get(), readOnly);
        ASSERT_EQ(m_set->ChooseImpl(version), 0);
        for (int32_t kind : kinds) {
            // at() throws for a kind that is not a key of the map, so callers may pass only the
            // kinds listed there.
            const int32_t id = kSectionOfKind.at(kind);
            if (m_frame->GetSectionOffset(id) >= 0) {
                ASSERT_EQ(Impl().SetMemory(kind, m_frame->GetFileId(),
                                           m_frame->GetSectionOffset(id),
                                           m_frame->GetSectionEnd(id)),
                          0);
            }
        }
        ASSERT_EQ(create ? Impl().Create(SCreateParams()) : Impl().Initialize(), 0);
        ASSERT_EQ(Impl().Access(false), 0);
        m_bAccessed = true;
    }
    // Undoes OpenSet in reverse: first the handle and lock taken from the implementation, then the
    // implementation, then the frame. The commit comes after Impl().Close(), so that whatever
    // closing the set still writes reaches the file too. Calling it twice, or after a
    // half-finished OpenSet, is fine because each stage checks for its object first.
    void CloseSet() {
        m_handle.reset();
        m_lock.reset();
        if (m_set && m_set->HasImpl()) {
            if (m_bAccessed) {
                Impl().Unaccess(false);
            }
            Impl().Close();
        }
        m_bAccessed = false;
        m_set.reset();
        if (m_frame) {
            m_frame->Commit();
            m_frame->Close();
        }
        m_frame.reset();
    }
    // Needs a set whose ChooseImpl has succeeded, since both pointers are dereferenced unchecked.
    GcdTileSetImpl& Impl() { return *m_set->Impl(); }
    // The text of a section of the tile (after GetTileByID).
    std::string Section(uint32_t tile, int32_t section) {
        // The result is ignored because the later versions report an error when they stand on a
        // following tile. The shared m_handle is moved here, so a test that goes on to use it must
        // look its own tile up again.
        Impl().GetTileByID(m_handle, tile);
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        EXPECT_EQ(Impl().LockTileSec(m_handle.get(), section, m_lock, begin, end), 0);
        // The bytes are copied before the unlock, so the returned string does not depend on the
        // lock.
        const std::string text = begin == nullptr ? "<null>" : Text(begin, end);
        Impl().UnlockTileSec(m_handle.get(), m_lock);
        return text;
    }

    // Members are destroyed from the last to the first: handle and lock go before the set, the set
    // before the frame, the frame before the cache, and the tree goes last.
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    std::unique_ptr<FileFrame> m_frame;
    std::unique_ptr<GcdTileSet> m_set;
    GcdHandlePtr m_handle;
    GcdCachePtr m_lock;
    bool m_bAccessed = false;
};

TEST_F(GcdTileSetTest, UnknownVersionKeepsThePreviousImplementation) {
    // The capture starts before the refused request, so that the message falls inside it.
    LogCapture log(m_tree);
    ASSERT_TRUE(log.Active());
    NewFile(1, 4, 256);
    OpenSet(1, false, true);
    GcdTileSetImpl* before = m_set->Impl();
    EXPECT_EQ(m_set->ChooseImpl(3), geoerr::VersionMismatch);
    EXPECT_EQ(m_set->Impl(), before);
    EXPECT_EQ(m_set->ImplVersion(), 1);
    // The old implementation must not only still be there but still work, so a 7-byte record (4
    // header bytes and three letters) is stored and read through it.
    ASSERT_EQ(Impl().InsertTile(Tile(1, 1), Record("a", "b", "c").data(), 7, m_handle), 0);
    EXPECT_EQ(Section(Tile(1, 1), 1), "b");
    EXPECT_TRUE(
        log.Contains("Requested implementation (version 3) of GcdTileSetImpl is not available"));
}

// Every version: tiles are created, updated, looked up, walked, and read back after reopening.
TEST_F(GcdTileSetTest, CreateUpdateAndReadBackEveryVersion) {
    for (int32_t version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        NewFile(version, 8, 512);
        OpenSet(version, false, true);
        // The names written below end in y, the low bits of the tile number: tile (3, 2) gets
        // "regions2", "groups2" and "cities2".
        const uint32_t tiles[] = {Tile(1, 1), Tile(1, 5), Tile(3, 2), Tile(9, 9)};
        for (uint32_t tile : tiles) {
            const std::string name = std::to_string(tile & 0xFF);
            const Bytes record = Record("regions" + name, "groups" + name, "cities" + name);
            GcdHandlePtr handle;
            ASSERT_EQ(
                Impl().InsertTile(tile, record.data(), static_cast<int32_t>(record.size()), handle),
                0);
            EXPECT_EQ(Impl().GetTileID(handle.get()), tile);
        }
        // The later versions count a tile once for each of two tables that hold it. These four
        // tiles have data in both, giving 8; a tile with nothing but section 1 counts once, as
        // Version1TileOnlyInTableB shows.
        EXPECT_EQ(Impl().GetTileCount(), version == 0 ? 4 : 8);
        ASSERT_EQ(Impl().GetTileByID(m_handle, Tile(1, 5)), 0);
        // Section 1 grows from the 7 bytes of "groups5" to 13, and section 0 then shrinks to
        // nothing. Section 2 has to survive both shifts, which the read-back of "cities5" checks
        // further down.
        ASSERT_EQ(
            Impl().UpdateTileSection(m_handle.get(), 1, TextBytes("longer groups").data(), 13), 0);
        ASSERT_EQ(Impl().UpdateTileSection(m_handle.get(), 0, nullptr, 0), 0);
        // Only sections 0 to 2 can be written. Index 3 is accepted by LockTileSec, as the empty
        // range at the end of a record, but not here.
        EXPECT_EQ(Impl().UpdateTileSection(m_handle.get(), 3, nullptr, 0), geoerr::Unknown);
        EXPECT_EQ(Impl().UpdateTileSection(nullptr, 1, nullptr, 0), geoerr::NoSuchTile);

        // Between two tiles: version 0 stands on the next one; the later versions report
        // geoerr::Unknown with the next tile. Above the last: no tile.
        EXPECT_EQ(Impl().GetTileByID(m_handle, Tile(1, 3)), version == 0 ? 0 : geoerr::Unknown);
        EXPECT_EQ(Impl().GetTileID(m_handle.get()), Tile(1, 5));
        // The handle's tile number is the test for "no tile", with 0 standing for none; the return
        // value is left aside because it differs between versions.
        Impl().GetTileByID(m_handle, Tile(10, 0));
        EXPECT_EQ(Impl().GetTileID(m_handle.get()), 0u);

        // The rectangle x 1..3, y 2..9 holds (1, 5) and (3, 2).
        GcdHandlePtr walk;
        // The corners are passed as lowest x, highest y, highest x, lowest y. (1, 1) drops out
        // because its y is below 2, and (9, 9) because its x is above 3.
        ASSERT_TRUE(Impl().MoveFirst(walk, 1, 9, 3, 2));
        EXPECT_EQ(Impl().GetTileID(walk.get()), Tile(1, 5));
        ASSERT_TRUE(Impl().MoveNext(walk.get(), 1, 9, 3, 2));
        EXPECT_EQ(Impl().GetTileID(walk.get()), Tile(3, 2));
        EXPECT_FALSE(Impl().MoveNext(walk.get(), 1, 9, 3, 2));
        EXPECT_EQ(Impl().GetTileID(walk.get()), 0u);

        // The highest tile is deleted, so a later lookup of it finds no following tile to stand on
        // and must leave the handle at 0.
        ASSERT_EQ(Impl().DeleteTile(Tile(9, 9)), 0);
        EXPECT_EQ(Impl().DeleteTile(Tile(9, 9)), geoerr::NoSuchTile);

        for (bool readOnly : {false, true}) {
            SCOPED_TRACE(readOnly);
            // Opening again closes and commits the earlier set first, so each pass reads what the
            // file holds: once through a writable set and once through a read-only one.
            OpenSet(version, readOnly, false);
            EXPECT_TRUE(Impl().IsOpen());
            EXPECT_EQ(Section(Tile(1, 1), 0), "regions1");
            EXPECT_EQ(Section(Tile(1, 1), 2), "cities1");
            EXPECT_EQ(Section(Tile(1, 5), 0), "");
            EXPECT_EQ(Section(Tile(1, 5), 1), "longer groups");
            EXPECT_EQ(Section(Tile(1, 5), 2), "cities5");
            EXPECT_EQ(Section(Tile(3, 2), 1), "groups2");
            // Version 0 returns 0 even though the tile is gone, so success alone does not mean
            // that it was found; the tile number has to be checked as well.
            EXPECT_EQ(Impl().GetTileByID(m_handle, Tile(9, 9)), version == 0 ? 0 : geoerr::Unknown);
            EXPECT_EQ(Impl().GetTileID(m_handle.get()), 0u);
        }
        // The next version's NewFile writes to the same path, so this version's file must be
        // closed first.
        CloseSet();
    }
}

TEST_F(GcdTileSetTest, Version0RecordLayout) {
    NewFile(0, 4, 64);
    OpenSet(0, false, true);
    // A null record of length 0 is allowed: the tile exists without content, and the first section
    // update builds its header.
    ASSERT_EQ(Impl().InsertTile(Tile(2, 2), nullptr, 0, m_handle), 0);
    ASSERT_EQ(Impl().UpdateTileSection(m_handle.get(), 1, TextBytes("xyz").data(), 3), 0);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    // Locking section 3 is a way to reach the raw record. Its empty range sits at the record's
    // end, so 7 bytes back (4 of header, 3 of "xyz") is the first byte.
    ASSERT_EQ(Impl().LockTileSec(m_handle.get(), 3, m_lock, begin, end), 0);
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin, end);
    // The record: E0 = 4, E1 = 7, then the section's bytes; section 3 is empty at its end.
    EXPECT_EQ(Bytes(begin - 7, end), (Bytes{4, 0, 7, 0, 'x', 'y', 'z'}));
    Impl().UnlockTileSec(m_handle.get(), m_lock);
    EXPECT_EQ(Impl().LockTileSec(m_handle.get(), 4, m_lock, begin, end), geoerr::Unknown);
    // begin still pointed into the record from the lock before, so this shows that a failed lock
    // resets it.
    EXPECT_EQ(begin, nullptr);
    EXPECT_EQ(Impl().LockTileSec(nullptr, 0, m_lock, begin, end), geoerr::NoSuchTile);
    // Unlike InsertTile, SetTileData does not accept null data of length 0.
    EXPECT_EQ(Impl().SetTileData(m_handle.get(), nullptr, 0), geoerr::Unknown);
    GcdHandlePtr copy;
    Impl().DuplicateTileHandle(copy, m_handle.get());
    EXPECT_EQ(Impl().GetTileID(copy.get()), Tile(2, 2));
    // In version 0 a null source empties the target pointer itself; version 1 keeps the handle and
    // clears only its tile.
    Impl().DuplicateTileHandle(copy, nullptr);
    EXPECT_EQ(copy, nullptr);
    // A record whose section ends point outside it is refused.
    ASSERT_EQ(Impl().InsertTile(Tile(3, 3), Bytes{9, 0, 4, 0, 1}.data(), 5, m_handle), 0);
    EXPECT_EQ(Impl().LockTileSec(m_handle.get(), 0, m_lock, begin, end), geoerr::BadTileSetFormat);
    EXPECT_EQ(Impl().UpdateTileSection(m_handle.get(), 0, nullptr, 0), geoerr::BadTileSetFormat);
    EXPECT_EQ(Impl().InsertTile(Tile(4, 4), nullptr, 65537, m_handle), geoerr::TileTooLarge);
    // A record shorter than its 4-byte header is replaced by a fresh one holding the section.
    ASSERT_EQ(Impl().InsertTile(Tile(5, 5), Bytes{1, 2}.data(), 2, m_handle), 0);
    ASSERT_EQ(Impl().UpdateTileSection(m_handle.get(), 1, TextBytes("ab").data(), 2), 0);
    ASSERT_EQ(Impl().LockTileSec(m_handle.get(), 3, m_lock, begin, end), 0);
    EXPECT_EQ(Bytes(begin - 6, end), (Bytes{4, 0, 6, 0, 'a', 'b'}));
    Impl().UnlockTileSec(m_handle.get(), m_lock);
}

// In version 1 section 1 is stored in table B, apart from the other sections. A tile that has only
// this section must still be found, and its other sections must read as empty, not as errors.
TEST_F(GcdTileSetTest, Version1TileOnlyInTableB) {
    NewFile(1, 4, 64);
    OpenSet(1, false, true);
    GcdHandlePtr handle;
    ASSERT_EQ(Impl().InsertTile(Tile(5, 5), nullptr, 0, handle), 0);
    ASSERT_EQ(Impl().UpdateTileSection(handle.get(), 1, TextBytes("hn").data(), 2), 0);
    ASSERT_EQ(Impl().GetTileByID(m_handle, Tile(5, 5)), 0);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    ASSERT_EQ(Impl().LockTileSec(m_handle.get(), 0, m_lock, begin, end), 0);
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin, end);
    // A section without a record gives a valid empty range instead of null, and sections 0 and 3
    // give the very same address.
    const uint8_t* shared = begin;
    ASSERT_EQ(Impl().LockTileSec(m_handle.get(), 3, m_lock, begin, end), 0);
    EXPECT_EQ(begin, shared);
    EXPECT_EQ(Section(Tile(5, 5), 1), "hn");
    EXPECT_EQ(Impl().GetTileCount(), 1);
    // A null source clears the target's tile and keeps the target.
    GcdHandlePtr copy;
    Impl().DuplicateTileHandle(copy, m_handle.get());
    Impl().DuplicateTileHandle(copy, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Impl().GetTileID(copy.get()), 0u);
}

// A read-only set of version 2 takes section 1 from table B and sections 0 and 2 from table C.
// Table A can therefore stay unbound, which the second half of the test does by leaving its two
// kinds out.
TEST_F(GcdTileSetTest, ReadOnlyVersion2ReadsOnlyItsOwnSections) {
    NewFile(2, 4, 128);
    OpenSet(2, false, true);
    GcdHandlePtr handle;
    const Bytes record = Record("r", "hn", "c");
    ASSERT_EQ(
        Impl().InsertTile(Tile(7, 1), record.data(), static_cast<int32_t>(record.size()), handle),
        0);
    // Section 1 lives in table B alone: table C keeps its size.
    SectionSizes before;
    Impl().CurrentSizes(before);
    ASSERT_EQ(Impl().UpdateTileSection(handle.get(), 1, TextBytes("more numbers").data(), 12), 0);
    SectionSizes after;
    Impl().CurrentSizes(after);
    EXPECT_EQ(after.size[gcdkind::DataC], before.size[gcdkind::DataC]);
    // "hn" has 2 bytes and "more numbers" has 12, so the data of table B grows by the difference
    // of 10.
    EXPECT_EQ(after.size[gcdkind::DataB], before.size[gcdkind::DataB] + 10);
    CloseSet();

    OpenSet(2, true, false, {gcdkind::ListB, gcdkind::DataB, gcdkind::ListC, gcdkind::DataC});
    EXPECT_TRUE(Impl().IsOpen());
    EXPECT_EQ(Section(Tile(7, 1), 0), "r");
    EXPECT_EQ(Section(Tile(7, 1), 1), "more numbers");
    EXPECT_EQ(Section(Tile(7, 1), 2), "c");
    // The cast succeeds because version 2 runs on the version 1 class or one derived from it, set
    // to sort mode 2 with 8 categories.
    auto* impl = dynamic_cast<GcdTileSetImpl_v1*>(m_set->Impl());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->SortMode(), 2);
    EXPECT_EQ(impl->Categories(), 8);
}

TEST_F(GcdTileSetTest, RecordBlockOfTableC) {
    NewFile(2, 4, 140000);
    OpenSet(2, false, true);
    // Records of 65536 and 32768 bytes in table C (payload + 2-byte prefix) put the third
    // tile's record at 98304.
    const std::string big(65534 - 2 - 0, 'a');
    GcdHandlePtr handle;
    ASSERT_EQ(Impl().InsertTile(Tile(1, 1), nullptr, 0, handle), 0);
    ASSERT_EQ(Impl().UpdateTileSection(handle.get(), 0, TextBytes(big).data(),
                                       static_cast<int32_t>(big.size())),
              0);
    const std::string half(32766 - 2, 'b');
    ASSERT_EQ(Impl().InsertTile(Tile(1, 2), nullptr, 0, handle), 0);
    ASSERT_EQ(Impl().UpdateTileSection(handle.get(), 2, TextBytes(half).data(),
                                       static_cast<int32_t>(half.size())),
              0);
    ASSERT_EQ(Impl().InsertTile(Tile(1, 3), nullptr, 0, handle), 0);
    ASSERT_EQ(Impl().UpdateTileSection(handle.get(), 0, TextBytes("x").data(), 1), 0);
    ASSERT_EQ(Impl().GetTileByID(m_handle, Tile(1, 3)), 0);
    // The expected blocks agree with the record offset divided by 32768: 98304 gives 3 for the
    // third tile, and 65536 gives 2 for the second.
    EXPECT_EQ(Impl().RecordBlock(m_handle.get(), 0), 3);
    // Section 1 is not kept in table C, so it has no block there.
    EXPECT_EQ(Impl().RecordBlock(m_handle.get(), 1), -1);
    ASSERT_EQ(Impl().GetTileByID(m_handle, Tile(1, 2)), 0);
    EXPECT_EQ(Impl().RecordBlock(m_handle.get(), 2), 2);
    EXPECT_EQ(Section(Tile(1, 1), 0).size(), big.size());
}

// The entries of table C as the file holds them: tile number and record offset.
std::vector<std::pair<uint32_t, int32_t>> EntriesOfC(FileCache& cache, const WideString& path) {
    FileFrame frame(true, &cache);
    std::vector<std::pair<uint32_t, int32_t>> entries;
    if (frame.Open(path) != 0) {
        return entries;
    }
    // The list starts with three 4-byte numbers, of which the second is the entry count and the
    // third the number of 4-byte values ahead of the entries. With 8 such values the entries begin
    // at 12 + 32 = 44, and each takes 8 bytes.
    const int32_t list = frame.GetSectionOffset(kSectionOfKind.at(gcdkind::ListC));
    uint32_t header[3] = {};
    if (cache.ReadBytes(frame.GetFileId(), header, list, 12) == 0) {
        for (uint32_t i = 0; i < header[1]; ++i) {
            TileEntry entry;
            cache.ReadBytes(
                frame.GetFileId(), &entry,
                list + 12 + 4 * static_cast<int32_t>(header[2]) + 8 * static_cast<int32_t>(i), 8);
            entries.emplace_back(entry.tile, entry.offset);
        }
    }
    frame.Close();
    return entries;
}

// Table C places new records by the Z-order of their tiles in category 0, not by tile number:
// (2,1) comes before (1,2).
TEST_F(GcdTileSetTest, Version2PlacesRecordsOfTableCInZOrder) {
    NewFile(2, 4, 128);
    OpenSet(2, false, true);
    // (1, 2) goes in first and lands at offset 0; (2, 1) is then placed in front and pushes it to
    // 8. The entries themselves stay sorted by tile number.
    for (uint32_t tile : {Tile(1, 2), Tile(2, 1)}) {
        GcdHandlePtr handle;
        const Bytes record = Record("r" + std::to_string(tile >> 16), "", "cc");
        ASSERT_EQ(
            Impl().InsertTile(tile, record.data(), static_cast<int32_t>(record.size()), handle), 0);
    }
    auto* impl = dynamic_cast<GcdTileSetImpl_v1*>(m_set->Impl());
    ASSERT_NE(impl, nullptr);
    // Records of 2 + 2 + 2 + 2 bytes each; every category ends behind both.
    EXPECT_EQ(impl->CategoryBounds(), std::vector<uint32_t>(8, 16));
    CloseSet();
    const auto entries = EntriesOfC(*m_cache, Wide(m_tree / "tiles.gcd"));
    const std::vector<std::pair<uint32_t, int32_t>> expected = {{Tile(1, 2), 8}, {Tile(2, 1), 0}};
    EXPECT_EQ(entries, expected);
    OpenSet(2, true, false);
    EXPECT_EQ(Section(Tile(1, 2), 0), "r1");
    EXPECT_EQ(Section(Tile(2, 1), 0), "r2");
    EXPECT_EQ(Section(Tile(2, 1), 2), "cc");
}

// A record that another writer put in category 3 stays there: its changes move only the bounds
// from category 3 on, and a new tile goes to category 0 in front of it.
TEST_F(GcdTileSetTest, Version2KeepsTheCategoryOfARecordInTableC) {
    NewFile(2, 4, 256);
    OpenSet(2, false, true);
    // The implementation is closed but the frame stays open, because the tables below are bound
    // through its file id and section offsets.
    Impl().Close();
    {
        // The category-sorted table of the file, written directly: tile (5,5) in category 3.
        TileSetCategorySorted table(false, m_cache.get());
        for (int32_t kind : {gcdkind::ListC, gcdkind::DataC}) {
            const int32_t id = kSectionOfKind.at(kind);
            // This table numbers its own memory, 2 for the list and 3 for the data, so the kinds
            // of the tile set have to be translated. Table A below takes them unchanged.
            ASSERT_EQ(table.SetMemory(kind == gcdkind::ListC ? 2 : 3, m_frame->GetFileId(),
                                      m_frame->GetSectionOffset(id), m_frame->GetSectionEnd(id)),
                      0);
        }
        ASSERT_EQ(table.Initialize(), 0);
        ASSERT_EQ(table.Access(), 0);
        Bytes payload;
        // Without section 1 a single end offset is enough. E0 = 4 counts its own 2 bytes, so "ab"
        // is section 0 and "CD", up to the end, is section 2: 6 bytes in all.
        fixtures::AppendLE(payload, 4, 2);
        payload = payload + TextBytes("abCD");
        ASSERT_EQ(table.InsertTile(Tile(5, 5), payload.data(), 6, nullptr, 3), 0);
        table.Unaccess();
        ASSERT_EQ(table.Close(), 0);
        // Table A holds the same record, as a writable set keeps it.
        TileSetBase tableA(m_cache.get(), false);
        for (int32_t kind : {gcdkind::ListA, gcdkind::DataA}) {
            const int32_t id = kSectionOfKind.at(kind);
            ASSERT_EQ(tableA.SetMemory(kind, m_frame->GetFileId(), m_frame->GetSectionOffset(id),
                                       m_frame->GetSectionEnd(id)),
                      0);
        }
        ASSERT_EQ(tableA.Finalize(), 0);
        ASSERT_EQ(tableA.Access(), 0);
        ASSERT_EQ(tableA.InsertTile(Tile(5, 5), payload.data(), 6), 0);
        tableA.Unaccess();
        tableA.Release();
    }
    // The implementation was closed by hand above, so CloseSet must not call Unaccess on it.
    m_bAccessed = false;
    CloseSet();

    OpenSet(2, true, false);
    EXPECT_EQ(Section(Tile(5, 5), 0), "ab");
    EXPECT_EQ(Section(Tile(5, 5), 2), "CD");
    CloseSet();

    OpenSet(2, false, false);
    auto* impl = dynamic_cast<GcdTileSetImpl_v1*>(m_set->Impl());
    ASSERT_NE(impl, nullptr);
    // Each bound is the end of its category in the data. The record takes 6 bytes and a 2-byte
    // prefix, so categories 0 to 2 end at 0 and all from 3 on end at 8.
    const std::vector<uint32_t> before = {0, 0, 0, 8, 8, 8, 8, 8};
    EXPECT_EQ(impl->CategoryBounds(), before);
    ASSERT_EQ(Impl().GetTileByID(m_handle, Tile(5, 5)), 0);
    ASSERT_EQ(Impl().UpdateTileSection(m_handle.get(), 2, TextBytes("CDEF").data(), 4), 0);
    const std::vector<uint32_t> grown = {0, 0, 0, 10, 10, 10, 10, 10};
    EXPECT_EQ(impl->CategoryBounds(), grown);
    GcdHandlePtr handle;
    const Bytes record = Record("n", "", "");
    ASSERT_EQ(
        Impl().InsertTile(Tile(6, 6), record.data(), static_cast<int32_t>(record.size()), handle),
        0);
    // The new record takes 2 bytes of prefix, 2 of E0 and 1 letter. These 5 bytes in category 0
    // move every bound up by 5, and deleting the tile takes them back.
    const std::vector<uint32_t> withNew = {5, 5, 5, 15, 15, 15, 15, 15};
    EXPECT_EQ(impl->CategoryBounds(), withNew);
    ASSERT_EQ(Impl().DeleteTile(Tile(6, 6)), 0);
    EXPECT_EQ(impl->CategoryBounds(), grown);
    CloseSet();

    OpenSet(2, true, false);
    EXPECT_EQ(Section(Tile(5, 5), 0), "ab");
    EXPECT_EQ(Section(Tile(5, 5), 2), "CDEF");
    EXPECT_EQ(Impl().GetTileByID(m_handle, Tile(6, 6)), geoerr::Unknown);
}

// A record that table C cannot take is refused before table A changes, so A and C never part.
TEST_F(GcdTileSetTest, Version2RefusesARecordTableCCannotHoldBeforeTableAChanges) {
    // Table C gets room for 8 bytes. "ab" needs 2 + 2 + 2 = 6 and fits, while "abcdef" needs 10
    // and does not.
    NewFile(2, 4, 128, {{gcdkind::DataC, 8}});
    OpenSet(2, false, true);
    GcdHandlePtr handle;
    ASSERT_EQ(Impl().InsertTile(Tile(1, 1), nullptr, 0, handle), 0);
    ASSERT_EQ(Impl().UpdateTileSection(handle.get(), 0, TextBytes("ab").data(), 2), 0);
    EXPECT_EQ(Impl().UpdateTileSection(handle.get(), 0, TextBytes("abcdef").data(), 6),
              geoerr::SectionTooSmall);
    EXPECT_EQ(Section(Tile(1, 1), 0), "ab");
    CloseSet();
    OpenSet(2, false, false);
    EXPECT_EQ(Section(Tile(1, 1), 0), "ab");
    SectionSizes sizes;
    Impl().CurrentSizes(sizes);
    // Table A stores no prefix: 2 bytes of E0 and the 2 of "ab" make 4, so the refused update left
    // nothing behind in it.
    EXPECT_EQ(sizes.size[gcdkind::DataA], 4);
}

// Table C of another layout (records not back to back in tile order) is read and changed
// through its sort helper; A and C stay in step.
TEST_F(GcdTileSetTest, Version2ChangesTableCOfAnotherLayout) {
    NewFile(2, 4, 128);
    OpenSet(2, false, true);
    for (uint32_t tile : {Tile(1, 1), Tile(1, 2)}) {
        GcdHandlePtr handle;
        const Bytes record = Record("r" + std::to_string(tile & 0xFF), "", "c");
        ASSERT_EQ(
            Impl().InsertTile(tile, record.data(), static_cast<int32_t>(record.size()), handle), 0);
    }
    CloseSet();
    // Swap the two entries' record offsets: both records stay readable.
    {
        FileFrame frame(false, m_cache.get());
        ASSERT_EQ(frame.Open(Wide(m_tree / "tiles.gcd")), 0);
        // Past the 12-byte header and the 8 category bounds lie the entries, each a tile number
        // followed by its offset. The two offsets are therefore at +4 and +12.
        const int32_t entries = frame.GetSectionOffset(19) + 12 + 4 * 8;
        int32_t offsets[2] = {};
        ASSERT_EQ(m_cache->ReadBytes(frame.GetFileId(), &offsets[0], entries + 4, 4), 0);
        ASSERT_EQ(m_cache->ReadBytes(frame.GetFileId(), &offsets[1], entries + 12, 4), 0);
        ASSERT_EQ(m_cache->WriteBytes(frame.GetFileId(), &offsets[1], entries + 4, 4), 0);
        ASSERT_EQ(m_cache->WriteBytes(frame.GetFileId(), &offsets[0], entries + 12, 4), 0);
        ASSERT_EQ(frame.Commit(), 0);
        ASSERT_EQ(frame.Close(), 0);
    }
    OpenSet(2, false, false);
    // Each tile now reads the other's record. Both records have 7 bytes, stored at 0 and 7, so the
    // lower tile has its data behind the higher one.
    EXPECT_EQ(Section(Tile(1, 1), 0), "r2");
    EXPECT_EQ(Section(Tile(1, 2), 0), "r1");
    ASSERT_EQ(Impl().GetTileByID(m_handle, Tile(1, 1)), 0);
    // The record grows by one byte while it lies out of tile order; the neighbour's "r1" must come
    // through unharmed.
    EXPECT_EQ(Impl().UpdateTileSection(m_handle.get(), 0, TextBytes("new").data(), 3), 0);
    EXPECT_EQ(Impl().UpdateTileSection(m_handle.get(), 1, TextBytes("hn").data(), 2), 0);
    EXPECT_EQ(Section(Tile(1, 2), 0), "r1");
    CloseSet();
    OpenSet(2, true, false);
    EXPECT_EQ(Section(Tile(1, 1), 0), "new");
    EXPECT_EQ(Section(Tile(1, 1), 1), "hn");
    EXPECT_EQ(Section(Tile(1, 1), 2), "c");
    EXPECT_EQ(Section(Tile(1, 2), 0), "r1");
}
