/*
 * Checks how a list filter marks, relaxes, adds and removes entries, how a chain of filters is run
 * and timed, and how category flags map numbers. Most list tests use RemoveAllFilter, which asks
 * for every entry to go, so whatever remains is due to the rules of the base class. Apply works on
 * one filter and list; the processor wraps it with Reset and Finish for each filter. Time is
 * measured on a fake clock that the test filter moves forward itself.
 */
#include "kernel/locating/search/ResultFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/tests/ResultTestSupport.h"
#include "testing/LocatingTestSupport.h"

namespace {

// Copies the results out by index, so the scores appear in list order: ascending, whatever order
// they were added in.
std::vector<int32_t> Scores(CResultList& list) {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < static_cast<uint32_t>(list.Count()); ++i) {
        ResultAddress r;
        list.GetResult(i, r);
        out.push_back(r.TotalScore);
    }
    return out;
}

TEST(ScoreDeltaFilter, KeepsResultsNearTheBest) {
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
    // With a best score of 100 the limit is 90: 95 stays and 80 goes, while 90 itself, exactly 10
    // below, is kept. The score -5 stays although it is far below, so a negative score is not
    // measured against the best.
    settings.MaxDeltaToBest = 10;
    for (const Case& c : cases) {
        CResultList list;
        for (int32_t score : c.scores) {
            list.AddResult(ScoredResult(score), 0);
        }
        ScoreDeltaFilter filter;
        filter.SetSettings(&settings);
        filter.Reset();
        filter.Apply(list);
        EXPECT_EQ(Scores(list), c.kept);
    }
}

// Removes every result, offers one addition when asked, and relaxes as often as allowed.
class RemoveAllFilter : public ResultListFilter {
public:
    explicit RemoveAllFilter(bool addOne, int relaxations = 0)
        : m_addOne(addOne), m_relaxations(relaxations) {}
    // Called once per entry in each marking run, so the counter divided by the list size gives the
    // number of runs. It also records whether an entry still carries a mark from an earlier
    // filter.
    int32_t Collect(ResultAddress& entry) override {
        ++collected;
        marksSeen += entry.RemovalMark ? 1 : 0;
        return 0;
    }
    int32_t Judge(ResultAddress& /*entry*/) override { return kRemove; }
    // Hands out a half-open range over the one member entry, so the pointers are valid only as
    // long as the filter lives.
    bool TakeAddedEntries(const ResultAddress*& first, const ResultAddress*& end) override {
        if (!m_addOne) {
            return false;
        }
        first = &m_addition;
        end = first + 1;
        return true;
    }
    // Grants exactly as many relaxations as the constructor was given, then refuses; once the
    // counter has passed zero it keeps refusing.
    bool Relax() override { return m_relaxations-- > 0; }
    int32_t Reset() override {
        ++resets;
        // Makes every Reset cost 5 units of fake time, which gives the processor's time
        // measurement something exact to count.
        FakeSearchClock::Advance(5);
        return 0;
    }
    void Finish() override { ++finishes; }

    int collected = 0;
    int marksSeen = 0;
    int resets = 0;
    int finishes = 0;

private:
    bool m_addOne;
    int m_relaxations;
    ResultAddress m_addition = ScoredResult(77);
};

void AddTwoResults(CResultList& list) {
    list.AddResult(ScoredResult(1), 0);
    list.AddResult(ScoredResult(2), 0);
}

