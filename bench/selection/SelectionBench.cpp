// Handle sets filled with many handles, and a selection built item by item through a
// notification set whose every change is reported (each report copies and compares the whole
// selection, so the cost grows with the square of the item count).

#include "selection/HandleSet.h"
#include "selection/NotificationManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Returns the values 1 to n without duplicates. The shuffle uses a fixed seed, so the sorted and
// unsorted variants receive their handles in the same order and can be compared.
std::vector<ULONG> Lows(size_t n, bool shuffled) {
    std::vector<ULONG> lows(n);
    std::iota(lows.begin(), lows.end(), 1u);
    if (shuffled) {
        std::shuffle(lows.begin(), lows.end(), std::mt19937(7));
    }
    return lows;
}

void AddHandles(benchmark::State& state, bool sorted, bool shuffled) {
    const std::vector<ULONG> lows = Lows(static_cast<size_t>(state.range(0)), shuffled);
    for (auto _ : state) {
        // Each pass starts with a new, empty set; making and releasing it is part of the measured
        // time.
        ComPtr<IHandleSet2> set = MakeComObject<selection::CHandleSet>();
        // Set before the first handle, so each insertion runs in the chosen mode.
        set->put_Sorted(sorted ? 1 : 0);
        for (ULONG low : lows) {
            // The shift gives up to 1024 neighbouring handles the same high part: 1 to 1023 get 0,
            // 1024 gets 1 and 100000 gets 97. Ascending low values therefore also give ascending
            // pairs.
            set->AddHandleEx(static_cast<LONG>(low >> 10), low);
        }
        LONG count = 0;
        set->get_Count(&count);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AddHandlesSortedAscending(benchmark::State& state) {
    AddHandles(state, true, false);
}
void BM_AddHandlesSortedShuffled(benchmark::State& state) {
    AddHandles(state, true, true);
}
void BM_AddHandlesUnsortedShuffled(benchmark::State& state) {
    AddHandles(state, false, true);
}
BENCHMARK(BM_AddHandlesSortedAscending)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddHandlesSortedShuffled)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddHandlesUnsortedShuffled)->Arg(100000)->Unit(benchmark::kMillisecond);
void BM_AddHandlesUnsortedAscending(benchmark::State& state) {
    AddHandles(state, false, false);
}
BENCHMARK(BM_AddHandlesUnsortedAscending)->Arg(100000)->Unit(benchmark::kMillisecond);

// A receiver that does next to nothing, so the measured time is mostly the reporting itself. It
// tolerates a null added set and then keeps the count of the selection.
class CSink final : public ComObject<CSink, INotification2> {
public:
    HRESULT SetChanged(IHandleSet2* sel, IHandleSet2* added, IHandleSet2*, BSTR, LONG) override {
        LONG count = 0;
        sel->get_Count(&count);
        if (added != nullptr) {
            added->get_Count(&count);
        }
        benchmark::DoNotOptimize(count);
        return S_OK;
    }
};

// The sink is attached whether or not notify is set, so the two benchmarks built on this differ
// only in the flag passed to AddItemEx.
void NotifyItems(benchmark::State& state, LONG notify) {
    ComPtr<INotificationManager2> manager = MakeComObject<selection::CNotificationManager>();
    ComPtr<CSink> sink = MakeComObject<CSink>();
    BSTR name = SysAllocString(u"Bench");
    for (auto _ : state) {
        ComPtr<INotificationSet2> set;
        manager->GetNotificationSet(name, sink.Get(), set.ReleaseAndGetAddressOf());
        for (LONG i = 0; i < state.range(0); ++i) {
            set->AddItemEx(0, static_cast<ULONG>(i), notify, 0);
        }
    }
    // The caller owns the string from SysAllocString; it is freed after the last pass has used it.
    SysFreeString(name);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Gives Complexity() the n for its fitted curve. The sizes double from 1250 to 10000, so
    // quadratic growth shows as roughly four times the time per step.
    state.SetComplexityN(state.range(0));
}

void BM_NotifiedItemByItem(benchmark::State& state) {
    NotifyItems(state, 1);
}
void BM_SilentItemByItem(benchmark::State& state) {
    NotifyItems(state, 0);
}
BENCHMARK(BM_NotifiedItemByItem)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SilentItemByItem)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
