// The layer properties frame over a map view double with layer views and interactors: which
// pages each entry gets, the page area, the entries kept between openings, applying at once,
// and the tree's right and double clicks.

#include "kernel/map/pages/LayerPropertiesFrame.h"

#include "kernel/layers/LayerViewPage.h"
#include "platform/com/Memory.h"
#include "platform/window/Dialog.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using maps::CLayerPropertiesFrame;

// The fixture registers a factory under each of these three identifiers; a layer view or
// interactor names its pages by them, and the frame creates the pages from there.
const CLSID kWidePage = MakeGuid("6A1B2C3D-0001-4E5F-8A9B-0C1D2E3F4A01");
const CLSID kNarrowPage = MakeGuid("6A1B2C3D-0002-4E5F-8A9B-0C1D2E3F4A02");
const CLSID kInteractorPage = MakeGuid("6A1B2C3D-0003-4E5F-8A9B-0C1D2E3F4A03");

// A page that reports a size and title by its class and counts what the frame asks of it.
struct PageLog {
    int applies = 0;
    int activations = 0;
    // Kept without a reference: a pointer here is good while the page or the frame still holds
    // that site, so tests use it just while the frame is open.
    std::vector<IPropertyPageSite*> sites;
    // Overwritten by each Apply, so it tells where the focus was at the last one.
    HWND focusAtApply = nullptr;
    std::vector<std::u16string> shown; // the titles of the pages shown, in order
};
// Global because the frame creates the pages itself through the registered factories and a test
// never gets hold of them. SetUp resets it for each test.
PageLog g_pages;

class RecordingPage final : public ComObject<RecordingPage, IPropertyPage> {
public:
    RecordingPage(SIZE size, std::u16string title) : m_size(size), m_title(std::move(title)) {}
    HRESULT SetPageSite(IPropertyPageSite* site) override {
        m_site = ComPtr<IPropertyPageSite>(site);
        // The null that takes a site away is not logged, so the first entry in `sites` is a site a
        // test can call.
        if (site != nullptr) {
            g_pages.sites.push_back(site);
        }
        return S_OK;
    }
    HRESULT Activate(HWND, const RECT*, BOOL) override {
        ++g_pages.activations;
        return S_OK;
    }
    HRESULT Deactivate() override { return S_OK; }
    HRESULT GetPageInfo(PROPPAGEINFO* info) override {
        *info = PROPPAGEINFO{};
        info->cb = sizeof *info;
        // The terminator is included: "Allgemein" has 9 characters and takes (9 + 1) * 2 = 20
        // bytes. The memory comes from CoTaskMemAlloc because the caller of GetPageInfo frees the
        // title.
        const size_t bytes = (m_title.size() + 1) * sizeof(char16_t);
        info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        std::copy(m_title.c_str(), m_title.c_str() + m_title.size() + 1, info->pszTitle);
        info->size = m_size;
        return S_OK;
    }
    HRESULT SetObjects(ULONG, IUnknown**) override { return S_OK; }
    HRESULT Show(UINT command) override {
        // Hiding a page, or showing it with another command, leaves no trace in the log.
        if (command == SW_SHOW) {
            g_pages.shown.push_back(m_title);
        }
        return S_OK;
    }
    HRESULT Move(const RECT*) override { return S_OK; }
    // The page never calls itself dirty, yet the tests below expect it to be applied, so the frame
    // must not make an apply depend on this answer.
    HRESULT IsPageDirty() override { return S_FALSE; }
    HRESULT Apply() override {
        ++g_pages.applies;
        // Read while the dialog still exists; after OK has closed it the focus can no longer be
        // asked for.
        g_pages.focusAtApply = GetFocus();
        return S_OK;
    }
    HRESULT Help(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }

private:
    SIZE m_size;
    std::u16string m_title;
    ComPtr<IPropertyPageSite> m_site;
};

