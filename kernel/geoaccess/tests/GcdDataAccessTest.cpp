/*
 * Creates small files in a temporary tree, reopens them and checks that the stored use-case
 * version picks the implementation row and, with it, the tile set. NewFile builds the creation
 * parameters, and Write turns them into a committed empty file. Contents are written between
 * Access and Unaccess, followed by Commit, and the writing object is gone before another one opens
 * the file read-only. Further tests cover the tables that Open loads from the global information,
 * the reuse of one object for several files, and the calls that must be refused.
 */
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/writers/GcdSectionWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Fills the first 32 bytes of the meta block: 16 bytes of text without a terminator, then four
// versions of four bytes each, lowest byte first. The use-case version comes last, at bytes 28 to
// 31, so 0x10100 is stored as 0, 1, 1, 0. Tests that need other sizes change them in the returned
// structure before Create.
SGcdCreateParams NewFile(const std::string& path, int32_t useCase) {
    SGcdCreateParams create;
    create.path = Wide(path);
    create.params.nTiles = 8;
    create.params.nTileDataBytes = 512;
    create.params.nPool0Bytes = 256;
    create.params.bReserveEmpty = 1;
    create.params.nGlobalDataBytes = 64;
    create.params.nGlobalAreas = 2;
    std::memcpy(create.metaBlock, "gcd identifier..", 16);
    const int32_t versions[4] = {0x10000, 0x10000, 0x100, useCase};
    for (int i = 0; i < 4; ++i) {
        for (int b = 0; b < 4; ++b) {
            create.metaBlock[16 + 4 * i + b] = static_cast<uint8_t>(versions[i] >> (8 * b));
        }
    }
    return create;
}

std::string Text(const uint8_t* begin, const uint8_t* end) {
    return std::string(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
}

} // namespace

class GcdDataAccessTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }
    std::string Path(const char* name) const { return m_tree / name; }
    // Creates and commits an empty file of the use-case version.
    void Write(const char* name, int32_t useCase) {
        // A failed ASSERT leaves only this function, not the test that called it; the test goes on
        // to its own check of Open.
        CGcdDataAccess access(m_cache.get(), false);
        ASSERT_EQ(access.Create(NewFile(Path(name), useCase)), 0);
        ASSERT_EQ(access.Commit(), 0);
        ASSERT_EQ(access.Close(), 0);
    }

    // Members are destroyed in reverse order, so the cache goes before the tree whose path it was
    // given. The access objects get the cache as a raw pointer and are locals, so they are gone
    // before both.
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
};

TEST_F(GcdDataAccessTest, UseCaseVersionsSelectTheirRows) {
    // A version packs three numbers into its bytes: 0x300FF is (3,0,255) and 0x30100 is (3,1,0).
    // These two neighbours mark the border between rows 5 and 6, where the tile set changes from 1
    // to 2. Rows 1 to 4 share tile set 0.
    struct Case {
        int32_t useCase;
        int32_t row;
        int32_t tileSet;
    } cases[] = {
        {0x10000, 3, 0}, {0x10100, 4, 0}, {0x20000, 5, 1}, {0x300FF, 5, 1},
        {0x30100, 6, 2}, {2, 2, 0},       {1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.useCase);
        EXPECT_EQ(CGcdDataAccess::RowOfUseCaseVersion(c.useCase), c.row);
        // The same path serves all cases; the access object of the case before is already
        // destroyed when the file is created anew.
        Write("rows.gcd", c.useCase);
        CGcdDataAccess access(m_cache.get(), true);
        ASSERT_EQ(access.Open(Wide(Path("rows.gcd"))), 0);
        EXPECT_EQ(access.GetImplementationRow(), c.row);
        EXPECT_EQ(access.GetTileSet().ImplVersion(), c.tileSet);
        // Versions below 256 have nothing but the lowest of the three numbers set; here these are
        // 1 and 2.
        EXPECT_EQ(access.IsSmallUseCase(), c.useCase < 256);
    }
    EXPECT_EQ(CGcdDataAccess::RowOfUseCaseVersion(0x40000), -1);
}

