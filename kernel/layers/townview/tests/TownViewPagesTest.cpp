// The town view's two property pages, driven as a user would through the page driver over a
// real town view: symbol kinds and the fill colour button, sizes the view limits, the fonts
// and colours through the choosers, and the coupling of the scale pairs.

#include "kernel/layers/townview/TownViewPages.h"

#include "kernel/layers/townview/tests/TownViewTestSupport.h"
#include "platform/window/Choosers.h"
#include "testing/PageDriver.h"

namespace {

using testing_fakes::PageDriver;
using townview::CTownViewPropertyPage;
using townview::CTownViewPropertyPage2;
using townviewtest::TownViewFixture;

class TownViewPages : public TownViewFixture {
protected:
    // The choosers are set through free functions and so outlive a test. They are cleared here
    // because a test's lambda may hold references to its locals, as the one filling ramp does.
    void TearDown() override {
        platform::window::SetColorChooser({});
        platform::window::SetFontChooser({});
        TownViewFixture::TearDown();
    }
    // The cast names one interface first, since an object with several COM interfaces has several
    // IUnknown bases and a direct conversion would be ambiguous.
    IUnknown* View() { return static_cast<ITownView2*>(m_view.Get()); }
};

TEST_F(TownViewPages, AtlasSymbolsDisableTheFillColourAndSizesShowWhatTheViewKept) {
    Attach();
    // Set before the page is activated, because activation is when the page reads the view and
    // checks button 210.
    ASSERT_EQ(Settings().put_SymbolKind(skCIRCLE), S_OK);
    auto page = MakeComObject<CTownViewPropertyPage>();
    PageDriver driver(page.Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_TRUE(driver.Checked(210));
    EXPECT_TRUE(driver.Enabled(213));
    ASSERT_TRUE(driver.Click(212));
    EXPECT_FALSE(driver.Enabled(213));
    ASSERT_TRUE(driver.Click(209));
    EXPECT_TRUE(driver.Enabled(213));
    // Returns to the atlas kind after the detour over 209, so that Apply has skADAC to store.
    ASSERT_TRUE(driver.Click(212));
    ASSERT_TRUE(driver.Type(205, u"2000"));
    EXPECT_EQ(driver.Apply(), S_OK);
    // The view cuts 2000 to 1000, and the page shows the view's value after Apply instead of the
    // typed one.
    EXPECT_EQ(driver.Text(205), u"1000");
    // Starts as a kind the test never chooses, so a getter that wrote nothing would fail the check
    // below.
    ESymbolKind kind = skRECTANGLE;
    Settings().get_SymbolKind(&kind);
    EXPECT_EQ(kind, skADAC);
    EXPECT_FALSE(driver.Enabled(213));
    EXPECT_FALSE(driver.Dirty());
}

TEST_F(TownViewPages, ChoosersEditTheKeptColoursAndFonts) {
    Attach();
    auto page = MakeComObject<CTownViewPropertyPage>();
    PageDriver driver(page.Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    std::vector<COLORREF> ramp;
    platform::window::SetColorChooser([&ramp](CHOOSECOLORW& choose) {
        // The sixteen custom colours are copied during the call, as the structure belongs to the
        // caller. The ends checked below, 255 and 15, fit a grey ramp falling by 16 a step: 255 -
        // 15 * 16 = 15.
        ramp.assign(choose.lpCustColors, choose.lpCustColors + 16);
        choose.rgbResult = RGB(1, 2, 3);
        return true;
    });
    ASSERT_TRUE(driver.Click(222));
    ASSERT_EQ(ramp.size(), 16U);
    EXPECT_EQ(ramp.front(), RGB(255, 255, 255));
    EXPECT_EQ(ramp.back(), RGB(15, 15, 15));
    EXPECT_EQ(driver.Statuses(), std::vector<DWORD>{PROPPAGESTATUS_DIRTY});
    // A second choice on a dirty page tells the site nothing more.
    platform::window::SetFontChooser([](CHOOSEFONTW& choose) {
        choose.lpLogFont->lfHeight = -30;
        return true;
    });
    ASSERT_TRUE(driver.Click(228));
    EXPECT_EQ(driver.Statuses(), std::vector<DWORD>{PROPPAGESTATUS_DIRTY});
    EXPECT_EQ(driver.Apply(), S_OK);
    ULONG color = 0;
    Settings().get_SelectedTextColor(&color);
    EXPECT_EQ(color, RGB(1, 2, 3));
    LONG height = 0;
    LONG l = 0;
    uint8_t b = 0;
    BSTR face = nullptr;
    ASSERT_EQ(
        Settings().get_Font(tfBIG, &height, &l, &l, &l, &l, &b, &b, &b, &b, &b, &b, &b, &b, &face),
        S_OK);
    // The caller owns the returned face name. The other font values share l and b because only the
    // height matters here.
    SysFreeString(face);
    EXPECT_EQ(height, -30);
}

TEST_F(TownViewPages, LeavingAnAlwaysScaleAboveTheNeverScaleRaisesTheNeverScale) {
    Attach();
    ASSERT_EQ(Settings().put_SymbolTextRanges(300, 10), S_OK);
    auto page = MakeComObject<CTownViewPropertyPage2>();
    PageDriver driver(page.Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Text(214), u"300");
    EXPECT_EQ(driver.Text(216), u"10");
    // Typing alone leaves the other box as it is; the pair is compared when the box loses the
    // focus. Always at 500 then exceeds never at 300, and never is raised to 500.
    ASSERT_TRUE(driver.Type(216, u"500"));
    ASSERT_TRUE(driver.Leave(216));
    EXPECT_EQ(driver.Text(214), u"500");
    // Lowering the never scale below always lowers always when leaving never.
    ASSERT_TRUE(driver.Type(220, u"50"));
    // In this pair 217 is the never scale and 220 the always scale. The 50 was typed without
    // leaving its box, so only leaving 217 compares them, and always drops from 50 to 5.
    ASSERT_TRUE(driver.Type(217, u"5"));
    ASSERT_TRUE(driver.Leave(217));
    EXPECT_EQ(driver.Text(220), u"5");
    EXPECT_EQ(driver.Apply(), S_OK);
    double never = 0;
    double always = 0;
    Settings().get_SymbolTextRanges(&never, &always);
    // Reads back the first pair, which confirms that the raised value reached the view and not
    // just the box.
    EXPECT_EQ(never, 500);
    EXPECT_EQ(always, 500);
}

// The tabs of the property sheet name the pages "Symbole" and "Textplatzierung".
TEST_F(TownViewPages, ThePagesAreTitledForTheirTabs) {
    const struct {
        ComPtr<IPropertyPage> page;
        const char16_t* title;
    } pages[] = {{MakeComObject<CTownViewPropertyPage>(), u"Symbole"},
                 {MakeComObject<CTownViewPropertyPage2>(), u"Textplatzierung"}};
    for (const auto& p : pages) {
        PROPPAGEINFO info{};
        // The title is asked for without activating the page or giving it a view, so it must not
        // depend on either.
        ASSERT_EQ(p.page->GetPageInfo(&info), S_OK);
        EXPECT_EQ(std::u16string(info.pszTitle), p.title);
        // GetPageInfo hands over a string from the COM task allocator, so it is released here,
        // after the comparison has made its own copy.
        CoTaskMemFree(info.pszTitle);
    }
}

} // namespace
