/*
 * Puts a map view's settings on three dialog pages: display, navigation and printing. Each page is
 * a table of dialog items plus two opposite steps, ReadObject, which copies the object's state
 * into the controls, and WriteObject, which copies the controls back. Both ask the object for one
 * interface at a time and skip the settings of an interface it lacks. The print page goes further:
 * its radio buttons change the view at once, and it hands its view and a shared printer to the
 * printing helpers. The lists of a page have to be filled before a value can be selected in them.
 */
#include "kernel/map/pages/MapViewPages.h"

#include "common/component/ComponentHelpers.h"
#include "common/component/ObjectLifetime.h"
#include "interfaces/map/LanguageId.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "interfaces/map/QuickInfoInterfaces.h"
#include "kernel/map/pages/LanguageList.h"
#include "kernel/map/pages/PageSupport.h"
#include "kernel/map/pages/PrintPreview.h"
#include "platform/com/OwnedBstr.h"
#include "platform/gdi/Printer.h"

#include <climits>
#include <numbers>
#include <string>
#include <vector>

namespace mappages {
namespace {

constexpr DWORD kBox = BS_AUTOCHECKBOX | WS_TABSTOP;
// Windows clears the other automatic radio buttons of the same group on a click, so groups must be
// bounded with WS_GROUP in the item tables.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
constexpr DWORD kRightEdit = ES_AUTOHSCROLL | ES_RIGHT | WS_TABSTOP;
// Unsorted on purpose of use: entries keep the order in which they are added, so the index in the
// quality list can stand for an EPaintQuality value.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kSortedEditableList = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP;

// Display page, dialog 118 (181 x 225 dialog units).
constexpr int kShowQuickInfo = 249;
constexpr int kQuickInfoDelay = 250;
constexpr int kInterruptable = 251;
constexpr int kBackground = 252;
constexpr int kQuality = 255;
constexpr int kRefreshRate = 314;
// The print page uses 202 for its printer list as well. Control ids need to be unique only within
// one dialog, and each page looks them up in its own window.
constexpr int kGuiLanguage = 202;
constexpr int kGeoLanguage = 203;
constexpr UINT kFirstQualityString = 352;
constexpr UINT kLastQualityString = 356;

// Id, window class, text, style, then x, y, width and height in dialog units. Items with id -1 are
// never addressed by the code. The height of a combo box includes its opened list, which is why
// the language list at y 200 can be 120 high on a page of 225.
constexpr DialogItem kDisplayItems[] = {
    {-1, WC_BUTTONW, u"Zeichenvorgang", BS_GROUPBOX, 4, 4, 173, 70},
    {kInterruptable, WC_BUTTONW, u"Abbruchfähigkeit", kBox, 10, 16, 80, 10},
    {kBackground, WC_BUTTONW, u"Kartenhintergrund", kButton, 96, 14, 76, 14},
    {-1, WC_STATICW, u"Darstellungsqualität", 0, 10, 32, 70, 8},
    {kQuality, WC_COMBOBOXW, nullptr, kList, 84, 30, 88, 70},
    {-1, WC_STATICW, u"Refresh-Rate", 0, 10, 52, 50, 8},
    {kRefreshRate, WC_EDITW, nullptr, kEdit, 84, 50, 40, 12},
    {-1, WC_STATICW, u"Millisekunden", 0, 128, 52, 46, 8},
    {-1, WC_BUTTONW, u"Quickinfos", BS_GROUPBOX, 4, 78, 173, 66},
    {kShowQuickInfo, WC_BUTTONW, u"Quickinfos generell anzeigen;", kBox, 10, 90, 160, 10},
    {-1, WC_STATICW, u"diese Eigenschaft kompensiert die Einstellungen der einzelnen Schichten", 0,
     20, 102, 150, 16},
    {-1, WC_STATICW, u"Verzögerungszeit bis zur Darstellung (in Millisekunden)", 0, 10, 124, 120,
     16},
    {kQuickInfoDelay, WC_EDITW, nullptr, kEdit, 132, 124, 40, 12},
    {-1, WC_BUTTONW, u"Sprache für Oberflächenelemente", BS_GROUPBOX, 4, 148, 173, 34},
    {kGuiLanguage, WC_COMBOBOXW, nullptr, kList, 10, 162, 160, 120},
    {-1, WC_BUTTONW, u"Sprache für Orte und Straßen", BS_GROUPBOX, 4, 186, 173, 34},
    {kGeoLanguage, WC_COMBOBOXW, nullptr, kList, 10, 200, 160, 120},
};
constexpr DialogTemplate kDisplayPage{DS_SETFONT | WS_CHILD, 0, 0, 0, 181, 225, nullptr,
                                      kDisplayItems};

// Navigation page, dialog 174 (151 x 257 dialog units).
constexpr int kCenterX = 215;
constexpr int kCenterY = 216;
constexpr int kScale = 217;
constexpr int kMaxPixels = 253;
constexpr int kRotation = 254;
constexpr int kHistorySteps = 256;
constexpr int kTotalTop = 268;
constexpr int kTotalLeft = 269;
constexpr int kTotalBottom = 270;
constexpr int kTotalRight = 271;
constexpr int kTakeSection = 272;
constexpr int kDefaults = 273;
constexpr int kAnimationMode = 291;
constexpr int kAnimationDuration = 315;
// The same number as kFirstQualityString, without a clash: this one names a control, that one a
// string resource.
constexpr int kLeftButtonPans = 352;
constexpr UINT kFirstAnimationString = 365;
constexpr UINT kLastAnimationString = 367;

// The four fields of the largest section are laid out like a compass: top above, left and right
// side by side, bottom below.
constexpr DialogItem kNavigationItems[] = {
    {-1, WC_BUTTONW, u"Aktueller Ausschnitt", BS_GROUPBOX, 4, 4, 143, 56},
    {-1, WC_STATICW, u"Mittelpunkt x", 0, 10, 16, 50, 8},
    {kCenterX, WC_EDITW, nullptr, kRightEdit, 70, 14, 70, 12},
    {-1, WC_STATICW, u"y", 0, 10, 30, 50, 8},
    {kCenterY, WC_EDITW, nullptr, kRightEdit, 70, 28, 70, 12},
    {-1, WC_STATICW, u"Maßstab", 0, 10, 44, 50, 8},
    {kScale, WC_EDITW, nullptr, kRightEdit, 70, 42, 52, 12},
    {-1, WC_STATICW, u"km", 0, 126, 44, 14, 8},
    {-1, WC_BUTTONW, u"Maximaler Kartenausschnitt", BS_GROUPBOX, 4, 64, 143, 88},
    {kTotalTop, WC_EDITW, nullptr, kEdit, 46, 76, 58, 12},
    {kTotalLeft, WC_EDITW, nullptr, kEdit, 10, 92, 58, 12},
    {kTotalRight, WC_EDITW, nullptr, kEdit, 82, 92, 58, 12},
    {kTotalBottom, WC_EDITW, nullptr, kEdit, 46, 108, 58, 12},
    {kTakeSection, WC_BUTTONW, u"Aktuellen Ausschnitt übernehmen", kButton, 10, 124, 130, 12},
    {kDefaults, WC_BUTTONW, u"Standardwerte setzen", kButton, 10, 138, 130, 12},
    {-1, WC_BUTTONW, u"Sonstiges", BS_GROUPBOX, 4, 156, 143, 98},
    {-1, WC_STATICW, u"max. Anzahl an Bildschirmpixel", 0, 10, 166, 100, 8},
    {-1, WC_STATICW, u"eines Kartenmeters (1-500 Pixel)", 0, 10, 174, 100, 8},
    {kMaxPixels, WC_EDITW, nullptr, kEdit, 112, 168, 30, 12},
    {-1, WC_STATICW, u"Rotationswinkel (in Grad)", 0, 10, 186, 100, 8},
    {kRotation, WC_EDITW, nullptr, kEdit, 112, 184, 30, 12},
    {-1, WC_STATICW, u"Anzahl an Rücksetzaktionen", 0, 10, 200, 100, 8},
    {kHistorySteps, WC_EDITW, nullptr, kEdit, 112, 198, 30, 12},
    {-1, WC_STATICW, u"Animationsmodus", 0, 10, 214, 60, 8},
    {kAnimationMode, WC_COMBOBOXW, nullptr, kSortedEditableList, 72, 212, 70, 50},
    {-1, WC_STATICW, u"Animationsdauer", 0, 10, 228, 60, 8},
    {kAnimationDuration, WC_EDITW, nullptr, kEdit, 112, 226, 30, 12},
    {kLeftButtonPans, WC_BUTTONW, u"Panning mit linker Maustaste", kBox, 10, 240, 130, 10},
};
constexpr DialogTemplate kNavigationPage{DS_SETFONT | WS_CHILD, 0, 0, 0, 151, 257, nullptr,
                                         kNavigationItems};

// Print page, dialog 355 (210 x 188 dialog units).
constexpr int kPrinterList = 202;
constexpr int kPresentationPrint = 335;
constexpr int kFastPrint = 337;
constexpr int kPrintNow = 338;
constexpr int kPreview = 339;
// The three colour ids must stay consecutive and in this order, because OnControlChanged computes
// the colour mode as id - kColored.
constexpr int kColored = 358;
constexpr int kBlackWhite = 359;
constexpr int kAutomaticColor = 360;

// WS_GROUP ends one radio group and starts the next. The box around the colour modes closes the
// group of print types, and the preview button closes the colour group; without these marks a
// click on a colour would also clear the print type.
constexpr DialogItem kPrintItems[] = {
    {-1, WC_STATICW, u"Drucker auswählen:", 0, 6, 8, 80, 8},
    {kPrinterList, WC_COMBOBOXW, nullptr, kSortedEditableList, 6, 18, 198, 80},
    {-1, WC_BUTTONW, u"Druckart", BS_GROUPBOX, 4, 38, 202, 40},
    {kPresentationPrint, WC_BUTTONW, u"Präsentationsdruck", kRadio | WS_GROUP, 10, 50, 180, 10},
    {kFastPrint, WC_BUTTONW, u"Schnelldruck (1:1 Bildschirmausgabe)", kRadio, 10, 62, 180, 10},
    {-1, WC_BUTTONW, u"Druckfarbmodus", BS_GROUPBOX | WS_GROUP, 4, 82, 202, 52},
    {kColored, WC_BUTTONW, u"Farbdruck", kRadio | WS_GROUP, 10, 94, 180, 10},
    {kBlackWhite, WC_BUTTONW, u"Schwarz/Weiß-Druck", kRadio, 10, 106, 180, 10},
    {kAutomaticColor, WC_BUTTONW, u"Automatische Bestimmung", kRadio, 10, 118, 180, 10},
    {kPreview, WC_BUTTONW, u"Druckvorschau", kButton | WS_GROUP, 40, 160, 70, 14},
    {kPrintNow, WC_BUTTONW, u"Druck", kButton, 120, 160, 70, 14},
};
constexpr DialogTemplate kPrintPage{DS_SETFONT | WS_CHILD, 0, 0, 0, 210, 188, nullptr, kPrintItems};

// What a rectangle field shows when the object cannot tell its rectangle.
constexpr RECT kUnknownRect{INT_MAX, INT_MIN, INT_MIN, INT_MAX};

// The language interface of the presenter of the object's map; null when any step is missing.
ComPtr<ILanguageID> MapLanguages(IUnknown* object) {
    // The languages belong to the presenter, so the path runs from the object to its map model and
    // from there to the presenter. Reading and writing both take this path anew instead of keeping
    // the interface.
    ComPtr<IMapModel> model = GetMapModel(object);
    if (!model) {
        return {};
    }
    ComPtr<IMapPresenter> presenter = GetMapPresenter(model.Get());
    return presenter ? QueryObject<ILanguageID>(presenter.Get()) : ComPtr<ILanguageID>{};
}

} // namespace

// Takes over ownership of the BSTR, so the caller must not free it afterwards. A null BSTR, the
// usual COM form of an empty string, yields an empty text.
ExtBSTR TakeText(BSTR text) {
    const OwnedBstr taken = OwnedBstr::Adopt(text);
    return ExtBSTR(taken.Get() == nullptr ? u"" : taken.Get());
}

// Counts the object in under its name and keeps the name, so that the destructor counts it out
// under the same one.
PageLifetime::PageLifetime(const char* name) noexcept : m_name(name) {
    CountObjectLifetime(m_name, true);
}

PageLifetime::~PageLifetime() {
    CountObjectLifetime(m_name, false);
}

// ---- display page ----------------------------------------------------------------------------

CMapViewPropertyPage::CMapViewPropertyPage() : PropertyPage(kDisplayPage, u"Darstellung") {}

// LoadPage has to come last, since ReadObject selects entries in the three lists filled here.
void CMapViewPropertyPage::OnInitPage() {
    for (UINT id = kFirstQualityString; id <= kLastQualityString; ++id) {
        AddStringResource(kQuality, id);
    }
    // The quality is shown but cannot be changed by the user; WriteObject still sends the selected
    // entry back.
    EnableItem(kQuality, false);
    FillLanguageList(GetDlgItem(DialogWindow(), kGuiLanguage), ELanguageList::gui);
    FillLanguageList(GetDlgItem(DialogWindow(), kGeoLanguage), ELanguageList::geo);
    LoadPage();
}

// Each control is set only when its getter succeeds, so a failed call leaves the control as it
// was. This also lets one variable serve several getters, as its value is used only right after a
// success.
void CMapViewPropertyPage::ReadObject(IUnknown* object) {
    if (auto view = QueryObject<IMapView5>(object)) {
        char flag = 0;
        if (SUCCEEDED(view->get_State(msSHOWQUICKINFO, &flag))) {
            CheckItem(kShowQuickInfo, flag != 0);
        }
        if (SUCCEEDED(view->get_Interruptable(&flag))) {
            CheckItem(kInterruptable, flag != 0);
        }
        ULONG color = 0;
        if (SUCCEEDED(view->get_BackgndColor(&color))) {
            // The colour has no control of its own; m_Color carries it from here through the
            // colour dialog to WriteObject.
            m_Color = color;
        }
        EPaintQuality quality = pqMEDIUM;
        if (SUCCEEDED(view->get_PaintQuality(&quality))) {
            // The enumerator's value is used as the list index, so value 0 selects the string
            // added first. The string resources must therefore follow the order of EPaintQuality.
            SelectComboIndex(kQuality, static_cast<int>(quality));
        }
        LONG rate = 0;
        if (SUCCEEDED(view->get_RefreshRate(&rate))) {
            SetItemInt(kRefreshRate, static_cast<int>(rate));
        }
    }
    if (auto quickInfo = QueryObject<IQuickInfo>(object)) {
        LONG delay = 0;
        if (SUCCEEDED(quickInfo->get_QuickInfoElapseTime(&delay))) {
            SetItemInt(kQuickInfoDelay, static_cast<int>(delay));
        }
    }
    ComPtr<ILanguageID> languages = MapLanguages(object);
    // Set on every read, in both directions, so the lists become usable again once an object with
    // a language interface is read.
    EnableItem(kGuiLanguage, static_cast<bool>(languages));
    EnableItem(kGeoLanguage, static_cast<bool>(languages));
    if (languages) {
        LONG language = 0;
        if (SUCCEEDED(languages->get_GuiLanguageID(&language))) {
            SelectLanguage(GetDlgItem(DialogWindow(), kGuiLanguage), ELanguageList::gui, language);
        }
        if (SUCCEEDED(languages->get_GeoLanguageID(&language))) {
            SelectLanguage(GetDlgItem(DialogWindow(), kGeoLanguage), ELanguageList::geo, language);
        }
    }
}

// Writes every setting, changed or not. The results are not looked at, so a setter that refuses
// its value does not keep the following ones from being called.
void CMapViewPropertyPage::WriteObject(IUnknown* object) {
    if (auto view = QueryObject<IMapView5>(object)) {
        view->put_State(msSHOWQUICKINFO, IsItemChecked(kShowQuickInfo) ? 1 : 0);
        view->put_Interruptable(IsItemChecked(kInterruptable) ? 1 : 0);
        view->put_BackgndColor(m_Color);
        view->put_PaintQuality(static_cast<EPaintQuality>(ComboIndex(kQuality)));
        view->put_RefreshRate(GetItemInt(kRefreshRate));
    }
    if (auto quickInfo = QueryObject<IQuickInfo>(object)) {
        quickInfo->put_QuickInfoElapseTime(GetItemInt(kQuickInfoDelay));
    }
    if (auto languages = MapLanguages(object)) {
        languages->put_GuiLanguageID(
            GetSelectedLanguage(GetDlgItem(DialogWindow(), kGuiLanguage), ELanguageList::gui));
        languages->put_GeoLanguageID(
            GetSelectedLanguage(GetDlgItem(DialogWindow(), kGeoLanguage), ELanguageList::geo));
    }
}

void CMapViewPropertyPage::OnControlChanged(int code, int id, HWND control) {
    // Only the colour button is handled here, and its click does not go on to the base class. The
    // view gets the picked colour when WriteObject runs.
    if (code == BN_CLICKED && id == kBackground) {
        // White to yellow.
        COLORREF custom[16];
        for (int i = 0; i < 16; ++i) {
            // Blue falls by 16 per entry while red and green stay full: entry 0 is (255, 255,
            // 255), entry 15 is (255, 255, 15).
            custom[i] = RGB(255, 255, 255 - 16 * i);
        }
        PickColor(m_Color, custom);
        return;
    }
    CPropertyPageBase::OnControlChanged(code, id, control);
}

// ---- navigation page -------------------------------------------------------------------------

CNavigationPropertyPage::CNavigationPropertyPage() : PropertyPage(kNavigationPage, u"Navigation") {}

void CNavigationPropertyPage::OnInitPage() {
    for (UINT id = kFirstAnimationString; id <= kLastAnimationString; ++id) {
        AddStringResource(kAnimationMode, id);
    }
    LoadPage();
}

// Fills the four fields and nothing else. Both ReadObject and the two section buttons use it; the
// view learns of the numbers only through WriteObject.
void CNavigationPropertyPage::ShowSection(const RECT& section) {
    SetItemInt(kTotalLeft, static_cast<int>(section.left));
    SetItemInt(kTotalTop, static_cast<int>(section.top));
    SetItemInt(kTotalRight, static_cast<int>(section.right));
    SetItemInt(kTotalBottom, static_cast<int>(section.bottom));
}

void CNavigationPropertyPage::ReadObject(IUnknown* object) {
    if (auto navigate = QueryObject<INavigate>(object)) {
        // The result of the call is not checked. If the object leaves the rectangle untouched, the
        // fields show the extreme values of kUnknownRect, with left greater than right, instead of
        // numbers from an earlier read.
        RECT total = kUnknownRect;
        navigate->get_TotalRect(&total);
        ShowSection(total);
        double number = 0;
        if (SUCCEEDED(navigate->get_MaxPixelsPerUnit(&number))) {
            SetItemDouble(kMaxPixels, number);
        }
        if (SUCCEEDED(navigate->get_RotationAngle(&number))) {
            // The object keeps radians and the page shows degrees: pi / 2 appears as 90.
            // WriteObject converts back with the inverse factor, so both places must change
            // together.
            SetItemDouble(kRotation, number * 180 / std::numbers::pi);
        }
        LONG steps = 0;
        if (SUCCEEDED(navigate->get_HistorySteps(&steps))) {
            SetItemInt(kHistorySteps, static_cast<int>(steps));
        }
        POINT center{};
        if (SUCCEEDED(navigate->get_Center(&center))) {
            SetItemInt(kCenterX, static_cast<int>(center.x));
            SetItemInt(kCenterY, static_cast<int>(center.y));
        }
        if (SUCCEEDED(navigate->get_Scale(&number))) {
            SetItemDouble(kScale, number);
        }
    }
    if (auto navigate2 = QueryObject<INavigate2>(object)) {
        ELeftMouseButtonAction action = lmbZOOMING;
        if (SUCCEEDED(navigate2->get_LeftMouseButtonAction(&action))) {
            // The box has two states: checked stands for panning, unchecked is written back as
            // zooming.
            CheckItem(kLeftButtonPans, action == lmbPANNING);
        }
    }
    if (auto animation = QueryObject<IAnimation>(object)) {
        EAnimationMode mode{};
        if (SUCCEEDED(animation->get_Mode(&mode))) {
            SelectComboIndex(kAnimationMode, static_cast<int>(mode));
        }
        LONG duration = 0;
        if (SUCCEEDED(animation->get_Duration(&duration))) {
            SetItemInt(kAnimationDuration, static_cast<int>(duration));
        }
    }
}

// The limits go in before centre and scale, so the view already has the new total rectangle when
// it is told to move. Rotation, centre and scale, which change the visible section, are passed
// with navANIMATION.
void CNavigationPropertyPage::WriteObject(IUnknown* object) {
    if (auto navigate = QueryObject<INavigate>(object)) {
        navigate->put_MaxPixelsPerUnit(GetItemDouble(kMaxPixels));
        navigate->put_RotationAngle(GetItemDouble(kRotation) * std::numbers::pi / 180,
                                    navANIMATION);
        navigate->put_HistorySteps(GetItemInt(kHistorySteps));
        // RECT is filled in the order left, top, right, bottom, which differs from the order of
        // the control ids (top, left, bottom, right).
        navigate->put_TotalRect(RECT{GetItemInt(kTotalLeft), GetItemInt(kTotalTop),
                                     GetItemInt(kTotalRight), GetItemInt(kTotalBottom)});
        navigate->put_Center(POINT{GetItemInt(kCenterX), GetItemInt(kCenterY)}, navANIMATION);
        navigate->put_Scale(GetItemDouble(kScale), navANIMATION);
    }
    if (auto navigate2 = QueryObject<INavigate2>(object)) {
        navigate2->put_LeftMouseButtonAction(IsItemChecked(kLeftButtonPans) ? lmbPANNING
                                                                            : lmbZOOMING);
    }
    if (auto animation = QueryObject<IAnimation>(object)) {
        animation->put_Mode(static_cast<EAnimationMode>(ComboIndex(kAnimationMode)));
        animation->put_Duration(GetItemInt(kAnimationDuration));
    }
}

void CNavigationPropertyPage::OnControlChanged(int code, int id, HWND control) {
    // Both buttons only propose a largest section: one takes the logical rectangle of the page's
    // first object, the other the total rectangle of the map model behind it. Where neither can be
    // had, kUnknownRect is shown.
    if (code == BN_CLICKED && (id == kTakeSection || id == kDefaults)) {
        RECT section = kUnknownRect;
        IUnknown* object = FirstObject();
        if (id == kTakeSection) {
            if (auto navigate = QueryObject<INavigate>(object)) {
                navigate->get_LogicalRect(&section);
            }
        } else if (auto view = QueryObject<IMapView>(object)) {
            if (ComPtr<IMapModel> model = GetMapModel(view.Get())) {
                model->get_TotalRect(&section);
            }
        }
        ShowSection(section);
    }
    // Reached by the two section buttons too, so the base class sees their clicks like any other
    // change.
    CPropertyPageBase::OnControlChanged(code, id, control);
}

// ---- print page ------------------------------------------------------------------------------

CMapViewPropertyPage2::CMapViewPropertyPage2() : PropertyPage(kPrintPage, u"Drucken") {}

// Takes effect at once, without waiting for WriteObject. The page and the printing helpers share
// the one printer, and the print button later fetches it through PrintPrinter().
void CMapViewPropertyPage2::ChoosePrinter(const std::u16string& name) {
    // The old printer's handle and context go with the last holder that still uses them.
    m_printer = std::make_shared<PagePrinter>(name);
    SetPrintPrinter(m_printer);
}

void CMapViewPropertyPage2::FillPrinterList() {
    HWND list = GetDlgItem(DialogWindow(), kPrinterList);
    if (list == nullptr) {
        return;
    }
    // ReadObject can run more than once, and without the reset each run would add all the names
    // again.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    auto add = [list](DWORD flags, DWORD level) {
        DWORD needed = 0;
        DWORD count = 0;
        // The first call passes no buffer and only asks for the size, in bytes and not in entries.
        // A size of 0 means there is nothing to list.
        EnumPrintersW(flags, nullptr, level, nullptr, 0, &needed, &count);
        if (needed == 0) {
            return;
        }
        // Windows places the structures at the start of the buffer and the strings they point to
        // behind them, so the names are valid only while the buffer lives. The list box part makes
        // its own copy on CB_ADDSTRING.
        std::vector<BYTE> buffer(needed, 0);
        if (!EnumPrintersW(flags, nullptr, level, buffer.data(), needed, &needed, &count)) {
            return;
        }
        for (DWORD i = 0; i < count; ++i) {
            // The level decides the layout of the array, so the cast has to match it: level 5
            // gives PRINTER_INFO_5W, level 1 gives PRINTER_INFO_1W.
            LPWSTR name = level == 5
                              ? reinterpret_cast<PRINTER_INFO_5W*>(buffer.data())[i].pPrinterName
                              : reinterpret_cast<PRINTER_INFO_1W*>(buffer.data())[i].pName;
            if (name != nullptr) {
                SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
            }
        }
    };
    // Local printers and connections are enumerated separately; if one enumeration fails, the
    // other still fills the list. The sorted style of the list merges both into one alphabetical
    // order.
    add(PRINTER_ENUM_LOCAL, 5);
    add(PRINTER_ENUM_CONNECTIONS, 1);
}

