/*
 * Copies a sample map, then duplicates its German files beside the originals under new stems, so
 * each added set spans the same folders.
 */
#include "testing/builders/ManyDataSetMap.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace fixtures {

std::vector<std::string> WriteManyDataSetMap(const std::string& sampleMap,
                                             const std::string& folder, int dataSets) {
    namespace fs = std::filesystem;
    fs::copy(sampleMap, folder, fs::copy_options::recursive);
    // Paths are gathered before any copying, since files added to a directory during iteration may
    // or may not be visited.
    std::vector<fs::path> german;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().stem() == "deu") {
            german.push_back(entry.path());
        }
    }
    if (german.empty()) {
        throw std::runtime_error(sampleMap + " holds no German data set");
    }
    std::vector<std::string> names;
    // The two sets already present count: dataSets 5 adds x01 to x03, 2 or less adds none.
    for (int i = 1; i + 2 <= dataSets; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "x%02d", i);
        for (const fs::path& file : german) {
            fs::path copy = file;
            copy.replace_filename(std::string(name) + file.extension().string());
            fs::copy_file(file, copy);
        }
        names.emplace_back(name);
    }
    return names;
}

} // namespace fixtures