// Width and title are template arguments so that each page kind gets a plain function that fits a
// class registration, which has no place for extra data.
template <LONG Width, const char16_t* Title>
HRESULT CreatePage(IUnknown*, REFIID riid, void** ppv) noexcept {
    // The temporary pointer lets go of its reference at the end of the statement, which leaves the
    // caller with the one QueryInterface added. If that call fails, the page is destroyed here.
    return MakeComObject<RecordingPage>(SIZE{Width, 100}, Title)->QueryInterface(riid, ppv);
}
// The titles are arrays at namespace scope because a pointer template argument needs an object
// with static storage; a string literal could not be used there.
constexpr char16_t kGeneric[] = u"Allgemein";
constexpr char16_t kWide[] = u"Breit";
constexpr char16_t kNarrow[] = u"Schmal";
constexpr char16_t kInteractor[] = u"Zoom";

class NamedModel : public mapfakes::StubLayerModel {
public:
    using StubLayerModel::StubLayerModel;
    HRESULT get_VisibleName(BSTR* out) override {
        *out = SysAllocString(m_visible.c_str());
        return S_OK;
    }
    std::u16string m_visible;
};

// A layer view with a priority, a state word, a name and (when `pages` is not empty) pages.
class FrameLayerView final
    : public mapfakes::StubLayerViewBase<FrameLayerView, ILayerView, ILayerViewManager,
                                         ISpecifyPropertyPages> {
public:
    FrameLayerView(std::u16string name, ULONG priority, std::vector<CLSID> pages)
        : m_priority(priority), m_pages(std::move(pages)) {
        // The name is copied into the model first and moved afterwards; the other order would
        // construct the model with an emptied name.
        m_model = MakeComObject<NamedModel>(name);
        m_model->m_visible = std::move(name);
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        // A view without pages has to deny the interface altogether, since that is how the frame
        // recognises one that gets the generic page. The answer follows the current list, so
        // SetPages can change it.
        if (riid == IID_ISpecifyPropertyPages && m_pages.empty()) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(riid, ppv);
    }
    HRESULT get_Priority(LONG pos, ULONG* out) override {
        // The view has a single priority, at position 0; a higher position fails and leaves `out`
        // untouched.
        if (pos > 0) {
            return E_INVALIDARG;
        }
        *out = m_priority;
        return S_OK;
    }
    HRESULT get_State(ELayerState flag, char* out) override {
        *out = (state & flag) != 0 ? 1 : 0;
        return S_OK;
    }
    HRESULT put_State(ELayerState flag, char value) override {
        // Changes the bits of `flag` and keeps the others: clearing lsVISIBLE leaves
        // lsSUPPORTSELECTION set.
        state = value != 0 ? state | flag : state & ~flag;
        return S_OK;
    }
    // Detach passes the added reference on to the caller, who has to release it.
    HRESULT get_LayerModel(ILayerModel** out) override {
        *out = ComPtr<ILayerModel>(static_cast<ILayerModel*>(m_model.Get())).Detach();
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_LayerModel(ILayerModel*))
    HRESULT GetPages(CAUUID* list) override {
        list->cElems = static_cast<ULONG>(m_pages.size());
        // The array belongs to the caller, who frees it with CoTaskMemFree.
        list->pElems = static_cast<GUID*>(CoTaskMemAlloc(m_pages.size() * sizeof(GUID)));
        std::copy(m_pages.begin(), m_pages.end(), list->pElems);
        return S_OK;
    }

    // Meant for use between two openings, to give an entry the frame has kept a different number
    // of pages.
    void SetPages(std::vector<CLSID> pages) { m_pages = std::move(pages); }

    int state = lsVISIBLE | lsSUPPORTSELECTION;

private:
    ULONG m_priority;
    std::vector<CLSID> m_pages;
    ComPtr<NamedModel> m_model;
};