void CMapViewPropertyPage2::ReadObject(IUnknown* object) {
    // The page keeps this reference for its radio buttons and the print button, which act outside
    // of ReadObject and WriteObject. Each read replaces it and the print source together, with
    // null when the object has no IMapView6.
    m_view = QueryObject<IMapView6>(object);
    SetPrintSource(m_view.Get());
    if (m_view) {
        EPrintMode mode = pmBITMAP;
        if (SUCCEEDED(m_view->get_PrintMode(&mode))) {
            CheckItem(kPresentationPrint, mode == pmBITMAP);
            // Any mode other than pmBITMAP counts as fast print, so exactly one of the two buttons
            // is checked.
            CheckItem(kFastPrint, mode != pmBITMAP);
        }
        EPrintColorMode colorMode{};
        if (SUCCEEDED(m_view->get_PrintColorMode(&colorMode))) {
            const int value = static_cast<int>(colorMode);
            CheckItem(kColored, value == 0);
            CheckItem(kBlackWhite, value == 1);
            // Any value besides 0 and 1 shows as automatic; WriteObject writes automatic as 2.
            CheckItem(kAutomaticColor, value != 0 && value != 1);
        }
    }
    FillPrinterList();
    char16_t device[512] = {};
    // The default printer is stored as name, driver and port separated by commas.
    // "Laser,winspool,Ne00:" is cut to "Laser"; the fallback ",,,", used when there is no entry,
    // gives an empty name. A text without a comma is kept whole.
    GetProfileStringW(u"windows", u"device", u",,,", device, 512);
    std::u16string name(device);
    name = name.substr(0, name.find(u','));
    // Searches the whole list from its start, ignoring case, for an entry that begins with the
    // name. When none does, the selection stays as it is.
    SendDlgItemMessageW(DialogWindow(), kPrinterList, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(name.c_str()));
    // Selecting by message sends no CBN_SELCHANGE, so the printer has to be set explicitly here.
    ChoosePrinter(name);
}

