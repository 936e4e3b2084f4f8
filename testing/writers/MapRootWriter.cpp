/*
 * Builds the text files of a map root in memory and writes each in one go. Text and the table-list
 * and locator functions assemble sections line by line, leaving out keys whose optional value is
 * unset. MapRootWriter keeps only the root path, so its calls are independent, and the path each
 * one returns can be handed straight to the code under test.
 */
#include "testing/writers/MapRootWriter.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace maptest {
namespace {

void WriteText(const std::string& path, const std::string& text) {
    // Replaces an existing file. Binary mode keeps "\n" as one byte on Windows too.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace

std::string MapIni::Text() const {
    std::string text = "[MapModel]\n";
    if (visibleName) {
        text += "VisibleName=" + *visibleName + "\n";
    }
    for (size_t i = 0; i < moreVisibleNames.size(); ++i) {
        // Numbering starts at 1 and is independent of the plain VisibleName, which may be missing.
        text += "VisibleName" + std::to_string(i + 1) + "=" + moreVisibleNames[i] + "\n";
    }
    const std::pair<const char*, const std::optional<int>*> numbers[] = {
        {"ID", &id},
        {"Version.Major", &versionMajor},
        {"Version.Minor", &versionMinor},
        {"Release.Day", &releaseDay},
        {"Release.Month", &releaseMonth},
        {"Release.Year", &releaseYear}};
    for (const auto& [key, value] : numbers) {
        // Tests whether the key is set, not its number, so a set 0 is written.
        if (*value) {
            text += std::string(key) + "=" + std::to_string(**value) + "\n";
        }
    }
    if (totalRect) {
        text += "[MapView]\nTotalRect=" + *totalRect + "\n";
    }
    return text;
}

std::string MapRootWriter::AddMap(const std::string& folder, const std::optional<MapIni>& ini,
                                  const std::string& iniName) const {
    const std::string path = m_root + "/" + folder;
    // Creates missing parent folders as well and accepts a folder that already exists, so a second
    // call can add another ini file to the same map.
    std::filesystem::create_directories(path);
    if (ini) {
        WriteText(path + "/" + iniName, ini->Text());
    }
    return path;
}

std::string MapRootWriter::AddFile(const std::string& name, const std::string& text) const {
    const std::string path = m_root + "/" + name;
    // Creates no folders: a name with a sub-folder needs that folder to exist, for example from
    // AddMap.
    WriteText(path, text);
    return path;
}

std::string MapRootWriter::AddTableList(const std::string& name,
                                        const std::optional<std::string>& mapName,
                                        const std::vector<TableEntry>& tables) const {
    std::string text = "[GeoDb-General]\n";
    if (mapName) {
        text += "MapName=" + *mapName + "\n";
    }
    text += "[GeoDb-Tables]\nNumTables=" + std::to_string(tables.size()) + "\n";
    for (size_t i = 0; i < tables.size(); ++i) {
        text += "Table" + std::to_string(i + 1) + "=" + tables[i].name + "\n";
    }
    // The table's name links the two parts: "Table1=roads" in the list refers to the section
    // "[GeoDb-roads]" written here.
    for (const TableEntry& table : tables) {
        text += "[GeoDb-" + table.name + "]\nLocation=" + table.location + "\n";
        if (table.type) {
            text += "TableType=" + *table.type + "\n";
        }
    }
    return AddFile(name, text);
}

std::string
MapRootWriter::WriteLocatorConfig(const std::vector<std::pair<std::string, std::string>>& keys,
                                  const std::string& folder) const {
    std::string text = "[Locator]\n";
    for (const auto& [key, value] : keys) {
        text += key + "=" + value + "\n";
    }
    // A given folder is used as it stands, not taken relative to the root, and must exist.
    const std::string path = (folder.empty() ? m_root : folder) + "/cartavi.cfg";
    WriteText(path, text);
    return path;
}

} // namespace maptest
