// The router frame: binding map data, parameter sets with their country lists, callbacks,
// exception lists, route totals, the dynamic travel-time steps, connection prices, the
// contraction-hierarchies dispatch without a query client and the distance table.

#include "routing/engine/RouterImpl.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/TollFlagHandler.h"
#include "platform/base/Environment.h"
#include "routing/engine/RouterError.h"
#include "testing/NetworkTestSupport.h"
#include "testing/doubles/RecordingLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace {

using rtg::CRouterImpl;
using rtg::RouterParameter;

class RouterFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // The current map is static state shared by all tests in the process, so it is cleared
        // before and after each one.
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        ASSERT_NE(m_manager->GetFileCache(), nullptr);
    }
    void TearDown() override { RtgMapData::SetCurrent(nullptr); }

    // A map of countries given as (code, tile rectangle), one tile each.
    std::unique_ptr<RtgMapData> Map(const std::string& folder,
                                    const std::vector<nettest::Country>& countries) {
        std::vector<WideString> names;
        // Taken by value, because the tiles are filled in here while the caller's list is const.
        for (nettest::Country country : countries) {
            fixtures::NetworkRecord network;
            network.nodes = {{}};
            // The tile number holds left in the upper 16 bits and bottom in the lower: left 10 and
            // bottom 20 give 0x000A0014.
            country.tiles = {{.tile = (static_cast<uint32_t>(country.left) << 16) | country.bottom,
                              .network = network,
                              .description = {.nodes = {{1, 2, 0}}}}};
            // folder is really a prefix of the file name: "a" and code 33 give a33.rtg directly in
            // the tree. The names passed to OpenCountryFiles leave the suffix out.
            const WideString path = Wide(m_tree / (folder + std::to_string(country.code) + ".rtg"));
            nettest::WriteCountry(*m_manager->GetFileCache(), path, country);
            names.push_back(Wide(m_tree / (folder + std::to_string(country.code))));
        }
        auto map = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        EXPECT_EQ(map->OpenCountryFiles(m_manager.get(), names, WideString(), true), 0);
        return map;
    }

    // Declared before the manager, so the directory outlives the file cache that works in it.
    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
};

TEST_F(RouterFrame, SecondInitKeepsOnlyTheSecondMap) {
    auto first = Map("a", {{.code = 33, .left = 1, .top = 2, .right = 3, .bottom = 1},
                           {.code = 41, .left = 4, .top = 5, .right = 6, .bottom = 4},
                           {.code = 49, .left = 10, .top = 21, .right = 11, .bottom = 20}});
    auto second = Map("b", {{.code = 43, .left = 100, .top = 102, .right = 101, .bottom = 100}});
    // Declared after both maps and so destroyed before them, which keeps the bound map alive for
    // as long as the router.
    CRouterImpl router;
    ASSERT_EQ(router.Init(first.get()), 0);
    EXPECT_EQ(router.CountryPermissions().size(), 3U);
    const TollFlagHandler* firstTolls = router.Tolls();
    ASSERT_NE(firstTolls, nullptr);
    ASSERT_EQ(router.Init(second.get()), 0);
    // One country remains, so the permissions are rebuilt for the new map and not appended to the
    // three of the first.
    EXPECT_EQ(router.CountryPermissions(), std::vector<bool>{true});
    EXPECT_EQ(router.MapData(), second.get());
    EXPECT_EQ(RtgMapData::Current(), second.get());
    ASSERT_NE(router.Tolls(), nullptr);
    const RECT rect = second->GetCountryRect(0);
    // y grows upwards in this rectangle, so bottom is the minimum and top the maximum.
    EXPECT_EQ(router.Box().minX, rect.left);
    EXPECT_EQ(router.Box().maxX, rect.right);
    EXPECT_EQ(router.Box().minY, rect.bottom);
    EXPECT_EQ(router.Box().maxY, rect.top);
    // The distance table: one band per 12000 units of y, the smaller value of its two edges.
    const auto firstBand = static_cast<uint32_t>(rect.bottom) / 12000;
    const auto lastBand = static_cast<uint32_t>(rect.top) / 12000;
    EXPECT_EQ(router.FirstDistanceBand(), firstBand);
    // Both end bands count, hence the + 1. ASSERT, because the loop indexes the table up to the
    // last band.
    ASSERT_EQ(router.DistanceTable().size(), lastBand - firstBand + 1);
    for (uint32_t b = firstBand; b <= lastBand; ++b) {
        // The cosine is that of the latitude from an inverse Mercator projection. It peaks at 1
        // where the exponent is 0, near y = 4161536, and falls off on both sides. The lowest value
        // within a band therefore lies at one of its edges, b * 12000 or b * 12000 + 11999, and
        // min(low, high) is a lower bound for the whole band.
        const double low =
            4.809543 *
            std::cos(2.0 *
                     (std::atan(std::exp((4.809543 * (b * 12000.0) - 20015087.0) / 6371000.0)) -
                      M_PI / 4));
        const double high =
            4.809543 *
            std::cos(2.0 * (std::atan(std::exp((4.809543 * (b * 12000.0 + 11999) - 20015087.0) /
                                               6371000.0)) -
                            M_PI / 4));
        EXPECT_NEAR(router.DistanceTable()[b - firstBand], std::min(low, high), 1e-12);
    }
    router.Exit();
    // A second Exit in a row has to be harmless, with the toll handler already gone.
    router.Exit();
    EXPECT_EQ(router.Tolls(), nullptr);
}

