#pragma once
// CZoomInteractor: zooming the map view with the mouse and the keypad.
//   - A left drag, while the view's left-button action is zooming, draws a rubber rectangle;
//     the release shows that rectangle (animated) unless both its sides are below the view's
//     zoom delta, in which case the release is passed on.
//   - Keypad minus and plus zoom out and in by the two factors; the wheel zooms by the factor
//     of its direction (WheelDirection swaps them), squared with Shift, its eighth root with
//     Ctrl. The map point under the cursor stays under the cursor.
// A view that is not zoomable gets every message passed on. Settings ("ZoomInteractor"):
// LineStyle, UseMouseWheel, WheelDirection, ZoomFactorIn, ZoomFactorOut.
//
// A left release that ends no drag of this interactor (its press went to another one, or the
// drag was cancelled) never zooms: the rectangle of an earlier drag is not shown again.
//
// Threads: WindowProc on the window's thread; the settings are plain values set on the
// host's thread.

#include "kernel/map/interactors/RectInteractor.h"

namespace interactors {

inline constexpr CLSID CLSID_InteractorZoomPropertyPage =
    MakeGuid("A8172995-C848-490E-8076-CEE60A9EED7A");

class CZoomInteractor : public CRectInteractor,
                        public IZoomInteractor,
                        public ISpecifyPropertyPages {
public:
    CZoomInteractor();
    ~CZoomInteractor() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return CMapInteractor::QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return CMapInteractor::AddRef(); }
    ULONG Release() override { return CMapInteractor::Release(); }

    HRESULT WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) override;

    // IZoomInteractor
    HRESULT get_LineStyle(ELineStyle* pVal) override { return GetLineStyle(pVal); }
    HRESULT put_LineStyle(ELineStyle newVal) override { return PutLineStyle(newVal); }
    HRESULT get_WheelDirection(char* bWheelDirection) override;
    HRESULT put_WheelDirection(char bWheelDirection) override;
    HRESULT get_ZoomFactor(double* dZoomFactor, char bDirection) override;
    HRESULT put_ZoomFactor(double dZoomFactor, char bDirection) override;
    HRESULT get_UseMouseWheel(char* pVal) override;
    HRESULT put_UseMouseWheel(char newVal) override;

    // ISpecifyPropertyPages: the zoom page.
    HRESULT GetPages(CAUUID* pPages) override;

protected:
    void* OwnInterface(REFIID riid) override;
    void SaveProperties() override;
    void LoadProperties() override;

private:
    // Zooms by factor keeping the map point under the cursor in place.
    void ZoomAtCursor(HWND window, double factor);
    HRESULT RectangleZoom();

    std::atomic<bool> m_wheelDirection{false};
    std::atomic<double> m_zoomIn{0.5};
    std::atomic<double> m_zoomOut{2.0};
    std::atomic<bool> m_useMouseWheel{true};
};

} // namespace interactors
