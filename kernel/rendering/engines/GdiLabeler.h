#pragma once
// The GDI labeler: measures and draws label texts with GDI text output into the labeler's
// device context (the device-context engine's canvas, a printer in direct output, or the
// raster engine's memory context). Fonts come from the font mapper.
//
// A failed measurement is logged and gives the extent 5 x 3 so placement can go on; a font
// without a GDI handle leaves the previous font selected.
//
// Threads: the painting thread, under the renderer's lock.

#include "kernel/rendering/engines/FontMapper.h"
#include "kernel/rendering/engines/GraphicEngine.h"

class CGDILabeler : public CLabeler {
public:
    static constexpr int32_t kBoldWeight = 700;
    static constexpr int32_t kFailedWidth = 5;
    static constexpr int32_t kFailedHeight = 3;
    static constexpr int32_t kMaxTextUnits = 1023;
    static constexpr COLORREF kHaloColour = 0x00FFFFFF;

    CGDILabeler(CFontMapper* fontMapper, CGraphicEngineManager* manager)
        : CLabeler(fontMapper, manager) {}

    void SetDC(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void SelectFont(int32_t fontIndex, int32_t styleIndex) override;
    void DrawLabel(int32_t x, int32_t y, LabelRecord* label) override;
    void GetTextExtent(const char* text, int32_t length, int32_t* width, int32_t* height,
                       LabelRecord* label) override;
    void GetTextExtent(const char16_t* text, int32_t length, int32_t* width, int32_t* height,
                       LabelRecord* label) override;
    void MeasureLabel(LabelRecord* label, int32_t* width, int32_t* height) override;

    // The anchor moved so that text drawn centred on its baseline sits as the alignment code
    // asks, for a text of width x height pixels.
    POINT Place(POINT anchor, int32_t width, int32_t height, uint8_t alignment) const;
    // Escapement in tenths of a degree for an angle in degrees; -1 when no font is made. An
    // angle that is not a number is taken as 0 (a horizontal label), one beyond the 32-bit range
    // of tenths as its end of that range.
    static int32_t Escapement(double angle);

    int32_t LastWidth() const { return m_lastWidth; }
    int32_t LastHeight() const { return m_lastHeight; }

protected:
    // Text output, one call per pass (halo passes included).
    virtual void OutputText(HDC dc, int32_t x, int32_t y, const char16_t* text, int32_t length);

private:
    int32_t HalfDescent() const;
    int32_t TextHeight(const FontRecord& record) const;
    void StoreExtent(bool ok, int32_t cx, int32_t* width, int32_t* height);

    bool m_bold = false;
    int32_t m_lastWidth = 0;
    int32_t m_lastHeight = 0;
};
