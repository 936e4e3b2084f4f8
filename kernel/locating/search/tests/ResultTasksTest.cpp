/*
 * Tests the steps that turn index hits into rated addresses in a result list, and the helper
 * functions behind them. GetDataTask creates and fills a ResultAddress, RateResultTask takes it
 * over and scores it, and AddToResultListTask stores it unless it is a duplicate or the list is
 * full; crossings, extended postcodes and combined transports have search tasks of their own. The
 * fixtures range from plain tables through a database that is not opened to a sample map written
 * into a temporary directory. Tasks are given raw pointers to settings, lists, hits and caches, so
 * each test declares those before the task. SharedSampleIndex is used by several tests, and a test
 * that changes the index builds its own SampleIndex.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/index/AddressResultDatabase.h"
#include "kernel/locating/index/CityAlias.h"
#include "kernel/locating/search/AddToResultListTask.h"
#include "kernel/locating/search/CombinedTransportSearchTask.h"
#include "kernel/locating/search/CrossingSearchTask.h"
#include "kernel/locating/search/ExtendedPostcodeSearchTask.h"
#include "kernel/locating/search/GetAllChildrenFilter.h"
#include "kernel/locating/search/GetCityHandleTask.h"
#include "kernel/locating/search/GetDataTask.h"
#include "kernel/locating/search/RateResultTask.h"
#include "kernel/locating/search/ResultComparisons.h"
#include "kernel/locating/search/ResultList.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/tests/SampleIndexSupport.h"
#include "kernel/locating/search/tests/SearchTaskTestSupport.h"
#include "testing/IndexedMapSupport.h"
#include "testing/LocatingTestSupport.h"
#include "testing/builders/SampleMap.h"
#include "testing/writers/PostcodeIndexWriter.h"

using namespace resultfields;

namespace {

// The id goes into both X and Y, so a test can recognise a section later by its handle. Two
// sections with the same texts and different ids stand for two pieces of one street.
StreetSection Section(const char* city, const char* city2, const char* postcode, int32_t id) {
    StreetSection section;
    section.City = city;
    section.City2 = city2;
    section.Postcode = postcode;
    section.X = id;
    section.Y = id;
    return section;
}

// A region chain given as a table: region id -> (level, parent id).
class TableChain final : public RegionChain {
public:
    std::map<int32_t, std::pair<int32_t, int32_t>> regions;
    // Counts the MoveTo calls, failed ones included, so that a test can tell how long a walk took.
    int32_t steps = 0;

    int32_t MoveTo(const ObjectHandle& region) override {
        ++steps;
        // The limit of 100 makes a walk that does not notice a loop fail instead of hanging the
        // test run.
        if (regions.count(region.low) == 0 || steps > 100) {
            return -1;
        }
        m_current = region.low;
        return 0;
    }
    // Needs a successful MoveTo before it: for an id outside the table, operator[] would insert a
    // region of level 0 with parent 0.
    int32_t Level() override { return regions[m_current].first; }
    int32_t Parent(ObjectHandle& parent) override {
        // The parent is written even when -1 is returned; parent id 0 marks the top of a chain.
        parent = {regions[m_current].second, 0};
        return parent.low == 0 ? -1 : 0;
    }

private:
    // Region of the last successful MoveTo; a failed move leaves it as it was.
    int32_t m_current = 0;
};

} // namespace

TEST(ResultTask, RateResultTakesTheAddressOfGetDataWhichKeepsNone) {
    GetDataTask data(false);
    // The pointer is only borrowed. Comparing it later shows that the rating received this very
    // object and not a copy of it.
    ResultAddress* address = data.Address();
    ASSERT_NE(address, nullptr);
    data.SetCreatorValue(7);
    RateResultTask rate(false);
    EXPECT_EQ(rate.CopyResultFrom(data), 0);
    EXPECT_EQ(rate.Address(), address);
    EXPECT_EQ(data.Address(), nullptr);
    EXPECT_EQ(rate.CreatorValue(), 7);
}

// A GetData task makes its address when it is first asked for; whoever asks first, the rating
// that takes it over or the caller that detaches it, gets it with the creation's detail level.
TEST(ResultTask, GetDataHandsOnItsAddressWithTheCreationsDetailLevelWhoeverAsksFirst) {
    CityNamesCache cache;
    GetDataTask rated(false);
    rated.SetCreationValues(dlStreet, 3, &cache);
    RateResultTask rate(false);
    // Nobody has called Address() on the source yet, so the takeover itself has to trigger the
    // creation. An address created without the creation values would lack dlStreet.
    EXPECT_EQ(rate.CopyResultFrom(rated), 0);
    ASSERT_NE(rate.Address(), nullptr);
    EXPECT_EQ(rate.Address()->DetailLevel, dlStreet);
    EXPECT_EQ(rated.Address(), nullptr) << "handed on, not made again";

    GetDataTask detached(true);
    detached.SetCreationValues(dlHNrLink, 0, &cache);
    // Detaching passes ownership to the caller. The task must then answer null and not create a
    // second address, or one candidate could end up as two results.
    const std::unique_ptr<ResultAddress> address = detached.DetachResultAddress();
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->DetailLevel, dlHNrLink);
    EXPECT_EQ(detached.Address(), nullptr);

    GetDataTask replaced(false);
    // Setting null counts as setting an address: the creation on first request is cancelled by it.
    replaced.SetAddress(nullptr);
    EXPECT_EQ(replaced.Address(), nullptr) << "an address set replaces the one to come";
}

// Between two GetData tasks the address stays where it is, unlike in the handover to a rating.
// Both pointers are fetched first, so both addresses exist before the copy.
TEST(ResultTask, GetDataCopiedFromGetDataKeepsItsOwnAddress) {
    GetDataTask source(false);
    GetDataTask copy(false);
    ResultAddress* own = copy.Address();
    ResultAddress* theirs = source.Address();
    EXPECT_EQ(copy.CopyResultFrom(source), 0);
    EXPECT_EQ(copy.Address(), own);
    EXPECT_EQ(source.Address(), theirs);
}

// From a task that is no result task only the base is copied: the call answers -4502, and the
// task keeps its own result address and creator value.
TEST(ResultTask, CopyFromATaskThatIsNoResultTaskTakesOverTheBaseOnly) {
    ProbeTask street(ttStreetSearch);
    // A penalty other than 0 on the source makes it visible below whether the copy carries it
    // along.
    street.SetDynamicPenalty(33);
    const CSearchSettings settings;
    street.SetSettings(&settings);
    RateResultTask rate(false);
    rate.SetAddress(std::make_unique<ResultAddress>());
    ResultAddress* own = rate.Address();
    rate.SetCreatorValue(5);
    EXPECT_EQ(rate.CopyResultFrom(street), -4502);
    EXPECT_EQ(rate.Address(), own);
    EXPECT_EQ(rate.CreatorValue(), 5);
    EXPECT_EQ(rate.GetSettings(), &settings);
    // The settings pointer is taken over but the penalty is not: 33 on the source, still 0 here.
    EXPECT_EQ(rate.GetDynamicPenalty(), 0);
}

TEST(ResultTask, CombinedTransportTextOnlyForCombinedTransports) {
    ResultAddress address;
    address.CombinedTransportName = "Ferry";
    address.CombinedTransportStartName = "North";
    address.CombinedTransportDestinationName = "South";
    // All three names stay set while the level changes, so the level alone decides whether there
    // is a text.
    address.DetailLevel = dlIntersection;
    EXPECT_TRUE(CombinedTransportText(address).IsEmpty());
    address.DetailLevel = dlCombinedTransport;
    EXPECT_EQ(CombinedTransportText(address), Utf8String("Ferry North South"));
}

TEST(ResultTask, PointKeysOrderByYThenXThenLanguageUnsigned) {
    // The keys are written as X, Y, language. Y decides first: {9, 1, 9} sorts before {1, 2, 0}
    // because 1 < 2, although its X and language are larger. X decides between equal Y, and the
    // language only between equal points.
    EXPECT_TRUE((PointKey{5, 5, 1} < PointKey{5, 5, 2}));
    EXPECT_FALSE((PointKey{5, 5, 2} < PointKey{5, 5, 1}));
    EXPECT_TRUE((PointKey{9, 1, 9} < PointKey{1, 2, 0}));
    EXPECT_TRUE((PointKey{1, 2, 9} < PointKey{2, 2, 0}));
    // Negative values compare as large unsigned ones.
    EXPECT_TRUE((PointKey{0, 1, 0} < PointKey{0, -1, 0}));
}

// A set mark sorts ahead of a cleared one, and the marks outrank the texts: "Z" with Kind comes
// before "Z" with Flag, which comes before the plain "A".
TEST(ResultTask, StreetSectionsOrderKindThenFlagThenTexts) {
    StreetSection plain = Section("A", "", "1", 1);
    StreetSection flagged = Section("Z", "", "9", 2);
    flagged.Flag = true;
    StreetSection kind = Section("Z", "", "9", 3);
    kind.Kind = true;
    EXPECT_TRUE(kind < flagged);
    EXPECT_TRUE(flagged < plain);
    EXPECT_TRUE(Section("A", "", "1", 1) < Section("A", "", "2", 1));
    // The ids are no part of the order, so sections with equal texts count as equivalent. The
    // removal of duplicates in the street tests below depends on this.
    EXPECT_FALSE(Section("A", "", "1", 1) < Section("A", "", "1", 2));
}

TEST(ResultTask, FillFromLevelRecordWritesCityDistrictAndParent) {
    CityNames names;
    names.City.Handle = {1, 2};
    names.City.Name = "Munich";
    // The name that matched the input is kept apart from the map's name; each must arrive in its
    // own field of the address.
    names.City.MatchedName = "Muenchen";
    names.City.FoundBy = 32;
    names.City2.Name = "Schwabing";
    names.City2.Handle = {3, 4};
    names.ParentName = "Munich";
    ResultAddress address;
    FillFromLevelRecord(names, address);
    EXPECT_EQ(CityName(address), Utf8String("Munich"));
    EXPECT_EQ(MatchedCityName(address), Utf8String("Muenchen"));
    EXPECT_EQ(address.FoundByCity, 32);
    EXPECT_EQ(City2Name(address), Utf8String("Schwabing"));
    EXPECT_EQ(address.City2Handle.high, 4);
    EXPECT_EQ(address.ParentCityName, Utf8String("Munich"));
}

// The total is E / W, and 100 is reserved for a full match. 996 / 10 = 99.6 stays 99 and is not
// rounded up, while 985 / 10 = 98.5 rounds to 99 and 984 / 10 = 98.4 to 98. A weight of 0 gives 0
// instead of a division by zero.
TEST(Rating, TotalScoreRoundsOnlyBelowNinetyNine) {
    struct Case {
        int32_t E, W, total;
    };
    for (const Case& c : {Case{996, 10, 99}, Case{985, 10, 99}, Case{1000, 10, 100},
                          Case{999, 10, 99}, Case{984, 10, 98}, Case{0, 0, 0}}) {
        EXPECT_EQ(rating::TotalScore(c.E, c.W), c.total) << c.E << "/" << c.W;
    }
}

TEST(Rating, AdjustScoreCapsImperfectFields) {
    // Minimum field score 50; the field has weight 10 of 40: cap 100 - 4 = 96.
    EXPECT_EQ(rating::AdjustScore(40, 10, 40, 50), 0);
    // A perfect score is exempt from the cap; 99 is cut to 96, and 80 already lies below the cap
    // and stays.
    EXPECT_EQ(rating::AdjustScore(100, 10, 40, 50), 100);
    EXPECT_EQ(rating::AdjustScore(99, 10, 40, 50), 96);
    EXPECT_EQ(rating::AdjustScore(80, 10, 40, 50), 80);
    // A field without weight is not subject to the minimum: 30 comes back unchanged although it is
    // below 50.
    EXPECT_EQ(rating::AdjustScore(30, 0, 40, 50), 30);
    // ceil(35 / 10) = 4.
    EXPECT_EQ(rating::AdjustScore(99, 10, 35, 50), 96);
}

// The penalty is the missing share of the score applied to the maximum, rounded to the nearest
// whole number: score 50 with maximum 11 gives 5.5 and so 6. A negative maximum gives -1, whatever
// its size.
TEST(Rating, PenaltyOfScores) {
    EXPECT_EQ(rating::ScoreToPenalty(100, 50), 0);
    EXPECT_EQ(rating::ScoreToPenalty(0, 50), 50);
    EXPECT_EQ(rating::ScoreToPenalty(50, 11), 6);
    EXPECT_EQ(rating::ScoreToPenalty(0, -1000), -1);
    // The largest dynamic penalty is a setting of the host: a large one does not overflow.
    EXPECT_EQ(rating::ScoreToPenalty(0, INT32_MAX), INT32_MAX);
    // A score of -100 would double the maximum by the same formula; the result is held at the
    // maximum.
    EXPECT_EQ(rating::ScoreToPenalty(-100, INT32_MAX), INT32_MAX);
    EXPECT_EQ(rating::ScoreToPenalty(0, INT32_MIN), -1);
}

// Field weights are settings of the host: weights near the 32-bit limit rate as the same
// proportions of small weights do.
TEST(Rating, LargeFieldWeightsRateAsTheirProportions) {
    rating::FieldScores scores;
    scores.townGiven = scores.streetGiven = scores.hasStreetHit = true;
    scores.foundByStreet = 1;
    scores.town = 100;
    scores.postcode = 100;
    scores.street = 90;
    // Rates the same field scores under different weights. The settings are built anew in each
    // call, so no weight carries over from one rating to the next.
    const auto rate = [&](int32_t city, int32_t postcode, int32_t street) {
        CSearchSettings settings;
        settings.FieldWeights[0] = city;
        settings.FieldWeights[1] = 0;
        settings.FieldWeights[2] = postcode;
        settings.FieldWeights[3] = street;
        settings.MinFieldScore = 60;
        return rating::CombineFieldScores(scores, settings);
    };
    // The weights are in the ratio 2 : 1 : 1 except for what the integer division drops. A weight
    // of this size multiplied by a score of 100 no longer fits 32 bits.
    EXPECT_EQ(rate(INT32_MAX / 2, INT32_MAX / 4, INT32_MAX / 4), rate(2, 1, 1));
    // Here even the sum of the three weights exceeds 32 bits.
    EXPECT_EQ(rate(INT32_MAX, INT32_MAX, INT32_MAX), rate(1, 1, 1));
}

TEST(Rating, CombinesTheFieldsWithTheirWeights) {
    CSearchSettings settings;
    settings.FieldWeights[0] = 30; // city
    settings.FieldWeights[1] = 0;  // City2
    settings.FieldWeights[2] = 20; // postcode
    settings.FieldWeights[3] = 50; // street
    settings.MinFieldScore = 60;
    rating::FieldScores scores;
    // The marks say which parts the input had and that a street was hit; the score numbers are
    // filled in separately below.
    scores.townGiven = scores.streetGiven = scores.hasStreetHit = true;
    scores.foundByStreet = 1;
    scores.town = scores.postcode = scores.street = 100;
    EXPECT_EQ(rating::CombineFieldScores(scores, settings), 100);
    // A postcode below the minimum adds 0 with its full weight.
    scores.postcode = 10;
    // City and street give 30 + 50 of the total weight of 100. The postcode's 20 stays in the
    // divisor, so a poor postcode costs its whole share.
    EXPECT_EQ(rating::CombineFieldScores(scores, settings), 80);
    // A crossing rates its street 100 whatever was compared.
    scores.postcode = 100;
    scores.street = 0;
    scores.foundByStreet = 512;
    // City 30, postcode 20 and the street's full 50 add up to 100, although the street score
    // itself is 0.
    EXPECT_EQ(rating::CombineFieldScores(scores, settings), 100);
    // A street found otherwise than by a street search counts nothing.
    scores.foundByStreet = 32;
    // Only city and postcode count, 30 + 20, while the street's weight of 50 stays in the divisor.
    EXPECT_EQ(rating::CombineFieldScores(scores, settings), 50);
}

TEST(RateResultTask, WithoutWeightTheTotalIsZero) {
    CSearchSettings settings;
    settings.PenaltyMaxDynamic = 40;
    RateResultTask rate(false);
    rate.SetSettings(&settings);
    rate.SetAddress(std::make_unique<ResultAddress>());
    // The address is set at this point, so the refusal comes from the input alone.
    EXPECT_EQ(rate.Execute(), -4018) << "no input";
    SearchInput nothing;
    rate.AttachInput(&nothing);
    // An empty input leaves no field to weigh. The task still succeeds with a total of 0 and the
    // full dynamic penalty of 40, and the candidate passes on with its one hit.
    EXPECT_EQ(rate.Execute(), 0);
    EXPECT_EQ(rate.Address()->TotalScore, 0);
    EXPECT_EQ(rate.GetDynamicPenalty(), rating::ScoreToPenalty(0, 40));
    EXPECT_EQ(rate.Hits().GetCount(), 1);
}

TEST(RateResultTask, AStateMismatchDropsTheCandidateWhenStatesAreChecked) {
    CSearchSettings settings;
    settings.FieldWeights[0] = 100;
    settings.RegionCheckState = true;
    RateResultTask rate(false);
    rate.SetSettings(&settings);
    rate.SetAddress(std::make_unique<ResultAddress>());
    rating::FieldScores scores;
    scores.townGiven = true;
    scores.town = 100;
    // Field scores set directly replace the comparison with the input, which is why this task runs
    // without AttachInput.
    rate.SetFieldScores(scores);
    rate.SetStateScore(40, true);
    EXPECT_EQ(rate.Execute(), 0);
    EXPECT_EQ(rate.Address()->TotalScore, 0);
    // Dropping works through the hits: the call still returns 0, but with the hit set empty Accept
    // creates no following task.
    EXPECT_EQ(rate.Hits().GetCount(), 0);
    RecordingFactory factory;
    EXPECT_EQ(rate.Accept(factory), 0);
    EXPECT_TRUE(factory.calls.empty());

    // The same scores with the check switched off: the state score of 40 has no influence, and the
    // town alone gives 100. A new task is used because the first has already rated its address.
    settings.RegionCheckState = false;
    RateResultTask unchecked(false);
    unchecked.SetSettings(&settings);
    unchecked.SetAddress(std::make_unique<ResultAddress>());
    unchecked.SetFieldScores(scores);
    unchecked.SetStateScore(40, true);
    unchecked.Execute();
    EXPECT_EQ(unchecked.Address()->TotalScore, 100);
    EXPECT_EQ(unchecked.Hits().GetCount(), 1);
}

TEST(RateResultTask, WithoutAnAddressTheRatingIsRefused) {
    CSearchSettings settings;
    RateResultTask rate(false);
    rate.SetSettings(&settings);
    EXPECT_EQ(rate.Execute(), -4018);
}

TEST(GetCityHandleTask, SetSourceTakesOnlyGlobalSearches) {
    GetCityHandleTask task;
    ASSERT_EQ(task.SetSource(17, ttGlobalCity2Search), 0);
    // A refused type must leave the earlier source complete. A new handle kept together with the
    // old type would make the task read the wrong kind of record.
    for (int32_t type : {1, 5, 10}) {
        EXPECT_EQ(task.SetSource(99, type), -4502) << type;
        EXPECT_EQ(task.GetHandle(), 17);
        EXPECT_EQ(task.SourceTaskType(), ttGlobalCity2Search);
    }
}

TEST(GetCityHandleTask, DumpAndTheHitItYields) {
    LogCapture log;
    ASSERT_TRUE(log.Active());
    // A task without a source dumps zeros and, having no database, returns an error from Execute
    // with no hit.
    GetCityHandleTask orphan;
    orphan.Dump(1);
    EXPECT_TRUE(log.Contains(" SourceTaskType:0, Handle:0"));
    EXPECT_FALSE(log.Contains("SearchType:"));
    EXPECT_EQ(orphan.Execute(), -4013) << "no database";
    EXPECT_EQ(orphan.Hits().GetCount(), 0);

    // A postcode entry of Berlin leads to Berlin's City record.
    SampleIndex& sample = SharedSampleIndex();
    // Both entries are looked up by name, so the test does not depend on the handle numbers the
    // sample index assigns.
    const auto* postcode = sample.Find("Region.Postcode.SN", "10115");
    const auto* berlin = sample.Find("Region.City.SN", "Berlin");
    ASSERT_NE(postcode, nullptr);
    ASSERT_NE(berlin, nullptr);
    GetCityHandleTask task;
    task.SetDatabase(sample.database.get());
    ASSERT_EQ(task.SetSource(static_cast<int32_t>(postcode->handleId), ttGlobalPostcodeSearch), 0);
    EXPECT_EQ(task.Execute(), 0);
    ASSERT_EQ(task.Hits().GetCount(), 1);
    const IndexHit& hit = *task.Hits().Hits().begin();
    // The hit carries the city's handle, not that of the postcode entry the task started from.
    EXPECT_EQ(hit.HandleId, berlin->handleId);
    EXPECT_EQ(hit.FieldType, 4);
    EXPECT_EQ(hit.Match.FoundBy, 128);
    EXPECT_EQ(hit.Language, 57);
    // -1 marks a hit that did not come through an alias.
    EXPECT_EQ(hit.AliasId, -1);
    RecordingFactory factory;
    task.Accept(factory);
    // One hit leads to one following task.
    EXPECT_EQ(factory.calls.size(), 1U);

    // A record that cannot be read leads nowhere: its code, and no hit on a made-up city.
    GetCityHandleTask unread;
    unread.SetDatabase(sample.database.get());
    // The source itself is accepted, as its type is a valid one; the failure appears only when
    // Execute reads the record.
    ASSERT_EQ(unread.SetSource(9999, ttGlobalCity2Search), 0);
    EXPECT_NE(unread.Execute(), 0);
    EXPECT_EQ(unread.Hits().GetCount(), 0);
}

TEST(GetDataStreet, SectionsThatAgreeGiveOneStreetResult) {
    // The two differ in their id only, so one remains after sorting and removing duplicates.
    std::vector<StreetSection> sections{Section("Berlin", "", "10115", 1),
                                        Section("Berlin", "", "10115", 2)};
    SortAndDeduplicateSections(sections);
    ASSERT_EQ(sections.size(), 1U);
    const auto choices = ChooseStreetEntries(sections, {TemporaryEntry("10115", "Berlin")});
    ASSERT_EQ(choices.size(), 1U);
    ResultAddress address;
    // The third argument is a postcode from elsewhere. The sections agree on 10115, so that one is
    // written and 99999 is ignored.
    ApplyStreetChoice(choices[0].flags, choices[0].sections, "99999", address);
    EXPECT_EQ(address.DetailLevel, dlStreet);
    // The result stands for the whole street, so it must not point at a single section.
    EXPECT_TRUE(address.StreetSectionHandle.IsNone());
    EXPECT_EQ(PostalCode(address), Utf8String("10115"));
}

TEST(GetDataStreet, APostcodeOfSomeSectionsGivesASectionResult) {
    std::vector<StreetSection> sections{Section("Berlin", "", "10115", 1),
                                        Section("Berlin", "", "10117", 2)};
    SortAndDeduplicateSections(sections);
    // The entry agrees with one of the two sections. The choice holds that one and records that
    // the sections did not all match equally well.
    const auto choices = ChooseStreetEntries(sections, {TemporaryEntry("10117", "Berlin")});
    ASSERT_EQ(choices.size(), 1U);
    EXPECT_FALSE(choices[0].flags.allEqual);
    ResultAddress address;
    ApplyStreetChoice(choices[0].flags, choices[0].sections, "", address);
    EXPECT_EQ(address.DetailLevel, dlHNrSection);
    // 2 is the id of the section with postcode 10117, the one that matched the entry.
    EXPECT_EQ(address.StreetSectionHandle.low, 2);
    EXPECT_EQ(PostalCode(address), Utf8String("10117"));
}

TEST(GetDataStreet, AStreetThroughTwoTownsGivesOneResultPerTown) {
    std::vector<StreetSection> sections{Section("Aachen", "", "52062", 1),
                                        Section("Eschweiler", "", "52249", 2)};
    SortAndDeduplicateSections(sections);
    // The entries carry no postcode, so each finds its section by the town name alone. The choices
    // come back in the order of the entries.
    const auto choices = ChooseStreetEntries(
        sections, {TemporaryEntry("", "Aachen"), TemporaryEntry("", "Eschweiler")});
    ASSERT_EQ(choices.size(), 2U);
    EXPECT_EQ(choices[0].sections.front().City, Utf8String("Aachen"));
    EXPECT_EQ(choices[1].sections.front().City, Utf8String("Eschweiler"));
    for (const auto& choice : choices) {
        ResultAddress address;
        ApplyStreetChoice(choice.flags, choice.sections, "", address);
        // Each town holds only a part of the street, so neither result may claim the whole of it.
        EXPECT_EQ(address.DetailLevel, dlHNrSection);
    }
}

TEST(GetDataStreet, TwoEntriesWithEquallyMatchingSectionsGiveOneResult) {
    const std::vector<StreetSection> sections{Section("Berlin", "", "10115", 1)};
    const auto choices = ChooseStreetEntries(
        sections, {TemporaryEntry("10115", "Berlin"), TemporaryEntry("", "Berlin")});
    ASSERT_EQ(choices.size(), 1U);
    // Both entries lead to the same section; the first one is kept, and the second would only
    // repeat its result.
    EXPECT_EQ(choices[0].entry, 0U);
}

TEST(GetDataStreet, EvaluationOfCityDistrictAndPostcode) {
    std::vector<StreetSection> sections{Section("Munich", "Au", "81541", 1),
                                        Section("Munich", "Haidhausen", "81541", 2)};
    // allEqual is not about the texts: it is true here although the districts differ. The three
    // unique marks tell which text is the same in all the sections.
    const SectionFlags flags = EvaluateSections(sections);
    EXPECT_TRUE(flags.allEqual);
    EXPECT_TRUE(flags.cityUnique);
    EXPECT_FALSE(flags.city2Unique);
    EXPECT_TRUE(flags.postcodeUnique);
    std::vector<StreetSection> none;
    // Without sections nothing disagrees, so allEqual is true, but there is no text that could be
    // called unique.
    const SectionFlags empty = EvaluateSections(none);
    EXPECT_TRUE(empty.allEqual);
    EXPECT_FALSE(empty.cityUnique || empty.city2Unique || empty.postcodeUnique);
}

TEST(GetDataWords, SingleFieldInputCollectsCountryAndStateWords) {
    WordList words;
    words.SplitInto("Upper Bavaria Germany Georgia", AddressFieldSet(0));
    words[0].fields = AddressFieldSet::State();
    words[1].fields = AddressFieldSet::State();
    words[2].fields = AddressFieldSet::C();
    // "Georgia" is marked as both a country and a state, so it has to appear in both texts.
    words[3].fields = AddressFieldSet(AddressFieldSet::bitCountry | AddressFieldSet::bitState);
    ResultAddress address;
    // The preset texts show whether a call writes at all: with false they stay, and with true they
    // are replaced and not appended to.
    CountryWords(address) = "kept";
    StateWords(address) = "kept";
    CollectInputWords(words, false, address);
    EXPECT_EQ(StateWords(address), Utf8String("kept"));
    CollectInputWords(words, true, address);
    // The words keep their input order, and words of other fields between them are left out:
    // "Germany" stands between "Bavaria" and "Georgia".
    EXPECT_EQ(StateWords(address), Utf8String("Upper Bavaria Georgia"));
    EXPECT_EQ(CountryWords(address), Utf8String("Germany Georgia"));
}

TEST(GetDataState, TheWalkFindsTheStateLevelOrNothing) {
    TableChain chain;
    // The walk goes from region 1 (level 6) to 2 (level 5) and 3 (level 4). Level 4 is the state
    // level, so it ends there and region 9 above is not the answer.
    chain.regions = {{1, {6, 2}}, {2, {5, 3}}, {3, {4, 9}}, {9, {2, 0}}};
    EXPECT_EQ(FindStateRegion(chain, {1, 0}).low, 3);
    // A chain without a state-level region gives no state.
    TableChain stateless;
    // The chain steps from level 6 to 3 and so passes over the state level. The region above must
    // not be taken in its place.
    stateless.regions = {{1, {6, 2}}, {2, {3, 0}}};
    EXPECT_TRUE(FindStateRegion(stateless, {1, 0}).IsNone());
    // A chain that leads back to a region already passed ends without a state.
    TableChain cyclic;
    cyclic.regions = {{1, {6, 2}}, {2, {5, 1}}};
    EXPECT_TRUE(FindStateRegion(cyclic, {1, 0}).IsNone());
    // Far below the chain's own limit of 100, so the walk noticed the loop itself and was not cut
    // off by a failing MoveTo.
    EXPECT_LT(cyclic.steps, 10);
    // An empty handle is no region to start from, so it gives no state even on a chain that has
    // one.
    EXPECT_TRUE(FindStateRegion(chain, {}).IsNone());
}

TEST(GetDataTask, CreationValuesAndExtraResults) {
    GetDataTask task(true);
    CityNamesCache cache;
    EXPECT_EQ(task.SetCreationValues(11, 4, &cache), 0);
    EXPECT_EQ(task.Address()->DetailLevel, 11);
    EXPECT_EQ(task.CreatorValue(), 4);
    EXPECT_FALSE(task.HasExtraResults());
    // Without hits nothing is filled, and the candidate still passes on.
    EXPECT_EQ(task.Execute(), 0);
    // Execute sets the level from what it filled, so the 11 given at creation does not survive a
    // run without hits.
    EXPECT_EQ(task.Address()->DetailLevel, dlUndefined);
    EXPECT_EQ(task.Hits().GetCount(), 1);
    EXPECT_EQ(task.GetDynamicPenalty(), 0);
}

TEST(BestFieldCompare, KeepsTheFuzzyResultUnlessAnotherScoresHigher) {
    struct Case {
        int32_t fuzzy, plain, phonetic, expectedMethod;
    };
    // The first two cases are ties at 80 and keep the fuzzy result, method 5. In the third the
    // plain score of 90 wins, and in the last the phonetic 95 beats both the 80 and the plain 85.
    for (const Case& c :
         {Case{80, 80, 70, 5}, Case{80, 60, 80, 5}, Case{80, 90, 70, 7}, Case{80, 85, 95, 6}}) {
        std::vector<std::pair<int32_t, int32_t>> calls;
        // Records the arguments of every comparison and returns the score planned for that method,
        // so both the outcome and the order of the calls can be checked.
        const FieldComparison compare = [&](int32_t method, int32_t minimum) {
            calls.emplace_back(method, minimum);
            WordCompareResult out;
            out.score = method == 5 ? c.fuzzy : method == 7 ? c.plain : c.phonetic;
            out.method = method;
            return out;
        };
        WordCompareResult result;
        BestFieldCompare(compare, result, 60);
        EXPECT_EQ(result.method, c.expectedMethod)
            << c.fuzzy << " " << c.plain << " " << c.phonetic;
        ASSERT_EQ(calls.size(), 3U);
        EXPECT_EQ(calls[0], std::make_pair(5, 60));
        // Only the fuzzy comparison receives the caller's minimum of 60; the other two run with 0
        // and have to win by score. All three run in each case, even when the fuzzy result is
        // kept.
        EXPECT_EQ(calls[1], std::make_pair(7, 0));
        EXPECT_EQ(calls[2], std::make_pair(6, 0));
    }
}

TEST(CrossingSearch, WithoutStreetOrDatabaseNothingIsFound) {
    CrossingSearchTask task;
    EXPECT_EQ(task.Execute(), 0);
    EXPECT_EQ(task.GetHits()->GetCount(), 0);
    // The hit set is marked as holding crossings even when it is empty.
    EXPECT_EQ(task.GetHits()->HoldsCrossings(), 1);
}

TEST(GetDataCrossing, TheCrossingOfAAndBIsNamedBFirst) {
    EXPECT_EQ(CrossingName("B", "A"), Utf8String("B / A"));
}

namespace {

// A database object that exists but was not opened, for tasks that need one to be present while
// reads from the map fail. The member order matters: the database points to the manager and is
// destroyed before it, and the directory goes last.
struct UnopenedDatabase {
    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    CAddressDatabase database{&manager};
};

// Two calls with the same arguments give addresses that the list must recognise as the same
// result.
ResultAddress Scored(int32_t score, const char* city, int32_t handle) {
    ResultAddress address;
    address.TotalScore = score;
    address.DetailLevel = dlCity;
    CityName(address) = city;
    address.CityHandle = {handle, 1};
    return address;
}

} // namespace

TEST(AddToResultListTask, AddsOnceCountsDuplicatesAndRefusesWhenFull) {
    UnopenedDatabase map;
    CSearchSettings settings;
    CResultList list;
    list.SetMaxResults(1);
    // Declared outside the lambda because the tasks keep only a pointer to the hit.
    IndexHit city;
    city.HandleId = 3;
    // Each run uses a new task with its own copy of the candidate, since Execute may hand the
    // address on to the list. The inserted hit must be gone afterwards, whether the candidate was
    // added, found to be a duplicate or refused.
    auto run = [&](const ResultAddress& candidate, int32_t priority) {
        AddToResultListTask task(true);
        task.SetDatabase(&map.database);
        task.SetSettings(&settings);
        task.SetResultList(&list);
        task.SetPriority(priority);
        task.Result().City = &city;
        task.SetAddress(std::make_unique<ResultAddress>(candidate));
        task.Hits().Hits().Insert(IndexHit());
        const int32_t result = task.Execute();
        EXPECT_EQ(task.Hits().GetCount(), 0);
        return result;
    };
    // The counters are shared by the whole process, so only the difference to this value says
    // anything.
    const int32_t before = GetLocatingStatistics().Get(lcDupGeneral);
    EXPECT_EQ(run(Scored(80, "Berlin", 7), 20), 0);
    ASSERT_EQ(list.Count(), 1);
    ResultAddress* held = nullptr;
    ASSERT_EQ(list.First(held), 0);
    // The total score becomes the sort key, the task's priority the final penalty, and the city
    // hit's handle the town index handle.
    EXPECT_EQ(held->SortKey, 80);
    EXPECT_EQ(held->FinalPenalty, 20);
    EXPECT_EQ(held->TownIndexHandle, 3);
    EXPECT_EQ(held->StreetX, -1);
    EXPECT_EQ(held->CoordX, -1) << "a failed map read keeps the reset value";

    // A duplicate is not an error: the call returns 0, the list keeps its single entry and only
    // the counter rises.
    EXPECT_EQ(run(Scored(80, "Berlin", 7), 20), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(GetLocatingStatistics().Get(lcDupGeneral), before + 1);

    // The list is full with one entry and this candidate is weaker, 70 against 80, so it is
    // refused with an error and Berlin stays.
    EXPECT_EQ(run(Scored(70, "Potsdam", 9), 30), -4601);
    ASSERT_EQ(list.First(held), 0);
    EXPECT_EQ(CityName(*held), Utf8String("Berlin"));
}

TEST(AddToResultListTask, RefusesWithoutDatabaseOrAddress) {
    CResultList list;
    AddToResultListTask task(false);
    task.SetResultList(&list);
    task.SetAddress(std::make_unique<ResultAddress>());
    // The same code answers for a missing database here and for a missing address below; in
    // neither case does the list change.
    EXPECT_EQ(task.Execute(), -4112);
    UnopenedDatabase map;
    AddToResultListTask empty(false);
    empty.SetDatabase(&map.database);
    empty.SetResultList(&list);
    EXPECT_EQ(empty.Execute(), -4112);
    EXPECT_EQ(list.Count(), 0);
}

namespace {

// Joins the texts with single spaces and splits them again, so the words are made by the same
// splitter as real input, each marked as a postcode word.
WordList PostcodeWords(const std::vector<const char*>& texts) {
    WordList words;
    std::string joined;
    for (const char* text : texts) {
        joined += std::string(joined.empty() ? "" : " ") + text;
    }
    words.SplitInto(Utf8String(joined.c_str()), AddressFieldSet::P());
    return words;
}

ExtendedPostcodeRecord Record(const char* postcode) {
    ExtendedPostcodeRecord record;
    record.Postcode = postcode;
    return record;
}

// A lookup over a table of whole keys; records the texts it was asked for.
struct TableLookup {
    std::map<std::string, std::vector<ExtendedPostcodeRecord>> keys;
    std::vector<std::string> asked;
    ExtendedPostcodeLookup Function() {
        // The function refers to this table, so the table must outlive it. Its result of false
        // says that no longer key starts with the text, which is why a search over this table does
        // not try to join words.
        return [this](const Utf8String& text, std::vector<ExtendedPostcodeRecord>& records,
                      bool prefix) {
            asked.push_back(std::string(prefix ? "prefix:" : "") + text.CStr());
            // Clears the records of the previous word first; otherwise an unknown text would seem
            // to find them again.
            records.clear();
            const auto found = keys.find(text.CStr());
            if (found != keys.end()) {
                records = found->second;
            }
            return false;
        };
    }
};

} // namespace

TEST(ExtendedPostcodeSearch, AWordThatStartsALongerKeyIsExtendedByTheNext) {
    TempTree tree;
    FileCache cache(WideString::FromUtf8((tree / "none.ini").c_str()));
    ExtendedPostcodeIndex index(&cache);
    fixtures::KxiFile file;
    fixtures::KxiEntry entry;
    entry.key = "1234AB";
    entry.value1 = 700;
    entry.value2 = 800;
    entry.texts = {"Utrecht", "", "Dorpsstraat", "5", "9"};
    // The file holds a single key, so whatever the lookup answers must come from "1234AB".
    file.blocks = {fixtures::KxiBlock{-1, {entry}}};
    const std::string path = tree / "db.kxi";
    fixtures::WriteKxiFile(path, file);
    index.Open(WideString::FromUtf8(path.c_str()), 1);
    ASSERT_TRUE(index.IsOpen());
    const ExtendedPostcodeLookup lookup = LookupIn(index);

    std::vector<ExtendedPostcodeRecord> records;
    EXPECT_TRUE(lookup("1234", records, false)) << "a longer key follows";
    EXPECT_TRUE(records.empty());

    // "1234" finds nothing itself but starts a longer key, so the next word is appended without a
    // space, giving "1234AB".
    const auto found = SearchPostcodeWords(PostcodeWords({"1234", "AB"}), lookup);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].Postcode, Utf8String("1234AB"));
    EXPECT_EQ(found[0].Street, Utf8String("Dorpsstraat"));
    EXPECT_EQ(found[0].X, 700);
}

TEST(ExtendedPostcodeSearch, TheWalkStopsAfterTheSecondWordThatFindsRecords) {
    TableLookup table;
    table.keys = {{"111", {Record("111")}},
                  {"222", {Record("222"), Record("222")}},
                  {"333", {Record("333")}}};
    // "111" is the first word with records and "222" the second, so "333" is not looked up. The
    // two records returned are those of "222"; they replace the one found for "111".
    const auto found = SearchPostcodeWords(PostcodeWords({"111", "222", "333"}), table.Function());
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].Postcode, Utf8String("222"));
    EXPECT_EQ(table.asked, (std::vector<std::string>{"111", "222"}));
}

TEST(ExtendedPostcodeSearch, TheJoinedSearchAsksTheIndexOnlyForLongUnknownTexts) {
    struct Case {
        std::vector<const char*> words;
        int32_t count;
        std::vector<std::string> asked;
    };
    // The words are joined with a space, which counts towards the length: "12 3" has four
    // characters and is too short, "12 34" has five. The second number is how many ordinary
    // postcodes the count function reports; with any of them the extended index is left alone.
    const std::vector<Case> cases{
        {{"12", "3"}, 0, {}},                // four characters
        {{"12", "34"}, 2, {}},               // an ordinary postcode
        {{"12", "34"}, 0, {"prefix:12 34"}}, // unknown and long enough
    };
    for (const Case& c : cases) {
        TableLookup table;
        std::vector<std::string> counted;
        const PostcodeCount count = [&](const Utf8String& text) {
            counted.emplace_back(text.CStr());
            return c.count;
        };
        SearchJoinedPostcode(PostcodeWords(c.words), table.Function(), count);
        EXPECT_EQ(table.asked, c.asked);
    }
}

TEST(ExtendedPostcodeSearch, ResultsOfLevelThirteenWithHouseNumberRanges) {
    // Equal ends give the number alone instead of "5 - 5".
    EXPECT_EQ(HouseNrRangeText("5", "5"), Utf8String("5"));
    EXPECT_EQ(HouseNrRangeText("5", "9"), Utf8String("5 - 9"));

    CResultList list;
    ExtendedPostcodeResultTask task;
    task.SetResultList(&list);
    ExtendedPostcodeRecord first = Record("1234AB");
    first.HouseNrFrom = "5";
    first.HouseNrTo = "9";
    first.X = 12;
    ExtendedPostcodeRecord second = Record("1234AC");
    second.HouseNrFrom = second.HouseNrTo = "2";
    // Each record becomes a result of its own, so two records give two list entries.
    task.SetRecords({first, second});
    EXPECT_EQ(task.Execute(), 0);
    ASSERT_EQ(list.Count(), 2);
    ResultAddress* held = nullptr;
    ASSERT_EQ(list.First(held), 0);
    EXPECT_EQ(held->DetailLevel, dlExtendedPostcode);
    EXPECT_EQ(held->SortKey, held->TotalScore);
    // These results do not come from a town entry of the address index, so they carry handle 0.
    EXPECT_EQ(held->TownIndexHandle, 0);
    EXPECT_EQ(HouseNr(*held), Utf8String("5 - 9"));
    // The record's X is taken over unchanged, while a combined transport's coordinate is
    // multiplied by 256.
    EXPECT_EQ(held->CoordX, 12);
    EXPECT_EQ(held->MatchedNames[niPostalCode], Utf8String("1234AB"));
}

namespace {

// Names as the map stores them: text, 0x07, language code.
GeoObjectEntry Ferry(const char* name, uint16_t country) {
    GeoObjectEntry entry;
    // The literal is split after \x07 because a hex escape takes in all hex digits that follow:
    // written as one literal, the d would become part of the escape and the language code would be
    // lost.
    entry.name = MultiLanguageString(Utf8String::FromUtf8((std::string(name) + "\x07"
                                                                               "d")
                                                              .c_str()));
    entry.startName = MultiLanguageString(Utf8String::FromUtf8("Kiel\x07"
                                                               "d"));
    entry.destinationName = MultiLanguageString(Utf8String::FromUtf8("Oslo\x07"
                                                                     "d"));
    // This country decides whether a search reports the ferry; only country 49 is registered in
    // the tests below.
    entry.start.countryCode = country;
    entry.start.coordinateX = 3;
    return entry;
}

// The task is declared last and so destroyed first, because it points to the index, the list and
// the settings next to it.
struct TransportSearch {
    CCombinedTransportIndex index;
    CResultList list;
    CSearchSettings settings;
    CombinedTransportSearchTask task;

    explicit TransportSearch(std::vector<GeoObjectEntry> transports) {
        index.Build(std::move(transports), nullptr);
        task.SetTransports(&index);
        task.SetResultList(&list);
        task.SetSettings(&settings);
        TransportCountry germany;
        // The texts for one country in a fixed order. The type passed to CountryText is not simply
        // a position in it: type 6 gives "D", the fourth text.
        germany.texts = {"Germany", "DE", "DEU", "D", "49"};
        task.AddCountry(49, germany);
    }
    // Marks every word with the same fields. The list is not emptied here, so a test that wants to
    // count again makes a new TransportSearch.
    int32_t Run(const char* text, AddressFieldSet fields) {
        WordList words;
        words.SplitInto(text, fields);
        task.SetWords(words);
        return task.Execute();
    }
};

} // namespace

TEST(CombinedTransportSearch, OnlyWordsForOtherTextFindConnections) {
    // The ferry of a country without an open database is not reported.
    TransportSearch search({Ferry("Oslo Ferry", 47), Ferry("Kiel Ferry", 49)});
    EXPECT_EQ(search.Run("ferry", AddressFieldSet::PTSHA()), 0);
    ASSERT_EQ(search.list.Count(), 1);
    ResultAddress* held = nullptr;
    ASSERT_EQ(search.list.First(held), 0);
    EXPECT_EQ(held->DetailLevel, dlCombinedTransport);
    // The map coordinate is scaled by 256 for the result, so 3 becomes 768.
    EXPECT_EQ(held->CoordX, 3 * 256);
    // Name, start and destination joined by spaces; the second "Kiel" is the start place.
    EXPECT_EQ(CombinedTransportText(*held), Utf8String("Kiel Ferry Kiel Oslo"));

    TransportSearch street({Ferry("Oslo Ferry", 47), Ferry("Kiel Ferry", 49)});
    // The street and house number fields do not include the one for other text, so the same word
    // finds nothing.
    street.Run("ferry", AddressFieldSet::SH());
    EXPECT_EQ(street.list.Count(), 0);
}

TEST(CombinedTransportSearch, OneResultPerNameAndOnlyWithAnOpenCountry) {
    // Of four ferries two start in country 47, which is not registered, and the other two share
    // one name, so a single result remains.
    TransportSearch search({Ferry("Oslo Ferry", 47), Ferry("Kiel Ferry", 49),
                            Ferry("Kiel Ferry", 49), Ferry("Bergen Ferry", 47)});
    search.Run("ferry", AddressFieldSet::A());
    ASSERT_EQ(search.list.Count(), 1);
    ResultAddress* held = nullptr;
    ASSERT_EQ(search.list.First(held), 0);
    EXPECT_EQ(held->CombinedTransportName, Utf8String("Kiel Ferry"));
}

TEST(CombinedTransportSearch, CountryTextsByCodeType) {
    TransportSearch search({});
    struct Case {
        int32_t code, type;
        const char* text;
    };
    // Type 7 answers the number itself and so works for the unregistered 47 too. The other types
    // look the text up, and 47 with type 1 gives an empty text.
    for (const Case& c :
         {Case{49, 7, "49"}, Case{47, 7, "47"}, Case{49, 0, "Germany"}, Case{49, 5, "Germany"},
          Case{49, 6, "D"}, Case{49, 2, "DEU"}, Case{47, 1, ""}}) {
        EXPECT_EQ(search.task.CountryText(c.code, c.type), Utf8String(c.text))
            << c.code << " " << c.type;
    }
}

namespace {

// The sample map with an address index whose town, city and street levels hold the given
// map objects, opened as a database.
struct SampleDatabase {
    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    std::string dir = tree.Root() + "/";
    // Declared last, so that it is destroyed before the manager and the files it reads.
    std::unique_ptr<CAddressDatabase> database;

    // The map must be built first, because the index is written for its relation files. The levels
    // are still empty, which is enough to open the database and read map handles.
    SampleDatabase() {
        mapfixture::BuildSampleMap(dir, *manager.GetFileCache());
        addressindex::WriteEmptyAddressIndex(tree.Root(), RelationFilesOf(manager), 1);
    }
    // Destroyed without a Close of its own: the database closes itself, while its
    // levels' cursors still stand on the map data.
    void Close() { database.reset(); }
    int32_t Open() {
        // Closes an earlier database first, so that the new one reads the level files as they are
        // now on disk.
        Close();
        database = std::make_unique<CAddressDatabase>(&manager);
        database->SetPath(WideString::FromUtf8(tree.Root().c_str()), WideString::FromUtf8("deu"));
        return database->Open(0);
    }
    // Every city record by "name|postcode", every line record by name.
    std::map<std::string, uint64_t> Towns() {
        std::map<std::string, uint64_t> handles;
        CityRecordCursor cursor(nullptr);
        for (int32_t code = database->Town().Reader().First(cursor); code == 0;
             code = database->Town().Reader().Next(cursor)) {
            Utf8String name;
            Utf8String postcode;
            int32_t found = 0;
            GeoObjectId id;
            cursor.GetPostcode(postcode);
            // Records without a readable name or id are left out, so a handle of 0 cannot slip
            // into the table.
            if (cursor.GetName(0, name, found) == 0 && cursor.GetID(id) == 0) {
                // The low part is cast to unsigned before widening: a negative value would
                // otherwise be sign-extended and overwrite the high part.
                handles[std::string(name.CStr()) + "|" + postcode.CStr()] =
                    static_cast<uint32_t>(id.low) | static_cast<uint64_t>(id.high) << 32;
            }
        }
        return handles;
    }
    std::map<std::string, uint64_t> Lines() {
        std::map<std::string, uint64_t> handles;
        LineRecordCursor cursor(nullptr);
        for (int32_t code = database->Street().Reader().First(cursor); code == 0;
             code = database->Street().Reader().Next(cursor)) {
            Utf8String name;
            int32_t found = 0;
            // A street consists of several line records with the same name; the handle of the
            // first one is kept.
            if (cursor.GetName(0, name, &found) == 0 && handles.count(name.CStr()) == 0) {
                handles[name.CStr()] = cursor.GetHandle();
            }
        }
        return handles;
    }
    // Writes a level with a single entry, whose name is used for both texts. The database should
    // be closed at this point and opened again afterwards to read the new level.
    void Write(const char* level, uint64_t handle, const char* name) {
        addressindex::LevelLayout layout;
        layout.level = level;
        layout.phonetic = std::string(level) != "HNr";
        addressindex::LevelEntry entry;
        entry.handle = handle;
        entry.names = {{49, name, name}};
        layout.entries = {entry};
        addressindex::WriteLevel(tree.Root(), layout);
    }
};

} // namespace

TEST(GetDataOnTheSampleMap, ATownAndAStreetHit) {
    SampleDatabase map;
    ASSERT_EQ(map.Open(), 0);
    const auto towns = map.Towns();
    const auto lines = map.Lines();
    ASSERT_EQ(towns.count("Berlin|10115"), 1U);
    ASSERT_EQ(lines.count("Hauptstraße"), 1U);
    // Two rounds are needed: the handles can be read only from an open database, and the level
    // files that refer to them are written while it is closed.
    map.Close();
    map.Write("City", towns.at("Berlin|10115"), "berlin");
    map.Write("Street", lines.at("Hauptstraße"), "hauptstraße");
    ASSERT_EQ(map.Open(), 0);

    CSearchSettings settings;
    settings.ResultLanguage = 0;
    IndexHit city;
    // Refers to the only entry written to the city level above.
    city.HandleId = 1;
    city.Language = 0;
    city.Match.FoundBy = 1;
    {
        GetDataTask task(false);
        task.SetDatabase(map.database.get());
        task.SetSettings(&settings);
        task.Result().City = &city;
        ASSERT_EQ(task.Execute(), 0);
        const ResultAddress& address = *task.Address();
        EXPECT_EQ(address.DetailLevel, dlCity);
        EXPECT_EQ(CityName(const_cast<ResultAddress&>(address)), Utf8String("Berlin"));
        EXPECT_EQ(address.FoundByCity, 1);
        EXPECT_FALSE(address.CityHandle.IsNone());
    }
    IndexHit street;
    street.HandleId = 1;
    street.Language = 0;
    street.Match.FoundBy = 1;
    CityNamesCache cache;
    GetDataTask task(false);
    task.SetDatabase(map.database.get());
    task.SetSettings(&settings);
    task.SetCreationValues(0, 0, &cache);
    task.Result().City = &city;
    task.Result().Street = &street;
    ASSERT_EQ(task.Execute(), 0);
    // A street hit produces its results as extra results, since one street may lead to several.
    // TakeLastExtraResult makes one of them the task's own address, so it has to come before
    // Address() is read.
    ASSERT_TRUE(task.HasExtraResults());
    task.TakeLastExtraResult();
    ResultAddress& address = *task.Address();
    EXPECT_EQ(StreetName(address), Utf8String::FromUtf8("Hauptstraße"));
    EXPECT_EQ(address.DetailLevel, dlStreet);
    EXPECT_EQ(address.FoundByStreet, 1);
    EXPECT_EQ(CityName(address), Utf8String("Berlin")) << "the town of the street's lines";
}

// A town-level hit fills the town from its entry: an entry with a postcode gives the postcode
// level, the postcode handle on the town and the town's found-by; the town's own entry without
// one takes the town's second postcode from the map, found by the map data (32).
TEST(GetDataOnTheSampleMap, ATownLevelHitWithAndWithoutItsPostcode) {
    SampleIndex& sample = SharedSampleIndex();
    const addressindex::IndexedName* own = sample.Find("Region.Town.SN", "Berlin");
    ASSERT_NE(own, nullptr);
    std::map<std::string, uint32_t> entries{{"", own->handleId}};
    for (const auto& name : sample.names) {
        // Besides the town's own entry, the index holds child entries of the town, one for each
        // postcode. They are keyed by postcode here so that the cases below can pick them.
        if (name.relation == "Town.Town.SN" && name.parent == own->handleId) {
            Utf8String entryName;
            Utf8String entryPostcode;
            sample.database->GetTownNames(name.handleId, entryName, entryPostcode);
            entries[entryPostcode.CStr()] = name.handleId;
        }
    }
    // The own entry without a postcode, and those for 10115 and 10117.
    ASSERT_EQ(entries.size(), 3U);
    CSearchSettings settings;
    settings.ResultLanguage = 0;
    const struct {
        const char* entryPostcode;
        int32_t level;
        const char* postcode;
        int32_t foundByPostcode;
        bool postcodeHandleOnTheTown;
    } cases[] = {{"", dlCity, "10115", 32, false},
                 {"10115", dlPostcode, "10115", 128, true},
                 {"10117", dlPostcode, "10117", 128, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entryPostcode);
        IndexHit town;
        town.SetSource(2, entries.at(c.entryPostcode), 0);
        town.Match.FoundBy = 1;
        GetDataTask task(true);
        task.SetDatabase(sample.database.get());
        task.SetSettings(&settings);
        task.Result().TownLevel = &town;
        ASSERT_EQ(task.Execute(), 0);
        ResultAddress& address = *task.Address();
        EXPECT_EQ(address.DetailLevel, c.level);
        EXPECT_STREQ(CityName(address).CStr(), "Berlin");
        EXPECT_STREQ(PostalCode(address).CStr(), c.postcode);
        // The hit was found with 1, but that value goes to the second city name; the city itself
        // is marked 128.
        EXPECT_EQ(address.FoundByCity, 128) << "the city of a town entry with a name";
        EXPECT_EQ(address.FoundByCity2, 1);
        EXPECT_EQ(address.FoundByPostcode, c.foundByPostcode);
        EXPECT_FALSE(address.CityHandle.IsNone());
        // The handle is expected only when the entry itself had a postcode. The first case also
        // shows 10115 but took it from the map, so it stays without one.
        EXPECT_EQ(address.PostcodeHandle.IsNone(), !c.postcodeHandleOnTheTown);
        if (c.postcodeHandleOnTheTown) {
            EXPECT_EQ(address.PostcodeHandle.low, address.CityHandle.low);
            EXPECT_EQ(address.PostcodeHandle.high, address.CityHandle.high);
        }
    }
}

// The town names read for one candidate are kept for the others of the search: a candidate
// whose town was found by an alias matches that alias, one found by the town's own name
// matches that name, whichever of the two is read first.
TEST(GetDataOnTheSampleMap, ATownFoundByAnAliasAndByItsNameEachMatchTheirOwnName) {
    // Uses an index of its own, because the alias rule added below would otherwise affect the
    // tests that share the sample.
    SampleIndex sample;
    CityAliasRules rules;
    rules.AddRule(Utf8String("Spreeathen"), Utf8String("Berlin"), Utf8String());
    sample.database->AliasIndex().AddRule(rules.Rules().front());
    const addressindex::IndexedName* berlin = sample.Find("Region.Town.SN", "Berlin");
    const addressindex::IndexedName* range = nullptr;
    // Finds the house number range of Hauptstraße that starts at 2, which ties both candidates to
    // the same place, so they differ only in how the town was found.
    for (const auto& name : sample.names) {
        if (name.relation == "Street.HNr.SN" && name.firstNumber == "2" &&
            name.mapName == "Hauptstraße") {
            range = &name;
        }
    }
    ASSERT_NE(berlin, nullptr);
    ASSERT_NE(range, nullptr);
    CSearchSettings settings;
    settings.ResultLanguage = 0;
    for (const bool aliasFirst : {true, false}) {
        SCOPED_TRACE(aliasFirst ? "the alias read first" : "the name read first");
        // A new cache for each order, shared by the two candidates inside it. The second candidate
        // therefore meets the names that the first one stored, which is where a matched name could
        // be mixed up.
        CityNamesCache cache;
        for (const bool byAlias : {aliasFirst, !aliasFirst}) {
            IndexHit town;
            town.SetSource(2, berlin->handleId, 0);
            // 0 refers to the rule added above, and -1 says that the town was found by its own
            // name.
            town.AliasId = byAlias ? 0 : -1;
            town.Match.FoundBy = 1;
            IndexHit houseNumber;
            houseNumber.SetSource(64, range->handleId, 0);
            houseNumber.Match.FoundBy = 1;
            GetDataTask task(false);
            task.SetDatabase(sample.database.get());
            task.SetSettings(&settings);
            task.SetCreationValues(0, 0, &cache);
            task.Result().TownLevel = &town;
            task.Result().HouseNr = &houseNumber;
            ASSERT_EQ(task.Execute(), 0);
            ResultAddress& address = *task.Address();
            EXPECT_STREQ(CityName(address).CStr(), "Berlin");
            // The alias comes back in lower case although the rule was given as "Spreeathen". The
            // town's display name is Berlin in both cases.
            EXPECT_STREQ(MatchedCityName(address).CStr(), byAlias ? "spreeathen" : "Berlin");
        }
    }
}

// With "City.ReturnAllCity2" a town result found through the town level is expanded into its
// children; a combined transport or an extended postcode result on the same town entry is
// neither expanded nor removed.
TEST(GetAllChildrenOnTheSampleMap, CombinedTransportsAndExtendedPostcodesAreNeverExpanded) {
    SampleIndex& sample = SharedSampleIndex();
    const addressindex::IndexedName* berlin = sample.Find("Region.Town.SN", "Berlin");
    ASSERT_NE(berlin, nullptr);
    // The result keeps a pointer to this object, so it has to live as long as the lists below.
    const AddressResultDatabase source(sample.database.get());
    SearchInput input;
    CResultProcessingSettings settings;
    // All three expansions are switched on, so an entry that stays alone does so because of its
    // detail level and not because of a setting.
    settings.ReturnAllCity2Names = true;
    settings.ReturnAllPostcodes = true;
    settings.ReturnAllCity2 = true;
    const struct {
        int32_t level;
        bool expanded;
    } cases[] = {{dlCity, true}, {dlCombinedTransport, false}, {dlExtendedPostcode, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        ResultAddress entry;
        entry.DetailLevel = c.level;
        entry.HasTownLevelHit = true;
        entry.TownIndexHandle = static_cast<int32_t>(berlin->handleId);
        entry.Database = &source;
        CResultList list;
        ASSERT_EQ(list.AddResult(entry, 0), 0);
        GetAllChildrenFilter filter;
        filter.SetSettings(&settings);
        filter.SetInput(&input);
        // Each pass over a list goes through Reset, Apply and Finish in this order, and the second
        // run below repeats all three.
        filter.Reset();
        filter.Apply(list);
        filter.Finish();
        EXPECT_EQ(list.Count() > 1, c.expanded) << list.Count() << " results";
        // A second run finds every child in the list already and adds none of them again.
        const int32_t count = list.Count();
        filter.Reset();
        filter.Apply(list);
        filter.Finish();
        EXPECT_EQ(list.Count(), count) << "children already listed";
        if (!c.expanded) {
            ResultAddress* kept = nullptr;
            // With a count of at most one above, a successful First proves that the entry was not
            // removed either.
            ASSERT_EQ(list.First(kept), 0);
            EXPECT_EQ(kept->DetailLevel, c.level) << "the result itself stays";
        }
    }
}
