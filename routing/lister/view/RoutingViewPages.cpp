/*
 * Lays out the two routing pages as static dialog templates and moves settings between a view and
 * the controls. ReadObject asks the object for IRoutingView3, copies its settings into members and
 * controls, and WriteObject sends them back through the matching setters. Page 1 holds one colour
 * pair per sign class and lets a track bar choose which pair the buttons and the preview use. Page
 * 2 holds a list of records, with the template at index 0, but has controls for just one of them.
 * TakeBack must therefore save the controls into the shown record before another is shown or the
 * records are written.
 */
#include "routing/lister/view/RoutingViewPages.h"

#include "interfaces/routing/RoutingViewInterfaces.h"
#include "kernel/layers/LogFontFields.h"
#include "platform/com/Memory.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "platform/window/Choosers.h"
#include "routing/lister/view/RoutingView.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace rtg {
namespace {

constexpr DWORD kOwnerDraw = 0x0000000B;
constexpr DWORD kCentred = 0x0001;
// An auto check box toggles itself before it reports BN_CLICKED, so a handler that calls
// IsItemChecked already sees the new state.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// Page 1, dialog 115.
constexpr int kFlags = 232;
constexpr int kStations = 233;
constexpr int kSigns = 235;
constexpr int kCorridor = 236;
constexpr int kHints = 237;
constexpr int kBasisWidth = 230;
constexpr int kAltWidth = 231;
constexpr int kClassBar = 218;
constexpr int kClassName = 223;
constexpr int kTextColour = 219;
constexpr int kBackColour = 220;
constexpr int kFontButton = 227;
constexpr int kPreview = 221;
constexpr int kReserved = 228;
constexpr int kChecked = 229;

// Items with id -1 are captions and frames that no method looks up. The other ids must agree with
// the constants above, because the methods find their controls by id. Page 2 uses some of the same
// numbers for other controls, such as 218, which does no harm as each page searches its own dialog
// window.
constexpr DialogItem kPage1Items[] = {
    {-1, WC_BUTTONW, u"Routenelemente", BS_GROUPBOX, 4, 4, 100, 76},
    {kStations, WC_BUTTONW, u"Stationen", kCheck, 10, 16, 90, 10},
    {kFlags, WC_BUTTONW, u"Stationsfahnen", kCheck, 10, 28, 90, 10},
    {kSigns, WC_BUTTONW, u"Straßen", kCheck, 10, 40, 90, 10},
    {kCorridor, WC_BUTTONW, u"Korridor-Objekte", kCheck, 10, 52, 90, 10},
    {kHints, WC_BUTTONW, u"Navigationshinweise", kCheck, 10, 64, 90, 10},
    {-1, WC_BUTTONW, u"Routenbreite", BS_GROUPBOX, 110, 4, 102, 46},
    {-1, WC_STATICW, u"Basisroute", 0, 116, 18, 50, 8},
    {kBasisWidth, WC_EDITW, nullptr, kEdit, 170, 16, 36, 12},
    {-1, WC_STATICW, u"Alternativroute", 0, 116, 34, 50, 8},
    {kAltWidth, WC_EDITW, nullptr, kEdit, 170, 32, 36, 12},
    {-1, WC_BUTTONW, u"Beschilderung", BS_GROUPBOX, 4, 84, 208, 50},
    {kClassBar, TRACKBAR_CLASSW, u"Slider1", WS_TABSTOP, 10, 96, 90, 14},
    {kClassName, WC_EDITW, nullptr, ES_READONLY | kCentred, 10, 114, 90, 12},
    {kTextColour, WC_BUTTONW, u"Schriftfarbe", kButton, 106, 96, 50, 14},
    {kBackColour, WC_BUTTONW, u"Hintergrundfarbe", kButton, 106, 114, 50, 14},
    {kFontButton, WC_BUTTONW, u"Schriftart", kButton, 160, 96, 48, 14},
    {kPreview, WC_BUTTONW, u"Button1", kOwnerDraw, 160, 114, 48, 14},
    {-1, WC_BUTTONW, u"Platzierungsabstände", BS_GROUPBOX, 4, 138, 208, 26},
    {kReserved, WC_EDITW, nullptr, kEdit, 10, 148, 30, 12},
    {-1, WC_STATICW, u"Pixel reserviert", 0, 44, 150, 60, 8},
    {kChecked, WC_EDITW, nullptr, kEdit, 110, 148, 30, 12},
    {-1, WC_STATICW, u"Pixel geprüft", 0, 144, 150, 60, 8},
};
// WS_EX_CONTROLPARENT lets the Tab key move into the controls of this child dialog from the window
// that hosts it.
constexpr DialogTemplate kPage1{
    DS_CONTROL | WS_CHILD, WS_EX_CONTROLPARENT, 0, 0, 216, 167, nullptr, kPage1Items};

// The index is the track bar position and also the index into m_text and m_back, so the order has
// to match the order of the colours in get_SignColors and put_SignColors.
constexpr const char16_t* kClassNames[kSignClasses] = {u"Stationen",
                                                       u"Autobahn",
                                                       u"Bundesstraße vierspurig ",
                                                       u"Bundesstraße zweispurig",
                                                       u"Landstraße",
                                                       u"Kreisstraße",
                                                       u"Stadtstraße",
                                                       u"Fähre"};

// Page 2, dialog 116.
constexpr int kRouteList = 222;
// These four arrays run in parallel: one index means the same alternative in each. Index 2, for
// example, is check box 205, colour button 210, track bar 225 and show button 219, one row of the
// template below. The ids have gaps, so an id is turned into an alternative by search and not by
// subtraction.
constexpr int kVisible[] = {202, 203, 205, 206, 207};
constexpr int kColourButtons[] = {218, 209, 210, 211, 213};
constexpr int kTransparencyBars[] = {223, 224, 225, 226, 227};
constexpr int kShowButtons[] = {216, 217, 219, 220, 221};

// The captions put 0% at the left end of the bars and 100% at the right. The bar position is 100
// minus the value kept in the record, and ShowRecord, TakeBack and OnPageMessage must agree on
// that.
constexpr DialogItem kPage2Items[] = {
    {kRouteList, WC_COMBOBOXW, nullptr, kList, 6, 6, 140, 60},
    {-1, WC_BUTTONW, u"Darstellung", BS_GROUPBOX, 4, 22, 238, 146},
    {-1, WC_STATICW, u"Transparenz", 0, 120, 32, 60, 8},
    {-1, WC_STATICW, u"0%", 0, 100, 42, 20, 8},
    {-1, WC_STATICW, u"100%", 0, 180, 42, 20, 8},
    {202, WC_BUTTONW, u"Basis-Route", kCheck, 10, 54, 80, 10},
    {218, WC_BUTTONW, u"Farbe", kOwnerDraw, 92, 52, 20, 14},
    {223, TRACKBAR_CLASSW, nullptr, WS_TABSTOP, 116, 52, 80, 14},
    {216, WC_BUTTONW, u"Show", kButton, 200, 52, 36, 14},
    {203, WC_BUTTONW, u"1. Alternativ-Route", kCheck, 10, 76, 80, 10},
    {209, WC_BUTTONW, u"Farbe", kOwnerDraw, 92, 74, 20, 14},
    {224, TRACKBAR_CLASSW, nullptr, WS_TABSTOP, 116, 74, 80, 14},
    {217, WC_BUTTONW, u"Show", kButton, 200, 74, 36, 14},
    {205, WC_BUTTONW, u"2. Alternativ-Route", kCheck, 10, 98, 80, 10},
    {210, WC_BUTTONW, u"Farbe", kOwnerDraw, 92, 96, 20, 14},
    {225, TRACKBAR_CLASSW, nullptr, WS_TABSTOP, 116, 96, 80, 14},
    {219, WC_BUTTONW, u"Show", kButton, 200, 96, 36, 14},
    {206, WC_BUTTONW, u"3. Alternativ-Route", kCheck, 10, 120, 80, 10},
    {211, WC_BUTTONW, u"Farbe", kOwnerDraw, 92, 118, 20, 14},
    {226, TRACKBAR_CLASSW, nullptr, WS_TABSTOP, 116, 118, 80, 14},
    {220, WC_BUTTONW, u"Show", kButton, 200, 118, 36, 14},
    {207, WC_BUTTONW, u"4. Alternativ-Route", kCheck, 10, 142, 80, 10},
    {213, WC_BUTTONW, u"Farbe", kOwnerDraw, 92, 140, 20, 14},
    {227, TRACKBAR_CLASSW, nullptr, WS_TABSTOP, 116, 140, 80, 14},
    {221, WC_BUTTONW, u"Show", kButton, 200, 140, 36, 14},
};
constexpr DialogTemplate kPage2{
    DS_CONTROL | WS_CHILD, WS_EX_CONTROLPARENT, 0, 0, 246, 173, nullptr, kPage2Items};

// The sixteen custom colours of the colour chooser: greys from white down in steps of 0x10.
std::array<COLORREF, 16> CustomGreys() {
    std::array<COLORREF, 16> greys{};
    for (int i = 0; i < 16; ++i) {
        // The mask keeps the low byte and the product copies it into all three colour channels.
        // For i = 0, -1 gives 0xFF and so 0xFFFFFF; for i = 1, -17 gives 0xEF; for i = 15, -241
        // gives 0x0F, so the row ends at 0x0F0F0F and not at black.
        greys[static_cast<size_t>(i)] = static_cast<COLORREF>(((-16 * i - 1) & 0xFF) * 0x010101);
    }
    return greys;
}

// Returns the position of id in the array, or -1 when it is absent. IndexOf(kColourButtons, 210)
// is 2, the third alternative.
template <typename T> int IndexOf(const T& ids, int id) {
    const auto* found = std::find(std::begin(ids), std::end(ids), id);
    return found == std::end(ids) ? -1 : static_cast<int>(std::distance(std::begin(ids), found));
}

// The result is empty when object is null or does not offer the interface. The callers test for
// that and leave without touching the page or the view.
ComPtr<IRoutingView3> ViewOf(IUnknown* object) {
    ComPtr<IRoutingView3> view;
    if (object != nullptr) {
        object->QueryInterface(IID_IRoutingView3, view.PutVoid());
    }
    return view;
}

// Builds the form in which the view takes a mask: an array of five VARIANTs, each a VT_BOOL. The
// caller owns the array and has to free it, which WriteObject does by handing the result to an
// OwnedVariant.
VARIANT MaskVariant(const std::array<bool, 5>& visible) {
    VARIANT v{};
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = SafeArrayCreateVector(VT_VARIANT, 1, 5);
    for (LONG i = 0; i < 5 && v.parray != nullptr; ++i) {
        VARIANT element{};
        element.vt = VT_BOOL;
        element.boolVal = visible[static_cast<size_t>(i)] ? VARIANT_TRUE : VARIANT_FALSE;
        // The array was created with lower bound 1, so alternative 0 goes to index 1 and
        // alternative 4 to index 5.
        LONG index = i + 1;
        SafeArrayPutElement(v.parray, &index, &element);
    }
    return v;
}

// The five elements of a mask array as booleans.
std::array<bool, 5> MaskOf(const VARIANT& value) {
    // Everything starts as false, so a value of another type, a missing array or an element that
    // is not a VT_BOOL reads as not visible.
    std::array<bool, 5> visible{};
    if (value.vt == (VT_ARRAY | VT_VARIANT) && value.parray != nullptr) {
        // The lower bound is taken from the array, so arrays counted from 0 and from 1 both work.
        // In an array with fewer than five elements the fetch fails for the missing indices and
        // their flags stay false.
        LONG low = 0;
        SafeArrayGetLBound(value.parray, 1, &low);
        for (LONG i = 0; i < 5; ++i) {
            // SafeArrayGetElement hands out a copy, so a fresh owner in each turn releases it
            // before the next fetch.
            OwnedVariant element;
            LONG index = low + i;
            if (SUCCEEDED(SafeArrayGetElement(value.parray, &index, &element.Get()))) {
                visible[static_cast<size_t>(i)] =
                    element.Get().vt == VT_BOOL && element.Get().boolVal != VARIANT_FALSE;
            }
        }
    }
    return visible;
}

} // namespace

