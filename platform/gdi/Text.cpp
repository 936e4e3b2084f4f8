// Fonts and text: face names resolved by fontconfig, glyphs measured and drawn by FreeType.
//
// FreeType objects are not safe for concurrent use, so every call that touches a face holds
// the one font engine lock. A face belongs to its font object and keeps the FreeType library
// alive, so fonts that outlive the engine's static holder still close cleanly.

#include "platform/fs/TextCodec.h"
#include "platform/gdi/GdiObjects.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace platform::gdi {

namespace {

// Cell height of a font that asks for height 0.
constexpr int kDefaultCellHeight = 16;
constexpr int kMaxPixelsPerEm = 2048;

class FreeTypeLibrary {
public:
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
        }
    }
    ~FreeTypeLibrary() {
        if (m_library) {
            FT_Done_FreeType(m_library);
        }
    }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    FT_Library Get() const { return m_library; }
    std::recursive_mutex& Mutex() { return m_mutex; }

private:
    FT_Library m_library = nullptr;
    // Recursive: a face that fails half-way through its set-up is closed under the lock.
    std::recursive_mutex m_mutex;
};

std::shared_ptr<FreeTypeLibrary> Library() {
    static const std::shared_ptr<FreeTypeLibrary> library = std::make_shared<FreeTypeLibrary>();
    return library;
}

long Scale(long fontUnits, int pixelsPerEm, int unitsPerEm) {
    return std::lround(static_cast<double>(fontUnits) * pixelsPerEm / unitsPerEm);
}

std::u32string CodePoints(std::u16string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        out.push_back(platform::base::NextCodePoint(text, i));
    }
    return out;
}

} // namespace

// One realised font: a FreeType face at a pixel size, with the metrics the text calls report.
class FontFace {
public:
    FontFace(std::shared_ptr<FreeTypeLibrary> library, FT_Face face)
        : m_library(std::move(library)), m_face(face) {}
    ~FontFace() {
        std::lock_guard lock(m_library->Mutex());
        FT_Done_Face(m_face);
    }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FT_Face Face() const { return m_face; }

    int pixelsPerEm = 0;
    int ascent = 0;
    int descent = 0;
    int externalLeading = 0;
    int averageWidth = 0;
    int maxWidth = 0;
    FT_Int32 loadFlags = FT_LOAD_DEFAULT;
    bool embolden = false;
    bool monochrome = false;

    // The advance of one character in whole pixels, as the text is laid out; each character
    // is loaded once. The caller holds the engine lock.
    int Advance(char32_t c) {
        auto known = m_advances.find(c);
        if (known != m_advances.end()) {
            return known->second;
        }
        int advance = 0;
        if (FT_Load_Char(m_face, c, loadFlags) == 0) {
            if (embolden) {
                FT_GlyphSlot_Embolden(m_face->glyph);
            }
            advance = static_cast<int>((m_face->glyph->advance.x + 32) >> 6);
        }
        m_advances.emplace(c, advance);
        return advance;
    }

    // A character as drawn at one escapement: its coverage (0 to 255 a pixel, rows of
    // `width`), where it lies from the pen and how far it moves the pen (26.6 pixels).
    struct Glyph {
        bool loaded = false; // false: the face has no such glyph, and the pen stays
        int left = 0;
        int top = 0;
        int width = 0;
        int rows = 0;
        FT_Pos advanceX = 0;
        FT_Pos advanceY = 0;
        std::vector<uint8_t> coverage;
    };

