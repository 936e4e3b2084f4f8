/*
 * Checks the placing of house numbers along a street line and two filters that thin out a result
 * list. The placement functions are called directly: one turns a number into a fraction of its
 * range, the other turns a fraction into a point. The filter tests build records with OnPoint,
 * pass them through RunFilter and compare what is left. Filters remove entries from the list
 * itself, so each run gets a newly filled one.
 */
#include "kernel/locating/search/StreetPointFilters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/tests/ResultTestSupport.h"

namespace {

// The street name and the full street and postcode matches are the same for every record, so tests
// differ only in what they pass or overwrite. The house-number match is left for the caller to
// set.
ResultAddress OnPoint(int32_t score, const char* city, int32_t level, int32_t x, int32_t y,
                      const char* number = "") {
    ResultAddress r = ScoredResult(score, city, "Hauptstraße");
    r.DetailLevel = level;
    r.StreetX = x;
    r.StreetY = y;
    r.Names[niHouseNr] = number;
    r.StreetMatch.score = 100;
    r.PostcodeMatch.score = 100;
    return r;
}

// Settings and input go in before Reset and Apply. The filter receives their addresses, so both
// must outlive its use. Reset comes before each list because some tests run one filter over
// several lists.
void RunFilter(ResultListFilter& filter, CResultList& list, const CResultProcessingSettings& s,
               SearchInput* input = nullptr) {
    filter.SetSettings(&s);
    filter.SetInput(input);
    filter.Reset();
    filter.Apply(list);
    filter.Finish();
}

} // namespace

TEST(HouseNumberPlacement, FractionOfTheSlotsAndPointOnTheLine) {
    // A number sits in the middle of its slot. The odd numbers from 1 to 9 make 5 slots, so 5 lies
    // at 2.5 / 5 = 0.5, 1 at 0.5 / 5 = 0.1 and 9 at 4.5 / 5 = 0.9; neither end touches the end of
    // the line.
    EXPECT_DOUBLE_EQ(PositionFraction(5, 1, 9, 1), 0.5);
    EXPECT_DOUBLE_EQ(PositionFraction(1, 1, 9, 1), 0.1);
    EXPECT_DOUBLE_EQ(PositionFraction(9, 1, 9, 1), 0.9);
    EXPECT_DOUBLE_EQ(PositionFraction(7, 7, 7, 0), 0.5);
    EXPECT_DOUBLE_EQ(PositionFraction(3, 1, 5, 0), 0.5) << "both sides: every number a step";
    // A range of a damaged map wider than 32 bits hold: the middle number stays in the middle.
    EXPECT_NEAR(PositionFraction(0, -2000000000, 2000000000, 0), 0.5, 1e-9);
    // The first number lies half a slot from the start, which is not exactly 0 but far below the
    // tolerance with billions of slots.
    EXPECT_NEAR(PositionFraction(-2000000000, -2000000000, 2000000000, 2), 0.0, 1e-9);
    const std::vector<std::pair<int32_t, int32_t>> line{{0, 0}, {100, 0}, {100, 100}};
    // The line is 200 long: 0.25 is 50 along the first part, 0.75 is 150, which is 50 up the
    // second.
    EXPECT_EQ(PointAtFraction(line, 0.25), (std::pair<int32_t, int32_t>{50, 0}));
    EXPECT_EQ(PointAtFraction(line, 0.75), (std::pair<int32_t, int32_t>{100, 50}));
    // A line of length 0 yields its own point instead of a division by zero.
    EXPECT_EQ(PointAtFraction({{7, 8}, {7, 8}}, 0.5), (std::pair<int32_t, int32_t>{7, 8}));
}

TEST(StreetLevelFilter, CoarserEntriesOnAFinerOnesStreetPointGo) {
    CResultProcessingSettings settings;
    StreetLevelFilter filter;
    const auto fill = [](CResultList& list) {
        list.AddResult(OnPoint(10, "a", dlStreet, 5, 5), 0);
        ResultAddress exact = OnPoint(20, "b", dlHNrExact, 5, 5, "12");
        exact.HouseNrMatch.score = 100;
        list.AddResult(exact, 0);
        list.AddResult(OnPoint(30, "c", dlStreet, 6, 5), 0);
    };
    CResultList list;
    fill(list);
    RunFilter(filter, list, settings);
    // "a" shares the point (5, 5) with the finer "b" and goes; "c" has the same level as "a" but
    // lies at x = 6 and stays.
    EXPECT_EQ(Cities(list), (std::vector<std::string>{"b", "c"}));

    settings.ReturnAllHNr = true;
    CResultList all;
    fill(all);
    RunFilter(filter, all, settings);
    EXPECT_EQ(all.Count(), 3) << "the street entry had no house number given";

    // -1 marks a result that has no street point (a crossing, a combined transport, an
    // extended postcode): such results lie on no common point, whatever their levels.
    settings.ReturnAllHNr = false;
    CResultList unplaced;
    unplaced.AddResult(OnPoint(10, "crossing", dlIntersection, -1, -1), 0);
    unplaced.AddResult(OnPoint(20, "transport", dlCombinedTransport, -1, -1), 0);
    unplaced.AddResult(OnPoint(30, "extended", dlExtendedPostcode, -1, -1), 0);
    RunFilter(filter, unplaced, settings);
    EXPECT_EQ(Cities(unplaced), (std::vector<std::string>{"crossing", "transport", "extended"}));
}

