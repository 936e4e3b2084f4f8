// Finding the layer sets of a folder that fit the attached map: "mapLayer.ini" lists one
// subfolder per map with the countries and detail levels it was made for; without a fitting
// section the folder tree is searched for sets named after one country and detail level
// ("DEU_A"). Each set found is added as an additional attribute set.

#include "roadeditor/netstate/NetState.h"

#include "kernel/geoquery/CountryTables.h"
#include "kernel/network/RtgMapData.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/profile/ProfileStrings.h"
#include "roadeditor/netstate/NetStateSupport.h"
#include "roadeditor/objects/ResultArray.h"
#include "roadeditor/objects/RoadEditorObjects.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using netstate::Log;
using netstate::Utf8;

constexpr int32_t kIso3Column = 2;

// A folder with "/" separators and one at the end ("\" from Windows hosts included).
std::string AsFolder(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

std::string ReadKey(const std::string& file, const std::string& section, const std::string& key) {
    std::vector<char> value(1024);
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value.data(),
                                                  static_cast<DWORD>(value.size()), file.c_str());
    return {value.data(), length};
}

uint16_t CountryOfIso3(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return geoquery::CountryCodeOfText(platform::base::Utf8ToUtf16(text), kIso3Column);
}

// The detail level the map folder's configuration gives a country: "map.ini", section
// "DetailLevels", key the country's ISO 3166-1 alpha-3 code as layer sets name it ("DEU=A"),
// else its code in decimal ("49=A"); the value's first character, '\0' without one.
char ConfiguredDetailLevel(const std::string& mapIni, uint16_t code) {
    const std::string iso = platform::base::Utf16ToUtf8(geoquery::CountryText(code, kIso3Column));
    std::string value = iso.empty() ? std::string() : ReadKey(mapIni, "DetailLevels", iso);
    if (value.empty()) {
        value = ReadKey(mapIni, "DetailLevels", std::to_string(code));
    }
    return value.empty() ? '\0' : value[0];
}

