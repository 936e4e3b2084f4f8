/*
 * Drives CResultList from added results to delivered rows: results go in through Add, Process
 * sorts them, marks the ones to leave out and returns a count, and on request fills a VARIANT
 * array or hands back a clone of the unique result. Marked results stay in the list, so the
 * helpers read the order and the exclusion flags from the same Items sequence. The list is given
 * pointers to the fixture's settings and query, which is why a test sets its flags before it makes
 * a list. Key parsing, pairwise comparison, column texts and suggestions are checked on their own,
 * without Process.
 */
#include "geocoder/ResultList.h"

#include "kernel/geoquery/CountryTables.h"
#include "platform/com/SafeArray.h"

#include <gtest/gtest.h>

#include <string>

using namespace geocoder;

namespace {

std::string Narrow(ExtBSTR text) {
    return text.ToNarrow();
}

// A result with the fields the list looks at.
std::unique_ptr<ResultItem> Item(const char16_t* location, const char16_t* street, int32_t score,
                                 const char16_t* houseNo = u"", int32_t idLow = 0) {
    // Values not set here keep their defaults. Items built with the same texts and no id are
    // therefore alike, which the duplicate tests rely on.
    ResultItemValues v;
    v.idLow = idLow;
    v.location = ExtBSTR(location);
    v.street = ExtBSTR(street);
    v.houseNo = ExtBSTR(houseNo);
    v.country = geoquery::CountryCodeOfText(u"D", cctCCPlate);
    auto item = std::make_unique<ResultItem>(v);
    item->m_lScore = score;
    return item;
}

// The location is the one filled field by default. Passing an empty text gives a query with no
// text at all, which Process treats differently.
CSearchQuery Query(const char16_t* location = u"BERLIN") {
    return CSearchQuery(ExtBSTR(u""), ExtBSTR(u""), ExtBSTR(location), ExtBSTR(u""), ExtBSTR(u""),
                        ExtBSTR(u""), cctCCPlate, false);
}

// Includes excluded results, so the length can exceed the count that Process returned.
std::vector<std::string> Streets(const CResultList& list) {
    std::vector<std::string> streets;
    for (const auto& item : list.Items()) {
        streets.push_back(Narrow(item->m_strStreet));
    }
    return streets;
}

// The flags stand in list order after sorting, not in the order in which the results were added.
std::vector<bool> Excluded(const CResultList& list) {
    std::vector<bool> excluded;
    for (const auto& item : list.Items()) {
        excluded.push_back(item->m_bExcluded);
    }
    return excluded;
}

TEST(ParseSortKeys, Texts) {
    EXPECT_TRUE(ParseSortKeys(ExtBSTR(u"none")).empty());
    const std::vector<SortKey> defaults = ParseSortKeys(ExtBSTR(kDefaultSortKeys));
    // A minus after the column number means descending, a plus ascending. The defaults begin with
    // the two descending keys, goodness and population.
    ASSERT_EQ(defaults.size(), 8U);
    EXPECT_EQ(defaults[0].column, colGoodness);
    EXPECT_TRUE(defaults[0].descending);
    EXPECT_EQ(defaults[1].column, colPOPULATION);
    EXPECT_TRUE(defaults[1].descending);
    EXPECT_EQ(defaults[7].column, colHOUSENR);
    EXPECT_FALSE(defaults[7].descending);
    // The last part needs no ";"; an empty part ends the keys.
    EXPECT_EQ(ParseSortKeys(ExtBSTR(u"4 +; 5 -")).size(), 2U);
    // The empty part between the two semicolons stops the parsing, so "5 -" is not read and one
    // key remains.
    EXPECT_EQ(ParseSortKeys(ExtBSTR(u"4 +;; 5 -")).size(), 1U);
    const std::vector<SortKey> odd = ParseSortKeys(ExtBSTR(u"x -"));
    ASSERT_EQ(odd.size(), 1U);
    // Text that is no number yields column 0, and the key is kept with its direction instead of
    // being dropped.
    EXPECT_EQ(odd[0].column, 0);
    EXPECT_TRUE(odd[0].descending);
}

TEST(ComesBefore, KeyTwelveEndsTheComparison) {
    const auto a = Item(u"A", u"S", 10);
    const auto b = Item(u"B", u"S", 20);
    // Column 11 descending would put b (20) before a (10), but key 12 comes first and ends the
    // comparison. Neither comes before the other, so they count as equal.
    const std::vector<SortKey> keys = ParseSortKeys(ExtBSTR(u"12 +; 11 -;"));
    EXPECT_FALSE(ComesBefore(*a, *b, keys));
    EXPECT_FALSE(ComesBefore(*b, *a, keys));
    EXPECT_TRUE(ComesBefore(*b, *a, ParseSortKeys(ExtBSTR(u"11 -;"))));
    // Column 6 compares the locations, and "A" comes before "B" whatever the scores are.
    EXPECT_TRUE(ComesBefore(*a, *b, ParseSortKeys(ExtBSTR(u"6 +;"))));
}

TEST(ComesBefore, HouseNumbers) {
    const std::vector<SortKey> keys = ParseSortKeys(ExtBSTR(u"9 +;"));
    const auto two = Item(u"A", u"S", 0, u"2");
    const auto ten = Item(u"A", u"S", 0, u"10");
    const auto none = Item(u"A", u"S", 0, u"");
    // House numbers compare as numbers: as plain text "10" would come before "2".
    EXPECT_TRUE(ComesBefore(*two, *ten, keys));
    // No house number sorts last, unless the query had none.
    EXPECT_TRUE(ComesBefore(*ten, *none, keys));
    // With the flag set, the result without a house number moves from the last place to the first,
    // ahead of "2".
    none->m_bQueryWithoutHouseNo = true;
    EXPECT_TRUE(ComesBefore(*none, *two, keys));
}

class ResultListTest : public ::testing::Test {
protected:
    // The list gets the addresses of the fixture's settings and query, so it must not outlive the
    // fixture. An empty profile path means the normal sorting and selection.
    CResultList MakeList(bool unique, const ExtBSTR& profilePath = ExtBSTR()) {
        return CResultList(&m_settings, cfMERCATOR, unique, &m_query, nullptr, profilePath);
    }

