/*
 * Runs small hand-built result lists through the result filters and maps category numbers through
 * flag sets, then compares the outcome. The filter tests share Scores, which turns a list back
 * into plain numbers, so an expectation covers both which results are left and their order.
 * RemoveAllFilter stands in for a real filter to reach the cases where nothing would remain.
 */
#include "kernel/locating/ResultFilter.h"

#include <gtest/gtest.h>

#include "kernel/locating/SearchSettings.h"
#include "kernel/locating/tests/LocatingTestSupport.h"
#include "kernel/locating/tests/ResultTestSupport.h"

namespace {

std::vector<int32_t> Scores(CResultList& list) {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < static_cast<uint32_t>(list.Count()); ++i) {
        ResultAddress r;
        list.GetResult(i, r);
        out.push_back(r.TotalScore);
    }
    return out;
}

// With a delta of 10 and a best score of 100, 95 stays and 80 goes. The -5 is expected to stay
// next to 100 while 50 goes, so a negative score is not measured against the best. Kept scores are
// expected in ascending order, not in the order they were added.
TEST(MaxDeltaToBestFilter, KeepsResultsNearTheBest) {
    struct Case {
        std::vector<int32_t> scores;
        std::vector<int32_t> kept;
    } cases[] = {
        {{40}, {40}},
        {{100, 95, 80}, {95, 100}},
        {{100, -5, 50}, {-5, 100}},
        {{90, 100}, {90, 100}},
    };
    CResultProcessingSettings settings;
    settings.MaxDeltaToBest = 10;
    for (const Case& c : cases) {
        CResultList list;
        for (int32_t score : c.scores) {
            list.AddResult(ScoredResult(score), 0);
        }
        CMaxDeltaToBestFilter filter;
        filter.SetSettings(&settings);
        filter.Init();
        filter.Process(list);
        EXPECT_EQ(Scores(list), c.kept);
    }
}

// Removes every result and offers one addition.
class RemoveAllFilter : public CResultFilter {
public:
    explicit RemoveAllFilter(bool addOne) : m_addOne(addOne) {}
    int32_t Check(const ResultAddress&) override { return -4699; }
    bool GetAdditions(const ResultAddress*& first, const ResultAddress*& end) override {
        if (!m_addOne) {
            return false;
        }
        // A half-open range of one element. It points into the filter itself, so the filter must
        // outlive the use of the range.
        first = &m_addition;
        end = first + 1;
        return true;
    }

private:
    bool m_addOne;
    ResultAddress m_addition = ScoredResult(77);
};

TEST(ResultFilter, NeverEmptiesTheListAndCountsAdditions) {
    // The capture has to exist before Process runs, or the message checked below would be missed.
    LogCapture log;
    ASSERT_TRUE(log.Active());
    CResultList list;
    list.AddResult(ScoredResult(1), 0);
    list.AddResult(ScoredResult(2), 0);
    RemoveAllFilter removeAll(false);
    removeAll.Process(list);
    EXPECT_EQ(Scores(list), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(log.Contains(
        "ZudoradaZev 30 RLP doesn't remove anything because resulting list would be empty"));

    RemoveAllFilter withAddition(true);
    EXPECT_FALSE(withAddition.Mark(list)) << "the addition is not marked";
    // Both original results were marked by Mark, so only the addition with score 77 is left.
    RemoveMarked(list);
    EXPECT_EQ(Scores(list), (std::vector<int32_t>{77}));
}

TEST(MapCategory, StepsApplyInOrder) {
    auto flags = [](bool a, bool b, bool c, bool d) {
        CategoryFlags f;
        f.flags[0] = a;
        f.flags[1] = b;
        f.flags[2] = c;
        f.flags[3] = d;
        return f;
    };
    EXPECT_EQ(MapCategory(flags(true, false, false, false), 1), 0);
    EXPECT_EQ(MapCategory(flags(true, false, false, false), 2), 2);
    EXPECT_EQ(MapCategory(flags(false, false, true, true), 5), 2);
    EXPECT_EQ(MapCategory(flags(false, false, true, true), 7), 7);
    const CategoryFlags all = flags(true, true, true, true);
    // With all four flags set, categories 0 to 6 all fall to 0, so nothing is left to tell apart.
    EXPECT_EQ(MapCategories(all, {0, 1, 2, 3, 4, 5, 6}), (std::vector<int32_t>(7, 0)));
    EXPECT_FALSE(DistinguishesCategories(all));
    CategoryFlags some = all;
    ClearCategoryFlags(some);
    EXPECT_TRUE(DistinguishesCategories(some));
    EXPECT_EQ(MapCategory(some, 4), 4);
}

} // namespace
