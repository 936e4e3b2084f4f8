#include "kernel/geoaccess/cursors/CombinedTransports.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/writers/GcdSectionWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::CombinedTransportRecord;

// The half of a link at one end: P and L in its own tile, Q in the partner's.
CombinedTransportRecord Half(uint32_t ownTile, uint32_t otherTile, int16_t otherSet, uint32_t name2,
                             uint32_t passage) {
    CombinedTransportRecord half;
    half.tileL = ownTile;
    half.offsetL[0] = 10;
    half.offsetL[1] = 20;
    half.tileP = ownTile;
    half.offsetP[0] = 11;
    half.offsetP[1] = 21;
    half.dataSetQ = otherSet;
    half.tileQ = otherTile;
    half.offsetQ[0] = 11;
    half.offsetQ[1] = 21;
    half.name2 = name2;
    half.valueV = 7;
    half.passage = passage;
    return half;
}

constexpr uint32_t kAll = 0xFFFFFFFF; // open for every kind
constexpr uint32_t kTileA = 0x00100010;
constexpr uint32_t kTileB = 0x00110010;
constexpr uint32_t kTileC = 0x00200020;

} // namespace

class CombinedTransportsTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }
    // A ".lv1" of the data set whose global area 5 holds the halves; "Faehre" is string 1.
    void CreateLv1(const std::string& name, const std::vector<CombinedTransportRecord>& halves) {
        SCreateParams params;
        params.nTiles = 4;
        params.nTileDataBytes = 40;
        params.nPool0Bytes = 64;
        params.bReserveEmpty = 1;
        params.nGlobalDataBytes = 400;
        params.nGlobalAreas = 2;
        params.nBlockBytes = 128;
        CDataAccess access(dataaccessflags::Writable, m_cache.get());
        const int32_t values[8] = {1, 2, 3, 4, 5, 0x10203, 1, 0};
        ASSERT_EQ(access.Create(Wide(m_tree / name), params, values), 0);
        ASSERT_EQ(access.Access(), 0);
        ASSERT_EQ(access.GetStringPool(0).InsertString(std::string("Faehre")), 1);
        std::vector<std::vector<uint8_t>> records;
        for (const CombinedTransportRecord& half : halves) {
            records.push_back(fixtures::CombinedTransportBytes(half));
        }
        const std::vector<uint8_t> block = fixtures::CombinedTransportBlock(records);
        ASSERT_EQ(access.GetGlobalInfo().AddArea(5, block.data(), block.data() + block.size()), 0);
        ASSERT_EQ(access.Unaccess(), 0);
        ASSERT_EQ(access.Commit(), 0);
    }
    std::unique_ptr<CDataAccess> Open(const std::string& name) {
        auto access = std::make_unique<CDataAccess>(0, m_cache.get());
        EXPECT_EQ(access->Open(Wide(m_tree / name)), 0);
        return access;
    }

    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
};

TEST_F(CombinedTransportsTest, HalvesPairAcrossTwoFiles) {
    // The data set ids of both files come from their meta information; a half's Q names the
    // other file's set, so the files are read first to learn them.
    CreateLv1("probe.lv1", {});
    const int16_t set = static_cast<int16_t>(Open("probe.lv1")->GetCommonMetaInfo().GetDataSetId());
    CreateLv1("north.lv1", {Half(kTileA, kTileB, set, 1, 0x7F),
                            Half(kTileA, kTileC, set, 1, kAll)}); // no partner
    // No passage bit set: blocked for all ten kinds.
    CreateLv1("south.lv1", {Half(kTileB, kTileA, set, 1, 0)});
    auto north = Open("north.lv1");
    auto south = Open("south.lv1");
    CDataAccess* files[3] = {north.get(), nullptr, south.get()};
    CombinedTransports index;
    index.Load(files, files + 3);
    // Only the open half of the paired link gives a record.
    ASSERT_EQ(index.GetCount(), 1u);
    const CombinedTransport& record = index.GetAt(0);
    EXPECT_EQ(record.locationA, UniqueGeoID(set, kTileA, 10, 20, 0));
    EXPECT_EQ(record.locationB, UniqueGeoID(set, kTileB, 10, 20, 0));
    EXPECT_EQ(record.nodeB, UniqueGeoID(set, kTileB, 11, 21, 255));
    EXPECT_EQ(record.NameText(), "Faehre");
    EXPECT_EQ(record.value, 7);
    EXPECT_EQ(record.blocked[SCombinedTransport::Campers], 1);

    // Both halves open: one record per direction.
    CreateLv1("south2.lv1", {Half(kTileB, kTileA, set, 1, kAll)});
    auto south2 = Open("south2.lv1");
    CDataAccess* both[2] = {south2.get(), north.get()};
    index.Load(both, both + 2);
    ASSERT_EQ(index.GetCount(), 2u);
    EXPECT_EQ(index.GetAt(0).locationB, index.GetAt(1).locationA);
}

TEST(CombinedTransportsKeyTest, KeysRoundTripAndFindTheNearest) {
    auto half = [](uint32_t own, uint32_t other, uint8_t x, const char* name) {
        SCombinedTransport h;
        h.locationL = UniqueGeoID(3, own, x, 5, 0);
        h.pointP = UniqueGeoID(3, own, 1, 1, 255);
        h.pointQ = UniqueGeoID(3, other, 1, 1, 255);
        h.name2 = MultiLanguageString(Utf8String::FromUtf8(name));
        return h;
    };
    CombinedTransports index;
    // Two links between the same tiles, a few grid units apart, and their partners.
    index.Build({half(kTileA, kTileB, 10, "Nord"), half(kTileB, kTileA, 10, "Nord"),
                 half(kTileC, kTileB, 14, "Sued"), half(kTileB, kTileC, 14, "Sued")});
    ASSERT_EQ(index.GetCount(), 4u);
    for (size_t i = 0; i < index.GetCount(); ++i) {
        const CombinedTransport& record = index.GetAt(i);
        UniqueGeoID first;
        UniqueGeoID second;
        std::string name;
        ASSERT_TRUE(CombinedTransports::ParseKeyText(record.ToKeyText(), first, second, name));
        EXPECT_EQ(first, record.locationA);
        EXPECT_EQ(second, record.locationB);
        EXPECT_EQ(name, record.NameText());
        EXPECT_EQ(index.FindNearest(record.ToKeyText(), 0), i);
    }
    const CombinedTransport& nord = index.GetAt(0);
    // A name that no record has: the nearest within the radius.
    std::string key = "V1" + nord.locationA.ToString() + nord.locationB.ToString() + "Sonst";
    EXPECT_EQ(index.FindNearest(WideString::FromUtf8(key.c_str()), 1), 0u);
    EXPECT_EQ(index.FindNearest(WideString::FromUtf8(("V2" + key.substr(2)).c_str()), 100),
              index.End());
    key = "V1" + nord.locationA.ToString() + "Nord";
    EXPECT_EQ(index.FindNearest(WideString::FromUtf8(key.c_str()), 100), index.End());
    UniqueGeoID first;
    UniqueGeoID second;
    std::string name;
    EXPECT_FALSE(
        CombinedTransports::ParseKeyText(WideString::FromUtf8("V1Nord"), first, second, name));
}