    CGeocoderSettings m_settings;
    CSearchQuery m_query = Query();
};

TEST_F(ResultListTest, SortsByScoreOrByKeys) {
    // Without the sort flag the higher score comes first: 30, 20, 10 gives the streets "2", "3",
    // "1".
    m_settings.m_nSearchFlags = 0;
    CResultList byScore = MakeList(false);
    byScore.Add(Item(u"B", u"1", 10), false);
    byScore.Add(Item(u"A", u"2", 30), false);
    byScore.Add(Item(u"C", u"3", 20), false);
    EXPECT_EQ(byScore.Process(nullptr, nullptr), 3);
    EXPECT_EQ(Streets(byScore), (std::vector<std::string>{"2", "3", "1"}));

    m_settings.m_nSearchFlags = kFlagSortByKeys;
    // Ascending by location gives A, B, C and so the streets "2", "1", "3", with the scores
    // playing no part.
    m_settings.m_SortKeys = ExtBSTR(u"6 +;");
    CResultList byKeys = MakeList(false);
    byKeys.Add(Item(u"B", u"1", 10), false);
    byKeys.Add(Item(u"A", u"2", 30), false);
    byKeys.Add(Item(u"C", u"3", 20), false);
    byKeys.Process(nullptr, nullptr);
    EXPECT_EQ(Streets(byKeys), (std::vector<std::string>{"2", "1", "3"}));

    // Exactly "NONE" sorts by score.
    m_settings.m_SortKeys = ExtBSTR(u"NONE");
    CResultList none = MakeList(false);
    none.Add(Item(u"B", u"1", 10), false);
    none.Add(Item(u"A", u"2", 30), false);
    none.Process(nullptr, nullptr);
    EXPECT_EQ(Streets(none), (std::vector<std::string>{"2", "1"}));
}

TEST_F(ResultListTest, UniqueModeKeepsTheFirstBest) {
    m_settings.m_nSearchFlags = 0;
    CResultList zero = MakeList(true);
    zero.Add(Item(u"A", u"1", 0), false);
    zero.Add(Item(u"B", u"2", 0), false);
    std::unique_ptr<ResultItem> clone;
    // A score of 0 is no match in unique mode, so nothing is selected and the clone pointer stays
    // empty.
    EXPECT_EQ(zero.Process(nullptr, &clone), 0);
    EXPECT_EQ(zero.UniqueResult(), nullptr);
    EXPECT_EQ(clone, nullptr);

    CResultList list = MakeList(true);
    // Two results share the best score of 50. The one that comes first wins, and the other is
    // excluded just like the one with 10.
    list.Add(Item(u"A", u"1", 50), false);
    list.Add(Item(u"B", u"2", 50), false);
    list.Add(Item(u"C", u"3", 10), false);
    EXPECT_EQ(list.Process(nullptr, &clone), 1);
    ASSERT_NE(list.UniqueResult(), nullptr);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(Narrow(clone->m_strStreet), Narrow(list.UniqueResult()->m_strStreet));
    EXPECT_EQ(Excluded(list), (std::vector<bool>{false, true, true}));
    // The flag tells the receiver that the result was picked from several. The list with a single
    // result below must not carry it.
    EXPECT_NE(list.UniqueResult()->m_lSearchFlags & GCF_BESTMATCHONLY, 0);

    CResultList single = MakeList(true);
    single.Add(Item(u"A", u"1", 50), false);
    single.Process(nullptr, nullptr);
    ASSERT_NE(single.UniqueResult(), nullptr);
    EXPECT_EQ(single.UniqueResult()->m_lSearchFlags & GCF_BESTMATCHONLY, 0);
}

TEST_F(ResultListTest, OfTwoEqualDuplicatesTheLaterStays) {
    m_settings.m_nSearchFlags = 0;
    CResultList list = MakeList(false);
    // The three items differ in nothing but the score. The 5 loses to the 10s, and of the two
    // equal ones the later survives, which leaves index 1. The index counts excluded results too.
    list.Add(Item(u"A", u"S", 10), false);
    list.Add(Item(u"A", u"S", 10), false);
    list.Add(Item(u"A", u"S", 5), false);
    EXPECT_EQ(list.Process(nullptr, nullptr), 1);
    EXPECT_EQ(Excluded(list), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(list.UniqueResultIndex(), 1);
}

TEST_F(ResultListTest, MarkedResultsDoNotRaiseTheBestScore) {
    m_settings.m_nSearchFlags = afBestmatch;
    CResultList list = MakeList(false);
    auto marked = Item(u"A", u"1", 500);
    // Marked by its differing postcode, this result sorts first with 500 but does not set the
    // measure. The best score is B's 300, against which B stays and C with 100 drops out.
    marked->m_bPostCodeDiffers = true;
    list.Add(std::move(marked), false);
    list.Add(Item(u"B", u"2", 300), false);
    list.Add(Item(u"C", u"3", 100), false);
    // The marked one is kept by the best-match step but not delivered.
    EXPECT_EQ(list.Process(nullptr, nullptr), 2);
    EXPECT_EQ(Excluded(list), (std::vector<bool>{false, false, true}));
}

TEST_F(ResultListTest, AProfilePathLeavesOrderAndSelection) {
    m_settings.m_nSearchFlags = afBestmatch;
    // A profile path switches off sorting, duplicate removal and unique selection: the score 0
    // stays in front of the 90s and all three results are counted.
    CResultList list = MakeList(true, ExtBSTR(u"/profiles/p.ini"));
    list.Add(Item(u"A", u"1", 0), false);
    list.Add(Item(u"B", u"2", 90), false);
    list.Add(Item(u"B", u"2", 90), false);
    EXPECT_EQ(list.Process(nullptr, nullptr), 3);
    EXPECT_TRUE(m_settings.m_bListAllResults);
    EXPECT_EQ(Streets(list), (std::vector<std::string>{"1", "2", "2"}));
    // A negative index means that no unique result was chosen, although the list was made in
    // unique mode.
    EXPECT_EQ(list.UniqueResultIndex(), -2);
}

TEST_F(ResultListTest, AllEmptyQuerySkipsSelection) {
    m_settings.m_nSearchFlags = 0;
    m_query = Query(u"");
    CResultList list = MakeList(true);
    list.Add(Item(u"A", u"1", 0), false);
    list.Add(Item(u"B", u"2", 0), false);
    // The same two zero scores give 0 in unique mode when the query has a location. With an
    // all-empty query one result is delivered.
    EXPECT_EQ(list.Process(nullptr, nullptr), 1);
}

TEST_F(ResultListTest, StreetResultMovesInFrontOfItsStreet) {
    m_settings.m_nSearchFlags = 0;
    CResultList list = MakeList(false);
    // By score the order is OTHER1, MAIN5, MAIN7, MAIN. The result without a house number then
    // passes both numbers of its own street but stops behind OTHER1, which belongs to another
    // street.
    auto first = Item(u"BERLIN", u"OTHER", 90, u"1", 1);
    first->m_bQueryWithoutHouseNo = true;
    first->m_bStreetWithoutLocation = true;
    list.Add(std::move(first), false);
    list.Add(Item(u"BERLIN", u"MAIN", 80, u"5", 2), false);
    list.Add(Item(u"BERLIN", u"MAIN", 70, u"7", 3), false);
    list.Add(Item(u"BERLIN", u"MAIN", 60, u"", 4), false);
    list.Process(nullptr, nullptr);
    std::vector<std::string> order;
    for (const auto& item : list.Items()) {
        // Joining street and number makes the bare street result visible as "MAIN" beside "MAIN5"
        // and "MAIN7".
        order.push_back(Narrow(item->m_strStreet) + Narrow(item->m_strHouseNo));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"OTHER1", "MAIN", "MAIN5", "MAIN7"}));

