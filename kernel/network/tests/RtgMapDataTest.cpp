#include "kernel/network/RtgMapData.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "kernel/network/NetworkError.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RtgTileAccess.h"
#include "testing/NetworkTestSupport.h"
#include "testing/builders/SampleMap.h"
#include "testing/writers/RoutingFileDamage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

class RtgMapDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        ASSERT_NE(m_manager->GetFileCache(), nullptr);
    }
    void TearDown() override { RtgMapData::SetCurrent(nullptr); }

    WideString Path(const std::string& name) const { return Wide(m_tree / name); }
    FileCache& Cache() { return *m_manager->GetFileCache(); }
    // A country with one tile, written as "<name>.rtg".
    void Write(const std::string& name, nettest::Country country) {
        fixtures::NetworkRecord network;
        network.nodes = {{}};
        country.tiles = {
            {.tile = 0x00010001, .network = network, .description = {.nodes = {{1, 2, 0}}}}};
        nettest::WriteCountry(Cache(), Path(name + ".rtg"), country);
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
};

TEST_F(RtgMapDataTest, CountriesOpenSortedByCodeWithTheirRectanglesFlagsAndFiles) {
    Write("de", {.code = 49, .left = 10, .top = 21, .right = 11, .bottom = 20});
    Write("fr", {.code = 33, .left = 1, .top = 2, .right = 3, .bottom = 1, .flag = 2});
    Write("be", {.code = 41, .left = 4, .top = 5, .right = 6, .bottom = 4, .flag = 1});
    RtgMapData set(RtgMapData::modeRoutingOnly);
    // Hand the names over in the order 49, 33, 41.
    ASSERT_EQ(set.OpenCountryFiles(m_manager.get(), {Path("de"), Path("fr"), Path("be")},
                                   WideString(), true),
              0);
    ASSERT_EQ(set.CountryCount(), 3);
    EXPECT_EQ(set.GetCountryCode(0), 33);
    EXPECT_EQ(set.GetCountryCode(1), 41);
    EXPECT_EQ(set.GetCountryCode(2), 49);
    EXPECT_EQ(set.GetBaseName(2), Path("de"));
    EXPECT_EQ(set.GetBaseName(0), Path("fr"));
    EXPECT_EQ(set.FindCountryIndex(41), 1);
    EXPECT_EQ(set.FindCountryIndex(44), RtgMapData::kNoCountry);
    EXPECT_EQ(set.FindRtgDataByCountry(49)->GetCommonMetaInfo().GetDataSetId(), 49);
    EXPECT_EQ(set.FindRtgDataByCountry(33)->GetCommonMetaInfo().GetDataSetId(), 33);
    EXPECT_EQ(set.FindRtgDataByCountry(44), nullptr);
    EXPECT_EQ(set.GetSecondRtgData(0), nullptr);
    EXPECT_EQ(set.MapDataState(), RtgMapData::mdsNone);

    const RECT de = set.GetCountryRect(2);
    EXPECT_EQ(de.left, 2540);
    EXPECT_EQ(de.right, 3047);
    EXPECT_EQ(de.bottom, 5080);
    EXPECT_EQ(de.top, 5587);
    const RECT none = set.GetCountryRect(3);
    EXPECT_EQ(none.left, 2147483647);
    EXPECT_EQ(none.top, -2147483647 - 1);
    EXPECT_EQ(none.right, -2147483647 - 1);
    EXPECT_EQ(none.bottom, 2147483647);

    EXPECT_FALSE(set.GetCountryFlag(0)) << "flag byte 2 clears it";
    EXPECT_TRUE(set.GetCountryFlag(1)) << "flag byte 1 sets it";
    EXPECT_TRUE(set.GetCountryFlag(2)) << "flag byte 0: set for 49 by default";
    EXPECT_FALSE(set.GetCountryFlag(3));
    EXPECT_EQ(set.GetRtgData(3), nullptr);
    EXPECT_EQ(set.Close(), 0);
    EXPECT_EQ(m_manager->RtgEntryCount(), 0);
}

