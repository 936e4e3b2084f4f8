/*
 * Checks the parts a search loop is built from: tasks with their priorities and time-outs, the
 * temporary result record that travels with a task, and the queue that picks the next task or
 * prunes it. A lower priority comes first and -1 means infinite, which sorts last. Result tasks
 * feed back into the queue: taking one fixes bounds at its priority rounded up to the next ten,
 * and a queued one already limits tasks whose results would lie above that bracket. Records only
 * point to their hits, and a separate store owns and frees them. Time comes from a fake clock, so
 * no test waits.
 */
#include "kernel/locating/search/SearchTask.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/search/HitContainers.h"
#include "kernel/locating/search/PostcodeVariants.h"
#include "kernel/locating/search/PrioQueue.h"
#include "kernel/locating/search/TemporaryResultAddress.h"
#include "kernel/locating/search/tests/SearchTaskTestSupport.h"
#include "testing/LocatingTestSupport.h"

namespace {

// Builds a task for the queue tests. It has no timer and therefore cannot time out until a test
// sets one. The default id is the scheduler's own, -1, which goes ahead of the other ids at equal
// priority.
std::unique_ptr<ProbeTask> Task(int32_t priority, int32_t id = CTask::kSchedulerTaskId,
                                int32_t type = ttStreetSearch, bool townLevel = false,
                                bool resultTask = false) {
    auto task = std::make_unique<ProbeTask>(type, townLevel, resultTask);
    task->SetPriority(priority);
    task->SetTaskId(id);
    return task;
}

} // namespace

// The priority is first rounded up to a multiple of ten, then ten is added per level and the bonus
// taken off: 23 becomes 30, plus 20 minus 3 gives 47. A multiple of ten stays where it is. A -1 in
// any of the three inputs makes the result -1, and a bonus larger than the sum stops at 0, because
// a result of -5 would be neither a priority nor infinite.
TEST(CTask, DerivePriorityRoundsToTheBracketAddsLevelsAndSubtractsTheBonus) {
    struct Case {
        int32_t priority, levels, bonus, expected;
    };
    const Case cases[] = {
        {23, 2, 3, 47}, {0, 2, 3, 17}, {30, 0, 0, 30},  {23, -1, 3, -1},
        {-1, 2, 3, -1}, {0, 0, 5, 0},  {10, 1, -1, -1},
    };
    for (const Case& c : cases) {
        ProbeTask task;
        task.SetPriority(c.priority);
        task.DerivePriority(c.levels, c.bonus);
        EXPECT_EQ(task.GetPriority(), c.expected)
            << c.priority << " levels " << c.levels << " bonus " << c.bonus;
    }
}

// A follow-up's priority as the task factory derives it: the parent's penalty plus the step's
// penalty in brackets, less the bonus. Penalties a host sets in the hundreds of millions make
// the task come last; they never wrap it round to a small or negative priority.
TEST(CTask, PrioritiesNearTheLimitSaturateInsteadOfWrapping) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        int32_t parentPriority, parentPenalty, penalty, bonus, expected;
    };
    // Each step saturates by itself. Rounding kMax - 5 up to a ten already passes the limit, even
    // with no penalty. A bonus is taken off after saturation, which gives kMax - 7. 214748363
    // levels still fit, as ten times that is 2147483630. Infinite wins over saturation: a -1
    // yields -1 even beside kMax.
    const Case cases[] = {
        {0, 0, 300000000, 0, kMax},
        {25, 10, 214748364, 0, kMax},
        {kMax - 5, 0, 0, 0, kMax},
        {kMax - 5, 0, 1, 0, kMax},
        {0, kMax, kMax, 0, kMax},
        {0, 0, 300000000, 7, kMax - 7},
        {0, 0, 214748363, 0, 2147483630},
        {0, kMax, -1, 0, -1},
        {kMax, 0, 1, -1, -1},
    };
    for (const Case& c : cases) {
        ProbeTask task;
        task.SetPriority(c.parentPriority);
        task.DerivePriority(AddPenalty(c.parentPenalty, c.penalty), c.bonus);
        EXPECT_EQ(task.GetPriority(), c.expected) << c.parentPriority << " + (" << c.parentPenalty
                                                  << " + " << c.penalty << ") - " << c.bonus;
        // The rule behind the table: a priority is zero or more, or exactly the infinite value.
        // Another negative number would be a wrapped sum and could put the costliest task first.
        EXPECT_TRUE(task.GetPriority() >= 0 || task.GetPriority() == CTask::kInfinite);
    }
    EXPECT_EQ(AddPenalty(kMax, kMax), kMax);
    // The plain 32-bit sum would wrap to -1294967296.
    EXPECT_EQ(AddPenalty(1500000000, 1500000000), kMax);
    EXPECT_EQ(AddPenalty(kMax, -1), -1);
    EXPECT_EQ(AddPenalty(40, 2), 42);
}

