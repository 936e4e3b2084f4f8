/*
 * Runs SegmentAttributeSources::Collect against fakes for the road network, the attribute layers
 * and the road editor, and checks which entries end up in the map for one edge. The fakes give
 * fixed answers and record how they were asked, so a test can change a fake between two calls and
 * see from the map or a counter whether the sources were asked again. Collect's result, its cache
 * per edge and the refresh flag are covered this way. The last two tests stand apart: they open
 * map files from a temporary folder and look up language ids.
 */
#include "kernel/network/SegmentAttributeSources.h"
#include "kernel/geoaccess/MARCTransform.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RoadEditorAccess.h"
#include "kernel/network/SegmentAttributeCodes.h"
#include "testing/NetworkTestSupport.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

// The road editor's handles are its own types; the fakes use one object for all four.
struct RELayerCountry {};
struct RELayerTile {};
struct RELayerTileData {};
struct RELayerSegment {};

namespace {

// FakeLayers knows only this tile, data set 49 and the index of kSegment, so Edge and kSegment
// have to agree on them or the layer entries vanish.
constexpr uint32_t kTile = 0x00010001;
const CUniqueID kSegment(49, kTile, 3);

// Both ends share tile, y and z and differ only in x, so other arguments make another edge for the
// cache while staying in the same tile.
CUniqueEdge Edge(uint8_t fromX, uint8_t toX) {
    CUniqueEdge edge;
    edge.dataSetId = 49;
    edge.tileNumber = kTile;
    edge.from = {fromX, 10, 0};
    edge.to = {toX, 10, 0};
    return edge;
}

// A network whose every segment has the given blocking and toll.
class FakeNet final : public NetAccess {
public:
    using NetAccess::GetSegmentInfo;
    // Any two ends resolve to kSegment, which lets a test pass an empty CUniqueID and still
    // receive the layer entries of that segment.
    int32_t FindSegment(const UniqueGeoID& /*a*/, const UniqueGeoID& /*b*/,
                        CUniqueID& link) const override {
        link = kSegment;
        return 0;
    }
    int32_t GetSegmentInfo(const CUniqueID& /*link*/, SegmentInfo& info) override {
        ++queries;
        // Resetting first keeps values from an earlier use of the caller's info out of the answer;
        // only blocking and toll then differ from the defaults.
        info = SegmentInfo();
        info.carBlocking = car;
        info.toll = toll;
        return 0;
    }
    uint8_t car = 0;
    uint8_t toll = 0;
    int queries = 0;
};

class FakeLayers final : public RELayerAccess {
public:
    const RELayerCountry* GetCountry(uint16_t code) override {
        // Counted before the code is checked, so failed lookups count as well.
        ++countryLookups;
        return code == 49 ? &m_country : nullptr;
    }
    const RELayerTile* GetTile(const RELayerCountry* /*country*/, uint32_t tile) override {
        return tile == kTile ? &m_tile : nullptr;
    }
    const RELayerTileData* GetTileData(const RELayerTile* /*tile*/) override { return &m_data; }
    const RELayerSegment* GetSegment(const RELayerTileData* /*data*/, uint16_t index) override {
        return index == kSegment.index ? &m_segment : nullptr;
    }
    bool GetAttribute(const RELayerSegment* /*segment*/, int32_t code, int32_t& raw) override {
        // A code without a value returns false and leaves raw untouched, which keeps "no
        // attribute" apart from a stored 0.
        const auto found = values.find(code);
        if (found == values.end()) {
            return false;
        }
        raw = found->second;
        return true;
    }
    // Codes are active unless a test lists them, and activity is independent of whether values
    // holds the code.
    uint8_t GetActivity(int32_t code) const override { return inactive.count(code) != 0 ? 0 : 1; }

