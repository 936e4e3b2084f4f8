// The geocoder as an application reaches it: the kernel and the geocoder registered, its
// class created by class id and program id.

#include "apptests/support/AppHost.h"
#include "apptests/support/ClassTable.h"
#include "interfaces/geocoder/GeocoderInterfaces.h"
#include "interfaces/map/LanguageId.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/ErrorInfo.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using apphost::ClassRow;

const std::string& Server() {
    static const std::string path = apphost::BinaryFolder() + "/libfindara.so";
    return path;
}

std::vector<ClassRow> GeocoderClasses() {
    return {
        {"Cartavion5.Geocoder",
         CLSID_Geocoder,
         {APP_INTERFACE(IDispatch), APP_INTERFACE(IGeocoder), APP_INTERFACE(IGeocoder_5_6_0_12),
          APP_INTERFACE(IGeocoder_5_6_2_18), APP_INTERFACE(ICountryCode),
          APP_INTERFACE(IAdditionalFlags), APP_INTERFACE(IGeocodingFlags),
          APP_INTERFACE(ILanguageID), APP_INTERFACE(ILanguageID_5_3_2), APP_INTERFACE(_IProfile),
          APP_INTERFACE(IGeocoderAdmin), APP_INTERFACE(ITableGeocoder),
          APP_INTERFACE(IReverseGeocoder), APP_INTERFACE(ISupportErrorInfo),
          APP_INTERFACE(IConnectionPointContainer)}},
    };
}

class GeocoderApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(Server()), S_OK);
    }
};

APP_CLASS_TABLE(GeocoderClassTable, GeocoderApp, GeocoderClasses());

TEST_F(GeocoderApp, TheTableListsEveryRegisteredClass) {
    apphost::CheckTableCoversModule(Server(), GeocoderClasses());
}

TEST_F(GeocoderApp, TheProgramIdLeadsToTheClass) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Cartavion5.Geocoder", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Geocoder);
}

} // namespace
