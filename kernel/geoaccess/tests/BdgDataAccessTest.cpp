#include "kernel/geoaccess/access/BdgDataAccess.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/writers/BuildingRecordWriter.h"
#include "testing/writers/TileDirectoryWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using fixtures::BuildingRecord;

constexpr uint32_t kFirstTile = 0x00030004;
constexpr uint32_t kSecondTile = 0x00030009;

BuildingRecord Make(uint8_t model, std::vector<fixtures::BuildingValue> values, uint16_t baseX,
                    uint16_t baseY, std::vector<std::pair<uint16_t, uint16_t>> offsets,
                    uint32_t baseHeight, std::vector<uint32_t> heights) {
    BuildingRecord record;
    record.model = model;
    record.values = std::move(values);
    record.form = 3;
    record.baseX = baseX;
    record.baseY = baseY;
    record.offsets = std::move(offsets);
    record.baseHeight = baseHeight;
    record.heights = std::move(heights);
    return record;
}

class BdgDataAccessTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }
    WideString Path(const std::string& name) const { return Wide(m_tree / name); }

    static SCreateParams Params(int32_t tiles) {
        SCreateParams params;
        params.nTiles = tiles;
        params.nTileDataBytes = tiles * 200;
        params.nPool0Bytes = 200;
        params.bReserveEmpty = 1;
        params.nGlobalDataBytes = 400;
        params.nGlobalAreas = 2;
        return params;
    }

    static void SetTables(BdgDataAccessBase& access) {
        BdgAttributeEncodings& encodings = access.GetAttributeEncodings();
        encodings.Set({1, Utf8String("kind"), 1});
        encodings.Set({2, Utf8String("flat"), 1});
        encodings.Set({3, Utf8String("name"), 18});
        encodings.Set({4, Utf8String("roof"), 2});
        access.GetModelRecords().Set(2, {{1, 6}, {4, 250}});
    }

    // The payloads of the two tiles, naming the pool offset of "Rathaus".
    static std::pair<Bytes, Bytes> Payloads(int32_t name) {
        return {fixtures::BuildBuildingRecords(
                    {Make(2, {{3, name, 18}}, 100, 200, {{0, 0}, {8, 0}, {8, 5}}, 12, {0, 1, 2}),
                     Make(0, {{2, 1, 1}, {3, 999999999, 18}}, 0, 0, {{0, 0}, {0, 9}}, 7, {})}),
                fixtures::BuildBuildingRecords({Make(0, {{1, 3, 1}}, 50, 60, {{1, 1}}, 4, {6})})};
    }

    // A building file of either class with two tiles; false when a step failed.
    template <typename Access> void Write(const std::string& name, int32_t useCase) {
        const int32_t values[8] = {1, 2, 3, 4, 5, 0x10203, 0x0304, useCase};
        std::pair<Bytes, Bytes> payloads;
        {
            Access access(m_cache.get(), false);
            ASSERT_EQ(access.Create(Path(name), Params(2), values), 0);
            ASSERT_EQ(access.CDataAccessBase::Access(), 0);
            const int32_t offset = access.GetStringPool().InsertString(std::string("Rathaus"));
            ASSERT_NE(offset, StringPool::kNoString);
            payloads = Payloads(offset);
            SetTables(access);
            if constexpr (std::is_same_v<Access, BdgDataAccess>) {
                for (auto [tile, bytes] :
                     {std::pair{kFirstTile, &payloads.first}, {kSecondTile, &payloads.second}}) {
                    ASSERT_EQ(access.GetTileSet().InsertTile(tile, bytes->data(),
                                                             static_cast<int32_t>(bytes->size())),
                              0);
                }
            }
            ASSERT_EQ(access.CDataAccessBase::Unaccess(), 0);
            ASSERT_EQ(access.Commit(), 0);
            ASSERT_EQ(access.Close(), 0);
        }
        if constexpr (std::is_same_v<Access, BdgDataAccess2>) {
            // The system creates empty directories: the tiles are written into its sections.
            fixtures::TileDirectoryLayout layout;
            layout.tiles = {
                {kFirstTile, std::string(payloads.first.begin(), payloads.first.end()), {}},
                {kSecondTile, std::string(payloads.second.begin(), payloads.second.end()), {}}};
            const fixtures::TileDirectorySections sections = fixtures::BuildTileDirectory(layout);
            FileFrame frame(false, m_cache.get());
            ASSERT_EQ(frame.Open(Path(name)), 0);
            for (auto [id, bytes] :
                 {std::pair{21, &sections.entries}, {22, &sections.data}, {20, &sections.meta}}) {
                const int32_t begin = frame.GetSectionOffset(id);
                ASSERT_LE(static_cast<int32_t>(bytes->size()), frame.GetSectionEnd(id) - begin);
                ASSERT_EQ(m_cache->WriteBytes(frame.GetFileId(), bytes->data(), begin,
                                              static_cast<int32_t>(bytes->size())),
                          0);
            }
            ASSERT_EQ(frame.Close(), 0);
        }
    }

    static void ExpectBuildings(BdgDataAccessBase& access, const Bytes& first,
                                const Bytes& second) {
        std::unique_ptr<CBdgRecordReader> base = access.CreateRecordReader();
        auto* reader = dynamic_cast<CBdgRecordReader_v0*>(base.get());
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->SetTileData(first.data(), first.data() + first.size()), 0);
        std::vector<BdgPoint> outline;
        reader->GetOutline(outline);
        EXPECT_EQ(outline, (std::vector<BdgPoint>{{100, 200}, {108, 200}, {108, 205}}));
        EXPECT_EQ(reader->Heights(), (std::vector<uint16_t>{12, 13, 14}));
        EXPECT_EQ(reader->Attribute1(), 6);
        int16_t roof = 0;
        reader->GetAttribute4(roof);
        EXPECT_EQ(roof, 250);
        Utf8String name;
        bool found = true;
        reader->GetNameText(7, name, &found);
        EXPECT_STREQ(name.CStr(), "Rathaus");
        EXPECT_FALSE(found);

        ASSERT_EQ(reader->ReadNext(), 0);
        reader->GetOutline(outline);
        EXPECT_EQ(outline, (std::vector<BdgPoint>{{0, 0}, {0, 9}}));
        EXPECT_EQ(reader->Heights(), (std::vector<uint16_t>{7, 7}));
        uint8_t border = 0;
        reader->GetBorderFlag(border);
        EXPECT_EQ(border, 1);
        reader->GetNameText(7, name);
        EXPECT_STREQ(name.CStr(), "");
        EXPECT_EQ(reader->ReadNext(), geoerr::EndOfData);
        EXPECT_TRUE(reader->IsEOF());

        ASSERT_EQ(reader->SetTileData(second.data(), second.data() + second.size()), 0);
        reader->GetOutline(outline);
        EXPECT_EQ(outline, (std::vector<BdgPoint>{{51, 61}}));
        EXPECT_EQ(reader->Attribute1(), 3);
    }

    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
};

