/*
 * Drives CDistanceManager through engine start, route search, listing, road matching, isochrones,
 * traffic states, station linking and section times. Maps are built from a sample sketch in
 * scratch folders, and a test writes the settings file "Rtg.ini" or the traffic file "tis" into
 * the folder before StartEngine, which reads them. The factories handed to the manager make mock
 * routers and listers, so a test can script what the engine answers and see what reaches it. Many
 * tests also make a call fail and then check that the manager is idle again with its callbacks on.
 * Objects local to a test, such as a progress meter, have to be detached before the test ends,
 * because the fixture's manager outlives them.
 */
#include "routing/engine/manager/DistanceManager.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "platform/com/ErrorInfo.h"
#include "routing/base/RtgException.h"
#include "routing/engine/manager/ClientRegistry.h"
#include "routing/engine/manager/ProgressMeter.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/FakeEngine.h"
#include "testing/doubles/FakeMatching.h"
#include "testing/doubles/FakeNotUsed.h"
#include "testing/doubles/FakeRouterClient.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/doubles/ScaledDistanceTransform.h"
#include "testing/writers/FixtureBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace rtg {
namespace {

using ::testing::_;
using ::testing::Invoke;
using testing::MockRouteLister;
using testing::MockRouter;
using testing::MockRouterClient;
using ::testing::NiceMock;
using ::testing::Return;

constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};

// Copies each char into one UTF-16 unit without decoding, so it is right for ASCII paths only; a
// UTF-8 character of several bytes would become several wrong ones.
std::u16string Wide(const std::string& text) {
    return {text.begin(), text.end()};
}

// A distance manager whose router and lister are scripted, started on a copy of the sample
// map in a scratch folder.
class EngineStartTest : public ::testing::Test {
protected:
    // The manager takes ownership of the mocks, so the factories keep raw pointers through which
    // the tests script them; the pointers hold only as long as the manager keeps that router and
    // lister.
    EngineStartTest()
        : manager(EngineFactories{[this] {
                                      auto router = std::make_unique<NiceMock<MockRouter>>();
                                      router_ = router.get();
                                      ++routersMade;
                                      return router;
                                  },
                                  [this] {
                                      auto lister = std::make_unique<NiceMock<MockRouteLister>>();
                                      lister_ = lister.get();
                                      return lister;
                                  }}) {}

    // Builds the map on the first call and returns the same folder afterwards, so files a test has
    // put there survive later calls.
    std::string MapFolder() {
        const std::string folder = scratch.Path() + "/eu";
        if (!std::filesystem::exists(folder)) {
            std::filesystem::create_directories(folder);
            const auto sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
            mapfixture::BuildMap(sketch, folder + "/", *RoutingDataAccess().Get()->GetFileCache(),
                                 kEquator);
        }
        return folder;
    }
    // Each call replaces the whole file. The temporary stream is closed at the end of the
    // statement, so the text is written out before a following StartEngine reads it.
    void WriteIni(const std::string& text) { std::ofstream(MapFolder() + "/Rtg.ini") << text; }
    // Resets the parameters first, so the returned copy shows the defaults in force after the
    // start, which include the values read from the settings file.
    LinkerParameter LinkerAfterStart() {
        manager.Facade()->ResetDefaults();
        return manager.Facade()->LinkerParams();
    }

    ScratchFolder scratch{"dmstart"};
    MockRouter* router_ = nullptr;
    MockRouteLister* lister_ = nullptr;
    int routersMade = 0;
    // Declared last, so the pointers and the counter are initialised before a factory can touch
    // them, and the manager is destroyed before the scratch folder it was started on.
    CDistanceManager manager;
};

TEST_F(EngineStartTest, ReadsTheSettingsFileAndPointsTheTrafficStoreAtTheMapsFile) {
    WriteIni("[Engine]\nUseBannedTurns=1\nLogKXInput=input.log\n[Linker]\nSmartMainNodeDist=250\n"
             "SmartNC0MainNodeDist=900\nSmartViaNCCheckOnly=FALSE\n");
    // The log name in the settings is relative and comes back joined to the map folder, while the
    // traffic file's name is fixed as "tis".
    manager.StartEngine(Wide(MapFolder()));
    EXPECT_TRUE(manager.CallbacksOn());
    EXPECT_TRUE(manager.UseBannedTurns());
    EXPECT_EQ(manager.TrafficInfo().File(), MapFolder() + "/tis");
    EXPECT_EQ(manager.InputLogFile(), MapFolder() + "/input.log");
    const LinkerParameter linker = LinkerAfterStart();
    EXPECT_EQ(linker.SmartMainNodeDistance, 250);
    EXPECT_EQ(linker.SmartNC0MainNodeDistance, 900);
    EXPECT_EQ(linker.SmartNCCheckOnlyForVias, 0);
}

