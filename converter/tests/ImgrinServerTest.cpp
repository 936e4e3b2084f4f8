// The graphic converter as other modules meet it: registered into a temporary registry,
// created by class id and program id, and unregistered.

#include "interfaces/converter/ConverterInterfaces.h"

#include "platform/base/SharedObject.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/RegistryText.h"
#include "platform/com/ServerModule.h"
#include "platform/registry/Registry.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// Looks for the library beside the running executable, so the current directory does not matter:
// /out/run gives /out/libimgrin.so.
std::string ServerPath() {
    char self[4096] = {};
    // readlink adds no terminator and returns the length, or -1 on failure, which becomes an empty
    // path here.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/')) + "/libimgrin.so";
}

// With a null name the key's default value is read. A missing value is recorded as a failure
// without ending the test, and the text is returned as it stands.
std::u16string Value(const std::u16string& key, const char16_t* name = nullptr) {
    std::u16string text;
    EXPECT_TRUE(com::ReadRegistryString(HKEY_CLASSES_ROOT, key, name, text)) << "missing value";
    return text;
}

std::vector<std::u16string> Sorted(std::vector<std::u16string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Each test starts with the server registered in its own scratch registry. The objects a test
// creates are held by its local variables, so they are released before TearDown closes COM.
class ImgrinServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("CARTAVION_REGISTRY_DIR", m_registry.Path().c_str(), 1);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_server.Loaded()) << m_server.Error();
        m_register = m_server.Function<PFN_DllRegisterServer>("DllRegisterServer");
        m_unregister = m_server.Function<PFN_DllRegisterServer>("DllUnregisterServer");
        ASSERT_TRUE(m_register && m_unregister);
        ASSERT_EQ(m_register(), S_OK);
    }
    void TearDown() override {
        // Has to come before CoUninitialize, as it needs COM to be initialised still.
        CoFreeUnusedLibraries();
        CoUninitialize();
        ::unsetenv("CARTAVION_REGISTRY_DIR");
    }

    ScratchFolder m_registry{"imgrin-registry"};
    // Built with the fixture, so before SetUp sets the registry variable, and destroyed after
    // TearDown.
    platform::base::SharedObject m_server{ServerPath()};
    PFN_DllRegisterServer m_register = nullptr;
    // Both entry points take no arguments and return an HRESULT, so one pointer type serves for
    // the two.
    PFN_DllRegisterServer m_unregister = nullptr;
};

TEST_F(ImgrinServerTest, RegistersBothClassesWithTheirExtraKeys) {
    struct Names {
        CLSID clsid;
        // extraCurrent has its own column because it need not equal progId: the colour mode's
        // extra key names Cartavion5.PrintColorMode.1, while its progId is
        // Cartavion5.Imgrin.PrintColorMode.1.
        std::u16string description, progId, independent, extraVersioned, extraIndependent,
            extraCurrent;
    };
    const Names classes[] = {
        {CLSID_Converter, u"Cartavion5.Imgrin", u"Cartavion5.Imgrin.1", u"Cartavion5.Imgrin",
         u"Converter.Converter.1", u"Converter.Converter", u"Cartavion5.Imgrin.1"},
        {CLSID_PrintColorMode, u"Cartavion5.PrintColorMode", u"Cartavion5.Imgrin.PrintColorMode.1",
         u"Cartavion5.PrintColorMode", u"Imgrin.PrintColorMode.1", u"Imgrin.PrintColorMode",
         u"Cartavion5.PrintColorMode.1"},
    };
    for (const Names& c : classes) {
        const std::u16string clsid = com::GuidText(c.clsid);
        const std::u16string key = u"CLSID\\" + clsid;
        EXPECT_EQ(Value(key), c.description);
        EXPECT_EQ(Value(key + u"\\ProgID"), c.progId);
        EXPECT_EQ(Value(key + u"\\VersionIndependentProgID"), c.independent);
        EXPECT_EQ(Value(key + u"\\InprocServer32", u"ThreadingModel"), u"Apartment");
        // The registered path is expected with symbolic links resolved, hence the canonical form
        // on the other side.
        EXPECT_EQ(std::filesystem::path(Value(key + u"\\InprocServer32")),
                  std::filesystem::canonical(ServerPath()));
        EXPECT_EQ(Value(c.progId + u"\\CLSID"), clsid);
        EXPECT_EQ(Value(c.independent + u"\\CurVer"), c.progId);
        EXPECT_EQ(Value(c.extraVersioned), c.description);
        EXPECT_EQ(Value(c.extraVersioned + u"\\CLSID"), clsid);
        EXPECT_EQ(Value(c.extraIndependent), c.description);
        EXPECT_EQ(Value(c.extraIndependent + u"\\CurVer"), c.extraCurrent);
        EXPECT_EQ(Value(c.extraIndependent + u"\\CLSID"), clsid);
        CLSID found{};
        // Goes through COM's own lookup rather than reading the keys, so it shows that the extra
        // name really leads to the class.
        EXPECT_EQ(CLSIDFromProgID(c.extraIndependent.c_str(), &found), S_OK);
        EXPECT_EQ(found, c.clsid);
    }
    ASSERT_EQ(m_unregister(), S_OK);
    // Unregistering must remove the program id keys at the root; only the CLSID key itself may
    // remain.
    EXPECT_EQ(Sorted(com::RegistrySubkeys(HKEY_CLASSES_ROOT, u"")),
              std::vector<std::u16string>{u"CLSID"});
}

