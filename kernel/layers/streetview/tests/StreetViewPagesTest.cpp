// The street view's five pages over a real street view, driven through the page driver: the
// smoothing choice, the placement pairs, the flag pages' enabling and the flags they do not
// show, and the colour page.

#include "kernel/layers/streetview/StreetViewPages.h"

#include "kernel/layers/LayerViewPage.h"
#include "kernel/layers/LogFontFields.h"
#include "kernel/layers/streetview/tests/StreetViewTestSupport.h"
#include "platform/com/Memory.h"
#include "platform/window/Choosers.h"
#include "testing/PageDriver.h"

namespace {

using namespace streetview;
using streetviewtest::StreetViewFixture;
using testing_fakes::PageDriver;

// Each test hands a new page the fixture's attached view through a PageDriver, works the controls
// by their ids and calls Apply. The results are then read from the view itself with Flags and
// Range, or with its getters, so a page that only displays a change without storing it fails.
class StreetViewPages : public StreetViewFixture {
protected:
    void TearDown() override {
        // The chooser is set through a free function and would outlast the fixture. An empty one
        // keeps a test's chooser from answering in a later test.
        platform::window::SetColorChooser({});
        StreetViewFixture::TearDown();
    }
    // Naming IStreetView10 fixes which base the IUnknown pointer is taken from, since an object
    // with several COM interfaces has more than one.
    IUnknown* View() { return static_cast<IStreetView10*>(m_view.Get()); }
    ULONG Flags() {
        ULONG flags = 0;
        m_view->get_SymbolFlags(&flags);
        return flags;
    }
    double Range(ULONG flag) {
        // The call's result is not checked, so the start value of -1 keeps a getter that writes
        // nothing from looking like a stored range of 0.
        double range = -1;
        m_view->get_SymbolRange(flag, &range);
        return range;
    }
};

TEST_F(StreetViewPages, TheViewListsItsPagesAfterTheLayerViewPage) {
    CAUUID list{};
    ASSERT_EQ(m_view->GetPages(&list), S_OK);
    // The caller owns the array from GetPages, so the ids are copied out before it is freed. The
    // comparison covers their order as well.
    const std::vector<CLSID> pages(list.pElems, list.pElems + list.cElems);
    CoTaskMemFree(list.pElems);
    EXPECT_EQ(pages,
              (std::vector<CLSID>{CLSID_LayerViewPropertyPage, CLSID_StreetViewPropertyPage4,
                                  CLSID_StreetViewPropertyPage3, CLSID_StreetViewPropertyPage5,
                                  CLSID_StreetViewPropertyPage, CLSID_StreetViewPropertyPage2}));
}

TEST_F(StreetViewPages, AnUnknownQualityShowsTheSystemSettingAndIsWrittenAsZero) {
    Attach();
    LOGFONTW font{};
    font.lfHeight = -12;
    // Quality 5 matches neither of the two smoothing entries, so box 202 falls back to its third
    // entry.
    font.lfQuality = 5;
    ASSERT_TRUE(SUCCEEDED(WriteLogFontFields(
        font, [&](auto... fields) { return m_view->put_Font(tfBIGCITYSTREET, fields...); })));
    auto page = MakeComObject<CStreetViewPropertyPage>();
    PageDriver driver(page.Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Entries(202), (std::vector<std::u16string>{u"Immer glätten", u"Nie glätten",
                                                                u"Windows-Einstellungen"}));
    EXPECT_EQ(driver.Text(202), u"Windows-Einstellungen");
    ASSERT_TRUE(driver.Click(227)); // no font chooser: nothing changes
    EXPECT_FALSE(driver.Dirty());
    // Changing box 204 makes the page dirty. Apply then writes the quality of box 202 too,
    // although nobody touched it: the 5 read from the big city font goes back as 0.
    ASSERT_TRUE(driver.SelectText(204, u"Nie glätten"));
    EXPECT_EQ(driver.Apply(), S_OK);
    LOGFONTW written{};
    ASSERT_TRUE(ReadLogFontFields(
        written, [&](auto... fields) { return m_view->get_Font(tfBIGCITYSTREET, fields...); }));
    EXPECT_EQ(written.lfQuality, 0);
    ASSERT_TRUE(ReadLogFontFields(
        written, [&](auto... fields) { return m_view->get_Font(tfSMALLCITYSTREET, fields...); }));
    EXPECT_EQ(written.lfQuality, NONANTIALIASED_QUALITY);
}

TEST_F(StreetViewPages, ANegativeMaxKmCopiesIntoTheDisabledAlwaysFieldAndReadsBackAsZero) {
    Attach();
    auto page = MakeComObject<CStreetViewPropertyPage2>();
    PageDriver driver(page.Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_FALSE(driver.Enabled(216));
    EXPECT_FALSE(driver.Enabled(222));
    // Before Apply both fields hold the raw text -5. Apply brings the view's values back into
    // them, and there the negative distance has become 0.
    ASSERT_TRUE(driver.Type(214, u"-5"));
    ASSERT_TRUE(driver.Leave(214));
    EXPECT_EQ(driver.Text(216), u"-5");
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(driver.Text(214), u"0");
    EXPECT_EQ(driver.Text(216), u"0");
}

TEST_F(StreetViewPages, TheSignPageEnablesByItsRulesAndKeepsFlagsItDoesNotShow) {
    Attach();
    // The closure flags give the page its enabled fields to start from. sfSHORTJAM stands for a
    // flag that has to survive although this page has no control for it.
    ASSERT_EQ(m_view->put_SymbolFlags(Flags() | sfSHORTJAM | sfCLOSURETOTAL | sfCLOSUREPEDESTRIAN),
              S_OK);
    auto page = MakeComObject<CStreetViewPropertyPage3>();
    PageDriver driver(page.Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_TRUE(driver.Enabled(212));
    EXPECT_TRUE(driver.Enabled(245));
    // The 77 has to be typed while 245 is still enabled. The click on 215 then disables the field
    // but leaves its text, which Apply stores as the range.
    ASSERT_TRUE(driver.Type(245, u"77"));
    ASSERT_TRUE(driver.Click(215)); // closures off
    for (const int id : {212, 213, 245, 246, 247}) {
        EXPECT_FALSE(driver.Enabled(id)) << id;
    }
    EXPECT_TRUE(driver.Dirty());
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_NE(Flags() & sfSHORTJAM, 0U);
    EXPECT_EQ(Flags() & sfCLOSURETOTAL, 0U);
    EXPECT_EQ(Range(sfCLOSUREPEDESTRIAN), 77); // written although disabled
}

TEST_F(StreetViewPages, TheMarkingPageKeepsOtherFlags) {
    Attach();
    ASSERT_EQ(m_view->put_SymbolFlags(Flags() | sfSHORTJAM), S_OK);
    auto page = MakeComObject<CStreetViewPropertyPage5>();
    PageDriver driver(page.Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    // The start state is read from the page, so the test holds for either default and compares
    // with its opposite.
    const bool toll = driver.Checked(259);
    ASSERT_TRUE(driver.Click(259));
    // This is checked before Apply: field 260 follows the check box at once, not the flag stored
    // in the view.
    EXPECT_EQ(driver.Enabled(260), !toll);
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_NE(Flags() & sfSHORTJAM, 0U);
    EXPECT_EQ((Flags() & sfTOLLROUTE) != 0, !toll);
}

TEST_F(StreetViewPages, TwoFlagPagesAppliedTogetherKeepEachOthersChanges) {
    // Both pages are open in one frame, each edits one flag, OK applies them one after the
    // other: the second must not write back the first one's flag as it was when it opened.
    Attach();
    auto signs = MakeComObject<CStreetViewPropertyPage3>();
    auto marks = MakeComObject<CStreetViewPropertyPage5>();
    PageDriver signDriver(signs.Get(), {View()});
    PageDriver markDriver(marks.Get(), {View()});
    ASSERT_EQ(signDriver.Activate(), S_OK);
    ASSERT_EQ(markDriver.Activate(), S_OK);
    const bool oneWay = signDriver.Checked(203);
    const bool toll = markDriver.Checked(259);
    ASSERT_TRUE(signDriver.Click(203));
    ASSERT_TRUE(markDriver.Click(259));
    // A client changes a flag neither page shows while both are open.
    ASSERT_EQ(m_view->put_SymbolFlags(Flags() ^ sfSHORTJAM), S_OK);
    // Read after the client's change and before either Apply. If the flag was off when the pages
    // opened, it is on here, and a page writing back its flags from Activate would clear it again.
    const bool jam = (Flags() & sfSHORTJAM) != 0;
    EXPECT_EQ(signDriver.Apply(), S_OK);
    EXPECT_EQ(markDriver.Apply(), S_OK);
    EXPECT_EQ((Flags() & sfONEWAY) != 0, !oneWay);
    EXPECT_EQ((Flags() & sfTOLLROUTE) != 0, !toll);
    EXPECT_EQ((Flags() & sfSHORTJAM) != 0, jam);
}

TEST_F(StreetViewPages, TheColourPageSendsTheWidthFactorAndAChosenColour) {
    Attach();
    auto page = MakeComObject<CStreetViewPropertyPage4>();
    PageDriver driver(page.Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    ASSERT_TRUE(driver.Type(234, u"1.5"));
    EXPECT_TRUE(driver.Dirty());
    // This replaces the dialog: returning true counts as the user's confirmation, and rgbResult is
    // the colour picked.
    platform::window::SetColorChooser([](CHOOSECOLORW& choose) {
        choose.rgbResult = RGB(3, 4, 5);
        return true;
    });
    ASSERT_TRUE(driver.Click(238)); // outer colour of entry 2
    EXPECT_EQ(driver.Apply(), S_OK);
    double factor = 0;
    m_view->get_StreetWidthFactor(&factor);
    EXPECT_EQ(factor, 1.5);
    ULONG* inner = nullptr;
    ULONG* outer = nullptr;
    LONG* styles = nullptr;
    LONG count = 12;
    ASSERT_EQ(m_view->get_SegmentColors(&inner, &outer, &styles, &count), S_OK);
    // With fewer than three entries, reading outer[2] below would run past the end of the array.
    ASSERT_GE(count, 3);
    EXPECT_EQ(outer[2], RGB(3, 4, 5));
    // The getter allocates all three arrays and leaves them to the caller to free, including the
    // two that are not examined.
    CoTaskMemFree(inner);
    CoTaskMemFree(outer);
    CoTaskMemFree(styles);
}

} // namespace