    // The glyph of a character at an escapement, loaded and rendered on first use. The caller
    // holds the engine lock and has set the face's transform for that escapement.
    const Glyph& GlyphOf(char32_t c, LONG escapement) {
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(escapement)) << 32) | c;
        auto known = m_glyphs.find(key);
        if (known != m_glyphs.end()) {
            return known->second;
        }
        // Bounded: a face that holds more glyphs or more coverage than this starts afresh.
        constexpr size_t kMaxGlyphs = 4096;
        constexpr size_t kMaxCoverageBytes = size_t{1} << 20;
        if (m_glyphs.size() >= kMaxGlyphs || m_coverageBytes >= kMaxCoverageBytes) {
            m_glyphs.clear();
            m_coverageBytes = 0;
        }
        Glyph& glyph = m_glyphs[key];
        if (FT_Load_Char(m_face, c, loadFlags) != 0) {
            return glyph;
        }
        FT_GlyphSlot slot = m_face->glyph;
        if (embolden) {
            FT_GlyphSlot_Embolden(slot);
        }
        glyph.loaded = true;
        if (FT_Render_Glyph(slot, monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = slot->bitmap;
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            glyph.width = static_cast<int>(bitmap.width);
            glyph.rows = static_cast<int>(bitmap.rows);
            glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
            m_coverageBytes += glyph.coverage.size();
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                const unsigned char* bits =
                    bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
                uint8_t* out = glyph.coverage.data() + static_cast<size_t>(row) * bitmap.width;
                for (unsigned col = 0; col < bitmap.width; ++col) {
                    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                        out[col] = (bits[col / 8] & (0x80 >> (col % 8))) ? 255 : 0;
                    } else {
                        out[col] = bits[col];
                    }
                }
            }
        }
        glyph.advanceX = slot->advance.x;
        glyph.advanceY = slot->advance.y;
        return glyph;
    }

private:
    std::shared_ptr<FreeTypeLibrary> m_library;
    FT_Face m_face;
    std::unordered_map<char32_t, int> m_advances; // guarded by the engine lock
    std::unordered_map<uint64_t, Glyph> m_glyphs; // by escapement and character; engine lock
    size_t m_coverageBytes = 0;                   // of the glyphs held; engine lock
};

namespace {

// The file fontconfig chose for a family, weight and slant.
struct FaceFile {
    std::string path;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
};

// Face names of raster fonts, each drawn with a bitmap family installed in its place. Names
// compare without regard to case, as face names do.
struct RasterFace {
    std::string_view name;
    const char* family;
};
constexpr RasterFace kRasterFaces[] = {
    {"Terminal", "Terminus"},
};

const RasterFace* FindRasterFace(std::string_view name) {
    for (const RasterFace& face : kRasterFaces) {
        if (std::ranges::equal(name, face.name, [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return &face;
        }
    }
    return nullptr;
}

// Fontconfig's answer for a request, asked once per family, weight, slant and kind. Outline
// faces are preferred over any family; a raster request prefers bitmap strikes instead. The
// caller holds the engine lock.
std::optional<FaceFile> MatchFace(const std::string& family, int weight, bool italic,
                                  bool scalable) {
    static std::map<std::tuple<std::string, int, bool, bool>, std::optional<FaceFile>> matches;
    const auto key = std::make_tuple(family, weight, italic, scalable);
    auto found = matches.find(key);
    if (found != matches.end()) {
        return found->second;
    }
    std::optional<FaceFile> file;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, scalable ? FcTrue : FcFalse);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
            file.emplace();
            file->path = reinterpret_cast<const char*>(path);
            FcPatternGetInteger(match, FC_INDEX, 0, &file->index);
            FcPatternGetInteger(match, FC_WEIGHT, 0, &file->weight);
        }
        FcPatternDestroy(match);
    }
    matches.emplace(key, file);
    return file;
}

// Fonts that ask for the same face at the same size share one realised face; an entry lives
// as long as a font uses it. Guarded by the engine lock.
using FaceKey = std::tuple<std::string, int, int32_t, bool, bool>;
std::map<FaceKey, std::weak_ptr<FontFace>>& SharedFaces() {
    static std::map<FaceKey, std::weak_ptr<FontFace>> faces;
    return faces;
}

// The faces used last stay open after their fonts are gone, with their glyphs, so that a
// font made and deleted for every piece of text finds its face ready. Most recent first;
// guarded by the engine lock.
constexpr size_t kRecentFaces = 32;
std::vector<std::shared_ptr<FontFace>>& RecentFaces() {
    static std::vector<std::shared_ptr<FontFace>> faces;
    return faces;
}

void KeepRecent(const std::shared_ptr<FontFace>& face) {
    auto& recent = RecentFaces();
    auto found = std::find(recent.begin(), recent.end(), face);
    if (found == recent.end()) {
        if (recent.size() >= kRecentFaces) {
            recent.pop_back();
        }
        recent.insert(recent.begin(), face);
    } else {
        std::rotate(recent.begin(), found, found + 1);
    }
}

