/*
 * Compares each result with the input's postcode, town, town part and street, and marks for
 * removal those that miss a field another result matched. Collect records the outcome per entry in
 * AsteriskFlags and for the whole list in the seen flags and the union mask; Judge reads both.
 * Every Collect must therefore come before the first Judge, and Reset before a new list. Relax
 * only changes the mode that later Collect calls use, so entries must be collected again for it to
 * act.
 */
#include "kernel/locating/search/AsteriskFilter.h"

#include "common/log/LogClient.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/search/ResultComparisons.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

constexpr int32_t kNoSwapAndSplit = 128;
constexpr int32_t kFoundPhonetic = 2;

// Whether text holds at least the characters of prefix and begins with them.
bool BeginsWith(Utf8String text, Utf8String prefix) {
    if (text.Length() < prefix.Length()) {
        return false;
    }
    for (int32_t i = 0; i < prefix.Length(); ++i) {
        if (text.CharAt(i) != prefix.CharAt(i)) {
            return false;
        }
    }
    return true;
}

} // namespace

int32_t AsteriskFilter::Reset() {
    m_bPostcodeSeen = m_bCitySeen = m_bCity2Seen = m_bStreetSeen = false;
    m_nUnion = 0;
    m_bDominant = false;
    // Relaxation is cleared too, so Relax has to follow Reset.
    m_bRelaxed = false;
    return 0;
}

int32_t AsteriskFilter::Mode() const {
    const int32_t mode = m_settings != nullptr ? m_settings->AsteriskMode : 0;
    return m_bRelaxed && mode != 0 && mode != 1 ? 1 : mode;
}

bool AsteriskFilter::Relax() {
    m_bRelaxed = true;
    return true;
}

void AsteriskFilter::Merge(bool postcode, bool city, bool city2, bool street) {
    // An entry without a match would have mask 0, equal to the still empty union, and would set
    // the dominant flag with nothing matched.
    if (!postcode && !city && !city2 && !street) {
        return;
    }
    const auto mask = static_cast<uint8_t>((postcode ? 1 : 0) | (city ? 2 : 0) | (city2 ? 4 : 0) |
                                           (street ? 8 : 0));
    // The flag holds when some merged mask equals the union. Masks 3, 8, 11 in turn: 3 sets union
    // and flag; 8 widens the union to 11 and clears the flag, since 8 does not cover 11; 11 sets
    // it again. A smaller mask inside the union changes nothing.
    if (mask == m_nUnion) {
        m_bDominant = true;
    } else if ((m_nUnion | mask) != m_nUnion) {
        m_bDominant = (m_nUnion | mask) == mask;
        m_nUnion = static_cast<uint8_t>(m_nUnion | mask);
    }
}