// Use-case version 0 takes the row of the meta information's version.
TEST_F(GcdDataAccessTest, UseCaseVersion0FollowsTheMetaVersion) {
    for (int32_t metaVersion : {4, 5}) {
        SCOPED_TRACE(metaVersion);
        {
            CGcdDataAccess access(m_cache.get(), false);
            // Use-case version 1 makes a meta information of version 5, version 0 one of 4.
            ASSERT_EQ(access.Create(NewFile(Path("zero.gcd"), metaVersion == 5 ? 1 : 0)), 0);
            EXPECT_EQ(access.GetMetaInfo().GetVersion(), metaVersion);
            // Changes the use-case version alone and leaves the meta version that Create chose, so
            // the reopened file must give row 0 for version 4 and row 1 for version 5.
            access.GetMetaInfo().MutableRecord().useCaseVersion = 0;
            ASSERT_EQ(access.GetMetaInfo().Save(), 0);
            ASSERT_EQ(access.Commit(), 0);
        }
        CGcdDataAccess access(m_cache.get(), true);
        ASSERT_EQ(access.Open(Wide(Path("zero.gcd"))), 0);
        EXPECT_EQ(access.GetImplementationRow(), metaVersion == 5 ? 1 : 0);
    }
}

TEST_F(GcdDataAccessTest, UseCaseVersionAboveTheRangeFailsTheCheck) {
    LogCapture log(m_tree);
    ASSERT_TRUE(log.Active());
    // Create refuses 0x40000, as the end of this test shows, so the file is made with a version in
    // range and the high one is put into the stored record afterwards.
    Write("high.gcd", 0x30100);
    {
        CGcdDataAccess access(m_cache.get(), false);
        ASSERT_EQ(access.Open(Wide(Path("high.gcd"))), 0);
        access.GetMetaInfo().MutableRecord().useCaseVersion = 0x40000;
        // Packed in the same way, 0x10000 is (1,0,0) and lies above (0,255,255). Both messages are
        // expected from a single Open, so the check must not stop at the first version that is too
        // high.
        access.GetMetaInfo().MutableRecord().geoDbVersion = 0x10000;
        // No Commit follows: the next Open has to see the changed record after Save alone.
        ASSERT_EQ(access.GetMetaInfo().Save(), 0);
    }
    CGcdDataAccess access(m_cache.get(), true);
    EXPECT_EQ(access.Open(Wide(Path("high.gcd"))), geoerr::VersionMismatch);
    EXPECT_TRUE(log.Contains("UseCaseVersion (4,0,0) is larger than maximum UseCaseVersion "
                             "(3,255,255) in File"));
    EXPECT_TRUE(log.Contains(
        "GeoDbVersion (1,0,0) is larger than maximum GeoDbVersion (0,255,255) in File"));
    // A new file needs a row.
    CGcdDataAccess creator(m_cache.get(), false);
    EXPECT_EQ(creator.Create(NewFile(Path("none.gcd"), 0x40000)), geoerr::VersionMismatch);
}

