#pragma once
// The map renderer proper: it owns the level renderers of a map folder (one per map data file,
// plus the building renderers), the layer stack, the label collector and its cover grid, and
// the shared work buffers, and draws a frame band by band between the configuration's
// priority bounds (the render configuration is owned by the facade's renderer too).
//
// Initialize answers 0, kNullPath, kEmptyPath, kNoMapData (no level and no building file),
// kOutOfMemory, or the code of a level renderer that failed; a failed Initialize releases what
// it built, so the next one starts from an empty renderer list. An exception answers the code
// of the last step that finished: the layer administration's once the renderer is usable,
// else kOutOfMemory. Uninitialize answers 0 or
// kNotInitialized.
//
// RenderMap(fast, begin, finish, from, to): frame start (false, true, false, 0, 0) prepares
// the frame; a band call (false, false, false, from, to) draws the map content of the
// priorities from..to; the frame end (false, false, true, 65536, 65536) empties the label
// collector; a whole frame (fast, true, true, 0, 50000) does all three, and without fast
// reuses the saved copy of the last whole frame when nothing changed.
//
// Files of a map folder by name: "height*" and "h_*" are height data, "s_*" and "m" followed by
// two digits sea data, "f_*" and "f" followed by two digits ferry data; only ".lv1" to ".lv7"
// are map data, and building files are the ".bdb" files, or the ".bdg" files when there are
// none.
//
// FindTownAt and FindStreetAt find the nearest town or street of the classes drawn at the
// current scale, so that a name looked up at a point is one the map shows there. Each has two
// forms: from a pixel point, giving the object's name (and a town's class), and from a point in
// map-grid units, giving the object's handle; the pixel form converts its point and runs the
// grid form. The map view's quick info uses the grid form, since it reads the found town's
// position, data set and postcodes as well as its name.
//
// Ownership: the data access manager is borrowed when given, else owned; everything else is
// owned. Threads: every drawing and view call holds CMapRenderer::GlobalLock() (re-entrant,
// released on every path); SetCancel may be called from any thread: it only sets the flag that
// the level renderers and the label collector read while they draw.

#include "common/text/WideString.h"
#include "kernel/rendering/LineRecord.h"
#include "kernel/rendering/SegmentHooks.h"
#include "kernel/rendering/engines/GraphicEngine.h"
#include "kernel/rendering/raster/RasterEngine.h"
#include "kernel/rendering/renderer/GeoObjectCollector.h"
#include "kernel/rendering/renderer/Layer.h"
#include "kernel/rendering/renderer/LevelCollection.h"
#include "kernel/rendering/renderer/RendererLayers.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CDataAccess;
class CDataAccessManager_Impl;
class CLabelCollector;
class CCoverGrid;
class CMapLevelRenderer;
class CRenderConfiguration;

class CMapRendererImpl {
public:
    static constexpr int32_t kOutOfMemory = -5002;
    static constexpr int32_t kEmptySection = -5005;
    static constexpr int32_t kNullPath = -5010;
    static constexpr int32_t kNotInitialized = -5011;
    static constexpr int32_t kEmptyPath = -5040;
    static constexpr int32_t kNoMapData = -5041;
    // The priorities of the map content and of the frame-end call.
    static constexpr uint32_t kLastMapPriority = 50000;
    static constexpr uint32_t kFrameEnd = 65536;
    // Start capacities of the shared work buffers.
    static constexpr int32_t kSegmentCapacity = 25000;
    static constexpr int32_t kPointCapacity = 20000;
    static constexpr int32_t kAreaCapacity = 3000;
    static constexpr int32_t kCoordinateCapacity = 5000;
    static constexpr int32_t kSmallCapacity = 100;

    CMapRendererImpl();
    virtual ~CMapRendererImpl();
    CMapRendererImpl(const CMapRendererImpl&) = delete;
    CMapRendererImpl& operator=(const CMapRendererImpl&) = delete;

    virtual int32_t Initialize(const std::u16string& path, CDataAccessManager_Impl* manager);
    virtual bool RenderMap(bool fast, bool begin, bool finish, uint32_t from, uint32_t to);
    virtual bool RenderBody(bool fast, bool begin, bool finish, uint32_t from, uint32_t to,
                            bool inset);
    int32_t Uninitialize();
    // The bands (lower, upper) a call for the priorities from..to draws over the band table.
    static std::vector<std::pair<uint32_t, uint32_t>>
    BandsOf(const std::vector<std::pair<int32_t, int32_t>>& bounds, uint32_t from, uint32_t to);
    bool IsInitialized() const { return m_initialized; }

