#pragma once
// CTemporaryInteractor: one temporary mark on the map and distance measuring.
//   - Mark: a point (logical map coordinates) drawn as a blinking symbol (cross, circle, or
//     circle with a centre dot; colour, half-extent Size and BlinkRate settable) with an
//     optional text beside it, or one object of a layer drawn by the layer view that shows
//     it (ITemporaryObject). Setting one resets the other. The symbol is drawn with an
//     exclusive-or pen on the view's window, re-drawn after each repaint while shown, and
//     blinks on the owner window's timer 802.
//   - Measuring: Alt with a left press (not with Shift) starts a rubber polyline from the
//     temporary point, or from the press, to the cursor; each right press fixes a bend; the
//     release ends it. The length so far shows in the view's quick-info label (metres and
//     kilometres, or yards and miles with UseMiles), 40 pixels beyond the cursor along the
//     leg. While measuring the interactor takes every message.
// A view without a quick-info label (IQuickInfo2) is refused at attachment (E_ABORT). Attaching
// takes over the map presenter's temporary point.
//
// Settings ("TemporaryInteractor"): Shape, BlinkRate, SymbolColor, Size, UseMiles, Text and
// the unit names "yards", "miles", "m", "km" per language.
//
// Threads: WindowProc and the blink timer on the window's thread, the interface on the host's
// thread, Paint on the paint thread. One lock keeps each drawing and each change of the mark
// and the measurement whole, so that the exclusive-or drawings stay paired.

#include "common/settings/MultiLanguageText.h"
#include "interfaces/map/LayerViewExtras.h"
#include "interfaces/map/QuickInfoInterfaces.h"
#include "kernel/map/interactors/MapInteractor.h"

#include <mutex>
#include <vector>

namespace interactors {

inline constexpr CLSID CLSID_InteractorTemporaryPropertyPage =
    MakeGuid("29C49C99-F639-4BAF-AF49-778FCBBAE43C");

class CTemporaryInteractor : public CMapInteractor,
                             public ITemporaryInteractor,
                             public ISpecifyPropertyPages {
public:
    static constexpr ULONG kPriority = 0x5000000;
    static constexpr UINT_PTR kBlinkTimer = 802;

    CTemporaryInteractor();
    ~CTemporaryInteractor() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return CMapInteractor::QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return CMapInteractor::AddRef(); }
    ULONG Release() override { return CMapInteractor::Release(); }

    HRESULT put_MapView(IMapView* newVal) override;
    HRESULT Paint(LONG wnd, LONG dc, LONG dcInfo, EPaintMode paintMode) override;
    HRESULT WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) override;

    // ITemporaryInteractor
    HRESULT get_Visible(char* pVal) override;
    HRESULT put_Visible(char newVal) override;
    HRESULT Reset() override;
    HRESULT get_Point(POINT* pt) override;
    HRESULT put_Point(POINT pt) override;
    HRESULT get_Object(ILayerModel** layerModel, LONG* IDHigh, LONG* IDLow) override;
    HRESULT put_Object(ILayerModel* layerModel, LONG IDHigh, LONG IDLow) override;
    HRESULT get_Shape(EShapeType* pVal) override;
    HRESULT put_Shape(EShapeType newVal) override;
    HRESULT get_BlinkRate(LONG* pVal) override;
    HRESULT put_BlinkRate(LONG newVal) override;
    HRESULT get_SymbolColor(ULONG* pVal) override;
    HRESULT put_SymbolColor(ULONG newVal) override;
    HRESULT get_Size(LONG* pVal) override;
    HRESULT put_Size(LONG newVal) override;
    HRESULT put_UseMiles(VARIANT_BOOL newVal) override;
    HRESULT get_UseMiles(VARIANT_BOOL* pVal) override;
    HRESULT put_Text(BSTR newVal) override;
    HRESULT get_Text(BSTR* pVal) override;

    // ISpecifyPropertyPages: the temporary interactor's page.
    HRESULT GetPages(CAUUID* pPages) override;

    // The label text of a measured length in kilometres (unit names of the language member).
    ExtBSTR MeasureText(double km) const;

protected:
    void* OwnInterface(REFIID riid) override;
    void SaveProperties() override;
    void LoadProperties() override;

private:
    using Lock = std::lock_guard<std::recursive_mutex>;

    void ResetMark();
    void SetBlinking(bool on);
    HWND OwnerWindow() const;
    void DrawMarker(HWND window);
    void DrawSymbol(HWND window);
    void DrawLabel(HWND window);
    bool ToPixel(POINT& point) const;
    bool ToLogical(POINT& point) const;
    void StartMeasuring(HWND window, POINT mouse);
    void EndMeasuring(HWND window);
    void HideMeasurement(HWND window);
    void ShowMeasurement(HWND window);
    void DrawRubberLine(HWND window);
    double LegLength() const;
    void RefreshLanguage();
    ComPtr<IQuickInfo2> QuickInfo() const;

    mutable std::recursive_mutex m_lock;
    bool m_pointSet = false;
    POINT m_point{0, 0};
    bool m_objectSet = false;
    ComPtr<ILayerModel> m_objectLayer;
    ComPtr<ITemporaryObject> m_objectView;
    LONG m_idHigh = 0;
    LONG m_idLow = 0;
    bool m_visible = false;
    bool m_shown = false;
    UINT_PTR m_timer = 0;
    EShapeType m_shape = stCROSS;
    ULONG m_color = 0x00FF00;
    LONG m_blinkRate = 800;
    LONG m_size = 16;
    ComPtr<IQuickInfo2> m_quickInfo;
    std::vector<POINT> m_vertices;
    double m_legs = 0.0;
    POINT m_cursor{0, 0};
    bool m_measuring = false;
    VARIANT_BOOL m_useMiles = 0;
    ExtBSTR m_text;
    LANGID m_language = 0;
    MultiLanguageText m_yards;
    MultiLanguageText m_miles;
    MultiLanguageText m_metres;
    MultiLanguageText m_kilometres;
};

} // namespace interactors
