// A cancel of the address search node from another thread: it takes only the node's own lock,
// never the engine's, and the search stops without handing anything to the engine, whether it
// saw the cancel before or after it waited for the engine.

#include "kernel/geoquery/LocatingEngineSearch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "kernel/locating/LocatingEngine.h"

namespace geoquery {

TEST(LocatingEngineSearchThreads, ACancelWhileTheEngineIsBusyElsewhereStopsTheSearch) {
    CLocatingEngineFactory factory;
    ILocatingEngine* created = nullptr;
    ASSERT_EQ(factory.CreateEngine(created), 0);
    const std::unique_ptr<ILocatingEngine> engine(created);
    CSyncMutex engineLock;
    NativeRequest request;
    request.town = u"Berlin";
    CLocatingEngineSearch node(engine.get(), &engineLock, request, 0, nullptr, 50);

    std::atomic<int> executed{-1};
    {
        // Another search of the map holds the engine.
        CSyncLock held(engineLock);
        held.Lock(INFINITE);
        std::thread search([&] { executed = node.Execute() ? 1 : 0; });
        std::thread cancel([&] { node.Cancel(); });
        cancel.join(); // returns although the engine's lock is held
        held.Unlock();
        search.join();
    }
    EXPECT_EQ(executed.load(), 0);
    EXPECT_TRUE(node.Sent().town.empty()) << "no field reached the engine";
}

} // namespace geoquery