// ---- page 1 ----

CRoutingPropertypage::CRoutingPropertypage() : PropertyPage(kPage1, u"Routing") {
    // Black text on white stands until ReadObject receives a full set of colours from a view.
    for (int i = 0; i < kSignClasses; ++i) {
        m_text[static_cast<size_t>(i)] = 0x000000;
        m_back[static_cast<size_t>(i)] = 0xFFFFFF;
    }
}

// The clamp keeps the result a valid index into m_text and m_back even while the bar still has a
// range other than 0 to 7. Without a bar window the message returns 0, which selects the first
// class.
int CRoutingPropertypage::ChosenClass() const {
    const auto position =
        static_cast<int>(SendMessageW(GetDlgItem(DialogWindow(), kClassBar), TBM_GETPOS, 0, 0));
    return std::clamp(position, 0, kSignClasses - 1);
}

void CRoutingPropertypage::ShowClassName() {
    const int position =
        static_cast<int>(SendMessageW(GetDlgItem(DialogWindow(), kClassBar), TBM_GETPOS, 0, 0));
    // A position outside the table leaves the shown name as it is, where ChosenClass would move it
    // to the nearest class.
    if (position >= 0 && position < kSignClasses) {
        SetItemText(kClassName, ExtBSTR(kClassNames[position]));
    }
}