// Tiles and strings written into a new file come back after commit and reopening, through the
// tile set of the file's row.
TEST_F(GcdDataAccessTest, CreatedFileReadsBackThroughItsTileSet) {
    for (int32_t useCase : {0x10000, 0x20000, 0x30100}) {
        SCOPED_TRACE(useCase);
        // Declared outside the writing block because the reading half needs the offset to find the
        // string in the pool again.
        int32_t offset = 0;
        {
            CGcdDataAccess access(m_cache.get(), false);
            ASSERT_EQ(access.Create(NewFile(Path("data.gcd"), useCase)), 0);
            ASSERT_EQ(access.Access(), 0);
            offset = access.GetStringPool().InsertString(std::string("Musterstadt"));
            ASSERT_NE(offset, StringPool::kNoString);
            GcdTileSetImpl& tiles = *access.GetTileSet().Impl();
            GcdHandlePtr handle;
            // The tile starts without data and gets its sections one by one. Section 2 is written
            // before section 1, so reading both back also shows that adding the lower section left
            // the higher one intact.
            ASSERT_EQ(tiles.InsertTile(0x00050007, nullptr, 0, handle), 0);
            const std::string city = "city@" + std::to_string(offset);
            ASSERT_EQ(tiles.UpdateTileSection(handle.get(), 2,
                                              reinterpret_cast<const uint8_t*>(city.data()),
                                              static_cast<int32_t>(city.size())),
                      0);
            ASSERT_EQ(
                tiles.UpdateTileSection(handle.get(), 1, reinterpret_cast<const uint8_t*>("hn"), 2),
                0);
            ASSERT_EQ(access.Unaccess(), 0);
            ASSERT_EQ(access.Commit(), 0);
            ASSERT_EQ(access.Close(), 0);
        }
        CGcdDataAccess access(m_cache.get(), true);
        ASSERT_EQ(access.Open(Wide(Path("data.gcd"))), 0);
        ASSERT_EQ(access.Access(), 0);
        EXPECT_EQ(std::string(access.GetStringPool().GetString(offset).CStr()), "Musterstadt");
        GcdTileSetImpl& tiles = *access.GetTileSet().Impl();
        GcdHandlePtr handle;
        ASSERT_EQ(tiles.GetTileByID(handle, 0x00050007), 0);
        GcdCachePtr lock;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        ASSERT_EQ(tiles.LockTileSec(handle.get(), 2, lock, begin, end), 0);
        EXPECT_EQ(Text(begin, end), "city@" + std::to_string(offset));
        // Section 1 reuses lock, begin and end, so the text of section 2 has to be compared before
        // this call overwrites the pointers.
        ASSERT_EQ(tiles.LockTileSec(handle.get(), 1, lock, begin, end), 0);
        EXPECT_EQ(Text(begin, end), "hn");
        tiles.UnlockTileSec(handle.get(), lock);
        EXPECT_TRUE(access.GetGlobalInfo().IsOpen());
        ASSERT_EQ(access.Unaccess(), 0);
    }
}

TEST_F(GcdDataAccessTest, FileWithoutGlobalInformationOpens) {
    SGcdCreateParams create = NewFile(Path("plain.gcd"), 0x20000);
    // With both sizes at 0 the file gets no section 16, which the frame reports as a negative
    // offset. Open, Access and Unaccess must all succeed without it.
    create.params.nGlobalDataBytes = 0;
    create.params.nGlobalAreas = 0;
    {
        CGcdDataAccess access(m_cache.get(), false);
        ASSERT_EQ(access.Create(create), 0);
        ASSERT_EQ(access.Commit(), 0);
    }
    CGcdDataAccess access(m_cache.get(), true);
    ASSERT_EQ(access.Open(Wide(Path("plain.gcd"))), 0);
    EXPECT_LT(access.Frame().GetSectionOffset(16), 0);
    EXPECT_FALSE(access.GetGlobalInfo().IsOpen());
    EXPECT_EQ(access.GetRegionTypes().GetCount(), 0);
    ASSERT_EQ(access.Access(), 0);
    EXPECT_EQ(access.Unaccess(), 0);
}

TEST_F(GcdDataAccessTest, RegionTypesLoadFromTheGlobalInformation) {
    {
        CGcdDataAccess access(m_cache.get(), false);
        ASSERT_EQ(access.Create(NewFile(Path("types.gcd"), 0x20000)), 0);
        ASSERT_EQ(access.Access(), 0);
        // Kept value 7, two entries: type 1 "Land", type 4 "Kreis".
        const Bytes block = Bytes{7, 0, 2, 1} + TextBytes(std::string("Land") + '\0') + Bytes{4} +
                            TextBytes(std::string("Kreis") + '\0');
        ASSERT_EQ(access.GetGlobalInfo().AddArea(CGcdDataAccess::kRegionTypeArea, block.data(),
                                                 block.data() + block.size()),
                  0);
        ASSERT_EQ(access.Unaccess(), 0);
        ASSERT_EQ(access.Commit(), 0);
    }
    CGcdDataAccess access(m_cache.get(), true);
    ASSERT_EQ(access.Open(Wide(Path("types.gcd"))), 0);
    ASSERT_EQ(access.GetRegionTypes().GetCount(), 2);
    // GetRecord takes a position, not a type: the entry of type 4 stands at position 1.
    EXPECT_STREQ(access.GetRegionTypes().GetRecord(1).name, "Kreis");
    EXPECT_EQ(access.GetRegionTypes().GetKeptValue(), 7);
}

