/*
 * Turns a client point into one of nine zones and lets that zone decide the answer to mouse
 * messages, the cursor and the scroll step. Each zone is worked out afresh from the view's pixel
 * rectangle, the band width and probing scroll calls, so no zone is stored between messages.
 * Painting uses the same band arithmetic and the same probes, which keeps the drawn bands in step
 * with the ones that react. The settings and the fill brush are shared between threads under one
 * non-recursive mutex. It is held for short copies, for swaps and while a brush is built, and must
 * be released before a method that locks it again is called.
 */
#include "kernel/map/interactors/ScrollInteractor.h"

#include "common/component/ComponentHelpers.h"
#include "interfaces/map/ScaleInteractorInterfaces.h"
#include "kernel/map/interactors/AnswerGuard.h"
#include "platform/com/QuietGuard.h"
#include "platform/gdi/OleColor.h"

#include <algorithm>
#include <climits>
#include <string>

namespace interactors {

namespace {

// SaveProperties and LoadProperties share these names, so changing one leaves settings already
// saved under the old name unread.
constexpr const char16_t* kBorderExtension = u"BorderExtension";
constexpr const char16_t* kBorderPattern = u"BorderPattern";
constexpr const char16_t* kBorderBitmapName = u"BorderBitmapName";
constexpr const char16_t* kBorderColor = u"BorderColor";

// The set-cursor message a captured mouse move stands for: HTCLIENT, WM_MOUSEMOVE.
constexpr LPARAM kCapturedMove = 0x02000001;

// The last number must equal the dots listed, because MakePatternBrush reads just that many
// entries. Of the 64 pixels in a cell, medium blackens 8 (one in eight), light 2 and heavy 16 (one
// in four).
const DotPattern kMedium{206, {{0, 1}, {4, 1}, {2, 3}, {6, 3}, {0, 5}, {4, 5}, {2, 7}, {6, 7}}, 8};
const DotPattern kLight{219, {{0, 1}, {4, 5}}, 2};
const DotPattern kHeavy{220,
                        {{0, 0},
                         {4, 0},
                         {2, 1},
                         {6, 1},
                         {0, 2},
                         {4, 2},
                         {2, 3},
                         {6, 3},
                         {0, 4},
                         {4, 4},
                         {2, 5},
                         {6, 5},
                         {0, 6},
                         {4, 6},
                         {2, 7},
                         {6, 7}},
                        16};

// Positive dx goes right and positive dy goes up, the opposite of client coordinates, where y
// grows downwards.
struct Direction {
    LONG dx; // in units of the scroll factor
    LONG dy;
};
constexpr Direction kLeft{-1, 0};
constexpr Direction kUp{0, 1};
constexpr Direction kRight{1, 0};
constexpr Direction kDown{0, -1};

// What a zone scrolls and which cursor it shows (index: zone 1 to 9).
constexpr Direction kZoneScroll[10] = {{0, 0}, {-1, 1}, {0, 1},   {1, 1},  {-1, 0},
                                       {0, 0}, {1, 0},  {-1, -1}, {0, -1}, {1, -1}};
// Entries 0 and 5 are fillers that let the zone number serve as the index; ZoneActions looks up a
// cursor only for a zone other than 5.
constexpr ECursorType kZoneCursor[10] = {
    ctZoomingMode, ctScrollLeftUp, ctScrollUp,       ctScrollRightUp, ctScrollLeft,
    ctZoomingMode, ctScrollRight,  ctScrollLeftDown, ctScrollDown,    ctScrollRightDown};

HDC DcFromValue(LONG value) {
    return HandleFromLong<HDC>(value);
}

// Right and bottom edges count as inside, unlike PtInRect: a rectangle from 0 to 100 contains x =
// 100. A rectangle with left greater than right contains no point.
bool PointIn(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top &&
           point.y <= rect.bottom;
}

// Null stands for both a missing view and a view without INavigate, so callers need just one test.
ComPtr<INavigate> NavigationOf(IMapView* view) {
    ComPtr<INavigate> navigation;
    if (view == nullptr || FAILED(view->QueryInterface(IID_INavigate, navigation.PutVoid()))) {
        return nullptr;
    }
    return navigation;
}

// Without a view the factor is 0, which makes the steps computed from it zero as well.
LONG ScrollFactorOf(IMapView* view) {
    LONG factor = 0;
    if (view != nullptr) {
        view->get_ScrollFactor(&factor);
    }
    return factor;
}

// Band width and height after clamping, with the rectangle left between the bands.
struct Bands {
    LONG w;
    LONG h;
    RECT inner;
};

// Clamping to half the size keeps opposite bands from crossing. With pixels 0 to 20 wide and an
// extension of 15, w is 10 and inner runs from 10 to 10; at 200 wide, w is 15 and inner runs from
// 15 to 185. The extension must not be negative, which put_BorderExtension ensures.
Bands BandsOf(const RECT& pixels, LONG extension) {
    const LONG w = std::min<LONG>((pixels.right - pixels.left) / 2, extension);
    const LONG h = std::min<LONG>((pixels.bottom - pixels.top) / 2, extension);
    return Bands{w, h, RECT{pixels.left + w, pixels.top + h, pixels.right - w, pixels.bottom - h}};
}

// The copyright stripe of the view's first scale interactor; an empty rectangle without one.
RECT CopyrightStripe(IMapView* view) {
    // The inverted start values serve both tests in Zone: PointIn finds no point inside, and a top
    // of INT_MAX puts the points below inner.bottom above the stripe, so the bottom band works as
    // if there were no stripe.
    RECT stripe{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    UnknownEnumerator interactors;
    interactors.ForMapInteractors(view);
    ComPtr<IUnknown> item;
    while (interactors.Next(item)) {
        ComPtr<IScaleInteractor3> scale;
        if (SUCCEEDED(item->QueryInterface(IID_IScaleInteractor3, scale.PutVoid()))) {
            scale->get_CopyrightRect(&stripe);
            break;
        }
    }
    return stripe;
}

// The view must not be null; Zone has already obtained INavigate from it by the time it asks. A
// view without IMapView5 counts as having no stripe.
bool KeepsStripe(IMapView* view) {
    ComPtr<IMapView5> view5;
    char stripe = 0;
    return SUCCEEDED(view->QueryInterface(IID_IMapView5, view5.PutVoid())) &&
           SUCCEEDED(view5->get_StripeTransparent(&stripe)) && stripe != 0;
}

// Returns a brush the caller must delete, or null when GDI can't make the bitmap or the brush.
HBRUSH MakePatternBrush(const DotPattern& pattern) {
    // 1 is white, 0 black; device bitmap rows are padded to 16 bits.
    uint8_t bits[16];
    std::fill(std::begin(bits), std::end(bits), uint8_t{0xFF});
    for (int i = 0; i < pattern.count; ++i) {
        const POINT dot = pattern.dots[i];
        // Each row takes two bytes and only the first carries pixels, with the leftmost in the top
        // bit. Dot (2, 3) gives row 6 and the mask 0x80 >> 2 = 0x20, so bits[6] goes from 0xFF to
        // 0xDF.
        const size_t row = static_cast<size_t>(dot.y) * 2;
        bits[row] = static_cast<uint8_t>(bits[row] & ~(0x80U >> dot.x));
    }
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, bits);
    if (bitmap == nullptr) {
        return nullptr;
    }
    HBRUSH brush = CreatePatternBrush(bitmap);
    // The pattern brush keeps its own copy of the pixels, so the bitmap can go at once.
    DeleteObject(bitmap);
    return brush;
}

} // namespace

// The comparison is with upper-case names, so the caller must pass upper case; put_BorderBitmap
// converts before it stores.
const DotPattern& DotPatternNamed(const ExtBSTR& name) {
    if (name == u"HEAVY") {
        return kHeavy;
    }
    if (name == u"LIGHT") {
        return kLight;
    }
    return kMedium;
}

// Runs when the last reference goes. A brush must not be deleted while selected into a device
// context, so PaintBands selects the previous brush back before its reference ends.
CScrollInteractor::Brush::~Brush() {
    if (handle != nullptr) {
        DeleteObject(handle);
    }
}

CScrollInteractor::CScrollInteractor()
    : CMapInteractor(&CLSID_ScrollInteractor, u"ScrollInteractor", kPriority, "CScrollInteractor") {
}

CScrollInteractor::~CScrollInteractor() = default;

// The casts pick the right base subobject before the pointer becomes void*; without them the
// caller would get a wrong vtable. No reference is added here.
void* CScrollInteractor::OwnInterface(REFIID riid) {
    if (riid == IID_IScrollInteractor) {
        return static_cast<IScrollInteractor*>(this);
    }
    if (riid == IID_ISpecifyPropertyPages) {
        return static_cast<ISpecifyPropertyPages*>(this);
    }
    return nullptr;
}

HRESULT CScrollInteractor::GetPages(CAUUID* pPages) {
    return OnePropertyPage(pPages, CLSID_InteractorScrollPropertyPage);
}

bool CScrollInteractor::IsActive() const {
    const ComPtr<IMapView> view = View();
    char scrollable = 0;
    return view != nullptr && SUCCEEDED(view->get_State(msSCROLLABLE, &scrollable)) &&
           scrollable != 0;
}

HRESULT CScrollInteractor::put_MapView(IMapView* newVal) {
    m_attaching = true;
    const HRESULT result = AttachView(newVal);
    m_attaching = false;
    return result;
}

// Must be called without m_lock held, since it calls into the view, and a paint takes that lock.
void CScrollInteractor::RequestRepaint() {
    if (m_attaching || !IsActive()) {
        return;
    }
    const ComPtr<IMapView> view = View();
    if (view != nullptr) {
        view->Refresh(0);
    }
}

HRESULT CScrollInteractor::get_BorderExtension(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const std::lock_guard guard(m_lock);
    *pVal = m_extension;
    return S_OK;
}

HRESULT CScrollInteractor::put_BorderExtension(LONG newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // Clamped before the comparison, so a negative value counts as 0 and returns S_FALSE when
        // 0 is already stored.
        newVal = std::max<LONG>(newVal, 0);
        {
            const std::lock_guard guard(m_lock);
            if (newVal == m_extension) {
                return S_FALSE;
            }
            m_extension = newVal;
        }
        RequestRepaint();
        return S_OK;
    });
}

