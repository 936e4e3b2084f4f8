// Parses arbitrary text as raster list lines, split as the conversion reads them (at line
// feeds and after 998 characters).
#include "rasterviewer/model/RasterListConversion.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

// Each piece ends behind its line feed, at the length limit or at the end of the text, whichever
// comes first, so "a\nb" is parsed as "a\n" and then "b".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end + 1;
        end = std::min(end, pos + rasterviewer::kListLinePiece);
        rasterviewer::RasterListLine line;
        const int fields = rasterviewer::ParseRasterListLine(text.substr(pos, end - pos), line);
        // The parser may report 0 to 6 fields and an image name no longer than the limit. Aborting
        // turns a breach of either rule into a crash the fuzzer records.
        if (fields < 0 || fields > 6 ||
            line.image.size() > static_cast<size_t>(rasterviewer::kMaxImageNameLength)) {
            std::abort();
        }
        pos = end;
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("CARTAVION_FUZZ_SEEDS");
    if (folder != nullptr) {
        // The seeds mix comma and semicolon separators, signs, a CR before the line feed, an empty
        // name and a missing or empty last field.
        std::ofstream(std::string(folder) + "/seed0")
            << "a.bmp,100,200,300,50,7\n b.png, 1,+9,9,-1,300,x\r\nc;1;2;3;4;5\n,1,2,3,4,5\n"
            << "d.bmp,1,9,9,1\ne.bmp,1,9,9,1,\n";
    }
    return 0;
}
