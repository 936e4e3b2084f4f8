#include "routing/engine/router/RouterCommands.h"

#include "kernel/geoaccess/DataAccessManager.h"
#include "kernel/geoaccess/DataAccessManagerHolder.h"
#include "platform/com/OwnedVariant.h"
#include "platform/fs/TextCodec.h"
#include "platform/sync/SyncObjects.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/facade/tests/FakeEngine.h"
#include "routing/engine/manager/tests/FakeRouterClient.h"
#include "routing/engine/params/ParamManager.h"
#include "routing/engine/router/RouteCommands.h"
#include "routing/engine/router/Router.h"
#include "testing/MapFixtureBuilder.h"
#include "testing/SampleMap.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace rtg {
namespace {

using ::testing::_;
using ::testing::Invoke;
using testing::MockRouteLister;
using testing::MockRouter;
using testing::MockRouterClient;
using ::testing::NiceMock;

// A command that only tells the test it ran.
class Marker : public CRouterCommand {
public:
    Marker(CRouter& router, int32_t clientId, std::promise<void>& done)
        : CRouterCommand(1, router, clientId), m_done(done) {}
    void DoCommand(WorkerContext&) override { m_done.set_value(); }

private:
    std::promise<void>& m_done;
};

constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};

// A router whose engine has a scripted router and lister, with one registered client, and the
// sample map in a scratch folder.
class RouterCommandsTest : public ::testing::Test {
protected:
    RouterCommandsTest() {
        folder = scratch.Path() + "/map";
        std::filesystem::create_directories(folder);
        sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        mapfixture::BuildMap(sketch, folder + "/", *RoutingDataAccess().Get()->GetFileCache(),
                             kEquator);
        CRouter::SetEngineFactories(
            EngineFactories{[] { return std::make_unique<NiceMock<MockRouter>>(); },
                            [] { return std::make_unique<NiceMock<MockRouteLister>>(); }});
        CRouter::RegisterClient(&client, &clientId, &router);
    }
    ~RouterCommandsTest() override {
        if (router != nullptr) {
            router->UnregisterClient(clientId);
        }
        CRouter::SetEngineFactories(EngineFactories());
    }

    std::u16string Folder() const { return {folder.begin(), folder.end()}; }

    // Waits until the worker has run everything posted so far.
    void Drain() {
        std::promise<void> done;
        router->Post(std::make_unique<Marker>(*router, clientId, done), nullptr);
        done.get_future().wait();
    }

    // The general options list of a request on the sample map.
    OwnedVariant Options(const std::u16string& map) {
        GeneralOptions general;
        general.MapName = ExtBSTR(map.c_str());
        OwnedVariant list;
        general.MakeVariant(list.Get(), generalgroup::Map | generalgroup::General);
        return list;
    }

    // A sketch node's position in map units.
    std::pair<int32_t, int32_t> MapPositionOf(char id, double dy = 0.0) const {
        const auto [x, y] = mapfixture::GridPosition(sketch, *sketch.FindNode(id), kEquator);
        double mx = x;
        double my = y + dy;
        BriskUnitsToMercator(mx, my);
        return {static_cast<int32_t>(std::lround(mx)), static_cast<int32_t>(std::lround(my))};
    }

    void PostCheck(int32_t x, int32_t y, int32_t direction, const std::u16string& map) {
        tStation station;
        station.XCoord = x;
        station.YCoord = y;
        station.NodeID = 0;
        OwnedVariant form;
        station.MakeVariant(form.Get());
        const OwnedVariant options = Options(map);
        router->Post(std::make_unique<CheckConnectionCommand>(*router, clientId, form.Get(),
                                                              options.Get(), direction),
                     nullptr);
    }

    ScratchFolder scratch{"rtcmd"};
    std::string folder;
    mapfixture::Sketch sketch;
    NiceMock<MockRouterClient> client;
    int32_t clientId = 0;
    CRouter* router = nullptr;
};