HRESULT CScrollInteractor::get_BorderPattern(EBorderPattern* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const std::lock_guard guard(m_lock);
    *pVal = m_pattern;
    return S_OK;
}

// Rebuilds the brush even when the pattern stays the same. The bitmap and colour setters rely on
// this: they store their value and then pass the current pattern back in. S_FALSE therefore means
// an unchanged pattern, not an untouched brush.
HRESULT CScrollInteractor::put_BorderPattern(EBorderPattern newVal) {
    return com::QuietGuarded(E_FAIL, [&] {
        bool changed = false;
        {
            const std::lock_guard guard(m_lock);
            changed = newVal != m_pattern;
        }
        if (changed) {
            RequestRepaint();
        }
        {
            const std::lock_guard guard(m_lock);
            m_pattern = newVal;
        }
        RebuildBrush();
        return changed ? S_OK : S_FALSE;
    });
}

void CScrollInteractor::RebuildBrush() {
    // Declared before the guard so that it is destroyed after it: if this was the last reference,
    // the old brush is deleted once the mutex is free.
    std::shared_ptr<Brush> old;
    const std::lock_guard guard(m_lock);
    HBRUSH handle = nullptr;
    switch (m_pattern) {
    case bpBITMAP:
        handle = MakePatternBrush(DotPatternNamed(m_bitmap));
        break;
    case bpHORIZONTAL:
    case bpVERTICAL:
    case bpBDIAGONAL:
    case bpFDIAGONAL:
    case bpCROSS:
    case bpDIAGCROSS: {
        static constexpr int kHatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_BDIAGONAL,
                                           HS_FDIAGONAL,  HS_CROSS,    HS_DIAGCROSS};
        COLORREF colour = 0;
        OleTranslateColor(m_color, nullptr, &colour);
        // The index needs the six hatch patterns to have consecutive values in the order of
        // kHatches; bpHORIZONTAL gives entry 0.
        handle = CreateHatchBrush(kHatches[m_pattern - bpHORIZONTAL], colour);
        break;
    }
    // A pattern without a case here leaves the brush null, and PaintBands then draws nothing.
    default:
        break;
    }
    // A paint that still holds the old brush keeps it until it is done.
    old = std::move(m_brush);
    m_brush = handle != nullptr ? std::make_shared<Brush>(handle) : nullptr;
}

