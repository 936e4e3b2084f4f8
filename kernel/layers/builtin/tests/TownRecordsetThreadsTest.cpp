// A town recordset that a host binds to another town model and keeps after the model that made
// it has gone: its queries read, on the recordset's fetch thread, the data of the model it is
// bound to under that model's own lock.

#include "kernel/layers/builtin/TownModel.h"

#include "kernel/layers/builtin/LocatingEngineRecordset.h"
#include "kernel/layers/builtin/TownRecord.h"
#include "testing/LayerMapFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace builtinlayers;
using namespace layermap;

ComPtr<IGeoConnection> OpenTownModel(const LayerMap& map) {
    ComPtr<ITownModel2> model;
    EXPECT_EQ(CreateComInstance<CTownModel>(nullptr, ITownModel2::kIid, model.PutVoid()), S_OK);
    ComPtr<IGeoConnection> connection;
    EXPECT_EQ(model->QueryInterface(IID_IGeoConnection, connection.PutVoid()), S_OK);
    EXPECT_EQ(map.Open(*connection.Get()), S_OK);
    return connection;
}

HRESULT OpenQuery(IGeoRecordset& rows, const std::u16string& query) {
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(query.c_str());
    VARIANT none;
    VariantInit(&none);
    const HRESULT hr = rows.Open(source, none, -1, -1, -1);
    VariantClear(&source);
    return hr;
}

// The address search as the kernel module installs it on load: the town layer's predicates need
// its engine.
class AddressSearchInstalled {
public:
    AddressSearchInstalled() { InstallAddressSearch(true); }
    ~AddressSearchInstalled() { InstallAddressSearch(false); }
    AddressSearchInstalled(const AddressSearchInstalled&) = delete;
    AddressSearchInstalled& operator=(const AddressSearchInstalled&) = delete;
};

TEST(TownRecordsetThreads, ARecordsetBoundToAnotherModelOutlivesTheModelThatMadeIt) {
    const AddressSearchInstalled installed;
    LayerMap map;
    ComPtr<IGeoRecordset> rows;
    {
        const ComPtr<IGeoConnection> maker = OpenTownModel(map);
        ASSERT_EQ(maker->Execute(nullptr, nullptr, -1, rows.ReleaseAndGetAddressOf()), S_OK);
    }
    const ComPtr<IGeoConnection> other = OpenTownModel(map);
    VARIANT connection;
    VariantInit(&connection);
    connection.vt = VT_DISPATCH;
    connection.pdispVal = other.Get();
    ASSERT_EQ(rows->put_ActiveConnection(connection), S_OK);
    // Towns of a rectangle, then the nearest town of a point.
    const POINT a = map.nodes[0];
    const POINT c = map.nodes[2];
    ASSERT_EQ(OpenQuery(*rows.Get(), LayerMap::Around({a, c})), S_OK);
    EXPECT_EQ(Rows<TownRecord>(*rows.Get()).size(), 1U);
    ASSERT_EQ(rows->Close(), S_OK);
    ASSERT_EQ(OpenQuery(*rows.Get(), u"SELECT * WHERE POINT IS (" + Decimal(a.x) + u"," +
                                         Decimal(a.y) + u") RADIUS IS 1 NUMELEMENTS IN (1, 1)"),
              S_OK);
    EXPECT_EQ(Rows<TownRecord>(*rows.Get()).size(), 1U);
}

} // namespace
