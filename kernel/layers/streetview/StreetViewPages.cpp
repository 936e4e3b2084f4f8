/*
 * Builds the five property pages that edit a street view's label fonts, text placement, symbols
 * and colours. Each page pairs a constexpr dialog template with handlers: ReadObject asks the
 * object for the view interface the page needs and fills the controls, and WriteObject reads the
 * controls back into the matching setters. Control ids tie the two halves together and count only
 * within their own dialog, so 207 is a combo box on page 1 but a checkbox on page 3. Fonts and
 * colours have no control that could hold them and wait in members until they are written. Pages 3
 * and 5 share one class driven by a table of rows. An object that lacks the interface is passed
 * over in both directions.
 */
#include "kernel/layers/streetview/StreetViewPages.h"

#include "interfaces/map/StreetViewInterfaces.h"
#include "kernel/layers/LayerStrings.h"
#include "kernel/layers/LogFontFields.h"
#include "platform/com/Memory.h"

#include <algorithm>

namespace streetview {
namespace {

constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
// An auto checkbox toggles itself before it sends BN_CLICKED, so EnableLimits already sees the new
// state when a click arrives.
constexpr DWORD kBox = BS_AUTOCHECKBOX | WS_TABSTOP;
// The drop-down list allows no typing, and without CBS_SORT the entries keep the order they were
// added in, which the smoothing indices rely on. The height of 60 in the templates covers the
// opened list, not the closed box.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// WS_EX_CONTROLPARENT lets the Tab key move through the controls of a page that is itself a child
// window. The template only refers to the items, so the array behind the span needs static
// storage, as the constexpr tables here have.
constexpr DialogTemplate Page(int cx, int cy, std::span<const DialogItem> items) {
    return DialogTemplate{DS_CONTROL | WS_CHILD, WS_EX_CONTROLPARENT, 0, 0, cx, cy, nullptr, items};
}

// ---- page 1: the label fonts (dialog 107) ----

struct FontGroup {
    // Ids of the button that opens the font dialog and of the combo box for smoothing. Both must
    // match the items in kPage1Items.
    int button;
    int smoothing;
    // Doubles as the index into m_fonts and m_colors, so a new group needs a value that fits both.
    EStreetFonts font;
    bool withColor; // TrueType only, with its font colour
};
constexpr FontGroup kFontGroups[] = {{227, 205, tfSIGN, false},
                                     {229, 202, tfBIGCITYSTREET, true},
                                     {237, 204, tfSMALLCITYSTREET, true},
                                     {228, 207, tfHOUSENUMBER, true}};
// The combo entries are the consecutive string resources 119, 120 and 121, so their order in the
// resources decides what each index means.
constexpr UINT kFirstSmoothingText = 119;
constexpr UINT kSmoothingTexts = 3;
// Combo index 0, and index 1 below, are positions in the order OnInitPage adds the strings. The
// third entry, index 2, has no constant and stands for any other quality.
constexpr int kAlwaysSmooth = 0;
constexpr int kNeverSmooth = 1;

constexpr DialogItem kPage1Items[] = {
    {-1, WC_BUTTONW, u"Straßennummern-Schilder", BS_GROUPBOX, 4, 4, 220, 30},
    {227, WC_BUTTONW, u"Schriftart", kButton, 10, 14, 60, 14},
    {205, WC_COMBOBOXW, nullptr, kList, 80, 14, 130, 60},
    {-1, WC_BUTTONW, u"Große Stadtstraßen", BS_GROUPBOX, 4, 38, 220, 30},
    {229, WC_BUTTONW, u"Schriftart", kButton, 10, 48, 60, 14},
    {202, WC_COMBOBOXW, nullptr, kList, 80, 48, 130, 60},
    {-1, WC_BUTTONW, u"Kleine Stadtstraßen", BS_GROUPBOX, 4, 72, 220, 30},
    {237, WC_BUTTONW, u"Schriftart", kButton, 10, 82, 60, 14},
    {204, WC_COMBOBOXW, nullptr, kList, 80, 82, 130, 60},
    {-1, WC_BUTTONW, u"Hausnummern", BS_GROUPBOX, 4, 106, 220, 30},
    {228, WC_BUTTONW, u"Schriftart", kButton, 10, 116, 60, 14},
    {207, WC_COMBOBOXW, nullptr, kList, 80, 116, 130, 60},
};
// The size follows from the group boxes plus a margin of 4: 4 + 220 + 4 = 228 wide and 106 + 30 +
// 4 = 140 high. A further group must raise the height as well.
constexpr DialogTemplate kPage1 = Page(228, 140, kPage1Items);

// ---- page 2: text placement (dialog 133) ----

constexpr int kSignNever = 214;
constexpr int kSignAlways = 216;
constexpr int kSignReserved = 223;
constexpr int kSignChecked = 224;
constexpr int kCityNever = 220;
constexpr int kCityAlways = 222;
constexpr int kCityHorizontal = 232;
constexpr int kCityVertical = 234;

// Items with id -1 are captions and frames the code never addresses. The order of the others is
// also the tab order.
constexpr DialogItem kPage2Items[] = {
    {-1, WC_BUTTONW, u"Straßennummern (z.B A 5)", BS_GROUPBOX, 4, 4, 118, 76},
    {-1, WC_STATICW, u"Immer", 0, 20, 16, 28, 8},
    {-1, WC_STATICW, u"Max km", 0, 60, 16, 28, 8},
    {kSignAlways, WC_EDITW, nullptr, kEdit, 20, 26, 34, 12},
    {kSignNever, WC_EDITW, nullptr, kEdit, 60, 26, 34, 12},
    {-1, WC_STATICW, u"Pixel reserviert", 0, 8, 46, 60, 8},
    {kSignReserved, WC_EDITW, nullptr, kEdit, 70, 44, 28, 12},
    {-1, WC_STATICW, u"Pixel geprüft", 0, 8, 62, 60, 8},
    {kSignChecked, WC_EDITW, nullptr, kEdit, 70, 60, 28, 12},
    {-1, WC_BUTTONW, u"Straßennamen (z.B. Hauptstraße)", BS_GROUPBOX, 124, 4, 118, 76},
    {-1, WC_STATICW, u"Immer", 0, 140, 16, 28, 8},
    {-1, WC_STATICW, u"Max km", 0, 180, 16, 28, 8},
    {kCityAlways, WC_EDITW, nullptr, kEdit, 140, 26, 34, 12},
    {kCityNever, WC_EDITW, nullptr, kEdit, 180, 26, 34, 12},
    {-1, WC_STATICW, u"Pixel horizontal", 0, 128, 46, 60, 8},
    {kCityHorizontal, WC_EDITW, nullptr, kEdit, 190, 44, 28, 12},
    {-1, WC_STATICW, u"Pixel vertikal", 0, 128, 62, 60, 8},
    {kCityVertical, WC_EDITW, nullptr, kEdit, 190, 60, 28, 12},
};
constexpr DialogTemplate kPage2 = Page(246, 84, kPage2Items);

// ---- page 3: signs and symbols (dialog 144) ----

constexpr int kJunctionTexts = 207;
// Sits between the rows on page 3 but has no limit field and is not a symbol flag. It is therefore
// absent from kPage3Rows and handled separately under m_withJunctionTexts.
constexpr int kShortJunctionTexts = 364;
constexpr int kClosureTotal = 215;
constexpr int kClosurePedestrian = 212;
constexpr int kClosureDirt = 213;
constexpr int kPedestrianLimit = 245;
constexpr int kDirtLimit = 246;

// Each row links a checkbox, the symbol flag it switches and the edit field for that symbol's
// limit. The page keeps only a span of this table. The id pairs must agree with the FLAG_ROW lines
// below: a row missing here would show controls that are neither filled nor written.
constexpr SymbolFlagRow kPage3Rows[] = {
    {203, sfONEWAY, 256},        {206, sfHOUSENUMBER, 257},       {207, sfTEXTHIGHWAYJUNCTION, 264},
    {215, sfCLOSURETOTAL, 247},  {212, sfCLOSUREPEDESTRIAN, 245}, {213, sfCLOSUREDIRT, 246},
    {218, sfCLOSUREWATER, 248},  {221, sfCLOSUREDANGER, 249},     {230, sfCLOSUREVAN, 250},
    {238, sfCLOSURE28T, 251},    {239, sfCLOSUREHEIGHT, 253},     {240, sfCLOSUREWIDTH, 254},
    {241, sfCLOSUREWEIGHT, 255}, {242, sfCLOSUREAXLEWEIGHT, 261}, {262, sfCLOSUREMULTIPLE, 263},
    {244, sfCHANGED, 252},
};

// Expands to two initialisers, the checkbox and its limit field, which is why the braces look
// unbalanced. Both share y, so a row takes 12 units and the tables step by 14.
#define FLAG_ROW(check, text, limit, y)                                                            \
    {check, WC_BUTTONW, text, kBox, 8, y, 180, 10}, {                                              \
        limit, WC_EDITW, nullptr, kEdit, 192, y, 40, 12                                            \
    }

constexpr DialogItem kPage3Items[] = {
    FLAG_ROW(203, u"Pfeile für Einbahnstraßen bis", 256, 6),
    FLAG_ROW(206, u"Beschriftung für Hausnummern bis", 257, 20),
    FLAG_ROW(207, u"Beschriftung für AK, AD, AS bis", 264, 34),
    {364, WC_BUTTONW, u"Kurze Texte verwenden", kBox, 20, 48, 160, 10},
    FLAG_ROW(215, u"Schilder für generelles Fahrverbot bis", 247, 62),
    FLAG_ROW(212, u"Schilder für Fahrverbot in Fußgängerzonen", 245, 76),
    FLAG_ROW(213, u"Schilder für Fahrverbot auf Feldwegen", 246, 90),
    FLAG_ROW(218, u"Sperre für wassergefährdende Transp. bis", 248, 104),
    FLAG_ROW(221, u"Schilder für Gefahrgutsperre bis", 249, 118),
    FLAG_ROW(230, u"Schilder für LKW-Fahrverbot bis", 250, 132),
    FLAG_ROW(238, u"Schilder für Fahrverbot über 28 Tonnen bis", 251, 146),
    FLAG_ROW(239, u"Schilder für Höhenbeschränkung bis", 253, 160),
    FLAG_ROW(240, u"Schilder für Breitenbeschränkung bis", 254, 174),
    FLAG_ROW(241, u"Schilder für Gewichtsbeschränkung bis", 255, 188),
    FLAG_ROW(242, u"Schilder für Achslastbeschränkung bis", 261, 202),
    FLAG_ROW(262, u"Schilder für sonstige Beschränkungen bis", 263, 216),
    FLAG_ROW(244, u"Symbole für geänderte Straßen bis", 252, 230),
};
constexpr DialogTemplate kPage3 = Page(240, 246, kPage3Items);

// ---- page 5: route markings (dialog 370) ----

constexpr SymbolFlagRow kPage5Rows[] = {
    {243, sfSCENICROUTE, 258},      {259, sfTOLLROUTE, 260},       {261, sfFREEFORDELIVERY, 262},
    {265, sfFREEFOREMERGENCY, 266}, {267, sfBLOCKEDINWINTER, 268}, {269, sfRESIDENTIALCAR, 270},
    {271, sfRESIDENTIALTRUCK, 272},
};

// The ids repeat those in kPage5Rows, so a new marking needs an entry in both tables and a taller
// page: the last row ends at 90 + 12 = 102, and 4 more give 106.
constexpr DialogItem kPage5Items[] = {
    FLAG_ROW(243, u"Markierung für schöne Strecken bis", 258, 6),
    FLAG_ROW(259, u"Unterlegung für Maut bis", 260, 20),
    FLAG_ROW(261, u"Markierung für Lieferungsfreigabe bis", 262, 34),
    FLAG_ROW(265, u"Markierung für Notfallfreigabe bis", 266, 48),
    FLAG_ROW(267, u"Markierung für Wintersperre bis", 268, 62),
    FLAG_ROW(269, u"Markierung für PKW-Anlieger bis", 270, 76),
    FLAG_ROW(271, u"Markierung für LKW-Anlieger bis", 272, 90),
};
constexpr DialogTemplate kPage5 = Page(240, 106, kPage5Items);

#undef FLAG_ROW

// ---- page 4: street colours and line width (dialog 286) ----

// The nine rows: palette entry 1 to 9 with its inner and outer colour buttons.
constexpr int kFirstInnerButton = 235;
// Nine rows of two buttons from 235 end at 235 + 18 - 1 = 252. A tenth row would run into the toll
// and scenic ids that follow directly.
constexpr int kLastOuterButton = 252;
constexpr int kTollButton = 253;
constexpr int kScenicButton = 254;
constexpr int kWidthFactor = 234;
// More than the nine rows shown: entries 0, 10 and 11 have no button and are only carried from the
// view and back.
constexpr LONG kPaletteEntries = 12;

// The outer button's id is the inner one plus 1, and each row starts 2 after the previous one.
// OnControlChanged works out the palette entry from this spacing, so rows can't be renumbered or
// reordered freely.
#define COLOUR_ROW(text, inner, y)                                                                 \
    {-1, WC_STATICW, text, 0, 8, (y) + 2, 130, 8},                                                 \
        {inner, WC_BUTTONW, u"Innen", kButton, 140, y, 40, 12}, {                                  \
        (inner) + 1, WC_BUTTONW, u"Rand", kButton, 184, y, 40, 12                                  \
    }

constexpr DialogItem kPage4Items[] = {
    {-1, WC_BUTTONW, u"Straßenfarben", BS_GROUPBOX, 4, 4, 228, 176},
    COLOUR_ROW(u"Autobahn", 235, 16),
    COLOUR_ROW(u"Zweispurige Bundesstraße", 237, 32),
    COLOUR_ROW(u"Einspurige Bundesstraße", 239, 48),
    COLOUR_ROW(u"Landstraße", 241, 64),
    COLOUR_ROW(u"Stadtstraße", 243, 80),
    COLOUR_ROW(u"Sonstige Straße", 245, 96),
    COLOUR_ROW(u"Fähre", 247, 112),
    COLOUR_ROW(u"Neue, nicht klassifizierte Straße", 249, 128),
    COLOUR_ROW(u"Fußgängerzone/Fußweg", 251, 144),
    {-1, WC_STATICW, u"Maut", 0, 8, 164, 60, 8},
    {kTollButton, WC_BUTTONW, u"Farbe", kButton, 70, 162, 40, 12},
    {-1, WC_STATICW, u"Schöne Straße", 0, 120, 164, 60, 8},
    {kScenicButton, WC_BUTTONW, u"Farbe", kButton, 184, 162, 40, 12},
    {-1, WC_BUTTONW, u"Strichstärkenfaktor", BS_GROUPBOX, 4, 184, 228, 30},
    {kWidthFactor, WC_EDITW, nullptr, kEdit, 10, 196, 50, 12},
};
constexpr DialogTemplate kPage4 = Page(236, 218, kPage4Items);

#undef COLOUR_ROW

// The quality a smoothing choice stands for, and back.
BYTE QualityOfChoice(int choice) {
    // Any choice other than 0 or 1 gives 0, which is DEFAULT_QUALITY.
    return choice == kAlwaysSmooth  ? ANTIALIASED_QUALITY
           : choice == kNeverSmooth ? NONANTIALIASED_QUALITY
                                    : 0;
}
// Not an exact inverse: each quality without an entry of its own maps to index 2. A font with
// CLEARTYPE_QUALITY thus shows the third entry and is written back as DEFAULT_QUALITY.
int ChoiceOfQuality(BYTE quality) {
    return quality == ANTIALIASED_QUALITY      ? kAlwaysSmooth
           : quality == NONANTIALIASED_QUALITY ? kNeverSmooth
                                               : static_cast<int>(kSmoothingTexts) - 1;
}

// Turns a failed QueryInterface into a null view, which each caller tests before use. The iid must
// be the one of View, since the compiler can't check the pair, and object must not be null.
template <typename View> ComPtr<View> ViewOf(IUnknown* object, REFIID iid) {
    ComPtr<View> view;
    object->QueryInterface(iid, view.PutVoid());
    return view;
}

} // namespace

// ---- page 1 ----

CStreetViewPropertyPage::CStreetViewPropertyPage()
    : PropertyPage(kPage1, LayerStringPointer(188)) {}

// The combo boxes are filled before LoadPage because ReadObject selects by index, and an index can
// only be selected once its entry exists.
void CStreetViewPropertyPage::OnInitPage() {
    for (const FontGroup& group : kFontGroups) {
        for (UINT i = 0; i < kSmoothingTexts; ++i) {
            AddStringResource(group.smoothing, kFirstSmoothingText + i);
        }
    }
    LoadPage();
}

void CStreetViewPropertyPage::ReadObject(IUnknown* object) {
    const ComPtr<IStreetView2> view = ViewOf<IStreetView2>(object, IID_IStreetView2);
    if (!view) {
        return;
    }
    for (const FontGroup& group : kFontGroups) {
        LOGFONTW& font = m_fonts[static_cast<size_t>(group.font)];
        // The lambda puts the font's id in front of whatever field arguments the helper passes, so
        // the helper needs to know neither the view nor the font. WriteObject uses the same
        // pattern with put_Font.
        ReadLogFontFields(font,
                          [&](auto... fields) { return view->get_Font(group.font, fields...); });
        SelectComboIndex(group.smoothing, ChoiceOfQuality(font.lfQuality));
        if (group.withColor) {
            // Starts at 0, which is black, in case the call leaves it untouched.
            ULONG color = 0;
            view->get_FontColor(group.font, &color);
            m_colors[static_cast<size_t>(group.font)] = color;
        }
    }
}

void CStreetViewPropertyPage::WriteObject(IUnknown* object) {
    const ComPtr<IStreetView2> view = ViewOf<IStreetView2>(object, IID_IStreetView2);
    if (!view) {
        return;
    }
    for (const FontGroup& group : kFontGroups) {
        LOGFONTW& font = m_fonts[static_cast<size_t>(group.font)];
        // The combo box decides the quality, so whatever the font dialog left in lfQuality is
        // replaced here, before the fields go out.
        font.lfQuality = QualityOfChoice(ComboIndex(group.smoothing));
        WriteLogFontFields(font,
                           [&](auto... fields) { return view->put_Font(group.font, fields...); });
    }
    for (const FontGroup& group : kFontGroups) {
        if (group.withColor) {
            view->put_FontColor(group.font, m_colors[static_cast<size_t>(group.font)]);
        }
    }
}

void CStreetViewPropertyPage::OnControlChanged(int code, int id, HWND control) {
    if (code == BN_CLICKED) {
        for (const FontGroup& group : kFontGroups) {
            if (group.button == id) {
                const auto slot = static_cast<size_t>(group.font);
                // The sign font has no colour of its own: the dialog gets kNoFontColor, and what
                // comes back in color is dropped by the second test below. PickFont works directly
                // on the stored font, which reaches the view only in WriteObject.
                COLORREF color = group.withColor ? m_colors[slot] : kNoFontColor;
                if (PickFont(m_fonts[slot], group.withColor, &color) && group.withColor) {
                    m_colors[slot] = color;
                }
                return;
            }
        }
    }
    CPropertyPageBase::OnControlChanged(code, id, control);
}

// ---- page 2 ----

CStreetViewPropertyPage2::CStreetViewPropertyPage2()
    : PropertyPage(kPage2, LayerStringPointer(185)) {}

void CStreetViewPropertyPage2::ReadObject(IUnknown* object) {
    const ComPtr<IStreetView4> view = ViewOf<IStreetView4>(object, IID_IStreetView4);
    if (!view) {
        return;
    }
    double never = 0;
    double always = 0;
    // The call takes the never scale first, while the page shows the always scale on the left.
    // WriteObject keeps the call's order.
    view->get_SignTextRanges(&never, &always);
    SetItemDouble(kSignNever, never);
    SetItemDouble(kSignAlways, always);
    LONG value = 0;
    view->get_SignTextAdditionalSpace(&value);
    SetItemInt(kSignReserved, static_cast<int>(value));
    view->get_SignTextCheckSpace(&value);
    SetItemInt(kSignChecked, static_cast<int>(value));
    view->get_CityTextRanges(&never, &always);
    SetItemDouble(kCityNever, never);
    SetItemDouble(kCityAlways, always);
    view->get_CityTextMinimalHorizontalDistance(&value);
    SetItemInt(kCityHorizontal, static_cast<int>(value));
    view->get_CityTextMinimalVerticalDistance(&value);
    SetItemInt(kCityVertical, static_cast<int>(value));
    // The always scales are shown, not edited.
    EnableItem(kSignAlways, false);
    EnableItem(kCityAlways, false);
}

void CStreetViewPropertyPage2::WriteObject(IUnknown* object) {
    const ComPtr<IStreetView4> view = ViewOf<IStreetView4>(object, IID_IStreetView4);
    if (!view) {
        return;
    }
    // The setter takes both scales together, so the always value is read from its field although
    // that field is disabled.
    view->put_SignTextRanges(GetItemDouble(kSignNever), GetItemDouble(kSignAlways));
    view->put_SignTextAdditionalSpace(GetItemInt(kSignReserved));
    view->put_SignTextCheckSpace(GetItemInt(kSignChecked));
    view->put_CityTextRanges(GetItemDouble(kCityNever), GetItemDouble(kCityAlways));
    view->put_CityTextMinimalHorizontalDistance(GetItemInt(kCityHorizontal));
    view->put_CityTextMinimalVerticalDistance(GetItemInt(kCityVertical));
}

// Waits until a field loses the focus, so a half-typed number is not compared with its partner.
// The low word of wParam is the id of the field just left. The second pair is tried only if the
// first call returns false. The result is false even after a pair was handled.
bool CStreetViewPropertyPage2::OnPageMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS) {
        const int left = LOWORD(wParam);
        if (!KeepScalePairInOrder(left, kSignAlways, kSignNever)) {
            KeepScalePairInOrder(left, kCityAlways, kCityNever);
        }
    }
    return false;
}

