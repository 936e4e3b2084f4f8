// The map control's events: the connection points, paint events and what a host's answer
// changes, the mouse actions around the interactors, the popup entries, Unadvise from inside
// an event, and handlers that throw, fail or close the control.

#include "testing/MapControlTestSupport.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/doubles/UnrulyEventSink.h"

#include <algorithm>

namespace controltest {
namespace {

using fixtures::ControlEvent;

// Compares whole entries, so the text must be spelled just as the listener logs it: its name, a
// blank and the method, as in "after OnLogicalRectChanged". A misspelt call counts 0, which an
// expectation of 0 would accept.
size_t Count(const mapfakes::CallLog& log, const std::string& call) {
    return static_cast<size_t>(std::count(log.begin(), log.end(), call));
}

// A sink that answers IDispatch only.
class DispatchOnlySink : public ComObject<DispatchOnlySink, IDispatch> {
public:
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Answers success, so when the control refuses this sink the reason is the interface it lacks
    // and not a failing call.
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return S_OK;
    }
};

// An interactor that takes every left button press (its failure answer ends the routing).
class TakingInteractor : public ComObject<TakingInteractor, IMapInteractor> {
public:
    HRESULT get_Priority(ULONG* pVal) override {
        *pVal = 0xFFFFFFF0; // before every interactor of the view
        return S_OK;
    }
    // The out pointer is nulled before the failure is answered, so a caller that looks at it
    // anyway finds no stale address.
    HRESULT get_MapView(IMapView** pVal) override {
        *pVal = nullptr;
        return E_NOTIMPL;
    }
    HRESULT put_MapView(IMapView*) override { return S_OK; }
    HRESULT Paint(LONG, LONG, LONG, EPaintMode) override { return S_OK; }
    HRESULT WindowProc(LONG, LONG uMsg, LONG, LONG) override {
        if (static_cast<UINT>(uMsg) == WM_LBUTTONDOWN) {
            ++presses;
            return E_ABORT;
        }
        // Everything but the left press is answered S_OK, so moves and releases still travel on to
        // the view's other interactors.
        return S_OK;
    }
    // Counts presses that really reached the interactor; without it a test could not tell a press
    // that was handled here from one that was stopped earlier.
    int presses = 0;
};

TEST_F(MapControlTest, SevenPointsFromPropertyNotifyToControlEvents) {
    Create(false);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(m_control->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()), S_OK);
    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(container->EnumConnectionPoints(points.ReleaseAndGetAddressOf()), S_OK);
    std::vector<IID> iids;
    IConnectionPoint* point = nullptr;
    // Next may be given a null count only because a single item is asked for. It answers S_FALSE
    // once nothing is left, which ends the loop.
    while (points->Next(1, &point, nullptr) == S_OK) {
        IID iid{};
        point->GetConnectionInterface(&iid);
        iids.push_back(iid);
        // Next hands out a counted reference and point is a raw pointer, so each round has to
        // release it by hand.
        point->Release();
    }
    // The vectors are compared element by element, so this fixes the order of the enumeration as
    // well as its content. A new connection point, or a moved one, has to be entered here too.
    const std::vector<IID> expected{IID_IPropertyNotifySink, IID_IMapEvents,  IID_IMapEvents2,
                                    IID_IMapEvents3,         IID_IMapEvents4, IID_IMapPrintEvents,
                                    IID_IMapControlEvents};
    EXPECT_EQ(iids, expected);