void CMapViewPropertyPage2::WriteObject(IUnknown* object) {
    // Asks the object passed in rather than using m_view, which holds the view of the latest read.
    // The printer is not written, as it is no setting of the view.
    auto view = QueryObject<IMapView6>(object);
    if (!view) {
        return;
    }
    view->put_PrintMode(IsItemChecked(kPresentationPrint) ? pmBITMAP : pmCOPYFROMCACHE);
    // The reverse of ReadObject: colour is 0, black and white is 1, and 2 covers automatic as well
    // as no button checked.
    const int colorMode = IsItemChecked(kColored) ? 0 : IsItemChecked(kBlackWhite) ? 1 : 2;
    view->put_PrintColorMode(static_cast<EPrintColorMode>(colorMode));
}

void CMapViewPropertyPage2::OnControlChanged(int code, int id, HWND control) {
    if (code == CBN_SELCHANGE && id == kPrinterList) {
        const int index = ComboIndex(kPrinterList);
        if (index < 0) {
            return;
        }
        const auto length = static_cast<int>(
            SendDlgItemMessageW(DialogWindow(), kPrinterList, CB_GETLBTEXTLEN, index, 0));
        // The reported length leaves out the terminating null that CB_GETLBTEXT writes, so a name
        // of 5 characters needs room for 6. A failed length query returns -1, which counts as 0.
        std::u16string name(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
        SendDlgItemMessageW(DialogWindow(), kPrinterList, CB_GETLBTEXT, index,
                            reinterpret_cast<LPARAM>(name.data()));
        // Drops the terminator again, since it would otherwise be part of the string handed to the
        // printer.
        name.resize(static_cast<size_t>(std::max(length, 0)));
        ChoosePrinter(name);
        SelectComboIndex(kPrinterList, index);
        return;
    }
    // Clicks are dealt with entirely in the switch below and do not reach the base class; other
    // notifications go there unchanged.
    if (code != BN_CLICKED) {
        CPropertyPageBase::OnControlChanged(code, id, control);
        return;
    }
    switch (id) {
    case kPresentationPrint:
    case kFastPrint:
        if (m_view) {
            // Set on the view right away, so a print or preview started next uses the new mode
            // even if the page has not been applied.
            m_view->put_PrintMode(id == kPresentationPrint ? pmBITMAP : pmCOPYFROMCACHE);
        }
        // The page counts as changed only if Loaded() holds at the time of the click.
        SetDirty(Loaded());
        break;
    case kColored:
    case kBlackWhite:
    case kAutomaticColor:
        if (m_view) {
            // The distance from the first id is the mode: kBlackWhite gives 359 - 358 = 1,
            // kAutomaticColor gives 2.
            m_view->put_PrintColorMode(static_cast<EPrintColorMode>(id - kColored));
        }
        SetDirty(Loaded());
        break;
    case kPrintNow:
        // The printer returned by PrintPrinter() is held until the whole statement ends, so the
        // plain pointer stays valid for the duration of the call.
        PrintNow(m_view.Get(), PrintPrinter().get());
        break;
    case kPreview:
        // The page is a child window, so the thread's active top-level window is passed for the
        // preview instead.
        ShowPrintPreview(GetActiveWindow());
        break;
    default:
        break;
    }
}

} // namespace mappages
