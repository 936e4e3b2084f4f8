/*
 * Checks how a result set presents the entries of a result list, or a list of suggestions, as
 * fields that are read by name, and how an input address stores its texts. The result tests fill a
 * CResultList or the suggestion list, attach the source with SetResultList and read through the
 * field set that GetResult points to. A read past the end answers an error code and leaves that
 * pointer as it was, so the tests go on using the previous entry after it.
 */
#include "kernel/locating/search/ResultSet.h"

#include <gtest/gtest.h>

#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/tests/ResultTestSupport.h"

namespace {

// Code expected from GetResult for an index at or past the end, which includes index 0 of an empty
// list.
constexpr int32_t kIndexInvalid = -4602;

// The odd start value makes a read that succeeds without writing show up in the caller's
// comparison. The check is an EXPECT because ASSERT macros return without a value and so cannot be
// used here.
int32_t Long(const CResultFieldSet& fields, const char* name) {
    int32_t value = -12345;
    EXPECT_EQ(fields.GetLong(name, value), 0) << name;
    return value;
}

std::string Text(const CResultFieldSet& fields, const char* name) {
    Utf8String value("unset");
    EXPECT_EQ(fields.GetString(name, value), 0) << name;
    return value.CStr();
}

TEST(ResultSet, ExportsARecord) {
    CResultList list;
    CResultSet set;
    set.SetResultList(&list);
    const CResultFieldSet* fields = nullptr;
    EXPECT_EQ(set.GetResult(0, fields), kIndexInvalid);
    EXPECT_EQ(fields, nullptr);

    ResultAddress r = ScoredResult(88, "Ulm", "Hauptstr");
    r.DetailLevel = dlIntersection;
    // Handles are written low part first, so 11 must come back as IDLow and 12 as IDHigh.
    r.CityHandle = {11, 12};
    r.Characteristics[cgPostalCode][0] = true;
    // Each characteristic exports as the bit of its index: 0 and 16 give 1 + 65536 = 65537.
    r.Characteristics[cgPostalCode][16] = true;
    r.StreetClassification = 6;
    r.Classification = 5;
    r.MatchingPostalCodeDigits = 200;
    r.StreetMatch.score = 93;
    // The upper 16 bits hold the tile's X and the lower 16 bits its Y, here 3 and 4.
    r.CombinedTransport.start.tile = 0x00030004u;
    r.CombinedTransport.blockedFor[tbBuses] = true;
    list.AddResult(r, 0);
    ASSERT_EQ(set.GetResult(0, fields), 0);
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(Text(*fields, "DetailLevel.Description"), "Intersection");
    EXPECT_EQ(Long(*fields, "DetailLevel"), 11);
    EXPECT_EQ(Long(*fields, "IDHigh"), 12);
    EXPECT_EQ(Long(*fields, "IDLow"), 11);
    EXPECT_EQ(Long(*fields, "PostalCode.Characteristics"), 65537);
    EXPECT_EQ(Long(*fields, "Town.Characteristics"), 0);
    EXPECT_EQ(Text(*fields, "Street.Classification.Description"), "Partially Exact");
    EXPECT_EQ(Text(*fields, "Classification.Description"), "Unique");
    EXPECT_EQ(Long(*fields, "MatchingPostalCodeDigits"), 200);
    EXPECT_EQ(Long(*fields, "Score.StreetScore"), 93);
    EXPECT_EQ(Long(*fields, "Score.TotalScore"), 88);
    // No coordinate was set on the result, so its default of -1 is exported.
    EXPECT_EQ(Long(*fields, "CoordX"), -1);
    EXPECT_EQ(Long(*fields, "CombinedTransport.Start.Location.Tile.X"), 3);
    EXPECT_EQ(Long(*fields, "CombinedTransport.Start.Location.Tile.Y"), 4);
    EXPECT_EQ(Text(*fields, "City"), "Ulm");
    EXPECT_EQ(Text(*fields, "Street"), "Hauptstr");
    EXPECT_EQ(Text(*fields, "Address"), "");
    bool blocked = false;
    EXPECT_EQ(fields->GetBool("CombinedTransport.IsBlockedForBuses", blocked), 0);
    EXPECT_TRUE(blocked);
    int32_t count = 0;
    fields->Count(count);
    // The total of fields is pinned: registering or dropping one means changing this number.
    EXPECT_EQ(count, 112);
    CResultFieldSet direct;
    EXPECT_EQ(direct.Export(r), 0) << "every exported name is a registered field of its type";

    EXPECT_EQ(set.GetResult(1, fields), kIndexInvalid);
    EXPECT_EQ(Text(*fields, "City"), "Ulm") << "a failed read keeps the current result";
    ResultAddress second = ScoredResult(99, "Bonn");
    second.CombinedTransport.start.tile = 0x00070008u;
    list.AddResult(second, 0);
    ASSERT_EQ(set.GetResult(1, fields), 0);
    EXPECT_EQ(Text(*fields, "City"), "Bonn");
    // Bonn sets neither a detail level nor characteristics, so values left over from Ulm would
    // show here.
    EXPECT_EQ(Text(*fields, "DetailLevel.Description"), "Undefined");
    EXPECT_EQ(Long(*fields, "PostalCode.Characteristics"), 0);
    EXPECT_EQ(Long(*fields, "CombinedTransport.Start.Location.Tile.Y"), 8);

    ResultAddress pair = r;
    pair.City2Handle = {21, 22};
    // The copy still has city handle {11, 12}; a district handle goes before it, and a postcode
    // handle goes before both.
    EXPECT_EQ(pair.ExportedId().low, 21);
    pair.PostcodeHandle = {31, 0};
    EXPECT_EQ(pair.ExportedId().low, 31);
}

TEST(ResultSet, SuggestionsExportOnlyTheAddress) {
    CResultList list;
    list.AddResult(ScoredResult(1, "Ulm"), 0);
    CResultSet set;
    set.SetResultList(&list);
    const CResultFieldSet* fields = nullptr;
    ASSERT_EQ(set.GetResult(0, fields), 0);

    // With no result list attached, count and index refer to the suggestions instead.
    set.SetResultList(nullptr);
    int32_t count = -1;
    set.GetResultCount(count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(set.GetResult(0, fields), kIndexInvalid);
    set.GetSuggestionList() = {"Ulm", "Ulmen", "Ulrichstein"};
    set.GetResultCount(count);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(set.GetResult(1, fields), 0);
    EXPECT_EQ(Text(*fields, "Address"), "Ulmen");
    EXPECT_EQ(Text(*fields, "City"), "");
    EXPECT_EQ(Long(*fields, "Score.TotalScore"), 0);
    // A suggestion reads 0 here, where a result without coordinates reads -1.
    EXPECT_EQ(Long(*fields, "CoordX"), 0);
    EXPECT_EQ(set.GetResult(3, fields), kIndexInvalid);
}

TEST(ResultSet, ResultParameters) {
    CResultList list;
    list.SetMaxResults(1);
    list.AddResult(ScoredResult(5), 0);
    list.AddResult(ScoredResult(1), 0);
    CResultSet set;
    set.SetResultList(&list);
    set.UpdateResultParameters();
    int32_t length = 0;
    bool exceeded = false;
    // Starts as true so that the expected false has to be written by GetBool.
    bool timedOut = true;
    EXPECT_EQ(set.GetLong("Length", length), 0);
    EXPECT_EQ(set.GetBool("LengthExceeded", exceeded), 0);
    EXPECT_EQ(set.GetBool("TimeoutOccurred", timedOut), 0);
    EXPECT_EQ(length, 1);
    EXPECT_TRUE(exceeded);
    EXPECT_FALSE(timedOut);
}

TEST(InputAddressSet, EightTextFields) {
    CInputAddressSet input;
    EXPECT_EQ(input.SetString("PostalCode", "89073"), 0);
    // Field names ignore case, so this overwrites the first postcode instead of adding a field.
    EXPECT_EQ(input.SetString("postalcode", "89075"), 0);
    Utf8String value;
    EXPECT_EQ(input.GetString("PostalCode", value), 0);
    EXPECT_STREQ(value.CStr(), "89075");
    EXPECT_EQ(input.SetString("Region", "x"), locerr::InvalidParameter);
    // A number is refused even for a known name, with the same code as an unknown name.
    EXPECT_EQ(input.SetLong("HouseNr", 5), locerr::InvalidParameter);
    int32_t count = 0;
    input.Count(count);
    EXPECT_EQ(count, 8);
}

} // namespace
