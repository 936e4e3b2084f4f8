// The built module libfindara.so, loaded from a folder of its own as a host loads it: its
// exports, its registration, a Geocoder created through it that reads "Findara.ini" from the
// module's folder, and the class information a host looks the class up in.

#include "platform/base/SharedObject.h"
#include "platform/com/ClassInfo.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ServerModule.h"
#include "testing/GeocoderTestSupport.h"
#include "testing/doubles/RecordingLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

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

// What a host finds when it looks the class up through its type information: the class with
// IGeocoder its default, three source interfaces with ISuggestionEvents the default, of which
// IGeocodeTableProgressEvent has no connection point; each dual interface's GetTypeInfo gives
// that interface by its name.
TEST_F(GeocoderModule, TheClassInformationListsThreeSourcesAndNamesEachDualInterface) {
    LoadModule();
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Cartavion5.Geocoder", &clsid), S_OK);
    ComPtr<IGeocoder> geocoder;
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IGeocoder, geocoder.PutVoid()),
        S_OK);
    ComPtr<IProvideClassInfo> provider;
    ASSERT_EQ(geocoder->QueryInterface(IID_IProvideClassInfo, provider.PutVoid()), S_OK);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(provider->GetClassInfo(info.ReleaseAndGetAddressOf()), S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->guid, CLSID_Geocoder);
    EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
    EXPECT_EQ(attributes->wMajorVerNum, 5);
    const UINT count = attributes->cImplTypes;
    info->ReleaseTypeAttr(attributes);

    std::vector<IID> incoming;
    std::vector<IID> sources;
    IID defaultIncoming{};
    IID defaultSource{};
    for (UINT i = 0; i < count; ++i) {
        INT flags = 0;
        HREFTYPE reference = 0;
        ComPtr<ITypeInfo> part;
        ASSERT_EQ(info->GetImplTypeFlags(i, &flags), S_OK);
        ASSERT_EQ(info->GetRefTypeOfImplType(i, &reference), S_OK);
        ASSERT_EQ(info->GetRefTypeInfo(reference, part.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(part->GetTypeAttr(&attributes), S_OK);
        const IID iid = attributes->guid;
        part->ReleaseTypeAttr(attributes);
        ((flags & IMPLTYPEFLAG_FSOURCE) != 0 ? sources : incoming).push_back(iid);
        if ((flags & IMPLTYPEFLAG_FDEFAULT) != 0) {
            ((flags & IMPLTYPEFLAG_FSOURCE) != 0 ? defaultSource : defaultIncoming) = iid;
        }
    }
    EXPECT_EQ(incoming.size(), kGeocoderIncomingInterfaces.size());
    EXPECT_EQ(defaultIncoming, IID_IGeocoder);
    EXPECT_EQ(defaultSource, IID_ISuggestionEvents);
    ASSERT_EQ(sources.size(), 3U);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(geocoder->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()), S_OK);
    for (size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(sources[i], *kGeocoderSourceInterfaces[i]);
        ComPtr<IConnectionPoint> point;
        EXPECT_EQ(container->FindConnectionPoint(sources[i], point.ReleaseAndGetAddressOf()),
                  sources[i] == IID_IGeocodeTableProgressEvent ? CONNECT_E_NOCONNECTION : S_OK);
    }

    // The count of one is kept: GetTypeInfo gives the interface under its name.
    const struct {
        const IID& iid;
        const char16_t* name;
    } duals[] = {{IID_IGeocoder, u"IGeocoder"},
                 {IID_ILanguageID, u"ILanguageID"},
                 {IID_ITableGeocoder, u"ITableGeocoder"}};
    for (const auto& dual : duals) {
        ComPtr<IDispatch> dispatch;
        ASSERT_EQ(geocoder->QueryInterface(dual.iid, dispatch.PutVoid()), S_OK);
        UINT infos = 0;
        EXPECT_EQ(dispatch->GetTypeInfoCount(&infos), S_OK);
        EXPECT_EQ(infos, 1U);
        ComPtr<ITypeInfo> type;
        ASSERT_EQ(dispatch->GetTypeInfo(0, 0, type.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(type->GetTypeAttr(&attributes), S_OK);
        EXPECT_EQ(attributes->guid, dual.iid);
        EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
        type->ReleaseTypeAttr(attributes);
        BSTR name = nullptr;
        ASSERT_EQ(type->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
        EXPECT_EQ(geocodertest::Text(name), dual.name);
        SysFreeString(name);
    }
}

} // namespace