// Copying the pointer under the lock raises the reference count before a setter can swap the
// member, so the caller's brush outlives the swap.
std::shared_ptr<CScrollInteractor::Brush> CScrollInteractor::CurrentBrush() const {
    const std::lock_guard guard(m_lock);
    return m_brush;
}

// The caller receives a new string and must free it with SysFreeString. The name comes back in
// upper case, however it was set.
HRESULT CScrollInteractor::get_BorderBitmap(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const std::lock_guard guard(m_lock);
    *pVal = m_bitmap.Get() != nullptr
                ? SysAllocStringLen(m_bitmap.Get(), static_cast<UINT>(m_bitmap.Length()))
                : nullptr;
    return S_OK;
}

// The name is stored in upper case, so "heavy" after "HEAVY" returns S_FALSE. An unknown name is
// kept as given, though the brush made for it is the medium one.
HRESULT CScrollInteractor::put_BorderBitmap(BSTR newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ExtBSTR upper(newVal != nullptr ? newVal : u"");
        upper.MakeUpper();
        EBorderPattern pattern = bpBITMAP;
        {
            const std::lock_guard guard(m_lock);
            const std::u16string stored(m_bitmap.Get() != nullptr ? m_bitmap.Get() : u"");
            if (stored == std::u16string(upper.Get() != nullptr ? upper.Get() : u"")) {
                return S_FALSE;
            }
            m_bitmap = upper;
            pattern = m_pattern;
        }
        // Called after the lock's scope has ended, because put_BorderPattern takes the same
        // non-recursive mutex. The call is there to rebuild the brush from the new name.
        put_BorderPattern(pattern);
        // With a hatch pattern the name has no visible effect yet, so it is stored without a
        // repaint.
        if (pattern == bpBITMAP) {
            RequestRepaint();
        }
        return S_OK;
    });
}

