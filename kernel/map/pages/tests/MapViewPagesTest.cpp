// The map view's three pages over a kernel map view, driven as a user would: the display
// page's disabled quality list and its languages, the navigation page's degrees, numbers and
// section buttons, and the print page's radios, printers and the process's print targets.

#include "kernel/map/pages/MapViewPages.h"

#include "common/component/LanguageIdDual.h"
#include "interfaces/map/QuickInfoInterfaces.h"
#include "platform/gdi/Printer.h"
#include "platform/window/Choosers.h"
#include "testing/PageDriver.h"
#include "testing/doubles/MapViewDoubles.h"

#include <functional>
#include <numbers>
#include <string>

namespace {

using namespace mapviewtest;
using mappages::CMapViewPropertyPage;
using mappages::CMapViewPropertyPage2;
using mappages::CNavigationPropertyPage;
using testing_fakes::PageDriver;

// A map presenter with the two languages a page reads and writes.
class LanguagePresenter : public ComObject<LanguagePresenter, IMapPresenter, LanguageIdDual> {
public:
    CARTAVION_FAKE_NOT_USED(InsertLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(EnumLayerPresenters(IEnumUnknown**))
    HRESULT put_GuiLanguageID(LONG value) override {
        // Kept exactly as given, so a test can read back the raw ID that a page wrote on Apply.
        gui = value;
        return S_OK;
    }
    HRESULT get_GuiLanguageID(LONG* value) override {
        *value = gui;
        return S_OK;
    }
    HRESULT put_GeoLanguageID(LONG value) override {
        geo = value;
        return S_OK;
    }
    HRESULT get_GeoLanguageID(LONG* value) override {
        *value = geo;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_GeoLanguageIDs(VARIANT))
    CARTAVION_FAKE_NOT_USED(get_GeoLanguageIDs(VARIANT*))

    LONG gui = 0x0407;
    // Both languages start as 0x0407, German (Germany): primary language 7 in the low ten bits,
    // sublanguage 1 above them. A test that changes only one of them still sees "Deutsch" in the
    // other list.
    LONG geo = 0x0407;
};

constexpr int kQuality = 255;
constexpr int kRefreshRate = 314;
constexpr int kGuiLanguage = 202;
constexpr int kGeoLanguage = 203;
constexpr int kScale = 217;
constexpr int kRotation = 254;
constexpr int kHistorySteps = 256;
// The four section fields are numbered top, left, bottom, right, which is not the member order of
// RECT.
constexpr int kTotalTop = 268;
constexpr int kTotalLeft = 269;
constexpr int kTotalBottom = 270;
constexpr int kTotalRight = 271;
constexpr int kTakeSection = 272;
constexpr int kDefaults = 273;
// Control IDs are unique only within one page: 202 is the GUI language list on the display page
// and the printer list here.
constexpr int kPrinterList = 202;
constexpr int kPresentation = 335;
constexpr int kFast = 337;
constexpr int kBlackWhite = 359;
constexpr int kAutomatic = 360;

// Binds the view to a folder model that carries m_languages, so a test can plant a language before
// Activate and read what Apply wrote straight from the presenter.
class MapViewPagesTest : public MapViewFixture {
protected:
    void SetUp() override {
        // m_languages is initialised with the fixture object, before SetUp runs, so the model can
        // take it here.
        m_model = MakeComObject<FolderMapModel>(m_host.MapFolder(), kMapTotal, m_languages.Get());
        ASSERT_EQ(m_view->put_MapModel(m_model.Get()), S_OK);
        WaitForPaint();
    }
    void TearDown() override {
        // A test's chooser may capture its locals by reference; the empty function removes it
        // before a later test could call it.
        platform::window::SetColorChooser({});
        // The print source and printer are shared by the process and outlive the page that set
        // them, so without this they would carry this test's view into the next one.
        mappages::ReleasePrintTargets();
    }
    // A page is handed nothing but this IUnknown and has to query it for the interfaces it edits.
    IUnknown* View() const { return m_manager.Get(); }

