// Section queries of a listed route: the sections a route has, the list built on demand, the
// figures of a section in metres or yards, pause totals and layout column counts.

#include "routing/lister/itinerary/SectionQueries.h"

#include "common/variant/VariantArray.h"
#include "platform/com/ComObject.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RouteListEntry.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/itinerary/ItinerarySteps.h"
#include "routing/lister/itinerary/PauseScheduling.h"
#include "routing/lister/results/Route.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/ScriptedRouter.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rtg;

// Sets up one lister with one route of three stations whose entries are written by hand, so the
// expected figures follow from the arrays in SetUp. Tests with several cases call TearDown and
// SetUp themselves to get a fresh route for each case.
class SectionQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The provider and the steps are installed outside the lister, and the lambda refers to
        // this fixture. TearDown must take both back, or later tests would reach a destroyed
        // router.
        SetRouterPortProvider([this] { return &router; });
        InstallItinerarySteps();
        lister = ComPtr<CRouteLister>(new CRouteLister());
        ASSERT_EQ(lister->FinalConstruct(), S_OK);
        ASSERT_EQ(lister->put_Path(ExtBSTR(folder.Path().c_str()).Get()), S_OK);
        ASSERT_EQ(lister->CreateNewRoute(host.ReleaseAndGetAddressOf()), S_OK);
        // A plain pointer to the lister's own object behind the host interface. It gives the tests
        // access to the entries and locks, and must not be used once the host and lister
        // references are released.
        route = lister->FindRouteInList(host.Get());
        ASSERT_NE(route, nullptr);
        {
            // The stations are changed under the route's lock, and the block gives it back before
            // the tests start, some of which take the same lock.
            CSyncLock lock(route->m_Lock);
            lock.Lock(INFINITE);
            route->Stations().resize(3);
        }
        // Station, 1000 m in 60 s, station, 400 m and 600 m in 30 s each, station.
        const int levels[] = {1, 5, 1, 5, 5, 1};
        // A length of 0 marks a station, which also gets time 0. Of the others, entry 1 takes 60 s
        // and entries 4 and 5 take 30 s each, so both sections come to 1000 m in 60 s.
        const int lengths[] = {0, 1000, 0, 400, 600, 0};
        AlternativeRouteData& data = route->Alternative(0);
        data.Entries.resize(6);
        for (size_t i = 0; i < 6; ++i) {
            data.Entries[i].m_Importance = levels[i];
            data.Entries[i].m_Distance = lengths[i];
            data.Entries[i].m_Time = lengths[i] == 0 ? 0 : (i == 1 ? 60 : 30);
            data.Entries[i].m_X = static_cast<int32_t>(i) * 100;
        }
        // Presents the entries as a finished calculation. The pause totals 1, 2 and 3 differ so
        // that exchanged output parameters would be noticed.
        data.Calculated = true;
        data.PauseBuffer = 1;
        data.PausePrescribed = 2;
        data.PauseRespite = 3;
    }
    void TearDown() override {
        // The raw pointer is cleared before the references that keep its object alive, and the
        // hooks go last, once the lister has been released.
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
        // Any result other than S_OK is handed back in place of the distance, with -1 as duration,
        // so a test can compare a code and a figure through the same call.
        if (hr != S_OK) {
            VariantClear(&info);
            return {hr, -1};
        }
        int32_t distance = 0;
        int32_t duration = 0;
        {
            // Values are in column 1 and the row's key is in column 0, which the check on row 4
            // confirms. The block ends the accessor before VariantClear frees the array it works
            // on.
            const VariantArray cells(info);
            distance = cells.GetAt(0, 1).lVal;
            duration = cells.GetAt(1, 1).lVal;
            EXPECT_EQ(cells.GetAt(4, 0).lVal, 4);
        }
        VariantClear(&info);
        return {distance, duration};
    }

    // Members are destroyed in reverse order, so the router and the folder outlive the lister that
    // uses them.
    listerfakes::ScriptedRouter router{false};
    ScratchFolder folder{"section-queries"};
    ComPtr<CRouteLister> lister;
    ComPtr<IRoute> host;
    CRoute* route = nullptr;
};

