/*
 * Turns mouse and keypad messages into navigation calls on the attached map view. WindowProc
 * checks that the view is zoomable, lets the rubber band of CRectInteractor see the message while
 * the left button means zooming, and then picks a factor for keys and wheel or hands a release to
 * RectangleZoom. S_OK passes a message on, S_FALSE claims it. The settings are separate atomics,
 * so one set on another thread takes effect with the next message that reads it.
 */
#include "kernel/map/interactors/ZoomInteractor.h"

#include "kernel/map/interactors/AnswerGuard.h"
#include <cmath>

namespace interactors {

namespace {

constexpr const char16_t* kLineStyle = u"LineStyle";
constexpr const char16_t* kUseMouseWheel = u"UseMouseWheel";
constexpr const char16_t* kWheelDirection = u"WheelDirection";
constexpr const char16_t* kZoomFactorIn = u"ZoomFactorIn";
constexpr const char16_t* kZoomFactorOut = u"ZoomFactorOut";

} // namespace

CZoomInteractor::CZoomInteractor()
    : CRectInteractor(&CLSID_ZoomInteractor, u"ZoomInteractor", 0x4000000, true,
                      "CZoomInteractor") {}

CZoomInteractor::~CZoomInteractor() = default;

void* CZoomInteractor::OwnInterface(REFIID riid) {
    // The older interface ids get the same pointer as the current one. The casts matter: with
    // several base classes each interface sits at its own address, which a plain this turned into
    // void* would miss.
    if (riid == IID_IZoomInteractor_5_4_2_10 || riid == IID_IZoomInteractor2 ||
        riid == IID_IZoomInteractor3 || riid == IID_IZoomInteractor) {
        return static_cast<IZoomInteractor*>(this);
    }
    if (riid == IID_ISpecifyPropertyPages) {
        return static_cast<ISpecifyPropertyPages*>(this);
    }
    return nullptr;
}

HRESULT CZoomInteractor::GetPages(CAUUID* pPages) {
    return OnePropertyPage(pPages, CLSID_InteractorZoomPropertyPage);
}

HRESULT CZoomInteractor::get_WheelDirection(char* bWheelDirection) {
    if (bWheelDirection == nullptr) {
        return E_POINTER;
    }
    *bWheelDirection = m_wheelDirection.load() ? 1 : 0;
    return S_OK;
}

namespace {

// A flag given as a byte equals the stored one only as 0 or 1: any other non-zero byte counts
// as a change (and stores true).
bool SameFlag(bool stored, char given) noexcept {
    return static_cast<unsigned char>(given) == (stored ? 1U : 0U);
}

} // namespace

HRESULT CZoomInteractor::put_WheelDirection(char bWheelDirection) {
    // exchange stores the new flag and returns the old one in a single step, so the comparison is
    // with the value just replaced. S_FALSE means nothing changed; a given 2 over a stored true
    // answers S_OK.
    return SameFlag(m_wheelDirection.exchange(bWheelDirection != 0), bWheelDirection) ? S_FALSE
                                                                                      : S_OK;
}

HRESULT CZoomInteractor::get_ZoomFactor(double* dZoomFactor, char bDirection) {
    if (dZoomFactor == nullptr) {
        return E_INVALIDARG;
    }
    *dZoomFactor = bDirection != 0 ? m_zoomIn.load() : m_zoomOut.load();
    return S_OK;
}

HRESULT CZoomInteractor::put_ZoomFactor(double dZoomFactor, char bDirection) {
    // Written as a negation so that NaN, which fails every comparison, is refused along with
    // negative values.
    if (!(dZoomFactor >= 0.0)) {
        return E_INVALIDARG;
    }
    if (bDirection != 0) {
        if (dZoomFactor == m_zoomIn.load()) {
            return S_FALSE;
        }
        // Zooming in takes factors from 0 to 1, zooming out takes 1 and above; a refused value
        // leaves the stored factor as it was.
        if (dZoomFactor > 1.0) {
            return E_INVALIDARG;
        }
        m_zoomIn = dZoomFactor;
        return S_OK;
    }
    if (dZoomFactor == m_zoomOut.load()) {
        return S_FALSE;
    }
    if (dZoomFactor < 1.0) {
        return E_INVALIDARG;
    }
    m_zoomOut = dZoomFactor;
    return S_OK;
}

HRESULT CZoomInteractor::get_UseMouseWheel(char* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_useMouseWheel.load() ? 1 : 0;
    return S_OK;
}

HRESULT CZoomInteractor::put_UseMouseWheel(char newVal) {
    return SameFlag(m_useMouseWheel.exchange(newVal != 0), newVal) ? S_FALSE : S_OK;
}

void CZoomInteractor::SaveProperties() {
    ELineStyle style = lsSTANDARD;
    GetLineStyle(&style);
    WriteLong(kLineStyle, style);
    WriteByte(kUseMouseWheel, m_useMouseWheel.load() ? 1 : 0);
    WriteByte(kWheelDirection, m_wheelDirection.load() ? 1 : 0);
    WriteDouble(kZoomFactorIn, m_zoomIn.load());
    WriteDouble(kZoomFactorOut, m_zoomOut.load());
}

void CZoomInteractor::LoadProperties() {
    PutLineStyle(static_cast<ELineStyle>(ReadInt(kLineStyle, lsSTANDARD)));
    // Loading goes through the setters, so stored values pass the same range checks: a
    // ZoomFactorIn of 1.5 is refused and the current factor stays.
    put_UseMouseWheel(ReadBool(kUseMouseWheel, true) ? 1 : 0);
    put_WheelDirection(ReadBool(kWheelDirection, false) ? 1 : 0);
    put_ZoomFactor(ReadDouble(kZoomFactorIn, 0.5), 1);
    put_ZoomFactor(ReadDouble(kZoomFactorOut, 2.0), 0);
}

HRESULT CZoomInteractor::WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) {
    return AnswerGuarded(S_OK, [&]() -> HRESULT {
        const ComPtr<IMapView> view = View();
        char zoomable = 0;
        if (view == nullptr || FAILED(view->get_State(msZOOMABLE, &zoomable)) || zoomable == 0) {
            return S_OK;
        }
        ELeftMouseButtonAction action = lmbZOOMING;
        ComPtr<INavigate2> navigation;
        bool bandRan = false;
        if (SUCCEEDED(view->QueryInterface(IID_INavigate2, navigation.PutVoid()))) {
            navigation->get_LeftMouseButtonAction(&action);
            if (action == lmbZOOMING) {
                bandRan = true;
                const HRESULT band = CRectInteractor::WindowProc(wnd, uMsg, wParam, lParam);
                // The band's answer decides first: a release reaches RectangleZoom below only if
                // the base class answered it with S_OK.
                if (band != S_OK) {
                    return band;
                }
            }
        }
        HWND window = WindowFromValue(wnd);
        double factor = 0.0;
        switch (static_cast<UINT>(uMsg)) {
        case WM_KEYDOWN:
            if (wParam == VK_SUBTRACT) {
                factor = m_zoomOut.load();
            } else if (wParam == VK_ADD) {
                factor = m_zoomIn.load();
            }
            break;
        case WM_MOUSEWHEEL: {
            if (!m_useMouseWheel.load()) {
                return S_OK;
            }
            // The wheel delta is the signed high word of wParam: 0xFF880000 gives 0xFF88, which is
            // -120. Without the 16-bit cast it would read as a large positive number.
            const int delta = static_cast<int16_t>(static_cast<uint32_t>(wParam) >> 16);
            const bool forward = delta > 0;
            if (delta != 0) {
                // With WheelDirection off, a forward turn takes the zoom-out factor and a backward
                // turn the zoom-in factor; switched on, the two change places.
                factor = forward != m_wheelDirection.load() ? m_zoomOut.load() : m_zoomIn.load();
            }
            if (KeyDown(VK_SHIFT)) {
                // With the default 2.0, Shift gives 4.0 and Ctrl about 1.09, so eight Ctrl steps
                // make one plain step. Shift wins if both are held. A delta of 0 keeps the factor
                // at 0 through either branch.
                factor = factor * factor;
            } else if (KeyDown(VK_CONTROL)) {
                factor = std::pow(factor, 0.125);
            }
            break;
        }
        case WM_LBUTTONUP:
            if (action == lmbPANNING) {
                return S_FALSE;
            }
            return bandRan ? RectangleZoom() : S_OK;
        default:
            return S_OK;
        }
        // Zero stands for "nothing to do": another key, or a wheel delta of 0. Past this point the
        // message is claimed even if ZoomAtCursor returns early because the cursor is outside the
        // map.
        if (factor == 0.0) {
            return S_OK;
        }
        ZoomAtCursor(window, factor);
        return S_FALSE;
    });
}

