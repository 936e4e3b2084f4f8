#include "common/module/ModuleGlobals.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/ManagerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The paint thread and the routing module's worker call one manager at once: every get is
// matched by a release, so at the end nothing stays entered and no object was closed under a
// holder.
TEST(DataAccessManagerThreads, GetsAndReleasesOnSeveralThreads) {
    TempTree tree;
    PlatformContext::Set(1);
    CDataAccessManager_Impl manager(Wide(tree / "none.ini"));
    managertest::WriteLv1(*manager.GetFileCache(), Wide(tree / "a.lv1"));
    managertest::WriteLv1(*manager.GetFileCache(), Wide(tree / "b.lv1"));
    managertest::WriteRtg(*manager.GetFileCache(), Wide(tree / "net.rtg"));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 60; ++i) {
                CDataAccess* access = nullptr;
                CRtgDataAccess* rtg = nullptr;
                const WideString path = Wide(tree / ((i + t) % 2 == 0 ? "a.lv1" : "b.lv1"));
                if (manager.GetDataAccess(path, access, true, i % 3 != 0) != 0 ||
                    manager.GetRtgDataAccess(Wide(tree / "net.rtg"), rtg, true) != 0 ||
                    access->Path() != path) {
                    ++failures;
                    continue;
                }
                if (manager.ReleaseRtgDataAccess(rtg) != 0 ||
                    manager.ReleaseDataAccess(access) != 0) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(manager.DataEntryCount(), 0);
    EXPECT_EQ(manager.RtgEntryCount(), 0);
    PlatformContext::Set(0);
}

} // namespace
