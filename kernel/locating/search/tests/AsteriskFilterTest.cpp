/*
 * Runs the asterisk filter over small hand-built result lists and checks which entries stay. Typed
 * fields become a SearchInput inside Input, Result builds entries whose matched names equal the
 * names they show, and RunFilter hands settings and input to the filter before resetting and
 * applying it. The mode in the settings, set by a test or left at its default, decides the
 * outcome. The last test needs neither list nor input and feeds the mask logic directly through
 * Merge.
 */
#include "kernel/locating/search/AsteriskFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/search/AddressInputObject.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/tests/ResultTestSupport.h"
#include "testing/LocatingTestSupport.h"

namespace {

Utf8String U(const char* text) {
    return Utf8String::FromUtf8(text);
}

struct Input {
    CPreprocessor preprocessor;
    AddressInputObject object;
    SearchInput search;

    // TransferInput leaves the search input pointing at the preprocessor. Members are destroyed in
    // reverse order of declaration, so the preprocessor, declared first, outlives that pointer.
    Input(const char* city, const char* street, const char* postcode) {
        object.SetString("City", U(city));
        object.SetString("Street", U(street));
        object.SetString("PostalCode", U(postcode));
        search.TransferInput(inputmode::kFields, object, preprocessor, {});
    }
    // The input keeps a pointer to the preprocessor.
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
};

// A street result matched as named.
ResultAddress Result(int32_t score, const char* city, const char* street,
                     const char* postcode = "") {
    ResultAddress r = ScoredResult(score, city, street);
    r.MatchedNames[niCity] = U(city);
    r.MatchedNames[niStreet] = U(street);
    r.MatchedNameLanguages = {0, 0, 0, 0, 0};
    r.Names[niPostalCode] = postcode;
    r.FoundByCity = 1;
    r.FoundByStreet = 1;
    r.DetailLevel = dlStreet;
    return r;
}

// Apply receives nothing but the list, so settings and input must be handed over before it. The
// filter gets their addresses, and the caller keeps both alive through the call.
void RunFilter(AsteriskFilter& filter, CResultList& list, Input& input,
               const CResultProcessingSettings& settings) {
    filter.SetSettings(&settings);
    filter.SetInput(&input.search);
    filter.Reset();
    filter.Apply(list);
}

} // namespace

TEST(AsteriskFilter, ModeZeroTouchesNothing) {
    Input input("Berlin", "Hauptstraße", "101");
    CResultProcessingSettings settings;
    AsteriskFilter filter;
    CResultList list;
    list.AddResult(Result(10, "Berlin", "Hauptstraße", "10115"), 0);
    list.AddResult(Result(20, "Berlingen", "Hauptweg", "20115"), 0);
    FakeSearchClock clock;
    // Read after the list is filled, so that a difference could come from the filter run alone.
    const int32_t before = GetLocatingStatistics().Get(lcTimeAsteriskFiltering);
    RunFilter(filter, list, input, settings);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(GetLocatingStatistics().Get(lcTimeAsteriskFiltering), before);
    ResultAddress* entry = nullptr;
    list.First(entry);
    EXPECT_EQ(entry->AsteriskFlags, (std::array<uint8_t, 4>{1, 1, 1, 1})) << "not rewritten";
}

TEST(AsteriskFilter, LooseMatchesGoBesideExactOnes) {
    Input input("Berlin", "Hauptstraße", "101");
    CResultProcessingSettings settings;
    settings.AsteriskMode = 1;
    AsteriskFilter filter;
    CResultList list;
    list.AddResult(Result(10, "Berlin", "Hauptstraße", "10115"), 0);
    list.AddResult(Result(20, "Berlingen", "Hauptstraße", "10115"), 0);
    list.AddResult(Result(30, "Berlin", "Hauptstraße", "20115"), 0);
    RunFilter(filter, list, input, settings);
    EXPECT_TRUE(filter.Dominant());
    // Two of the three entries are in Berlin, so a single city here also shows that one of those
    // two went: 10115 begins with 101, 20115 does not.
    EXPECT_EQ(Cities(list), (std::vector<std::string>{"Berlin"}))
        << "a town matched by a prefix and a postcode that does not begin with the typed one go";
}

TEST(AsteriskFilter, WithoutTypedPostcodeOrInModeThreeThePostcodeRemovesNothing) {
    // In the second pair 101 does not fit 20115, which costs an entry its place in mode 1; in mode
    // 3 both entries stay.
    for (const auto& [postcode, mode] : {std::pair<const char*, int32_t>{"", 1}, {"101", 3}}) {
        SCOPED_TRACE(mode);
        Input input("Berlin", "", postcode);
        CResultProcessingSettings settings;
        settings.AsteriskMode = mode;
        AsteriskFilter filter;
        CResultList list;
        list.AddResult(Result(10, "Berlin", "", "10115"), 0);
        list.AddResult(Result(20, "Berlin", "", "20115"), 0);
        RunFilter(filter, list, input, settings);
        EXPECT_EQ(list.Count(), 2);
    }
}

TEST(AsteriskFilter, ModeTwoMarksEveryEntryAndRelaxesToModeOne) {
    Input input("Berlin", "", "");
    CResultProcessingSettings settings;
    settings.AsteriskMode = 2;
    AsteriskFilter filter;
    CResultList list;
    list.AddResult(Result(10, "Berlin", ""), 0);
    list.AddResult(Result(20, "Berlingen", ""), 0);
    LogCapture log;
    RunFilter(filter, list, input, settings);
    EXPECT_EQ(Cities(list), (std::vector<std::string>{"Berlin"})) << "the relaxed run in mode 1";
}

TEST(AsteriskFilter, MasksThatDoNotCoverEachOtherLeaveItWithoutDominance) {
    AsteriskFilter filter;
    filter.Reset();
    // The flags form a mask with the first flag as the lowest bit: the second gives 2, the fourth
    // 8, their union 10. Neither mask contains the other, so neither dominates.
    filter.Merge(false, true, false, false);
    filter.Merge(false, false, false, true);
    EXPECT_FALSE(filter.Dominant());
    EXPECT_EQ(filter.UnionMask(), 10);
    filter.Merge(false, false, false, false);
    EXPECT_FALSE(filter.Dominant()) << "four false values change nothing";
    EXPECT_EQ(filter.UnionMask(), 10);
    // This mask is 2 + 8 = 10 and covers both earlier ones, which brings dominance back.
    filter.Merge(false, true, false, true);
    EXPECT_TRUE(filter.Dominant());
}
