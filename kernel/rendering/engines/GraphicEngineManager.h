#pragma once
// The engine manager: the single drawing façade of the map renderer. It owns the raster
// engine, the map projection and an alternate one, the labeler and a background snapshot,
// and forwards every drawing call through the active engine's function table, every label
// call to the labeler and every coordinate call to the current projection.
//
// Errors: Initialize answers the raster engine's code unchanged (geeRasterInitFailed) and the
// manager then stays uninitialised; SetLabeler answers false without any change when no font
// mapper is set or when the kind is already current. Kind 1 makes the GDI labeler, any other kind
// the FreeType labeler, which stays the labeler even when its engine cannot start; the kind is then
// stored as 0, so asking for the FreeType labeler again makes it anew. Drawing before Initialize
// draws nothing.
//
// Ownership: the manager owns its engines, projections, labeler and snapshot; the font mapper
// is borrowed (the render configuration owns it). Threads: the painting thread only, under
// the renderer's lock; the manager takes no lock of its own.

#include "kernel/rendering/MapProjection.h"
#include "kernel/rendering/engines/FontMapper.h"
#include "kernel/rendering/engines/GraphicEngine.h"
#include "kernel/rendering/engines/GraphicEnginePD.h"
#include "kernel/rendering/engines/GraphicEnginePrint.h"
#include "kernel/rendering/engines/GraphicEngineQuil.h"

#include <memory>
#include <string>
#include <vector>

struct BackgroundSnapshot {
    std::vector<uint32_t> pixels;
    int32_t x = 0;
    int32_t y = 0;
    int32_t height = 0;
    int32_t width = 0;
    uint8_t valid = 0;
};

class CGraphicEngineManager {
public:
    static constexpr int32_t kGdiLabeler = 1;
    static constexpr int32_t kRasterMode = 0;
    static constexpr int32_t kDeviceContextMode = 1;

    CGraphicEngineManager();
    virtual ~CGraphicEngineManager();
    CGraphicEngineManager(const CGraphicEngineManager&) = delete;
    CGraphicEngineManager& operator=(const CGraphicEngineManager&) = delete;

    int Initialize(const RECT& rect);
    bool IsInitialized() const { return m_initialized != 0; }
    void SetFontMapper(CFontMapper* mapper);
    bool SetLabeler(int32_t kind);
    CLabeler* GetLabeler() const { return m_labeler.get(); }
    int32_t GetLabelerKind() const { return m_labelerKind; }
    // The FreeType labeler's font folder, ending with "/": the setting CARTAVION_FONT_FOLDER,
    // else the folder "fonts" beside the program. Null (and a log line) when that folder does
    // not exist. The text stays valid until the next call.
    const char16_t* GetFontFolder();
    // Raster (0) or device-context (1) mode; the manager must be initialised. Switching to
    // the device-context engine carries the picture over; switching back starts cleared.
    void SetEngineMode(int32_t mode);
    // Raster printing: in raster mode a print engine shares the raster surface and becomes
    // active; in device-context mode only the flags change.
    void SetPrintMode(bool on);
    bool GetPrintMode() const { return m_printMode != 0; }
    CGraphicEnginePrint* GetPrintEngine() const { return m_printEngine.get(); }
    void SetDirectDeviceMode(bool on);
    // The raster engine's external device context, in raster mode only (in device-context mode
    // all of these do nothing and GetExternalDC answers null). From SetExternalDC to
    // ReleaseExternalDC the raster engine draws into the given context: each drawing call of
    // the renderer, bracketed by BeginExternalDrawing and EndExternalDrawing, starts from that
    // context's picture under the surface and leaves the surface's picture there. What the
    // caller draws on the context between two calls thus lies under what the renderer draws
    // next and over what it drew before, as on the engine's own context. The release gives the
    // raster engine back its own memory context alone; the context is borrowed throughout.
    void SetExternalDC(HDC dc);
    void ReleaseExternalDC();
    HDC GetExternalDC() const;
    void BeginExternalDrawing();
    void EndExternalDrawing();
    void BeginDirectOutput(HDC target);
    void EndDirectOutput();
    void UseAlternateProjection(bool on);
    void Release();

    HDC GetHDC() const;
    void Paint(HDC target);
    // The rectangle of a target that Paint covers: the device-context engine's view rectangle,
    // or the raster surface at its placement; empty when Paint copies nothing (before
    // Initialize, under direct output, or a raster surface that no device context sees).
    RECT PictureRect() const;
    // Copies the finished drawing to the device context that target points to: in
    // device-context mode a bit-block copy of the drawing rectangle, in raster mode the raster
    // surface painted there. Nothing for a null pointer or handle.
    void CopyToDevice(const HDC* target);
    int SetDeviceRect(const RECT& rect);
    RasterEngine* GetRasterEngine() const;
    void PushRasterEngine(RasterEngine* engine);
    void PopRasterEngine();
    void SetScaleFactor(double factor);
    void SetMinSegmentLength(int32_t pixels);
    void SaveSnapshot(bool on);
    void RestoreSnapshot();
    bool HasSnapshot() const { return m_snapshot.valid != 0; }

