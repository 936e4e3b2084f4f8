/*
 * Races one writer against three readers on a single GlobalInterfacePtr to show that Set and Get
 * may overlap. The writer swaps in a new counter each round while the readers fetch and call
 * whatever is held at that moment. All threads share the holder, the stop flag and the error count
 * by reference, so the readers are joined before these leave scope, and the holder goes before the
 * table is released.
 */
#include "common/module/ModuleGlobals.h"
#include "common/thread/GlobalInterfacePtr.h"

#include "platform/com/ComObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

inline constexpr IID IID_ICounter = MakeGuid("5A0E7D21-93C4-4F6B-8E1A-7C2D9B3F4E52");

class ICounter : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ICounter;
    using Base = IUnknown;
    virtual int Value() = 0;

protected:
    ~ICounter() = default;
};

class Counter : public ComObject<Counter, ICounter> {
public:
    explicit Counter(int value) : m_value(value) {}
    int Value() override { return m_value; }

private:
    int m_value;
};

// One thread keeps replacing the held interface in every mode while others read it: each
// read gets either nothing or a whole, live object.
TEST(GlobalInterfacePtrThreads, SetAndGetFromManyThreads) {
    InitModuleGlobals();
    {
        GlobalInterfacePtr holder;
        std::atomic<bool> stop{false};
        std::atomic<int> bad{0};
        std::vector<std::thread> readers;
        for (int i = 0; i < 3; ++i) {
            readers.emplace_back([&] {
                while (!stop) {
                    ComPtr<ICounter> counter;
                    // Failed or empty reads are fine during a swap and are not counted. Stored
                    // values run from 0 to 299, so a negative one can only come from a broken
                    // object.
                    if (SUCCEEDED(holder.Get(counter.PutVoid())) && counter &&
                        counter->Value() < 0) {
                        ++bad;
                    }
                }
            });
        }
        for (int round = 0; round < 300; ++round) {
            auto counter = MakeComObject<Counter>(round);
            // The modes rotate 0, 1, 2, with 100 rounds each. The local reference ends with the
            // round, leaving the object to the holder and to readers that have just fetched it.
            holder.Set(IID_ICounter, counter.Get(), round % 3);
        }
        stop = true;
        for (auto& reader : readers) {
            reader.join();
        }
        EXPECT_EQ(bad.load(), 0);
    }
    ReleaseGlobalInterfaceTable();
}

} // namespace
