/*
 * Opens font files through FreeType, keeps a record for each installed face, and serves sizes,
 * glyph indices and bitmaps ready for the blitter. The address of a record is also the face
 * identifier of the caches, which open their own face from the record's path and index through
 * RequestFace, apart from the one opened at install. A caller creates the handle, installs files,
 * makes a record current, sets a character size and then looks up sizes and glyphs. Changed
 * rendering options reach the load flags only through UpdateLoadFlags. Since the caches refer to
 * records by address, the records must outlive the cache manager's use of them.
 */
#include "kernel/rendering/engines/FontHandle.h"

#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

constexpr size_t kMaxPath = 1024;
constexpr const char* kExtensions[] = {".ttf", ".ttc", ".otf", ".pfa", ".pfb"};

// The length test comes first so that the pointer never starts before the text.
bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// Called by the cache manager when it needs a face it does not hold. The face handed back belongs
// to the manager, which closes it itself.
FT_Error RequestFace(FTC_FaceID id, FT_Library library, FT_Pointer /*data*/, FT_Face* face) {
    const auto* font = static_cast<const InstalledFace*>(id);
    FT_Error error = FT_New_Face(library, font->path.c_str(), font->faceIndex, face);
    if (error != 0)
        return error;
    // Type 1 fonts keep their metrics in a companion file. Dropping three characters keeps the
    // dot, so "a.pfb" tries "a.afm" and "a.pfm". The results are ignored because the font is
    // usable without them.
    if (EndsWithNoCase(font->path, ".pfa") || EndsWithNoCase(font->path, ".pfb")) {
        const std::string stem = font->path.substr(0, font->path.size() - 3);
        FT_Attach_File(*face, (stem + "afm").c_str());
        FT_Attach_File(*face, (stem + "pfm").c_str());
    }
    // A newly opened face has FreeType's default character map, so the one chosen at install is
    // selected again by its index.
    if ((*face)->num_charmaps > 0 && font->cmapIndex >= 0 &&
        font->cmapIndex < (*face)->num_charmaps)
        FT_Set_Charmap(*face, (*face)->charmaps[font->cmapIndex]);
    return 0;
}

void CloseFont(InstalledFace& font) {
    if (font.face != nullptr)
        FT_Done_Face(font.face);
    font.face = nullptr;
}

} // namespace

void FontHandleDeleter::operator()(FontHandle* handle) const {
    if (handle == nullptr)
        return;
    // The cache manager's faces go first: their identifiers are the installed fonts.
    if (handle->cacheManager != nullptr)
        FTC_Manager_Done(handle->cacheManager);
    // The installed faces and the conversion buffer were allocated through the library, so both
    // are released before it is.
    ReleaseFonts(handle);
    if (handle->library != nullptr)
        FT_Bitmap_Done(handle->library, &handle->conversion);
    if (handle->library != nullptr)
        FT_Done_FreeType(handle->library);
    delete handle; // NOLINT(cppcoreguidelines-owning-memory): the deleter owns the handle
}

FontHandlePtr CreateFontHandle(FT_Encoding encoding) {
    FontHandlePtr handle(new FontHandle); // NOLINT(cppcoreguidelines-owning-memory)
    if (FT_Init_FreeType(&handle->library) != 0) {
        // A null library makes the deleter skip every call that needs one when the half-built
        // handle is destroyed on return.
        handle->library = nullptr;
        return nullptr;
    }
    if (CreateCaches(handle.get()) != 0)
        return nullptr;
    FT_Bitmap_Init(&handle->conversion);
    handle->encoding = encoding;
    return handle;
}

// Both pointers are overwritten, so an earlier cache manager must be released before this call.
// The three zeros select FreeType's default cache limits. When only the character-map cache fails,
// the manager stays in the handle and is released with it.
FT_Error CreateCaches(FontHandle* handle) {
    handle->cacheManager = nullptr;
    handle->cmapCache = nullptr;
    FT_Error error =
        FTC_Manager_New(handle->library, 0, 0, 0, RequestFace, nullptr, &handle->cacheManager);
    if (error != 0) {
        handle->cacheManager = nullptr;
        return error;
    }
    error = FTC_CMapCache_New(handle->cacheManager, &handle->cmapCache);
    if (error != 0)
        handle->cmapCache = nullptr;
    return error;
}

