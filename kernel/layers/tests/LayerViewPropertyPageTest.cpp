// The layer view property page as a component: the page protocol with its site, activation and
// dirty state around the windowless dialog, and what a user's input does to the layer view.

#include "kernel/layers/LayerViewPropertyPage.h"
#include "kernel/layers/Detail.h"
#include "kernel/layers/LayerView.h"
#include "platform/com/Memory.h"
#include "testing/doubles/FakeMapView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using layers::PageDialog;

// Drives the property page through its COM interface, with a view object behind it and a site that
// only records. The fixture binds the view to a fake map, then gives the page its site and its one
// object; a test activates the page, acts on the returned dialog and calls Apply. Results are read
// back from the view, the dialog's controls and the recorded status flags. The dialog ends with
// Deactivate, so a reference to it must not be used after that.
const CLSID CLSID_PageTestView = MakeGuid("3D9B2C71-0E45-4A86-B1F7-5C2E8A6D4B93");

class PageView : public CLayerView {
public:
    PageView() : CLayerView(&CLSID_PageTestView) {}
    // One shared bit is enough: with only lsSUPPORTQUICKINFO stored, a question for quick info or
    // selection together is answered true.
    bool SupportsState(ELayerState capability) override {
        return (capabilities & static_cast<ULONG>(capability)) != 0;
    }
    // The temporary pointer adds a reference and Detach hands it to the caller, who releases it. A
    // bare pointer would let that release take away the view's own reference.
    HRESULT get_Detail(IDetail** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = ComPtr<IDetail>(detail.Get()).Detach();
        return S_OK;
    }
    ComPtr<CDetail> detail = MakeComObject<CDetail>();
    ULONG capabilities = 0;
};

// Keeps the flags in the order sent, so a test can tell one notification from several and see
// which came last.
class RecordingSite : public ComObject<RecordingSite, IPropertyPageSite> {
public:
    HRESULT OnStatusChange(DWORD flags) override {
        statuses.push_back(flags);
        return S_OK;
    }
    HRESULT GetLocaleID(LCID*) override { return E_NOTIMPL; }
    HRESULT GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
    HRESULT TranslateAccelerator(MSG*) override { return E_NOTIMPL; }
    std::vector<DWORD> statuses;
};

class LayerViewPropertyPageTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs on a half
    // connected page.
    void SetUp() override {
        ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
        ASSERT_EQ(m_page->SetPageSite(m_site.Get()), S_OK);
        // A class with several COM interfaces has several IUnknown bases; going through
        // ILayerView3 picks one of them.
        IUnknown* object = static_cast<ILayerView3*>(m_view.Get());
        ASSERT_EQ(m_page->SetObjects(1, &object), S_OK);
    }
    // Deactivates while the page still has its site and object, then undoes SetUp backwards. Some
    // tests have deactivated or emptied the page already, so both calls must also succeed when
    // there is nothing left to do.
    void TearDown() override {
        EXPECT_EQ(m_page->Deactivate(), S_OK);
        EXPECT_EQ(m_page->SetObjects(0, nullptr), S_OK);
        EXPECT_EQ(m_page->SetPageSite(nullptr), S_OK);
        EXPECT_EQ(m_view->put_MapView(nullptr), S_OK);
    }

    PageDialog& Activate() {
        const RECT rect{0, 0, 339, 195};
        EXPECT_EQ(m_page->Activate(nullptr, &rect, FALSE), S_OK);
        EXPECT_NE(m_page->Dialog(), nullptr);
        return *m_page->Dialog();
    }
    double Dimm() {
        // Outside the factor's range of -1 to 1, so a call that wrote nothing cannot pass for a
        // real value.
        double value = -2;
        EXPECT_EQ(m_view->get_DimmFactor(&value), S_OK);
        return value;
    }

    ComPtr<testing_fakes::FakeMapView> m_map = MakeComObject<testing_fakes::FakeMapView>();
    ComPtr<PageView> m_view = MakeComObject<PageView>();
    ComPtr<RecordingSite> m_site = MakeComObject<RecordingSite>();
    ComPtr<CLayerViewPropertyPage> m_page = MakeComObject<CLayerViewPropertyPage>();
};

