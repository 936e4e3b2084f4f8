// The map view's quick info with its paint thread: registration only while the layers or the
// overlays paint, the hover on the test clock, the priorities of hover and host texts, the
// copyright band and the static entries of a repaint.

#include "interfaces/map/ScaleInteractorInterfaces.h"
#include "testing/doubles/PaintDoubles.h"

namespace {

using namespace mapviewtest;

// The priority a layer is added with decides which registrations its paint may make: at kBase
// InsertQuickInfo is accepted, at kOverlay InsertDynamicQuickInfo is accepted and InsertQuickInfo
// is refused.
constexpr ULONG kBase = 0x20004000;
constexpr ULONG kOverlay = 0x90000000;

// A null string becomes an empty one, so that checks can compare without a null test. The length
// comes from the string object, not from a search for the terminator.
std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), static_cast<size_t>(text.Length()))
                                 : std::u16string();
}

// An interactor with the scale interactor's copyright rectangle.
class CopyrightInteractor
    : public ComObject<CopyrightInteractor, IMapInteractor, IScaleInteractor3> {
public:
    // The rectangle is fixed at construction and handed out by get_CopyrightRect. The hover test
    // picks its pointer positions around its edges.
    explicit CopyrightInteractor(RECT rect) : m_rect(rect) {}
    HRESULT get_Priority(ULONG* pVal) override {
        *pVal = 0x7000001;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_MapView(IMapView**))
    HRESULT put_MapView(IMapView*) override { return S_OK; }
    HRESULT Paint(LONG, LONG, LONG, EPaintMode) override { return S_OK; }
    HRESULT WindowProc(LONG, LONG, LONG, LONG) override { return S_OK; }
    CARTAVION_FAKE_NOT_USED(get_ScaleVisible(char*))
    CARTAVION_FAKE_NOT_USED(put_ScaleVisible(char))
    CARTAVION_FAKE_NOT_USED(get_ScalePosition(EPosition*))
    CARTAVION_FAKE_NOT_USED(put_ScalePosition(EPosition))
    CARTAVION_FAKE_NOT_USED(get_ScaleBackgroundColor(ULONG*))
    CARTAVION_FAKE_NOT_USED(put_ScaleBackgroundColor(ULONG))
    CARTAVION_FAKE_NOT_USED(get_ScaleDistance(LONG*))
    CARTAVION_FAKE_NOT_USED(put_ScaleDistance(LONG))
    CARTAVION_FAKE_NOT_USED(get_CompassPosition(EPosition*))
    CARTAVION_FAKE_NOT_USED(put_CompassPosition(EPosition))
    CARTAVION_FAKE_NOT_USED(get_CompassSize(LONG*))
    CARTAVION_FAKE_NOT_USED(put_CompassSize(LONG))
    CARTAVION_FAKE_NOT_USED(get_CompassVisible(ECompassVisible*))
    CARTAVION_FAKE_NOT_USED(put_CompassVisible(ECompassVisible))
    CARTAVION_FAKE_NOT_USED(get_CompassDistance(LONG*))
    CARTAVION_FAKE_NOT_USED(put_CompassDistance(LONG))
    CARTAVION_FAKE_NOT_USED(put_UseMiles(BOOL))
    CARTAVION_FAKE_NOT_USED(get_UseMiles(BOOL*))
    CARTAVION_FAKE_NOT_USED(put_CopyRightStripeColor(ULONG))
    CARTAVION_FAKE_NOT_USED(get_CopyRightStripeColor(ULONG*))
    CARTAVION_FAKE_NOT_USED(put_SoftwareSupplier(BSTR, BSTR))
    CARTAVION_FAKE_NOT_USED(get_SoftwareSupplier(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_DataSupplier(BSTR, BSTR))
    CARTAVION_FAKE_NOT_USED(get_DataSupplier(BSTR*))
    HRESULT get_CopyrightRect(RECT* pVal) override {
        *pVal = m_rect;
        return S_OK;
    }

private:
    RECT m_rect;
};

// Runs the view with its paint thread, so layer callbacks do not run on the test's thread. Tests
// therefore wait for the paint before they read what a callback wrote, and drive the hover by
// moving the test clock instead of sleeping.
class MapViewQuickInfoThreadsTest : public PaintFixture {
protected:
    // The view's events go to a log of their own: the paint thread raises them while the
    // layers write the fixture's log under its lock.
    void SetUp() override { m_presenter = MakeComObject<ListenerPresenter>(m_events.Get()); }
    // A layer that registers texts at points while it paints, and the model bound and painted.
    void PaintWithTexts(std::vector<std::pair<POINT, std::u16string>> texts) {
        // The callback is set before the model is bound, because binding starts the first paint.
        // It captures the texts by value, since later paints call it after this method has
        // returned.
        auto layer = AddLayer("texts", {kBase});
        // Binding paints once or twice (the window's first paint request may still be pending);
        // the answers are those of the first paint, and a later paint registers the same texts
        // again without touching the answers being read.
        layer->onPaintStarted = [this, texts, first = std::make_shared<std::atomic<bool>>(true)] {
            const bool record = first->exchange(false);
            for (const auto& [point, text] : texts) {
                const HRESULT hr = m_view->InsertQuickInfo(point, ExtBSTR(text.c_str()).Get());
                if (record) {
                    m_answers.push_back(hr);
                }
            }
        };
        BindPath("");
        // Once the paint is over, m_answers is complete and can be read without a lock.
        WaitForPaint();
    }
    // Moves the pointer there and lets the hover's pause run out.
    void Hover(POINT client) {
        // The order matters: the move arms the timer, the wait lets a running paint finish, the
        // clock is advanced by exactly the elapse time, and only pumping the messages lets the
        // expired timer take effect.
        m_host.Move(client);
        WaitForPaint();
        m_host.Clock().Advance(static_cast<uint64_t>(m_view->QuickInfoElapseTime()));
        m_host.PumpUntilIdle();
    }
    IQuickInfo4* QuickInfo() { return m_view.Get(); }

    std::vector<HRESULT> m_answers;
    // Declared before the listener, which keeps a pointer to it: members are built in this order
    // and destroyed in reverse, so the log outlives the fixture's own reference to the listener.
    CallLog m_eventLog;
    ComPtr<mapfakes::RecordingListener> m_events =
        MakeComObject<mapfakes::RecordingListener>(&m_eventLog);
};

TEST_F(MapViewQuickInfoThreadsTest, TextsAreTakenOnlyWhileTheLayersPaint) {
    // No layer is painting yet, so the text is refused.
    EXPECT_EQ(QuickInfo()->InsertQuickInfo(POINT{1, 1}, ExtBSTR(u"early").Get()), E_ABORT);
    // One text more than the lists hold: with a limit of 3000 this makes 3001, of which the last
    // has to be refused. All share one point and one text, so duplicates count as separate
    // entries.
    std::vector<std::pair<POINT, std::u16string>> many(maps::QuickInfoLists::kMaxEntries + 1,
                                                       {POINT{5, 5}, u"t"});
    PaintWithTexts(many);
    ASSERT_EQ(m_answers.size(), many.size());
    EXPECT_EQ(std::count(m_answers.begin(), m_answers.end(), S_OK), 3000);
    EXPECT_EQ(m_answers.back(), E_ABORT);
    // The paint has ended and registration is closed again, for plain and dynamic texts alike.
    EXPECT_EQ(QuickInfo()->InsertQuickInfo(POINT{1, 1}, ExtBSTR(u"late").Get()), E_ABORT);
    EXPECT_EQ(QuickInfo()->InsertDynamicQuickInfo(POINT{1, 1}, ExtBSTR(u"late").Get()), E_ABORT);
}

TEST_F(MapViewQuickInfoThreadsTest, OverlaysRegisterTheirTextsWhileTheyPaint) {
    std::vector<HRESULT> answers;
    std::atomic<bool> first{true};
    auto overlay = AddLayer("overlay", {kOverlay});
    // Both kinds are tried in the same paint, so the different answers come from the kind of text
    // alone. Only the first paint's answers are kept, as a later paint would write to the vector
    // while the test reads it.
    overlay->onPaintStarted = [&] {
        const HRESULT dynamic = m_view->InsertDynamicQuickInfo(POINT{50, 50}, ExtBSTR(u"ov").Get());
        const HRESULT base = m_view->InsertQuickInfo(POINT{50, 50}, ExtBSTR(u"base").Get());
        if (first.exchange(false)) {
            answers = {dynamic, base};
        }
    };
    BindPath("");
    WaitForPaint();
    EXPECT_EQ(answers, (std::vector<HRESULT>{S_OK, E_ABORT}));
    // The refused text left no trace: at the same point just the dynamic one is found.
    EXPECT_EQ(Text(m_view->QuickInfoTexts().TextsNear(POINT{50, 50})), u"ov");
}

TEST_F(MapViewQuickInfoThreadsTest, TheHoverShowsWhenItsTimerRunsOut) {
    // From the pointer at (100, 100) the first text is 8 across and 5 up, about 9.4 pixels away,
    // and the second is 8 pixels away.
    PaintWithTexts({{POINT{108, 95}, u"first"}, {POINT{108, 100}, u"second"}});
    m_host.Move(POINT{100, 100});
    WaitForPaint();
    EXPECT_TRUE(m_view->HoverTimerArmed());
    // The elapse time is 300, so one step short of it nothing may show. The single step that
    // follows completes it.
    m_host.Clock().Advance(299);
    m_host.PumpUntilIdle();
    EXPECT_FALSE(m_view->QuickInfoVisible());
    m_host.Clock().Advance(1);
    m_host.PumpUntilIdle();
    ASSERT_TRUE(m_view->QuickInfoVisible());
    // Both texts lie within 10 pixels; the one registered later comes first.
    EXPECT_EQ(Text(m_view->QuickInfoText()), u"second\nfirst");
    // The timer runs once for each hover and is not armed again after it has shown the text.
    EXPECT_FALSE(m_view->HoverTimerArmed());
}

TEST_F(MapViewQuickInfoThreadsTest, NothingNearThePointerShowsNothing) {
    // The text is about 141 pixels from the pointer, far outside the 10 pixels searched.
    PaintWithTexts({{POINT{200, 200}, u"far"}});
    Hover(POINT{100, 100});
    EXPECT_FALSE(m_view->QuickInfoVisible());
    // The timer did run out. It is not armed again just because nothing was found.
    EXPECT_FALSE(m_view->HoverTimerArmed());
}

TEST_F(MapViewQuickInfoThreadsTest, AHostTextOutranksTheHover) {
    PaintWithTexts({{POINT{100, 100}, u"hover"}});
    ASSERT_EQ(QuickInfo()->Draw(POINT{300, 300}, ExtBSTR(u"host").Get(), qiaMID), S_OK);
    EXPECT_EQ(Text(m_view->QuickInfoText()), u"host");
    // Neither the pointer's move nor the hover hides or replaces it.
    Hover(POINT{100, 100});
    EXPECT_EQ(Text(m_view->QuickInfoText()), u"host");
    EXPECT_EQ(QuickInfo()->Undraw(), S_OK);
    EXPECT_FALSE(m_view->QuickInfoVisible());
    // Undraw hides a hover text as well.
    Hover(POINT{101, 101});
    // The pointer already stood at (100, 100), so the hover goes one pixel on to be a real move,
    // still well within reach of the text.
    ASSERT_EQ(Text(m_view->QuickInfoText()), u"hover");
    EXPECT_EQ(QuickInfo()->Undraw(), S_OK);
    EXPECT_FALSE(m_view->QuickInfoVisible());
}

TEST_F(MapViewQuickInfoThreadsTest, WithQuickInfoOffNothingShows) {
    PaintWithTexts({{POINT{100, 100}, u"hover"}});
    ASSERT_EQ(m_view->put_State(msSHOWQUICKINFO, FALSE), S_OK);
    // Switching the flag off also empties the list of registered texts, so the hover has nothing
    // left to find.
    EXPECT_EQ(m_view->QuickInfoTexts().PaintEntryCount(), 0U);
    Hover(POINT{100, 100});
    EXPECT_FALSE(m_view->QuickInfoVisible());
    // Draw still reports success while quick info is off. A caller can't tell from the result
    // whether the text is visible.
    EXPECT_EQ(QuickInfo()->Draw(POINT{10, 10}, ExtBSTR(u"host").Get(), qiaUPPERLEFT), S_OK);
    EXPECT_FALSE(m_view->QuickInfoVisible());
}

TEST_F(MapViewQuickInfoThreadsTest, NoHoverOverTheCopyrightTextLyingOnTheMap) {
    auto scale = MakeComObject<CopyrightInteractor>(RECT{0, 560, 300, 600});
    ASSERT_EQ(m_view->InsertMapInteractor(scale.Get()), S_OK);
    // No texts are registered at all. The timer is armed by the pointer's position alone, and
    // texts are looked up only when it runs out.
    PaintWithTexts({});
    ASSERT_EQ(m_view->put_StripeTransparent(FALSE), S_OK);
    WaitForPaint();
    struct Case {
        POINT pointer;
        bool armed;
    };
    // The right and bottom edges belong to the rectangle, unlike with PtInRect: (300, 560) and (0,
    // 600) are inside and arm nothing, while one pixel further right or up the timer is armed.
    for (const Case& c : {Case{{300, 560}, false}, Case{{0, 600}, false}, Case{{301, 560}, true},
                          Case{{100, 559}, true}}) {
        SCOPED_TRACE(testing::Message() << c.pointer.x << "," << c.pointer.y);
        // Each case starts from a neutral point, and 1000 is well over the elapse time of 300, so
        // a timer armed by the case before has run out and can't be taken for this one's.
        m_host.Move(POINT{400, 300});
        m_host.Clock().Advance(1000);
        m_host.PumpUntilIdle();
        m_host.Move(c.pointer);
        EXPECT_EQ(m_view->HoverTimerArmed(), c.armed);
    }
    // With the copyright in its own band the rectangle does not matter.
    ASSERT_EQ(m_view->put_StripeTransparent(TRUE), S_OK);
    WaitForPaint();
    m_host.Move(POINT{200, 580});
    EXPECT_TRUE(m_view->HoverTimerArmed());
    m_view->RemoveMapInteractor(scale.Get());
}

TEST_F(MapViewQuickInfoThreadsTest, StaticTextsAppearFromTheNextRepaintInsideThePicture) {
    PaintWithTexts({});
    ComPtr<ITransform> transform;
    ASSERT_EQ(m_view->get_Transform(transform.ReleaseAndGetAddressOf()), S_OK);
    POINT inside{150, 120};
    POINT outside{-300, 120};
    // Static texts are kept at Mercator positions, so both pixel points are converted in place.
    // The pixel x of -300 puts one of them left of the picture.
    ASSERT_EQ(transform->Trans(cfPIXEL, cfMERCATOR, &inside, 1), S_OK);
    ASSERT_EQ(transform->Trans(cfPIXEL, cfMERCATOR, &outside, 1), S_OK);
    // An index of -1 appends, so this text gets index 0 and the next one index 1.
    ASSERT_EQ(QuickInfo()->InsertStaticQuickInfo(-1, outside, ExtBSTR(u"outside").Get()), S_OK);
    ASSERT_EQ(QuickInfo()->InsertStaticQuickInfo(-1, inside, ExtBSTR(u"inside").Get()), S_OK);
    Hover(POINT{150, 120});
    // Inserting only stores the text. The hover searches the entries of the last paint, which do
    // not include it yet.
    EXPECT_FALSE(m_view->QuickInfoVisible());
    m_view->Refresh(FALSE);
    Repaint();
    WaitForPaint();
    Hover(POINT{151, 121});
    EXPECT_EQ(Text(m_view->QuickInfoText()), u"inside");
    // Just the text inside the picture became an entry of the paint. The other one remains stored,
    // as the read of index 0 below shows.
    EXPECT_EQ(m_view->QuickInfoTexts().PaintEntryCount(), 1U);
    POINT kept{};
    BSTR text = nullptr;
    ASSERT_EQ(QuickInfo()->GetStaticQuickInfo(0, &kept, &text), S_OK);
    EXPECT_EQ(kept.x, outside.x);
    EXPECT_EQ(std::u16string(text), u"outside");
    // The returned string belongs to the caller, who has to free it.
    SysFreeString(text);
}

TEST_F(MapViewQuickInfoThreadsTest, TurningQuickInfoOffWhileALayerRegistersIsSafe) {
    // A manual-reset event stays signalled once set, so the wait below can't miss it even if the
    // paint starts early.
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> armed{false};
    auto layer = AddLayer("texts", {kBase});
    layer->onPaintStarted = [&] {
        // The paints caused by binding pass without registering anything. Only the repaint
        // requested after the flag is set runs the loop.
        if (!armed) {
            return;
        }
        SetEvent(started);
        for (int i = 0; i < 2000; ++i) {
            // The answers are ignored, because each call may fall before or after the switch. The
            // 2000 texts stay below the limit of 3000, so the lists do not fill up.
            m_view->InsertQuickInfo(POINT{i % 400, i % 300}, ExtBSTR(u"t").Get());
        }
    };
    BindPath("");
    WaitForPaint();
    armed = true;
    m_view->Refresh(FALSE);
    Repaint();
    // Short waits alternate with pumping, so that the host's messages are still handled while the
    // test waits for the paint thread to reach its loop.
    while (WaitForSingleObject(started, 1) != WAIT_OBJECT_0) {
        m_host.PumpUntilIdle();
    }
    // The host's thread empties the lists while the paint thread adds to them.
    EXPECT_EQ(m_view->put_State(msSHOWQUICKINFO, FALSE), S_OK);
    // The callback uses the event and the flag by reference, so the paint has to be over before
    // the handle is closed and the test returns.
    WaitForPaint();
    EXPECT_EQ(QuickInfo()->InsertQuickInfo(POINT{1, 1}, ExtBSTR(u"t").Get()), E_ABORT);
    CloseHandle(started);
}

TEST_F(MapViewQuickInfoThreadsTest, TheElapseTimeAndColoursAreKept) {
    LONG elapse = 0;
    EXPECT_EQ(QuickInfo()->get_QuickInfoElapseTime(&elapse), S_OK);
    EXPECT_EQ(elapse, 300);
    // A negative time is accepted and stored as 0, not refused.
    EXPECT_EQ(QuickInfo()->put_QuickInfoElapseTime(-5), S_OK);
    QuickInfo()->get_QuickInfoElapseTime(&elapse);
    EXPECT_EQ(elapse, 0);
    ULONG colour = 0;
    EXPECT_EQ(QuickInfo()->get_BkColor(&colour), S_OK);
    EXPECT_EQ(colour, 0xC0FFFFU);
    // The value equals the default read just before, so nothing changes and the answer is S_FALSE.
    EXPECT_EQ(QuickInfo()->put_BkColor(0xC0FFFF), S_FALSE);
    EXPECT_EQ(QuickInfo()->put_TextColor(0x0000FF), S_OK);
    QuickInfo()->get_TextColor(&colour);
    EXPECT_EQ(colour, 0x0000FFU);
    ComPtr<IQuickInfo> first;
    // The view has to answer for the plain IQuickInfo as well as for the IQuickInfo4 the other
    // calls go through.
    EXPECT_EQ(m_view->QueryInterface(IID_IQuickInfo, first.PutVoid()), S_OK);
}

} // namespace