FT_Error FTDemo_Install_Font(FontHandle* handle, const char* path) {
    if (handle == nullptr || path == nullptr)
        return FT_Err_Invalid_Argument;
    std::string file(path, std::min(std::strlen(path), kMaxPath));
    FT_Face face = nullptr;
    FT_Error error = FT_New_Face(handle->library, file.c_str(), 0, &face);
    if (error != 0) {
        // Only a dot after the last path separator starts an extension: "fonts.d/arial" becomes
        // "fonts.d/arial.ttf", while "arial.fon" becomes "arial.ttf".
        const size_t mark = file.find_last_of("./\\");
        const size_t stem = mark != std::string::npos && file[mark] == '.' ? mark : file.size();
        const std::string base = file.substr(0, stem);
        for (const char* extension : kExtensions) {
            file = base + extension;
            error = FT_New_Face(handle->library, file.c_str(), 0, &face);
            if (error == 0)
                break;
        }
        if (error != 0)
            return error;
    }
    const FT_Long faces = face->num_faces;
    for (FT_Long n = 0; n < faces; ++n) {
        // Face 0 is still open from the probe above, so only later faces are opened here. One that
        // fails to open is skipped.
        if (n > 0 && FT_New_Face(handle->library, file.c_str(), n, &face) != 0)
            continue;
        // A face without the wanted encoding ends the install with that error; faces added in
        // earlier rounds stay installed.
        if (handle->encoding != FT_ENCODING_NONE) {
            error = FT_Select_Charmap(face, handle->encoding);
            if (error != 0) {
                FT_Done_Face(face);
                return error;
            }
        }
        auto font = std::make_unique<InstalledFace>();
        font->path = file;
        if (face->family_name != nullptr)
            std::strncpy(font->family, face->family_name, InstalledFace::kFamilyBytes - 1);
        font->faceIndex = static_cast<int32_t>(n);
        font->cmapIndex = face->charmap != nullptr ? FT_Get_Charmap_Index(face->charmap) : 0;
        font->glyphCount = static_cast<int32_t>(face->num_glyphs);
        font->face = face;
        // The vector holds pointers, so a record keeps its address when the list grows. The
        // current font and the cache identifiers depend on that.
        handle->fonts.push_back(std::move(font));
    }
    return 0;
}

void SetCurrentFont(FontHandle* handle, InstalledFace* font) {
    handle->current = font;
}

void SetCurrentCharSize(FontHandle* handle, double points, int32_t resolution) {
    // 12 points at 96 dots per inch give 96 * 12 / 72 = 16 pixels. A negative or NaN result fails
    // the range test below and also becomes 65535.
    const double pixels = std::round(resolution * points / 72.0);
    const int32_t size = pixels >= 0 && pixels <= 65535 ? static_cast<int32_t>(pixels) : 65535;
    handle->charWidth = size;
    handle->charHeight = size;
}

FT_Error FTDemo_Get_Size(FontHandle* handle, FT_Size* size) {
    if (handle->current == nullptr || handle->cacheManager == nullptr)
        return FT_Err_Invalid_Handle;
    FTC_ScalerRec scaler{};
    scaler.face_id = handle->current;
    scaler.width = static_cast<FT_UInt>(handle->charWidth);
    scaler.height = static_cast<FT_UInt>(handle->charHeight);
    // Marks width and height as whole pixels; otherwise they would be read as 26.6 fixed-point
    // points with a resolution.
    scaler.pixel = 1;
    return FTC_Manager_LookupSize(handle->cacheManager, &scaler, size);
}

// Must run after a change to any option it reads. Hinting off takes precedence over the rest, so
// no render target is set then; without anti-aliasing the monochrome target is used and the
// subpixel mode is ignored.
void UpdateLoadFlags(FontHandle* handle) {
    int32_t flags = FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;
    if (handle->autoHinting != 0)
        flags |= FT_LOAD_FORCE_AUTOHINT;
    if (handle->embeddedBitmaps == 0)
        flags |= FT_LOAD_NO_BITMAP;
    if (handle->hinting == 0) {
        flags |= FT_LOAD_NO_HINTING;
    } else if (handle->antiAliasing == 0) {
        flags |= FT_LOAD_TARGET_MONO;
    } else {
        switch (handle->subpixelMode) {
        case 1:
            flags |= FT_LOAD_TARGET_LIGHT;
            break;
        case 2:
        case 3:
            flags |= FT_LOAD_TARGET_LCD;
            break;
        case 4:
        case 5:
            flags |= FT_LOAD_TARGET_LCD_V;
            break;
        default:
            flags |= FT_LOAD_TARGET_NORMAL;
            break;
        }
    }
    handle->loadFlags = flags;
}