    // One house number of the street before it, at the head of the list, is passed too.
    CResultList pair = MakeList(false);
    auto head = Item(u"BERLIN", u"MAIN", 80, u"5", 1);
    head->m_bQueryWithoutHouseNo = true;
    head->m_bStreetWithoutLocation = true;
    pair.Add(std::move(head), false);
    pair.Add(Item(u"BERLIN", u"MAIN", 60, u"", 2), false);
    pair.Process(nullptr, nullptr);
    EXPECT_EQ(Narrow(pair.Items()[0]->m_strHouseNo), "");
}

TEST_F(ResultListTest, EqualStreetResultsDoNotSwapForever) {
    m_settings.m_nSearchFlags = 0;
    CResultList list = MakeList(false);
    // Three results for one street, none with a house number. If one could pass its equal, they
    // would change places without end, so the move must require a house number on the result being
    // passed. The ids differ, unlike in the duplicates test, and all three stay.
    for (int32_t id = 1; id <= 3; ++id) {
        auto item = Item(u"BERLIN", u"MAIN", 50, u"", id);
        item->m_bQueryWithoutHouseNo = true;
        item->m_bStreetWithoutLocation = true;
        list.Add(std::move(item), false);
    }
    EXPECT_EQ(list.Process(nullptr, nullptr), 3);
}

