// The layer view base against a fake map view: priorities, the state rules with and without
// capabilities, the dim factor, refreshing inside and outside the visible map, painting without
// a transform, and the settings loaded from the layer model's ini file.

#include "kernel/layers/LayerView.h"
#include "common/variant/VariantArray.h"
#include "kernel/layers/Detail.h"
#include "kernel/layers/LayerAutomation.h"
#include "kernel/layers/LayerViewPage.h"
#include "kernel/layers/tests/LayerTestSupport.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/Variant.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/doubles/FakeMapView.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using layertest::TestModel;

using testing_fakes::FakeMapView;

// Exercises the layer view base directly, through the page logic that edits it, and through the
// automation object that scripts use. The test view counts the calls it receives while the fake
// map counts the repaints that arrive there, so a refresh that was asked for can be told from one
// that got through. A view must be bound to a map view before it can paint or refresh, and must
// have a layer model before it can load settings. The page tests replace the dialog by maps of
// control values; the automation tests attach a model to the view and then initialise the layer
// from that view.
const CLSID CLSID_TestView = MakeGuid("5A3C2E10-7B44-4D21-9E0F-3C1B2A4D5E61");

// A concrete view with the capabilities a test gives it, counting its own refreshes and paint
// hooks.
class TestView : public CLayerView {
public:
    TestView() : CLayerView(&CLSID_TestView) {}
    // Counts before handing on, so refreshCalls includes the refreshes that the base turns down.
    HRESULT Refresh(RECT rect) override {
        ++refreshCalls;
        return CLayerView::Refresh(rect);
    }
    bool SupportsState(ELayerState capability) override {
        return (capabilities & static_cast<ULONG>(capability)) != 0;
    }
    // Both branches detach an owning temporary, so the caller receives one reference to release
    // whichever detail is answered.
    HRESULT get_Detail(IDetail** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = other ? ComPtr<IDetail>(other).Detach() : ComPtr<IDetail>(detail.Get()).Detach();
        return S_OK;
    }
    // On failure the out value is left untouched, as a caller must expect from a view whose factor
    // cannot be read.
    HRESULT get_DimmFactor(double* out) override {
        return dimmFails ? E_FAIL : CLayerView::get_DimmFactor(out);
    }
    // Shows whether the base got as far as its hook: the count stays 0 when InitPaint gives up
    // early.
    HRESULT OnInitPaint(LONG, LONG, RECT, ULONG*, LONG*) override {
        ++initPaints;
        return S_OK;
    }
    void OnBeginPaint(LONG, ULONG) override { ++begins; }
    void OnEndPaint(LONG, ULONG) override { ++ends; }
    // The array behind an initializer list lasts only until the end of the caller's statement, so
    // priorities read back later must come from the view's own storage.
    void Priorities(std::initializer_list<ULONG> values) {
        SetPriorities(values.begin(), values.size());
    }

    ComPtr<CDetail> detail = MakeComObject<CDetail>();
    ComPtr<IDetail> other; // a detail of another maker, answered instead when set
    ULONG capabilities = 0;
    bool dimmFails = false;
    int refreshCalls = 0;
    int initPaints = 0;
    int begins = 0;
    int ends = 0;
};

class LayerViewTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK); }
    void TearDown() override { EXPECT_EQ(m_view->put_MapView(nullptr), S_OK); }

    // Takes an integer so that combined flags need no cast in the tests. The result starts at 2,
    // which is neither answer, so a call that wrote nothing shows up.
    char State(ULONG flags) {
        char out = 2;
        EXPECT_EQ(m_view->get_State(static_cast<ELayerState>(flags), &out), S_OK);
        return out;
    }

    ComPtr<FakeMapView> m_map = MakeComObject<FakeMapView>();
    ComPtr<TestView> m_view = MakeComObject<TestView>();
};

TEST_F(LayerViewTest, PriorityOutsideTheListIsRefused) {
    m_view->Priorities({7, 9});
    LONG count = 0;
    EXPECT_EQ(m_view->get_NumPriorities(&count), S_OK);
    EXPECT_EQ(count, 2);
    ULONG priority = 0;
    // Two entries make 0 and 1 the valid positions. The loop below tries the neighbours on both
    // sides, -1 and 2.
    EXPECT_EQ(m_view->get_Priority(1, &priority), S_OK);
    EXPECT_EQ(priority, 9u);
    for (LONG pos : {-1L, 2L}) {
        // Reset in each round, so the 0xFFFFFFFF has to be written by the failing call itself.
        priority = 0;
        EXPECT_EQ(m_view->get_Priority(pos, &priority), E_INVALIDARG);
        EXPECT_EQ(priority, 0xFFFFFFFFu);
    }
}

TEST_F(LayerViewTest, HidingRefreshesBeforeAndAfterOnce) {
    // The refresh before the change still finds the view visible and reaches the map, which
    // repaints the area the view is leaving. The one after it stops at the hidden view: two calls,
    // one map refresh.
    EXPECT_EQ(m_view->put_State(lsVISIBLE, 0), S_OK);
    EXPECT_EQ(m_view->refreshCalls, 2);
    EXPECT_EQ(m_map->refreshes, 1); // the second one finds the view hidden
    // Storing the state the view already has answers S_FALSE and asks for no refresh.
    EXPECT_EQ(m_view->put_State(lsVISIBLE, 0), S_FALSE);
    EXPECT_EQ(m_view->refreshCalls, 2);
    EXPECT_EQ(m_view->put_State(lsVISIBLE, 1), S_OK);
    // Showing the view adds exactly one map refresh, because only a refresh made after the change
    // finds it visible.
    EXPECT_EQ(m_map->refreshes, 2);
}

