#include "kernel/locating/search/TaskPenalties.h"

#include <gtest/gtest.h>

#include "kernel/locating/index/IndexHit.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/TemporaryResultAddress.h"
#include "kernel/locating/search/tests/SearchTaskTestSupport.h"
#include "testing/LocatingTestSupport.h"

namespace {

FieldMatch Match(int32_t foundBy, int32_t score, bool exact = false) {
    FieldMatch match;
    match.FoundBy = foundBy;
    match.Score = score;
    match.Exact = exact ? 1 : 0;
    return match;
}

CSearchSettings Settings() {
    CSearchSettings settings;
    settings.PenaltyMaxDynamic = 20;
    settings.PenaltyAsteriskResult = 7;
    settings.PenaltyStateMismatch = 33;
    settings.PenaltyTownAsteriskResult = 5;
    settings.PenaltyStreetAsteriskResult = 6;
    settings.AsteriskMode = 1;
    return settings;
}

} // namespace

TEST(DynamicPenalty, FollowsTheWayTheHitWasFound) {
    struct Case {
        int32_t foundBy, score, maxDynamic, asteriskPenalty;
        bool asterisk;
        int32_t expected;
    };
    const Case cases[] = {
        {1, 100, 20, 7, false, 0}, // a full direct match costs nothing
        {2, 100, 20, 7, false, 0}, // also when found phonetically
        {1, 80, 20, 7, true, 27},  // partial plus asterisk
        {1, 80, 20, -1, true, -1}, // an infinite asterisk penalty
        {2, 80, 20, 7, false, 20}, // partial only
        {4, 60, 21, 7, false, 9},  // (40 * 20) / 100 + 1
        {4, 0, 1, 7, false, 1},    // the smallest fuzzy step
        {4, 100, 21, 7, true, 0},  // a full fuzzy match
        {64, 10, 20, 7, true, 0},  // taken over
        {128, 10, 20, 7, true, 0}, // no text compared
        {256, 100, 20, 7, false, 0}, {256, 99, 20, 7, false, 33}, // state mismatch
    };
    for (const Case& c : cases) {
        CSearchSettings settings = Settings();
        settings.PenaltyMaxDynamic = c.maxDynamic;
        settings.PenaltyAsteriskResult = c.asteriskPenalty;
        EXPECT_EQ(DynamicPenalty(settings, Match(c.foundBy, c.score), c.asterisk), c.expected)
            << "found by " << c.foundBy << ", score " << c.score;
    }
}

TEST(DynamicPenalty, AnUnknownWayCostsMuchAndWarns) {
    LogCapture log;
    ASSERT_TRUE(log.Active());
    EXPECT_EQ(DynamicPenalty(Settings(), Match(3, 100), false), 9999);
    EXPECT_TRUE(
        log.Contains("WARNING: No search type available for calculating the dynamic penalty"));
}

TEST(FuzzyPenalty, IsNeverNegativeButInfinite) {
    EXPECT_EQ(FuzzyPenalty(100, -1), 0);
    EXPECT_EQ(FuzzyPenalty(0, -1), -1); // 100 * -2 / 100 + 1
    EXPECT_EQ(FuzzyPenalty(90, -1), 1); // truncated toward zero
}

TEST(ApplyHit, CopiesTheHitIntoTheStoreAndPricesIt) {
    const CSearchSettings settings = Settings();
    TemporaryObjectStore store;
    const HitApplication context{settings, store};
    ProbeTask task(ttCitySearch, true);
    IndexHit hit;
    hit.HandleId = 12;
    hit.FieldType = 4;
    hit.Match = Match(1, 80);
    EXPECT_EQ(ApplyHit(context, task, hit, 3), 0);
    ASSERT_NE(task.Result().City, nullptr);
    EXPECT_EQ(task.Result().City->HandleId, 12u);
    EXPECT_EQ(store.HitCount(), 1u);
    // Partial match and an input with asterisk (the probe accepts the asterisk penalty).
    EXPECT_EQ(task.GetDynamicPenalty(), 27);

    hit.Match = Match(1, 100, true);
    EXPECT_EQ(ApplyHit(context, task, hit, 0), 0);
    EXPECT_EQ(task.GetDynamicPenalty(), 0) << "a full exact match never pays the asterisk";

    EXPECT_EQ(ApplyHit(context, task, hit, -1), -4504);
    EXPECT_EQ(store.HitCount(), 2u) << "a switched-off step copies nothing";
}

