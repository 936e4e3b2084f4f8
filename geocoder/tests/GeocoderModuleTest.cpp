// The built module libfindara.so, loaded from a folder of its own as a host loads it: its
// exports, its registration, and a Geocoder created through it that reads "Findara.ini" from
// the module's folder.

#include "platform/base/SharedObject.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ServerModule.h"
#include "testing/GeocoderTestSupport.h"
#include "testing/RecordingLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The module start-up takes the module's own folder when this marker lies in it.
constexpr const char* kMarkerFile = "QOR.Logistics.Cartavion.manifest";

class GeocoderModule : public ::testing::Test {
protected:
    void LoadModule() {
        std::filesystem::copy_file(fixtures::TestProgramFolder() + "libfindara.so",
                                   m_folder.Path() + "/libfindara.so");
        std::ofstream(m_folder.Path() + "/" + kMarkerFile);
        m_module = platform::base::SharedObject(m_folder.Path() + "/libfindara.so");
        ASSERT_TRUE(m_module.Loaded()) << m_module.Error();
        const auto registerServer = m_module.Function<PFN_DllRegisterServer>("DllRegisterServer");
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), S_OK);
    }
    void TearDown() override {
        // The module goes before the kernel stand-ins that its objects used.
        m_module = platform::base::SharedObject();
    }

    geofakes::GeocoderKernel m_kernel; // also the registry of this test
    ScratchFolder m_folder{"geocoder-module-copy"};
    platform::base::SharedObject m_module;
};

TEST_F(GeocoderModule, ExportsOnlyTheFourEntryPoints) {
    LoadModule();
    for (const char* name :
         {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"}) {
        EXPECT_NE(m_module.Symbol(name), nullptr) << name;
    }
    for (const char* name : {"InitModuleGlobals", "LogText", "RegisterGeocoderServer"}) {
        EXPECT_EQ(m_module.Symbol(name), nullptr) << name;
    }
}

TEST_F(GeocoderModule, CreatesTheGeocoderByProgramIdWithTheSettingsOfItsFolder) {
    std::ofstream(m_folder.Path() + "/Findara.ini") << "[SEARCH]\nPATTERN=-4\n";
    LoadModule();
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Cartavion5.Geocoder", &clsid), S_OK);
    ComPtr<IGeocoder> geocoder;
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IGeocoder, geocoder.PutVoid()),
        S_OK);
    // Pattern -4 is the flag word 0xFF: phonetic search on, best match off.
    VARIANT_BOOL state = VARIANT_FALSE;
    EXPECT_EQ(geocoder->GetFlag(afPhoneticSearch, &state), S_OK);
    EXPECT_EQ(state, VARIANT_TRUE);
    EXPECT_EQ(geocoder->GetFlag(afBestmatch, &state), S_OK);
    EXPECT_EQ(state, VARIANT_FALSE);
    EXPECT_TRUE(m_kernel.locator->initialized);
    const auto canUnload = m_module.Function<PFN_DllCanUnloadNow>("DllCanUnloadNow");
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_FALSE);
    geocoder.Reset();
    EXPECT_EQ(canUnload(), S_OK);
    EXPECT_FALSE(m_kernel.locator->initialized);
}

} // namespace
