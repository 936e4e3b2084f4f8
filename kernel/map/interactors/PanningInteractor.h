#pragma once
// CPanningInteractor: dragging the map with the right button, or with the left one while
// the view's left-button action is panning. The first movement of the pressed button starts
// a pan: the view's rendering is locked, and each movement shifts the map in the view's
// renderer and draws it at once from there (_ICvn5::IntermediateDraw). The release writes
// the renderer's centre and scale back to the view's navigation (one history step) and
// repaints. A movement without the pan's button (the release went elsewhere) ends the pan
// and leaves the view as it was.
//
// WindowProc: a right press and a release without movement answer S_OK, so the context menu
// still opens; a left press under panning is consumed (S_FALSE); every movement of a pan and
// its release are consumed; WM_SETCURSOR during a pan answers E_ABORT so that the view keeps
// the panning cursor. A view without _ICvn5 is refused at attachment (E_INVALIDARG).
// Attaching or detaching ends a running pan without applying it.
//
// Three things keep the view's picture right where a plain write-back of the renderer's state
// would not: the pan starts from the view's own section (the renderer is brought up to it
// first) and the view moves by the distance the pan moved the renderer, so a renderer left
// elsewhere by an animation frame or a cut-short paint makes no jump; the street and town
// level deltas the pan's quick frames set to 0 are given back at its end, so the next full
// paint draws every level again; and a renderer without a map applies nothing, instead of
// sending the view to its empty centre.
//
// Threads: the window's thread only.

#include "interfaces/map/InteractorInterfaces.h"
#include "kernel/map/interactors/MapInteractor.h"

class MapRendererFacade;

namespace interactors {

class CPanningInteractor : public CMapInteractor, public IPanningInteractor {
public:
    static constexpr ULONG kPriority = 0x900000;

    CPanningInteractor();
    ~CPanningInteractor() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return CMapInteractor::QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return CMapInteractor::AddRef(); }
    ULONG Release() override { return CMapInteractor::Release(); }

    HRESULT put_MapView(IMapView* newVal) override;
    HRESULT WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) override;

    // IPanningInteractor
    HRESULT IsPanning(BOOL* pVal) override;

protected:
    void* OwnInterface(REFIID riid) override;

private:
    HRESULT Press(HWND window, bool left);
    HRESULT Move(HWND window, LONG wParam, LONG lParam);
    void BeginPan(HWND window);
    void EndPan(bool apply);
    void ApplyPan(HWND window);

    MapRendererFacade* m_renderer = nullptr;
    ComPtr<INavigate2> m_navigation;
    POINT m_last{0, 0};
    bool m_panning = false;
    bool m_busy = false;
    ELeftMouseButtonAction m_leftAction = lmbZOOMING;
    int32_t m_button = 0;
    HWND m_window = nullptr;
    // The render configuration's delta levels before the pan set them to 0.
    int16_t m_savedStreetDelta = 0;
    int16_t m_savedTownDelta = 0;
    bool m_deltasSaved = false;
    // The renderer's centre (grid units) when the pan started.
    double m_startCentre[2] = {0.0, 0.0};
};

} // namespace interactors
