/*
 * Finds and installs TrueType fonts for map labels and keeps the state that text layout and
 * drawing work from: current font, size, gamma, colours, glyph cache rows and work bitmaps.
 * Initialize comes first; then a font is registered for a cache slot, selected, sized and
 * coloured, in that order, because later steps read what earlier ones set. Laid-out strings share
 * glyph images with the cache rows, so the two are released together or in a fixed order.
 * ResetStrings drops the strings and, when the scale changes, the installed fonts too, which must
 * then be registered again.
 */
#include "kernel/rendering/engines/FreeType.h"

#include "common/log/LogClient.h"
#include "common/os/PlatformWrappers.h"
#include "common/text/WideString.h"
#include "kernel/rendering/raster/GlyphBlender.h"
#include "platform/base/Utf.h"

#include FT_LCD_FILTER_H

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr const char* kChannel = "renderfont";
constexpr int32_t kDefaultResolution = 96;
constexpr double kDefaultPoints = 10.0;
constexpr double kInitialGamma = 1.3;
// Subpixel mode outside the named modes: outlines render as vertical LCD rows while the load
// target stays normal.
constexpr int32_t kEngineSubpixelMode = 0x40000;
// The shared pixel block of the work bitmaps stays between drawing passes up to this size
// (16 MB), so that the labels of every pass do not fault in fresh memory.
constexpr size_t kKeptBlockPixels = size_t{2048} * 2048;

// Width and rows in pixels; the position is the work bitmap's number. The size table filled in
// Initialize picks only numbers 0, 3 and 6 from here.
constexpr std::array<std::array<uint16_t, 2>, CFreeType::kFixedBitmaps> kFixedSizes{{
    {32, 16},
    {40, 20},
    {60, 20},
    {80, 40},
    {140, 50},
    {148, 50},
    {160, 80},
    {180, 100},
    {200, 200},
    {300, 400},
}};

// Used to compare family names without regard to case. The cast to unsigned char matters: toupper
// is undefined for negative values, which bytes above 127 would give where char is signed.
std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Log text only. A null folder is spelled out, because passing a null pointer to a %s format is
// undefined.
std::string FolderText(const std::optional<std::u16string>& folder) {
    return folder ? platform::base::Utf16ToUtf8(*folder) : std::string("(null)");
}

// The result is compared exactly, case included, with the style names read from the font files, so
// the spelling must stay as fonts report it.
const char* StyleName(bool bold, bool italic) {
    if (bold && italic)
        return "Bold Italic";
    if (bold)
        return "Bold";
    if (italic)
        return "Italic";
    return "Regular";
}

} // namespace

// Only sizes the tables; no FreeType call happens before Initialize. The image slots are filled
// with null explicitly, since the release code tells a held glyph from an empty entry by that
// null.
CFreeType::CFreeType(CGraphicEngineManager* manager) : m_manager(manager) {
    m_slotGlyphs.resize(kInitialSlots);
    m_slotImages.resize(kInitialSlots, std::array<FT_Glyph, kSlotGlyphs>{});
    m_slotContext.resize(kInitialSlots);
    m_slotLength.resize(kInitialSlots);
    m_glyphCache.assign(kCacheRows, std::vector<GlyphRecord>(kCacheRowLength));
}

CFreeType::~CFreeType() {
    Shutdown();
}

// Colour bytes run blue, green, red. Each transparent value equals its background: white for the
// text, black for the halo. SetColors keeps the text pair equal in the same way.
void CFreeType::SetDefaultColours() {
    m_textColour = {0, 0, 0, 0};
    m_background = {0xFF, 0xFF, 0xFF, 0xFF};
    m_haloColour = {0xFF, 0xFF, 0xFF, 0};
    m_haloBackground = {0, 0, 0, 0};
    m_secondBackground = {0xFF, 0xFF, 0xFF, 0xFF};
    m_haloLineColour = 0x00FFFFFF;
    m_textTransparent = 0x00FFFFFF;
    m_haloTransparent = 0;
}