// The layer info files of a folder, or of its whole tree, by path so that the result does not
// depend on the order of the folder's entries.
std::vector<fs::path> InfoFiles(const std::string& folder, bool recursive) {
    std::vector<fs::path> files;
    std::error_code error;
    const auto take = [&](const fs::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        std::error_code kind;
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".bin.lif") == 0 &&
            entry.is_regular_file(kind)) {
            files.push_back(entry.path());
        }
    };
    if (recursive) {
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            take(*it);
        }
    } else {
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            take(*it);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string SetNameOf(const fs::path& info) {
    return ReadKey(info.string(), "Parameters", "attributeSetName");
}

// The part of a name between the index-th "_" and the next one (the 0th: before the first);
// empty when the name has fewer.
std::string NamePart(const std::string& name, int index) {
    size_t begin = 0;
    for (int i = 0; i < index; ++i) {
        begin = name.find('_', begin);
        if (begin == std::string::npos) {
            return {};
        }
        ++begin;
    }
    const size_t end = name.find('_', begin);
    return name.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// A name of one country at one detail level: three letters, "_", one character, and no third
// part ("DEU_A").
bool OneCountryName(const std::string& name, std::string& country, char& level) {
    country = NamePart(name, 0);
    const std::string second = NamePart(name, 1);
    if (country.size() != 3 || second.size() != 1 || !NamePart(name, 2).empty()) {
        return false;
    }
    level = second[0];
    return true;
}

} // namespace

// The countries of this net state's map data, made again whenever its map data is opened anew:
// a table kept once for the whole process would match the layer sets of a second map, or of a
// newer release opened later, against the countries of the first.
std::map<uint16_t, char> CoNetState::MapCountries() {
    CSyncLock lock(m_StateLock);
    lock.Lock(INFINITE);
    if (!m_pMapData) {
        return {};
    }
    if (!m_MapCountriesValid) {
        m_MapCountries.clear();
        const std::string mapIni = AsFolder(m_MapFolder) + "map.ini";
        for (uint16_t i = 0; i < m_pMapData->CountryCount(); ++i) {
            uint16_t code = m_pMapData->GetCountryCode(i);
            if (code > 1000) {
                code = static_cast<uint16_t>(code % 1000 + code / 1000);
            }
            m_MapCountries[code] = m_DetailLevelOf ? m_DetailLevelOf(*m_pMapData, i)
                                                   : ConfiguredDetailLevel(mapIni, code);
        }
        m_MapCountriesValid = true;
    }
    return m_MapCountries;
}

HRESULT CoNetState::AddAdditionalMatchingAttributeSets(BSTR path, VARIANT_BOOL isMostImportant,
                                                       VARIANT* listOfAttributeSetsAdded) {
    if (listOfAttributeSetsAdded == nullptr) {
        return E_POINTER;
    }
    const auto line = [&] {
        Log("CoNetState::AddAdditionalMatchingAttributeSets: " + Utf8(com::BstrText(path)));
    };
    return reobjects::Guarded(IID_INetState, line, [&] {
        {
            CSyncLock lock(m_StateLock);
            lock.Lock(INFINITE);
            if (!m_pMapData || !m_pLayerBuilder) {
                throw std::logic_error("not attached");
            }
        }
        const std::map<uint16_t, char> countries = MapCountries();
        const std::string root = AsFolder(Utf8(com::BstrText(path)));
        const std::string mapList = root + "mapLayer.ini";
        // Set name (ordered byte by byte) to its folder.
        std::map<std::string, std::string> found;
        std::set<std::string> excluded;

        std::error_code error;
        if (fs::is_regular_file(mapList, error)) {
            for (int k = 1;; ++k) {
                const std::string section = "Map" + std::to_string(k);
                const std::string layerPath = ReadKey(mapList, section, "LayerPath");
                if (layerPath.empty()) {
                    break;
                }
                std::map<uint16_t, char> wanted;
                for (int j = 1;; ++j) {
                    const std::string country =
                        ReadKey(mapList, section, "CountrySC" + std::to_string(j));
                    if (country.empty()) {
                        break;
                    }
                    const std::string level =
                        ReadKey(mapList, section, "DetailLevel" + std::to_string(j));
                    wanted[CountryOfIso3(country)] = level.empty() ? '\0' : level[0];
                }
                const bool matches =
                    std::all_of(wanted.begin(), wanted.end(), [&](const auto& country) {
                        const auto it = countries.find(country.first);
                        return it != countries.end() && it->second == country.second;
                    });
                const std::string folder = AsFolder(root + layerPath);
                if (!matches) {
                    excluded.insert(folder);
                    continue;
                }
                for (const fs::path& info : InfoFiles(folder, false)) {
                    const std::string name = SetNameOf(info);
                    if (!name.empty()) {
                        found.emplace(name, folder);
                    }
                }
                if (!found.empty()) {
                    break;
                }
            }
        }
        if (found.empty()) {
            for (const fs::path& info : InfoFiles(root, true)) {
                const std::string folder = AsFolder(info.parent_path().string());
                if (excluded.count(folder) != 0) {
                    continue;
                }
                const std::string name = SetNameOf(info);
                std::string country;
                char level = '\0';
                if (name.empty() || found.count(name) != 0 ||
                    !OneCountryName(name, country, level)) {
                    continue;
                }
                const auto it = countries.find(CountryOfIso3(country));
                if (it != countries.end() && it->second == level) {
                    found.emplace(name, folder);
                }
            }
        }

        std::vector<std::pair<std::string, std::string>> added;
        for (const auto& [name, folder] : found) {
            const std::u16string wideFolder = platform::base::Utf8ToUtf16(folder);
            const std::u16string wideName = platform::base::Utf8ToUtf16(name);
            const OwnedBstr folderText(wideFolder);
            const OwnedBstr nameText(wideName);
            const HRESULT hr =
                AddAdditionalAttributeSet(folderText.Get(), nameText.Get(), isMostImportant);
            if (hr == S_OK) {
                added.emplace_back(name, folder);
            }
        }
        auto rows =
            MakeResultArray(*listOfAttributeSetsAdded, 2, static_cast<int32_t>(added.size()));
        for (size_t row = 0; rows && row < added.size(); ++row) {
            for (const auto& [field, text] : {std::pair{eaafName, &added[row].first},
                                              std::pair{eaafDataSource, &added[row].second}}) {
                OwnedVariant value;
                value.Get().vt = VT_BSTR;
                const std::u16string wide = platform::base::Utf8ToUtf16(*text);
                value.Get().bstrVal =
                    SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
                rows->SetAt(value.Get(), field, static_cast<int32_t>(row));
            }
        }
        return added.empty() ? E_INVALIDARG : S_OK;
    });
}
