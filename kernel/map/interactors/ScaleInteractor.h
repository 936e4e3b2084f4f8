#pragma once
// CScaleInteractor: the overlays drawn over every finished map picture of its view, on the
// screen and when printing (paint stage pmPOSTBITMAP), in this order:
//   - the copyright stripe: while the view keeps one (IMapView5::get_StripeTransparent, or a
//     view without IMapView5), a band of 12 pixels (times the target's text scale s) of
//     CopyRightStripeColor below the map's pixel rectangle P; its place is reported by
//     get_CopyrightRect (zeros while no stripe is drawn), and left clicks on it are consumed;
//   - the scale bar: four segments of a round ground length with the whole length as label,
//     measured across the middle of the section, fading as the section's scale becomes
//     uneven and left out when it is too uneven or the window too small (ScaleBar.h);
//   - the copyright notice "(c) <software supplier> / <data supplier> " at the bottom right,
//     in the stripe or inside the map; when the bar at the bottom left leaves no room for it,
//     the bar gives way (CopyRightAlwaysVisible) or the notice follows the bar's label;
//   - the compass rose, turned with the map; by default only while the map is rotated.
// Overlay sizes are screen pixels times s, so printing enlarges them.
//
// The supplier texts are read by anyone and changed only with an access code: the first
// unlocks both, the second only the software supplier. The codes are configuration values
// under the kernel's registry key (kSupplierAccessCodeValue, kSoftwareAccessCodeValue); an
// absent or empty code unlocks nothing. The data supplier is also read from the settings key
// "ColorWidth" in scrambled form (ScrambleSupplierText). The scrambling only keeps the text
// from being edited by eye in the settings file; it is no protection.
//
// Settings ("ScaleInteractor"): ScaleVisible, ScalePosition, ScaleDistance, CompassPosition,
// CompassSize, CompassVisible, CompassDistance, UseMiles, CopyRightStripeColor,
// CopyrightAllwaysVisible (written and read); ColorWidth, the compass letters North, South,
// East, West and the unit names yards, inches, miles, tmiles, cm, m, km, tkm (read only, per
// language). Loading goes through the setters, so their clamps and refusals apply.
//
// Threads: the interface on the host's thread, Paint on the painting thread, WindowProc on
// the window's thread. One lock keeps the settings whole; Paint works on a copy taken at its
// start and publishes the copyright rectangle at its end.

#include "common/settings/MultiLanguageText.h"
#include "interfaces/map/ScaleInteractorInterfaces.h"
#include "kernel/map/interactors/MapInteractor.h"

#include <atomic>
#include <mutex>

class GdiCanvas;

namespace interactors {

using ::CLSID_InteractorScalePropertyPage;
using ::CLSID_InteractorScalePropertyPage2;

// The registry key of the kernel and the names of the two access code values below it.
inline constexpr const char16_t* kKernelRegistryKey =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000";
inline constexpr const char16_t* kSupplierAccessCodeValue = u"SupplierAccessCode";
inline constexpr const char16_t* kSoftwareAccessCodeValue = u"SoftwareSupplierAccessCode";

// The product's supplier texts before any is set.
inline constexpr const char16_t* kDefaultSoftwareSupplier = u"Nord&Vale";
inline constexpr const char16_t* kDefaultDataSupplier = u"Cartavion map data";

// The height of the copyright stripe in screen pixels.
inline constexpr int kCopyrightStripeHeight = 12;
// Windows whose smaller side is not above this many screen pixels get no bar and no rose.
inline constexpr int kOverlayMinimumSide = 200;

// The self-inverse substitution of the "ColorWidth" settings key: printable ASCII (32 to 126)
// is mirrored within its range, every other unit passes unchanged.
ExtBSTR ScrambleSupplierText(const ExtBSTR& text);
// "(c) " with the non-empty supplier texts, each followed by a blank and the data supplier
// after "/ " when both are given; empty when both are empty.
ExtBSTR BuildCopyrightText(const ExtBSTR& software, const ExtBSTR& data);

// Compass figures. Whether the rose shows for the mode and the view's rotation angle.
bool CompassShown(ECompassVisible mode, double angle);
// The rose's box for the pixel rectangle, size, distance, corner and text scale.
RECT CompassBox(const RECT& pixels, LONG size, LONG distance, EPosition position, double scale);
// The device point of a point of the rose's 84-unit design grid, turned by angle about the
// grid's centre (41, 41); extraX design units are added to x before rounding.
POINT CompassPoint(const RECT& box, double angle, double gridX, double gridY, double extraX = 0.0);

class CScaleInteractor : public CMapInteractor,
                         public IScaleInteractor4,
                         public ISpecifyPropertyPages {
public:
    static constexpr ULONG kPriority = 0x7000000;

    CScaleInteractor();
    ~CScaleInteractor() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return CMapInteractor::QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return CMapInteractor::AddRef(); }
    ULONG Release() override { return CMapInteractor::Release(); }

