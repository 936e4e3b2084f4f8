/*
 * Pins down how an address query is cleaned, split and written back, and how a found record is
 * scored against it. Query and Values build the two sides from short literals, and Score runs the
 * comparison. The expected totals are sums of fixed weights per address part, so changing one
 * weight breaks several tests at once. Scoring also changes the result it is given, which is why
 * many tests build a new ResultItem for each call.
 */
#include "geocoder/AddressRecords.h"

#include "kernel/geoquery/CountryTables.h"

#include <gtest/gtest.h>

#include <string>

using namespace geocoder;

namespace {

// The narrow text is UTF-8, as the sharp s expected below as two bytes shows.
std::string Narrow(ExtBSTR text) {
    return text.ToNarrow();
}

// The country comes last here so that it can be left out, although the constructor takes it first.
CSearchQuery Query(const char16_t* postCode, const char16_t* location, const char16_t* district,
                   const char16_t* street, const char16_t* houseNo = u"",
                   bool acceptOrdinals = false, const char16_t* country = u"") {
    return CSearchQuery(ExtBSTR(country), ExtBSTR(postCode), ExtBSTR(location), ExtBSTR(district),
                        ExtBSTR(street), ExtBSTR(houseNo), cctCCPlate, acceptOrdinals);
}

ResultItemValues Values(const char16_t* postCode, const char16_t* location, const char16_t* street,
                        const char16_t* houseNo = u"") {
    ResultItemValues v;
    // The reference table, id and coordinates are the same for every item, so two items differ
    // only in what a test sets. The id halves 1 and 2 are what the clone check in the duplicate
    // test relies on.
    v.refTable = ExtBSTR(u"town layer - map");
    v.idHigh = 1;
    v.idLow = 2;
    v.x = 100;
    v.y = 200;
    v.country = geoquery::CountryCodeOfText(u"D", cctCCPlate);
    v.postCode = ExtBSTR(postCode);
    v.location = ExtBSTR(location);
    v.street = ExtBSTR(street);
    v.houseNo = ExtBSTR(houseNo);
    return v;
}

TEST(CSearchQuery, NormalisesAndCleansTheTexts) {
    // Each argument carries one kind of clutter: outer blanks, a trailing star, a lone dash, a
    // lone star and quotes. The dash counts as empty, but a street that is only a star is kept.
    const CSearchQuery query = Query(u" 12345 ", u"berlin*", u" - ", u"*", u"\"12\"", false, u"d");
    EXPECT_EQ(Narrow(query.m_strNormPostCode), "12345");
    EXPECT_EQ(Narrow(query.m_strNormLocation), "BERLIN");
    EXPECT_EQ(Narrow(query.m_strLocation), "berlin");
    EXPECT_EQ(Narrow(query.m_strNormDistrict), "");
    EXPECT_EQ(Narrow(query.m_strStreet), "*");
    EXPECT_EQ(Narrow(query.m_strNormHouseNo), "12");
    EXPECT_EQ(Narrow(query.m_strNormCountry), "D");
    EXPECT_NE(query.m_lCountry, 0);
    EXPECT_EQ(Narrow(CSearchQuery::Normalise(ExtBSTR(u"-"))), "");
    // The literal is split because a hex escape takes in every hex digit that follows: the "E"
    // would otherwise become part of the escape.
    EXPECT_EQ(Narrow(CSearchQuery::Normalise(ExtBSTR(u"stra\u00DFe"))), "STRA\xC3\x9F"
                                                                        "E");
    EXPECT_EQ(Narrow(Query(u"", u"", u"", u"[HAUPTSTR]*").m_strStreet), "HAUPTSTR");
    // A country text that is not recognised ends up empty instead of being kept as typed.
    EXPECT_EQ(Narrow(Query(u"", u"", u"", u"", u"", false, u"XYZQ").m_strNormCountry), "");
}

// A postcode alone still counts as all empty, and so does a dash as district. A location or a bare
// house number does not.
TEST(CSearchQuery, AllEmptyLooksAtTheAddressBelowThePostcode) {
    EXPECT_TRUE(Query(u"12345", u"", u"-", u"").m_bAllEmpty);
    EXPECT_FALSE(Query(u"12345", u"BERLIN", u"", u"").m_bAllEmpty);
    EXPECT_FALSE(Query(u"", u"", u"", u"", u"7").m_bAllEmpty);
}

TEST(CSearchQuery, SplitHouseNoTakesOrdinalStreetsOnlyWhenAsked) {
    const CSearchQuery taken = Query(u"", u"", u"", u"5th Avenue 12", u"", true);
    EXPECT_EQ(Narrow(taken.m_strStreet), "5th Avenue");
    EXPECT_EQ(Narrow(taken.m_strHouseNo), "12");
    EXPECT_EQ(taken.m_lHouseNoPosition, 2);
    // Capital "TH" is not taken as an ordinal even with the option on, and "5th" is not with it
    // off. In both cases no number is split off, though the position is still 2 and the state is
    // 2.
    for (const CSearchQuery& kept : {Query(u"", u"", u"", u"5TH AVENUE 12", u"", true),
                                     Query(u"", u"", u"", u"5th Avenue 12", u"", false)}) {
        EXPECT_EQ(kept.m_strHouseNo.Length(), 0);
        EXPECT_EQ(kept.m_lHouseNoPosition, 2);
        EXPECT_EQ(kept.m_lHouseNoState, 2);
    }
    // A house number given on its own prevents the split: the 12 stays in the street and the
    // position is 3.
    const CSearchQuery own = Query(u"", u"", u"", u"5th Avenue 12", u"7", true);
    EXPECT_EQ(Narrow(own.m_strStreet), "5th Avenue 12");
    EXPECT_EQ(own.m_lHouseNoPosition, 3);
}

TEST(CSearchQuery, WriteBackKeepsTheUsersForm) {
    // The query has a country prefix in the postcode and its number before the street. Both forms
    // survive: the result's "12345" comes back as "D 12345", and "MAIN STREET" as "12 MAIN
    // STREET".
    CSearchQuery query = Query(u"D 12345", u"", u"", u"12 MAIN");
    ResultItem result(Values(u"12345", u"BERLIN", u"MAIN STREET"));
    ExtBSTR country, postCode, location, district, street;
    query.WriteBack(&result, country, postCode, location, district, street);
    EXPECT_EQ(Narrow(country), "D");
    EXPECT_EQ(Narrow(postCode), "D 12345");
    EXPECT_EQ(Narrow(location), "BERLIN");
    EXPECT_EQ(Narrow(street), "12 MAIN STREET");

    // A result postcode with its own prefix is taken as it is, without a second one. The street
    // "@" stands for a town-level result, so the user's "MAIN" stays.
    ResultItem prefixed(Values(u"D-12345", u"BERLIN", u"@"));
    query.WriteBack(&prefixed, country, postCode, location, district, street);
    EXPECT_EQ(Narrow(postCode), "D-12345");
    EXPECT_EQ(Narrow(street), "12 MAIN");

    // Here the number follows the street, so it is put back behind the result's street name.
    CSearchQuery after = Query(u"", u"", u"", u"HAUPTSTR. 5");
    after.WriteBack(&result, country, postCode, location, district, street);
    EXPECT_EQ(Narrow(street), "MAIN STREET 5");

    // The variables still hold texts from the calls above, so a total length of 0 shows that a
    // null result clears them.
    after.WriteBack(nullptr, country, postCode, location, district, street);
    EXPECT_EQ(country.Length() + postCode.Length() + location.Length() + street.Length(), 0);
}

TEST(CSearchQuery, CopyResultAddressTakesTheQueryHouseNumber) {
    const CSearchQuery query = Query(u"", u"", u"", u"HAUPTSTR", u"9");
    // The result has house number 1 and no real street. The copy takes 9 and "HAUPTSTR" from the
    // query but the location from the result.
    const ResultItem result(Values(u"12345", u"BERLIN", u"@", u"1"));
    CAddressRecord target;
    query.CopyResultAddress(&result, target);
    EXPECT_EQ(Narrow(target.m_strStreet), "HAUPTSTR");
    EXPECT_EQ(Narrow(target.m_strHouseNo), "9");
    EXPECT_EQ(Narrow(target.m_strLocation), "BERLIN");
}

TEST(CSearchQuery, LogLine) {
    // Empty parts print as a dash, and the house number follows the street. The runs of blanks are
    // compared too, including those that end the second line.
    EXPECT_EQ(Narrow(Query(u"12345", u"Berlin", u"", u"Main", u"5").LogLine()),
              "    Query:   PLZ: 12345;    town: Berlin;   town2: -;    street: Main 5");
    EXPECT_EQ(Narrow(Query(u"", u"", u"Mitte", u"").LogLine()),
              "    Query:   PLZ: -;    town: -;    town2: Mitte;   street: -;    ");
}

TEST(ResultItem, DuplicatesNeedTheSameCountryCodeToo) {
    const ResultItem a(Values(u"12345", u"BERLIN", u"MAIN"));
    ResultItem b(a);
    EXPECT_TRUE(a.IsDuplicateOf(b));
    b.m_lCartavionCountryCode = 49;
    EXPECT_FALSE(a.IsDuplicateOf(b));
    ResultItem c(a);
    // The street comparison minds letter case: "main" and "MAIN" are not duplicates.
    c.m_strStreet = ExtBSTR(u"main");
    EXPECT_FALSE(a.IsDuplicateOf(c));
    const std::unique_ptr<ResultItem> clone = a.CloneItem();
    EXPECT_TRUE(clone->IsDuplicateOf(a));
    // The id is the high half shifted by 32 bits plus the low half: 1 and 2 give 4294967298.
    EXPECT_EQ(clone->m_llRefPointId, (int64_t{1} << 32) | 2);
}

// ---- scoring

int32_t Score(const CSearchQuery& query, ResultItem& result, bool exactCountry = false,
              bool exactPostCode = false) {
    // ComputeScore also updates the result's marks, match count and sometimes its postcode, so the
    // tests can read these afterwards.
    return result.ComputeScore(query, exactCountry, exactPostCode);
}

TEST(ComputeScore, EmptyStreetAgainstEmptyAndTownLevel) {
    const CSearchQuery query = Query(u"", u"BERLIN", u"", u"");
    ResultItem empty(Values(u"", u"BERLIN", u""));
    ResultItem townLevel(Values(u"", u"BERLIN", u"@"));
    // Location 200000, district 1000 (both empty), street 1000 only for the empty street.
    EXPECT_EQ(Score(query, empty), 202000);
    EXPECT_EQ(Score(query, townLevel), 201000);
}

TEST(ComputeScore, StreetTypeSpellingsMatch) {
    ResultItem strasse(Values(u"", u"", u"HAUPTSTRASSE"));
    // The total is the street weight alone. This query has a house number and gets no 1000 for the
    // empty districts, unlike the next one.
    EXPECT_EQ(Score(Query(u"", u"", u"", u"HAUPTSTR 5"), strasse), 20000);
    ResultItem abbreviated(Values(u"", u"", u"HAUPTSTR."));
    // The street 20000 and the empty district 1000.
    EXPECT_EQ(Score(Query(u"", u"", u"", u"HAUPTSTRASSE"), abbreviated), 21000);
}

// The dotted postcode is filled in by scoring, not by construction: the scored item reads "6....",
// the untouched one keeps its five dots.
TEST(ComputeScore, WiesbadenPostcodeOnlyWhenScored) {
    ResultItem scored(Values(u".....", u"Wiesbaden", u"@"));
    Score(Query(u"65183", u"WIESBADEN", u"", u""), scored);
    EXPECT_EQ(Narrow(scored.m_strPostCode), "6....");
    const ResultItem unscored(Values(u".....", u"Wiesbaden", u"@"));
    EXPECT_EQ(Narrow(unscored.m_strPostCode), ".....");
}

TEST(ComputeScore, PostcodeMarkUnderAnExactRequest) {
    const CSearchQuery query = Query(u"1234", u"", u"", u"");
    // A missing leading zero is no difference: 1234 matches 01234 but not 51234. The last case
    // shows that the mark is set only when an exact postcode is asked for.
    ResultItem leadingZero(Values(u"01234", u"", u""));
    Score(query, leadingZero, false, true);
    EXPECT_FALSE(leadingZero.PostCodeDiffers());
    ResultItem other(Values(u"51234", u"", u""));
    Score(query, other, false, true);
    EXPECT_TRUE(other.PostCodeDiffers());
    EXPECT_FALSE(other.IsDeliverable());
    ResultItem notExact(Values(u"51234", u"", u""));
    Score(query, notExact, false, false);
    EXPECT_FALSE(notExact.PostCodeDiffers());
}

TEST(ComputeScore, CountryMarkAndWeight) {
    const CSearchQuery query = Query(u"", u"", u"", u"", u"", false, u"D");
    ResultItem same(Values(u"", u"", u"@"));
    // The country weighs 1000000 and the two empty districts add 1000. The empty street against
    // "@" adds nothing.
    EXPECT_EQ(Score(query, same, true, false), 1000000 + 1000);
    EXPECT_FALSE(same.m_bCountryDiffers);
    ResultItemValues v = Values(u"", u"", u"@");
    v.country = geoquery::CountryCodeOfText(u"F", cctCCPlate);
    ResultItem other(v);
    Score(query, other, true, false);
    EXPECT_TRUE(other.m_bCountryDiffers);
}

// The postcodes 12345 and 99999 differ and exact matches are asked for, yet the score is the fixed
// 5000000, with no match counted and no postcode mark.
TEST(ComputeScore, TopScoreReplacesEverything) {
    ResultItemValues v = Values(u"99999", u"BERLIN", u"MAIN");
    v.topScore = true;
    ResultItem top(v);
    EXPECT_EQ(Score(Query(u"12345", u"BERLIN", u"", u"MAIN"), top, true, true), 5000000);
    EXPECT_EQ(top.m_lMatchCount, 0);
    EXPECT_FALSE(top.PostCodeDiffers());
}

// The query's 12A meets a plain 12. Without GCF_HNREXACT the number earns nothing; with it the
// score rises by 100 and the match count by one.
TEST(ComputeScore, LetterSuffixMatchesOnlyAnExactHouseNumber) {
    const CSearchQuery query = Query(u"", u"", u"", u"HAUPTSTR 12A");
    ResultItem plain(Values(u"", u"", u"HAUPTSTRASSE", u"12"));
    ResultItemValues v = Values(u"", u"", u"HAUPTSTRASSE", u"12");
    v.searchFlags = GCF_HNREXACT;
    ResultItem exact(v);
    EXPECT_EQ(Score(query, plain), 20000);
    EXPECT_EQ(Score(query, exact), 20100);
    EXPECT_EQ(exact.m_lMatchCount, plain.m_lMatchCount + 1);
}

// The match works in one direction: "frankfurt" gets the full 200000 from a longer name, but "MAIN
// FRANKFURT" gets none from the shorter one. The 1000 is for the empty districts.
TEST(ComputeScore, OneWordLocationMatchesTheFirstWord) {
    ResultItem result(Values(u"", u"FRANKFURT AM MAIN", u"@"));
    EXPECT_EQ(Score(Query(u"", u"frankfurt", u"", u""), result), 200000 + 1000);
    ResultItem reversed(Values(u"", u"FRANKFURT", u"@"));
    // A query word the result lacks: nothing from the location.
    EXPECT_EQ(Score(Query(u"", u"MAIN FRANKFURT", u"", u""), reversed), 0 + 1000);
}

// The score and the count follow different rules: two equal words at weight 10 give 20 but count
// 3, and two empty texts give 10 but count 2. A word against an empty text gives 0 for both.
TEST(CompareWeighted, CountsWords) {
    int32_t count = 0;
    EXPECT_EQ(scoring::CompareWeighted(ExtBSTR(u"a b"), ExtBSTR(u"A B"), 10, false, false, false,
                                       false, count),
              20);
    EXPECT_EQ(count, 3);
    count = 0;
    EXPECT_EQ(
        scoring::CompareWeighted(ExtBSTR(u""), ExtBSTR(u""), 10, true, true, false, false, count),
        10);
    EXPECT_EQ(count, 2);
    count = 0;
    EXPECT_EQ(
        scoring::CompareWeighted(ExtBSTR(u"X"), ExtBSTR(u""), 10, true, true, true, true, count),
        0);
    EXPECT_EQ(count, 0);
}

} // namespace