    CRenderConfiguration* GetRenderConfiguration() const { return m_config.get(); }
    CCoverGrid* GetLabelGrid() const { return m_labelGrid.get(); }
    CLabelCollector* GetLabelCollector() const { return m_labels.get(); }
    CLayerAdmin* GetLayerAdmin() const { return m_layerAdmin.get(); }
    CTraceLayer* GetTraceLayer() const { return m_traceLayer.get(); }
    CTownLayer* GetTownLayer() const { return m_townLayer.get(); }
    CStreetLayer* GetStreetLayer() const { return m_streetLayer.get(); }
    CBackgroundLayer* GetBackgroundLayer() const { return m_backgroundLayer.get(); }
    CSeaLayer* GetSeaLayer() const { return m_seaLayer.get(); }
    CHeightLayer* GetHeightLayer() const { return m_heightLayer.get(); }
    SegmentHookBlock& Hooks() { return m_hooks; }
    const std::u16string& MapPath() const { return m_mapPath; }

    // The level renderers in drawing order (level renderers, then building renderers).
    int32_t RendererCount() const { return static_cast<int32_t>(m_maplevel.size()); }
    CMapBaseRenderer* RendererAt(int32_t i) const {
        return m_maplevel[static_cast<size_t>(i)].get();
    }
    // The data-set order value of a renderer (0 for a building renderer).
    static uint16_t OrderOf(const CMapBaseRenderer& renderer);
    static int32_t DataSetOf(const CMapBaseRenderer& renderer);
    int32_t LevelMaskAt(int32_t i) const { return m_levelMasks[static_cast<size_t>(i)]; }
    // Orders the renderers: height, sea and ferry renderers first, then the plain ones by order
    // value and, when there are several order values, by data set within each. True when the
    // plain renderers fell into two or more order groups.
    bool OrderRenderers();
    // The widest scale factor: the whole data extent fits the section.
    double WidestScaleFactor() const { return m_widestFactor; }

    // Work buffers (for the frame's trimming).
    const std::vector<LineRecord>& Segments() const { return m_viewSegCache; }
    const std::vector<POINT>& Points() const { return m_viewPointCache; }
    CAreaPolygonStore* AreaStore() const { return m_areaPolygon.get(); }
    CRectCollector* Coord2d() const { return m_coord2d.get(); }
    CRectCollector* PixR() const { return m_pixR.get(); }
    CPointCollector* Pix() const { return m_pix.get(); }
    CPointCollector* TileCoord() const { return m_tileCoord.get(); }

    // ---- Facade operations ----
    void SetCancel(bool on);
    bool IsCancelled() const { return m_cancel.load(); }
    double SetScaleFactor(double factor);
    double GetScaleFactor() const;
    void SetRotation(double degrees);
    double GetRotation() const;
    void SetCenter(double x, double y);
    bool GetCenter(double* centre) const;
    void MoveCenter(POINT from, POINT to);
    int32_t SetSection(const RECT& rect);
    // Copies the finished drawing to a device context (the engine manager's CopyToDevice).
    void CopyToDevice(const HDC* target) const;
    RECT GetSection() const { return m_section; }
    int32_t SetEngineRect(const RECT& rect);
    void SetOverview(bool on);
    bool GetOverview() const { return m_overview; }
    void SetFrameCache(bool on);
    bool GetFrameCache() const { return m_frameCache; }
    int32_t AddLayer(CLayer* layer);
    bool RemoveLayer(int32_t id);
    int32_t AddTrace(const POINT* points, int32_t count, uint32_t colour, uint8_t alpha,
                     int16_t width, uint32_t priority, const char16_t* bitmapName);
    void RemoveTrace(int32_t id);
    int32_t FindTownAt(POINT pixel, std::string& name, int16_t* townClass, int32_t argument);
    int32_t FindStreetAt(POINT pixel, std::string& name, int32_t argument);
    // The searches behind the two above, from a point in map-grid units: the nearest town (or
    // street) of the classes drawn at the current scale, its distance in map units truncated,
    // or -1; the handle of the object found, else 0.
    int32_t FindTownAt(POINT map, int32_t argument, ObjectHandle& town);
    int32_t FindStreetAt(POINT map, int32_t argument, ObjectHandle& street);
    void CollectSegments(int32_t n, const SegmentCollectRequest* requests);
    void AddIconGroup(const std::vector<int32_t>& icons, POINT pixel, int32_t priority,
                      bool framed);

    // Frame statistics for callers that check the pass (reused frames, drawn bands).
    int32_t ReusedFrames() const { return m_reusedFrames; }
    int32_t InsetsDrawn() const { return m_insetsDrawn; }

private:
    // The tests' view of the renderer list; defined only in the test programs.
    friend class MapRendererTestAccess;

