// The routing module as an application reaches it: the kernel and the routing module
// registered, every class the routing module registers created by class id, and the
// component boundary's rules over its route lister and stations.

#include "apptests/routing/RoutingClasses.h"
#include "apptests/support/AppHost.h"
#include "apptests/support/ClassTable.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/StationObjectInterfaces.h"

#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const std::string& Server() {
    static const std::string path = apphost::BinaryFolder() + "/libpathrel.so";
    return path;
}

class RoutingApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(Server()), S_OK);
    }
};

APP_CLASS_TABLE(RoutingClassTable, RoutingApp, routingtable::RoutingClasses());

TEST_F(RoutingApp, TheTableListsEveryRegisteredClass) {
    apphost::CheckTableCoversModule(Server(), routingtable::RoutingClasses());
}

TEST_F(RoutingApp, StationsRefuseNullOutPointersAndPositionsOutsideTheirList) {
    const auto stations = apphost::Create<IStations>(CLSID_Stations);
    ASSERT_TRUE(stations);
    const apphost::OwnedBstr name("Station");
    ASSERT_EQ(stations->Add(100, 200, name.Get()), S_OK);
    LONG count = 0;
    ASSERT_EQ(stations->get_Count(&count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(stations->get_Count(nullptr), E_POINTER);
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = 7;
    ComPtr<IStation> station;
    apphost::ClearErrorInfo();
    EXPECT_TRUE(FAILED(stations->get_Item(index, station.ReleaseAndGetAddressOf())));
    EXPECT_FALSE(station);
    index.lVal = 0;
    const HRESULT first = stations->get_Item(index, station.ReleaseAndGetAddressOf());
    if (FAILED(first)) {
        index.lVal = 1; // a collection counted from 1
        ASSERT_EQ(stations->get_Item(index, station.ReleaseAndGetAddressOf()), S_OK);
    }
    ASSERT_TRUE(station);
    LONG x = 0;
    EXPECT_EQ(station->get_XCoord(&x), S_OK);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(station->get_XCoord(nullptr), E_POINTER);
    EXPECT_EQ(stations->MakeVariant(nullptr), E_POINTER);
}

// A host that only speaks dispatch reaches the route lister's geo connection by name: the
// members it names answer, and the result-limit members, which the lister lacks, are not named.
TEST_F(RoutingApp, TheRouteListersNamedMembersAnswerLateBoundCalls) {
    const auto lister = apphost::Create<IDispatch>(CLSID_RouteLister);
    ASSERT_TRUE(lister);
    const auto id = [&](const char16_t* name) {
        DISPID found = DISPID_UNKNOWN;
        auto* text = const_cast<LPOLESTR>(name);
        return lister->GetIDsOfNames(GUID_NULL, &text, 1, 0, &found) == S_OK ? found
                                                                             : DISPID_UNKNOWN;
    };
    EXPECT_EQ(id(u"ResultLimit"), DISPID_UNKNOWN);
    const DISPID state = id(u"State");
    ASSERT_NE(state, DISPID_UNKNOWN);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(
        lister->Invoke(state, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 0) << "closed until the lister has a path";
    VariantClear(&value);
}

} // namespace
