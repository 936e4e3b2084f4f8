// The page base's protocol, driven as a frame and a user would: dirty and clean reports,
// Apply, reactivation, the first of several objects, page info and the colour choosers.

#include "kernel/layers/PropertyPageBase.h"
#include "platform/com/Memory.h"
#include "platform/window/Choosers.h"
#include "testing/PageDriver.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing_fakes::PageDriver;

const IID IID_ITestSettings = MakeGuid("6B1C0E52-8F3A-4D27-9E61-2A7C5B4D3F18");

// The edited object: a text, a number, a flag and a list index; setters are counted.
class ITestSettings : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ITestSettings;
    using Base = IUnknown;
    std::u16string name = u"Karte";
    double factor = 0.5;
    bool flag = true;
    int kind = 1;
    int writes = 0;

protected:
    ~ITestSettings() = default;
};

class Settings final : public ComObject<Settings, ITestSettings> {};

constexpr int kName = 100;
constexpr int kFactor = 101;
constexpr int kFlag = 102;
constexpr int kKind = 103;

constexpr DialogItem kItems[] = {
    {kName, WC_EDITW, nullptr, WS_TABSTOP, 4, 4, 80, 12},
    {kFactor, WC_EDITW, nullptr, WS_TABSTOP, 4, 20, 80, 12},
    {kFlag, WC_BUTTONW, u"Sichtbar", BS_AUTOCHECKBOX | WS_TABSTOP, 4, 36, 80, 10},
    {kKind, WC_COMBOBOXW, nullptr, CBS_DROPDOWNLIST | WS_TABSTOP, 4, 50, 80, 60},
};
constexpr DialogTemplate kTemplate{WS_CHILD | DS_SETFONT, 0, 0, 0, 160, 100, nullptr, kItems};

class TestPage final : public PropertyPage<TestPage> {
public:
    TestPage() : PropertyPage(kTemplate, u"Darstellung") {}
    using CPropertyPageBase::ChooseShadedColor;
    bool Pick() { return PickColor(color); }
    bool PickLabelFont(bool trueTypeOnly, COLORREF* fontColor) {
        return PickFont(font, trueTypeOnly, fontColor);
    }
    LOGFONTW font{};
    COLORREF color = RGB(10, 20, 30);
    bool pickWhileReading = false;
    bool failReading = false;

protected:
    void OnInitPage() override {
        for (const char16_t* text : {u"Eins", u"Zwei", u"Drei"}) {
            AddComboText(kKind, text);
        }
        LoadPage();
    }
    void ReadObject(IUnknown* object) override {
        if (pickWhileReading) {
            Pick();
        }
        if (failReading) {
            throw std::runtime_error("the object cannot be read");
        }
        ComPtr<ITestSettings> settings;
        if (FAILED(object->QueryInterface(IID_ITestSettings, settings.PutVoid()))) {
            return;
        }
        SetItemText(kName, ExtBSTR(settings->name.c_str()));
        SetItemDouble(kFactor, settings->factor);
        CheckItem(kFlag, settings->flag);
        SelectComboIndex(kKind, settings->kind);
    }
    void WriteObject(IUnknown* object) override {
        ComPtr<ITestSettings> settings;
        if (FAILED(object->QueryInterface(IID_ITestSettings, settings.PutVoid()))) {
            return;
        }
        const ExtBSTR name = ItemText(kName);
        settings->name = name.Get() == nullptr ? u"" : name.Get();
        settings->factor = GetItemDouble(kFactor);
        settings->flag = IsItemChecked(kFlag);
        settings->kind = ComboIndex(kKind);
        ++settings->writes;
    }
};

class PropertyPageBaseTest : public ::testing::Test {
protected:
    ComPtr<Settings> m_object = MakeComObject<Settings>();
    ComPtr<TestPage> m_page = MakeComObject<TestPage>();
    IUnknown* Object() { return static_cast<ITestSettings*>(m_object.Get()); }
};

