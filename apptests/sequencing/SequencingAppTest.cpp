// The tour sequencing library as the routing module and other programs use it: loaded by its
// file name, its eight functions looked up by their exported names, one tour of ten stops with
// time windows sequenced on straight-line legs.

#include "apptests/support/AppHost.h"
#include "interfaces/sequencing/TourRecords.h"
#include "platform/base/SharedObject.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using InitFn = int32_t (*)();
using SetStopsFn = int32_t (*)(int32_t, const tourvy::StopRecord*, int32_t);
using SetCostValuesFn = int32_t (*)(const tourvy::CostValues*);
using SequencingFn = int32_t (*)(const tourvy::SequencingTour*, int32_t, tourvy::StopResult*);

class SequencingApp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_library.Loaded()) << m_library.Error();
        m_init = m_library.Function<InitFn>("SOInit");
        m_exit = m_library.Function<InitFn>("SOExit");
        m_setStops = m_library.Function<SetStopsFn>("SOSetStops");
        m_setCosts = m_library.Function<SetCostValuesFn>("SOSetCostValues");
        m_sequence = m_library.Function<SequencingFn>("SODoSequencing");
        ASSERT_TRUE(m_init && m_exit && m_setStops && m_setCosts && m_sequence);
    }

    static tourvy::CalendarRecord At(int hours, int minutes) {
        tourvy::CalendarRecord time;
        time.dayOfMonth = 4;
        time.month = 0;
        time.yearsSince1900 = 127; // 4 January 2027
        time.hours = hours;
        time.minutes = minutes;
        return time;
    }

    platform::base::SharedObject m_library{apphost::BinaryFolder() + "/libtourvy13.so"};
    InitFn m_init = nullptr;
    InitFn m_exit = nullptr;
    SetStopsFn m_setStops = nullptr;
    SetCostValuesFn m_setCosts = nullptr;
    SequencingFn m_sequence = nullptr;
};

TEST_F(SequencingApp, EveryFunctionIsExportedByItsName) {
    for (const char* name : {"SOInit", "SOExit", "SOSetStops", "SOCalcMatDistlib", "SOSetMat",
                             "SOSetCostValues", "SODoSequencing", "SODoOrienteering"}) {
        EXPECT_NE(m_library.Symbol(name), nullptr) << name;
    }
}

TEST_F(SequencingApp, CallsOutsideTheInitialisedSpanAreRefusedWithTheirCodes) {
    const tourvy::StopRecord stop{};
    EXPECT_EQ(m_setStops(1, &stop, 0), tourvy::status::kNotInitialised);
    EXPECT_EQ(m_exit(), tourvy::status::kNotInitialisedAtExit);
    const int32_t first = m_init();
    EXPECT_TRUE(first == tourvy::status::kOk || first == tourvy::status::kSettingsFileMissing);
    EXPECT_EQ(m_init(), tourvy::status::kAlreadyInitialised);
    EXPECT_EQ(m_setStops(0, &stop, 0), tourvy::status::kStopCount);
    EXPECT_EQ(m_setStops(1, &stop, 2), tourvy::status::kCoordinateMode);
    EXPECT_EQ(m_exit(), tourvy::status::kOk);
    EXPECT_EQ(m_exit(), tourvy::status::kNotInitialisedAtExit);
}

// Ten stops on the equator 2 km apart (2 minutes a leg at one kilometre a minute), handed over
// shuffled; stop k (counted west to east) may be served from 8:00 + 10 k minutes for 5
// minutes. Only the west-to-east order keeps every window: the tour serves them in that order,
// each 10 minutes after the last, having waited 8 of them.
TEST_F(SequencingApp, TenStopsWithTimeWindowsAreServedInTheOnlyOrderThatKeepsThem) {
    const std::array<int, 10> shuffled = {6, 2, 9, 0, 4, 7, 1, 8, 5, 3};
    std::vector<tourvy::StopRecord> stops;
    for (const int k : shuffled) {
        tourvy::StopRecord stop;
        stop.id = 100 + k;
        stop.x = 2000 * k;
        stop.y = 0;
        stop.windowBegin = At(8, 10 * k);
        stop.windowEnd = At(8, 10 * k + 5);
        stops.push_back(stop);
    }
    ASSERT_GE(m_init(), 0);
    ASSERT_EQ(m_setStops(static_cast<int32_t>(stops.size()), stops.data(), 0), 0);
    const tourvy::CostValues costs{
        .distance = 1, .driving = 1, .unused = 0, .waiting = 1, .days = 0};
    ASSERT_EQ(m_setCosts(&costs), 0);
    tourvy::SequencingTour tour;
    tour.constructionMode = 1;
    tour.improvementMode = 1;
    tour.tourStart = At(8, 0);
    tour.tourEnd = At(18, 0);
    tour.timeWindows = 1;
    tour.straightLine = 1;
    std::array<tourvy::StopResult, 10> results{};
    ASSERT_EQ(m_sequence(&tour, 10, results.data()), 0);
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE("stop " + std::to_string(k));
        EXPECT_EQ(results[k].id, 100 + k);
        const int minutes = results[k].serviceStart.hours * 60 + results[k].serviceStart.minutes;
        EXPECT_EQ(minutes, 8 * 60 + 10 * k);
        EXPECT_EQ(results[k].serviceStart.dayOfMonth, 4);
        EXPECT_EQ(results[k].distance, 2000 * k);
        EXPECT_EQ(results[k].waiting, k == 0 ? 0 : 8);
    }
    EXPECT_EQ(m_exit(), 0);
}

} // namespace
