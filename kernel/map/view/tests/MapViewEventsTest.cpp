// The map view's paint events on the presenter and the paint notification of its interactors.

#include "testing/doubles/MapViewDoubles.h"

namespace {

using namespace mapviewtest;

// A listener that also keeps the aborted flag of the end events.
class AbortRecordingListener : public mapfakes::RecordingListener {
public:
    using RecordingListener::RecordingListener;
    HRESULT OnEndPaintExt(IMapView* view, LONG dc, LONG dcInfo, char fAborted) override {
        // The flag is kept before the base class logs the call, so `aborted` holds the flags in
        // call order.
        aborted.push_back(fAborted != 0);
        return RecordingListener::OnEndPaintExt(view, dc, dcInfo, fAborted);
    }
    std::vector<bool> aborted;
};

class MapViewEventsTest : public MapViewFixture {
protected:
    void SetUp() override {
        m_first = MakeComObject<StubInteractor>(&m_log, "A", 2);
        m_second = MakeComObject<StubInteractor>(&m_log, "B", 1);
        ASSERT_EQ(m_view->InsertMapInteractor(m_first.Get()), S_OK);
        ASSERT_EQ(m_view->InsertMapInteractor(m_second.Get()), S_OK);
        // Whatever the insertions logged is dropped, so each test compares `m_log` from its own
        // first call on.
        m_log.clear();
    }
    void TearDown() override {
        m_view->RemoveMapInteractor(m_first.Get());
        m_view->RemoveMapInteractor(m_second.Get());
    }
    // Binds a model whose presenter reports to the aborted-flag listener.
    void BindRecording() {
        m_presenter = MakeComObject<ListenerPresenter>(m_recording.Get());
        Bind();
        // The paint that follows binding has to end first; its end events would otherwise land in
        // `aborted` and `m_log` after they are cleared.
        WaitForPaint();
        m_recording->aborted.clear();
        // The interactors created while binding are taken out again, which leaves A and B as the
        // ones whose notifications the tests compare.
        for (const auto& interactor : InteractorRegistry::created) {
            m_view->RemoveMapInteractor(interactor.Get());
        }
        m_log.clear();
    }

    // `m_log` belongs to the base class and so exists before this initializer takes its address.
    ComPtr<AbortRecordingListener> m_recording = MakeComObject<AbortRecordingListener>(&m_log);
    ComPtr<StubInteractor> m_first;
    ComPtr<StubInteractor> m_second;
};

TEST_F(MapViewEventsTest, WithoutAModelTheInteractorsAreStillNotified) {
    m_view->SetBeginPaintPending();
    EXPECT_EQ(m_view->FireBeginPaint(0, 0), S_OK);
    EXPECT_EQ(m_view->FireEndPaint(0, 0, false), S_OK);
    EXPECT_EQ(m_log, (CallLog{"A Paint 5", "B Paint 5", "A Paint 33", "B Paint 33"}));
    m_log.clear();
    // The begin of one paint is raised once.
    EXPECT_EQ(m_view->FireBeginPaint(0, 0), S_OK);
    // The first begin used up the pending mark, so this one reaches neither A nor B until
    // SetBeginPaintPending is called again.
    EXPECT_TRUE(m_log.empty());
}

TEST_F(MapViewEventsTest, ASkippedLayerGetsNoNotification) {
    BindRecording();
    auto skipped = MakeComObject<PriorityLayerView>(1, u"Skipped");
    auto painted = MakeComObject<PriorityLayerView>(2, u"Painted");
    m_recording->answers["OnNextLayerPaint"] = S_FALSE;
    // The listener is asked first. Its S_FALSE comes back as 1 and stops the call there, so the
    // first layer leaves one listener line and no interactor line in the log.
    EXPECT_EQ(m_view->FireNextLayerPaint(skipped.Get(), 1, 0, 0), 1);
    m_recording->answers.clear();
    EXPECT_EQ(m_view->FireNextLayerPaint(painted.Get(), 2, 0, 0), 0);
    EXPECT_EQ(m_log, (CallLog{"listener OnNextLayerPaint", "listener OnNextLayerPaint",
                              "A Paint 65", "B Paint 65"}));
}

TEST_F(MapViewEventsTest, AnAbortedPaintEndsWithoutPostPaint) {
    BindRecording();
    EXPECT_EQ(m_view->FireEndPaint(0, 0, true), S_OK);
    EXPECT_EQ(m_log, (CallLog{"listener OnEndPaint", "listener OnEndPaintExt"}));
    EXPECT_EQ(m_recording->aborted, std::vector<bool>{true});
}

TEST_F(MapViewEventsTest, AStripedPrintBeginsOnceAndEndsPerStripe) {
    BindRecording();
    m_view->SetDisplay(false);
    // The mark is set once, before the loop: of the four begins only the first is raised, while
    // the ends need no mark and come four times. With the display off the interactors receive 6
    // and 34 in place of 5 and 33.
    m_view->SetBeginPaintPending();
    for (int stripe = 0; stripe < 4; ++stripe) {
        m_view->FireBeginPaint(0, 0);
        m_view->FireEndPaint(0, 0, false);
    }
    EXPECT_EQ(Count("listener OnBeginPrint"), 1U);
    EXPECT_EQ(Count("listener OnEndPrint"), 4U);
    EXPECT_EQ(Count("A Paint 6"), 1U);
    EXPECT_EQ(Count("A Paint 34"), 4U);
    EXPECT_EQ(Count("listener OnBeginPaint"), 0U);
}

TEST_F(MapViewEventsTest, AnswersThatEndTheChain) {
    BindRecording();
    // A's S_FALSE ends the chain before B; further down the listener's S_FALSE ends it before A.
    m_first->paintAnswer = S_FALSE;
    EXPECT_EQ(m_view->FireContinuePaint(0, 0), S_FALSE);
    EXPECT_EQ(m_log, (CallLog{"listener OnContinuePaint", "A Paint 129"}));
    m_log.clear();
    m_recording->answers["OnContinuePaint"] = S_FALSE;
    EXPECT_EQ(m_view->FireContinuePaint(0, 0), 1);
    EXPECT_EQ(m_log, (CallLog{"listener OnContinuePaint"}));

    m_log.clear();
    // These two events go to the listener alone: neither A nor B appears in the log.
    EXPECT_EQ(m_view->FireNavigationChanged(), S_OK);
    EXPECT_EQ(m_view->FireLogicalRectChanged(RECT{0, 1, 1, 0}), S_OK);
    EXPECT_EQ(m_log, (CallLog{"listener OnNavigationChanged", "listener OnLogicalRectChanged"}));
}

} // namespace