// ---- pages 3 and 5 ----

CStreetViewFlagPage::CStreetViewFlagPage(const DialogTemplate& dialog, const char16_t* title,
                                         std::span<const SymbolFlagRow> rows,
                                         bool withJunctionTexts)
    : CPropertyPageBase(dialog, title), m_rows(rows), m_withJunctionTexts(withJunctionTexts) {}

void CStreetViewFlagPage::ReadObject(IUnknown* object) {
    const ComPtr<IStreetView10> view = ViewOf<IStreetView10>(object, IID_IStreetView10);
    if (!view) {
        return;
    }
    // Kept in a member so that WriteObject has a starting value should its own read of the flags
    // leave the variable unchanged.
    view->get_SymbolFlags(&m_flags);
    for (const SymbolFlagRow& row : m_rows) {
        CheckItem(row.check, (m_flags & row.flag) != 0);
        double limit = 0;
        view->get_SymbolRange(row.flag, &limit);
        SetItemDouble(row.limit, limit);
    }
    if (m_withJunctionTexts) {
        LONG shortTexts = 0;
        view->get_UseShortNamesForHighwayJunctions(&shortTexts);
        CheckItem(kShortJunctionTexts, shortTexts != 0);
    }
    // Must come after the loop and the junction checkbox, because it derives every enabled state
    // from the check marks set above.
    EnableLimits();
}

