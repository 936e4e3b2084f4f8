#include "kernel/map/interactors/ScaleInteractor.h"

#include "common/component/ComponentHelpers.h"
#include "common/draw/GdiCanvas.h"
#include "interfaces/map/TransformInterfaces.h"
#include "kernel/map/interactors/AnswerGuard.h"
#include "kernel/map/view/ScaleBar.h"
#include "platform/com/Memory.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace interactors {

namespace {

constexpr const char16_t* kScaleVisible = u"ScaleVisible";
constexpr const char16_t* kScalePosition = u"ScalePosition";
constexpr const char16_t* kScaleDistance = u"ScaleDistance";
constexpr const char16_t* kCompassPosition = u"CompassPosition";
constexpr const char16_t* kCompassSize = u"CompassSize";
constexpr const char16_t* kCompassVisible = u"CompassVisible";
constexpr const char16_t* kCompassDistance = u"CompassDistance";
constexpr const char16_t* kUseMiles = u"UseMiles";
constexpr const char16_t* kStripeColor = u"CopyRightStripeColor";
// The key's spelling is what existing settings files hold.
constexpr const char16_t* kAlwaysVisible = u"CopyrightAllwaysVisible";
// Holds the data supplier in the form ScrambleSupplierText produces; LoadProperties reads it and
// SaveProperties does not write it.
constexpr const char16_t* kStoredDataSupplier = u"ColorWidth";

constexpr LONG kMaxCompassSize = 2000;
// In radians, a little under one degree; smaller rotations count as a map that points north.
constexpr double kRotationThreshold = 0.016;
// The rose is designed on a grid this many units wide, which CompassPoint stretches over the box.
constexpr int kGrid = 84;
// The distances of the bar and the rose from the window's edges are the host's, up to the
// largest 32-bit value. A paint takes at most this many screen pixels of them: farther than any
// window or page reaches, so the figure lies outside it all the same, and the sums with the
// window's coordinates (times the target's text scale) stay within 32 bits.
constexpr LONG kFarOutside = 1 << 20;
// The pivot of the rotation and the point where all needle halves meet, in both directions of the
// grid.
constexpr double kGridCentre = 41.0;

// The unit keys in the order of the unit name members.
constexpr const char16_t* kUnitKeys[8] = {u"yards", u"inches", u"miles", u"tmiles",
                                          u"cm",    u"m",      u"km",    u"tkm"};

struct GridPoint {
    double x;
    double y;
};

// The rose's polygons: the star, then the white and the black halves of the needles.
constexpr GridPoint kStar[] = {{26, 26}, {34, 41}, {26, 56}, {41, 48},
                               {56, 56}, {48, 41}, {56, 26}, {41, 34}};
// Each needle is two triangles sharing the edge from tip to centre. With y growing downwards, the
// white one lies on the clockwise side: the north needle has its white corner at (46,36) and its
// black one at (36,36). A changed tip must be changed in both tables.
constexpr GridPoint kWhiteHalves[4][3] = {{{41, 11}, {41, 41}, {46, 36}},
                                          {{11, 41}, {41, 41}, {36, 36}},
                                          {{36, 46}, {41, 71}, {41, 41}},
                                          {{71, 41}, {46, 46}, {41, 41}}};
constexpr GridPoint kBlackHalves[4][3] = {{{41, 11}, {36, 36}, {41, 41}},
                                          {{11, 41}, {36, 46}, {41, 41}},
                                          {{41, 71}, {46, 46}, {41, 41}},
                                          {{71, 41}, {46, 36}, {41, 41}}};

// Halves go away from zero: 12.5 becomes 13 and -12.5 becomes -13.
LONG Round(double value) {
    return static_cast<LONG>(std::lround(value));
}

// Cuts towards zero, so negative values grow: -10.6 becomes -10.
LONG Trunc(double value) {
    return static_cast<LONG>(std::trunc(value));
}

// The view points into the string it was made from, so that string must outlive it; a temporary
// may be passed only within one expression.
std::u16string_view TextOf(const ExtBSTR& text) {
    return text.Get() != nullptr
               ? std::u16string_view(text.Get(), static_cast<size_t>(text.Length()))
               : std::u16string_view();
}

std::u16string_view TextOf(BSTR text) {
    return text != nullptr ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

// Exact comparison; a null text counts as empty.
bool SameText(std::u16string_view first, std::u16string_view second) {
    return first == second;
}

// The caller owns the returned string and frees it with SysFreeString.
BSTR CopyOut(const ExtBSTR& text) {
    return text.Get() != nullptr ? SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()))
                                 : nullptr;
}

// The registry is read on each call, so a changed code applies to the next attempt.
ExtBSTR AccessCode(const char16_t* valueName) {
    return ExtBSTR(kKernelRegistryKey).ReadRegistryValue(ExtBSTR(valueName));
}

// All four edges count as inside, unlike PtInRect, which leaves out the right and bottom ones.
bool PointIn(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top &&
           point.y <= rect.bottom;
}

