#pragma once
// CScrollInteractor: edge scrolling. Bands of BorderExtension pixels along the four edges of
// the map's pixel rectangle are painted (dot pattern or hatch) where the section can still
// move that way; a left click in a band scrolls the section by the view's ScrollFactor
// percent that way (twice as far with Shift), and the cursor shows the direction. The bands'
// corners scroll diagonally. A double click in a band clears every layer's selection; the
// arrow and page keys scroll as well. While the view's msSCROLLABLE flag is off the
// interactor neither paints nor reacts.
//
// Zones of a client point: 1 to 9, rows top to bottom, columns left to right; 5 is no band.
// Where the section cannot move, a band's zone falls back towards 5 (a left band at the
// western edge of the map is no zone; its ends scroll up and down). With the view's copyright
// stripe, the stripe's rectangle (from the view's scale interactor) is no zone and the band
// above it scrolls down.
//
// A press in a band takes the drag priority, so the release reaches this interactor first
// wherever it happens; the release scrolls by the zone under it and gives the priority back.
//
// Settings ("ScrollInteractor"): BorderExtension, BorderPattern, BorderBitmapName, BorderColor.
//
// Threads: WindowProc on the window's thread, Paint on the paint thread, the interface on the
// host's thread. The fill brush is shared: Paint holds its own reference, so a setter that
// replaces it never deletes a brush a paint still draws with.

#include "interfaces/map/ScrollInteractorInterfaces.h"
#include "kernel/map/interactors/MapInteractor.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace interactors {

using ::CLSID_InteractorScrollPropertyPage;

// One 8 x 8 dot pattern of the bands: its black pixels as (column, row).
struct DotPattern {
    int resource; // the pattern's number: 206 medium, 219 light, 220 heavy
    POINT dots[16];
    int count;
};
// The pattern BorderBitmap names: "HEAVY", "LIGHT", anything else the medium one.
const DotPattern& DotPatternNamed(const ExtBSTR& name);

class CScrollInteractor : public CMapInteractor,
                          public IScrollInteractor,
                          public ISpecifyPropertyPages {
public:
    static constexpr ULONG kPriority = 0x8000000;

    CScrollInteractor();
    ~CScrollInteractor() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return CMapInteractor::QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return CMapInteractor::AddRef(); }
    ULONG Release() override { return CMapInteractor::Release(); }

    // Attaches as every interactor does; the settings read meanwhile ask for no repaint.
    HRESULT put_MapView(IMapView* newVal) override;
    HRESULT Paint(LONG wnd, LONG dc, LONG dcInfo, EPaintMode paintMode) override;
    HRESULT WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) override;
    // While the view lets its section be scrolled.
    bool IsActive() const override;

    // IScrollInteractor
    HRESULT get_BorderExtension(LONG* pVal) override;
    HRESULT put_BorderExtension(LONG newVal) override;
    HRESULT get_BorderPattern(EBorderPattern* pVal) override;
    HRESULT put_BorderPattern(EBorderPattern newVal) override;
    HRESULT get_BorderBitmap(BSTR* pVal) override;
    HRESULT put_BorderBitmap(BSTR newVal) override;
    HRESULT get_BorderColor(ULONG* pVal) override;
    HRESULT put_BorderColor(ULONG newVal) override;

    // ISpecifyPropertyPages: the scroll page.
    HRESULT GetPages(CAUUID* pPages) override;

    // The zone (1 to 9, 5 none) of a client point; shift doubles the scroll factor.
    int Zone(POINT point, bool shift) const;

protected:
    void* OwnInterface(REFIID riid) override;
    void SaveProperties() override;
    void LoadProperties() override;

private:
    // A brush that lives while a paint or the interactor holds it.
    struct Brush {
        explicit Brush(HBRUSH made) : handle(made) {}
        ~Brush();
        Brush(const Brush&) = delete;
        Brush& operator=(const Brush&) = delete;
        HBRUSH handle;
    };

    void RequestRepaint();
    void RebuildBrush();
    std::shared_ptr<Brush> CurrentBrush() const;
    bool CanScroll(INavigate* navigation, LONG dx, LONG dy) const;
    // The scroll and cursor actions of a zone; true when the point is in one.
    bool ZoneActions(POINT point, UINT message, bool shift);
    void PaintBands(HDC dc, HWND window, INavigate* navigation);

    mutable std::mutex m_lock;
    std::atomic<bool> m_attaching{false};
    LONG m_extension = 15;
    EBorderPattern m_pattern = bpBITMAP;
    ExtBSTR m_bitmap{u"MEDIUM"};
    ULONG m_color = 0;
    std::shared_ptr<Brush> m_brush; // guarded by m_lock; null for no brush
};

} // namespace interactors
