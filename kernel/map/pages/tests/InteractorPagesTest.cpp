// The interactors' pages driven as a user would: the zoom, select and temporary pages over the
// kernel's interactors on a kernel map view, the scale and scroll pages over interactor doubles
// that keep what they are given (the copyright double takes a supplier text only with its
// password), and the map facts of the copyright page from a model with a version.

#include "kernel/map/pages/InteractorPages.h"

#include "interfaces/map/InteractorInterfaces.h"
#include "interfaces/map/ScaleInteractorInterfaces.h"
#include "interfaces/map/ScrollInteractorInterfaces.h"
#include "kernel/map/interactors/SelectInteractor.h"
#include "kernel/map/interactors/TemporaryInteractor.h"
#include "kernel/map/interactors/ZoomInteractor.h"
#include "platform/window/Choosers.h"
#include "testing/PageDriver.h"
#include "testing/doubles/MapViewDoubles.h"

#include <string>

namespace {

using namespace mapviewtest;
using testing_fakes::PageDriver;

// The interactor side of an interactor double: it answers the map view it was given.
#define HOLDS_VIEW                                                                                 \
    HRESULT get_Priority(ULONG* value) override {                                                  \
        *value = 0;                                                                                \
        return S_OK;                                                                               \
    }                                                                                              \
    HRESULT get_MapView(IMapView** value) override {                                               \
        *value = ComPtr<IMapView>(view).Detach();                                                  \
        return view ? S_OK : S_FALSE;                                                              \
    }                                                                                              \
    HRESULT put_MapView(IMapView* value) override {                                                \
        view = ComPtr<IMapView>(value);                                                            \
        return S_OK;                                                                               \
    }                                                                                              \
    CARTAVION_FAKE_NOT_USED(Paint(LONG, LONG, LONG, EPaintMode))                                   \
    CARTAVION_FAKE_NOT_USED(WindowProc(LONG, LONG, LONG, LONG))                                    \
    ComPtr<IMapView> view;

// Takes over a string a getter handed out: it copies the characters, then frees the BSTR, so a
// caller must not use or free `text` afterwards. A null `text` gives an empty string, and
// SysFreeString accepts null as well.
std::u16string Owned(BSTR text) {
    std::u16string copy = text == nullptr ? u"" : text;
    SysFreeString(text);
    return copy;
}

// The fields carry the exact names of the interface's properties because KEEP pastes `Name` into
// get_ and put_ and reads and writes the field of that name; renaming a field here breaks the
// override. The tests set a field to prepare a case and read it after Apply to see what the page
// wrote.
class ScaleDouble : public ComObject<ScaleDouble, IScaleInteractor4, IMapInteractor> {
public:
    HOLDS_VIEW
#define KEEP(Name, Type)                                                                           \
    HRESULT get_##Name(Type* value) override {                                                     \
        *value = Name;                                                                             \
        return S_OK;                                                                               \
    }                                                                                              \
    HRESULT put_##Name(Type value) override {                                                      \
        Name = value;                                                                              \
        return S_OK;                                                                               \
    }
    KEEP(ScaleVisible, char)
    KEEP(ScalePosition, EPosition)
    KEEP(ScaleBackgroundColor, ULONG)
    KEEP(ScaleDistance, LONG)
    KEEP(CompassPosition, EPosition)
    KEEP(CompassSize, LONG)
    KEEP(CompassVisible, ECompassVisible)
    KEEP(CompassDistance, LONG)
    KEEP(UseMiles, BOOL)
    KEEP(CopyRightStripeColor, ULONG)
    KEEP(CopyRightAlwaysVisible, BOOL)
    HRESULT put_SoftwareSupplier(BSTR password, BSTR text) override {
        // Both suppliers go through Supply, so they share one password and one call count and
        // differ just in the string they change.
        return Supply(password, text, software);
    }
    // Answers with a newly allocated string that the caller has to free; the double keeps its own
    // copy.
    HRESULT get_SoftwareSupplier(BSTR* value) override {
        *value = SysAllocString(software.c_str());
        return S_OK;
    }
    HRESULT put_DataSupplier(BSTR password, BSTR text) override {
        return Supply(password, text, data);
    }
    HRESULT get_DataSupplier(BSTR* value) override {
        *value = SysAllocString(data.c_str());
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_CopyrightRect(RECT*))

    char ScaleVisible = 1;
    // The scale page's test relies on this start value: it reads it as "Links unten" and expects
    // it unchanged after an Apply that did not touch the list.
    EPosition ScalePosition = posBOTTOMLEFT;
    ULONG ScaleBackgroundColor = 0;
    LONG ScaleDistance = 10;
    EPosition CompassPosition = posTOPRIGHT;
    LONG CompassSize = 40;
    ECompassVisible CompassVisible = cvROTATION;
    LONG CompassDistance = 12;
    BOOL UseMiles = FALSE;
    ULONG CopyRightStripeColor = RGB(200, 200, 200);
    BOOL CopyRightAlwaysVisible = FALSE;
    std::u16string software = u"Software";
    std::u16string data = u"Daten";
    // Counts attempts on either supplier, refused ones too, so a test can tell a text the page
    // never sent from one the double turned down.
    int supplierCalls = 0;