// Returns the resolved RGB value, not the stored one: a colour set as 0x80000005 reads back as the
// current window colour.
HRESULT CScrollInteractor::get_BorderColor(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const std::lock_guard guard(m_lock);
    COLORREF colour = 0;
    OleTranslateColor(m_color, nullptr, &colour);
    *pVal = colour;
    return S_OK;
}

HRESULT CScrollInteractor::put_BorderColor(ULONG newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        COLORREF translated = 0;
        // Translation serves only as a check here. The value is stored untranslated, so a system
        // colour is resolved anew whenever a brush is built or the property is read.
        if (FAILED(OleTranslateColor(newVal, nullptr, &translated))) {
            return E_INVALIDARG;
        }
        EBorderPattern pattern = bpBITMAP;
        {
            const std::lock_guard guard(m_lock);
            if (newVal == m_color) {
                return S_FALSE;
            }
            m_color = newVal;
            pattern = m_pattern;
        }
        put_BorderPattern(pattern);
        // The dot patterns are drawn in black whatever the colour, so only the other patterns need
        // a repaint.
        if (pattern != bpBITMAP) {
            RequestRepaint();
        }
        return S_OK;
    });
}

void CScrollInteractor::SaveProperties() {
    LONG extension = 0;
    EBorderPattern pattern = bpBITMAP;
    ExtBSTR bitmap;
    ULONG colour = 0;
    {
        // The four values are copied together under the lock and written after it is released, so
        // they form one consistent set and the writes don't hold up a paint.
        const std::lock_guard guard(m_lock);
        extension = m_extension;
        pattern = m_pattern;
        bitmap = m_bitmap;
        colour = m_color;
    }
    WriteLong(kBorderExtension, extension);
    WriteLong(kBorderPattern, pattern);
    WriteString(kBorderBitmapName, bitmap);
    WriteULong(kBorderColor, colour);
}

// Goes through the setters so that clamping, upper-casing and colour checks apply to stored values
// too. put_BorderPattern builds the brush even when every setting equals its default; without that
// call m_brush would stay null and no bands would show.
void CScrollInteractor::LoadProperties() {
    put_BorderExtension(ReadInt(kBorderExtension, 15));
    put_BorderPattern(static_cast<EBorderPattern>(ReadInt(kBorderPattern, bpBITMAP)));
    ExtBSTR bitmap(u"MEDIUM");
    ReadString(kBorderBitmapName, bitmap);
    put_BorderBitmap(bitmap.Get());
    put_BorderColor(static_cast<ULONG>(ReadLong(kBorderColor, 0)));
}