// Sizes an outline face: a negative height is the em size, a positive one the whole cell.
bool SizeOutline(FontFace& realized, LONG height) {
    FT_Face face = realized.Face();
    const int unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    long winAscent = face->ascender;
    long winDescent = -face->descender;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    int ppem = 0;
    if (height < 0) {
        ppem = static_cast<int>(std::min<int64_t>(-int64_t{height}, kMaxPixelsPerEm));
    } else {
        const int cell = height > 0 ? height : kDefaultCellHeight;
        ppem = static_cast<int>(
            std::lround(static_cast<double>(cell) * unitsPerEm / (winAscent + winDescent)));
    }
    ppem = std::clamp(ppem, 1, kMaxPixelsPerEm);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) {
        return false;
    }
    realized.pixelsPerEm = ppem;
    realized.ascent = static_cast<int>(Scale(winAscent, ppem, unitsPerEm));
    realized.descent = static_cast<int>(Scale(winDescent, ppem, unitsPerEm));
    realized.externalLeading = static_cast<int>(std::max<long>(
        0, Scale(face->height - (face->ascender - face->descender), ppem, unitsPerEm)));
    realized.averageWidth = os2 && os2->version != 0xFFFF
                                ? static_cast<int>(Scale(os2->xAvgCharWidth, ppem, unitsPerEm))
                                : ppem / 2;
    realized.maxWidth = static_cast<int>(Scale(face->max_advance_width, ppem, unitsPerEm));
    return true;
}

// Sizes a bitmap face: it cannot be scaled, so the strike nearest the asked height is taken,
// the smaller one of two equally near. A negative height is compared with a strike's em size,
// any other with its cell height.
bool SizeStrike(FontFace& realized, LONG height) {
    FT_Face face = realized.Face();
    const int64_t wanted = height < 0 ? -int64_t{height} : height > 0 ? height : kDefaultCellHeight;
    int best = -1;
    int64_t bestSize = 0;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        const FT_Bitmap_Size& strike = face->available_sizes[i];
        const int64_t size = height < 0 ? (strike.y_ppem + 32) >> 6 : strike.height;
        const int64_t distance = std::abs(size - wanted);
        const int64_t bestDistance = std::abs(bestSize - wanted);
        if (best < 0 || distance < bestDistance || (distance == bestDistance && size < bestSize)) {
            best = i;
            bestSize = size;
        }
    }
    if (best < 0 || FT_Select_Size(face, best) != 0) {
        return false;
    }
    const FT_Size_Metrics& metrics = face->size->metrics;
    auto pixels = [](FT_Pos value) { return static_cast<int>((value + 32) >> 6); };
    realized.pixelsPerEm = std::max<int>(1, metrics.y_ppem);
    realized.ascent = pixels(metrics.ascender);
    realized.descent = pixels(-metrics.descender);
    realized.externalLeading =
        std::max(0, pixels(metrics.height) - realized.ascent - realized.descent);
    // Widths come from the strike's glyphs: the size's widest advance is taken from the
    // font-wide header and can be a pixel off them.
    realized.averageWidth = realized.pixelsPerEm / 2;
    if (FT_Load_Char(face, U'x', FT_LOAD_DEFAULT) == 0) {
        realized.averageWidth = pixels(face->glyph->advance.x);
    }
    realized.maxWidth = FT_IS_FIXED_WIDTH(face)
                            ? realized.averageWidth
                            : std::max(realized.averageWidth, pixels(metrics.max_advance));
    return true;
}