    ComPtr<LanguagePresenter> m_languages = MakeComObject<LanguagePresenter>();
};

TEST_F(MapViewPagesTest, DisplayPageWritesTheDisabledQualityAndFallsBackForUnknownLanguages) {
    ASSERT_EQ(m_view->put_PaintQuality(pqVERYHIGH), S_OK);
    m_languages->gui = 0x0436; // no row: "Englisch"
    m_languages->geo = 0x0436; // no row: "Landessprache"
    PageDriver driver(MakeComObject<CMapViewPropertyPage>().Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_FALSE(driver.Dirty());
    EXPECT_FALSE(driver.Enabled(kQuality));
    EXPECT_EQ(driver.Text(kQuality), u"Höchste Qualität");
    EXPECT_EQ(driver.Text(kGuiLanguage), u"Englisch");
    EXPECT_EQ(driver.Text(kGeoLanguage), u"Landessprache");

    // Changes the view behind the open page. Apply must put back pqVERYHIGH, the quality the page
    // read on activation, even though its list is disabled and nobody touched it.
    ASSERT_EQ(m_view->put_PaintQuality(pqVERYLOW), S_OK);
    ASSERT_TRUE(driver.Type(kRefreshRate, u"250"));
    ASSERT_EQ(driver.Apply(), S_OK);
    // Starts at the value that must be gone, so a getter that wrote nothing would fail the check
    // below.
    EPaintQuality quality = pqVERYLOW;
    m_view->get_PaintQuality(&quality);
    EXPECT_EQ(quality, pqVERYHIGH);
    LONG rate = 0;
    m_view->get_RefreshRate(&rate);
    EXPECT_EQ(rate, 250);
    // The fallback rows are written as their own IDs, 9 for "Englisch" and 0 for "Landessprache",
    // so an unknown 0x0436 does not survive an Apply.
    EXPECT_EQ(m_languages->gui, 9);
    EXPECT_EQ(m_languages->geo, 0);
}

TEST_F(MapViewPagesTest, DisplayPageSelectsThePrimaryLanguageAndTheBackgroundThroughTheChooser) {
    m_languages->gui = 0x040C; // French
    PageDriver driver(MakeComObject<CMapViewPropertyPage>().Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Text(kGeoLanguage), u"Deutsch");
    EXPECT_EQ(driver.Text(kGuiLanguage), u"Französisch");

    std::vector<COLORREF> custom;
    platform::window::SetColorChooser([&custom](CHOOSECOLORW& choose) {
        // Copies all 16 custom colours while the call runs, because the array belongs to the
        // caller of the chooser.
        custom.assign(choose.lpCustColors, choose.lpCustColors + 16);
        choose.rgbResult = RGB(10, 20, 30);
        // True stands for a user who confirmed the chosen colour.
        return true;
    });
    ASSERT_TRUE(driver.Click(252));
    ASSERT_EQ(custom.size(), 16U);
    // The two ends fit a ramp whose blue part drops by 16 per slot: 255 - 15 * 16 = 15 in the last
    // one.
    EXPECT_EQ(custom.front(), RGB(255, 255, 255));
    EXPECT_EQ(custom.back(), RGB(255, 255, 15));
    ASSERT_TRUE(driver.SelectText(kGeoLanguage, u"Italienisch"));
    ASSERT_EQ(driver.Apply(), S_OK);
    ULONG background = 0;
    m_view->get_BackgndColor(&background);
    EXPECT_EQ(background, RGB(10, 20, 30));
    // The lists write primary languages only: Italian is 16, and the untouched French 0x040C comes
    // back as 12 (0x0C) without its sublanguage.
    EXPECT_EQ(m_languages->geo, 16);
    EXPECT_EQ(m_languages->gui, 12);
}

TEST_F(MapViewPagesTest, DisplayPageWithoutLanguagesDisablesBothLists) {
    // Without a model the page has no presenter to ask for languages, yet Apply must still
    // succeed.
    ASSERT_EQ(m_view->put_MapModel(nullptr), S_OK);
    PageDriver driver(MakeComObject<CMapViewPropertyPage>().Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_FALSE(driver.Enabled(kGuiLanguage));
    EXPECT_FALSE(driver.Enabled(kGeoLanguage));
    ASSERT_TRUE(driver.Click(251));
    EXPECT_EQ(driver.Apply(), S_OK);
}

TEST_F(MapViewPagesTest, NavigationPageShowsDegreesAndAppliesRadians) {
    ASSERT_EQ(m_view->put_RotationAngle(std::numbers::pi / 2, navCHANGE), S_OK);
    PageDriver driver(MakeComObject<CNavigationPropertyPage>().Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Text(kRotation), u"90");
    // Filling the fields on activation must not count as an edit.
    EXPECT_FALSE(driver.Dirty());
    ASSERT_TRUE(driver.Type(kRotation, u"45"));
    ASSERT_EQ(driver.Apply(), S_OK);
    WaitForPaint();
    double angle = 0;
    m_view->get_RotationAngle(&angle);
    // 45 degrees times pi / 180 is pi / 4, about 0.785398.
    EXPECT_DOUBLE_EQ(angle, 0.7853981633974483);
}

TEST_F(MapViewPagesTest, NavigationPageAppliesZeroForEmptyAndNonNumericFields) {
    // Steps and angle start away from zero, so the zeros read below can only come from Apply.
    ASSERT_EQ(m_view->put_HistorySteps(12), S_OK);
    ASSERT_EQ(m_view->put_RotationAngle(1.0, navCHANGE), S_OK);
    PageDriver driver(MakeComObject<CNavigationPropertyPage>().Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    ASSERT_TRUE(driver.Type(kHistorySteps, u""));
    ASSERT_TRUE(driver.Type(kRotation, u"abc"));
    ASSERT_EQ(driver.Apply(), S_OK);
    WaitForPaint();
    LONG steps = -1;
    m_view->get_HistorySteps(&steps);
    EXPECT_EQ(steps, 0);
    double angle = 1;
    m_view->get_RotationAngle(&angle);
    EXPECT_EQ(angle, 0.0);
    // The scale field reads 0 when it holds no number; the view keeps its scale then.
    ASSERT_TRUE(driver.Type(kScale, u"x"));
    EXPECT_EQ(driver.Apply(), S_OK);
}

TEST_F(MapViewPagesTest, DefaultsSetTheLargestSectionToTheWholeMap) {
    // Map coordinates grow upwards, so top is the larger number. This small section differs from
    // the whole map on all sides, which gives the defaults button something to change.
    ASSERT_EQ(m_view->put_TotalRect(RECT{-1000, 1000, 1000, -1000}), S_OK);
    PageDriver driver(MakeComObject<CNavigationPropertyPage>().Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Text(kTotalLeft), u"-1000");
    ASSERT_TRUE(driver.Click(kDefaults));
    EXPECT_TRUE(driver.Dirty());
    EXPECT_EQ(driver.Text(kTotalTop), u"50000");
    ASSERT_EQ(driver.Apply(), S_OK);
    // The view's rectangle is read only after Apply; until then the test looks at the fields and
    // the dirty state.
    RECT total{};
    m_view->get_TotalRect(&total);
    EXPECT_EQ(total.left, kMapTotal.left);
    EXPECT_EQ(total.top, kMapTotal.top);
    EXPECT_EQ(total.right, kMapTotal.right);
    EXPECT_EQ(total.bottom, kMapTotal.bottom);
    EXPECT_EQ(driver.Text(kTotalRight), u"50000");
    EXPECT_EQ(driver.Text(kTotalBottom), u"-50000");

    // "Take the current section" shows the section the view shows now, side by side.
    RECT shown{};
    ASSERT_EQ(m_view->get_LogicalRect(&shown), S_OK);
    auto text = [](LONG value) {
        // Digits and the minus sign are plain ASCII, so each char widens directly to a char16_t.
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    };
    ASSERT_TRUE(driver.Click(kTakeSection));
    EXPECT_TRUE(driver.Dirty());
    EXPECT_EQ(driver.Text(kTotalLeft), text(shown.left));
    EXPECT_EQ(driver.Text(kTotalTop), text(shown.top));
    EXPECT_EQ(driver.Text(kTotalRight), text(shown.right));
    EXPECT_EQ(driver.Text(kTotalBottom), text(shown.bottom));
}

TEST_F(MapViewPagesTest, TheOptionDialogShowsTheViewsThreePagesAndAppliesThem) {
    // The three registrations are in place before the dialog opens and last until the test ends,
    // so its pages can be created by class ID.
    const mapfakes::ClassRegistration display{maps::CLSID_MapViewPropertyPage,
                                              &CreateComInstance<CMapViewPropertyPage>};
    const mapfakes::ClassRegistration navigation{maps::CLSID_NavigationPropertyPage,
                                                 &CreateComInstance<CNavigationPropertyPage>};
    const mapfakes::ClassRegistration print{maps::CLSID_MapViewPropertyPage2,
                                            &CreateComInstance<CMapViewPropertyPage2>};
    ASSERT_EQ(m_view->ShowOptionDialog(POINT{-1, -1}, nullptr), S_OK);
    // A second request gives the open dialog the focus.
    ASSERT_EQ(m_view->ShowOptionDialog(POINT{-1, -1}, nullptr), S_OK);
    // The test gets no handle from ShowOptionDialog; the focus set by the second request is how it
    // finds the dialog.
    HWND dialog = GetFocus();
    ASSERT_NE(dialog, nullptr);
    HWND tabs = nullptr;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char16_t name[64] = {};
        GetClassNameW(child, name, 64);
        // The tab control is recognised by its window class, so the test does not depend on its
        // control ID.
        if (std::u16string(name) == WC_TABCONTROLW) {
            tabs = child;
        }
    }
    ASSERT_NE(tabs, nullptr);
    std::vector<std::u16string> titles;
    const auto count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char16_t text[64] = {};
        TCITEMW item{};
        // The text is copied into the buffer only when the mask asks for it, and at most
        // cchTextMax characters of it.
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        titles.emplace_back(text);
    }
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"Darstellung", u"Navigation", u"Drucken"}));
    // The display page shows first; what is typed there reaches the view with OK.
    std::function<HWND(HWND)> findRate = [&findRate](HWND parent) -> HWND {
        // Searches depth first, because a page's controls lie below the dialog's direct children.
        // The std::function gives the lambda a name by which it can call itself.
        for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            // IDs can repeat between pages, so a match counts only if its parent window, the page,
            // is the visible one.
            if (GetDlgCtrlID(child) == kRefreshRate && IsWindowVisible(GetParent(child))) {
                return child;
            }
            if (HWND found = findRate(child)) {
                return found;
            }
        }
        return nullptr;
    };
    HWND rate = findRate(dialog);
    ASSERT_NE(rate, nullptr);
    ASSERT_TRUE(platform::window::TypeText(rate, u"321"));
    ASSERT_TRUE(platform::window::ClickControl(GetDlgItem(dialog, IDOK)));
    // Lets the messages that follow the OK click run before the view is read.
    m_host.PumpUntilIdle();
    LONG value = 0;
    m_view->get_RefreshRate(&value);
    EXPECT_EQ(value, 321);
    // A dialog still open here would otherwise stay behind for later tests.
    if (IsWindow(dialog)) {
        DestroyWindow(dialog);
    }
}