private:
    // Replaces `target` when the password matches. Both strings must be non-null, since they are
    // read as terminated text.
    HRESULT Supply(BSTR password, BSTR text, std::u16string& target) {
        ++supplierCalls;
        if (std::u16string(password) != u"geheim") {
            // Returns before the assignment, so a refused call leaves the old text for the page to
            // read back.
            return E_ACCESSDENIED;
        }
        target = text;
        return S_OK;
    }
};

// The view that HOLDS_VIEW declares starts out null, so the page also meets an interactor without
// a map view; a test that needs one sets `view` before it hands the double to the page.
class ScrollDouble : public ComObject<ScrollDouble, IScrollInteractor, IMapInteractor> {
public:
    HOLDS_VIEW
    KEEP(BorderExtension, LONG)
    KEEP(BorderPattern, EBorderPattern)
    KEEP(BorderColor, ULONG)
#undef KEEP
    HRESULT get_BorderBitmap(BSTR* value) override {
        *value = SysAllocString(bitmap.c_str());
        return S_OK;
    }
    // Stores the name as it comes, without changing its case, so a test sees exactly which
    // spelling the page wrote.
    HRESULT put_BorderBitmap(BSTR value) override {
        bitmap = value;
        return S_OK;
    }

    LONG BorderExtension = 8;
    EBorderPattern BorderPattern = bpBITMAP;
    ULONG BorderColor = 0;
    // The pattern test starts from this lower-case name and expects it to survive when a pattern
    // other than a bitmap is applied.
    std::u16string bitmap = u"medium";
};

// A model of the test's map folder with a name and a version.
class VersionedMapModel : public FolderMapModel {
public:
    VersionedMapModel(std::string folder, LONG major, LONG minor)
        : FolderMapModel(std::move(folder), kMapTotal, nullptr), m_major(major), m_minor(minor) {}
    HRESULT get_VisibleName(BSTR* value) override {
        *value = SysAllocString(u"Testkarte");
        return S_OK;
    }
    // Hands out the numbers unchecked, negative ones included, so that the page's own formatting
    // is what the test sees.
    HRESULT get_Version(LONG* major, LONG* minor) override {
        *major = m_major;
        *minor = m_minor;
        return S_OK;
    }

private:
    LONG m_major;
    LONG m_minor;
};

class InteractorPagesTest : public MapViewFixture {
protected:
    // A chooser installed by a test is not tied to the fixture object; clearing it here keeps it
    // from answering in a later test.
    void TearDown() override { platform::window::SetColorChooser({}); }
    // Gives a borrowed pointer: no reference is added, so it is good for as long as the fixture
    // holds m_view.
    IMapView* View() const { return static_cast<IMapView*>(m_view.Get()); }
};