std::shared_ptr<FontFace> Realize(const LOGFONTW& font) {
    std::shared_ptr<FreeTypeLibrary> library = Library();
    if (!library->Get() || !FcInit()) {
        return nullptr;
    }
    std::u16string_view faceName(font.lfFaceName,
                                 std::find(font.lfFaceName, font.lfFaceName + LF_FACESIZE, u'\0') -
                                     font.lfFaceName);
    std::string family = platform::fs::Utf16ToUtf8(faceName);
    if (family.empty()) {
        family = "sans-serif";
    }
    const RasterFace* raster = FindRasterFace(family);
    if (raster) {
        family = raster->family;
    }
    const int weight = font.lfWeight > 0 ? std::clamp(font.lfWeight, 1, 1000) : FW_NORMAL;
    const std::optional<FaceFile> file =
        MatchFace(family, weight, font.lfItalic != 0, raster == nullptr);
    if (!file) {
        return nullptr;
    }
    const bool monochrome = font.lfQuality == NONANTIALIASED_QUALITY;
    // A bold request that found only a regular face is emboldened.
    const bool embolden = weight >= 600 && file->weight < FC_WEIGHT_DEMIBOLD;
    const FaceKey key{file->path, file->index, font.lfHeight, monochrome, embolden};
    auto& shared = SharedFaces();
    auto known = shared.find(key);
    if (known != shared.end()) {
        if (std::shared_ptr<FontFace> face = known->second.lock()) {
            KeepRecent(face);
            return face;
        }
    }
    constexpr size_t kPruneAbove = 256;
    if (shared.size() > kPruneAbove) {
        std::erase_if(shared, [](const auto& entry) { return entry.second.expired(); });
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library->Get(), file->path.c_str(), file->index, &face) != 0) {
        return nullptr;
    }
    auto realized = std::make_shared<FontFace>(library, face);
    const bool sized = FT_IS_SCALABLE(face) ? SizeOutline(*realized, font.lfHeight)
                                            : SizeStrike(*realized, font.lfHeight);
    if (!sized) {
        return nullptr;
    }
    realized->monochrome = monochrome;
    realized->loadFlags = monochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
    realized->embolden = embolden;
    shared[key] = realized;
    KeepRecent(realized);
    return realized;
}

// The realised face of the context's font, resolving it on first use; null when no face can
// be found. The caller holds the engine lock.
FontFace* FaceOf(DeviceContext& dc) {
    FontObject* font = dc.font.object.get();
    if (!font) {
        return nullptr;
    }
    if (!font->face) {
        font->face = Realize(font->font);
    }
    return font->face.get();
}

int TextWidth(FontFace& face, const std::u32string& text) {
    int width = 0;
    for (char32_t c : text) {
        width += face.Advance(c);
    }
    return width;
}

// Lays `coverage` of `colour` over one pixel inside the clip.
void BlendPixel(Surface& surface, uint32_t& pixel, uint32_t colour, unsigned coverage) {
    if (coverage == 0) {
        return;
    }
    if (surface.monochrome || coverage >= 255) {
        if (!surface.monochrome || coverage >= 128) {
            pixel = surface.monochrome ? ToMonochrome(colour) : colour;
        }
        return;
    }
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned d = (pixel >> shift) & 0xFF;
        const unsigned c = (colour >> shift) & 0xFF;
        const unsigned v = (c * coverage + d * (255 - coverage) + 127) / 255;
        out |= v << shift;
    }
    pixel = out;
}

void FillQuad(DeviceContext& dc, const std::vector<RECT>& clip, const POINT quad[4],
              COLORREF colour) {
    BrushObject brush;
    brush.colour = colour;
    const int rop = dc.rop2;
    const int fill = dc.polyFillMode;
    dc.rop2 = R2_COPYPEN;
    dc.polyFillMode = ALTERNATE;
    FillPolygonSpans(dc, clip, quad, 4, brush);
    dc.rop2 = rop;
    dc.polyFillMode = fill;
}