    // `finished` receives the code of the last step that finished with the renderer usable.
    int32_t InitializeLocked(const std::u16string& path, CDataAccessManager_Impl* manager,
                             int32_t& finished);
    int32_t StageTwo(CDataAccessManager_Impl* manager);
    int32_t LoadLevelFiles();
    void LoadBuildings();
    int32_t InitializeLayerAdministration();
    bool InitializeOverview();
    void SetUpLabelCollector(int32_t mode);
    void ComputeWidestScaleFactor();
    void ReleaseAll();
    void Reset();
    void PrepareFrame(bool fast, bool inset);
    void SelectLevelRenderers(bool fast, const RECT& tiles, int32_t offset);
    RECT LabelModeOneGridRect(const RECT& pixels) const;
    bool TryReuseFrame();
    void DrawBand(bool fast, uint32_t lower, uint32_t upper, bool inset);
    // Fast frames draw without smoothing; the others with the configured smoothing.
    void ApplySmoothing(bool fast);
    void EndFrame(bool fast, bool inset, bool whole);
    void DrawOverview(bool fast);
    void TrimBuffers();
    // The index of the named bitmap in the configuration's bitmap collection; -1 for none.
    int32_t BitmapIndexOf(const char16_t* name) const;
    // Collects the segments of the request's tiles (their tile numbers are the keys) inside
    // the view into the entry.
    void CollectRequest(const SegmentCollectRequest& request, SegmentRequest& entry);
    RECT PixelRect(bool inset) const { return inset ? m_overviewRect : m_section; }
    bool HasBuildings() const;

    std::unique_ptr<CRenderConfiguration> m_config;
    bool m_initialized = false;
    bool m_noData = true;
    bool m_overview = false;
    bool m_drawingOverview = false;
    bool m_frameCache = true;
    bool m_lastFast = false;
    std::atomic<bool> m_cancel{false};
    bool m_newerData = false;
    // Whether a located map data or building file could not be read and was left out (the
    // zoom-out limit then also takes the map's total rectangle).
    bool m_filesLeftOut = false;
    int32_t m_labelMode = -1;
    RECT m_section{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    RECT m_overviewRect{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    // Where the inset goes onto the drawing: mode 3, flags 17, at the origin, its size.
    SurfacePlacement m_overviewPlacement{};
    double m_widestFactor = 0;
    std::u16string m_mapPath;

    CDataAccessManager_Impl* m_manager = nullptr; // borrowed or m_ownManager
    std::unique_ptr<CDataAccessManager_Impl> m_ownManager;
    std::vector<std::unique_ptr<CMapBaseRenderer>> m_maplevel;
    std::vector<CDataAccess*> m_levelAccess; // per level renderer, borrowed from the manager
    std::vector<int32_t> m_levelMasks;

    std::shared_ptr<CCoverGrid> m_labelGrid;
    std::unique_ptr<CLabelCollector> m_labels;
    std::vector<LineRecord> m_viewSegCache;
    std::vector<POINT> m_viewPointCache;
    std::unique_ptr<CPointCollector> m_cacheSuCoord;
    std::unique_ptr<CPointCollector> m_cachePixCoord;
    std::unique_ptr<CAreaPolygonStore> m_areaPolygon;
    std::unique_ptr<CRectCollector> m_coord2d;
    std::unique_ptr<CRectCollector> m_pixR;
    std::unique_ptr<CPointCollector> m_pix;
    std::unique_ptr<CPointCollector> m_tileCoord;
    std::map<int32_t, int32_t> m_categoryRanks;
    std::map<int32_t, uint8_t> m_dataSetOrder;

    std::unique_ptr<CLayerAdmin> m_layerAdmin;
    // The handle list the renderer hands its height and sea layers: its own, since a client may
    // remove any registered layer (and with it that layer's list) by id.
    GeoResultList m_areaLevelHandles{0, 0};
    std::vector<CDataAccess*> m_arrayDA;
    std::unique_ptr<CGeoSearch> m_geoSearch;
    std::unique_ptr<CTownLayer> m_townLayer;
    std::unique_ptr<CStreetLayer> m_streetLayer;
    std::unique_ptr<CBackgroundLayer> m_backgroundLayer;
    std::unique_ptr<CTraceLayer> m_traceLayer;
    std::unique_ptr<CHeightLayer> m_heightLayer;
    std::unique_ptr<CSeaLayer> m_seaLayer;
    std::unique_ptr<BufferRasterEngine> m_overviewEngine;
    std::vector<uint32_t> m_overviewSaved;

    SegmentHookBlock m_hooks;
    CLevelCollection m_levels;
    int32_t m_reusedFrames = 0;
    int32_t m_insetsDrawn = 0;
};