void CRoutingPropertypage::ReadObject(IUnknown* object) {
    ComPtr<IRoutingView3> view = ViewOf(object);
    if (!view) {
        return;
    }
    VARIANT_BOOL value = 0;
    const std::pair<int, ERoutingView> switches[] = {{kFlags, ervDrawFlag},
                                                     {kStations, ervDrawStation},
                                                     {kSigns, ervDrawSigns},
                                                     {kCorridor, ervDrawCorridorObjects}};
    for (const auto& [id, symbol] : switches) {
        // Cleared before each call, so a getter that fails without writing leaves its box
        // unchecked and does not pass on the state of the switch before it.
        value = 0;
        view->get_DrawSymbol(symbol, &value);
        CheckItem(id, value != 0);
    }
    value = 0;
    // Only the first of the five values is fetched to set the box; WriteObject gives the state of
    // that box to all five.
    view->get_ShowNavigationHints(&value, nullptr, nullptr, nullptr, nullptr);
    CheckItem(kHints, value != 0);
    ULONG* text = nullptr;
    ULONG* back = nullptr;
    LONG count = 0;
    // The copy reads exactly eight entries from each array, so any other count is refused and the
    // page keeps the colours it has.
    if (SUCCEEDED(view->get_SignColors(&text, &back, &count)) && count == kSignClasses) {
        std::copy_n(text, kSignClasses, m_text.begin());
        std::copy_n(back, kSignClasses, m_back.begin());
    }
    // The getter allocates both arrays and the page must free them, whether or not they were used.
    // CoTaskMemFree accepts null, so a failed call needs no branch of its own.
    CoTaskMemFree(text);
    CoTaskMemFree(back);
    ReadLogFontFields(m_font, [&](auto... fields) { return view->get_SignFont(fields...); });
    LONG first = 0;
    LONG second = 0;
    view->get_SignTextAdditionalSpace(&first);
    SetItemInt(kReserved, first);
    view->get_SignTextCheckSpace(&first);
    SetItemInt(kChecked, first);
    view->get_RouteExpansion(&first, &second);
    SetItemInt(kBasisWidth, first);
    SetItemInt(kAltWidth, second);
    HWND bar = GetDlgItem(DialogWindow(), kClassBar);
    // The range is set before the position because the control limits a position to its range.
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, kSignClasses - 1));
    SendMessageW(bar, TBM_SETPOS, TRUE, 0);
    // Moving the bar by message sends no WM_HSCROLL, so the name has to be refreshed by hand here.
    ShowClassName();
}