bool CScrollInteractor::CanScroll(INavigate* navigation, LONG dx, LONG dy) const {
    // Compared with S_OK rather than tested with SUCCEEDED, so S_FALSE also means that the section
    // can't move that way.
    return navigation->Scroll(dx, dy, 1, navCHECK) == S_OK;
}

// Starts in the middle, sets the column from x, then shifts the row by 3: a point left of and
// above the inner rectangle goes 5, 4, 1. Without a navigable view the answer is 5, so callers
// treat the point as outside the bands.
int CScrollInteractor::Zone(POINT point, bool shift) const {
    const ComPtr<IMapView> view = View();
    const ComPtr<INavigate> navigation = NavigationOf(view.Get());
    RECT pixels{};
    if (navigation == nullptr || FAILED(navigation->get_PixelRect(&pixels))) {
        return 5;
    }
    LONG f = ScrollFactorOf(view.Get());
    // The probes must use the step the scroll will use, so Shift doubles it here just as in
    // ZoneActions.
    if (shift) {
        f *= 2;
    }
    LONG extension = 0;
    {
        const std::lock_guard guard(m_lock);
        extension = m_extension;
    }
    const RECT inner = BandsOf(pixels, extension).inner;
    int zone = 5;
    if (point.x < inner.left) {
        zone = 4;
    } else if (point.x > inner.right) {
        zone = 6;
    }
    // With a stripe, the bottom band ends at the stripe's top. A point inside the stripe is 5 even
    // where a side band crosses it, while a point beside the stripe keeps its left, middle or
    // right column.
    if (KeepsStripe(view.Get())) {
        const RECT stripe = CopyrightStripe(view.Get());
        if (PointIn(stripe, point)) {
            zone = 5;
        } else if (inner.bottom < point.y && point.y < stripe.top) {
            zone += 3;
        } else if (point.y < inner.top) {
            zone -= 3;
        }
    } else if (point.y > inner.bottom) {
        zone += 3;
    } else if (point.y < inner.top) {
        zone -= 3;
    }
    // Where the section cannot move, the zone falls back towards the middle.
    if (zone >= 1 && zone <= 3 && !CanScroll(navigation.Get(), kUp.dx * f, kUp.dy * f)) {
        zone += 3;
    }
    if (zone >= 7 && zone <= 9 && !CanScroll(navigation.Get(), kDown.dx * f, kDown.dy * f)) {
        zone -= 3;
    }
    if ((zone == 1 || zone == 4 || zone == 7) &&
        !CanScroll(navigation.Get(), kLeft.dx * f, kLeft.dy * f)) {
        zone += 1;
    }
    if ((zone == 3 || zone == 6 || zone == 9) &&
        !CanScroll(navigation.Get(), kRight.dx * f, kRight.dy * f)) {
        zone -= 1;
    }
    return zone;
}

// The point is judged again here, at the release or cursor position, and not where the button went
// down. A scroll factor of 25 with Shift in zone 1 scrolls by (-50, 50).
bool CScrollInteractor::ZoneActions(POINT point, UINT message, bool shift) {
    int zone = Zone(point, shift);
    const ComPtr<IMapView> view = View();
    if (message == WM_LBUTTONUP && zone != 5) {
        const ComPtr<INavigate> navigation = NavigationOf(view.Get());
        LONG f = ScrollFactorOf(view.Get());
        if (shift) {
            f *= 2;
        }
        if (navigation != nullptr) {
            navigation->Scroll(kZoneScroll[zone].dx * f, kZoneScroll[zone].dy * f, 1, navANIMATION);
            // The scroll may have brought the section to its limit, so the zone is taken again
            // before the cursor and the return value are chosen.
            zone = Zone(point, shift);
        }
    }
    if ((message == WM_SETCURSOR || message == WM_LBUTTONUP) && zone != 5) {
        ShowViewCursor(view.Get(), kZoneCursor[zone]);
    }
    return zone != 5;
}