// Pins down how values are parsed. The number counts as on only when positive, so 7 is on while 0,
// -3 and the unreadable "on" are off. The linker flag is on only for "true" in any letter case, so
// "yes" turns it off. An unreadable distance such as "abc" becomes 0 and does not fall back to the
// default 100.
TEST_F(EngineStartTest, SettingValuesAsTheIniReaderTakesThem) {
    struct Case {
        const char* ini;
        bool bannedTurns;
        int32_t mainNode;
        uint8_t viasOnly;
    };
    const Case cases[] = {
        {"", true, 100, 1}, // no file: the defaults
        {"[Engine]\nUseBannedTurns=0\n", false, 100, 1},
        {"[Engine]\nUseBannedTurns=-3\n", false, 100, 1},
        {"[Engine]\nUseBannedTurns=on\n", false, 100, 1},
        {"[Engine]\nUseBannedTurns=7\n", true, 100, 1},
        {"[Linker]\nSmartViaNCCheckOnly=true\n", true, 100, 1},
        {"[Linker]\nSmartViaNCCheckOnly=TrUe\n", true, 100, 1},
        {"[Linker]\nSmartViaNCCheckOnly=yes\n", true, 100, 0},
        {"[Linker]\nSmartMainNodeDist=abc\n", true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        // Each case gets its own folder and manager, so no setting of an earlier case can carry
        // over into the next.
        ScratchFolder folder("dmini");
        const std::string map = folder.Path() + "/m";
        std::filesystem::create_directories(map);
        const auto sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        mapfixture::BuildMap(sketch, map + "/", *RoutingDataAccess().Get()->GetFileCache(),
                             kEquator);
        if (*c.ini != '\0') {
            std::ofstream(map + "/Rtg.ini") << c.ini;
        }
        CDistanceManager dm(
            EngineFactories{[] { return std::make_unique<NiceMock<MockRouter>>(); },
                            [] { return std::make_unique<NiceMock<MockRouteLister>>(); }});
        dm.StartEngine(Wide(map));
        EXPECT_EQ(dm.UseBannedTurns(), c.bannedTurns);
        dm.Facade()->ResetDefaults();
        EXPECT_EQ(dm.Facade()->LinkerParams().SmartMainNodeDistance, c.mainNode);
        // No case sets this distance, so it has to keep its default of 1500 whatever else the file
        // holds.
        EXPECT_EQ(dm.Facade()->LinkerParams().SmartNC0MainNodeDistance, 1500);
        EXPECT_EQ(dm.Facade()->LinkerParams().SmartNCCheckOnlyForVias, c.viasOnly);
    }
}

TEST_F(EngineStartTest, ASecondStartOnTheSameMapReadsNothingAgain) {
    WriteIni("[Engine]\nUseBannedTurns=1\n");
    std::u16string backslashed = Wide(MapFolder());
    manager.StartEngine(backslashed);
    // Both files change between the starts, so a second reading would show: the flag would turn
    // off, and the new traffic file announces five records but ends after its ten-byte header.
    WriteIni("[Engine]\nUseBannedTurns=0\n");
    fixtures::WriteFileBytes(MapFolder() + "/tis", {0x2E, 0x01, 0, 0, 42, 0, 5, 0, 0, 0});
    manager.StartEngine(backslashed);
    EXPECT_TRUE(manager.UseBannedTurns());
    // The router is kept as well; a second one would also leave the manager on a different mock
    // from the first.
    EXPECT_EQ(routersMade, 1);
}

// A traffic file cut short fails the start and leaves its first record behind; the start on
// the next map reads that map's file alone, so the cut file's record never reaches its routes.
TEST_F(EngineStartTest, TheNextMapsTrafficFileReplacesWhatAFailedLoadLeft) {
    // A record of the "tis" layout: two dates, type, direction, x, y and its segment count,
    // followed by that many 9-byte segment ids (here: as many as given).
    const auto record = [](std::vector<uint8_t>& bytes, uint8_t type, int32_t segments,
                           int32_t written) {
        // The fixed part of a record takes 8 + 8 + 1 + 1 + 4 + 4 + 4 = 30 bytes. Both dates and
        // the direction are zero and the position is 100, 200 throughout, as the test looks only
        // at type and count.
        fixtures::AppendLE(bytes, 0, 8);
        fixtures::AppendLE(bytes, 0, 8);
        fixtures::AppendLE(bytes, type, 1);
        fixtures::AppendLE(bytes, 0, 1);
        fixtures::AppendLE(bytes, 100, 4);
        fixtures::AppendLE(bytes, 200, 4);
        fixtures::AppendLE(bytes, static_cast<uint32_t>(segments), 4);
        // The count field holds segments, but written decides how many ids follow, so a larger
        // segments yields a record that ends too early.
        for (int32_t k = 0; k < written * 9; ++k) {
            bytes.push_back(static_cast<uint8_t>(k));
        }
    };
    // Starts a file with its ten-byte header: 302 in four bytes, 42 in two and the number of
    // records in four. The count is not checked against the records appended later.
    const auto file = [&](int32_t count) {
        std::vector<uint8_t> bytes;
        fixtures::AppendLE(bytes, 302, 4);
        fixtures::AppendLE(bytes, 42, 2);
        fixtures::AppendLE(bytes, static_cast<uint32_t>(count), 4);
        return bytes;
    };
    // Two records are announced. The first is whole with 30 + 9 = 39 bytes, the second stops after
    // its 30 fixed bytes, so the file has 79 bytes where 106 are announced.
    std::vector<uint8_t> cut = file(2);
    record(cut, etitClosure, 1, 1);
    record(cut, etitClosure, 3, 0); // its three segments are missing
    ASSERT_TRUE(fixtures::WriteFileBytes(MapFolder() + "/tis", cut));
    EXPECT_ANY_THROW(manager.StartEngine(Wide(MapFolder())));
    // A failed load must not count as having a file, even though a record was read before the end
    // was reached.
    EXPECT_FALSE(manager.TrafficInfo().HasFile());

    // A map without traffic file routes with no traffic records, not with the broken file's.
    const std::string bare = scratch.Path() + "/bare";
    std::filesystem::create_directories(bare);
    mapfixture::BuildMap(mapfixture::ParseSketch(mapfixture::SampleMapSketch()), bare + "/",
                         *RoutingDataAccess().Get()->GetFileCache(), kEquator);
    manager.StartEngine(Wide(bare));
    // The store points at the new map's path even though no such file exists there; a missing
    // traffic file is no error and gives an empty list.
    EXPECT_EQ(manager.TrafficInfo().File(), bare + "/tis");
    EXPECT_TRUE(manager.TrafficInfo().Records().empty());

    const std::string other = scratch.Path() + "/other";
    std::filesystem::create_directories(other);
    mapfixture::BuildMap(mapfixture::ParseSketch(mapfixture::SampleMapSketch()), other + "/",
                         *RoutingDataAccess().Get()->GetFileCache(), kEquator);
    std::vector<uint8_t> one = file(1);
    // A complete record of a different type from the cut file's closures, so the check on the type
    // below tells whose record was loaded.
    record(one, etitLong, 2, 2);
    ASSERT_TRUE(fixtures::WriteFileBytes(other + "/tis", one));
    manager.StartEngine(Wide(other));
    EXPECT_EQ(manager.TrafficInfo().File(), other + "/tis");
    ASSERT_EQ(manager.TrafficInfo().Records().size(), 1U);
    EXPECT_EQ(manager.TrafficInfo().Records()[0].type, etitLong);
}

TEST_F(EngineStartTest, AMapThatFailedToOpenFailsAgainAsNotInitialized) {
    const std::string empty = scratch.Path() + "/empty";
    std::filesystem::create_directories(empty);
    EXPECT_THROW(manager.StartEngine(Wide(empty)), RtgException);
    EXPECT_FALSE(manager.CallbacksOn());
    // The second start names the same folder, yet must not pass as a repeated start on an open
    // map, which succeeds without reading anything. Code and message are compared because the
    // exception type alone would not tell the two failures apart.
    try {
        manager.StartEngine(Wide(empty));
        FAIL() << "no failure";
    } catch (const RtgException& e) {
        EXPECT_EQ(e.Code(), -1004);
        EXPECT_EQ(std::string(ExtBSTR(e.Message()).ToNarrow()), "map not initialized");
    }
}

TEST_F(EngineStartTest, TheInputLogIsAPlainFileInTheMapFolderOrNothing) {
    const std::string map = scratch.Path();
    // The link's target need not exist: the name is refused for being a link, while "input.log" is
    // accepted although no such file is there yet.
    std::filesystem::create_symlink("/tmp/elsewhere", map + "/linked.log");
    struct Case {
        std::u16string value;
        std::string expected;
    };
    // Only a bare file name is joined to the folder. Both kinds of slash, a colon and ".." each
    // give an empty path, also where the system itself would take the character as part of a name,
    // as with the backslash on Linux.
    const Case cases[] = {
        {u"input.log", map + "/input.log"},
        {u"", ""},
        {u"..", ""},
        {u"../input.log", ""},
        {u"sub\\input.log", ""},
        {u"/etc/passwd", ""},
        {u"C:input.log", ""},
        {u"linked.log", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDistanceManager::InputLogPath(map, c.value), c.expected);
    }
}

TEST_F(EngineStartTest, EngineProgressReachesTheMeterAndACancelStopsTheEngine) {
    WorkerContext context;
    ClientRegistry registry(&context);
    ProgressMeter meter(&context);
    context.registry = &registry;
    NiceMock<MockRouterClient> client;
    registry.Add(1, &client);
    registry.Activate(1);
    std::vector<int32_t> reports;
    // Collects the percentages the active client is sent, so the test sees what came through the
    // manager, the meter and the registry.
    ON_CALL(client, OnNotifyProgress(_, _, _, _))
        .WillByDefault(
            Invoke([&](const char16_t*, int32_t p, bool&, IUnknown*) { reports.push_back(p); }));
    manager.SetProgressMeter(&meter);

    // Idle meter, unforced: nothing is due; the engine goes on.
    EXPECT_TRUE(manager.OnEngineProgress(50));
    meter.BeginTask("t", nullptr, 1, 1, 1.0, 0); // percent = value
    // Whatever starting the task itself reported is dropped, so the list holds only what the
    // engine's progress causes.
    reports.clear();
    manager.SetEngineState(CDistanceManager::esListing);
    EXPECT_TRUE(manager.OnEngineProgress(50)); // 100 + 50 / 5
    manager.SetEngineState(CDistanceManager::esRouting);
    context.cancelled = true;
    // The false tells the engine to stop, and the client receives -1 in place of a percentage for
    // the 120.
    EXPECT_FALSE(manager.OnEngineProgress(120));
    EXPECT_EQ(reports, (std::vector<int32_t>{110, -1}));

    // The meter is local to this test and the manager is not, so it has to be detached. Without a
    // meter the engine's progress is answered with true, so the engine goes on.
    manager.SetProgressMeter(nullptr);
    EXPECT_TRUE(manager.OnEngineProgress(10));
}

// The route search and listing calls: the engine's progress while listing, the callbacks off
// unless kept and back on after a failure, the parameter file's router parameters.
TEST_F(EngineStartTest, RouteSearchAndListingCalls) {
    // The start comes before the scripting, because router_ and lister_ have to point at the
    // manager's mocks by then.
    manager.StartEngine(Wide(MapFolder()));
    // Mirrors what the router holds: SetProgressCallback fills it and ClearProgressCallback
    // empties it, so a non-empty value means that callbacks are on at the engine.
    Router::ProgressCallback installed;
    ON_CALL(*router_, SetProgressCallback(_, _))
        .WillByDefault(Invoke([&](uint32_t, const Router::ProgressCallback& callback) {
            installed = callback;
            return 0;
        }));
    ON_CALL(*router_, ClearProgressCallback()).WillByDefault(Invoke([&] {
        installed = nullptr;
        return 0;
    }));
    // The start had switched the callbacks on before the mock was scripted; switching them on
    // again lets the script store the callback.
    manager.SetEngineCallbacks(true);
    int32_t listerCode = 0;
    std::vector<CDistanceManager::EngineState> statesSeen;
    // Stands in for a listing engine: it notes the manager's state during the call, reports 50 if
    // a callback is installed and returns listerCode, which is captured by reference so that the
    // test can make a later call fail.
    ON_CALL(*lister_, Calc(_, _))
        .WillByDefault(Invoke([&](const RouteListRequest*, CRouteListResponse*) {
            statesSeen.push_back(manager.GetEngineState());
            if (installed) {
                installed(50);
            }
            return listerCode;
        }));
    WorkerContext context;
    ClientRegistry registry(&context);
    ProgressMeter meter(&context);
    context.registry = &registry;
    NiceMock<MockRouterClient> client;
    registry.Add(1, &client);
    registry.Activate(1);
    std::vector<int32_t> reports;
    ON_CALL(client, OnNotifyProgress(_, _, _, _))
        .WillByDefault(
            Invoke([&](const char16_t*, int32_t p, bool&, IUnknown*) { reports.push_back(p); }));
    manager.SetProgressMeter(&meter);
    meter.BeginTask("t", nullptr, 1, 1, 1.0, 0);
    reports.clear();

    CStationVector stations;
    stations.resize(2);
    AlternativeResult record;
    // With the callbacks kept, the lister's 50 arrives while the state is esListing, so the client
    // gets 100 + 50 / 5 = 110.
    manager.GetRouteList(record, stations, true);
    EXPECT_EQ(reports, std::vector<int32_t>{110});
    ASSERT_NE(record.routeList, nullptr);
    EXPECT_EQ(manager.GetEngineState(), CDistanceManager::esIdle);

    // Callbacks switched off for the call: no report; a failing lister leaves them on again.
    reports.clear();
    listerCode = -3000;
    try {
        manager.GetRouteList(record, stations, false);
        FAIL() << "no failure";
    } catch (const RtgException& e) {
        // Searching backwards from position 0 can match only at the very start, so this checks a
        // prefix and allows further text after the method's name.
        EXPECT_EQ(std::string(ExtBSTR(e.Location()).ToNarrow()).rfind("GetRouteList", 0), 0U);
    }
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(manager.CallbacksOn());
    EXPECT_TRUE(installed);
    // Two entries show that the failing call reached the lister too, so the empty reports above
    // come from the removed callback and not from a lister that never ran.
    EXPECT_EQ(statesSeen, (std::vector<CDistanceManager::EngineState>{
                              CDistanceManager::esListing, CDistanceManager::esListing}));
    EXPECT_EQ(manager.GetEngineState(), CDistanceManager::esIdle);

    // The route search: the parameter file's router parameters reach the router.
    std::vector<int32_t> weightings;
    ON_CALL(*router_, SetParams(_)).WillByDefault(Invoke([&](const RouterParameter* p) {
        weightings.push_back(p->DistanceTimeWeighting);
        return 0;
    }));
    int32_t routeCode = 0;
    ON_CALL(*router_, CalcRoute(_, _, _))
        .WillByDefault(Invoke([&](const CRouteRequest*, CRouteResponse*, int32_t) {
            statesSeen.push_back(manager.GetEngineState());
            return routeCode;
        }));
    // Two different weightings tell the sources apart: the first search has to send the facade's
    // 12, and the one after SetUsesParameterFile the file's 77.
    manager.Facade()->RouterParams().DistanceTimeWeighting = 12;
    manager.FileParameters().RouterParams().DistanceTimeWeighting = 77;
    EXPECT_EQ(manager.DoRouting(0, false, true), 0);
    manager.SetUsesParameterFile(true);
    EXPECT_EQ(manager.DoRouting(1, false, false), 0);
    EXPECT_EQ(weightings, (std::vector<int32_t>{12, 77}));
    routeCode = -3000;
    try {
        manager.DoRouting(0, false, false);
        FAIL() << "no failure";
    } catch (const RtgException& e) {
        EXPECT_EQ(std::string(ExtBSTR(e.Location()).ToNarrow()).rfind("DoRouting", 0), 0U);
    }
    // The state is esRouting while the router works and has to return to esIdle even though the
    // search threw, just as after the failed listing.
    EXPECT_EQ(statesSeen.back(), CDistanceManager::esRouting);
    EXPECT_EQ(manager.GetEngineState(), CDistanceManager::esIdle);
    EXPECT_TRUE(manager.CallbacksOn());
    manager.SetProgressMeter(nullptr);
    manager.ReleaseEngine(); // the scripted engine refers to this test's locals
}

TEST_F(EngineStartTest, RoadMatchingFailsLocatedAndLeavesTheCallbacksOn) {
    manager.StartEngine(Wide(MapFolder()));
    // Set after the start and before the matching, so the match runs on a mock that places no
    // point, which has to end as an exception and not as an empty result.
    manager.Facade()->SetMatcherFactoryForTesting(
        [] { return std::make_unique<NiceMock<testing::MockMatcher>>(); });
    TrackPoints points;
    points.Resize(3);
    for (int32_t i = 0; i < 3; ++i) {
        points[i].x = 1000 * i;
        points[i].y = 500;
    }
    std::pair<int32_t, int32_t> totals{0, 0};
    VARIANT critical;
    // VariantClear reads the type field, so the variant has to be initialised even if the call
    // fails before writing to it.
    VariantInit(&critical);
    try {
        manager.DoRoadMatching(points, {}, totals, critical);
        FAIL() << "a matcher that places nothing matched";
    } catch (const RtgException& e) {
        EXPECT_EQ(std::string(ExtBSTR(e.Location()).ToNarrow()).rfind("DoRoadMatching", 0), 0U);
    }
    VariantClear(&critical);
    EXPECT_TRUE(manager.CallbacksOn());
}

TEST_F(EngineStartTest, IsochronesTakeTheSmoothingOfTheirFilterAndRefuseUnknownLimits) {
    struct Case {
        int32_t filter;
        int32_t level;
        double first;
        double second;
    };
    // Filters 1 to 5 have their own pair of values at level 3, for example filter 4 with 0.3 and
    // 45.0. The others, tried with 0, 6 and -1, share level 0 with 0.3 and 10.0.
    const Case cases[] = {{0, 0, 0.3, 10.0}, {1, 3, 0.1, 5.0},  {2, 3, 0.2, 12.5},
                          {3, 3, 0.3, 25.0}, {4, 3, 0.3, 45.0}, {5, 3, 0.4, 90.0},
                          {6, 0, 0.3, 10.0}, {-1, 0, 0.3, 10.0}};
    for (const auto& c : cases) {
        const auto s = CDistanceManager::SmoothingOf(c.filter);
        EXPECT_EQ(s.level, c.level) << c.filter;
        EXPECT_DOUBLE_EQ(s.first, c.first) << c.filter;
        EXPECT_DOUBLE_EQ(s.second, c.second) << c.filter;
    }

    manager.StartEngine(Wide(MapFolder()));
    VARIANT limits{};
    VARIANT result{};
    try {
        manager.CalcIsochrones({0, 0}, 2, limits, 0, 0, &result);
        FAIL() << "no failure";
    } catch (const RtgException& e) {
        EXPECT_EQ(e.Code(), E_INVALIDARG);
        EXPECT_EQ(std::string(ExtBSTR(e.Message()).ToNarrow()), "unknown limit type");
        EXPECT_EQ(std::string(ExtBSTR(e.Location()).ToNarrow()), "CalcIsochrones");
    }
    // A call refused for its arguments must leave the callbacks on, as a failing engine call does.
    EXPECT_TRUE(manager.CallbacksOn());
}

TEST_F(EngineStartTest, TrafficStatesOfASection) {
    manager.StartEngine(Wide(MapFolder()));
    manager.General().UseTrafficInformation = true;
    manager.General().IncludeTIUpToXMeter = 1000;
    // Half a day into the records' validity from 45000.0 to 45001.0, so at first the time excludes
    // none of them.
    manager.General().StartDateTime = 45000.5;
    manager.General().IsTimeStartTime = false;
    // A short jam near the second station, valid now, and a closure far away.
    TrafficInfoRecord near{45000.0, 45001.0, etitShort, 0, 100, 100, {}};
    near.segments = {UniqueGeoID(4, 77, 1, 2, 0), UniqueGeoID(4, 77, 3, 4, 0)};
    TrafficInfoRecord far{45000.0, 45001.0, etitClosure, 0, 90000, 90000, {}};
    far.segments = {UniqueGeoID(4, 78, 1, 2, 0), UniqueGeoID(4, 78, 3, 4, 0)};
    // Shares the near jam's segments, so if a record without a type were applied it could disturb
    // the rank expected for tile 77.
    TrafficInfoRecord untyped{45000.0, 45001.0, etitNone, 0, 100, 100, near.segments};
    manager.TrafficInfo().Add(near);
    manager.TrafficInfo().Add(far);
    manager.TrafficInfo().Add(untyped);
    // Three stations make two sections. Section 2 starts at the second station, 110, 100, which is
    // 10 units from the near record and far from the one at 90000, 90000.
    const std::vector<CDistanceManager::StationPosition> stations = {{0, 0}, {110, 100}, {0, 0}};
    manager.SetCurrentStations(&stations);
    EngineFacade& f = *manager.Facade();
    // Asks for the exception on the pair of segment ids that near and far use, which differ only
    // in the tile: 77 for the jam and 78 for the closure. Without an exception the answer is 0.
    const auto rank = [&](int32_t section, uint32_t tile) {
        return f.LookupSectionException(section, {4, tile, 1, 2, 0}, {4, tile, 3, 4, 0});
    };

    // Plain traffic information: section 1 takes every typed record, section 2 nothing.
    f.ResetSectionExceptions(true, 2, true);
    manager.SetTrafficSates(2);
    EXPECT_FALSE(f.HasSectionExceptions(2));
    manager.SetTrafficSates(1);
    EXPECT_TRUE(f.HasSectionExceptions(1));
    // The untyped record is passed over when the exceptions are made, but stays in the store.
    EXPECT_EQ(manager.TrafficInfo().Records().size(), 3U);
    EXPECT_EQ(rank(1, 77), 1);
    EXPECT_EQ(rank(1, 78), 3);

    // Detailed: only the record near the section's start and valid at its time.
    manager.General().DetailedTrafficInformation = true;
    // Detailed selection measures distances with an object created from this class, so the fake
    // has to be registered before the next SetTrafficSates call.
    mapfakes::ClassRegistration transform(CLSID_Transform,
                                          &testing_fakes::ScaledDistanceTransform::Create);
    f.ResetSectionExceptions(true, 2, true);
    manager.SetTrafficSates(2);
    EXPECT_EQ(rank(2, 77), 1);
    EXPECT_EQ(rank(2, 78), 0);
    // Past the records' end at 45001.0. The exceptions are reset again before the call, since
    // those of the previous call would otherwise still be found for section 2.
    manager.General().StartDateTime = 45002.0; // no longer valid
    f.ResetSectionExceptions(true, 2, true);
    manager.SetTrafficSates(2);
    EXPECT_FALSE(f.HasSectionExceptions(2));
}

// A transform whose coordinate library lacks its distance entry.
class UnmeasuringTransform final : public ComObject<UnmeasuringTransform, ITransform2> {
public:
    // Kept as a constant because the test expects this text, with a prefix in front, in the
    // exception that reaches the caller.
    static constexpr const char16_t* kMissing =
        u"the coordinate library /opt/app/libgridmar.so has no MercatorLuftlinie";
    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_PixelRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(Trans(ECoordFormat, ECoordFormat, POINT*, LONG))
    CARTAVION_FAKE_NOT_USED(ShrinkTrans(ECoordFormat, ECoordFormat, POINT*, LONG*))
    HRESULT Distance(POINT, POINT, double*) override {
        // The text travels as COM error information beside the failing result, from where the
        // caller can put it into its own message.
        return ReportErrorInfo(E_FAIL, IID_ITransform2, u"Transform", kMissing);
    }
};

// Detailed traffic information is chosen by its distance from the section's start: when it
// cannot be measured the section fails and says why, instead of leaving out every record as if
// it lay far away.
TEST_F(EngineStartTest, DetailedTrafficStatesWhoseDistancesCannotBeMeasuredFail) {
    manager.StartEngine(Wide(MapFolder()));
    manager.General().UseTrafficInformation = true;
    manager.General().DetailedTrafficInformation = true;
    manager.General().IncludeTIUpToXMeter = 1000;
    manager.General().StartDateTime = 45000.5;
    TrafficInfoRecord near{45000.0, 45001.0, etitShort, 0, 100, 100, {}};
    // This record fits in time and place, so leaving it out without a word would be a wrong answer
    // and not merely an empty one.
    near.segments = {UniqueGeoID(4, 77, 1, 2, 0), UniqueGeoID(4, 77, 3, 4, 0)};
    manager.TrafficInfo().Add(near);
    const std::vector<CDistanceManager::StationPosition> stations = {{0, 0}, {110, 100}, {0, 0}};
    manager.SetCurrentStations(&stations);
    const auto failure = [&] {
        try {
            manager.SetTrafficSates(2);
        } catch (const RtgException& e) {
            return std::string(ExtBSTR(e.Message()).ToNarrow());
        }
        return std::string("no failure");
    };
    // No Transform class is registered yet in this test, so creating it fails before anything is
    // measured.
    EXPECT_NE(failure().find("the traffic information cannot be chosen: the kernel's coordinate "
                             "transformation (class Transform) cannot be created"),
              std::string::npos)
        << failure();
    // From here on the object can be created but its Distance fails, which has to give a different
    // message that carries the library's own explanation.
    const mapfakes::ClassRegistration transform(CLSID_Transform,
                                                &CreateComInstance<UnmeasuringTransform>);
    EXPECT_EQ(failure(), "the distance to the traffic information cannot be measured: the "
                         "coordinate library /opt/app/libgridmar.so has no MercatorLuftlinie");
    EXPECT_FALSE(manager.Facade()->HasSectionExceptions(2));
}

TEST_F(EngineStartTest, LinkStationsBuildsCandidatesAndFuzzyVias) {
    manager.StartEngine(Wide(MapFolder()));
    CStationVector stations;
    stations.resize(3);
    stations[0].XCoord = 100;
    stations[0].YCoord = 100;
    stations[0].ViaRadius = 500; // not a via: no fuzzy via
    stations[1].MultiPoints = {{10, 20, eltNode}, {30, 40, eltSegment}, {50, 60, eltStandard}};
    stations[1].ViaRadius = 500; // candidates ignore the radius
    stations[2].XCoord = 200;
    // Returns the message of an RtgException and an empty string otherwise, also after other
    // exceptions. Several calls below ignore the result, because they look at the request, which
    // is filled even if the linking then fails.
    const auto link = [&] {
        try {
            manager.LinkStations(stations, 0, true);
        } catch (const RtgException& error) {
            return std::string(ExtBSTR(error.Message()).ToNarrow());
        } catch (...) { // positions the sample map cannot link: the request is what counts
        }
        return std::string();
    };
    EXPECT_EQ(link(), "invalid index for fuzzy via");

    stations[0].ViaRadius = 0;
    link();
    // A reference to the facade's own request, so it shows the state after each later LinkStations
    // call without being fetched again.
    const CLinkRequest& request = manager.Facade()->LinkRequest();
    ASSERT_EQ(request.m_nWaypointCount, 3U);
    EXPECT_EQ(request.m_pWaypointList[1].m_nLocationCount, 3U);
    EXPECT_NE(request.m_pWaypointList[1].m_nWaypointType, CWaypointDesc::wtFuzzyVia);

    // Without candidates the same radius of 500 takes effect, and the middle station becomes a
    // fuzzy via.
    stations[1].MultiPoints.clear();
    link();
    EXPECT_EQ(request.m_pWaypointList[1].m_nWaypointType, CWaypointDesc::wtFuzzyVia);
    EXPECT_EQ(request.m_pWaypointList[1].m_nFuzzyRadius, 500U);

    // A station with a node to use links to that node and keeps no fuzzy radius.
    stations[1].LinkHint = std::make_unique<StationLinkHint>();
    stations[1].LinkHint->useNode = 1;
    stations[1].LinkHint->node = UniqueGeoID(1, 77, 3, 4, 0);
    try { // no such node on the sample map: the node was asked for
        manager.LinkStations(stations, 0, true);
        ADD_FAILURE() << "no exception";
    } catch (const RtgException& error) {
        EXPECT_EQ(std::string(ExtBSTR(error.Location()).ToNarrow()), "SetLinkInfo(node)");
    }
    EXPECT_NE(request.m_pWaypointList[1].m_nWaypointType, CWaypointDesc::wtFuzzyVia);
    // The hint object stays and only its flag is cleared: the flag decides, not the presence of a
    // hint, so the radius applies again.
    stations[1].LinkHint->useNode = 0;
    link();
    EXPECT_EQ(request.m_pWaypointList[1].m_nWaypointType, CWaypointDesc::wtFuzzyVia);

    // With a parameter file in force neither the node nor the radius is used.
    stations[1].LinkHint->useNode = 1;
    manager.SetUsesParameterFile(true);
    // The empty message shows that the missing node was not even looked up; otherwise the call
    // would fail as it did above.
    EXPECT_EQ(link(), "");
    EXPECT_NE(request.m_pWaypointList[1].m_nWaypointType, CWaypointDesc::wtFuzzyVia);
}

} // namespace
} // namespace rtg