    std::map<int32_t, int32_t> values;
    std::set<int32_t> inactive;
    int countryLookups = 0;

private:
    // These empty objects serve only through their addresses: a non-null pointer means found, and
    // it stays valid as long as the fake lives.
    RELayerCountry m_country;
    RELayerTile m_tile;
    RELayerTileData m_data;
    RELayerSegment m_segment;
};

class FakeRoadEditor final : public KXRoadEditor {
public:
    // Appends without clearing the list and returns 0 even when there are no elements, so an empty
    // extension list reaches the caller as a success.
    int32_t GetSegmentAttributes(int32_t set, int32_t time, const CUniqueEdge& /*edge*/,
                                 SegmentAttributeList& list) override {
        attributeSet = set;
        moment = time;
        for (const SegmentAttributeValue& value : elements) {
            list.Append(value);
        }
        return 0;
    }
    std::vector<SegmentAttributeValue> elements;
    int32_t attributeSet = 0;
    int32_t moment = 0;
};

TEST(SegmentAttributeSources, NetworkEntries) {
    FakeNet net;
    net.car = 1;
    struct Case {
        bool bothOnly;
        bool entry5;
    };
    // Blocking 1 sets only the lowest bit, which is the first direction. With bothOnly the entry
    // is therefore left out; without it the entry appears as first true, second false.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.bothOnly);
        // A new object for each case is needed because both use the same edge, and a kept one
        // would answer the second case from its cache.
        SegmentAttributeSources sources;
        sources.netAccess = &net;
        SegmentAttributeMap map;
        EXPECT_FALSE(sources.Collect(Edge(1, 2), CUniqueID(), c.bothOnly, map))
            << "network entries alone";
        EXPECT_EQ(map.count(esacIsBlockedForPKW), c.entry5 ? 1u : 0u);
        if (c.entry5) {
            EXPECT_TRUE(map[esacIsBlockedForPKW].first.AsBool());
            EXPECT_FALSE(map[esacIsBlockedForPKW].second.AsBool());
            EXPECT_EQ(map[esacIsBlockedForPKW].code, esacIsBlockedForPKW);
        }
        // Toll entries are written even when the toll is 0, unlike the blocking entry, which is
        // missing when its condition is not met.
        ASSERT_EQ(map.count(esacHasTollPKW), 1u) << "present with toll 0";
        EXPECT_FALSE(map[esacHasTollLKW].second.AsBool());
        EXPECT_EQ(map[esacHasTollLKW].first.Kind(), avkBool);
    }
}

TEST(SegmentAttributeSources, SameEdgeAnswersFromTheCacheUntilRefresh) {
    FakeNet net;
    SegmentAttributeSources sources;
    sources.netAccess = &net;
    SegmentAttributeMap first;
    sources.Collect(Edge(1, 2), kSegment, true, first);
    net.car = 3;
    SegmentAttributeMap second;
    // The link and bothOnly differ from the first call, yet the cached map is returned: the edge
    // alone decides whether the cache answers.
    sources.Collect(Edge(1, 2), CUniqueID(), false, second);
    EXPECT_EQ(second.count(esacIsBlockedForPKW), 0u) << "the cached map";
    EXPECT_EQ(net.queries, 1);
    sources.refresh = true;
    sources.Collect(Edge(1, 2), kSegment, true, second);
    // Blocking 3 covers both directions, so the entry passes bothOnly, but it can only show up if
    // the network was asked again after car changed.
    EXPECT_EQ(second.count(esacIsBlockedForPKW), 1u);
}