TEST_F(RouterFrame, CountryListsStopAtTheFirstMissingCode) {
    auto map = Map("c", {{.code = 33, .left = 1, .top = 2, .right = 3, .bottom = 1},
                         {.code = 41, .left = 4, .top = 5, .right = 6, .bottom = 4},
                         {.code = 49, .left = 10, .top = 21, .right = 11, .bottom = 20}});
    CRouterImpl router;
    ASSERT_EQ(router.Init(map.get()), 0);
    RouterParameter parameters;
    // A list of allowed countries starts from all forbidden. 49 sets index 2, then 77 is unknown
    // and ends the work: 33 is not reached, and the ban on 49 is not applied either, so index 2
    // stays true.
    parameters.AllowedCountries = {49, 77, 33};
    parameters.ForbiddenCountries = {49};
    EXPECT_EQ(router.SetParams(parameters), rtg::routererr::InvalidCountryCode);
    EXPECT_EQ(router.CountryPermissions(), (std::vector<bool>{false, false, true}));

    // With no allowed countries listed, all are open and the forbidden ones are taken out: 41
    // clears index 1.
    parameters.AllowedCountries.clear();
    parameters.ForbiddenCountries = {41};
    EXPECT_EQ(router.SetParams(parameters), 0);
    EXPECT_EQ(router.CountryPermissions(), (std::vector<bool>{true, false, true}));

    // A refused set keeps the previous one; its country lists still apply.
    RouterParameter refused;
    // 120 is refused as a weighting, yet the permissions already follow the list {33}. After such
    // a failure GetParams and CountryPermissions describe different sets: the kept one still
    // forbids 41 alone.
    refused.DistanceTimeWeighting = 120;
    refused.UTurnCost = 7;
    refused.AllowedCountries = {33};
    EXPECT_EQ(router.SetParams(refused), rtg::routererr::InvalidOptimizationFactor);
    RouterParameter current;
    router.GetParams(current);
    EXPECT_EQ(current.DistanceTimeWeighting, 80);
    EXPECT_EQ(current.ForbiddenCountries, std::vector<uint16_t>{41});
    EXPECT_EQ(router.CountryPermissions(), (std::vector<bool>{true, false, false}));
}

TEST_F(RouterFrame, CountryDataTakenIsGivenBack) {
    auto map = Map("u", {{.code = 33, .left = 1, .top = 2, .right = 3, .bottom = 1},
                         {.code = 49, .left = 10, .top = 21, .right = 11, .bottom = 20}});
    CRouterImpl router;
    ASSERT_EQ(router.Init(map.get()), 0);
    // Reads the tile set's state anew on each call. The test compares with the values taken after
    // Init, so it does not depend on what Init itself leaves there.
    auto state = [&map](uint16_t i) { return map->GetRtgData(i)->TileSet().AccessState(); };
    const int32_t before0 = state(0);
    const int32_t before1 = state(1);
    router.TakeCountryData();
    EXPECT_GT(state(0), before0);
    EXPECT_GT(state(1), before1);
    router.ReleaseCountryData();
    EXPECT_EQ(state(0), before0);
    EXPECT_EQ(state(1), before1);
    // A contraction-hierarchies calculation without a query client takes nothing for good.
    RouterParameter parameters;
    parameters.RoutingMode = rtg::routingmode::ContractionHierarchies;
    parameters.m_bEnableDynamic = true;
    ASSERT_EQ(router.SetParams(parameters), 0);
    rtg::C1To1RouteRequest request;
    rtg::C1To1RouteResponse response;
    // The call fails, but whatever it took on the way must be returned, so the state is back at
    // its earlier value.
    EXPECT_EQ(router.CalcRoute(&request, &response, 0), rtg::routererr::QueryClientMissing);
    EXPECT_EQ(response.m_pRoute, nullptr);
    EXPECT_EQ(state(0), before0);
    // Exit gives back a bracket left open.
    router.TakeCountryData();
    // Exit has to release the data while the map still exists. The test owns the map, so the state
    // can still be read afterwards.
    router.Exit();
    EXPECT_EQ(state(1), before1);
}

