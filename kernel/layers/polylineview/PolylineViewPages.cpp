/*
 * Two property pages move settings between dialog controls and a polyline view. ReadObject queries
 * the view's interface and fills the controls, and WriteObject queries it again and puts the
 * values back. The first page keeps its numbers in the edit fields and the font in m_font. The
 * second works on arrays held in m_entries, where the row selected in the entry list is the index
 * into each array; its handlers change the array element first and then mark the page dirty, and
 * nothing reaches the view before WriteObject.
 */
#include "kernel/layers/polylineview/PolylineViewPages.h"

#include "interfaces/map/PolylineViewInterfaces.h"
#include "kernel/layers/LayerStrings.h"
#include "kernel/layers/LogFontFields.h"
#include "platform/com/Memory.h"
#include "platform/window/Choosers.h"

#include <algorithm>
#include <iterator>

namespace polylineview {
namespace {

// Page 1, dialog 124.
constexpr int kFontButton = 206;
constexpr int kTextRange = 207;
constexpr int kBorderFactor = 236;

constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

// Items with id -1 are fixed text and frames that no handler looks up; the named ids tie the other
// items to the code below.
constexpr DialogItem kPage1Items[] = {
    {-1, WC_BUTTONW, u"Beschriftung", BS_GROUPBOX, 4, 4, 220, 62},
    {-1, WC_STATICW, u"KM-Angaben = Anzahl Kilometer in der Karte pro cm auf dem Bildschirm", 0, 10,
     16, 200, 16},
    {-1, WC_STATICW, u"Verwenden von 0 bis", 0, 10, 36, 70, 8},
    {kTextRange, WC_EDITW, nullptr, kEdit, 82, 34, 40, 12},
    {-1, WC_STATICW, u"KM", 0, 126, 36, 14, 8},
    {kFontButton, WC_BUTTONW, u"Schriftart", kButton, 150, 34, 60, 14},
    {-1, WC_BUTTONW, u"Linienbreite (nur bei Grenzen und Tunnels)", BS_GROUPBOX, 4, 70, 220, 80},
    {kBorderFactor, WC_EDITW, nullptr, kEdit, 10, 84, 40, 12},
    {-1, WC_STATICW, u"Multiplikator für die Basiswerte", 0, 56, 86, 150, 8},
    {-1, WC_STATICW,
     u"Dieser Wert erlaubt eine Änderung der Basiswerte für die Strichstärken von z.B. Grenzen. "
     u"Hiermit können die Werte für sämtliche Detaillierungsstufen gleichzeitig manipuliert "
     u"werden.",
     0, 10, 102, 206, 40},
};
constexpr DialogTemplate kPage1{
    DS_CONTROL | WS_CHILD, WS_EX_CONTROLPARENT, 0, 0, 228, 154, nullptr, kPage1Items};
constexpr UINT kPage1Title = 106;

// Page 2, dialog 305.
constexpr int kEntryList = 202;
constexpr int kEntryColor = 204;
constexpr int kDrawStyleList = 291;
constexpr int kHatchColor = 317;
constexpr int kTransparency = 328;
constexpr int kNoHatch = 329;
// The hatch radios for the styles 0 to 5.
constexpr int kHatchRadios[] = {322, 323, 324, 325, 326, 327};
// Styles 0 to 5 are positions in kHatchRadios, so -1 is free for "no hatch" and -2 (kNoHatchStyle
// - 1) can mean "not a hatch style at all".
constexpr LONG kNoHatchStyle = -1;
// The names are the string resources 168 to 172, added in that order, so a row of the list has the
// same number as its EDrawStyle value.
constexpr UINT kFirstDrawStyleName = 168;
constexpr UINT kDrawStyleNames = 5;
constexpr UINT kPage2Title = 292;

constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// WS_GROUP on the first radio opens the group and WS_GROUP on the hatch colour button ends it. The
// seven radios between them exclude one another automatically; a new radio has to be placed inside
// this run.
constexpr DialogItem kPage2Items[] = {
    {-1, WC_BUTTONW, u"Darstellungsart und Farben", BS_GROUPBOX, 4, 4, 230, 70},
    {-1, WC_STATICW, u"Gebietstyp", 0, 10, 18, 60, 8},
    {kEntryList, WC_COMBOBOXW, nullptr, kList, 80, 16, 140, 120},
    {-1, WC_STATICW, u"Darstellungsart", 0, 10, 36, 60, 8},
    {kDrawStyleList, WC_COMBOBOXW, nullptr, kList, 80, 34, 140, 80},
    {kEntryColor, WC_BUTTONW, u"Farbe des Gebietes", kButton, 80, 52, 140, 14},
    {-1, WC_BUTTONW, u"Schraffur Stil", BS_GROUPBOX, 4, 78, 230, 100},
    {kNoHatch, WC_BUTTONW, u"Keine Schraffur", kRadio | WS_GROUP, 10, 90, 80, 10},
    {322, WC_BUTTONW, u"Horizontal", kRadio, 10, 102, 80, 10},
    {323, WC_BUTTONW, u"Vertikal", kRadio, 10, 114, 80, 10},
    {324, WC_BUTTONW, u"FDiagonal", kRadio, 10, 126, 80, 10},
    {325, WC_BUTTONW, u"BDiagonal", kRadio, 10, 138, 80, 10},
    {326, WC_BUTTONW, u"Cross", kRadio, 10, 150, 80, 10},
    {327, WC_BUTTONW, u"Diacross", kRadio, 10, 162, 80, 10},
    {kHatchColor, WC_BUTTONW, u"Farbe der Schraffurlinien", kButton | WS_GROUP, 110, 90, 110, 14},
    {-1, WC_BUTTONW, u"Transparenz", BS_GROUPBOX, 4, 182, 230, 40},
    {kTransparency, WC_SCROLLBARW, nullptr, SBS_HORZ | WS_TABSTOP, 10, 196, 210, 10},
    {-1, WC_STATICW, u"transparent", 0, 10, 208, 50, 8},
    {-1, WC_STATICW, u"semi", 0, 105, 208, 30, 8},
    {-1, WC_STATICW, u"deckend", 0, 185, 208, 40, 8},
};
constexpr DialogTemplate kPage2{
    DS_CONTROL | WS_CHILD, WS_EX_CONTROLPARENT, 0, 0, 238, 226, nullptr, kPage2Items};

// The scroll bar shows transparency from 0 to 1 in steps of 0.1.
constexpr double kTransparencyStep = 0.1;

// Scroll codes of WM_HSCROLL.
constexpr int kLineLeft = 0;
constexpr int kLineRight = 1;
constexpr int kPageLeft = 2;
constexpr int kPageRight = 3;
constexpr int kThumbPosition = 4;
constexpr int kThumbTrack = 5;

// Maps a control id to a hatch style: 329 gives -1, 324 gives 2 (its position in kHatchRadios),
// and an id that is no hatch radio, such as 204, gives -2. Callers can therefore test for style >=
// kNoHatchStyle to learn whether the id was a hatch radio.
LONG HatchStyleOfRadio(int id) {
    if (id == kNoHatch) {
        return kNoHatchStyle;
    }
    const auto* found = std::find(std::begin(kHatchRadios), std::end(kHatchRadios), id);
    return found == std::end(kHatchRadios)
               ? kNoHatchStyle - 1
               : static_cast<LONG>(std::distance(std::begin(kHatchRadios), found));
}

// Takes the pointer by reference to reset it as well. CoTaskMemFree ignores null, so freeing the
// same member twice in a row does no harm.
template <typename T> void FreeArray(T*& array) {
    CoTaskMemFree(array);
    array = nullptr;
}

} // namespace

CPolylineViewPropertyPage::CPolylineViewPropertyPage()
    : PropertyPage(kPage1, LayerStringPointer(kPage1Title)) {}

// An object without IPolylineView2 leaves the controls as they are.
void CPolylineViewPropertyPage::ReadObject(IUnknown* object) {
    ComPtr<IPolylineView2> view;
    if (FAILED(object->QueryInterface(IID_IPolylineView2, view.PutVoid()))) {
        return;
    }
    // The helper calls the lambda with the separate font arguments that get_Font expects, which
    // keeps m_font as the single copy on the page.
    ReadLogFontFields(m_font, [&](auto... fields) { return view->get_Font(fields...); });
    double range = 0;
    view->get_TextRange(&range);
    SetItemDouble(kTextRange, range);
    double factor = 0;
    const bool hasFactor = SUCCEEDED(view->get_BorderWidthFactor(&factor));
    // A view without line widths shows the neutral factor and offers no change.
    SetItemDouble(kBorderFactor, hasFactor ? factor : 1.0);
    EnableItem(kBorderFactor, hasFactor);
}

// Writes the font and both numbers whether or not they were edited. If ReadObject found no border
// factor, the disabled field still holds the neutral 1.0, and that is the value put here.
void CPolylineViewPropertyPage::WriteObject(IUnknown* object) {
    ComPtr<IPolylineView2> view;
    if (FAILED(object->QueryInterface(IID_IPolylineView2, view.PutVoid()))) {
        return;
    }
    WriteLogFontFields(m_font, [&](auto... fields) { return view->put_Font(fields...); });
    view->put_TextRange(GetItemDouble(kTextRange));
    view->put_BorderWidthFactor(GetItemDouble(kBorderFactor));
}

// Handles the font button, which edits m_font in place; other notifications, those of the two edit
// fields among them, go on to the base class.
void CPolylineViewPropertyPage::OnControlChanged(int code, int id, HWND control) {
    if (code == BN_CLICKED && id == kFontButton) {
        PickFont(m_font);
        return;
    }
    CPropertyPageBase::OnControlChanged(code, id, control);
}

CPolylineViewPropertyPage2::CPolylineViewPropertyPage2()
    : PropertyPage(kPage2, LayerStringPointer(kPage2Title)) {}

CPolylineViewPropertyPage2::~CPolylineViewPropertyPage2() {
    FreeEntries();
}

// The count goes to 0 together with the arrays. Selected() then returns -1, which keeps the
// handlers from indexing a null array.
void CPolylineViewPropertyPage2::FreeEntries() {
    FreeArray(m_entries.types);
    FreeArray(m_entries.penColors);
    FreeArray(m_entries.brushColors);
    FreeArray(m_entries.hatchLineColors);
    FreeArray(m_entries.hatchStyles);
    FreeArray(m_entries.alphablending);
    m_entries.count = 0;
}

// Runs for a new dialog, so entries left from an earlier one are dropped first. m_scroll does its
// arithmetic on m_scrollState, not on the real scroll bar, which ShowTransparency and Scroll
// update by message. The style names and the scroll state are ready before LoadPage because
// ReadObject selects a style row and sets up m_scroll.
void CPolylineViewPropertyPage2::OnInitPage() {
    FreeEntries();
    m_scrollState = HeadlessScrollBar{};
    m_scroll.SetWindow(&m_scrollState);
    for (UINT i = 0; i < kDrawStyleNames; ++i) {
        AddStringResource(kDrawStyleList, kFirstDrawStyleName + i);
    }
    EnableItem(kDrawStyleList, false);
    LoadPage();
}

void CPolylineViewPropertyPage2::ReadObject(IUnknown* object) {
    // The entries are read once per dialog: after an apply the page shows its own values.
    if (ComboIndex(kEntryList) >= 0) {
        return;
    }
    ComPtr<IPolylineView4> view;
    if (FAILED(object->QueryInterface(IID_IPolylineView4, view.PutVoid()))) {
        return;
    }
    // Starts as dsAREA, so a view that reports no style is treated as a plain area.
    EDrawStyle style = dsAREA;
    view->get_DrawStyle(&style);
    SelectComboIndex(kDrawStyleList, style);
    EnableItem(kEntryColor, style != dsBITMAP);
    EnableItem(kTransparency, style == dsAREA);
    // The getter below overwrites the six pointers, so arrays still held here must be freed first
    // or they would leak.
    FreeEntries();
    view->get_AreaProperties(&m_entries.types, &m_entries.penColors, &m_entries.brushColors,
                             &m_entries.hatchLineColors, &m_entries.hatchStyles,
                             &m_entries.alphablending, &m_entries.count);
    // Without types or with a negative count the page behaves as if it had no entries: the loop
    // below adds no row and Selected() returns -1.
    if (m_entries.types == nullptr || m_entries.count < 0) {
        m_entries.count = 0;
    }
    for (LONG i = 0; i < m_entries.count; ++i) {
        AddComboText(kEntryList, AreaTypeName(m_entries.types[i]).c_str());
    }
    // The row must be selected before ShowHatch and ShowTransparency, because both take their
    // values from Selected().
    SelectComboIndex(kEntryList, 0);
    // With fewer than two entries there is nothing to choose between.
    EnableItem(kEntryList, m_entries.count >= 2);
    ShowHatch(style == dsAREA);
    ShowTransparency();
}

// Hands over the complete arrays, including entries the user never touched. The page keeps the
// arrays and goes on editing them after an apply.
void CPolylineViewPropertyPage2::WriteObject(IUnknown* object) {
    ComPtr<IPolylineView4> view;
    if (FAILED(object->QueryInterface(IID_IPolylineView4, view.PutVoid()))) {
        return;
    }
    view->put_AreaProperties(m_entries.types, m_entries.penColors, m_entries.brushColors,
                             m_entries.hatchLineColors, m_entries.hatchStyles,
                             m_entries.alphablending, m_entries.count);
}

// Checks the row against the entry count as well as for -1, so a result of 0 or more can be used
// directly as an index into the entry arrays.
int CPolylineViewPropertyPage2::Selected() const {
    const int selected = ComboIndex(kEntryList);
    return selected >= 0 && selected < m_entries.count ? selected : -1;
}

// Shows the hatching of the selected entry. Without a selection the style is -2, which matches no
// radio, and everything is disabled. An entry with a style outside -1 to 5, say 7, also leaves all
// radios unchecked.
void CPolylineViewPropertyPage2::ShowHatch(bool enabled) {
    const int selected = Selected();
    const LONG style = selected >= 0 ? m_entries.hatchStyles[selected] : kNoHatchStyle - 1;
    const bool valid = selected >= 0;
    EnableItem(kNoHatch, valid && enabled);
    CheckItem(kNoHatch, valid && style == kNoHatchStyle);
    for (int i = 0; i < static_cast<int>(std::size(kHatchRadios)); ++i) {
        EnableItem(kHatchRadios[i], valid && enabled);
        CheckItem(kHatchRadios[i], valid && style == i);
    }
    EnableItem(kHatchColor, valid && enabled && style != kNoHatchStyle);
}

// Shows the selected entry's alpha, or 0 without a selection. Setup has to come before Thumb(),
// which gives the position for the real bar within kThumbMin to kThumbMax.
void CPolylineViewPropertyPage2::ShowTransparency() {
    const int selected = Selected();
    const double alpha = selected >= 0 ? m_entries.alphablending[selected] : 0.0;
    m_scroll.Setup(0.0, 1.0, kTransparencyStep, alpha);
    HWND bar = GetDlgItem(DialogWindow(), kTransparency);
    SendMessageW(bar, SBM_SETRANGE, ScrollBarControl::kThumbMin, ScrollBarControl::kThumbMax);
    SendMessageW(bar, SBM_SETPOS, static_cast<WPARAM>(m_scroll.Thumb()), TRUE);
}

// The caller passes the array to change, either the brush or the hatch line colours. It may be
// null when there are no entries, so the selection is checked before it is read. A cancelled
// dialog changes nothing.
void CPolylineViewPropertyPage2::ChooseEntryColor(ULONG* colors) {
    const int selected = Selected();
    if (selected < 0) {
        return;
    }
    COLORREF color = colors[selected];
    if (ChooseShadedColor(GetParent(DialogWindow()), color, CC_FULLOPEN)) {
        colors[selected] = color;
        SetDirty(Loaded());
    }
}

void CPolylineViewPropertyPage2::OnControlChanged(int code, int id, HWND control) {
    // Tested before the notification code, so any notification from the entry list refreshes the
    // hatch and transparency controls from the arrays.
    if (id == kEntryList) {
        ShowHatch(true);
        ShowTransparency();
        return;
    }
    if (code != BN_CLICKED) {
        CPropertyPageBase::OnControlChanged(code, id, control);
        return;
    }
    if (id == kEntryColor) {
        ChooseEntryColor(m_entries.brushColors);
        return;
    }
    if (id == kHatchColor) {
        ChooseEntryColor(m_entries.hatchLineColors);
        return;
    }
    const LONG style = HatchStyleOfRadio(id);
    if (style >= kNoHatchStyle) {
        const int selected = Selected();
        // Clicking the radio that is already set finds the same style in the array and does not
        // mark the page dirty.
        if (selected >= 0 && IsItemChecked(id) && m_entries.hatchStyles[selected] != style) {
            m_entries.hatchStyles[selected] = style;
            EnableItem(kHatchColor, style != kNoHatchStyle);
            SetDirty(Loaded());
        }
        return;
    }
    CPropertyPageBase::OnControlChanged(code, id, control);
}

// The thumb position is the high word of wParam. The cast to int16_t keeps its sign: 0xFFFF
// becomes -1 and not 65535.
bool CPolylineViewPropertyPage2::OnPageMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_HSCROLL) {
        return false;
    }
    Scroll(LOWORD(wParam), static_cast<int>(static_cast<int16_t>(HIWORD(wParam))));
    return true;
}

// Line and page codes both move by one step of 0.1. Other codes, such as the one Windows sends
// when scrolling ends, return before anything is written.
void CPolylineViewPropertyPage2::Scroll(int code, int thumb) {
    switch (code) {
    case kLineLeft:
    case kPageLeft:
        m_scroll.StepBack();
        break;
    case kLineRight:
    case kPageRight:
        m_scroll.StepForward();
        break;
    case kThumbPosition:
    case kThumbTrack:
        m_scroll.SetPercent(thumb);
        break;
    default:
        return;
    }
    // A scroll bar control does not move its own thumb; without this message it would jump back
    // after a drag.
    SendDlgItemMessageW(DialogWindow(), kTransparency, SBM_SETPOS,
                        static_cast<WPARAM>(m_scroll.Thumb()), TRUE);
    const int selected = Selected();
    // Writes and marks dirty on a real change alone, so a scroll that ends at the same position
    // leaves the page clean.
    if (selected >= 0 && m_entries.alphablending[selected] != m_scroll.Position()) {
        m_entries.alphablending[selected] = m_scroll.Position();
        SetDirty(Loaded());
    }
}

} // namespace polylineview