TEST_F(BdgDataAccessTest, ClassicFileReadsItsBuildings) {
    Write<BdgDataAccess>("classic.bdg", 0x1FFFF);
    BdgDataAccess access(m_cache.get(), true);
    ASSERT_EQ(access.Initialize(Path("classic.bdg")), 0);
    EXPECT_EQ(access.GetReaderVersion(), 1);
    ASSERT_EQ(access.CDataAccessBase::Access(), 0);
    Bytes payloads[2];
    for (int i = 0; i < 2; ++i) {
        TileSetBase& tiles = access.GetTileSet();
        const int32_t position = tiles.FindTile(i == 0 ? kFirstTile : kSecondTile);
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        ASSERT_EQ(tiles.LockTileData(position, pointer, begin, end), 0);
        payloads[i].assign(begin, end);
    }
    ExpectBuildings(access, payloads[0], payloads[1]);
    EXPECT_EQ(access.CDataAccessBase::Unaccess(), 0);

    BdgDataAccess2 other(m_cache.get(), true);
    EXPECT_EQ(other.Initialize(Path("classic.bdg")), geoerr::VersionMismatch);
}

TEST_F(BdgDataAccessTest, PagedDirectoryFileReadsItsBuildings) {
    Write<BdgDataAccess2>("paged.bdg", 0x20000);
    BdgDataAccess2 access(m_cache.get(), true);
    ASSERT_EQ(access.Initialize(Path("paged.bdg")), 0);
    EXPECT_EQ(access.GetReaderVersion(), 2);
    ASSERT_EQ(access.CDataAccessBase::Access(), 0);
    Bytes payloads[2];
    for (int i = 0; i < 2; ++i) {
        TileSet2& tiles = access.GetTileSet();
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        ASSERT_EQ(tiles.ReadTileData(tiles.FindTile(i == 0 ? kFirstTile : kSecondTile), pointer,
                                     begin, end),
                  0);
        payloads[i].assign(begin, end);
        tiles.ReleaseTilePointer(pointer);
    }
    ExpectBuildings(access, payloads[0], payloads[1]);
    EXPECT_EQ(access.CDataAccessBase::Unaccess(), 0);

    BdgDataAccess other(m_cache.get(), true);
    EXPECT_EQ(other.Initialize(Path("paged.bdg")), geoerr::VersionMismatch);
}

