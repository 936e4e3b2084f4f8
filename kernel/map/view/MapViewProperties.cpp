// The map view's state, its plain properties, the owner window, repaint requests, the
// background and the cursors.

#include "common/draw/GdiCanvas.h"
#include "kernel/map/MapModel.h"
#include "kernel/map/pages/LayerPropertiesFrame.h"
#include "kernel/map/view/MapView.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/QuietGuard.h"
#include "platform/gdi/OleColor.h"

#include <algorithm>
#include <cmath>

namespace maps {

namespace {

// The largest extra scale factor the view takes.
constexpr double kMaxScaleFactor = 1000.0;

bool ValidCursorType(ECursorType type) {
    return type >= 0 && type < ctNumberOfTypes;
}

// Answers S_FALSE when the value is already there, so a caller can tell a no-op from a change;
// both are success codes. It asks for no repaint. T is deduced from both arguments, so setters
// bring the new value to the member's exact type first.
template <class T> HRESULT Store(T& member, T value) {
    if (member == value) {
        return S_FALSE;
    }
    member = value;
    return S_OK;
}

} // namespace

// A mask may combine several flags: TRUE means that at least one of them is set. While printing, a
// mask that contains msSHOWQUICKINFO reads FALSE as a whole, whatever its other flags are.
HRESULT CMapView::get_State(EMapState flags, char* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // The quick info is a matter of the screen: while printing it reads as off.
    if ((static_cast<uint32_t>(flags) & msSHOWQUICKINFO) != 0 && !m_display) {
        *pVal = FALSE;
        return S_OK;
    }
    *pVal = (m_state & static_cast<uint32_t>(flags)) != 0 ? TRUE : FALSE;
    return S_OK;
}

HRESULT CMapView::put_State(EMapState flags, char newVal) {
    // Holds a reference until the method returns, since a handler of the navigation event fired
    // below may let go of the view.
    const ComPtr<IUnknown> held = HeldForEvents();
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const auto mask = static_cast<uint32_t>(flags);
        const bool current = (m_state & mask) != 0;
        const bool wanted = newVal != 0;
        if (current == wanted) {
            return S_FALSE;
        }
        // Setting the flag breaks off the paint in progress; clearing it asks for a new one,
        // because nothing else would bring the picture up to date.
        if ((mask & msSTOPPAINTING) != 0) {
            if (wanted) {
                put_MessageBreak();
            } else {
                Refresh(FALSE);
            }
        }
        if ((mask & msSHOWQUICKINFO) != 0) {
            if (wanted) {
                Refresh(FALSE);
            } else {
                ResetQuickInfoLists(true);
            }
        }
        if ((mask & msSCROLLABLE) != 0) {
            Refresh(FALSE);
        }
        if ((mask & msDRAWBYCATEGORY) != 0) {
            Refresh(FALSE);
        }
        // Refresh only invalidates the window, so the requests above can precede this write. The
        // event below has to follow it: a handler that reads the state back must see the new
        // flags.
        m_state = wanted ? (m_state | mask) : (m_state & ~mask);
        if ((mask & (msSCROLLABLE | msZOOMABLE)) != 0) {
            FireNavigationChanged();
        }
        return S_OK;
    });
}

HRESULT CMapView::get_Clip(IClip** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = ComPtr<IClip>(m_clip).Detach();
    return S_OK;
}

// Null puts the view's own clip object back, so m_clip is not emptied through this method. Any
// other object is asked for IClip first, and one that refuses leaves the current clip in place and
// gets its own error code returned.
HRESULT CMapView::put_Clip(IClip* newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<IClip> next = m_ownClip;
        if (newVal != nullptr) {
            next = nullptr;
            const HRESULT hr = newVal->QueryInterface(IID_IClip, next.PutVoid());
            if (FAILED(hr)) {
                return hr;
            }
        }
        if (next.Get() == m_clip.Get()) {
            return S_FALSE;
        }
        m_clip = next;
        return S_OK;
    });
}

// The handle is handed out even when its window no longer exists; S_FALSE is the only sign of
// that. Window handles fit into 32 bits, so the cast to LONG loses nothing.
HRESULT CMapView::get_OwnerWindow(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = static_cast<LONG>(reinterpret_cast<intptr_t>(OwnerWindow()));
    return IsWindow(OwnerWindow()) ? S_OK : S_FALSE;
}

