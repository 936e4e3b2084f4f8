#include "routing/engine/router/IDMappingAccess.h"

#include "routing/engine/router/tests/IDMappingFixture.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgTileAccess.h"
#include "routing/engine/facade/EngineFacade.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/writers/IDMappingRecordWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

namespace rtg::idmap {
namespace {

using fixtures::A2iBucketRecord;
using fixtures::A2iElement;
using fixtures::A2iSegment;
using idmaptest::BuiltLink;
using idmaptest::Grid;

// Two countries side by side, every node of the lower row on the low border of its tile row.
// The way abcdk crosses from tile column 100 into 101 between b and c and into 102 between d
// and k; gh and ij lie inside their tiles (100 and 101).
// Germany (49) owns the columns up to 39, France (33) the rest.
constexpr const char* kTwoCountries = R"(
map:
  .   g-------h       i---j
  a-------b-------c-------d---------k     e-------f
ways:
  abcdk "Hauptstraße" class=local
  gh    "Nebenweg" class=local
  ij    "Hinterweg" class=local
  ef    "Rue Haute" class=local
countries:
  49 "Germany" deu columns=0-39
  33 "France" fra columns=40-79
)";

constexpr const char* kOneCountry = R"(
map:
  a-------b
ways:
  ab "Hauptstraße" class=local
countries:
  33 "France" fra columns=0-39
)";

class IDMappingAccessTest : public ::testing::Test {
protected:
    FileCache& Cache() { return *RoutingDataAccess().Get()->GetFileCache(); }

    void Build(const char* text) {
        folder = scratch.Path() + "/map" + std::to_string(++maps);
        std::filesystem::create_directories(folder);
        sketch = mapfixture::ParseSketch(text);
        built = mapfixture::BuildMap(sketch, folder + "/", Cache());
        data = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(
            data->Open(RoutingDataAccess().Get(), WideString::FromUtf8((folder + "/").c_str())), 0);
        ReadLinks();
    }

    void ReadLinks() { links = idmaptest::ReadLinks(*data, built); }

    std::pair<int32_t, int32_t> At(char id) const {
        return mapfixture::GridPosition(sketch, *sketch.FindNode(id));
    }

    BuiltLink LinkBetween(std::pair<int32_t, int32_t> p, std::pair<int32_t, int32_t> q) const {
        return idmaptest::LinkBetween(links, p, q);
    }
    BuiltLink LinkBetween(char p, char q) const { return LinkBetween(At(p), At(q)); }
    // The grid position where abcd crosses into tile column 101.
    std::pair<int32_t, int32_t> Cut() const { return {101 * 254, At('b').second}; }

    static A2iSegment Seg(const BuiltLink& link) { return {link.tile, link.index}; }

    std::string Path(uint16_t code, const char* extension) const {
        return idmaptest::PathOf(built, folder, code, extension);
    }
    void WriteA2i(uint16_t code, uint8_t exponent, const std::vector<A2iElement>& elements,
                  const std::vector<uint32_t>& emptyBuckets = {}) {
        idmaptest::WriteA2i(Cache(), Path(code, ".a2i"), exponent, elements, emptyBuckets);
    }
    void WriteI2a(uint16_t code, const std::map<std::pair<uint32_t, uint16_t>, int32_t>& ids) {
        idmaptest::WriteI2a(Cache(), Path(code, ".i2a"), links, code, ids);
    }

    ScratchFolder scratch{"idmap"};
    int maps = 0;
    std::string folder;
    mapfixture::Sketch sketch;
    mapfixture::BuiltMap built;
    std::unique_ptr<RtgMapData> data;
    std::vector<BuiltLink> links;
};