RECT Moved(const RECT& rect, LONG dx, LONG dy) {
    return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// Four zeros are what DrawStripe leaves when there is no stripe.
bool IsZero(const RECT& rect) {
    return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}

// Callers test the result for null, which stands both for no view and for a view without
// navigation.
ComPtr<INavigate> NavigationOf(IMapView* view) {
    ComPtr<INavigate> navigation;
    if (view == nullptr || FAILED(view->QueryInterface(IID_INavigate, navigation.PutVoid()))) {
        return nullptr;
    }
    return navigation;
}

// Whether the view keeps a copyright stripe: it says so, or it cannot be asked.
bool KeepsStripe(IMapView* view) {
    ComPtr<IMapView5> view5;
    if (FAILED(view->QueryInterface(IID_IMapView5, view5.PutVoid()))) {
        return true;
    }
    char stripe = 0;
    // A non-zero answer counts as a kept stripe. A view that has the interface but fails the call
    // counts as having none, unlike a view without the interface.
    return SUCCEEDED(view5->get_StripeTransparent(&stripe)) && stripe != 0;
}

HDC DcFromValue(LONG value) {
    return HandleFromLong<HDC>(value);
}

// Boolean settings keep the low word of what the host passes, as the stored properties do. The
// word is signed, as a 16-bit flag of the component model is: TRUE as -1 (what scripting hosts
// pass) reads back as -1, not as 65535, which no host takes for true.
int16_t LowWord(BOOL value) {
    // 0xFFFFFFFF becomes -1, while 0x10000 becomes 0 because its low word is empty.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFU));
}

} // namespace

// Mirrors the printable characters 32 to 126 around their middle, so the same call scrambles and
// restores: 65 becomes 93, and 93 becomes 65 again. Other characters pass unchanged.
ExtBSTR ScrambleSupplierText(const ExtBSTR& text) {
    std::u16string units(TextOf(text));
    for (char16_t& unit : units) {
        if (unit >= 32 && unit <= 126) {
            unit = static_cast<char16_t>(158 - unit);
        }
    }
    return ExtBSTR(units.c_str());
}

ExtBSTR BuildCopyrightText(const ExtBSTR& software, const ExtBSTR& data) {
    std::u16string text = u"(c) ";
    const std::u16string_view first = TextOf(software);
    const std::u16string_view second = TextOf(data);
    if (!first.empty()) {
        text.append(first);
        text += u' ';
    }
    if (!second.empty()) {
        if (!first.empty()) {
            text += u"/ ";
        }
        text.append(second);
        text += u' ';
    }
    if (text == u"(c) ") {
        return ExtBSTR(u"");
    }
    return ExtBSTR(text.c_str());
}

// With cvROTATION an angle of 0.01 hides the rose and 0.02 shows it. Values outside the two
// handled modes hide it, which matters because the mode is stored without a check.
bool CompassShown(ECompassVisible mode, double angle) {
    switch (mode) {
    case cvALLWAYS:
        return true;
    case cvROTATION:
        return angle < -kRotationThreshold || angle > kRotationThreshold;
    default:
        return false;
    }
}

// Sizes the box at the window's top left corner, then moves it to its own corner. In a window of
// 800 by 600 with size 80, distance 10 and scale 1, the far offsets are 1 - 10 + 800 - 80 = 711
// and 511, so the bottom right box is (711,511)-(791,591). A position not handled leaves the box
// in the corner without a distance.
RECT CompassBox(const RECT& pixels, LONG size, LONG distance, EPosition position, double scale) {
    distance = std::clamp<LONG>(distance, 0, kFarOutside);
    RECT box{pixels.left, pixels.top, Round(size * scale + pixels.left),
             Round(size * scale + pixels.top)};
    // Taken from the rounded box, so that the far offsets fit the pixels really covered.
    const double width = box.right - box.left;
    const double height = box.bottom - box.top;
    const double near = distance * scale;
    const double farX = (1.0 - distance) * scale + (pixels.right - pixels.left) - width;
    const double farY = (1.0 - distance) * scale + (pixels.bottom - pixels.top) - height;
    LONG dx = 0;
    LONG dy = 0;
    switch (position) {
    case posTOPLEFT:
        dx = Round(near);
        dy = Round(near);
        break;
    case posTOPRIGHT:
        dx = Round(farX);
        dy = Round(near);
        break;
    case posBOTTOMLEFT:
        dx = Round(near);
        dy = Round(farY);
        break;
    case posBOTTOMRIGHT:
        dx = Round(farX);
        dy = Round(farY);
        break;
    default:
        break;
    }
    box = Moved(box, dx, dy);
    return box;
}

// Turns a grid point around the grid's centre and maps it into the box; extraX shifts the result
// to the right after the turn. As y grows downwards, a positive angle turns clockwise. For a box
// from 0 to 83 the unit is 84 / 84 = 1, so the north tip (41,11) stays there at angle 0 and lands
// on (71,41) after a quarter turn.
POINT CompassPoint(const RECT& box, double angle, double gridX, double gridY, double extraX) {
    const double u = (box.right - box.left + 1) / static_cast<double>(kGrid);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double x = gridX * u - kGridCentre * u;
    const double y = gridY * u - kGridCentre * u;
    return POINT{Round(box.left + kGridCentre * u + x * c - y * s + extraX * u),
                 Round(box.top + kGridCentre * u + x * s + y * c)};
}

// Everything one paint works with: the settings as they were at its start and the figures
// it works out.
struct CScaleInteractor::Frame {
    ComPtr<IMapView> view;
    ComPtr<INavigate> navigation;
    RECT pixels{};
    RECT section{};
    double s = 1.0;
    // Points to a local of Paint, so the frame must not outlive that call.
    GdiCanvas* canvas = nullptr;
    bool stripe = false;
    RECT stripeRect{0, 0, 0, 0};
    LANGID language = 0;

