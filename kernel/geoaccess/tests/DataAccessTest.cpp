/*
 * Writes small map data files through one access object, opens them again through a second object
 * on the same FileCache, and compares what comes back. CreateLv1 does the writing for most tests
 * in a fixed order: Create, Access, fill the sections, Unaccess, Commit. A test then calls Open,
 * which settles versions, row and map level, and wraps the reading of tiles, strings and areas in
 * its own Access and Unaccess. Refused files are told by their error code, in some tests also by
 * the captured log text. The file name test needs no file at all, since it calls static functions
 * on paths.
 */
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/CountryData.h"
#include "testing/DataAccessTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The one tile CreateLv1 inserts; as the only one it is read back by index 0.
const uint32_t kTile = 0x00050007;

class DataAccessTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }
    WideString Path(const std::string& name) const { return Wide(m_tree / name); }

    // Sizes leave room for what CreateLv1 inserts, e.g. 40 tile bytes for the 10 of "tile bytes".
    // A test that wants a section absent sets its size to 0, and CreateLv1 then skips the insert
    // for that pool or area.
    static SCreateParams FullParams() {
        SCreateParams params;
        params.nTiles = 4;
        params.nTileDataBytes = 40;
        params.nPool0Bytes = 64;
        params.bReserveEmpty = 1;
        params.nPool1Bytes = 32;
        params.nGlobalDataBytes = 60;
        params.nGlobalAreas = 2;
        params.nBlockBytes = 128;
        return params;
    }
    // A new ".lv1" with one tile, one name in each pool and one global area (area 1 holds the
    // given bytes, e.g. a country record).
    void CreateLv1(const std::string& name, int32_t row, int32_t useCase, int32_t geoDb,
                   const SCreateParams& params, const Bytes& area = Bytes{1, 2, 3},
                   const uint8_t* metaBlock = nullptr) {
        CDataAccess access(dataaccessflags::Writable, m_cache.get());
        // Has to come before Create, because the row decides which meta information version gets
        // written.
        access.SetImplementationRow(row);
        if (metaBlock != nullptr) {
            access.SetMetaBlock(metaBlock);
        }
        // Only the last two values vary: index 6 comes back as the GeoDb version of the common
        // meta information, index 7 as the use case version.
        const int32_t values[8] = {1, 2, 3, 4, 5, 0x10203, geoDb, useCase};
        // A failing ASSERT here leaves this helper only; the calling test goes on and runs into
        // its own Open.
        ASSERT_EQ(access.Create(Path(name), params, values), 0);
        ASSERT_EQ(access.Access(), 0);
        const std::string tile = "tile bytes";
        EXPECT_EQ(access.GetTileSet().InsertTile(kTile,
                                                 reinterpret_cast<const uint8_t*>(tile.data()),
                                                 static_cast<int32_t>(tile.size())),
                  0);
        // The first string of pool 0 gets number 1, that of pool 1 number 0, so the tests read
        // them back as GetString(1) and GetString(0).
        if (params.nPool0Bytes > 0) {
            EXPECT_EQ(access.GetStringPool(0).InsertString(std::string("Ringstrasse")), 1);
        }
        if (params.nPool1Bytes > 0) {
            EXPECT_EQ(access.GetStringPool(1).InsertString(std::string("Kante")), 0);
        }
        if (params.nGlobalAreas > 0) {
            EXPECT_EQ(access.GetGlobalInfo().AddArea(1, area.data(), area.data() + area.size()), 0);
        }
        EXPECT_EQ(access.Unaccess(), 0);
        EXPECT_EQ(access.Commit(), 0);
    }

    // Declared before m_cache and so destroyed after it: the cache is gone before the tree its
    // files lie in.
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
};