TEST_F(RouterCommandsTest, TimeFactorOnTheMapAndAFailingEngineStart) {
    int32_t id = 0;
    EXPECT_CALL(client, OnTimeFactorCalculated(1, 50.0));
    EXPECT_EQ(router->CalcTimeFactor(Folder(), clientId, &id, 100, 3600), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(router->CalcTimeFactor(Folder(), clientId, nullptr, 100, 3600), E_POINTER);
    Drain();
}

TEST_F(RouterCommandsTest, ConnectionChecksAnswerWithThePointOrMinusEighteen) {
    const auto [x, y] = MapPositionOf('a');
    std::vector<std::tuple<int32_t, int32_t, int32_t>> answers;
    ON_CALL(client, OnConnectionChecked(_, _, _, _, _))
        .WillByDefault(Invoke([&](int32_t, int32_t result, int32_t node, int32_t ax, int32_t ay) {
            answers.emplace_back(result, ax == x && ay == y, node);
        }));
    PostCheck(x, y, 0, Folder());
    // An unknown direction, a point far from every road and a map that cannot be opened.
    PostCheck(x, y, 3, Folder());
    const auto [fx, fy] = MapPositionOf('a', -1.0e6);
    PostCheck(fx, fy, 1, Folder());
    PostCheck(x, y, 0, Folder() + u"/missing");
    Drain();
    using Answer = std::tuple<int32_t, int32_t, int32_t>;
    EXPECT_EQ(answers, (std::vector<Answer>{{0, 1, 0}, {-18, 0, 0}, {-18, 0, 0}, {-18, 0, 0}}));
}

// Engine steps of the route calculation with scripted answers: each DoRouting takes the next
// answer of newRoutes (true when the list runs out) for the IsNewRoute that follows it.
class ScriptedSteps : public RouteSteps {
public:
    using RouteSteps::RouteSteps;

    bool PrepareSegmentRouting(CStationVector& /*stations*/) override { return ferryLeg; }
    void OptimizeSequence(CStationVector& /*stations*/, int16_t /*mode*/) override { ++optimised; }
    void SetStationWaypoints(const CStationVector& /*stations*/) override {}
    void DoRouting(bool takeLinks) override {
        takeLinkCalls.push_back(takeLinks);
        if (whileRouting) {
            whileRouting();
        }
    }
    bool IsNewRoute() override {
        const size_t call = takeLinkCalls.size() - 1;
        return call < newRoutes.size() ? newRoutes[call] : true;
    }
    void ListRoute(AlternativeResult& record, const CStationVector& /*stations*/) override {
        record.distance = 1000.0;
        ++listed;
    }

    bool ferryLeg = false;
    std::vector<bool> newRoutes;
    std::vector<bool> takeLinkCalls;
    int32_t optimised = 0;
    int32_t listed = 0;
    std::function<void()> whileRouting;
};

// Route calculations on the sample map with scripted engine steps.
class RouteCalculationTest : public RouterCommandsTest {
protected:
    RouteCalculationTest() {
        auto owned = std::make_unique<ScriptedSteps>(*router);
        steps = owned.get();
        router->SetRouteSteps(std::move(owned));
        general.MapName = ExtBSTR(Folder().c_str());
    }

    // Posts a route calculation from node a to node b in the given mode.
    void PostRoute(int32_t mode, const std::u16string& parameterFile = u"") {
        CStationVector stations;
        stations.resize(2);
        std::tie(stations[0].XCoord, stations[0].YCoord) = MapPositionOf('a');
        std::tie(stations[1].XCoord, stations[1].YCoord) = MapPositionOf('b');
        OwnedVariant stationList;
        stations.MakeVariant(&stationList.Get());
        OwnedVariant generalList;
        general.MakeVariant(generalList.Get(), generalgroup::Map | generalgroup::General);
        CSOMap sections;
        sections.Find(0).AltRoutes = 4;
        OwnedVariant sectionList;
        sections.MakeVariant(sectionList.Get());
        router->Post(std::make_unique<CRouteCalculationCommand>(
                         *router, clientId, &block, stationList.Get(), generalList.Get(),
                         sectionList.Get(), mode, nullptr, ExtBSTR(parameterFile.c_str())),
                     nullptr);
    }

    // A state that holds count routes already.
    void GiveBlockState(int32_t count) {
        auto state = std::make_shared<AlternativeRouteState>();
        state->count = count;
        block.SetState(state);
    }

    // Whether another thread gets the layer mutex at once (it gives it back).
    bool LayersFree() {
        bool free = false;
        std::thread([&] {
            CSyncMutex& mutex = router->LayerMutex();
            free = mutex.Wait(0) != WAIT_TIMEOUT;
            if (free) {
                mutex.Release();
            }
        }).join();
        return free;
    }

    RouteResultBlock block;
    GeneralOptions general;
    ScriptedSteps* steps = nullptr;
};

TEST_F(RouteCalculationTest, OptimisationRefusesFerryLegsUnlessAParameterFileIsUsed) {
    general.OptimizeSequenceMode = 1;
    steps->ferryLeg = true;
    block.Result(0).calculated = 1;
    block.Result(1).calculated = 1;
    std::u16string text;
    EXPECT_CALL(client, OnError(1, &block, E_INVALIDARG, -1, _, _))
        .WillOnce(Invoke([&](int32_t, RouteResultBlock*, int32_t, int32_t, const char16_t* t,
                             IUnknown*) { text = t; }));
    PostRoute(CRouteCalculationCommand::kModeRoute);
    Drain();
    EXPECT_NE(text.find(u"optimization and segment routing cannot be combined"), std::string::npos);
    // The failure came before the range was known: record 0 alone is reset.
    EXPECT_EQ(block.Result(0).calculated, 0);
    EXPECT_EQ(block.Result(1).calculated, 1);
    EXPECT_EQ(steps->optimised, 0);

    // With an engine parameter file the stations keep their order and the ferry leg stays.
    params::ParamManager writer;
    std::ostringstream out;
    writer.WriteSections(out, std::string());
    const std::string file = scratch.Path() + "/engine.ini";
    std::ofstream(file) << out.str();
    EXPECT_CALL(client, OnListed(3, &block, 0, 0, true, _));
    PostRoute(CRouteCalculationCommand::kModeRoute, std::u16string(file.begin(), file.end()));
    Drain();
    EXPECT_EQ(steps->optimised, 0);
    EXPECT_EQ(block.Result(0).calculated, 1);
    ASSERT_NE(block.State(), nullptr);
    EXPECT_EQ(block.State()->count, 1);
}

TEST_F(RouteCalculationTest, NextAlternativeContinuesTheBlocksState) {
    GiveBlockState(2);
    AlternativeRouteState* state = block.State();
    general.AltRouteToContinue = 2;
    EXPECT_CALL(client, OnListed(1, &block, 2, 2, true, _));
    PostRoute(CRouteCalculationCommand::kModeNextAlternative);
    Drain();
    // One search, the search's first route: it takes the waypoints as linked.
    EXPECT_EQ(steps->takeLinkCalls, std::vector<bool>{true});
    EXPECT_EQ(block.Result(2).calculated, 1);
    EXPECT_EQ(block.Result(0).calculated, 0);
    EXPECT_EQ(block.State(), state);
    EXPECT_EQ(state->count, 3);
}

TEST_F(RouteCalculationTest, RepeatedAlternativesEndTheRangeOrFailMinusSixteen) {
    // A repeated second alternative: the range ends with the first.
    general.AmountRoutesToCalcImmediately = 2;
    steps->newRoutes = {true, false};
    EXPECT_CALL(client, OnListed(1, &block, 0, 0, true, _));
    PostRoute(CRouteCalculationCommand::kModeRoute);
    Drain();
    EXPECT_EQ(steps->takeLinkCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(steps->listed, 1);

    // A repeated first alternative: -16 with the index, no location, its record reset.
    general.AltRouteToContinue = 1;
    general.AmountRoutesToCalcImmediately = 1;
    steps->newRoutes = {true, true, false};
    block.Result(1).calculated = 1;
    std::u16string text;
    EXPECT_CALL(client, OnError(3, &block, -16, 1, _, _))
        .WillOnce(Invoke([&](int32_t, RouteResultBlock*, int32_t, int32_t, const char16_t* t,
                             IUnknown*) { text = t; }));
    PostRoute(CRouteCalculationCommand::kModeNextAlternative);
    Drain();
    EXPECT_EQ(block.Result(1).calculated, 0);
    EXPECT_EQ(block.Result(0).calculated, 1);
    EXPECT_EQ(text.find(u"CRouteCalculationCommand"), std::string::npos)
        << platform::fs::Utf16ToUtf8(text);
    EXPECT_EQ(text.rfind(u": 1", 0), 0U) << platform::fs::Utf16ToUtf8(text);
}

TEST_F(RouteCalculationTest, LayerMutexHeldFromPrepareToFinishAndFreeDuringOnListed) {
    bool freeWhileRouting = true;
    bool freeInOnListed = false;
    steps->whileRouting = [&] { freeWhileRouting = LayersFree(); };
    // A thread that takes the mutex while the client handles the result keeps it through the
    // command's finish step.
    std::promise<void> taken;
    std::promise<void> letGo;
    std::thread holder;
    EXPECT_CALL(client, OnListed(1, &block, 0, 0, true, _))
        .WillOnce(Invoke([&](int32_t, RouteResultBlock*, int32_t, int32_t, bool, IUnknown*) {
            freeInOnListed = LayersFree();
            holder = std::thread([&] {
                router->LayerMutex().Wait(INFINITE);
                taken.set_value();
                letGo.get_future().wait();
                router->LayerMutex().Release();
            });
            taken.get_future().wait();
            return 0;
        }));
    PostRoute(CRouteCalculationCommand::kModeRoute);
    std::promise<void> done;
    // The marker waits for the mutex in no step of its own: it only tells when Finish ran.
    router->Post(std::make_unique<Marker>(*router, clientId, done), nullptr);
    done.get_future().wait();
    EXPECT_FALSE(freeWhileRouting);
    EXPECT_TRUE(freeInOnListed);
    EXPECT_FALSE(LayersFree());
    letGo.set_value();
    holder.join();
    EXPECT_TRUE(LayersFree());
}

} // namespace
} // namespace rtg