    // Settings.
    bool scaleVisible = true;
    EPosition scalePosition = posBOTTOMLEFT;
    LONG scaleDistance = 5;
    bool miles = false;
    ULONG stripeColor = 0xFFFFFF;
    bool alwaysVisible = false;
    ExtBSTR copyright;
    ExtBSTR unitNames[8];

    // Scale bar.
    bool barDrawn = false;
    double distortion = 0.0;
    double segment = 0.0; // C
    RECT bar{};           // B
    ExtBSTR label;
    SIZE labelExtent{0, 0};
    LONG barStart = 0;
    LONG barEnd = 0;
    LONG barLength = 0;

    // Copyright placement.
    SIZE copyrightExtent{0, 0};
    RECT copyrightBox{};
    LONG copyrightX = 0;
    bool displaced = false;
};

CScaleInteractor::CScaleInteractor()
    : CMapInteractor(&CLSID_ScaleInteractor, u"ScaleInteractor", kPriority, "CScaleInteractor"),
      m_softwareSupplier(kDefaultSoftwareSupplier), m_dataSupplier(kDefaultDataSupplier) {
    m_copyrightText = BuildCopyrightText(m_softwareSupplier, m_dataSupplier);
}

CScaleInteractor::~CScaleInteractor() = default;

// The result travels as void*, so each branch must first cast to the exact base the caller will
// use. One pointer serves the four scale interfaces, which relies on the newest extending the
// older ones.
void* CScaleInteractor::OwnInterface(REFIID riid) {
    if (riid == IID_IScaleInteractor || riid == IID_IScaleInteractor2 ||
        riid == IID_IScaleInteractor3 || riid == IID_IScaleInteractor4) {
        return static_cast<IScaleInteractor4*>(this);
    }
    if (riid == IID_ISpecifyPropertyPages) {
        return static_cast<ISpecifyPropertyPages*>(this);
    }
    return nullptr;
}

// The array is allocated with CoTaskMemAlloc and belongs to the caller. When the allocation fails,
// the count and the pointer are cleared so that the caller has nothing to walk or free.
HRESULT CScaleInteractor::GetPages(CAUUID* pPages) {
    if (pPages == nullptr) {
        return E_POINTER;
    }
    auto* elements = static_cast<GUID*>(CoTaskMemAlloc(2 * sizeof(GUID)));
    if (elements == nullptr) {
        pPages->cElems = 0;
        pPages->pElems = nullptr;
        return E_OUTOFMEMORY;
    }
    elements[0] = CLSID_InteractorScalePropertyPage;
    elements[1] = CLSID_InteractorScalePropertyPage2;
    pPages->cElems = 2;
    pPages->pElems = elements;
    return S_OK;
}

HRESULT CScaleInteractor::put_MapView(IMapView* newVal) {
    // The settings read on attachment would each ask for a repaint; the view paints the new
    // attachment anyway.
    m_attaching = true;
    const HRESULT result = AttachView(newVal);
    m_attaching = false;
    return result;
}

// Unforced requests are dropped while the interactor is inactive; the switches for showing the bar
// and the rose force theirs. It calls into the view, so callers release m_lock first.
void CScaleInteractor::RequestRepaint(bool forced) {
    if (m_attaching) {
        return;
    }
    const ComPtr<IMapView> view = View();
    if (view == nullptr || (!forced && !IsActive())) {
        return;
    }
    view->Refresh(0);
}

// The angle is asked for only in the mode that depends on it, and after the lock is released. A
// view that cannot give it counts as showing no rose.
bool CScaleInteractor::CompassShownNow() const {
    ECompassVisible mode = cvROTATION;
    {
        const Lock guard(m_lock);
        mode = m_compassVisible;
    }
    double angle = 0.0;
    if (mode == cvROTATION) {
        const ComPtr<INavigate> navigation = NavigationOf(View().Get());
        if (navigation == nullptr || FAILED(navigation->get_RotationAngle(&angle))) {
            return false;
        }
    }
    return CompassShown(mode, angle);
}

// Setters: the value after its clamp is compared with the stored one first.

template <typename Out, typename Field>
HRESULT CScaleInteractor::ReadSetting(Out* out, const Field& field) const {
    if (out == nullptr) {
        return E_POINTER;
    }
    const Lock guard(m_lock);
    *out = static_cast<Out>(field);
    return S_OK;
}

// The field must be a member guarded by m_lock. An unchanged value answers S_FALSE and asks for no
// repaint, which keeps repeated puts cheap. The conditional modes skip the repaint when the figure
// that the setting belongs to is not shown.
template <typename Field>
HRESULT CScaleInteractor::StoreSetting(Field& field, Field value, RepaintWhen when) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        bool repaint = true;
        {
            const Lock guard(m_lock);
            if (field == value) {
                return S_FALSE;
            }
            field = value;
            // Read here because the flag needs the lock, while the compass question asks the view
            // and has to wait until the lock is gone.
            if (when == RepaintWhen::ScaleVisible) {
                repaint = m_scaleVisible != 0;
            }
        }
        if (when == RepaintWhen::CompassShown) {
            repaint = CompassShownNow();
        }
        if (repaint) {
            RequestRepaint(when == RepaintWhen::AlwaysForced);
        }
        return S_OK;
    });
}

HRESULT CScaleInteractor::get_ScaleVisible(char* pVal) {
    return ReadSetting(pVal, m_scaleVisible);
}