TEST_F(ResultListTest, TownLevelStreetIsEmptiedForCoordinateSearches) {
    m_settings.m_nSearchFlags = 0;
    m_settings.m_bKeepTownLevelStreet = false;
    CResultList list = MakeList(false);
    // "@" in the street field stands for a result at town level. With the setting off, Process
    // replaces it by an empty text in the item itself.
    list.Add(Item(u"A", u"@", 5), false);
    list.Process(nullptr, nullptr);
    EXPECT_EQ(Narrow(list.Items()[0]->m_strStreet), "");
}

// ---- result rows

VARIANT Cell(const VARIANT& array, LONG column, LONG row) {
    VARIANT value;
    VariantInit(&value);
    LONG indices[2] = {column, row};
    EXPECT_EQ(SafeArrayGetElement(array.parray, indices, &value), S_OK);
    return value;
}

// SafeArray dimensions count from 1: here 1 is the columns and 2 the rows. No rows means bounds 0
// and -1, which gives -1 - 0 + 1 = 0.
LONG Count(const VARIANT& array, UINT dimension) {
    LONG lower = 0;
    LONG upper = 0;
    SafeArrayGetLBound(array.parray, dimension, &lower);
    SafeArrayGetUBound(array.parray, dimension, &upper);
    return upper - lower + 1;
}

