/*
 * Checks how a result list is thinned by comparing the results word by word, and how the
 * classifications of single fields are combined into one for the whole result. The flag given to
 * the filter's constructor chooses between removing dominated results and settling conflicts
 * between towns and streets. Each filter case builds its entries, puts them in a list, applies the
 * filter and compares the names left, in list order.
 */
#include "kernel/locating/search/KeySetResultFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/tests/ResultTestSupport.h"

namespace {

ResultAddress Entry(int32_t score, const char* name, int32_t level, std::vector<int32_t> states) {
    ResultAddress r = ScoredResult(score, name);
    r.DetailLevel = level;
    // Both lists get the same numbers, so one entry serves either kind of filter. The copy has to
    // come before the move, which leaves the parameter without a usable value.
    r.WordStates = states;
    r.WordClasses = std::move(states);
    return r;
}

std::vector<std::string> Survivors(KeySetResultFilter& filter,
                                   const std::vector<ResultAddress>& entries,
                                   const CResultProcessingSettings& settings) {
    CResultList list;
    for (const ResultAddress& entry : entries) {
        list.AddResult(entry, 0);
    }
    filter.SetSettings(&settings);
    // One filter object serves several lists in a row, so it is reset before each of them.
    filter.Reset();
    filter.Apply(list);
    return Cities(list);
}

using Names = std::vector<std::string>;

} // namespace

TEST(ParetoResultFilter, RemovesTheDominatedWordStates) {
    KeySetResultFilter pareto(false);
    const CResultProcessingSettings settings;
    struct Case {
        std::vector<ResultAddress> entries;
        Names kept;
    };
    // {0, 2} is removed by {0, 0}, which is no higher in either word and lower in one. {0, 2} and
    // {2, 0} each win one word, and equal states beat nobody, so both entries stay.
    const Case cases[] = {
        {{Entry(10, "a", dlStreet, {0, 2}), Entry(20, "b", dlStreet, {0, 0})}, {"b"}},
        {{Entry(10, "a", dlStreet, {0, 2}), Entry(20, "b", dlStreet, {2, 0})}, {"a", "b"}},
        {{Entry(10, "a", dlStreet, {0, 0}), Entry(20, "b", dlStreet, {0, 0})}, {"a", "b"}},
        // A combined transport is neither removed nor compared.
        {{Entry(10, "a", dlCombinedTransport, {6, 6}), Entry(20, "b", dlStreet, {0, 0}),
          Entry(30, "c", dlCombinedTransport, {0, 0})},
         {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Survivors(pareto, c.entries, settings), c.kept);
    }
}

// In the first case the street's {1, 0} counts as {0, 0} and so beats the town's {0, 4}. Without
// the remapping each would win one word and both would stay.
TEST(ConflictResultFilter, ComparesTownResultsOnlyWithStreetResults) {
    KeySetResultFilter conflict(true);
    CResultProcessingSettings settings;
    // Classes are remapped with f0 and f2: 1 counts as 0 and 3 as 2.
    EXPECT_EQ(Survivors(conflict,
                        {Entry(10, "town", dlCity, {0, 4}), Entry(20, "street", dlStreet, {1, 0})},
                        settings),
              Names{"street"});
    EXPECT_EQ(Survivors(conflict,
                        {Entry(10, "s1", dlStreet, {0, 4}), Entry(20, "s2", dlStreet, {0, 0})},
                        settings),
              (Names{"s1", "s2"}))
        << "two street results never remove each other";
    EXPECT_EQ(Survivors(conflict,
                        {Entry(10, "town", dlCity, {3, 0}), Entry(20, "street", dlStreet, {2, 0})},
                        settings),
              (Names{"town", "street"}))
        << "3 and 2 are one class";
    settings.SingleFieldInput = true;
    EXPECT_EQ(Survivors(conflict,
                        {Entry(10, "town", dlCity, {0, 4}), Entry(20, "street", dlStreet, {1, 0})},
                        settings),
              (Names{"town", "street"}));
    // Each setting alone is enough to keep both entries of the first case, so the earlier one is
    // switched off before the next is tried.
    settings.SingleFieldInput = false;
    settings.PreferStreetOnCityStreetConflicts = true;
    EXPECT_EQ(Survivors(conflict,
                        {Entry(10, "town", dlCity, {0, 4}), Entry(20, "street", dlStreet, {1, 0})},
                        settings),
              (Names{"town", "street"}));
}

TEST(ResultClassification, FromTheFieldClassifications) {
    struct Case {
        int32_t p, t, s, h, a, unmatched;
        int32_t classification;
    };
    // The lowest value does not simply decide: {7, 3, 7, 6, 2} gives 4, while {3, 3, 3, 6, 2}
    // gives 3. An unmatched count of 1 takes a row of sevens from 7 down to 5.
    const Case cases[] = {
        {7, 7, 7, 7, 7, 0, 7}, {7, 7, 7, 7, 7, 1, 5}, {1, 7, 2, 2, 2, 0, 6}, {5, 5, 5, 6, 5, 0, 5},
        {4, 4, 4, 6, 4, 0, 4}, {7, 3, 7, 6, 2, 0, 4}, {3, 3, 3, 6, 2, 0, 3}, {7, 7, 7, 4, 7, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p << c.t << c.s << c.h << c.a << " " << c.unmatched);
        EXPECT_EQ(ClassifyResult(c.p, c.t, c.s, c.h, c.a, c.unmatched), c.classification);
    }
    // From 3 to 6 the address value is two lower, 7 stays at 4 like 6, and 0 and 2 both give 0.
    const std::pair<int32_t, int32_t> addresses[] = {{3, 1}, {4, 2}, {5, 3}, {6, 4},
                                                     {7, 4}, {0, 0}, {2, 0}};
    for (const auto& [classification, address] : addresses) {
        EXPECT_EQ(AddressClassificationOf(classification), address) << classification;
    }
}