// Moves the view to another window in a fixed order: stop the paint, wait for it, end the
// animation, release the old window, take the new one and adopt its client area. Null only
// detaches.
HRESULT CMapView::put_OwnerWindow(LONG newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        auto* window = HandleFromLong<HWND>(newVal);
        if (window == OwnerWindow()) {
            return S_FALSE;
        }
        // Has to come before the lock: the running paint sees the interrupt and gives the mutex up
        // early, instead of being waited for to its end.
        put_MessageBreak();
        CSyncLock lock(m_viewMutex);
        lock.Lock();
        if (m_animationRunning) {
            // The frames' timer belongs to the window let go of: the animation ends here, and
            // the new window's section is painted whole.
            KillTimer(OwnerWindow(), kAnimationTimer);
            m_animationRunning = false;
        }
        // Comes after the timer is killed, because KillTimer needs the old window's handle, which
        // OwnerWindow() gives only while the view is still attached.
        if (OwnerWindow() != nullptr) {
            UnsubclassWindow();
        }
        if (window == nullptr) {
            return S_OK;
        }
        // The old window has already been released here, so a handle that fails this test or the
        // next leaves the view detached; the previous window is not taken back.
        if (!IsWindow(window)) {
            return E_INVALIDARG;
        }
        if (!SubclassWindow(window)) {
            return E_FAIL;
        }
        RECT client{};
        GetClientRect(window, &client);
        put_PixelRect(client, navCHANGE);
        return S_OK;
    });
}

HRESULT CMapView::get_BackgndColor(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // The colour the renderer fills the map's background with, as the host gave it.
    const ULONG stored = m_renderer.GetBackgroundColor();
    COLORREF colour = 0;
    // The host may have given a system colour index, which is resolved on each read and so follows
    // the current system colours. A value that cannot be translated is returned as it was stored.
    if (FAILED(OleTranslateColor(stored, nullptr, &colour))) {
        colour = stored;
    }
    *pVal = colour;
    return S_OK;
}

HRESULT CMapView::put_BackgndColor(ULONG newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // Translating without a result pointer serves purely as a validity test. The untranslated
        // value is what is compared and stored, so a system colour and an RGB value that looks the
        // same count as different.
        if (FAILED(OleTranslateColor(newVal, nullptr, nullptr))) {
            return E_INVALIDARG;
        }
        if (newVal == m_renderer.GetBackgroundColor()) {
            return S_FALSE;
        }
        m_renderer.SetBackgroundColor(newVal);
        Refresh(FALSE);
        return S_OK;
    });
}

HRESULT CMapView::get_ZoomDelta(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_zoomDelta;
    return S_OK;
}

HRESULT CMapView::put_ZoomDelta(LONG newVal) {
    // Negative values are stored as 0: after -5 has been put, a second -5 compares 0 with 0 and
    // answers S_FALSE.
    return Store(m_zoomDelta, std::max<int32_t>(newVal, 0));
}

HRESULT CMapView::get_ScrollFactor(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_scrollFactor;
    return S_OK;
}

HRESULT CMapView::put_ScrollFactor(LONG newVal) {
    // Out-of-range values are brought to the nearest limit and not refused: 150 is stored as 100,
    // -1 as 0.
    return Store(m_scrollFactor, std::clamp<int32_t>(newVal, 0, 100));
}

// Both answers are success codes, so callers have to compare with S_OK; SUCCEEDED would be true
// either way.
HRESULT CMapView::IsPainting() {
    return m_painting ? S_OK : S_FALSE;
}

HRESULT CMapView::get_GraficEngine(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CMapView::put_GraficEngine(LONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CMapView::get_PaintQuality(EPaintQuality* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_paintQuality;
    return S_OK;
}

HRESULT CMapView::put_PaintQuality(EPaintQuality newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (newVal == m_paintQuality) {
            return S_FALSE;
        }
        if (newVal < pqVERYLOW || newVal > pqVERYHIGH) {
            return E_NOTIMPL;
        }
        m_paintQuality = newVal;
        Refresh(FALSE);
        return S_OK;
    });
}

// S_FALSE tells a paint loop to stop. During a foreign draw the flag is hidden, so that a print is
// not cut short by an interrupt meant for the screen.
HRESULT CMapView::get_MessageBreak() {
    return m_interrupt && !m_drawing.foreignDraw ? S_FALSE : S_OK;
}

