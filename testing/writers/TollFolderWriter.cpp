/*
 * Puts the files of a toll folder on disk, with no state kept between calls. Index files and
 * scenario data go through the two lower writers, while the common ini files are plain text
 * written here. The folder must already exist, since nothing here creates it. An index file and
 * its scenario data belong together by name alone, so both calls need the same folder, stem and
 * suffix.
 */
#include "testing/writers/TollFolderWriter.h"

#include "testing/writers/Lv1LevelWriter.h"

#include <fstream>
#include <map>
#include <stdexcept>

namespace fixtures {

namespace {

// A failed open leaves the stream in a failed state, so the one check after the output covers that
// as well.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        throw std::runtime_error("writing " + path + " failed");
    }
}

} // namespace

std::string WriteTollIndexFile(const std::string& folder, const std::string& stem,
                               const std::string& suffix, const TollDataFile& file) {
    std::string path = folder + "/" + stem + (suffix.empty() ? ".ci" : ".cix" + suffix);
    if (!WriteTollDataFile(path, file)) {
        throw std::runtime_error("writing " + path + " failed");
    }
    return path;
}

std::string WriteTollScenarioData(FileCache& cache, const std::string& folder,
                                  const std::string& stem, const std::string& suffix,
                                  uint16_t country, const std::vector<uint32_t>& tiles) {
    std::string path = folder + "/" + stem + ".cid" + suffix;
    WriteLv1Level(
        cache, path, country,
        [&](StringPool&) {
            std::map<uint32_t, Lv1Tile> content;
            // A repeated tile number lands on the same map entry. The room below is counted from
            // the list, so duplicates only enlarge it: 5 entries with one repeat give 4 tiles and
            // a first value of 9.
            for (uint32_t tile : tiles) {
                content[tile] = Lv1Tile();
            }
            return content;
        },
        Lv1Room{static_cast<int32_t>(tiles.size()) + 4, 4096, 4096});
    return path;
}

void WriteTollCommonFiles(const std::string& folder,
                          const std::vector<std::string>& scenarioLines) {
    WriteText(folder + "/Currencies.ini", "1;EUR;1.0;ENG;Euro\n45;DKK;7.46;ENG;Danish krone\n");
    WriteText(folder + "/CountryInfos.ini",
              "TVSt;1;ENG;Trailer weight\nTVSt;2;ENG;Total weight\nTVSt;3;ENG;Height\n"
              "TVSt;4;ENG;Length\nTVSt;5;ENG;Width\nTVSt;6;ENG;Cylinder capacity\n"
              "TVSt;7;ENG;Axles\nTVSt;8;ENG;Emission class\nTVSt;9;ENG;Passengers\n"
              "TVSt;10;ENG;Axle load\nTVSt;11;ENG;Further\nTVSt;12;ENG;Further 12\n"
              "TVSt;13;ENG;Particle filter\nNDTt;1;ENG;National toll\nTSTt;1;ENG;Motorway\n"
              "TSYt;1;ENG;Closed system\n");
    std::string scenarios;
    // With no lines the file is still written, empty, and replaces an earlier one.
    for (const std::string& line : scenarioLines) {
        scenarios += line + "\n";
    }
    WriteText(folder + "/TollScenarios.ini", scenarios);
}

} // namespace fixtures