TEST_F(RtgMapDataTest, GreenZoneFlagFromTheFlagByteOrTheDefault) {
    struct Case {
        uint16_t code;
        uint8_t flag;
        bool expected;
    };
    const Case cases[] = {{31, 0, false}, {44, 0, false}, {45, 0, false}, {46, 0, false},
                          {49, 0, true},  {49, 2, false}, {44, 1, true},  {49, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " flag " << int{c.flag});
        Write("c", {.code = c.code, .flag = c.flag});
        RtgMapData set(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(set.Open(m_manager.get(), Wide(m_tree / "")), 0);
        EXPECT_EQ(set.GetCountryFlag(0), c.expected);
    }
}

TEST_F(RtgMapDataTest, OpenLocatesTheRoutingFilesOfAFolder) {
    Write("de", {.code = 49});
    Write("fr", {.code = 33});
    RtgMapData set(RtgMapData::modeRoutingOnly);
    ASSERT_EQ(set.Open(m_manager.get(), Wide(m_tree / "")), 0);
    EXPECT_EQ(set.CountryCount(), 2);
    EXPECT_EQ(set.GetCountryCode(0), 33);
    EXPECT_EQ(set.GetBaseName(1), Path("de"));
}

TEST_F(RtgMapDataTest, MapDataModes) {
    Write("de", {.code = 49});
    Write("fr", {.code = 33});
    managertest::WriteLv1(Cache(), Path("de.lv1"));
    {
        RtgMapData set(RtgMapData::modeMapDataWherePresent);
        ASSERT_EQ(set.Open(m_manager.get(), Wide(m_tree / "")), 0);
        EXPECT_EQ(set.MapDataState(), RtgMapData::mdsSome);
        EXPECT_NE(set.FindMapDataByCountry(49), nullptr);
        EXPECT_EQ(set.FindMapDataByCountry(33), nullptr);
    }
    {
        RtgMapData set(RtgMapData::modeWithMapData);
        EXPECT_EQ(
            set.OpenCountryFiles(m_manager.get(), {Path("de"), Path("fr")}, WideString(), true),
            neterr::MapDataMissing);
        // The locator of mode 2 passes over a country without map data file.
        ASSERT_EQ(set.Open(m_manager.get(), Wide(m_tree / "")), 0);
        EXPECT_EQ(set.CountryCount(), 1);
        EXPECT_EQ(set.MapDataState(), RtgMapData::mdsAll);
    }
    EXPECT_EQ(m_manager->RtgEntryCount(), 0);
    EXPECT_EQ(m_manager->DataEntryCount(), 0);
}

TEST_F(RtgMapDataTest, OpenFailures) {
    RtgMapData set(RtgMapData::modeRoutingOnly);
    EXPECT_EQ(set.Open(m_manager.get(), Wide(m_tree / "")), neterr::NoRoutingData);
    EXPECT_EQ(set.OpenCountryFiles(m_manager.get(), {}, WideString(), true), neterr::NoRoutingData);
    Write("a", {.code = 49});
    Write("b", {.code = 49});
    EXPECT_EQ(set.Open(m_manager.get(), Wide(m_tree / "")), neterr::DuplicateCountry);
    EXPECT_TRUE(set.IsOpened());
    EXPECT_EQ(set.Close(), 0);
    EXPECT_EQ(set.OpenCountryFiles(m_manager.get(), {Path("missing")}, WideString(), true),
              geoerr::FileNotFound);
}

TEST_F(RtgMapDataTest, CurrentSetIsTheFirstConstructedUntilAnotherIsMadeCurrent) {
    auto first = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
    {
        RtgMapData second(RtgMapData::modeRoutingOnly);
        EXPECT_EQ(RtgMapData::Current(), first.get());
        RtgMapData::SetCurrent(&second);
        EXPECT_EQ(RtgMapData::Current(), &second);
        RtgMapData::SetCurrent(first.get());
    }
    EXPECT_EQ(RtgMapData::Current(), first.get());
    first.reset();
    EXPECT_EQ(RtgMapData::Current(), nullptr);
}

TEST_F(RtgMapDataTest, NodeLookups) {
    nettest::Country country{.code = 49};
    fixtures::NetworkRecord network;
    network.nodes = {{}, {}};
    network.teleporters = {{.startNode = 1,
                            .endA = {5, 6, 0},
                            .endB = {7, 8, 1},
                            .tileB = 0x00020003,
                            .countryB = 33,
                            .charged = true}};
    country.tiles = {{.tile = 0x00030004,
                      .network = network,
                      .description = {.nodes = {{10, 20, 0}, {30, 40, 2}}}}};
    nettest::WriteCountry(Cache(), Path("de.rtg"), country);
    Write("fr", {.code = 33});
    RtgMapData set(RtgMapData::modeRoutingOnly);
    ASSERT_EQ(set.Open(m_manager.get(), Wide(m_tree / "")), 0);

    const POINT grid = set.GetNodeGridPosition(CUniqueID(49, 0x00030004, 1));
    EXPECT_EQ(grid.x, 3 * 254 + 30);
    EXPECT_EQ(grid.y, 4 * 254 + 40);

    UniqueGeoID position;
    ASSERT_EQ(set.GetNodePosition(CUniqueID(49, 0x00030004, 1), position), 0);
    EXPECT_EQ(position, UniqueGeoID(49, 0x00030004, 30, 40, 2));
    EXPECT_EQ(set.GetNodePosition(CUniqueID(49, 0x00030004, 2), position), neterr::NotFound);
    EXPECT_EQ(position, UniqueGeoID());
    EXPECT_EQ(set.GetNodePosition(CUniqueID(49, 0x00030005, 0), position), neterr::NotFound);
    EXPECT_EQ(set.GetNodePosition(CUniqueID(44, 0x00030004, 0), position), neterr::NotFound);

    // A tile's positions at once agree with the node lookups: the node that the description
    // lacks has none, and an accessor on no tile gives none.
    std::vector<XYNOffset> positions;
    std::vector<uint8_t> known;
    RtgTileAccessor tile;
    tile.Set(set.FindRtgDataByCountry(49), 0x00030004);
    ASSERT_TRUE(tile.HasEntry());
    RtgMapData::GetTileNodePositions(tile, 3, positions, known);
    ASSERT_EQ(positions.size(), 3U);
    EXPECT_EQ(known, (std::vector<uint8_t>{1, 1, 0}));
    EXPECT_EQ(positions[0], XYNOffset(10, 20, 0));
    EXPECT_EQ(positions[1], XYNOffset(30, 40, 2));
    tile.Set(set.FindRtgDataByCountry(49), 0x00030005);
    RtgMapData::GetTileNodePositions(tile, 2, positions, known);
    EXPECT_TRUE(positions.empty());
    EXPECT_TRUE(known.empty());

    CUniqueID node;
    ASSERT_EQ(set.FindNodeByPosition(UniqueGeoID(49, 0x00030004, 30, 40, 2), node), 0);
    EXPECT_EQ(node, CUniqueID(49, 0x00030004, 1));
    EXPECT_EQ(set.FindNodeByPosition(UniqueGeoID(49, 0x00030004, 30, 40, 0), node),
              neterr::NotFound);
    EXPECT_EQ(node, CUniqueID());

    CUniqueID teleporter;
    ASSERT_EQ(set.FindTeleporterByEnds(UniqueGeoID(49, 0x00030004, 5, 6, 0),
                                       UniqueGeoID(33, 0x00020003, 7, 8, 1), teleporter),
              0);
    EXPECT_EQ(teleporter, CUniqueID(49, 0x00030004, 0));
    EXPECT_EQ(set.FindTeleporterByEnds(UniqueGeoID(49, 0x00030004, 5, 6, 0),
                                       UniqueGeoID(44, 0x00020003, 7, 8, 1), teleporter),
              neterr::NotFound);
    EXPECT_EQ(set.FindTeleporterByEnds(UniqueGeoID(49, 0x00030004, 5, 6, 0),
                                       UniqueGeoID(33, 0x00020004, 7, 8, 1), teleporter),
              neterr::NotFound);
}

// One damaged word of a country's routing file: the first two tiles of its list exchanged, so
// that the list no longer ascends. The lookups would miss tiles of the country (and a route
// would go round them): the set does not open, and names the file.
TEST(RtgMapDataSampleMap, ARoutingFileWhoseTileListIsOutOfOrderIsRefusedByName) {
    TempTree tree;
    {
        auto builder = std::make_unique<CDataAccessManager_Impl>(Wide(tree / "none.ini"));
        mapfixture::BuildSampleMap(tree / "", *builder->GetFileCache());
    }
    {
        FileCache cache(Wide(tree / "none.ini"));
        FileFrame edit(false, &cache);
        ASSERT_EQ(edit.Open(Wide(tree / "deu.rtg")), 0);
        // The list's header (12 bytes) and its category bounds (4 bytes each), then the
        // 8-byte entries: tile number, record offset.
        const int32_t list = edit.GetSectionOffset(9);
        uint8_t header[12] = {};
        ASSERT_EQ(cache.ReadBytes(edit.GetFileId(), header, list, 12), 0);
        const int32_t categories = header[8] | header[9] << 8 | header[10] << 16 | header[11] << 24;
        const int32_t entries = list + 12 + 4 * categories;
        uint8_t first[4] = {};
        uint8_t second[4] = {};
        ASSERT_EQ(cache.ReadBytes(edit.GetFileId(), first, entries, 4), 0);
        ASSERT_EQ(cache.ReadBytes(edit.GetFileId(), second, entries + 8, 4), 0);
        ASSERT_EQ(cache.WriteBytes(edit.GetFileId(), second, entries, 4), 0);
        ASSERT_EQ(cache.WriteBytes(edit.GetFileId(), first, entries + 8, 4), 0);
        ASSERT_EQ(edit.Close(), 0);
    }
    auto manager = std::make_unique<CDataAccessManager_Impl>(Wide(tree / "none.ini"));
    RtgMapData set(RtgMapData::modeRoutingOnly);
    EXPECT_EQ(set.Open(manager.get(), Wide(tree / "")), geoerr::BadTileSetFormat);
    const std::u16string named(set.LastPath().CStr(), static_cast<size_t>(set.LastPath().Length()));
    EXPECT_NE(named.find(u"deu.rtg"), std::u16string::npos);
    set.Close();
}

// The sample map, written by code, with one damage done to Germany's routing file.
class DamagedSampleMap : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        auto builder = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        mapfixture::BuildSampleMap(m_tree / "", *builder->GetFileCache());
    }
    void TearDown() override { RtgMapData::SetCurrent(nullptr); }
    std::string Rtg() const { return m_tree / "deu.rtg"; }
    static bool NamesGermany(const WideString& path) {
        const std::u16string text(path.CStr(), static_cast<size_t>(path.Length()));
        return text.size() >= 8 && text.substr(text.size() - 8) == u"/deu.rtg";
    }

    TempTree m_tree;
};

