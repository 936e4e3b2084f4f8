/*
 * Reads the search settings and the result processing settings out of a parameter set and checks
 * what becomes of each value on the way: negative penalties turn into -1, numbers too large for
 * their field are clamped, and some fields take a fixed value or depend on another key. The town
 * flag passed to the readers decides which group of keys counts. The second reader also takes over
 * values from settings the first one fills, so the search settings have to be ready before it is
 * called. Both hand the result limit to a result list only if they are given one.
 */
#include "kernel/locating/search/SearchSettings.h"

#include <gtest/gtest.h>

#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ResultList.h"

namespace {

// These values matter beyond construction, since a field whose key is missing keeps them. A
// penalty of -1 means that the step is switched off, not that it is cheap.
TEST(SearchSettings, ConstructionDefaults) {
    const CSearchSettings s;
    EXPECT_TRUE(s.AddressSearchEnable);
    EXPECT_EQ(s.PenaltyBinaryCitySearch, -1);
    EXPECT_EQ(s.PenaltyStreetUnionSearch, -1);
    EXPECT_EQ(s.ResultLanguage, 48);
    EXPECT_EQ(s.CountryCodeType, 3);
    EXPECT_EQ(s.RegionCodeType, 3);
    EXPECT_FALSE(s.PreferStreetOnCityStreetConflicts);
}

TEST(SearchSettings, ReadsPenaltiesFactorsAndDependentFields) {
    CLocatingParameters parameters;
    // Any negative penalty is read as -1, so -7 ends as -1 below, while 12 is taken as it is.
    parameters.SetLong("Penalty.BinaryCitySearch", -7);
    parameters.SetLong("Penalty.FuzzyCitySearch", 12);
    // Too large for the byte that holds the factor; it ends at 255.
    parameters.SetLong("Weight.MissingWordFactor", 1000);
    parameters.SetLong("Engine.MaxResults", 321);
    parameters.SetLong("Town.Penalty.PostcodeOnlySearch", 900);
    parameters.SetBool("Search.Fuzzy", true);
    parameters.SetBool("Search.EnableNewFuzzy", true);
    parameters.SetBool("Search.Phonetic", true);
    CResultList list;
    CSearchSettings s;
    EXPECT_EQ(ReadSearchSettings(parameters, false, s, &list), 0);
    EXPECT_EQ(s.PenaltyBinaryCitySearch, -1);
    EXPECT_EQ(s.PenaltyFuzzyCitySearch, 12);
    EXPECT_EQ(s.PenaltyStateMismatch, -1);
    EXPECT_EQ(s.PenaltyBinarySearch, 3) << "outside towns the fixed value";
    EXPECT_EQ(s.MissingWordFactor, 255);
    // 6 is the sum of 2 and 4, one bit for each method switched on. The switch for the new fuzzy
    // search adds no bit and lands in a field of its own.
    EXPECT_EQ(s.SearchMethods, 6);
    EXPECT_TRUE(s.EnableNewFuzzy);
    EXPECT_EQ(list.MaxResults(), 321);
    EXPECT_FALSE(s.SingleFieldInput);
    EXPECT_TRUE(s.PreferStreetOnCityStreetConflicts);
    EXPECT_FALSE(s.TownMode);

    CSearchSettings town;
    // The same parameters read for towns: the postcode penalty now comes from its town key, while
    // the binary city penalty, read from its key before, is fixed at 3. No list is passed, so the
    // result limit goes nowhere.
    EXPECT_EQ(ReadSearchSettings(parameters, true, town, nullptr), 0);
    EXPECT_EQ(town.PenaltyPostcodeOnlySearch, 900);
    EXPECT_EQ(town.PenaltyBinaryCitySearch, 3);
    EXPECT_EQ(town.PenaltyMaxDynamic, 150);
    EXPECT_TRUE(town.TownMode);
    // The preference outranks the explicit 900, which is still set, and brings the penalty down to
    // 0. Reading into the same object again overwrites the earlier value.
    parameters.SetBool("Postcode.Prefer", true);
    EXPECT_EQ(ReadSearchSettings(parameters, true, town, nullptr), 0);
    EXPECT_EQ(town.PenaltyPostcodeOnlySearch, 0);
}

// The factor is kept in a byte: values outside 0 ... 255 are clamped, never wrapped.
TEST(SearchSettings, MissingWordFactorIsClampedToAByte) {
    struct Case {
        int32_t value;
        uint8_t factor;
    } cases[] = {{-10, 0}, {-1, 0}, {0, 0}, {17, 17}, {255, 255}, {256, 255}, {INT32_MIN, 0}};
    // A plain cast to a byte would turn -10 into 246 and 256 into 0, so these two rows tell
    // clamping from wrapping.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CLocatingParameters parameters;
        parameters.SetLong("Weight.MissingWordFactor", c.value);
        CSearchSettings s;
        EXPECT_EQ(ReadSearchSettings(parameters, false, s, nullptr), 0);
        EXPECT_EQ(s.MissingWordFactor, c.factor);
    }
}

