#pragma once
// The FreeType labeler: measures and draws label texts with the FreeType engine (CFreeType)
// instead of GDI. It registers the font mapper's fonts with the engine, turns the fonts' sizes
// into point sizes at the labeler's scale, places each text by the label's alignment code and
// hands the drawing to the engine, which draws through the engine manager.
//
// Initialize answers false when the engine cannot start (no usable font folder: the engine
// logs why); the labeler then draws and measures nothing. The engine is owned; the font
// mapper and the engine manager are borrowed. Threads: the painting thread, under the
// renderer's lock.

#include "kernel/rendering/engines/FontMapper.h"
#include "kernel/rendering/engines/FreeType.h"
#include "kernel/rendering/engines/GraphicEngine.h"

#include <memory>

class CFreeTypeLabeler : public CLabeler {
public:
    static constexpr int32_t kBoldWeight = 700;
    static constexpr int32_t kResolution = 96;
    static constexpr double kPointsPerHeight = -0.72;

    CFreeTypeLabeler(CFontMapper* fontMapper, CGraphicEngineManager* manager)
        : CLabeler(fontMapper, manager) {}
    ~CFreeTypeLabeler() override;

    // The single-byte form measures nothing in this labeler.
    using CLabeler::GetTextExtent;
    void RescaleFonts() override;
    void SelectFont(int32_t fontIndex, int32_t styleIndex) override;
    void DrawLabel(int32_t x, int32_t y, LabelRecord* label) override;
    void GetTextExtent(const char16_t* text, int32_t length, int32_t* width, int32_t* height,
                       LabelRecord* label) override;
    void MeasureLabel(LabelRecord* label, int32_t* width, int32_t* height) override;
    bool Initialize() override;
    void Terminate() override;
    void RegisterFont(int32_t fontIndex, int32_t styleIndex) override;
    void FontGroupChanged() override;

    // The point handed to the engine for a text of w x h pixels with vertical offset o.
    RasterPoint Place(int32_t x, int32_t y, const LabelRecord& label) const;
    // -0.72 x size x scale, moved 0.5 away from zero.
    static double PointSize(int32_t size, double scale);
    CFreeType* Engine() const { return m_engine.get(); }

private:
    void RegisterAllFonts();
    void RegisterRecord(FontRecord& record, int32_t slot);

    std::unique_ptr<CFreeType> m_engine;
};
