// The geocoder as an application reaches it: the kernel and the geocoder registered, its
// class created by class id and program id.

#include "apptests/support/AppHost.h"
#include "apptests/support/ClassTable.h"
#include "apptests/support/LanguageIdCalls.h"
#include "interfaces/geocoder/GeocoderInterfaces.h"
#include "interfaces/map/LanguageId.h"
#include "platform/com/ClassInfo.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/ErrorInfo.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using apphost::ClassRow;

// The path is built on the first call and kept in a function-local static, so the reference stays
// valid and registration and the coverage check name the same module.
const std::string& Server() {
    static const std::string path = apphost::BinaryFolder() + "/libfindara.so";
    return path;
}

// Both the class table and the coverage check are handed these rows, so they judge the module by
// one list.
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
          APP_INTERFACE(IConnectionPointContainer), APP_INTERFACE(IProvideClassInfo)}},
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
    // Zeroed first, so the comparison reads a defined value even when the lookup fails, as EXPECT
    // lets the test go on.
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Cartavion5.Geocoder", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Geocoder);
}

TEST_F(GeocoderApp, ItsLanguagesAreTheKernelPresentersEarlyAndLateBound) {
    const auto geocoder = apphost::Create<IUnknown>(CLSID_Geocoder);
    ASSERT_TRUE(geocoder);
    apphost::CheckLanguageIdBothWays(geocoder.Get());

    // LanguageID put late-bound reaches the kernel's one language of geographic names, as a
    // presenter of the host's own reads it; the geocoder's ILanguageID reads it late-bound.
    const auto presenter = apphost::Create<ILanguageID>(CLSID_ExtMapPresenter);
    ASSERT_TRUE(presenter);
    LONG saved = 0;
    ASSERT_EQ(presenter->get_GeoLanguageID(&saved), S_OK);
    // The new language must differ from the current one, or an ignored put would pass unnoticed: a
    // saved 7 gives 8, a saved 9 gives 7.
    const LONG other = saved == 7 ? 8 : 7;
    const auto older = apphost::Query<ILanguageID_5_3_2>(geocoder);
    ASSERT_TRUE(older);
    DISPID id = 0;
    ASSERT_EQ(apphost::DispatchIdOf(older.Get(), u"LanguageID", id), S_OK);
    EXPECT_EQ(apphost::DispatchPut(older.Get(), id, apphost::LongValue(other).Get()), S_OK);
    // Starts at 0, which is never the expected 7 or 8, so a getter that writes nothing cannot look
    // like a match.
    LONG seen = 0;
    EXPECT_EQ(presenter->get_GeoLanguageID(&seen), S_OK);
    EXPECT_EQ(seen, other);
    const auto language = apphost::Query<ILanguageID>(geocoder);
    ASSERT_TRUE(language);
    OwnedVariant read;
    // The put went through the older interface with an id looked up by name; this read goes
    // through ILanguageID with its fixed id, so both must reach the same value.
    EXPECT_EQ(apphost::DispatchGet(language.Get(), dispidGeoLanguageID, read), S_OK);
    EXPECT_EQ(read.Get().vt, VT_I4);
    EXPECT_EQ(read.Get().lVal, other);
    // Other objects see this language too, as the presenter just did, so the saved value is put
    // back.
    EXPECT_EQ(presenter->put_GeoLanguageID(saved), S_OK);

    // The object's IDispatch stays its default interface's.
    const auto dispatch = apphost::Query<IDispatch>(geocoder);
    const auto main = apphost::Query<IGeocoder>(geocoder);
    ASSERT_TRUE(dispatch);
    // The casts only give both pointers a common type and query nothing, so this asks for the very
    // same interface pointer, which is stricter than belonging to one object.
    EXPECT_EQ(static_cast<IUnknown*>(dispatch.Get()), static_cast<IUnknown*>(main.Get()));
    EXPECT_EQ(apphost::DispatchIdOf(dispatch.Get(), u"FindSuggestions", id), S_OK);
    EXPECT_EQ(id, dispidFindSuggestions);
}

} // namespace