TEST_F(PropertyPageBaseTest, ActivatingLoadsWithoutDirtyingAndACleanApplyWritesNothing) {
    PageDriver driver(m_page.Get(), {Object()});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Text(kName), u"Karte");
    EXPECT_EQ(driver.Text(kFactor), u"0.5");
    EXPECT_TRUE(driver.Checked(kFlag));
    EXPECT_EQ(driver.Selection(kKind), 1);
    EXPECT_FALSE(driver.Dirty());
    EXPECT_TRUE(driver.Statuses().empty());
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(m_object->writes, 0);
    // Tabbing from the frame reaches the page's controls.
    EXPECT_NE(GetWindowLongPtrW(driver.Dialog(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT, 0);
    EXPECT_EQ(GetParent(driver.Dialog()), driver.Parent());
}

TEST_F(PropertyPageBaseTest, ApplyWritesReloadsAndReportsCleanOnce) {
    PageDriver driver(m_page.Get(), {Object()});
    ASSERT_EQ(driver.Activate(), S_OK);
    ASSERT_TRUE(driver.Type(kFactor, u"abc"));
    ASSERT_TRUE(driver.Click(kFlag));
    ASSERT_TRUE(driver.SelectText(kKind, u"Drei"));
    EXPECT_EQ(driver.Statuses(), (std::vector<DWORD>{PROPPAGESTATUS_DIRTY}));
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(m_object->writes, 1);
    EXPECT_EQ(m_object->factor, 0.0); // not a number
    EXPECT_FALSE(m_object->flag);
    EXPECT_EQ(m_object->kind, 2);
    EXPECT_EQ(driver.Text(kFactor), u"0");
    EXPECT_EQ(driver.Statuses(), (std::vector<DWORD>{PROPPAGESTATUS_DIRTY, PROPPAGESTATUS_CLEAN}));
}

TEST_F(PropertyPageBaseTest, TypingBackTheOldTextLeavesThePageDirty) {
    PageDriver driver(m_page.Get(), {Object()});
    ASSERT_EQ(driver.Activate(), S_OK);
    ASSERT_TRUE(driver.Type(kName, u"Karten"));
    ASSERT_TRUE(driver.Type(kName, u"Karte"));
    EXPECT_TRUE(driver.Dirty());
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(m_object->writes, 1);
}

TEST_F(PropertyPageBaseTest, ReactivationLosesTypedValuesAndReportsCleanAtTheFirstEdit) {
    PageDriver driver(m_page.Get(), {Object()});
    ASSERT_EQ(driver.Activate(), S_OK);
    ASSERT_TRUE(driver.Type(kName, u"Neu"));
    ASSERT_EQ(driver.Deactivate(), S_OK);
    EXPECT_TRUE(driver.Dirty()); // the flag survives deactivation
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Text(kName), u"Karte");
    EXPECT_FALSE(driver.Dirty());
    EXPECT_EQ(driver.Statuses(), (std::vector<DWORD>{PROPPAGESTATUS_DIRTY, PROPPAGESTATUS_CLEAN}));
}

// A reload that fails answers E_FAIL; what the user changes afterwards still dirties the page
// and reaches the object with the next Apply.
TEST_F(PropertyPageBaseTest, AFailedReloadStillLetsLaterChangesDirtyThePage) {
    PageDriver driver(m_page.Get(), {Object()});
    ASSERT_EQ(driver.Activate(), S_OK);
    ASSERT_TRUE(driver.Type(kName, u"Neu"));
    m_page->failReading = true;
    EXPECT_EQ(driver.Apply(), E_FAIL);
    m_page->failReading = false;
    EXPECT_EQ(m_object->writes, 1);
    ASSERT_TRUE(driver.Type(kName, u"Neuer"));
    EXPECT_TRUE(driver.Dirty());
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(m_object->writes, 2);
    EXPECT_EQ(m_object->name, u"Neuer");
}

TEST_F(PropertyPageBaseTest, OnlyTheFirstOfTwoObjectsIsShownAndWritten) {
    ComPtr<Settings> second = MakeComObject<Settings>();
    second->name = u"Zweite";
    PageDriver driver(m_page.Get(), {Object(), static_cast<ITestSettings*>(second.Get())});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Text(kName), u"Karte");
    ASSERT_TRUE(driver.Type(kName, u"Erste"));
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_EQ(m_object->name, u"Erste");
    EXPECT_EQ(second->writes, 0);
    EXPECT_EQ(second->name, u"Zweite");
}