// The map information, both affix and both abbreviation tables load at open; a file without
// them leaves them empty.
TEST_F(GcdDataAccessTest, GlobalTablesLoadAtOpen) {
    std::vector<std::string> fields(16, "0");
    fields[7] = "Testkarte";
    const std::pair<int32_t, Bytes> areas[] = {
        {CGcdDataAccess::kMapInformationArea, fixtures::MapInformationText(fields)},
        {CGcdDataAccess::kAffixArea1, fixtures::AffixTable({{3, "gasse", 0, 0, 0, 0}})},
        {CGcdDataAccess::kAffixArea2,
         fixtures::AffixTable({{4, "platz", 0, 0, 0, 0}, {5, "pl", 0, 0, 0, 0}})},
        {CGcdDataAccess::kAbbreviationArea1, fixtures::AbbreviationTable({{4, 5}})},
        {CGcdDataAccess::kAbbreviationArea2, fixtures::AbbreviationTable({{4, 5}, {3, 5}})},
    };
    {
        SGcdCreateParams create = NewFile(Path("tables.gcd"), 0x20000);
        // Five areas are added below, more than the two that NewFile asks for, so the data size
        // and the area count are both raised.
        create.params.nGlobalDataBytes = 512;
        create.params.nGlobalAreas = 6;
        CGcdDataAccess access(m_cache.get(), false);
        ASSERT_EQ(access.Create(create), 0);
        ASSERT_EQ(access.Access(), 0);
        for (const auto& [id, bytes] : areas) {
            ASSERT_EQ(access.GetGlobalInfo().AddArea(static_cast<uint32_t>(id), bytes.data(),
                                                     bytes.data() + bytes.size()),
                      0);
        }
        ASSERT_EQ(access.Unaccess(), 0);
        ASSERT_EQ(access.Commit(), 0);
    }
    // This file has global information too, with room for areas, but none is added to it.
    Write("plain.gcd", 0x20000);
    CGcdDataAccess access(m_cache.get(), true);
    ASSERT_EQ(access.Open(Wide(Path("tables.gcd"))), 0);
    EXPECT_EQ(access.GetMapInformation().MapName(), "Testkarte");
    EXPECT_EQ(access.GetAffixes(0).Count(), 1);
    // Index 1 selects the table of the second affix area. The search returns a position, and
    // number 5 is the second entry there, hence 1.
    EXPECT_EQ(access.GetAffixes(1).FindAffix(5), 1);
    EXPECT_EQ(access.GetAbbreviations(0).Count(), 1);
    ASSERT_EQ(access.GetAbbreviations(1).Count(), 2);
    EXPECT_EQ(access.GetAbbreviations(1).Entry(1).affix, 3u);
    // The next file of the same object has none of them.
    ASSERT_EQ(access.Open(Wide(Path("plain.gcd"))), 0);
    // Open must empty the tables itself: no area of this file would overwrite the map name or the
    // entries left by the file before.
    EXPECT_EQ(access.GetMapInformation().MapName(), "");
    EXPECT_EQ(access.GetAffixes(1).Count(), 0);
    EXPECT_EQ(access.GetAbbreviations(1).Count(), 0);
}

