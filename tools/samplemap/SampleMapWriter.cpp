// samplemap FOLDER: writes the sample map (testing/builders/SampleMap.h) with its "map.ini", the
// map folder that the benchmarks and the demonstration open, into FOLDER, making the folder when
// needed, with the address index of both its countries in its town layer, so that the address
// search, the reverse geocoding and the geocoder answer on it. Files of the same names are
// replaced. Exit code 0, or 1 with a message on standard error.

#include "common/text/WideString.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/LayerFolderWriter.h"
#include "testing/builders/SampleMap.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: samplemap FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    try {
        std::filesystem::create_directories(folder);
        // The cache's settings are looked for in the map folder, never in the current one.
        const std::string settings = folder + "/KxCacheSettings.ini";
        FileCache cache(WideString::FromUtf8(settings.c_str()));
        const mapfixture::BuiltMap map = mapfixture::BuildSampleMap(folder, cache);
        // The layer entries the standard presenters locate, each a copy of the map in the
        // form the layer connections open, then the map's settings last, so that a map
        // control or view finds the folder as a map.
        mapfixture::WriteLayerFolders(folder, mapfixture::kSampleMapLayers,
                                      mapfixture::SampleMapSketch().c_str(),
                                      mapfixture::kSampleMapOptions);
        // The town layer's copy of the map carries the address index, as the benchmarks'
        // indexed copies do.
        addressindex::BuildSampleMapTownIndex(folder + "/Town.twn");
        mapfixture::WriteSampleMapRoutingFiles(folder);
        mapfixture::WriteSampleMapIni(folder, map);
        for (const mapfixture::BuiltCountry& country : map.countries) {
            std::printf("%u %s: %zu tiles, %zu nodes, %zu links, %zu crossings\n",
                        unsigned{country.code}, country.base.c_str(), country.tiles.size(),
                        country.nodes.size(), country.links, country.crossings);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "samplemap: %s\n", e.what());
        return 1;
    }
    return 0;
}
