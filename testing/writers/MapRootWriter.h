#pragma once
// Writes map roots for the map assembly's tests: "*.geo" map folders with a "map.ini" built
// from a readable description, plain files that only look like map folders, table-list files,
// and "cartavi.cfg" with its "Locator" keys.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace maptest {

// The keys of one "map.ini"; what is left unset is not written.
struct MapIni {
    std::optional<std::string> visibleName;    // [MapModel] VisibleName
    std::vector<std::string> moreVisibleNames; // VisibleName1, VisibleName2, ...
    std::optional<std::string> totalRect;      // [MapView] TotalRect
    std::optional<int> id, versionMajor, versionMinor, releaseDay, releaseMonth, releaseYear;

    std::string Text() const;
};

// One table of a table-list file; an unset type leaves "TableType" out.
struct TableEntry {
    std::string name;
    std::string location;
    std::optional<std::string> type;
};

class MapRootWriter {
public:
    // root: an existing folder (borrowed path).
    explicit MapRootWriter(std::string root) : m_root(std::move(root)) {}

    // A sub-folder of the root; with ini, its "map.ini" (named iniName). Returns its path.
    std::string AddMap(const std::string& folder, const std::optional<MapIni>& ini,
                       const std::string& iniName = "map.ini") const;
    // A plain file in the root; returns its path.
    std::string AddFile(const std::string& name, const std::string& text = "") const;
    // A table-list file; without mapName no "MapName" key. Returns its path.
    std::string AddTableList(const std::string& name, const std::optional<std::string>& mapName,
                             const std::vector<TableEntry>& tables) const;
    // "cartavi.cfg" in folder (the root when empty) with the section "Locator" and the keys,
    // in order ("LayerPresenter0", ...). Returns its path.
    std::string WriteLocatorConfig(const std::vector<std::pair<std::string, std::string>>& keys,
                                   const std::string& folder = "") const;

    const std::string& Root() const noexcept { return m_root; }

private:
    std::string m_root;
};

} // namespace maptest
