#pragma once
// CMapViewRenderer: the map view's one path to its map renderer. It owns the view's
// CMapRenderer (whose configuration exists from construction on), reads the view's
// "render.ini" once, initialises the renderer for the bound map when first needed, and before
// each pass hands the view's geometry (pixel rectangle, scale, centre, rotation, total
// rectangle) to the renderer. Layer views borrow it as their MapRendererFacade.
//
// Results: the bool operations answer false when the renderer cannot serve the pass (no map
// model, an empty map path, a map the renderer refused, a refused pixel rectangle); the caller
// then paints without the renderer. Nothing here throws except allocation failure.
//
// The centre: only a view without any section is left out (its centre reads (0, 0) and names
// nothing). A section that really lies about (0, 0), as the whole world's after ZoomTotal,
// reaches the renderer like any other; leaving out every centre of (0, 0) would draw such a
// section about the previous centre, away from where the view's transform puts the map.
//
// Threads: the paint thread, or the view's thread for navigation and properties; the view
// serialises paints with its view mutex. EnsureInitialized holds a process-wide mutex across
// the renderer's initialisation, so that no two views initialise at once. SetInterrupt may run
// on any thread.

#include "common/bstr/ExtBSTR.h"
#include "kernel/layers/MapRendererFacade.h"
#include "kernel/map/view/MapNameSource.h"
#include "kernel/rendering/MapProjection.h"
#include "kernel/rendering/renderer/KXPolygonLayer.h"
#include "kernel/rendering/renderer/MapRenderer.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <memory>
#include <mutex>

class CGraphicEngineManager;
class _IKXStreetView;

