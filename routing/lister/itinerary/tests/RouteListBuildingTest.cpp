// Route evaluation and route-list building through a lister: entry keys by level code, what is
// listed, a second build, alternatives without segments, the toll step's failure text, the
// failure location path, and the direction angles.

#include "routing/lister/itinerary/RouteListBuilding.h"

#include "routing/base/RouteListEntry.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/core/tests/ListerFixture.h"
#include "routing/lister/core/tests/ScriptedRouter.h"
#include "routing/lister/itinerary/ItinerarySteps.h"
#include "routing/lister/results/Route.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rtg;

std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

class RouteListBuildingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRouterPortProvider([this] { return &router; });
        InstallItinerarySteps();
        lister = ComPtr<CRouteLister>(new CRouteLister());
        ASSERT_EQ(lister->FinalConstruct(), S_OK);
        // A map folder without "Rtg.ini": the built-in vocabulary.
        ASSERT_EQ(lister->put_Path(ExtBSTR(folder.Path().c_str()).Get()), S_OK);
        route = CRoute::Create(ExtBSTR(u"r"));
        ASSERT_TRUE(route);
    }
    void TearDown() override {
        route.Reset();
        lister.Reset();
        SetRouterPortProvider({});
        SetRouteListSteps(nullptr);
    }
    // Records of the given level codes (rest type 1 where a pause is asked for), 100 m each.
    void Records(int32_t alternative, const std::vector<std::pair<int, int>>& levelsAndRests) {
        AlternativeRouteData& data = route->Alternative(alternative);
        data.Entries.resize(levelsAndRests.size());
        for (size_t i = 0; i < levelsAndRests.size(); ++i) {
            RouteListEntry& r = data.Entries[i];
            r.m_Importance = levelsAndRests[i].first;
            r.m_Distance = 100;
            r.m_Time = 10;
            r.m_X = static_cast<int32_t>(i) * 100;
            r.m_StreetName = ExtBSTR(u"Hauptstraße");
            // As the segment evaluation leaves them: metres and seconds from the start.
            r.m_Value1 = static_cast<int32_t>(i) * 100;
            r.m_Value2 = static_cast<int32_t>(i) * 10;
        }
        data.Calculated = true;
        // The pauses stand for what the segment evaluation wrote.
        data.SegmentsEvaluated = true;
        for (size_t i = 0; i < levelsAndRests.size(); ++i) {
            data.Entries[i].m_RestType = levelsAndRests[i].second;
        }
    }
    void SetStart(double date) {
        CSyncLock lock(route->m_Lock);
        lock.Lock(INFINITE);
        route->m_General.StartDateTime = date;
        route->m_General.IsTimeStartTime = true;
    }
    // The record indices of the filed entries in the tree's pre-order.
    std::vector<int32_t> FiledIndices(int32_t alternative) {
        CResultListTree& tree = route->Tree(alternative);
        tree.ResetCursor();
        std::vector<int32_t> indices;
        TreeElement* element = nullptr;
        ExtBSTR error;
        int32_t level = 0;
        while (tree.MoveNext(element, error, level, 3, true, true)) {
            if (element->Item) {
                indices.push_back(element->Item->Index);
            }
        }
        return indices;
    }

    listerfakes::ScriptedRouter router{false};
    ScratchFolder folder{"route-list-building"};
    ComPtr<CRouteLister> lister;
    ComPtr<CRoute> route;
};

TEST_F(RouteListBuildingTest, LevelCodesGiveTheEntryKeys) {
    Records(0, {{5, 0}, {11, 0}, {1, 0}, {11, 0}, {13, 0}, {14, 0}, {13, 1}, {20, 1}});
    ASSERT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
    // (-1, 0, -1, -1), (-1, 0, 0, -1), (0, -1, -1, -1), (0, 0, 0, -1): the station opens the
    // first level-0 entry, in front of the one the first two entries opened. 13 and 14 without
    // a pause list nothing; 13 with a pause is filed under the level-2 rule; 20 with a pause
    // is not filed.
    EXPECT_EQ(FiledIndices(0), (std::vector<int32_t>{2, 3, 6, 0, 1}));
    CResultListTree& tree = route->Tree(0);
    EXPECT_EQ(tree.Counter(4), 5);
    EXPECT_TRUE(tree.Built());
    EXPECT_TRUE(route->Alternative(0).RouteEvaluated);

    ASSERT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
    EXPECT_EQ(route->Tree(0).Counter(4), 5);
}

