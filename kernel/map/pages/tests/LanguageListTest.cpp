// The language lists: order, the country's own language, selection by primary language and
// the fallbacks of unknown identifiers and of no selection.

#include "kernel/map/pages/LanguageList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using mappages::ELanguageList;

// Both are drop-down lists without an edit field, so their window text is the selected entry;
// Shown depends on that.
constexpr DialogItem kItems[] = {
    {202, WC_COMBOBOXW, nullptr, CBS_DROPDOWNLIST, 0, 0, 80, 60},
    {203, WC_COMBOBOXW, nullptr, CBS_DROPDOWNLIST, 0, 20, 80, 60},
};
constexpr DialogTemplate kTemplate{WS_POPUP, 0, 0, 0, 100, 100, nullptr, kItems};

class LanguageListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Created without a dialog procedure, as the tests speak to the two lists directly.
        m_dialog = CreateDialogIndirectParamW(nullptr, &kTemplate, nullptr, nullptr, 0);
        ASSERT_NE(m_dialog, nullptr);
        mappages::FillLanguageList(Gui(), ELanguageList::gui);
        mappages::FillLanguageList(Geo(), ELanguageList::geo);
    }
    void TearDown() override { DestroyWindow(m_dialog); }
    HWND Gui() { return GetDlgItem(m_dialog, 202); }
    HWND Geo() { return GetDlgItem(m_dialog, 203); }
    static std::u16string Shown(HWND combo) {
        char16_t text[64]{};
        GetWindowTextW(combo, text, 64);
        return text;
    }
    HWND m_dialog = nullptr;
};

TEST_F(LanguageListTest, ListsHoldTheTableInOrder) {
    ASSERT_EQ(mappages::LanguageTable().size(), 70u);
    EXPECT_EQ(SendMessageW(Gui(), CB_GETCOUNT, 0, 0), 70);
    // The geo list has one entry more, "Landessprache" at index 0, which moves the table's rows
    // down by one. The gui list starts with the table itself, so its last row is at index 69.
    EXPECT_EQ(SendMessageW(Geo(), CB_GETCOUNT, 0, 0), 71);
    char16_t text[64]{};
    SendMessageW(Geo(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), u"Landessprache");
    SendMessageW(Gui(), CB_GETLBTEXT, 69, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), u"Vietnamesisch");
}

TEST_F(LanguageListTest, SelectionByPrimaryLanguageWithFallbacks) {
    struct Case {
        ELanguageList kind;
        LONG language;
        const char16_t* shown;
        // The primary language alone, the low ten bits of the identifier: 0x0C0C gives 12 and
        // 0x042A gives 42. A sub-language is therefore lost when a selection is read back.
        LONG written;
    };
    const Case cases[] = {
        {ELanguageList::gui, 0x0407, u"Deutsch", 7},
        {ELanguageList::geo, 0x0407, u"Deutsch", 7},
        {ELanguageList::geo, 0x0C0C, u"Französisch", 12},  // another sub-language
        {ELanguageList::geo, 0x0436, u"Landessprache", 0}, // Afrikaans has no row
        {ELanguageList::gui, 0x0436, u"Englisch", 9},
        {ELanguageList::geo, 0, u"Landessprache", 0},
        {ELanguageList::gui, 0x042A, u"Vietnamesisch", 42},
    };
    for (const Case& c : cases) {
        HWND combo = c.kind == ELanguageList::gui ? Gui() : Geo();
        mappages::SelectLanguage(combo, c.kind, c.language);
        EXPECT_EQ(Shown(combo), c.shown) << c.language;
        EXPECT_EQ(mappages::GetSelectedLanguage(combo, c.kind), c.written) << c.language;
    }
    // No selection.
    SendMessageW(Gui(), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    // An index of -1 clears a list's selection. Reading it then gives the same fallbacks as an
    // unknown identifier: 9 for the gui list, 0 for the geo list.
    SendMessageW(Geo(), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(mappages::GetSelectedLanguage(Gui(), ELanguageList::gui), 9);
    EXPECT_EQ(mappages::GetSelectedLanguage(Geo(), ELanguageList::geo), 0);
}

} // namespace