// A true result means that the first task is to run earlier. Two infinite tasks give false, as an
// ordering must for equal elements; a comparison that answered true both ways would break sorting.
TEST(CTask, ComparePriorityPutsInfiniteLast) {
    EXPECT_TRUE(ComparePriority(*Task(5), *Task(6)));
    EXPECT_FALSE(ComparePriority(*Task(6), *Task(5)));
    EXPECT_TRUE(ComparePriority(*Task(1000), *Task(-1)));
    EXPECT_FALSE(ComparePriority(*Task(-1), *Task(0)));
    EXPECT_FALSE(ComparePriority(*Task(-1), *Task(-1)));
}

// Both tasks share one timer, and the town-level flag picks the limit that applies. After 200 the
// town limit of 100 has passed but the street limit of 500 has not; at 600 in total both have.
TEST(CTask, TimesOutOnlyWithATimerByTheTimeoutOfItsLevel) {
    FakeSearchClock clock;
    ProbeTask street(ttStreetSearch, false);
    ProbeTask town(ttCitySearch, true);
    EXPECT_FALSE(street.IsTimedOut()) << "no timer";

    SearchTimer timer;
    timer.SetCityTimeout(100);
    timer.SetStreetTimeout(500);
    timer.Start();
    street.SetTimer(&timer);
    town.SetTimer(&timer);
    FakeSearchClock::Advance(200);
    EXPECT_TRUE(town.IsTimedOut());
    EXPECT_FALSE(street.IsTimedOut());
    FakeSearchClock::Advance(400);
    EXPECT_TRUE(street.IsTimedOut());
}

TEST(CSearchTask, CopyFromKeepsTheIdAndStartsThePenaltyAtZero) {
    CAddressField townInput;
    ProbeTask source(ttCitySearch, true);
    // The source and the copy get different ids and penalties, so the checks below can tell a
    // copied value from a kept or reset one.
    source.SetTaskId(4);
    source.SetPriority(33);
    source.SetDynamicPenalty(7);
    source.SetModes(2, nullptr, 4, nullptr, &townInput);
    source.Text() = Utf8String("text");
    source.Words().SplitInto(Utf8String("a b"), AddressFieldSet::T());
    IndexHit hit;
    // The record stores the address of this local hit. The copy is expected to hold the same
    // address, so a copied task shares its hits with the source and must not outlive them.
    source.Result().City = &hit;

    ProbeTask copy;
    copy.SetTaskId(9);
    EXPECT_EQ(copy.GetDynamicPenalty(), -1) << "a new task's penalty is infinite";
    EXPECT_EQ(copy.SwapAndSplitMode(), 128);
    ASSERT_EQ(copy.CopyFrom(source), 0);
    EXPECT_EQ(copy.TaskId(), 9);
    // Neither the source's 7 nor the copy's own infinite value: the penalty is counted afresh from
    // 0, while the priority of 33 is inherited.
    EXPECT_EQ(copy.GetDynamicPenalty(), 0);
    EXPECT_EQ(copy.GetPriority(), 33);
    EXPECT_EQ(copy.SwapAndSplitMode(), 2);
    EXPECT_EQ(copy.StreetHNrCombinationMode(), 4);
    EXPECT_EQ(copy.TownInput(), &townInput);
    EXPECT_EQ(copy.Text(), Utf8String("text"));
    EXPECT_EQ(copy.Words().Count(), 2);
    EXPECT_EQ(copy.Result().City, &hit);
}