TEST_F(IDMappingAccessTest, ElementsOfOneAndThreeSegmentsGiveChainsOfTwoAndFourNodes) {
    Build(kTwoCountries);
    const BuiltLink ab = LinkBetween('a', 'b');
    const BuiltLink bCut = LinkBetween(At('b'), Cut());
    const BuiltLink cutC = LinkBetween(Cut(), At('c'));
    const BuiltLink cd = LinkBetween('c', 'd');
    EXPECT_NE(bCut.tile, cutC.tile);
    WriteA2i(49, 0, {{1001, {Seg(ab)}}, {1002, {Seg(bCut), Seg(cutC), Seg(cd)}}});
    WriteA2i(33, 0, {});
    CIDMappingAccess access;
    ASSERT_EQ(access.Init(data.get(), MappingDirection::ProviderToSegment, nullptr, false), 0);
    EXPECT_EQ(access.BucketCount(0), 1);

    ProviderKey one{1001, 49};
    std::vector<NodeId> nodes;
    std::vector<int32_t> statuses;
    ASSERT_EQ(access.LookupProviderId(one, nodes, statuses), kFound);
    ASSERT_EQ(nodes.size(), 2U);
    EXPECT_EQ(Grid(nodes[0]), Grid(ab.start));
    EXPECT_EQ(Grid(nodes[1]), Grid(ab.end));
    EXPECT_EQ(nodes[0].country, 49);

    ProviderKey three{1002, 49};
    ASSERT_EQ(access.LookupProviderId(three, nodes, statuses), kFound);
    ASSERT_EQ(nodes.size(), 6U); // appended after the first chain
    EXPECT_EQ(Grid(nodes[2]), At('b'));
    EXPECT_EQ(Grid(nodes[3]), Cut());
    EXPECT_EQ(Grid(nodes[4]), At('c'));
    EXPECT_EQ(Grid(nodes[5]), At('d'));
    // The node where the way crosses the tile border is named in its own tile.
    EXPECT_EQ(nodes[3].tile >> 16, 101U);
    EXPECT_EQ(nodes[3].x, 0);
    EXPECT_EQ(statuses, (std::vector<int32_t>{kFound, kFound}));
}

TEST_F(IDMappingAccessTest, LookupCodesForMissesBrokenChainsAndDamagedBuckets) {
    Build(kTwoCountries);
    const BuiltLink ab = LinkBetween('a', 'b');
    const BuiltLink cd = LinkBetween('c', 'd');
    const BuiltLink gh = LinkBetween('g', 'h');
    A2iElement noCount{7, {Seg(ab)}};
    noCount.claimedCount = 0;
    A2iElement farWord{8, {Seg(ab)}};
    farWord.claimedFirstWord = 40;
    A2iElement longRun{9, {Seg(ab)}};
    longRun.claimedCount = 5;
    A2iElement badRow{11, {Seg(ab), Seg(ab)}};
    badRow.rawSecondWord = static_cast<uint16_t>(2U << 14);
    // Exponent 1: ten buckets, ids 0 to 9 in tiles 1 to 10; 20 shares the bucket of 0.
    WriteA2i(49, 1,
             {{1, {Seg(ab), Seg(cd)}},
              {2, {Seg(ab), Seg(gh)}},
              noCount,
              farWord,
              longRun,
              badRow,
              {13, {{0x00010001, 0}}}});
    CIDMappingAccess access;
    ASSERT_EQ(access.Init(data.get(), MappingDirection::ProviderToSegment, nullptr, false),
              kSomeFilesMissing);
    struct Case {
        int32_t id;
        uint16_t country;
        int32_t code;
    };
    for (const Case& c : std::vector<Case>{
             {1, 49, kNoJoin},       // a-b, then c-d: the chain breaks
             {2, 49, kNoJoin},       //
             {7, 49, kBadCount},     // count 0
             {8, 49, kBadFirstWord}, // first word beyond the words
             {9, 49, kBadWordRange}, // the element's words run past them
             {11, 49, kBadRowStep},  // row step code 2
             {13, 49, kTileAbsent},  // a tile the routing data lack
             {21, 49, kEmptyChain},  // not in its bucket
             {4, 49, kNoBucketTile}, // bucket tile 5 was never written
             {1, 33, kEmptyChain},   // the French file is missing
             {1, 44, kEmptyChain},   // no such country
         }) {
        ProviderKey key{c.id, c.country};
        std::vector<NodeId> nodes;
        std::vector<int32_t> statuses;
        EXPECT_EQ(access.LookupProviderId(key, nodes, statuses), c.code) << c.id;
        EXPECT_EQ(statuses, std::vector<int32_t>{c.code});
        if (c.code != kNoJoin) {
            EXPECT_TRUE(nodes.empty()) << c.id;
        } else {
            EXPECT_EQ(nodes.size(), 4U); // the pairs as they stand from the break
        }
    }
}

