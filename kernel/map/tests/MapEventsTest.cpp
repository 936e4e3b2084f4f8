// Broadcasting of the map and print events: the answer rules, which listeners a point
// reaches, cookies, Advise refusals and the welcome call.

#include "kernel/map/MapModel.h"
#include "kernel/map/MapPresenter.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using mapfakes::CallLog;
using mapfakes::RecordingListener;

class MapEventsTest : public ::testing::Test {
protected:
    // The checks here are EXPECT and not ASSERT because a fatal assertion of GoogleTest can stand
    // only in a function returning void; after a failed Advise the cookie is returned as the call
    // left it.
    DWORD Connect(int point, IUnknown* sink) {
        DWORD cookie = 0;
        EXPECT_EQ(m_presenter->MapEvents().Point(point).Advise(sink, &cookie), S_OK);
        return cookie;
    }

    // Members are built in this order and destroyed in reverse: the classes are there before the
    // presenter is made, and the log outlives the fixture's own pointers to the listeners that
    // write to it.
    mapfakes::StandardClasses m_classes;
    CallLog m_log;
    ComPtr<maps::CExtMapPresenter> m_presenter = MakeComObject<maps::CExtMapPresenter>();
    ComPtr<RecordingListener> m_first = MakeComObject<RecordingListener>(&m_log, "first");
    ComPtr<RecordingListener> m_second = MakeComObject<RecordingListener>(&m_log, "second");
};

TEST_F(MapEventsTest, AnswersCombineByTheRuleOfEachMethod) {
    // One broadcast to two listeners: firstAnswer and firstThrows set what the first one does,
    // calls is the log expected afterwards. The second gets no answer of its own, so its entry in
    // calls shows whether the broadcast went on past the first.
    struct Case {
        const char* method;
        HRESULT firstAnswer;
        bool firstThrows;
        HRESULT expected;
        CallLog calls;
        std::function<HRESULT(maps::CExtMapPresenter&)> raise;
    };
    // The two OnNextLayerPaint rows show the difference between a failure and a refusal: E_FAIL
    // from the first listener is passed over, the second is called and the result is S_OK, while
    // S_FALSE ends the broadcast at once and is returned. OnContinuePrint does not stop at
    // S_FALSE, but OnContinuePaint does.
    const Case cases[] = {
        {"QueryInsertLayerModel",
         S_FALSE,
         false,
         S_FALSE,
         {"first QueryInsertLayerModel"},
         [](auto& p) { return p.MapEvents().QueryInsertLayerModel(nullptr, nullptr); }},
        {"OnNextLayerPaint",
         E_FAIL,
         false,
         S_OK,
         {"first OnNextLayerPaint", "second OnNextLayerPaint"},
         [](auto& p) { return p.MapEvents().OnNextLayerPaint(nullptr, nullptr, 1, 0, 0); }},
        {"OnNextLayerPaint",
         S_FALSE,
         false,
         S_FALSE,
         {"first OnNextLayerPaint"},
         [](auto& p) { return p.MapEvents().OnNextLayerPaint(nullptr, nullptr, 1, 0, 0); }},
        {"OnContinuePrint",
         S_FALSE,
         false,
         S_OK,
         {"first OnContinuePrint", "second OnContinuePrint"},
         [](auto& p) { return p.PrintEvents().OnContinuePrint(nullptr); }},
        {"OnContinuePaint",
         S_FALSE,
         false,
         S_FALSE,
         {"first OnContinuePaint"},
         [](auto& p) { return p.MapEvents().OnContinuePaint(nullptr); }},
        {"OnNavigationChanged",
         E_FAIL,
         false,
         S_OK,
         {"first OnNavigationChanged", "second OnNavigationChanged"},
         [](auto& p) { return p.MapEvents().OnNavigationChanged(nullptr); }},
        {"QueryInsertMapModel",
         S_OK,
         true,
         S_OK,
         {"first QueryInsertMapModel", "second QueryInsertMapModel"},
         [](auto& p) { return p.MapEvents().QueryInsertMapModel(nullptr); }},
    };
    for (const Case& c : cases) {
        // The answer is part of the trace because OnNextLayerPaint has two rows; it is printed in
        // decimal, S_FALSE as 1 and E_FAIL as -2147467259.
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.firstAnswer));
        auto presenter = MakeComObject<maps::CExtMapPresenter>();
        CallLog log;
        auto first = MakeComObject<RecordingListener>(&log, "first");
        auto second = MakeComObject<RecordingListener>(&log, "second");
        first->answers[c.method] = c.firstAnswer;
        if (c.firstThrows) {
            first->throws.push_back(c.method);
        }
        DWORD cookies[2] = {};
        // OnContinuePrint is raised by the print source, which has a single point of its own; the
        // other methods go through point 4 of the map source.
        const bool print = std::string(c.method) == "OnContinuePrint";
        for (int i = 0; i < 2; ++i) {
            IUnknown* sink = (i == 0 ? first : second)->GetUnknown();
            IConnectionPoint& point =
                print ? static_cast<IConnectionPoint&>(presenter->PrintEvents().Point())
                      : presenter->MapEvents().Point(4);
            ASSERT_EQ(point.Advise(sink, &cookies[i]), S_OK);
        }
        // Advise on a map point already makes a welcome call, which would otherwise stand in front
        // of the expected calls.
        log.clear();
        EXPECT_EQ(c.raise(*presenter), c.expected);
        EXPECT_EQ(log, c.calls);
        // The log was declared after the presenter and is destroyed before it, so the connections
        // are ended here while the log the listeners write to still exists.
        for (DWORD cookie : cookies) {
            (print ? static_cast<IConnectionPoint&>(presenter->PrintEvents().Point())
                   : presenter->MapEvents().Point(4))
                .Unadvise(cookie);
        }
    }
}