    // Coordinates through the current projection.
    void TransformPoints(const POINT* map, POINT* pixels, int32_t count) const;
    void InverseTransformPoints(const POINT* pixels, POINT* map, int32_t count) const;
    void TransformPointsF(const DoublePoint* map, DoublePoint* pixels, int32_t count) const;
    void InverseTransformPointsF(const DoublePoint* pixels, DoublePoint* map, int32_t count) const;
    void SetMapScale(double unitsPerPixel);
    double GetMapScale() const;
    void SetMapCenter(double x, double y);
    void GetMapCenter(double& x, double& y) const;
    void SetRotation(double degrees);
    double GetRotation() const;
    void SetView(DoublePoint centre, double unitsPerPixel, double degrees);
    void MoveByPixels(POINT from, POINT to);
    bool SetBirdView(int32_t on);
    MapProjection* GetProjection() const { return m_projection; }
    // The point projection the default projection converts through (borrowed; null: its
    // own). Kept for a projection made later.
    void SetPointProjection(const PointProjection* link);
    const PointProjection* GetPointProjection() const { return m_pointProjection; }

    // Drawing: each forwards to the active engine's entry of the same name.
    int PrepareOffscreen(const RECT& rect);
    int SetPenColour(uint32_t colour);
    int SetFillColour(uint32_t colour);
    int SetTransparency(uint8_t t);
    int SetRasterOp(uint8_t mode);
    int SetPenWidth(uint16_t width);
    int SetAnchorFlags(uint8_t flags);
    int SetAntiAliasing(uint8_t on);
    // The active engine's smoothing switch (0 without an engine).
    int GetAntiAliasing();
    int Clear();
    int Line(RasterPoint p1, RasterPoint p2);
    int MoveTo(RasterPoint p);
    int LineTo(RasterPoint p);
    int DashedLineTo(RasterPoint p, const uint32_t* pattern, int32_t length);
    int Polyline(const RasterPoint* points, int32_t count);
    int FillRect(RasterPoint corner, RasterSize size);
    int RectangleOutline(RasterPoint corner, RasterSize size);
    int FillCircle(RasterPoint centre, int32_t diameter);
    int CircleOutline(RasterPoint centre, int32_t diameter);
    int FillRoundRect(RasterPoint corner, RasterSize size, int32_t diameter);
    int RoundRectOutline(RasterPoint corner, RasterSize size, int32_t diameter);
    int FillEllipse(RasterPoint centre, RasterSize radii);
    int EllipseOutline(RasterPoint centre, RasterSize radii);
    int FillPolygon(const RasterPoint* points, int32_t count, const FillPattern* pattern);
    int PolygonOutline(const RasterPoint* points, int32_t count);
    int DrawBitmapScaled(RasterPoint centre, const uint32_t* pixels, int32_t width, int32_t height,
                         const uint8_t* transparent);
    int DrawBitmap(RasterPoint centre, const uint32_t* pixels, int32_t width, int32_t height,
                   const uint8_t* transparent);
    int WidePolyline(const RasterPoint* points, int32_t width, int32_t count);
    int ChangeBrightness(RasterSurfaceRecord* surface, int32_t percent);
    int CopySurfaceArea(const RasterSurfaceRecord* source, int32_t kind, const int32_t* params);
    // Copies the source's first width x height pixels onto the drawing at (x, y) of the
    // placement, cut to both surfaces, through the rectangle copy of the active engine; 0 and
    // nothing without a raster engine.
    int CopySurface(const RasterSurfaceRecord* source, const SurfacePlacement& placement);
    int DrawLabel(int32_t x, int32_t y, LabelRecord* label);

    // Labeler forwarders; nothing without a labeler.
    void SelectFont(int32_t fontIndex, int32_t styleIndex);
    void MeasureLabel(LabelRecord* label, int32_t* width, int32_t* height);
    void GetTextExtent(const char16_t* text, int32_t length, int32_t* width, int32_t* height,
                       LabelRecord* label);

    const EngineFunctionTable& Table() const { return m_table; }
    CGraphicEngineBase* ActiveEngine() const { return m_active; }
    int32_t GetEngineMode() const { return m_engineMode; }

private:
    void EnsureRasterEngine();
    void EnsureDeviceContextEngine();
    void DeletePrintEngine();
    static void CopyEngineSettings(const CGraphicEngineBase* source,
                                   CGraphicEngineBase* destination, MapProjection* projection,
                                   CLabeler* labeler);
    void EnsureProjection();
    void InstallEngineTable(const EngineFunctionTable& table) { m_table = table; }

    BackgroundSnapshot m_snapshot;
    uint8_t m_initialized = 0;
    uint8_t m_printMode = 0;
    uint8_t m_directDeviceMode = 0;
    std::unique_ptr<CGraphicEngineQuil> m_rasterEngine;
    std::unique_ptr<CGraphicEnginePD> m_deviceEngine;
    std::unique_ptr<CGraphicEnginePrint> m_printEngine;
    CGraphicEngineBase* m_active = nullptr; // one of the owned engines
    int32_t m_engineMode = kRasterMode;
    MapProjection* m_projection = nullptr; // the default or the alternate one
    std::unique_ptr<MapProjection> m_alternateProjection;
    std::unique_ptr<MapProjection> m_defaultProjection;
    const PointProjection* m_pointProjection = nullptr;
    uint8_t m_alternate = 0;
    std::unique_ptr<CLabeler> m_labeler;
    CFontMapper* m_fontMapper = nullptr; // borrowed
    int32_t m_labelerKind = kGdiLabeler;
    std::u16string m_fontFolder;
    EngineFunctionTable m_table{};
};
