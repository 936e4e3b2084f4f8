/*
 * Copies search parameters by key into two plain records, one for the search and one for
 * processing its results. Both functions send their reads through a Reader, which passes the town
 * flag along and gathers the return codes, so a failed key does not stop the remaining reads.
 * Penalties, field weights and pareto switches are read in loops over key tables.
 * ReadSearchSettings has to run first, because ReadResultProcessingSettings takes three values
 * from its finished record. Some later steps depend on or replace earlier reads, so the order
 * inside the functions matters too.
 */
#include "kernel/locating/search/SearchSettings.h"

#include <algorithm>

#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ResultList.h"

namespace {

// Ties a parameter key to the member it fills. The pointer to member lets a single loop serve all
// entries of the table.
struct PenaltyKey {
    const char* key;
    int32_t CSearchSettings::*field;
};

// A penalty is read by the loop in ReadSearchSettings only if it has an entry here; otherwise its
// member keeps the initial -1 and counts as off. The order of the entries has no meaning, but each
// key must stand beside its own member: all members have the same type, so the compiler cannot
// notice a mix-up. Penalty.GetAllPostcode and Penalty.GetAllCity2 are read in
// ReadResultProcessingSettings instead, where they only decide two flags.
constexpr PenaltyKey kPenalties[] = {
    {"Penalty.BinaryCitySearch", &CSearchSettings::PenaltyBinaryCitySearch},
    {"Penalty.BinaryGlobalCity2Search", &CSearchSettings::PenaltyBinaryGlobalCity2Search},
    {"Penalty.BinaryGlobalPostcodeSearch", &CSearchSettings::PenaltyBinaryGlobalPostcodeSearch},
    {"Penalty.BinaryPostcodeSearch", &CSearchSettings::PenaltyBinaryPostcodeSearch},
    {"Penalty.BinaryCity2Search", &CSearchSettings::PenaltyBinaryCity2Search},
    {"Penalty.BinaryStreetSearch", &CSearchSettings::PenaltyBinaryStreetSearch},
    {"Penalty.HouseNumberSearch", &CSearchSettings::PenaltyHouseNumberSearch},
    {"Penalty.AddCityToResultList", &CSearchSettings::PenaltyAddCityToResultList},
    {"Penalty.AddCity2ToResultList", &CSearchSettings::PenaltyAddCity2ToResultList},
    {"Penalty.AddStreetToResultList", &CSearchSettings::PenaltyAddStreetToResultList},
    {"Penalty.AddPostcodeToResultList", &CSearchSettings::PenaltyAddPostcodeToResultList},
    {"Penalty.AddHouseNrToResultList", &CSearchSettings::PenaltyAddHouseNrToResultList},
    {"Penalty.FuzzyStreetSearch", &CSearchSettings::PenaltyFuzzyStreetSearch},
    {"Penalty.FuzzyCity2Search", &CSearchSettings::PenaltyFuzzyCity2Search},
    {"Penalty.FuzzyGlobalCity2Search", &CSearchSettings::PenaltyFuzzyGlobalCity2Search},
    {"Penalty.FuzzyCitySearch", &CSearchSettings::PenaltyFuzzyCitySearch},
    {"Penalty.FuzzyPostcodeSearch", &CSearchSettings::PenaltyFuzzyPostcodeSearch},
    {"Penalty.PhoneticCitySearch", &CSearchSettings::PenaltyPhoneticCitySearch},
    {"Penalty.PhoneticGlobalCity2Search", &CSearchSettings::PenaltyPhoneticGlobalCity2Search},
    {"Penalty.PhoneticCity2Search", &CSearchSettings::PenaltyPhoneticCity2Search},
    {"Penalty.PhoneticStreetSearch", &CSearchSettings::PenaltyPhoneticStreetSearch},
    {"Penalty.MaxDynamic", &CSearchSettings::PenaltyMaxDynamic},
    {"Penalty.SwapAndSplit.Split", &CSearchSettings::PenaltySwapAndSplitSplit},
    {"Penalty.SwapAndSplit.Swap", &CSearchSettings::PenaltySwapAndSplitSwap},
    {"Penalty.PostcodeCuttingBase", &CSearchSettings::PenaltyPostcodeCuttingBase},
    {"Penalty.PostcodeCuttingIncrement", &CSearchSettings::PenaltyPostcodeCuttingIncrement},
    {"Penalty.GlobalPostcodeCuttingIncrement",
     &CSearchSettings::PenaltyGlobalPostcodeCuttingIncrement},
    {"Penalty.GlobalPostcodeCuttingBase", &CSearchSettings::PenaltyGlobalPostcodeCuttingBase},
    {"Penalty.PostcodeAddMissing0Base", &CSearchSettings::PenaltyPostcodeAddMissing0Base},
    {"Penalty.PostcodeAddMissing0Increment", &CSearchSettings::PenaltyPostcodeAddMissing0Increment},
    {"Penalty.GlobalPostcodeAddMissing0Increment",
     &CSearchSettings::PenaltyGlobalPostcodeAddMissing0Increment},
    {"Penalty.GlobalPostcodeAddMissing0Base",
     &CSearchSettings::PenaltyGlobalPostcodeAddMissing0Base},
    {"Penalty.StateMismatch", &CSearchSettings::PenaltyStateMismatch},
    {"Penalty.BinaryIntersectionStreetSearch",
     &CSearchSettings::PenaltyBinaryIntersectionStreetSearch},
    {"Penalty.PhoneticIntersectionStreetSearch",
     &CSearchSettings::PenaltyPhoneticIntersectionStreetSearch},
    {"Penalty.FuzzyIntersectionStreetSearch",
     &CSearchSettings::PenaltyFuzzyIntersectionStreetSearch},
    {"Penalty.AddIntersectionToResultList", &CSearchSettings::PenaltyAddIntersectionToResultList},
    {"Penalty.StreetHNrCombination.SplitHNr",
     &CSearchSettings::PenaltyStreetHNrCombinationSplitHNr},
    {"Penalty.StreetHNrCombination.Street1AddOn",
     &CSearchSettings::PenaltyStreetHNrCombinationStreet1AddOn},
    {"Penalty.StreetHNrCombination.Street2AddOn",
     &CSearchSettings::PenaltyStreetHNrCombinationStreet2AddOn},
    {"Penalty.StreetHNrCombination.UseCompleteInput",
     &CSearchSettings::PenaltyStreetHNrCombinationUseCompleteInput},
    {"Penalty.SwapAndSplit.SingleAffix", &CSearchSettings::PenaltySwapAndSplitSingleAffix},
    {"Penalty.AsteriskResult", &CSearchSettings::PenaltyAsteriskResult},
    {"Penalty.TownAsteriskResult", &CSearchSettings::PenaltyTownAsteriskResult},
    {"Penalty.StreetAsteriskResult", &CSearchSettings::PenaltyStreetAsteriskResult},
    {"Penalty.HouseNumberRangeFirstNr", &CSearchSettings::PenaltyHouseNumberRangeFirstNr},
    {"Penalty.HouseNumberRangeSecondNr", &CSearchSettings::PenaltyHouseNumberRangeSecondNr},
    {"Penalty.BinarySearch", &CSearchSettings::PenaltyBinarySearch},
    {"Penalty.PhoneticSearch", &CSearchSettings::PenaltyPhoneticSearch},
    {"Penalty.FuzzySearch", &CSearchSettings::PenaltyFuzzySearch},
    {"Penalty.UnionSearch", &CSearchSettings::PenaltyUnionSearch},
    {"Penalty.PostcodeOnlySearch", &CSearchSettings::PenaltyPostcodeOnlySearch},
    {"Penalty.AddTownToResultList", &CSearchSettings::PenaltyAddTownToResultList},
    {"Penalty.StreetUnionSearch", &CSearchSettings::PenaltyStreetUnionSearch},
};

// The position of a key is the index into FieldWeights and FieldWeights2, so reordering the table
// would silently move weights to other fields.
constexpr const char* kWeightKeys[5] = {"FieldWeight.City", "FieldWeight.City2",
                                        "FieldWeight.Postcode", "FieldWeight.Street",
                                        "FieldWeight.HouseNr"};

// The position is the index into ParetoFilter. The street switch for general switch i stands at i
// + 4, which AsteriskPenaltyApplies relies on with 1 and 5, and the result processing settings
// take the first four entries only. New keys must not be inserted between these.
constexpr const char* kParetoKeys[8] = {
    "ParetoFilter.TreatAdditionalWordsAsExact",
    "ParetoFilter.TreatAsteriskAsAdditonalWord",
    "ParetoFilter.TreatAsteriskWithAdditionalWordsAsAsterisk",
    "ParetoFilter.TreatNoMatchAsAsteriskWithAdditionalWords",
    "ParetoFilter.TreatStreetAdditionalWordsAsExact",
    "ParetoFilter.TreatStreetAsteriskAsAdditonalWord",
    "ParetoFilter.TreatStreetAsteriskWithAdditionalWordsAsAsterisk",
    "ParetoFilter.TreatStreetNoMatchAsAsteriskWithAdditionalWords",
};

// The reads of one reader, with the town flag, OR-ing their codes.
class Reader {
public:
    Reader(const CParameterSet& parameters, bool town) : m_parameters(parameters), m_town(town) {}

