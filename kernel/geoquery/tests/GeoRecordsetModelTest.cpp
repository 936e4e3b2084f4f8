// A recordset behind a real layer model: the model opened on the sample map hands itself to the
// recordset as connection, and the recordset reads the model's files and total rectangle.

#include "kernel/geoquery/tests/FakeLayer.h"

#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/layers/GeoConnection.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace geoquery {
namespace {

using namespace testfakes;

class SampleModel final
    : public layers::GeoConnectionObject<SampleModel, layers::CLayerGeoConnection> {
public:
    FakeRecordset* lastRecordset = nullptr; // owned by the client of Execute

protected:
    HRESULT CreateRecordset(IGeoRecordset** out) noexcept override {
        lastRecordset = new FakeRecordset(Layer());
        return lastRecordset->QueryInterface(IID_IGeoRecordset, reinterpret_cast<void**>(out));
    }
};

TEST(GeoRecordsetModel, TheRecordsetSearchesTheFilesAndExtentOfItsModel) {
    ScratchFolder scratch("geoqmodel");
    const std::string maps = scratch.File("sample");
    std::filesystem::create_directories(maps);
    {
        FileCache cache(WideString::FromUtf8((maps + "/KxCacheSettings.ini").c_str()));
        mapfixture::BuildSampleMap(maps, cache);
    }
    ComPtr<SampleModel> model = MakeComObject<SampleModel>();
    ASSERT_EQ(model->FinalConstruct(), S_OK);
    const ExtBSTR folder((maps + "/").c_str());
    ASSERT_EQ(model->Open(folder.Get(), nullptr, nullptr, 0), S_OK);
    ASSERT_FALSE(model->DataAccesses().empty());

    const ExtBSTR query(u"SELECT * WHERE CATEGORY IN (0, 255)");
    ComPtr<IGeoRecordset> rows;
    ASSERT_EQ(model->Execute(query.Get(), nullptr, 0, rows.ReleaseAndGetAddressOf()), S_OK);
    FakeRecordset* recordset = model->lastRecordset;
    ASSERT_NE(recordset, nullptr);

    const std::vector<CDataAccess*>* files = recordset->GetLayerData();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(*files, model->DataAccesses());
    GeoRect extent;
    recordset->GetExtent(extent);
    EXPECT_EQ(extent, model->TotalRect());
    // A category condition alone searches the whole extent of the model.
    const GeoRect& total = model->TotalRect();
    ASSERT_EQ(recordset->lastRangePoints.size(), 2U);
    EXPECT_EQ(recordset->lastRangePoints[0].x, total.left);
    EXPECT_EQ(recordset->lastRangePoints[0].y, total.top);
    EXPECT_EQ(recordset->lastRangePoints[1].x, total.right);
    EXPECT_EQ(recordset->lastRangePoints[1].y, total.bottom);
    VARIANT_BOOL eof = VARIANT_TRUE;
    EXPECT_EQ(rows->get_EOF(&eof), S_OK);
    EXPECT_EQ(eof, VARIANT_FALSE);

    // Bound to a connection that is not a layer model, it has neither.
    ComPtr<FakeConnection> other = MakeComObject<FakeConnection>();
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_DISPATCH;
    value.pdispVal = other.Get();
    ASSERT_EQ(rows->put_ActiveConnection(value), S_OK);
    EXPECT_EQ(recordset->GetLayerData(), nullptr);
    rows = nullptr;
    model->Close();
}

} // namespace
} // namespace geoquery
