// Layer paths through the presenter's splitting, the reduction to a connection string and the
// connect step's connection string, with the properties every split keeps.
#include "addressmonitor/presenter/LayerPath.h"
#include "fuzz/FuzzSeeds.h"
#include "mapeditor/connection/ConnectionText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    text.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8U)));
    }
    using namespace addressmonitor;
    const ExtraPathParts parts = SplitExtraPath(text);
    if (parts.server) {
        // A server path keeps its prefix, ends with ";" and holds no image item any more.
        if (!IsServerLayerPath(parts.path) || parts.path.empty()) {
            std::abort();
        }
        if (!parts.image.empty() && parts.image.back() != u';') {
            std::abort();
        }
        (void)SplitLayerNames(parts.chosen);
    }
    (void)ConnectionStringOf(text);
    (void)ModelConnectionString(text);
    (void)GeoIndexOfTable(text);
    (void)LayerSelection(text, parts.chosen);
    return 0;
}

// UTF-16 texts, low byte first.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        fuzzseeds::Utf16(u"SQL:Provider=SQLOLEDB.1;Data Source=srv;LAYERS=A;IMAGEPATH=C:\\p;"),
        fuzzseeds::Utf16(
            u"MAPPATH=C:\\Maps\\De;SQL:Provider=SQLOLEDB.1;Data Source=srv;LAYERNAME=a"),
        fuzzseeds::Utf16(u"C:\\Maps\\Address\\k.adr\\k.MDB"),
    });
    return 0;
}