// S_FALSE marks a mouse message as handled here and S_OK lets it pass; a cursor that has been set
// is answered with E_ABORT.
HRESULT CScrollInteractor::WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) {
    return AnswerGuarded(S_OK, [&]() -> HRESULT {
        if (!IsActive()) {
            return S_OK;
        }
        const POINT point = PointFromPacked(lParam);
        switch (static_cast<UINT>(uMsg)) {
        case WM_MOUSEMOVE:
            return Zone(point, false) != 5 ? S_FALSE : S_OK;
        case WM_LBUTTONDOWN:
            if (Zone(point, false) == 5) {
                return S_OK;
            }
            SetPriority(kDragPriority);
            return S_FALSE;
        case WM_LBUTTONUP:
            // The priority doubles as the record of a press: while it is still kPriority, no press
            // in a band came before, and the release is not ours.
            if (Priority() == kPriority) {
                return S_OK;
            }
            ZoneActions(point, WM_LBUTTONUP,
                        (static_cast<WPARAM>(static_cast<uint32_t>(wParam)) & MK_SHIFT) != 0);
            // Given back even when the release falls outside the bands, which ends the press
            // without scrolling. The message still counts as handled.
            SetPriority(kPriority);
            return S_FALSE;
        // Windows sends this in place of the second button-down, so the drag priority isn't taken
        // and the release that follows passes through. The first click of the pair has already
        // scrolled.
        case WM_LBUTTONDBLCLK:
            if (Zone(point, false) == 5) {
                return S_OK;
            }
            ClearLayerSelections(View().Get());
            return S_FALSE;
        case WM_SETCURSOR:
            // The lParam of WM_SETCURSOR holds a hit-test code and a message number, not a
            // position, so the point is read from the cursor itself.
            return ZoneActions(CursorInClient(WindowFromValue(wnd)), WM_SETCURSOR, false) ? E_ABORT
                                                                                          : S_OK;
        case WM_KEYDOWN: {
            const ComPtr<IMapView> view = View();
            const ComPtr<INavigate> navigation = NavigationOf(view.Get());
            if (navigation == nullptr) {
                return S_OK;
            }
            const LONG f = ScrollFactorOf(view.Get());
            Direction d{0, 0};
            // Page Up, Page Down, End and Home scroll diagonally, matching their corners on the
            // numeric keypad: Home goes up and left, Page Down goes down and right. Shift has no
            // effect on the step, and the key is passed on even after a scroll.
            switch (wParam) {
            case VK_PRIOR:
                d = {1, 1};
                break;
            case VK_NEXT:
                d = {1, -1};
                break;
            case VK_END:
                d = {-1, -1};
                break;
            case VK_HOME:
                d = {-1, 1};
                break;
            case VK_LEFT:
                d = kLeft;
                break;
            case VK_UP:
                d = kUp;
                break;
            case VK_RIGHT:
                d = kRight;
                break;
            case VK_DOWN:
                d = kDown;
                break;
            default:
                return S_OK;
            }
            navigation->Scroll(d.dx * f, d.dy * f, 1, navANIMATION);
            return S_OK;
        }
        default:
            return S_OK;
        }
    });
}

HRESULT CScrollInteractor::Paint(LONG wnd, LONG dc, LONG /*dcInfo*/, EPaintMode paintMode) {
    return AnswerGuarded(S_OK, [&]() -> HRESULT {
        if (!IsActive()) {
            return S_OK;
        }
        const ComPtr<INavigate> navigation = NavigationOf(View().Get());
        HWND window = WindowFromValue(wnd);
        // This branch comes first and returns, so a call that carries both the begin and the
        // post-bitmap flag draws no bands.
        if ((paintMode & pmDISPLAY) != 0 && (paintMode & pmBEGINPAINT) != 0) {
            // While the mouse is captured the cursor is chosen again for its position.
            RECT pixels{};
            if (navigation == nullptr || FAILED(navigation->get_PixelRect(&pixels))) {
                return S_OK;
            }
            const POINT cursor = CursorInClient(window);
            if (window != nullptr && GetCapture() == window && PointIn(pixels, cursor)) {
                // Windows sends no WM_SETCURSOR while the mouse is captured, so it is sent by
                // hand. SendNotifyMessageW doesn't wait for a window of another thread, so the
                // paint thread can't block on it.
                SendNotifyMessageW(window, WM_SETCURSOR, 0, kCapturedMove);
            }
            return S_OK;
        }
        if ((paintMode & pmDISPLAY) == 0 || (paintMode & pmPOSTBITMAP) == 0 ||
            navigation == nullptr) {
            return S_OK;
        }
        PaintBands(DcFromValue(dc), window, navigation.Get());
        return S_OK;
    });
}

