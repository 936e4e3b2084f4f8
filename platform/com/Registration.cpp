#include "platform/com/Registration.h"

#include "platform/com/RegistryText.h"
#include "platform/com/ServerModule.h"
#include "platform/com/TextConvert.h"
#include "platform/registry/Registry.h"

#include <cstring>
#include <dlfcn.h>

namespace {

std::u16string Text(const char16_t* text) {
    return text == nullptr ? u"" : text;
}

bool HasText(const char16_t* text) {
    return text != nullptr && *text != 0;
}

// The program id key, removed only while it still names clsid.
bool RemoveProgId(const char16_t* progId, const std::u16string& clsidText) {
    if (!HasText(progId)) {
        return true;
    }
    std::u16string current;
    const std::u16string key(progId);
    if (key.find(u'\\') != std::u16string::npos) {
        return true; // not a program id this registration could have written
    }
    if (com::ReadRegistryString(HKEY_CLASSES_ROOT, key + u"\\CLSID", nullptr, current) &&
        current != clsidText) {
        return true;
    }
    return com::DeleteRegistryTree(HKEY_CLASSES_ROOT, key);
}

bool ValidProgId(const char16_t* progId) {
    if (!HasText(progId)) {
        return true;
    }
    for (const char16_t* p = progId; *p != 0; ++p) {
        if (*p == u'\\') {
            return false;
        }
    }
    return true;
}

} // namespace

HRESULT RegisterComClass(const ClassRegistration& entry, const char* modulePath) noexcept {
    if (entry.clsid == nullptr || modulePath == nullptr || modulePath[0] != '/' ||
        !ValidProgId(entry.progId) || !ValidProgId(entry.versionIndependentProgId)) {
        return E_INVALIDARG;
    }
    try {
        const std::u16string clsidText = com::GuidText(*entry.clsid);
        const std::u16string classKey = u"CLSID\\" + clsidText;
        const std::u16string description = Text(entry.description);
        HKEY root = HKEY_CLASSES_ROOT;
        bool ok = com::WriteRegistryString(root, classKey, nullptr, description) &&
                  com::WriteRegistryString(root, classKey + u"\\InprocServer32", nullptr,
                                           com::ToUtf16(modulePath));
        if (ok && HasText(entry.appId)) {
            ok = com::WriteRegistryString(root, classKey, u"AppID", entry.appId);
        }
        if (ok && HasText(entry.threadingModel)) {
            ok = com::WriteRegistryString(root, classKey + u"\\InprocServer32", u"ThreadingModel",
                                          entry.threadingModel);
        }
        if (ok && HasText(entry.progId)) {
            ok =
                com::WriteRegistryString(root, classKey + u"\\ProgID", nullptr, entry.progId) &&
                com::WriteRegistryString(root, entry.progId, nullptr, description) &&
                com::WriteRegistryString(root, Text(entry.progId) + u"\\CLSID", nullptr, clsidText);
        }
        if (ok && HasText(entry.versionIndependentProgId)) {
            const std::u16string vi = entry.versionIndependentProgId;
            ok = com::WriteRegistryString(root, classKey + u"\\VersionIndependentProgID", nullptr,
                                          vi) &&
                 com::WriteRegistryString(root, vi, nullptr, description) &&
                 com::WriteRegistryString(root, vi + u"\\CLSID", nullptr, clsidText);
            if (ok && HasText(entry.progId)) {
                ok = com::WriteRegistryString(root, vi + u"\\CurVer", nullptr, entry.progId);
            }
        }
        if (ok && entry.typeLib != nullptr) {
            ok = com::WriteRegistryString(root, classKey + u"\\TypeLib", nullptr,
                                          com::GuidText(*entry.typeLib));
        }
        if (ok && entry.control) {
            ok = com::CreateRegistryKey(root, classKey + u"\\Control") &&
                 com::CreateRegistryKey(root, classKey + u"\\Programmable");
        }
        if (ok && entry.insertable) {
            ok = com::CreateRegistryKey(root, classKey + u"\\Insertable");
            for (const char16_t* progId : {entry.progId, entry.versionIndependentProgId}) {
                if (ok && HasText(progId)) {
                    ok = com::CreateRegistryKey(root, Text(progId) + u"\\Insertable");
                }
            }
        }
        if (ok && HasText(entry.miscStatus)) {
            ok = com::WriteRegistryString(root, classKey + u"\\MiscStatus", nullptr, u"0") &&
                 com::WriteRegistryString(root, classKey + u"\\MiscStatus\\1", nullptr,
                                          entry.miscStatus);
        }
        if (ok && HasText(entry.version)) {
            ok = com::WriteRegistryString(root, classKey + u"\\Version", nullptr, entry.version);
        }
        for (const CATID& category : entry.categories) {
            if (!ok) {
                break;
            }
            ok = com::CreateRegistryKey(root, classKey + u"\\Implemented Categories\\" +
                                                  com::GuidText(category));
        }
        return ok ? S_OK : SELFREG_E_CLASS;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT UnregisterComClass(const ClassRegistration& entry) noexcept {
    if (entry.clsid == nullptr) {
        return E_INVALIDARG;
    }
    try {
        const std::u16string clsidText = com::GuidText(*entry.clsid);
        bool ok = RemoveProgId(entry.progId, clsidText);
        ok = RemoveProgId(entry.versionIndependentProgId, clsidText) && ok;
        ok = com::DeleteRegistryTree(HKEY_CLASSES_ROOT, u"CLSID\\" + clsidText) && ok;
        return ok ? S_OK : SELFREG_E_CLASS;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

namespace com {

bool ModulePathOf(const void* address, char* buffer, size_t size) noexcept {
    Dl_info info{};
    if (buffer == nullptr || size == 0 || ::dladdr(address, &info) == 0 ||
        info.dli_fname == nullptr) {
        return false;
    }
    const char* name = info.dli_fname;
    char resolved[4096];
    // The loader reports the name it was given; registration needs the absolute path.
    if (::realpath(name, resolved) != nullptr) {
        name = resolved;
    }
    const size_t length = std::strlen(name);
    if (length + 1 > size || name[0] != '/') {
        return false;
    }
    std::memcpy(buffer, name, length + 1);
    return true;
}

} // namespace com

HRESULT ModuleRegisterServer(std::span<const ClassEntry> classes, const void* anchor) noexcept {
    char path[4096];
    if (!com::ModulePathOf(anchor, path, sizeof path)) {
        return SELFREG_E_CLASS;
    }
    for (const ClassEntry& entry : classes) {
        ClassRegistration registration = entry.registration;
        registration.clsid = entry.clsid;
        const HRESULT hr = RegisterComClass(registration, path);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

HRESULT ModuleReregisterServer(std::span<const ClassEntry> classes, const void* anchor) noexcept {
    try {
        for (const ClassEntry& entry : classes) {
            if (!com::DeleteRegistryTree(HKEY_CLASSES_ROOT,
                                         u"CLSID\\" + com::GuidText(*entry.clsid))) {
                return SELFREG_E_CLASS;
            }
        }
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return ModuleRegisterServer(classes, anchor);
}

HRESULT ModuleUnregisterServer(std::span<const ClassEntry> classes) noexcept {
    HRESULT result = S_OK;
    for (const ClassEntry& entry : classes) {
        ClassRegistration registration = entry.registration;
        registration.clsid = entry.clsid;
        const HRESULT hr = UnregisterComClass(registration);
        if (FAILED(hr) && SUCCEEDED(result)) {
            result = hr;
        }
    }
    return result;
}