HRESULT CMapView::put_MessageBreak() {
    // The renderer is interrupted only while it draws the picture in progress on its own
    // surface (the layers' pass); the overlays drawn on the back buffer complete, as the
    // overlay pass always does. The paint loop stops on the flag.
    if (m_pictureSurface == 1) {
        m_renderer.SetInterrupt(true);
    }
    // The flag is raised only during a paint. Set while idle, it could linger and stop the next
    // paint, which nobody asked to interrupt.
    if (m_painting) {
        m_interrupt = true;
    }
    return S_OK;
}

HRESULT CMapView::get_Interruptable(char* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_interruptable ? TRUE : FALSE;
    return S_OK;
}

HRESULT CMapView::put_Interruptable(char newVal) {
    return Store(m_interruptable, newVal != 0);
}

// Asks for a repaint from stage 0 (everything) or stage 2 (the top priorities only). The paint
// itself comes later, through the window's invalidation. While a print is pending or running, or
// without a window, the request is dropped with E_FAIL.
HRESULT CMapView::Refresh(char onlyTopPriorities) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (m_drawing.drawPending || m_drawing.foreignDraw || !IsWindow(OwnerWindow())) {
            return E_FAIL;
        }
        const int32_t level = onlyTopPriorities != 0 ? 2 : 0;
        // A paint that has not reached stage 2 will still draw the top priorities, so a request
        // for them needs neither an interrupt nor a restart: at stage 1 with level 2 the method
        // ends here.
        if (m_paintStage < level) {
            return S_OK;
        }
        put_MessageBreak();
        // An atomic minimum: the lowest stage asked for wins. With 2 pending, a request for 0
        // lowers it to 0; with 0 pending, a request for 2 changes nothing. A failed exchange
        // reloads pending, so the loop judges again by what another thread has just written.
        int32_t pending = m_restartStage;
        while (level < pending && !m_restartStage.compare_exchange_weak(pending, level)) {
        }
        // The last argument leaves the background unerased, which avoids a flash before the new
        // picture is drawn.
        InvalidateRect(OwnerWindow(), nullptr, FALSE);
        return S_OK;
    });
}

HRESULT CMapView::Print(LONG dc, RECT pixelRect) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        HDC device = HandleFromLong<HDC>(dc);
        // GetDeviceCaps gives 0 for a handle that is no device context. Empty and inverted
        // rectangles are refused too, so a width or height of 0 never reaches the drawing.
        if (GetDeviceCaps(device, TECHNOLOGY) == 0 || pixelRect.left >= pixelRect.right ||
            pixelRect.top >= pixelRect.bottom) {
            return E_INVALIDARG;
        }
        const HRESULT result = OnDraw(device, pixelRect);
        // Asked for only after the drawing, because Refresh refuses while a foreign draw is
        // running. Its answer is ignored: the caller gets the result of the print.
        Refresh(FALSE);
        return result;
    });
}

HRESULT CMapView::get_PrintMode(EPrintMode* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_printMode;
    return S_OK;
}

// pmDIRECT is accepted but stored as pmBITMAP, which is also what get_PrintMode then answers.
// pmCOPYFROMCACHE matters for printers only: PrintForeign sends other targets down their usual
// path. An unchanged mode still answers S_OK.
HRESULT CMapView::put_PrintMode(EPrintMode newVal) {
    if (newVal == pmDIRECT) {
        newVal = pmBITMAP;
    }
    if (newVal != pmBITMAP && newVal != pmCOPYFROMCACHE) {
        return E_NOTIMPL;
    }
    m_printMode = newVal;
    return S_OK;
}

HRESULT CMapView::ShowOptionDialog(POINT pos, BSTR caption) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The frame is made on first use and kept, which is how a later call can find the dialog
        // still open.
        if (!m_optionFrame) {
            m_optionFrame = MakeComObject<CLayerPropertiesFrame>();
        }
        // The length comes from the BSTR itself, so a caption with embedded null characters is
        // kept whole.
        const std::u16string text =
            caption != nullptr ? std::u16string(caption, SysStringLen(caption)) : u"";
        if (!m_optionFrame->Prepare(static_cast<IMapView*>(this), pos.x, pos.y, text)) {
            return S_OK; // already open: brought to the front
        }
        return m_optionFrame->Create(GetActiveWindow()) != nullptr ? S_OK : E_FAIL;
    });
}