TEST_F(BdgDataAccessTest, UseCaseVersionsOutsideTheClassAreRefused) {
    struct Case {
        int32_t useCase;
        int32_t classic;
        int32_t paged;
    };
    for (const Case c :
         {Case{0xFF, 0, geoerr::VersionMismatch}, Case{0x100, 0, geoerr::VersionMismatch},
          Case{0x1FFFF, 0, geoerr::VersionMismatch}, Case{0x20000, geoerr::VersionMismatch, 0},
          Case{0x2FFFF, geoerr::VersionMismatch, 0}}) {
        SCOPED_TRACE(c.useCase);
        Write<BdgDataAccess>("v.bdg", c.useCase);
        BdgDataAccess access(m_cache.get(), true);
        EXPECT_EQ(access.Initialize(Path("v.bdg")), c.classic);
        Write<BdgDataAccess2>("v2.bdg", c.useCase);
        BdgDataAccess2 paged(m_cache.get(), true);
        EXPECT_EQ(paged.Initialize(Path("v2.bdg")), c.paged);
    }
    EXPECT_EQ(BdgDataAccessBase::ReaderVersionOf(0xFF), 0);
    EXPECT_EQ(BdgDataAccessBase::ReaderVersionOf(0x100), 1);
    EXPECT_EQ(BdgDataAccessBase::ReaderVersionOf(0x2FFFF), 2);
    EXPECT_EQ(BdgDataAccessBase::ReaderVersionOf(0x30000), -1);
    EXPECT_EQ(BdgDataAccessBase::ReaderVersionOf(-1), -1);
}

TEST_F(BdgDataAccessTest, FileWithoutTileSectionsIsRefused) {
    // The system's writer always makes the tile sections: these files are written directly.
    const std::map<int32_t, Bytes> files[] = {
        {{3, Bytes{0, 'x', 0}}},
        {{1, Bytes{}}, {2, Bytes{}}, {3, Bytes{0}}},
        {{21, Bytes{}}, {22, Bytes{}}, {3, Bytes{0}}},
    };
    for (const auto& sections : files) {
        SCOPED_TRACE(sections.begin()->first);
        ASSERT_TRUE(WriteSectionFile(*m_cache, Path("none.bdg"), sections));
        BdgDataAccess classic(m_cache.get(), true);
        EXPECT_EQ(classic.Initialize(Path("none.bdg")), geoerr::VersionMismatch);
        BdgDataAccess2 paged(m_cache.get(), true);
        EXPECT_EQ(paged.Initialize(Path("none.bdg")), geoerr::VersionMismatch);
    }
}

TEST_F(BdgDataAccessTest, RewritingTheBlocksAtClose) {
    Write<BdgDataAccess>("b.bdg", 0x100);
    LogCapture log(m_tree);
    {
        BdgDataAccess access(m_cache.get(), false);
        ASSERT_EQ(access.Initialize(Path("b.bdg")), 0);
        EXPECT_EQ(access.Close(), 0);
    }
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Attribute Encodings already exist in GlobalInfo, Update not "
                                 "possible, Assuming this is already the corrct one."));
        EXPECT_TRUE(log.Contains("Model records already exist in GlobalInfo, Update not possible, "
                                 "Assuming this is already the correct one."));
    }
    {
        BdgDataAccess access(m_cache.get(), false);
        ASSERT_EQ(access.Initialize(Path("b.bdg")), 0);
        access.GetAttributeEncodings().Set({2, Utf8String("flut"), 1});
        EXPECT_EQ(access.Close(), geoerr::AlreadyExists);
    }
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Attribute Encodings already exist in GlobalInfo, size is "
                                 "different, update not possible"));
    }
    // The file keeps the blocks it had.
    BdgDataAccess access(m_cache.get(), true);
    ASSERT_EQ(access.Initialize(Path("b.bdg")), 0);
    ASSERT_NE(access.GetAttributeEncodings().Lookup(2), nullptr);
    EXPECT_STREQ(access.GetAttributeEncodings().Lookup(2)->name.CStr(), "flat");
}

TEST_F(BdgDataAccessTest, ClosingWithoutEncodingsWritesNoBlock) {
    LogCapture log(m_tree);
    const int32_t values[8] = {1, 2, 3, 4, 5, 0x10203, 0x0304, 0x100};
    {
        BdgDataAccess access(m_cache.get(), false);
        ASSERT_EQ(access.Create(Path("e.bdg"), Params(1), values), 0);
        access.GetModelRecords().Set(2, {{1, 1}});
        EXPECT_EQ(access.Close(), geoerr::NoVectorElements);
    }
    if (log.Active()) {
        EXPECT_TRUE(
            log.Contains("Could not Write AttributeEncodings into GlobalInfo (Error code -1099"));
    }
    // The global information holds no area: the model records were not written either.
    const Bytes global = ReadSection(*m_cache, Path("e.bdg"), 16);
    ASSERT_GE(global.size(), 16u);
    EXPECT_EQ(Bytes(global.begin() + 12, global.begin() + 16), Int32s({0}));
}

} // namespace
