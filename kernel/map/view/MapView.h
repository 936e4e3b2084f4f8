#pragma once
// CMapView: the core of a map view, carried by the ExtMapView component (ExtMapView.h) and by
// the map control. It keeps the visible section (logical, total and pixel rectangles, rotation,
// history), binds one map model, keeps the paint-ordered layer views and the priority-ordered
// interactors, routes the owner window's messages through its own handling and the
// interactors, tells the host and the interactors about paint moments, and carries the view's
// state and settings. The carrier supplies IUnknown, the window subclassing and may replace
// the event, settings-file and drawing operations (the virtual operations below).
//
// Implementation files, one subject each: MapView.cpp (construction, teardown, message
// routing), MapViewEvents.cpp (the host's events), MapViewNavigation.cpp (the section and its
// history), MapViewAnimation.cpp (navigation frames), MapViewBinding.cpp (the map model),
// MapViewProperties.cpp, MapViewSettings.cpp, MapViewQuickInfo.cpp, MapViewPolygons.cpp,
// MapViewPaint.cpp (the paint loop and thread), MapViewPrint.cpp, MapViewExport.cpp (picture
// files), MapViewRenderer.cpp (configuring the renderer), MapViewRendererAccess.cpp (the
// renderer as other modules' layer views reach it) and MapViewRendererNames.cpp (the names
// under a pixel point).
//
// Results: every interface method catches every failure inside it and answers E_FAIL; its own
// answers are documented with the interfaces (interfaces/map/MapViewInterfaces.h).
//
// Threads: the interface methods run on the host's thread. The view mutex (a message-pumping
// recursive mutex) serialises window attachment, list changes and the final release; it is
// taken before a list lock, never after.

#include "common/bstr/ExtBSTR.h"
#include "common/draw/GdiBitmap.h"
#include "common/draw/MapTip.h"
#include "common/sync/SyncObject.h"
#include "interfaces/map/ClipInterfaces.h"
#include "interfaces/map/KXPolygonInterfaces.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "kernel/map/view/Animation.h"
#include "kernel/map/view/MapViewRenderer.h"
#include "kernel/map/view/NavigationHistory.h"
#include "kernel/map/view/QuickInfoLists.h"
#include "platform/com/ComPtr.h"
#include "platform/window/Window.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class PropertyStore;

namespace maps {

class CLayerPropertiesFrame;
class PrintDCScope;
class PrintRenderScope;
class RasterPrintScope;

// The window timers of the view.
inline constexpr UINT_PTR kPaintProgressTimer = 797;
inline constexpr UINT_PTR kAnimationTimer = 798;
inline constexpr UINT_PTR kQuickInfoHoverTimer = 799;
inline constexpr UINT_PTR kBlinkTimer = 802;

// The map view's default total rectangle, used when the map's settings name none.
inline constexpr RECT kDefaultTotalRect{-3488697, 11596909, 5700000, 4195639};
// The rectangle that names no section: left > right and bottom > top.
inline constexpr RECT kNoSection{2147483647, -2147483647 - 1, -2147483647 - 1, 2147483647};
// Height of the copyright band at the bottom of the window, in pixels.
inline constexpr int32_t kCopyrightBand = 12;

class CMapView : public IMapViewCursor,
                 public INavigate2,
                 public IBackground,
                 public IMapViewManager,
                 public _ICvn5,
                 public IAnimation,
                 public IQuickInfo4,
                 public _IKXPolygons {
public:
    // ownerWindow: the carrier's window-handle member, read by every window operation.
    explicit CMapView(HWND* ownerWindow);
    virtual ~CMapView();
    CMapView(const CMapView&) = delete;
    CMapView& operator=(const CMapView&) = delete;

    // Creates the clip (E_FAIL without one) and sets the pixel rectangle 600 x 400.
    HRESULT FinalConstruct();
    // Unbinds the model, detaches the window and drops the clip and transform; every step
    // runs even when an earlier one failed. From its start no call holds the carrier any more
    // (RefuseEventHolds).
    void FinalRelease();

    // A reference on the carrier for a call that tells the host of a change: a host's handler
    // may let go of the view inside the event, and the call (or the paint) goes on with it to
    // its end. None once the carrier is being torn down: a carrier whose destructor runs calls
    // RefuseEventHolds before anything of it may raise an event.
    ComPtr<IUnknown> HeldForEvents() noexcept;
    void RefuseEventHolds() noexcept { m_eventHoldsRefused = true; }

    // The owner window's messages up to WM_USER. handled tells the carrier whether the
    // previous window procedure still gets the message.
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);