TEST_F(SectionQueriesTest, SectionsBetweenStations) {
    // Establishes that the list is not there yet; otherwise the check after the query would prove
    // nothing.
    EXPECT_FALSE(route->Tree(0).Built());
    EXPECT_EQ(Figures(1), std::make_pair(1000, 60));
    // The list was built for the question.
    EXPECT_TRUE(route->Tree(0).Built());
    EXPECT_EQ(Figures(2), std::make_pair(1000, 60));
    // Sections count from 1, and three stations make two of them. Zero, a negative number and the
    // number just past the last section are all refused.
    for (const int32_t section : {0, 3, -1}) {
        // Takes away any error left on this thread, so that the description read below belongs to
        // this call.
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
    // 1000 m / 0.9144 = 1093.6 yards; the fraction is cut off, not rounded up to 1094.
    EXPECT_EQ(Figures(1).first, 1093);
}

TEST_F(SectionQueriesTest, PauseTotalsOfTheListersRoutesOnly) {
    int32_t buffer = 0;
    int32_t prescribed = 0;
    int32_t respite = 0;
    EXPECT_EQ(GetPauseInfo(*lister, host.Get(), 0, &buffer, &prescribed, &respite), S_OK);
    // Packs the three totals into one number: 1 + 2 * 10 + 3 * 100 = 321. An exchange of two
    // outputs would give a different number.
    EXPECT_EQ(buffer + prescribed * 10 + respite * 100, 321);
    EXPECT_EQ(GetPauseInfo(*lister, host.Get(), 5, &buffer, &prescribed, &respite), E_INVALIDARG);
    EXPECT_NE(fixtures::TakeThreadError().description.find(
                  u"CROUTELISTER: Value of AltRoute is invalid."),
              std::u16string::npos);
    ComPtr<CRouteLister> other(new CRouteLister());
    ASSERT_EQ(other->FinalConstruct(), S_OK);
    // A route that belongs to another lister is not an error here: S_FALSE, as opposed to
    // E_INVALIDARG for an alternative that does not exist.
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
    // Clearing also resets the variant to empty, so it can serve as the output of the next call.
    VariantClear(&figures);
    ComPtr<CRouteLister> other(new CRouteLister());
    ASSERT_EQ(other->FinalConstruct(), S_OK);
    // For a foreign route these two queries answer E_FAIL, where GetPauseInfo answers S_FALSE.
    // Callers cannot treat the three alike.
    EXPECT_EQ(GetDurationAndDistanceOfRoute(*other, host.Get(), &figures), E_FAIL);
    EXPECT_EQ(GetDynamicDurationsOfRoute(*other, host.Get(), &figures), E_FAIL);
}

TEST_F(SectionQueriesTest, ListersInterfaceAnswersSectionsAndPauses) {
    // The same questions as above, asked through the COM interface a host uses, so results and
    // error texts must come through it unchanged.
    ComPtr<IRouteLister6> own;
    ASSERT_EQ(lister->QueryInterface(IID_IRouteLister6, own.PutVoid()), S_OK);
    VARIANT info;
    VariantInit(&info);
    ASSERT_EQ(own->GetSectionInfo(host.Get(), 0, 2, &info), S_OK);
    {
        const VariantArray cells(info);
        EXPECT_EQ(cells.GetAt(0, 1).lVal, 1000);
        EXPECT_EQ(cells.GetAt(1, 1).lVal, 60);
    }
    VariantClear(&info);
    fixtures::TakeThreadError();
    EXPECT_EQ(own->GetSectionInfo(host.Get(), 0, 3, &info), E_INVALIDARG);
    EXPECT_NE(fixtures::TakeThreadError().description.find(
                  u"CROUTELISTER::GetSectionInfo - Value of Section is invalid."),
              std::u16string::npos);
    LONG buffer = 0;
    LONG prescribed = 0;
    LONG respite = 0;
    EXPECT_EQ(own->GetPauseInfo(host.Get(), 0, &buffer, &prescribed, &respite), S_OK);
    EXPECT_EQ(buffer + prescribed * 10 + respite * 100, 321);
}

TEST_F(SectionQueriesTest, ListBuildWaitsForTheOptionsLockBeforeTheDataLock) {
    // This thread stands for a clearing under RouteLock (ResetRoute, put_RouteStations): it
    // holds the route's options lock and then needs the data lock. A list build on another
    // thread must not hold the data lock while it waits for the options lock.
    CSyncLock options(route->m_Lock);
    // Taken before the reader starts, so the reader is certain to find the options lock occupied.
    options.Lock(INFINITE);
    std::thread reader([&] {
        VARIANT list;
        VariantInit(&list);
        EXPECT_EQ(lister->GetRoute(host.Get(), 0, 3, VARIANT_FALSE, &list), S_OK);
        VariantClear(&list);
    });
    // Time for the reader to reach its locks; the result does not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    CSyncLock data(route->DataLock());
    // If the reader held the data lock while waiting for the options lock, this would run into its
    // five seconds and return false. The time limit turns a deadlock into a failed check instead
    // of a test that hangs.
    const bool taken = data.TryLock(5000);
    data.Unlock();
    // Must come before the join: the reader cannot finish its list until it gets the options lock,
    // so joining first would wait forever.
    options.Unlock();
    reader.join();
    // Checked after the join, so the thread has ended whatever the outcome.
    EXPECT_TRUE(taken);
    EXPECT_TRUE(route->Tree(0).Built());
}

// A break calculator that keeps the legs' first and second values of its input and answers no
// breaks.
class LegRecorder final : public ComObject<LegRecorder, _IExternalBreakCalculator> {
public:
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    // Elements 0 and 1 of the input are vectors with one value per leg. They are copied out
    // because the input belongs to the caller. The empty output stands for "no breaks".
    HRESULT Calculate(VARIANT input, VARIANT* output) override {
        const VariantArray elements(input);
        first = Values(elements.GetAt(0));
        second = Values(elements.GetAt(1));
        VariantInit(output);
        return S_OK;
    }

private:
    static std::vector<int32_t> Values(const VARIANT& vector) {
        std::vector<int32_t> values;
        // Starting at -1 makes the loop run zero times if no upper bound can be read. The loop
        // assumes a lower bound of 0 and elements of 32 bits, since each one is copied straight
        // into an int32_t.
        LONG upper = -1;
        SafeArrayGetUBound(vector.parray, 1, &upper);
        for (LONG i = 0; i <= upper; ++i) {
            int32_t value = 0;
            SafeArrayGetElement(vector.parray, &i, &value);
            values.push_back(value);
        }
        return values;
    }
};

TEST_F(SectionQueriesTest, BreakCalculatorGetsTheLegsOfTheAlternative) {
    // The first number of a leg does not reach the vectors compared below; the second and third
    // do, in the order of the legs.
    route->Alternative(0).Legs = {{1, 60, 1000}, {2, 70, 900}};
    const ComPtr<LegRecorder> calculator = MakeComObject<LegRecorder>();
    ASSERT_EQ(
        lister->put_BreakCalculator(static_cast<_IExternalBreakCalculator*>(calculator.Get())),
        S_OK);
    // Asking for a section builds the list, and that build is what calls the calculator. Without
    // this query the recorder would stay empty.
    EXPECT_EQ(Figures(1).first, 1000);
    EXPECT_EQ(calculator->first, (std::vector<int32_t>{60, 70}));
    EXPECT_EQ(calculator->second, (std::vector<int32_t>{1000, 900}));
}

// A break calculator that answers one break at the second station.
class OneBreak final : public ComObject<OneBreak, _IExternalBreakCalculator> {
public:
    explicit OneBreak(int32_t kind) : m_kind(kind) {}
    HRESULT Calculate(VARIANT /*input*/, VARIANT* output) override {
        VariantInit(output);
        // The answer is a list with one element, and that element is itself a table of four rows,
        // each a field key and its value.
        VariantArray breaks(*output, 1, 0, -1, 0);
        OwnedVariant pairs;
        {
            VariantArray cells(pairs.Get(), 4, 0, 2, 0);
            // The station index counts from 0, so 1 is the second station, entry 2 of the fixture.
            // The start of 60 s is when the first section ends.
            const int32_t values[4][2] = {{ebfRestType, m_kind},
                                          {ebfStartTime, 60},
                                          {ebfDuration, 600},
                                          {ebfStationIndex, 1}};
            for (int32_t row = 0; row < 4; ++row) {
                for (int32_t column = 0; column < 2; ++column) {
                    VARIANT value;
                    VariantInit(&value);
                    value.vt = VT_I4;
                    value.lVal = values[row][column];
                    cells.SetAt(value, row, column);
                }
            }
        }
        breaks.SetAt(pairs.Get(), 0);
        return S_OK;
    }

private:
    int32_t m_kind;
};

TEST_F(SectionQueriesTest, BreakCalculatorOfTheRouteGoesBeforeTheListers) {
    // Which calculator answers shows in the total the break adds to and in the station's rest
    // type: the waiting break counts as buffer, the break at the stop as prescribed.
    struct Case {
        bool routeCalculator;
        bool listerCalculator;
        int32_t restType;
        int32_t buffer;
        int32_t prescribed;
    };
    // With both calculators set, the route's waiting break decides: buffer 1 + 600 = 601 and
    // prescribed stays 2. With the lister's alone, the 600 s go to prescribed: 2 + 600 = 602.
    const Case cases[] = {
        {true, true, ertWaiting, 1 + 600, 2},
        {true, false, ertWaiting, 1 + 600, 2},
        {false, true, ertBreakAtStop, 1, 2 + 600},
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp for the first case. Later ones need a new route,
        // because the list is built by then and the break has been added to its totals.
        if (&c != &cases[0]) {
            TearDown();
            SetUp();
        }
        const ComPtr<OneBreak> ofRoute = MakeComObject<OneBreak>(ertWaiting);
        const ComPtr<OneBreak> ofLister = MakeComObject<OneBreak>(ertBreakAtStop);
        ComPtr<IExternalBreaks> routeBreaks;
        ASSERT_EQ(host->QueryInterface(IID_IExternalBreaks, routeBreaks.PutVoid()), S_OK);
        if (c.routeCalculator) {
            // The route's setter answers S_FALSE even though the calculator is used afterwards, as
            // the totals show; the lister's setter answers S_OK.
            ASSERT_EQ(routeBreaks->put_BreakCalculator(ofRoute->GetUnknown()), S_FALSE);
        }
        if (c.listerCalculator) {
            ASSERT_EQ(lister->put_BreakCalculator(
                          static_cast<_IExternalBreakCalculator*>(ofLister.Get())),
                      S_OK);
        }
        // The second section starts with the station that takes the break.
        EXPECT_EQ(Figures(2).first, 1000);
        // The break lands on the station's own entry, which takes over the rest type and the 600 s
        // as its stay.
        EXPECT_EQ(route->Alternative(0).Entries[2].m_RestType, c.restType);
        EXPECT_EQ(route->Alternative(0).Entries[2].m_StayTime, 600);
        LONG buffer = 0;
        LONG prescribed = 0;
        LONG respite = 0;
        ComPtr<IRouteLister6> own;
        ASSERT_EQ(lister->QueryInterface(IID_IRouteLister6, own.PutVoid()), S_OK);
        EXPECT_EQ(own->GetPauseInfo(host.Get(), 0, &buffer, &prescribed, &respite), S_OK);
        EXPECT_EQ(buffer, c.buffer) << c.routeCalculator << c.listerCalculator;
        EXPECT_EQ(prescribed, c.prescribed) << c.routeCalculator << c.listerCalculator;
    }
}

// A break calculator that answers the breaks it is given: rest type, start, duration and
// station index of each.
class ScriptedBreaks final : public ComObject<ScriptedBreaks, _IExternalBreakCalculator> {
public:
    // The order inside an array must match the keys written in Calculate: rest type, start,
    // duration, station index.
    std::vector<std::array<int32_t, 4>> breaks;
    HRESULT Calculate(VARIANT /*input*/, VARIANT* output) override {
        VariantInit(output);
        VariantArray list(*output, static_cast<int32_t>(breaks.size()), 0, -1, 0);
        for (size_t i = 0; i < breaks.size(); ++i) {
            OwnedVariant pairs;
            {
                VariantArray cells(pairs.Get(), 4, 0, 2, 0);
                const int32_t keys[4] = {ebfRestType, ebfStartTime, ebfDuration, ebfStationIndex};
                for (int32_t row = 0; row < 4; ++row) {
                    VARIANT value;
                    VariantInit(&value);
                    value.vt = VT_I4;
                    value.lVal = keys[row];
                    cells.SetAt(value, row, 0);
                    value.lVal = breaks[i][static_cast<size_t>(row)];
                    cells.SetAt(value, row, 1);
                }
            }
            list.SetAt(pairs.Get(), static_cast<int32_t>(i));
        }
        return S_OK;
    }
};

// The host's calculator answers breaks of any length: what a host then reads of the pauses is
// the breaks the route has room for, and the section keeps its figures.
TEST_F(SectionQueriesTest, BreaksOfAnyLengthFromTheHostsCalculator) {
    struct Case {
        const char* name;
        std::vector<std::array<int32_t, 4>> breaks;
        LONG prescribed;
    };
    // A break that does not fit is left out whole, not shortened, so the total stays at 2 in the
    // first two cases. In the third, the first break fits, the second would pass the limit and is
    // skipped, and the short one after it is still counted: 2 + 200000000 + 600 = 200000602. The
    // station index -1 goes with breaks on the road.
    const Case cases[] = {
        {"a break of 300 000 000 s", {{ertBreakOnRoad, 10, 300000000, -1}}, 2},
        {"a negative break", {{ertBreakOnRoad, 10, -600, -1}}, 2},
        {"breaks that sum past the total",
         {{ertBreakOnRoad, 10, 200000000, -1},
          {ertBreakOnRoad, 11, 200000000, -1},
          {ertBreakOnRoad, 12, 600, -1}},
         2 + 200000000 + 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases[0]) {
            TearDown();
            SetUp();
        }
        const ComPtr<ScriptedBreaks> calculator = MakeComObject<ScriptedBreaks>();
        calculator->breaks = c.breaks;
        ASSERT_EQ(
            lister->put_BreakCalculator(static_cast<_IExternalBreakCalculator*>(calculator.Get())),
            S_OK);
        EXPECT_EQ(Figures(1).first, 1000);
        LONG buffer = 0;
        LONG prescribed = 0;
        LONG respite = 0;
        ComPtr<IRouteLister6> own;
        ASSERT_EQ(lister->QueryInterface(IID_IRouteLister6, own.PutVoid()), S_OK);
        EXPECT_EQ(own->GetPauseInfo(host.Get(), 0, &buffer, &prescribed, &respite), S_OK);
        EXPECT_EQ(prescribed, c.prescribed);
        // Breaks on the road count as prescribed, so the buffer keeps its initial value in all
        // three cases.
        EXPECT_EQ(buffer, 1);
        // A negative break taken into account could pull the duration below zero.
        EXPECT_GE(route->Alternative(0).TotalDuration, 0);
    }
}

TEST(SectionQueries, ColumnCountsOfTheLayouts) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 54}, {1, 34}, {2, 16}, {3, 11}};
    int32_t amount = -1;
    for (const auto& [type, columns] : cases) {
        EXPECT_EQ(GetAmountEntriesOfEvaluationTyp(type, &amount), S_OK);
        EXPECT_EQ(amount, columns);
    }
    EXPECT_EQ(GetAmountEntriesOfEvaluationTyp(4, &amount), E_FAIL);
    // The previous call left 11 here, so the 0 shows that the failing call also resets its output.
    EXPECT_EQ(amount, 0);
}

} // namespace
