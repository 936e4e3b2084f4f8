// The map view's quick info: the texts the layers and the host register, the hover that shows
// the texts near the resting pointer, and the box the texts are shown in.

#include "kernel/map/view/MapView.h"

#include "interfaces/map/ScaleInteractorInterfaces.h"
#include "interfaces/map/StreetViewInterfaces.h"
#include "platform/com/Bstr.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <cmath>

namespace maps {

namespace {

// The view's window as the quick info box draws on it; borrowed for one call.
class OwnerTipWindow final : public TipWindow {
public:
    // Keeps the bare handle without owning it, so the window must outlive the call that builds
    // this object.
    explicit OwnerTipWindow(HWND window) : m_window(window) {}
    bool IsValid() const override { return m_window != nullptr && IsWindow(m_window) != FALSE; }
    // The leading :: is needed: without it the name would resolve to this member, which takes no
    // argument. A DC taken here has to go back through ReleaseDC.
    HDC GetDC() override { return ::GetDC(m_window); }
    void ReleaseDC(HDC dc) override { ::ReleaseDC(m_window, dc); }
    RECT ClientRect() const override {
        // Zeroed first, so a failed GetClientRect yields an empty rectangle instead of stack
        // garbage.
        RECT client{0, 0, 0, 0};
        GetClientRect(m_window, &client);
        return client;
    }

private:
    HWND m_window;
};

// A null BSTR is a legal way to pass an empty string, so it becomes an empty ExtBSTR here and
// callers need no null test of their own.
ExtBSTR TextOf(BSTR info) {
    return info != nullptr ? ExtBSTR(info) : ExtBSTR();
}

// Counts the right and bottom edges as inside, unlike PtInRect: with left 0 and right 10, x = 10
// still hits.
bool InsideEdgesIncluded(POINT p, const RECT& r) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Hides the temporary interactor's symbol while the box is drawn or taken away, so that the
// box's saved background holds no symbol; shows it again afterwards when it was visible.
class HiddenSymbol {
public:
    explicit HiddenSymbol(IUnknown* interactor) {
        if (interactor == nullptr ||
            FAILED(interactor->QueryInterface(IID_ITemporaryInteractor_5_4_1_18,
                                              m_symbol.PutVoid())) ||
            m_symbol == nullptr) {
            // A null m_symbol is what tells the destructor that there is nothing to restore.
            m_symbol = nullptr;
            return;
        }
        char visible = 0;
        // The old state has to be read before put_Visible below overwrites it. If reading fails,
        // the symbol counts as hidden and stays hidden afterwards.
        m_wasVisible = SUCCEEDED(m_symbol->get_Visible(&visible)) && visible != 0;
        m_symbol->put_Visible(FALSE);
    }
    HiddenSymbol(const HiddenSymbol&) = delete;
    HiddenSymbol& operator=(const HiddenSymbol&) = delete;
    ~HiddenSymbol() {
        if (m_symbol != nullptr && m_wasVisible) {
            m_symbol->put_Visible(TRUE);
        }
    }

private:
    ComPtr<ITemporaryInteractor_5_4_1_18> m_symbol;
    bool m_wasVisible = false;
};

} // namespace

// ---- IQuickInfo to IQuickInfo4 ----

HRESULT CMapView::InsertQuickInfo(POINT point, BSTR info) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // Texts for the paint list are taken only during paint stage 1; InsertDynamicQuickInfo is
        // the counterpart for stage 2. In any other stage, or with quick info switched off, the
        // caller gets E_ABORT and nothing is stored.
        if (m_paintStage != 1 || (m_state & msSHOWQUICKINFO) == 0) {
            return E_ABORT;
        }
        return m_quickInfo.AddPaintEntry(point, TextOf(info));
    });
}

HRESULT CMapView::get_QuickInfoElapseTime(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_quickInfoElapseTime;
    return S_OK;
}

HRESULT CMapView::put_QuickInfoElapseTime(LONG newVal) {
    // Negative times become 0, because PointerRest casts the value to UINT for SetTimer, where -1
    // would turn into a wait of 4294967295 ms.
    m_quickInfoElapseTime = std::max<LONG>(newVal, 0);
    return S_OK;
}

HRESULT CMapView::Draw(POINT point, BSTR info, EQuickInfoAlign align) {
    return com::QuietGuarded(E_FAIL, [&] {
        // Shows the host's own text at the host's own point, without asking the layers. The answer
        // of ShowQuickInfo is dropped, so S_OK does not tell whether a box appeared.
        ShowQuickInfo(false, point, TextOf(info), align);
        return S_OK;
    });
}

HRESULT CMapView::Undraw() {
    return com::QuietGuarded(E_FAIL, [&] {
        // Uses the same priority that Draw shows with; the hover hides with kHoverPriority
        // instead.
        HideQuickInfo(kDrawPriority);
        return S_OK;
    });
}