void CStreetViewFlagPage::WriteObject(IUnknown* object) {
    const ComPtr<IStreetView10> view = ViewOf<IStreetView10>(object, IID_IStreetView10);
    if (!view) {
        return;
    }
    // The flags this page does not show keep the values the view holds now, not those it held
    // when the page read them: the other flag page, applied by the same OK, or a client may have
    // changed them since, and writing the old word back would undo that.
    ULONG flags = m_flags;
    view->get_SymbolFlags(&flags);
    for (const SymbolFlagRow& row : m_rows) {
        // Touches one bit per row and leaves the others alone. If the view holds 0x14 and a row
        // with flag 0x4 is unchecked, 0x10 remains; checking it again gives 0x14.
        flags = IsItemChecked(row.check) ? flags | row.flag : flags & ~row.flag;
    }
    if (m_withJunctionTexts) {
        view->put_UseShortNamesForHighwayJunctions(IsItemChecked(kShortJunctionTexts) ? 1 : 0);
    }
    view->put_SymbolFlags(flags);
    // Limits are written for unchecked rows too, so a limit is still there when its symbol is
    // switched on again later.
    for (const SymbolFlagRow& row : m_rows) {
        view->put_SymbolRange(row.flag, GetItemDouble(row.limit));
    }
}

// Disabling a control does not clear it: check marks and limits stay as they are, and WriteObject
// still reads them.
void CStreetViewFlagPage::EnableLimits() {
    for (const SymbolFlagRow& row : m_rows) {
        // This general rule has to run first, because the closure lines below narrow it for two
        // fields. With 212 checked but 215 unchecked, the loop enables field 245 and the later
        // line disables it again.
        EnableItem(row.limit, IsItemChecked(row.check));
    }
    if (!m_withJunctionTexts) {
        return;
    }
    // The pedestrian and dirt closures depend on the general one: their checkboxes follow it, and
    // their limits need both it and their own check mark.
    const bool total = IsItemChecked(kClosureTotal);
    EnableItem(kShortJunctionTexts, IsItemChecked(kJunctionTexts));
    EnableItem(kClosurePedestrian, total);
    EnableItem(kClosureDirt, total);
    EnableItem(kPedestrianLimit, total && IsItemChecked(kClosurePedestrian));
    EnableItem(kDirtLimit, total && IsItemChecked(kClosureDirt));
}