// The map view: its layer views and interactors, and the exclusive choice it was given.
class FrameMapView final
    : public testing_fakes::FakeMapViewBase<FrameMapView, IMapView4, IMapViewManager> {
public:
    HRESULT EnumLayerViews(IEnumUnknown** out) override {
        return MakeEnumSnapshot(layerViews, out);
    }
    HRESULT EnumMapInteractors(IEnumUnknown** out) override {
        return MakeEnumSnapshot(interactors, out);
    }
    CARTAVION_FAKE_NOT_USED(get_ExclusiveSelectable(ILayerView**))
    HRESULT put_ExclusiveSelectable(ILayerView* view) override {
        // Stored as a bare pointer without a reference, because the tests do no more than compare
        // it.
        exclusive = view;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_ScaleFactor(LONG, LONG, double*))
    CARTAVION_FAKE_NOT_USED(put_ScaleFactor(double))
    CARTAVION_FAKE_NOT_USED(Export(BSTR, EGraficFormat, BOOL*))
    CARTAVION_FAKE_NOT_USED(GraphicFormatSupported(EGraficFormat, BOOL*))
    CARTAVION_FAKE_NOT_USED(get_ExtraScaleFactor(double*))

    std::vector<ComPtr<ILayerView>> layerViews;
    std::vector<ComPtr<IUnknown>> interactors;
    ILayerView* exclusive = nullptr;
};

// An interactor with one page of its own.
class PagedInteractor final : public ComObject<PagedInteractor, ISpecifyPropertyPages> {
public:
    HRESULT GetPages(CAUUID* list) override {
        list->cElems = 1;
        list->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
        list->pElems[0] = kInteractorPage;
        return S_OK;
    }
};

