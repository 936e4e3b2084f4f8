#pragma once
// The settings of one search, copied from the search parameter set before the search so that
// the tasks read numbers and flags instead of looking keys up (CSearchSettings), and the
// smaller record the result list processor reads after the task loop
// (CResultProcessingSettings), with the two readers that fill them.
//
// Readers pass the town flag ("Town.Active" set and every open database a town database) to
// the town-aware getters. A penalty below 0 is stored as -1, which switches its step off. A
// failed read leaves its field as it was; the reader returns the bitwise OR of the codes of
// all reads (0 when every key was read). Only the allocator throws. "Weight.MissingWordFactor"
// is clamped to 0 ... 255 where a plain byte store would wrap a negative value into a large one.
// Threads: one thread at a time.

#include <cstdint>

#include "common/text/Utf8String.h"

class CParameterSet;
class CResultList;

struct CSearchSettings {
    bool AddressSearchEnable = true;
    bool CombinedTransportSearchEnable = false;
    int32_t PenaltyBinaryCitySearch = -1;
    int32_t PenaltyBinaryGlobalCity2Search = -1;
    int32_t PenaltyBinaryGlobalPostcodeSearch = -1;
    int32_t PenaltyBinaryPostcodeSearch = -1;
    int32_t PenaltyBinaryCity2Search = -1;
    int32_t PenaltyBinaryStreetSearch = -1;
    int32_t PenaltyHouseNumberSearch = -1;
    int32_t PenaltyAddCityToResultList = -1;
    int32_t PenaltyAddCity2ToResultList = -1;
    int32_t PenaltyAddStreetToResultList = -1;
    int32_t PenaltyAddPostcodeToResultList = -1;
    int32_t PenaltyAddHouseNrToResultList = -1;
    int32_t PenaltyFuzzyStreetSearch = -1;
    int32_t PenaltyFuzzyCity2Search = -1;
    int32_t PenaltyFuzzyGlobalCity2Search = -1;
    int32_t PenaltyFuzzyCitySearch = -1;
    int32_t PenaltyFuzzyPostcodeSearch = -1;
    int32_t PenaltyPhoneticCitySearch = -1;
    int32_t PenaltyPhoneticGlobalCity2Search = -1;
    int32_t PenaltyPhoneticCity2Search = -1;
    int32_t PenaltyPhoneticStreetSearch = -1;
    int32_t PenaltyMaxDynamic = -1;
    int32_t PenaltySwapAndSplitSplit = -1;
    int32_t PenaltySwapAndSplitSwap = -1;
    int32_t PenaltyPostcodeCuttingBase = -1;
    int32_t PenaltyPostcodeCuttingIncrement = -1;
    int32_t PenaltyGlobalPostcodeCuttingIncrement = -1;
    int32_t PenaltyGlobalPostcodeCuttingBase = -1;
    int32_t PenaltyPostcodeAddMissing0Base = -1;
    int32_t PenaltyPostcodeAddMissing0Increment = -1;
    int32_t PenaltyGlobalPostcodeAddMissing0Increment = -1;
    int32_t PenaltyGlobalPostcodeAddMissing0Base = -1;
    int32_t PenaltyStateMismatch = -1;
    int32_t PenaltyBinaryIntersectionStreetSearch = -1;
    int32_t PenaltyPhoneticIntersectionStreetSearch = -1;
    int32_t PenaltyFuzzyIntersectionStreetSearch = -1;
    int32_t PenaltyAddIntersectionToResultList = -1;
    int32_t PenaltyStreetHNrCombinationSplitHNr = -1;
    int32_t PenaltyStreetHNrCombinationStreet1AddOn = -1;
    int32_t PenaltyStreetHNrCombinationStreet2AddOn = -1;
    int32_t PenaltyStreetHNrCombinationUseCompleteInput = -1;
    int32_t PenaltySwapAndSplitSingleAffix = -1;
    int32_t PenaltyAsteriskResult = -1;
    int32_t PenaltyTownAsteriskResult = -1;
    int32_t PenaltyStreetAsteriskResult = -1;
    int32_t PenaltyHouseNumberRangeFirstNr = -1;
    int32_t PenaltyHouseNumberRangeSecondNr = -1;
    int32_t PenaltyBinarySearch = -1;
    int32_t PenaltyPhoneticSearch = -1;
    int32_t PenaltyFuzzySearch = -1;
    int32_t PenaltyUnionSearch = -1;
    int32_t PenaltyPostcodeOnlySearch = -1;
    int32_t PenaltyAddTownToResultList = -1;
    int32_t PenaltyStreetUnionSearch = -1;
    bool ReturnAllHNr = false;
    int16_t ResultLanguage = 48; // written per database when the search starts
    // Search methods: bit 0 binary, bit 1 phonetic, bit 2 fuzzy.
    uint8_t SearchMethods = 0;
    bool EnableNewFuzzy = false;
    // Field weights: city, City2, postcode, street, house number; the two groups are read
    // from the same keys.
    int32_t FieldWeights[5] = {};
    int32_t FieldWeights2[5] = {};
    int32_t MinFieldScore = 0;
    int32_t MinPostcodeScore = 0;
    int32_t MinSubwordWeight = 0;
    uint8_t MissingWordFactor = 0; // the key clamped to 0 ... 255 (a negative value is 0)
    int32_t SwapAndSplitMode = 0;
    int32_t StreetSearchTimeout = 0; // milliseconds, -1 none
    bool MultiwordIndexEnable = false;
    int32_t WeightThreshold = 0;
    int32_t CitySearchTimeout = 0; // milliseconds, -1 none
    bool StopOnResultListOverflow = false;
    int32_t MaxResults = 0;
    bool RegionCheckState = false;
    bool IntersectionsEnable = false;
    bool StreetHoldsIntersection = false; // written by the street and house-number step
    int32_t AsteriskMode = 0;
    // The eight pareto filter switches, in key order of the table: additional words as
    // exact, asterisk as additional word, asterisk with additional words as asterisk, no
    // match as asterisk with additional words; then the same four for streets.
    bool ParetoFilter[8] = {};
    int32_t CountryCodeType = 3;
    int32_t RegionCodeType = 3;
    int32_t PostcodeMissing0Malus = 0;
    int32_t PostcodeSpaceMalus = 0;
    int32_t PostcodeNumericalMalus = 0;
    int32_t PostcodeLengthDifferenceMalus = 0;
    int32_t PostcodeRepPostcodeMalus = 0;
    bool CheckArtificialTownCharacterization = false;
    bool SingleFieldInput = false;      // "AddressInputMode" 2 or 3
    bool SingleFieldInputMode3 = false; // "AddressInputMode" 3
    bool TownMode = false;
    bool ExtensiveSearch = false;
    bool PreferStreetOnCityStreetConflicts = false;
};

