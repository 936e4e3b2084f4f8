// regionmap [--size small|country] [--seed N] FOLDER: writes the generated region
// (testing/builders/RegionMap.h) as a complete map folder into FOLDER, making the folder when
// needed: the map data of both countries, the layer entries with the first country's address index
// in the town layer, the routing layer's files and "map.ini". Files of the same names are replaced.
// Prints the capital's position in map units ("capital NAME at X,Y"), the town farthest from it
// ("farthest town NAME at X,Y") and a line per country. Exit code 0, or 1 with a message on
// standard error.

#include "common/coord/MercatorGrid.h"
#include "testing/builders/RegionMap.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

constexpr const char* kUsage = "usage: regionmap [--size small|country] [--seed N] FOLDER\n";

} // namespace

int main(int argc, char** argv) {
    std::string folder;
    mapfixture::RegionSize size = mapfixture::RegionSize::Small;
    uint32_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--size" || arg == "--seed") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--size" && value == "small") {
                size = mapfixture::RegionSize::Small;
            } else if (arg == "--size" && value == "country") {
                size = mapfixture::RegionSize::Country;
            } else if (arg == "--seed" && !value.empty() &&
                       value.find_first_not_of("0123456789") == std::string::npos &&
                       value.size() <= 9) {
                seed = static_cast<uint32_t>(std::stoul(value));
            } else {
                std::fprintf(stderr, "regionmap: bad value \"%s\" of %s\n%s", value.c_str(),
                             arg.c_str(), kUsage);
                return 1;
            }
        } else if (folder.empty() && !arg.empty() && arg[0] != '-') {
            folder = arg;
        } else {
            std::fprintf(stderr, "regionmap: unexpected argument \"%s\"\n%s", arg.c_str(), kUsage);
            return 1;
        }
    }
    if (folder.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    try {
        const mapfixture::WrittenRegion written = mapfixture::WriteRegionMap(folder, seed, size);
        const mapfixture::RegionTown& capital = written.region.towns.front();
        std::printf("%zu towns, %zu capital streets; capital %s at %d,%d\n",
                    written.region.towns.size(), written.region.capitalStreets.size(),
                    capital.name.c_str(), coord::ScaleToMercatorOrigin(capital.at.first),
                    coord::ScaleToMercatorOrigin(capital.at.second));
        // The town farthest from the capital: the other end of a route across the region.
        const mapfixture::RegionTown* farthest = &capital;
        const auto distance = [&capital](const mapfixture::RegionTown& town) {
            return std::hypot(double(town.at.first - capital.at.first),
                              double(town.at.second - capital.at.second));
        };
        for (const mapfixture::RegionTown& town : written.region.towns) {
            farthest = distance(town) > distance(*farthest) ? &town : farthest;
        }
        std::printf("farthest town %s at %d,%d\n", farthest->name.c_str(),
                    coord::ScaleToMercatorOrigin(farthest->at.first),
                    coord::ScaleToMercatorOrigin(farthest->at.second));
        for (const mapfixture::BuiltCountry& country : written.map.countries) {
            std::printf("%u %s: %zu tiles, %zu nodes, %zu links, %zu crossings\n",
                        unsigned{country.code}, country.base.c_str(), country.tiles.size(),
                        country.nodes.size(), country.links, country.crossings);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "regionmap: %s\n", e.what());
        return 1;
    }
    return 0;
}
