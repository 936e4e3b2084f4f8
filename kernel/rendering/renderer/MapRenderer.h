#pragma once
// The map renderer facade: the one object through which the kernel drives the drawing of the
// map's own content. It owns one CMapRendererImpl and forwards every call to it; Initialize
// and RenderMap reach the implementation's virtual operations, so a derived implementation
// changes what stands behind the facade.
//
// Results: see MapRendererImpl.h. Operations that need an initialised renderer answer
// kNotInitialized (int), 0 (double), -1 (the lookups) or do nothing before Initialize.
// The configuration, the engine manager and the label grid handed out are borrowed; they live
// as long as the facade (the grid until the next label collector is built).
// Threads: the drawing and view calls take GlobalLock(), a process-wide re-entrant lock that
// every painting call holds; SetCancel may run on any thread.

#include "kernel/rendering/renderer/MapRendererImpl.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CGraphicEngineManager;

class CMapRenderer {
public:
    CMapRenderer();
    explicit CMapRenderer(std::unique_ptr<CMapRendererImpl> impl);
    virtual ~CMapRenderer();
    CMapRenderer(const CMapRenderer&) = delete;
    CMapRenderer& operator=(const CMapRenderer&) = delete;

    // The process-wide lock that every painting call holds (recursive: a pass may call back
    // into the renderer).
    static std::recursive_mutex& GlobalLock();

    virtual int32_t Initialize(const std::u16string& path, CDataAccessManager_Impl* manager);
    virtual bool RenderMap(bool fast, bool begin, bool finish, uint32_t from, uint32_t to);
    int32_t Uninitialize() {
        SurfaceChanging();
        return m_impl->Uninitialize();
    }
    bool IsInitialized() const { return m_impl->IsInitialized(); }
    // The map folder of the last initialisation.
    const std::u16string& MapPath() const { return m_impl->MapPath(); }
    CRenderConfiguration* GetRenderConfiguration() const {
        return m_impl->GetRenderConfiguration();
    }
    CGraphicEngineManager* GetGraphicEngineManager() const;
    // The cover grid the label collector was built with.
    CCoverGrid* GetLabelGrid() const { return m_impl->GetLabelGrid(); }
    void SetCancel(bool on) { m_impl->SetCancel(on); }
    bool IsCancelled() const { return m_impl->IsCancelled(); }
    double SetScaleFactor(double factor) { return m_impl->SetScaleFactor(factor); }
    double GetScaleFactor() const { return m_impl->GetScaleFactor(); }
    void SetRotation(double degrees) { m_impl->SetRotation(degrees); }
    double GetRotation() const { return m_impl->GetRotation(); }
    void SetCenter(double x, double y) { m_impl->SetCenter(x, y); }
    void GetCenter(double* centre) const { m_impl->GetCenter(centre); }
    void MoveCenter(POINT from, POINT to) {
        SurfaceChanging();
        m_impl->MoveCenter(from, to);
    }
    int32_t SetSection(const RECT& rect) {
        SurfaceChanging();
        return m_impl->SetSection(rect);
    }
    RECT GetSection() const { return m_impl->GetSection(); }
    void CopyToDevice(const HDC* target) const { m_impl->CopyToDevice(target); }
    int32_t SetEngineRect(const RECT& rect) {
        SurfaceChanging();
        return m_impl->SetEngineRect(rect);
    }
    void SetOverview(bool on) { m_impl->SetOverview(on); }
    void SetFrameCache(bool on) { m_impl->SetFrameCache(on); }
    // The display step of a render pass (keeping the finished frame for the screen): on for the
    // window, off while printing. Changes nothing before Initialize; switching it off drops
    // the frame the device-context engine kept.
    void SetDisplayStep(bool on) { m_impl->SetFrameCache(on); }
    bool GetDisplayStep() const { return m_impl->GetFrameCache(); }
    int32_t AddLayer(CLayer* layer) { return m_impl->AddLayer(layer); }
    bool RemoveLayer(int32_t id) { return m_impl->RemoveLayer(id); }
    int32_t AddTrace(const POINT* points, int32_t count, uint32_t colour, uint8_t alpha,
                     int16_t width, uint32_t priority, int32_t /*unused*/,
                     const char16_t* bitmapName) {
        return m_impl->AddTrace(points, count, colour, alpha, width, priority, bitmapName);
    }
    void RemoveTrace(int32_t id) { m_impl->RemoveTrace(id); }
    int32_t FindTownAt(POINT pixel, std::string& name, int16_t* townClass, int32_t argument) {
        return m_impl->FindTownAt(pixel, name, townClass, argument);
    }
    int32_t FindStreetAt(POINT pixel, std::string& name, int32_t argument) {
        return m_impl->FindStreetAt(pixel, name, argument);
    }
    // The same searches from a point in map-grid units, giving the handle of the object found
    // (0 when none) for a caller that reads more of it than its name.
    int32_t FindTownAt(POINT map, int32_t argument, ObjectHandle& town) {
        return m_impl->FindTownAt(map, argument, town);
    }
    int32_t FindStreetAt(POINT map, int32_t argument, ObjectHandle& street) {
        return m_impl->FindStreetAt(map, argument, street);
    }
    void SetSegmentHook(SegmentHook0 hook, void* context) {
        m_impl->Hooks().hook0 = hook;
        m_impl->Hooks().context0 = context;
    }
    void SetSegmentHook1(SegmentHook1 hook, void* context) {
        m_impl->Hooks().hook1 = hook;
        m_impl->Hooks().context1 = context;
    }
    void SetSegmentHook2(SegmentHook2 hook, void* context) {
        m_impl->Hooks().hook2 = hook;
        m_impl->Hooks().context2 = context;
    }
    void CollectSegments(int32_t n, const SegmentCollectRequest* requests) {
        m_impl->CollectSegments(n, requests);
    }
    void AddIconGroup(const std::vector<int32_t>& icons, POINT pixel, int32_t priority,
                      bool framed) {
        m_impl->AddIconGroup(icons, pixel, priority, framed);
    }
    // An owner that keeps a picture on the engine surface past the frame that drew it (the map
    // view keeps its base picture there until it composes again) saves it before the surface
    // changes: the watcher runs once, before RenderMap, MoveCenter, SetSection, SetEngineRect
    // or Uninitialize changes anything, and is dropped as it runs. Null drops it. It runs on
    // the thread of that call, which may hold GlobalLock(); it must not take a lock that is
    // held while GlobalLock() is waited for.
    void SetSurfaceWatcher(std::function<void()> watcher);
    // Runs and drops the watcher: for a caller about to change the surface through the engine
    // manager (a switch of the engine mode, the print mode).
    void SurfaceChanging();

    // The renderer's own street and town layers (null before Initialize).
    CStreetLayer* GetStreetLayer() const { return m_impl->GetStreetLayer(); }
    CTownLayer* GetTownLayer() const { return m_impl->GetTownLayer(); }

private:
    // The tests' view of the implementation; defined only in the test programs.
    friend class MapRendererTestAccess;

    std::unique_ptr<CMapRendererImpl> m_impl;
    std::mutex m_watcherLock; // guards m_surfaceWatcher, never held while it runs
    std::function<void()> m_surfaceWatcher;
};