int32_t AsteriskFilter::Collect(ResultAddress& entry) {
    const int32_t mode = Mode();
    if (mode == 0 || m_input == nullptr) {
        return 0;
    }
    const StatisticsTimer timer(lcTimeAsteriskFiltering);
    SearchInput& input = *m_input;
    CAddressStringField* city = &input.City;
    CAddressStringField* city2 = &input.City2;
    // An entry that points to a town variant is compared with that variant's texts; a position
    // outside the list falls back to the input's own fields.
    if (entry.SwapAndSplitMode != kNoSwapAndSplit && entry.InputVariantPosition >= 0 &&
        static_cast<size_t>(entry.InputVariantPosition) < input.TownVariants.size()) {
        TownInputVariant& variant = *input.TownVariants[entry.InputVariantPosition];
        city = &variant.Town;
        city2 = &variant.TownPart;
    }
    if (!input.Postcode.IsEmpty() && mode != 3) {
        Utf8String typed;
        input.Postcode.GetUnprocessedText(typed);
        // A typed "761" accepts the postcode "76131"; a typed "76135" does not.
        entry.AsteriskFlags[0] = BeginsWith(entry.Names[niPostalCode], typed) ? 1 : 0;
        m_bPostcodeSeen = m_bPostcodeSeen || entry.AsteriskFlags[0] != 0;
    }
    // A mode other than 0 implies that m_settings is set, so it needs no null check here.
    const int32_t minimum = m_settings->MinFieldScore;
    CPreprocessor* preprocessor = input.Preprocessor;
    bool cityExact = false;
    bool city2Exact = false;
    bool streetExact = false;
    const auto judgeTown = [&](CAddressStringField& field, bool second, uint8_t& flag, bool& seen) {
        bool same = false;
        bool all = false;
        const WordCompareResult result =
            second ? CompareCity2WithField(preprocessor, entry, field, same, all, minimum)
                   : CompareCityWithField(preprocessor, entry, field, same, all, minimum);
        // The flag depends on the mode, but seen and the returned value follow exactness alone. In
        // mode 3 an exact town with same false raises seen and keeps flag 0, so Judge can remove
        // that very entry.
        flag = result.exact && (mode == 1 || (mode == 3 && same)) ? 1 : 0;
        seen = seen || result.exact;
        return result.exact;
    };
    if (!city->IsEmpty()) {
        cityExact = judgeTown(*city, false, entry.AsteriskFlags[1], m_bCitySeen);
    }
    if (!city2->IsEmpty()) {
        city2Exact = judgeTown(*city2, true, entry.AsteriskFlags[2], m_bCity2Seen);
    }
    CAddressStringField* street = &input.Street;
    const int32_t combination = entry.StreetHNrCombinationMode;
    if (combination != 0 && combination != 1) {
        // Bit 8 is dropped before the lookup unless nothing else is set: 10 looks up 2, but 8
        // looks up 8. Without a matching variant the street is not judged.
        const int32_t cleared = combination & ~8;
        StreetInputField* variant = input.StreetFields.Find(cleared != 0 ? cleared : combination);
        street = variant != nullptr ? &variant->Street : nullptr;
    }
    if (street != nullptr && !street->IsEmpty()) {
        const bool phonetic = entry.FoundByStreet == kFoundPhonetic;
        const int16_t language = entry.MatchedNameLanguages[2];
        CAddressStringField request = MakeRequest(preprocessor, entry.MatchedNames[niStreet],
                                                  language, phonetic ? 255 : 127, aftSTREET);
        const WordCompareResult result =
            CompareFieldWithRequest(preprocessor, *street, request, phonetic ? 7 : 6, true, 0);
        streetExact = result.exact;
        const auto key = static_cast<uint16_t>(language);
        // Both counts use the same language and phonetic setting, or they could not be compared.
        // In mode 3 a name of three words fails against an input of two even if the compare was
        // exact.
        const bool sameCount =
            street->GetWordCount(key, phonetic) == request.GetWordCount(key, phonetic);
        entry.AsteriskFlags[3] = streetExact && (mode == 1 || (mode == 3 && sameCount)) ? 1 : 0;
        m_bStreetSeen = m_bStreetSeen || streetExact;
    }
    if ((entry.SwapAndSplitMode & 1) != 0) {
        // Only the bits for the union mask change places; AsteriskFlags and the seen flags stay
        // with the input field they were judged for.
        std::swap(cityExact, city2Exact);
    }
    Merge(entry.AsteriskFlags[0] != 0, cityExact, city2Exact, streetExact);
    return 0;
}

int32_t AsteriskFilter::Judge(ResultAddress& entry) {
    if (m_settings == nullptr || m_settings->AsteriskMode == 0 || !m_bDominant) {
        return 0;
    }
    const auto& flags = entry.AsteriskFlags;
    // A field that no entry matched demands nothing, so a wrong postcode in the input does not
    // empty the list.
    if ((m_bPostcodeSeen && flags[0] == 0) || (m_bCitySeen && flags[1] == 0) ||
        (m_bCity2Seen && flags[2] == 0) || (m_bStreetSeen && flags[3] == 0)) {
        LogText("ZudoradaZev", loglevel::Detail, "Entry is marked for removal.");
        return kRemove;
    }
    const StatisticsTimer timer(lcTimeAsteriskFiltering);
    return 0;
}