    auto dispatchOnly = MakeComObject<DispatchOnlySink>();
    // Starts at a value other than 0, so that the check below shows the refused Advise clearing
    // the cookie and not merely leaving it alone.
    DWORD cookie = 7;
    EXPECT_EQ(EventPoint()->Advise(dispatchOnly->GetUnknown(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    // The event interface itself is not handed out.
    ComPtr<IUnknown> events;
    EXPECT_EQ(m_control->QueryInterface(IID_IMapControlEvents, events.PutVoid()), E_NOINTERFACE);
}

TEST_F(MapControlTest, APaintRaisesBeginEachLayerEntryAndEndInOrder) {
    Create();
    // The paint of the activation ends first.
    PaintNow();
    auto sink = Advise();
    PaintNow();
    const std::vector<ControlEvent> events = sink->Events();
    // Three is the least a paint of a map can raise: the begin, one layer entry and the end. It
    // also guards the front() and back() calls that follow.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().id, kDispIdOnBeginPaint);
    EXPECT_EQ(events.back().id, kDispIdOnEndPaint);
    // One event is expected for each entry of the control's paint list, so the number follows the
    // opened map and is not written down here.
    EXPECT_EQ(sink->EventsOf(kDispIdOnNextLayerPaint).size(), Control().PaintList().size());
    for (const ControlEvent& event : events) {
        EXPECT_TRUE(event.controlPassed);
        if (event.id == kDispIdOnBeginPaint || event.id == kDispIdOnEndPaint) {
            EXPECT_EQ(event.values[2], VARIANT_FALSE) << "fPrinting of " << event.id;
        }
        if (event.id == kDispIdOnNextLayerPaint) {
            EXPECT_NE(event.layer, nullptr);
            EXPECT_EQ(event.values[3], VARIANT_FALSE); // fPrinting
            EXPECT_EQ(event.values[4], VARIANT_TRUE);  // fContinue as it came
        }
    }
    EXPECT_EQ(sink->EventsOf(kDispIdOnEndPaint).back().values[3], VARIANT_FALSE); // fAborted
}

TEST_F(MapControlTest, ALayerSkippedByTheFirstSinkReachesTheSecondButNotTheMapEvents) {
    Create();
    // The paint of the activation ends first: its layers, reaching the sinks before the first
    // one is told to skip them, would reach the map events too.
    PaintNow();
    auto first = Advise();
    auto second = Advise();
    // The order of the two Advise calls matters: the sink connected first withdraws the layer, and
    // the second is then expected to see that answer in the event it receives.
    first->stopOn = kDispIdOnNextLayerPaint;
    mapfakes::CallLog log;
    auto listener = MakeComObject<mapfakes::RecordingListener>(&log);
    ComPtr<IConnectionPointContainer> container;
    m_control->QueryInterface(IID_IConnectionPointContainer, container.PutVoid());
    ComPtr<IConnectionPoint> mapEvents2;
    ASSERT_EQ(container->FindConnectionPoint(IID_IMapEvents2, mapEvents2.ReleaseAndGetAddressOf()),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(mapEvents2->Advise(static_cast<IMapEvents4*>(listener.Get()), &cookie), S_OK);
    PaintNow();
    const auto seen = second->EventsOf(kDispIdOnNextLayerPaint);
    // Without this the loop below would pass on an empty list and prove nothing about the second
    // sink.
    ASSERT_FALSE(seen.empty());
    for (const ControlEvent& event : seen) {
        // The last value of a layer event is fContinue. It arrives here as false because the first
        // sink has cleared it, while an undisturbed paint brings it as true.
        EXPECT_EQ(event.values.back(), VARIANT_FALSE);
    }
    EXPECT_EQ(Count(log, "listener OnNextLayerPaint"), 0u);
    // The matching number of end events shows that the listener was connected during the paint, so
    // the 0 for layers means they were withheld from it.
    EXPECT_EQ(Count(log, "listener OnEndPaintExt"), second->EventsOf(kDispIdOnEndPaint).size());
    // The listener writes through a pointer to the local log. It is disconnected first and the
    // paint thread is waited for afterwards, so that no late paint event writes to the log once
    // the test has returned.
    mapEvents2->Unadvise(cookie);
    WaitForPaintThread();
}

TEST_F(MapControlTest, MouseMovesReportTheirButtonAndUnsignedPosition) {
    Create();
    auto sink = Advise();
    PostMessageW(m_window, WM_MOUSEMOVE, 0, MAKELPARAM(20, 30));
    m_host.PumpUntilIdle();
    auto moves = sink->EventsOf(kDispIdOnMouseAction);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves[0].values[0], maMOVE);
    EXPECT_EQ(moves[0].values[1], pbNONE);
    EXPECT_EQ(moves[0].values[5], VARIANT_TRUE); // before the interactors
    EXPECT_EQ(moves[0].values[6], 20);
    EXPECT_EQ(moves[0].values[7], 30);

    sink->Clear();
    // Captured left of the window: the x half comes without its sign.
    PostMessageW(m_window, WM_MOUSEMOVE, 0, MAKELPARAM(-3, 40));
    m_host.PumpUntilIdle();
    moves = sink->EventsOf(kDispIdOnMouseAction);
    ASSERT_FALSE(moves.empty());
    // The x half of the message is 16 bits wide, and read without a sign -3 becomes 65536 - 3 =
    // 65533.
    EXPECT_EQ(moves[0].values[6], 65533);

    sink->Clear();
    // The buttons are set both in the host's key state and in the message's flags, so the two
    // sources agree. With both buttons down the left one is the one reported.
    m_host.KeyDown(VK_LBUTTON);
    m_host.KeyDown(VK_RBUTTON);
    PostMessageW(m_window, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(50, 50));
    m_host.PumpUntilIdle();
    // The keys go up before the assertion below, which returns from the test when it fails and
    // would otherwise leave them pressed.
    m_host.KeyUp(VK_RBUTTON);
    m_host.KeyUp(VK_LBUTTON);
    moves = sink->EventsOf(kDispIdOnMouseAction);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves[0].values[1], pbLEFT);
}

// Host handlers after the first throw, answer a failure, or close the control and drop the
// host's references to it inside a mouse action: the handler after them still gets the event,
// raised with the user's default locale, and the host goes on.
TEST_F(MapControlTest, AHandlerThatThrowsFailsOrClosesTheControlLeavesTheOthersTheirEvent) {
    using Kind = fixtures::UnrulySink::Kind;
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"throws", Kind::Throws}, {"fails", Kind::Fails}, {"closes", Kind::Releases}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Create(false);
        const auto unruly =
            MakeComObject<fixtures::UnrulySink>(IID_IMapControlEvents, c.kind, [this] {
                // Close is called through m_ole, so it has to come before the references are
                // dropped.
                m_ole->Close(OLECLOSE_NOSAVE);
                m_control = nullptr;
                m_ole = nullptr;
            });
        // On the window's thread: the paint events come on the paint thread.
        unruly->onlyOn = kDispIdOnMouseAction;
        DWORD first = 0;
        // Connected ahead of the recording sink, so the event meets the unruly handler first; in
        // the other order the recording sink would have its event before anything went wrong.
        ASSERT_EQ(EventPoint()->Advise(unruly->GetUnknown(), &first), S_OK);
        auto after = Advise();
        PostMessageW(m_window, WM_MOUSEMOVE, 0, MAKELPARAM(20, 30));
        m_host.PumpUntilIdle();
        const auto moves = after->EventsOf(kDispIdOnMouseAction);
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves[0].values[6], 20);
        EXPECT_EQ(moves[0].lcid, LOCALE_USER_DEFAULT);
        // Equal numbers show that a handler which throws or fails stays connected and is called
        // once for each event the other one gets.
        EXPECT_EQ(unruly->Calls(), moves.size());
        if (c.kind == Kind::Releases) {
            EXPECT_FALSE(m_control);
        }
        // Each case needs a control of its own, so the round is torn down by hand. The test
        // framework calls TearDown once more after the body, so it has to bear a second call, also
        // with the control's pointers already null.
        TearDown();
    }
}