    // Replaceable operations of the carrier.
    // Draws the view into dc (WM_PAINT of the window); here it asks the paint thread to paint.
    // A view without its transforms draws nothing and fails (CheckTransforms).
    virtual HRESULT OnDraw(HDC dc, const RECT& bounds);
    // S_OK when the view has the transforms it draws and navigates with (the current one and
    // the work transform); otherwise E_FAIL with error info that says why (the Transform
    // class that could not be created, with its code): a view without them would draw an
    // empty picture of an unset section as if it were the map.
    HRESULT CheckTransforms() const;
    // The window's WM_PAINT: BeginPaint, OnDraw with the client rectangle, EndPaint.
    void PaintWindow(HWND window);
    virtual HRESULT FireBeginPaint(LONG dc, LONG dcInfo);
    // 1 when the host skips this layer view, else 0.
    virtual HRESULT FireNextLayerPaint(ILayerView* layerView, ULONG priority, LONG dc, LONG dcInfo);
    // 1 when the host stops the paint, else what the interactors answered (0: all S_OK).
    virtual HRESULT FireContinuePaint(LONG dc, LONG dcInfo);
    virtual HRESULT FireEndPaint(LONG dc, LONG dcInfo, bool aborted);
    virtual HRESULT FireNavigationChanged();
    virtual HRESULT FireLogicalRectChanged(const RECT& rect);
    virtual void SaveSettings(PropertyStore& store);
    virtual void LoadSettings(PropertyStore& store);
    virtual ExtBSTR SettingsSection();
    // "map.ini" in the bound map's folder; empty without a map model.
    virtual ExtBSTR DefaultSettingsFile();
    virtual bool SubclassWindow(HWND window) = 0;
    virtual void UnsubclassWindow() = 0;
    // Bounding box in map units of the pixel rectangle's corners under the opposite rotation.
    // A failed conversion answers the transform's code and leaves bounds at kNoSection.
    virtual HRESULT GetRotatedWindowBounds(RECT& bounds);

    // The first interactor answer to Paint other than S_OK, or 0.
    HRESULT NotifyInteractorsPaint(LONG dc, LONG dcInfo, EPaintMode mode);

    // Printing (MapViewPrint.cpp). Draw takes the drawing description's aspect: anything but
    // the content (DVASPECT_CONTENT) draws nothing and answers S_OK; the content goes to
    // OnDraw, which prints every device context that is not a window: S_OK, S_FALSE when the
    // print failed (the view is restored either way), E_ABORT while another draw runs, E_FAIL
    // with error info when the view lacks its transforms.
    HRESULT Draw(DWORD aspect, HDC dc, const RECT& bounds);
    // Doubles the stripe count and makes the stripe a page height / count tall, keeping its
    // bottom.
    static void HalveStripe(const RECT& page, RECT& stripe, int32_t& stripeCount);
    // Paints all layers with the print notifications into dc; true when the loop finished.
    bool PaintDirect(HDC dc, HDC dcInfo);
    // The print state: the copyright band scale (1.0 outside printing), the stripe count and
    // the stripes printed, the printer scale correction, and the colour mode the last print
    // handed to its bitmap transfers.
    double BandScale() const noexcept { return m_bandScale; }
    int32_t StripeCount() const noexcept { return m_stripeCount; }
    int32_t StripeIndex() const noexcept { return m_stripeIndex; }
    double PrinterScaleCorrection() const noexcept { return m_printerScaleCorrection; }
    EPrintColorMode PrintEngineColorMode() const noexcept { return m_printEngineColorMode; }
    bool DisplayMode() const noexcept { return m_display; }