HRESULT CScaleInteractor::put_ScaleVisible(char newVal) {
    return StoreSetting(m_scaleVisible, newVal, RepaintWhen::AlwaysForced);
}

HRESULT CScaleInteractor::get_ScalePosition(EPosition* pVal) {
    return ReadSetting(pVal, m_scalePosition);
}

// A refusal answers S_FALSE just like an unchanged value, and the stored corner stays. The same
// holds for a bottom right corner read from the settings.
HRESULT CScaleInteractor::put_ScalePosition(EPosition newVal) {
    // The copyright stripe's corner is not offered to the scale bar.
    if (newVal == posBOTTOMRIGHT) {
        return S_FALSE;
    }
    return StoreSetting(m_scalePosition, newVal, RepaintWhen::ScaleVisible);
}

HRESULT CScaleInteractor::get_ScaleBackgroundColor(ULONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CScaleInteractor::put_ScaleBackgroundColor(ULONG /*newVal*/) {
    return E_NOTIMPL;
}

HRESULT CScaleInteractor::get_ScaleDistance(LONG* pVal) {
    return ReadSetting(pVal, m_scaleDistance);
}

// The clamp comes before the comparison: with 0 stored, -5 is answered with S_FALSE. Large values
// are kept as given, since Paint limits its own copy.
HRESULT CScaleInteractor::put_ScaleDistance(LONG newVal) {
    return StoreSetting(m_scaleDistance, std::max<LONG>(newVal, 0), RepaintWhen::ScaleVisible);
}

HRESULT CScaleInteractor::get_CompassPosition(EPosition* pVal) {
    return ReadSetting(pVal, m_compassPosition);
}

HRESULT CScaleInteractor::put_CompassPosition(EPosition newVal) {
    return StoreSetting(m_compassPosition, newVal, RepaintWhen::CompassShown);
}

HRESULT CScaleInteractor::get_CompassSize(LONG* pVal) {
    return ReadSetting(pVal, m_compassSize);
}

HRESULT CScaleInteractor::put_CompassSize(LONG newVal) {
    return StoreSetting(m_compassSize, std::clamp<LONG>(newVal, 0, kMaxCompassSize),
                        RepaintWhen::CompassShown);
}

HRESULT CScaleInteractor::get_CompassVisible(ECompassVisible* pVal) {
    return ReadSetting(pVal, m_compassVisible);
}

HRESULT CScaleInteractor::put_CompassVisible(ECompassVisible newVal) {
    return StoreSetting(m_compassVisible, newVal, RepaintWhen::AlwaysForced);
}

HRESULT CScaleInteractor::get_CompassDistance(LONG* pVal) {
    return ReadSetting(pVal, m_compassDistance);
}

HRESULT CScaleInteractor::put_CompassDistance(LONG newVal) {
    return StoreSetting(m_compassDistance, std::max<LONG>(newVal, 0), RepaintWhen::CompassShown);
}

HRESULT CScaleInteractor::put_UseMiles(BOOL newVal) {
    return StoreSetting(m_useMiles, LowWord(newVal), RepaintWhen::Always);
}

HRESULT CScaleInteractor::get_UseMiles(BOOL* pVal) {
    return ReadSetting(pVal, m_useMiles);
}

HRESULT CScaleInteractor::put_CopyRightStripeColor(ULONG newVal) {
    return StoreSetting(m_stripeColor, newVal, RepaintWhen::Always);
}

HRESULT CScaleInteractor::get_CopyRightStripeColor(ULONG* pVal) {
    return ReadSetting(pVal, m_stripeColor);
}

HRESULT CScaleInteractor::put_SoftwareSupplier(BSTR password, BSTR text) {
    return PutSupplier(password, text, false);
}

HRESULT CScaleInteractor::put_DataSupplier(BSTR password, BSTR text) {
    return PutSupplier(password, text, true);
}

// The software text accepts either code, the data text only the first. A code that does not match
// and a text that is already stored both answer S_FALSE.
HRESULT CScaleInteractor::PutSupplier(BSTR password, BSTR text, bool data) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // An unconfigured code unlocks nothing.
        const std::u16string_view given = TextOf(password);
        const ExtBSTR both = AccessCode(kSupplierAccessCodeValue);
        const ExtBSTR softwareOnly = AccessCode(kSoftwareAccessCodeValue);
        const bool unlocked = !given.empty() && (SameText(given, TextOf(both)) ||
                                                 (!data && SameText(given, TextOf(softwareOnly))));
        if (!unlocked) {
            return S_FALSE;
        }
        if (!SetSupplier(ExtBSTR(std::u16string(TextOf(text)).c_str()), data)) {
            return S_FALSE;
        }
        RequestRepaint(false);
        return S_OK;
    });
}

bool CScaleInteractor::SetSupplier(const ExtBSTR& text, bool data) {
    const Lock guard(m_lock);
    ExtBSTR& stored = data ? m_dataSupplier : m_softwareSupplier;
    if (SameText(TextOf(stored), TextOf(text))) {
        return false;
    }
    stored = text;
    m_copyrightText = BuildCopyrightText(m_softwareSupplier, m_dataSupplier);
    return true;
}

HRESULT CScaleInteractor::get_SoftwareSupplier(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const Lock guard(m_lock);
    *pVal = CopyOut(m_softwareSupplier);
    return S_OK;
}

HRESULT CScaleInteractor::get_DataSupplier(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const Lock guard(m_lock);
    *pVal = CopyOut(m_dataSupplier);
    return S_OK;
}