void CRoutingPropertypage::WriteObject(IUnknown* object) {
    ComPtr<IRoutingView3> view = ViewOf(object);
    if (!view) {
        return;
    }
    auto flag = [&](int id) { return IsItemChecked(id) ? VARIANT_TRUE : VARIANT_FALSE; };
    view->put_DrawSymbol(ervDrawFlag, flag(kFlags));
    view->put_DrawSymbol(ervDrawStation, flag(kStations));
    view->put_DrawSymbol(ervDrawSigns, flag(kSigns));
    view->put_DrawSymbol(ervDrawCorridorObjects, flag(kCorridor));
    const VARIANT_BOOL hints = flag(kHints);
    view->put_ShowNavigationHints(hints, hints, hints, hints, hints);
    // The setter gets local copies, so the page's own colours stay as they are whatever the call
    // does with the buffers.
    std::array<ULONG, kSignClasses> text{};
    std::array<ULONG, kSignClasses> back{};
    std::copy(m_text.begin(), m_text.end(), text.begin());
    std::copy(m_back.begin(), m_back.end(), back.begin());
    view->put_SignColors(text.data(), back.data(), kSignClasses);
    WriteLogFontFields(m_font, [&](auto... fields) { return view->put_SignFont(fields...); });
    view->put_SignTextAdditionalSpace(GetItemInt(kReserved));
    view->put_SignTextCheckSpace(GetItemInt(kChecked));
    view->put_RouteExpansion(GetItemInt(kBasisWidth), GetItemInt(kAltWidth));
}

