#pragma once
// The render configuration: the renderer's settings and the drawing objects every layer
// reaches through it. It owns one engine manager, one font mapper and one bitmap collection,
// made in its constructor (the manager first, initialised with the view rectangle
// {0, 0, 100, 100}, then given the font mapper).
//
// This header holds the members the graphic engines need; the renderer's settings are added
// beside them.
//
// Threads: the painting thread, under the renderer's global lock (CMapRenderer).

#include "kernel/rendering/Bitmap24.h"
#include "kernel/rendering/FontMapper.h"
#include "kernel/rendering/GraphicEngineManager.h"

#include <memory>

class CRenderConfiguration {
public:
    static constexpr int32_t kBitmapStep = 16;
    static constexpr int32_t kDefaultLabelerKind = CGraphicEngineManager::kGdiLabeler;

    CRenderConfiguration();
    virtual ~CRenderConfiguration();
    CRenderConfiguration(const CRenderConfiguration&) = delete;
    CRenderConfiguration& operator=(const CRenderConfiguration&) = delete;

    // Owned by the configuration; valid for its whole life.
    CGraphicEngineManager* GetGraphicEngineManager() const { return m_manager.get(); }
    CFontMapper* GetFontMapper() const { return m_fontMapper.get(); }
    BitmapCollection* GetBitmapCollection() const { return m_bitmaps.get(); }

    // The labeler kind of the key "config.labeler"; the font reset selects the default kind.
    bool SelectLabeler(int32_t kind);
    void ResetFonts();
    // While direct-device output is on, the GDI labeler draws; the kind before is restored
    // afterwards. The manager and the font mapper get the flag too.
    void SetDirectDevice(bool on);
    void SetPrintMode(bool on);
    // The GDI labeler's frame flag (0 or 1).
    void SetLabelFrame(uint8_t frame);
    // The key "birdview".
    void SetBirdView(bool on);
    // Rescales the fonts and the engines when the render scale changes.
    void SetRenderScale(double scale);
    double GetRenderScale() const { return m_renderScale; }

private:
    std::unique_ptr<CFontMapper> m_fontMapper;
    std::unique_ptr<BitmapCollection> m_bitmaps;
    std::unique_ptr<CGraphicEngineManager> m_manager;
    bool m_directDevice = false;
    int32_t m_savedLabelerKind = kDefaultLabelerKind;
    uint8_t m_labelFrame = 0;
    double m_renderScale = 1.0;
};
