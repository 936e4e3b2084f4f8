/*
 * Stresses one shared router from several threads at once, with mock engines behind it. Three
 * client threads each register, post four commands, cancel one and unregister, six times over,
 * while a fourth thread calls the router directly. An anchor client registered first holds the
 * router, so the workers get the same instance in each round. The test ends by joining the
 * threads, unregistering the anchor and checking that no instance is left.
 */
#include "routing/engine/router/Router.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "routing/engine/router/RouterCommands.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/FakeEngine.h"
#include "testing/doubles/FakeRouterClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

namespace rtg {
namespace {

using testing::MockRouteLister;
using testing::MockRouter;
using testing::MockRouterClient;
using ::testing::NiceMock;

// A command that reports progress a few times and checks for a cancel in between.
class Busy : public CRouterCommand {
public:
    Busy(CRouter& router, int32_t clientId) : CRouterCommand(1, router, clientId) {}
    void Prepare(WorkerContext&) override { Connect(); }
    void DoCommand(WorkerContext& context) override {
        for (int i = 0; i < 5; ++i) {
            Router().NotifyProgress(u"busy", i * 20, nullptr, true);
            // A cancel leaves DoCommand by exception, so a command cancelled here does not reach
            // DispatchTimeFactor below.
            context.ThrowIfCancelled();
            std::this_thread::yield();
        }
        Router().DispatchTimeFactor(Id(), 1.0);
    }
};

TEST(RouterThreadsTest, ClientsComeAndGoWhileCommandsRunAndDirectCallsUseTheEngine) {
    ScratchFolder scratch("rtthreads");
    const std::string folder = scratch.Path() + "/map";
    std::filesystem::create_directories(folder);
    mapfixture::BuildMap(mapfixture::ParseSketch(mapfixture::SampleMapSketch()), folder + "/",
                         *RoutingDataAccess().Get()->GetFileCache(),
                         {.originColumn = 16384, .originRow = 16384});
    const std::u16string map(folder.begin(), folder.end());
    CRouter::SetEngineFactoriesForTesting(
        EngineFactories{[] { return std::make_unique<NiceMock<MockRouter>>(); },
                        [] { return std::make_unique<NiceMock<MockRouteLister>>(); }});

    // The anchor keeps the router alive for the direct calls.
    NiceMock<MockRouterClient> anchor;
    int32_t anchorId = 0;
    CRouter* router = nullptr;
    CRouter::RegisterClient(&anchor, &anchorId, &router);
    ASSERT_NE(router, nullptr);

    // Shared between the client threads, hence atomic; stop is what ends the loop of direct calls.
    std::atomic<int> delivered{0};
    std::atomic<bool> stop{false};
    auto worker = [&](int seed) {
        for (int round = 0; round < 6; ++round) {
            NiceMock<MockRouterClient> client;
            ON_CALL(client, OnTimeFactorCalculated(::testing::_, ::testing::_))
                .WillByDefault([&](int32_t, double) { ++delivered; });
            int32_t id = 0;
            CRouter* r = nullptr;
            CRouter::RegisterClient(&client, &id, &r);
            ASSERT_EQ(r, router);
            std::vector<int32_t> commands;
            for (int i = 0; i < 4; ++i) {
                int32_t command = 0;
                r->Post(std::make_unique<Busy>(*r, id), &command);
                commands.push_back(command);
            }
            // Spreads the cancel over the four posts: seed 2 in round 3 gives 5 % 4 = 1, the
            // second command. By then it may be waiting, running or finished.
            r->CancelCommand(0, 0, commands[static_cast<size_t>((seed + round) % 4)]);
            std::this_thread::yield();
            // Has to come before client goes out of scope at the end of the round, since the
            // router was given its address.
            EXPECT_EQ(r->UnregisterClient(id), S_OK);
        }
    };
    std::thread direct([&] {
        while (!stop.load()) {
            CLayerManagement* layers = nullptr;
            EXPECT_EQ(router->GetLayerManagement(map, &layers), S_OK);
            EXPECT_NE(layers, nullptr);
            int32_t distance = 0;
            router->CalcRouteDistance({1, 2}, &distance);
            ExtBSTR path;
            router->GetDynamicDataPath(path);
        }
    });
    std::vector<std::thread> clients;
    for (int t = 0; t < 3; ++t) {
        clients.emplace_back(worker, t);
    }
    // The clients are joined before stop is set, so the direct calls go on for as long as a client
    // is working.
    for (auto& t : clients) {
        t.join();
    }
    stop = true;
    direct.join();
    // The anchor is the last client to leave, and after that no router instance may remain.
    EXPECT_EQ(router->UnregisterClient(anchorId), S_OK);
    EXPECT_EQ(CRouter::Instance(), nullptr);
    CRouter::SetEngineFactoriesForTesting(EngineFactories());
}

} // namespace
} // namespace rtg
