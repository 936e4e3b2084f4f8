/*
 * Checks how CSortingOrder turns field names into comparisons of result records, and which names
 * it refuses. SortedBy carries the comparison cases: it fills a fresh list, sorts it by one field
 * and reads the labels back. Except for IDHigh, the labels go in in another order than the
 * expected one, so a comparison that found every pair equal would fail. The other tests use one
 * order object over several calls, since its field list lasts until a later call succeeds.
 */
#include "kernel/locating/search/SortingOrder.h"

#include <gtest/gtest.h>

#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/tests/ResultTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// Adds one record per value (city name = its label, equal keys keep this order), sets the
// field through the setter, sorts by the single field and returns the labels in sorted order.
template <typename Set>
Strings SortedBy(const char* field, bool ascending, const std::vector<const char*>& labels,
                 Set set) {
    CResultList list;
    for (size_t i = 0; i < labels.size(); ++i) {
        ResultAddress r = ScoredResult(0, labels[i]);
        set(r, i);
        list.AddResult(r, 0);
    }
    CSortingOrder order;
    // ASSERT_EQ needs a void function, so a refused name is only recorded here and the sort still
    // runs.
    EXPECT_EQ(order.SetSortFields({{field, ascending}}), 0);
    list.Sort(order);
    return Cities(list);
}

TEST(SortingOrder, FieldComparisons) {
    EXPECT_EQ(SortedBy("HouseNr", true, {"10", "2", "10-12", "b", "a"},
                       [](ResultAddress& r, size_t) { r.Names[niHouseNr] = r.Names[niCity]; }),
              (Strings{"2", "10", "10-12", "a", "b"}))
        << "texts without leading digits compare as texts, ranges by their first number";
    // The penalty -1 stands above every real one: ascending gives 0, 5, -1, not -1 first.
    const int32_t penalties[] = {-1, 5, 0};
    EXPECT_EQ(SortedBy("Score.FinalPenalty", true, {"inf", "5", "0"},
                       [&](ResultAddress& r, size_t i) { r.FinalPenalty = penalties[i]; }),
              (Strings{"0", "5", "inf"}));
    // The handles fall from 9 to 7, so sorting by them would give z, y, x; the handle set here
    // must not move the records.
    EXPECT_EQ(
        SortedBy("IDHigh", true, {"x", "y", "z"},
                 [](ResultAddress& r, size_t i) {
                     r.CityHandle = {static_cast<int32_t>(9 - i), static_cast<int32_t>(9 - i)};
                 }),
        (Strings{"x", "y", "z"}));
    // Ascending puts true before false.
    EXPECT_EQ(SortedBy("CombinedTransport.IsBlockedForTrucks", true, {"open", "blocked"},
                       [](ResultAddress& r, size_t i) {
                           r.CombinedTransport.blockedFor[tbTrucks] = i == 1;
                       }),
              (Strings{"blocked", "open"}));
    EXPECT_EQ(SortedBy("DetailLevel.Description", false, {"city", "street", "hnr"},
                       [](ResultAddress& r, size_t i) {
                           r.DetailLevel = i == 0 ? dlCity : (i == 1 ? dlStreet : dlHNrExact);
                       }),
              (Strings{"hnr", "street", "city"}))
        << "a description sorts by its code";
    // Y is the low half of the tile number: 9 for "a", 1 for "b". The high half would give the
    // opposite order.
    EXPECT_EQ(SortedBy("CombinedTransport.Start.Location.Tile.Y", true, {"a", "b"},
                       [](ResultAddress& r, size_t i) {
                           r.CombinedTransport.start.tile = i == 0 ? 0x00010009u : 0x00090001u;
                       }),
              (Strings{"b", "a"}));
    // "Country" holds the code the country code type gives, "Country.Name" the long name.
    const char* const countries[][2] = {{"A", "Österreich"}, {"D", "Deutschland"}};
    // Deutschland comes before Österreich, while the codes A and D would put "at" first.
    EXPECT_EQ(SortedBy("Country.Name", true, {"at", "de"},
                       [&](ResultAddress& r, size_t i) {
                           r.CountryName = Utf8String(countries[i][0]);
                           r.CountryLongName = Utf8String(countries[i][1]);
                       }),
              (Strings{"de", "at"}));
    // The index 1 - i adds D before A, so the expected order cannot come from a tie.
    EXPECT_EQ(SortedBy("Country", true, {"de", "at"},
                       [&](ResultAddress& r, size_t i) {
                           r.CountryName = Utf8String(countries[1 - i][0]);
                           r.CountryLongName = Utf8String(countries[1 - i][1]);
                       }),
              (Strings{"at", "de"}));
}

TEST(SortingOrder, EmptyOrderAndTiesKeepTheListOrder) {
    CResultList list;
    for (const char* city : {"c", "a", "b"}) {
        list.AddResult(ScoredResult(10, city), 0);
    }
    CSortingOrder order;
    EXPECT_FALSE(order.Precedes(ScoredResult(1), ScoredResult(2)));
    list.Sort(order);
    EXPECT_EQ(Cities(list), (Strings{"c", "a", "b"}));
    // All three records have score 10 and the same default street, so both fields tie and the sort
    // has to be stable.
    ASSERT_EQ(order.SetSortFields({{"Score.TotalScore", false}, {"Street", true}}), 0);
    list.Sort(order);
    EXPECT_EQ(Cities(list), (Strings{"c", "a", "b"}));
}

TEST(SortingOrder, UnknownNamesKeepThePreviousOrder) {
    CSortingOrder order;
    ASSERT_EQ(order.SetSortFields({{"City", true}, {"Street", false}}), 0);
    // "Country" is a known name, yet the unknown second one makes the whole call fail with nothing
    // taken over.
    EXPECT_EQ(order.SetSortFields({{"Country", true}, {"Address", true}}),
              locerr::InvalidParameter);
    // Names are case-sensitive.
    EXPECT_EQ(order.SetSortFields({{"city", true}}), locerr::InvalidParameter);
    EXPECT_EQ(order.Count(), 2);
    std::vector<SortFieldDescription> fields;
    ASSERT_EQ(order.GetSortFields(fields), 0);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_STREQ(fields[1].name.CStr(), "Street");
    EXPECT_FALSE(fields[1].ascending);
    // An empty list is valid input and clears the order.
    EXPECT_EQ(order.SetSortFields({}), 0);
    EXPECT_EQ(order.Count(), 0);
}

} // namespace