FT_UInt GlyphIndexOf(FontHandle* handle, uint32_t character) {
    if (handle->current == nullptr || handle->cmapCache == nullptr)
        return 0;
    return FTC_CMapCache_Lookup(handle->cmapCache, handle->current, handle->current->cmapIndex,
                                character);
}

// On an outline, rendered is set before the later checks, so the caller has to release it even
// when an error follows. The advances are 16.16 fixed-point values rounded to whole pixels: 9.5,
// stored as 0x98000, becomes 10.
FT_Error GlyphToBlitSource(FontHandle* handle, FT_Glyph image, BlitBitmap* source, int32_t* left,
                           int32_t* top, int32_t* xAdvance, int32_t* yAdvance, FT_Glyph* rendered) {
    *rendered = nullptr;
    FT_Glyph glyph = image;
    if (glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Render_Mode mode = FT_RENDER_MODE_MONO;
        if (handle->antiAliasing != 0) {
            const int32_t s = handle->subpixelMode;
            mode = s == 1             ? FT_RENDER_MODE_LIGHT
                   : s == 2 || s == 3 ? FT_RENDER_MODE_LCD
                   : s >= 4           ? FT_RENDER_MODE_LCD_V
                                      : FT_RENDER_MODE_NORMAL;
        }
        // The last argument, 0, keeps the source image alive, so the caller's glyph is untouched
        // and the bitmap is a separate object.
        FT_Error error = FT_Glyph_To_Bitmap(&glyph, mode, nullptr, 0);
        if (error != 0)
            return error;
        *rendered = glyph;
    }
    if (glyph->format != FT_GLYPH_FORMAT_BITMAP)
        return 1;
    auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    FT_Bitmap* bitmap = &bitmapGlyph->bitmap;
    source->rows = static_cast<int32_t>(bitmap->rows);
    source->width = static_cast<int32_t>(bitmap->width);
    source->pitch = bitmap->pitch;
    source->buffer = bitmap->buffer;
    source->grays = bitmap->num_grays;
    switch (bitmap->pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        source->mode = bmMono;
        source->grays = 2;
        break;
    case FT_PIXEL_MODE_GRAY:
        source->mode = bmGray;
        break;
    case FT_PIXEL_MODE_LCD:
        // FreeType reports one pixel mode for both subpixel orders, so the handle's mode decides:
        // 2 is the plain order, anything else the reversed one. The vertical case does the same
        // with 4.
        source->mode = handle->subpixelMode == 2 ? bmSubpixelH : bmSubpixelHReverse;
        break;
    case FT_PIXEL_MODE_LCD_V:
        source->mode = handle->subpixelMode == 4 ? bmSubpixelV : bmSubpixelVReverse;
        break;
    case FT_PIXEL_MODE_GRAY2:
    case FT_PIXEL_MODE_GRAY4: {
        // Expands 2 or 4 bits per pixel to one byte per pixel. The result lives in the handle's
        // single conversion bitmap, so the source must be drawn before the next conversion
        // overwrites it.
        const FT_Error error = FT_Bitmap_Convert(handle->library, bitmap, &handle->conversion, 1);
        if (error != 0)
            return error;
        source->mode = bmGray;
        source->rows = static_cast<int32_t>(handle->conversion.rows);
        source->pitch = handle->conversion.pitch;
        source->buffer = handle->conversion.buffer;
        source->grays = handle->conversion.num_grays;
        break;
    }
    default:
        return FT_Err_Invalid_Glyph_Format; // 18: no blit mode for this pixel layout
    }
    *left = bitmapGlyph->left;
    *top = bitmapGlyph->top;
    *xAdvance = static_cast<int32_t>((glyph->advance.x + 0x8000) >> 16);
    *yAdvance = static_cast<int32_t>((glyph->advance.y + 0x8000) >> 16);
    return 0;
}

void ReleaseFonts(FontHandle* handle) {
    for (auto& font : handle->fonts)
        CloseFont(*font);
    handle->fonts.clear();
    // The records are gone, so a current pointer left in place would dangle.
    handle->current = nullptr;
}
