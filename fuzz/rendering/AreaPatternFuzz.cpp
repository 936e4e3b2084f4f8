// Arbitrary bytes as the pattern of an area type, along the paths the area settings read
// patterns: the input as Base64 text, the Base64 text of the input (so the bytes reach the
// picture decoders), and the input as a picture file named in the settings file, with an
// extension chosen by the first byte. A pattern that loads holds width * height pixels, its
// record points at them, and dimming stays inside them.

#include "common/ini/IniDocument.h"
#include "common/text/Base64.h"
#include "fuzz/FuzzSeeds.h"
#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/BmpWriter.h"
#include "testing/writers/PictureFileWriter.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kType = 3;

void Check(const PolygonConfigurationImpl& impl) {
    const Bitmap24* pattern = impl.GetPattern(kType);
    const FillPattern* record = impl.GetPatternInfo(kType);
    if (pattern == nullptr) {
        if (record != nullptr) {
            std::abort();
        }
        return;
    }
    if (record == nullptr || record->pixels != pattern->GetPixels() ||
        record->width != pattern->GetWidth() || record->height != pattern->GetHeight() ||
        pattern->GetBitCount() != 24) {
        std::abort();
    }
    const size_t count = size_t{pattern->GetWidth()} * pattern->GetHeight();
    volatile uint32_t last = pattern->GetPixels()[count - 1];
    (void)last;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFolder folder("areapatternfuzz", ScratchFolder::kInMemory);
    bool changed = false;
    BackgroundConfiguration background(nullptr, &changed);
    PolygonConfigurationImpl& impl = background.Impl();

    const std::string raw(reinterpret_cast<const char*>(data), size);
    impl.SetPatternBase64(kType, AnsiString(raw.c_str()));
    Check(impl);

    AnsiString encoded;
    if (Base64Encode(data, static_cast<uint32_t>(size), encoded)) {
        impl.SetPatternBase64(kType, encoded);
        Check(impl);
        impl.SetDim(-0.5, kType);
        impl.UpdateForScale(1.0);
        Check(impl);
    }

    static const char* const kExtensions[] = {".bmp", ".gif", ".jpg", ".png", ""};
    const char* extension = kExtensions[size > 0 ? data[0] % 5 : 0];
    const std::string name = std::string("pattern") + extension;
    std::ofstream(folder.Path() + "/" + name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    IniDocument document;
    document.LoadText(("[config.background.patternbytype]\n3=" + name + "\n").c_str());
    impl.Read(document, WideString(AnsiString(folder.Path().c_str())), "background", "");
    Check(impl);
    return 0;
}

// Picture files (the first byte also chooses the name's extension: a GIF file's gives .gif),
// and a BMP file as Base64 text.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF,
                                          0xFFFFFF, 0x000000, 0x808080};
    fixtures::WriteGifFile(fuzzseeds::Path("seed-pattern.gif"), 3, 2, pixels);
    const std::vector<uint8_t> bmp = fixtures::BmpFileBytes(3, 2, pixels, 24);
    AnsiString text;
    Base64Encode(bmp.data(), static_cast<uint32_t>(bmp.size()), text);
    fuzzseeds::Write({bmp, std::string(text.CStr())});
    return 0;
}
