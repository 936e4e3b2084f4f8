#pragma once
// CFreeType: the font and text engine of the FreeType labeler. It finds the "*.ttf" files of a
// font folder, installs the fonts that registrations ask for, keeps loaded glyph outlines per
// font slot, lays label texts out (with rotation and right-to-left reversal of Hebrew and
// Arabic texts), renders them into 24-bit work bitmaps with an optional halo and underline and
// hands the result to the engine manager. Its messages go to the log channel "renderfont".
//
// Errors: Initialize answers 0, -5063 (no usable font file, the default font does not install,
// or no font installed) or -5064 (the size cannot be obtained); RegisterFont answers 0, -5063
// (no font matches; index 0) or -5010 (bad argument or not initialised). Until Initialize
// succeeds every other operation does nothing. Font indices stay valid until the next
// FontGroupChanged or a ResetStrings with another scale.
//
// Ownership: the engine owns its font handle, glyph images, string slots and work bitmaps;
// the engine manager is borrowed (it owns the labeler that owns this engine). Threads: the
// map rendering thread only; the glyph gamma set here is process-wide.

#include "kernel/rendering/engines/FontHandle.h"
#include "kernel/rendering/raster/GlyphBlitter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CGraphicEngineManager;
struct LabelRecord;

enum EFreeTypeError : int32_t {
    fteBadArgument = -5010,
    fteNoFont = -5063,
    fteNoSize = -5064,
};

struct GlyphRecord {
    uint32_t index = 0;
    FT_Glyph image = nullptr; // owned by the glyph cache table; shared by records of strings
};

struct FontFileEntry {
    std::string path;
    std::string family;
    std::string style;
};

struct WorkBitmap {
    BlitBitmap bitmap;
    uint16_t width = 0;
    uint16_t rows = 0;
};

class CFreeType {
public:
    static constexpr int32_t kSlotGlyphs = 512;
    static constexpr int32_t kCacheRows = 32;
    static constexpr int32_t kCacheRowGrowth = 4;
    static constexpr int32_t kCacheRowLength = 2000;
    static constexpr int32_t kFixedBitmaps = 10;
    static constexpr int32_t kSizeTable = 100;
    static constexpr int32_t kInitialSlots = 1000;
    static constexpr int32_t kSlotGrowth = 50;

    explicit CFreeType(CGraphicEngineManager* manager);
    ~CFreeType();
    CFreeType(const CFreeType&) = delete;
    CFreeType& operator=(const CFreeType&) = delete;

    // folder may be null (then -5063); it is expected to end with a path separator.
    int Initialize(const char16_t* folder);
    bool SetFontPath(const char16_t* folder);
    int RegisterFont(const char* family, int32_t slot, int32_t* index, bool bold, bool italic);
    void SelectFont(int32_t index, int32_t slot, bool underline, bool frame);
    void SetCharSize(double points, int32_t resolution, int32_t slot);
    void SetGammaForSize(double points, bool bold);
    void SetGamma(double gamma);
    // Colour references 0x00BBGGRR; call after SelectFont (it reads the frame flag).
    void SetColors(uint32_t text, uint32_t background);
    void FontGroupChanged();
    bool ResetStrings(double scale);
    bool MeasureText(LabelRecord* label, const char16_t* text, int32_t length, int32_t* width,
                     int32_t* height);
    void DrawText(LabelRecord* label, const char16_t* text, int32_t length, int32_t x, int32_t y);
    void Shutdown();

    // The width of an extra work bitmap asked for n pixels: 1.5 x n rounded, raised to the
    // next multiple of 100 above it, at most 8192.
    static int32_t ExtraBitmapWidth(int32_t needed);

    // State the labeler and the tests read.
    bool IsInitialized() const { return m_initialized != 0; }
    int32_t NumFonts() const { return m_handle ? m_handle->NumFonts() : 0; }
    const InstalledFace* Font(int32_t index) const;
    const std::vector<FontFileEntry>& FontFiles() const { return m_files; }
    int32_t CacheRows() const { return static_cast<int32_t>(m_glyphCache.size()); }
    int32_t CacheRowLength(int32_t row) const;
    double Gamma() const { return m_gamma; }
    int32_t CurrentFont() const { return m_currentFont; }
    int16_t UnderlineShift() const { return m_underlineShift; }
    int16_t UnderlineOffset() const { return m_underlineOffset; }
    int16_t UnderlineThickness() const { return m_underlineThickness; }
    double Scale() const { return m_scale; }
    int32_t SizeBitmap() const { return m_sizeBitmap; }
    const WorkBitmap* GetWorkBitmap(int32_t number) const;
    int32_t ExtraBitmaps() const { return static_cast<int32_t>(m_extra.size()); }
    int32_t UsedSlots() const { return m_nextSlot; }
    FontHandle* Handle() const { return m_handle.get(); }

private:
    struct StringContext {
        FT_Fixed centring = 0x8000;
        bool rotated = false;
    };
    struct Extent {
        int32_t width = 0;
        int32_t height = 0;
    };
    // Pixel columns [left, right) and image rows [top, bottom) of a work bitmap.
    struct PixelBox {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
    };