class ResultRowsTest : public ResultListTest {
protected:
    void TearDown() override { VariantClear(&m_array); }

    // Zero-initialised and therefore VT_EMPTY, so the clearing in TearDown also works for a test
    // that never filled it.
    VARIANT m_array{};
};

TEST_F(ResultRowsTest, EmptyListGivesNoRows) {
    m_settings.m_nSearchFlags = 0;
    CResultList list = MakeList(false);
    EXPECT_EQ(list.Process(&m_array, nullptr), 0);
    EXPECT_EQ(m_array.vt, VT_ARRAY | VT_VARIANT);
    // The column dimension is complete even without rows, so a receiver can read the layout from
    // an empty result.
    EXPECT_EQ(Count(m_array, 1), 29);
    EXPECT_EQ(Count(m_array, 2), 0);
    // Releases the first array before the same variable receives the next one.
    VariantClear(&m_array);
    m_settings.m_nSearchFlags = kFlagPropertyLayout;
    CResultList property = MakeList(false);
    EXPECT_EQ(property.Process(&m_array, nullptr), 0);
    EXPECT_EQ(Count(m_array, 1), 19);
}

TEST_F(ResultRowsTest, OptionalColumnsFollowTheirBits) {
    m_settings.m_nSearchFlags = 0;
    CResultList list = MakeList(false);
    auto item = Item(u"BERLIN", u"MAIN", 5, u"7", 9);
    // The id packs two halves: 3 in the upper 32 bits and 9 in the lower.
    item->m_llRefPointId = (int64_t{3} << 32) | 9;
    list.Add(std::move(item), false);
    ASSERT_EQ(list.Process(&m_array, nullptr), 1);
    // A column whose flag is off stays in place as an empty cell, so the positions of the other
    // columns never shift.
    for (const LONG column : {0, 1, 10, 11, 13, 14}) {
        EXPECT_EQ(Cell(m_array, column, 0).vt, VT_EMPTY) << column;
    }
    // Unlike the optional columns, these two are filled without any flag and hold -1 here.
    for (const LONG column : {16, 17}) {
        const VARIANT v = Cell(m_array, column, 0);
        EXPECT_EQ(v.vt, VT_INT);
        EXPECT_EQ(v.intVal, -1);
    }
    VARIANT street = Cell(m_array, colSTREET, 0);
    EXPECT_EQ(Narrow(ExtBSTR(street.bstrVal)), "MAIN");
    VariantClear(&street);
    VariantClear(&m_array);

    m_settings.m_nSearchFlags =
        kFlagRefTableColumn | kFlagRefPointIdColumns | kFlagSearchFlagsColumn | kFlagGoodnessColumn;
    CResultList all = MakeList(false);
    auto again = Item(u"BERLIN", u"MAIN", 5, u"7");
    again->m_llRefPointId = (int64_t{3} << 32) | 9;
    all.Add(std::move(again), false);
    ASSERT_EQ(all.Process(&m_array, nullptr), 1);
    // This column repeats the upper half of the id, not the whole 64-bit value: it reads 3, the
    // same as the high column.
    EXPECT_EQ(Cell(m_array, colREFPNTID, 0).lVal, 3);
    EXPECT_EQ(Cell(m_array, colREFPNTIDHIGH, 0).lVal, 3);
    EXPECT_EQ(Cell(m_array, colREFPNTIDLOW, 0).lVal, 9);
    EXPECT_EQ(Cell(m_array, colGoodness, 0).lVal, 5);
    VARIANT table = Cell(m_array, colREFTABLE, 0);
    EXPECT_EQ(table.vt, VT_BSTR);
    VariantClear(&table);
}