    // IMapView
    HRESULT get_State(EMapState flags, char* pVal) override;
    HRESULT put_State(EMapState flags, char newVal) override;
    HRESULT get_Transform(ITransform** pVal) override;
    HRESULT put_Transform(ITransform* newVal) override;
    HRESULT get_Clip(IClip** pVal) override;
    HRESULT put_Clip(IClip* newVal) override;
    HRESULT get_OwnerWindow(LONG* pVal) override;
    HRESULT put_OwnerWindow(LONG newVal) override;
    HRESULT get_BackgndColor(ULONG* pVal) override;
    HRESULT put_BackgndColor(ULONG newVal) override;
    HRESULT get_ZoomDelta(LONG* pVal) override;
    HRESULT put_ZoomDelta(LONG newVal) override;
    HRESULT get_ScrollFactor(LONG* pVal) override;
    HRESULT put_ScrollFactor(LONG newVal) override;
    HRESULT IsPainting() override;
    HRESULT get_GraficEngine(LONG* pVal) override;
    HRESULT put_GraficEngine(LONG newVal) override;
    HRESULT get_PaintQuality(EPaintQuality* pVal) override;
    HRESULT put_PaintQuality(EPaintQuality newVal) override;
    HRESULT get_MessageBreak() override;
    HRESULT put_MessageBreak() override;
    HRESULT get_Interruptable(char* pVal) override;
    HRESULT put_Interruptable(char newVal) override;
    HRESULT get_PriorityPos(ILayerView* layerView, ULONG* pVal) override;
    HRESULT put_PriorityPos(ILayerView* layerView, ULONG newVal) override;
    HRESULT Refresh(char onlyTopPriorities) override;
    HRESULT Print(LONG dc, RECT pixelRect) override;
    HRESULT get_PrintMode(EPrintMode* pVal) override;
    HRESULT put_PrintMode(EPrintMode newVal) override;
    // Opens the layer properties frame as a modeless dialog owned by the active window; an
    // open one is only brought to the front.
    HRESULT ShowOptionDialog(POINT pos, BSTR caption) override;
    // IMapView2 to IMapView4
    HRESULT get_ExclusiveSelectable(ILayerView** layerView) override;
    HRESULT put_ExclusiveSelectable(ILayerView* layerView) override;
    HRESULT get_ScaleFactor(LONG dc, LONG dcInfo, double* scaleFactor) override;
    // E_INVALIDARG below 0, above 1000 and for what is no number.
    HRESULT put_ScaleFactor(double scaleFactor) override;
    // MapViewExport.cpp
    HRESULT Export(BSTR fileName, EGraficFormat format, BOOL* pVal) override;
    HRESULT GraphicFormatSupported(EGraficFormat format, BOOL* pVal) override;
    // The frame of a metafile of the extent in 0.01 mm on a device of the given sizes.
    static RECT MetafileFrame(const RECT& extent, int horzSize, int horzRes, int vertSize,
                              int vertRes);
    HRESULT get_ExtraScaleFactor(double* pVal) override;
    // IMapView5, IMapView6, IMapViewCursor
    HRESULT put_StripeTransparent(char newVal) override;
    HRESULT get_StripeTransparent(char* pVal) override;
    HRESULT put_RefreshRate(LONG newVal) override;
    HRESULT get_RefreshRate(LONG* pVal) override;
    HRESULT put_PrintColorMode(EPrintColorMode newVal) override;
    HRESULT get_PrintColorMode(EPrintColorMode* pVal) override;
    HRESULT set_MouseCursor(ECursorType type, LONG cursorHandle) override;
    HRESULT get_MouseCursor(ECursorType type, LONG* cursorHandle) override;

    // INavigate, INavigate2
    HRESULT get_TotalRect(RECT* pVal) override;
    HRESULT put_TotalRect(RECT newVal) override;
    HRESULT get_LogicalRect(RECT* pVal) override;
    HRESULT get_TrueLogicalRect(RECT* pVal) override;
    HRESULT put_LogicalRect(RECT newVal, ENavigateFlags navFlags) override;
    HRESULT put_LogicalRectByPixelRect(RECT newVal, ENavigateFlags navFlags) override;
    HRESULT get_PixelRect(RECT* pVal) override;
    HRESULT put_PixelRect(RECT newVal, ENavigateFlags navFlags) override;
    HRESULT get_MaxPixelsPerUnit(double* pVal) override;
    HRESULT put_MaxPixelsPerUnit(double newVal) override;
    HRESULT get_RotationAngle(double* pVal) override;
    HRESULT put_RotationAngle(double newVal, ENavigateFlags navFlags) override;
    HRESULT get_Center(POINT* pVal) override;
    HRESULT put_Center(POINT newVal, ENavigateFlags navFlags) override;
    HRESULT get_Scale(double* pVal) override;
    HRESULT put_Scale(double newVal, ENavigateFlags navFlags) override;
    HRESULT Zoom(double factor, ENavigateFlags navFlags) override;
    HRESULT ZoomTotal(ENavigateFlags navFlags) override;
    HRESULT Scroll(LONG horz, LONG vert, char percent, ENavigateFlags navFlags) override;
    HRESULT History(LONG steps, ENavigateFlags navFlags) override;
    HRESULT get_HistorySteps(LONG* pVal) override;
    HRESULT put_HistorySteps(LONG newVal) override;
    HRESULT put_LeftMouseButtonAction(ELeftMouseButtonAction newVal) override;
    HRESULT get_LeftMouseButtonAction(ELeftMouseButtonAction* pVal) override;