HRESULT CMapView::put_BkColor(ULONG newVal) {
    const std::lock_guard lock(m_quickInfoLock);
    // An unchanged colour answers S_FALSE, which still passes SUCCEEDED, so a caller can tell a
    // real change from a repeated value. The new colour is only stored here; no redraw is started.
    if (m_quickInfoTip.BackgroundColour() == newVal) {
        return S_FALSE;
    }
    m_quickInfoTip.SetBackgroundColour(newVal);
    return S_OK;
}

HRESULT CMapView::get_BkColor(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const std::lock_guard lock(m_quickInfoLock);
    *pVal = m_quickInfoTip.BackgroundColour();
    return S_OK;
}

HRESULT CMapView::put_TextColor(ULONG newVal) {
    const std::lock_guard lock(m_quickInfoLock);
    if (m_quickInfoTip.TextColour() == newVal) {
        return S_FALSE;
    }
    m_quickInfoTip.SetTextColour(newVal);
    return S_OK;
}

HRESULT CMapView::get_TextColor(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const std::lock_guard lock(m_quickInfoLock);
    *pVal = m_quickInfoTip.TextColour();
    return S_OK;
}

HRESULT CMapView::InsertDynamicQuickInfo(POINT point, BSTR info) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if ((m_state & msSHOWQUICKINFO) == 0 || m_paintStage != 2) {
            return E_ABORT;
        }
        return m_quickInfo.AddOverlayEntry(point, TextOf(info));
    });
}

HRESULT CMapView::InsertStaticQuickInfo(LONG ID, POINT point, BSTR info) {
    return com::QuietGuarded(E_FAIL,
                             [&] { return m_quickInfo.InsertStatic(ID, point, TextOf(info)); });
}

HRESULT CMapView::RemoveStaticQuickInfo(LONG ID) {
    return com::QuietGuarded(E_FAIL, [&] { return m_quickInfo.RemoveStatic(ID); });
}

HRESULT CMapView::RemoveAllStaticQuickInfo() {
    m_quickInfo.RemoveAllStatic();
    return S_OK;
}

HRESULT CMapView::GetStaticQuickInfo(LONG ID, POINT* point, BSTR* info) {
    if (point == nullptr || info == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ExtBSTR text;
        // The text goes through a local ExtBSTR, so when the ID lookup fails *info keeps the value
        // the caller had in it.
        const HRESULT hr = m_quickInfo.GetStatic(ID, *point, text);
        if (FAILED(hr)) {
            return hr;
        }
        *info = text.Get() != nullptr ? SysAllocStringLen(text.Get(), text.Length()) : nullptr;
        return S_OK;
    });
}

bool CMapView::QuickInfoVisible() {
    const std::lock_guard lock(m_quickInfoLock);
    return m_quickInfoTip.IsVisible();
}

ExtBSTR CMapView::QuickInfoText() {
    const std::lock_guard lock(m_quickInfoLock);
    // Visibility and text are read under one lock, so the text belongs to a box that is showing at
    // that moment. A hidden box answers an empty text.
    return m_quickInfoTip.IsVisible() ? m_quickInfoTip.Text() : ExtBSTR();
}

// ---- Showing and hiding ----

int32_t CMapView::ShowQuickInfo(bool hover, POINT point, const ExtBSTR& text,
                                EQuickInfoAlign align) {
    // Answers -1 when nothing was tried, either because quick info is off or because the hover
    // found no text; otherwise the answer is that of the box's Show.
    if ((m_state & msSHOWQUICKINFO) == 0) {
        return -1;
    }
    ExtBSTR shown = text;
    if (hover) {
        {
            const std::lock_guard lock(m_quickInfoLock);
            // A hover ignores the point it was given and uses the resting position PointerRest
            // stored. The lock ends before the layers are queried, so it is not held across their
            // calls.
            point = m_lastCursor;
        }
        // The query must come first: it adds the street and town names to the list that TextsNear
        // reads next.
        QueryLayersAt(point);
        shown = m_quickInfo.TextsNear(point);
        if (shown.Length() <= 0) {
            return -1;
        }
    }
    // Declared before the lock, so it is destroyed after it: the symbol is hidden before the box
    // saves its background, and comes back once the box is drawn and the lock released.
    const HiddenSymbol hidden(m_temporaryInteractor.Get());
    OwnerTipWindow window(OwnerWindow());
    const std::lock_guard lock(m_quickInfoLock);
    return m_quickInfoTip.Show(&window, point, shown, align,
                               hover ? kHoverPriority : kDrawPriority);
}

void CMapView::HideQuickInfo(int32_t priority) {
    int32_t answer = 0;
    {
        const std::lock_guard lock(m_quickInfoLock);
        // Without a visible box the symbol is left alone, which spares it a needless hide and
        // show.
        if (!m_quickInfoTip.IsVisible()) {
            return;
        }
    }
    {
        const HiddenSymbol hidden(m_temporaryInteractor.Get());
        OwnerTipWindow window(OwnerWindow());
        {
            const std::lock_guard lock(m_quickInfoLock);
            answer = m_quickInfoTip.Hide(&window, priority);
        }
        // The lock is already released here, but the symbol is still hidden, so the picture is put
        // back before the symbol reappears.
        if (answer == 1) {
            // The box's background is lost: the window gets the whole picture again.
            ShowPicture();
        }
    }
}