// The stripe's rectangle from the last paint, not the extent of the text in it.
HRESULT CScaleInteractor::get_CopyrightRect(RECT* pVal) {
    return ReadSetting(pVal, m_copyrightRect);
}

HRESULT CScaleInteractor::put_CopyRightAlwaysVisible(BOOL newVal) {
    return StoreSetting(m_copyrightAlwaysVisible, LowWord(newVal), RepaintWhen::Always);
}

HRESULT CScaleInteractor::get_CopyRightAlwaysVisible(BOOL* pVal) {
    return ReadSetting(pVal, m_copyrightAlwaysVisible);
}

ExtBSTR CScaleInteractor::CopyrightText() const {
    const Lock guard(m_lock);
    return m_copyrightText;
}

// The casts to a byte keep a flag non-zero: miles stored as -1 is written as 255 and still counts
// as true when painted. The supplier texts are not written.
void CScaleInteractor::SaveProperties() {
    const Lock guard(m_lock);
    WriteByte(kScaleVisible, static_cast<uint8_t>(m_scaleVisible));
    WriteLong(kScalePosition, m_scalePosition);
    WriteLong(kScaleDistance, m_scaleDistance);
    WriteLong(kCompassPosition, m_compassPosition);
    WriteLong(kCompassSize, m_compassSize);
    WriteLong(kCompassVisible, m_compassVisible);
    WriteLong(kCompassDistance, m_compassDistance);
    WriteByte(kUseMiles, static_cast<uint8_t>(m_useMiles));
    WriteULong(kStripeColor, m_stripeColor);
    WriteBool(kAlwaysVisible, m_copyrightAlwaysVisible != 0);
}

void CScaleInteractor::LoadProperties() {
    // Going through the setters gives stored values the same limits as a host's: a compass size of
    // 5000 becomes 2000.
    put_ScaleVisible(ReadBool(kScaleVisible, true) ? 1 : 0);
    put_ScalePosition(static_cast<EPosition>(ReadInt(kScalePosition, posBOTTOMLEFT)));
    put_ScaleDistance(ReadInt(kScaleDistance, 5));
    put_CompassPosition(static_cast<EPosition>(ReadInt(kCompassPosition, posTOPLEFT)));
    put_CompassSize(ReadInt(kCompassSize, 80));
    put_CompassVisible(static_cast<ECompassVisible>(ReadInt(kCompassVisible, cvROTATION)));
    put_CompassDistance(ReadInt(kCompassDistance, 0));
    put_UseMiles(ReadByte(kUseMiles, 0));
    put_CopyRightStripeColor(static_cast<ULONG>(ReadLong(kStripeColor, 0xFFFFFF)));
    put_CopyRightAlwaysVisible(ReadBool(kAlwaysVisible, false) ? TRUE : FALSE);
    // The settings file is the product's own configuration: its data supplier needs no code.
    ExtBSTR stored = ScrambleSupplierText(CopyrightSupplier(true));
    // The variable enters as the current supplier in scrambled form, so if it comes back
    // untouched, the second scrambling restores that text and SetSupplier reports no change.
    ReadString(kStoredDataSupplier, stored);
    if (SetSupplier(ScrambleSupplierText(stored), true)) {
        RequestRepaint(false);
    }
    // Taken only now because the setters above lock for themselves.
    const Lock guard(m_lock);
    m_north.LoadFromStore(*this, ExtBSTR(u"North"), ExtBSTR(u"N"));
    m_south.LoadFromStore(*this, ExtBSTR(u"South"), ExtBSTR(u"S"));
    m_east.LoadFromStore(*this, ExtBSTR(u"East"), ExtBSTR(u"E"));
    m_west.LoadFromStore(*this, ExtBSTR(u"West"), ExtBSTR(u"W"));
    // Each key is also its own default text, so without a stored entry the unit reads "km" or
    // "miles".
    for (size_t i = 0; i < std::size(kUnitKeys); ++i) {
        m_units[i].LoadFromStore(*this, ExtBSTR(kUnitKeys[i]), ExtBSTR(kUnitKeys[i]));
    }
}

ExtBSTR CScaleInteractor::CopyrightSupplier(bool data) const {
    const Lock guard(m_lock);
    return data ? m_dataSupplier : m_softwareSupplier;
}

HRESULT CScaleInteractor::WindowProc(LONG wnd, LONG uMsg, LONG /*wParam*/, LONG /*lParam*/) {
    return AnswerGuarded(S_OK, [&]() -> HRESULT {
        if (uMsg < static_cast<LONG>(WM_LBUTTONDOWN) ||
            uMsg > static_cast<LONG>(WM_LBUTTONDBLCLK)) {
            return S_OK;
        }
        const POINT point = CursorInClient(WindowFromValue(wnd));
        const Lock guard(m_lock);
        // Without the test for zero, a click at (0,0) would hit the empty rectangle, as PointIn
        // includes the edges.
        return !IsZero(m_copyrightRect) && PointIn(m_copyrightRect, point) ? S_FALSE : S_OK;
    });
}

