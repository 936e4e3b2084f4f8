/*
 * Builds the two dialogs from constant item tables and moves values between their controls and the
 * view. ReadObject fills a page from the view, and WriteObject sends the whole page back through
 * the view's setters, which apply the limits and ignore unchanged values. Colours and fonts have
 * no control that holds their value, so page 1 keeps them in members between reading, picking and
 * writing. Everything else lives only in the controls. An object that lacks the wanted interface
 * leaves the page, or the view, untouched.
 */
#include "kernel/layers/townview/TownViewPages.h"

#include "interfaces/map/TownViewInterfaces.h"
#include "kernel/layers/LayerStrings.h"
#include "kernel/layers/LogFontFields.h"

#include <algorithm>
#include <iterator>

namespace townview {
namespace {

// The kernel strings that title the two pages.
constexpr UINT kPage1Title = 102;
constexpr UINT kPage2Title = 189;

// Page 1, dialog 106 (183 x 236 dialog units).
constexpr int kMinSize = 204;
constexpr int kMaxSize = 205;
constexpr int kRectangles = 209;
constexpr int kCircles = 210;
constexpr int kCrosses = 211;
constexpr int kAtlasSymbols = 212;
constexpr int kFillColor = 213;
constexpr int kRectangleCircles = 214;
constexpr int kTextColor = 221;
constexpr int kSelectedTextColor = 222;
// The four font buttons carry the ids 227 to 230 without a gap, in the order of the font slots.
// OnControlChanged subtracts kHugeFont to get the slot, so a renumbered button would edit the
// wrong font.
constexpr int kHugeFont = 227;
constexpr int kSmallFont = 230;
constexpr int kMinimumCharacters = 231;
constexpr int kShowPostcodes = 232;
constexpr int kSymbolsNever = 315;
constexpr int kSymbolsWithoutText = 362;

// The radio buttons in the order of the symbol kinds 0 to 4.
constexpr int kKindButtons[] = {kRectangles, kCircles, kCrosses, kAtlasSymbols, kRectangleCircles};

// BS_AUTORADIOBUTTON lets Windows clear the other buttons of the group by itself, so the page
// never unchecks a kind after a click.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kBox = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;

// The order of the items matters. WS_GROUP on the first radio button opens the radio group and
// WS_GROUP on the fill colour button ends it; an item with that style placed between them would
// split the kinds into two independent choices. Items with id -1 are captions and frames that no
// code addresses.
constexpr DialogItem kPage1Items[] = {
    {-1, WC_BUTTONW, u"Symbole", BS_GROUPBOX, 4, 4, 175, 104},
    {kRectangles, WC_BUTTONW, u"Rechtecke", kRadio | WS_GROUP, 10, 16, 70, 10},
    {kCircles, WC_BUTTONW, u"Kreise", kRadio, 10, 28, 70, 10},
    {kCrosses, WC_BUTTONW, u"Kreuze", kRadio, 10, 40, 70, 10},
    {kAtlasSymbols, WC_BUTTONW, u"Atlassymbole", kRadio, 10, 52, 70, 10},
    {kRectangleCircles, WC_BUTTONW, u"Rechteck/Kreise", kRadio, 10, 64, 70, 10},
    {kFillColor, WC_BUTTONW, u"Füllfarbe", kButton | WS_GROUP, 100, 16, 70, 14},
    {-1, WC_STATICW, u"Größe zwischen", 0, 100, 36, 50, 8},
    {kMinSize, WC_EDITW, nullptr, kEdit, 100, 46, 24, 12},
    {-1, WC_STATICW, u"und", 0, 127, 48, 14, 8},
    {kMaxSize, WC_EDITW, nullptr, kEdit, 142, 46, 24, 12},
    {-1, WC_STATICW, u"Punkten", 0, 100, 60, 40, 8},
    {-1, WC_STATICW, u"Maßstab, ab welchem Ortssymbole dargestellt werden", 0, 10, 78, 120, 16},
    {kSymbolsNever, WC_EDITW, nullptr, kEdit, 134, 78, 40, 12},
    {kSymbolsWithoutText, WC_BUTTONW, u"Symboldarstellung auch wenn kein Text sichtbar", kBox, 10,
     94, 165, 10},
    {-1, WC_BUTTONW, u"Beschriftung", BS_GROUPBOX, 4, 112, 175, 120},
    {kHugeFont, WC_BUTTONW, u"Riesige Schrift", kButton, 10, 124, 80, 14},
    {228, WC_BUTTONW, u"Große Schrift", kButton, 94, 124, 80, 14},
    {229, WC_BUTTONW, u"Mittelgroße Schrift", kButton, 10, 142, 80, 14},
    {kSmallFont, WC_BUTTONW, u"Kleine Schrift", kButton, 94, 142, 80, 14},
    {-1, WC_STATICW, u"Zeilenumbruch ab", 0, 10, 164, 60, 8},
    {kMinimumCharacters, WC_EDITW, nullptr, kEdit, 72, 162, 24, 12},
    {-1, WC_STATICW, u"Zeichen", 0, 100, 164, 30, 8},
    {kShowPostcodes, WC_BUTTONW, u"Zusätzlich Postleitzahlen ausgeben", kBox, 10, 180, 160, 10},
    {kTextColor, WC_BUTTONW, u"Textfarbe NICHT-selektierter Orte", kButton, 10, 196, 160, 14},
    {kSelectedTextColor, WC_BUTTONW, u"Textfarbe SELEKTIERTER Orte", kButton, 10, 214, 160, 14},
};
// WS_EX_CONTROLPARENT lets the Tab key move from the surrounding dialog into the controls of this
// child dialog.
constexpr DialogTemplate kPage1{
    DS_CONTROL | WS_CHILD, WS_EX_CONTROLPARENT, 0, 0, 183, 236, nullptr, kPage1Items};

// Page 2, dialog 149 (246 x 96 dialog units): per group the always and never scales and the
// reserved and checked pixels.
constexpr int kTextNever = 214;
constexpr int kTextAlways = 216;
constexpr int kSelectedNever = 217;
constexpr int kSelectedAlways = 220;
constexpr int kTextReserved = 223;
constexpr int kTextChecked = 224;
constexpr int kSelectedReserved = 225;
constexpr int kSelectedChecked = 226;

// The right group repeats the left one 120 units further right: the always field stands at x 20
// and at x 140, the never field at 58 and 178. A change to one group's layout needs the same
// change in the other.
constexpr DialogItem kPage2Items[] = {
    {-1, WC_BUTTONW, u"Text von NICHT-selektierten Orten", BS_GROUPBOX, 4, 4, 118, 76},
    {-1, WC_STATICW, u"Immer", 0, 20, 16, 28, 8},
    {-1, WC_STATICW, u"Platzierung", 0, 50, 16, 38, 8},
    {-1, WC_STATICW, u"Nie", 0, 90, 16, 20, 8},
    {-1, WC_STATICW, u"0 -", 0, 8, 28, 10, 8},
    {kTextAlways, WC_EDITW, nullptr, kEdit, 20, 26, 28, 12},
    {-1, WC_STATICW, u"-", 0, 50, 28, 4, 8},
    {kTextNever, WC_EDITW, nullptr, kEdit, 58, 26, 28, 12},
    {-1, WC_STATICW, u"- Max km", 0, 88, 28, 32, 8},
    {-1, WC_STATICW, u"Pixel reserviert", 0, 8, 46, 60, 8},
    {kTextReserved, WC_EDITW, nullptr, kEdit, 70, 44, 28, 12},
    {-1, WC_STATICW, u"Pixel geprüft", 0, 8, 62, 60, 8},
    {kTextChecked, WC_EDITW, nullptr, kEdit, 70, 60, 28, 12},
    {-1, WC_BUTTONW, u"Text von SELEKTIERTEN Orten", BS_GROUPBOX, 124, 4, 118, 76},
    {-1, WC_STATICW, u"Immer", 0, 140, 16, 28, 8},
    {-1, WC_STATICW, u"Platzierung", 0, 170, 16, 38, 8},
    {-1, WC_STATICW, u"Nie", 0, 210, 16, 20, 8},
    {-1, WC_STATICW, u"0 -", 0, 128, 28, 10, 8},
    {kSelectedAlways, WC_EDITW, nullptr, kEdit, 140, 26, 28, 12},
    {-1, WC_STATICW, u"-", 0, 170, 28, 4, 8},
    {kSelectedNever, WC_EDITW, nullptr, kEdit, 178, 26, 28, 12},
    {-1, WC_STATICW, u"- Max km", 0, 208, 28, 32, 8},
    {-1, WC_STATICW, u"Pixel reserviert", 0, 128, 46, 60, 8},
    {kSelectedReserved, WC_EDITW, nullptr, kEdit, 190, 44, 28, 12},
    {-1, WC_STATICW, u"Pixel geprüft", 0, 128, 62, 60, 8},
    {kSelectedChecked, WC_EDITW, nullptr, kEdit, 190, 60, 28, 12},
    {-1, WC_STATICW, u"KM-Angaben = Anzahl Kilometer in der Karte pro cm auf dem Bildschirm", 0, 4,
     84, 238, 8},
};
constexpr DialogTemplate kPage2{
    DS_CONTROL | WS_CHILD, WS_EX_CONTROLPARENT, 0, 0, 246, 96, nullptr, kPage2Items};

// Shows a number the view answered; a getter without a value (S_FALSE) leaves the field.
template <typename Getter> void ShowNumber(ITownView* view, Getter getter, int id, auto&& show) {
    LONG value = 0;
    // The test is for S_OK and not SUCCEEDED, because S_FALSE also counts as success and would put
    // the initial 0 into the field. Failure codes such as E_ABORT leave the field alone too.
    if ((view->*getter)(&value) == S_OK) {
        show(id, static_cast<int>(value));
    }
}

} // namespace

CTownViewPropertyPage::CTownViewPropertyPage()
    : PropertyPage(kPage1, LayerStringPointer(kPage1Title)) {}

// The results of the getters are not looked at. Each local starts with a value, so a getter that
// fails without writing shows that value instead of random memory.
void CTownViewPropertyPage::ReadObject(IUnknown* object) {
    ComPtr<ITownView2> view;
    if (FAILED(object->QueryInterface(IID_ITownView2, view.PutVoid()))) {
        return;
    }
    LONG minSize = 0;
    LONG maxSize = 0;
    view->get_SymbolSize(&minSize, &maxSize);
    SetItemInt(kMinSize, static_cast<int>(minSize));
    SetItemInt(kMaxSize, static_cast<int>(maxSize));
    ESymbolKind kind = skRECTANGLE;
    view->get_SymbolKind(&kind);
    // The index in kKindButtons is the symbol kind itself: kind 2 checks kCrosses and unchecks the
    // other four.
    for (int i = 0; i < static_cast<int>(std::size(kKindButtons)); ++i) {
        CheckItem(kKindButtons[i], i == kind);
    }
    // Must come after the loop above, because it reads the checked state of the atlas button.
    EnableFillColor();
    ULONG color = 0;
    view->get_SymbolColor(&color);
    m_symbolColor = color;
    // The slot number serves both as the index into m_fonts and as the font the view is asked for,
    // so the two orders have to agree.
    for (int slot = tfHUGE; slot <= tfSMALL; ++slot) {
        ReadLogFontFields(m_fonts[static_cast<size_t>(slot)], [&](auto... fields) {
            return view->get_Font(static_cast<ETownFonts>(slot), fields...);
        });
    }
    // Without a render configuration the view answers E_ABORT and writes nothing; the field then
    // shows this 0.
    LONG characters = 0;
    view->get_MinimumCharacters(&characters);
    SetItemInt(kMinimumCharacters, static_cast<int>(characters));
    uint8_t flag = 0;
    view->get_ShowPLZ(&flag);
    CheckItem(kShowPostcodes, flag != 0);
    // The two name colours arrive translated to RGB, whereas the fill colour above arrives exactly
    // as the view stores it.
    view->get_SymbolTextColor(&color);
    m_textColor = color;
    view->get_SelectedTextColor(&color);
    m_selectedTextColor = color;
    double never = 0;
    view->get_ShowTownSymbolsNever(&never);
    SetItemDouble(kSymbolsNever, never);
    // Cleared again so that the postcode answer cannot carry over into the second check box if the
    // next getter fails.
    flag = 0;
    view->get_ShowTownSymbolsIfTextNotVisible(&flag);
    CheckItem(kSymbolsWithoutText, flag != 0);
}

// Every setting is sent, changed or not. That is cheap, because a setter that finds its value
// unchanged returns S_FALSE without redrawing.
void CTownViewPropertyPage::WriteObject(IUnknown* object) {
    ComPtr<ITownView2> view;
    if (FAILED(object->QueryInterface(IID_ITownView2, view.PutVoid()))) {
        return;
    }
    // The view limits what it takes; the reload after Apply shows what it kept.
    view->put_SymbolSize(GetItemInt(kMinSize), GetItemInt(kMaxSize));
    // Starts with the last kind, so the loop needs to test only the first four buttons. With
    // kCrosses checked it stops at i = 2; with the fifth button checked, or none, this value
    // stays.
    ESymbolKind kind = skCIRCLEEXTENTED;
    for (int i = 0; i < static_cast<int>(std::size(kKindButtons)) - 1; ++i) {
        if (IsItemChecked(kKindButtons[i])) {
            kind = static_cast<ESymbolKind>(i);
            break;
        }
    }
    view->put_SymbolKind(kind);
    view->put_SymbolColor(m_symbolColor);
    for (int slot = tfHUGE; slot <= tfSMALL; ++slot) {
        WriteLogFontFields(m_fonts[static_cast<size_t>(slot)], [&](auto... fields) {
            return view->put_Font(static_cast<ETownFonts>(slot), fields...);
        });
    }
    view->put_MinimumCharacters(GetItemInt(kMinimumCharacters));
    view->put_ShowPLZ(IsItemChecked(kShowPostcodes) ? 1 : 0);
    view->put_SymbolTextColor(m_textColor);
    view->put_SelectedTextColor(m_selectedTextColor);
    view->put_ShowTownSymbolsNever(GetItemDouble(kSymbolsNever));
    view->put_ShowTownSymbolsIfTextNotVisible(IsItemChecked(kSymbolsWithoutText) ? 1 : 0);
}

void CTownViewPropertyPage::EnableFillColor() {
    // Atlas symbols bring their own colours.
    EnableItem(kFillColor, !IsItemChecked(kAtlasSymbols));
}

// Colour and font buttons are handled completely here and return early. Other notifications,
// including clicks on the kind buttons, go on to the base class.
void CTownViewPropertyPage::OnControlChanged(int code, int id, HWND control) {
    if (code == BN_CLICKED) {
        switch (id) {
        case kFillColor:
            PickColor(m_symbolColor);
            return;
        case kTextColor:
            PickColor(m_textColor);
            return;
        case kSelectedTextColor:
            PickColor(m_selectedTextColor);
            return;
        default:
            break;
        }
        if (id >= kHugeFont && id <= kSmallFont) {
            // Button 229 gives 229 - 227 = 2, the medium font. The range test before it keeps the
            // index within the four elements of m_fonts.
            PickFont(m_fonts[static_cast<size_t>(id - kHugeFont)]);
            return;
        }
        if (std::find(std::begin(kKindButtons), std::end(kKindButtons), id) !=
            std::end(kKindButtons)) {
            // By the time BN_CLICKED arrives, the automatic radio button has already changed its
            // state, so the atlas button can be read directly.
            EnableFillColor();
        }
    }
    CPropertyPageBase::OnControlChanged(code, id, control);
}

CTownViewPropertyPage2::CTownViewPropertyPage2()
    : PropertyPage(kPage2, LayerStringPointer(kPage2Title)) {}

void CTownViewPropertyPage2::ReadObject(IUnknown* object) {
    ComPtr<ITownView> view;
    if (FAILED(object->QueryInterface(IID_ITownView, view.PutVoid()))) {
        return;
    }
    auto showInt = [this](int id, int value) { SetItemInt(id, value); };
    double never = 0;
    double always = 0;
    // The never scale is the first argument, although its field stands to the right of the always
    // field. Both are doubles, so the compiler would not notice a swap.
    view->get_SymbolTextRanges(&never, &always);
    SetItemDouble(kTextNever, never);
    SetItemDouble(kTextAlways, always);
    ShowNumber(view.Get(), &ITownView::get_SymbolTextAdditionalSpace, kTextReserved, showInt);
    ShowNumber(view.Get(), &ITownView::get_SymbolTextCheckSpace, kTextChecked, showInt);
    view->get_SelectedTextRanges(&never, &always);
    SetItemDouble(kSelectedNever, never);
    SetItemDouble(kSelectedAlways, always);
    ShowNumber(view.Get(), &ITownView::get_SelectedTextAdditionalSpace, kSelectedReserved, showInt);
    ShowNumber(view.Get(), &ITownView::get_SelectedTextCheckSpace, kSelectedChecked, showInt);
}

// Each pair of scales goes over in one call, so the view judges both values together and raises a
// never scale that lies below its always scale.
void CTownViewPropertyPage2::WriteObject(IUnknown* object) {
    ComPtr<ITownView> view;
    if (FAILED(object->QueryInterface(IID_ITownView, view.PutVoid()))) {
        return;
    }
    view->put_SymbolTextRanges(GetItemDouble(kTextNever), GetItemDouble(kTextAlways));
    view->put_SymbolTextAdditionalSpace(GetItemInt(kTextReserved));
    view->put_SymbolTextCheckSpace(GetItemInt(kTextChecked));
    view->put_SelectedTextRanges(GetItemDouble(kSelectedNever), GetItemDouble(kSelectedAlways));
    view->put_SelectedTextAdditionalSpace(GetItemInt(kSelectedReserved));
    view->put_SelectedTextCheckSpace(GetItemInt(kSelectedChecked));
}

// For WM_COMMAND the notification code is in the high word of wParam and the control id in the low
// word. The pair is checked when the field loses the focus, not while typing, since a half-typed
// number would often be out of order. The answer is false on every path, even after a pair was
// adjusted.
bool CTownViewPropertyPage2::OnPageMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND || HIWORD(wParam) != EN_KILLFOCUS) {
        return false;
    }
    // The always scale of a pair must not stay above its never scale.
    const int left = LOWORD(wParam);
    // The pair of the selected towns is tried only when the first call answers false.
    if (!KeepScalePairInOrder(left, kTextAlways, kTextNever)) {
        KeepScalePairInOrder(left, kSelectedAlways, kSelectedNever);
    }
    return false;
}

} // namespace townview