BOOL RenderText(HDC hdc, int x, int y, std::u16string_view text) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return FALSE;
    }
    std::shared_ptr<FreeTypeLibrary> library = Library();
    std::lock_guard lock(library->Mutex());
    FontFace* face = FaceOf(*dc);
    if (!face) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const std::u32string codes = CodePoints(text);
    const int width = TextWidth(*face, codes);
    const LOGFONTW& font = dc->font.object->font;
    const double angle = font.lfEscapement / 10.0 * std::numbers::pi / 180.0;
    const double cosA = std::cos(angle);
    const double sinA = std::sin(angle);
    const UINT align = dc->textAlign;
    if (align & TA_UPDATECP) {
        x = dc->position.x;
        y = dc->position.y;
    }
    // Far beyond any surface every reference point draws nothing; held in range so the
    // glyph positions cannot overflow.
    constexpr int kFar = 1 << 28;
    x = std::clamp(x, -kFar, kFar);
    y = std::clamp(y, -kFar, kFar);
    // The current position stays logical; drawing goes to device pixels.
    x += dc->origin.x;
    y += dc->origin.y;
    double along = 0;
    if ((align & TA_CENTER) == TA_CENTER) {
        const int halfWidth = width / 2; // whole pixels, as the device aligns
        along = -halfWidth;
    } else if (align & TA_RIGHT) {
        along = -width;
    }
    double down = 0;
    if ((align & TA_BASELINE) == TA_BASELINE) {
        down = 0;
    } else if (align & TA_BOTTOM) {
        down = -face->descent;
    } else {
        down = face->ascent;
    }
    // Text space: u along the baseline, v downwards; the device turns it by the escapement.
    const double originX = x + along * cosA + down * sinA;
    const double originY = y - along * sinA + down * cosA;
    auto toDevice = [&](double u, double v) {
        return POINT{static_cast<LONG>(std::lround(originX + u * cosA + v * sinA)),
                     static_cast<LONG>(std::lround(originY - u * sinA + v * cosA))};
    };
    Surface* surface = dc->Target();
    if (surface) {
        const std::vector<RECT> clip = dc->ClipBoxes();
        if (dc->bkMode == OPAQUE) {
            const POINT box[4] = {toDevice(0, -face->ascent), toDevice(width, -face->ascent),
                                  toDevice(width, face->descent), toDevice(0, face->descent)};
            FillQuad(*dc, clip, box, dc->bkColour);
        }
        const uint32_t colour = ToPixel(dc->textColour);
        FT_Face ft = face->Face();
        FT_Matrix matrix{static_cast<FT_Fixed>(std::lround(cosA * 65536)),
                         static_cast<FT_Fixed>(std::lround(-sinA * 65536)),
                         static_cast<FT_Fixed>(std::lround(sinA * 65536)),
                         static_cast<FT_Fixed>(std::lround(cosA * 65536))};
        FT_Set_Transform(ft, font.lfEscapement != 0 ? &matrix : nullptr, nullptr);
        double penX = originX;
        double penY = originY;
        for (char32_t c : codes) {
            const FontFace::Glyph& glyph = face->GlyphOf(c, font.lfEscapement);
            if (!glyph.loaded) {
                continue;
            }
            const int gx = static_cast<int>(std::lround(penX)) + glyph.left;
            const int gy = static_cast<int>(std::lround(penY)) - glyph.top;
            // The clip boxes are disjoint and lie on the surface: each pixel inside is
            // blended once.
            for (const RECT& box : clip) {
                const int top = std::max<int>(gy, box.top);
                const int bottom =
                    static_cast<int>(std::min<int64_t>(int64_t{gy} + glyph.rows, box.bottom));
                const int left = std::max<int>(gx, box.left);
                const int right =
                    static_cast<int>(std::min<int64_t>(int64_t{gx} + glyph.width, box.right));
                for (int py = top; py < bottom; ++py) {
                    const uint8_t* cover =
                        glyph.coverage.data() + static_cast<size_t>(py - gy) * glyph.width;
                    uint32_t* pixels = surface->Row(py);
                    for (int px = left; px < right; ++px) {
                        BlendPixel(*surface, pixels[px], colour, cover[px - gx]);
                    }
                }
            }
            penX += glyph.advanceX / 64.0;
            penY -= glyph.advanceY / 64.0;
        }
        FT_Set_Transform(ft, nullptr, nullptr);
        const int unitsPerEm = ft->units_per_EM > 0 ? ft->units_per_EM : 2048;
        const int thickness = std::max<int>(
            1, static_cast<int>(Scale(ft->underline_thickness, face->pixelsPerEm, unitsPerEm)));
        auto line = [&](int v) {
            const POINT quad[4] = {toDevice(0, v), toDevice(width, v),
                                   toDevice(width, v + thickness), toDevice(0, v + thickness)};
            FillQuad(*dc, clip, quad, dc->textColour);
        };
        if (font.lfUnderline) {
            line(std::max<int>(1, static_cast<int>(Scale(-ft->underline_position, face->pixelsPerEm,
                                                         unitsPerEm))));
        }
        if (font.lfStrikeOut) {
            line(-face->ascent / 3);
        }
    }
    if ((align & TA_UPDATECP) && (align & TA_CENTER) != TA_CENTER) {
        const int step = (align & TA_RIGHT) ? -width : width;
        dc->position = {static_cast<LONG>(std::lround(x - dc->origin.x + step * cosA)),
                        static_cast<LONG>(std::lround(y - dc->origin.y - step * sinA))};
    }
    return TRUE;
}