TEST(SearchSettings, InputModes) {
    struct Case {
        int32_t mode;
        bool singleField;
        bool mode3;
    } cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CLocatingParameters parameters;
        parameters.SetLong("AddressInputMode", c.mode);
        // Switched off explicitly, so that a true value below can only come from the input mode:
        // modes 2 and 3 force the preference on whatever the key says.
        parameters.SetBool("Town.PreferStreetOnCityStreetConflicts", false);
        CSearchSettings s;
        ReadSearchSettings(parameters, true, s, nullptr);
        EXPECT_EQ(s.SingleFieldInput, c.singleField);
        EXPECT_EQ(s.SingleFieldInputMode3, c.mode3);
        EXPECT_EQ(s.PreferStreetOnCityStreetConflicts, c.singleField);
    }
}

// A bare parameter set knows just the one key registered here. The reader reports the failure
// through its code, and the checked fields keep their constructed values rather than being zeroed.
TEST(SearchSettings, MissingKeysLeaveFieldsAndReportTheCode) {
    CParameterSet empty;
    empty.Register("Engine.MaxResults", ptLONG);
    empty.SetLong("Engine.MaxResults", 5);
    CSearchSettings s;
    EXPECT_EQ(ReadSearchSettings(empty, false, s, nullptr), locerr::InvalidParameter);
    EXPECT_EQ(s.MissingWordFactor, 255);
    EXPECT_EQ(s.PenaltyBinaryCitySearch, -1);
    EXPECT_EQ(s.CountryCodeType, 3);
}

TEST(ResultProcessingSettings, ReturnAllRulesOffsetAndCopies) {
    CLocatingParameters parameters;
    // More than 16 bits can hold: the offset is clamped to 65535, where a wrapped value would be
    // 4464.
    parameters.SetLong("HNr.Offset", 70000);
    parameters.SetString("Result.Language", "ENG");
    CSearchSettings search;
    // Both values differ from what construction gives, so finding them in the result settings
    // proves that they were copied from the search settings.
    search.MissingWordFactor = 17;
    search.SingleFieldInput = true;
    CResultList list;
    CResultProcessingSettings s;
    EXPECT_EQ(ReadResultProcessingSettings(parameters, false, search, s, &list), 0);
    EXPECT_EQ(s.HNrOffset, 65535);
    EXPECT_TRUE(s.ReturnAllPostcodes) << "penalty 0 is not -1";
    EXPECT_EQ(s.MissingWordFactor, 17);
    EXPECT_TRUE(s.SingleFieldInput);
    EXPECT_TRUE(s.InterpolateHNr);
    EXPECT_STREQ(s.ResultLanguage.CStr(), "ENG");

    // The penalty doubles as a switch: -1 turns the return of all postcodes off, and 0 or more
    // turns it on. The same settings object is read again each time, so every read must also be
    // able to clear a flag set before.
    parameters.SetLong("Penalty.GetAllPostcode", -1);
    parameters.SetLong("Penalty.GetAllCity2", 4);
    ReadResultProcessingSettings(parameters, false, search, s, nullptr);
    EXPECT_FALSE(s.ReturnAllPostcodes);
    EXPECT_TRUE(s.ReturnAllCity2);
    parameters.SetLong("Penalty.GetAllCity2", -7);
    ReadResultProcessingSettings(parameters, false, search, s, nullptr);
    EXPECT_FALSE(s.ReturnAllCity2) << "a negative penalty is -1 like every penalty";

    // The postcode penalty is still -1 here, so the true result comes from the town key alone.
    parameters.SetBool("Town.GetAllPostcode", true);
    ReadResultProcessingSettings(parameters, true, search, s, nullptr);
    EXPECT_TRUE(s.ReturnAllPostcodes) << "in towns the bool decides";
    EXPECT_FALSE(s.ReturnAllCity2);
}

// With filters 1 and 5 both set the penalty stays off for either argument. Clearing filter 5 lets
// it apply when the argument is true, and an asterisk mode of 3 makes it apply for false as well.
TEST(SearchSettings, AsteriskPenaltyApplies) {
    CSearchSettings s;
    s.ParetoFilter[1] = true;
    s.ParetoFilter[5] = true;
    EXPECT_FALSE(AsteriskPenaltyApplies(s, false));
    EXPECT_FALSE(AsteriskPenaltyApplies(s, true));
    s.ParetoFilter[5] = false;
    EXPECT_TRUE(AsteriskPenaltyApplies(s, true));
    EXPECT_FALSE(AsteriskPenaltyApplies(s, false));
    s.AsteriskMode = 3;
    EXPECT_TRUE(AsteriskPenaltyApplies(s, false));
}

} // namespace