    // IBackground
    HRESULT put_BackgroundDC(LONG dcMem, LONG width, LONG height) override;
    HRESULT put_Transparency(LONG newVal) override;
    HRESULT get_Transparency(LONG* pVal) override;

    // IMapViewManager
    HRESULT InsertLayerView(ILayerView* layerView) override;
    HRESULT RemoveLayerView(ILayerView* layerView) override;
    HRESULT EnumLayerViews(IEnumUnknown** ppenum) override;
    HRESULT InsertMapInteractor(IMapInteractor* mapInteractor) override;
    HRESULT RemoveMapInteractor(IMapInteractor* mapInteractor) override;
    HRESULT EnumMapInteractors(IEnumUnknown** ppenum) override;
    HRESULT ChangeMapInteractor(IMapInteractor* mapInteractor, ULONG newPriority) override;
    HRESULT get_MapModel(IMapModel** pVal) override;
    HRESULT put_MapModel(IMapModel* newVal) override;

    // _ICvn5 (MapViewRendererAccess.cpp)
    HRESULT get_MapRenderer(intptr_t* pVal) override;
    // 2540 / (4.809543 x printer scale correction x screen resolution).
    HRESULT ScaleCorrection(double* dCorrection) override;
    // TRUE takes the view mutex until FALSE gives it back (same thread); a second lock, an
    // unlock without one and an unlock on another thread answer E_FAIL.
    HRESULT LockRendering(BOOL bStart) override;
    HRESULT put_CountryInfo(intptr_t pVal) override;
    HRESULT get_CountryInfo(intptr_t* pVal) override;
    // One quick frame: a fast renderer pass, the interactors' marks, the window.
    HRESULT IntermediateDraw() override;

    // _IKXPolygons (MapViewPolygons.cpp). AddKXPolygon answers E_INVALIDARG for fewer than
    // two points and E_FAIL when the bound map cannot be loaded.
    HRESULT AddKXPolygon(POINT* pPoints, LONG PointCount, int16_t Width, ULONG Color, int16_t alpha,
                         LONG kx_prio, LONG* pID) override;
    HRESULT RemoveKXPolygon(LONG ID) override;
    HRESULT RenderKXPolygons(LONG dc, LONG kx_prio_begin, LONG kx_prio_end) override;

    // IAnimation (MapViewAnimation.cpp)
    HRESULT put_Mode(EAnimationMode newVal) override;
    HRESULT get_Mode(EAnimationMode* pVal) override;
    HRESULT put_Duration(LONG newVal) override;
    HRESULT get_Duration(LONG* pVal) override;
    bool AnimationRunning() const noexcept { return m_animationRunning; }

    // IQuickInfo to IQuickInfo4 (MapViewQuickInfo.cpp)
    HRESULT InsertQuickInfo(POINT point, BSTR info) override;
    HRESULT get_QuickInfoElapseTime(LONG* pVal) override;
    HRESULT put_QuickInfoElapseTime(LONG newVal) override;
    HRESULT Draw(POINT point, BSTR info, EQuickInfoAlign align) override;
    HRESULT Undraw() override;
    HRESULT put_BkColor(ULONG newVal) override;
    HRESULT get_BkColor(ULONG* pVal) override;
    HRESULT put_TextColor(ULONG newVal) override;
    HRESULT get_TextColor(ULONG* pVal) override;
    HRESULT InsertDynamicQuickInfo(POINT point, BSTR info) override;
    HRESULT InsertStaticQuickInfo(LONG ID, POINT point, BSTR info) override;
    HRESULT RemoveStaticQuickInfo(LONG ID) override;
    HRESULT RemoveAllStaticQuickInfo() override;
    HRESULT GetStaticQuickInfo(LONG ID, POINT* point, BSTR* info) override;
    QuickInfoLists& QuickInfoTexts() noexcept { return m_quickInfo; }
    // The quick info box: whether it shows, its text and its priority (1 hover, 10 Draw).
    bool QuickInfoVisible();
    ExtBSTR QuickInfoText();
    bool HoverTimerArmed() const noexcept { return m_hoverArmed; }
    const AnimationState& CurrentAnimationState() const noexcept { return m_animationNow; }
    // The key frame of a section (map units): its centre in grid units, grid units per pixel
    // and the rotation in degrees; the section is clipped to the world first.
    AnimationState ComputeAnimationState(const RECT& section);