// Writes the choice straight into the element passed by reference. The custom colours are built
// anew for each call, so changes made to them in the chooser do not last until the next one.
bool CRoutingPropertypage::PickClassColour(COLORREF& colour) {
    std::array<COLORREF, 16> greys = CustomGreys();
    return PickColor(colour, greys.data());
}

void CRoutingPropertypage::OnControlChanged(int code, int id, HWND control) {
    if (code == BN_CLICKED && (id == kTextColour || id == kBackColour)) {
        const auto chosen = static_cast<size_t>(ChosenClass());
        // Both branches name array elements, so the conditional yields a reference to one of them
        // and the chooser changes m_text or m_back directly.
        PickClassColour(id == kTextColour ? m_text[chosen] : m_back[chosen]);
        InvalidateRect(GetDlgItem(DialogWindow(), kPreview), nullptr, FALSE);
        return;
    }
    if (code == BN_CLICKED && id == kFontButton) {
        PickFont(m_font);
        InvalidateRect(GetDlgItem(DialogWindow(), kPreview), nullptr, FALSE);
        return;
    }
    // These controls choose or show a class and hold no setting themselves. Their notifications
    // stop here, including the one the name field raises when ShowClassName sets its text, and so
    // do not reach the base class.
    if (id == kClassBar || id == kClassName || id == kPreview) {
        return;
    }
    CPropertyPageBase::OnControlChanged(code, id, control);
}

bool CRoutingPropertypage::OnPageMessage(UINT message, WPARAM, LPARAM lParam) {
    // A track bar reports its moves as WM_HSCROLL with its own window handle in lParam, which
    // tells it apart from other senders.
    if (message == WM_HSCROLL &&
        reinterpret_cast<HWND>(lParam) == GetDlgItem(DialogWindow(), kClassBar)) {
        ShowClassName();
        InvalidateRect(GetDlgItem(DialogWindow(), kPreview), nullptr, FALSE);
        return true;
    }
    return false;
}