// The argument of Dump is the indent, hence the two blanks before TaskId and Handles in the first
// dump. Types 21 to 23 lie past the named range and are written as numbers; the extended postcode
// search is type 22.
TEST(CSearchTask, DumpNamesTypesOneToTwentyAndNumbersTheOthers) {
    LogCapture log;
    ASSERT_TRUE(log.Active());
    ProbeTask named(ttCheckState, true);
    named.SetTaskId(3);
    named.SetPriority(20);
    named.Dump(2);
    ProbeTask numbered(ttExtendedPostcodeSearch, true);
    numbered.SetPriority(5);
    numbered.Dump(0);
    for (int32_t type : {21, 23}) {
        ProbeTask(type, true).Dump(0);
    }
    const std::string text = log.Text();
    EXPECT_NE(text.find("  TaskId:3, TaskType:CheckState, Priority:20, SwapAndSplitMode:128, "
                        "StreetHNrCombinationMode:0"),
              std::string::npos);
    EXPECT_NE(text.find("TaskId:-1, TaskType:22, Priority:5"), std::string::npos);
    EXPECT_NE(text.find("TaskType:21,"), std::string::npos);
    EXPECT_NE(text.find("TaskType:23,"), std::string::npos);
    EXPECT_NE(text.find("  Handles: Country: 0, State: 0"), std::string::npos);
}

// The two overloads work as a pair and in a fixed order. The one taking a pointer creates an empty
// hit in the slot and hands it out; the one taking a hit copies its contents into what the slot
// already holds. Called first, the copying one returns 0 and stores nothing, so its code alone
// does not prove that a hit was kept.
TEST(TemporaryResultAddress, BothOverloadsFillTheSlotOfTheTaskType) {
    TemporaryObjectStore store;
    TemporaryResultAddress record;
    // Copying into a slot that holds no hit yet leaves it empty instead of writing through null.
    IndexHit early;
    early.HandleId = 5;
    EXPECT_EQ(record.setIndexSearchResult(ttHNrSearch, early), 0);
    EXPECT_EQ(record.HouseNr, nullptr);
    IndexHit* created = nullptr;
    ASSERT_EQ(record.setIndexSearchResult(ttHNrSearch, created), 0);
    ASSERT_NE(created, nullptr);
    // The record does not free the hit, so whoever had it created must pass it to the store, or it
    // leaks.
    store.AddHit(created);
    EXPECT_EQ(record.HouseNr, created);
    IndexHit found;
    found.HandleId = 77;
    found.Match.Score = 90;
    ASSERT_EQ(record.setIndexSearchResult(ttHNrSearch, found), 0);
    EXPECT_EQ(record.HouseNr->HandleId, 77u);
    EXPECT_EQ(record.HouseNr->Match.Score, 90);

    // The result-phase types are accepted and store nothing.
    for (int32_t type : {ttAddToResultList, ttGetData, ttRateResult}) {
        // Success with a pointer that is still null: for these types a caller has to test the
        // pointer before using it.
        IndexHit* untouched = nullptr;
        EXPECT_EQ(record.setIndexSearchResult(type, untouched), 0);
        EXPECT_EQ(untouched, nullptr);
        EXPECT_EQ(record.setIndexSearchResult(type, found), 0);
    }
    EXPECT_EQ(record.Country, nullptr);
    EXPECT_EQ(record.City, nullptr);
    EXPECT_EQ(record.Street, nullptr);
}