    void SetDefaultColours();
    int InstallAndFlag(const FontFileEntry& entry, bool bold, bool italic);
    void EnsureCacheRow(int32_t slot);
    void SizeCacheRow(int32_t slot, int32_t glyphs);
    void ReleaseCacheImages();
    void ReleaseSlotImages();
    void ReleaseExtraBitmaps();
    void CreateFixedBitmaps();
    void ReleaseFixedBitmaps();
    void ComputeUnderlineMetrics();
    int32_t SizeBitmapFor(int32_t rounded) const;
    std::vector<GlyphRecord>* SlotRow(int32_t slot);

    // Layout (FreeTypeLayout.cpp).
    int32_t NewStringSlot(LabelRecord* label, const char16_t* text, int32_t length);
    void LoadGlyphs(GlyphRecord* records, int32_t count);
    Extent Layout(GlyphRecord* records, FT_Glyph* positioned, int32_t count,
                  const StringContext& context, bool load);
    void Render(int32_t slot, const std::array<uint8_t, 4>& colour, bool release);
    void EnsureBitmap(LabelRecord* label, int32_t needed);
    void SelectSizeBitmap(LabelRecord* label);
    // False (no rotation) for 0, negative angles and angles above 360.
    bool SetMatrixFromAngle(double angle);
    void FillWork(const std::array<uint8_t, 4>& colour);
    void NoteDrawn(const BlitBitmap& source, int32_t x, int32_t y);
    void CopyToBlock();
    void DrawUnderline(const LabelRecord& label, int32_t x, int32_t y);
    const char16_t* PrepareText(const char16_t* text, int32_t length);
    void DrawBlock(int32_t x, int32_t y, uint32_t transparent);
    void HaloPass(int32_t x, int32_t y);

    CGraphicEngineManager* m_manager; // borrowed
    FontHandlePtr m_handle;
    FT_Matrix m_matrix{0x10000, 0, 0, 0x10000};
    FT_Size m_size = nullptr;
    FT_Face m_face = nullptr;
    std::array<uint8_t, 4> m_textColour{0, 0, 0, 0};
    std::array<uint8_t, 4> m_background{0xFF, 0xFF, 0xFF, 0xFF};
    std::array<uint8_t, 4> m_haloColour{0xFF, 0xFF, 0xFF, 0};
    std::array<uint8_t, 4> m_haloBackground{0, 0, 0, 0};
    std::array<uint8_t, 4> m_secondBackground{0xFF, 0xFF, 0xFF, 0xFF};
    uint32_t m_haloLineColour = 0x00FFFFFF;
    uint32_t m_textTransparent = 0x00FFFFFF;
    uint32_t m_haloTransparent = 0;

    std::vector<std::array<GlyphRecord, kSlotGlyphs>> m_slotGlyphs;
    std::vector<std::array<FT_Glyph, kSlotGlyphs>> m_slotImages;
    std::vector<StringContext> m_slotContext;
    std::vector<int32_t> m_slotLength;
    int32_t m_nextSlot = 0;

    std::array<WorkBitmap, kFixedBitmaps> m_fixed{};
    std::vector<std::unique_ptr<WorkBitmap>> m_extra;
    // The current work bitmap as width x rows pixels 0x00RRGGBB, bottom row first: filled
    // right before each draw, so all work bitmaps share it. It grows to the largest one drawn;
    // when the extra bitmaps go, a block of more than 16 MB goes with them.
    std::unique_ptr<uint32_t[]> m_block;
    size_t m_blockPixels = 0;
    WorkBitmap* m_current = nullptr;
    int32_t m_cursor = 0;
    // The work bitmap the row stride was worked out for (null after its release). A label's
    // bitmap number does not name it: a number from before the last reset names nothing, and
    // the label is then drawn in the bitmap that was current.
    const WorkBitmap* m_strideBitmap = nullptr;
    int32_t m_stride = 0;
    // What FillWork last filled (null when its pixels are not known to be that fill any more),
    // the fill as a block pixel, and the box the glyphs drawn since then stay within: the
    // rest of it still holds the fill, so packing it into the block needs no reading.
    const WorkBitmap* m_filled = nullptr;
    uint32_t m_fillPixel = 0;
    PixelBox m_drawn;

    std::vector<std::vector<GlyphRecord>> m_glyphCache;
    // Glyphs a resized cache row let go while laid-out strings may still point at them: they
    // are released with the strings.
    std::vector<FT_Glyph> m_retiredGlyphs;
    int32_t m_cacheRow = -1; // the current slot's row, -1 = none
    std::array<uint8_t, kSizeTable> m_sizeTable{};

    double m_gamma = 0.1;
    int32_t m_currentFont = -1;
    double m_pointSize = 10.0;
    int32_t m_roundedSize = 10;
    int16_t m_sizeBitmap = 0;
    int16_t m_underlineOffset = 0;
    int16_t m_underlineThickness = 0;
    FT_Fixed m_yScale = 0;
    uint8_t m_frame = 1;
    uint8_t m_underline = 0;
    double m_scale = 1.0;
    int16_t m_underlineShift = 1;
    std::optional<std::u16string> m_folder;
    uint8_t m_initialized = 0;
    std::vector<FontFileEntry> m_files;
    // The text of the label being laid out, reversed for right-to-left scripts.
    std::u16string m_reversed;
    // Set by each layout: how far the text reaches below its baseline, in pixels.
    int32_t m_descent = 0;
    int32_t m_lastSlot = 0; // the slot DrawText is drawing
};