int CFreeType::Initialize(const char16_t* folder) {
    const std::optional<std::u16string> given =
        folder ? std::optional<std::u16string>(folder) : std::nullopt;
    LogFormat(kChannel, 0, "CFreeType::Initialize called with font path %s!",
              FolderText(given).c_str());
    SetDefaultColours();
    m_gamma = 0.1;
    m_cacheRow = -1;
    // Stays -1 even after the first font is made current below, so the first SelectFont goes
    // through the full selection instead of taking its shortcut.
    m_currentFont = -1;
    // A handle left by an earlier call is reused, not replaced.
    if (!m_handle)
        m_handle = CreateFontHandle(FT_ENCODING_UNICODE);
    if (!m_handle) {
        LogFormat(kChannel, 0, "CFreeType::Initialize failed! The FreeType library is missing");
        return fteNoFont;
    }
    m_handle->hinting = 1;
    m_handle->antiAliasing = 1;
    m_handle->embeddedBitmaps = 1;
    m_handle->autoHinting = 1;
    m_handle->subpixelMode = kEngineSubpixelMode;
    FT_Library_SetLcdFilter(m_handle->library, FT_LCD_FILTER_DEFAULT);

    if (!SetFontPath(folder)) {
        LogFormat(kChannel, 0, "CFreeType::Initialize failed! SetFontPath %s is failed!",
                  FolderText(given).c_str());
        return fteNoFont;
    }
    // Picks the default font by style: the first Regular file, else Bold, Bold Italic, Italic. If
    // no file has one of these exact names, the last file serves; SetFontPath has succeeded, so
    // the list is not empty.
    const FontFileEntry* chosen = nullptr;
    for (const char* style : {"Regular", "Bold", "Bold Italic", "Italic"}) {
        const auto it = std::find_if(m_files.begin(), m_files.end(),
                                     [&](const FontFileEntry& e) { return e.style == style; });
        if (it != m_files.end()) {
            chosen = &*it;
            break;
        }
    }
    if (chosen == nullptr)
        chosen = &m_files.back();
    if (FTDemo_Install_Font(m_handle.get(), chosen->path.c_str()) != 0) {
        LogFormat(kChannel, 0, "CFreeType::Initialize failed! FTDemo_Install_Font %s is failed ",
                  chosen->path.c_str());
        return fteNoFont;
    }
    if (m_handle->NumFonts() > 0) {
        // The flags must be set by hand after the installation, because RegisterFont matches
        // installed fonts by them.
        InstalledFace& last = *m_handle->fonts.back();
        last.bold = chosen->style == "Bold" || chosen->style == "Bold Italic" ? 1 : 0;
        last.italic = chosen->style == "Italic" || chosen->style == "Bold Italic" ? 1 : 0;
    }
    LogFormat(kChannel, 0, "CFreeType::Initialize %s successful", chosen->path.c_str());
    if (m_handle->NumFonts() == 0) {
        LogFormat(kChannel, 0, "CFreeType::Initialize failed! m_handle->num_fonts == 0");
        return fteNoFont;
    }
    UpdateLoadFlags(m_handle.get());
    SetCurrentFont(m_handle.get(), m_handle->fonts[0].get());
    SetCurrentCharSize(m_handle.get(), kDefaultPoints, kDefaultResolution);
    FT_Size size = nullptr;
    if (FTDemo_Get_Size(m_handle.get(), &size) != 0) {
        LogFormat(kChannel, 0, "CFreeType::Initialize failed! FTDemo_Get_Size is failed");
        return fteNoSize;
    }
    m_size = size;
    m_face = size->face;
    m_cacheRow = 0;
    SetGamma(kInitialGamma);
    CreateFixedBitmaps();
    // Maps a rounded point size to a fixed bitmap: up to 10 gives number 0 (32 x 16), 11 to 17
    // number 3 (80 x 40), 18 and above number 6 (160 x 80).
    for (int32_t i = 0; i < kSizeTable; ++i)
        m_sizeTable[static_cast<size_t>(i)] = i <= 10 ? 0 : i <= 17 ? 3 : 6;
    m_current = &m_fixed[static_cast<size_t>(m_sizeBitmap)];
    LogFormat(kChannel, 0, "CFreeType::Initialize is successfull!");
    // Set only once the face, the size and the bitmaps exist, as the other operations test this
    // flag before using them.
    m_initialized = 1;
    ComputeUnderlineMetrics();
    return 0;
}