class LayerPropertiesFrameTest : public ::testing::Test {
protected:
    void SetUp() override { g_pages = PageLog{}; }
    void TearDown() override {
        // Tests that close the frame themselves leave a null window, which must not be destroyed
        // again.
        if (m_frame->Window() != nullptr) {
            DestroyWindow(m_frame->Window());
        }
    }
    // Appends in the order of the calls, whatever the priority, so that the order seen in the
    // frame is the frame's own work. The map keeps one reference; the returned one lets a test
    // change the view later.
    ComPtr<FrameLayerView> AddLayer(const std::u16string& name, ULONG priority,
                                    std::vector<CLSID> pages = {}) {
        auto view = MakeComObject<FrameLayerView>(name, priority, std::move(pages));
        m_map->layerViews.emplace_back(static_cast<ILayerView*>(view.Get()));
        return view;
    }
    void Open() {
        // Prepare gives the frame its map view and has to come before Create. Both may be repeated
        // on the same frame once its window is gone, which is how the tests open it a second time.
        // A failed assertion leaves just this helper, not the calling test.
        ASSERT_TRUE(m_frame->Prepare(static_cast<IMapView4*>(m_map.Get()), -1, -1, u""));
        ASSERT_NE(m_frame->Create(nullptr), nullptr);
    }
    std::vector<std::u16string> Texts() {
        std::vector<std::u16string> texts;
        for (const auto& entry : m_frame->Entries()) {
            texts.push_back(entry.text);
        }
        return texts;
    }
    // The tree item of entry `text`.
    HTREEITEM Item(const std::u16string& text) {
        HWND tree = m_frame->Tree();
        // The search covers the root's direct children. The map view's entry is the root itself,
        // so asking for "Kartenfenster" gives null; tests fetch the root separately.
        auto* root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        auto* child = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
        for (; child != nullptr;
             child = reinterpret_cast<HTREEITEM>(
                 SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
            // Holds 63 characters and the terminator; a longer entry would be cut and never match.
            char16_t buffer[64] = {};
            TVITEMW item{};
            item.mask = TVIF_TEXT;
            item.hItem = child;
            item.pszText = buffer;
            item.cchTextMax = 64;
            SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            if (text == buffer) {
                return child;
            }
        }
        return nullptr;
    }

    mapfakes::StandardClasses m_classes; // the object enumerator
    // The registrations are declared before the map and the frame and are thus destroyed after
    // them, so the page classes stay registered for as long as the frame exists.
    mapfakes::ClassRegistration m_generic{CLSID_LayerViewPropertyPage, &CreatePage<120, kGeneric>};
    mapfakes::ClassRegistration m_wide{kWidePage, &CreatePage<300, kWide>};
    mapfakes::ClassRegistration m_narrow{kNarrowPage, &CreatePage<100, kNarrow>};
    mapfakes::ClassRegistration m_interactor{kInteractorPage, &CreatePage<80, kInteractor>};
    ComPtr<FrameMapView> m_map = MakeComObject<FrameMapView>();
    ComPtr<CLayerPropertiesFrame> m_frame = MakeComObject<CLayerPropertiesFrame>();
};

TEST_F(LayerPropertiesFrameTest, EntriesGetTheirPagesInPriorityOrderAndTheWidestPageSetsTheArea) {
    m_map->interactors.emplace_back(MakeComObject<PagedInteractor>()->GetUnknown());
    // The layer with the larger priority value is added first, so the expected order cannot come
    // from the order of adding.
    AddLayer(u"Straßen", 30, {kNarrowPage, kWidePage});
    AddLayer(u"Orte", 10);
    Open();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Kartenfenster", u"Orte", u"Straßen"}));
    const auto entries = m_frame->Entries();
    EXPECT_EQ(entries[0].pages, 1); // the interactor's page on the map view's entry
    EXPECT_EQ(entries[1].pages, 1); // the generic page of a view without its own
    EXPECT_EQ(entries[2].pages, 2);
    // The widest of the pages at 80, 120, 100 and 300 decides, although it belongs to the last
    // entry and is not that entry's first page.
    EXPECT_EQ(m_frame->PageArea().right, 300);
    // 1 + 1 + 2 pages: opening activates the pages of all three entries, not just the page on
    // view.
    EXPECT_EQ(g_pages.activations, 4);
}

// The key is the smallest priority compared unsigned, the largest one included.
TEST_F(LayerPropertiesFrameTest, ALayerAtTheLargestPriorityOrdersLast) {
    // Read as a signed number this would be -1 and come before 10.
    AddLayer(u"Beschriftung", 0xFFFFFFFFU);
    AddLayer(u"Orte", 10);
    Open();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Kartenfenster", u"Orte", u"Beschriftung"}));
}

TEST_F(LayerPropertiesFrameTest, AViewRemovedBetweenOpeningsLosesItsEntryAndANewOneIsOrdered) {
    auto first = AddLayer(u"Gewässer", 20);
    AddLayer(u"Orte", 10);
    Open();
    // Only the window goes; the frame object and its entries live on, and the second Open has to
    // reconcile them with the changed map.
    DestroyWindow(m_frame->Window());
    // Takes out the first view added, "Gewässer". The test's own reference is dropped next, so
    // nothing here keeps the view alive.
    m_map->layerViews.erase(m_map->layerViews.begin());
    first = nullptr; // the released view's address may be taken by the next one
    // Priority 5 puts the new view ahead of the kept "Orte" at 10, so a new entry must be sorted
    // in and not just appended.
    AddLayer(u"Autobahnen", 5);
    Open();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Kartenfenster", u"Autobahnen", u"Orte"}));
}

// A layer view at priority 0 orders with the map view's own key; the map view's entry stays
// the first (the tree's root), and a second opening keeps it.
TEST_F(LayerPropertiesFrameTest, TheMapViewStaysTheFirstEntryBeforeALayerOfPriorityZero) {
    m_map->interactors.emplace_back(MakeComObject<PagedInteractor>()->GetUnknown());
    AddLayer(u"Autobahnen", 0);
    AddLayer(u"Orte", 10);
    // The first round builds the entries, the second starts from the kept ones; both must give the
    // same order although two entries share the key 0.
    for (int opening = 0; opening < 2; ++opening) {
        Open();
        EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Kartenfenster", u"Autobahnen", u"Orte"}))
            << opening;
        HWND tree = m_frame->Tree();
        // Asks the tree itself as well, since the entry list could be right while the items were
        // inserted in another order.
        auto* root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        char16_t buffer[64] = {};
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = root;
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::u16string(buffer), u"Kartenfenster") << opening;
        // Still 1 at the second opening: a kept entry must not collect its pages twice.
        EXPECT_EQ(m_frame->Entries()[0].pages, 1) << opening; // the interactor's page
        DestroyWindow(m_frame->Window());
    }
}

