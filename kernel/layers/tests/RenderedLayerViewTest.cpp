// The rendered layer view against a fake map view and a fake renderer: what it borrows from the
// map view's rendering side, and what it does with it before painting and on refresh.

#include "kernel/layers/RenderedLayerView.h"
#include "kernel/layers/tests/LayerTestSupport.h"
#include "platform/com/Persist.h"
#include "testing/doubles/FakeMapView.h"

#include <gtest/gtest.h>

namespace {

using testing_fakes::FakeMapView;

const CLSID CLSID_TestRenderedView = MakeGuid("8E1F3A52-4C77-4B90-A3D2-6F0B7C1E9D24");

// A renderer whose configuration is an address that stands for one: the view passes it on and
// never reads it.
class FakeRenderer : public MapRendererFacade {
public:
    // The virtual destructor is defaulted because the fake owns nothing but one int. The tests
    // hold it by value in the fixture, and the view only borrows its address.
    virtual ~FakeRenderer() = default;
    CRenderConfiguration* GetRenderConfiguration() override {
        return reinterpret_cast<CRenderConfiguration*>(&m_configurationStandIn);
    }
    // Casts to the facade before making the number, so that it is the address of the
    // MapRendererFacade part. That is the type the view's MapRenderer() is compared with later.
    intptr_t Address() { return reinterpret_cast<intptr_t>(static_cast<MapRendererFacade*>(this)); }

private:
    int m_configurationStandIn = 0;
};

struct SetupCalls {
    int marks = 0;
    int updates = 0;
};

class CountingSetup : public CRenderSetup {
public:
    // The counters live outside the set-up, so a test can still read them after the set-up has
    // been replaced or dropped.
    explicit CountingSetup(SetupCalls& calls) : m_calls(calls) {}
    void MarkChanged() override { ++m_calls.marks; }
    // Reports a change on every call, so the count shows how often the view asked and not how
    // often something was dirty.
    bool Update() override {
        ++m_calls.updates;
        return true;
    }

private:
    // Refers to a member of TestRenderedView. Members of a derived class are destroyed before its
    // base class, so a destructor added here must not touch the counters.
    SetupCalls& m_calls;
};

class TestRenderedView : public CRenderedLayerView {
public:
    TestRenderedView() : CRenderedLayerView(&CLSID_TestRenderedView) {
        // Runs in the constructor body, when the member setup already exists and can be referred
        // to.
        SetRenderSetup(std::make_unique<CountingSetup>(setup));
    }
    bool SupportsState(ELayerState) override { return false; }
    void ApplyRenderConfiguration() override { ++applies; }
    using CRenderedLayerView::MapRenderer;
    using CRenderedLayerView::RenderConfiguration;
    using CRenderedLayerView::ScaleCorrection;
    using CRenderedLayerView::SetRenderSetup;

    SetupCalls setup;
    int applies = 0;
};

class RenderedLayerViewTest : public ::testing::Test {
protected:
    // Takes the map view away while m_renderer and m_map still exist, so that nothing borrowed is
    // left in the view when the fixture goes.
    void TearDown() override { EXPECT_EQ(m_view->put_MapView(nullptr), S_OK); }

    HRESULT InitPaint() {
        ULONG priorities[4] = {};
        LONG count = -1;
        return m_view->InitPaint(0, 0, RECT{0, 0, 10, 10}, priorities, &count);
    }