bool CFreeType::SetFontPath(const char16_t* folder) {
    if (folder == nullptr)
        return false;
    m_folder = std::u16string(folder);
    const WideString pattern((*m_folder + u"*.ttf").c_str());
    std::vector<FileEntry> entries;
    ListFiles(pattern, entries);
    const std::string folderText = platform::base::Utf16ToUtf8(*m_folder);
    bool found = false;
    for (const FileEntry& entry : entries) {
        if (entry.directory != 0)
            continue;
        const std::u16string name(entry.name.CStr(), static_cast<size_t>(entry.name.Length()));
        m_files.push_back({folderText + platform::base::Utf16ToUtf8(name), {}, {}});
        found = true;
    }
    if (!found)
        LogFormat(kChannel, 0, "CFreeType Find font files is failed! pattern %s directory %s",
                  platform::base::Utf16ToUtf8(*m_folder + u"*.ttf").c_str(), folderText.c_str());
    // Opens the first face of each listed file just to read its family and style, then closes it.
    // Files FreeType cannot open leave the list, so later searches meet only files that opened
    // here. Missing names become empty strings, since a std::string cannot be built from null.
    for (auto it = m_files.begin(); it != m_files.end();) {
        FT_Face face = nullptr;
        if (FT_New_Face(m_handle->library, it->path.c_str(), 0, &face) != 0) {
            it = m_files.erase(it);
            continue;
        }
        it->family = face->family_name != nullptr ? face->family_name : "";
        it->style = face->style_name != nullptr ? face->style_name : "";
        FT_Done_Face(face);
        ++it;
    }
    const bool result = !m_files.empty();
    LogFormat(kChannel, 0, "CFreeType::SetFontPath returning %s!", result ? "true" : "false");
    return result;
}

// The pointer refers to a font the handle owns; do not keep it across FontGroupChanged, which
// releases the fonts.
const InstalledFace* CFreeType::Font(int32_t index) const {
    if (!m_handle || index < 0 || index >= m_handle->NumFonts())
        return nullptr;
    return m_handle->fonts[static_cast<size_t>(index)].get();
}

int32_t CFreeType::CacheRowLength(int32_t row) const {
    if (row < 0 || row >= CacheRows())
        return 0;
    return static_cast<int32_t>(m_glyphCache[static_cast<size_t>(row)].size());
}

// Answers the new font's index, or -1 so that the caller's search goes on. The count is compared
// as well: if no face was added, the flags below would land on the font that was last before.
int CFreeType::InstallAndFlag(const FontFileEntry& entry, bool bold, bool italic) {
    const int32_t before = m_handle->NumFonts();
    if (FTDemo_Install_Font(m_handle.get(), entry.path.c_str()) != 0 ||
        m_handle->NumFonts() == before)
        return -1;
    InstalledFace& last = *m_handle->fonts.back();
    last.bold = bold ? 1 : 0;
    last.italic = italic ? 1 : 0;
    return m_handle->NumFonts() - 1;
}

void CFreeType::EnsureCacheRow(int32_t slot) {
    // Grown in steps of four rows until the slot has one, so a slot far beyond the table
    // never indexes past it.
    while (slot >= CacheRows())
        m_glyphCache.resize(m_glyphCache.size() + kCacheRowGrowth,
                            std::vector<GlyphRecord>(kCacheRowLength));
}

// Makes the row long enough for the font's glyph count. A row of 2000 grows to 3500 for 3500
// glyphs, stays at 3500 for a font of 2500, and returns to 2000 for one of 500. An unchanged
// length keeps the loaded glyphs.
void CFreeType::SizeCacheRow(int32_t slot, int32_t glyphs) {
    auto& row = m_glyphCache[static_cast<size_t>(slot)];
    const auto length = static_cast<int32_t>(row.size());
    int32_t wanted = length;
    if (length < glyphs)
        wanted = glyphs;
    else if (length > kCacheRowLength && glyphs < kCacheRowLength)
        wanted = kCacheRowLength;
    if (wanted == length)
        return;
    // The row loses its glyphs, but strings measured and not yet drawn share them (a rotated
    // label is laid out again from them when drawn): they stay until the strings are dropped.
    for (GlyphRecord& record : row)
        if (record.image != nullptr)
            m_retiredGlyphs.push_back(record.image);
    row.assign(static_cast<size_t>(wanted), GlyphRecord{});
}