HRESULT CMapView::get_ExclusiveSelectable(ILayerView** layerView) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        for (const auto& view : LayerViews()) {
            char exclusive = FALSE;
            if (SUCCEEDED(view->get_State(lsEXCLUSIVESELECTABLE, &exclusive)) && exclusive != 0) {
                // The pointer is checked only once a view has been found: with null, the method
                // answers E_POINTER if some view is exclusive and S_FALSE if none is.
                if (layerView == nullptr) {
                    return E_POINTER;
                }
                *layerView = ComPtr<ILayerView>(view).Detach();
                return S_OK;
            }
        }
        if (layerView != nullptr) {
            *layerView = nullptr;
        }
        return S_FALSE;
    });
}

// Writes the flag on every layer view, so the chosen one gains it and all others lose it. Null, or
// a layer view that is not in this map view, takes it from all of them.
HRESULT CMapView::put_ExclusiveSelectable(ILayerView* layerView) {
    return com::QuietGuarded(E_FAIL, [&] {
        bool hadIt = false;
        bool anyHadIt = false;
        for (const auto& view : LayerViews()) {
            char exclusive = FALSE;
            view->get_State(lsEXCLUSIVESELECTABLE, &exclusive);
            const bool chosen = layerView != nullptr && SameObject(view.Get(), layerView);
            anyHadIt = anyHadIt || exclusive != 0;
            hadIt = hadIt || (chosen && exclusive != 0);
            view->put_State(lsEXCLUSIVESELECTABLE, chosen ? TRUE : FALSE);
        }
        // With a view given, unchanged means that it already had the flag; with null, that no view
        // had it. If B holds it, putting B answers S_FALSE, while putting A or null answers S_OK.
        const bool unchanged = layerView != nullptr ? hadIt : !anyHadIt;
        return unchanged ? S_FALSE : S_OK;
    });
}

HRESULT CMapView::get_ScaleFactor(LONG dc, LONG dcInfo, double* scaleFactor) {
    if (scaleFactor == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // 0.0 stands for "not set": only then is the device asked. A factor that was put replaces
        // the device's scale and is not multiplied with it.
        if (m_scaleFactor != 0.0) {
            *scaleFactor = m_scaleFactor;
            return S_OK;
        }
        // The canvas knows the device's text scale, with its cap for printers.
        GdiCanvas canvas;
        canvas.Attach(FromI4<HDC>(dc), FromI4<HDC>(dcInfo), m_pixelRect, 1.0);
        *scaleFactor = canvas.TextScale();
        return S_OK;
    });
}

// 0.0 is allowed and returns the view to the device's own scale. The test is written as a negated
// range because comparisons with NaN are false: `scaleFactor < 0.0 || scaleFactor >
// kMaxScaleFactor` would let NaN through.
HRESULT CMapView::put_ScaleFactor(double scaleFactor) {
    // Beyond kMaxScaleFactor (and for what is no number) the sizes that printing and exporting
    // scale by it no longer fit the drawing's integers.
    if (!(scaleFactor >= 0.0 && scaleFactor <= kMaxScaleFactor)) {
        return E_INVALIDARG;
    }
    return Store(m_scaleFactor, scaleFactor);
}

// Reads the unset 0.0 as the neutral 1.0. The print scopes multiply the device scale by this
// value, so a plain 0 would reduce their output scale to nothing.
HRESULT CMapView::get_ExtraScaleFactor(double* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_scaleFactor == 0.0 ? 1.0 : m_scaleFactor;
    return S_OK;
}

HRESULT CMapView::put_StripeTransparent(char newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const bool value = newVal != 0;
        if (value == m_stripeTransparent) {
            return S_FALSE;
        }
        // The band changes the paint's window and transform: as a new window does, the change
        // waits for the running paint, which it interrupts.
        put_MessageBreak();
        CSyncLock paintLock(m_viewMutex);
        paintLock.Lock();
        m_stripeTransparent = value;
        if (m_transform != nullptr) {
            // The band is taken from the window as a new window takes it. Moving the
            // transform's bottom by the band each time would, in a window lower than the band
            // (whose banded rectangle the transform refuses), give back a band that was never
            // taken and map the picture onto more rows than the window has.
            RECT p{};
            m_transform->get_PixelRect(&p);
            if (!HasEmptyPixelRect()) {
                // Starts from the whole window each time, so switching the band on and off cannot
                // add up errors. On, the bottom rises by the band at the current band scale; off,
                // the full rectangle is used as it is.
                p = m_pixelRect;
                if (value) {
                    p.bottom -= static_cast<LONG>(std::lround(kCopyrightBand * m_bandScale));
                }
            } else {
                // Without a window rectangle there is only the transform's own to go by, so the
                // band is taken or given back relative to it. The early return for an unchanged
                // value keeps the two in turn.
                p.bottom += value ? -kCopyrightBand : kCopyrightBand;
            }
            m_transform->put_PixelRect(p, navCHANGE);
        }
        paintLock.Unlock();
        Refresh(FALSE);
        return S_OK;
    });
}