// Runs for every notification, whatever its code or id. That costs little and spares a list of the
// checkboxes that matter.
void CStreetViewFlagPage::OnControlChanged(int code, int id, HWND control) {
    EnableLimits();
    CPropertyPageBase::OnControlChanged(code, id, control);
}

// The final true turns on the junction and closure handling, which uses ids that exist in this
// dialog but not in that of page 5.
CStreetViewPropertyPage3::CStreetViewPropertyPage3()
    : PropertyPage(kPage3, LayerStringPointer(187), kPage3Rows, true) {}

CStreetViewPropertyPage5::CStreetViewPropertyPage5()
    : PropertyPage(kPage5, LayerStringPointer(184), kPage5Rows, false) {}

// ---- page 4 ----

CStreetViewPropertyPage4::CStreetViewPropertyPage4()
    : PropertyPage(kPage4, LayerStringPointer(282)) {}

void CStreetViewPropertyPage4::OnInitPage() {
    // The palettes are taken once per dialog, as twelve entries whatever the view answers.
    m_inner.assign(kPaletteEntries, 0);
    m_outer.assign(kPaletteEntries, 0);
    m_penStyles.assign(kPaletteEntries, 0);
    if (IUnknown* object = FirstObject()) {
        if (const ComPtr<IStreetView6> view = ViewOf<IStreetView6>(object, IID_IStreetView6)) {
            ULONG* inner = nullptr;
            ULONG* outer = nullptr;
            LONG* styles = nullptr;
            // Goes in as the expected size and comes back as the delivered one.
            LONG count = kPaletteEntries;
            if (SUCCEEDED(view->get_SegmentColors(&inner, &outer, &styles, &count))) {
                // Bounds the copy by the size of the vectors: a count of 15 copies 12, a count of
                // 4 copies 4 and leaves the rest at 0, and a negative count copies nothing.
                const auto n = static_cast<size_t>(std::clamp<LONG>(count, 0, kPaletteEntries));
                if (inner != nullptr && outer != nullptr && styles != nullptr) {
                    std::copy_n(inner, n, m_inner.begin());
                    std::copy_n(outer, n, m_outer.begin());
                    std::copy_n(styles, n, m_penStyles.begin());
                }
            }
            // The arrays were allocated by the view and belong to the caller. They are freed
            // outside the success test, so that no path keeps them; CoTaskMemFree ignores the null
            // pointers set above.
            CoTaskMemFree(inner);
            CoTaskMemFree(outer);
            CoTaskMemFree(styles);
            view->get_ColorTollRoute(&m_tollColor);
            view->get_ColorScenicRoute(&m_scenicColor);
        }
    }
    LoadPage();
}

