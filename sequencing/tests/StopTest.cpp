/*
 * Checks how stop records become stops: copying, the validity test on window and duration, the
 * dummy form, and the list that copies records in order until one is invalid. Copying leaves
 * location index and window minutes at -1, to be filled in by later steps. InsertionCandidate and
 * the test for a settings file are covered briefly as well.
 */
#include "sequencing/Stop.h"

#include "sequencing/tests/SequencingTestSupport.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tourvy;
using seqtest::At;
using seqtest::Record;

namespace {

// Times are compared as minutes of the day and the date is ignored: 22:00 to 06:00 on a later day
// is 1320 to 360 and invalid. An end at 00:00 counts as 1440, so 08:00 to 00:00 is valid.
TEST(Stop, ValidityComparesOnlyTimesOfDay) {
    struct Case {
        const char* name;
        CalendarRecord begin, end;
        int32_t duration;
        bool valid;
    };
    const Case cases[] = {
        {"08:00-00:00", At(8, 0), At(0, 0), 0, true},
        {"08:00-07:59", At(8, 0), At(7, 59), 0, false},
        {"00:00-00:00", At(0, 0), At(0, 0), 0, true},
        {"22:00-06:00 next day", At(22, 0), At(6, 0, 4), 0, false},
        {"duration -1", At(8, 0), At(9, 0), -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stop stop;
        stop.CopyFrom(Record(1, 0, 0, c.begin, c.end, c.duration));
        EXPECT_EQ(stop.IsValid(), c.valid);
    }
    EXPECT_EQ(WindowStartMinute(At(0, 0)), 0);
    EXPECT_EQ(WindowEndMinute(At(0, 0)), 1440);
}

TEST(Stop, ConstructionAndDummyForm) {
    Stop stop;
    EXPECT_EQ(stop.index, -1);
    EXPECT_EQ(stop.locationIndex, kLocationUnmapped);
    EXPECT_EQ(stop.windowBegin.yearsSince1900, 101);
    EXPECT_EQ(stop.windowBegin.dayOfMonth, 1);

    // Fills the fields with other values first, so that the checks below show MakeDummy resetting
    // them.
    stop.CopyFrom(Record(7, 3, 4, At(8, 0), At(9, 0), 5, 8, 1));
    stop.MakeDummy();
    EXPECT_EQ(stop.locationIndex, kLocationDummy);
    EXPECT_EQ(stop.windowStartMinute, 0);
    EXPECT_EQ(stop.windowEndMinute, 1440);
    EXPECT_EQ(stop.id, 0);
    EXPECT_EQ(stop.duration, 0);
    EXPECT_EQ(stop.pairKind, 0);
}

TEST(StopList, CopyStopsAtTheFirstInvalidStop) {
    StopList list;
    ASSERT_TRUE(list.Resize(3));
    // A mark that shows whether copying went on past the invalid stop. That stop itself is already
    // written when the error is returned.
    list[2].id = 99;
    const std::vector<StopRecord> records = {
        Record(1, 10, 0, At(8, 0), At(9, 0)),
        Record(2, 20, 0, At(9, 0), At(8, 0)), // ends before it begins
        Record(3, 30, 0),
    };
    EXPECT_EQ(list.CopyFrom(records.data()), status::kInvalidStop);
    EXPECT_EQ(list[0].id, 1);
    EXPECT_EQ(list[0].index, 0);
    EXPECT_EQ(list[1].id, 2);
    EXPECT_EQ(list[1].index, 1);
    EXPECT_EQ(list[2].id, 99);

    const std::vector<StopRecord> good = {Record(1, 10, 0), Record(2, 20, 0)};
    ASSERT_TRUE(list.Resize(2));
    EXPECT_EQ(list.CopyFrom(good.data()), 0);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(list[i].index, static_cast<int16_t>(i));
        EXPECT_EQ(list[i].locationIndex, -1);
        EXPECT_EQ(list[i].windowStartMinute, -1);
        EXPECT_EQ(list[i].windowEndMinute, -1);
    }
    StopList empty;
    // With no stops in the list the pointer is not read, so null is allowed.
    EXPECT_EQ(empty.CopyFrom(nullptr), 0);
}

TEST(InsertionCandidate, CopiesBothFields) {
    InsertionCandidate a(5, 7);
    InsertionCandidate b;
    EXPECT_EQ(b.cost, 0);
    b = a;
    // Assigns the candidate to itself through a reference; both fields have to survive.
    const InsertionCandidate& same = b;
    b = same;
    EXPECT_EQ(b.cost, 5);
    EXPECT_EQ(b.position, 7);
}

TEST(Stop, SettingsFileExistence) {
    ScratchFolder folder("tourvy-stop");
    const std::string file = folder.Path() + "/a.ini";
    EXPECT_FALSE(SettingsFileExists(file));
    std::ofstream(file) << "[x]\n";
    EXPECT_TRUE(SettingsFileExists(file));
    // A folder does not count as a file, even though its path exists.
    EXPECT_FALSE(SettingsFileExists(folder.Path()));
    EXPECT_FALSE(SettingsFileExists(""));
}

} // namespace