TEST_F(LayerPropertiesFrameTest, ApplyingAtOnceAppliesEveryReportedChangeAndCancelKeepsApplied) {
    AddLayer(u"Orte", 10);
    Open();
    HWND dialog = m_frame->Window();
    ASSERT_FALSE(g_pages.sites.empty());
    // The map has no interactors and one layer without pages of its own, so there is a single page
    // and every round of applying adds exactly 1 to the count.
    IPropertyPageSite* site = g_pages.sites.front();
    // A reported change by itself just enables the apply button 202. Clicking the button applies
    // the page and disables it again.
    site->OnStatusChange(PROPPAGESTATUS_DIRTY);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 202)));
    EXPECT_EQ(g_pages.applies, 0);
    ASSERT_TRUE(platform::window::ClickControl(GetDlgItem(dialog, 202)));
    EXPECT_EQ(g_pages.applies, 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 202)));
    // 363 switches to applying at once: from here a reported change is applied inside
    // OnStatusChange, and 202 stays disabled.
    ASSERT_TRUE(platform::window::ClickControl(GetDlgItem(dialog, 363)));
    // Taken after the switch, so an apply caused by the click itself would not disturb the count.
    const int before = g_pages.applies;
    site->OnStatusChange(PROPPAGESTATUS_DIRTY);
    EXPECT_EQ(g_pages.applies, before + 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 202)));
    // Cancel closes without applying again; what was applied stays.
    ASSERT_TRUE(platform::window::ClickControl(GetDlgItem(dialog, IDCANCEL)));
    EXPECT_EQ(m_frame->Window(), nullptr);
    EXPECT_EQ(g_pages.applies, before + 1);
}

// OK takes the focus before the pages apply, so that a page's control that keeps its edit
// until it loses the focus has handed it over by then.
TEST_F(LayerPropertiesFrameTest, OkTakesTheFocusThenAppliesAndCloses) {
    AddLayer(u"Orte", 10);
    Open();
    // Fetched before the click, because the dialog and its controls are gone afterwards; the
    // handle is then just compared.
    HWND ok = GetDlgItem(m_frame->Window(), IDOK);
    // Puts the focus somewhere else first, so that finding it on OK during Apply is the result of
    // the click.
    SetFocus(m_frame->Tree());
    ASSERT_TRUE(platform::window::ClickControl(ok));
    // No page reported a change, and still OK applies once.
    EXPECT_EQ(g_pages.applies, 1);
    EXPECT_EQ(g_pages.focusAtApply, ok);
    EXPECT_EQ(m_frame->Window(), nullptr);
}

TEST_F(LayerPropertiesFrameTest, RightClickTogglesVisibilityAndDoubleClickMakesTheLayerExclusive) {
    auto towns = AddLayer(u"Orte", 10);
    Open();
    HWND tree = m_frame->Tree();
    ASSERT_NE(Item(u"Orte"), nullptr);
    ASSERT_TRUE(
        platform::window::ClickTreeItem(tree, Item(u"Orte"), platform::window::TreeClick::right));
    EXPECT_EQ(towns->state & lsVISIBLE, 0);
    // The layer was hidden by the right click just before, so this also shows that a hidden layer
    // can be made exclusive.
    ASSERT_TRUE(
        platform::window::ClickTreeItem(tree, Item(u"Orte"), platform::window::TreeClick::twice));
    EXPECT_EQ(m_map->exclusive, static_cast<ILayerView*>(towns.Get()));
    // Index 1, as entry 0 is the map view. The bold text marks the exclusive layer.
    EXPECT_TRUE(m_frame->Entries()[1].bold);
    // A layer that cannot select is not made exclusive.
    towns->state &= ~lsSUPPORTSELECTION;
    // Clears what the double recorded, without telling the frame, so that a new call would show
    // up.
    m_map->exclusive = nullptr;
    ASSERT_TRUE(
        platform::window::ClickTreeItem(tree, Item(u"Orte"), platform::window::TreeClick::twice));
    EXPECT_EQ(m_map->exclusive, nullptr);
    // A refused double click changes nothing: the entry keeps the bold text from the earlier
    // choice.
    EXPECT_TRUE(m_frame->Entries()[1].bold);
}