int CFreeType::RegisterFont(const char* family, int32_t slot, int32_t* index, bool bold,
                            bool italic) {
    // A negative slot is refused here because the cache row is indexed with it further down
    // without another check.
    if (family == nullptr || index == nullptr || m_initialized == 0 || slot < 0)
        return fteBadArgument;
    EnsureCacheRow(slot);
    // Installed fonts keep at most 51 characters of their family name.
    const std::string name = Upper(std::string(family).substr(0, InstalledFace::kFamilyBytes - 1));
    // Not cut to length like the name above: the file list keeps whole family names.
    const std::string fileName = Upper(family);
    const std::string style = StyleName(bold, italic);
    const auto& fonts = m_handle->fonts;
    int32_t found = -1;
    auto sameFlags = [&](const InstalledFace& f) {
        return (f.bold != 0) == bold && (f.italic != 0) == italic;
    };
    // Six passes from best to worst match, each skipped once a font is found: family and style
    // among installed fonts, then among files; family alone, installed then files; style alone,
    // installed then files. Looking at installed fonts first avoids installing the same file
    // again.
    for (size_t i = 0; i < fonts.size() && found < 0; ++i)
        if (sameFlags(*fonts[i]) && Upper(fonts[i]->family) == name)
            found = static_cast<int32_t>(i);
    for (size_t i = 0; i < m_files.size() && found < 0; ++i)
        if (Upper(m_files[i].family) == fileName && m_files[i].style == style)
            found = InstallAndFlag(m_files[i], bold, italic);
    for (size_t i = 0; i < fonts.size() && found < 0; ++i)
        if (Upper(fonts[i]->family) == name)
            found = static_cast<int32_t>(i);
    // Installed as neither bold nor italic, whatever was asked. If a bold request ends here
    // because the family has no bold file, the next such request finds the font in the third pass.
    for (size_t i = 0; i < m_files.size() && found < 0; ++i)
        if (Upper(m_files[i].family) == fileName)
            found = InstallAndFlag(m_files[i], false, false);
    if (found < 0 && !m_files.empty()) {
        for (size_t i = 0; i < fonts.size() && found < 0; ++i)
            if (sameFlags(*fonts[i]))
                found = static_cast<int32_t>(i);
        for (size_t i = 0; i < m_files.size() && found < 0; ++i)
            if (m_files[i].style == style)
                found = InstallAndFlag(m_files[i], bold, italic);
    }
    if (found < 0) {
        *index = 0;
        LogFormat(kChannel, 0, "CFreeType::RegisterFont %s %d bold %d italic %d failed",
                  name.c_str(), 0, bold ? 1 : 0, italic ? 1 : 0);
        return fteNoFont;
    }
    *index = found;
    LogFormat(kChannel, 0, "CFreeType::RegisterFont %s %d bold %d italic %d successful",
              fonts[static_cast<size_t>(found)]->family, found, bold ? 1 : 0, italic ? 1 : 0);
    SizeCacheRow(slot, fonts[static_cast<size_t>(found)]->glyphCount);
    return 0;
}

// The underline and frame flags are taken over even when the index is unknown or already current.
// A negative slot keeps the current cache row.
void CFreeType::SelectFont(int32_t index, int32_t slot, bool underline, bool frame) {
    if (m_initialized == 0)
        return;
    m_underline = underline ? 1 : 0;
    m_frame = frame ? 1 : 0;
    if (slot >= 0)
        EnsureCacheRow(slot);
    // The font is already set in the handle, so only the row moves. ResetStrings and
    // FontGroupChanged put -1 in the current font to defeat this shortcut.
    if (index == m_currentFont) {
        m_cacheRow = slot >= 0 ? slot : m_cacheRow;
        return;
    }
    if (index >= 0 && index < m_handle->NumFonts()) {
        SetCurrentFont(m_handle.get(), m_handle->fonts[static_cast<size_t>(index)].get());
        m_currentFont = index;
        m_cacheRow = slot >= 0 ? slot : m_cacheRow;
    }
}

int32_t CFreeType::SizeBitmapFor(int32_t rounded) const {
    // Print scales reach sizes beyond the table: they take its last entry.
    return m_sizeTable[static_cast<size_t>(std::clamp(rounded, 0, kSizeTable - 1))];
}

// The pointer goes stale when EnsureCacheRow adds rows, as the table may then move; fetch it again
// after any growth.
std::vector<GlyphRecord>* CFreeType::SlotRow(int32_t slot) {
    if (slot < 0 || slot >= CacheRows())
        return nullptr;
    return &m_glyphCache[static_cast<size_t>(slot)];
}

