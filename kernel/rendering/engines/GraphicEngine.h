#pragma once
// The contracts of the graphic engines and the labelers.
//
// Every map drawing call runs through the engine manager, which holds the active engine and
// its EngineFunctionTable: 44 plain functions, each called with its own arguments followed by
// the engine object, replaced as a whole when the active engine changes. CGraphicEngineBase is
// the state every engine carries and the manager copies from one engine to the next. CLabeler
// is the labelers' base: as it stands it draws and measures nothing.
//
// Colours are colour references (0x00BBGGRR); points and sizes are 32-bit pixel values with y
// growing upwards from the bottom of the view; rectangles are {left, top, right, bottom}.
//
// Ownership: the manager owns the engines and the labeler; engines borrow the projection and
// the labeler. Threads: the painting thread only, under the renderer's lock.

#include "kernel/rendering/LabelRecord.h"
#include "kernel/rendering/raster/RasterCore.h"
#include "platform/base/Rect.h"
#include "platform/gdi/Gdi.h"

#include <array>
#include <climits>
#include <cstdint>

class CGraphicEngineBase;
class CGraphicEngineManager;
class CFontMapper;
class CLabeler;
class MapProjection;
class RasterEngine;

// Codes of the engines' failures.
enum EGraphicEngineError : int {
    geeEmptyRect = -5005,
    geeRasterInitFailed = -5022,
    geeRasterResizeFailed = -5023,
    geeRectSmallerThanOffscreen = -5090,
};

// The 44 entries, in table order.
struct EngineFunctionTable {
    using Engine = CGraphicEngineBase*;
    RasterSurfaceRecord* (*GetSurface)(Engine);
    void (*SetViewRect)(const RECT&, Engine);
    int (*PrepareOffscreen)(const RECT&, Engine);
    int (*SetPenColour)(uint32_t, Engine);
    int (*SetFillColour)(uint32_t, Engine);
    int (*SetShadeColour)(uint32_t, Engine);
    int (*SetTransparency)(uint8_t, Engine);
    int (*SetRasterOp)(uint8_t, Engine);
    int (*SetPenWidth)(uint16_t, Engine);
    int (*SetTextAlign)(uint8_t, Engine);
    int (*SetAnchorFlags)(uint8_t, Engine);
    int (*SetAntiAliasing)(uint8_t, Engine);
    int (*GetAntiAliasing)(Engine);
    void (*SetReferencePoint)(const RECT&, Engine);
    int (*Clear)(Engine);
    void (*GetPixel)(RasterPoint, uint32_t*, Engine);
    int (*SetPixel)(RasterPoint, uint32_t, Engine);
    int (*Line)(RasterPoint, RasterPoint, Engine);
    int (*MoveTo)(RasterPoint, Engine);
    int (*LineTo)(RasterPoint, Engine);
    int (*DashedLine)(RasterPoint, RasterPoint, const uint32_t*, int32_t, Engine);
    int (*DashedLineTo)(RasterPoint, const uint32_t*, int32_t, Engine);
    int (*Polyline)(const RasterPoint*, int32_t, Engine);
    int (*FillRect)(RasterPoint, RasterSize, Engine);
    int (*RectangleOutline)(RasterPoint, RasterSize, Engine);
    int (*FillCircle)(RasterPoint, int32_t, Engine);
    int (*CircleOutline)(RasterPoint, int32_t, Engine);
    int (*FillRoundRect)(RasterPoint, RasterSize, int32_t, Engine);
    int (*RoundRectOutline)(RasterPoint, RasterSize, int32_t, Engine);
    int (*FillEllipse)(RasterPoint, RasterSize, Engine);
    int (*EllipseOutline)(RasterPoint, RasterSize, Engine);
    int (*FillPolygon)(const RasterPoint*, int32_t, const FillPattern*, Engine);
    int (*PolygonOutline)(const RasterPoint*, int32_t, Engine);
    // The transparent colour is null (none) or three bytes red, green, blue.
    int (*DrawBitmapScaled)(RasterPoint, const uint32_t*, int32_t, int32_t, const uint8_t*, Engine);
    int (*DrawBitmap)(RasterPoint, const uint32_t*, int32_t, int32_t, const uint8_t*, Engine);
    int (*WidePolyline)(const RasterPoint*, int32_t, int32_t, Engine);
    int (*RestoreRegion)(Engine);
    int (*SaveRegion)(RasterPoint, int32_t, int32_t, Engine);
    int (*ChangeBrightness)(RasterSurfaceRecord*, int32_t, Engine);
    int (*Mosaic)(RasterSurfaceRecord*, int32_t, Engine);
    int (*CopySurface)(RasterSurfaceRecord*, const RasterSurfaceRecord*, Engine);
    int (*CopySurfaceArea)(RasterSurfaceRecord*, const RasterSurfaceRecord*, int32_t,
                           const int32_t*, Engine);
    RasterPixelCallback (*SetPixelCallback)(RasterPixelCallback, Engine);
    int (*DrawLabel)(int32_t, int32_t, LabelRecord*, Engine);
};
static_assert(sizeof(EngineFunctionTable) == 44 * sizeof(void (*)()),
              "the engine table holds exactly 44 entries");

class CGraphicEngineBase {
public:
    static constexpr uint32_t kDefaultFillColour = 0x00C0FFFF;
    static constexpr int32_t kScratchPoints = 5000;