TEST_F(ResultRowsTest, PostcodeFilterUnderAnExactRequest) {
    m_settings.m_nSearchFlags = afPCExact;
    CResultList allMarked = MakeList(false);
    for (const char16_t* street : {u"1", u"2"}) {
        auto item = Item(u"A", street, 5);
        item->m_bPostCodeDiffers = true;
        allMarked.Add(std::move(item), false);
    }
    // Both results carry a differing postcode. Filtering them would leave nothing, so the filter
    // is not applied and both are delivered.
    EXPECT_EQ(allMarked.Process(&m_array, nullptr), 2);
    VariantClear(&m_array);

    CResultList oneClean = MakeList(false);
    auto marked = Item(u"A", u"1", 5);
    marked->m_bPostCodeDiffers = true;
    oneClean.Add(std::move(marked), false);
    oneClean.Add(Item(u"A", u"2", 5), false);
    // As soon as one result has the right postcode, the marked one is dropped. Row 0 then holds
    // street "2", since rows count delivered results and not list positions.
    EXPECT_EQ(oneClean.Process(&m_array, nullptr), 1);
    VARIANT street = Cell(m_array, colSTREET, 0);
    EXPECT_EQ(Narrow(ExtBSTR(street.bstrVal)), "2");
    VariantClear(&street);
}

TEST(ColumnText, TextsOfTheColumns) {
    auto item = Item(u"BERLIN", u"MAIN", 5, u"7");
    // The goodness text below is 7, which fits the score 5 plus these 2 matches. In the row test,
    // where no match count is set, the goodness cell is the bare score 5.
    item->m_lMatchCount = 2;
    // Starts with some text to show that ColumnText replaces what the string held.
    ExtBSTR text(u"kept");
    item->ColumnText(colLKZ, text);
    EXPECT_EQ(Narrow(text), "D");
    item->ColumnText(colGoodness, text);
    EXPECT_EQ(Narrow(text), "7");
    item->ColumnText(colHNrPos, text);
    EXPECT_EQ(Narrow(text), "7");
    item->ColumnText(colCARTAVIONCOUNTRYCODE, text);
    EXPECT_EQ(Narrow(text), "-1");
}

TEST(SuggestionArray, HoldsTheLocationsInOrder) {
    // Suggestions need neither settings nor query, and Process isn't called: the array has one
    // dimension and lists the locations in the order they were added.
    CResultList list;
    list.Add(Item(u"BERLIN", u"", 0), false);
    list.Add(Item(u"BONN", u"", 0), false);
    VARIANT array{};
    list.SuggestionArray(&array);
    ASSERT_EQ(array.vt, VT_ARRAY | VT_VARIANT);
    std::vector<std::string> names;
    for (LONG i = 0; i < 2; ++i) {
        VARIANT v;
        VariantInit(&v);
        SafeArrayGetElement(array.parray, &i, &v);
        names.push_back(Narrow(ExtBSTR(v.bstrVal)));
        VariantClear(&v);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BERLIN", "BONN"}));
    VariantClear(&array);
}

} // namespace