TEST_F(DataAccessTest, CreatedLv1OpensWithEverySection) {
    CreateLv1("full.lv1", 2, 0x0102, 0x0304, FullParams());
    CDataAccess access(0, m_cache.get());
    ASSERT_EQ(access.Open(Path("full.lv1")), 0);
    EXPECT_EQ(access.GetImplementationRow(), 2);
    EXPECT_EQ(access.GetMapLevel(), 1);
    EXPECT_EQ(access.GetMetaInfo().GetVersion(), 6);
    EXPECT_EQ(access.GetMetaInfo().GetUseCaseVersion(), 0x0102);
    EXPECT_EQ(access.GetCommonMetaInfo().GetGeoDbVersion(), 0x0304);
    EXPECT_TRUE(access.GetRegioAttribute().IsOpen());
    ASSERT_EQ(access.Access(), 0);
    EXPECT_EQ(access.GetTileSet().UsedCount(), 1);
    CachePointer pointer;
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    EXPECT_EQ(access.GetTileSet().LockTileData(0, pointer, begin, end), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(begin), end - begin), "tile bytes");
    EXPECT_STREQ(access.GetStringPool(0).GetString(1).CStr(), "Ringstrasse");
    EXPECT_STREQ(access.GetStringPool(1).GetString(0).CStr(), "Kante");
    // Overwrites begin and end, so the tile bytes have to be compared before this call.
    EXPECT_EQ(access.GetGlobalInfo().GetArea(1, begin, end), 0);
    EXPECT_EQ(Bytes(begin, end), (Bytes{1, 2, 3}));
    // Lets go of the tile that LockTileData put into the pointer while the access is still
    // entered.
    pointer.Uninitialize();
    EXPECT_EQ(access.Unaccess(), 0);
}

TEST_F(DataAccessTest, Lv1WithoutOptionalSectionsOpens) {
    SCreateParams params = FullParams();
    params.nPool1Bytes = 0;
    params.nBlockBytes = 0;
    CreateLv1("lean.lv1", 2, 0, 0, params);
    CDataAccess access(0, m_cache.get());
    // Opens the section frame alone to look at the raw offsets, where -1 stands for an absent
    // section. It is closed again before the full Open of the same object.
    ASSERT_EQ(access.Frame().Open(Path("lean.lv1")), 0);
    EXPECT_EQ(access.Frame().GetSectionOffset(14), -1);
    EXPECT_EQ(access.Frame().GetSectionOffset(15), -1);
    access.Frame().Close();
    ASSERT_EQ(access.Open(Path("lean.lv1")), 0);
    EXPECT_EQ(access.Access(), 0);
    // A string asked of the absent pool comes back empty, so callers need not test for the section
    // first.
    EXPECT_STREQ(access.GetStringPool(1).GetString(0).CStr(), "");
    EXPECT_EQ(access.Unaccess(), 0);
}

// The region attribute section is optional: one too short for its record is left closed, and
// the file is still created and opened.
TEST_F(DataAccessTest, Lv1WithAShortRegionAttributeSectionOpens) {
    SCreateParams params = FullParams();
    params.nBlockBytes = 64;
    CreateLv1("short.lv1", 2, 0, 0, params);
    CDataAccess access(0, m_cache.get());
    ASSERT_EQ(access.Open(Path("short.lv1")), 0);
    EXPECT_FALSE(access.GetRegioAttribute().IsOpen());
    ASSERT_EQ(access.Access(), 0);
    EXPECT_STREQ(access.GetStringPool(0).GetString(1).CStr(), "Ringstrasse");
    EXPECT_EQ(access.Unaccess(), 0);
}

// Two zero-filled sections make a file with a section table but no meta information; Open answers
// with an error of its own for that.
TEST_F(DataAccessTest, Lv1WithoutMetaInformationIsRefused) {
    ASSERT_TRUE(WriteSectionFile(*m_cache, Path("nometa.lv1"), {{1, Zeros(8)}, {2, Zeros(16)}}));
    CDataAccess access(0, m_cache.get());
    EXPECT_EQ(access.Open(Path("nometa.lv1")), geoerr::NoMetaInfo);
}