TEST_F(PropertyPageBaseTest, PageInfoBeforeActivationAndTheRefusals) {
    PROPPAGEINFO info{};
    ASSERT_EQ(m_page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(std::u16string(info.pszTitle), u"Darstellung");
    EXPECT_EQ(info.size.cx, 240); // 160 dialog units
    EXPECT_EQ(info.size.cy, 162); // 100 dialog units
    CoTaskMemFree(info.pszTitle);
    EXPECT_EQ(m_page->GetPageInfo(nullptr), E_POINTER);
    EXPECT_TRUE(FAILED(m_page->Help(u"")));
    EXPECT_EQ(m_page->Show(SW_SHOW), E_UNEXPECTED);
    const RECT rect{0, 0, 10, 10};
    EXPECT_EQ(m_page->Move(&rect), E_UNEXPECTED);
    EXPECT_EQ(m_page->Activate(nullptr, nullptr, FALSE), E_POINTER);
    EXPECT_EQ(m_page->SetObjects(1, nullptr), E_POINTER);
    // Without an object the dialog keeps its initial state and Apply writes nothing.
    PageDriver driver(m_page.Get(), {});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Text(kName), u"");
    ASSERT_TRUE(driver.Type(kName, u"x"));
    EXPECT_EQ(driver.Apply(), S_OK);
    EXPECT_FALSE(driver.Dirty());
}

TEST_F(PropertyPageBaseTest, PickColorStoresTheChoiceAndDirtiesOnlyOnOk) {
    PageDriver driver(m_page.Get(), {Object()});
    ASSERT_EQ(driver.Activate(), S_OK);
    std::vector<COLORREF> offered;
    HWND owner = nullptr;
    platform::window::SetColorChooser([&](CHOOSECOLORW& choose) {
        offered.assign(choose.lpCustColors, choose.lpCustColors + 16);
        owner = choose.hwndOwner;
        EXPECT_EQ(choose.rgbResult, RGB(10, 20, 30));
        return false;
    });
    EXPECT_FALSE(m_page->Pick());
    EXPECT_EQ(m_page->color, RGB(10, 20, 30));
    EXPECT_FALSE(driver.Dirty());
    EXPECT_EQ(owner, driver.Parent()); // the frame owns the chooser
    EXPECT_EQ(offered.front(), RGB(255, 255, 255));
    EXPECT_EQ(offered.back(), RGB(15, 15, 15));

    platform::window::SetColorChooser([](CHOOSECOLORW& choose) {
        choose.rgbResult = RGB(1, 2, 3);
        return true;
    });
    EXPECT_TRUE(m_page->Pick());
    EXPECT_EQ(m_page->color, RGB(1, 2, 3));
    EXPECT_TRUE(driver.Dirty());
    platform::window::SetColorChooser({});
}

TEST_F(PropertyPageBaseTest, PickFontOffersAColourOnlyWhenOneIsGiven) {
    PageDriver driver(m_page.Get(), {Object()});
    ASSERT_EQ(driver.Activate(), S_OK);
    DWORD flags = 0;
    platform::window::SetFontChooser([&flags](CHOOSEFONTW& choose) {
        flags = choose.Flags;
        choose.lpLogFont->lfWeight = 700;
        choose.rgbColors = RGB(5, 6, 7);
        return true;
    });
    COLORREF none = TestPage::kNoFontColor;
    EXPECT_TRUE(m_page->PickLabelFont(false, &none));
    EXPECT_EQ(none, TestPage::kNoFontColor);
    EXPECT_EQ(m_page->font.lfWeight, 700);
    EXPECT_EQ(flags & CF_TTONLY, 0U);
    EXPECT_TRUE(driver.Dirty());
    COLORREF color = RGB(1, 1, 1);
    EXPECT_TRUE(m_page->PickLabelFont(true, &color));
    EXPECT_EQ(color, RGB(5, 6, 7));
    EXPECT_NE(flags & CF_TTONLY, 0U);
    platform::window::SetFontChooser({});
}