TEST_F(RouteListBuildingTest, EntriesAreTimedFromTheStart) {
    SetStart(40000.0);
    Records(0, {{1, 0}, {5, 0}, {1, 0}});
    ASSERT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
    TreeElement* element = nullptr;
    ExtBSTR error;
    ASSERT_TRUE(route->Tree(0).FindTreeElement({1, -1, -1, -1}, element, error));
    EXPECT_DOUBLE_EQ(element->Item->Time, 40000.0 + 20.0 / 86400.0);
    EXPECT_DOUBLE_EQ(element->Item->Km, 0.2);
    EXPECT_EQ(Text(element->Item->Symbol), u"eflag");
    EXPECT_EQ(Text(element->Item->Coordinates), u"200,0");
}

TEST_F(RouteListBuildingTest, CorridorStayDelaysOnlyTheNextListedEntry) {
    SetStart(40000.0);
    Records(0, {{1, 0}, {5, 0}, {1, 0}});
    RouteCorridorObject object;
    object.Entry = 0;
    object.StayTime = 1800;
    object.Text = ExtBSTR(u"Rastplatz");
    route->Alternative(0).CorridorObjects.push_back(object);
    ASSERT_EQ(BuildRouteList(*lister, *route, 0, false), 0);
    std::vector<std::pair<int, double>> filed; // kind, seconds after the start
    CResultListTree& tree = route->Tree(0);
    tree.ResetCursor();
    TreeElement* element = nullptr;
    ExtBSTR error;
    int32_t level = 0;
    while (tree.MoveNext(element, error, level, 3, true, true)) {
        if (element->Item) {
            filed.emplace_back(element->Item->Kind,
                               std::round((element->Item->Time - 40000.0) * 86400.0));
        }
    }
    // Start (0 s), the object behind it, the road (10 s + 1800 s), the destination (20 s).
    const std::vector<std::pair<int, double>> expected{{0, 0.0}, {1, 0.0}, {0, 1810.0}, {0, 20.0}};
    EXPECT_EQ(filed, expected);
}

TEST_F(RouteListBuildingTest, AlternativeWithoutSegments) {
    route->Alternative(1).RouteEvaluated = true;
    EXPECT_EQ(BuildRouteList(*lister, *route, 1, false), 1);
    EXPECT_FALSE(route->Tree(1).Built());

    fixtures::TakeThreadError();
    EXPECT_EQ(BuildRouteList(*lister, *route, 2, false), E_FAIL);
    EXPECT_EQ(fixtures::TakeThreadError().description,
              u"There was no calculation of alternative route: 2");
    EXPECT_FALSE(route->Tree(2).Built());
}

TEST_F(RouteListBuildingTest, FailingTollStepLeavesACompleteListAndItsText) {
    {
        CSyncLock lock(route->m_Lock);
        lock.Lock(INFINITE);
        route->m_General.UseTollCostExtension = true;
    }
    Records(0, {{1, 0}, {5, 0}, {1, 0}});
    ListBuildSteps steps;
    steps.Toll = [](CRouteLister&, CRoute&, int32_t) -> ExtBSTR {
        throw RtgException(E_FAIL, ExtBSTR(u"toll library down"));
    };
    ASSERT_EQ(BuildRouteList(*lister, *route, 0, false, steps), 0);
    EXPECT_EQ(route->Tree(0).Counter(4), 3);
    EXPECT_EQ(Text(route->CountryInfo(0).Error), u"toll library down");
}

