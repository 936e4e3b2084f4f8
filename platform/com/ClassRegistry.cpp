#include "platform/com/ClassRegistry.h"

#include "platform/base/SharedObject.h"
#include "platform/base/Utf.h"
#include "platform/com/BuiltinClasses.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComponentCategories.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/GlobalInterfaceTable.h"
#include "platform/com/Memory.h"
#include "platform/com/RegistryText.h"
#include "platform/com/ServerModule.h"
#include "platform/com/TextConvert.h"
#include "platform/registry/Registry.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

// Defined here rather than in a file of its own: the platform library's module object.
ComModule& PlatformModule() noexcept {
    return ThisModule();
}

namespace com {
namespace {

struct ProcessClass {
    DWORD cookie;
    CLSID clsid;
    ComPtr<IUnknown> factory;
};

class ProcessClasses {
public:
    HRESULT Add(REFCLSID clsid, IUnknown* factory, DWORD& cookie) {
        std::lock_guard guard(m_mutex);
        cookie = m_nextCookie++;
        m_classes.push_back(ProcessClass{cookie, clsid, ComPtr<IUnknown>(factory)});
        return S_OK;
    }

    bool Remove(DWORD cookie) {
        ComPtr<IUnknown> released; // released after the lock is given up
        std::lock_guard guard(m_mutex);
        for (auto it = m_classes.begin(); it != m_classes.end(); ++it) {
            if (it->cookie == cookie) {
                released = std::move(it->factory);
                m_classes.erase(it);
                return true;
            }
        }
        return false;
    }

    ComPtr<IUnknown> Find(REFCLSID clsid) {
        std::lock_guard guard(m_mutex);
        // The most recent registration of a class wins.
        for (auto it = m_classes.rbegin(); it != m_classes.rend(); ++it) {
            if (it->clsid == clsid) {
                return it->factory;
            }
        }
        return nullptr;
    }

private:
    std::mutex m_mutex;
    std::vector<ProcessClass> m_classes; // guarded by m_mutex
    DWORD m_nextCookie = 1;              // guarded by m_mutex
};

ProcessClasses& TheProcessClasses() {
    static ProcessClasses classes;
    return classes;
}

// A class that cannot be created for want of a file (its module, the registry's files): the
// thread's error info names the class and the file, so that the failure says what failed.
HRESULT ClassFailure(HRESULT code, REFCLSID clsid, const std::string& why) noexcept {
    try {
        const std::u16string text = u"the class " + GuidText(clsid) + u" cannot be created: " +
                                    platform::base::Utf8ToUtf16(why);
        return ReportErrorInfo(code, GUID_NULL, u"CoCreateInstance", text.c_str());
    } catch (...) {
        return code;
    }
}

// Whether a registry code says that the registry's files could not be read.
bool RegistryUnreadable(LONG code) {
    return code == ERROR_CANTREAD || code == ERROR_CANTOPEN || code == ERROR_REGISTRY_CORRUPT;
}

// The modules loaded for classes of the registry, by path. The lock is re-entrant: a module's
// DllGetClassObject may itself create objects.
class LoadedModules {
public:
    HRESULT GetClassObject(const std::string& path, REFCLSID clsid, REFIID riid, void** ppv) {
        std::lock_guard guard(m_mutex);
        auto it = m_modules.find(path);
        if (it == m_modules.end()) {
            platform::base::SharedObject module(path);
            if (!module.Loaded()) {
                return ClassFailure(CO_E_DLLNOTFOUND, clsid, module.Error());
            }
            it = m_modules.emplace(path, std::move(module)).first;
        }
        const auto getClassObject = it->second.Function<PFN_DllGetClassObject>("DllGetClassObject");
        if (getClassObject == nullptr) {
            return CO_E_ERRORINDLL;
        }
        return getClassObject(clsid, riid, ppv);
    }

