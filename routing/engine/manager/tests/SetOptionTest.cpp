/*
 * Runs a distance manager on a small generated map and checks how general options, section options
 * and engine parameter files end up in the engine's settings. Options go in through the manager,
 * and the results are read back from the facade's router, linker and lister parameters and from
 * the attribute states of segments and teleporters. Mocks stand in for the router and the route
 * lister, while the connection and segment matching tests work on the map itself. Settings persist
 * in the manager between calls, so tests that loop over cases reset or overwrite what an earlier
 * case left.
 */
#include "routing/engine/manager/DistanceManager.h"

#include "kernel/geoaccess/MARCTransform.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "routing/base/RtgException.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/manager/ProgressMeter.h"
#include "routing/engine/manager/WorkerContext.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/FakeEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

namespace rtg {
namespace {

using testing::MockRouteLister;
using testing::MockRouter;
using ::testing::NiceMock;

// The map is built and node positions are computed with these same options; if the two differed,
// MapPositionOf would return points that do not lie on the built streets.
constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};

// A segment attribute state as (active, malus1, malus2, level1, level2).
using State = std::tuple<bool, int, int, int, int>;

// A distance manager started on the sample map with a scripted router.
class SetOptionTest : public ::testing::Test {
protected:
    SetOptionTest()
        : manager(EngineFactories{[] { return std::make_unique<NiceMock<MockRouter>>(); },
                                  [] { return std::make_unique<NiceMock<MockRouteLister>>(); }}) {
        // The order matters: the folder must exist before the map is written into it, and the map
        // must be complete before the engine is started on that folder.
        const std::string folder = scratch.Path() + "/map";
        std::filesystem::create_directories(folder);
        sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        mapfixture::BuildMap(sketch, folder + "/", *RoutingDataAccess().Get()->GetFileCache(),
                             kEquator);
        manager.StartEngine(std::u16string(folder.begin(), folder.end()));
    }

    // Reads one segment code's state through the getter's output parameters and packs it into a
    // tuple, so that a test can compare all five values at once.
    State Segment(int32_t code) const {
        bool active = false;
        int16_t m1 = 0;
        int16_t m2 = 0;
        uint16_t l1 = 0;
        uint16_t l2 = 0;
        manager.Layers().GetSegmentAttributeState(code, active, m1, m2, l1, l2);
        return {active, m1, m2, l1, l2};
    }
    std::tuple<bool, int, int> Teleporter(int32_t code) {
        const AttributeState& s =
            manager.Layers().m_TeleporterAttributeStates[static_cast<size_t>(code)];
        return {s.active, s.malus1, s.maxLevel1};
    }
    // These are the facade's own parameters by reference, so a test can also write to them and see
    // whether a later call picks the value up.
    RouterParameter& RP() { return manager.Facade()->RouterParams(); }

    // A sketch node's position in map units, moved by dy engine units.
    LinkPoint MapPositionOf(char id, double dy = 0.0) const {
        // The node id must exist in the sketch, because the lookup result is dereferenced
        // directly. dy is added before the conversion, which changes mx and my in place, so it
        // counts in engine units and not in map units.
        const auto [x, y] = mapfixture::GridPosition(sketch, *sketch.FindNode(id), kEquator);
        double mx = x;
        double my = y + dy;
        BriskUnitsToMercator(mx, my);
        return {mx, my};
    }

