#pragma once
// CSelectInteractor: selecting map objects with the mouse.
//   - A plain left click (no Shift) selects the object nearest to the release point: the
//     view's nearest search over its selectable layers; the nearest layers' first hit is
//     toggled in its layer's selection, or, with NearestSearchPopupMenuVisible, a menu of the
//     equally near hits ("layer:  description") lets the user choose one (its WM_COMMAND
//     toggles it). Under the panning left-button action a click that moved more than 5 pixels
//     was a pan: nothing is selected and the views are refreshed.
//   - A Shift drag (Alt+Shift: the SelectMode) draws a rubber band in the mode's shape and
//     selects what it covers: a rectangle (PolygonSearch over its corners), a circle
//     (EllipseSearch), a freehand polygon (PolygonSearch over the trace) or a polyline
//     (IntersectionSearch). A rectangle or circle not larger than the view's zoom delta falls
//     back to the nearest selection at the release point.
//   - Ctrl at the press adds to the selections; otherwise every layer view's selection is
//     cleared first. After a selection every map view of the map model is refreshed.
// The selections are the layers' notification sets ("map:layer") of the selection server.
//
// A plain click, and a release that follows a cancelled drag, always run the nearest
// selection at the click point. A failure inside WindowProc answers E_FAIL, as every method's
// does: the view takes the message as handled.
//
// Settings ("SelectInteractor"): LineStyle, SelectMode (the Alt+Shift mode),
// NearestSearchPopupMenuVisible; the Shift mode is not stored.
//
// Threads: the window's thread (apartment); the rubber band's Paint on the paint thread.

#include "kernel/map/interactors/RectInteractor.h"
#include "platform/window/Menu.h"

#include <vector>

class ILayerModel;
class IHandleSet2;
class INotificationSet2;

namespace interactors {

inline constexpr CLSID CLSID_InteractorSelectPropertyPage =
    MakeGuid("F140A240-F6FE-4E8C-B11D-A3C085C350BC");

// One menu item of the hit menu.
struct NearestHitItem {
    ExtBSTR text;
    int32_t command;
};

// The hits of one layer found by the last nearest selection.
struct NearestHitEntry {
    ComPtr<ILayerModel> layerModel;
    ComPtr<IHandleSet2> hits;
    int32_t distance = 0;
    std::vector<NearestHitItem> items;
};

class CSelectInteractor : public CRectInteractor,
                          public ISelectInteractor4,
                          public ISpecifyPropertyPages {
public:
    static constexpr ULONG kPriority = 0x6000000;
    static constexpr int32_t kPanTolerance = 5;

    CSelectInteractor();
    ~CSelectInteractor() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return CMapInteractor::QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return CMapInteractor::AddRef(); }
    ULONG Release() override { return CMapInteractor::Release(); }

    HRESULT WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) override;

    // ISelectInteractor4
    HRESULT StartNearestSearch(POINT point, char addSelect) override;
    HRESULT get_LineStyle(ELineStyle* pVal) override { return GetLineStyle(pVal); }
    HRESULT put_LineStyle(ELineStyle newVal) override { return PutLineStyle(newVal); }
    HRESULT get_SelectMode(ESelectMode* pVal) override;
    HRESULT put_SelectMode(ESelectMode newVal) override;
    HRESULT get_NearestSearchPopupMenuVisible(char* pVal) override;
    HRESULT put_NearestSearchPopupMenuVisible(char newVal) override;
    HRESULT get_SelectModeExt(ESelectHotKey sh, ESelectMode* pVal) override;
    HRESULT put_SelectModeExt(ESelectHotKey sh, ESelectMode newVal) override;

    // ISpecifyPropertyPages: the select page.
    HRESULT GetPages(CAUUID* pPages) override;

    // The hits of the last nearest selection (for the hit menu's commands).
    const std::vector<NearestHitEntry>& HitEntries() const noexcept { return m_hitEntries; }

protected:
    void* OwnInterface(REFIID riid) override;
    void SaveProperties() override;
    void LoadProperties() override;

private:
    // Declines (false) a press without Shift; otherwise sets the mode and the band's shape.
    bool HandlePress(LONG wParam);
    void SelectAtRelease(LONG lParam);
    void ClearSelections(bool addSelect);
    void SelectArea(int32_t kind);
    void ApplySearchResult(int32_t kind, VARIANT& result, POINT point);
    void SelectNearest(POINT point, bool addSelect);
    void BuildHitMenu(POINT point, VARIANT& result);
    bool SelectHit(size_t entry, size_t item);
    HRESULT HandleCommand(LONG wParam);

    ESelectMode m_currentMode = smNEAREST;
    ESelectMode m_shiftMode = smRECTANGLE;
    ESelectMode m_altShiftMode = smELLIPSE;
    bool m_addSelect = false;
    POINT m_press{0, 0};
    POINT m_release{0, 0};
    // The host's byte as given: any value but 0 shows the menu.
    char m_hitMenuVisible = 0;
    HWND m_owner = nullptr;
    HMENU m_hitMenu = nullptr;
    std::vector<NearestHitEntry> m_hitEntries;
};

} // namespace interactors