    void FreeUnused() {
        std::lock_guard guard(m_mutex);
        for (auto it = m_modules.begin(); it != m_modules.end();) {
            const auto canUnload = it->second.Function<PFN_DllCanUnloadNow>("DllCanUnloadNow");
            if (canUnload != nullptr && canUnload() == S_OK) {
                it = m_modules.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    std::recursive_mutex m_mutex;
    std::map<std::string, platform::base::SharedObject> m_modules; // guarded by m_mutex
};

// Never destroyed: threads of the loaded modules (a command queue that frees unused
// libraries, a worker that creates objects) may still run while the process ends, and a table
// destroyed under them would be read after it is freed, or unload code that is still running.
// The modules stay loaded until the process is gone.
LoadedModules& TheLoadedModules() {
    static LoadedModules& modules = *new LoadedModules; // NOLINT(cppcoreguidelines-owning-memory)
    return modules;
}

HRESULT BuiltinClassObject(REFCLSID clsid, REFIID riid, void** ppv, bool& found) {
    CreateInstanceFn create = nullptr;
    if (clsid == CLSID_StdGlobalInterfaceTable) {
        create = &CreateGlobalInterfaceTable;
    } else if (clsid == CLSID_StdComponentCategoriesMgr) {
        create = &CreateCategoryManager;
    } else {
        create = FindDatabaseClass(clsid);
    }
    found = create != nullptr;
    if (!found) {
        return REGDB_E_CLASSNOTREG;
    }
    try {
        return MakeComObject<ClassFactory>(create)->QueryInterface(riid, ppv);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

bool ValidProgId(LPCOLESTR progId) {
    if (progId == nullptr || *progId == 0) {
        return false;
    }
    // A program id names one key directly below the classes root.
    for (LPCOLESTR p = progId; *p != 0; ++p) {
        if (*p == u'\\') {
            return false;
        }
    }
    return true;
}

} // namespace
} // namespace com

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void* /*pvReserved*/, REFIID riid,
                         void** ppv) noexcept {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if ((dwClsContext & CLSCTX_INPROC) == 0) {
        return REGDB_E_CLASSNOTREG;
    }
    try {
        if (ComPtr<IUnknown> factory = com::TheProcessClasses().Find(rclsid)) {
            return factory->QueryInterface(riid, ppv);
        }
        bool found = false;
        const HRESULT hr = com::BuiltinClassObject(rclsid, riid, ppv, found);
        if (found) {
            return hr;
        }
        std::u16string path;
        LONG error = ERROR_SUCCESS;
        if (!com::ReadRegistryString(HKEY_CLASSES_ROOT,
                                     u"CLSID\\" + com::GuidText(rclsid) + u"\\InprocServer32",
                                     nullptr, path, &error) ||
            path.empty()) {
            // A registry that cannot be read is no registry without the class.
            if (com::RegistryUnreadable(error)) {
                const std::string file = platform::registry::LastFileFailure();
                return com::ClassFailure(REGDB_E_READREGDB, rclsid,
                                         "the registry cannot be read" +
                                             (file.empty() ? std::string() : ": " + file));
            }
            return REGDB_E_CLASSNOTREG;
        }
        // Only a registered absolute path is loaded: a bare name would be searched for along
        // the loader's paths and could pick up another file.
        if (path[0] != u'/') {
            return CO_E_DLLNOTFOUND;
        }
        return com::TheLoadedModules().GetClassObject(com::ToUtf8(path), rclsid, riid, ppv);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void** ppv) noexcept {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    ComPtr<IClassFactory> factory;
    const HRESULT hr =
        CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, factory.PutVoid());
    if (FAILED(hr)) {
        return hr;
    }
    return factory->CreateInstance(pUnkOuter, riid, ppv);
}

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD /*dwClsContext*/,
                              DWORD /*flags*/, DWORD* lpdwRegister) noexcept {
    if (lpdwRegister == nullptr || pUnk == nullptr) {
        return E_INVALIDARG;
    }
    *lpdwRegister = 0;
    try {
        return com::TheProcessClasses().Add(rclsid, pUnk, *lpdwRegister);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CoRevokeClassObject(DWORD dwRegister) noexcept {
    return com::TheProcessClasses().Remove(dwRegister) ? S_OK : E_INVALIDARG;
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) noexcept {
    if (lpszProgID == nullptr || lpclsid == nullptr) {
        return E_INVALIDARG;
    }
    *lpclsid = CLSID_NULL;
    if (!com::ValidProgId(lpszProgID)) {
        return CO_E_CLASSSTRING;
    }
    try {
        std::u16string progId(lpszProgID);
        // A version-independent program id may lead to its current version (once).
        for (int step = 0; step < 2; ++step) {
            std::u16string text;
            if (com::ReadRegistryString(HKEY_CLASSES_ROOT, progId + u"\\CLSID", nullptr, text)) {
                return com::ParseGuid(text.c_str(), text.size(), *lpclsid) ? S_OK
                                                                           : CO_E_CLASSSTRING;
            }
            if (!com::ReadRegistryString(HKEY_CLASSES_ROOT, progId + u"\\CurVer", nullptr, text) ||
                !com::ValidProgId(text.c_str())) {
                break;
            }
            progId = text;
        }
        return CO_E_CLASSSTRING;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) noexcept {
    if (lplpszProgID == nullptr) {
        return E_INVALIDARG;
    }
    *lplpszProgID = nullptr;
    try {
        std::u16string text;
        if (!com::ReadRegistryString(HKEY_CLASSES_ROOT,
                                     u"CLSID\\" + com::GuidText(clsid) + u"\\ProgID", nullptr,
                                     text)) {
            return REGDB_E_CLASSNOTREG;
        }
        auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
        if (copy == nullptr) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
        *lplpszProgID = copy;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

void CoFreeUnusedLibraries() noexcept {
    try {
        com::TheLoadedModules().FreeUnused();
    } catch (...) {
    }
}

HRESULT OleRun(IUnknown* pUnknown) noexcept {
    return pUnknown == nullptr ? E_INVALIDARG : S_OK;
}