    // Members are destroyed in reverse order, so the manager goes before the scratch folder that
    // holds its map. It is mutable so that the const helper Segment can call through it.
    ScratchFolder scratch{"dmopt"};
    mapfixture::Sketch sketch;
    mutable CDistanceManager manager;
};

TEST_F(SetOptionTest, TollsBlockedByBothFactorsConfigureTheTruckTollCode) {
    manager.General().Lkw = true;
    manager.General().AllowAutomaticConfiguration = true;
    // Code 7 is made active beforehand so that the later check proves SetOption cleared it, and
    // not merely that it was never set.
    manager.Layers().SetSegmentAttributeState(7, 5, 5, 1, 1);
    CSectionOptions o;
    o.StandardTollFactor = 2501;
    o.ExtraTollFactor = 2501;
    manager.SetOption(o);
    EXPECT_TRUE(manager.Facade()->AreTollsBlocked());
    // The toll codes keep their maluses; the teleporter's toll code is only switched on.
    EXPECT_EQ(Segment(8), State(true, 2501, 2501, 1, 1));
    EXPECT_TRUE(std::get<0>(Teleporter(8)));
    EXPECT_FALSE(std::get<0>(Segment(7)));

    // One factor open: tolls stay open and both toll codes are cleared.
    o.ExtraTollFactor = 100;
    manager.SetOption(o);
    EXPECT_FALSE(manager.Facade()->AreTollsBlocked());
    EXPECT_FALSE(std::get<0>(Segment(7)));
    EXPECT_FALSE(std::get<0>(Segment(8)));
    EXPECT_FALSE(std::get<0>(Teleporter(8)));
}

TEST_F(SetOptionTest, WithoutVignetteAndNoAutomaticConfigurationSetsOnlyTheMalus) {
    manager.General().WithoutVignette = true;
    manager.General().AllowAutomaticConfiguration = false;
    manager.SetOption(CSectionOptions());
    EXPECT_EQ(RP().VignetteSegmentsMalus, 2501);
    EXPECT_FALSE(manager.Facade()->LinkerParams().AllowVignetteSegments);
    EXPECT_FALSE(std::get<0>(Segment(49)));
    EXPECT_FALSE(std::get<0>(Teleporter(49)));

    // With automatic configuration allowed, the same option also activates code 49 for segments
    // and teleporters; without it, only the malus and the linker flag changed.
    manager.General().AllowAutomaticConfiguration = true;
    manager.SetOption(CSectionOptions());
    EXPECT_TRUE(std::get<0>(Segment(49)));
    EXPECT_TRUE(std::get<0>(Teleporter(49)));
}

TEST_F(SetOptionTest, TimeFactorAgainstTheShortestRouteThreshold) {
    manager.General().ForceShortestTimeFactorTreshold = 20;
    CSectionOptions o;
    // The threshold itself still counts as shortest: 20 against 20 enforces it, 21 does not. The
    // second SetOption must also take the flag back, since the parameters outlive the call.
    o.TimeFactor = 20;
    manager.SetOption(o);
    EXPECT_TRUE(RP().EnforceShortestRoute);
    EXPECT_EQ(RP().DistanceTimeWeighting, 20);
    o.TimeFactor = 21;
    manager.SetOption(o);
    EXPECT_FALSE(RP().EnforceShortestRoute);
}

TEST_F(SetOptionTest, RoadEditorAttributeOptionsBecomeAttributeStates) {
    struct Expect {
        int32_t code;
        State state;
    };
    struct Case {
        const char* name;
        // Each entry pairs an option index with its two numbers: the first says whether the option
        // is set, the second is its value. So {1, 415} applies a limit of 415, while {0, 415}
        // clears the codes despite the value.
        std::vector<std::pair<int, REAttributeOption>> entries;
        std::vector<Expect> segments;
        std::vector<std::pair<int32_t, std::tuple<bool, int, int>>> teleporters;
    };
    // One option can feed several codes at different scales. Height 415 gives level 415 on code 20
    // and 415 / 10 = 41 on code 40. Weight 40000 gives 4000 on code 21 and 400 on code 41, and 400
    // again on code 71 once option 6 is on. Weight 400000 would give 40000 on code 21 and is held
    // at 32767, while code 41 takes its 4000 uncapped.
    const Case cases[] = {
        {"height 415",
         {{0, {1, 415}}},
         {{20, {true, 1, 1, 415, 415}}, {40, {true, 1, 1, 41, 41}}},
         {{20, {true, 1, 415}}}},
        {"weight 40000 and the w that follows",
         {{1, {1, 40000}}, {6, {1, 1}}},
         {{21, {true, 1, 1, 4000, 4000}},
          {41, {true, 1, 1, 400, 400}},
          {46, {true, 1, 1, 1, 1}},
          {71, {true, 2501, 2501, 400, 400}}},
         {{21, {true, 1, 4000}}, {46, {true, 1, 1}}}},
        {"weight 400000 capped",
         {{1, {1, 400000}}, {5, {1, 1}}},
         {{21, {true, 1, 1, 32767, 32767}},
          {41, {true, 1, 1, 4000, 4000}},
          {73, {true, 2501, 2501, 4000, 4000}}},
         {{21, {true, 1, 32767}}}},
        {"hazardous goods set but false clears",
         {{6, {1, 0}}},
         {{46, {false, 1, 1, 1, 1}}, {71, {false, 1, 1, 1, 1}}},
         {{46, {false, 1, 1}}}},
        {"residential trucks without a state take 2500",
         {{9, {1, 0}}},
         {{61, {true, 2500, 2500, 1, 1}}, {74, {true, 2500, 2500, 0, 0}}},
         {}},
        {"preferred trucks without a state take 0",
         {{12, {1, 0}}},
         {{64, {true, 0, 0, 1, 1}}, {77, {true, 0, 0, 0, 0}}},
         {}},
        {"height not set clears",
         {{0, {0, 415}}},
         {{20, {false, 1, 1, 1, 1}}, {40, {false, 1, 1, 1, 1}}},
         {{20, {false, 1, 1}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same manager serves all the cases, so a state left active by an earlier case could
        // satisfy or spoil a later check if it were not cleared here.
        manager.Layers().ClearSegmentAttributeState(0);
        manager.Layers().ClearTeleporterAttributeState(0);
        CSectionOptions o;
        o.REAttributeOptions.assign(kAttributeOptionCount, REAttributeOption{});
        for (int i = 0; i < kAttributeOptionCount; ++i) {
            // Entries left out of the case are "set" limits of 0 or plain flags off, which
            // touch other codes only.
            o.REAttributeOptions[static_cast<size_t>(i)] = {0, 0};
        }
        for (const auto& [index, entry] : c.entries) {
            o.REAttributeOptions[static_cast<size_t>(index)] = entry;
        }
        manager.SetOption(o);
        for (const auto& e : c.segments) {
            const State got = Segment(e.code);
            // For a state expected to be inactive only the active flag is compared; the maluses
            // and levels written in such a case are not checked.
            if (std::get<0>(e.state)) {
                EXPECT_EQ(got, e.state) << e.code;
            } else {
                EXPECT_FALSE(std::get<0>(got)) << e.code;
            }
        }
        for (const auto& [code, expected] : c.teleporters) {
            if (std::get<0>(expected)) {
                EXPECT_EQ(Teleporter(code), expected) << code;
            } else {
                EXPECT_FALSE(std::get<0>(Teleporter(code))) << code;
            }
        }
    }
}

TEST_F(SetOptionTest, AnEmptyAttributeOptionListTouchesNoState) {
    manager.Layers().SetSegmentAttributeState(20, 1, 2, 3, 4);
    manager.SetOption(CSectionOptions());
    // The arguments 1, 2, 3, 4 are expected back as 1, 1, 3, 4: the getter reports 1 for both
    // maluses, and the levels are unchanged.
    EXPECT_EQ(Segment(20), State(true, 1, 1, 3, 4));
}

TEST_F(SetOptionTest, SectionsApplyTheirOwnOrTheDefaultOptionsAndTheSmallestAltCount) {
    CSectionOptions& three = manager.SectionOptionsMap().Find(3, true);
    three.TimeFactor = 50;
    three.AltRoutes = 1;
    manager.SectionOptionsMap().Find(0).AltRoutes = 4;

    // count goes in as the caller's wish and comes out lowered: section 3 allows one alternative,
    // so 3 becomes 1, and the 4 stored under section 0 does not raise it.
    int32_t count = 3;
    manager.SetOptionsForSections(3, count, 0);
    EXPECT_EQ(manager.CurrentSectionOptions(), &three);
    EXPECT_EQ(count, 1);

    count = 3;
    manager.SetOptionsForSections(3, count, 1); // optimising the stop order: the defaults
    EXPECT_EQ(manager.CurrentSectionOptions(), &manager.SectionOptionsMap().Defaults());
    EXPECT_EQ(count, 3);

    // With the file flag on, the call leaves the current options alone. The pointer still names
    // the defaults from the call before, although section 3 has options of its own and the last
    // argument is 0 again.
    manager.SetUsesParameterFile(true);
    manager.SetOptionsForSections(3, count, 0);
    EXPECT_EQ(manager.CurrentSectionOptions(), &manager.SectionOptionsMap().Defaults());
}

TEST_F(SetOptionTest, AFailingStepCarriesItsLocationPath) {
    CDistanceManager unstarted;
    unstarted.SectionOptionsMap();
    int32_t count = 1;
    try {
        // The manager was never started, so applying the cost factors throws. Each enclosing step
        // puts its own name in front as the exception passes outwards, which makes the location
        // read from the outermost call to the failing step.
        unstarted.SetOptionsForSections(0, count, 0);
        FAIL() << "no failure";
    } catch (const RtgException& e) {
        EXPECT_EQ(std::string(ExtBSTR(e.Location()).ToNarrow()),
                  "SetOptionsForSections/SetOption/setting CostFactors");
    }
}

TEST_F(SetOptionTest, ConnectionChecksByDirection) {
    // The general options must be applied first, because they set the linker's parameters, among
    // them the maximum link distance.
    manager.SetGeneralOptions();
    LinkPoint onStreet = MapPositionOf('a');
    EXPECT_TRUE(manager.CheckConnection(onStreet, 0, 1));
    EXPECT_TRUE(manager.CheckConnection(onStreet, 2, 1));
    try {
        manager.CheckConnection(onStreet, 3, 1);
        FAIL() << "no failure";
    } catch (const RtgException& e) {
        EXPECT_EQ(e.Code(), E_INVALIDARG);
        EXPECT_EQ(std::string(ExtBSTR(e.Message()).ToNarrow()), "unknown direction");
        EXPECT_EQ(std::string(ExtBSTR(e.Location()).ToNarrow()), "CheckConnection");
    }
    // Too far from every road: the retry with link flags fails as well, and with
    // IgnoreLinkFlags the first failure is passed on.
    for (const bool ignore : {false, true}) {
        manager.General().IgnoreLinkFlags = ignore;
        LinkPoint far = MapPositionOf('a', -1.0e6);
        EXPECT_THROW(manager.CheckConnection(far, 1, 1), RtgException) << ignore;
    }
}

// An engine parameter file as the parameter manager writes it, with the LinkType line replaced
// (none at all for an empty type) and the trailer's road-editor property switched on.
std::string ParameterFile(const std::string& folder, const std::string& linkType) {
    params::ParamManager writer;
    writer.SetValue("RoadEditorProperties.Segment.Trailer.Enabled", "true");
    std::ostringstream out;
    writer.WriteSections(out, std::string());
    std::istringstream in(out.str());
    std::string text;
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 tests only for a prefix, so a line that merely contains the word
        // further on is copied unchanged.
        if (line.rfind("LinkType", 0) == 0) {
            line = linkType.empty() ? "" : "LinkType = " + linkType;
        }
        text += line + "\n";
    }
    // The type is part of the file name, so the cases in one scratch folder do not overwrite each
    // other's files.
    const std::string path = folder + "/engine" + linkType + ".ini";
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the caller hands its path to the manager.
    std::ofstream(path) << text;
    return path;
}

TEST_F(SetOptionTest, AnEngineParameterFileReplacesTheSectionOptions) {
    struct Case {
        std::string type;
        int32_t expected;
    };
    // Letter case does not matter for the type, as "node" here and "NODE" in the via test both
    // load. A file without the line gives 1, which differs from the 0 that "Smart" and "TOLL"
    // give.
    for (const Case& c :
         {Case{"node", 2}, Case{"Smart", 0}, Case{"TOLL", 0}, Case{"", 1}, Case{"MainNode", 3}}) {
        SCOPED_TRACE(c.type);
        const std::string path = ParameterFile(scratch.Path(), c.type);
        // Clearing first makes the check on code 60 meaningful in each pass: the state has to come
        // from the trailer property of the file just loaded.
        manager.Layers().ClearSegmentAttributeState(0);
        manager.SetKXIniFile(ExtBSTR(path.c_str()));
        EXPECT_TRUE(manager.UsesParameterFile());
        EXPECT_EQ(manager.FileLinkType(), c.expected);
        EXPECT_TRUE(std::get<0>(Segment(60)));
    }
    int32_t count = 1;
    manager.SetOptionsForSections(0, count, 0);
    EXPECT_EQ(manager.CurrentSectionOptions(), nullptr); // the file's parameters stay

    manager.SetKXIniFile(ExtBSTR(""));
    EXPECT_FALSE(manager.UsesParameterFile());
    manager.SetOptionsForSections(0, count, 0);
    EXPECT_NE(manager.CurrentSectionOptions(), nullptr);

    const std::string missing = scratch.Path() + "/none.ini";
    try {
        manager.SetKXIniFile(ExtBSTR(missing.c_str()));
        FAIL() << "no failure";
    } catch (const RtgException& e) {
        // Only a part of the location is compared, so steps named before or after this one do not
        // break the test. The check after it shows that a failed load does not switch the file
        // mode on.
        EXPECT_NE(
            std::string(ExtBSTR(e.Location()).ToNarrow()).find("CDistanceManager::SetKXIniFile"),
            std::string::npos);
    }
    EXPECT_FALSE(manager.UsesParameterFile());
}

TEST_F(SetOptionTest, TheViaCallbackSwitchesSectionOptionsUnlessAFileIsInForce) {
    CSectionOptions& second = manager.SectionOptionsMap().Find(2, true);
    second.Section = 2;
    second.TimeFactor = 33;
    RouterParameter engineSet;
    // Legs count from 0 and sections from 1, so leg 1 selects section 2. The callback fills the
    // struct it is given and also records the leg in the facade.
    manager.OnVia(1, &engineSet);
    EXPECT_EQ(manager.CurrentSectionOptions(), &second);
    EXPECT_EQ(engineSet.DistanceTimeWeighting, 33);
    EXPECT_EQ(manager.Facade()->CurrentLeg(), 1);

    manager.SetKXIniFile(ExtBSTR(ParameterFile(scratch.Path(), "NODE").c_str()));
    // Set after the file is loaded, 12 serves as a marker: it can reach engineSet only if the
    // callback copies the facade's parameters instead of applying section options, which would
    // give 33 for section 2.
    RP().DistanceTimeWeighting = 12;
    manager.OnVia(0, &engineSet);
    EXPECT_EQ(manager.CurrentSectionOptions(), &second); // kept
    EXPECT_EQ(engineSet.DistanceTimeWeighting, 12);
}

// Segment routing prescribes a ferry from station 1 to station 2: the section ending at the
// landing (section 2) gets no road at all, so that the ferry alone joins the two stations; the
// sections before and after it keep the options' speeds.
TEST_F(SetOptionTest, TheSectionEndingAtAFerryLandingUsesNoRoad) {
    // The third field marks a ferry landing. Leg n runs from station n to station n + 1, so the
    // landing at index 2 is the end of leg 1.
    const std::vector<CDistanceManager::StationPosition> stations = {
        {0, 0, false}, {10, 10, false}, {20, 20, true}, {30, 30, false}};
    manager.SetCurrentStations(&stations);
    const auto noRoad = [](const RouterParameter& p) {
        for (const auto& row : p.m_speedTable.Speeds) {
            for (const uint8_t speed : row) {
                if (speed != 0) {
                    return false;
                }
            }
        }
        return p.m_speedTable.MaximumSpeed == 255 && p.DistanceTimeWeighting == 90 &&
               !p.EnforceShortestRoute;
    };
    // The legs run in order on one manager, so leg 2 also proves that the normal speeds return
    // after the roadless leg. Both the struct passed in and the facade's own parameters must
    // agree.
    for (const int32_t leg : {0, 1, 2}) {
        SCOPED_TRACE(leg);
        RouterParameter engineSet;
        manager.OnVia(leg, &engineSet);
        EXPECT_EQ(noRoad(engineSet), leg == 1);
        EXPECT_EQ(noRoad(RP()), leg == 1);
    }
    // The manager keeps only a pointer to the local vector and outlives it, so the pointer is
    // withdrawn before the vector goes out of scope.
    manager.SetCurrentStations(nullptr);
}

TEST_F(SetOptionTest, GeneralOptionsLinkRadiusAndBicycle) {
    struct Case {
        int32_t radius;
        int32_t expected;
    };
    // A positive radius is multiplied by 1000 and capped at 50000, so 2 gives 2000 and 65 stops at
    // the cap. A negative one is used unscaled without its sign: -300 gives 300.
    for (const Case c : {Case{65, 50000}, Case{-300, 300}, Case{2, 2000}, Case{0, 0}}) {
        manager.General().MaxLinkRad = c.radius;
        manager.SetGeneralOptions();
        EXPECT_EQ(manager.Facade()->LinkerParams().MaximumDistance, c.expected) << c.radius;
    }
    // 60000 does not fit a signed 16-bit number, so the check below also shows that the cost is
    // not narrowed to one on its way to the router.
    manager.General().UTurnMalus = 60000;
    const_cast<CSectionOptions&>(manager.SectionOptionsMap().Defaults()).Vehicle.m_VehicleType = 64;
    manager.SetGeneralOptions();
    EXPECT_EQ(RP().UTurnCost, 60000);
    EXPECT_EQ(manager.Facade()->LinkerParams().GetMinimumNetworkClass(), 1);
    EXPECT_EQ(manager.Facade()->LinkerParams().GetMaximumNetworkClass(), 7);
}

// Segment matching on the sample map: a point in the middle of a street rates that street's
// segment with the point and its four probes; a point far from every road rates nothing; a
// cancelled command stops before the next point.
TEST_F(SetOptionTest, SegmentMatchingRatesTheSegmentsNearThePoints) {
    const LinkPoint a = MapPositionOf('a');
    const LinkPoint b = MapPositionOf('b');
    TrackPoints points;
    points.Resize(2);
    // The midpoint of nodes a and b lies on the street that joins them; lround keeps the integer
    // track point within half a unit of it.
    points[0].x = static_cast<int32_t>(std::lround((a.x + b.x) / 2));
    points[0].y = static_cast<int32_t>(std::lround((a.y + b.y) / 2));
    points[1].x = points[0].x + 5000000; // far outside the map
    points[1].y = points[0].y;
    std::map<uint64_t, int32_t> scores;
    // The meter is optional: with a null pointer the matching runs without progress reports.
    manager.MatchSegmentPoints(points, scores, nullptr);
    ASSERT_EQ(scores.size(), 1U);
    // 100 for the point on the street, nearly 50 for each probe 3 units off it.
    EXPECT_GT(scores.begin()->second, 290);
    EXPECT_LE(scores.begin()->second, 300);
    // The upper 16 bits of a segment id hold the country number, so the shift by 48 leaves just
    // that.
    EXPECT_EQ(scores.begin()->first >> 48, 49U); // a German segment
    // Its end nodes are read back by the same id; an id the network lacks reads nothing.
    UniqueGeoID first;
    UniqueGeoID second;
    EXPECT_TRUE(manager.Facade()->ReadSegmentNodes(scores.begin()->first, first, second));
    EXPECT_NE(first, second);
    EXPECT_FALSE(manager.Facade()->ReadSegmentNodes(scores.begin()->first + 5000, first, second));
    EXPECT_FALSE(manager.Facade()->ReadSegmentNodes(uint64_t{1} << 63, first, second));

    WorkerContext context;
    ProgressMeter meter(&context); // idle: the sub-steps report nothing
    // The flag is set before matching starts and reaches it only through the meter's context. The
    // first point would score if it were processed, so the empty map proves that the cancel is
    // noticed before any rating.
    context.cancelled = true;
    std::map<uint64_t, int32_t> none;
    try {
        manager.MatchSegmentPoints(points, none, &meter);
        FAIL() << "no cancel";
    } catch (const RtgCancelException&) {
    }
    EXPECT_TRUE(none.empty());
}

TEST_F(SetOptionTest, GeneralOptionsNameTheListersLanguage) {
    MARCTransform table;
    manager.General().LanguageId = 0x0407;
    manager.SetGeneralOptions();
    // The expected value comes from the same kind of lookup table by language name, so no internal
    // id is fixed here. 0x0407 and 0x0409 are the Windows ids for German and US English, and the
    // second call shows that a later change replaces the earlier language.
    EXPECT_EQ(manager.Facade()->ListerParams().languageCode, table.GetLanguageId("GER"));
    manager.General().LanguageId = 0x0409;
    manager.SetGeneralOptions();
    EXPECT_EQ(manager.Facade()->ListerParams().languageCode, table.GetLanguageId("ENG"));
}

} // namespace
} // namespace rtg