TEST(SegmentAttributeSources, LayerAndExtensionEntries) {
    FakeNet net;
    FakeLayers layers;
    // The same raw number stands under two codes to show that the code decides whether it is split
    // by direction.
    layers.values = {{esacMaxHeightDir, 196610},
                     {esacMaxHeight, 196610},
                     {esacMaxWidth, 300},
                     {attrcode::kExtInfo, 1}};
    layers.inactive = {esacMaxWidth, attrcode::kExtInfo};
    FakeRoadEditor editor;
    editor.elements = {SegmentAttributeValue(esacIsBlockedForPKW, AttributeValue::Bool(false),
                                             AttributeValue::Bool(true))};
    SegmentAttributeSources sources;
    sources.netAccess = &net;
    sources.layerAccess = &layers;
    sources.roadEditor = &editor;
    sources.attributeSet = 4;
    sources.time = 86400;
    // Both directions must be blocked here, since Collect is called with bothOnly; with 1 there
    // would be no network entry for the extension to replace.
    net.car = 3;
    SegmentAttributeMap map;
    EXPECT_TRUE(sources.Collect(Edge(1, 2), CUniqueID(), true, map));

    ASSERT_EQ(map.count(esacMaxHeightDir), 1u);
    // 196610 is 3 * 65536 + 2: the low 16 bits give the first direction, 2, and the high 16 bits
    // the second, 3. Under esacMaxHeight the number stays whole and the second value stays empty.
    EXPECT_EQ(map[esacMaxHeightDir].first.AsInt(), 2);
    EXPECT_EQ(map[esacMaxHeightDir].second.AsInt(), 3);
    EXPECT_EQ(map[esacMaxHeight].first.AsInt(), 196610);
    EXPECT_TRUE(map[esacMaxHeight].second.IsEmpty());
    EXPECT_EQ(map.count(esacMaxWidth), 0u) << "inactive";
    EXPECT_EQ(map.count(attrcode::kExtInfo), 0u) << "inactive, yet it asks the road editor";
    EXPECT_FALSE(map[esacIsBlockedForPKW].first.AsBool()) << "the extension replaces entry 5";
    EXPECT_TRUE(map[esacIsBlockedForPKW].second.AsBool());
    EXPECT_EQ(editor.attributeSet, 4);
    EXPECT_EQ(editor.moment, 86400);

    // The next edge of the same tile reuses the country handle.
    sources.Collect(Edge(2, 3), kSegment, true, map);
    EXPECT_EQ(layers.countryLookups, 1);
    editor.elements.clear();
    // This edge was collected just before, so without a refresh the cache would answer and the
    // cleared list would go unnoticed.
    sources.refresh = true;
    EXPECT_FALSE(sources.Collect(Edge(2, 3), kSegment, true, map))
        << "an empty extension list clears the flag";
}

// Two map views over different sources collect the same edge in turn: each keeps its own.
TEST(SegmentAttributeSources, EachViewKeepsItsOwnCache) {
    // No network is set for either view, so the link is passed ready as kSegment and the entries
    // come from the layers alone.
    FakeLayers heights;
    heights.values = {{esacMaxHeight, 400}};
    FakeLayers weights;
    weights.values = {{esacMaxWeight, 750}};
    SegmentAttributeSources first;
    first.layerAccess = &heights;
    SegmentAttributeSources second;
    second.layerAccess = &weights;
    // The second round shows that a view still returns its own entries after the other one has
    // collected the same edge in between.
    for (int round = 0; round < 2; ++round) {
        SegmentAttributeMap map;
        EXPECT_TRUE(first.Collect(Edge(1, 2), kSegment, true, map));
        EXPECT_EQ(map.count(esacMaxHeight), 1u);
        EXPECT_EQ(map.count(esacMaxWeight), 0u);
        EXPECT_TRUE(second.Collect(Edge(1, 2), kSegment, true, map));
        EXPECT_EQ(map.count(esacMaxWeight), 1u);
        EXPECT_EQ(map.count(esacMaxHeight), 0u);
    }
}

TEST(SegmentAttributeSources, OnlyLowerCaseLv1FilesOfTheFolderOpen) {
    TempTree tree;
    CDataAccessManager_Impl manager(Wide(tree / "none.ini"));
    const std::string maps = tree / "maps";
    const std::string folder = tree / "folder";
    std::filesystem::create_directories(maps);
    std::filesystem::create_directories(folder);
    const mapfixture::BuiltMap built = mapfixture::BuildSampleMap(maps, *manager.GetFileCache());
    // All three files are copies of the same map file, so only the name can explain why a.lv1
    // alone is opened.
    for (const char* name : {"a.lv1", "b.LV1", "c.lv2"}) {
        std::filesystem::copy_file(built.countries[0].lv1, folder + "/" + name);
    }
    std::vector<CDataAccess*> list = OpenMapDataOfFolder(manager, Wide(folder));
    ASSERT_EQ(list.size(), 1u);
    // The opened entries go back to the manager that opened them, and the call also empties the
    // list, leaving no stale pointers behind.
    ReleaseMapDataOfFolder(manager, list);
    EXPECT_TRUE(list.empty());
}

TEST(SegmentAttributeSources, MarcLanguageIds) {
    MARCTransform table;
    // 0x0407 and 0x0409 are the Windows language ids for German and US English. Repeating an id
    // must give the same result, while different languages must not share one.
    const uint16_t german = GetMarcLanguageId(table, 0x0407);
    EXPECT_NE(german, MARCTransform::kUndefinedId);
    EXPECT_EQ(GetMarcLanguageId(table, 0x0407), german) << "the same row again";
    EXPECT_NE(GetMarcLanguageId(table, 0x0409), german);
}

} // namespace