// A choice confirmed while the page fills its controls leaves it clean and tells the site
// nothing; on a dirty page a second choice tells nothing again.
TEST_F(PropertyPageBaseTest, AChoiceMarksThePageChangedOnlyOnceItIsFilled) {
    platform::window::SetColorChooser([](CHOOSECOLORW& choose) {
        choose.rgbResult = choose.rgbResult + 1;
        return true;
    });
    m_page->pickWhileReading = true;
    PageDriver driver(m_page.Get(), {Object()});
    ASSERT_EQ(driver.Activate(), S_OK);
    m_page->pickWhileReading = false;
    EXPECT_EQ(m_page->color, RGB(10, 20, 30) + 1);
    EXPECT_FALSE(driver.Dirty());
    EXPECT_TRUE(driver.Statuses().empty());
    EXPECT_TRUE(m_page->Pick());
    EXPECT_TRUE(m_page->Pick());
    EXPECT_TRUE(driver.Dirty());
    EXPECT_EQ(driver.Statuses(), std::vector<DWORD>{PROPPAGESTATUS_DIRTY});
    platform::window::SetColorChooser({});
}

// The font chooser is owned by the frame and starts from the font and colour given; a cancel
// changes neither them nor the page.
TEST_F(PropertyPageBaseTest, TheFontChooserStartsFromTheGivenFontAndACancelKeepsIt) {
    PageDriver driver(m_page.Get(), {Object()});
    ASSERT_EQ(driver.Activate(), S_OK);
    m_page->font.lfHeight = -15;
    CHOOSEFONTW seen{};
    LOGFONTW start{};
    platform::window::SetFontChooser([&](CHOOSEFONTW& choose) {
        seen = choose;
        start = *choose.lpLogFont;
        choose.lpLogFont->lfHeight = -40;
        choose.rgbColors = RGB(9, 9, 9);
        return false;
    });
    COLORREF color = RGB(1, 2, 3);
    EXPECT_FALSE(m_page->PickLabelFont(false, &color));
    EXPECT_EQ(seen.hwndOwner, driver.Parent());
    EXPECT_EQ(seen.hDC, nullptr);
    EXPECT_EQ(seen.Flags, DWORD(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS |
                                CF_SCALABLEONLY | CF_NOSCRIPTSEL | CF_NOVERTFONTS));
    EXPECT_EQ(seen.nFontType, SCREEN_FONTTYPE);
    EXPECT_EQ(seen.rgbColors, RGB(1, 2, 3));
    EXPECT_EQ(seen.lpfnHook, nullptr);
    EXPECT_EQ(seen.lpTemplateName, nullptr);
    EXPECT_EQ(start.lfHeight, -15);
    EXPECT_EQ(m_page->font.lfHeight, -15);
    EXPECT_EQ(color, RGB(1, 2, 3));
    EXPECT_FALSE(driver.Dirty());
    EXPECT_TRUE(driver.Statuses().empty());
    platform::window::SetFontChooser({});
}

TEST(ChooseShadedColor, OffersShadesOfTheColourAndKeepsItOnCancel) {
    std::vector<COLORREF> offered;
    DWORD flags = 0;
    platform::window::SetColorChooser([&](CHOOSECOLORW& choose) {
        offered.assign(choose.lpCustColors, choose.lpCustColors + 16);
        flags = choose.Flags;
        return false;
    });
    COLORREF color = RGB(10, 128, 250);
    EXPECT_FALSE(TestPage::ChooseShadedColor(nullptr, color, CC_FULLOPEN));
    EXPECT_EQ(color, RGB(10, 128, 250));
    EXPECT_EQ(flags, static_cast<DWORD>(CC_RGBINIT | CC_FULLOPEN));
    ASSERT_EQ(offered.size(), 16u);
    EXPECT_EQ(offered[0], RGB(0, 96, 218));    // - 32, clamped at 0
    EXPECT_EQ(offered[15], RGB(38, 156, 255)); // + 28, clamped at 255
    platform::window::SetColorChooser([](CHOOSECOLORW& choose) {
        choose.rgbResult = RGB(7, 7, 7);
        return true;
    });
    EXPECT_TRUE(TestPage::ChooseShadedColor(nullptr, color, 0));
    EXPECT_EQ(color, RGB(7, 7, 7));
    platform::window::SetColorChooser({});
}

} // namespace