// The row found on opening need not be the one used for creating: created with row 2, use case
// version 1 opens as row 1, while 0 and 0x0203 stay on row 2.
TEST_F(DataAccessTest, UseCaseVersionSelectsTheImplementationRow) {
    struct Case {
        int32_t createRow; // gives the meta information version: row 0 version 4, row 2 version 6
        int32_t useCase;
        int32_t row;
        bool small;
    } cases[] = {
        {0, 0, 0, true}, {2, 0, 2, true}, {2, 1, 1, true}, {2, 0x0203, 2, false}, {1, 0, 1, true}};
    for (const Case& c : cases) {
        // Makes one number per case, with the use case in decimal: row 2 with 0x0203 (515) shows
        // as 200515.
        SCOPED_TRACE(c.createRow * 100000 + c.useCase);
        // Records of versions 4 and 5 carry no versions: the common meta information agrees.
        CreateLv1("rows.lv1", c.createRow, c.useCase, 0, FullParams());
        // Lives for one round only, so it is destroyed before the next round creates the same file
        // name anew.
        CDataAccess access(0, m_cache.get());
        ASSERT_EQ(access.Open(Path("rows.lv1")), 0);
        EXPECT_EQ(access.GetImplementationRow(), c.row);
        EXPECT_EQ(access.IsSmallUseCase(), c.small);
    }
    EXPECT_EQ(CDataAccess::UseCaseClass(0), 0);
    EXPECT_EQ(CDataAccess::UseCaseClass(1), 1);
    EXPECT_EQ(CDataAccess::UseCaseClass(0x10203), 2);
}

TEST_F(DataAccessTest, MetaAndCommonMetaVersionsThatDifferAreRefused) {
    LogCapture log(m_tree);
    ASSERT_TRUE(log.Active());
    uint8_t block[32] = {};
    block[24] = 5; // GeoDb version 5 in the meta information, 6 in the common meta information
    // Row 2 is needed here: its version 6 record carries versions, whereas versions 4 and 5 have
    // none that could differ.
    CreateLv1("differ.lv2", 2, 0, 6, FullParams(), Bytes{1}, block);
    CDataAccess access(0, m_cache.get());
    EXPECT_EQ(access.Open(Path("differ.lv2")), geoerr::VersionMismatch);
    EXPECT_TRUE(log.Contains(
        "CDataAccess::InternInitialize(): Versions from MetaInfo and CommonMetaInfo differ!"));
    // Row and map level can still be read after the refused Open.
    EXPECT_EQ(access.GetImplementationRow(), 2);
    EXPECT_EQ(access.GetMapLevel(), 2);
}

// A digit at the end is the level, so "map.lv2" gives 2; the "x" of "map.lvx" falls back to 1.
// That fallback does not bring a country data reader, although "readers.lv1" in the next test,
// created with the same arguments, gets one.
TEST_F(DataAccessTest, MapLevelComesFromTheLastCharacterOfThePath) {
    CreateLv1("map.lv2", 2, 0, 0, FullParams());
    CreateLv1("map.lvx", 2, 0, 0, FullParams());
    CDataAccess level2(0, m_cache.get());
    ASSERT_EQ(level2.Open(Path("map.lv2")), 0);
    EXPECT_EQ(level2.GetMapLevel(), 2);
    EXPECT_EQ(level2.CreateCountryDataReader(), nullptr);
    CDataAccess letter(0, m_cache.get());
    ASSERT_EQ(letter.Open(Path("map.lvx")), 0);
    EXPECT_EQ(letter.GetMapLevel(), 1);
    EXPECT_EQ(letter.CreateCountryDataReader(), nullptr);
}

TEST_F(DataAccessTest, ReaderFactoriesCreateTheVersionsOfTheRow) {
    CreateLv1("readers.lv1", 2, 0, 0, FullParams());
    CDataAccess access(0, m_cache.get());
    ASSERT_EQ(access.Open(Path("readers.lv1")), 0);
    const std::unique_ptr<CLineReader> lines = access.CreateLineReader();
    const std::unique_ptr<CAreaReader> areas = access.CreateAreaReader();
    const std::unique_ptr<CPointReader> points = access.CreatePointReader();
    // The line reader's version shows in its type; the area reader's is shown by its behaviour, in
    // that it reads the flag byte of the record below.
    EXPECT_NE(dynamic_cast<CLineReader_v1*>(lines.get()), nullptr);
    ASSERT_NE(areas, nullptr);
    ASSERT_NE(points, nullptr);
    // Area version 1 reads the flag byte after a name: {R S}, {name, 1 point}, offset, flags.
    const uint8_t area[] = {0x21, 0x03, 9, 0, 0, 0, 0x04, 1, 0, 7, 8};
    areas->SetTileData(area, area + sizeof(area));
    EXPECT_EQ(areas->MoveFirst(), 0);
    uint8_t flagU = 0;
    areas->GetFlagU(flagU);
    EXPECT_EQ(flagU, 1);
    EXPECT_NE(access.CreateCountryDataReader(), nullptr);
}