    void Bool(const char* key, bool& field) {
        m_result |= m_parameters.GetBool(key, m_town, field);
    }
    void Long(const char* key, int32_t& field) {
        m_result |= m_parameters.GetLong(key, m_town, field);
    }
    void String(const char* key, Utf8String& field) {
        m_result |= m_parameters.GetString(key, m_town, field);
    }
    // Below 0 is stored as -1: the step is off.
    void Penalty(const char* key, int32_t& field) {
        // Reads into a local first, so the field changes only after a successful read. A value of
        // -7 is stored as -1, while 0 stays 0 and leaves the step switched on.
        int32_t value = 0;
        const int32_t code = m_parameters.GetLong(key, m_town, value);
        m_result |= code;
        if (code == locerr::NoError) {
            field = value < 0 ? -1 : value;
        }
    }
    // The value, or the default when the key cannot be read.
    int32_t LongOr(const char* key, int32_t fallback) {
        // The fallback replaces only the value, not the code: a key that cannot be read still
        // makes Result() nonzero, even though the caller goes on with a usable number. BoolOr
        // works the same way.
        int32_t value = fallback;
        m_result |= m_parameters.GetLong(key, m_town, value);
        return value;
    }
    bool BoolOr(const char* key, bool fallback) {
        bool value = fallback;
        m_result |= m_parameters.GetBool(key, m_town, value);
        return value;
    }
    int32_t Result() const noexcept { return m_result; }

private:
    // Held by reference, so the parameter set must outlive the reader. Both functions below use a
    // reader only as a local.
    const CParameterSet& m_parameters;
    bool m_town;
    // Codes are OR-ed bit by bit, so after several different failures the value need not be any
    // one of them: -4021 and -4020 together give -4017. Only the test against NoError is reliable.
    int32_t m_result = locerr::NoError;
};

// The largest values that the uint8_t MissingWordFactor and the uint16_t HNrOffset can hold; both
// must change together with the types of those members.
constexpr int32_t kMissingWordFactorMax = 255;
constexpr int32_t kHNrOffsetMax = 65535;

} // namespace