TEST_F(RouterFrame, TollHandlerFollowsTheTollMaluses) {
    auto map = Map("t", {{.code = 49, .left = 10, .top = 21, .right = 11, .bottom = 20}});
    CRouterImpl router;
    ASSERT_EQ(router.Init(map.get()), 0);
    // Init creates the handler disabled. SetParams switches it on once a toll malus such as the
    // vignette one is set.
    EXPECT_FALSE(router.Tolls()->IsEnabled());
    RouterParameter parameters;
    parameters.VignetteSegmentsMalus = 30;
    ASSERT_EQ(router.SetParams(parameters), 0);
    EXPECT_TRUE(router.Tolls()->IsEnabled());
}

TEST(RouterImpl, ModeFlagsAndSecondsPerKm) {
    CRouterImpl router;
    RouterParameter parameters;
    // The modes are not plain bit masks: 3 combines 1 and 2, but 4 turns on the estimate as well
    // as k-best, and 6 turns on nothing.
    const struct {
        int32_t mode;
        bool bi;
        bool estimate;
        bool kBest;
    } cases[] = {{0, false, false, false}, {1, true, false, false}, {2, false, true, false},
                 {3, true, true, false},   {4, false, true, true},  {5, true, true, true},
                 {6, false, false, false}};
    for (const auto& c : cases) {
        parameters.RoutingMode = c.mode;
        ASSERT_EQ(router.SetParams(parameters), 0);
        EXPECT_EQ(router.IsBidirectional(), c.bi) << c.mode;
        EXPECT_EQ(router.UsesEstimate(), c.estimate) << c.mode;
        EXPECT_EQ(router.IsKBest(), c.kBest) << c.mode;
    }
    // 7 and 7 still yield a value, 900 seconds per km or 4 km/h. An index of 8 yields 0.
    EXPECT_EQ(router.GetSecondsPerKm(7, 7), 900);
    EXPECT_EQ(router.GetSecondsPerKm(8, 0), 0);
}

TEST(RouterImpl, ProgressFrequencyZeroIsRefused) {
    CRouterImpl router;
    int calls = 0;
    ASSERT_EQ(router.SetProgressCallback(250,
                                         [&calls](int32_t) {
                                             ++calls;
                                             return true;
                                         }),
              0);
    FakeLogRecord* log = fixtures::FreshLogRecord();
    ASSERT_NE(log, nullptr);
    // The null callback comes with a frequency of 0, and the whole call is refused: the earlier
    // callback and its 250 must both survive, which the call counter proves below.
    EXPECT_EQ(router.SetProgressCallback(0, nullptr), rtg::routererr::InvalidProgressFrequency);
    EXPECT_EQ(log->format, "Invalid progess frequency (0).");
    EXPECT_EQ(log->level, 20);
    EXPECT_EQ(router.ProgressFrequency(), 250U);
    ASSERT_TRUE(router.Progress());
    router.Progress()(1);
    EXPECT_EQ(calls, 1);
    // Clearing removes the function but leaves the frequency as it was.
    router.ClearProgressCallback();
    EXPECT_FALSE(router.Progress());
    EXPECT_EQ(router.ProgressFrequency(), 250U);
}