TEST(ResultListFilter, NeverEmptiesTheListAndCountsAdditions) {
    LogCapture log;
    ASSERT_TRUE(log.Active());
    const char* kWarning =
        "ZudoradaZev 30 RLP doesn't remove anything because resulting list would be empty";
    {
        CResultList list;
        AddTwoResults(list);
        RemoveAllFilter removeAll(false);
        removeAll.Apply(list);
        EXPECT_EQ(Scores(list), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(removeAll.collected, 2) << "one marking run";
        const std::string text = log.Text();
        // Searching again from one character past the first hit proves that the warning was
        // written a single time.
        const auto at = text.find(kWarning);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(text.find(kWarning, at + 1), std::string::npos) << "warned once";
    }
    {
        // Relaxing marks once more; still everything, so nothing goes.
        CResultList list;
        AddTwoResults(list);
        RemoveAllFilter relaxing(false, 1);
        relaxing.Apply(list);
        // Two entries in two marking runs, the first and the one after the relaxation.
        EXPECT_EQ(relaxing.collected, 4);
        EXPECT_EQ(Scores(list), (std::vector<int32_t>{1, 2}));
        // The marks the warned filter left are cleared by the next filter's Mark.
        RemoveAllFilter next(false);
        // Mark has to clear old marks before it calls Collect, or this filter would count the two
        // marks left behind.
        next.Mark(list);
        EXPECT_EQ(next.marksSeen, 0);
    }
    {
        // The added entry counts in the list: the old entries go, the new one stays.
        CResultList list;
        AddTwoResults(list);
        RemoveAllFilter withAddition(true);
        withAddition.Apply(list);
        EXPECT_EQ(Scores(list), (std::vector<int32_t>{77}));
    }
    {
        // On a full list the added entry takes the place of the weakest, a marked one: the
        // other old entry still goes.
        CResultList list;
        // The limit of 2 is already reached, so 77 pushes out score 1, and score 2 is then removed
        // as marked.
        list.SetMaxResults(2);
        AddTwoResults(list);
        RemoveAllFilter withAddition(true);
        withAddition.Apply(list);
        EXPECT_EQ(Scores(list), (std::vector<int32_t>{77}));
    }
}

TEST(ResultListProcessor, RunsEveryFilterInOrderAndNothingOnAnEmptyList) {
    RemoveAllFilter first(false);
    RemoveAllFilter second(true);
    ResultListProcessor chain;
    // The chain is given plain pointers to local filters, which therefore have to outlive its
    // runs.
    chain.Add(&first);
    chain.Add(&second);
    CResultProcessingSettings settings;
    FakeSearchClock clock;
    CResultList empty;
    // The statistics are shared by the process, so the test compares against the value before the
    // run instead of expecting an absolute one.
    const int32_t before = GetLocatingStatistics().Get(lcTimeResultlistFilter);
    chain.Run(nullptr, empty, &settings);
    EXPECT_EQ(first.resets + first.finishes + second.resets, 0);
    EXPECT_EQ(GetLocatingStatistics().Get(lcTimeResultlistFilter), before);

    CResultList list;
    AddTwoResults(list);
    chain.Run(nullptr, list, &settings);
    // Two filters with one Reset each at 5 units make 10.
    EXPECT_EQ(GetLocatingStatistics().Get(lcTimeResultlistFilter), before + 10)
        << "the time of the whole run";
    EXPECT_EQ(first.resets, 1);
    EXPECT_EQ(first.finishes, 1);
    EXPECT_EQ(second.finishes, 1);
    // The first filter would empty the list and so removes nothing; the second brings its own
    // entry, which lets the two old ones go.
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
    // With only the first flag set, 1 becomes 0 while 2 is left alone. With the third and fourth
    // set, 5 becomes 2, but 7 stays 7.
    EXPECT_EQ(MapCategory(flags(true, false, false, false), 1), 0);
    EXPECT_EQ(MapCategory(flags(true, false, false, false), 2), 2);
    EXPECT_EQ(MapCategory(flags(false, false, true, true), 5), 2);
    EXPECT_EQ(MapCategory(flags(false, false, true, true), 7), 7);
    const CategoryFlags all = flags(true, true, true, true);
    // With these four flags set, the numbers 0 to 6 all fall together to 0, so no categories are
    // told apart; after clearing the flags, 4 maps to itself again.
    EXPECT_EQ(MapCategories(all, {0, 1, 2, 3, 4, 5, 6}), (std::vector<int32_t>(7, 0)));
    EXPECT_FALSE(DistinguishesCategories(all));
    CategoryFlags some = all;
    ClearCategoryFlags(some);
    EXPECT_TRUE(DistinguishesCategories(some));
    EXPECT_EQ(MapCategory(some, 4), 4);
}

} // namespace