void CFreeType::SetCharSize(double points, int32_t resolution, int32_t slot) {
    if (m_initialized == 0)
        return;
    m_pointSize = points;
    const double rounded = std::round(points);
    // Bounded before the conversion, because casting a double outside the int32_t range is
    // undefined.
    m_roundedSize = rounded > 1e9    ? 1000000000
                    : rounded < -1e9 ? -1000000000
                                     : static_cast<int32_t>(rounded);
    // For example, 12.5 points round to 13, which selects bitmap 3; 150 is clamped to entry 99 and
    // selects bitmap 6.
    m_sizeBitmap = static_cast<int16_t>(SizeBitmapFor(m_roundedSize));
    m_current = &m_fixed[static_cast<size_t>(m_sizeBitmap)];
    if (slot >= 0) {
        EnsureCacheRow(slot);
        m_cacheRow = slot;
    }
    SetCurrentCharSize(m_handle.get(), points, resolution);
    FT_Size size = nullptr;
    if (FTDemo_Get_Size(m_handle.get(), &size) != 0)
        return;
    m_size = size;
    m_face = size->face;
    ComputeUnderlineMetrics();
    UpdateLoadFlags(m_handle.get());
    // Depends on the scale last given to ResetStrings. At scale 1.5, 14 points give trunc(3.0) = 3
    // and 10 points give round(1.5) = 2.
    m_underlineShift =
        static_cast<int16_t>(points > 12 ? std::trunc(2 * m_scale) : std::round(m_scale));
}

// Font units times the 16.16 scale give 1/64 pixels, rounded down to whole pixels. With a scale of
// 0.5, a position of -150 becomes -75/64 and so -2; a thickness of 100 becomes 50/64 and so 0.
// Does nothing while no size is set.
void CFreeType::ComputeUnderlineMetrics() {
    if (m_size == nullptr || m_face == nullptr)
        return;
    m_yScale = m_size->metrics.y_scale;
    m_underlineOffset = static_cast<int16_t>(
        std::floor(static_cast<double>(FT_MulFix(m_face->underline_position, m_yScale)) / 64.0));
    m_underlineThickness = static_cast<int16_t>(
        std::floor(static_cast<double>(FT_MulFix(m_face->underline_thickness, m_yScale)) / 64.0));
}

// Bold counts only above 10 points; smaller text gets 1.1 up to 8 points and 1.6 up to 10.
void CFreeType::SetGammaForSize(double points, bool bold) {
    if (points <= 8)
        SetGamma(1.1);
    else if (points <= 10)
        SetGamma(1.6);
    else
        SetGamma(bold ? 3.0 : 1.3);
}

void CFreeType::SetGamma(double gamma) {
    m_gamma = std::clamp(gamma, 0.0, 3.0);
    SetGlyphGamma(m_gamma);
}

void CFreeType::SetColors(uint32_t text, uint32_t background) {
    // Turns 0x00BBGGRR into blue, green, red order: 0x00102030 becomes 10, 20, 30 and a zero byte.
    auto bytes = [](uint32_t c) {
        return std::array<uint8_t, 4>{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                      static_cast<uint8_t>(c), 0};
    };
    m_textColour = bytes(text);
    m_background = bytes(background);
    m_textTransparent = background;
    m_secondBackground =
        m_frame != 0 ? bytes(background) : std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF};
}

// Each image is set to null once freed, so a later release skips it. Strings sharing these glyphs
// are not told, so they must be dropped along with them.
void CFreeType::ReleaseCacheImages() {
    for (auto& row : m_glyphCache)
        for (GlyphRecord& record : row)
            if (record.image != nullptr) {
                FT_Done_Glyph(record.image);
                record.image = nullptr;
            }
}

void CFreeType::FontGroupChanged() {
    if (m_initialized == 0)
        return;
    // Laid-out strings point at the cached glyphs released here: they are laid out anew.
    ReleaseSlotImages();
    // Only after the release above, which uses this count to know how many slots to visit.
    m_nextSlot = 0;
    ReleaseCacheImages();
    // The cache manager's faces are identified by the installed fonts: it goes first.
    FTC_Manager_Done(m_handle->cacheManager);
    // The character map cache belonged to the manager and went with it, so both pointers are
    // cleared before CreateCaches builds new ones.
    m_handle->cacheManager = nullptr;
    m_handle->cmapCache = nullptr;
    ReleaseFonts(m_handle.get());
    CreateCaches(m_handle.get());
    m_cacheRow = 0;
    m_currentFont = -1;
    // Both belonged to the released fonts. They stay null until SetCharSize obtains a new size.
    m_size = nullptr;
    m_face = nullptr;
    LogFormat(kChannel, 0, "CFreeType::FontGroupChanged");
}