// The map events the same way: a listener of the control's map events that throws, fails or
// closes the control inside the section's change, ahead of one that records.
TEST_F(MapControlTest, AMapListenerThatThrowsFailsOrClosesTheControlLeavesTheOthersTheirEvent) {
    for (const auto& c : fixtures::kUnrulyCases) {
        SCOPED_TRACE(c.name);
        Create();
        // Both listeners record into one plain list, so the paint of the opened map must be over
        // before they are connected.
        WaitForPaintThread();
        mapfakes::CallLog log;
        auto unruly = MakeComObject<mapfakes::RecordingListener>(&log, "unruly");
        auto after = MakeComObject<mapfakes::RecordingListener>(&log, "after");
        const std::string event = "OnLogicalRectChanged";
        switch (c.kind) {
        case fixtures::UnrulyKind::Throws:
            unruly->throws = {event};
            break;
        case fixtures::UnrulyKind::Fails:
            unruly->answers[event] = E_FAIL;
            break;
        default:
            // The handler is called for every method the listener receives. The flag is set before
            // Close, so an event raised again during the closing does not enter this branch twice,
            // when m_ole may already be null.
            unruly->onEvent = [this, event, closed = false](const std::string& method) mutable {
                if (method == event && !closed) {
                    closed = true;
                    m_ole->Close(OLECLOSE_NOSAVE);
                    m_control = nullptr;
                    m_ole = nullptr;
                }
            };
            break;
        }
        ComPtr<IConnectionPointContainer> container;
        ASSERT_EQ(m_control->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()),
                  S_OK);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(container->FindConnectionPoint(IID_IMapEvents2, point.ReleaseAndGetAddressOf()),
                  S_OK);
        // The container, and below it the point and navigate, are released early, so that in the
        // closing case the handler gives up the last references this test holds on the control.
        container = nullptr;
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(static_cast<IMapEvents4*>(unruly.Get()), &cookie), S_OK);
        ASSERT_EQ(point->Advise(static_cast<IMapEvents4*>(after.Get()), &cookie), S_OK);
        point = nullptr;
        ComPtr<INavigate> navigate;
        ASSERT_EQ(m_control->QueryInterface(IID_INavigate, navigate.PutVoid()), S_OK);
        RECT section{};
        ASSERT_EQ(navigate->get_LogicalRect(&section), S_OK);
        // Halves the section while its left and top edges stay: left 0 and right 1000 give right
        // 500, and top 800 and bottom 200 give bottom 500. The changed rectangle is what raises
        // the event.
        section.right -= (section.right - section.left) / 2;
        section.bottom += (section.top - section.bottom) / 2;
        // An uncounted pointer, valid at the call because m_control still holds the control. In
        // the closing case that reference goes while put_LogicalRect is running, so the control
        // has to keep itself alive until the call returns. The pointer is not used afterwards.
        INavigate* raw = navigate.Get();
        navigate = nullptr;
        EXPECT_EQ(raw->put_LogicalRect(section, navCHANGE), S_OK);
        m_host.PumpUntilIdle();
        EXPECT_EQ(Count(log, "unruly " + event), 1u);
        EXPECT_EQ(Count(log, "after " + event), 1u);
        // The pointer is null in the closing case alone, which also confirms that the closing
        // handler really ran.
        EXPECT_EQ(m_control == nullptr, c.kind == fixtures::UnrulyKind::Releases);
        TearDown();
    }
}