void CMapView::ResetQuickInfoLists(bool rebuild) {
    m_quickInfo.Reset(rebuild, m_transform.Get());
    // The lists are changed before the box goes. A rebuild hides with the hover's priority, a
    // plain reset with the priority of Draw.
    HideQuickInfo(rebuild ? kHoverPriority : kDrawPriority);
}

// ---- The hover ----

void CMapView::PointerRest() {
    if ((m_state & msSHOWQUICKINFO) == 0 || m_animationRunning) {
        return;
    }
    HWND window = OwnerWindow();
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    ScreenToClient(window, &cursor);
    {
        const std::lock_guard lock(m_quickInfoLock);
        // OnHoverTimer compares the pointer with this position to see whether it has moved, and
        // ShowQuickInfo takes it as the hover point.
        m_lastCursor = cursor;
    }
    if (!m_stripeTransparent) {
        // The copyright text lies over the map: no quick info over it.
        for (const auto& interactor : Interactors()) {
            ComPtr<IScaleInteractor3> scale;
            if (FAILED(interactor->QueryInterface(IID_IScaleInteractor3, scale.PutVoid())) ||
                scale == nullptr) {
                continue;
            }
            RECT copyright{0, 0, 0, 0};
            if (SUCCEEDED(scale->get_CopyrightRect(&copyright)) &&
                InsideEdgesIncluded(cursor, copyright)) {
                return;
            }
        }
    }
    // The exchange clears the flag and reads its old value in one step, so an armed timer is
    // killed once before it is started anew with the full wait.
    if (m_hoverArmed.exchange(false)) {
        KillTimer(window, kQuickInfoHoverTimer);
    }
    HideQuickInfo(kHoverPriority);
    // With no callback given, the timer arrives as WM_TIMER messages and repeats until KillTimer.
    SetTimer(window, kQuickInfoHoverTimer, static_cast<UINT>(m_quickInfoElapseTime), nullptr);
    m_hoverArmed = true;
}

void CMapView::OnHoverTimer() {
    HWND window = OwnerWindow();
    const auto stop = [&] {
        KillTimer(window, kQuickInfoHoverTimer);
        m_hoverArmed = false;
    };
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    ScreenToClient(window, &cursor);
    bool moved = false;
    {
        const std::lock_guard lock(m_quickInfoLock);
        // Any difference counts as movement, even one pixel; there is no tolerance.
        moved = cursor.x != m_lastCursor.x || cursor.y != m_lastCursor.y;
    }
    if (m_animationRunning || m_painting || moved) {
        stop();
        return;
    }
    // On the answer 1 the timer keeps running, so the next tick checks the pointer and queries the
    // layers again. Any other answer ends the hover until PointerRest arms it anew.
    if (ShowQuickInfo(true, cursor, ExtBSTR(), qiaUPPERLEFT) != 1) {
        stop();
    }
}

void CMapView::QueryLayersAt(POINT point) {
    double scale = 0.0;
    get_Scale(&scale);
    // The search radius grows with the scale and is cut to a whole number: scale 20 at resolution
    // 96 gives 20 * 51 / 96 = 10.6, so 10. The lower limit of 1 keeps a small scale from searching
    // with radius 0.
    const auto radius =
        std::max(static_cast<int32_t>(scale * 5.1 * 10.0 / static_cast<double>(m_resolution)), 1);
    // A null view, one without ILayerView and one whose state cannot be read all count as not
    // showing quick info.
    const auto showsQuickInfo = [](IUnknown* view) {
        ComPtr<ILayerView> layerView;
        char shows = 0;
        return view != nullptr &&
               SUCCEEDED(view->QueryInterface(IID_ILayerView, layerView.PutVoid())) &&
               layerView != nullptr && SUCCEEDED(layerView->get_State(lsSHOWQUICKINFO, &shows)) &&
               shows != 0;
    };
    if (IUnknown* street = m_streetView.Get(); showsQuickInfo(street)) {
        ComPtr<_IKXStreetView> kxStreet;
        if (FAILED(street->QueryInterface(IID__IKXStreetView, kxStreet.PutVoid()))) {
            // The street's name is still looked up without this interface; StreetNameAt then gets
            // a null street view.
            kxStreet = nullptr;
        }
        ExtBSTR text;
        if (m_renderer.StreetNameAt(point, text, radius, kxStreet.Get())) {
            // Goes straight to the list, because InsertQuickInfo would refuse it outside paint
            // stage 1.
            m_quickInfo.AddPaintEntry(point, text);
        }
    }
    if (IUnknown* town = m_townView.Get(); showsQuickInfo(town)) {
        ExtBSTR text;
        if (m_renderer.TownNameAt(point, text, radius)) {
            m_quickInfo.AddPaintEntry(point, text);
        }
    }
}

} // namespace maps