BOOL Extent(HDC hdc, std::u16string_view text, SIZE* size) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return FALSE;
    }
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<FreeTypeLibrary> library = Library();
    std::lock_guard lock(library->Mutex());
    FontFace* face = FaceOf(*dc);
    if (!face) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    size->cx = TextWidth(*face, CodePoints(text));
    size->cy = face->ascent + face->descent;
    return TRUE;
}

std::u16string AnsiText(LPCSTR text, int length) {
    const std::string_view bytes(text, static_cast<size_t>(length));
    return platform::fs::IsValidUtf8(bytes) ? platform::fs::Utf8ToUtf16(bytes)
                                            : platform::fs::Cp1252ToUtf16(bytes);
}

} // namespace
} // namespace platform::gdi

using namespace platform::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<FontObject>();
    object->font = *font;
    object->font.lfFaceName[LF_FACESIZE - 1] = u'\0';
    return static_cast<HFONT>(InsertObject(std::move(object)));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
    LOGFONTW font;
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = weight;
    font.lfItalic = static_cast<uint8_t>(italic != 0);
    font.lfUnderline = static_cast<uint8_t>(underline != 0);
    font.lfStrikeOut = static_cast<uint8_t>(strikeOut != 0);
    font.lfCharSet = static_cast<uint8_t>(charSet);
    font.lfOutPrecision = static_cast<uint8_t>(outPrecision);
    font.lfClipPrecision = static_cast<uint8_t>(clipPrecision);
    font.lfQuality = static_cast<uint8_t>(quality);
    font.lfPitchAndFamily = static_cast<uint8_t>(pitchAndFamily);
    if (faceName) {
        for (int i = 0; i < LF_FACESIZE - 1 && faceName[i]; ++i) {
            font.lfFaceName[i] = faceName[i];
        }
    }
    return CreateFontIndirectW(&font);
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return FALSE;
    }
    if (!metrics) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<FreeTypeLibrary> library = Library();
    std::lock_guard lock(library->Mutex());
    FontFace* face = FaceOf(*dc);
    if (!face) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const LOGFONTW& font = dc->font.object->font;
    constexpr LONG kAspect = 96;
    *metrics = TEXTMETRICW{};
    metrics->tmAscent = face->ascent;
    metrics->tmDescent = face->descent;
    metrics->tmHeight = face->ascent + face->descent;
    metrics->tmInternalLeading = std::max(0, metrics->tmHeight - face->pixelsPerEm);
    metrics->tmExternalLeading = face->externalLeading;
    metrics->tmAveCharWidth = face->averageWidth;
    metrics->tmMaxCharWidth = face->maxWidth;
    metrics->tmWeight = font.lfWeight > 0 ? font.lfWeight : FW_NORMAL;
    metrics->tmDigitizedAspectX = kAspect;
    metrics->tmDigitizedAspectY = kAspect;
    metrics->tmFirstChar = u' ';
    metrics->tmLastChar = u'\xFFFC';
    metrics->tmDefaultChar = u'?';
    metrics->tmBreakChar = u' ';
    metrics->tmItalic = font.lfItalic;
    metrics->tmUnderlined = font.lfUnderline;
    metrics->tmStruckOut = font.lfStrikeOut;
    // Outline faces are vector fonts, and TrueType when they come as SFNT files; a bitmap face
    // is neither, even in an SFNT file of strikes only.
    const FT_Face ft = face->Face();
    BYTE kind = FT_IS_FIXED_WIDTH(ft) ? 0 : TMPF_FIXED_PITCH; // the bit is set for variable pitch
    if (FT_IS_SCALABLE(ft)) {
        kind |= TMPF_VECTOR;
        if (FT_IS_SFNT(ft)) {
            kind |= TMPF_TRUETYPE;
        }
    }
    metrics->tmPitchAndFamily = static_cast<BYTE>(kind | (font.lfPitchAndFamily & 0xF0));
    metrics->tmCharSet = font.lfCharSet;
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size) {
    if (length < 0 || (!text && length > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Extent(dc, std::u16string_view(text ? text : u"", static_cast<size_t>(length)), size);
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
    if (length < 0 || (!text && length > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Extent(dc, AnsiText(text ? text : "", length), size);
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
    if (length < 0 || (!text && length > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return RenderText(dc, x, y,
                      std::u16string_view(text ? text : u"", static_cast<size_t>(length)));
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    if (length < 0 || (!text && length > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return RenderText(dc, x, y, AnsiText(text ? text : "", length));
}

int DrawTextW(HDC hdc, LPCWSTR text, int length, RECT* rect, UINT format) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return 0;
    }
    if (!rect || (!text && length != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view all;
    if (text) {
        all = length < 0 ? std::u16string_view(text)
                         : std::u16string_view(text, static_cast<size_t>(length));
    }
    std::u16string plain;
    for (size_t i = 0; i < all.size(); ++i) {
        const char16_t c = all[i];
        if (c == u'&' && !(format & DT_NOPREFIX)) {
            if (i + 1 < all.size() && all[i + 1] == u'&') {
                plain += u'&';
                ++i;
            }
            continue;
        }
        if (c == u'\r') {
            continue;
        }
        if (c == u'\n' && (format & DT_SINGLELINE)) {
            plain += u' ';
            continue;
        }
        plain += c;
    }
    std::vector<std::u16string_view> lines;
    const std::u16string_view rest(plain);
    size_t start = 0;
    while (true) {
        const size_t end = rest.find(u'\n', start);
        lines.push_back(rest.substr(start, end == std::u16string_view::npos ? end : end - start));
        if (end == std::u16string_view::npos) {
            break;
        }
        start = end + 1;
    }
    std::vector<LONG> widths;
    LONG lineHeight = 0;
    {
        std::shared_ptr<FreeTypeLibrary> library = Library();
        std::lock_guard lock(library->Mutex());
        FontFace* face = FaceOf(*dc);
        if (!face) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        lineHeight = face->ascent + face->descent;
        for (std::u16string_view line : lines) {
            widths.push_back(TextWidth(*face, CodePoints(line)));
        }
    }
    const LONG height = lineHeight * static_cast<LONG>(lines.size());
    if (format & DT_CALCRECT) {
        rect->right = rect->left + *std::max_element(widths.begin(), widths.end());
        rect->bottom = rect->top + height;
        return height;
    }
    LONG top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) {
            top = rect->top + (rect->bottom - rect->top - height) / 2;
        } else if (format & DT_BOTTOM) {
            top = rect->bottom - height;
        }
    }
    // Drawn left and top aligned, inside the rectangle; the context's own settings come back.
    std::optional<pixman_region32_t> savedClip;
    if (!(format & DT_NOCLIP)) {
        if (dc->clip) {
            savedClip.emplace();
            pixman_region32_init(&*savedClip);
            pixman_region32_copy(&*savedClip, &*dc->clip);
        }
        IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
    }
    const UINT align = dc->textAlign;
    dc->textAlign = TA_LEFT | TA_TOP;
    BOOL drawn = TRUE;
    for (size_t i = 0; i < lines.size(); ++i) {
        LONG x = rect->left;
        if (format & DT_CENTER) {
            x = rect->left + (rect->right - rect->left - widths[i]) / 2;
        } else if (format & DT_RIGHT) {
            x = rect->right - widths[i];
        }
        drawn &= RenderText(hdc, x, top + lineHeight * static_cast<LONG>(i), lines[i]);
    }
    dc->textAlign = align;
    if (!(format & DT_NOCLIP)) {
        pixman_region32_fini(&*dc->clip);
        dc->clip.reset();
        if (savedClip) {
            dc->clip.emplace();
            pixman_region32_init(&*dc->clip);
            pixman_region32_copy(&*dc->clip, &*savedClip);
            pixman_region32_fini(&*savedClip);
        }
    }
    return drawn ? height : 0;
}

int GetTextFaceW(HDC hdc, int size, char16_t* name) {
    auto dc = LookupDc(hdc);
    if (!dc || !dc->font.object) {
        return 0;
    }
    const char16_t* face = dc->font.object->font.lfFaceName;
    const int length = static_cast<int>(std::find(face, face + LF_FACESIZE, u'\0') - face);
    if (!name) {
        return length + 1;
    }
    if (size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int copied = std::min(length, size - 1);
    std::copy(face, face + copied, name);
    name[copied] = u'\0';
    return copied;
}