TEST_F(MapEventsTest, EachPopupListenerSeesTheCommandAsThePreviousLeftIt) {
    Connect(1, m_first->GetUnknown());
    Connect(1, m_second->GetUnknown());
    // The first listener takes three commands, so 1000 becomes 1003 for the second; that one takes
    // none and the caller gets 1003 back.
    m_first->commandsAdded = 3;
    LONG command = 1000;
    EXPECT_EQ(m_presenter->MapEvents().OnPopupMenuCreated(nullptr, 7, &command), S_OK);
    EXPECT_EQ(m_second->seenCommand, 1003);
    EXPECT_EQ(command, 1003);
}

TEST_F(MapEventsTest, AListenerReceivesOnlyTheStepsOfItsPoint) {
    // The wrapper around the first listener is connected to point 1 and the second listener to
    // point 4, so an event belonging to a later step must reach the second alone.
    auto firstStepOnly = MakeComObject<mapfakes::FirstStepListener>(m_first.Get());
    Connect(1, firstStepOnly->GetUnknown());
    Connect(4, m_second->GetUnknown());
    m_log.clear();
    auto& events = m_presenter->MapEvents();
    events.OnNextLayerPaint(nullptr, nullptr, 0, 0, 0);
    events.OnContinuePaint(nullptr);
    events.OnBeginPaintExt(nullptr, 0, 0);
    events.OnEndPaintExt(nullptr, 0, 0, 0);
    events.OnLanguageChanged(0x407);
    events.OnBeginPaint(nullptr);
    // Of the six events OnBeginPaint alone belongs to the step of point 1, so it is the one logged
    // twice, with point 1 served before point 4.
    EXPECT_EQ(m_log,
              CallLog({"second OnNextLayerPaint", "second OnContinuePaint",
                       "second OnBeginPaintExt", "second OnEndPaintExt", "second OnLanguageChanged",
                       "first OnBeginPaint", "second OnBeginPaint"}));
    m_log.clear();
    BSTR server = nullptr;
    // Neither of these two reaches a listener: one is answered with S_OK and the other with
    // E_NOTIMPL, and the log stays empty.
    EXPECT_EQ(events.OnRemoteError(&server), S_OK);
    EXPECT_EQ(events.OnInsertMapModels(nullptr), E_NOTIMPL);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(MapEventsTest, AdviseRefusesASinkWithoutTheInterfaceAndWelcomesTheOthers) {
    auto notASink = MakeComObject<mapfakes::StubMapView>();
    // The cookie starts at 77 so that the 0 checked below must have been written by the refused
    // call.
    DWORD cookie = 77;
    EXPECT_EQ(m_presenter->MapEvents().Point(2).Advise(notASink->GetUnknown(), &cookie),
              CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(m_presenter->MapEvents().Point(2).Advise(nullptr, &cookie), E_POINTER);
    EXPECT_TRUE(m_log.empty());

    Connect(2, m_first->GetUnknown());
    // The welcome call goes to the new listener during Advise itself, although raising
    // OnInsertMapModels from outside is answered with E_NOTIMPL.
    EXPECT_EQ(m_log, CallLog({"first OnInsertMapModels"}));
    m_log.clear();
    ASSERT_EQ(m_presenter->PrintEvents().Point().Advise(m_first->GetUnknown(), &cookie), S_OK);
    EXPECT_TRUE(m_log.empty()); // the print point makes no welcome call
}

TEST_F(MapEventsTest, CookiesAreSharedPerSourceAndWrapPastZero) {
    auto& events = m_presenter->MapEvents();
    std::vector<DWORD> cookies;
    // The points are taken out of order, yet the cookies come out as 1, 2, 3, 4: the counter
    // belongs to the source and not to the point. The print source counts for itself and starts at
    // 1 again.
    for (int point : {1, 3, 2, 4}) {
        cookies.push_back(Connect(point, m_first->GetUnknown()));
    }
    EXPECT_EQ(cookies, std::vector<DWORD>({1, 2, 3, 4}));
    DWORD printCookie = 0;
    ASSERT_EQ(m_presenter->PrintEvents().Point().Advise(m_first->GetUnknown(), &printCookie), S_OK);
    EXPECT_EQ(printCookie, 1u);

    // The counter holds the last cookie given, so the next one is 0xFFFFFFFF; the step after that
    // would be 0, which stands for no connection, and 1 is given instead.
    events.SetCookieCounterForTesting(0xFFFFFFFEu);
    EXPECT_EQ(Connect(1, m_second->GetUnknown()), 0xFFFFFFFFu);
    EXPECT_EQ(Connect(1, m_second->GetUnknown()), 1u);

    // Cookie 2 went to point 3, the second one connected above; once it is removed, the same call
    // finds nothing.
    EXPECT_EQ(events.Point(3).Unadvise(2), S_OK);
    EXPECT_EQ(events.Point(3).Unadvise(2), CONNECT_E_NOCONNECTION);
}

TEST_F(MapEventsTest, EnumConnectionsListsInAdviseOrderAndTheContainerFindsEveryPoint) {
    // The second listener is connected before the first, so the order checked below is that of the
    // Advise calls.
    const DWORD a = Connect(1, m_second->GetUnknown());
    const DWORD b = Connect(1, m_first->GetUnknown());
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(m_presenter->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()),
              S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(IID_IMapEvents, point.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IEnumConnections> connections;
    ASSERT_EQ(point->EnumConnections(connections.ReleaseAndGetAddressOf()), S_OK);
    CONNECTDATA data[3] = {};
    ULONG fetched = 0;
    // Three are asked for and two exist, so Next answers S_FALSE, which is no failure, and fetched
    // tells how many entries are filled.
    EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(data[0].dwCookie, a);
    EXPECT_EQ(data[1].dwCookie, b);
    EXPECT_TRUE(maps::SameObject(data[0].pUnk, m_second->GetUnknown()));
    // Next hands out each sink with a reference of its own, which the caller has to give back.
    data[0].pUnk->Release();
    data[1].pUnk->Release();

    for (const IID* iid :
         {&IID_IMapEvents2, &IID_IMapEvents3, &IID_IMapEvents4, &IID_IMapPrintEvents}) {
        ComPtr<IConnectionPoint> found;
        ASSERT_EQ(container->FindConnectionPoint(*iid, found.ReleaseAndGetAddressOf()), S_OK);
        IID served{};
        found->GetConnectionInterface(&served);
        EXPECT_EQ(served, *iid);
    }
    ComPtr<IConnectionPoint> none;
    EXPECT_EQ(container->FindConnectionPoint(IID_IMapModel, none.ReleaseAndGetAddressOf()),
              CONNECT_E_NOCONNECTION);
    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(container->EnumConnectionPoints(points.ReleaseAndGetAddressOf()), S_OK);
    IConnectionPoint* listed[6] = {};
    // Room for six shows that there are exactly five points: four of the map events and one of the
    // print events.
    EXPECT_EQ(points->Next(6, listed, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 5u);
    for (ULONG i = 0; i < fetched; ++i) {
        listed[i]->Release();
    }
}

} // namespace