// Under all four Pareto treatments, beside a result that matched street, postcode and house
// number fully, a street result whose postcode does not match the typed postcode goes.
TEST(StreetLevelFilter, AStreetOfAnotherPostcodeGoesBesideAPerfectResultUnderAllTreatments) {
    // The first case meets every condition for removal. Each later one breaks a single condition,
    // and that alone must keep "other".
    const struct {
        const char* name;
        bool allTreatments;
        bool perfect;
        const char* typed;
        int32_t otherStreetScore;
        std::vector<std::string> kept;
    } cases[] = {
        {"removed", true, true, "10115", 100, {"perfect"}},
        {"one treatment off", false, true, "10115", 100, {"perfect", "other"}},
        {"no perfect result", true, false, "10115", 100, {"perfect", "other"}},
        {"no postcode typed", true, true, "", 100, {"perfect", "other"}},
        {"street not matched fully", true, true, "10115", 90, {"perfect", "other"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CResultProcessingSettings settings;
        for (bool& on : settings.ParetoFilter) {
            on = true;
        }
        // One treatment switched off among the others is enough to disable the rule.
        settings.ParetoFilter[2] = c.allTreatments;
        SearchInput input;
        input.Postcode.SetText(nullptr, Utf8String(c.typed));
        CResultList list;
        ResultAddress perfect = OnPoint(10, "perfect", dlStreet, 5, 5);
        perfect.PostcodeMatch.score = c.perfect ? 100 : 90;
        list.AddResult(perfect, 0);
        // Placed at x = 6, away from "perfect", so that sharing a street point cannot be the
        // reason it goes.
        ResultAddress other = OnPoint(20, "other", dlStreet, 6, 5);
        other.PostcodeMatch.score = 80;
        other.StreetMatch.score = c.otherStreetScore;
        list.AddResult(other, 0);
        StreetLevelFilter filter;
        RunFilter(filter, list, settings, &input);
        EXPECT_EQ(Cities(list), c.kept);
    }
}

TEST(HouseNumberDuplicateFilter, TheLowerScoreOfTwoEqualEntriesGoes) {
    CResultProcessingSettings settings;
    HouseNumberDuplicateFilter filter;
    // Only the first two entries agree in everything but the score; the third has another number
    // and the fourth has none and another level. All share one city name, so the scores tell them
    // apart.
    const auto fill = [](CResultList& list) {
        list.AddResult(OnPoint(10, "low", dlHNrLink, 5, 5, "12"), 0);
        list.AddResult(OnPoint(20, "low", dlHNrLink, 5, 5, "12"), 0);
        list.AddResult(OnPoint(30, "low", dlHNrLink, 5, 5, "14"), 0);
        list.AddResult(OnPoint(40, "low", dlStreet, 5, 5), 0);
    };
    CResultList off;
    fill(off);
    RunFilter(filter, off, settings);
    EXPECT_EQ(off.Count(), 4) << "HNr.FilterDuplicates off";
    settings.FilterDuplicateHNr = true;
    CResultList list;
    fill(list);
    RunFilter(filter, list, settings);
    std::vector<int32_t> scores;
    ResultAddress* entry = nullptr;
    // First and Next return 0 as long as they deliver an entry; another code ends the loop.
    for (int32_t code = list.First(entry); code == 0; code = list.Next(entry)) {
        scores.push_back(entry->TotalScore);
    }
    EXPECT_EQ(scores, (std::vector<int32_t>{20, 30, 40}));

    // Crossings have no street point (-1): two crossings of the same streets in one town are
    // told apart by their own position, and only one found twice at one place goes.
    const auto crossing = [](int32_t score, int32_t x) {
        ResultAddress r = OnPoint(score, "town", dlIntersection, -1, -1);
        r.CoordX = x;
        r.CoordY = 100;
        return r;
    };
    CResultList crossings;
    crossings.AddResult(crossing(10, 256), 0);
    crossings.AddResult(crossing(20, 512), 0);
    crossings.AddResult(crossing(30, 512), 0);
    RunFilter(filter, crossings, settings);
    scores.clear();
    for (int32_t code = crossings.First(entry); code == 0; code = crossings.Next(entry)) {
        scores.push_back(entry->TotalScore);
    }
    // The crossing at x = 256 stays despite the lowest score, as nothing else lies there; of the
    // two at 512 the one with 30 wins over 20.
    EXPECT_EQ(scores, (std::vector<int32_t>{10, 30}));
}