TEST(TemporaryResultAddress, RefusesTypesWithoutSlot) {
    LogCapture log;
    ASSERT_TRUE(log.Active());
    TemporaryObjectStore store;
    TemporaryResultAddress record;
    // The element type is deduced from the list, so all entries must have one type; the
    // conversions bring the task types in line with the plain 0 and 21. Those two lie just outside
    // the named types.
    for (int32_t type : {int32_t{ttCrossingStreetSearch}, int32_t{ttCrossingSearch},
                         int32_t{ttTownSearch}, int32_t{ttTownPostcodeSearch}, 0, 21}) {
        IndexHit* created = nullptr;
        EXPECT_EQ(record.setIndexSearchResult(type, created), -4502) << type;
        EXPECT_EQ(created, nullptr);
        EXPECT_EQ(record.setIndexSearchResult(type, IndexHit()), -4502) << type;
    }
    EXPECT_TRUE(log.Contains("TemporaryResultAddress::setIndexSearchResult task type not "
                             "supported"));

    IndexHitSet source;
    IndexHit hit;
    hit.HandleId = 5;
    source.Insert(hit);
    IndexHitSet* set = nullptr;
    // Single hits and hit sets have separate slots: a street search has no set slot, and a
    // crossing street search, refused above for single hits, is the one accepted here.
    EXPECT_EQ(record.addNewIndexSearchResultSet(ttStreetSearch, set, source), -4502);
    EXPECT_EQ(set, nullptr);
    EXPECT_TRUE(log.Contains("TemporaryResultAddress::addNewIndexSearchResultSet task type not "
                             "supported"));
    ASSERT_EQ(record.addNewIndexSearchResultSet(ttCrossingStreetSearch, set, source), 0);
    // As with single hits, the new set goes to the store, which has to free it. It is a separate
    // object filled from the source, so the source may go away.
    store.AddHitSet(set);
    ASSERT_EQ(record.CrossingStreetSet, set);
    EXPECT_EQ(set->Size(), 1u);
}

// A copied record holds the same pointers to the hit and the crossing, while its entries are
// copied as values. This works because ownership lies with the store alone; a record that freed
// its hits would leave the other with dangling pointers.
TEST(TemporaryResultAddress, CopiesShareTheStoredObjectsWhichOnlyTheStoreFrees) {
    LogCapture log;
    ASSERT_TRUE(log.Active());
    TemporaryObjectStore store;
    auto record = std::make_unique<TemporaryResultAddress>();
    record->DumpHandles(1);
    EXPECT_TRUE(log.Contains(" Handles: Country: 0, State: 0, PostalCode: 0, City: 0, City2: 0, "
                             "TownLevel: 0, Street: 0, HouseNr: 0, Crossing: 0"));

    IndexHit* hit = nullptr;
    record->setIndexSearchResult(ttCitySearch, hit);
    store.AddHit(hit);
    IndexHit found;
    found.HandleId = 12;
    record->setIndexSearchResult(ttCitySearch, found);
    CrossingKey* key = nullptr;
    record->setCrossing(key, CrossingKey{1, 2});
    store.AddCrossing(key);
    // A null hit is ignored, which is why the store counts one hit below and not two.
    store.AddHit(nullptr);
    record->Entries.emplace_back(Utf8String("10115"), Utf8String("Berlin"));

    auto copy = std::make_unique<TemporaryResultAddress>(*record);
    EXPECT_EQ(copy->City, record->City);
    EXPECT_EQ(copy->Crossing, key);
    ASSERT_EQ(copy->Entries.size(), 1u);
    EXPECT_EQ(copy->Entries[0].Language, 57);
    // The source goes first, so the read through the copy would touch freed memory if records
    // owned their hits.
    record.reset();
    EXPECT_EQ(copy->City->HandleId, 12u) << "destroying the source freed nothing";
    copy->DumpHandles(0);
    EXPECT_TRUE(log.Contains("City: 12, City2: 0, TownLevel: 0, Street: 0, HouseNr: 0, "
                             "Crossing: 1"));
    copy.reset();
    // Both records are gone and the objects still exist: they live until the store is cleared.
    EXPECT_EQ(store.HitCount(), 1u);
    EXPECT_EQ(store.CrossingCount(), 1u);
    store.Clear(); // LeakSanitizer checks that this freed them
    EXPECT_EQ(store.HitCount(), 0u);
}

// The set sorts by the second value and then by the first, and drops a key it already holds, so
// four inserts leave three keys. Expected order: (2, 3), (-1, 3), (1, 5).
TEST(CrossingHitContainer, HoldsEachKeyOnceOrderedBySecondThenFirstValue) {
    CrossingHitContainer crossings;
    EXPECT_EQ(crossings.GetCount(), 0);
    EXPECT_EQ(crossings.HoldsCrossings(), 1);
    crossings.Insert({1, 5});
    crossings.Insert({2, 3});
    crossings.Insert({1, 5});
    crossings.Insert({-1, 3}); // unsigned: after (2, 3)
    EXPECT_EQ(crossings.GetCount(), 3);
    auto it = crossings.Crossings().begin();
    EXPECT_EQ(it->First, 2);
    EXPECT_EQ((++it)->First, -1);
    EXPECT_EQ((++it)->First, 1);
    IndexHitContainer hits;
    EXPECT_EQ(hits.HoldsCrossings(), 0);
}

