// The map view's painting: the layer paint list and loop, the paint thread, the staged paint
// into the back and composed buffers, the progress display and the showing of the picture.

#include "kernel/map/view/MapView.h"

#include "common/log/LogClient.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "platform/com/Apartment.h"
#include "platform/sync/HandleValue.h"
#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"

#include <algorithm>

namespace maps {

namespace {

constexpr const char* kChannel = "CVN.KE";
// Layer views of other modules that may change the visible section while they prepare.
constexpr const char16_t* kSectionAdjustingIid = u"{BA20FC3E-433A-11D3-BA2E-00E0292E5812}";
constexpr int kConvergeRounds = 5;
constexpr ULONG kNegativePriorities = 0x80000000U;
constexpr ULONG kTopKindFirst = 0x70000000U;
constexpr COLORREF kNoMapBackground = 0xC0FFFF;

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool ValidSection(const RECT& r) {
    return r.left <= r.right && r.bottom <= r.top;
}

bool IsVisible(ILayerView* view) {
    char visible = 0;
    return SUCCEEDED(view->get_State(lsVISIBLE, &visible)) && visible != 0;
}

bool Answers(ILayerView* view, const IID& iid) {
    ComPtr<IUnknown> unknown;
    return SUCCEEDED(view->QueryInterface(iid, unknown.PutVoid())) && unknown != nullptr;
}

const IID& SectionAdjustingIid() {
    static const IID iid = ExtBSTR(kSectionAdjustingIid).ToGuid();
    return iid;
}

} // namespace

// ---- Paint list and loop ----

void CMapView::ConvergeSection(LONG dc, LONG dcInfo, RECT& rect) {
    m_sectionConverged = false;
    for (const auto& view : LayerViews()) {
        if (!Answers(view.Get(), SectionAdjustingIid())) {
            continue;
        }
        if (IsVisible(view.Get())) {
            LONG count = 0;
            if (FAILED(view->get_NumPriorities(&count)) || count <= 0) {
                // Nothing to settle: the engines keep whatever projection they have.
                return;
            }
            // As much room as the paint list gives: a view may write up to ten priorities
            // more than it announced, and room for only the announced ones would be overrun.
            std::vector<ULONG> room(static_cast<size_t>(count) + 10, 0);
            int round = 0;
            for (; round < kConvergeRounds; ++round) {
                LONG reported = count;
                if (FAILED(view->InitPaint(dc, dcInfo, rect, room.data(), &reported))) {
                    break;
                }
                RECT bounds = kNoSection;
                if (FAILED(GetRotatedWindowBounds(bounds)) || !ValidSection(bounds) ||
                    SameRect(bounds, rect)) {
                    break;
                }
                rect = bounds;
            }
            m_sectionConverged = round < kConvergeRounds;
        }
        break;
    }
    // A settled section is drawn where the view's transform puts it: the engines convert
    // through the view then, and through their own projection otherwise.
    m_renderer.SetPointProjection(m_sectionConverged);
}

void CMapView::BuildPaintList(LONG dc, LONG dcInfo, const RECT& rect) {
    m_paintList.clear();
    ULONG firstPolyline = 0;
    ULONG secondPolyline = 0;
    const bool byCategory = (m_state & msDRAWBYCATEGORY) != 0;
    const auto views = LayerViews();
    for (size_t index = 0; index < views.size(); ++index) {
        ILayerView* view = views[index].Get();
        try {
            LONG announced = 0;
            if (FAILED(view->get_NumPriorities(&announced)) || announced <= 0) {
                continue;
            }
            const size_t roomSize = static_cast<size_t>(announced) + 10;
            if (Answers(view, SectionAdjustingIid()) && !IsVisible(view)) {
                continue;
            }
            std::vector<ULONG> room(roomSize, 0);
            LONG reported = 0;
            if (FAILED(view->InitPaint(dc, dcInfo, rect, room.data(), &reported))) {
                continue;
            }
            if (!IsVisible(view)) {
                continue;
            }
            const bool polyline = Answers(view, IID_IPolylineView);
            const size_t used =
                std::min(roomSize, static_cast<size_t>(std::max<LONG>(reported, 0)));
            for (size_t k = 0; k < used; ++k) {
                const ULONG p = room[k];
                uint64_t key = 0;
                if (byCategory) {
                    key = (static_cast<uint64_t>(p) << 32) + index;
                } else if (p >= kTopKindFirst && p < kNegativePriorities) {
                    key = static_cast<uint32_t>((p >> 16) - 0x10000U);
                } else {
                    key = (static_cast<uint64_t>(index) << 16) + (p >> 16);
                }
                if (polyline) {
                    if (firstPolyline == 0) {
                        firstPolyline = p;
                    } else if (p == firstPolyline) {
                        continue;
                    } else if (secondPolyline == 0) {
                        secondPolyline = p;
                    } else {
                        continue;
                    }
                }
                m_paintList.push_back(PaintEntry{view, p, key});
            }
        } catch (...) {
            // A view that fails while reporting its priorities is left out of this paint.
        }
    }
    std::sort(m_paintList.begin(), m_paintList.end(),
              [](const PaintEntry& a, const PaintEntry& b) { return a.key < b.key; });
}

HRESULT CMapView::PaintLayers(LONG dc, LONG dcInfo, bool nonNegative, bool negative) {
    if (dc == 0 || m_clip == nullptr) {
        return E_ABORT;
    }
    RECT updateRect = kNoSection;
    const HRESULT bounds = GetRotatedWindowBounds(updateRect);
    if (FAILED(bounds)) {
        return bounds;
    }
    if (!ValidSection(updateRect)) {
        return E_FAIL;
    }
    ComPtr<IClip> clip = m_clip;
    clip->Clear();
    if (nonNegative) {
        m_renderer.RenderPass(false, true, false, 0, 0);
    }
    HRESULT result = 0;
    for (const PaintEntry& entry : m_paintList) {
        if (result == S_FALSE) {
            break;
        }
        if (m_interrupt) {
            result = S_FALSE;
            break;
        }
        const bool isNegative = entry.priority >= kNegativePriorities;
        if ((isNegative && !negative) || (!isNegative && !nonNegative)) {
            continue;
        }
        try {
            if (FireNextLayerPaint(entry.view, entry.priority, dc, dcInfo) == 1) {
                continue;
            }
            clip->put_AdditionalSpace(0);
            clip->put_CheckSpace(0);
        } catch (...) {
            continue;
        }
        try {
            result = entry.view->Paint(dc, dcInfo, updateRect, entry.priority);
        } catch (...) {
            // The result stays what the previous entry answered.
        }
    }
    if (nonNegative) {
        m_renderer.RenderPass(false, false, true, 65536, 65536);
    }
    m_renderer.SetInterrupt(false);
    return result;
}

// ---- Paint thread ----

struct CMapView::PaintThreadControl {
    HANDLE stop = nullptr;  // manual-reset: ends the thread
    HANDLE ended = nullptr; // manual-reset: set by the thread as its last step
    std::atomic<DWORD> threadId{0};
    PaintThreadControl()
        : stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          ended(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~PaintThreadControl() {
        for (HANDLE handle : {stop, ended}) {
            if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
    }
    PaintThreadControl(const PaintThreadControl&) = delete;
    PaintThreadControl& operator=(const PaintThreadControl&) = delete;
};

struct CMapView::PaintThreadStart {
    CMapView* view;
    std::shared_ptr<PaintThreadControl> control;
};

void CMapView::StartPaintThread() {
    if (m_paintThreadRunning) {
        return;
    }
    m_paintThreadRunning = true;
    CloseEndedPaintThread();
    auto control = std::make_shared<PaintThreadControl>();
    auto start = std::make_unique<PaintThreadStart>(PaintThreadStart{this, control});
    // A new paint thread runs at the normal priority until settings loaded while it runs
    // name another.
    m_paintThread = CreateThread(
        nullptr, 0,
        [](void* argument) -> DWORD {
            const std::unique_ptr<PaintThreadStart> handed(
                static_cast<PaintThreadStart*>(argument));
            handed->view->PaintThreadProc(handed->control);
            return 0;
        },
        start.get(), 0, nullptr);
    if (m_paintThread == nullptr) {
        m_paintThreadRunning = false;
        return;
    }
    (void)start.release(); // the thread's now
    m_paintControl = std::move(control);
}

void CMapView::SetPaintThreadPriority(int priority) {
    if (m_paintThread != nullptr) {
        SetThreadPriority(m_paintThread, priority);
    }
}

int CMapView::PaintThreadPriority() const {
    return m_paintThread != nullptr ? GetThreadPriority(m_paintThread)
                                    : THREAD_PRIORITY_ERROR_RETURN;
}

void CMapView::CloseEndedPaintThread() {
    if (m_paintThread != nullptr) {
        WaitForSingleObject(m_paintThread, INFINITE);
        CloseHandle(m_paintThread);
        m_paintThread = nullptr;
    }
}

void CMapView::StopPaintThread() {
    if (!m_paintThreadRunning) {
        return;
    }
    m_paintThreadRunning = false;
    const std::shared_ptr<PaintThreadControl> control = std::move(m_paintControl);
    if (control == nullptr) {
        return;
    }
    SetEvent(control->stop);
    if (control->threadId == GetCurrentThreadId()) {
        // Stopped from inside its own paint: the thread ends after that paint, and nobody
        // waits for it (it would wait for itself).
        if (m_paintThread != nullptr) {
            CloseHandle(m_paintThread);
            m_paintThread = nullptr;
        }
    } else {
        // The ending paint may still need messages from this thread: wait pumping them.
        CSyncObject ended(&control->ended, 1);
        ended.WaitPumpingMessages(INFINITE);
        CloseEndedPaintThread();
    }
    KillTimer(OwnerWindow(), kQuickInfoHoverTimer);
    // A paint asked for that the thread did not start lets go of the view last.
    ComPtr<IUnknown> pending;
    pending.Attach(TakePaintHold());
}

IUnknown* CMapView::TakePaintHold() noexcept {
    const std::lock_guard lock(m_paintHoldLock);
    return std::exchange(m_paintHold, nullptr);
}

// control is the thread's own (its start record holds it until the thread ends): the view may
// go during a paint, on this thread, and what the thread needs afterwards stays.
void CMapView::PaintThreadProc(const std::shared_ptr<PaintThreadControl>& control) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    control->threadId = GetCurrentThreadId();
    m_paintThreadId = GetCurrentThreadId();
    const HANDLE handles[2] = {control->stop, m_paintRequest};
    CSyncObject wait(handles, 2);
    wait.SetOwnerThread(GetCurrentThreadId());
    for (;;) {
        // Stopped (also by the view's destruction) during the last paint: the view is not read.
        if (WaitForSingleObject(control->stop, 0) == WAIT_OBJECT_0) {
            break;
        }
        const DWORD signalled = wait.Wait(INFINITE);
        if (signalled != WAIT_OBJECT_0 + 1) {
            break;
        }
        IUnknown* hold = TakePaintHold();
        if (hold == nullptr) {
            continue; // no paint was asked for with a reference: the view is going
        }
        if (!m_drawing.drawPending && !m_drawing.foreignDraw) {
            LogText(kChannel, loglevel::Detail, "Paint thread: Begin paint");
            try {
                Paint();
            } catch (...) {
                // One failed paint does not end the thread.
            }
            LogText(kChannel, loglevel::Detail, "Paint thread: End paint");
        }
        // The last touch of the view in this round: when this is the last reference, the view
        // is destroyed here and its destruction stops this thread.
        hold->Release();
    }
    CoUninitialize();
    SetEvent(control->ended);
}

HRESULT CMapView::OnDraw(HDC dc, const RECT& bounds) {
    if (const HRESULT missing = CheckTransforms(); FAILED(missing)) {
        return missing;
    }
    // Every device context but a window's is printed (MapViewPrint.cpp).
    if (dc != nullptr &&
        (GetDeviceCaps(dc, TECHNOLOGY) != DT_RASDISPLAY || GetObjectType(dc) != OBJ_DC)) {
        return PrintForeign(dc, bounds);
    }
    if ((m_state & msSTOPPAINTING) != 0) {
        return S_OK;
    }
    if (m_interruptable) {
        m_paintRequested = true;
        if (m_paintThreadRunning) {
            const std::lock_guard lock(m_paintHoldLock);
            if (m_paintHold == nullptr) {
                m_paintHold = HeldForEvents().Detach();
            }
        }
        SetEvent(m_paintRequest);
        return S_OK;
    }
    if (m_drawing.drawPending || m_drawing.foreignDraw) {
        return E_ABORT;
    }
    m_drawing.drawPending = true;
    put_MessageBreak();
    CSyncLock lock(m_viewMutex);
    lock.Lock();
    m_drawing.foreignDraw = true;
    m_drawing.drawPending = false;
    try {
        Paint();
    } catch (...) {
        // The window keeps its last picture.
    }
    m_drawing.foreignDraw = false;
    return S_OK;
}

// ---- The staged paint ----

void CMapView::Paint() {
    if (m_workTransform == nullptr || m_transform == nullptr) {
        return; // nothing to place the layers with (CheckTransforms)
    }
    CSyncLock lock(m_viewMutex);
    lock.Lock();
    m_beginPaintPending = true;
    m_painting = true;
    m_paintRequested = false;
    const int32_t restart = m_restartStage.exchange(4);
    if (restart != 4) {
        m_paintStage = restart;
    }
    HWND window = OwnerWindow();
    HDC windowDC = GetDC(window);
    SetTimer(window, kPaintProgressTimer, static_cast<UINT>(std::max(m_refreshRate, 1)), nullptr);
    RECT paintRect{};
    GetClientRect(window, &paintRect);
    if (m_stripeTransparent) {
        paintRect.bottom -= kCopyrightBand;
    }
    m_lastPaintRect = paintRect;
    bool beginRaised = false;
    bool endRaised = false;
    try {
        const bool withRenderer =
            m_renderer.PrepareRender(windowDC, windowDC, paintRect, 0, 0.0, false);
        if (!withRenderer) {
            // Without a renderer the layers still paint; their list is built here.
            RECT section = kNoSection;
            if (SUCCEEDED(GetRotatedWindowBounds(section)) && ValidSection(section)) {
                BuildPaintList(LongFromHandle(windowDC), LongFromHandle(windowDC), section);
            }
        }
        FireBeginPaint(LongFromHandle(windowDC), LongFromHandle(windowDC));
        beginRaised = true;
        if (m_paintStage == 0) {
            {
                const std::lock_guard tipLock(m_quickInfoLock);
                m_quickInfoTip.Discard();
            }
            // The texts of the last picture go, with or without a renderer: their points
            // belong to a section that is no longer shown.
            ResetQuickInfoLists(true);
            if (withRenderer) {
                RECT section{};
                if (SUCCEEDED(get_TrueLogicalRect(&section))) {
                    m_animationNow = ComputeAnimationState(section);
                    m_animationFrom = m_animationNow;
                }
                m_pictureSurface = 1;
            } else {
                const std::lock_guard pictureLock(m_pictureLock);
                ForgetBaseOnEngine();
                m_backBuffer.Create(windowDC, paintRect, false, true);
                m_pictureSurface = 2;
                HDC back = m_backBuffer.DC();
                if (back != nullptr) {
                    HBRUSH brush = CreateSolidBrush(kNoMapBackground);
                    HGDIOBJ old = SelectObject(back, brush);
                    Rectangle(back, paintRect.left, paintRect.top, paintRect.right,
                              paintRect.bottom);
                    SelectObject(back, old);
                    DeleteObject(brush);
                }
            }
            m_paintStage = 1;
        }
        if (m_paintStage == 1) {
            HDC base = withRenderer ? m_renderer.GetEngineDC() : m_backBuffer.DC();
            if (withRenderer) {
                // The engine surface is drawn anew: a base picture it still held is given up.
                m_renderer.Renderer().SetSurfaceWatcher(nullptr);
            }
            NotifyInteractorsPaint(LongFromHandle(base), LongFromHandle(base),
                                   static_cast<EPaintMode>(pmDISPLAY | pmBEGINBITMAP));
            const HRESULT loop =
                PaintLayers(LongFromHandle(base), LongFromHandle(base), true, false);
            if (loop == 0) {
                if (withRenderer) {
                    const std::lock_guard pictureLock(m_pictureLock);
                    FitBuffer(m_backBuffer);
                    if (EngineHoldsBase()) {
                        LeaveBaseOnEngine();
                    } else {
                        ForgetBaseOnEngine();
                        m_renderer.BlitEngineBuffer(m_backBuffer.DC());
                        ++m_pictureCopies;
                    }
                }
                m_paintStage = 2;
            } else if (withRenderer && m_baseOnEngine) {
                // The unfinished picture stays where it is drawn, kept like a finished one.
                LeaveBaseOnEngine();
            }
            m_pictureSurface = 2;
        }
        if (m_paintStage == 2) {
            ResetQuickInfoLists(false);
            {
                const std::lock_guard pictureLock(m_pictureLock);
                FitBuffer(m_composedBuffer);
                if (m_composedBuffer.DC() != nullptr) {
                    CopyBasePicture(m_composedBuffer.DC());
                    ++m_pictureCopies;
                }
                m_pictureSurface = 3;
            }
            HDC composed = m_composedBuffer.DC();
            PaintLayers(LongFromHandle(composed), LongFromHandle(composed), false, true);
            NotifyInteractorsPaint(LongFromHandle(composed), LongFromHandle(composed),
                                   static_cast<EPaintMode>(pmDISPLAY | pmPOSTBITMAP));
            m_paintStage = 3;
        }
        if (m_paintStage == 3) {
            FireEndPaint(LongFromHandle(m_composedBuffer.DC()),
                         LongFromHandle(m_composedBuffer.DC()), false);
            endRaised = true;
            ShowPicture();
            PointerRest();
        }
    } catch (...) {
        // The end event below reports the paint as aborted.
    }
    PayOwedErase();
    if (beginRaised && !endRaised) {
        try {
            FireEndPaint(LongFromHandle(windowDC), LongFromHandle(windowDC), m_paintStage != 3);
        } catch (...) {
        }
    }
    m_painting = false;
    m_interrupt = false;
    KillTimer(window, kPaintProgressTimer);
    if (windowDC != nullptr) {
        ReleaseDC(window, windowDC);
    }
}

HDC CMapView::PictureDC() {
    switch (m_pictureSurface) {
    case 1:
        return m_renderer.GetEngineDC();
    case 2:
        return m_baseOnEngine ? m_renderer.GetEngineDC() : m_backBuffer.DC();
    case 3:
        return m_composedBuffer.DC();
    default:
        return nullptr;
    }
}

bool CMapView::ShowProgress() {
    if (m_pictureSurface == 0) {
        return false;
    }
    HDC surface = PictureDC();
    if (FireContinuePaint(LongFromHandle(surface), LongFromHandle(surface)) != 0) {
        m_renderer.SetInterrupt(true);
    }
    ShowPicture();
    return true;
}

void CMapView::ShowPicture() {
    HWND window = OwnerWindow();
    if (!IsWindow(window)) {
        return;
    }
    HDC windowDC = GetDC(window);
    if (windowDC == nullptr) {
        return;
    }
    if (m_paintStage >= 2) {
        NotifyInteractorsPaint(LongFromHandle(m_composedBuffer.DC()),
                               LongFromHandle(m_composedBuffer.DC()),
                               static_cast<EPaintMode>(pmDISPLAY | pmPREBITMAP));
    }
    const BlendBackground background{m_backgroundDC, m_backgroundWidth, m_backgroundHeight};
    const bool blended = m_backgroundDC != nullptr && m_backgroundAlpha < 255;
    if (m_eraseOwed) {
        // A buffer that covers the painted rectangle hides the erase the paint owes; any other
        // picture goes over the erase, as it would have.
        const std::lock_guard pictureLock(m_pictureLock);
        const GdiBitmap* shown = m_pictureSurface == 2   ? &m_backBuffer
                                 : m_pictureSurface == 3 ? &m_composedBuffer
                                                         : nullptr;
        // A base picture on the engine surface covers the back buffer's rectangle with it.
        if (shown != nullptr && shown->DC() != nullptr && !blended &&
            shown->GetBitmapWidth() >= m_lastPaintRect.right &&
            shown->GetBitmapHeight() >= m_lastPaintRect.bottom && m_lastPaintRect.left >= 0 &&
            m_lastPaintRect.top >= 0) {
            m_eraseOwed = false;
        }
    }
    PayOwedErase();
    {
        const std::lock_guard pictureLock(m_pictureLock);
        const int32_t surface = m_pictureSurface;
        switch (surface) {
        case 1:
            m_renderer.BlitEngineBuffer(windowDC);
            break;
        case 2:
        case 3: {
            if (surface == 2 && m_baseOnEngine) {
                if (!blended) {
                    CopyBasePicture(windowDC);
                    break;
                }
                // A blended copy goes through the back buffer.
                KeepBasePicture();
            }
            GdiBitmap& buffer = surface == 2 ? m_backBuffer : m_composedBuffer;
            if (blended) {
                buffer.BlitBlended(windowDC, background, m_backgroundAlpha);
            } else {
                buffer.Blit(windowDC);
            }
            break;
        }
        default:
            ReleaseDC(window, windowDC);
            return;
        }
        ++m_pictureCopies;
    }
    NotifyInteractorsPaint(LongFromHandle(windowDC), LongFromHandle(windowDC),
                           static_cast<EPaintMode>(pmDISPLAY | pmPOSTBITMAP));
    ReleaseDC(window, windowDC);
}

void CMapView::LeaveBaseOnEngine() {
    m_baseOnEngine = true;
    m_renderer.Renderer().SetSurfaceWatcher([this] { KeepBasePicture(); });
}

void CMapView::KeepBasePicture() {
    m_renderer.Renderer().SetSurfaceWatcher(nullptr);
    if (!m_baseOnEngine) {
        return;
    }
    // Called where the renderer's lock may be held: the picture lock is not taken. While the
    // base picture is on the engine surface the back buffer is read only below the engine's
    // rectangle, which the copy leaves alone, and the flag drops once the copy is complete.
    m_renderer.BlitEngineBuffer(m_backBuffer.DC());
    ++m_pictureCopies;
    m_baseOnEngine = false;
}

void CMapView::ForgetBaseOnEngine() {
    m_renderer.Renderer().SetSurfaceWatcher(nullptr);
    m_baseOnEngine = false;
}

bool CMapView::EngineHoldsBase() {
    const CGraphicEngineManager* engines = m_renderer.GetEngineManager();
    if (engines == nullptr || !m_renderer.IsInitialized() || m_backBuffer.DC() == nullptr) {
        return false;
    }
    // The back buffer (fitted) takes the engine's picture at its origin over the renderer's
    // rectangle, and keeps its own rows below it (the copyright band).
    const RECT pixels = m_renderer.GetPixelRect();
    const RECT& buffer = m_backBuffer.Rect();
    return pixels.left == 0 && pixels.top == 0 && buffer.left == 0 && buffer.top == 0 &&
           buffer.right == pixels.right && buffer.bottom >= pixels.bottom &&
           SameRect(engines->PictureRect(), pixels);
}

void CMapView::CopyBasePicture(HDC target) {
    if (!m_baseOnEngine) {
        m_backBuffer.Blit(target);
        return;
    }
    m_renderer.BlitEngineBuffer(target);
    const RECT pixels = m_renderer.GetPixelRect();
    const RECT& buffer = m_backBuffer.Rect();
    if (buffer.bottom > pixels.bottom) {
        BitBlt(target, 0, pixels.bottom, buffer.right, buffer.bottom - pixels.bottom,
               m_backBuffer.DC(), 0, pixels.bottom, SRCCOPY);
    }
}

void CMapView::FitBuffer(GdiBitmap& buffer) {
    RECT wanted{};
    if (m_renderer.IsInitialized()) {
        wanted = m_renderer.GetPixelRect();
        if (m_stripeTransparent) {
            wanted.bottom += kCopyrightBand;
        }
    } else {
        GetClientRect(OwnerWindow(), &wanted);
    }
    if (buffer.DC() != nullptr && SameRect(buffer.Rect(), wanted)) {
        return;
    }
    HWND window = OwnerWindow();
    HDC windowDC = GetDC(window);
    buffer.Create(windowDC, wanted, false, true);
    if (windowDC != nullptr) {
        ReleaseDC(window, windowDC);
    }
}

} // namespace maps
