/*
 * Runs the layer engines over a search source that answers prepared hits and keeps the nearest and
 * form requests it was sent. A test fills the hits, builds an engine on the source and drains it
 * through Reset and FetchNext until no record is left. The handles that come out show ordering and
 * filtering, and the recorded requests show what the engine asked for. The grid conversion is
 * checked directly, without an engine.
 */
#include "kernel/layers/builtin/LayerEngines.h"

#include "kernel/geoquery/GeoQueryLexer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace builtinlayers;

// A geometric search that answers prepared hits and records the requests it was sent.
class RecordingSearch final : public SearchSource {
public:
    struct Hit {
        int64_t handle;
        double distance;
        int32_t type = 0;
        int8_t category = 0;
        bool readable = true;
    };
    std::vector<Hit> hits;
    std::vector<NearestRequest> nearest;
    std::vector<FormRequest> forms;

    std::vector<double> Nearest(const NearestRequest& request) override {
        nearest.push_back(request);
        std::vector<double> distances;
        for (const Hit& hit : hits) {
            distances.push_back(hit.distance);
        }
        return distances;
    }
    size_t Form(const FormRequest& request) override {
        forms.push_back(request);
        return hits.size();
    }
    // The index is the hit's position in the last answer, and at() throws if an engine runs past
    // it. An unreadable hit is still counted by Nearest and Form, so engines must skip it and go
    // on.
    bool ReadHit(size_t index, layers::GeoRecordBase& record) override {
        const Hit& hit = hits.at(index);
        if (!hit.readable) {
            return false;
        }
        if (auto* town = dynamic_cast<TownRecord*>(&record)) {
            town->m_handle = hit.handle;
            town->m_category = hit.category;
        } else if (auto* street = dynamic_cast<StreetRecord*>(&record)) {
            street->m_handle = hit.handle;
            street->m_type = hit.type;
        }
        return true;
    }
    double MapGridScale() const override { return 2.0; }
};

template <class Record, class Engine> std::vector<int64_t> Drain(Engine& engine) {
    std::vector<int64_t> handles;
    engine.Reset();
    Record record;
    while (engine.FetchNext(record)) {
        handles.push_back(record.GetID());
    }
    return handles;
}

TEST(LayerEngines, NearestKeysRoundHalvesUpAndKeepTheSearchOrderOnTies) {
    EXPECT_EQ(DistanceKey(2.5), 3);
    EXPECT_EQ(DistanceKey(2.49), 2);

    RecordingSearch search;
    search.hits = {{1, 7.0}, {2, 2.5}, {3, 2.6}, {4, 1.0, 0, 0, false}, {5, 2.49}, {6, 3.4}};
    std::mutex lock;
    // The count of -3 is expected to reach the search as 3, and the engine does not cut the five
    // readable hits to that number. Handle 4 has the smallest key, 1, but cannot be read, so
    // handle 5 comes first.
    TownNearestEngine engine(search, &lock, POINT{10, 20}, 0, 255, 1, -3, 0, GeoRect{});
    // Keys: 7, 3, 3, (unreadable), 2, 3: the three 3s in the order the search gave them.
    EXPECT_EQ((Drain<TownRecord>(engine)), (std::vector<int64_t>{5, 2, 3, 6, 1}));
    ASSERT_EQ(search.nearest.size(), 1U);
    EXPECT_EQ(search.nearest[0].maxCount, 3);
    EXPECT_TRUE(search.nearest[0].keepTies);
    EXPECT_TRUE(search.nearest[0].layerSwitch);
    // The point in whole grid units, halves up: (10 + 20015087) / 2 = 10007548.5 and
    // (20 + 20015087) / 2 = 10007553.5.
    EXPECT_DOUBLE_EQ(search.nearest[0].x, 10007549.0);
    EXPECT_DOUBLE_EQ(search.nearest[0].y, 10007554.0);

    // Reset rewinds without searching again; Matches compares handles.
    EXPECT_EQ((Drain<TownRecord>(engine)).size(), 5U);
    EXPECT_EQ(search.nearest.size(), 1U);
    TownRecord probe;
    probe.m_handle = 6;
    EXPECT_TRUE(engine.Matches(probe));
    // Handle 4 was among the hits but was never readable, so it is no member of the result.
    probe.m_handle = 4;
    EXPECT_FALSE(engine.Matches(probe));
}

TEST(LayerEngines, RectangleOverAnEmptyAreaHasNothing) {
    RecordingSearch search;
    TownRangeEngine engine(search, nullptr, {{0, 100}, {100, 0}}, geoquery::tokRECTANGLE, 0, 255,
                           false, 0);
    engine.Reset();
    TownRecord record;
    // The preset handle shows that a failed FetchNext leaves the caller's record as it was.
    record.m_handle = 77;
    EXPECT_FALSE(engine.FetchNext(record));
    EXPECT_EQ(record.m_handle, 77);
    ASSERT_EQ(search.forms.size(), 1U);
    EXPECT_EQ(search.forms[0].form, 1);
}

TEST(LayerEngines, StreetRangeEngineNeverDeliversTypes7And11) {
    RecordingSearch search;
    search.hits = {{1, -1, 6}, {2, -1, 7}, {3, -1, 11}, {4, -1, 12}, {5, -1, 0, 0, false}};
    StreetRangeEngine engine(search, nullptr, {{0, 0}, {5, 5}, {9, 0}}, geoquery::tokPOLYGON, 0,
                             255, false, 0);
    EXPECT_EQ((Drain<StreetRecord>(engine)), (std::vector<int64_t>{1, 4}));
    ASSERT_EQ(search.forms.size(), 1U);
    EXPECT_EQ(search.forms[0].form, 3);
    EXPECT_EQ(search.forms[0].polygon.size(), 3U);
    EXPECT_FALSE(search.forms[0].layerSwitch);
}

TEST(LayerEngines, CategoryFilterPassesItsBoundsOnly) {
    RecordingSearch search;
    for (int8_t category = 1; category <= 7; ++category) {
        search.hits.push_back({category, -1, 0, category});
    }
    // The magnitude of -3 lies within 3 to 5, so a filter that dropped the sign would let handle
    // -1 through.
    search.hits.push_back({-1, -1, 0, -3});
    auto inner =
        std::make_unique<TownRangeEngine>(search, nullptr, geoquery::PointList{{0, 0}, {9, 9}},
                                          geoquery::tokRECTANGLE, 0, 255, false, 0);
    // The filter takes over the inner engine, and both bounds are inclusive.
    TownCategoryFilter filter(3, 5, std::move(inner));
    EXPECT_EQ((Drain<TownRecord>(filter)), (std::vector<int64_t>{3, 4, 5}));
}

TEST(LayerEngines, GridConversionWrapsFarWest) {
    // The offset is added before the division, and the half of 10007543.5 is kept: rounding is not
    // part of the conversion.
    EXPECT_DOUBLE_EQ(MapToGridX(0, 2), 20015087.0 / 2);
    // West of the edge, -20015088 + 20015087 gives -1, and x wraps by 40030174 to 40030173. The
    // same value in y stays -1.
    EXPECT_DOUBLE_EQ(MapToGridX(-20015088, 1), 40030173.0);
    EXPECT_DOUBLE_EQ(MapToGridY(-20015088, 1), -1.0);
}

} // namespace