TEST_F(GcdDataAccessTest, ResizingCreatesAMissingSectionAndReadOnlyRefuses) {
    Write("sections.gcd", 0x20000);
    {
        CGcdDataAccess access(m_cache.get(), false);
        ASSERT_EQ(access.Open(Wide(Path("sections.gcd"))), 0);
        // The negative offset shows that section 19 does not exist yet; the resize then has to add
        // it with exactly 64 bytes.
        EXPECT_LT(access.Frame().GetSectionOffset(19), 0);
        ASSERT_EQ(access.ResizeSection(19, 64), 0);
        EXPECT_EQ(access.Frame().GetSectionEnd(19) - access.Frame().GetSectionOffset(19), 64);
        ASSERT_EQ(access.ResizeSection(3, 300), 0);
        EXPECT_EQ(access.Frame().GetSectionEnd(3) - access.Frame().GetSectionOffset(3), 300);
    }
    CGcdDataAccess access(m_cache.get(), true);
    ASSERT_EQ(access.Open(Wide(Path("sections.gcd"))), 0);
    EXPECT_EQ(access.ResizeSection(3, 10), geoerr::CannotModify);
    EXPECT_EQ(access.Commit(), geoerr::CannotModify);
    // The refusal must come before the open file is given up, since Access still has to succeed
    // afterwards.
    EXPECT_EQ(access.Create(NewFile(Path("other.gcd"), 0x20000)), geoerr::CannotModify);
    // The refused resize leaves the file readable.
    EXPECT_EQ(access.Access(), 0);
    EXPECT_EQ(access.Unaccess(), 0);
}

TEST_F(GcdDataAccessTest, ReaderFactoriesOfTheRow) {
    Write("readers.gcd", 0x30100);
    CGcdDataAccess access(m_cache.get(), true);
    ASSERT_EQ(access.Open(Wide(Path("readers.gcd"))), 0);
    // The factories are called after Open alone, without Access, and on a file that has no tiles.
    EXPECT_NE(access.CreateGcdRegionReader(), nullptr);
    // Without a global region area the global region reader is at the end of an empty table.
    const auto global = access.CreateGcdGlobalRegionReader();
    ASSERT_NE(global, nullptr);
    EXPECT_TRUE(global->IsEOF());
    EXPECT_NE(access.CreateGcdCityReader(), nullptr);
    // A null argument is accepted and still yields a reader.
    EXPECT_NE(access.CreateGcdLineReader(nullptr), nullptr);
}

// One object opens one file after another, and creates a new one while another is open.
TEST_F(GcdDataAccessTest, OneObjectServesSeveralFiles) {
    Write("first.gcd", 0x10000);
    Write("second.gcd", 0x30100);
    CGcdDataAccess access(m_cache.get(), false);
    // No Close stands between the calls, so Open and Create must replace the state of the file
    // before. A row or tile set kept from it would show: the row goes from 3 to 6, then the tile
    // set from 2 to 1.
    ASSERT_EQ(access.Open(Wide(Path("first.gcd"))), 0);
    EXPECT_EQ(access.GetImplementationRow(), 3);
    ASSERT_EQ(access.Open(Wide(Path("second.gcd"))), 0);
    EXPECT_EQ(access.GetImplementationRow(), 6);
    EXPECT_EQ(access.GetTileSet().ImplVersion(), 2);
    ASSERT_EQ(access.Create(NewFile(Path("third.gcd"), 0x20000)), 0);
    EXPECT_EQ(access.GetTileSet().ImplVersion(), 1);
    ASSERT_EQ(access.Commit(), 0);
}

TEST_F(GcdDataAccessTest, FileWithoutMetaInformationIsRefused) {
    // The file exists and has a section, number 3 with eight zero bytes, so Open must fail for the
    // lack of meta information and not because there is nothing to read.
    ASSERT_TRUE(WriteSectionFile(*m_cache, Wide(Path("bare.gcd")), {{3, Zeros(8)}}));
    CGcdDataAccess access(m_cache.get(), true);
    EXPECT_EQ(access.Open(Wide(Path("bare.gcd"))), geoerr::NoMetaInfo);
}
