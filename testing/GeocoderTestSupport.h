#pragma once
// What the geocoder object's tests share: a module folder of their own (with or without a
// settings file), the kernel stand-ins, and the creation of a geocoder through its class's
// creator, as the module's factory creates it.

#include "common/bstr/ExtPath.h"
#include "geocoder/Geocoder.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/GeocoderKernelFakes.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace geocodertest {

// A module folder for one test: "Findara.ini" holds settings when given; the module folder
// of the process points at it while the object lives.
class ModuleFolder {
public:
    explicit ModuleFolder(const std::string& settings = {})
        : m_folder("geocoder-module"), m_previous(ExtPath::GetModuleDirectory()) {
        if (!settings.empty()) {
            std::ofstream(m_folder.Path() + "/Findara.ini") << settings;
        }
        ExtPath::SetModuleDirectory(ExtPath(ExtBSTR((m_folder.Path() + "/").c_str())));
    }
    ~ModuleFolder() { ExtPath::SetModuleDirectory(m_previous); }
    ModuleFolder(const ModuleFolder&) = delete;
    ModuleFolder& operator=(const ModuleFolder&) = delete;

    const std::string& Path() const { return m_folder.Path(); }
    // Makes a folder (and its parents) below the module folder; returns its path.
    std::string MakeFolder(const std::string& relative) const {
        const std::string path = m_folder.Path() + "/" + relative;
        std::filesystem::create_directories(path);
        return path;
    }

private:
    ScratchFolder m_folder;
    ExtPath m_previous;
};

// A new geocoder, or null with the creation's code in hr.
inline ComPtr<geocoder::CGeocoder> CreateGeocoder(HRESULT* hr = nullptr) {
    IGeocoder* raw = nullptr;
    const HRESULT result = CreateComInstance<geocoder::CGeocoder>(nullptr, IID_IGeocoder,
                                                                  reinterpret_cast<void**>(&raw));
    if (hr != nullptr) {
        *hr = result;
    }
    ComPtr<geocoder::CGeocoder> object;
    object.Attach(static_cast<geocoder::CGeocoder*>(raw));
    return object;
}

inline std::u16string Text(BSTR text) {
    return text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

inline std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

} // namespace geocodertest
