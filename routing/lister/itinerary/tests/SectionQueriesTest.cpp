// Section queries of a listed route: the sections a route has, the list built on demand, the
// figures of a section in metres or yards, pause totals and layout column counts.

#include "routing/lister/itinerary/SectionQueries.h"

#include "common/variant/VariantArray.h"
#include "routing/base/RouteListEntry.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/core/tests/ScriptedRouter.h"
#include "routing/lister/itinerary/ItinerarySteps.h"
#include "routing/lister/results/Route.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace rtg;

class SectionQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRouterPortProvider([this] { return &router; });
        InstallItinerarySteps();
        lister = ComPtr<CRouteLister>(new CRouteLister());
        ASSERT_EQ(lister->FinalConstruct(), S_OK);
        ASSERT_EQ(lister->put_Path(ExtBSTR(folder.Path().c_str()).Get()), S_OK);
        ASSERT_EQ(lister->CreateNewRoute(host.ReleaseAndGetAddressOf()), S_OK);
        route = lister->FindRouteInList(host.Get());
        ASSERT_NE(route, nullptr);
        {
            CSyncLock lock(route->m_Lock);
            lock.Lock(INFINITE);
            route->Stations().resize(3);
        }
        // Station, 1000 m in 60 s, station, 400 m and 600 m in 30 s each, station.
        const int levels[] = {1, 5, 1, 5, 5, 1};
        const int lengths[] = {0, 1000, 0, 400, 600, 0};
        AlternativeRouteData& data = route->Alternative(0);
        data.Entries.resize(6);
        for (size_t i = 0; i < 6; ++i) {
            data.Entries[i].m_Importance = levels[i];
            data.Entries[i].m_Distance = lengths[i];
            data.Entries[i].m_Time = lengths[i] == 0 ? 0 : (i == 1 ? 60 : 30);
            data.Entries[i].m_X = static_cast<int32_t>(i) * 100;
        }
        data.Calculated = true;
        data.PauseBuffer = 1;
        data.PausePrescribed = 2;
        data.PauseRespite = 3;
    }
    void TearDown() override {
        route = nullptr;
        host.Reset();
        lister.Reset();
        SetRouterPortProvider({});
        SetRouteListSteps(nullptr);
    }
    // Distance and duration of a section, or the result code in distance.
    std::pair<int32_t, int32_t> Figures(int32_t section) {
        VARIANT info;
        VariantInit(&info);
        const HRESULT hr = GetSectionInfo(*lister, host.Get(), 0, section, &info);
        if (hr != S_OK) {
            VariantClear(&info);
            return {hr, -1};
        }
        int32_t distance = 0;
        int32_t duration = 0;
        {
            const VariantArray cells(info);
            distance = cells.GetAt(0, 1).lVal;
            duration = cells.GetAt(1, 1).lVal;
            EXPECT_EQ(cells.GetAt(4, 0).lVal, 4);
        }
        VariantClear(&info);
        return {distance, duration};
    }

    listerfakes::ScriptedRouter router{false};
    ScratchFolder folder{"section-queries"};
    ComPtr<CRouteLister> lister;
    ComPtr<IRoute> host;
    CRoute* route = nullptr;
};

TEST_F(SectionQueriesTest, SectionsBetweenStations) {
    EXPECT_FALSE(route->Tree(0).Built());
    EXPECT_EQ(Figures(1), std::make_pair(1000, 60));
    // The list was built for the question.
    EXPECT_TRUE(route->Tree(0).Built());
    EXPECT_EQ(Figures(2), std::make_pair(1000, 60));
    for (const int32_t section : {0, 3, -1}) {
        fixtures::TakeThreadError();
        EXPECT_EQ(Figures(section).first, E_INVALIDARG) << section;
        EXPECT_NE(fixtures::TakeThreadError().description.find(
                      u"CROUTELISTER::GetSectionInfo - Value of Section is invalid."),
                  std::u16string::npos);
    }
}

TEST_F(SectionQueriesTest, YardsWithoutTheMetricSystem) {
    {
        CSyncLock lock(route->m_Lock);
        lock.Lock(INFINITE);
        route->m_General.UseMetricSystem = false;
    }
    EXPECT_EQ(Figures(1).first, 1093);
}

TEST_F(SectionQueriesTest, PauseTotalsOfTheListersRoutesOnly) {
    int32_t buffer = 0;
    int32_t prescribed = 0;
    int32_t respite = 0;
    EXPECT_EQ(GetPauseInfo(*lister, host.Get(), 0, &buffer, &prescribed, &respite), S_OK);
    EXPECT_EQ(buffer + prescribed * 10 + respite * 100, 321);
    EXPECT_EQ(GetPauseInfo(*lister, host.Get(), 5, &buffer, &prescribed, &respite), E_INVALIDARG);
    EXPECT_NE(fixtures::TakeThreadError().description.find(
                  u"CROUTELISTER: Value of AltRoute is invalid."),
              std::u16string::npos);
    ComPtr<CRouteLister> other(new CRouteLister());
    ASSERT_EQ(other->FinalConstruct(), S_OK);
    EXPECT_EQ(GetPauseInfo(*other, host.Get(), 0, &buffer, &prescribed, &respite), S_FALSE);
}

TEST_F(SectionQueriesTest, RouteFiguresOfTheListersRoutesOnly) {
    route->Alternative(0).TotalDuration = 600;
    route->Alternative(0).TotalDistance = 1000;
    route->Alternative(0).DynamicDurations = {600};
    VARIANT figures;
    VariantInit(&figures);
    ASSERT_EQ(GetDurationAndDistanceOfRoute(*lister, host.Get(), &figures), S_OK);
    {
        const VariantArray cells(figures);
        EXPECT_EQ(cells.Rows() * cells.Columns(), 10);
    }
    VariantClear(&figures);
    ASSERT_EQ(GetDynamicDurationsOfRoute(*lister, host.Get(), &figures), S_OK);
    VariantClear(&figures);
    ComPtr<CRouteLister> other(new CRouteLister());
    ASSERT_EQ(other->FinalConstruct(), S_OK);
    EXPECT_EQ(GetDurationAndDistanceOfRoute(*other, host.Get(), &figures), E_FAIL);
    EXPECT_EQ(GetDynamicDurationsOfRoute(*other, host.Get(), &figures), E_FAIL);
}

TEST(SectionQueries, ColumnCountsOfTheLayouts) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 54}, {1, 34}, {2, 16}, {3, 11}};
    int32_t amount = -1;
    for (const auto& [type, columns] : cases) {
        EXPECT_EQ(GetAmountEntriesOfEvaluationTyp(type, &amount), S_OK);
        EXPECT_EQ(amount, columns);
    }
    EXPECT_EQ(GetAmountEntriesOfEvaluationTyp(4, &amount), E_FAIL);
    EXPECT_EQ(amount, 0);
}

} // namespace
