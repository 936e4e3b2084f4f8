#pragma once
// The gamma blender: draws anti-aliased glyph coverage (256 levels, whole-pixel gray or one
// byte per colour channel) into 24-bit pixel rows. Blending runs in linear light through a
// gamma ramp; coverage is quantised to 16 levels and the 16 blends of every background and
// foreground pair met are kept in a 256-key table, so a glyph pixel costs one table read once
// its pair is known. The table is cleared when it is full, when the blender switches between
// whole-pixel and channel keys, and when it is set up with another gamma.
//
// A pixel value packs the memory bytes b0, b1, b2 of a target pixel as b0 << 16 | b1 << 8 | b2.
// There is one blender per process (GlyphBlenderInstance); it takes no lock: glyphs are drawn
// on the map rendering thread only.

#include <array>
#include <cstddef>
#include <cstdint>

enum class EGlyphSource : int32_t {
    gsGray = 4,
    gsHorizontal = 9,
    gsVertical = 10,
    gsHorizontalReverse = 11,
    gsVerticalReverse = 12,
};

// One blit prepared by SetupBlit: the clipped rectangle and where it starts in both buffers.
struct GlyphBlit {
    EGlyphSource layout = EGlyphSource::gsGray;
    const uint8_t* source = nullptr; // first visible source byte
    int32_t sourcePitch = 0;
    uint8_t* target = nullptr; // first visible target pixel
    int32_t targetPitch = 0;   // signed: negative for bottom-up memory
    int32_t width = 0;
    int32_t rows = 0;
};

class GlyphBlender {
public:
    static constexpr int kKeys = 256;
    static constexpr int kCells = 16;
    static constexpr uint32_t kNoPixel = 0xFFFFFF;

    // Channel mode off, both ramps for the gamma, an empty table primed for black on white.
    void InitBlender(double gamma);
    // gamma <= 0 builds the sRGB curve; otherwise a power curve.
    void BuildGammaRamps(double gamma);
    void ResetBlender();
    void ClearBlender();
    void UseChannels(bool on);
    // The 16 blends of a pair; the pointer stays valid until the table is cleared.
    const uint32_t* LookupCells(uint32_t background, uint32_t foreground);
    const uint8_t* LookupChannelCells(uint8_t background, uint8_t foreground);

    // 0, -1 (nothing visible) or -2 (no member for the layout). Widths and rows in pixels,
    // already divided by 3 in the subpixel direction; a negative source pitch steps backwards
    // through memory from the source pointer, which then names the image's first row.
    static int SetupBlit(GlyphBlit& blit, int32_t layout, const uint8_t* source,
                         int32_t sourcePitch, int32_t sourceWidth, int32_t sourceRows,
                         uint8_t* target, int32_t targetPitch, int32_t targetWidth,
                         int32_t targetRows, int32_t x, int32_t y);
    void Blit(const GlyphBlit& blit, uint32_t foreground);

    uint16_t Ramp(int i) const { return m_ramp[static_cast<size_t>(i)]; }
    uint8_t Inverse(int i) const { return m_inverse[static_cast<size_t>(i)]; }
    bool ChannelMode() const { return m_channels; }
    // How often the table has been cleared since construction (for the tests).
    uint32_t ClearCount() const { return m_clears; }

private:
    uint8_t BlendChannel(uint8_t b, uint8_t f, int a) const;
    void BlitGray(const GlyphBlit& blit, uint32_t foreground);
    void BlitChannels(const GlyphBlit& blit, uint32_t foreground);

    struct Remembered {
        uint32_t background = kNoPixel;
        uint32_t foreground = kNoPixel;
        const void* cells = nullptr;
    };

    std::array<uint16_t, 256> m_ramp{};
    std::array<uint8_t, 1024> m_inverse{};
    bool m_channels = false;
    // Key storage shared by both modes: a pixel key uses both halves, a channel key only the
    // low 16 bits of m_keyBackground. An empty key has m_used false.
    std::array<bool, kKeys> m_used{};
    std::array<uint32_t, kKeys> m_keyBackground{};
    std::array<uint32_t, kKeys> m_keyForeground{};
    std::array<std::array<uint32_t, kCells>, kKeys> m_pixelCells{};
    std::array<std::array<uint8_t, kCells>, kKeys> m_channelCells{};
    Remembered m_pixel;
    std::array<Remembered, 3> m_channel;
    // The clear count when m_channel's cells were taken; any other count and they may name
    // reused keys.
    uint32_t m_channelClears = ~0u;
    uint32_t m_clears = 0;
};

// The process-wide glyph gamma (initially 1.2) and the blender every blit uses.
void SetGlyphGamma(double gamma);
double GetGlyphGamma();
GlyphBlender& GlyphBlenderInstance();
// Sets the blender up again when the glyph gamma differs from the one it was last set up with.
void PrepareGlyphBlender();