// Whether the asterisk penalty applies: "AsteriskMode" is not 0, or the pareto switch
// "asterisk as additional word" (of streets when street is set) is off.
bool AsteriskPenaltyApplies(const CSearchSettings& settings, bool street) noexcept;

struct CResultProcessingSettings {
    int32_t AsteriskMode = 0;
    uint16_t HNrOffset = 0; // at most 65535
    bool OmitCity2 = false;
    bool FilterDuplicateHNr = false;
    bool ReturnAllHNr = false;
    bool ParetoFilter[4] = {};        // the four general pareto switches, in key order
    bool ReturnAllCity2Names = false; // "City.ReturnAllCity2"
    bool ReturnAllPostcodes = false;
    bool ReturnAllCity2 = false;
    Utf8String ResultLanguage;
    int32_t MinFieldScore = 0;
    uint8_t MissingWordFactor = 0;
    bool SingleFieldInput = false;
    bool PreferStreetOnCityStreetConflicts = false;
    bool InterpolateHNr = false;
    int32_t MaxDeltaToBest = 0;
    bool PreferFirstWordMatches = false;
    bool PostcodeExact = false;
};

// Fills the search settings from the parameters; the maximum number of results also goes to
// the list when one is given. Returns the OR of the codes of all reads.
int32_t ReadSearchSettings(const CParameterSet& parameters, bool town, CSearchSettings& settings,
                           CResultList* list);

// Fills the result processing settings; the missing-word factor, the single-field flag and
// the prefer-street option come from the search settings, the result language also goes to
// the list when one is given. Returns the OR of the codes of all reads.
int32_t ReadResultProcessingSettings(const CParameterSet& parameters, bool town,
                                     const CSearchSettings& search,
                                     CResultProcessingSettings& settings, CResultList* list);