// Index 5 is the street form of switch 1. With AsteriskMode 0, switch 1 on and switch 5 off, the
// penalty applies to streets but not otherwise. With any other mode the switches do not matter.
bool AsteriskPenaltyApplies(const CSearchSettings& settings, bool street) noexcept {
    return settings.AsteriskMode != 0 || !settings.ParetoFilter[street ? 5 : 1];
}

int32_t ReadSearchSettings(const CParameterSet& parameters, bool town, CSearchSettings& s,
                           CResultList* list) {
    // The record is not reset first. Plain reads that fail keep what was there, so a record used
    // for an earlier search can carry old values over; a fresh one keeps its initial values.
    Reader read(parameters, town);
    read.Bool("Engine.AddressSearch.Enable", s.AddressSearchEnable);
    read.Bool("Engine.CombinedTransportSearch.Enable", s.CombinedTransportSearchEnable);
    for (const PenaltyKey& penalty : kPenalties) {
        read.Penalty(penalty.key, s.*penalty.field);
    }
    read.Bool("Street.ReturnAllHNr", s.ReturnAllHNr);

    // The bits below are only ever set, so the mask has to be cleared or a reused record would
    // keep methods that are now off. Binary and fuzzy together give 5. A switch that cannot be
    // read counts as off.
    s.SearchMethods = 0;
    if (read.BoolOr("Search.Binary", false)) {
        s.SearchMethods |= 1;
    }
    if (read.BoolOr("Search.Fuzzy", false)) {
        s.SearchMethods |= 4;
        // Read only while fuzzy search is on; otherwise EnableNewFuzzy keeps its previous value
        // and means nothing without bit 2.
        read.Bool("Search.EnableNewFuzzy", s.EnableNewFuzzy);
    }
    if (read.BoolOr("Search.Phonetic", false)) {
        s.SearchMethods |= 2;
    }
    for (int i = 0; i < 5; ++i) {
        read.Long(kWeightKeys[i], s.FieldWeights[i]);
    }
    for (int i = 0; i < 5; ++i) {
        read.Long(kWeightKeys[i], s.FieldWeights2[i]);
    }
    read.Long("Score.MinFieldScore", s.MinFieldScore);
    read.Long("Score.MinPostcodeScore", s.MinPostcodeScore);
    read.Long("Weight.MinSubwordWeight", s.MinSubwordWeight);
    // The fallback lies above the range on purpose of the clamp below: a key that cannot be read
    // ends up as 255, not as the previous value of the field. A value of 300 also becomes 255, and
    // 40 stays 40.
    const int32_t factor = read.LongOr("Weight.MissingWordFactor", INT32_MAX);
    // Kept in a byte: clamped to 0 ... 255, so that a negative value cannot wrap into a large
    // factor (-1 would otherwise read as 255).
    s.MissingWordFactor = static_cast<uint8_t>(std::clamp(factor, 0, kMissingWordFactorMax));
    read.Long("SwapAndSplitMode", s.SwapAndSplitMode);
    read.Long("Engine.StreetSearchTimeout", s.StreetSearchTimeout);
    read.Bool("MultiwordIndex.Enable", s.MultiwordIndexEnable);
    read.Long("Weight.Threshold", s.WeightThreshold);
    read.Long("Engine.CitySearchTimeout", s.CitySearchTimeout);
    read.Bool("Engine.StopOnResultListOverflow", s.StopOnResultListOverflow);
    read.Long("Engine.MaxResults", s.MaxResults);
    // The list gets whatever the field holds now, which after a failed read is the earlier or
    // initial maximum.
    if (list != nullptr) {
        list->SetMaxResults(s.MaxResults);
    }
    read.Bool("Region.CheckState", s.RegionCheckState);
    read.Bool("Intersections.Enable", s.IntersectionsEnable);
    read.Long("AsteriskMode", s.AsteriskMode);
    for (int i = 0; i < 8; ++i) {
        read.Bool(kParetoKeys[i], s.ParetoFilter[i]);
    }
    read.Long("Country.CodeType", s.CountryCodeType);
    read.Long("Region.CodeType", s.RegionCodeType);
    read.Long("Postcode.Missing0Malus", s.PostcodeMissing0Malus);
    read.Long("Postcode.SpaceMalus", s.PostcodeSpaceMalus);
    read.Long("Postcode.NumericalMalus", s.PostcodeNumericalMalus);
    read.Long("Postcode.LengthDifferenceMalus", s.PostcodeLengthDifferenceMalus);
    read.Long("Postcode.RepPostcodeMalus", s.PostcodeRepPostcodeMalus);
    read.Bool("CheckArtificialTownCharacterization", s.CheckArtificialTownCharacterization);

    // The fallback -1 matches neither mode, so an unreadable key counts as input in separate
    // fields, just like modes 0 and 1. Mode 2 sets only the first flag, mode 3 sets both.
    const int32_t inputMode = read.LongOr("AddressInputMode", -1);
    s.SingleFieldInput = inputMode == 2 || inputMode == 3;
    s.SingleFieldInputMode3 = inputMode == 3;
    read.Bool("ExtensiveSearch", s.ExtensiveSearch);
    // With one-line input the preference is forced on and its key is not even read, so the
    // parameter has an effect in the other modes only. The input mode must therefore be known
    // before this point.
    if (s.SingleFieldInput) {
        s.PreferStreetOnCityStreetConflicts = true;
    } else {
        read.Bool("PreferStreetOnCityStreetConflicts", s.PreferStreetOnCityStreetConflicts);
    }
    // Has to come after the penalty loop, which would otherwise overwrite the 0. Preferring the
    // postcode thus switches the postcode-only search on at no penalty, even if
    // Penalty.PostcodeOnlySearch was negative.
    if (read.BoolOr("Postcode.Prefer", false)) {
        s.PenaltyPostcodeOnlySearch = 0;
    }
    s.TownMode = town;
    return read.Result();
}

