#pragma once
// A registry of the test's own: a scratch folder named by CARTAVION_REGISTRY_DIR for as long
// as the object lives, the previous setting back when it goes. Test programs that ctest runs
// side by side otherwise share the user's registry, and one program's keys (the root folder
// above all) would move another's.

#include "platform/base/Environment.h"
#include "testing/ScratchFolder.h"

#include <optional>
#include <string>

class PrivateRegistry {
public:
    PrivateRegistry() : m_previous(platform::base::ReadEnvironment(kSetting)) {
        platform::base::SetEnvironment(kSetting, m_folder.Path());
    }
    ~PrivateRegistry() {
        if (m_previous) {
            platform::base::SetEnvironment(kSetting, *m_previous);
        } else {
            platform::base::ClearEnvironment(kSetting);
        }
    }
    PrivateRegistry(const PrivateRegistry&) = delete;
    PrivateRegistry& operator=(const PrivateRegistry&) = delete;

    const std::string& Path() const noexcept { return m_folder.Path(); }

private:
    static constexpr const char* kSetting = "CARTAVION_REGISTRY_DIR";
    ScratchFolder m_folder{"registry"};
    std::optional<std::string> m_previous;
};
