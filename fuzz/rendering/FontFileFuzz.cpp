// Font files of any content installed through the font handle, sized and their first glyphs
// turned into blit sources and drawn into a work bitmap.
#include "fuzz/FuzzSeeds.h"
#include "kernel/rendering/engines/FontHandle.h"
#include "kernel/rendering/raster/GlyphBlitter.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/Type1FontWriter.h"

#include <cstdio>
#include <string>

// Each input replaces the content of one scratch file, and a new font handle installs it, so no
// handle carries over to the next input. The first font is selected and sized before its size
// object is requested, and the glyphs are loaded through that object's face. A failed install or
// size request ends the input before anything is drawn.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFolder folder("fontfile-fuzz", ScratchFolder::kInMemory);
    static const std::string path = folder.File("input.ttf");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    FontHandlePtr handle = CreateFontHandle(FT_ENCODING_UNICODE);
    if (!handle || FTDemo_Install_Font(handle.get(), path.c_str()) != 0 || handle->fonts.empty())
        return 0;
    handle->subpixelMode = 0x40000;
    handle->autoHinting = 1;
    // Comes after both mode fields are set and before the glyph loop reads loadFlags.
    UpdateLoadFlags(handle.get());
    SetCurrentFont(handle.get(), handle->fonts[0].get());
    SetCurrentCharSize(handle.get(), 10, 96);
    FT_Size ftSize = nullptr;
    if (FTDemo_Get_Size(handle.get(), &ftSize) != 0)
        return 0;
    BlitBitmap target;
    if (CreateBlitBitmap(bmRgb24, 256, 40, 20, &target) != 0)
        return 0;
    // Latin A and g, then Hebrew alef; one that fails to load is skipped and the next is still
    // tried.
    for (uint32_t c : {0x41u, 0x67u, 0x5D0u}) {
        const FT_UInt index = GlyphIndexOf(handle.get(), c);
        FT_Glyph image = nullptr;
        if (FT_Load_Glyph(ftSize->face, index, handle->loadFlags) != 0 ||
            FT_Get_Glyph(ftSize->face->glyph, &image) != 0)
            continue;
        BlitBitmap source;
        int32_t left = 0, top = 0, ax = 0, ay = 0;
        FT_Glyph rendered = nullptr;
        // The baseline is at row 15, so a glyph with a top of 12 starts at row 3.
        if (GlyphToBlitSource(handle.get(), image, &source, &left, &top, &ax, &ay, &rendered) == 0)
            BlitGlyph(&target, &source, left, 15 - top, 0x102030);
        // Tested apart from the conversion's result, so a glyph handed back is freed even if the
        // call reports an error.
        if (rendered != nullptr)
            FT_Done_Glyph(rendered);
        FT_Done_Glyph(image);
    }
    ReleaseBlitBitmap(&target);
    return 0;
}

// A Type 1 font as the tests' writer writes it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({Type1FontText("Seed")});
    return 0;
}