// Reads only the width factor. The colours are left out on purpose of the load path here: they
// were taken in OnInitPage, and reading them again would overwrite colours chosen since.
void CStreetViewPropertyPage4::ReadObject(IUnknown* object) {
    const ComPtr<IStreetView5> view = ViewOf<IStreetView5>(object, IID_IStreetView5);
    if (!view) {
        return;
    }
    double factor = 0;
    view->get_StreetWidthFactor(&factor);
    SetItemDouble(kWidthFactor, factor);
}

void CStreetViewPropertyPage4::WriteObject(IUnknown* object) {
    const ComPtr<IStreetView6> view = ViewOf<IStreetView6>(object, IID_IStreetView6);
    if (!view) {
        return;
    }
    // All twelve entries go back, including the pen styles and the entries without buttons, which
    // the page never changes itself.
    view->put_SegmentColors(m_inner.data(), m_outer.data(), m_penStyles.data(), kPaletteEntries);
    view->put_StreetWidthFactor(GetItemDouble(kWidthFactor));
    view->put_ColorTollRoute(m_tollColor);
    view->put_ColorScenicRoute(m_scenicColor);
}

// Finds the member behind the clicked button and lets one shared piece of code edit it. A null
// pointer means the event was not a colour button and goes to the base class.
void CStreetViewPropertyPage4::OnControlChanged(int code, int id, HWND control) {
    ULONG* color = nullptr;
    if (code == BN_CLICKED && id >= kFirstInnerButton && id <= kLastOuterButton) {
        // Rows of two buttons: entry 1 is the first row, its inner colour the first button.
        const int offset = id - kFirstInnerButton;
        const size_t entry = 1 + static_cast<size_t>(offset / 2);
        // Even offsets are inner colours, odd ones outer. Button 240 has offset 5, so entry 1 + 5
        // / 2 = 3 and the outer colour, matching the third row, whose inner button is 239.
        color = offset % 2 == 0 ? &m_inner[entry] : &m_outer[entry];
    } else if (code == BN_CLICKED && id == kTollButton) {
        color = &m_tollColor;
    } else if (code == BN_CLICKED && id == kScenicButton) {
        color = &m_scenicColor;
    }
    if (color == nullptr) {
        CPropertyPageBase::OnControlChanged(code, id, control);
        return;
    }
    // The dialog edits a copy, so the stored colour changes only when the choice is confirmed.
    COLORREF chosen = *color;
    if (ChooseShadedColor(GetParent(DialogWindow()), chosen, 0)) {
        *color = chosen;
        // This branch does not reach the base handler, so it reports the change itself, with
        // Loaded() deciding whether it counts as one.
        SetDirty(Loaded());
    }
}

} // namespace streetview