    HRESULT put_MapView(IMapView* newVal) override;
    HRESULT Paint(LONG wnd, LONG dc, LONG dcInfo, EPaintMode paintMode) override;
    HRESULT WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) override;

    // IScaleInteractor
    HRESULT get_ScaleVisible(char* pVal) override;
    HRESULT put_ScaleVisible(char newVal) override;
    HRESULT get_ScalePosition(EPosition* pVal) override;
    HRESULT put_ScalePosition(EPosition newVal) override;
    HRESULT get_ScaleBackgroundColor(ULONG* pVal) override;
    HRESULT put_ScaleBackgroundColor(ULONG newVal) override;
    HRESULT get_ScaleDistance(LONG* pVal) override;
    HRESULT put_ScaleDistance(LONG newVal) override;
    HRESULT get_CompassPosition(EPosition* pVal) override;
    HRESULT put_CompassPosition(EPosition newVal) override;
    HRESULT get_CompassSize(LONG* pVal) override;
    HRESULT put_CompassSize(LONG newVal) override;
    HRESULT get_CompassVisible(ECompassVisible* pVal) override;
    HRESULT put_CompassVisible(ECompassVisible newVal) override;
    HRESULT get_CompassDistance(LONG* pVal) override;
    HRESULT put_CompassDistance(LONG newVal) override;
    // IScaleInteractor2
    HRESULT put_UseMiles(BOOL newVal) override;
    HRESULT get_UseMiles(BOOL* pVal) override;
    // IScaleInteractor3
    HRESULT put_CopyRightStripeColor(ULONG newVal) override;
    HRESULT get_CopyRightStripeColor(ULONG* pVal) override;
    HRESULT put_SoftwareSupplier(BSTR password, BSTR text) override;
    HRESULT get_SoftwareSupplier(BSTR* pVal) override;
    HRESULT put_DataSupplier(BSTR password, BSTR text) override;
    HRESULT get_DataSupplier(BSTR* pVal) override;
    HRESULT get_CopyrightRect(RECT* pVal) override;
    // IScaleInteractor4
    HRESULT put_CopyRightAlwaysVisible(BOOL newVal) override;
    HRESULT get_CopyRightAlwaysVisible(BOOL* pVal) override;

    // ISpecifyPropertyPages: the two scale pages.
    HRESULT GetPages(CAUUID* pPages) override;

    // The text the stripe shows now.
    ExtBSTR CopyrightText() const;

protected:
    void* OwnInterface(REFIID riid) override;
    void SaveProperties() override;
    void LoadProperties() override;

private:
    using Lock = std::lock_guard<std::recursive_mutex>;
    struct Frame;

    // Asks the view for a repaint: forced whenever a view is attached, else while active.
    void RequestRepaint(bool forced);
    // When a changed setting asks for a repaint.
    enum class RepaintWhen { Always, AlwaysForced, ScaleVisible, CompassShown };
    // Copies a setting out under the lock; E_POINTER for a null pointer.
    template <typename Out, typename Field> HRESULT ReadSetting(Out* out, const Field& field) const;
    // Stores a setting under the lock: S_FALSE when unchanged, else S_OK and a repaint by the rule.
    template <typename Field> HRESULT StoreSetting(Field& field, Field value, RepaintWhen when);
    bool CompassShownNow() const;
    HRESULT PutSupplier(BSTR password, BSTR text, bool data);
    // Stores a supplier text and rebuilds the copyright text; false when it was stored.
    bool SetSupplier(const ExtBSTR& text, bool data);
    ExtBSTR CopyrightSupplier(bool data) const;

    void DrawStripe(Frame& frame, HDC dc) const;
    void MeasureBar(Frame& frame) const;
    void PlaceCopyright(Frame& frame, HDC dc) const;
    static void DrawBar(Frame& frame, HDC dc);
    static void DrawCopyright(const Frame& frame, HDC dc);
    void DrawCompass(const Frame& frame, HDC dc) const;

    mutable std::recursive_mutex m_lock;
    std::atomic<bool> m_attaching{false};
    char m_scaleVisible = 1;
    EPosition m_scalePosition = posBOTTOMLEFT;
    LONG m_scaleDistance = 5;
    EPosition m_compassPosition = posTOPLEFT;
    LONG m_compassSize = 80;
    LONG m_compassDistance = 0;
    ECompassVisible m_compassVisible = cvROTATION;
    int16_t m_useMiles = 0;
    MultiLanguageText m_north;
    MultiLanguageText m_south;
    MultiLanguageText m_east;
    MultiLanguageText m_west;
    ULONG m_stripeColor = 0xFFFFFF;
    ExtBSTR m_softwareSupplier;
    ExtBSTR m_dataSupplier;
    RECT m_copyrightRect{0, 0, 0, 0};
    ExtBSTR m_copyrightText;
    int16_t m_copyrightAlwaysVisible = 0;
    // yards, inches, miles, tmiles, cm, m, km, tkm
    MultiLanguageText m_units[8];
};

} // namespace interactors