TEST_F(IDMappingAccessTest, NegativeIdsAreHashedUnsignedAndFoundInTheirBucket) {
    Build(kTwoCountries);
    const BuiltLink gh = LinkBetween('g', 'h');
    const BuiltLink ab = LinkBetween('a', 'b');
    // -7 is 4294967289: bucket tile 10 of ten, beside 9, sorted before it as a signed number.
    WriteA2i(49, 1, {{9, {Seg(ab)}}, {-7, {Seg(gh)}}, {-17, {Seg(ab)}}});
    WriteA2i(33, 1, {});
    CIDMappingAccess access;
    ASSERT_EQ(access.Init(data.get(), MappingDirection::ProviderToSegment, nullptr, true), 0);
    EXPECT_EQ(access.BucketCount(0), 10);
    ProviderKey key{-7, 49};
    std::vector<NodeId> nodes;
    std::vector<int32_t> statuses;
    ASSERT_EQ(access.LookupProviderId(key, nodes, statuses), kFound);
    ASSERT_EQ(nodes.size(), 2U);
    EXPECT_EQ(Grid(nodes[0]), Grid(gh.start));
}

TEST_F(IDMappingAccessTest, WithoutCountryGermanyIsSearchedFirstAndTheCountryWrittenBack) {
    Build(kTwoCountries);
    const BuiltLink ab = LinkBetween('a', 'b');
    const BuiltLink ef = LinkBetween(At('e'), {103 * 254, At('e').second});
    // 2001 in both countries; 3003 only in France: its bucket (tile 4) in Germany has no
    // record, which is a miss there, not the end of the search.
    WriteA2i(49, 1, {{2001, {Seg(ab)}}}, {4});
    WriteA2i(33, 1, {{2001, {Seg(ef)}}, {3003, {Seg(ef)}}});
    CIDMappingAccess access;
    ASSERT_EQ(access.Init(data.get(), MappingDirection::ProviderToSegment, nullptr, false), 0);
    EXPECT_EQ(access.SlotCountries(), (std::vector<uint16_t>{49, 33}));
    std::vector<NodeId> nodes;
    std::vector<int32_t> statuses;
    ProviderKey both{2001, 0};
    ASSERT_EQ(access.LookupProviderId(both, nodes, statuses), kFound);
    EXPECT_EQ(both.country, 49);
    EXPECT_EQ(nodes.front().country, 49);
    nodes.clear();
    ProviderKey french{3003, 0};
    ASSERT_EQ(access.LookupProviderId(french, nodes, statuses), kFound);
    EXPECT_EQ(french.country, 33);
    EXPECT_EQ(nodes.front().country, 33);
    nodes.clear();
    ProviderKey nowhere{4003, 0};
    EXPECT_EQ(access.LookupProviderId(nowhere, nodes, statuses), kEmptyChain);
    EXPECT_EQ(nowhere.country, 0);

    // A given order puts France first.
    CIDMappingAccess ordered;
    const std::vector<uint16_t> order{33, 0};
    ASSERT_EQ(ordered.Init(data.get(), MappingDirection::ProviderToSegment, &order, false), 0);
    ProviderKey again{2001, 0};
    ASSERT_EQ(ordered.LookupProviderId(again, nodes, statuses), kFound);
    EXPECT_EQ(again.country, 33);
}

