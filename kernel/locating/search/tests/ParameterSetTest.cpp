/*
 * Checks how parameters are registered, written, read and printed. CLocatingParameters comes with
 * its names already registered; a set or get works for a known name of the matching type, and
 * otherwise returns locerr::InvalidParameter and leaves values as they were. Reads that pass a
 * town flag choose between a fixed value, the key's own value and its "Town." twin. CParameterSet
 * and CFieldSet are filled here through Register.
 */
#include "kernel/locating/search/ParameterSet.h"

#include <gtest/gtest.h>

#include "kernel/locating/index/LocatingError.h"

namespace {

TEST(LocatingParameters, RegistersEveryNameGroupedByTypeInCaseInsensitiveOrder) {
    const CLocatingParameters parameters;
    int32_t count = 0;
    EXPECT_EQ(parameters.Count(count), 0);
    EXPECT_EQ(count, 155);
    EXPECT_EQ(GetParameterDefinitions().size(), 124u);
    // Three entries are there beforehand, so a size of 155 shows that Enumerate replaces the
    // list's content and does not append to it.
    std::vector<ParameterInfo> list(3);
    ASSERT_EQ(parameters.Enumerate(list), 0);
    ASSERT_EQ(list.size(), 155u);
    int32_t counts[3] = {};
    for (const ParameterInfo& info : list) {
        ++counts[info.type];
    }
    EXPECT_EQ(counts[ptBOOL], 43);
    EXPECT_EQ(counts[ptLONG], 106);
    EXPECT_EQ(counts[ptSTRING], 6);
    const EParameterType groups[] = {ptBOOL, ptLONG, ptSTRING};
    size_t at = 0;
    for (EParameterType group : groups) {
        const size_t first = at;
        // The position carries over from group to group. A type that turned up again after its
        // group had ended would stop the walk early, and the final comparison with the list's size
        // would fail.
        for (; at < list.size() && list[at].type == group; ++at) {
            if (at > first) {
                SCOPED_TRACE(list[at].name.CStr());
                // A strict order also rules out two names that differ only in letter case.
                EXPECT_LT(list[at - 1].name.CompareNoCase(list[at].name), 0);
            }
        }
    }
    EXPECT_EQ(at, list.size());
    EXPECT_STREQ(list.front().name.CStr(), "CheckArtificialTownCharacterization");
    EXPECT_STREQ(list.back().name.CStr(), "Town.SingleFieldSeparators");
}

TEST(LocatingParameters, KeysIgnoreLetterCaseAndTypesAreKept) {
    CLocatingParameters parameters;
    EXPECT_EQ(parameters.SetLong("engine.maxresults", 10), 0);
    int32_t value = 0;
    EXPECT_EQ(parameters.GetLong("Engine.MaxResults", value), 0);
    EXPECT_EQ(value, 10);

    // Refused in turn: a wrong type, a "Town." name for a key without a town twin, a town-scoped
    // key without its "Town." prefix, and an unknown name.
    EXPECT_EQ(parameters.SetBool("Engine.MaxResults", true), locerr::InvalidParameter);
    EXPECT_EQ(parameters.SetLong("Town.Engine.MaxResults", 99), locerr::InvalidParameter);
    EXPECT_EQ(parameters.SetLong("Penalty.BinarySearch", 7), locerr::InvalidParameter);
    EXPECT_EQ(parameters.SetString("NoSuchName", "x"), locerr::InvalidParameter);
    // Starts as true, because a refused read that wrote false would otherwise go unnoticed.
    bool flag = true;
    EXPECT_EQ(parameters.GetBool("Engine.MaxResults", flag), locerr::InvalidParameter);
    EXPECT_TRUE(flag) << "a refused read leaves the out value alone";
    EXPECT_EQ(parameters.GetLong("Engine.MaxResults", value), 0);
    EXPECT_EQ(value, 10);
    int32_t count = 0;
    parameters.Count(count);
    EXPECT_EQ(count, 155) << "a refused set registers nothing";
}

TEST(LocatingParameters, TownReadsChooseTheVariantByScope) {
    CLocatingParameters parameters;
    ASSERT_EQ(parameters.SetLong("Town.Penalty.BinarySearch", 42), 0);
    ASSERT_EQ(parameters.SetLong("Penalty.BinaryCitySearch", 17), 0);
    struct Case {
        const char* key;
        bool town;
        int32_t expected;
    } cases[] = {
        {"Penalty.BinarySearch", false, 3},      // town scope: the fixed value outside towns
        {"Penalty.BinarySearch", true, 42},      // ... and the "Town." value inside
        {"Penalty.BinaryCitySearch", true, 3},   // plain scope: the fixed value in towns
        {"Penalty.BinaryCitySearch", false, 17}, // ... and its own value outside
        {"Penalty.MaxDynamic", false, 0},        // both: the key
        {"Penalty.MaxDynamic", true, 150},       // ... and its "Town." twin
        {"Suggestions.MaxResults", true, 5},     // shared: the same value either way
        {"Suggestions.MaxResults", false, 5},    {"Penalty.StateMismatch", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.town ? " in town" : ""));
        // No case expects -99, so a read that succeeded without writing the value would fail.
        int32_t value = -99;
        EXPECT_EQ(parameters.GetLong(c.key, c.town, value), 0);
        EXPECT_EQ(value, c.expected);
    }
    // Nothing was set in this object: the town value starts at 0, not at the 3 that applies
    // outside towns.
    CLocatingParameters fresh;
    int32_t value = -99;
    EXPECT_EQ(fresh.GetLong("Penalty.BinarySearch", true, value), 0);
    EXPECT_EQ(value, 0) << "the initial town value";

    bool flag = false;
    EXPECT_EQ(fresh.GetBool("Engine.AddressSearch.Enable", false, flag), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(fresh.GetBool("PreferStreetOnCityStreetConflicts", false, flag), 0);
    EXPECT_TRUE(flag) << "town scope's fixed value";
    Utf8String text("x");
    EXPECT_EQ(fresh.GetString("SingleFieldSeparators", false, text), 0);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(fresh.GetLong("NoSuchName", true, value), locerr::InvalidParameter);
}

TEST(ParameterSet, PlainStoreHasNoTownReads) {
    CParameterSet set;
    // Registering "A" again adds no entry, and neither does "B" with type 7, so the count stays at
    // 1.
    set.Register("A", ptLONG);
    set.Register("A", ptLONG);
    set.Register("B", 7);
    int32_t count = 0;
    set.Count(count);
    EXPECT_EQ(count, 1);
    int32_t value = 0;
    // The name is registered with the right type; it is the town flag that a plain set refuses.
    EXPECT_EQ(set.GetLong("A", true, value), locerr::InvalidParameter);
}

TEST(ParameterSet, DumpLinesPadTheKeyAndShowBoolsAsNumbers) {
    CFieldSet set;
    set.Register("Flag", ptBOOL);
    set.Register("Count", ptLONG);
    set.Register("Name", ptSTRING);
    set.SetBool("Flag", true);
    set.SetLong("Count", -3);
    set.SetString("Name", "Ulm");
    // The argument is the indent in blanks. Lines come in the order of registration, not by name,
    // and the padding puts the colons in one column.
    const std::vector<Utf8String> lines = set.DumpLines(2);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_STREQ(lines[0].CStr(), "  Flag                                    : 1");
    EXPECT_STREQ(lines[1].CStr(), "  Count                                   : -3");
    EXPECT_STREQ(lines[2].CStr(), "  Name                                    : Ulm");
}

} // namespace