HRESULT CZoomInteractor::RectangleZoom() {
    // Only the release of a drag that ran here shows a rectangle; a release whose press went
    // elsewhere, or after a cancel, leaves the view alone. A release that the rubber band did
    // not see (another left-button action, a view without INavigate2) never gets here: the
    // band's note of the drag it ended would still be that of an earlier release.
    if (!ReleaseEndedDrag()) {
        return S_OK;
    }
    const ComPtr<IMapView> view = View();
    LONG delta = 0;
    if (view == nullptr || FAILED(view->get_ZoomDelta(&delta))) {
        return S_OK;
    }
    const RECT rect = Rect();
    // With a zoom delta of 10, a 9 x 4 rectangle is passed on as a click, while 12 x 3 zooms.
    if (LargerSide(rect) < delta) {
        return S_OK;
    }
    ComPtr<INavigate> navigation;
    if (FAILED(view->QueryInterface(IID_INavigate, navigation.PutVoid()))) {
        return S_OK;
    }
    navigation->put_LogicalRectByPixelRect(rect, navANIMATION);
    return S_FALSE;
}

void CZoomInteractor::ZoomAtCursor(HWND window, double factor) {
    const ComPtr<IMapView> view = View();
    ComPtr<INavigate> navigation;
    if (view == nullptr || FAILED(view->QueryInterface(IID_INavigate, navigation.PutVoid()))) {
        return;
    }
    const POINT cursor = CursorInClient(window);
    RECT pixels{};
    if (FAILED(navigation->get_PixelRect(&pixels)) || cursor.x < pixels.left ||
        cursor.x > pixels.right || cursor.y < pixels.top || cursor.y > pixels.bottom) {
        return;
    }
    ComPtr<ITransform> transform;
    if (FAILED(view->get_Transform(transform.ReleaseAndGetAddressOf())) || transform == nullptr) {
        return;
    }
    // Trans converts in place, so cursor itself stays in pixels for the second conversion.
    // Example: 800 pixels show 0 to 8000 and the cursor at 200 is over 2000. If zooming by 0.5
    // shows 2000 to 6000, the cursor is over 3000; dx is -1000, and the shifted section 1000 to
    // 5000 has 2000 under pixel 200 again.
    POINT before = cursor;
    transform->Trans(cfPIXEL, cfMERCATOR, &before, 1);
    navigation->Zoom(factor, static_cast<ENavigateFlags>(navNOHISTORY | navANIMATION));
    POINT after = cursor;
    transform->Trans(cfPIXEL, cfMERCATOR, &after, 1);
    RECT logical{};
    if (FAILED(navigation->get_LogicalRect(&logical))) {
        return;
    }
    // The differences are taken in 64 bits, since subtracting two LONG coordinates of opposite
    // sign can overflow.
    const int64_t dx = int64_t{before.x} - after.x;
    const int64_t dy = int64_t{before.y} - after.y;
    logical.left = static_cast<LONG>(logical.left + dx);
    logical.right = static_cast<LONG>(logical.right + dx);
    logical.top = static_cast<LONG>(logical.top + dy);
    logical.bottom = static_cast<LONG>(logical.bottom + dy);
    navigation->put_LogicalRect(logical, navANIMATION);
}

} // namespace interactors
