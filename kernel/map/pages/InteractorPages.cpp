#include "kernel/map/pages/InteractorPages.h"

#include "common/component/ComponentHelpers.h"
#include "interfaces/map/InteractorInterfaces.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "interfaces/map/ScaleInteractorInterfaces.h"
#include "interfaces/map/ScrollInteractorInterfaces.h"
#include "kernel/map/pages/PageSupport.h"
#include "platform/window/Choosers.h"

#include <string>

namespace mappages {
namespace {

// The automatic styles let Windows toggle the box or radio button itself, so the pages only set
// the state on reading and query it on writing.
constexpr DWORD kBox = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
// A drop-down list allows no free text, so the choice can be read back as an index alone.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// The line styles of the zoom and select pages.
constexpr UINT kFirstLineStyle = 174;
// Strings 174 to 180 give the seven entries 0 to 6. An entry's index is cast to ELineStyle and
// back, so the strings must stay consecutive and in the order of the enum.
constexpr UINT kLastLineStyle = 180;

// The map view of an interactor; null when it has none.
ComPtr<IMapView> ViewOf(IUnknown* object) {
    // Stays null when the object is no interactor or its getter delivers no view, so callers have
    // to test the result before using it.
    ComPtr<IMapView> view;
    if (auto interactor = QueryObject<IMapInteractor>(object)) {
        interactor->get_MapView(view.ReleaseAndGetAddressOf());
    }
    return view;
}

// ---- scale page, dialog 154 (162 x 219) ------------------------------------------------------
constexpr int kShowScale = 260;
// Control numbers need to be unique only within one dialog. 203, for example, is the wheel box on
// the zoom page, the scroll percentage on the scroll page and a mode list on the select page.
constexpr int kKilometres = 237;
constexpr int kMiles = 238;
constexpr int kScalePosition = 247;
constexpr int kScaleDistance = 266;
constexpr int kCompassAlways = 263;
constexpr int kCompassRotated = 265;
constexpr int kCompassNever = 264;
constexpr int kCompassPosition = 257;
constexpr int kCompassSize = 262;
constexpr int kCompassDistance = 267;

// Items that the code never addresses carry -1. WS_GROUP on the first button of a radio set opens
// a group and on the list after it closes it, so choosing a unit does not clear the compass
// choice. The height given for a combo box includes its dropped list, hence 60 for a field that
// looks one line high.
constexpr DialogItem kScaleItems[] = {
    {-1, WC_BUTTONW, u"Maßstab", BS_GROUPBOX, 4, 4, 154, 84},
    {kShowScale, WC_BUTTONW, u"Maßstab anzeigen", kBox, 10, 16, 140, 10},
    {kKilometres, WC_BUTTONW, u"Maßstab in km", kRadio | WS_GROUP, 10, 28, 70, 10},
    {kMiles, WC_BUTTONW, u"Maßstab in Meilen", kRadio, 82, 28, 70, 10},
    {-1, WC_STATICW, u"Position in der Karte", 0, 10, 44, 70, 8},
    {kScalePosition, WC_COMBOBOXW, nullptr, kList | WS_GROUP, 82, 42, 70, 60},
    {-1, WC_STATICW, u"Abstand vom Rand", 0, 10, 62, 70, 8},
    {kScaleDistance, WC_EDITW, nullptr, kEdit, 82, 60, 40, 12},
    {-1, WC_STATICW, u"Pixel", 0, 126, 62, 24, 8},
    {-1, WC_BUTTONW, u"Kompaß", BS_GROUPBOX, 4, 92, 154, 123},
    {kCompassAlways, WC_BUTTONW, u"Immer anzeigen", kRadio | WS_GROUP, 10, 104, 140, 10},
    {kCompassRotated, WC_BUTTONW,
     u"Anzeigen, wenn die Kartenausrichtung vom Standard (oben Nord) abweicht ", kRadio, 10, 116,
     140, 18},
    {kCompassNever, WC_BUTTONW, u"Nie anzeigen", kRadio, 10, 136, 140, 10},
    {-1, WC_STATICW, u"Position", 0, 10, 154, 70, 8},
    {kCompassPosition, WC_COMBOBOXW, nullptr, kList | WS_GROUP, 82, 152, 70, 60},
    {-1, WC_STATICW, u"Größe der Darstellung", 0, 10, 172, 70, 8},
    {kCompassSize, WC_EDITW, nullptr, kEdit, 82, 170, 40, 12},
    {-1, WC_STATICW, u"Pixel", 0, 126, 172, 24, 8},
    {-1, WC_STATICW, u"Abstand von Rand", 0, 10, 190, 70, 8},
    {kCompassDistance, WC_EDITW, nullptr, kEdit, 82, 188, 40, 12},
    {-1, WC_STATICW, u"Pixel", 0, 126, 190, 24, 8},
};
// WS_CHILD makes the page a child window that can sit inside the frame of a property sheet. The
// size has to cover the items: the lower group box ends at 92 + 123 = 215 of 219.
constexpr DialogTemplate kScalePage{DS_SETFONT | WS_CHILD, 0, 0, 0, 162, 219, nullptr, kScaleItems};

// ---- copyright page, dialog 334 (201 x 223) --------------------------------------------------
constexpr int kStripeVisible = 302;
constexpr int kStripeColor = 312;
constexpr int kAlwaysVisible = 334;
constexpr int kSoftwarePassword = 303;
constexpr int kSoftwareText = 304;
constexpr int kDataPassword = 308;
constexpr int kDataText = 309;
constexpr int kMapName = 310;
constexpr int kMapVersion = 313;
constexpr int kMapPath = 311;
// The longest password and supplier text taken from a field.
constexpr int32_t kLongestSupplierText = 99;

// Edit fields with this style show a mask character in place of what is typed.
constexpr DWORD kPassword = ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP;
// A read-only field still takes the focus, so its text can be selected and copied.
constexpr DWORD kReadOnly = ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP;

// The three read-only fields at the end describe the map. ReadObject fills them, and WriteObject
// never reads them.
constexpr DialogItem kCopyrightItems[] = {
    {301, WC_BUTTONW, u"Copyright", BS_GROUPBOX, 4, 4, 193, 150},
    {kStripeVisible, WC_BUTTONW, u"Copyright - Streifen sichtbar", kBox, 10, 16, 110, 10},
    {kStripeColor, WC_BUTTONW, u"Hintergrundfarbe", kButton, 124, 14, 68, 14},
    {kAlwaysVisible, WC_BUTTONW,
     u"Bei zu wenig Platz wird das Copyright vor dem Maßstab gezeichnet.", kBox, 10, 32, 180, 18},
    {-1, WC_STATICW, u"Softwarehersteller:", 0, 10, 56, 100, 8},
    {-1, WC_STATICW, u"Passwort", 0, 10, 68, 40, 8},
    {kSoftwarePassword, WC_EDITW, nullptr, kPassword, 52, 66, 140, 12},
    {-1, WC_STATICW, u"Text", 0, 10, 84, 40, 8},
    {kSoftwareText, WC_EDITW, nullptr, kEdit, 52, 82, 140, 12},
    {-1, WC_STATICW, u"Kartenlieferant:", 0, 10, 102, 100, 8},
    {-1, WC_STATICW, u"Passwort", 0, 10, 114, 40, 8},
    {kDataPassword, WC_EDITW, nullptr, kPassword, 52, 112, 140, 12},
    {-1, WC_STATICW, u"Text", 0, 10, 130, 40, 8},
    {kDataText, WC_EDITW, nullptr, kEdit, 52, 128, 140, 12},
    {-1, WC_BUTTONW, u"Karte", BS_GROUPBOX, 4, 158, 193, 60},
    {361, WC_STATICW, u"MapName", 0, 10, 172, 40, 8},
    {kMapName, WC_EDITW, nullptr, kReadOnly, 52, 170, 140, 12},
    {362, WC_STATICW, u"MapVersion", 0, 10, 186, 40, 8},
    {kMapVersion, WC_EDITW, nullptr, kReadOnly, 52, 184, 140, 12},
    {363, WC_STATICW, u"MapPath", 0, 10, 200, 40, 8},
    {kMapPath, WC_EDITW, nullptr, kReadOnly, 52, 198, 140, 12},
};
constexpr DialogTemplate kCopyrightPage{DS_SETFONT | WS_CHILD, 0, 0, 0, 201, 223, nullptr,
                                        kCopyrightItems};

// ---- zoom page, dialog 159 (169 x 176) -------------------------------------------------------
constexpr int kZoomable = 201;
constexpr int kZoomDelta = 202;
constexpr int kUseWheel = 203;
constexpr int kWheelForwardZoomsIn = 298;
constexpr int kZoomInFactor = 315;
constexpr int kZoomOutFactor = 351;
constexpr int kZoomLineStyle = 245;

// The items mix settings of two objects: whether zooming is allowed and the least number of pixels
// belong to the map view, the rest to the zoom interactor.
constexpr DialogItem kZoomItems[] = {
    {-1, WC_BUTTONW, u"Zoomen", BS_GROUPBOX, 4, 4, 161, 168},
    {kZoomable, WC_BUTTONW, u"In der Karte kann gezoomt werden", kBox, 10, 16, 150, 10},
    {kUseWheel, WC_BUTTONW, u"Das Mausrad kann für das  Zooming verwendet werden", kBox, 10, 30,
     150, 18},
    {kWheelForwardZoomsIn, WC_BUTTONW,
     u"Es wird in die Karte hineingezoomt, wenn das Mausrad nach vorn gedreht wird.", kBox, 10, 50,
     150, 18},
    {-1, WC_STATICW, u"Zoomfaktor, wenn man in die Karte hinein scrollt", 0, 10, 72, 110, 16},
    {kZoomInFactor, WC_EDITW, nullptr, kEdit, 122, 72, 38, 12},
    {-1, WC_STATICW, u"Zoomfaktor, wenn man aus der Karte heraus scrollt", 0, 10, 92, 110, 16},
    {kZoomOutFactor, WC_EDITW, nullptr, kEdit, 122, 92, 38, 12},
    {-1, WC_STATICW, u"Mindestanzahl an Pixeln, um ", 0, 10, 112, 110, 8},
    {-1, WC_STATICW, u"ein Zoomen auszulösen", 0, 10, 120, 110, 8},
    {kZoomDelta, WC_EDITW, nullptr, kEdit, 122, 114, 38, 12},
    {-1, WC_STATICW, u"Linienart des Zoomrechtecks", 0, 10, 138, 150, 8},
    {kZoomLineStyle, WC_COMBOBOXW, nullptr, kList, 10, 150, 150, 80},
};
constexpr DialogTemplate kZoomPage{DS_SETFONT | WS_CHILD, 0, 0, 0, 169, 176, nullptr, kZoomItems};

// ---- scroll page, dialog 164 (146 x 136) -----------------------------------------------------
constexpr int kScrollable = 204;
constexpr int kScrollFactor = 203;
constexpr int kBorderWidth = 227;
constexpr int kPattern = 236;
constexpr int kPatternColor = 237;
constexpr UINT kFirstPatternString = 368;
// Strings 368 to 377 give ten entries, 0 to 9, in the order that the entry numbers below rely on.
constexpr UINT kLastPatternString = 377;
// Entries 0 to 2 of the pattern list are the dot bitmaps, 9 no pattern.
constexpr int kLastBitmapEntry = 2;
// Between the bitmaps and this entry lie the hatches, 3 to 8, the only ones that use the pattern
// colour.
constexpr int kNoPatternEntry = 9;
// Indexed by list entry. The three bitmaps share one pattern value and are told apart only by
// these names, which are compared exactly, so spelling and order must both be kept.
constexpr const char16_t* kBitmapNames[] = {u"HEAVY", u"MEDIUM", u"LIGHT"};

constexpr DialogItem kScrollItems[] = {
    {-1, WC_BUTTONW, u"Allgemein", BS_GROUPBOX, 4, 4, 138, 56},
    {kScrollable, WC_BUTTONW, u"In der Karte kann gescrollt werden", kBox, 10, 16, 128, 10},
    {-1, WC_STATICW, u"Prozent, um die der Bildinhalt", 0, 10, 30, 100, 8},
    {-1, WC_STATICW, u"bei Scrollaktionen verschoben wird", 0, 10, 40, 100, 8},
    {kScrollFactor, WC_EDITW, nullptr, kEdit, 112, 32, 26, 12},
    {-1, WC_BUTTONW, u"Scrollrahmen im Kartenfenster", BS_GROUPBOX, 4, 64, 138, 68},
    {-1, WC_STATICW, u"Breite in Pixel", 0, 10, 78, 60, 8},
    {kBorderWidth, WC_EDITW, nullptr, kEdit, 82, 76, 30, 12},
    {-1, WC_STATICW, u"Muster", 0, 10, 96, 60, 8},
    {kPattern, WC_COMBOBOXW, nullptr, kList, 52, 94, 86, 100},
    {kPatternColor, WC_BUTTONW, u"Musterfarbe", kButton, 52, 112, 86, 14},
};
constexpr DialogTemplate kScrollPage{DS_SETFONT | WS_CHILD, 0, 0, 0, 146, 136, nullptr,
                                     kScrollItems};

// ---- select page, dialog 179 (196 x 151) -----------------------------------------------------
constexpr int kSelectLineStyle = 221;
constexpr int kShiftMode = 203;
constexpr int kAltShiftMode = 204;
constexpr int kPopupMenu = 332;
constexpr UINT kFirstSelectModeString = 378;
// Strings 378 to 382 give five entries, 0 to 4, whose index is used directly as ESelectMode.
constexpr UINT kLastSelectModeString = 382;

constexpr DialogItem kSelectItems[] = {
    {-1, WC_BUTTONW, u"Darstellung", BS_GROUPBOX, 4, 4, 188, 32},
    {-1, WC_STATICW, u"Linienart", 0, 10, 18, 60, 8},
    {kSelectLineStyle, WC_COMBOBOXW, nullptr, kList, 80, 16, 106, 80},
    {-1, WC_BUTTONW, u"Selektionsart bei gedrückter linker Maustaste", BS_GROUPBOX, 4, 40, 188, 50},
    {-1, WC_STATICW, u"Shift-Taste gedrückt", 0, 10, 54, 68, 8},
    {kShiftMode, WC_COMBOBOXW, nullptr, kList, 80, 52, 106, 80},
    {-1, WC_STATICW, u"Alt-Shift-Tastenkombination", 0, 10, 72, 68, 8},
    {kAltShiftMode, WC_COMBOBOXW, nullptr, kList, 80, 70, 106, 80},
    {-1, WC_BUTTONW, u"Auswahlmenü", BS_GROUPBOX, 4, 94, 188, 52},
    {kPopupMenu, WC_BUTTONW,
     u"Werden bei der Nächstensuche mehrere Ergebnisse gefunden, erscheint ein Popupmenü zur "
     u"Auswahl, welches Ergebnis selektiert werden soll.",
     kBox, 10, 106, 176, 28},
};
constexpr DialogTemplate kSelectPage{DS_SETFONT | WS_CHILD, 0, 0, 0, 196, 151, nullptr,
                                     kSelectItems};

// ---- temporary page, dialog 184 (159 x 161) --------------------------------------------------
constexpr int kTemporaryVisible = 222;
constexpr int kTemporaryMiles = 299;
constexpr int kTemporaryText = 315;
constexpr int kShape = 223;
constexpr int kBlinkRate = 224;
constexpr int kSymbolSize = 225;
constexpr int kSymbolColor = 226;
constexpr UINT kFirstShapeString = 181;
// Strings 181 to 183 give the entries 0 to 2, used directly as EShapeType. CTemporaryInteractor
// refuses the value 3, so a further string here would offer a shape it does not accept.
constexpr UINT kLastShapeString = 183;

constexpr DialogItem kTemporaryItems[] = {
    {-1, WC_BUTTONW, u"Allgemein", BS_GROUPBOX, 4, 4, 151, 58},
    {kTemporaryVisible, WC_BUTTONW, u"Darstellung ist aktiv", kBox, 10, 16, 100, 10},
    {kTemporaryMiles, WC_BUTTONW, u"Use Miles", kBox, 10, 28, 100, 10},
    {-1, WC_STATICW, u"Text:", 0, 10, 44, 24, 8},
    {kTemporaryText, WC_EDITW, nullptr, kEdit, 36, 42, 112, 12},
    {-1, WC_BUTTONW, u"Temporärer Punkt", BS_GROUPBOX, 4, 66, 151, 90},
    {-1, WC_STATICW, u"Darstellungsform", 0, 10, 80, 60, 8},
    {kShape, WC_COMBOBOXW, nullptr, kList, 76, 78, 72, 60},
    {-1, WC_STATICW, u"Blinkintervall in Millisekunden", 0, 10, 98, 100, 8},
    {kBlinkRate, WC_EDITW, nullptr, kEdit, 112, 96, 36, 12},
    {-1, WC_STATICW, u"Darstellungsgröße in Pixeln", 0, 10, 116, 100, 8},
    {kSymbolSize, WC_EDITW, nullptr, kEdit, 112, 114, 36, 12},
    {kSymbolColor, WC_BUTTONW, u"Konvertierungsfarbe", kButton, 10, 134, 138, 14},
};
constexpr DialogTemplate kTemporaryPage{DS_SETFONT | WS_CHILD, 0, 0, 0, 159, 161, nullptr,
                                        kTemporaryItems};

} // namespace

// ---- scale page --------------------------------------------------------------------------------

CInteractorScalePropertyPage::CInteractorScalePropertyPage()
    : PropertyPage(kScalePage, u"Maßstab/Kompaß") {}

// Appending the strings in order makes an entry's index equal to its EPosition value: string 115
// becomes 0 and string 117 becomes 2.
void CInteractorScalePropertyPage::OnInitPage() {
    // The scale bar is never placed bottom right, so its list stops before that entry.
    for (UINT id = 115; id <= 117; ++id) {
        AddStringResource(kScalePosition, id);
    }
    for (UINT id = 115; id <= 118; ++id) {
        AddStringResource(kCompassPosition, id);
    }
    // Loading comes last because a position can be selected only once its entry is in the list.
    LoadPage();
}

// Getters are judged one by one: where one fails, its control keeps what it showed and the others
// are still filled. An object without the interface leaves the page untouched.
void CInteractorScalePropertyPage::ReadObject(IUnknown* object) {
    auto scale = QueryObject<IScaleInteractor3>(object);
    if (!scale) {
        return;
    }
    EPosition position = posTOPLEFT;
    if (SUCCEEDED(scale->get_ScalePosition(&position))) {
        // The enum value serves as the index, which works only while the list was filled in the
        // order of EPosition.
        SelectComboIndex(kScalePosition, static_cast<int>(position));
    }
    char visible = 0;
    if (SUCCEEDED(scale->get_ScaleVisible(&visible))) {
        CheckItem(kShowScale, visible != 0);
    }
    LONG value = 0;
    if (SUCCEEDED(scale->get_ScaleDistance(&value))) {
        SetItemInt(kScaleDistance, static_cast<int>(value));
    }
    if (SUCCEEDED(scale->get_CompassPosition(&position))) {
        SelectComboIndex(kCompassPosition, static_cast<int>(position));
    }
    if (SUCCEEDED(scale->get_CompassSize(&value))) {
        SetItemInt(kCompassSize, static_cast<int>(value));
    }
    ECompassVisible compass = cvALLWAYS;
    if (SUCCEEDED(scale->get_CompassVisible(&compass))) {
        // The three comparisons also clear the buttons that do not apply, so nothing remains from
        // an object read earlier.
        CheckItem(kCompassAlways, compass == cvALLWAYS);
        CheckItem(kCompassNever, compass == cvNEVER);
        CheckItem(kCompassRotated, compass == cvROTATION);
    }
    if (SUCCEEDED(scale->get_CompassDistance(&value))) {
        SetItemInt(kCompassDistance, static_cast<int>(value));
    }
    BOOL miles = FALSE;
    if (SUCCEEDED(scale->get_UseMiles(&miles))) {
        // A BOOL may hold any nonzero value for true, so it is compared with FALSE and not with
        // TRUE.
        CheckItem(kMiles, miles != FALSE);
        CheckItem(kKilometres, miles == FALSE);
    }
}

// Writes the whole page, not just the fields that changed. The results are ignored, so a value the
// interactor refuses does not keep the following ones from being written.
void CInteractorScalePropertyPage::WriteObject(IUnknown* object) {
    auto scale = QueryObject<IScaleInteractor3>(object);
    if (!scale) {
        return;
    }
    scale->put_ScalePosition(static_cast<EPosition>(ComboIndex(kScalePosition)));
    scale->put_ScaleVisible(IsItemChecked(kShowScale) ? 1 : 0);
    scale->put_CompassPosition(static_cast<EPosition>(ComboIndex(kCompassPosition)));
    scale->put_ScaleDistance(GetItemInt(kScaleDistance));
    scale->put_CompassSize(GetItemInt(kCompassSize));
    scale->put_CompassDistance(GetItemInt(kCompassDistance));
    scale->put_UseMiles(IsItemChecked(kMiles) ? TRUE : FALSE);
    // Rotation is the remainder: it is written when neither of the other two buttons is checked,
    // so also when none of the three is.
    scale->put_CompassVisible(IsItemChecked(kCompassAlways)  ? cvALLWAYS
                              : IsItemChecked(kCompassNever) ? cvNEVER
                                                             : cvROTATION);
}

// ---- copyright page ----------------------------------------------------------------------------

CInteractorScalePropertyPage2::CInteractorScalePropertyPage2()
    : PropertyPage(kCopyrightPage, u"Copyright") {}

// Gathers its values from the interactor, its map view and the model behind the view. Each source
// is tested on its own, so the page shows what it can when one of them is absent.
void CInteractorScalePropertyPage2::ReadObject(IUnknown* object) {
    auto scale = QueryObject<IScaleInteractor3>(object);
    ComPtr<IMapView> view = ViewOf(object);
    auto view5 = QueryObject<IMapView5>(view.Get());
    // Starts at 1, so the box appears checked when the view does not offer IMapView5.
    char stripe = 1;
    if (view5) {
        view5->get_StripeTransparent(&stripe);
    }
    // The view's flag is shown as it is: nonzero means a checked box. WriteObject stores 1 for a
    // checked box, and the two directions must keep the same sense.
    CheckItem(kStripeVisible, stripe != 0);
    if (scale) {
        ULONG color = 0;
        if (SUCCEEDED(scale->get_CopyRightStripeColor(&color))) {
            m_Color = color;
        }
        // The pointer starts as null because the getter's result is not checked. After a failure
        // TakeText then gets null and not an undefined address.
        BSTR text = nullptr;
        scale->get_SoftwareSupplier(&text);
        SetItemText(kSoftwareText, TakeText(text));
    }
    // Without a view the model is null as well, and the three map fields are left alone.
    if (ComPtr<IMapModel> model = view ? GetMapModel(view.Get()) : ComPtr<IMapModel>{}) {
        BSTR name = nullptr;
        model->get_VisibleName(&name);
        SetItemText(kMapName, TakeText(name));
        LONG major = 0;
        LONG minor = 0;
        if (SUCCEEDED(model->get_Version(&major, &minor))) {
            // The parts are joined without padding, so major 3 and minor 12 give "3.12", while
            // minor 2 gives "3.2".
            const std::string version = std::to_string(major) + "." + std::to_string(minor);
            SetItemText(kMapVersion, ExtBSTR(version.c_str()));
        }
        BSTR path = nullptr;
        model->get_Path(&path);
        SetItemText(kMapPath, TakeText(path));
    }
    if (scale) {
        BSTR text = nullptr;
        scale->get_DataSupplier(&text);
        SetItemText(kDataText, TakeText(text));
    }
    // This setting needs the newer interface. An interactor without it still gets the rest of the
    // page, and the box keeps its state.
    if (auto scale4 = QueryObject<IScaleInteractor4>(object)) {
        BOOL always = FALSE;
        if (SUCCEEDED(scale4->get_CopyRightAlwaysVisible(&always))) {
            CheckItem(kAlwaysVisible, always != FALSE);
        }
    }
}

void CInteractorScalePropertyPage2::WriteObject(IUnknown* object) {
    // The view returned by ViewOf lives only until this initialisation ends. view5 holds a
    // reference of its own, so it stays valid in the body.
    if (auto view5 = QueryObject<IMapView5>(ViewOf(object).Get())) {
        view5->put_StripeTransparent(IsItemChecked(kStripeVisible) ? 1 : 0);
    }
    if (auto scale = QueryObject<IScaleInteractor3>(object)) {
        // Unlike the supplier texts below, the colour is written without a password.
        scale->put_CopyRightStripeColor(m_Color);
        // Reads a field and cuts it to the limit, for passwords and texts alike: of 120 characters
        // typed, the first 99 are passed on.
        auto field = [this](int id) {
            ExtBSTR text = ItemText(id);
            if (text.Length() > kLongestSupplierText) {
                text.KeepLeft(kLongestSupplierText);
            }
            return text;
        };
        // A supplier text changes only with a password; the interactor judges it.
        if (ExtBSTR password = field(kSoftwarePassword); password.Length() > 0) {
            // With an empty password field this call is skipped, so an edited text is not written.
            // The temporary text lives until the call returns, which keeps its pointer valid that
            // long.
            scale->put_SoftwareSupplier(password.Get(), field(kSoftwareText).Get());
        }
        if (ExtBSTR password = field(kDataPassword); password.Length() > 0) {
            scale->put_DataSupplier(password.Get(), field(kDataText).Get());
        }
    }
    if (auto scale4 = QueryObject<IScaleInteractor4>(object)) {
        scale4->put_CopyRightAlwaysVisible(IsItemChecked(kAlwaysVisible) ? TRUE : FALSE);
    }
}

// The colour button is dealt with here and goes no further, while other notifications are left to
// the base class.
void CInteractorScalePropertyPage2::OnControlChanged(int code, int id, HWND control) {
    if (code == BN_CLICKED && id == kStripeColor) {
        // The chooser is owned by the window around the page rather than by the page itself, or by
        // none while the page has no window.
        HWND owner = DialogWindow() == nullptr ? nullptr : GetParent(DialogWindow());
        if (ChooseShadedColor(owner, m_Color, CC_FULLOPEN)) {
            // The chooser has already put the new colour into m_Color. The page counts as changed
            // only if it has been loaded, and after a cancelled choice it stays as it was.
            SetDirty(Loaded());
        }
        return;
    }
    CPropertyPageBase::OnControlChanged(code, id, control);
}

// ---- zoom page ---------------------------------------------------------------------------------

CInteractorZoomPropertyPage::CInteractorZoomPropertyPage() : PropertyPage(kZoomPage, u"Zoomen") {}

// String 174 becomes entry 0, so that the style read from the interactor can be selected by its
// number.
void CInteractorZoomPropertyPage::OnInitPage() {
    for (UINT id = kFirstLineStyle; id <= kLastLineStyle; ++id) {
        AddStringResource(kZoomLineStyle, id);
    }
    LoadPage();
}

// Interactor and view are tested separately at each step, so an interactor without a view still
// shows its own settings, and the view's controls stay as they are.
void CInteractorZoomPropertyPage::ReadObject(IUnknown* object) {
    auto zoom = QueryObject<IZoomInteractor>(object);
    ComPtr<IMapView> view = ViewOf(object);
    ELineStyle style{};
    if (zoom && SUCCEEDED(zoom->get_LineStyle(&style))) {
        SelectComboIndex(kZoomLineStyle, static_cast<int>(style));
    }
    // Shared by the three boxes below. Each looks at it only after its own getter succeeded, so a
    // value left by the previous call is never shown.
    char flag = 0;
    if (view && SUCCEEDED(view->get_State(msZOOMABLE, &flag))) {
        CheckItem(kZoomable, flag != 0);
    }
    if (zoom && SUCCEEDED(zoom->get_UseMouseWheel(&flag))) {
        CheckItem(kUseWheel, flag != 0);
    }
    if (zoom && SUCCEEDED(zoom->get_WheelDirection(&flag))) {
        CheckItem(kWheelForwardZoomsIn, flag != 0);
    }
    LONG delta = 0;
    if (view && SUCCEEDED(view->get_ZoomDelta(&delta))) {
        SetItemInt(kZoomDelta, static_cast<int>(delta));
    }
    double factor = 0;
    // The second argument picks the direction: 1 is the factor for zooming in, 0 the one for
    // zooming out. WriteObject must use the same pairing, or the two fields would change places.
    if (zoom && SUCCEEDED(zoom->get_ZoomFactor(&factor, 1))) {
        SetItemDouble(kZoomInFactor, factor);
    }
    if (zoom && SUCCEEDED(zoom->get_ZoomFactor(&factor, 0))) {
        SetItemDouble(kZoomOutFactor, factor);
    }
}

void CInteractorZoomPropertyPage::WriteObject(IUnknown* object) {
    auto zoom = QueryObject<IZoomInteractor>(object);
    ComPtr<IMapView> view = ViewOf(object);
    if (zoom) {
        zoom->put_LineStyle(static_cast<ELineStyle>(ComboIndex(kZoomLineStyle)));
        zoom->put_UseMouseWheel(IsItemChecked(kUseWheel) ? 1 : 0);
        zoom->put_WheelDirection(IsItemChecked(kWheelForwardZoomsIn) ? 1 : 0);
    }
    if (view) {
        // The box sets just the zoomable state, and the scroll page handles the scrollable one
        // through the same method.
        view->put_State(msZOOMABLE, IsItemChecked(kZoomable) ? 1 : 0);
        view->put_ZoomDelta(GetItemInt(kZoomDelta));
    }
    if (zoom) {
        // CZoomInteractor takes 0.5 for zooming in and 2 for zooming out, but refuses 2 for
        // zooming in and 0.5 for zooming out. The result is not looked at here, so a refused
        // number stays in the field without taking effect.
        zoom->put_ZoomFactor(GetItemDouble(kZoomInFactor), 1);
        zoom->put_ZoomFactor(GetItemDouble(kZoomOutFactor), 0);
    }
}

// ---- scroll page -------------------------------------------------------------------------------

CInteractorScrollPropertyPage::CInteractorScrollPropertyPage()
    : PropertyPage(kScrollPage, u"Scrollen") {}

// Here the index equals the pattern value only from entry 3 on. Entries 0 to 2 need the bitmap's
// name as well, which reading and writing both handle separately.
void CInteractorScrollPropertyPage::OnInitPage() {
    for (UINT id = kFirstPatternString; id <= kLastPatternString; ++id) {
        AddStringResource(kPattern, id);
    }
    LoadPage();
}

void CInteractorScrollPropertyPage::ReadObject(IUnknown* object) {
    if (auto scroll = QueryObject<IScrollInteractor>(object)) {
        LONG width = 0;
        if (SUCCEEDED(scroll->get_BorderExtension(&width))) {
            SetItemInt(kBorderWidth, static_cast<int>(width));
        }
        EBorderPattern pattern = bpBITMAP;
        if (SUCCEEDED(scroll->get_BorderPattern(&pattern))) {
            const int value = static_cast<int>(pattern);
            // Values 0 to 2 all mean a bitmap, and its name decides the entry: "HEAVY" gives 0,
            // "MEDIUM" gives 1, and any other name falls to 2, the entry for "LIGHT".
            if (value >= 0 && value <= kLastBitmapEntry) {
                BSTR name = nullptr;
                scroll->get_BorderBitmap(&name);
                const std::u16string bitmap = TakeText(name).Get();
                SelectComboIndex(kPattern, bitmap == kBitmapNames[0]   ? 0
                                           : bitmap == kBitmapNames[1] ? 1
                                                                       : 2);
                EnableItem(kPatternColor, false);
            } else {
                // From 3 on, value and entry agree: 5 selects entry 5 and enables the colour
                // button, while 9 selects the entry for no pattern and disables it.
                SelectComboIndex(kPattern, value);
                EnableItem(kPatternColor, value != kNoPatternEntry);
            }
        }
        ULONG color = 0;
        if (SUCCEEDED(scroll->get_BorderColor(&color))) {
            m_Color = color;
        }
    }
    // Whether the map scrolls, and how far, is kept by the view, so these two fields are filled
    // even if the object offers no IScrollInteractor but has a view.
    if (ComPtr<IMapView> view = ViewOf(object)) {
        char flag = 0;
        if (SUCCEEDED(view->get_State(msSCROLLABLE, &flag))) {
            CheckItem(kScrollable, flag != 0);
        }
        LONG factor = 0;
        if (SUCCEEDED(view->get_ScrollFactor(&factor))) {
            SetItemInt(kScrollFactor, static_cast<int>(factor));
        }
    }
}

// The reverse of ReadObject, with the same division between interactor and view. Setter results
// are ignored.
void CInteractorScrollPropertyPage::WriteObject(IUnknown* object) {
    if (auto scroll = QueryObject<IScrollInteractor>(object)) {
        scroll->put_BorderExtension(GetItemInt(kBorderWidth));
        scroll->put_BorderColor(m_Color);
        const int entry = ComboIndex(kPattern);
        if (entry >= 0 && entry <= kLastBitmapEntry) {
            // The entry is split into a common pattern value and a name: entry 1 is stored as
            // bpBITMAP with "MEDIUM". For a hatch only the value is written, and the bitmap name
            // in the interactor is left alone.
            scroll->put_BorderPattern(bpBITMAP);
            // The string is a named local, so its pointer stays valid throughout the call below.
            const ExtBSTR name(kBitmapNames[entry]);
            scroll->put_BorderBitmap(name.Get());
        } else {
            scroll->put_BorderPattern(static_cast<EBorderPattern>(entry));
        }
    }
    if (ComPtr<IMapView> view = ViewOf(object)) {
        view->put_State(msSCROLLABLE, IsItemChecked(kScrollable) ? 1 : 0);
        view->put_ScrollFactor(GetItemInt(kScrollFactor));
    }
}

// The two controls are treated differently: a click on the colour button ends here, whereas a
// change of the pattern only updates that button and still goes on to the base class.
void CInteractorScrollPropertyPage::OnControlChanged(int code, int id, HWND control) {
    if (code == BN_CLICKED && id == kPatternColor) {
        PickColor(m_Color);
        return;
    }
    // The notification code is not tested, so any message from the list leads here. That does no
    // harm, because the state is worked out afresh from the current entry.
    if (id == kPattern) {
        // Only the hatches are drawn in the pattern colour.
        const int entry = ComboIndex(kPattern);
        // Must agree with the enabling in ReadObject, or the button would behave differently after
        // loading than after a choice: entries 0 to 2 and 9 disable it, 3 to 8 enable it.
        const bool bitmapOrNone =
            (entry >= 0 && entry <= kLastBitmapEntry) || entry == kNoPatternEntry;
        EnableItem(kPatternColor, !bitmapOrNone);
    }
    CPropertyPageBase::OnControlChanged(code, id, control);
}

// ---- select page -------------------------------------------------------------------------------

CInteractorSelectPropertyPage::CInteractorSelectPropertyPage()
    : PropertyPage(kSelectPage, u"Selektion") {}

void CInteractorSelectPropertyPage::OnInitPage() {
    for (UINT id = kFirstLineStyle; id <= kLastLineStyle; ++id) {
        AddStringResource(kSelectLineStyle, id);
    }
    // Both key combinations offer the same modes, so the two lists get the same strings in the
    // same order.
    for (int list : {kShiftMode, kAltShiftMode}) {
        for (UINT id = kFirstSelectModeString; id <= kLastSelectModeString; ++id) {
            AddStringResource(list, id);
        }
    }
    LoadPage();
}

// Works on the interactor alone; no setting of this page lives in the map view. Without
// ISelectInteractor4 nothing on the page is changed.
void CInteractorSelectPropertyPage::ReadObject(IUnknown* object) {
    auto select = QueryObject<ISelectInteractor4>(object);
    if (!select) {
        return;
    }
    ELineStyle style{};
    if (SUCCEEDED(select->get_LineStyle(&style))) {
        SelectComboIndex(kSelectLineStyle, static_cast<int>(style));
    }
    ESelectMode mode{};
    // One getter serves both lists, and its first argument names the key combination. WriteObject
    // has to pair the same combinations with the same lists.
    if (SUCCEEDED(select->get_SelectModeExt(shSHIFT, &mode))) {
        SelectComboIndex(kShiftMode, static_cast<int>(mode));
    }
    if (SUCCEEDED(select->get_SelectModeExt(shALTSHIFT, &mode))) {
        SelectComboIndex(kAltShiftMode, static_cast<int>(mode));
    }
    char popup = 0;
    if (SUCCEEDED(select->get_NearestSearchPopupMenuVisible(&popup))) {
        CheckItem(kPopupMenu, popup != 0);
    }
}

// The list indexes are cast back to the enums without a check, so they are right only as long as
// OnInitPage adds the strings in enum order.
void CInteractorSelectPropertyPage::WriteObject(IUnknown* object) {
    auto select = QueryObject<ISelectInteractor4>(object);
    if (!select) {
        return;
    }
    select->put_LineStyle(static_cast<ELineStyle>(ComboIndex(kSelectLineStyle)));
    select->put_SelectModeExt(shSHIFT, static_cast<ESelectMode>(ComboIndex(kShiftMode)));
    select->put_SelectModeExt(shALTSHIFT, static_cast<ESelectMode>(ComboIndex(kAltShiftMode)));
    select->put_NearestSearchPopupMenuVisible(IsItemChecked(kPopupMenu) ? 1 : 0);
}

// ---- temporary page ----------------------------------------------------------------------------

CInteractorTemporaryPropertyPage::CInteractorTemporaryPropertyPage()
    : PropertyPage(kTemporaryPage, u"Temporäre Objekte") {}

// String 181 becomes entry 0, the index under which ReadObject selects a shape and WriteObject
// stores it.
void CInteractorTemporaryPropertyPage::OnInitPage() {
    for (UINT id = kFirstShapeString; id <= kLastShapeString; ++id) {
        AddStringResource(kShape, id);
    }
    LoadPage();
}

// A failed getter leaves its control as it was, with one exception: the text field is set whatever
// its getter answers.
void CInteractorTemporaryPropertyPage::ReadObject(IUnknown* object) {
    auto temporary = QueryObject<ITemporaryInteractor>(object);
    if (!temporary) {
        return;
    }
    char visible = 0;
    if (SUCCEEDED(temporary->get_Visible(&visible))) {
        CheckItem(kTemporaryVisible, visible != 0);
    }
    VARIANT_BOOL miles = VARIANT_FALSE;
    if (SUCCEEDED(temporary->get_UseMiles(&miles))) {
        // VARIANT_TRUE is -1, not 1, so the flag is compared with VARIANT_FALSE.
        CheckItem(kTemporaryMiles, miles != VARIANT_FALSE);
    }
    EShapeType shape{};
    if (SUCCEEDED(temporary->get_Shape(&shape))) {
        SelectComboIndex(kShape, static_cast<int>(shape));
    }
    LONG value = 0;
    if (SUCCEEDED(temporary->get_BlinkRate(&value))) {
        SetItemInt(kBlinkRate, static_cast<int>(value));
    }
    if (SUCCEEDED(temporary->get_Size(&value))) {
        SetItemInt(kSymbolSize, static_cast<int>(value));
    }
    // Null to begin with, as the result of the getter is not examined before the text is handed
    // on.
    BSTR text = nullptr;
    temporary->get_Text(&text);
    SetItemText(kTemporaryText, TakeText(text));
    ULONG color = 0;
    if (SUCCEEDED(temporary->get_SymbolColor(&color))) {
        m_Color = color;
    }
}

void CInteractorTemporaryPropertyPage::WriteObject(IUnknown* object) {
    auto temporary = QueryObject<ITemporaryInteractor>(object);
    if (!temporary) {
        return;
    }
    temporary->put_Visible(IsItemChecked(kTemporaryVisible) ? 1 : 0);
    temporary->put_Shape(static_cast<EShapeType>(ComboIndex(kShape)));
    // CTemporaryInteractor clamps both numbers: a blink rate of 20000 is stored as 10000 and a
    // size of 5000 as 1000. Nothing is read back here, so the field goes on showing what was
    // typed.
    temporary->put_BlinkRate(GetItemInt(kBlinkRate));
    temporary->put_Size(GetItemInt(kSymbolSize));
    temporary->put_SymbolColor(m_Color);
    // This setter takes a VARIANT_BOOL, unlike put_Visible above, which takes a byte of 0 or 1.
    temporary->put_UseMiles(IsItemChecked(kTemporaryMiles) ? VARIANT_TRUE : VARIANT_FALSE);
    const ExtBSTR text = ItemText(kTemporaryText);
    temporary->put_Text(text.Get());
}

// The picked colour stays in m_Color until WriteObject passes it on, so choosing one does not
// alter the interactor yet.
void CInteractorTemporaryPropertyPage::OnControlChanged(int code, int id, HWND control) {
    if (code == BN_CLICKED && id == kSymbolColor) {
        PickColor(m_Color);
        return;
    }
    CPropertyPageBase::OnControlChanged(code, id, control);
}

} // namespace mappages