TEST_F(IDMappingAccessTest, OneCountryWithoutCodeFindsTheId) {
    Build(kOneCountry);
    WriteA2i(33, 0, {{55, {Seg(LinkBetween('a', 'b'))}}});
    CIDMappingAccess access;
    ASSERT_EQ(access.Init(data.get(), MappingDirection::ProviderToSegment, nullptr, false), 0);
    ProviderKey key{55, 0};
    std::vector<NodeId> nodes;
    std::vector<int32_t> statuses;
    EXPECT_EQ(access.LookupProviderId(key, nodes, statuses), kFound);
    EXPECT_EQ(key.country, 33);
    EXPECT_EQ(nodes.size(), 2U);
}

TEST_F(IDMappingAccessTest, OpeningReportsMissingFilesAndUnreadableHeaders) {
    Build(kTwoCountries);
    {
        CIDMappingAccess access;
        EXPECT_EQ(access.Init(data.get(), MappingDirection::SegmentToProvider, nullptr, false),
                  kSomeFilesMissing);
        CIDMappingAccess strict;
        EXPECT_EQ(strict.Init(data.get(), MappingDirection::SegmentToProvider, nullptr, true),
                  kFileMissing);
        CIDMappingAccess none;
        EXPECT_EQ(none.Init(nullptr, MappingDirection::SegmentToProvider, nullptr, false),
                  kNoRoutingData);
        std::vector<IDMappingResult> results;
        EXPECT_EQ(none.GetIDList({NodeId{}, NodeId{}}, results), kNoRoutingData);
    }
    // Germany's file without its header section, then with an exponent of 10.
    fixtures::WriteIDMappingFile(Cache(), Path(49, ".a2i"), {});
    {
        CIDMappingAccess noHeader;
        EXPECT_EQ(noHeader.Init(data.get(), MappingDirection::ProviderToSegment, nullptr, false),
                  kBadHeader);
    }
    WriteA2i(49, 10, {});
    CIDMappingAccess tooMany;
    EXPECT_EQ(tooMany.Init(data.get(), MappingDirection::ProviderToSegment, nullptr, false),
              kBadHeader);
}

TEST_F(IDMappingAccessTest, NodePairsGiveProviderIdsWithTheStoredDirection) {
    Build(kTwoCountries);
    const BuiltLink ab = LinkBetween('a', 'b');
    const BuiltLink bCut = LinkBetween(At('b'), Cut());
    const BuiltLink cutC = LinkBetween(Cut(), At('c'));
    const BuiltLink gh = LinkBetween('g', 'h');
    WriteI2a(49, {{{ab.tile, ab.index}, 501},
                  {{bCut.tile, bCut.index}, 502},
                  {{cutC.tile, cutC.index}, 503},
                  {{gh.tile, gh.index}, -504}});
    CIDMappingAccess access;
    ASSERT_EQ(access.Init(data.get(), MappingDirection::SegmentToProvider, nullptr, false),
              kSomeFilesMissing);
    std::vector<IDMappingResult> results;
    // In the stored direction, then against it.
    ASSERT_EQ(access.GetIDList({ab.start, ab.end, bCut.end, cutC.end}, results), kFound);
    EXPECT_EQ(results, (std::vector<IDMappingResult>{{501, 49, 0}, {502, 49, 0}, {503, 49, 0}}));
    results.clear();
    ASSERT_EQ(access.GetIDList({gh.end, gh.start}, results), kFound);
    EXPECT_EQ(results, (std::vector<IDMappingResult>{{-504, 49, 1}}));

    // Misses leave an empty result and the last one is the answer; errors end the walk.
    NodeId french = gh.start;
    french.country = 33;
    NodeId stray = gh.start;
    stray.x = 77;
    results.clear();
    EXPECT_EQ(access.GetIDList({ab.start, ab.end, ab.start, french}, results), kOtherCountries);
    EXPECT_EQ(results, (std::vector<IDMappingResult>{{501, 49, 0}, {501, 49, 1}, {}}));
    results.clear();
    EXPECT_EQ(access.GetIDList({gh.start, gh.start}, results), kSameNode);
    EXPECT_EQ(access.GetIDList({gh.start, stray}, results), kNodeNotInTile);
    EXPECT_EQ(access.GetIDList({ab.start, gh.end}, results), kNoSegment);
    EXPECT_EQ(access.GetIDList({ab.start}, results), kTooFewNodes);
    NodeId lost = ab.start;
    lost.tile = 0x00500050;
    results.assign(1, IDMappingResult{1, 1, 1});
    EXPECT_EQ(access.GetIDList({lost, ab.end}, results), kTileAbsent);
    EXPECT_TRUE(results.empty());
    // France has no file.
    const BuiltLink ef = LinkBetween(At('e'), {103 * 254, At('e').second});
    results.clear();
    EXPECT_EQ(access.GetIDList({ef.start, ef.end}, results), kNoFile);

    CIDMappingAccess a2i;
    a2i.Init(data.get(), MappingDirection::ProviderToSegment, nullptr, false);
    EXPECT_EQ(a2i.GetIDList({ab.start, ab.end}, results), kWrongDirection);
}

