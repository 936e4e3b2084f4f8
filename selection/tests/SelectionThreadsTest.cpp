// The selection server under several threads: the name registry's lock, change reports while
// other threads make and release sets of the name, and handle sets changed while they are
// being combined.

#include "selection/NameRegistry.h"
#include "selection/tests/SelectionTestSupport.h"

#include <atomic>
#include <string>
#include <thread>

namespace {

using namespace seltest;

constexpr int kThreads = 4;

ComPtr<INotificationManager2> Manager() {
    return MakeComObject<selection::CNotificationManager>();
}

ComPtr<INotificationSet2> Join(INotificationManager2* manager, const char16_t* name,
                               INotification2* sink) {
    Text text(name);
    ComPtr<INotificationSet2> set;
    EXPECT_EQ(manager->GetNotificationSet(text, sink, set.ReleaseAndGetAddressOf()), S_OK);
    return set;
}

// A sink that only counts its calls.
class CCounter final : public ComObject<CCounter, INotification2> {
public:
    HRESULT SetChanged(IHandleSet2* sel, IHandleSet2*, IHandleSet2*, BSTR, LONG) override {
        LONG count = 0;
        if (sel != nullptr) {
            sel->get_Count(&count);
        }
        m_calls.fetch_add(1, std::memory_order_relaxed);
        return S_OK;
    }
    std::atomic<int> m_calls{0};
};

// Threads join, change, rename and leave a few names at once; the registry ends empty and
// no set is lost on the way.
TEST(SelectionThreads, NameRegistryStaysConsistentUnderConcurrentJoinsRenamesAndReleases) {
    ComPtr<INotificationManager2> manager = Manager();
    const char16_t* names[] = {u"A", u"B", u"C"};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ComPtr<CCounter> sink = MakeComObject<CCounter>();
            for (int i = 0; i < 300; ++i) {
                ComPtr<INotificationSet2> a = Join(manager.Get(), names[(t + i) % 3], sink.Get());
                ComPtr<INotificationSet2> b = Join(manager.Get(), names[(t + i) % 3], nullptr);
                a->AddItemEx(t, static_cast<ULONG>(i), 1, t);
                LONG in = 0;
                a->InSetEx(t, static_cast<ULONG>(i), &in);
                EXPECT_EQ(in, 1);
                const std::u16string renamed = u"R" + std::u16string(1, u'0' + t);
                a->put_Name(Text(renamed.c_str()));
                a->put_Name(Text(names[i % 3]));
            }
            EXPECT_GE(sink->m_calls.load(), 300); // and those of other threads on the name
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(selection::NameRegistry::Instance()->Names().empty());
}

// One thread reports changes while others make and release sets of the same name, some of
// which release themselves from inside their sink: every report walks a list of sets that it
// holds, so none is used after it is freed.
TEST(SelectionThreads, ReportsRunOverHeldSetsWhileOthersComeAndGo) {
    ComPtr<INotificationManager2> manager = Manager();
    ComPtr<CCounter> counter = MakeComObject<CCounter>();
    ComPtr<INotificationSet2> reporter = Join(manager.Get(), u"Busy", counter.Get());
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads - 1; ++t) {
        threads.emplace_back([&] {
            while (!done.load()) {
                // The sink holds the one reference to its own set and drops it at its first
                // call, maybe while a report of another thread runs.
                struct Held {
                    std::atomic<INotificationSet2*> set{nullptr};
                    void Drop() {
                        if (INotificationSet2* mine = set.exchange(nullptr)) {
                            mine->Release();
                        }
                    }
                };
                auto held = std::make_shared<Held>();
                ComPtr<CSink2> sink = MakeComObject<CSink2>(nullptr, 0);
                sink->m_action = [held] { held->Drop(); };
                held->set.store(Join(manager.Get(), u"Busy", sink.Get()).Detach());
                ComPtr<INotificationSet2> plain = Join(manager.Get(), u"Busy", nullptr);
                plain = nullptr;
                while (held->set.load() != nullptr && !done.load()) {
                    std::this_thread::yield();
                }
                held->Drop();
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        reporter->XorItemEx(0, static_cast<ULONG>(i % 7), 1, i);
    }
    done.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter->m_calls.load(), 2000);
    reporter = nullptr;
    EXPECT_TRUE(selection::NameRegistry::Instance()->Names().empty());
}

// Changes through sets of one name on several threads: each report combines the shared set
// while the other threads change it. Item changes of distinct handles all arrive.
TEST(SelectionThreads, ConcurrentChangesOfOneNameAllArrive) {
    ComPtr<INotificationManager2> manager = Manager();
    ComPtr<CCounter> counter = MakeComObject<CCounter>();
    // The observer joins before any writer starts, so the name's shared set lives for the whole
    // test: a writer that finishes and leaves before another joins does not end it.
    ComPtr<INotificationSet2> observer = Join(manager.Get(), u"Shared", nullptr);
    std::vector<std::thread> threads;
    constexpr int kItems = 400;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ComPtr<INotificationSet2> set = Join(manager.Get(), u"Shared", counter.Get());
            for (int i = 0; i < kItems; ++i) {
                set->AddItemEx(t, static_cast<ULONG>(i), 1, 0);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    LONG count = 0;
    observer->get_Count(&count);
    EXPECT_EQ(count, kThreads * kItems);

    // Set operations replace the shared set while item changes go on: the outcome may lose
    // changes that interleave, but every set of the name keeps a working shared set.
    threads.clear();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ComPtr<INotificationSet2> set = Join(manager.Get(), u"Shared", nullptr);
            ComPtr<IHandleSet2> operand = MakeSet({{1, t}, {2, t}});
            for (int i = 0; i < 200; ++i) {
                if (t % 2 == 0) {
                    set->XorSetEx(operand.Get(), 1, 0);
                } else {
                    set->XorItemEx(t, static_cast<ULONG>(i % 5), 1, 0);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(observer->get_Count(&count), S_OK);
}

} // namespace