HRESULT CScaleInteractor::Paint(LONG /*wnd*/, LONG dc, LONG dcInfo, EPaintMode paintMode) {
    if ((paintMode & pmPOSTBITMAP) == 0) {
        return S_OK;
    }
    return AnswerGuarded(S_OK, [&]() -> HRESULT {
        Frame frame;
        frame.view = View();
        frame.navigation = NavigationOf(frame.view.Get());
        // A view without navigation or rectangles gives nothing to place the figures by, so the
        // paint ends without drawing.
        if (frame.navigation == nullptr || FAILED(frame.navigation->get_PixelRect(&frame.pixels)) ||
            FAILED(frame.navigation->get_TrueLogicalRect(&frame.section))) {
            return S_OK;
        }
        frame.language = ViewGuiLanguage(frame.view.Get());
        {
            const Lock guard(m_lock);
            frame.scaleVisible = m_scaleVisible != 0;
            frame.scalePosition = m_scalePosition;
            frame.scaleDistance = std::min(m_scaleDistance, kFarOutside);
            frame.miles = m_useMiles != 0;
            frame.stripeColor = m_stripeColor;
            frame.alwaysVisible = m_copyrightAlwaysVisible != 0;
            frame.copyright = m_copyrightText;
            for (size_t i = 0; i < std::size(kUnitKeys); ++i) {
                frame.unitNames[i] = m_units[i].GetText(frame.language);
            }
        }
        HDC target = DcFromValue(dc);
        GdiCanvas canvas;
        canvas.Attach(target, DcFromValue(dcInfo), frame.pixels, 1.0);
        frame.canvas = &canvas;
        frame.s = canvas.TextScale();
        frame.stripe = KeepsStripe(frame.view.Get());

        DrawStripe(frame, target);
        {
            // Published even when empty, so that a stripe that has gone stops swallowing clicks.
            const Lock guard(m_lock);
            m_copyrightRect = frame.stripeRect;
        }
        // Runs before the font is selected, because it only builds the label; the label's extent
        // is measured afterwards with the font in place.
        MeasureBar(frame);
        HFONT font = canvas.CreateFont(-9, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                       FF_SWISS | VARIABLE_PITCH, u"Arial", 1.0);
        HGDIOBJ previousFont = SelectObject(target, font);
        SetBkMode(target, TRANSPARENT);
        SetTextAlign(target, TA_LEFT);
        if (frame.barDrawn) {
            GdiCanvas::GetTextExtent(target, TextOf(frame.label), frame.labelExtent);
        }
        // Needs the bar's and the label's extents and must come before DrawBar, which moves
        // frame.bar.
        PlaceCopyright(frame, target);
        if (frame.barDrawn && !(frame.displaced && frame.alwaysVisible)) {
            DrawBar(frame, target);
        }
        DrawCopyright(frame, target);
        DrawCompass(frame, target);
        // The font has to leave the device context before it is deleted, since GDI does not delete
        // a selected object.
        SelectObject(target, previousFont);
        DeleteObject(font);
        return S_OK;
    });
}

// The stripe lies directly below the map's pixel rectangle, not inside it, and spans its full
// width.
void CScaleInteractor::DrawStripe(Frame& frame, HDC dc) const {
    if (!frame.stripe) {
        frame.stripeRect = RECT{0, 0, 0, 0};
        return;
    }
    const RECT& p = frame.pixels;
    const LONG height = Round(kCopyrightStripeHeight * frame.s);
    const int previousRop = SetROP2(dc, R2_COPYPEN);
    HBRUSH brush = frame.canvas->CreateBrush(frame.stripeColor);
    HGDIOBJ previousPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ previousBrush = SelectObject(dc, brush);
    // With a null pen Rectangle leaves out one more pixel at the right and the bottom, hence the 1
    // added to both. The rectangle kept below is the plain one.
    Rectangle(dc, p.left, p.bottom, p.right + 1, p.bottom + height + 1);
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
    DeleteObject(brush);
    SetROP2(dc, previousRop);
    frame.stripeRect = RECT{p.left, p.bottom, p.right, p.bottom + height};
}