TEST(ApplyHitForTownTask, AStreetHitInSingleFieldModeGoesToTheStreetSlot) {
    CSearchSettings settings = Settings();
    settings.SingleFieldInput = true;
    TemporaryObjectStore store;
    const HitApplication context{settings, store};
    ProbeTask task(ttTownStreetSearch); // its input holds an asterisk
    IndexHit town;
    town.FieldType = 128;
    town.Match = Match(1, 90);
    task.Result().TownLevel = &town;

    IndexHit street;
    street.HandleId = 5;
    street.FieldType = 32;
    street.Match = Match(4, 60);
    EXPECT_EQ(ApplyHitForTownTask(context, task, street, 0), 0);
    ASSERT_NE(task.Result().Street, nullptr);
    EXPECT_EQ(task.Result().Street->HandleId, 5u);
    EXPECT_EQ(task.Result().TownLevel, nullptr) << "single-field mode empties both slots first";
    // The street slot is filled: only the street asterisk penalty, not the dynamic one.
    EXPECT_EQ(task.GetDynamicPenalty(), 6);

    IndexHit townHit;
    townHit.FieldType = 128;
    townHit.Match = Match(1, 90);
    EXPECT_EQ(ApplyHitForTownTask(context, task, townHit, 0), 0);
    ASSERT_NE(task.Result().TownLevel, nullptr);
    EXPECT_EQ(task.Result().Street, nullptr);
    EXPECT_EQ(task.GetDynamicPenalty(), 25) << "MaxDynamic for a partial town plus its asterisk";
    EXPECT_EQ(ApplyHitForTownTask(context, task, townHit, -1), -4504);
}

TEST(ApplyHitForTownTask, OtherTasksTakeThePlainRule) {
    const CSearchSettings settings = Settings();
    TemporaryObjectStore store;
    const HitApplication context{settings, store};
    ProbeTask task(ttStreetSearch);
    IndexHit hit;
    hit.FieldType = 32;
    hit.Match = Match(4, 60);
    EXPECT_EQ(ApplyHitForTownTask(context, task, hit, 0), 0);
    EXPECT_NE(task.Result().Street, nullptr);
    EXPECT_EQ(task.GetDynamicPenalty(), FuzzyPenalty(60, 20));
}

TEST(ApplyHitSet, OnlyACrossingStreetSearchTakesTheWholeSet) {
    LogCapture log;
    const CSearchSettings settings = Settings();
    TemporaryObjectStore store;
    const HitApplication context{settings, store};
    IndexHitSet hits;
    ProbeTask crossing(ttCrossingStreetSearch);
    crossing.SetDynamicPenalty(40);
    EXPECT_EQ(ApplyHitSet(context, crossing, hits, 0), 0);
    EXPECT_NE(crossing.Result().CrossingStreetSet, nullptr);
    EXPECT_EQ(crossing.GetDynamicPenalty(), 0);
    EXPECT_EQ(store.HitSetCount(), 1u);
    EXPECT_EQ(ApplyHitSet(context, crossing, hits, -1), -4504);
}

TEST(ResultTaskFlag, CityLevelFieldTypes) {
    for (int32_t type : {0, 2, 4, 8, 16, 128, 96, 33}) {
        EXPECT_TRUE(ResultTaskFlag(type)) << type;
    }
    for (int32_t type : {32, 64, 256, 1}) {
        EXPECT_FALSE(ResultTaskFlag(type)) << type;
    }
}