// Ties are broken by id, compared as signed numbers, so the scheduler's -1 goes ahead of 3 and 7.
// This makes the order independent of the order of the pushes. With no bound set, even the
// infinite task is handed out, after the one at 1000000000.
TEST(PrioQueue, TakesTheLowestPriorityThenTheLowestIdAndInfiniteLast) {
    PrioQueue queue;
    queue.Push(Task(-1, 0));
    queue.Push(Task(20, 7));
    queue.Push(Task(20, 3));
    queue.Push(Task(1000000000, 1));
    queue.Push(Task(20, CTask::kSchedulerTaskId));
    queue.Push(Task(5, 9));
    std::vector<std::pair<int32_t, int32_t>> order;
    while (auto task = queue.TakeNext()) {
        order.emplace_back(task->GetPriority(), task->TaskId());
    }
    const std::vector<std::pair<int32_t, int32_t>> expected = {{5, 9},  {20, -1},        {20, 3},
                                                               {20, 7}, {1000000000, 1}, {-1, 0}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(queue.TakeNext(), nullptr) << "empty";
}

// The result's 23 rounds up to 30. The bound is inclusive, so the task at 30 still runs and the
// one at 31 does not. An infinite task counts as above any bound.
TEST(PrioQueue, AResultTaskSetsBothBoundsToItsBracket) {
    PrioQueue queue;
    queue.Push(Task(23, 0, ttAddToResultList, false, true));
    queue.Push(Task(30, 1));
    queue.Push(Task(31, 2));
    queue.Push(Task(-1, 3));
    auto result = queue.TakeNext();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(queue.TownBound(), 30);
    EXPECT_EQ(queue.StreetBound(), 30);
    auto street = queue.TakeNext();
    ASSERT_NE(street, nullptr);
    EXPECT_EQ(street->GetPriority(), 30);
    EXPECT_EQ(queue.TakeNext(), nullptr) << "31 and -1 lie above the bounds";
    queue.Clear();
    EXPECT_EQ(queue.TownBound(), -1);
    EXPECT_EQ(queue.StreetBound(), -1);
}

TEST(PrioQueue, WithOnlyTheTownBoundStreetTasksWaitButAboveItArePruned) {
    PrioQueue queue;
    // With this switched off, a town-level result sets the town bound alone: 13 rounds up to 20
    // and the street bound stays open.
    queue.SetSetBothBounds(false);
    queue.Push(Task(13, 0, ttAddToResultList, true, true));
    queue.Push(Task(25, 1, ttCitySearch, true));
    queue.Push(Task(18, 2, ttStreetSearch, false));
    queue.Push(Task(40, 3, ttStreetSearch, false));
    ASSERT_NE(queue.TakeNext(), nullptr);
    EXPECT_EQ(queue.TownBound(), 20);
    EXPECT_EQ(queue.StreetBound(), -1);
    // Not exhausted, because the street task at 18 can still be handed out.
    EXPECT_FALSE(queue.IsExhausted());
    auto street = queue.TakeNext();
    ASSERT_NE(street, nullptr);
    EXPECT_EQ(street->TaskId(), 2);
    // The town search of 25 and the street search of 40 lie above the town bound.
    EXPECT_EQ(queue.TakeNext(), nullptr);
    // Pruned tasks are removed from the queue, not just skipped.
    EXPECT_EQ(queue.Size(), 0u);
}

// A task whose time is up is pruned wherever its priority lies, and one above the bounds
// whether or not its time is up, unless extensive search keeps it for the result phase.
TEST(PrioQueue, PrunesByTheTimeAndByTheBoundsEachOnItsOwn) {
    struct Case {
        const char* name;
        bool bounded; // a result task of 3 taken first: both bounds at 10
        bool extensive;
        int32_t priority;
        int32_t type;
        bool timedOut;
        bool kept;
    };
    const Case cases[] = {
        {"in time, no bounds", false, false, 50, ttStreetSearch, false, true},
        {"time up, no bounds", false, false, 50, ttStreetSearch, true, false},
        {"time up, within the bounds", true, false, 10, ttStreetSearch, true, false},
        {"in time, above the bounds", true, false, 50, ttStreetSearch, false, false},
        {"extensive: result phase above the bounds", true, true, 50, ttGetData, false, true},
        {"extensive: result phase whose time is up", true, true, 50, ttGetData, true, false},
        {"extensive: search task above the bounds", true, true, 50, ttStreetSearch, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake clock is made before the timer starts, so that the timer's start and the later
        // advance use the same time.
        FakeSearchClock clock;
        SearchTimer timer;
        timer.SetStreetTimeout(10);
        timer.Start();
        PrioQueue queue;
        queue.SetExtensiveSearch(c.extensive);
        // The result has to be taken, not merely queued, before the probe goes in: taking it is
        // what sets the bounds, here 3 rounded up to 10. It carries no timer, so the time cannot
        // prune it.
        if (c.bounded) {
            queue.Push(Task(3, 0, ttAddToResultList, false, true));
            ASSERT_NE(queue.TakeNext(), nullptr);
        }
        auto probe = Task(c.priority, 1, c.type);
        probe->SetTimer(&timer);
        queue.Push(std::move(probe));
        if (c.timedOut) {
            FakeSearchClock::Advance(20);
        }
        EXPECT_EQ(queue.TakeNext() != nullptr, c.kept);
    }
}

// Both bounds go to 10 once the result of 3 is taken. The data task at 50 survives because it
// belongs to the result phase; the street task at 60 gets no such exemption.
TEST(PrioQueue, ExtensiveSearchKeepsResultPhaseTasksButNotTimedOutOnes) {
    FakeSearchClock clock;
    SearchTimer timer;
    timer.SetStreetTimeout(10);
    timer.Start();
    PrioQueue queue;
    queue.SetExtensiveSearch(true);
    queue.Push(Task(3, 0, ttAddToResultList, false, true));
    queue.Push(Task(50, 1, ttGetData));
    auto late = Task(60, 2, ttStreetSearch);
    late->SetTimer(&timer);
    queue.Push(std::move(late));
    ASSERT_NE(queue.TakeNext(), nullptr);
    EXPECT_FALSE(queue.IsExhausted());
    auto data = queue.TakeNext();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->TaskId(), 1);
    FakeSearchClock::Advance(20);
    EXPECT_EQ(queue.TakeNext(), nullptr) << "timed out";
}

// A queued result task fixes how high the cut-off of its kind can end up: a task below it whose
// results could only lie above that bracket goes when it comes up, before the result is taken.
TEST(PrioQueue, ATaskWhoseResultFloorLiesAboveAQueuedResultsBracketIsPruned) {
    struct Case {
        const char* name;
        int32_t resultPriority; // -1: no result task queued
        bool resultTownLevel;
        bool extensive;
        bool probeTownLevel;
        int32_t floor;
        bool kept;
    };
    // 1005 rounds up to a bracket of 1010, so a floor of 1010 can still compete and 1011 cannot. A
    // street result limits street tasks only, while a town result limits both levels.
    const Case cases[] = {
        {"street result, street task above its bracket", 1005, false, false, false, 1011, false},
        {"street result, street task at its bracket", 1005, false, false, false, 1010, true},
        {"street result, town-level task above its bracket", 1005, false, false, true, 1011, true},
        {"town result, street task above its bracket", 1005, true, false, false, 1011, false},
        {"town result, town-level task above its bracket", 1005, true, false, true, 1011, false},
        {"town result, town-level task at its bracket", 1005, true, false, true, 1010, true},
        {"no result queued", -1, false, false, false, 5000, true},
        {"no floor", 1005, false, false, false, CTask::kInfinite, true},
        {"extensive search", 1005, false, true, false, 1011, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrioQueue queue;
        queue.SetSetBothBounds(false);
        queue.SetExtensiveSearch(c.extensive);
        if (c.resultPriority != -1) {
            queue.Push(Task(c.resultPriority, 0, ttAddToResultList, c.resultTownLevel, true));
        }
        auto probe = Task(297, 1, ttGetData, c.probeTownLevel);
        probe->SetResultFloor(c.floor);
        queue.Push(std::move(probe));
        // The probe at 297 is due before the result at 1005. If it is pruned, the same call moves
        // on and returns the result with id 0, so the call yields a task in either case and the id
        // tells which.
        auto first = queue.TakeNext();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->TaskId() == 1, c.kept);
    }
    // A bound already set cuts the same way, and Clear forgets the queued result.
    PrioQueue queue;
    queue.SetSetBothBounds(false);
    queue.Push(Task(13, 0, ttAddToResultList, true, true));
    ASSERT_NE(queue.TakeNext(), nullptr);
    auto probe = Task(18, 1, ttGetData);
    // The priority of 18 passes the bound of 20, but a floor of 25 does not: both numbers are held
    // against the bound.
    probe->SetResultFloor(25);
    queue.Push(std::move(probe));
    EXPECT_EQ(queue.TakeNext(), nullptr) << "within the town bound of 20, its results above it";
    queue.Clear();
    queue.Push(Task(1005, 0, ttAddToResultList, false, true));
    // The result is dropped without having been taken. If its bracket of 1010 were remembered, the
    // next probe with a floor of 1011 would be pruned.
    queue.Clear();
    probe = Task(297, 1, ttGetData);
    probe->SetResultFloor(1011);
    queue.Push(std::move(probe));
    EXPECT_NE(queue.TakeNext(), nullptr);
}

// What the queue calls pruned on arrival it prunes when the task comes up, whatever results are
// queued and taken in between; what it does not, it keeps when nothing else cuts it.
TEST(PrioQueue, ATaskPrunedOnArrivalIsPrunedWhenItComesUp) {
    struct Case {
        const char* name;
        int32_t taken;  // a street result taken first (bounds at its bracket); -1 none
        int32_t queued; // a street result queued; -1 none
        bool extensive;
        int32_t priority;
        int32_t floor;
        bool townLevel;
        bool pruned;
    };
    // A taken result of 13 sets the bound to 20, so 35 is cut and 18 is not. In the extensive row
    // the probe is a result-phase task, which neither the bound nor the queued result removes.
    const Case cases[] = {
        {"nothing fixes the cut-off", -1, -1, false, 297, 5000, false, false},
        {"above the bound", 13, -1, false, 35, CTask::kInfinite, false, true},
        {"within the bound", 13, -1, false, 18, CTask::kInfinite, false, false},
        {"floor above a queued result", -1, 1005, false, 297, 1011, false, true},
        {"floor at a queued result's bracket", -1, 1005, false, 297, 1010, false, false},
        {"town level, a street result queued", -1, 1005, false, 297, 1011, true, false},
        {"extensive search", 13, 1005, true, 35, 1011, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrioQueue queue;
        queue.SetSetBothBounds(false);
        queue.SetExtensiveSearch(c.extensive);
        if (c.taken != -1) {
            queue.Push(Task(c.taken, 0, ttAddToResultList, false, true));
            ASSERT_NE(queue.TakeNext(), nullptr);
        }
        if (c.queued != -1) {
            queue.Push(Task(c.queued, 1, ttAddToResultList, false, true));
        }
        // Asked before the push and with the same three values the probe then gets, as a caller
        // would do to avoid making a task that cannot run.
        EXPECT_EQ(queue.PrunedOnArrival(c.priority, c.floor, c.townLevel), c.pruned);
        auto probe = Task(c.priority, 2, ttGetData, c.townLevel);
        probe->SetResultFloor(c.floor);
        queue.Push(std::move(probe));
        // A better result comes in before the probe is due and is taken.
        queue.Push(Task(3, 3, ttAddToResultList, c.townLevel, true));
        bool cameUp = false;
        while (auto next = queue.TakeNext()) {
            cameUp = cameUp || next->TaskId() == 2;
        }
        // Checked in one direction only. A probe that was not pruned on arrival may still be cut
        // later, for example the one at 18 once the result of 3 has been taken, so its fate proves
        // nothing here.
        if (c.pruned) {
            EXPECT_FALSE(cameUp);
        }
    }
}