TEST_F(LayerViewTest, StateRulesFollowTheCapabilities) {
    // Capabilities tell what the view can do and are not stored as state. Alone or mixed with a
    // state bit they are refused, and nothing of the mixture is applied: the view is still visible
    // further down.
    EXPECT_EQ(m_view->put_State(lsSUPPORTSELECTION, 1), E_INVALIDARG);
    EXPECT_EQ(m_view->put_State(static_cast<ELayerState>(lsSUPPORTQUICKINFO | lsVISIBLE), 0),
              E_INVALIDARG);
    // Visible but not selectable... the state holds selectable by default: clear it first.
    EXPECT_EQ(m_view->put_State(lsSELECTABLE, 0), S_OK);
    // A combination counts as set already when one of its bits is: visible is set, selectable is
    // not, and the answer is S_FALSE. The S_OK for selectable alone below shows that this call
    // changed nothing.
    EXPECT_EQ(m_view->put_State(static_cast<ELayerState>(lsSELECTABLE | lsVISIBLE), 1), S_FALSE);

    // Without capabilities: no selection, no quick info, whatever the state says.
    EXPECT_EQ(m_view->put_State(lsSELECTABLE, 1), S_OK);
    // Selectable has just been stored, yet it reads 0: get_State weighs the stored bit against
    // what the view supports at that moment.
    EXPECT_EQ(State(lsSELECTABLE), 0);
    EXPECT_EQ(State(lsSHOWQUICKINFO), 0);
    EXPECT_EQ(State(lsSUPPORTQUICKINFO), 0);
    EXPECT_EQ(State(lsVISIBLE), 1);

    // No state is stored here. Quick info was on by default, so it reads 1 as soon as the
    // capability is there.
    m_view->capabilities = lsSUPPORTQUICKINFO;
    EXPECT_EQ(State(lsSUPPORTQUICKINFO), 1);
    EXPECT_EQ(State(lsSHOWQUICKINFO), 1);
    EXPECT_EQ(State(lsSELECTABLE), 0); // a selection capability without a selection set
    const int before = m_view->refreshCalls;
    EXPECT_EQ(m_view->put_State(lsSHOWQUICKINFO, 0), S_OK);
    // A change of quick info asks for one refresh, where hiding the view asked for two.
    EXPECT_EQ(m_view->refreshCalls, before + 1);
}

TEST_F(LayerViewTest, DimmFactorIsClampedAndRepaintsOnlyOnChange) {
    // Clamped when stored: 2.5 becomes 1.0, so putting 1.0 afterwards is no change, answers
    // S_FALSE and leaves the map's count at 1. At the other end -7 becomes -1.0.
    EXPECT_EQ(m_view->put_DimmFactor(2.5), S_OK);
    double dimm = 0;
    EXPECT_EQ(m_view->get_DimmFactor(&dimm), S_OK);
    EXPECT_DOUBLE_EQ(dimm, 1.0);
    EXPECT_EQ(m_map->refreshes, 1);
    EXPECT_EQ(m_view->put_DimmFactor(1.0), S_FALSE);
    EXPECT_EQ(m_map->refreshes, 1);
    EXPECT_EQ(m_view->put_DimmFactor(-7), S_OK);
    EXPECT_EQ(m_view->get_DimmFactor(&dimm), S_OK);
    EXPECT_DOUBLE_EQ(dimm, -1.0);
    // Not a number is refused and keeps the factor.
    const int refreshes = m_map->refreshes;
    // NaN compares false with every number, so a clamp made of comparisons cannot be relied on to
    // catch it; it needs a refusal of its own.
    EXPECT_EQ(m_view->put_DimmFactor(std::numeric_limits<double>::quiet_NaN()), E_INVALIDARG);
    EXPECT_EQ(m_view->get_DimmFactor(&dimm), S_OK);
    EXPECT_DOUBLE_EQ(dimm, -1.0);
    EXPECT_EQ(m_map->refreshes, refreshes);
}

TEST_F(LayerViewTest, RefreshOnlyWhereTheMapIsVisible) {
    // Top is the larger number in these map rectangles, 300 over 200. A rectangle wholly outside
    // the visible map answers S_FALSE without reaching the map, while the next one overlaps it and
    // is passed on.
    EXPECT_EQ(m_view->Refresh(RECT{200, 300, 300, 200}), S_FALSE);
    EXPECT_EQ(m_map->refreshes, 0);
    EXPECT_EQ(m_view->Refresh(RECT{50, 150, 150, 50}), S_OK);
    EXPECT_EQ(m_map->refreshes, 1);
    auto unbound = MakeComObject<TestView>();
    EXPECT_EQ(unbound->Refresh(layers::kAllRect), E_ABORT);
}

TEST_F(LayerViewTest, PaintWithoutTransformIsAbortedBetweenBeginAndEnd) {
    m_map->hasTransform = false;
    EXPECT_EQ(m_view->Paint(0, 0, RECT{0, 0, 10, 10}, 0), E_ABORT);
    // The end hook has to follow the begin hook even when painting is aborted, or a view that
    // acquires something in the first would not get to give it back.
    EXPECT_EQ(m_view->begins, 1);
    EXPECT_EQ(m_view->ends, 1);
    m_map->hasTransform = true;
    EXPECT_EQ(m_view->Paint(0, 0, RECT{0, 0, 10, 10}, 0), S_OK);
    EXPECT_EQ(m_view->ends, 2);
}

TEST_F(LayerViewTest, AViewWithoutMapViewNeitherPaintsNorRefreshes) {
    auto unbound = MakeComObject<TestView>();
    ULONG priorities[4] = {};
    // Starts at -1, so the 0 below must be written by the failing call. A caller that loops over
    // the count then reads no priorities.
    LONG count = -1;
    EXPECT_EQ(unbound->InitPaint(0, 0, RECT{0, 0, 10, 10}, priorities, &count), E_FAIL);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(unbound->initPaints, 0);
    EXPECT_EQ(unbound->Paint(0, 0, RECT{0, 0, 10, 10}, 0), E_ABORT);
    EXPECT_EQ(unbound->Refresh(layers::kAllRect), E_ABORT);
    // Bound, the same view initialises its paint.
    ASSERT_EQ(unbound->put_MapView(m_map->GetUnknown()), S_OK);
    EXPECT_EQ(unbound->InitPaint(0, 0, RECT{0, 0, 10, 10}, priorities, &count), S_OK);
    EXPECT_EQ(unbound->initPaints, 1);
    // This view is local to the test and the fixture's TearDown does not know it, so it is unbound
    // here.
    EXPECT_EQ(unbound->put_MapView(nullptr), S_OK);
}