    FakeRenderer m_renderer;
    ComPtr<FakeMapView> m_map = MakeComObject<FakeMapView>();
    ComPtr<TestRenderedView> m_view = MakeComObject<TestRenderedView>();
};

// A renderer that answers E_FAIL is borrowed all the same. The last case follows two that
// borrowed, so it also proves that the old renderer, configuration and correction are dropped and
// not kept.
TEST_F(RenderedLayerViewTest, BorrowsRendererConfigurationAndCorrectionFromTheMapView) {
    const struct {
        const char* name;
        bool offersRendering;
        HRESULT rendererResult;
        bool borrows;
    } cases[] = {
        {"initialised renderer", true, S_OK, true},
        {"renderer before its first paint", true, E_FAIL, true},
        {"map view without rendering side", false, S_OK, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_map->offersRendering = c.offersRendering;
        m_map->rendererResult = c.rendererResult;
        m_map->rendererAddress = m_renderer.Address();
        m_map->scaleCorrection = 0.75;
        ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
        EXPECT_EQ(m_view->MapRenderer(), c.borrows ? &m_renderer : nullptr);
        EXPECT_EQ(m_view->RenderConfiguration(),
                  c.borrows ? m_renderer.GetRenderConfiguration() : nullptr);
        EXPECT_DOUBLE_EQ(m_view->ScaleCorrection(), c.borrows ? 0.75 : 0.0);
    }
    // Attaches a rendering map view once more, because after the last case there would be nothing
    // left for the null map view to clear.
    m_map->offersRendering = true;
    ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
    ASSERT_EQ(m_view->put_MapView(nullptr), S_OK);
    EXPECT_EQ(m_view->MapRenderer(), nullptr);
    EXPECT_EQ(m_view->RenderConfiguration(), nullptr);
    EXPECT_DOUBLE_EQ(m_view->ScaleCorrection(), 0.0);
}

TEST_F(RenderedLayerViewTest,
       InitPaintReadsTheCorrectionUpdatesTheSetupAndAppliesTheConfiguration) {
    m_map->offersRendering = true;
    m_map->rendererAddress = m_renderer.Address();
    ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
    // Set after put_MapView, so 2.5 can reach the view only if InitPaint reads the correction
    // anew.
    m_map->scaleCorrection = 2.5;
    EXPECT_EQ(InitPaint(), S_OK);
    EXPECT_DOUBLE_EQ(m_view->ScaleCorrection(), 2.5);
    EXPECT_EQ(m_view->setup.updates, 1);
    EXPECT_EQ(m_view->applies, 1);

    // Without a rendering side: the default correction, and no configuration to apply.
    m_map->offersRendering = false;
    ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
    EXPECT_EQ(InitPaint(), S_OK);
    EXPECT_DOUBLE_EQ(m_view->ScaleCorrection(), layers::kDefaultScaleCorrection);
    // The set-up is updated even without a rendering side, so updates goes from 1 to 2 while
    // applies stays at 1.
    EXPECT_EQ(m_view->setup.updates, 2);
    EXPECT_EQ(m_view->applies, 1);

    // A view without a set-up must still prepare painting and answer S_OK.
    m_view->SetRenderSetup(nullptr);
    EXPECT_EQ(InitPaint(), S_OK);
}

// Refresh has three answers here: E_ABORT without a map view, S_OK when it is passed on and
// S_FALSE while hidden. The set-up is marked in each case, so a change made meanwhile is not lost
// for the next paint.
TEST_F(RenderedLayerViewTest, RefreshMarksTheSetupChangedEvenWhenNothingIsRepainted) {
    EXPECT_EQ(m_view->Refresh(layers::kAllRect), E_ABORT); // no map view yet
    EXPECT_EQ(m_view->setup.marks, 1);
    ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
    EXPECT_EQ(m_view->Refresh(layers::kAllRect), S_OK);
    EXPECT_EQ(m_view->setup.marks, 2);
    EXPECT_EQ(m_map->refreshes, 1);
    // Hiding refreshes twice through the view's own Refresh: both mark the setup.
    EXPECT_EQ(m_view->put_State(lsVISIBLE, 0), S_OK);
    EXPECT_EQ(m_view->setup.marks, 4);
    EXPECT_EQ(m_view->Refresh(layers::kAllRect), S_FALSE);
    EXPECT_EQ(m_view->setup.marks, 5);
}

TEST_F(RenderedLayerViewTest, LoadingTheSettingsReadsTheCorrectionAgain) {
    m_map->offersRendering = true;
    ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK);
    auto model = MakeComObject<layertest::TestModel>();
    ExtBSTR path(u"D:\\maps\\de\\town.lv1");
    ASSERT_EQ(model->put_Path(path.Get()), S_OK);
    ASSERT_EQ(m_view->put_LayerModel(model.Get()), S_OK);
    // Changed after attaching, so the 3.0 expected below must come from InitNew and not from
    // put_MapView.
    m_map->scaleCorrection = 3.0;
    ComPtr<IPersistStorage> persist;
    ASSERT_EQ(m_view->QueryInterface(IID_IPersistStorage, persist.PutVoid()), S_OK);
    EXPECT_EQ(persist->InitNew(nullptr), S_OK);
    EXPECT_DOUBLE_EQ(m_view->ScaleCorrection(), 3.0);
    // The model is detached here because TearDown takes only the map view away.
    EXPECT_EQ(m_view->put_LayerModel(nullptr), S_OK);
}

} // namespace