// True means the scale changed: indices from RegisterFont are then void if the engine was
// initialised. With an equal scale, compared exactly, the installed fonts and cached glyphs stay
// and only the strings and extra bitmaps go.
bool CFreeType::ResetStrings(double scale) {
    m_currentFont = -1;
    m_strideBitmap = nullptr;
    ReleaseSlotImages();
    m_nextSlot = 0;
    ReleaseExtraBitmaps();
    // The current bitmap may have been one of the extra ones just released, so it is pointed back
    // at a fixed one.
    if (m_initialized != 0)
        m_current = &m_fixed[static_cast<size_t>(m_sizeBitmap)];
    if (scale == m_scale)
        return false;
    if (m_initialized != 0)
        FontGroupChanged();
    m_scale = scale;
    return true;
}

void CFreeType::ReleaseSlotImages() {
    // Only the slots handed out since the last reset hold images; the rest were cleared then.
    const size_t used = std::min(static_cast<size_t>(std::max(m_nextSlot, 0)), m_slotImages.size());
    for (size_t slot = 0; slot < used; ++slot)
        for (FT_Glyph& image : m_slotImages[slot])
            if (image != nullptr) {
                FT_Done_Glyph(image);
                image = nullptr;
            }
    std::fill(m_slotLength.begin(), m_slotLength.end(), 0);
    // Retired glyphs have left the cache table, so this is the one place that frees them; the
    // strings that could still use them are gone by now.
    for (FT_Glyph image : m_retiredGlyphs)
        FT_Done_Glyph(image);
    m_retiredGlyphs.clear();
}

void CFreeType::ReleaseExtraBitmaps() {
    for (auto& extra : m_extra)
        ReleaseBlitBitmap(&extra->bitmap);
    m_extra.clear();
    // These may point into the list just cleared; a new bitmap at the same address must not pass
    // for the old one.
    m_filled = nullptr;
    m_strideBitmap = nullptr;
    // The pixels of a very large label are not kept past its drawing pass.
    if (m_blockPixels > kKeptBlockPixels) {
        m_block.reset();
        m_blockPixels = 0;
    }
}

void CFreeType::CreateFixedBitmaps() {
    for (size_t i = 0; i < m_fixed.size(); ++i) {
        WorkBitmap& work = m_fixed[i];
        // A bitmap that already has pixels is kept, so running Initialize again does not allocate
        // over it.
        if (work.bitmap.buffer != nullptr)
            continue;
        work.width = kFixedSizes[i][0];
        work.rows = kFixedSizes[i][1];
        CreateBlitBitmap(bmRgb24, 256, work.width, work.rows, &work.bitmap);
    }
}

void CFreeType::ReleaseFixedBitmaps() {
    for (WorkBitmap& work : m_fixed) {
        ReleaseBlitBitmap(&work.bitmap);
    }
    m_filled = nullptr;
    m_block.reset();
    m_blockPixels = 0;
}

// Numbers 0 to 9 are the fixed bitmaps and the extra ones follow: 12 is the third extra bitmap.
// Other numbers give null.
const WorkBitmap* CFreeType::GetWorkBitmap(int32_t number) const {
    if (number >= 0 && number < kFixedBitmaps)
        return &m_fixed[static_cast<size_t>(number)];
    const int32_t extra = number - kFixedBitmaps;
    if (extra >= 0 && extra < ExtraBitmaps())
        return m_extra[static_cast<size_t>(extra)].get();
    return nullptr;
}

// Glyph images go before the handle, because FT_Done_Glyph still needs the library they came from.
// Clearing the initialised flag first turns later calls to the guarded operations into no-ops.
void CFreeType::Shutdown() {
    m_initialized = 0;
    ReleaseCacheImages();
    ReleaseSlotImages();
    ReleaseExtraBitmaps();
    m_handle.reset();
    ReleaseFixedBitmaps();
    m_size = nullptr;
    m_face = nullptr;
    m_current = nullptr;
    m_currentFont = -1;
}