TEST_F(MapControlTest, AClickRefusedBeforeTheInteractorsGoesNoFurther) {
    Create();
    auto sink = Advise();
    sink->stopOn = kDispIdOnMouseAction;
    RECT before{};
    Control().get_LogicalRect(&before);
    // A left drag from (100, 100) to (300, 300), the gesture that would draw a zoom rectangle if
    // the interactors received it.
    PostMessageW(m_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    PostMessageW(m_window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 300));
    PostMessageW(m_window, WM_LBUTTONUP, 0, MAKELPARAM(300, 300));
    m_host.PumpUntilIdle();
    // Moves the clock on before the section is compared, so a zoom that had started would have had
    // time to show its effect.
    m_host.Clock().Advance(2000);
    m_host.PumpUntilIdle();
    const auto actions = sink->EventsOf(kDispIdOnMouseAction);
    // Three messages give three actions, one each. An action raised after the interactors would
    // make the number larger and carry false in value 5.
    ASSERT_EQ(actions.size(), 3u);
    for (const ControlEvent& action : actions) {
        EXPECT_EQ(action.values[5], VARIANT_TRUE); // never a second action
    }
    EXPECT_EQ(actions[0].values[0], maDOWN);
    EXPECT_EQ(actions[0].values[1], pbLEFT);
    EXPECT_EQ(actions[2].values[0], maUP);
    // No rubber-band zoom started.
    RECT after{};
    Control().get_LogicalRect(&after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);
}