void CRoutingPropertypage::DrawPreview(HDC dc, const RECT& rect) const {
    // Without a dialog window there is no bar to ask, so the preview uses class 0.
    const auto chosen = static_cast<size_t>(DialogWindow() != nullptr ? ChosenClass() : 0);
    HFONT font = CreateFontIndirectW(&m_font);
    HBRUSH brush = CreateSolidBrush(m_back[chosen]);
    HPEN pen = CreatePen(PS_SOLID, 1, m_text[chosen]);
    HGDIOBJ oldFont = SelectObject(dc, font);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    SetBkColor(dc, m_back[chosen]);
    SetTextColor(dc, m_text[chosen]);
    // The text is drawn without filling its background, so the brush colour of the rounded
    // rectangle shows between the letters.
    SetBkMode(dc, TRANSPARENT);
    const LONG height = rect.bottom - rect.top;
    RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, height / 2, height / 2);
    // The inner outline lies 2 units inside on each side, so its corner ellipse is 4 smaller. A
    // height of 28 gives 14 for the outer corners and 10 for the inner ones.
    RoundRect(dc, rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2, height / 2 - 4,
              height / 2 - 4);
    RECT textRect = rect;
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(u"TEST"), 4, &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    // The old objects go back into the device context first, because a pen, brush or font must not
    // be deleted while it is selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(font);
}

// ---- page 2 ----

CRoutingPropertypage2::CRoutingPropertypage2() : PropertyPage(kPage2, u"Routen") {}

