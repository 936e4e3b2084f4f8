#pragma once
// The font handle of the FreeType labeler: one FreeType library with its cache manager and
// character-map cache, the installed font faces, the current font, size and rendering options,
// and the conversion of a laid-out glyph into a bitmap the glyph blitter draws.
//
// Errors are FreeType's error codes, 0 for success. The handle owns its library, cache
// manager, installed faces and conversion bitmap; an InstalledFace is the cache manager's
// face identifier, so faces and cache manager are released together (ReleaseFontHandle,
// or ReleaseFonts followed by replacing the cache manager). The rendering thread only.

#include "kernel/rendering/raster/GlyphBlitter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct InstalledFace {
    static constexpr size_t kFamilyBytes = 52;
    char family[kFamilyBytes] = {}; // at most 51 characters, zero-terminated
    std::string path;               // the file as finally opened
    int32_t faceIndex = 0;
    int32_t cmapIndex = 0;
    int32_t glyphCount = 0;
    FT_Face face = nullptr; // opened at install, closed when the font is released
    uint8_t bold = 0;
    uint8_t italic = 0;
};

// Subpixel modes: 0 normal, 1 light, 2 and 3 horizontal, 4 and 5 vertical subpixel.
struct FontHandle {
    FT_Library library = nullptr;
    FTC_Manager cacheManager = nullptr;
    FTC_CMapCache cmapCache = nullptr;
    std::vector<std::unique_ptr<InstalledFace>> fonts;
    InstalledFace* current = nullptr;
    // The image type: the current font as face identifier, size in pixels, load flags.
    int32_t charWidth = 0;
    int32_t charHeight = 0;
    int32_t loadFlags = 0;
    int32_t hinting = 1;
    int32_t antiAliasing = 1;
    int32_t embeddedBitmaps = 1;
    int32_t autoHinting = 0;
    int32_t subpixelMode = 0;
    FT_Encoding encoding = FT_ENCODING_NONE;
    FT_Bitmap conversion{};

    int32_t NumFonts() const { return static_cast<int32_t>(fonts.size()); }
};

struct FontHandleDeleter {
    void operator()(FontHandle* handle) const;
};
using FontHandlePtr = std::unique_ptr<FontHandle, FontHandleDeleter>;

// Null when the library or the caches cannot be created.
FontHandlePtr CreateFontHandle(FT_Encoding encoding);
FT_Error CreateCaches(FontHandle* handle);
// Installs every face of the file; a file that does not open is tried with ".ttf", ".ttc",
// ".otf", ".pfa" and ".pfb" in place of its extension (or appended when it has none).
FT_Error FTDemo_Install_Font(FontHandle* handle, const char* path);
void SetCurrentFont(FontHandle* handle, InstalledFace* font);
// round(resolution * points / 72), 65535 when it does not fit 16 bits.
void SetCurrentCharSize(FontHandle* handle, double points, int32_t resolution);
FT_Error FTDemo_Get_Size(FontHandle* handle, FT_Size* size);
void UpdateLoadFlags(FontHandle* handle);
// 0 when the character is not in the current font (or no font is current).
FT_UInt GlyphIndexOf(FontHandle* handle, uint32_t character);
// 0, 1 (the glyph gives no bitmap) or a FreeType error. A bitmap rendered for the occasion
// is handed out in rendered (the caller releases it with FT_Done_Glyph); the source then
// points into it or into the handle's conversion bitmap.
FT_Error GlyphToBlitSource(FontHandle* handle, FT_Glyph image, BlitBitmap* source, int32_t* left,
                           int32_t* top, int32_t* xAdvance, int32_t* yAdvance, FT_Glyph* rendered);
void ReleaseFonts(FontHandle* handle);