// Adds two printers that differ only in name, with A4-600 as the default, so a test can tell a
// chosen printer from the default one.
class PrintPageTest : public MapViewPagesTest {
protected:
    void SetUp() override {
        MapViewPagesTest::SetUp();
        platform::gdi::PrinterSettings a4;
        // Printed pages land as files in the host's folder, where the print button test looks for
        // them.
        a4.outputFolder = std::u16string(m_host.Folder().begin(), m_host.Folder().end());
        ASSERT_TRUE(platform::gdi::ConfigurePrinter(u"A4-600", a4));
        ASSERT_TRUE(platform::gdi::ConfigurePrinter(u"Zeta", a4));
        ASSERT_TRUE(platform::gdi::SetDefaultPrinter(u"A4-600"));
    }
};

TEST_F(PrintPageTest, RadiosActAtOnceAndApplyShowsTheDefaultPrinterAgain) {
    // Kept in its own pointer because the test also calls Printer(), which is not part of the
    // general page interface.
    auto page = MakeComObject<CMapViewPropertyPage2>();
    PageDriver driver(page.Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_TRUE(driver.Checked(kPresentation));
    EXPECT_EQ(driver.Text(kPrinterList), u"A4-600");
    EXPECT_EQ(driver.Entries(kPrinterList), (std::vector<std::u16string>{u"A4-600", u"Zeta"}));
    ASSERT_TRUE(page->Printer() != nullptr);
    // Activation alone publishes the page's printer and view as the process's print targets.
    EXPECT_EQ(mappages::PrintPrinter(), page->Printer());
    EXPECT_TRUE(mappages::PrintSource().Get() == static_cast<IMapView*>(m_view.Get()));

    // The mode is read from the view with no Apply in between: the click itself writes it.
    ASSERT_TRUE(driver.Click(kFast));
    EPrintMode mode = pmBITMAP;
    m_view->get_PrintMode(&mode);
    EXPECT_EQ(mode, pmCOPYFROMCACHE);
    ASSERT_TRUE(driver.Click(kBlackWhite));
    EPrintColorMode colors{};
    m_view->get_PrintColorMode(&colors);
    EXPECT_EQ(static_cast<int>(colors), 1);
    EXPECT_TRUE(driver.Dirty());

    // Choosing a printer changes the print printer and leaves the page's state alone.
    driver.ClearStatuses();
    ASSERT_TRUE(driver.SelectText(kPrinterList, u"Zeta"));
    EXPECT_EQ(driver.Text(kPrinterList), u"Zeta");
    EXPECT_EQ(mappages::PrintPrinter()->Name(), u"Zeta");
    EXPECT_TRUE(driver.Statuses().empty());

    // Apply reloads the page. The radios show what the view already holds, while the choice of
    // Zeta is dropped for the default printer, in the list and in the print targets alike.
    ASSERT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(driver.Text(kPrinterList), u"A4-600");
    EXPECT_EQ(mappages::PrintPrinter()->Name(), u"A4-600");
    EXPECT_TRUE(driver.Checked(kFast));
    EXPECT_TRUE(driver.Checked(kBlackWhite));
    EXPECT_FALSE(driver.Dirty());
}

TEST_F(PrintPageTest, PrintButtonPrintsThePagesViewOnTheChosenPrinter) {
    PageDriver driver(MakeComObject<CMapViewPropertyPage2>().Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    ASSERT_TRUE(driver.Click(338));
    const std::string page = m_host.Folder() + "/Print1: Druck-1.png";
    // Opening for reading succeeds only if the print really wrote its page file.
    auto file = platform::base::OpenStdioFile(page.c_str(), "rb");
    EXPECT_TRUE(file != nullptr) << page;
    // Printing is not an edit.
    EXPECT_FALSE(driver.Dirty());
}

TEST_F(PrintPageTest, APageWithoutEditsStaysDirtyAcrossReactivationUntilApply) {
    PageDriver driver(MakeComObject<CMapViewPropertyPage2>().Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    // The click has already reached the view, so only the page's dirty state is at stake from here
    // on.
    ASSERT_TRUE(driver.Click(kAutomatic));
    ASSERT_EQ(driver.Deactivate(), S_OK);
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_TRUE(driver.Dirty());
    // Exactly one dirty status is on record after the click and the reactivation.
    EXPECT_EQ(driver.Statuses(), std::vector<DWORD>{PROPPAGESTATUS_DIRTY});
    ASSERT_EQ(driver.Apply(), S_OK);
    EXPECT_FALSE(driver.Dirty());
}

TEST_F(PrintPageTest, AnUnknownColourModeChecksAutomatic) {
    // No radio stands for 2, so the page falls back to automatic; the last check makes sure that
    // this fallback is not taken for an edit.
    ASSERT_TRUE(SUCCEEDED(m_view->put_PrintColorMode(static_cast<EPrintColorMode>(2))));
    PageDriver driver(MakeComObject<CMapViewPropertyPage2>().Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_TRUE(driver.Checked(kAutomatic));
    EXPECT_FALSE(driver.Dirty());
}

TEST_F(PrintPageTest, ThePrintSourceHoldsItsViewAfterThePageIsGone) {
    {
        // The inner scope ends the driver and its page, leaving the print targets as the holder of
        // the source.
        PageDriver driver(MakeComObject<CMapViewPropertyPage2>().Get(), {View()});
        ASSERT_EQ(driver.Activate(), S_OK);
    }
    ComPtr<IMapView> source = mappages::PrintSource();
    ASSERT_TRUE(source);
    EPrintMode mode = pmDIRECT;
    EXPECT_EQ(source->get_PrintMode(&mode), S_OK);
    // The printer's context is the holder's: made again on request, deleted with it.
    ASSERT_TRUE(mappages::PrintPrinter() != nullptr);
    // The printer owns this context, so the test must not delete it.
    HDC dc = mappages::PrintPrinter()->CreatePrinterDC();
    ASSERT_TRUE(dc != nullptr);
    // An A4 page is 210 mm wide: 210 / 25.4 * 600 dpi gives 4960 whole pixels.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4960);
    mappages::ReleasePrintTargets();
    // GetDeviceCaps answers 0 for a handle that is no longer a device context, which shows that
    // the release deleted it.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);
    EXPECT_FALSE(mappages::PrintSource());
}

} // namespace