    CGraphicEngineBase();
    virtual ~CGraphicEngineBase();
    CGraphicEngineBase(const CGraphicEngineBase&) = delete;
    CGraphicEngineBase& operator=(const CGraphicEngineBase&) = delete;

    // The engine's bitmap description, or null (the base).
    virtual const BITMAP* GetBitmap() const { return nullptr; }

    void SetScale(double scale) { m_scaleFactor = scale; }
    void SetLabeler(CLabeler* labeler) { m_labeler = labeler; }
    void SetProjection(MapProjection* projection) { m_projection = projection; }
    // geeEmptyRect when right - left <= 0 or bottom - top <= 0, else 0.
    static int ValidateRect(const RECT& rect);
    // geeRectSmallerThanOffscreen when rect is narrower or lower than reference, else 0.
    static int CheckRectSize(const RECT& reference, const RECT& rect);
    // Subtracts origin from every point; answers n.
    static int32_t OffsetPoints(RasterPoint* points, int32_t n, RasterPoint origin);
    static void CopyPoints(RasterPoint* destination, const RasterPoint* source, int32_t n);

    uint32_t m_drawColour = 0;
    uint32_t m_textColour = 0;
    uint32_t m_savedDrawColour = 0;
    uint32_t m_fillColour = kDefaultFillColour;
    uint16_t m_penWidth = 1;
    int32_t m_penStyle = PS_SOLID;
    double m_scaleFactor = 1.0;
    uint8_t m_transparency = 0;
    uint8_t m_rasterOp = 0;
    std::array<RasterPoint, kScratchPoints> m_scratch{};
    RECT m_viewRect{0, 0, 100, 100};
    RECT m_offscreenRect{0, 0, 0, 0};
    RECT m_offscreenDeviceRect{0, 0, 0, 0};
    uint8_t m_offscreen = 0;
    HDC m_dc = nullptr;
    RasterEngine* m_rasterEngine = nullptr;      // owned by the raster engine; borrowed here
    RasterEngine* m_savedRasterEngine = nullptr; // see the manager's PushRasterEngine
    MapProjection* m_projection = nullptr;       // borrowed from the manager
    CLabeler* m_labeler = nullptr;               // borrowed from the manager
    int32_t m_labelerIsGdi = 1;
};

// Where a raster surface goes onto the drawing: the mode and flags its owner keeps with it, and
// the place (x, y) and size of the copy in drawing pixels.
struct SurfacePlacement {
    int32_t mode = 0;
    int32_t flags = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The labelers' base. Every drawing and measuring operation does nothing here.
class CLabeler {
public:
    static constexpr size_t kTextBufferBytes = 2048;

    CLabeler(CFontMapper* fontMapper, CGraphicEngineManager* manager)
        : m_manager(manager), m_fontMapper(fontMapper) {}
    virtual ~CLabeler() = default;
    CLabeler(const CLabeler&) = delete;
    CLabeler& operator=(const CLabeler&) = delete;

    // Stores the HDC and the clip rectangle; no font is current afterwards.
    virtual void SetDC(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
        m_dc = dc;
        m_clip = {left, top, right, bottom};
        m_currentFont = -1;
    }
    virtual void RescaleFonts() {}
    virtual void SelectFont(int32_t /*fontIndex*/, int32_t /*styleIndex*/) {}
    virtual void DrawLabel(int32_t /*x*/, int32_t /*y*/, LabelRecord* /*label*/) {}
    virtual void GetTextExtent(const char* /*text*/, int32_t /*length*/, int32_t* /*width*/,
                               int32_t* /*height*/, LabelRecord* /*label*/) {}
    virtual void GetTextExtent(const char16_t* /*text*/, int32_t /*length*/, int32_t* /*width*/,
                               int32_t* /*height*/, LabelRecord* /*label*/) {}
    virtual void MeasureLabel(LabelRecord* /*label*/, int32_t* /*width*/, int32_t* /*height*/) {}
    virtual bool Initialize() { return true; }
    virtual void Terminate() {}
    virtual void RegisterFont(int32_t /*fontIndex*/, int32_t /*styleIndex*/) {}
    virtual void FontGroupChanged() {}

    void SetScale(double scale) { m_scale = scale; }
    uint8_t SetDirectDeviceFlag(uint8_t flag) {
        const uint8_t previous = m_directDevice;
        m_directDevice = flag;
        return previous;
    }
    void SetPrintFlag(uint8_t flag) { m_print = flag; }
    void SetFrameFlag(uint8_t flag) { m_frame = flag; }
    void SetClipRect(const RECT& clip) { m_clip = clip; }

    HDC GetDC() const { return m_dc; }
    const RECT& GetClipRect() const { return m_clip; }
    double GetScale() const { return m_scale; }
    uint8_t GetDirectDeviceFlag() const { return m_directDevice; }
    uint8_t GetPrintFlag() const { return m_print; }
    int32_t GetCurrentFont() const { return m_currentFont; }

protected:
    CGraphicEngineManager* m_manager; // borrowed
    CFontMapper* m_fontMapper;        // borrowed
    HDC m_dc = nullptr;
    std::array<char, kTextBufferBytes> m_text{};
    double m_scale = 1.0;
    int32_t m_currentFont = -1;
    int32_t m_currentGroup = -1;
    uint8_t m_directDevice = 0;
    uint8_t m_print = 0;
    RECT m_clip{INT_MAX, INT_MIN, INT_MIN, INT_MAX};
    uint8_t m_frame = 0;
};