void CScaleInteractor::MeasureBar(Frame& frame) const {
    const RECT& p = frame.pixels;
    const RECT& r = frame.section;
    const double s = frame.s;
    // The rectangles' extents are taken in 64 bits: a section (or a window) may span more than
    // 32 bits can count.
    const int64_t width = int64_t{p.right} - p.left;
    const int64_t height = int64_t{p.bottom} - p.top;
    ComPtr<ITransform> transform;
    ComPtr<ITransform2> distances;
    double middle = 0.0;
    double distortion = 1.0;
    if (SUCCEEDED(frame.view->get_Transform(transform.ReleaseAndGetAddressOf())) &&
        transform != nullptr &&
        SUCCEEDED(transform->QueryInterface(IID_ITransform2, distances.PutVoid()))) {
        // Halving before adding keeps the middle line within 32 bits even for coordinates near the
        // limits.
        const LONG m = r.bottom / 2 + r.top / 2;
        double top = 0.0;
        double bottom = 0.0;
        // The bar's length follows the middle line of the section; the top and bottom lines serve
        // only to tell how much the scale varies across the picture.
        distances->Distance(POINT{r.left, m}, POINT{r.right, m}, &middle);
        distances->Distance(POINT{r.left, r.top}, POINT{r.right, r.top}, &top);
        distances->Distance(POINT{r.left, r.bottom}, POINT{r.right, r.bottom}, &bottom);
        distortion = maps::ScaleDistortion(top, middle, bottom);
    } else {
        middle = static_cast<double>(int64_t{r.right} - r.left);
    }
    // The distance covered by one pixel, times the text scale: 5000 units across 1000 pixels at
    // scale 1 give 5. A window without width gives 0, which hides the bar.
    const double x = width != 0 ? middle / static_cast<double>(width) * s : 0.0;
    frame.distortion = distortion;
    // A bar needs a positive scale, a tolerable distortion and a window large enough in both
    // directions. Where the view offers no ITransform2 the distortion stays at 1.0, so no bar is
    // drawn.
    frame.barDrawn = frame.scaleVisible && x > 0.0 && distortion < 1.0 &&
                     kOverlayMinimumSide * s < std::min(width, height);
    if (!frame.barDrawn) {
        return;
    }
    const maps::ScaleStep step =
        maps::ChooseScaleStep(x, width >= maps::kScaleBarWideWindow, frame.miles);
    ExtBSTR unitText;
    for (size_t i = 0; i < std::size(kUnitKeys); ++i) {
        // The step names its unit by the same keys the settings use, and the match picks the name
        // in the view's language. A unit not in the table leaves the name empty.
        if (step.unit == kUnitKeys[i]) {
            unitText = frame.unitNames[i];
        }
    }
    frame.segment = maps::ScaleSegmentPixels(step, x);
    frame.label = ExtBSTR(maps::ScaleLabel(step, std::u16string(TextOf(unitText))).c_str());

    RECT b = p;
    const LONG f = Round(frame.scaleDistance * s);
    switch (frame.scalePosition) {
    case posTOPLEFT:
        // At scale 1 with distance 5 in a window starting at 0, the top is 5 and the bottom
        // Round(12.5) = 13.
        b = Moved(b, f, f);
        b.bottom = Round(b.top + 7.5 * s);
        break;
    case posTOPRIGHT:
        // The left edge is still the window's here; DrawBar works it out from the right edge, once
        // the label's width is known.
        b.top = p.top + f;
        b.bottom = Round(b.top + 7.5 * s);
        break;
    case posBOTTOMLEFT:
        // With a stripe the bar sits inside it, below the map, and the configured distance is not
        // used.
        if (frame.stripe) {
            b.left = p.left + Round(3 * s);
            b.top = p.bottom + Round(3 * s);
            b.bottom = Round(b.top + 6 * s);
        } else {
            b.left = p.left + f;
            b.bottom = p.bottom - f;
            b.top = b.bottom - Round(6 * s);
        }
        break;
    default:
        break;
    }
    frame.bar = b;
    frame.barStart = b.left;
    // Four segments are drawn, and the label begins within the fifth. A left edge of 5 and
    // segments of 20 give Trunc(5 + 100 + 1) = 106, a length of 101.
    frame.barEnd = Trunc(b.left + 5 * frame.segment + 1);
    frame.barLength = frame.barEnd - frame.barStart;
}

// By default the text ends at the window's right edge, on the bottom line or in the stripe. It
// measures with the font selected in dc, so Paint must have selected it.
void CScaleInteractor::PlaceCopyright(Frame& frame, HDC dc) const {
    const std::u16string_view text = TextOf(frame.copyright);
    if (!text.empty()) {
        GdiCanvas::GetTextExtent(dc, text, frame.copyrightExtent);
    }
    const RECT& p = frame.pixels;
    const double s = frame.s;
    const LONG cx = frame.copyrightExtent.cx;
    const LONG cy = frame.copyrightExtent.cy;
    frame.copyrightBox = p;
    if (frame.stripe) {
        frame.copyrightBox.bottom = Round(kCopyrightStripeHeight * s + p.bottom);
    }
    frame.copyrightBox.top = frame.copyrightBox.bottom - cy;
    frame.copyrightX = p.right - cx;
    frame.displaced = false;
    if (text.empty() || frame.scalePosition != posBOTTOMLEFT || !frame.barDrawn) {
        return;
    }
    LONG need = frame.barLength + frame.labelExtent.cx + cx;
    if (!frame.canvas->IsPrinter()) {
        need += frame.barStart;
    }
    if (frame.bar.right - frame.bar.left > need) {
        return;
    }
    frame.displaced = true;
    if (!frame.alwaysVisible) {
        // Puts the text behind the label: 30 + 106 - 2 = 134 with those numbers. Otherwise the
        // text keeps the right edge and Paint drops the bar.
        frame.copyrightX = Round(frame.labelExtent.cx * s + frame.barEnd - 2);
    }
}

