#include "routing/lister/corridor/CorridorScanCall.h"

#include "routing/lister/corridor/CorridorObject.h"
#include "testing/CorridorDoubles.h"

#include <gtest/gtest.h>

#include <vector>

namespace rtg {
namespace {

class CorridorScanCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        corridortest::LatitudeTransform::latitude = 5000000;
        object = MakeComObject<CCorridorObject>();
        layer = MakeComObject<corridortest::CorridorLayer>();
        object->InsertLayerCommando(layer.Get());
        object->put_MaxDistance(500);
        object->put_SearchMode(ecsmAllObjects);
        // Entry 1 is no scan point: the scan rows are entries 0, 2 and 3.
        entries = {{0, 0, 0, 5, 0}, {50, 0, 50, 20, 0}, {100, 0, 100, 5, 0}, {200, 0, 200, 5, 0}};
    }

    corridortest::TransformRegistration transform;
    ComPtr<CCorridorObject> object;
    ComPtr<corridortest::CorridorLayer> layer;
    std::vector<CorridorRouteEntry> entries;
    std::vector<RouteCorridorObject> records;
};

TEST_F(CorridorScanCallTest, RouteWithoutCorridorObjectFindsNothing) {
    EXPECT_EQ(SearchForCorridorObjects({}, entries, nullptr, nullptr, records), S_OK);
    EXPECT_TRUE(records.empty());
}

TEST_F(CorridorScanCallTest, AllObjectsAreStoredUnderTheirScanPoint) {
    layer->perRectangle = {{{1, 10, u"Inn", 0, 5, u"x"}}, {}, {{2, 20, u"Depot", 200, 5, u"y"}}};
    const ComPtr<corridortest::ProgressSink> sink = MakeComObject<corridortest::ProgressSink>();
    CorridorScanRequest request;
    request.object = object.Get();
    request.evaluation = eevVariant1;
    request.language = 0x0407;
    request.progressSink = static_cast<IProgressCtrl*>(sink.Get());
    ASSERT_EQ(SearchForCorridorObjects(request, entries, nullptr, nullptr, records), S_OK);
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].Entry, 0);
    EXPECT_EQ(records[1].Entry, 2);
    EXPECT_EQ(records[1].Text, u"Hotel layer, Depot");
    EXPECT_EQ(records[1].Info, u"y");
    EXPECT_EQ(layer->lastLanguage, 0x0407);
    // The three scan points went to the layer, and the lister's sink heard the scan.
    EXPECT_EQ(layer->rectangles.size(), 12U);
    ASSERT_FALSE(sink->values.empty());
    EXPECT_EQ(sink->values.back(), -1);

    // The sink is disconnected afterwards.
    sink->values.clear();
    records.clear();
    request.progressSink = nullptr;
    ASSERT_EQ(SearchForCorridorObjects(request, entries, nullptr, nullptr, records), S_OK);
    EXPECT_TRUE(sink->values.empty());
}

TEST_F(CorridorScanCallTest, FailedScanStoresNothing) {
    layer->perRectangle = {{{1, 10, u"Inn", 0, 5, u""}}};
    entries = {{0, 0, 0, 5, 0}};
    CorridorScanRequest request;
    request.object = object.Get();
    EXPECT_EQ(SearchForCorridorObjects(request, entries, nullptr, nullptr, records), E_FAIL);
    EXPECT_TRUE(records.empty());
}

} // namespace
} // namespace rtg