namespace maps {

class CMapView;

class CMapViewRenderer final : public MapRendererFacade {
public:
    // The empty rectangle the view starts with: left = top = INT32_MAX, right = bottom =
    // INT32_MIN.
    static constexpr RECT kNoPixelRect{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
    // Units per pixel divided by this gives the renderer's scale factor.
    static constexpr double kScaleDivisor = 4.809543;
    // Answer of the operations that need an initialised renderer.
    static constexpr int32_t kNotInitialized = -5011;
    // The default background colour, RGB(255, 254, 185).
    static constexpr uint32_t kDefaultBackground = 12189439;

    explicit CMapViewRenderer(CMapView& view);
    ~CMapViewRenderer();
    CMapViewRenderer(const CMapViewRenderer&) = delete;
    CMapViewRenderer& operator=(const CMapViewRenderer&) = delete;

    // The process-wide mutex that serialises renderer initialisation across views; created
    // once, on first use, whatever thread comes first.
    static std::mutex& InitializationMutex();

    // Resets the configuration and reads "render.ini" from the kernel module's folder; a
    // missing file keeps the defaults. Every background type starts switched off.
    void LoadRenderConfiguration();
    bool IsInitialized() const { return m_renderer.IsInitialized(); }
    // Initialises the renderer for the bound map's path when it is not yet; false without a
    // model, with an empty path, or when the renderer refused the map (the next call tries
    // again).
    bool EnsureInitialized();
    // Readies the renderer for one pass into dc over pixelRect: initialises it, switches the
    // engine mode (1 raster, 0 device context), hands over the pixel rectangle unless keep is
    // set, lets the layer views settle the section, brings scale, centre and rotation up to
    // date, and rebuilds the view's paint list. False when the renderer cannot serve the pass.
    bool PrepareRender(HDC dc, HDC dcInfo, const RECT& pixelRect, int32_t engineMode,
                       double extraScale, bool keepPixelRect);
    // Hands the rectangle to the renderer; true when it accepted it. The accepted rectangle
    // becomes LastPixelRect.
    bool SetPixelRect(HDC dc, const RECT& pixelRect);
    RECT GetPixelRect() const { return m_renderer.GetSection(); }
    const RECT& LastPixelRect() const noexcept { return m_lastPixelRect; }
    void SyncScale(const RECT& pixelRect);
    void SyncCenter();
    void SyncRotation();
    // The total rectangle in Mercator units; nothing for null or before initialisation.
    void SetTotalRect(const RECT* total);
    // Drops the loaded map; the configuration stays.
    void Reset();
    // Setting is passed on only while a display paint runs, never while printing; clearing
    // always (but not while printing).
    void SetInterrupt(bool on);
    bool IsInterrupted() const { return m_renderer.IsCancelled(); }
    bool RenderPass(bool fast, bool begin, bool finish, uint32_t from, uint32_t to);
    // The active engine's device context (null before initialisation).
    HDC GetEngineDC() const;
    // Copies the active engine's picture onto target.
    void BlitEngineBuffer(HDC target);
    // Gives the raster engine a drawing buffer of the rectangle's size; kNotInitialized before
    // initialisation.
    int32_t SetEngineWindow(const RECT& rect);
    CMapRenderer& Renderer() noexcept { return m_renderer; }
    CGraphicEngineManager* GetEngineManager() const;
    // Lends the engines the view's transform for their conversions (on), or gives them back
    // their own projection (off).
    void SetPointProjection(bool on);
    // The colour the renderer fills the map's background with, kept in the configuration
    // (surviving Reset) as the caller gave it; the view's background colour property.
    uint32_t GetBackgroundColor() const;
    void SetBackgroundColor(uint32_t colour);

    // The names under a pixel point of the view for its quick info (MapViewRendererNames.cpp).
    // StreetNameAt replaces text with the nearest street's name within tolerance, followed by
    // the street view's routing-flag description at the point (joined by " | "); true when
    // the text is not empty. TownNameAt replaces text with the nearest town's name, one line
    // per postcode ("<country code> <postcode> <name>"), when the town lies within 10 pixels
    // of the point; true when it was built. Both answer false before initialisation.
    bool StreetNameAt(POINT pixel, ExtBSTR& text, int32_t tolerance, _IKXStreetView* streetView);
    bool TownNameAt(POINT pixel, ExtBSTR& text, int32_t tolerance);
    // Polygons of other modules' layers (points in map units), drawn by the renderer's trace
    // layer: the new ID, or 0 when the renderer cannot be initialised. Dropped by Reset.
    int32_t AddPolygon(const POINT* points, int32_t count, int16_t width, uint32_t colour,
                       uint8_t alpha, int32_t priority);
    void RemovePolygon(int32_t id);
    // The polygons (with everything else the renderer draws there) in the priorities from
    // begin to end.
    void RenderPolygons(int32_t begin, int32_t end);
    const CKXPolygonLayer* PolygonLayer() const { return m_polygons.get(); }

    // Where the look-ups find their objects; null puts back the view's map renderer.
    void SetNameSource(std::unique_ptr<MapNameSource> source);

    // MapRendererFacade
    CRenderConfiguration* GetRenderConfiguration() override {
        return m_renderer.GetRenderConfiguration();
    }
    bool RenderMap(bool fast, bool begin, bool finish, uint32_t from, uint32_t to) override;
    double GetScaleFactor() const override { return m_renderer.GetScaleFactor(); }
    // The layer views that draw the map content (streets, towns) run their passes on this
    // renderer, and the panning interactor moves its picture.
    CMapRenderer* GetMapRenderer() override { return &m_renderer; }

private:
    MapNameSource& NameSource();
    // Hands the renderer's label cover grid and the view's pixel rectangle to the view's clip,
    // so that symbols and texts placed through the clip and the renderer's labels avoid one
    // another. A clip without that link keeps its own coverage.
    void AttachCoverGrid();
    // Takes the polygon layer out of the renderer and drops its polygons (MapViewPolygons.cpp).
    void DropPolygons();
    // The names-language number of the process's geo language.
    static uint16_t NamesLanguage();
    // Pixel to Mercator with the view's transform, then to map-grid units.
    bool PixelToGrid(POINT& point);

    // The engines' conversions through the view's transform, in engine pixels (y growing
    // upwards from the bottom of the last pixel rectangle).
    class ViewProjection final : public PointProjection {
    public:
        explicit ViewProjection(CMapViewRenderer& owner) : m_owner(owner) {}
        bool GridToPixel(const DoublePoint& grid, DoublePoint& pixel) const override;
        bool PixelToGrid(const DoublePoint& pixel, DoublePoint& grid) const override;

    private:
        CMapViewRenderer& m_owner;
    };

    CMapView& m_view;
    RECT m_lastPixelRect = kNoPixelRect;
    CMapRenderer m_renderer;
    std::unique_ptr<MapNameSource> m_nameSource;
    // Registered with the renderer while it is initialised (m_polygonLayerId).
    std::unique_ptr<CKXPolygonLayer> m_polygons;
    int32_t m_polygonLayerId = 0;
    ViewProjection m_viewProjection{*this};
};

} // namespace maps