// Changes frame.bar while drawing, so nothing that measures with it may follow.
void CScaleInteractor::DrawBar(Frame& frame, HDC dc) {
    const double s = frame.s;
    RECT& b = frame.bar;
    const int previousRop = SetROP2(dc, R2_COPYPEN);
    const double l = frame.segment * s;
    const int outline = maps::ScaleOutlineGrey(frame.distortion);
    const int grey = maps::ScaleSegmentGrey(frame.distortion);
    HPEN pen = frame.canvas->CreatePen(PS_SOLID, 0, RGB(outline, outline, outline));
    HGDIOBJ previousPen = SelectObject(dc, pen);
    if (frame.scalePosition == posTOPRIGHT) {
        // The width up to the label is 4.15 segments. With segments of 20, a label of 30, distance
        // 5 and a right edge of 800, the bar starts at 800 - 83 - 30 - 5 = 682.
        const LONG w = Round(b.left + 4.15 * l) - b.left;
        b.left = Round(b.right - w - frame.labelExtent.cx * s - frame.scaleDistance * s);
    }
    for (int i = 0; i < 4; ++i) {
        const bool greySegment = i % 2 == 0;
        HBRUSH brush = greySegment ? frame.canvas->CreateBrush(RGB(grey, grey, grey))
                                   : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        HGDIOBJ previousBrush = SelectObject(dc, brush);
        // Neighbouring boxes overlap by one pixel so that they share an outline: from 5 with
        // segments of 20 the first spans 5 to 26 and the next starts at 25, the last column of the
        // first.
        Rectangle(dc, Trunc(b.left + i * l), b.top, Trunc(b.left + (i + 1) * l + 1), b.bottom);
        SelectObject(dc, previousBrush);
        // The white brush is a stock object, so only the created grey one is deleted.
        if (greySegment) {
            DeleteObject(brush);
        }
    }
    // The segments are finished, so this shift moves just the label.
    b.left += Round(s);
    frame.canvas->TextOutHalo(dc, RGB(0, 0, 0), Trunc(b.left + 4.15 * l), Round(b.top - 2 * s),
                              TextOf(frame.label), true);
    SelectObject(dc, previousPen);
    DeleteObject(pen);
    SetROP2(dc, previousRop);
}

// Uses the position worked out by PlaceCopyright and draws over the stripe, which was filled
// earlier.
void CScaleInteractor::DrawCopyright(const Frame& frame, HDC dc) {
    const std::u16string_view text = TextOf(frame.copyright);
    if (text.empty()) {
        return;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT);
    frame.canvas->TextOutHalo(dc, RGB(0, 0, 0), frame.copyrightX, frame.copyrightBox.top, text,
                              true);
}

// Reads the compass settings under its own lock instead of taking them from the frame. It selects
// its own font and restores the one it found.
void CScaleInteractor::DrawCompass(const Frame& frame, HDC dc) const {
    const RECT& p = frame.pixels;
    const double s = frame.s;
    ECompassVisible mode = cvROTATION;
    LONG size = 0;
    LONG distance = 0;
    EPosition position = posTOPLEFT;
    ExtBSTR letters[4];
    {
        const Lock guard(m_lock);
        mode = m_compassVisible;
        size = m_compassSize;
        distance = m_compassDistance;
        position = m_compassPosition;
        letters[0] = m_north.GetText(frame.language);
        letters[1] = m_east.GetText(frame.language);
        letters[2] = m_south.GetText(frame.language);
        letters[3] = m_west.GetText(frame.language);
    }
    double angle = 0.0;
    // The angle is asked for in each mode, because it turns the rose even when the rose is always
    // shown.
    if (FAILED(frame.navigation->get_RotationAngle(&angle)) || !CompassShown(mode, angle) ||
        !(kOverlayMinimumSide * s < p.bottom - p.top) ||
        !(kOverlayMinimumSide * s < p.right - p.left)) {
        return;
    }
    const RECT box = CompassBox(p, size, distance, position, s);

    // Combining the grey with the map by AND darkens it, so the map stays visible through the
    // disc.
    const int previousRop = SetROP2(dc, R2_MASKPEN);
    HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    HGDIOBJ previousPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);

    const auto polygon = [&](const GridPoint* points, int count) {
        // Eight points are enough for the star, the largest figure here; a longer one needs a
        // larger array.
        POINT device[8];
        for (int i = 0; i < count; ++i) {
            device[i] = CompassPoint(box, angle, points[i].x, points[i].y);
        }
        Polygon(dc, device, count);
    };
    previousPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // Back to plain drawing, so that the needles cover the map. The star goes first because the
    // halves lie on top of it.
    SetROP2(dc, R2_COPYPEN);
    previousBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    polygon(kStar, 8);
    for (const auto& half : kWhiteHalves) {
        polygon(half, 3);
    }
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    for (const auto& half : kBlackHalves) {
        polygon(half, 3);
    }
    SelectObject(dc, previousBrush);

    const double u = (box.right - box.left + 1) / static_cast<double>(kGrid);
    // The letters grow with the rose: a box 80 wide gives a unit of 81 / 84 and a height of
    // Trunc(-10.6) = -10, where the minus sign asks for the character height.
    HFONT font =
        CreateFontW(Trunc(-11 * u), 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | VARIABLE_PITCH, u"Arial");
    HGDIOBJ previousFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_CENTER);
    // Quarter turns in the order of the letters: north, east, south, west, clockwise.
    constexpr double kTurns[4] = {0.0, 1.5707963267948966, 3.141592653589793, 4.71238898038469};
    for (int i = 0; i < 4; ++i) {
        const std::u16string_view letter = TextOf(letters[i]);
        if (letter.empty()) {
            continue;
        }
        // The letter's place is the north one, beyond the needle's tip at 11, turned by the map's
        // angle plus its quarter. Only the place turns; the letter itself stays upright.
        const POINT centre = CompassPoint(box, angle + kTurns[i], kGridCentre, 5.0, 5.0);
        // The west letter gets a slightly wider box than the other three.
        const LONG dx = Round((i == 3 ? 12 : 10) * u);
        const LONG dy = Round(9 * u);
        RECT rect{centre.x - dx, centre.y - dy, centre.x + dx, centre.y + dy};
        DrawTextW(dc, letter.data(), static_cast<int>(letter.size()), &rect,
                  DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    SelectObject(dc, previousFont);
    DeleteObject(font);
    SelectObject(dc, previousPen);
    SetROP2(dc, previousRop);
}

} // namespace interactors