// A network of one link 0 - 1 in one tile of country 49 (index 0).
class LineNetwork final : public rtg::ExceptionNetwork {
public:
    uint16_t CountryIndexOf(uint16_t code) const override { return code == 49 ? 0 : kNoCountry; }
    // Finds nothing, so lists for this network have to use ids, not positions.
    bool NodeAt(uint16_t, uint32_t, const XYNOffset&, uint16_t&) const override { return false; }
    // Writes position even for a node it rejects. The return value decides: tile 1 with node 0 or
    // 1.
    bool PositionOf(const rtg::NetworkNode& node, XYNOffset& position) const override {
        position = XYNOffset(static_cast<uint8_t>(node.node), 0, 0);
        return node.tile == 1 && node.node < 2;
    }
    std::vector<rtg::NetworkLinkEnd> LinksOf(const rtg::NetworkNode& node) const override {
        // 1 - node gives the other end: 0 leads to 1 and 1 to 0. This holds for the two nodes that
        // PositionOf accepts.
        return {{1, 0, 1, static_cast<uint16_t>(1 - node.node)}};
    }
    std::vector<rtg::NetworkConnectionEnd> TeleportersOf(const rtg::NetworkNode&) const override {
        return {};
    }
    std::vector<rtg::NetworkConnectionEnd> FerriesOf(const rtg::NetworkNode&) const override {
        return {};
    }
};

TEST(RouterImpl, ExceptionListsStopAtTheFirstFailure) {
    CRouterImpl router;
    const LineNetwork network;
    rtg::CExceptionLists lists;
    lists.count = 3;
    lists.lists.resize(3);
    lists.lists[0].count = 2;
    lists.lists[0].ids = {{49, 1, 0}, {49, 1, 1}};
    lists.lists[0].malus = 100;
    // The second list stores B - A, then meets a gap whose new start has an unknown country.
    lists.lists[1].count = 3;
    // B - A is the same link 0 as A - B, so its 300 joins the 100 of the first list before the
    // failure: 400 with a count of 2. Stored entries are not rolled back.
    lists.lists[1].ids = {{49, 1, 1}, {49, 1, 0}, {77, 1, 0}};
    lists.lists[1].malus = 300;
    lists.lists[2].count = 2;
    lists.lists[2].ids = {{49, 1, 0}, {49, 1, 1}};
    lists.lists[2].malus = 2501;
    EXPECT_EQ(router.SetExceptionLists(lists, network), rtg::routererr::InvalidCountryCode);
    ASSERT_NE(router.Exceptions(), nullptr);
    rtg::ExceptionEntry entry;
    ASSERT_TRUE(router.Exceptions()->Links().Find(rtg::ElementKey{0, 1, 0}, entry));
    EXPECT_EQ(entry.malus.value, 400) << "the first two lists; the third was never added";
    EXPECT_EQ(entry.malus.count, 2);
    // A second call starts from an empty store.
    lists.count = 1;
    EXPECT_EQ(router.SetExceptionLists(lists, network), 0);
    ASSERT_TRUE(router.Exceptions()->Links().Find(rtg::ElementKey{0, 1, 0}, entry));
    EXPECT_EQ(entry.malus.value, 100);
    EXPECT_EQ(router.ClearExceptionLists(), 0);
    EXPECT_EQ(router.Exceptions(), nullptr);
}

TEST(RouterImpl, RouteTotalsAreNeverNegative) {
    CRouterImpl router;
    router.SetRouteTotals(-5, 70);
    // Both start at 1, so the 0 expected for the first total shows that it was written and not
    // just left alone.
    int32_t a = 1;
    int32_t b = 1;
    EXPECT_EQ(router.GetRouteTotals(a, b), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 70);
}

// Sets the process's time zone to UTC for the lifetime of the object and then restores it, so that
// day limits do not depend on the machine. The old value is read before the new one is set.
// Copying is barred, since a copy would restore the zone a second time.
class PinnedTimeZone {
public:
    PinnedTimeZone() : m_previous(platform::base::ReadEnvironment("TZ")) {
        platform::base::SetEnvironment("TZ", "UTC");
        // tzset makes the C library take over the changed variable. The destructor needs it again
        // for the restored one.
        tzset();
    }
    ~PinnedTimeZone() {
        if (m_previous) {
            platform::base::SetEnvironment("TZ", *m_previous);
        } else {
            // An unset variable is removed again instead of being set to an empty string, a
            // difference the optional keeps.
            platform::base::ClearEnvironment("TZ");
        }
        tzset();
    }
    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

private:
    std::optional<std::string> m_previous;
};