TEST_F(ImgrinServerTest, CreatesByClassIdAndProgramIdAndSharesTheColourMode) {
    // The name with a version and the one without must both lead to the same class.
    for (const char16_t* progId : {u"Cartavion5.Imgrin", u"Cartavion5.Imgrin.1"}) {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        EXPECT_EQ(clsid, CLSID_Converter);
    }
    ComPtr<IImgrin> converter;
    ASSERT_EQ(CoCreateInstance(CLSID_Converter, nullptr, CLSCTX_INPROC_SERVER, IID_IImgrin,
                               converter.PutVoid()),
              S_OK);
    // Preset to -1, so that reading 0 proves the call wrote the width; a bitmap handle of 0 counts
    // as success with width 0.
    LONG width = -1;
    EXPECT_EQ(converter->GetWidth(0, &width), S_OK);
    EXPECT_EQ(width, 0);

    CLSID modeClass{};
    // One object is created through the program id and the other through the class id, so the
    // sharing below covers both routes.
    ASSERT_EQ(CLSIDFromProgID(u"Cartavion5.PrintColorMode", &modeClass), S_OK);
    ComPtr<IPrintColorMode> first;
    ComPtr<IPrintColorMode> second;
    ASSERT_EQ(CoCreateInstance(modeClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPrintColorMode,
                               first.PutVoid()),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_PrintColorMode, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IPrintColorMode, second.PutVoid()),
              S_OK);
    LONG mode = -1;
    ASSERT_EQ(first->get_PrintColorMode(&mode), S_OK);
    // The starting mode, expected before anything has been set through either object.
    EXPECT_EQ(mode, cmAutomatic);
    EXPECT_EQ(first->put_PrintColorMode(cmBlackWhite), S_OK);
    // Setting the mode it already has is reported as S_FALSE, which still counts as success.
    EXPECT_EQ(first->put_PrintColorMode(cmBlackWhite), S_FALSE);
    // Written through the first object and read through the second: the mode belongs to the
    // server, not to one object.
    EXPECT_EQ(second->get_PrintColorMode(&mode), S_OK);
    EXPECT_EQ(mode, cmBlackWhite);
    EXPECT_EQ(second->put_PrintColorMode(7), S_OK);
    EXPECT_EQ(first->get_PrintColorMode(&mode), S_OK);
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(first->get_PrintColorMode(nullptr), E_INVALIDARG);

    // The same through late binding.
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = cmAutomatic;
    // COM requires the new value of a property put to be passed as a named argument with this
    // identifier.
    DISPID named = DISPID_PROPERTYPUT;
    // One argument, which is also the one named argument.
    DISPPARAMS put{&value, &named, 1, 1};
    EXPECT_EQ(second->Invoke(0x60020000, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr,
                             nullptr),
              S_OK);
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Reading has a dispatch identifier of its own, one above that of the put.
    EXPECT_EQ(first->Invoke(0x60020001, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                            nullptr),
              S_OK);
    // The mode was 7 before the late-bound put, so this shows that Invoke reaches the same shared
    // value as the direct calls.
    EXPECT_EQ(result.lVal, cmAutomatic);
}

} // namespace