// The titles of the tabs shown now.
std::vector<std::u16string> TabTitles(HWND tabs) {
    // Read from the control rather than from the frame's entries, so the tests see what a user
    // would.
    std::vector<std::u16string> titles;
    const auto count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char16_t buffer[64] = {};
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = buffer;
        tab.cchTextMax = 64;
        SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
        titles.emplace_back(buffer);
    }
    return titles;
}

TEST_F(LayerPropertiesFrameTest, ChoosingAnEntryInTheTreeShowsItsPagesAsTabs) {
    AddLayer(u"Straßen", 30, {kNarrowPage, kWidePage});
    AddLayer(u"Orte", 10);
    Open();
    HWND tree = m_frame->Tree();
    ASSERT_TRUE(
        platform::window::ClickTreeItem(tree, Item(u"Straßen"), platform::window::TreeClick::left));
    // The tabs follow the order in which the view lists its pages, not their width, and the first
    // of them is shown.
    EXPECT_EQ(TabTitles(m_frame->Tabs()), (std::vector<std::u16string>{kNarrow, kWide}));
    EXPECT_EQ(g_pages.shown.back(), kNarrow);
    ASSERT_TRUE(
        platform::window::ClickTreeItem(tree, Item(u"Orte"), platform::window::TreeClick::left));
    // Another entry replaces the tabs; those of "Straßen" must not remain beside the new one.
    EXPECT_EQ(TabTitles(m_frame->Tabs()), (std::vector<std::u16string>{kGeneric}));
    EXPECT_EQ(g_pages.shown.back(), kGeneric);
}

// The tab an entry last showed is kept between openings; when the entry has fewer pages at the
// next opening, it shows its first page rather than one past its own.
TEST_F(LayerPropertiesFrameTest, AnEntryWithFewerPagesThanItsLastTabShowsItsFirstPage) {
    auto roads = AddLayer(u"Straßen", 30, {kNarrowPage, kWidePage});
    Open();
    // No click in the tree comes first, so this relies on the opened frame already showing the
    // layer's two pages. Index 1 is the wide page, and the entry remembers it.
    ASSERT_TRUE(platform::window::SelectTab(m_frame->Tabs(), 1));
    ASSERT_EQ(g_pages.shown.back(), kWide);
    DestroyWindow(m_frame->Window());
    // The remembered index 1 now lies past the entry's single page at index 0.
    roads->SetPages({kNarrowPage});
    Open();
    // From the map view's entry (no pages of its own) to the layer's.
    HWND tree = m_frame->Tree();
    auto* root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    // Moves to another entry first, so that the next click is a real change and the frame has to
    // choose a page for the layer anew.
    ASSERT_TRUE(platform::window::ClickTreeItem(tree, root, platform::window::TreeClick::left));
    // Drops what opening the frame has shown, so the comparison below covers the one click and
    // would also reveal a second page shown on the way.
    g_pages.shown.clear();
    ASSERT_TRUE(
        platform::window::ClickTreeItem(tree, Item(u"Straßen"), platform::window::TreeClick::left));
    EXPECT_EQ(g_pages.shown, (std::vector<std::u16string>{kNarrow}));
    EXPECT_EQ(SendMessageW(m_frame->Tabs(), TCM_GETCURSEL, 0, 0), 0);
    // Its remaining tab then works as any other.
    ASSERT_TRUE(platform::window::SelectTab(m_frame->Tabs(), 0));
    EXPECT_EQ(g_pages.shown.back(), kNarrow);
}

} // namespace