// One Apply mixes a value the interactor refuses with two the map view takes, to show that the
// refusal neither fails the Apply nor holds back the other edits. A second Apply then covers an
// emptied field.
TEST_F(InteractorPagesTest, ZoomPageShowsFactorsAndTheInteractorRefusesAZoomInAboveOne) {
    Bind();
    auto zoom = MakeComObject<interactors::CZoomInteractor>();
    ASSERT_EQ(zoom->put_MapView(View()), S_OK);
    // The second argument picks the direction: the factor stored with 1 appears in field 315, the
    // one stored with 0 in field 351.
    ASSERT_TRUE(SUCCEEDED(zoom->put_ZoomFactor(0.5, 1)));
    ASSERT_TRUE(SUCCEEDED(zoom->put_ZoomFactor(2.0, 0)));
    PageDriver driver(MakeComObject<mappages::CInteractorZoomPropertyPage>().Get(),
                      {static_cast<IZoomInteractor*>(zoom.Get())});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Text(315), u"0.5");
    EXPECT_EQ(driver.Text(351), u"2");
    EXPECT_EQ(driver.Entries(245).size(), 7U);

    // 3 is above one, so the interactor keeps 0.5 and the field returns to it after Apply. The 9
    // and the click go to the map view instead, as its zoom delta and its zoomable state.
    ASSERT_TRUE(driver.Type(315, u"3"));
    ASSERT_TRUE(driver.Type(202, u"9"));
    ASSERT_TRUE(driver.Click(201));
    ASSERT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(driver.Text(315), u"0.5");
    LONG delta = 0;
    m_view->get_ZoomDelta(&delta);
    EXPECT_EQ(delta, 9);
    // Starts at 1, so the check below fails unless get_State really writes a zero.
    char zoomable = 1;
    m_view->get_State(msZOOMABLE, &zoomable);
    EXPECT_FALSE(zoomable);

    // An empty field counts as 0, which is not above one and is therefore accepted; the page then
    // shows the stored value as "0" rather than staying empty.
    ASSERT_TRUE(driver.Type(315, u""));
    ASSERT_EQ(driver.Apply(), S_OK);
    // Starts away from the expected 0.0, so a getter that wrote nothing would be noticed.
    double factor = 1;
    zoom->get_ZoomFactor(&factor, 1);
    EXPECT_EQ(factor, 0.0);
    EXPECT_EQ(driver.Text(315), u"0");
}

TEST_F(InteractorPagesTest, SelectPageMapsShiftAndAltShiftIndependently) {
    Bind();
    auto select = MakeComObject<interactors::CSelectInteractor>();
    ASSERT_EQ(select->put_MapView(View()), S_OK);
    PageDriver driver(MakeComObject<mappages::CInteractorSelectPropertyPage>().Get(),
                      {static_cast<ISelectInteractor4*>(select.Get())});
    ASSERT_EQ(driver.Activate(), S_OK);
    // Both lists get the same entry, which shows that giving a mode to one key combination does
    // not take it away from the other. "Kreissuche" has the value 2, checked below as a plain
    // number.
    ASSERT_TRUE(driver.SelectText(203, u"Kreissuche"));
    ASSERT_TRUE(driver.SelectText(204, u"Kreissuche"));
    ASSERT_EQ(driver.Apply(), S_OK);
    ESelectMode shift = smNEAREST;
    ESelectMode altShift = smNEAREST;
    select->get_SelectModeExt(shSHIFT, &shift);
    select->get_SelectModeExt(shALTSHIFT, &altShift);
    EXPECT_EQ(static_cast<int>(shift), 2);
    EXPECT_EQ(static_cast<int>(altShift), 2);
}

TEST_F(InteractorPagesTest, TemporaryPageKeepsItsEnglishLabelAndWritesTextAndColour) {
    Bind();
    auto temporary = MakeComObject<interactors::CTemporaryInteractor>();
    ASSERT_EQ(temporary->put_MapView(View()), S_OK);
    PageDriver driver(MakeComObject<mappages::CInteractorTemporaryPropertyPage>().Get(),
                      {static_cast<ITemporaryInteractor*>(temporary.Get())});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Text(299), u"Use Miles");
    // Stands in for the colour dialog: it fills in the result and returns true, as when a user
    // confirms. It has to be in place before the click on 226, which asks for the colour.
    platform::window::SetColorChooser([](CHOOSECOLORW& choose) {
        choose.rgbResult = RGB(0, 128, 255);
        return true;
    });
    ASSERT_TRUE(driver.Click(226));
    ASSERT_TRUE(driver.Click(299));
    ASSERT_TRUE(driver.Type(315, u"Hier"));
    ASSERT_EQ(driver.Apply(), S_OK);
    ULONG color = 0;
    temporary->get_SymbolColor(&color);
    EXPECT_EQ(color, RGB(0, 128, 255));
    VARIANT_BOOL miles = VARIANT_FALSE;
    temporary->get_UseMiles(&miles);
    // Compared with VARIANT_FALSE because a true VARIANT_BOOL is -1, not 1.
    EXPECT_NE(miles, VARIANT_FALSE);
    BSTR text = nullptr;
    temporary->get_Text(&text);
    EXPECT_EQ(Owned(text), u"Hier");
}