void CRoutingPropertypage2::ReadObject(IUnknown* object) {
    ComPtr<IRoutingView3> view = ViewOf(object);
    if (!view) {
        return;
    }
    // Kept for the show buttons, which act on the view while the page is open and get no object
    // passed in.
    m_view = ComPtr<IUnknown>(static_cast<IUnknown*>(view.Get()));
    m_records.clear();
    RouteDisplaySettings basis;
    OwnedVariant mask;
    view->get_RoutesToDraw(&mask.Get());
    basis.Visible = MaskOf(mask.Get());
    for (LONG i = 0; i < 5; ++i) {
        ULONG colour = 0;
        view->get_RouteColor(i, &colour);
        basis.Colours[static_cast<size_t>(i)] = colour;
        LONG transparency = 0;
        // A null route addresses the template. Transparency has one method for both cases, while
        // mask and colour have separate Ext methods for a route.
        view->get_RouteTransparency(nullptr, i, &transparency);
        basis.Transparencies[static_cast<size_t>(i)] = transparency;
    }
    m_records.push_back(basis);
    OwnedVariant routes;
    view->get_RoutesConnectedTo(&routes.Get());
    if (routes.Get().vt == (VT_ARRAY | VT_VARIANT) && routes.Get().parray != nullptr) {
        LONG low = 0;
        // With low at 0 and high at -1 the loop runs zero times if the bounds cannot be read.
        LONG high = -1;
        SafeArrayGetLBound(routes.Get().parray, 1, &low);
        SafeArrayGetUBound(routes.Get().parray, 1, &high);
        for (LONG k = low; k <= high; ++k) {
            OwnedVariant element;
            // Elements that are not usable interface pointers are skipped and get no record. If
            // the second of three is empty, the records are the template and two routes, and the
            // list counts them 1 and 2 without a gap.
            if (FAILED(SafeArrayGetElement(routes.Get().parray, &k, &element.Get())) ||
                element.Get().vt != VT_UNKNOWN || element.Get().punkVal == nullptr) {
                continue;
            }
            RouteDisplaySettings record;
            record.Route = ComPtr<IUnknown>(element.Get().punkVal);
            OwnedVariant routeMask;
            view->get_RoutesToDrawExt(element.Get().punkVal, &routeMask.Get());
            record.Visible = MaskOf(routeMask.Get());
            for (LONG i = 0; i < 5; ++i) {
                ULONG colour = 0;
                view->get_RouteColorExt(element.Get().punkVal, i, &colour);
                record.Colours[static_cast<size_t>(i)] = colour;
                LONG transparency = 0;
                view->get_RouteTransparency(element.Get().punkVal, i, &transparency);
                record.Transparencies[static_cast<size_t>(i)] = transparency;
            }
            m_records.push_back(record);
        }
    }
    routes = OwnedVariant();
    SendMessageW(GetDlgItem(DialogWindow(), kRouteList), CB_RESETCONTENT, 0, 0);
    // Record 0 is always present, so a size above 1 means that routes are connected. The entries
    // are added in record order, since the list index is later used directly as the record index.
    if (m_records.size() > 1) {
        AddComboText(kRouteList, u"default Route");
        for (size_t n = 1; n < m_records.size(); ++n) {
            std::u16string text;
            // Decimal digits are plain ASCII, so each char can be widened to char16_t on its own.
            for (char c : std::to_string(n)) {
                text += static_cast<char16_t>(c);
            }
            text += u". Route";
            AddComboText(kRouteList, text.c_str());
        }
    } else {
        AddComboText(kRouteList, u"Route");
    }
    SelectComboIndex(kRouteList, 0);
    for (int id : kTransparencyBars) {
        SendMessageW(GetDlgItem(DialogWindow(), id), TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    }
    // m_shown may still hold an index from an earlier load that the new list no longer has.
    // Showing record 0 brings it back into range, and the bar ranges set above must be in place by
    // then.
    ShowRecord(0);
}

// Overwrites the controls without saving them, so a caller that wants to keep the edits of the
// record shown so far must call TakeBack first. An index past the end changes nothing.
void CRoutingPropertypage2::ShowRecord(size_t index) {
    if (index >= m_records.size()) {
        return;
    }
    m_shown = index;
    const RouteDisplaySettings& record = m_records[index];
    for (size_t i = 0; i < 5; ++i) {
        CheckItem(kVisible[i], record.Visible[i]);
        // A stored value of 30 puts the bar at 70.
        SendMessageW(GetDlgItem(DialogWindow(), kTransparencyBars[i]), TBM_SETPOS, TRUE,
                     static_cast<LPARAM>(100 - record.Transparencies[i]));
        // The button takes its colour from the shown record when it is painted, so a repaint is
        // all it needs.
        InvalidateRect(GetDlgItem(DialogWindow(), kColourButtons[i]), nullptr, FALSE);
    }
}

// Reads the check boxes and bars into the record at m_shown, so it has to run before m_shown
// changes. Colours are not read here because the chooser writes them into the record at once.
void CRoutingPropertypage2::TakeBack() {
    if (m_shown >= m_records.size()) {
        return;
    }
    RouteDisplaySettings& record = m_records[m_shown];
    for (size_t i = 0; i < 5; ++i) {
        record.Visible[i] = IsItemChecked(kVisible[i]);
        record.Transparencies[i] =
            100 - static_cast<LONG>(SendMessageW(GetDlgItem(DialogWindow(), kTransparencyBars[i]),
                                                 TBM_GETPOS, 0, 0));
    }
}

void CRoutingPropertypage2::WriteObject(IUnknown* object) {
    ComPtr<IRoutingView3> view = ViewOf(object);
    if (!view || m_records.empty()) {
        return;
    }
    // Edits still held by the controls go into the shown record first. After that each record is
    // written, including those of routes that were never selected.
    TakeBack();
    for (size_t r = 0; r < m_records.size(); ++r) {
        const RouteDisplaySettings& record = m_records[r];
        // The wrapper owns the array for one turn of the loop, so it outlives the setter call and
        // is freed before the next record.
        const OwnedVariant mask = OwnedVariant::Adopt(MaskVariant(record.Visible));
        // Record 0 has no route and goes through the template's setters; the others pass their
        // route to the Ext setters.
        if (r == 0) {
            view->put_RoutesToDraw(mask.Get());
        } else {
            view->put_RoutesToDrawExt(record.Route.Get(), mask.Get());
        }
        for (LONG i = 0; i < 5; ++i) {
            const auto k = static_cast<size_t>(i);
            if (r == 0) {
                view->put_RouteColor(i, record.Colours[k]);
                view->put_RouteTransparency(nullptr, i, record.Transparencies[k]);
            } else {
                view->put_RouteColorExt(record.Route.Get(), i, record.Colours[k]);
                view->put_RouteTransparency(record.Route.Get(), i, record.Transparencies[k]);
            }
        }
    }
}

void CRoutingPropertypage2::OnControlChanged(int code, int id, HWND control) {
    if (id == kRouteList) {
        if (code == CBN_SELCHANGE) {
            // The order matters: TakeBack still refers to the old record, and ShowRecord then
            // replaces the contents of the controls. Choosing another route is not an edit, so the
            // page is not marked dirty.
            TakeBack();
            const int selected = ComboIndex(kRouteList);
            // A negative index means that no entry is selected, and the current record stays on
            // display.
            if (selected >= 0) {
                ShowRecord(static_cast<size_t>(selected));
            }
        }
        return;
    }
    if (code == BN_CLICKED && m_shown < m_records.size()) {
        RouteDisplaySettings& record = m_records[m_shown];
        if (const int alt = IndexOf(kVisible, id); alt >= 0) {
            record.Visible[static_cast<size_t>(alt)] = IsItemChecked(id);
            // The result of Loaded() is passed on as the dirty state, so a change counts only when
            // it returns true.
            SetDirty(Loaded());
            return;
        }
        if (const int alt = IndexOf(kColourButtons, id); alt >= 0) {
            std::array<COLORREF, 16> greys = CustomGreys();
            // The chooser changes the record's colour in place, and the repaint then makes
            // DrawColourButton pick it up.
            PickColor(record.Colours[static_cast<size_t>(alt)], greys.data());
            InvalidateRect(control, nullptr, FALSE);
            return;
        }
        if (const int alt = IndexOf(kShowButtons, id); alt >= 0) {
            // The template has no route: nothing to show.
            ComPtr<_IRoutingViewShow> view;
            // The view is asked for a second interface, and the click does nothing if it has none.
            // The alternative is passed counted from 0, so button 219 asks for 2.
            if (record.Route && m_view &&
                SUCCEEDED(m_view->QueryInterface(IID__IRoutingViewShow, view.PutVoid()))) {
                view->ShowRoute(record.Route.Get(), alt);
            }
            return;
        }
    }
    CPropertyPageBase::OnControlChanged(code, id, control);
}

bool CRoutingPropertypage2::OnPageMessage(UINT message, WPARAM, LPARAM lParam) {
    // Without a shown record there is nowhere to store the value, so the message is left
    // unhandled.
    if (message != WM_HSCROLL || m_shown >= m_records.size()) {
        return false;
    }
    // Finds the bar by comparing window handles. A scroll message from any other control returns
    // false.
    const auto* bar =
        std::find_if(std::begin(kTransparencyBars), std::end(kTransparencyBars), [&](int id) {
            return GetDlgItem(DialogWindow(), id) == reinterpret_cast<HWND>(lParam);
        });
    if (bar == std::end(kTransparencyBars)) {
        return false;
    }
    const auto position =
        static_cast<LONG>(SendMessageW(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0));
    // Every alternative takes the moved bar's value.
    for (LONG& transparency : m_records[m_shown].Transparencies) {
        // Dragging one bar to 70 stores 30 for all five alternatives of the shown record; the
        // other records keep their values.
        transparency = 100 - position;
    }
    for (int id : kTransparencyBars) {
        // The bars are moved to match the record, otherwise the next TakeBack would read their old
        // positions back into it. TBM_SETPOS sends no WM_HSCROLL, so this handler is not entered
        // again.
        SendMessageW(GetDlgItem(DialogWindow(), id), TBM_SETPOS, TRUE,
                     static_cast<LPARAM>(position));
    }
    SetDirty(Loaded());
    return true;
}

void CRoutingPropertypage2::DrawColourButton(HDC dc, const RECT& rect, int alternative) const {
    // Paints nothing when no record is loaded or the alternative lies outside 0 to 4, the range of
    // the colour array.
    if (m_shown >= m_records.size() || alternative < 0 || alternative >= 5) {
        return;
    }
    HBRUSH brush = CreateSolidBrush(m_records[m_shown].Colours[static_cast<size_t>(alternative)]);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    // With the null brush, Rectangle draws just the black frame and leaves the fill visible. Stock
    // objects are not deleted, unlike the brush created above.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

} // namespace rtg