    // The flags of a print or a draw into a foreign device context in progress: while one is
    // set the view refuses repaints and hands no messages to the interactors (unless it paints
    // for the display).
    // Read by the paint thread while the host's thread writes them: atomics.
    struct DrawingFlags {
        std::atomic<bool> drawPending{false};
        std::atomic<bool> foreignDraw{false};
    };
    DrawingFlags& Drawing() noexcept { return m_drawing; }
    // True while events go to the display events (false while printing).
    void SetDisplay(bool display) noexcept { m_display = display; }
    // Makes the next FireBeginPaint raise the begin event (set by a paint or print start).
    void SetBeginPaintPending() noexcept { m_beginPaintPending = true; }
    // The paint stage of the paint in progress (0 full repaint ... 3 done) and the stage the
    // next paint starts at (4: none requested).
    int32_t PaintStage() const noexcept { return m_paintStage; }
    void SetPaintStage(int32_t stage) noexcept { m_paintStage = stage; }
    int32_t RestartStage() const noexcept { return m_restartStage; }
    // The stage the next paint starts at, taken by the paint that starts: no request is left.
    int32_t TakeRestartStage() noexcept { return m_restartStage.exchange(4); }
    bool PaintThreadRunning() const noexcept { return m_paintThreadRunning; }
    // The view mutex: a paint holds it while it runs, and the list changes take it first.
    CSyncMutex& ViewMutex() noexcept { return m_viewMutex; }
    // Set by WM_PAINT; the paint thread takes it.
    bool PaintRequested() const noexcept { return m_paintRequested; }
    // The running paint thread's priority (THREAD_PRIORITY_ERROR_RETURN without one); settings
    // loaded while it runs may change it.
    int PaintThreadPriority() const;
    int32_t CheckedBannerPixels() const noexcept { return m_checkedBannerPixels; }
    int32_t MaxBannerPixels() const noexcept { return m_maxBannerPixels; }
    uint8_t BackgroundAlpha() const noexcept { return m_backgroundAlpha; }
    HDC BackgroundDC() const noexcept { return m_backgroundDC; }
    int32_t QuickInfoElapseTime() const noexcept { return m_quickInfoElapseTime; }
    // The first town view and street view among the layer views (null when none), and the
    // last inserted temporary interactor.
    IUnknown* TownView() const noexcept { return m_townView.Get(); }
    IUnknown* StreetView() const noexcept { return m_streetView.Get(); }
    IUnknown* TemporaryInteractor() const noexcept { return m_temporaryInteractor.Get(); }
    // The pixel rectangle as last set: the window's client rectangle, a print's output.
    const RECT& StoredPixelRect() const noexcept { return m_pixelRect; }
    // The picture last composed for the window, stretched over it by WM_ERASEBKGND.
    GdiBitmap& ComposedBuffer() noexcept { return m_composedBuffer; }
    // The base picture (layers with non-negative priorities) of the last paint, when it is not
    // held on the renderer's engine surface (BaseOnEngine).
    GdiBitmap& BackBuffer() noexcept { return m_backBuffer; }
    // Which surface holds the picture to show: 0 none, 1 the renderer's engine surface, 2 the
    // base picture (the back buffer, or the engine surface while BaseOnEngine), 3 the composed
    // buffer.
    int32_t PictureSurface() const noexcept { return m_pictureSurface; }
    // True while the base picture stays on the renderer's engine surface: a paint with the
    // renderer leaves it there when the surface covers the back buffer's rectangle (the back
    // buffer keeps the rows below it, the copyright band), composes from it, and copies it into
    // the back buffer only before anything else changes the surface (KeepBasePicture).
    bool BaseOnEngine() const noexcept { return m_baseOnEngine; }
    // The rectangle the last paint handed the layers and the renderer.
    const RECT& LastPaintRect() const noexcept { return m_lastPaintRect; }
    CMapViewRenderer& ViewRenderer() noexcept { return m_renderer; }
    // True while a display paint runs; true while printing.
    bool DisplayPainting() const noexcept { return m_painting; }
    bool Printing() const noexcept { return !m_display; }

