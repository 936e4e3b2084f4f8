#pragma once
// Registration of component classes in the registry (under HKEY_CLASSES_ROOT):
//
//   <VersionIndependentProgID>          = description
//       CLSID                           = {clsid}
//       CurVer                          = <ProgID>
//   <ProgID>                            = description
//       CLSID                           = {clsid}
//   CLSID\{clsid}                       = description
//       ProgID                          = <ProgID>
//       VersionIndependentProgID        = <VersionIndependentProgID>
//       AppID                           = {appid}  (the application the class belongs to)
//       InprocServer32                  = absolute path of the module
//           ThreadingModel              = "Apartment", "Both", "Free" or "Neutral"
//       TypeLib                         = {libid}  (the key only; there are no type libraries)
//       Implemented Categories\{catid}
//       Control, Programmable, Insertable   (keys only; for an embeddable control)
//       MiscStatus                      = "0"
//           1                           = misc status of the content aspect
//       Version                         = version text, e.g. "5.0"
//   <ProgID>\Insertable, <VersionIndependentProgID>\Insertable   (for an insertable control)
//
// Absent (null) entries of a ClassRegistration are not written.

#include "platform/com/Guid.h"

#include <span>

struct ClassRegistration {
    const CLSID* clsid = nullptr;
    const char16_t* description = nullptr;
    const char16_t* progId = nullptr;                   // versioned, e.g. u"Vendor.Class.1"
    const char16_t* versionIndependentProgId = nullptr; // e.g. u"Vendor.Class"
    const char16_t* threadingModel = nullptr;
    const GUID* typeLib = nullptr;
    std::span<const CATID> categories{};
    // An embeddable control: the Control and Programmable keys, and Insertable when set.
    bool control = false;
    bool insertable = false;
    const char16_t* miscStatus = nullptr; // of the content aspect
    const char16_t* version = nullptr;
    // The text of the AppID value, written as it stands (e.g. u"{C7EB8BFC-...}").
    const char16_t* appId = nullptr;
};

// Writes the keys of one class served by the module at modulePath (UTF-8, absolute).
// SELFREG_E_CLASS when a key cannot be written, E_INVALIDARG for a null class id or a relative
// module path.
HRESULT RegisterComClass(const ClassRegistration& entry, const char* modulePath) noexcept;

// Removes the class key with everything below it, and the program id keys when they name this
// class (a program id that another class has taken over since stays). Missing keys are not an
// error. SELFREG_E_CLASS when a key exists but cannot be removed.
HRESULT UnregisterComClass(const ClassRegistration& entry) noexcept;

// The absolute path of the shared object that contains address (the module's own file).
// Empty when the address belongs to no loaded module.
namespace com {
bool ModulePathOf(const void* address, char* buffer, size_t size) noexcept;
} // namespace com