int32_t ReadResultProcessingSettings(const CParameterSet& parameters, bool town,
                                     const CSearchSettings& search, CResultProcessingSettings& s,
                                     CResultList* list) {
    Reader read(parameters, town);
    read.Long("AsteriskMode", s.AsteriskMode);
    // This record has room for the four general switches only; the street switches stay in the
    // search settings.
    for (int i = 0; i < 4; ++i) {
        read.Bool(kParetoKeys[i], s.ParetoFilter[i]);
    }
    // The same two flags come from different keys: plain switches for town databases, penalties
    // otherwise. In the penalty case 0 already means on, -5 means off, and an unreadable key turns
    // the flag off, whereas a failed switch read leaves the flag as it was.
    if (town) {
        read.Bool("GetAllPostcode", s.ReturnAllPostcodes);
        read.Bool("GetAllCity2", s.ReturnAllCity2);
    } else {
        // Penalties: any negative value is the disabled step, as -1.
        s.ReturnAllPostcodes = read.LongOr("Penalty.GetAllPostcode", -1) >= 0;
        s.ReturnAllCity2 = read.LongOr("Penalty.GetAllCity2", -1) >= 0;
    }
    // The cap stops large values from wrapping in 16 bits: 70000 becomes 65535 instead of 4464.
    // The fallback -1 also converts to 65535, so an unreadable key yields the largest offset.
    const int32_t offset = read.LongOr("HNr.Offset", -1);
    s.HNrOffset = static_cast<uint16_t>(std::min(offset, kHNrOffsetMax));
    read.Bool("City.OmitCity2", s.OmitCity2);
    read.Bool("HNr.FilterDuplicates", s.FilterDuplicateHNr);
    read.Bool("Street.ReturnAllHNr", s.ReturnAllHNr);
    read.Bool("City.ReturnAllCity2", s.ReturnAllCity2Names);
    read.String("Result.Language", s.ResultLanguage);
    // As with the maximum number of results, the list receives the current field, even if the read
    // above failed.
    if (list != nullptr) {
        list->SetResultLanguage(s.ResultLanguage);
    }
    read.Long("Score.MinFieldScore", s.MinFieldScore);
    // These three are copied, not read again, so that both stages work with the same values.
    // Reading the keys here would miss the clamp of the factor and the preference that one-line
    // input forces on.
    s.MissingWordFactor = search.MissingWordFactor;
    s.SingleFieldInput = search.SingleFieldInput;
    s.PreferStreetOnCityStreetConflicts = search.PreferStreetOnCityStreetConflicts;
    read.Bool("HNr.Interpolate", s.InterpolateHNr);
    read.Long("Score.MaxDeltaToBest", s.MaxDeltaToBest);
    read.Bool("PreferFirstWordMatches", s.PreferFirstWordMatches);
    read.Bool("Postcode.Exact", s.PostcodeExact);
    return read.Result();
}