    // One entry of the paint list: a borrowed layer view and one of its priorities.
    struct PaintEntry {
        ILayerView* view;
        ULONG priority;
        uint64_t key;
    };
    const std::vector<PaintEntry>& PaintList() const noexcept { return m_paintList; }
    // How many copies of a whole picture the view's display paint has made so far (the base
    // picture into the composed buffer, a picture into the window, the erase's stretch of the
    // last picture, the engine surface into the back buffer when the base picture leaves it):
    // a paint's cost beyond its frame.
    uint64_t PictureCopies() const noexcept { return m_pictureCopies; }
    bool SectionConverged() const noexcept { return m_sectionConverged; }
    // Gives a section-adjusting layer view up to five rounds to settle rect.
    void ConvergeSection(LONG dc, LONG dcInfo, RECT& rect);
    // Rebuilds the paint list from the layer views' priorities: by priority across all views
    // under msDRAWBYCATEGORY, else view by view with the top-kind priorities last; the
    // polyline views share two priorities.
    void BuildPaintList(LONG dc, LONG dcInfo, const RECT& rect);
    // Walks the paint list. S_FALSE when the interrupt or a layer's S_FALSE ended it, else the
    // answer of the last Paint called (0 when none); E_ABORT without dc or clip.
    HRESULT PaintLayers(LONG dc, LONG dcInfo, bool nonNegative, bool negative);
    // One staged paint of the window (the paint thread, or OnDraw when not interruptable).
    void Paint();
    // Copies the current picture into the window with the interactors' marks.
    void ShowPicture();
    // Re-creates buffer when it does not cover the renderer's (or the client) rectangle.
    void FitBuffer(GdiBitmap& buffer);

protected:
    IMapView* Self() noexcept { return static_cast<IMapViewCursor*>(this); }
    HWND OwnerWindow() const noexcept { return *m_ownerWindow; }

private:
    // MapView.cpp
    void LoadCursors();
    struct PaintThreadControl;
    struct PaintThreadStart;
    void StartPaintThread();
    void StopPaintThread();
    void PaintThreadProc(const std::shared_ptr<PaintThreadControl>& control);
    // The reference of the paint asked for (null for none), taken out of the view.
    IUnknown* TakePaintHold() noexcept;
    // Sets the running paint thread's priority; nothing while no paint thread runs.
    void SetPaintThreadPriority(int priority);
    // Waits for an ended paint thread and closes its handle.
    void CloseEndedPaintThread();
    HDC PictureDC();
    // The base picture stays on the engine surface (see BaseOnEngine); the renderer's surface
    // watcher is set so that it is kept before the surface changes.
    void LeaveBaseOnEngine();
    // Copies a base picture held on the engine surface into the back buffer; nothing when it
    // is not held there. Drops the renderer's surface watcher either way.
    void KeepBasePicture();
    // The base picture is no longer the one on the engine surface (the back buffer is drawn
    // or written anew): drops the watcher without a copy.
    void ForgetBaseOnEngine();
    // True when the engine's picture, copied at the origin, covers the fitted back buffer but
    // for rows below it (the copyright band), which the back buffer keeps.
    bool EngineHoldsBase();
    // Copies the base picture to target's origin: the back buffer, or the engine's picture and
    // the back buffer's rows below it.
    void CopyBasePicture(HDC target);
    // MapViewAnimation.cpp
    // False when the view repaints at once instead.
    bool StartAnimation();
    void AnimationTick();
    // The progress timer: shows the unfinished picture; false when there is none.
    bool ShowProgress();
    // MapViewQuickInfo.cpp
    // Hides the quick info box unless it shows a text of higher priority; repaints the window
    // from the picture when the box's background cannot be put back.
    void HideQuickInfo(int32_t priority = kHoverPriority);
    // Empties the texts of the last repaint (with rebuild the layers' too, placing the static
    // entries again) and hides the box.
    void ResetQuickInfoLists(bool rebuild);
    // The pointer came to rest (a mouse move, the end of a paint): restarts the hover timer.
    void PointerRest();
    // Timer 799: shows the texts near the resting pointer.
    void OnHoverTimer();
    // Shows text at point (hover: the texts near the last pointer position); the box's answer
    // (0 shown, 1 no window, 2 a text of higher priority stays), or -1 when nothing is shown.
    int32_t ShowQuickInfo(bool hover, POINT point, const ExtBSTR& text, EQuickInfoAlign align);
    // Adds the names of the street and town under point as paint entries.
    void QueryLayersAt(POINT point);
    static constexpr int32_t kHoverPriority = 1;
    static constexpr int32_t kDrawPriority = 10;
    // Phase 2 of the routing: the interactors' answer (S_OK when none answered otherwise).
    HRESULT OfferToInteractors(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT AfterInteractors(UINT message, LPARAM lParam, HRESULT interactorResult, BOOL& handled);
    void EraseBackground();
    // The erase that a paint in the same message owes the window when it ends without
    // covering it with a picture (see EraseBackground).
    void PayOwedErase();
    bool m_paintMessage = false;
    bool m_eraseOwed = false;
    uint64_t m_pictureCopies = 0;

    // MapViewEvents.cpp
    template <class Events> ComPtr<Events> EventTarget();
    int32_t DeviceValue() const noexcept { return m_display ? pmDISPLAY : pmPRINT; }

    // MapViewNavigation.cpp
    RECT GetCurrentSection();
    // Turns the given transform's angle to 0 and back: only for a transform no paint reads.
    RECT GetUnrotatedSection(ITransform* transform);
    // The current transform's section at angle 0, computed on the work transform; the
    // current transform, which the paint thread reads, is left as it is.
    RECT GetUnrotatedCurrentSection();
    bool NormaliseSection(RECT& r);
    HRESULT ChangesSection(const RECT& r, bool& changes);
    // Sets the section on the current transform once no paint runs. Unless navNOREFRESH is in
    // flags the running paint is interrupted first; with it the change waits for that paint
    // to end, so that the picture on screen stays whole.
    HRESULT ApplySection(const RECT& r, ENavigateFlags flags);
    void RepaintAfterNavigation(ENavigateFlags flags);
    HRESULT TransPoints(ITransform* transform, ECoordFormat from, ECoordFormat to, RECT& r);
    bool HasEmptyPixelRect() const;

    // MapViewBinding.cpp
    std::vector<ComPtr<ILayerView>> LayerViews();
    std::vector<ComPtr<IMapInteractor>> Interactors();
    void CreateStandardInteractors();
    void ReadInitialTotalRect();
    // The insertion index of a layer view with the key among the list's views.
    size_t LayerInsertIndex(ULONG key, ILayerView* except);
    void InsertByPriority(IMapInteractor* interactor, ULONG priority);
    HRESULT MoveLayerView(ILayerView* layerView, LONG target);
    HRESULT MoveLayerViewTo(ILayerView* layerView, LONG newVal);

    // MapViewPrint.cpp
    friend class PrintDCScope;
    friend class PrintRenderScope;
    friend class RasterPrintScope;
    HRESULT PrintForeign(HDC dc, const RECT& bounds);
    // The device resolution, the transform's pixel rectangle and the stored one for a device.
    void PrepareForDevice(HDC dc, const RECT& stored, const RECT& transformRect);
    bool CopyFromCache(HDC dc, const RECT& bounds);
    bool PrintInStripes(HDC dc, const RECT& bounds, const RECT& mapRect, const RECT& screenRect,
                        int32_t band, bool printer);
    // MapViewExport.cpp
    bool ExportRaster(const ExtBSTR& path, EGraficFormat format);
    bool ExportMetafile(const ExtBSTR& path, bool enhanced);

    // MapViewSettings.cpp
    void SaveSubObjects(PropertyStore& store);
    void LoadSubObjects(PropertyStore& store);
    void RestoreDrawPositions(PropertyStore& store);

    HWND* m_ownerWindow;
    bool m_leftButton = false;
    bool m_paintThreadRunning = false;
    std::atomic<bool> m_eventHoldsRefused{false};
    std::atomic<bool> m_paintRequested{false};
    CSyncMutex m_viewMutex;
    std::atomic<bool> m_interrupt{false};
    std::atomic<int32_t> m_paintStage{0};
    std::atomic<int32_t> m_restartStage{4};
    std::atomic<int32_t> m_pictureSurface{0};
    // Guards the two picture buffers: the paint thread makes and fills them while the window
    // thread shows the picture in progress. Held only around buffer work, never while events
    // or interactors are called.
    std::mutex m_pictureLock;
    GdiBitmap m_backBuffer;
    GdiBitmap m_composedBuffer;
    std::atomic<bool> m_baseOnEngine{false};
    RECT m_lastPaintRect{0, 0, 0, 0};
    std::atomic<bool> m_painting{false};
    // The paint thread. Each thread has its own stop and end events, shared with it, so that a
    // thread stopped from inside its own paint (a host's handler closed the view there) ends
    // after that paint without anyone waiting for it, even when the view is gone by then. Each
    // paint the window asks for holds the carrier (m_paintHold, taken on the asking thread and
    // released by the thread after that paint as its last touch of the view), so a host that
    // lets go of the view inside a paint event leaves the paint its view; the view is then
    // destroyed on the paint thread, which neither waits for itself nor reads the view again.
    std::shared_ptr<PaintThreadControl> m_paintControl; // of the running thread
    // Auto-reset: one paint.
    HANDLE m_paintRequest = nullptr;
    HANDLE m_paintThread = nullptr;
    std::mutex m_paintHoldLock;
    IUnknown* m_paintHold = nullptr; // guarded by m_paintHoldLock; one reference
    std::atomic<DWORD> m_paintThreadId{0};
    std::vector<PaintEntry> m_paintList;
    bool m_sectionConverged = false;
    bool m_display = true;
    DrawingFlags m_drawing;
    int32_t m_checkedBannerPixels = 500000;
    int32_t m_maxBannerPixels = 10000000;
    std::atomic<bool> m_beginPaintPending{false};

    // Read by the paint thread while the host changes it.
    std::atomic<uint32_t> m_state{15};
    int32_t m_zoomDelta = 10;
    int32_t m_scrollFactor = 50;
    ComPtr<IClip> m_ownClip;
    ComPtr<IClip> m_clip;
    bool m_interruptable = true;
    EPaintQuality m_paintQuality = pqMEDIUM;
    EPrintMode m_printMode = pmBITMAP;
    double m_scaleFactor = 0.0;
    bool m_stripeTransparent = true;
    int32_t m_refreshRate = 500;
    EPrintColorMode m_printColorMode = cmAutomatic;
    std::array<HCURSOR, ctNumberOfTypes> m_cursors{};
    int32_t m_animationMode = 2;
    int32_t m_animationDuration = 1000;
    bool m_animationRunning = false;
    uint8_t m_backgroundAlpha = 255;
    HDC m_backgroundDC = nullptr;
    int32_t m_backgroundWidth = 0;
    int32_t m_backgroundHeight = 0;
    int32_t m_quickInfoElapseTime = 300;
    QuickInfoLists m_quickInfo;
    std::mutex m_quickInfoLock;
    // Guarded by m_quickInfoLock: the box and the last pointer position.
    MapTip m_quickInfoTip;
    POINT m_lastCursor{0, 0};
    std::atomic<bool> m_hoverArmed{false};

    ComPtr<IMapModel> m_mapModel;
    ComPtr<IUnknown> m_temporaryInteractor;
    ComPtr<IUnknown> m_townView;
    ComPtr<IUnknown> m_streetView;
    // The option dialog ShowOptionDialog opens; made on its first opening.
    ComPtr<CLayerPropertiesFrame> m_optionFrame;
    std::recursive_mutex m_interactorLock;
    std::vector<ComPtr<IMapInteractor>> m_interactors;
    // The interactors the view created itself on binding, attached again on a rebind.
    std::vector<ComPtr<IMapInteractor>> m_ownInteractors;
    std::recursive_mutex m_layerViewLock;
    std::vector<ComPtr<ILayerView>> m_layerViews;

    RECT m_totalRect = kNoSection;
    RECT m_logicalRect = kNoSection;
    double m_maxPixelsPerUnit = 5.0;
    // Set on the host's thread while the paint thread reads it.
    std::atomic<double> m_rotationAngle{0.0};
    int32_t m_resolution = 96;
    double m_printerScaleCorrection = 1.0;
    NavigationHistory m_history;
    std::mutex m_sectionLock;
    ComPtr<ITransform> m_workTransform;
    // A copy of the current transform turned to the opposite angle (GetRotatedWindowBounds);
    // used under the view lock only.
    ComPtr<ITransform> m_boundsTransform;
    RECT m_pixelRect{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
    ComPtr<ITransform> m_transform;
    ComPtr<ITransform> m_ownTransform;
    // The failure of creating the work or the own transform; S_OK when both were made.
    HRESULT m_transformCreation = S_OK;
    ELeftMouseButtonAction m_leftMouseButtonAction = lmbZOOMING;
    double m_bandScale = 1.0;
    int32_t m_stripeCount = 1;
    int32_t m_stripeIndex = 0;
    EPrintColorMode m_printEngineColorMode = cmAutomatic;
    // Set and cleared by the thread holding the rendering lock, read by any caller.
    std::atomic<bool> m_renderingLocked{false};
    AnimationState m_animationFrom;
    AnimationState m_animationNow;
    AnimationState m_animationTo;
    DWORD m_animationStart = 0;
    // Borrowed from the routing module; never freed here.
    intptr_t m_countryInfo = 0;
    // Last: it reads the view's members while it is built and torn down.
    CMapViewRenderer m_renderer{*this};
};

} // namespace maps
