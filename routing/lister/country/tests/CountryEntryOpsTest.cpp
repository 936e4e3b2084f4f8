/*
 * Exercises the operations on one country's entry of a route: reset, taking over a toll result,
 * merging and copying. A helper builds entries whose section count, section list and position list
 * agree, and the tests then check that each operation keeps these three in step. Amounts above 32
 * bits and flags that differ from the reset values reveal truncated sums and fields left out of a
 * copy.
 */
#include "routing/lister/country/CountryEntryOps.h"

#include "routing/base/RtgException.h"

#include <gtest/gtest.h>

namespace {

// The distance serves as a mark by which a test recognises the section after a merge or copy.
toll::STollSection Section(int32_t distance) {
    toll::STollSection section;
    section.distance = distance;
    return section;
}

// An entry of country with count toll sections at positions (base + i, base + i).
rtg::CountryEntry WithSections(int32_t country, int count, int32_t base) {
    // The code is set twice: in the entry itself and, on the next line, in the nested toll result,
    // which a fresh entry does not fill with the country.
    rtg::CountryEntry entry = rtg::MakeCountryEntry(country, 0, false, 0, 0, 0, 0, 0);
    entry.CountryResult.countryCode = static_cast<uint16_t>(country);
    entry.CountryResult.tollSectionCount = static_cast<uint16_t>(count);
    // Sections and positions are parallel lists: index i of one belongs to index i of the other,
    // and tollSectionCount gives the length of both.
    for (int i = 0; i < count; ++i) {
        entry.TollSections.push_back(Section(base + i));
        entry.SectionPositions.push_back(POINT{base + i, base + i});
    }
    return entry;
}

TEST(CountryEntryOps, ResetGivesAFreshResultAndKeepsTheValues) {
    rtg::CountryEntry entry = WithSections(40, 2, 0);
    entry.Descriptions.emplace_back(u"A1");
    entry.VehicleClasses.push_back(3);
    // The values 1 to 5 follow the parameter order from the vignette metres to the time, so two
    // swapped neighbours would fail the checks below.
    rtg::ResetCountryEntry(entry, 276, 5, true, 1, 2, 3, 4, 5);
    EXPECT_EQ(entry.CountryCode, 276);
    EXPECT_EQ(entry.SegmentTollSum, 5);
    EXPECT_TRUE(entry.NeedsVignette);
    EXPECT_EQ(entry.MetresOnVignetteRoads, 1);
    EXPECT_EQ(entry.MetresOnTollRoads, 2);
    EXPECT_EQ(entry.MetresOnMotorways, 3);
    EXPECT_EQ(entry.Distance, 4);
    EXPECT_EQ(entry.Time, 5);
    EXPECT_TRUE(entry.Descriptions.empty());
    EXPECT_TRUE(entry.VehicleClasses.empty());
    EXPECT_TRUE(entry.TollSections.empty());
    EXPECT_TRUE(entry.SectionPositions.empty());
    // The nested result goes back to its unset code 0xFFFF although the entry now belongs to 276;
    // a later result brings the code along.
    EXPECT_EQ(entry.CountryResult.countryCode, 0xFFFF);
    // A reset result has the flag at 1, which is why the copy test below uses 0.
    EXPECT_EQ(entry.CountryResult.byTypeFlag, 1);
}

TEST(CountryEntryOps, AssignCountryResultTakesOnlyTheEntrysCountry) {
    rtg::CountryEntry entry = WithSections(40, 2, 0);
    entry.VehicleClasses.push_back(7);
    toll::SCountry result;
    result.countryCode = 40;
    result.totalDistance = 1234;
    result.name = "AT";
    rtg::AssignCountryResult(entry, result);
    EXPECT_EQ(entry.CountryResult.totalDistance, 1234);
    EXPECT_EQ(entry.CountryResult.name, "AT");
    // The old sections go with the old result, because they would no longer match its section
    // count. The vehicle classes are not part of the result and stay.
    EXPECT_TRUE(entry.TollSections.empty());
    EXPECT_TRUE(entry.SectionPositions.empty());
    EXPECT_EQ(entry.VehicleClasses.size(), 1U);

    // The entry still belongs to 40, so a result for 276 must throw and not overwrite it.
    result.countryCode = 276;
    try {
        rtg::AssignCountryResult(entry, result);
        FAIL() << "another country was taken";
    } catch (const rtg::RtgException& e) {
        EXPECT_EQ(e.Code(), E_FAIL);
        EXPECT_EQ(std::u16string(e.Message().Get()), u"Country list inconsistent");
    }
    EXPECT_EQ(entry.CountryResult.countryCode, 40);
}

TEST(CountryEntryOps, MergeAddsSumsWithoutLossAndAppendsSections) {
    // The bases 100 and 200 make the origin and order of each section visible after the merge.
    rtg::CountryEntry entry = WithSections(40, 3, 100);
    rtg::CountryEntry other = WithSections(40, 2, 200);
    // 3000000000 does not fit a signed 32-bit integer, and the sum of two does not fit an unsigned
    // one either.
    entry.SegmentTollSum = 3000000000;
    other.SegmentTollSum = 3000000000;
    entry.Distance = 10;
    other.Distance = 5;
    other.NeedsVignette = true;
    entry.CountryResult.distanceByTollType[1] = 7;
    other.CountryResult.distanceByTollType[1] = 8;
    entry.CountryResult.tollCosts = 11;
    other.CountryResult.tollCosts = 99;
    other.CountryResult.hasTollSections = 1;
    other.Descriptions.emplace_back(u"vignette");
    // The repeated class must arrive twice, since merging appends without removing duplicates.
    other.VehicleClasses = {4, 4};

    rtg::MergeCountryEntry(entry, other);
    EXPECT_EQ(entry.SegmentTollSum, 6000000000);
    EXPECT_EQ(entry.Distance, 15);
    EXPECT_TRUE(entry.NeedsVignette);
    EXPECT_EQ(entry.CountryResult.distanceByTollType[1], 15);
    EXPECT_EQ(entry.CountryResult.tollCosts, 11) << "the further value is never summed";
    EXPECT_EQ(entry.CountryResult.hasTollSections, 1);
    EXPECT_EQ(entry.Descriptions.size(), 1U);
    EXPECT_EQ(entry.VehicleClasses, (std::vector<uint16_t>{4, 4}));
    // 3 + 2 sections: the count has to grow together with both lists.
    ASSERT_EQ(entry.CountryResult.tollSectionCount, 5);
    ASSERT_EQ(entry.TollSections.size(), 5U);
    ASSERT_EQ(entry.SectionPositions.size(), 5U);
    const int32_t expected[] = {100, 101, 102, 200, 201};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(entry.TollSections[i].distance, expected[i]);
        EXPECT_EQ(entry.SectionPositions[i].x, expected[i]);
    }