TEST_F(LayerViewTest, StoredStateAppliesItsSixBitsAndTheDimmFactorDefaultsToZero) {
    layertest::TempFolder folder;
    // The settings stand beside the layer file under the same base name, in a section of that
    // name. 255 sets the low eight bits, more than the six the view takes over, and there is no
    // DimmFactor entry.
    folder.Write("de/town.ini", "[town]\r\nState=255\r\n");
    ExtBSTR path(folder.Path("de/town.lv1").c_str());
    path.Replace(u"/", u"\\");
    auto model = MakeComObject<TestModel>();
    ASSERT_EQ(model->put_Path(path.Get()), S_OK);
    // A value other than 0 beforehand, so the 0.0 at the end proves that a missing entry resets
    // the factor instead of leaving it.
    ASSERT_EQ(m_view->put_DimmFactor(0.5), S_OK);
    ASSERT_EQ(m_view->put_LayerModel(model.Get()), S_OK);

    ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(m_view->QueryInterface(IID_IPersistStreamInit, persist.PutVoid()), S_OK);
    EXPECT_EQ(persist->InitNew(), S_OK);
    // Saved again, the state holds the six bits and neither capability.
    ComPtr<IPropertyBag> saved;
    ASSERT_EQ(CreatePropertyBag(saved.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IPersistPropertyBag> bagPersist;
    ASSERT_EQ(m_view->QueryInterface(IID_IPersistPropertyBag, bagPersist.PutVoid()), S_OK);
    ASSERT_EQ(bagPersist->Save(saved.Get(), TRUE, TRUE), S_OK);
    VARIANT state{};
    // IPropertyBag::Read takes vt as the type the caller wants, so it is set before the call and
    // lVal is the member to read after it.
    state.vt = VT_I4;
    ASSERT_EQ(saved->Read(u"State", &state, nullptr), S_OK);
    EXPECT_EQ(state.lVal, lsVISIBLE | lsSELECTABLE | lsALLSELECTABLE | lsDROPABLE |
                              lsSHOWQUICKINFO | lsEXCLUSIVESELECTABLE);
    double dimm = 1;
    EXPECT_EQ(m_view->get_DimmFactor(&dimm), S_OK);
    EXPECT_DOUBLE_EQ(dimm, 0.0);
    EXPECT_EQ(m_view->put_LayerModel(nullptr), S_OK);
}

TEST_F(LayerViewTest, LevelGoesThroughTheDetailAndRepaintsOnChange) {
    std::vector<double> ranges{1000, 100};
    m_view->detail->put_Ranges(ranges.data(), 2);
    // Two ranges allow levels up to 2, so 5 is stored as 2. Putting 2 afterwards is then no change
    // and causes no second repaint.
    EXPECT_EQ(m_view->put_Level(5), S_OK);
    EXPECT_EQ(m_map->refreshes, 1);
    LONG level = 0;
    EXPECT_EQ(m_view->get_Level(&level), S_OK);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(m_view->put_Level(2), S_FALSE);
    EXPECT_EQ(m_map->refreshes, 1);
}

TEST_F(LayerViewTest, InitNewWithoutModelLoadsNothing) {
    ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(m_view->QueryInterface(IID_IPersistStreamInit, persist.PutVoid()), S_OK);
    // Without a layer model there is no settings file to look for. S_FALSE is still a success
    // code, so a host that checks with SUCCEEDED carries on with the new view.
    EXPECT_EQ(persist->InitNew(), S_FALSE);
}

TEST_F(LayerViewTest, InitNewOfStorageAndStreamLoadsFromTheLayerModel) {
    layertest::TempFolder folder;
    folder.Write("de/town.ini", "[town]\r\nDimmFactor=0.25\r\n");
    ExtBSTR path(folder.Path("de/town.lv1").c_str());
    path.Replace(u"/", u"\\");
    auto model = MakeComObject<TestModel>();
    ASSERT_EQ(model->put_Path(path.Get()), S_OK);
    ComPtr<IPersistStorage> storage;
    // Storage and stream persistence each have an InitNew of their own, and both have to end in
    // the same load.
    ASSERT_EQ(m_view->QueryInterface(IID_IPersistStorage, storage.PutVoid()), S_OK);
    ComPtr<IPersistStreamInit> stream;
    ASSERT_EQ(m_view->QueryInterface(IID_IPersistStreamInit, stream.PutVoid()), S_OK);
    // A null storage is enough here, because the settings come from the layer model's ini file and
    // not from the storage.
    EXPECT_EQ(storage->InitNew(nullptr), S_FALSE); // no layer model yet

    ASSERT_EQ(m_view->put_LayerModel(model.Get()), S_OK);
    double dimm = 0;
    for (bool viaStorage : {true, false}) {
        SCOPED_TRACE(viaStorage ? "IPersistStorage" : "IPersistStreamInit");
        // Set back before each round, otherwise the second one could pass on the 0.25 that the
        // first one loaded.
        ASSERT_EQ(m_view->put_DimmFactor(-0.5), S_OK);
        EXPECT_EQ(viaStorage ? storage->InitNew(nullptr) : stream->InitNew(), S_OK);
        EXPECT_EQ(m_view->get_DimmFactor(&dimm), S_OK);
        EXPECT_DOUBLE_EQ(dimm, 0.25);
    }
    EXPECT_EQ(m_view->put_LayerModel(nullptr), S_OK);
}

TEST_F(LayerViewTest, VisibleNameFollowsTheGuiLanguageOfTheMapPresenter) {
    BSTR out = nullptr;
    // Takes over the returned string: copies it, frees it and clears the pointer, so a later call
    // that wrote nothing cannot show the old text. Null counts as empty text.
    const auto text = [&] {
        std::u16string value = out == nullptr ? u"" : out;
        SysFreeString(out);
        out = nullptr;
        return value;
    };
    // The blanks are there to be trimmed: the name is read back below as Orte.
    ExtBSTR orte(u" Orte ");
    EXPECT_EQ(m_view->put_VisibleName(orte.Get()), E_ABORT); // no presenter tells a language
    EXPECT_EQ(m_view->get_VisibleName(&out), E_ABORT);       // no text and no layer model

    auto model = MakeComObject<TestModel>();
    ExtBSTR path(u"D:\\maps\\de\\town.lv1");
    ASSERT_EQ(model->put_Path(path.Get()), S_OK);
    ASSERT_EQ(m_view->put_LayerModel(model.Get()), S_OK);
    EXPECT_EQ(m_view->get_VisibleName(&out), S_OK);
    // With no text of its own the view answers the base name of the layer file, town for town.lv1.
    EXPECT_EQ(text(), u"town");

    auto presenter = MakeComObject<layertest::FakeMapPresenter>();
    auto mapModel = MakeComObject<layertest::FakeMapModel>(ExtBSTR(u"D:\\maps\\de"));
    // The language is found by way of the map view, its map model and that model's presenter. All
    // these links must stand before put_VisibleName can tell under which language to keep a text.
    mapModel->presenter = ComPtr<IMapPresenter>(static_cast<IMapPresenter*>(presenter.Get()));
    m_map->mapModel = ComPtr<IMapModel>(static_cast<IMapModel*>(mapModel.Get()));
    presenter->guiLanguage = 0x0407;                // German
    EXPECT_EQ(m_view->get_VisibleName(&out), S_OK); // no text of the view's own yet
    EXPECT_EQ(text(), u"town");
    EXPECT_EQ(m_view->put_VisibleName(orte.Get()), S_OK);
    // Changing a name does not repaint the map.
    EXPECT_EQ(m_map->refreshes, 0);
    presenter->guiLanguage = 0x040C; // French
    ExtBSTR villes(u"Villes");
    EXPECT_EQ(m_view->put_VisibleName(villes.Get()), S_OK);

    // The lookup tries the exact language, then the same primary language, then the first stored
    // text. The primary language is the low ten bits: 0x0807 and 0x0407 both give 0x07, 0x080C and
    // 0x040C both give 0x0C. 0x0409 gives 0x09, which matches neither.
    const struct {
        LONG language;
        const char16_t* expected;
    } cases[] = {
        {0x0407, u"Orte"},   // exact
        {0x0807, u"Orte"},   // Swiss German: the same primary language
        {0x080C, u"Villes"}, // Belgian French
        {0x0409, u"Orte"},   // English: none, the first text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        presenter->guiLanguage = c.language;
        EXPECT_EQ(m_view->get_VisibleName(&out), S_OK);
        EXPECT_EQ(text(), c.expected);
    }

    // An empty text removes the language's entry.
    presenter->guiLanguage = 0x0407;
    ExtBSTR empty(u"");
    EXPECT_EQ(m_view->put_VisibleName(empty.Get()), S_OK);
    EXPECT_EQ(m_view->get_VisibleName(&out), S_OK);
    // With Orte gone, German has neither an exact nor a related entry, so the lookup falls through
    // to the first text left, Villes.
    EXPECT_EQ(text(), u"Villes");

    m_map->mapModel = nullptr;
    EXPECT_EQ(m_view->put_LayerModel(nullptr), S_OK);
}

TEST_F(LayerViewTest, EmptyVisibleNameForALanguageWithoutOneKeepsTheSavedNames) {
    auto presenter = MakeComObject<layertest::FakeMapPresenter>();
    auto mapModel = MakeComObject<layertest::FakeMapModel>(ExtBSTR(u"D:\\maps\\de"));
    mapModel->presenter = ComPtr<IMapPresenter>(static_cast<IMapPresenter*>(presenter.Get()));
    m_map->mapModel = ComPtr<IMapModel>(static_cast<IMapModel*>(mapModel.Get()));
    auto model = MakeComObject<TestModel>();
    ExtBSTR path(u"D:\\maps\\de\\town.lv1");
    ASSERT_EQ(model->put_Path(path.Get()), S_OK);
    ASSERT_EQ(m_view->put_LayerModel(model.Get()), S_OK);

    presenter->guiLanguage = 0x0407;
    ExtBSTR blank(u"  ");
    // Two blanks trim to nothing, so this asks to remove a German name that does not exist. It has
    // to succeed without storing an empty entry.
    EXPECT_EQ(m_view->put_VisibleName(blank.Get()), S_OK);
    presenter->guiLanguage = 0x040C;
    ExtBSTR villes(u"Villes");
    EXPECT_EQ(m_view->put_VisibleName(villes.Get()), S_OK);

    ComPtr<IPropertyBag> saved;
    ASSERT_EQ(CreatePropertyBag(saved.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IPersistPropertyBag> persist;
    ASSERT_EQ(m_view->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
    ASSERT_EQ(persist->Save(saved.Get(), TRUE, TRUE), S_OK);
    VARIANT first;
    VariantInit(&first);
    first.vt = VT_BSTR;
    // An empty German entry would have been stored ahead of the French one and would be read here
    // in its place.
    ASSERT_EQ(saved->Read(u"VisibleName", &first, nullptr), S_OK);
    ASSERT_EQ(first.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(first.bstrVal), u"Villes");
    VariantClear(&first);

    m_map->mapModel = nullptr;
    EXPECT_EQ(m_view->put_LayerModel(nullptr), S_OK);
}

// The page's dialog as a record of what the page did to each control.
class RecordingControls : public layers::PageControls {
public:
    virtual ~RecordingControls() = default;
    void SetCheck(int32_t id, bool checked) override { checks[id] = checked; }
    // Reading through operator[] adds a missing entry with its default, so a control the page has
    // not written reads as unchecked, and likewise as empty text or position 0.
    bool IsChecked(int32_t id) override { return checks[id]; }
    void Enable(int32_t id, bool enabled) override { enabled_[id] = enabled; }
    void SetText(int32_t id, const ExtBSTR& text) override { texts[id] = text.Get(); }
    ExtBSTR GetText(int32_t id) override { return ExtBSTR(texts[id].c_str()); }
    void SetSliderRange(int32_t id, int32_t min, int32_t max) override { ranges[id] = {min, max}; }
    void SetSliderPosition(int32_t id, int32_t position) override { positions[id] = position; }
    int32_t SliderPosition(int32_t id) override { return positions[id]; }
    void SetSliderTicks(int32_t id, int32_t every) override { ticks[id] = every; }

    // Unlike the readers above, at() throws for an unknown id. A control that the page forgot to
    // enable or disable fails the test instead of passing as disabled.
    bool Enabled(int32_t id) const { return enabled_.at(id); }

    std::map<int32_t, bool> checks;
    std::map<int32_t, bool> enabled_;
    std::map<int32_t, std::u16string> texts;
    std::map<int32_t, std::pair<int32_t, int32_t>> ranges;
    std::map<int32_t, int32_t> positions;
    std::map<int32_t, int32_t> ticks;
};

class LayerViewPageTest : public LayerViewTest {
protected:
    IUnknown* Object() { return static_cast<ILayerView3*>(m_view.Get()); }

    // Declared before the page, which is constructed from it: members are built in this order and
    // destroyed in reverse.
    RecordingControls m_controls;
    layers::LayerViewPage m_page{m_controls};
};

TEST_F(LayerViewPageTest, DimmEditIsClampedAndAppliedAsAFactor) {
    m_page.Load(Object());
    EXPECT_EQ(m_controls.texts[layers::kDimmEdit], u"0");
    // The parentheses around the pair keep the comma between its template arguments from splitting
    // the macro's arguments.
    EXPECT_EQ(m_controls.ranges[layers::kDimmSlider], (std::pair<int32_t, int32_t>{-100, 100}));
    // Writing the map directly stands for typing. The page hears of it through OnEditLeft, which
    // clamps 150 to 100, and Apply stores that as 1.0.
    m_controls.texts[layers::kDimmEdit] = u"150";
    m_page.OnEditLeft(layers::kDimmEdit);
    EXPECT_EQ(m_controls.texts[layers::kDimmEdit], u"100");
    EXPECT_EQ(m_controls.positions[layers::kDimmSlider], 100);
    m_page.Apply(Object());
    double dimm = 0;
    m_view->get_DimmFactor(&dimm);
    EXPECT_DOUBLE_EQ(dimm, 1.0);
    m_page.Load(Object());
    EXPECT_EQ(m_controls.texts[layers::kDimmEdit], u"100");
}

// Leaving the dim edit keeps a fraction of a percent the view holds: only a number outside the
// range is changed.
TEST_F(LayerViewPageTest, LeavingTheDimmEditKeepsAFractionOfAPercent) {
    ASSERT_EQ(m_view->put_DimmFactor(0.125), S_OK);
    m_page.Load(Object());
    // 0.125 is 12.5 percent. The text keeps the half, while the slider knows whole numbers only
    // and stands at 13.
    EXPECT_EQ(m_controls.texts[layers::kDimmEdit], u"12.5");
    EXPECT_EQ(m_controls.positions[layers::kDimmSlider], 13);
    m_page.OnEditLeft(layers::kDimmEdit);
    EXPECT_EQ(m_controls.texts[layers::kDimmEdit], u"12.5");
    EXPECT_EQ(m_controls.positions[layers::kDimmSlider], 13);
    // Had leaving the edit copied the slider's rounded 13 into the text, this would store 0.13 and
    // the view would change without any input.
    m_page.Apply(Object());
    double dimm = 0;
    m_view->get_DimmFactor(&dimm);
    EXPECT_DOUBLE_EQ(dimm, 0.125);
    m_controls.texts[layers::kDimmEdit] = u"-140.5";
    m_page.OnEditLeft(layers::kDimmEdit);
    EXPECT_EQ(m_controls.texts[layers::kDimmEdit], u"-100");
    EXPECT_EQ(m_controls.positions[layers::kDimmSlider], -100);
}

TEST_F(LayerViewPageTest, LevelControlsFollowTheDetail) {
    m_page.Load(Object()); // a detail without ranges: no levels
    for (int32_t id : {layers::kLevelEdit, layers::kLevelSlider, layers::kLevelMinLabel,
                       layers::kLevelMaxLabel}) {
        EXPECT_FALSE(m_controls.Enabled(id)) << id;
    }
    EXPECT_EQ(m_controls.texts[layers::kLevelEdit], u"0");

    // Three ranges give levels from -3 to 3, so the -9 typed below becomes -3.
    std::vector<double> ranges{1000, 100, 10};
    m_view->detail->put_Ranges(ranges.data(), 3);
    m_page.Load(Object());
    EXPECT_TRUE(m_controls.Enabled(layers::kLevelSlider));
    EXPECT_EQ(m_controls.texts[layers::kLevelMinLabel], u"-3");
    EXPECT_EQ(m_controls.ticks[layers::kLevelSlider], 1);
    m_controls.texts[layers::kLevelEdit] = u"-9";
    m_page.OnEditLeft(layers::kLevelEdit);
    EXPECT_EQ(m_controls.texts[layers::kLevelEdit], u"-3");
    // The position is put in place first, because OnSliderMoved is given no value and has to read
    // it from the control.
    m_controls.positions[layers::kLevelSlider] = 2;
    m_page.OnSliderMoved();
    EXPECT_EQ(m_controls.texts[layers::kLevelEdit], u"2");
    m_page.Apply(Object());
    LONG level = 0;
    m_view->get_Level(&level);
    EXPECT_EQ(level, 2);
}

// A detail of another maker that reports a maximal level of its own choosing.
class StatedMaximumDetail final : public ComObject<StatedMaximumDetail, IDetail3> {
public:
    // The comma expression assigns and then yields S_OK as the result. With no ranges and level 0
    // reported here, a limit for the levels can come only from get_MaximalLevel.
    HRESULT get_NumRanges(LONG* out) override { return *out = 0, S_OK; }
    HRESULT get_Ranges(double**, LONG*) override { return E_NOTIMPL; }
    HRESULT put_Ranges(double*, LONG) override { return E_NOTIMPL; }
    HRESULT get_ZoomProperty(LONG, LONG**, LONG*) override { return E_NOTIMPL; }
    HRESULT put_ZoomProperty(LONG, LONG*, LONG) override { return E_NOTIMPL; }
    HRESULT get_Level(LONG* out) override { return *out = 0, S_OK; }
    HRESULT put_Level(LONG) override { return E_NOTIMPL; }
    HRESULT get_ZoomPropertyByRange(LONG, double, LONG*) override { return E_NOTIMPL; }
    HRESULT get_ZoomPropertyByScale(LONG, INavigate*, LONG*) override { return E_NOTIMPL; }
    HRESULT get_Factor(double*) override { return E_NOTIMPL; }
    HRESULT put_Factor(double) override { return E_NOTIMPL; }
    HRESULT get_MaximalLevel(LONG* out) override { return *out = maximum, S_OK; }
    HRESULT put_MaximalLevel(LONG) override { return E_NOTIMPL; }
    LONG maximum = 0;
};

// A maximum below 1 means the view has no levels, however far below: the level stays 0.
TEST_F(LayerViewPageTest, MaximumBelowOneLeavesOnlyLevelZero) {
    // INT_MIN has no positive counterpart in an int, so negating it to get the other end of the
    // range would overflow. Treating a maximum below 1 as 0 first gives the range 0 to 0 for all
    // three.
    for (const LONG maximum : {LONG{0}, LONG{-5}, LONG{INT_MIN}}) {
        SCOPED_TRACE(maximum);
        auto stated = MakeComObject<StatedMaximumDetail>();
        stated->maximum = maximum;
        m_view->other = ComPtr<IDetail>(stated.Get());
        m_page.Load(Object());
        EXPECT_FALSE(m_controls.Enabled(layers::kLevelEdit));
        EXPECT_EQ(m_controls.ranges[layers::kLevelSlider], (std::pair<int32_t, int32_t>{0, 0}));
        EXPECT_EQ(m_controls.texts[layers::kLevelMinLabel], u"0");
        // With 0 as the only level left, the 7 is clamped to 0 and the slider follows.
        m_controls.texts[layers::kLevelEdit] = u"7";
        m_page.OnEditLeft(layers::kLevelEdit);
        EXPECT_EQ(m_controls.texts[layers::kLevelEdit], u"0");
        EXPECT_EQ(m_controls.positions[layers::kLevelSlider], 0);
    }
    m_view->other = nullptr;
}

TEST_F(LayerViewPageTest, SelectionBoxesNeedSelectionSupport) {
    m_page.Load(Object()); // visible, no selection support
    EXPECT_TRUE(m_controls.checks[layers::kBoxVisible]);
    EXPECT_FALSE(m_controls.Enabled(layers::kBoxSelectable));
    EXPECT_FALSE(m_controls.Enabled(layers::kBoxAllSelectable));
    EXPECT_FALSE(m_controls.Enabled(layers::kBoxShowQuickInfo));
    // Ticked by hand, so that the view is both visible and selectable as far as the boxes go. The
    // command makes the page look at them again, and the missing selection support must still keep
    // the dependent box disabled.
    m_controls.checks[layers::kBoxSelectable] = true;
    m_page.OnCommand(layers::kBoxVisible);
    EXPECT_FALSE(m_controls.Enabled(layers::kBoxAllSelectable));
}

TEST_F(LayerViewPageTest, UnreadableDimmFactorDisablesTheDimmControls) {
    // Set before Load, since that is when the page asks for the factor. The edit then shows 0 as a
    // stand-by value, but neither it nor the slider takes input.
    m_view->dimmFails = true;
    m_page.Load(Object());
    for (int32_t id :
         {layers::kDimmEdit, layers::kDimmSlider, layers::kDimmMinLabel, layers::kDimmMaxLabel}) {
        EXPECT_FALSE(m_controls.Enabled(id)) << id;
    }
    EXPECT_EQ(m_controls.texts[layers::kDimmEdit], u"0");
}

// A layer model with searches that records the polygon it was given; its total rectangle
// fails while rectFails is set.
class GeoModel : public CLayerModel<GeoModel, ILayerGeoSearch> {
public:
    GeoModel() : CLayerModel(&layertest::CLSID_TestModel) {}
    HRESULT get_TotalRect(RECT* out) override {
        if (rectFails) {
            return E_FAIL;
        }
        *out = RECT{1, 2, 3, 4};
        return S_OK;
    }
    HRESULT get_Categories(LONG* min, LONG* max) override {
        *min = 1;
        *max = 9;
        return S_OK;
    }
    // Copies the points, because the array belongs to the caller and need not outlive the call.
    HRESULT PolygonSearch(POINT* points, LONG count, VARIANT*) override {
        polygon.assign(points, points + count);
        return S_OK;
    }
    HRESULT EllipseSearch(RECT, VARIANT*) override { return E_FAIL; }
    // Throws on purpose: the layer has to catch this, since a C++ exception must not leave a COM
    // method.
    HRESULT NearestSearch(POINT, LONG, VARIANT*) override { throw std::runtime_error("broken"); }
    HRESULT IntersectionSearch(POINT*, LONG, VARIANT*) override { return E_NOTIMPL; }

    bool rectFails = false;
    std::vector<POINT> polygon;
};

class LayerAutomationTest : public LayerViewTest {
protected:
    // The model is attached before Init, so the layer finds it in the view it is initialised from.
    // EXPECT is used because ASSERT can return only from a void function.
    ComPtr<CLayerImpl> Layer(ILayerModel* model) {
        EXPECT_EQ(m_view->put_LayerModel(model), S_OK);
        auto layer = MakeComObject<CLayerImpl>();
        EXPECT_EQ(layer->Init(m_view.Get()), S_OK);
        return layer;
    }
    // Detaches the model while the map is still bound, then lets the base unbind it. A test may
    // have detached the model already, as the one with the shared selection does.
    void TearDown() override {
        m_view->put_LayerModel(nullptr);
        LayerViewTest::TearDown();
    }
};

TEST_F(LayerAutomationTest, ModelWithoutSearchAnswersFalse) {
    auto model = MakeComObject<TestModel>();
    auto layer = Layer(model.Get());
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_I4;
    // Marks the result so that a call without a search can be seen to leave it alone. The flag
    // starts as true for the opposite reason: the call must write false.
    result.lVal = 42;
    VARIANT_BOOL found = VARIANT_TRUE;
    EXPECT_EQ(layer->NearestSearch(1, 2, 3, &result, &found), S_FALSE);
    EXPECT_EQ(found, VARIANT_FALSE);
    EXPECT_EQ(result.lVal, 42);
    VARIANT id;
    VariantInit(&id);
    LONG x = 7;
    LONG y = 7;
    EXPECT_EQ(layer->GetReferencePoint(id, &x, &y, &found), S_FALSE);
    EXPECT_EQ(x, 7);
}

TEST_F(LayerAutomationTest, RectangleSearchPassesTheCornersInOrder) {
    auto model = MakeComObject<GeoModel>();
    auto layer = Layer(model.Get());
    VARIANT result;
    VariantInit(&result);
    VARIANT_BOOL found = VARIANT_FALSE;
    EXPECT_EQ(layer->RectangleSearch(0, 10, 20, 0, &result, &found), S_OK);
    EXPECT_EQ(found, VARIANT_TRUE);
    ASSERT_EQ(model->polygon.size(), 4u);
    // The arguments 0, 10, 20, 0 are left, top, right and bottom. The corners start at left top
    // and go by way of the bottom: left bottom, right bottom, right top.
    const POINT expected[] = {{0, 10}, {0, 0}, {20, 0}, {20, 10}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(model->polygon[i].x, expected[i].x) << i;
        EXPECT_EQ(model->polygon[i].y, expected[i].y) << i;
    }
    // A failing and a throwing search both answer S_FALSE and false.
    EXPECT_EQ(layer->EllipseSearch(0, 10, 20, 0, &result, &found), S_FALSE);
    // The flag still held true from the rectangle search, so this call must have written the
    // false.
    EXPECT_EQ(found, VARIANT_FALSE);
    EXPECT_EQ(layer->NearestSearch(0, 0, 1, &result, &found), S_FALSE);
    EXPECT_EQ(found, VARIANT_FALSE);
}

TEST_F(LayerAutomationTest, TotalRectOfAFailingModelIsTheEmptyRectangle) {
    auto model = MakeComObject<GeoModel>();
    auto layer = Layer(model.Get());
    LONG side = 0;
    EXPECT_EQ(layer->get_TotalRectTop(&side), S_OK);
    // The model's rectangle is 1, 2, 3, 4 in the order left, top, right, bottom.
    EXPECT_EQ(side, 2);
    model->rectFails = true;
    EXPECT_EQ(layer->get_TotalRectTop(&side), S_OK);
    // The failure is not passed on to the script. The lowest possible top and the greatest
    // possible left describe a rectangle that holds nothing and that adds nothing when joined with
    // another by minimum and maximum.
    EXPECT_EQ(side, INT_MIN);
    EXPECT_EQ(layer->get_TotalRectLeft(&side), S_OK);
    EXPECT_EQ(side, INT_MAX);
    EXPECT_EQ(layer->get_MaximalCategory(&side), S_OK);
    EXPECT_EQ(side, 9);
}

namespace {

// A late-bound call as a host script makes it: the member's id by name, then Invoke with the
// arguments in the order of the call (IDispatch takes them last first).
HRESULT LateCall(IDispatch& object, const char16_t* name, WORD flags, std::vector<VARIANT> args,
                 VARIANT* result) {
    DISPID id = 0;
    // GetIDsOfNames is declared with non-const strings, and the cast only serves that signature.
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    const HRESULT found = object.GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
    if (FAILED(found)) {
        return found;
    }
    // Arguments a, b, c become c, b, a. Only the VARIANT structures are copied; strings, arrays
    // and by-reference targets remain the caller's to clear.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{};
    params.cArgs = static_cast<UINT>(reversed.size());
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    // IDispatch requires the new value of a property put to be passed as a named argument with
    // this id. Both variables have to live until Invoke returns, because params only points at
    // them.
    DISPID named = DISPID_PROPERTYPUT;
    if ((flags & DISPATCH_PROPERTYPUT) != 0) {
        params.cNamedArgs = 1;
        params.rgdispidNamedArgs = &named;
    }
    UINT argErr = 0;
    return object.Invoke(id, GUID_NULL, 0, flags, &params, result, nullptr, &argErr);
}

VARIANT Long(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// VARIANT_TRUE is -1 and not 1, so the bool is translated instead of assigned.
VARIANT Bool(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Holds only the address: the target must outlive the call, and what the member answers is written
// straight into it.
VARIANT ByRef(VARIANT* target) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = target;
    return v;
}

} // namespace

// A script reaches every member by name: properties read and set, methods with their out
// arguments written back and the flag as the call's result.
TEST_F(LayerAutomationTest, LateBoundCallsReachTheMembers) {
    auto model = MakeComObject<GeoModel>();
    auto layer = Layer(model.Get());
    IDispatch& dispatch = *layer.Get();
    VARIANT result;
    VariantInit(&result);

    ASSERT_EQ(LateCall(dispatch, u"TotalRectTop", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 2);
    // Written in lower case on purpose, because names are to be found without regard to case.
    ASSERT_EQ(LateCall(dispatch, u"maximalcategory", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.lVal, 9);

    // Set by name and then read through the direct method, which shows that both ways reach the
    // same state of the view.
    ASSERT_EQ(LateCall(dispatch, u"Visible", DISPATCH_PROPERTYPUT, {Bool(false)}, nullptr), S_OK);
    VARIANT_BOOL visible = VARIANT_TRUE;
    ASSERT_EQ(layer->get_Visible(&visible), S_OK);
    EXPECT_EQ(visible, VARIANT_FALSE);
    ASSERT_EQ(LateCall(dispatch, u"Visible", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_FALSE);

    VARIANT found;
    VariantInit(&found);
    // The flag argument of the direct method is left out here: it comes back as the result of the
    // call, so the script passes the four sides and the out value.
    ASSERT_EQ(LateCall(dispatch, u"RectangleSearch", DISPATCH_METHOD,
                       {Long(0), Long(10), Long(20), Long(0), ByRef(&found)}, &result),
              S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    ASSERT_EQ(model->polygon.size(), 4u);
    EXPECT_EQ(model->polygon[1].y, 0);
    // Had the sides arrived last first, as 0, 20, 10, 0, this x would be 10.
    EXPECT_EQ(model->polygon[2].x, 20);
    EXPECT_EQ(LateCall(dispatch, u"EllipseSearch", DISPATCH_METHOD,
                       {Long(0), Long(10), Long(20), Long(0), ByRef(&found)}, &result),
              S_FALSE);
    EXPECT_EQ(result.boolVal, VARIANT_FALSE);

    // A model without commands: the out values stay as they were, the flag false.
    VARIANT x = Long(7);
    VARIANT y = Long(8);
    VARIANT id;
    VariantInit(&id);
    EXPECT_EQ(LateCall(dispatch, u"GetReferencePoint", DISPATCH_METHOD, {id, ByRef(&x), ByRef(&y)},
                       &result),
              S_FALSE);
    EXPECT_EQ(result.boolVal, VARIANT_FALSE);
    EXPECT_EQ(x.lVal, 7);
    EXPECT_EQ(y.lVal, 8);

    EXPECT_EQ(LateCall(dispatch, u"Name", DISPATCH_PROPERTYPUT, {Long(1)}, nullptr),
              DISP_E_MEMBERNOTFOUND)
        << "a read-only property";
    // One argument where the search needs five. The missing ones are reported as an error instead
    // of being filled with defaults.
    EXPECT_EQ(LateCall(dispatch, u"RectangleSearch", DISPATCH_METHOD, {Long(0)}, &result),
              DISP_E_PARAMNOTFOUND);
    DISPPARAMS none{};
    // Calls Invoke directly, because LateCall starts from a name and would stop at GetIDsOfNames
    // without trying an unknown id.
    EXPECT_EQ(dispatch.Invoke(99, GUID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    VariantClear(&found);
    VariantClear(&result);
}

// A layer model with commands that records the handle it was asked about.
class CommandoModel : public CLayerModel<CommandoModel, ILayerCommando> {
public:
    CommandoModel() : CLayerModel(&layertest::CLSID_TestModel) {}
    HRESULT get_TotalRect(RECT*) override { return E_NOTIMPL; }
    HRESULT get_Categories(LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT PolygonSearch(POINT*, LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT EllipseSearch(RECT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT NearestSearch(POINT, LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT IntersectionSearch(POINT*, LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT TextSearch(LONG, BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetDescription(LONG high, LONG low, LONG, BSTR* description) override {
        // Recorded before the answer is made, so an empty list proves that the layer did not ask
        // the model at all.
        asked.emplace_back(high, low);
        *description = SysAllocString(u"object");
        return S_OK;
    }
    // Answers the two halves of the handle as coordinates, so x and y show whether high and low
    // arrived in the right order.
    HRESULT GetReferencePoint(LONG high, LONG low, POINT* point) override {
        asked.emplace_back(high, low);
        *point = POINT{high, low};
        return S_OK;
    }
    HRESULT GetMinimalBoundingRect(VARIANT, RECT*) override { return E_NOTIMPL; }

    std::vector<std::pair<LONG, LONG>> asked;
};

using layertest::LongArray;
using layertest::VariantElements;

// The commands take the identifier as the layer's collections do: an array of two VARIANT
// halves, or a plain number (0, n). A shorter array, an empty half or a typed array reaches no
// model call: S_FALSE, the flag false and the out values as they were.
TEST_F(LayerAutomationTest, CommandsReadTheIdentifierAsAPair) {
    auto model = MakeComObject<CommandoModel>();
    auto layer = Layer(model.Get());
    VARIANT empty;
    VariantInit(&empty);
    VARIANT pair;
    layers::MakeObjectIdentifier(5, 50, &pair);
    struct Case {
        const char* name;
        VARIANT id;
        bool read;
        std::pair<LONG, LONG> handle;
    };
    Case cases[] = {
        {"pair", pair, true, {5, 50}},
        {"number", Long(99), true, {0, 99}},
        {"one element", VariantElements({Long(98)}), false, {}},
        {"empty low half", VariantElements({Long(6), empty}), false, {}},
        {"typed array", LongArray({5, 17}), false, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the handles compared at the end belong to this case alone.
        model->asked.clear();
        VARIANT_BOOL found = VARIANT_FALSE;
        LONG x = -1;
        LONG y = -1;
        EXPECT_EQ(layer->GetReferencePoint(c.id, &x, &y, &found), c.read ? S_OK : S_FALSE);
        EXPECT_EQ(found, c.read ? VARIANT_TRUE : VARIANT_FALSE);
        using Handle = std::pair<LONG, LONG>;
        // The values x and y start with. An identifier that cannot be read must leave them as they
        // are.
        const Handle untouched{-1, -1};
        EXPECT_EQ(Handle(x, y), c.read ? c.handle : untouched);
        BSTR description = nullptr;
        EXPECT_EQ(layer->GetDescription(c.id, 0, &description, &found), c.read ? S_OK : S_FALSE);
        EXPECT_EQ(found, c.read ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(description != nullptr, c.read);
        SysFreeString(description);
        // A readable identifier is recorded twice, once by GetReferencePoint and once by
        // GetDescription.
        const std::vector<Handle> asked =
            c.read ? std::vector<Handle>{c.handle, c.handle} : std::vector<Handle>{};
        EXPECT_EQ(model->asked, asked);
        // Frees the array a case holds. The first case is a plain structure copy of pair and
        // shares its array, so pair must not be cleared as well.
        VariantClear(&c.id);
    }
}

// Type names the model class its presenter gives, as text in braces.
TEST_F(LayerAutomationTest, TypeIsThePresentersModelClassInBraces) {
    auto model = MakeComObject<TestModel>();
    auto presenter = MakeComObject<layertest::TestPresenter>();
    ASSERT_EQ(model->put_LayerPresenter(presenter.Get()), S_OK);
    auto layer = Layer(model.Get());
    BSTR text = nullptr;
    ASSERT_EQ(layer->get_Type(&text), S_OK);
    EXPECT_EQ(std::u16string(text), u"{0B7D3E51-6C2A-4F0E-9A77-2B7C1D0E5A11}");
    SysFreeString(text);
    model->put_LayerPresenter(nullptr);
}

// The base view has no paint filter: it answers success without a set, and its layer's paint
// filter objects are an empty collection that takes nothing.
TEST_F(LayerAutomationTest, TheBaseViewsPaintFilterIsEmpty) {
    // The variable's own address serves as a value that is surely not null and is not
    // dereferenced. The call succeeds and still has to overwrite it with null, so callers must
    // check the pointer as well as the result.
    IHandleSet* filter = reinterpret_cast<IHandleSet*>(&filter); // a caller's stale pointer
    EXPECT_EQ(m_view->get_PaintFilter(&filter), S_OK);
    EXPECT_EQ(filter, nullptr);

    auto model = MakeComObject<TestModel>();
    auto layer = Layer(model.Get());
    ComPtr<IGeoObjects> objects;
    ASSERT_EQ(layer->get_PaintFilterObjects(objects.ReleaseAndGetAddressOf()), S_OK);
    // Starts at 5 so that the 0 must come from the collection.
    LONG count = 5;
    EXPECT_EQ(objects->get_count(&count), S_OK);
    EXPECT_EQ(count, 0);
    VARIANT item;
    // Position 0 does not exist in an empty collection. The answer is S_FALSE and not an error,
    // and item is not read afterwards.
    EXPECT_EQ(objects->get_Item(Long(0), &item), S_FALSE);
    EXPECT_EQ(objects->Add(Long(1)), S_FALSE);
    EXPECT_EQ(objects->Remove(Long(0)), S_FALSE);
}

TEST_F(LayerAutomationTest, StateProperties) {
    auto model = MakeComObject<TestModel>();
    auto layer = Layer(model.Get());
    // A new view is visible already, so this is no change, and the S_FALSE of the view's put_State
    // comes through the layer.
    EXPECT_EQ(layer->put_Visible(VARIANT_TRUE), S_FALSE);
    VARIANT_BOOL value = VARIANT_FALSE;
    EXPECT_EQ(layer->get_Visible(&value), S_OK);
    EXPECT_EQ(value, VARIANT_TRUE);
    EXPECT_EQ(layer->put_Visible(VARIANT_FALSE), S_OK);
    EXPECT_EQ(layer->get_Visible(&value), S_OK);
    EXPECT_EQ(value, VARIANT_FALSE);
    ComPtr<IGeoObjects> selected;
    EXPECT_EQ(layer->get_SelectedObjects(selected.ReleaseAndGetAddressOf()), S_OK);
    LONG count = 3;
    EXPECT_EQ(selected->get_count(&count), S_FALSE); // the view has no selection set
}

TEST_F(LayerAutomationTest, SearchableModelGivesTheViewASharedSelection) {
    // Declared first so that it is destroyed last, after the local models, views and sets that
    // work with it.
    testing_fakes::SelectionServerInProcess server;
    auto model = MakeComObject<GeoModel>();
    m_view->capabilities = lsSUPPORTSELECTION;
    EXPECT_EQ(State(lsSELECTABLE), 0); // no selection set yet
    // Attaching a model that can search is what gives the view its selection set. Together with
    // the capability this lets selectable, which is on by default, read 1 where it read 0 just
    // before.
    auto layer = Layer(model.Get());
    EXPECT_EQ(State(lsSUPPORTSELECTION), 1);
    EXPECT_EQ(State(lsSELECTABLE), 1);

    // A second view of the same layer shares the set: its change repaints this view's map.
    auto other = MakeComObject<TestView>();
    // This view is bound to no map, so a repaint counted below can only come from the fixture's
    // view.
    ASSERT_EQ(other->put_LayerModel(model.Get()), S_OK);
    ComPtr<INotificationSet2> otherSet;
    ASSERT_EQ(other->get_Selection(otherSet.ReleaseAndGetAddressOf()), S_OK);
    const int before = m_map->refreshes;
    ASSERT_EQ(otherSet->AddItemEx(0, 5, 1, 1), S_OK);
    // The item was added through the other view's pointer. One more repaint here and the count of
    // 1 from the layer below both show that the two views hold the same set.
    EXPECT_EQ(m_map->refreshes, before + 1);
    ComPtr<IGeoObjects> selected;
    ASSERT_EQ(layer->get_SelectedObjects(selected.ReleaseAndGetAddressOf()), S_OK);
    LONG count = 0;
    EXPECT_EQ(selected->get_count(&count), S_OK);
    EXPECT_EQ(count, 1);

    // The test's own references to the selection go first, then both views let go of the model,
    // all while the server still exists. After that the view has no set to answer and
    // get_Selection fails.
    selected = nullptr;
    layer = nullptr;
    otherSet = nullptr;
    other->put_LayerModel(nullptr);
    m_view->put_LayerModel(nullptr);
    ComPtr<INotificationSet2> none;
    EXPECT_EQ(m_view->get_Selection(none.ReleaseAndGetAddressOf()), E_FAIL);
}

} // namespace