// Runs without a map view, so it also shows that the page loads and applies the border settings
// from the interactor alone. The colour button 237 follows the list at once, before any Apply: it
// is enabled for a pattern and disabled for a bitmap or for no pattern.
TEST_F(InteractorPagesTest, ScrollPagePatternsAndTheColourButton) {
    auto scroll = MakeComObject<ScrollDouble>();
    PageDriver driver(MakeComObject<mappages::CInteractorScrollPropertyPage>().Get(),
                      {static_cast<IScrollInteractor*>(scroll.Get())});
    ASSERT_EQ(driver.Activate(), S_OK);
    // Names other than HEAVY and MEDIUM, in this case too, read as the light bitmap.
    EXPECT_EQ(driver.Text(236), u"Helle Bitmap");
    EXPECT_FALSE(driver.Enabled(237));
    ASSERT_TRUE(driver.SelectText(236, u"Kariert"));
    EXPECT_TRUE(driver.Enabled(237));
    ASSERT_TRUE(driver.SelectText(236, u"Kein Muster"));
    EXPECT_FALSE(driver.Enabled(237));

    // A line pattern changes the pattern alone; the bitmap name stays "medium", not replaced by a
    // default.
    ASSERT_TRUE(driver.SelectText(236, u"Aufsteigend"));
    ASSERT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(scroll->BorderPattern, bpBDIAGONAL);
    EXPECT_EQ(scroll->bitmap, u"medium");

    // The bitmap entries write two properties: the pattern becomes bpBITMAP and the name becomes
    // LIGHT or HEAVY in capitals. After Apply the page still shows the entry that matches the name
    // written.
    ASSERT_TRUE(driver.SelectText(236, u"Helle Bitmap"));
    ASSERT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(scroll->BorderPattern, bpBITMAP);
    EXPECT_EQ(scroll->bitmap, u"LIGHT");
    ASSERT_TRUE(driver.SelectText(236, u"Dunkle Bitmap"));
    ASSERT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(scroll->bitmap, u"HEAVY");
    EXPECT_EQ(driver.Text(236), u"Dunkle Bitmap");
}

TEST_F(InteractorPagesTest, ScrollPageEditsTheViewItsInteractorHolds) {
    Bind();
    auto scroll = MakeComObject<ScrollDouble>();
    // The page is given just the interactor and reaches the view through get_MapView, so the view
    // must be set before the driver passes the double on.
    scroll->view = ComPtr<IMapView>(View());
    PageDriver driver(MakeComObject<mappages::CInteractorScrollPropertyPage>().Get(),
                      {static_cast<IScrollInteractor*>(scroll.Get())});
    ASSERT_EQ(driver.Activate(), S_OK);
    ASSERT_TRUE(driver.Type(203, u"40"));
    ASSERT_EQ(driver.Apply(), S_OK);
    LONG factor = 0;
    m_view->get_ScrollFactor(&factor);
    EXPECT_EQ(factor, 40);
}

TEST_F(InteractorPagesTest,
       ScalePageOffersNoBottomRightForTheBarAndWritesRotationForAnUnknownCompass) {
    auto scale = MakeComObject<ScaleDouble>();
    // 5 matches none of the three compass choices, so no radio button can stand for it.
    scale->CompassVisible = static_cast<ECompassVisible>(5);
    PageDriver driver(MakeComObject<mappages::CInteractorScalePropertyPage>().Get(),
                      {static_cast<IScaleInteractor4*>(scale.Get())});
    ASSERT_EQ(driver.Activate(), S_OK);
    // The bar's list has three corners while the compass's list below has four, so a list position
    // cannot be assumed to mean the same corner in both.
    EXPECT_EQ(driver.Entries(247),
              (std::vector<std::u16string>{u"Links oben", u"Rechts oben", u"Links unten"}));
    EXPECT_EQ(driver.Entries(257).size(), 4U);
    EXPECT_EQ(driver.Text(247), u"Links unten");
    // The unknown value is shown as no choice at all, not as rotation, whose button is 265.
    // Without a choice Apply writes cvROTATION, and 265 is checked from then on.
    for (int radio : {263, 264, 265}) {
        EXPECT_FALSE(driver.Checked(radio)) << radio;
    }
    // 237 and 238 are the two units: with UseMiles FALSE the first is checked, and clicking the
    // second makes Apply write TRUE.
    EXPECT_TRUE(driver.Checked(237));
    ASSERT_TRUE(driver.Click(238));
    ASSERT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(scale->CompassVisible, cvROTATION);
    EXPECT_TRUE(scale->UseMiles);
    EXPECT_EQ(scale->ScalePosition, posBOTTOMLEFT);
    EXPECT_TRUE(driver.Checked(265));
}