TEST_F(RouteListBuildingTest, FailureLocationNamesBothCatches) {
    Records(0, {{1, 0}, {1, 0}});
    ListBuildSteps steps;
    steps.Emission = [](CRouteLister&, CRoute&, int32_t) -> ExtBSTR {
        throw RtgException(ExtBSTR(u"EmissionStep"), E_FAIL, ExtBSTR(u"x"));
    };
    try {
        BuildRouteList(*lister, *route, 0, false, steps);
        FAIL() << "no failure";
    } catch (const RtgException& failure) {
        EXPECT_EQ(Text(failure.Location()),
                  u"BuildRouteList(outercatch)/BuildRouteList(innercatch)/EmissionStep");
    }
}

TEST_F(RouteListBuildingTest, CalculatedRouteIsEvaluatedAndListedWithItsTexts) {
    ComPtr<IRoute> host;
    ASSERT_EQ(lister->CreateNewRoute(host.ReleaseAndGetAddressOf()), S_OK);
    listerfakes::Variant stations;
    listerfakes::StationList(stations.v, 2);
    ASSERT_EQ(lister->put_RouteStations(host.Get(), stations.v), S_OK);
    CRoute* object = lister->FindRouteInList(host.Get());
    ASSERT_NE(object, nullptr);
    // Drawn at once: the listing thread evaluates the segments.
    ASSERT_EQ(lister->CalcRouteExtended(host.Get(), TRUE), S_OK);
    EXPECT_TRUE(object->DrawImmediately());
    // The engine's records: start, Hauptstraße, a right turn onto Friedrichstraße, destination.
    router.Answer(listerfakes::ListedAfter(
        [&] {
            CSyncLock lock(object->DataLock());
            lock.Lock(INFINITE);
            AlternativeRouteData& data = object->Alternative(0);
            data.Entries.resize(4);
            const int levels[] = {1, 12, 5, 1};
            const int lengths[] = {0, 300, 200, 0};
            for (size_t i = 0; i < 4; ++i) {
                data.Entries[i].m_Importance = levels[i];
                data.Entries[i].m_Distance = lengths[i];
                data.Entries[i].m_Time = lengths[i] / 10;
                data.Entries[i].m_X = static_cast<int32_t>(i) * 100;
            }
            data.Entries[1].m_StreetName = ExtBSTR(u"Hauptstra\u00dfe");
            RouteListEntry& turn = data.Entries[2];
            turn.m_StreetName = ExtBSTR(u"Friedrichstra\u00dfe");
            turn.m_SuccessorRoad = ExtBSTR(u"Friedrichstra\u00dfe");
            turn.m_ManeuverKind = 2;
            turn.m_Turn = 2;
        },
        0, 0, true));
    router.RunAll();
    bool evaluated = false;
    for (int wait = 0; wait < 500 && !evaluated; ++wait) {
        {
            CSyncLock lock(object->DataLock());
            lock.Lock(INFINITE);
            evaluated = object->Alternative(0).SegmentsEvaluated;
        }
        if (!evaluated) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(evaluated);
    EXPECT_EQ(object->Alternative(0).Entries[3].m_Value1, 500);
    EXPECT_EQ(object->EvaluatedMask(), 1);

    VARIANT list;
    VariantInit(&list);
    ASSERT_EQ(lister->GetRoute(host.Get(), 0, 3, VARIANT_FALSE, &list), S_OK);
    VariantClear(&list);
    std::vector<std::u16string> descriptions;
    CResultListTree& tree = object->Tree(0);
    tree.ResetCursor();
    TreeElement* element = nullptr;
    ExtBSTR error;
    int32_t level = 0;
    while (tree.MoveNext(element, error, level, 3, true, true)) {
        if (element->Item && element->Item->Index == 2) {
            descriptions.push_back(Text(element->Item->Description));
        }
    }
    EXPECT_EQ(descriptions,
              std::vector<std::u16string>{u"rechts abbiegen auf Friedrichstra\u00dfe "});
}

TEST(SegmentDirection, HeadingsInDegrees) {
    struct Case {
        int x;
        int y;
        int degrees;
    };
    const Case cases[] = {{10, 0, 0},   {0, 10, 90},      {-10, 0, 180}, {0, -10, -90},
                          {10, 10, 45}, {-10, -10, -135}, {10, -1, -6}};
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentDirection(0, 0, c.x, c.y), c.degrees) << c.x << "," << c.y;
    }
}

} // namespace