// Only the part after the last slash or backslash counts, and case matters: "Height.lv1" is in no
// class. Two digits make "m12x.lv1" and "f07.lv1" match, while "m1" and "f7" with one digit do
// not. The paths with umlauts check that the name is still cut out correctly behind characters
// outside ASCII.
TEST_F(DataAccessTest, FileNameClasses) {
    struct Case {
        const char* path;
        bool height;
        bool s;
        bool f;
    } cases[] = {
        {"heightmap.lv1", true, false, false},
        {"h_alps.lv1", true, false, false},
        {"m12x.lv1", false, true, false},
        {"ma1.lv1", false, false, false},
        {"s_", false, true, false},
        {"m1", false, false, false},
        {"f_", false, false, true},
        {"f07.lv1", false, false, true},
        {"f7", false, false, false},
        {"height/m12/plain.lv1", false, false, false},
        {"maps\\s_x.lv1", false, true, false},
        {"Height.lv1", false, false, false},
        {"Stra\u00dfen/\u00dcber/f07.lv1", false, false, true},
        {"Stra\u00dfen\\h_alps.lv1", true, false, false},
        {"Stra\u00dfen/m12\u00fc.lv1", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CDataAccess::IsHeightDataFile(Wide(c.path)), c.height);
        EXPECT_EQ(CDataAccess::IsSClassFile(Wide(c.path)), c.s);
        EXPECT_EQ(CDataAccess::IsFClassFile(Wide(c.path)), c.f);
        EXPECT_EQ(CDataAccess::IsHeightOrClassFile(Wide(c.path)), c.height || c.s || c.f);
    }
}

TEST_F(DataAccessTest, GcxAcceptsUseCaseVersionsBelow4) {
    LogCapture log(m_tree);
    ASSERT_TRUE(log.Active());
    SCreateParams params;
    params.nTiles = 2;
    params.nTileDataBytes = 16;
    // The version is packed one byte to a part: 0x30000 is (3,0,0) and still accepted, 0x40000 is
    // (4,0,0) and above the maximum (3,255,255).
    for (int32_t useCase : {0x30000, 0x40000}) {
        SCOPED_TRACE(useCase);
        CGcxDataAccess creator(m_cache.get(), dataaccessflags::Writable);
        const int32_t values[8] = {0, 0, 0, 0, 0, 0, 0, useCase};
        // Creating and committing succeed for both versions; the refusal comes only when the file
        // is opened.
        ASSERT_EQ(creator.Create(Path("cross.gcx"), params, values), 0);
        EXPECT_EQ(creator.Commit(), 0);
        EXPECT_EQ(creator.GetCrossingReaderVersion(), useCase < 0x40000 ? 0 : -1);
        EXPECT_EQ(creator.CreateGcxCrossingReader() != nullptr, useCase < 0x40000);
        // Closed before the reader opens the same path.
        creator.Close();

        CGcxDataAccess reader(m_cache.get(), 0);
        EXPECT_EQ(reader.Open(Path("cross.gcx")), useCase < 0x40000 ? 0 : geoerr::VersionMismatch);
    }
    EXPECT_TRUE(log.Contains(
        "Requested implementation (version -1) of CGcxCrossingReader is not available"));
    EXPECT_TRUE(log.Contains("UseCaseVersion (4,0,0) is larger than maximum UseCaseVersion "
                             "(3,255,255) in File "));
}

} // namespace