HRESULT CMapView::get_StripeTransparent(char* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_stripeTransparent ? TRUE : FALSE;
    return S_OK;
}

HRESULT CMapView::put_RefreshRate(LONG newVal) {
    // LONG and int32_t are distinct types here, so Store needs the cast to deduce one type. The
    // rate is kept as given, without a range check.
    return Store(m_refreshRate, static_cast<int32_t>(newVal));
}

HRESULT CMapView::get_RefreshRate(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_refreshRate;
    return S_OK;
}

HRESULT CMapView::put_PrintColorMode(EPrintColorMode newVal) {
    return com::QuietGuarded(E_FAIL, [&] {
        // The graphic converter keeps the process-wide print colour mode; its answer does not
        // change the view's own setting.
        ComPtr<IPrintColorMode> converter;
        // A converter that cannot be created is no error: the view's own mode is stored all the
        // same and applies from the next print. There, PrintRenderScope turns cmAutomatic into
        // cmColored.
        if (SUCCEEDED(CoCreateInstance(CLSID_PrintColorMode, nullptr, CLSCTX_ALL,
                                       IID_IPrintColorMode, converter.PutVoid()))) {
            converter->put_PrintColorMode(newVal);
        }
        return Store(m_printColorMode, newVal);
    });
}

HRESULT CMapView::get_PrintColorMode(EPrintColorMode* pVal) {
    if (pVal == nullptr) {
        return E_INVALIDARG;
    }
    *pVal = m_printColorMode;
    return S_OK;
}

// Only the handle is stored, with no copy made, so the cursor has to outlive its use by the view.
// Zero is refused, which means a cursor can be replaced but not cleared through this method.
HRESULT CMapView::set_MouseCursor(ECursorType type, LONG cursorHandle) {
    if (!ValidCursorType(type)) {
        return E_INVALIDARG;
    }
    if (cursorHandle <= 0) {
        return E_FAIL;
    }
    m_cursors[static_cast<size_t>(type)] =
        reinterpret_cast<HCURSOR>(static_cast<intptr_t>(cursorHandle));
    return S_OK;
}

HRESULT CMapView::get_MouseCursor(ECursorType type, LONG* cursorHandle) {
    if (!ValidCursorType(type)) {
        return E_INVALIDARG;
    }
    if (cursorHandle == nullptr) {
        return E_POINTER;
    }
    *cursorHandle =
        static_cast<LONG>(reinterpret_cast<intptr_t>(m_cursors[static_cast<size_t>(type)]));
    return S_OK;
}

// Takes a memory device context of the caller's, which must stay valid until it is replaced or
// withdrawn. A refused call also forgets the previous one, so null withdraws it, although the
// answer is E_INVALIDARG and no repaint is asked for.
HRESULT CMapView::put_BackgroundDC(LONG dcMem, LONG width, LONG height) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        HDC dc = HandleFromLong<HDC>(dcMem);
        if (dc != nullptr && GetObjectType(dc) == OBJ_MEMDC && width > 0 && height > 0) {
            m_backgroundDC = dc;
            m_backgroundWidth = width;
            m_backgroundHeight = height;
            Refresh(TRUE);
            return S_OK;
        }
        m_backgroundDC = nullptr;
        m_backgroundWidth = 0;
        m_backgroundHeight = 0;
        return E_INVALIDARG;
    });
}

HRESULT CMapView::put_Transparency(LONG newVal) {
    if (newVal < 0 || newVal > 100) {
        return E_INVALIDARG;
    }
    // Maps percent to a byte: 0 to 0, 100 to 255, and 50 to 127.5, rounded to 128.
    // get_Transparency turns 128 into 50.2 and rounds to 50. A percent step is about 2.55 byte
    // steps wide, so every whole percent reads back as it was put. No repaint is requested here.
    m_backgroundAlpha = static_cast<uint8_t>(std::lround(newVal / 100.0 * 255.0));
    return S_OK;
}

HRESULT CMapView::get_Transparency(LONG* pVal) {
    if (pVal == nullptr) {
        return E_INVALIDARG;
    }
    *pVal = static_cast<LONG>(std::lround(m_backgroundAlpha / 255.0 * 100.0));
    return S_OK;
}

} // namespace maps