void CScrollInteractor::PaintBands(HDC dc, HWND /*window*/, INavigate* navigation) {
    EBorderPattern pattern = bpBITMAP;
    LONG extension = 0;
    {
        const std::lock_guard guard(m_lock);
        pattern = m_pattern;
        extension = m_extension;
    }
    // This paint's own reference: a setter may replace the brush meanwhile.
    const std::shared_ptr<Brush> brush = CurrentBrush();
    // A null brush covers both a pattern without a fill and a failed creation.
    if (pattern == bpNONE || brush == nullptr) {
        return;
    }
    const LONG f = ScrollFactorOf(View().Get());
    RECT p{};
    if (FAILED(navigation->get_PixelRect(&p))) {
        return;
    }
    const Bands bands = BandsOf(p, extension);
    const LONG w = bands.w;
    const LONG h = bands.h;
    struct Band {
        Direction direction;
        RECT rect;
    };
    // The bands overlap at the corners, so a corner is painted when either of its two directions
    // is open, matching the way Zone lets a corner fall back to one side.
    const Band all[] = {{kLeft, {0, 0, w, p.bottom}},
                        {kUp, {0, 0, p.right, h}},
                        {kRight, {p.right - w, 0, p.right, p.bottom}},
                        {kDown, {0, p.bottom - h, p.right, p.bottom}}};

    const bool dots = pattern == bpBITMAP;
    HDC memory = nullptr;
    HGDIOBJ previousPen = nullptr;
    HGDIOBJ previousBrush = nullptr;
    if (dots) {
        memory = CreateCompatibleDC(dc);
        if (memory == nullptr) {
            return;
        }
        // When a monochrome bitmap is copied to a colour context, 0 bits take the text colour and
        // 1 bits the background colour. With black and white set, SRCAND darkens the dots and
        // leaves the map between them unchanged.
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
    } else {
        // Transparent mode leaves the map visible between the hatch lines, and the null pen keeps
        // Rectangle from drawing an outline.
        SetBkMode(dc, TRANSPARENT);
        previousPen = SelectObject(dc, GetStockObject(NULL_PEN));
        previousBrush = SelectObject(dc, brush->handle);
    }
    for (const Band& band : all) {
        // Probes with the plain factor, as Shift plays no part in painting.
        if (!CanScroll(navigation, band.direction.dx * f, band.direction.dy * f)) {
            continue;
        }
        const RECT& b = band.rect;
        const LONG bw = b.right - b.left;
        const LONG bh = b.bottom - b.top;
        if (bw <= 0 || bh <= 0) {
            continue;
        }
        if (dots) {
            // The 4 spare pixels leave room for the source offset of 0 to 3 used in the copy.
            HBITMAP mask = CreateBitmap(bw + 4, bh + 4, 1, 1, nullptr);
            if (mask == nullptr) {
                continue;
            }
            HGDIOBJ previous = SelectObject(memory, mask);
            FillRect(memory, &p, brush->handle);
            // The offset ties the dots to the window's origin instead of the band's corner: a band
            // starting at x = 785 copies from column 1, since 785 % 4 = 1. Medium and heavy repeat
            // every 4 pixels both ways, so their dots coincide where two bands overlap.
            BitBlt(dc, b.left, b.top, bw, bh, memory, b.left % 4, b.top % 4, SRCAND);
            // A bitmap can't be deleted while it is selected, so the previous one goes back first.
            SelectObject(memory, previous);
            DeleteObject(mask);
        } else {
            const int previousRop = SetROP2(dc, R2_COPYPEN);
            Rectangle(dc, b.left, b.top, b.right, b.bottom);
            SetROP2(dc, previousRop);
        }
    }
    if (dots) {
        DeleteDC(memory);
    } else {
        // The caller's context gets its own brush and pen back before the local reference to ours
        // ends.
        SelectObject(dc, previousBrush);
        SelectObject(dc, previousPen);
    }
}

} // namespace interactors