TEST_F(IDMappingAccessTest, ShortProviderRecordsAndMissingTilesAreReported) {
    Build(kTwoCountries);
    const BuiltLink ab = LinkBetween('a', 'b');
    const BuiltLink cd = LinkBetween('c', 'd');
    // Tile 100's record counts no link; tile 101 is not in the file.
    fixtures::WriteIDMappingFile(Cache(), Path(49, ".i2a"),
                                 {{ab.tile, fixtures::I2aTileRecord({}, 0xF)}});
    CIDMappingAccess access;
    access.Init(data.get(), MappingDirection::SegmentToProvider, nullptr, false);
    std::vector<IDMappingResult> results;
    EXPECT_EQ(access.GetIDList({ab.start, ab.end}, results), kIndexPastCount);
    EXPECT_EQ(results, std::vector<IDMappingResult>{IDMappingResult{}});
    EXPECT_EQ(access.GetIDList({cd.start, cd.end}, results), kBadProviderRecord);
    EXPECT_TRUE(results.empty());
}

TEST_F(IDMappingAccessTest, FindSegmentSearchesTheCandidateTiles) {
    Build(kTwoCountries);
    const BuiltLink ab = LinkBetween('a', 'b');
    const BuiltLink gh = LinkBetween('g', 'h');
    const BuiltLink cutC = LinkBetween(Cut(), At('c'));
    CIDMappingAccess access;
    access.Init(data.get(), MappingDirection::SegmentToProvider, nullptr, false);
    const uint16_t germany = data->FindCountryIndex(49);
    FoundSegment found;
    // a and b lie on the low border of their tile row: the row below is a candidate too, and
    // the tile that stores the segment answers.
    ASSERT_EQ(ab.start.y, 0);
    ASSERT_EQ(ab.end.y, 0);
    ASSERT_EQ(access.FindSegment(germany, ab.end, ab.start, found), kFound);
    EXPECT_EQ(found.tile, ab.tile);
    EXPECT_EQ(found.index, ab.index);
    EXPECT_EQ(found.direction, 0);
    ASSERT_EQ(access.FindSegment(germany, ab.start, ab.end, found), kFound);
    EXPECT_EQ(found.direction, 1);
    // A node given at offset 254 of the tile before is the same node.
    NodeId cut = cutC.start;
    ASSERT_EQ(cut.x, 0);
    cut.tile -= 0x00010000;
    cut.x = 254;
    ASSERT_EQ(access.FindSegment(germany, cutC.end, cut, found), kFound);
    EXPECT_EQ(found.tile, cutC.tile);

    // Two interior nodes in different tiles; tiles two columns apart; no candidate tile.
    const BuiltLink ij = LinkBetween('i', 'j');
    EXPECT_EQ(access.FindSegment(germany, gh.end, ij.start, found), kInteriorApart);
    const BuiltLink dk = LinkBetween({102 * 254, At('k').second}, At('k'));
    const NodeId k = Grid(dk.end) == At('k') ? dk.end : dk.start;
    EXPECT_EQ(access.FindSegment(germany, ab.start, k, found), kTilesApart);
    const BuiltLink cd = LinkBetween('c', 'd');
    EXPECT_EQ(access.FindSegment(germany, gh.start, cd.end, found), kNoSegment);
}

} // namespace
} // namespace rtg::idmap
