// The address monitor view's page: the filters of the model in the list, the fonts through
// the font chooser, and what Apply writes to the view.

#include "addressmonitor/view/AMPropertyPage.h"

#include "addressmonitor/view/tests/ViewFixture.h"
#include "platform/com/Bstr.h"
#include "platform/window/Choosers.h"
#include "testing/PageDriver.h"

namespace viewtest {
namespace {

using addressmonitor::SplitFilterNames;
using testing_fakes::PageDriver;

// A text with n slashes gives n + 1 names, so an empty text still gives one empty name and two
// slashes in a row give an empty name between them. Blanks stay part of the name.
TEST(AMFilterNames, SplitAtEverySlashWithoutTrimming) {
    const struct {
        std::u16string text;
        std::vector<std::u16string> names;
    } cases[] = {{u"A/B", {u"A", u"B"}}, {u"", {u""}}, {u" A //B", {u" A ", u"", u"B"}}};
    for (const auto& c : cases) {
        EXPECT_EQ(SplitFilterNames(c.text), c.names);
    }
}

// Font choosers installed by these tests capture locals of the test body by reference, so none may
// stay installed once its test has ended; TearDown replaces the chooser with an empty one.
class AMPropertyPageTest : public ViewTest {
protected:
    void TearDown() override {
        platform::window::SetFontChooser({});
        ViewTest::TearDown();
    }
    // The cast goes through IAMView to name one path to IUnknown; a class with several COM
    // interfaces has several, and a direct conversion would be ambiguous.
    IUnknown* View() { return static_cast<IAMView*>(m_view.Get()); }
    std::u16string CurrentFilter() {
        return com::TextProperty(static_cast<IAMView*>(m_view.Get()), &IAMView::get_CurrentFilter);
    }
    // The numbers and flags all land in the same two scratch variables, since only the last
    // argument, the face name, is of interest here.
    std::u16string BigFace() {
        LONG l = 0;
        BYTE b = 0;
        BSTR face = nullptr;
        m_view->get_BigFont(&l, &l, &l, &l, &l, &b, &b, &b, &b, &b, &b, &b, &b, &face);
        return com::TakeText(face);
    }
};

TEST_F(AMPropertyPageTest, ListsTheModelsFiltersAndAppliesTheChosenOne) {
    Define(u"Zweiter");
    Define(u"Dritter");
    auto page = MakeComObject<addressmonitor::CAMPropertyPage>();
    PageDriver driver(page.Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    const std::vector<std::u16string> entries = driver.Entries(202);
    const std::u16string names =
        com::TextProperty(static_cast<IAMGraphicalFilterManager*>(m_model.Get()),
                          &IAMGraphicalFilterManager::get_FilterNames);
    EXPECT_EQ(entries, SplitFilterNames(names));
    // The expected index is looked up in the list itself, so the test does not depend on the order
    // in which the model names its filters. The filter defined last, Dritter, is the one expected
    // to be selected.
    ASSERT_EQ(
        driver.Selection(202),
        static_cast<int>(std::find(entries.begin(), entries.end(), u"Dritter") - entries.begin()));
    // Filling the list and selecting the current filter during activation must not count as a
    // change by the user.
    EXPECT_FALSE(driver.Dirty());
    ASSERT_TRUE(driver.SelectText(202, u"Zweiter"));
    EXPECT_TRUE(driver.Dirty());
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(CurrentFilter(), u"Zweiter");
    EXPECT_FALSE(driver.Dirty());
}

// A model without filters names none (a null text): the list holds one empty entry.
TEST_F(AMPropertyPageTest, NoFilterNamesGiveOneEmptyEntry) {
    auto page = MakeComObject<addressmonitor::CAMPropertyPage>();
    PageDriver driver(page.Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    // This is the empty-text case of SplitFilterNames seen through the page: no names become one
    // empty entry, not an empty list.
    EXPECT_EQ(driver.Entries(202), std::vector<std::u16string>{u""});
}

// The view has no filter current ("_NONE_"): the first entry is selected, and an Apply of the
// changed page makes it current.
TEST_F(AMPropertyPageTest, ACurrentFilterNotListedSelectsTheFirstWhichApplyWrites) {
    for (const char16_t* name : {u"Erster", u"Zweiter"}) {
        Bstr text(name);
        BOOL saved = FALSE;
        ASSERT_EQ(Filter()->Save(text.b, &saved), S_OK);
    }
    // Precondition of the test: saving filters in the model has not made either of them current in
    // the view.
    ASSERT_EQ(m_view->CurrentFilterName(), u"_NONE_");
    auto page = MakeComObject<addressmonitor::CAMPropertyPage>();
    PageDriver driver(page.Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    const std::vector<std::u16string> entries = driver.Entries(202);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(driver.Selection(202), 0);
    // A font chosen unchanged makes the page dirty.
    platform::window::SetFontChooser([](CHOOSEFONTW&) { return true; });
    // Nobody touches the list here. The font button is only the means to make the page dirty, so
    // that Apply writes, and with it goes the entry that was merely preselected.
    ASSERT_TRUE(driver.Click(204));
    ASSERT_TRUE(driver.Dirty());
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(CurrentFilter(), entries[0]);
}

TEST_F(AMPropertyPageTest, ACancelledFontChangesNothingAndAChosenOneIsWritten) {
    auto page = MakeComObject<addressmonitor::CAMPropertyPage>();
    PageDriver driver(page.Get(), {View()});
    ASSERT_EQ(driver.Activate(), S_OK);
    const std::u16string before = BigFace();
    // No chooser installed: the font dialog cancels, and a clean Apply writes nothing.
    ASSERT_TRUE(driver.Click(201));
    EXPECT_FALSE(driver.Dirty());
    // The view's refresh counter shows whether Apply reached the view: an unchanged count means
    // that the clean page left it alone.
    const int refreshes = m_view->refreshes;
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(m_view->refreshes, refreshes);
    EXPECT_EQ(BigFace(), before);

    DWORD flags = 0;
    std::u16string startFace;
    // Stands in for the dialog: it notes the flags and the face it was started with, then puts
    // another face into the LOGFONT and reports that the user confirmed.
    platform::window::SetFontChooser([&](CHOOSEFONTW& choose) {
        flags = choose.Flags;
        startFace = choose.lpLogFont->lfFaceName;
        std::u16string face = u"DejaVu Serif";
        std::copy(face.begin(), face.end(), choose.lpLogFont->lfFaceName);
        // The copy writes 12 characters without a terminator; without this one at index 12, the
        // tail of a longer earlier face name would remain attached.
        choose.lpLogFont->lfFaceName[face.size()] = u'\0';
        return true;
    });
    ASSERT_TRUE(driver.Click(201));
    // The dialog has to start from the view's current font, not from an empty LOGFONT.
    EXPECT_EQ(startFace, before);
    EXPECT_EQ(flags, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_SCALABLEONLY |
                         CF_NOSCRIPTSEL | CF_NOVERTFONTS);
    EXPECT_TRUE(driver.Dirty());
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(BigFace(), u"DejaVu Serif");
}

} // namespace
} // namespace viewtest
