/*
 * Keeps the table of the one COM class the module serves and hands that same table to the class
 * list, registration and unregistration. Registration works through the table first, then adds the
 * Programmable key, and returns the first failure. The load step catches every exception, because
 * one leaving a noexcept function would end the process.
 */
#include "geocoder/GeocoderClasses.h"

#include "common/module/ModuleGlobals.h"
#include "geocoder/Geocoder.h"
#include "platform/registry/Registry.h"

#include <array>
#include <string>

namespace geocoder {
namespace {

const ClassEntry kClasses[] = {
    {&CLSID_Geocoder, &CreateComInstance<CGeocoder>,
     ClassRegistration{&CLSID_Geocoder,
                       kGeocoderDescription,
                       kGeocoderProgId,
                       kGeocoderIndependentProgId,
                       u"Apartment",
                       nullptr,
                       {}}},
};

// Writes the "Programmable" key below the class key.
HRESULT MarkProgrammable(const CLSID& clsid) noexcept {
    // A GUID in braces takes 38 characters plus the terminator, 39 in all, so 40 is enough.
    std::array<OLECHAR, 40> text{};
    if (StringFromGUID2(clsid, text.data(), static_cast<int>(text.size())) == 0) {
        return SELFREG_E_CLASS;
    }
    std::u16string key = u"CLSID\\";
    key += text.data();
    key += u"\\Programmable";
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &created,
                        nullptr) != ERROR_SUCCESS) {
        return SELFREG_E_CLASS;
    }
    RegCloseKey(created);
    return S_OK;
}

} // namespace

std::span<const ClassEntry> GeocoderClasses() noexcept {
    return kClasses;
}

HRESULT RegisterGeocoderServer(const void* anchor) noexcept {
    // This call removes the old class key, so the Programmable mark has to be written after it.
    const HRESULT hr = ModuleReregisterServer(kClasses, anchor);
    return FAILED(hr) ? hr : MarkProgrammable(CLSID_Geocoder);
}

HRESULT UnregisterGeocoderServer() noexcept {
    return ModuleUnregisterServer(kClasses);
}

void GeocoderProcessAttach() noexcept {
    try {
        InitModuleGlobals();
    } catch (...) {
        // The module runs with the start-up's defaults.
    }
}

} // namespace geocoder
