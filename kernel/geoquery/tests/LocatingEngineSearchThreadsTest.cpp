// The search nodes from other threads: a cancel takes only the node's own lock, never the
// engine's or the locator's, and the search stops without handing anything on, whether it saw
// the cancel before or after it waited for the lock; while a node searches, only its own
// thread reads and writes numbers by the search's locale.

#include "kernel/geoquery/LocatingEngineSearch.h"
#include "kernel/geoquery/ReverseLocatingSearch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <locale.h>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "common/coord/MercatorGrid.h"
#include "common/variant/VariantArray.h"
#include "kernel/locating/reverse/ReverseLocator.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "testing/ReverseTestSupport.h"

namespace geoquery {
namespace {

std::string Formatted(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// An engine that runs a callback inside each search, on the searching thread.
class HookedEngine final : public ILocatingEngine {
public:
    HookedEngine(ILocatingEngine& engine, std::function<void()> duringSearch)
        : m_engine(engine), m_duringSearch(std::move(duringSearch)) {}
    int32_t GetVersion(int32_t& major, int32_t& minor, int32_t& build) override {
        return m_engine.GetVersion(major, minor, build);
    }
    int32_t GetDatabaseList(CAddressDatabaseList*& list) override {
        return m_engine.GetDatabaseList(list);
    }
    int32_t GetSearchParameters(CLocatingParameters*& parameters) override {
        return m_engine.GetSearchParameters(parameters);
    }
    int32_t GetInputAddress(CInputAddressSet*& input) override {
        return m_engine.GetInputAddress(input);
    }
    int32_t Search(int32_t& count) override {
        m_duringSearch();
        count = 0;
        return 0;
    }
    int32_t StopSearch() override { return m_engine.StopSearch(); }
    int32_t GetResultSet(CResultSet*& results) override { return m_engine.GetResultSet(results); }
    int32_t GetSortingOrder(CSortingOrder*& order) override {
        return m_engine.GetSortingOrder(order);
    }
    int32_t ReadProfile(const WideString& path) override { return m_engine.ReadProfile(path); }
    int32_t WriteProfile(const WideString& path) override { return m_engine.WriteProfile(path); }
    int32_t WriteSearchReport(Utf8String& text) override {
        return m_engine.WriteSearchReport(text);
    }
    int32_t LoadProfileText(const AnsiString& text) override {
        return m_engine.LoadProfileText(text);
    }
    int32_t IsTownActive(bool& active) override { return m_engine.IsTownActive(active); }
    int32_t AreAllDatabasesTownDatabases(bool& all) override {
        return m_engine.AreAllDatabasesTownDatabases(all);
    }
    int32_t IsSingleFieldInput(bool& single) override {
        return m_engine.IsSingleFieldInput(single);
    }
    int32_t SearchSuggestions() override { return m_engine.SearchSuggestions(); }
    int32_t WarmupSuggestionSearch() override { return m_engine.WarmupSuggestionSearch(); }

private:
    ILocatingEngine& m_engine;
    std::function<void()> m_duringSearch;
};

std::unique_ptr<ILocatingEngine> NewEngine() {
    CLocatingEngineFactory factory;
    ILocatingEngine* created = nullptr;
    EXPECT_EQ(factory.CreateEngine(created), 0);
    return std::unique_ptr<ILocatingEngine>(created);
}

} // namespace

TEST(LocatingEngineSearchThreads, ACancelWhileTheEngineIsBusyElsewhereStopsTheSearch) {
    const std::unique_ptr<ILocatingEngine> engine = NewEngine();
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

// A paint thread formats numbers while the node searches: it keeps its "." decimals, and the
// process's locale is the same during and after the search. The searching thread itself
// writes by the search's locale where the machine has it.
TEST(LocatingEngineSearchThreads, ASearchSwitchesOnlyItsOwnThreadsLocale) {
    const std::unique_ptr<ILocatingEngine> engine = NewEngine();
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::string searching;
    std::string painting;
    std::string processDuring;
    HookedEngine hooked(*engine, [&] {
        searching = Formatted(0.25);
        processDuring = std::setlocale(LC_ALL, nullptr);
        std::thread paint([&painting] { painting = Formatted(0.25); });
        paint.join();
    });
    NativeRequest request;
    request.town = u"Berlin";
    CLocatingEngineSearch node(&hooked, nullptr, request, 0, nullptr, 50);
    node.Execute();

    ASSERT_FALSE(searching.empty()) << "the engine was asked";
    EXPECT_EQ(painting, "0.25");
    EXPECT_EQ(processDuring, before);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    EXPECT_EQ(Formatted(0.25), "0.25") << "the searching thread's locale came back";
    const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (german != nullptr) {
        freelocale(german);
        EXPECT_EQ(searching, "0,25");
    }
}

TEST(ReverseLocatingSearchThreads, ACancelWhileTheLocatorIsBusyElsewhereStopsTheSearch) {
    ReverseMapFolder map;
    ReverseLocator locator;
    ASSERT_EQ(locator.OpenRoutingData(map.Path()), 0);
    const auto [ax, ay] = map.At('a');
    POINT position{ax, ay + 4};
    coord::ScaleToMercatorOrigin(position);
    VARIANT info;
    VariantInit(&info);
    {
        VariantArray array(info, 2, 0, 2, 0);
        const std::pair<LONG, LONG> rows[] = {{6, position.x}, {7, position.y}};
        for (int32_t row = 0; row < 2; ++row) {
            for (const auto& [column, number] :
                 {std::pair{0, rows[row].first}, std::pair{1, rows[row].second}}) {
                VARIANT v;
                VariantInit(&v);
                v.vt = VT_I4;
                v.lVal = number;
                array.SetAt(v, row, column);
            }
        }
    }
    CSyncMutex locatorLock;
    // Uncancelled, the position gives rows.
    CReverseLocatingSearch plain(&locator, &locatorLock, info);
    ASSERT_TRUE(plain.Execute());

    CReverseLocatingSearch node(&locator, &locatorLock, info);
    std::atomic<int> executed{-1};
    {
        // Another search of the map holds the locator.
        CSyncLock held(locatorLock);
        held.Lock(INFINITE);
        std::thread search([&] { executed = node.Execute() ? 1 : 0; });
        std::thread cancel([&] { node.Cancel(); });
        cancel.join(); // returns although the locator's lock is held
        held.Unlock();
        search.join();
    }
    EXPECT_EQ(executed.load(), 0);
    node.Reset();
    CLocatingResultRecord row;
    EXPECT_FALSE(node.FetchNext(row)) << "no rows after the cancel";
    VariantClear(&info);
}

} // namespace geoquery