TEST_F(MapControlTest, AMessageAnInteractorHandlesRaisesOnlyTheFirstAction) {
    Create();
    auto sink = Advise();
    auto taking = MakeComObject<TakingInteractor>();
    ComPtr<IMapViewManager> manager;
    ASSERT_EQ(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
    ASSERT_EQ(manager->InsertMapInteractor(taking.Get()), S_OK);
    PostMessageW(m_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 200));
    m_host.PumpUntilIdle();
    const auto actions = sink->EventsOf(kDispIdOnMouseAction);
    // The interactor's failure answer ends the handling of the press, so the action that would
    // follow the interactors is not raised.
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].values[0], maDOWN);
    EXPECT_EQ(actions[0].values[1], pbLEFT);
    EXPECT_EQ(actions[0].values[5], VARIANT_TRUE);
    EXPECT_EQ(taking->presses, 1);
    // Ends the press so that the button is not left down. The actions checked above were copied
    // before, so this release does not count among them.
    PostMessageW(m_window, WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
    m_host.PumpUntilIdle();
    manager->RemoveMapInteractor(taking.Get());
}

TEST_F(MapControlTest, PopupEntriesOfTheHostAdvanceTheCommandForTheMapListeners) {
    Create();
    auto sink = Advise();
    sink->popupEntries = 2;
    // The listener records into a plain list: the paint of the opened map has to be over
    // before it is connected, or the paint thread records into it while this thread reads it.
    WaitForPaintThread();
    mapfakes::CallLog log;
    auto listener = MakeComObject<mapfakes::RecordingListener>(&log);
    ComPtr<IConnectionPointContainer> container;
    m_control->QueryInterface(IID_IConnectionPointContainer, container.PutVoid());
    ComPtr<IConnectionPoint> mapEvents;
    ASSERT_EQ(container->FindConnectionPoint(IID_IMapEvents, mapEvents.ReleaseAndGetAddressOf()),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(mapEvents->Advise(static_cast<IMapEvents4*>(listener.Get()), &cookie), S_OK);
    // The popup interactor raises the event through the presenter's raise interface.
    ComPtr<IMapEvents> raise;
    ASSERT_EQ(m_control->QueryInterface(IID_IMapEvents, raise.PutVoid()), S_OK);
    LONG next = 100;
    EXPECT_EQ(raise->OnPopupMenuCreated(View().Get(), 5, &next), S_OK);
    // The sink adds its two entries before the map listeners are called, so the listener sees 100
    // + 2 = 102.
    EXPECT_EQ(listener->seenCommand, 102);
    const auto created = sink->EventsOf(kDispIdOnPopupMenuCreated);
    ASSERT_EQ(created.size(), 1u);
    // The sink itself is given the command as it stood before its own entries were added, 100,
    // next to the 5 passed in.
    EXPECT_EQ(created[0].values, (std::vector<int64_t>{5, 100}));
    // Command 101 lies below the advanced 102. It is reported to the host's sink and the map
    // listener alike, once each.
    EXPECT_EQ(raise->OnPopupMenuCommand(View().Get(), 5, 101), S_OK);
    ASSERT_EQ(sink->EventsOf(kDispIdOnPopupMenuCommand).size(), 1u);
    EXPECT_EQ(Count(log, "listener OnPopupMenuCommand"), 1u);
    mapEvents->Unadvise(cookie);
    WaitForPaintThread();
}

TEST_F(MapControlTest, UnadviseFromInsideAnEventDoesNotBlock) {
    Create();
    DWORD cookie = 0;
    auto sink = Advise(&cookie);
    ComPtr<IConnectionPoint> point = EventPoint();
    sink->unadviseOn = kDispIdOnLogicalRectChanged;
    sink->unadvisePoint = point.Get();
    sink->unadviseCookie = cookie;
    ComPtr<INavigate> navigate;
    ASSERT_EQ(m_control->QueryInterface(IID_INavigate, navigate.PutVoid()), S_OK);
    // The changed section raises the event in which the sink disconnects itself. If the control
    // held the lock that Unadvise needs while raising it, this call would not return.
    navigate->Zoom(0.5, navCHANGE);
    m_host.PumpUntilIdle();
    EXPECT_EQ(sink->unadviseResult, S_OK);
    // Taken after the pump, so events still pending from the first zoom are already in the number.
    const size_t seen = sink->Events().size();
    navigate->Zoom(2.0, navCHANGE);
    m_host.PumpUntilIdle();
    // The second zoom changes the section again, yet nothing is added, so the sink was really
    // disconnected and not just told so.
    EXPECT_EQ(sink->Events().size(), seen);
}

} // namespace
} // namespace controltest