// A damaged section id hides the section: without the common meta information the country
// would open as code 0 with an empty rectangle, without the tile data or the description data
// every tile would read as empty. The set refuses the file and names it.
TEST_F(DamagedSampleMap, ARoutingFileLackingASectionIsRefusedByName) {
    const struct {
        int32_t section;
        int32_t code;
    } cases[] = {
        {CRtgDataAccess::sidCommonMetaInfo, geoerr::NoSuchSection},
        {CRtgDataAccess::sidRtgTileData, geoerr::NoSuchSection},
        {CRtgDataAccess::sidDescData, geoerr::NoSuchSection},
        {CRtgDataAccess::sidTileLink, geoerr::NoMemoryGiven},
        {CRtgDataAccess::sidDescVector, geoerr::NoMemoryGiven},
        {CRtgDataAccess::sidRtgMetaInfo, geoerr::NoMetaInfo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        fixtures::RenumberSection(Rtg(), c.section, 30);
        auto manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        RtgMapData set(RtgMapData::modeRoutingOnly);
        EXPECT_EQ(set.Open(manager.get(), Wide(m_tree / "")), c.code);
        EXPECT_TRUE(NamesGermany(set.LastPath()));
        EXPECT_EQ(set.Close(), 0);
        fixtures::RenumberSection(Rtg(), 30, c.section);
        ASSERT_EQ(set.Open(manager.get(), Wide(m_tree / "")), 0);
        EXPECT_EQ(set.FindCountryIndex(49), 1);
        EXPECT_EQ(set.Close(), 0);
    }
}

// One bad word of the common meta information's tile rectangle (left, top, right, bottom as
// 32-bit words from offset 60) inverts it: no station could link in the country, and the route
// came out as 0.00 km, found. The set refuses the file and names it.
TEST_F(DamagedSampleMap, ARoutingFileWithAnInvertedTileRectangleIsRefusedByName) {
    for (const int32_t offset : {60, 72}) {
        SCOPED_TRACE(offset);
        fixtures::InvertSectionWord(Rtg(), CRtgDataAccess::sidCommonMetaInfo, offset);
        auto manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        RtgMapData set(RtgMapData::modeRoutingOnly);
        EXPECT_EQ(set.Open(manager.get(), Wide(m_tree / "")), geoerr::BadTileSetFormat);
        EXPECT_TRUE(NamesGermany(set.LastPath()));
        EXPECT_EQ(set.Close(), 0);
        fixtures::InvertSectionWord(Rtg(), CRtgDataAccess::sidCommonMetaInfo, offset);
        ASSERT_EQ(set.Open(manager.get(), Wide(m_tree / "")), 0);
        EXPECT_EQ(set.Close(), 0);
    }
}

// A tile record whose header does not fit it reads as no tile; the file keeps a note of it,
// which a calculation that met it finds since its mark, with the damage's code and the file.
TEST_F(DamagedSampleMap, ADamagedTileRecordIsNotedOnItsFile) {
    const uint32_t tile = mapfixture::SampleMapTile(0, 0);
    fixtures::DamageTileRecord(Rtg(), tile);
    auto manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
    RtgMapData set(RtgMapData::modeRoutingOnly);
    ASSERT_EQ(set.Open(manager.get(), Wide(m_tree / "")), 0);
    int32_t code = 0;
    WideString path;

    // Reads of sound tiles note nothing.
    const RtgMapData::DamageMark start = set.MarkDamage();
    UniqueGeoID position;
    CUniqueID node;
    EXPECT_EQ(
        set.FindNodeByPosition(UniqueGeoID(49, mapfixture::SampleMapTile(1, 0), 0, 0, 0), node),
        neterr::NotFound);
    EXPECT_FALSE(set.DamageSince(start, code, path));
    EXPECT_EQ(code, 0);

    EXPECT_EQ(set.GetNodePosition(CUniqueID(49, tile, 0), position), neterr::NotFound);
    ASSERT_TRUE(set.DamageSince(start, code, path));
    EXPECT_EQ(code, geoerr::BadTileData);
    EXPECT_TRUE(NamesGermany(path));

    // A mark taken after the read starts afresh; the next read of the tile is noted again.
    const RtgMapData::DamageMark later = set.MarkDamage();
    EXPECT_FALSE(set.DamageSince(later, code, path));
    EXPECT_EQ(path, WideString());
    {
        CRtgDataAccess* data = set.FindRtgDataByCountry(49);
        ASSERT_NE(data, nullptr);
        RtgTileSetUse use(data);
        ASSERT_EQ(use.Result(), 0);
        RtgTileAccessor accessor;
        accessor.Set(data, tile);
        RtgRecordHolder holder;
        NetworkTileRecord record;
        ASSERT_EQ(RtgTileData::ReadNetworkRecord(accessor, holder), 0);
        EXPECT_EQ(AttachNetworkRecord(accessor, holder, record), geoerr::BadTileData);
    }
    EXPECT_TRUE(set.DamageSince(later, code, path));
    EXPECT_EQ(set.Close(), 0);
}

// A description record whose header does not fit it: the node positions of the tile cannot be
// read, the reader says why, and the file is noted as damaged.
TEST_F(DamagedSampleMap, ADamagedDescriptionRecordIsRefusedAndNoted) {
    const uint32_t tile = mapfixture::SampleMapTile(0, 0);
    fixtures::DamageDescriptionRecord(Rtg(), tile);
    auto manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
    RtgMapData set(RtgMapData::modeRoutingOnly);
    ASSERT_EQ(set.Open(manager.get(), Wide(m_tree / "")), 0);
    const RtgMapData::DamageMark start = set.MarkDamage();
    EXPECT_EQ(set.GetNodeGridPosition(CUniqueID(49, tile, 0)).x, 0);
    int32_t code = 0;
    WideString path;
    ASSERT_TRUE(set.DamageSince(start, code, path));
    EXPECT_EQ(code, geoerr::BadTileData);
    EXPECT_TRUE(NamesGermany(path));
    {
        CRtgDataAccess* data = set.FindRtgDataByCountry(49);
        ASSERT_NE(data, nullptr);
        RtgTileSetUse use(data);
        ASSERT_EQ(use.Result(), 0);
        RtgTileAccessor accessor;
        accessor.Set(data, tile);
        RtgRecordHolder holder;
        EXPECT_EQ(RtgTileIterator::LoadCurrentTile(accessor, holder), geoerr::BadTileData);
        EXPECT_FALSE(holder.IsLocked());
        // The network record of the same tile is sound.
        NetworkTileRecord record;
        ASSERT_EQ(RtgTileData::ReadNetworkRecord(accessor, holder), 0);
        EXPECT_EQ(AttachNetworkRecord(accessor, holder, record), 0);
    }
    EXPECT_EQ(set.Close(), 0);
}

// A damaged tile link: the step from a tile to its neighbour at x + 1 lands on another tile.
// The step finds no neighbour, as at the edge of the map; but the neighbour is there, so the file
// is noted as damaged. A step to a neighbour that the map lacks notes nothing.
TEST_F(DamagedSampleMap, AStepThatMissesAnExistingNeighbourNotesADamagedTileLink) {
    const uint32_t tile = mapfixture::SampleMapTile(0, 0);
    fixtures::DamageTileLink(Rtg(), tile);
    auto manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
    RtgMapData set(RtgMapData::modeRoutingOnly);
    ASSERT_EQ(set.Open(manager.get(), Wide(m_tree / "")), 0);
    int32_t code = 0;
    WideString path;
    {
        CRtgDataAccess* data = set.FindRtgDataByCountry(49);
        ASSERT_NE(data, nullptr);
        RtgTileSetUse use(data);
        ASSERT_EQ(use.Result(), 0);
        const RtgMapData::DamageMark start = set.MarkDamage();
        RtgTileAccessor accessor;
        accessor.Set(data, mapfixture::SampleMapTile(0, 0));
        EXPECT_TRUE(accessor.StepUp(3)) << "the row step needs no tile link";
        EXPECT_FALSE(set.DamageSince(start, code, path));
        accessor.Set(data, mapfixture::SampleMapTile(0, 1));
        EXPECT_FALSE(accessor.StepUp(3)) << "the sample map has one row above the first";
        EXPECT_FALSE(set.DamageSince(start, code, path));

        accessor.Set(data, tile);
        EXPECT_FALSE(accessor.StepUp(1));
        ASSERT_TRUE(set.DamageSince(start, code, path));
        EXPECT_EQ(code, geoerr::BadTileLinkFormat);
        EXPECT_TRUE(NamesGermany(path));
    }
    EXPECT_EQ(set.Close(), 0);
}

} // namespace
