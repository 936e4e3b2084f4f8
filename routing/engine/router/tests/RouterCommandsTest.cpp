#include "routing/engine/router/RouterCommands.h"

#include "kernel/geoaccess/DataAccessManager.h"
#include "kernel/geoaccess/DataAccessManagerHolder.h"
#include "platform/com/OwnedVariant.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/facade/tests/FakeEngine.h"
#include "routing/engine/manager/tests/FakeRouterClient.h"
#include "routing/engine/router/Router.h"
#include "testing/MapFixtureBuilder.h"
#include "testing/SampleMap.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <future>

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

} // namespace
} // namespace rtg
