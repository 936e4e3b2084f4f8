/*
 * Checks the table that links result field ids to names, the typed schema of result fields, and
 * the rules for adding fields to a value set. The getters return a code and deliver the value
 * through a reference, so the tests preset that variable to see whether it was written.
 */
#include "kernel/locating/search/ResultFields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Probes both ends of the id range, 0 and 110, and the first id beyond each, which gives a null
// name. The reverse lookup needs the exact spelling and gives nullopt otherwise.
TEST(ResultFields, IdTableLookups) {
    EXPECT_STREQ(ResultFieldName(110), "CombinedTransport.Destination.Country");
    EXPECT_STREQ(ResultFieldName(0), "Country");
    EXPECT_STREQ(ResultFieldName(25), "Country.Name");
    EXPECT_EQ(ResultFieldName(111), nullptr);
    EXPECT_EQ(ResultFieldName(-1), nullptr);
    EXPECT_EQ(ResultFieldIdOf(Utf8String("IDLow")), 71);
    EXPECT_EQ(ResultFieldIdOf(Utf8String("Address")), std::nullopt); // a type, no id
    EXPECT_EQ(ResultFieldIdOf(Utf8String("country")), std::nullopt); // case matters

    // Sets drop duplicates, so 111 distinct ids with lowest 0 and highest 110 prove that the ids
    // have no gap, and 111 distinct names that no name is used twice.
    std::set<int32_t> ids;
    std::set<std::string> names;
    for (const ResultFieldId& field : ResultFieldIdTable()) {
        ids.insert(field.id);
        names.insert(field.name);
    }
    EXPECT_EQ(ResultFieldIdTable().size(), 111u);
    EXPECT_EQ(ids.size(), 111u);
    EXPECT_EQ(names.size(), 111u);
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), 110);
}

TEST(ResultFields, SchemaTypesAndDump) {
    const ResultFieldTypes types;
    int32_t count = 0;
    EXPECT_EQ(types.GetFieldCount(count), 0);
    EXPECT_EQ(count, 112);
    // The non-empty start value shows that a successful read overwrites it with the type's empty
    // value; flag and value are preset for the same reason.
    Utf8String text("x");
    EXPECT_EQ(types.GetString(Utf8String("Address"), text), 0);
    EXPECT_TRUE(text.IsEmpty());
    bool flag = true;
    EXPECT_EQ(types.GetBool(Utf8String("IsCityDistrict"), flag), 0);
    EXPECT_FALSE(flag);
    int32_t value = 5;
    EXPECT_EQ(types.GetLong(Utf8String("IDHigh"), value), 0);
    EXPECT_EQ(value, 0);
    value = 5;
    // Address is a string field, so reading it as a long fails with -4018 and must leave the
    // caller's 5 alone.
    EXPECT_EQ(types.GetLong(Utf8String("Address"), value), -4018);
    EXPECT_EQ(value, 5);
    const auto fields = types.ListFields();
    ASSERT_EQ(fields.size(), 112u);
    EXPECT_EQ(fields[0].first, rftBool);
    EXPECT_EQ(fields[11].first, rftLong);
    EXPECT_EQ(fields[80].first, rftString);
    EXPECT_STREQ(fields[111].second.CStr(), "UnmatchedWords");

    const std::vector<Utf8String> lines = types.DumpLines(2);
    ASSERT_EQ(lines.size(), 112u);
    // 11 bool lines, then 69 long lines, then 32 string lines, each group in name order.
    EXPECT_EQ(std::string(lines[0].CStr()), "  CombinedTransport.IsBlockedForBicycles  : 0");
    EXPECT_EQ(std::string(lines[10].CStr()), "  IsCityDistrict" + std::string(26, ' ') + ": 0");
    EXPECT_EQ(std::string(lines[11].CStr()), "  AdditionalText.Characteristics          : 0");
    EXPECT_EQ(std::string(lines[79].CStr()),
              "  Town.Classification" + std::string(21, ' ') + ": 0");
    EXPECT_EQ(std::string(lines[80].CStr()), "  AdditionalText.Classification.Description: ");
    EXPECT_EQ(std::string(lines[111].CStr()), "  UnmatchedWords" + std::string(26, ' ') + ": ");
}

// A field is identified by name and type together. "A" as long counts once although added twice,
// "A" as string counts again, and type 3 reports success but adds nothing, which makes 2.
TEST(ResultFields, AddFieldKeepsValuesAndIgnoresUnknownTypes) {
    ResultValueSet set;
    EXPECT_EQ(set.AddField(Utf8String("A"), rftLong), 0);
    EXPECT_EQ(set.AddField(Utf8String("A"), rftLong), 0);
    EXPECT_EQ(set.AddField(Utf8String("A"), rftString), 0); // another map
    EXPECT_EQ(set.AddField(Utf8String("B"), 3), 0);
    int32_t count = 0;
    set.GetFieldCount(count);
    EXPECT_EQ(count, 2);
}