TEST_F(LayerViewPropertyPageTest, ProtocolBeforeAndAroundActivation) {
    // SetUp has already set a site; a second one is refused until null has cleared the first.
    EXPECT_EQ(m_page->SetPageSite(m_site.Get()), E_UNEXPECTED);
    PROPPAGEINFO info{};
    ASSERT_EQ(m_page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(info.cb, sizeof(PROPPAGEINFO));
    EXPECT_EQ(std::u16string(info.pszTitle), u"Basis-Eigenschaften");
    EXPECT_EQ(info.size.cx, 339);
    EXPECT_EQ(info.size.cy, 195);
    EXPECT_EQ(info.pszHelpFile, nullptr);
    // The page allocates the title with COM's task allocator and the caller frees it.
    CoTaskMemFree(info.pszTitle);
    EXPECT_EQ(m_page->GetPageInfo(nullptr), E_POINTER);

    const RECT rect{0, 0, 10, 10};
    // Without a dialog there is nothing to show or move. The Activate without a rectangle below
    // must fail before it leaves a dialog behind.
    EXPECT_EQ(m_page->Show(1), E_UNEXPECTED);
    EXPECT_EQ(m_page->Move(&rect), E_UNEXPECTED);
    EXPECT_EQ(m_page->Activate(nullptr, nullptr, FALSE), E_POINTER);
    EXPECT_EQ(m_page->Dialog(), nullptr);
    // A null array is accepted only with a count of 0, as TearDown passes it.
    EXPECT_EQ(m_page->SetObjects(1, nullptr), E_POINTER);

    PageDialog& dialog = Activate();
    // The page's three frames carry their titles.
    std::vector<std::u16string> texts;
    for (HWND child = GetWindow(dialog.Window(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // Cleared for each child, so a control without text does not repeat the title before it.
        char16_t text[64] = {};
        GetWindowTextW(child, text, 64);
        texts.emplace_back(text);
    }
    for (const char16_t* frame : {u"Status-Eigenschaften", u"Detaillierung", u"Dimmfaktor"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), frame), texts.end())
            << std::string(frame, frame + std::char_traits<char16_t>::length(frame));
    }
    EXPECT_TRUE(dialog.IsChecked(layers::kBoxVisible));
    EXPECT_EQ(dialog.GetText(layers::kDimmEdit), ExtBSTR(u"0"));
    EXPECT_EQ(dialog.GetText(layers::kLevelMaxLabel), ExtBSTR(u"0"));
    EXPECT_EQ(m_page->IsPageDirty(), S_FALSE); // filling the edits does not count
    EXPECT_TRUE(m_site->statuses.empty());
    EXPECT_EQ(m_page->Show(1), S_OK);
    EXPECT_TRUE(dialog.Shown());
    // The same method answered E_UNEXPECTED before activation; now a dialog exists and only the
    // rectangle is missing.
    EXPECT_EQ(m_page->Move(nullptr), E_POINTER);
    EXPECT_EQ(m_page->Help(u"/help"), E_NOTIMPL);
    EXPECT_EQ(m_page->Deactivate(), S_OK);
    EXPECT_EQ(m_page->Dialog(), nullptr);
}

TEST_F(LayerViewPropertyPageTest, TypedDimmIsClampedWhenLeftAndAppliedAsAFactor) {
    PageDialog& dialog = Activate();
    ASSERT_TRUE(dialog.Type(layers::kDimmEdit, ExtBSTR(u"150")));
    EXPECT_EQ(m_page->IsPageDirty(), S_OK);
    // Leaving the edit turns 150 into 100 and moves the slider along. This rewriting by the page
    // sends no second notification.
    ASSERT_TRUE(dialog.LeaveEdit(layers::kDimmEdit));
    EXPECT_EQ(dialog.GetText(layers::kDimmEdit), ExtBSTR(u"100"));
    EXPECT_EQ(dialog.SliderPosition(layers::kDimmSlider), 100);
    EXPECT_EQ(m_site->statuses, std::vector<DWORD>{PROPPAGESTATUS_DIRTY}); // told once

    EXPECT_EQ(m_page->Apply(), S_OK);
    // The edit holds percent and the view a factor: 100 becomes 1.0.
    EXPECT_DOUBLE_EQ(Dimm(), 1.0);
    EXPECT_EQ(m_page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(m_site->statuses.back(), PROPPAGESTATUS_CLEAN);
    EXPECT_EQ(dialog.GetText(layers::kDimmEdit), ExtBSTR(u"100")); // filled again from the view

    // A moved slider writes its edit and makes the page dirty again.
    ASSERT_TRUE(dialog.MoveSlider(layers::kDimmSlider, -250));
    EXPECT_EQ(dialog.GetText(layers::kDimmEdit), ExtBSTR(u"-100"));
    EXPECT_EQ(m_page->IsPageDirty(), S_OK);
}

TEST_F(LayerViewPropertyPageTest, DisabledControlsTakeNoInput) {
    PageDialog& dialog = Activate(); // no levels, no selection, no quick info
    EXPECT_FALSE(dialog.Click(layers::kBoxSelectable));
    EXPECT_FALSE(dialog.Click(layers::kBoxShowQuickInfo));
    EXPECT_FALSE(dialog.Type(layers::kLevelEdit, ExtBSTR(u"3")));
    EXPECT_FALSE(dialog.MoveSlider(layers::kLevelSlider, 1));
    EXPECT_FALSE(dialog.Click(layers::kDimmEdit)); // not a check box
    EXPECT_FALSE(dialog.Click(999));               // no such control
    EXPECT_EQ(m_page->IsPageDirty(), S_FALSE);

    m_view->capabilities = lsSUPPORTSELECTION | lsSUPPORTQUICKINFO;
    // Two ranges allow levels up to 2, the position the slider is moved to below.
    std::vector<double> ranges{1000, 100};
    m_view->detail->put_Ranges(ranges.data(), 2);
    // The page reads capabilities and levels when it fills its dialog, so it is closed and opened
    // again to see them.
    ASSERT_EQ(m_page->Deactivate(), S_OK);
    PageDialog& again = Activate();
    EXPECT_TRUE(again.Click(layers::kBoxShowQuickInfo));
    EXPECT_TRUE(again.MoveSlider(layers::kLevelSlider, 2));
    EXPECT_EQ(again.GetText(layers::kLevelEdit), ExtBSTR(u"2"));
    // Selection needs a selection set as well as the capability: the boxes stay disabled.
    EXPECT_FALSE(again.IsEnabled(layers::kBoxSelectable));
}

TEST_F(LayerViewPropertyPageTest, OnlyADirtyActivePageWritesToTheView) {
    PageDialog& dialog = Activate();
    ASSERT_EQ(m_view->put_DimmFactor(0.3), S_OK); // changed elsewhere, not shown by the page
    EXPECT_EQ(m_page->Apply(), S_OK);             // clean: nothing written
    EXPECT_DOUBLE_EQ(Dimm(), 0.3);

    // One click makes the whole page dirty, and Apply then writes the other fields too: the dim
    // factor goes from 0.3 back to 0.
    ASSERT_TRUE(dialog.Click(layers::kBoxVisible));
    EXPECT_EQ(m_page->Apply(), S_OK);
    char visible = 1;
    EXPECT_EQ(m_view->get_State(lsVISIBLE, &visible), S_OK);
    EXPECT_EQ(visible, 0);
    EXPECT_DOUBLE_EQ(Dimm(), 0.0); // the page's edit still said 0

    // Dirty when deactivated: the flag stays, but the typed values are gone and nothing is
    // written; Apply reports the page clean.
    PageDialog& again = Activate();
    // The box is unchecked after the first Apply, so this click checks it. The 0 read below shows
    // that the tick did not reach the view.
    ASSERT_TRUE(again.Click(layers::kBoxVisible));
    ASSERT_EQ(m_page->Deactivate(), S_OK);
    EXPECT_EQ(m_page->IsPageDirty(), S_OK);
    EXPECT_EQ(m_page->Apply(), S_OK);
    EXPECT_EQ(m_view->get_State(lsVISIBLE, &visible), S_OK);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(m_page->IsPageDirty(), S_FALSE);
}

TEST_F(LayerViewPropertyPageTest, ObjectsAreHeldUntilReplaced) {
    // Release returns the count after its decrement, so the pair tells the current count and
    // leaves it unchanged.
    const auto count = [&] {
        m_view->AddRef();
        return m_view->Release();
    };
    const ULONG held = count();
    EXPECT_EQ(m_page->SetObjects(0, nullptr), S_OK);
    EXPECT_EQ(count(), held - 1);
    PageDialog& dialog = Activate(); // no object: the dialog as the template has it
    EXPECT_FALSE(dialog.IsChecked(layers::kBoxVisible));
    EXPECT_EQ(dialog.GetText(layers::kLevelMinLabel), ExtBSTR(u"-1"));
    // The page becomes dirty, but Apply has no object to write to: it succeeds and the view stays
    // visible.
    ASSERT_TRUE(dialog.Click(layers::kBoxVisible));
    EXPECT_EQ(m_page->Apply(), S_OK);
    char visible = 0;
    EXPECT_EQ(m_view->get_State(lsVISIBLE, &visible), S_OK);
    EXPECT_EQ(visible, 1);
}

} // namespace
