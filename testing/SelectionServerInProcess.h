#pragma once
// The selection server's classes served in process for a test, registered while the object
// lives, so that CreateNotificationManager and the handle sets work without the server's
// shared object. The test program links the `selection` library.

#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "selection/SelectionClasses.h"

#include <stdexcept>
#include <vector>

namespace testing_fakes {

class SelectionServerInProcess {
public:
    SelectionServerInProcess() {
        for (const ClassEntry& entry : selection::SelectionClasses()) {
            auto factory = MakeComObject<ClassFactory>(entry.create);
            DWORD cookie = 0;
            if (FAILED(CoRegisterClassObject(*entry.clsid, factory->GetUnknown(),
                                             CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
                Revoke();
                throw std::runtime_error("a selection class cannot be registered");
            }
            m_cookies.push_back(cookie);
        }
    }
    ~SelectionServerInProcess() { Revoke(); }
    SelectionServerInProcess(const SelectionServerInProcess&) = delete;
    SelectionServerInProcess& operator=(const SelectionServerInProcess&) = delete;

private:
    void Revoke() noexcept {
        for (const DWORD cookie : m_cookies) {
            CoRevokeClassObject(cookie);
        }
        m_cookies.clear();
    }

    std::vector<DWORD> m_cookies;
};

} // namespace testing_fakes
