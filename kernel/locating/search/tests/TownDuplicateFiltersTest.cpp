/*
 * Feeds hand-made town results through the filters that remove duplicates from a result list and
 * checks which entries are left. Town builds an entry, RunFilter takes a filter through its full
 * sequence of calls, and Levels reads the remaining detail levels in list order. The entries of a
 * test differ in few fields, so an entry that goes or stays points to the field that decided it.
 */
#include "kernel/locating/search/TownDuplicateFilters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/tests/ResultTestSupport.h"
#include "testing/LocatingTestSupport.h"

namespace {

// A town result of a level with its names; the list holds its entries by ascending sort key,
// so the scores give the order in which the filters see them.
ResultAddress Town(int32_t score, int32_t level, const char* city, const char* city2,
                   const char* postcode, const char* street = "") {
    ResultAddress r = ScoredResult(score, city, street);
    r.DetailLevel = level;
    r.CountryName = "Germany";
    r.Names[niState] = "Berlin";
    r.Names[niAdminRegion] = "Berlin";
    r.Names[niCity2] = city2;
    r.Names[niPostalCode] = postcode;
    r.HasTownLevelHit = true;
    return r;
}

// The levels of the entries left, in list order.
std::vector<int32_t> Levels(CResultList& list) {
    std::vector<int32_t> levels;
    ResultAddress* entry = nullptr;
    // First and Next return 0 as long as they deliver an entry, so an empty list gives an empty
    // vector.
    for (int32_t code = list.First(entry); code == 0; code = list.Next(entry)) {
        levels.push_back(entry->DetailLevel);
    }
    return levels;
}

void RunFilter(ResultListFilter& filter, CResultList& list,
               const CResultProcessingSettings& settings) {
    filter.SetSettings(&settings);
    // The tests use one filter object on several lists, so each run starts with Reset. The results
    // are read only after Finish.
    filter.Reset();
    filter.Apply(list);
    filter.Finish();
}

} // namespace

TEST(PostcodelessDuplicateFilter, DropsTheTwinWithoutPostcode) {
    CResultProcessingSettings settings;
    PostcodelessDuplicateFilter filter;
    {
        CResultList list;
        // The Mitte entry without postcode goes because the next one has the same names and 10115,
        // although their levels differ. It stands first in the list, so the order of the twins
        // does not protect it. Wedding has no twin with a postcode and stays.
        list.AddResult(Town(10, dlCity2, "Berlin", "Mitte", ""), 0);
        list.AddResult(Town(20, dlPostcode, "Berlin", "Mitte", "10115"), 0);
        list.AddResult(Town(30, dlCity2, "Berlin", "Wedding", ""), 0);
        // The counter is shared by whatever runs in this program, so the test compares with the
        // value before the run and not with a fixed number.
        const int32_t before = GetLocatingStatistics().Get(lcDupPostcode);
        RunFilter(filter, list, settings);
        EXPECT_EQ(Cities(list), (std::vector<std::string>{"Berlin", "Berlin"}));
        EXPECT_EQ(Levels(list), (std::vector<int32_t>{dlPostcode, dlCity2}));
        EXPECT_EQ(GetLocatingStatistics().Get(lcDupPostcode), before + 1);
    }
    {
        // Without a twin that has a postcode both stay.
        CResultList list;
        list.AddResult(Town(10, dlCity2, "Berlin", "Mitte", ""), 0);
        list.AddResult(Town(20, dlPostcode, "Berlin", "Mitte", ""), 0);
        RunFilter(filter, list, settings);
        EXPECT_EQ(list.Count(), 2);
    }
}

TEST(CityFilter, DropsDistrictsBesideTheirTownOnlyWhenAsked) {
    // Filters remove entries from the list they are given, so each run needs a freshly filled one.
    const auto fill = [](CResultList& list) {
        list.AddResult(Town(10, dlCity, "Berlin", "", "10115"), 0);
        list.AddResult(Town(20, dlCity2, "Berlin", "Mitte", "10115"), 0);
        list.AddResult(Town(30, dlCity2, "Berlin", "Wedding", "13347"), 0);
    };
    // OmitCity2 keeps its default for the first run, which leaves all three entries and so shows
    // that the default is off.
    CResultProcessingSettings settings;
    CityFilter filter;
    {
        CResultList list;
        fill(list);
        RunFilter(filter, list, settings);
        EXPECT_EQ(list.Count(), 3) << "City.OmitCity2 off";
    }
    settings.OmitCity2 = true;
    CResultList list;
    fill(list);
    RunFilter(filter, list, settings);
    EXPECT_EQ(Levels(list), (std::vector<int32_t>{dlCity, dlCity2}))
        << "the district with the town's postcode goes, the other stays";
}

TEST(PostcodeDuplicateFilter, KeepsOneEntryPerPostcodeAndTown) {
    CResultProcessingSettings settings;
    PostcodeDuplicateFilter filter;
    {
        // Collected as levels 5, 3, 4: the City entry stays.
        CResultList list;
        // The City entry has score 20 and so lies between the other two: it is kept for its level,
        // not for being first or last.
        list.AddResult(Town(10, dlPostcode, "Berlin", "", "10115"), 0);
        list.AddResult(Town(20, dlCity, "Berlin", "", "10115"), 0);
        list.AddResult(Town(30, dlCity2, "Berlin", "", "10115"), 0);
        RunFilter(filter, list, settings);
        EXPECT_EQ(Levels(list), (std::vector<int32_t>{dlCity}));
    }
    // Entries outside its test are never touched.
    ResultAddress street = Town(10, dlStreet, "Berlin", "", "10115", "Hauptstraße");
    ResultAddress noPostcode = Town(20, dlPostcode, "Berlin", "", "");
    ResultAddress transport = Town(30, dlCombinedTransport, "Berlin", "", "10115");
    ResultAddress noTownHit = Town(40, dlPostcode, "Berlin", "", "10115");
    noTownHit.HasTownLevelHit = false;
    for (const ResultAddress* other : {&street, &noPostcode, &transport, &noTownHit}) {
        CResultList list;
        // The entry is added twice so that it has an exact double, next to an ordinary postcode
        // entry of the same town. A count of 3 shows that the doubles survive and also do not push
        // out the ordinary entry.
        list.AddResult(*other, 0);
        list.AddResult(*other, 0);
        list.AddResult(Town(50, dlPostcode, "Berlin", "", "10115"), 0);
        RunFilter(filter, list, settings);
        EXPECT_EQ(list.Count(), 3) << other->DetailLevel;
    }
}
