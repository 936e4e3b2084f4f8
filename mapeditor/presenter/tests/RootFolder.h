#pragma once
// The module's root folder for one test: a scratch folder named by the registry key that the
// module start-up reads; the start-up runs again when it is made and when it goes. The key is
// written into a registry of the test's own, so test programs running side by side never see
// each other's root folder.

#include "common/module/ModuleGlobals.h"
#include "platform/com/RegistryText.h"
#include "platform/com/TextConvert.h"
#include "testing/ModuleStartup.h"
#include "testing/PrivateRegistry.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace storetest {

class RootFolder {
public:
    RootFolder() {
        com::WriteRegistryString(HKEY_LOCAL_MACHINE, kKey, nullptr,
                                 com::ToUtf16(m_folder.Path()).c_str());
        Restart();
    }
    ~RootFolder() {
        com::DeleteRegistryTree(HKEY_LOCAL_MACHINE, kKey);
        m_registry.reset();
        Restart();
    }
    RootFolder(const RootFolder&) = delete;
    RootFolder& operator=(const RootFolder&) = delete;
    const std::string& Path() const { return m_folder.Path(); }

private:
    static void Restart() {
        const std::string self = ::testing::internal::GetArgvs()[0];
        modulestartup::StartFrom(ExtPath(com::ToUtf16(self).c_str()),
                                 ExtPath(com::ToUtf16(self).c_str()));
    }
    static constexpr const char16_t* kKey =
        u"SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000\\RootDirectory";
    // Reset before the last start-up, so that it reads the registry the test found.
    std::optional<PrivateRegistry> m_registry{std::in_place};
    ScratchFolder m_folder{"meroot"};
};

} // namespace storetest