    // Merging two entries without sections is allowed and leaves the lists empty.
    rtg::CountryEntry empty = WithSections(40, 0, 0);
    rtg::MergeCountryEntry(empty, WithSections(40, 0, 0));
    EXPECT_TRUE(empty.TollSections.empty());
}

TEST(CountryEntryOps, ACopyCarriesEveryField) {
    rtg::CountryEntry source = WithSections(276, 2, 10);
    source.SegmentTollSum = 5000000000;
    source.NeedsVignette = true;
    source.MetresOnTollRoads = 3;
    source.Time = 36000;
    source.Descriptions.emplace_back(u"Maut");
    source.VehicleClasses = {2};
    source.CountryResult.currency = 1;
    source.CountryResult.totalDistance = 900;
    source.CountryResult.costsByTollType[1] = 450;
    // This differs from the 1 of a fresh result, so a copy that resets the target and forgets the
    // flag is noticed.
    source.CountryResult.byTypeFlag = 0; // no toll-table distances
    source.CountryResult.tollCosts = 77;
    source.CountryResult.mixedCurrencies = 1;
    source.CountryResult.name = "DE";

    // The target starts with another country and a section of its own, so anything left over from
    // it would show up below.
    rtg::CountryEntry copy = WithSections(40, 1, 0);
    rtg::AssignCountryEntry(copy, source);
    EXPECT_EQ(copy.CountryCode, 276);
    EXPECT_EQ(copy.SegmentTollSum, 5000000000);
    EXPECT_TRUE(copy.NeedsVignette);
    EXPECT_EQ(copy.MetresOnTollRoads, 3);
    EXPECT_EQ(copy.Time, 36000);
    EXPECT_EQ(copy.Descriptions.size(), 1U);
    EXPECT_EQ(copy.VehicleClasses, source.VehicleClasses);
    EXPECT_EQ(copy.CountryResult.countryCode, 276);
    EXPECT_EQ(copy.CountryResult.currency, 1);
    EXPECT_EQ(copy.CountryResult.totalDistance, 900);
    EXPECT_EQ(copy.CountryResult.costsByTollType[1], 450);
    EXPECT_EQ(copy.CountryResult.byTypeFlag, 0) << "no toll-table distance invented";
    EXPECT_EQ(copy.CountryResult.tollCosts, 77);
    EXPECT_EQ(copy.CountryResult.mixedCurrencies, 1);
    EXPECT_EQ(copy.CountryResult.name, "DE");
    EXPECT_EQ(copy.CountryResult.tollSectionCount, 2);
    ASSERT_EQ(copy.TollSections.size(), 2U);
    // Base 10 plus index 1; the target's own section had distance 0.
    EXPECT_EQ(copy.TollSections[1].distance, 11);
    ASSERT_EQ(copy.SectionPositions.size(), 2U);
    EXPECT_EQ(copy.SectionPositions[0].y, 10);
}

} // namespace
