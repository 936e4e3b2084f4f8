// The logger's one instance when threads ask for it at once.

#include "kernel/tools/Logger.h"

#include <thread>
#include <vector>

namespace {

TEST(LoggerThreads, ConcurrentCreationsGetTheOneInstance) {
    constexpr int kThreads = 8;
    // Sized before the threads start, so each thread writes its own element and nothing is moved.
    std::vector<IUnknown*> objects(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&objects, i] {
            kernel::CreateLogger(nullptr, IID_IUnknown, reinterpret_cast<void**>(&objects[i]));
        });
    }
    // The results may be read only after all threads have finished.
    for (std::thread& t : threads) {
        t.join();
    }
    for (IUnknown* object : objects) {
        EXPECT_NE(object, nullptr);
        EXPECT_EQ(object, objects[0]);
    }
    // Each creation handed out a reference of its own although the pointers are equal, so one
    // release per element is due.
    for (IUnknown* object : objects) {
        if (object != nullptr) {
            object->Release();
        }
    }
    kernel::ReleaseLogger();
}

} // namespace