namespace rtg {
namespace {

// A route list of three sections: 1000 m of class 1 / speed class 2 per segment, the
// waypoints reached after segments 0 (start), 2 and 4.
void ThreeSectionRouteList(CRouteListResponse& list) {
    // The tests refill the facade's own list, so the segments, waypoints and times of the previous
    // round have to go first.
    list.Reset();
    int32_t length = 0;
    for (int k = 0; k < 5; ++k) {
        lister::RouteListSegment segment;
        segment.networkClass = 1;
        segment.secondClass = 2;
        // Lengths run on from the start of the route, 1000 to 5000, so a segment's own length is
        // the difference from the one before.
        length += 1000;
        segment.length = length;
        segment.time = 1; // the engine's, to be replaced where recomputed
        list.segments.push_back(segment);
    }
    // Four waypoints bound three sections: segments 0 and 1, segments 2 and 3, and segment 4
    // alone. The last index, 5, is one past the final segment.
    for (const int32_t at : {0, 2, 4, 5}) {
        lister::Waypoint waypoint;
        waypoint.segmentIndex = at;
        list.waypoints.push_back(waypoint);
    }
}

// Sets the speed in the cell [1][2], the classes given to every segment of the route list. A
// non-zero costFactorsActive makes the recalculation leave that section's times as they are.
void SectionSpeed(CSectionOptions& options, uint8_t speed, uint8_t costFactorsActive) {
    options.SpeedProfile.m_VMax = 130;
    options.SpeedProfile.m_Speeds[1][2] = speed;
    options.SpeedFactor[kCostFactorsActiveIndex] = costFactorsActive;
}

TEST_F(EngineStartTest, SectionTimesOverARouteListUseEachSectionsSpeeds) {
    manager.StartEngine(Wide(MapFolder()));
    CStationVector stations;
    stations.resize(4);
    CRouteListResponse& list = manager.Facade()->RouteListResponse();

    // Sections 1 and 3 at 100 km/h (36 s per km) and 5 km/h (720 s per km); section 2 keeps
    // the engine's times, and section 3 runs on from where section 2 ends.
    SectionSpeed(manager.SectionOptionsMap().Find(1, true), 100, 0);
    SectionSpeed(manager.SectionOptionsMap().Find(2, true), 50, 1);
    SectionSpeed(manager.SectionOptionsMap().Find(3, true), 5, 0);
    ThreeSectionRouteList(list);
    // Gives section 2 an end time unlike any computed one, which shows that section 3 continues
    // from it: 500 + 720 = 1220.
    list.segments[3].time = 500;
    manager.RecalculateSectionTimes(stations);
    std::vector<int32_t> times;
    for (const auto& segment : list.segments) {
        times.push_back(segment.time);
    }
    EXPECT_EQ(times, (std::vector<int32_t>{36, 72, 1, 500, 500 + 720}));
    // The recalculation works through the router parameters' speed table and leaves the last
    // recomputed section's speed in it.
    EXPECT_EQ(manager.Facade()->RouterParams().m_speedTable.Speeds[1][2], 5);

    // Off, or fewer than two stations: nothing changes.
    ThreeSectionRouteList(list);
    manager.SetSectionTimes(false);
    manager.RecalculateSectionTimes(stations);
    EXPECT_EQ(list.segments[0].time, 1);
    // Switched on again, so that the single station is the only reason left for the times to stay
    // unchanged.
    manager.SetSectionTimes(true);
    stations.resize(1);
    manager.RecalculateSectionTimes(stations);
    EXPECT_EQ(list.segments[0].time, 1);
}

} // namespace
} // namespace rtg
