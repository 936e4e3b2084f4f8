#include "routing/lister/corridor/CorridorScanCall.h"

#include "common/variant/VariantArray.h"
#include "platform/com/ComObject.h"

#include "routing/lister/corridor/CorridorObject.h"
#include "testing/ErrorInfoReader.h"
#include "testing/doubles/CorridorDoubles.h"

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

// A host's corridor object without connection points: its scan finds one object at the
// first scan point.
class PlainCorridor final : public ComObject<PlainCorridor, ICorridorObject> {
public:
    HRESULT InsertLayerCommando(ILayerCommando*) override { return E_NOTIMPL; }
    HRESULT RemoveLayerCommando(ILayerCommando*) override { return E_NOTIMPL; }
    HRESULT Scan(VARIANT points, VARIANT* found) override {
        const VariantArray scan(points);
        VariantInit(found);
        VariantArray outer(*found, scan.Columns(), 1, -1, 0);
        VARIANT objects;
        VariantInit(&objects);
        {
            VariantArray cells(objects, 1, 1, 6, 1);
            for (int32_t column = 1; column <= 6; ++column) {
                VARIANT cell;
                VariantInit(&cell);
                if (column == 2) {
                    cell.vt = VT_BSTR;
                    cell.bstrVal = SysAllocString(u"A, inn");
                } else {
                    cell.vt = VT_I4;
                    cell.lVal = 0;
                }
                cells.SetAt(cell, 1, column);
                VariantClear(&cell);
            }
        }
        outer.SetAt(objects, 1);
        VariantClear(&objects);
        return S_OK;
    }
    HRESULT put_SearchMode(ECorridorSearchMode) override { return S_OK; }
    HRESULT get_SearchMode(ECorridorSearchMode* value) override {
        *value = ecsmAllObjects;
        return S_OK;
    }
    HRESULT put_MaxDistance(LONG) override { return S_OK; }
    HRESULT get_MaxDistance(LONG* value) override {
        *value = 500;
        return S_OK;
    }
};

TEST_F(CorridorScanCallTest, ObjectWithoutProgressPointIsScannedAndTheFailedAdviceNamed) {
    const ComPtr<PlainCorridor> plain = MakeComObject<PlainCorridor>();
    const ComPtr<corridortest::ProgressSink> sink = MakeComObject<corridortest::ProgressSink>();
    CorridorScanRequest request;
    request.object = plain.Get();
    request.progressSink = static_cast<IProgressCtrl*>(sink.Get());
    fixtures::TakeThreadError();
    ASSERT_EQ(SearchForCorridorObjects(request, entries, nullptr, nullptr, records), S_OK);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].Entry, 0);
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    EXPECT_EQ(error.description, u"IRouteLister.: Interface IProgressCtrl couldn't be advised at "
                                 u"Corridorobject . Errorcode: -2147467262");
    EXPECT_TRUE(error.iid == IID_IRouteLister);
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
