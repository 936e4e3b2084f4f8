#pragma once
// Serves a creator under a class id for in-process creation while the object lives, so that a
// test creates its stand-in by the class id as the code under test does. Test threads only.

#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"

namespace mapfakes {

class ClassRegistration {
public:
    ClassRegistration(const CLSID& clsid, CreateInstanceFn create) {
        auto factory = MakeComObject<ClassFactory>(create);
        CoRegisterClassObject(clsid, factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &m_cookie);
    }
    ~ClassRegistration() { CoRevokeClassObject(m_cookie); }
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

private:
    DWORD m_cookie = 0;
};

} // namespace mapfakes