TEST(RouterImpl, DynamicTravelTimeSteps) {
    const PinnedTimeZone utc;
    constexpr int32_t kMidnight = 1700006400; // 2023-11-15 00:00 UTC
    struct Case {
        uint32_t count;
        uint32_t size;
        int32_t start;
        int32_t code;
    };
    // Count times size, added to the start's time of day, may reach 86400 but not pass it: 2 *
    // 43200 fits exactly and 2 * 43201 does not. A start at 82800 plus 2 * 3600 gives 90000 and is
    // refused. At most 100 steps are accepted, and a size of 0 passes for a single step.
    const Case cases[] = {
        {2, 43200, kMidnight, 0},
        {2, 43201, kMidnight, rtg::routererr::StepRangeTooLong},
        {2, 3600, kMidnight + 82800, rtg::routererr::StepRangeTooLong},
        {101, 60, kMidnight, rtg::routererr::StepCountTooLarge},
        {100, 60, kMidnight, 0},
        {2, 0, kMidnight, rtg::routererr::StepLengthInvalid},
        {1, 0, kMidnight, 0},
    };
    for (const Case& c : cases) {
        // Gives each case its own number in a failure message, such as 243200 for 2 steps of
        // 43200.
        SCOPED_TRACE(c.count * 100000 + c.size);
        CRouterImpl router;
        RouterParameter parameters;
        parameters.m_calculateDynamicTravelTime = true;
        parameters.m_calculateDynamicTravelTimeStepCount = c.count;
        parameters.m_calculateDynamicTravelTimeStepSize = c.size;
        parameters.m_nStartTime = c.start;
        // SetParams accepts bad step values too. The separate check reports them.
        ASSERT_EQ(router.SetParams(parameters), 0);
        EXPECT_EQ(router.CheckDynamicTravelTimeSteps(), c.code);
    }
}

TEST(RouterImpl, EvaluateConnection) {
    CRouterImpl router;
    RouterParameter parameters;
    parameters.DistanceTimeWeighting = 100;
    ASSERT_EQ(router.SetParams(parameters), 0);
    // 25 s of duration cost 250 at weighting 100.
    const rtg::ConnectionPriceInput ferry{25, 1000, 0, 0};
    rtg::ConnectionEvaluation out;
    // The malus is a percentage on top of the cost: 250 * 1.10 = 275. At -99 one percent is left,
    // 2.5, which is rounded to 3, so the connection does not become free.
    router.EvaluateConnection(ferry, 10, out);
    EXPECT_EQ(out.cost, 275);
    EXPECT_FALSE(out.blocked);
    router.EvaluateConnection(ferry, -99, out);
    EXPECT_EQ(out.cost, 3);
    EXPECT_EQ(out.length, 1000);

    rtg::ConnectionEvaluation noLength;
    // A length of 0 is replaced by 5000 in length, while storedLength keeps the 0, so the two
    // cases can be told apart.
    router.EvaluateConnection(rtg::ConnectionPriceInput{1800, 0, 1, 0}, 0, noLength);
    EXPECT_EQ(noLength.length, 5000);
    EXPECT_EQ(noLength.storedLength, 0);
    EXPECT_EQ(noLength.duration, 1800);
    EXPECT_EQ(noLength.type, 1);

    // 2501 blocks the connection even though its own malus is 0. The cost is then not written and
    // keeps the preset -7, so blocked has to be tested before cost is read.
    parameters.FerryMalus = 2501;
    ASSERT_EQ(router.SetParams(parameters), 0);
    rtg::ConnectionEvaluation blocked;
    blocked.cost = -7;
    router.EvaluateConnection(ferry, 0, blocked);
    EXPECT_TRUE(blocked.blocked);
    EXPECT_EQ(blocked.cost, -7);
}

TEST(RouterImpl, ContractionHierarchiesWithoutQueryClient) {
    CRouterImpl router;
    RouterParameter parameters;
    parameters.RoutingMode = rtg::routingmode::ContractionHierarchies;
    parameters.m_bEnableDynamic = true;
    ASSERT_EQ(router.SetParams(parameters), 0);
    rtg::C1To1RouteRequest request;
    rtg::C1To1RouteResponse response;
    auto route = std::make_unique<rtg::CEngineRoute>();
    route->m_nTotalLength = 1234;
    // The response owns the route from here on, so the test reads it back through the response. A
    // failed calculation must leave a route already there untouched, and no map is needed to get
    // this error.
    response.m_pRoute = std::move(route);
    EXPECT_EQ(router.CalcRoute(&request, &response, 0), rtg::routererr::QueryClientMissing);
    ASSERT_NE(response.m_pRoute, nullptr);
    EXPECT_EQ(response.m_pRoute->m_nTotalLength, 1234);
}

} // namespace