TEST_F(InteractorPagesTest, CopyrightPageChangesASupplierOnlyWithAPassword) {
    auto scale = MakeComObject<ScaleDouble>();
    PageDriver driver(MakeComObject<mappages::CInteractorScalePropertyPage2>().Get(),
                      {static_cast<IScaleInteractor4*>(scale.Get())});
    ASSERT_EQ(driver.Activate(), S_OK);
    // No map view: the stripe shows as visible.
    EXPECT_TRUE(driver.Checked(302));
    EXPECT_EQ(driver.Text(304), u"Software");
    // Field 303 holds the password for the software text in 304, and 308 the one for the data text
    // in 309. Here just the data text has its password.
    ASSERT_TRUE(driver.Type(304, u"Neu"));
    ASSERT_TRUE(driver.Type(309, u"Andere Daten"));
    ASSERT_TRUE(driver.Type(308, u"geheim"));
    ASSERT_EQ(driver.Apply(), S_OK);
    // The one call is for the data text. A changed text without a password is not sent to the
    // interactor, and its field goes back to the stored "Software".
    EXPECT_EQ(scale->supplierCalls, 1);
    EXPECT_EQ(driver.Text(304), u"Software");
    EXPECT_EQ(scale->data, u"Andere Daten");
    // Apply leaves a typed password in its field.
    EXPECT_EQ(driver.Text(308), u"geheim");

    // A wrong password is the interactor's to refuse; the text goes back to what it holds.
    ASSERT_TRUE(driver.Type(303, u"falsch"));
    ASSERT_TRUE(driver.Type(304, std::u16string(150, u'x').c_str()));
    ASSERT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(driver.Text(304), u"Software");

    ASSERT_TRUE(driver.Type(303, u"geheim"));
    // The text is typed again because the refused Apply put "Software" back. Of the 150 characters
    // 99 arrive: the double stores whatever it is given, so the page side makes the cut.
    ASSERT_TRUE(driver.Type(304, std::u16string(150, u'x').c_str()));
    ASSERT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(scale->software, std::u16string(99, u'x'));
}

TEST_F(InteractorPagesTest, CopyrightPageShowsTheMapReadOnlyAndEditsTheViewsStripe) {
    struct Case {
        LONG major;
        LONG minor;
        const char16_t* shown;
    };
    // The second case shows that negative numbers are printed like others, joined by the dot as
    // "-1.-1", with no special text for a missing version.
    for (const Case& c : {Case{5, 12, u"5.12"}, Case{-1, -1, u"-1.-1"}}) {
        auto model = MakeComObject<VersionedMapModel>(m_host.MapFolder(), c.major, c.minor);
        ASSERT_EQ(m_view->put_MapModel(model.Get()), S_OK);
        WaitForPaint();
        auto scale = MakeComObject<ScaleDouble>();
        scale->view = ComPtr<IMapView>(View());
        PageDriver driver(MakeComObject<mappages::CInteractorScalePropertyPage2>().Get(),
                          {static_cast<IScaleInteractor4*>(scale.Get())});
        ASSERT_EQ(driver.Activate(), S_OK);
        EXPECT_EQ(driver.Text(313), c.shown);
        EXPECT_EQ(driver.Text(310), u"Testkarte");
        const std::string folder = m_host.MapFolder();
        // Widens the folder byte by byte, which gives the right text as long as the path is plain
        // ASCII.
        EXPECT_EQ(driver.Text(311), std::u16string(folder.begin(), folder.end()));
        for (int field : {310, 311, 313}) {
            EXPECT_NE(GetWindowLongPtrW(driver.Item(field), GWL_STYLE) & ES_READONLY, 0) << field;
        }
        // The expectation is taken from the state found, so it holds for either start. If 302 is
        // checked at first, the click clears it and the view must report 0; if it is clear, the
        // view must report a value other than 0.
        const bool shown = driver.Checked(302);
        ASSERT_TRUE(driver.Click(302));
        ASSERT_EQ(driver.Apply(), S_OK);
        char stripe = 0;
        m_view->get_StripeTransparent(&stripe);
        EXPECT_EQ(stripe != 0, !shown);
        // The view belongs to the fixture and outlives this round's model, so the model is taken
        // out before the next round sets its own.
        ASSERT_EQ(m_view->put_MapModel(nullptr), S_OK);
    }
}

} // namespace
