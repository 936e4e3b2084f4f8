/*
 * Parses the sketch once and builds it into each layer's folder, so the layers share one geometry.
 */
#include "testing/builders/LayerFolderWriter.h"

#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/builders/MapFixtureBuilder.h"

#include <filesystem>

namespace mapfixture {

std::string WriteLayerFolders(const std::string& mapFolder,
                              std::initializer_list<const char*> layers, const char* sketchText,
                              const BuildOptions& options) {
    // Parsing comes before any folder is made, so a parse error leaves nothing on disk.
    const Sketch sketch = ParseSketch(sketchText);
    std::filesystem::create_directories(mapFolder);
    for (const char* layer : layers) {
        const std::string sub = mapFolder + "/" + layer;
        std::filesystem::create_directories(sub);
        // Each layer gets its own cache, destroyed before the next layer starts.
        FileCache cache(WideString::FromUtf8((sub + "/KxCacheSettings.ini").c_str()));
        BuildMap(sketch, sub, cache, options);
    }
    return mapFolder;
}

} // namespace mapfixture
