#pragma once
// The texts that name an address monitor layer, and how the presenter splits and composes
// them. Pure functions of their arguments; any thread may call them.
//
// A layer is named either by the path of its geo-index file (".MDB" Access, ".GDB" embedded
// database), or by "SQL:" (exactly so written) + a connection string + items "KEY=value;":
//   "MAPPATH="   the folder of the map the layer belongs to;
//   "LAYERS="    the geo indexes to show, separated by ",";
//   "LAYERNAME=" one geo index (in a model's path: the one it opens);
//   "IMAGEPATH=" the folder of the layer's pictures; everything after it is dropped.
// Keys are found in the upper-cased text; a value runs to the next ";".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace addressmonitor {

inline constexpr std::u16string_view kServerPrefix = u"SQL:";
inline constexpr std::u16string_view kLayersKey = u"LAYERS=";
inline constexpr std::u16string_view kLayerNameKey = u"LAYERNAME=";
inline constexpr std::u16string_view kImagePathKey = u"IMAGEPATH=";
inline constexpr std::u16string_view kMapPathKey = u"MAPPATH=";

// Whether text begins with "SQL:" in exactly this letter case.
bool IsServerLayerPath(std::u16string_view text);

// The connection string a new model opens with for its path: for "SQL:" the rest of the
// text, items included; for anything else the Jet provider with the text as data source.
std::u16string ModelConnectionString(std::u16string_view parameters);

// connection + ";LAYERS=" + layer.
std::u16string LayerSelection(std::u16string_view connection, std::u16string_view layer);

// The layer path of a server geo index from its description file: "SQL:" + database,
// ";" unless it ends with one, "LAYERS=" + name.
std::u16string ServerLayerPath(std::u16string_view database, std::u16string_view name);

// A layer path split as the presenter's put_ExtraPath reads it.
struct ExtraPathParts {
    // The map folder of a "MAPPATH=" item, upper-cased; none without the item.
    std::optional<std::u16string> mapPath;
    bool server = false;
    // Server: the connection part ("SQL:" ... ";"); file: the path of the database file.
    std::u16string path;
    // Server: the chosen geo indexes upper-cased ("A, B"); "LAYERNAME=" replaces "LAYERS=".
    std::u16string chosen;
    std::u16string layers;     // the value of "LAYERS=", upper-cased
    bool hasLayers = false;    // a "LAYERS=" item was taken out
    bool hasLayerName = false; // a "LAYERNAME=" item was taken out
    // Server: "IMAGEPATH=" + the folder, upper-cased, + ";"; empty without the item.
    std::u16string image;
};

// Splits a layer path: blanks trimmed; the "MAPPATH=" item (with the character after it)
// taken out; a server path gets a final ";" and loses its "LAYERS=" and "LAYERNAME=" items
// and everything from "IMAGEPATH=" on. A file path loses one final ";" and names the ".MDB"
// inside a ".ADR" folder.
ExtraPathParts SplitExtraPath(std::u16string_view extraPath);

// The names of a ","-separated list, each trimmed of blanks (empty names kept).
std::vector<std::u16string> SplitLayerNames(std::u16string_view list);

// A geo index of an index table "MAL_" + name + "__IDX" (table trimmed and upper-cased);
// none for any other table.
std::optional<std::u16string> GeoIndexOfTable(std::u16string_view table);

// Reads one value of a map's "AM.INI": section and key, the value trimmed (empty when
// missing).
using IniLookup =
    std::function<std::u16string(std::u16string_view section, std::u16string_view key)>;

// What a map's "AM.INI" configures.
struct AMIniConfiguration {
    // The connection text: [Connection2 "|"] Connection1 ["|"] and the reconnection and
    // read-only items, each ending in ";".
    std::u16string connection;
    // One entry per configured layer: the name, with ";IMAGEPATH=" + folder + ";" when the
    // layer's image folder is known.
    std::vector<std::u16string> layers;
    // The "Layers" count as the file states it (0 when missing or not a number); above
    // kMaxAMIniLayers only the first kMaxAMIniLayers entries are read.
    int64_t statedLayers = 0;
};

// The most layer entries read from a map's "AM.INI": a larger "Layers" count is a damaged
// file, and reading its entries one by one would take hours.
inline constexpr int64_t kMaxAMIniLayers = 1000;

// The configuration of a map; none when Connection1 is empty or missing. Entries "Layer1" up
// to the "Layers" count, at most kMaxAMIniLayers of them.
std::optional<AMIniConfiguration> ReadAMIniConfiguration(const IniLookup& lookup);

} // namespace addressmonitor
