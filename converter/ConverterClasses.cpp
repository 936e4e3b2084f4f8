/*
 * Describes the two component classes with their factories and registry texts, and writes or
 * removes the keys by which clients find them. One constant table feeds both ConverterClasses and
 * the module's common registration; a second one holds the further program ids. Registering clears
 * the class keys, runs the common registration and then adds the further ids, stopping at the
 * first failure. Unregistering takes the common part first as well, but carries on past a failure
 * and reports it at the end.
 */
#include "converter/ConverterClasses.h"

#include "converter/Converter.h"
#include "converter/PrintColorMode.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/RegistryText.h"
#include "platform/registry/Registry.h"

namespace converter {
namespace {

// Both classes ask for the apartment model, so COM calls an object only on the thread of its
// apartment, which suits methods that work on that thread's device contexts.
const ClassEntry kClasses[] = {
    {&CLSID_Converter, &CreateComInstance<CConverter>,
     ClassRegistration{&CLSID_Converter,
                       u"Cartavion5.Imgrin",
                       u"Cartavion5.Imgrin.1",
                       u"Cartavion5.Imgrin",
                       u"Apartment",
                       nullptr,
                       {}}},
    {&CLSID_PrintColorMode, &CreateComInstance<CPrintColorMode>,
     ClassRegistration{&CLSID_PrintColorMode,
                       u"Cartavion5.PrintColorMode",
                       u"Cartavion5.Imgrin.PrintColorMode.1",
                       u"Cartavion5.PrintColorMode",
                       u"Apartment",
                       nullptr,
                       {}}},
};

// The further program-id keys of one class: a versioned one naming the class id and a
// version-independent one naming its current version and the class id as well, so that the
// version-independent id finds the class even where its current version names no key (as
// "Cartavion5.PrintColorMode.1" does not).
struct ExtraKeys {
    const CLSID* clsid;
    const char16_t* description;
    const char16_t* versioned;
    const char16_t* independent;
    const char16_t* currentVersion;
};

const ExtraKeys kExtraKeys[] = {
    {&CLSID_Converter, u"Cartavion5.Imgrin", u"Converter.Converter.1", u"Converter.Converter",
     u"Cartavion5.Imgrin.1"},
    {&CLSID_PrintColorMode, u"Cartavion5.PrintColorMode", u"Imgrin.PrintColorMode.1",
     u"Imgrin.PrintColorMode", u"Cartavion5.PrintColorMode.1"},
};

bool WriteExtraKeys(const ExtraKeys& keys) {
    const std::u16string clsid = com::GuidText(*keys.clsid);
    const std::u16string versioned = keys.versioned;
    const std::u16string independent = keys.independent;
    // The chain stops at the first value that cannot be written and leaves the earlier ones in
    // place. For the converter class the last value sets "Converter.Converter\CurVer" to
    // "Cartavion5.Imgrin.1".
    return com::WriteRegistryString(HKEY_CLASSES_ROOT, versioned, nullptr, keys.description) &&
           com::WriteRegistryString(HKEY_CLASSES_ROOT, versioned + u"\\CLSID", nullptr, clsid) &&
           com::WriteRegistryString(HKEY_CLASSES_ROOT, independent, nullptr, keys.description) &&
           com::WriteRegistryString(HKEY_CLASSES_ROOT, independent + u"\\CLSID", nullptr, clsid) &&
           com::WriteRegistryString(HKEY_CLASSES_ROOT, independent + u"\\CurVer", nullptr,
                                    keys.currentVersion);
}

} // namespace

std::span<const ClassEntry> ConverterClasses() noexcept {
    // The span looks at a static table, so it stays valid while the module is loaded and nobody
    // frees it.
    return kClasses;
}

HRESULT RegisterConverterServer(const void* anchor) noexcept {
    return com::QuietGuarded(E_OUTOFMEMORY, [&]() -> HRESULT {
        // Clearing has to come before ModuleRegisterServer, or it would remove what was just
        // registered.
        for (const ClassEntry& entry : kClasses) {
            if (!com::DeleteRegistryTree(HKEY_CLASSES_ROOT,
                                         u"CLSID\\" + com::GuidText(*entry.clsid))) {
                return SELFREG_E_CLASS;
            }
        }
        // The further ids are written only after this succeeded, so a failure here does not add
        // names for a class that is not registered.
        const HRESULT hr = ModuleRegisterServer(kClasses, anchor);
        if (FAILED(hr)) {
            return hr;
        }
        for (const ExtraKeys& keys : kExtraKeys) {
            if (!WriteExtraKeys(keys)) {
                return SELFREG_E_CLASS;
            }
        }
        return S_OK;
    });
}

HRESULT UnregisterConverterServer() noexcept {
    HRESULT result = ModuleUnregisterServer(kClasses);
    try {
        for (const ExtraKeys& keys : kExtraKeys) {
            if (!com::DeleteRegistryTree(HKEY_CLASSES_ROOT, keys.versioned) ||
                !com::DeleteRegistryTree(HKEY_CLASSES_ROOT, keys.independent)) {
                // The first error wins: a failure of ModuleUnregisterServer is kept, and
                // SELFREG_E_CLASS is set only if all went well until then. The loop continues with
                // the next class.
                result = SUCCEEDED(result) ? SELFREG_E_CLASS : result;
            }
        }
    } catch (...) {
        // Building the key strings can throw, and an exception leaving this noexcept function
        // would end the process.
        return E_OUTOFMEMORY;
    }
    return result;
}

} // namespace converter
