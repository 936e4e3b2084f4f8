/*
 * Turns comparer flags into result classes, one classifier per address field. Each Classify hands
 * texts to its comparer, adding the search score except for additional text, runs Compare and only
 * then reads the flags. An empty input or empty result field overrides whatever the flags say.
 * Store copies class and flags into the result in every case, so the flags of empty fields are
 * recorded too.
 */
#include "kernel/locating/search/FieldClassifiers.h"

#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/ResultAddress.h"

namespace {

constexpr int32_t kNoResult = 1;
constexpr int32_t kNoInput = 2;
constexpr int32_t kLow = 3;
constexpr int16_t kNoLanguage = 57;

// The class of the word fields (town, street) from the flags.
int32_t WordFieldClass(const FieldComparer::Flags& f) {
    // Equal words alone are not enough for 7: the input must also pass the character prefix test
    // f2.
    if (f[0] && f[2]) {
        return 7;
    }
    // A full word comparison copies f12 from f10, so class 6 needs each input word to begin a word
    // of the result.
    if ((f[8] || f[10] || f[4]) && f[12]) {
        return 6;
    }
    // From here only the score counts: 85 gives 5, 84 and 70 give 4, 69 gives 3.
    if (f[5]) {
        return 5;
    }
    return f[6] ? 4 : kLow;
}

// The array assignment copies the flags, so the result keeps them when the comparer clears its own
// for the next address.
void Store(int32_t cls, int32_t group, const FieldComparer::Flags& flags, int32_t& target,
           ResultAddress& result) {
    target = cls;
    result.Characteristics[static_cast<size_t>(group)] = flags;
}

} // namespace

int32_t PostcodeClassifier::Classify(const Utf8String& input, ResultAddress& result) {
    const StatisticsTimer timer(lcTimeClassificationPostcode);
    m_comparer.SetInputText(input);
    m_comparer.SetResultText(result.Names[niPostalCode], kNoLanguage);
    m_comparer.SetScore(result.PostcodeMatch.score);
    m_comparer.SetFallbackPostcode(result.FallbackPostcode);
    m_comparer.Compare();
    const auto& f = m_comparer.GetFlags();
    if (input.IsEmpty()) {
        m_nLast = kNoInput;
    } else if (result.Names[niPostalCode].IsEmpty()) {
        m_nLast = kNoResult;
    } else {
        // A postcode that is only a prefix (f2), or equal once blanks are dropped (f4), gets 6
        // whatever its score.
        m_nLast = f[0] ? 7 : (f[2] || f[4]) ? 6 : f[5] ? 5 : f[6] ? 4 : kLow;
    }
    Store(m_nLast, cgPostalCode, f, result.PostalCodeClassification, result);
    return 0;
}

int32_t TownClassifier::Classify(const Utf8String& input, ResultAddress& result) {
    const StatisticsTimer timer(lcTimeClassificationTown);
    m_comparer.SetInputText(input);
    m_comparer.SetResultText(result.MatchedNames[niCity], result.MatchedNameLanguages[0]);
    m_comparer.SetScore(result.TownMatch.score);
    // The second input stays from the last SetSecondInput call, so it has to be set anew for each
    // new query.
    m_comparer.SetSecondTexts(m_secondInput, result.MatchedNames[niCity2],
                              result.MatchedNameLanguages[1]);
    m_comparer.Compare();
    if (input.IsEmpty() && m_secondInput.IsEmpty()) {
        // The matched names are compared, but Names decides whether the result has a town. With
        // Names filled and both matched names empty, only f13 is set and the class is 3.
        m_nLast = kNoInput;
    } else if (result.Names[niCity].IsEmpty() && result.Names[niCity2].IsEmpty()) {
        m_nLast = kNoResult;
    } else {
        m_nLast = WordFieldClass(m_comparer.GetFlags());
    }
    Store(m_nLast, cgTown, m_comparer.GetFlags(), result.TownClassification, result);
    return 0;
}

int32_t StreetClassifier::Classify(const Utf8String& input, ResultAddress& result) {
    const StatisticsTimer timer(lcTimeClassificationStreet);
    m_comparer.SetInputText(input);
    m_comparer.SetResultText(result.MatchedNames[niStreet], result.MatchedNameLanguages[2]);
    m_comparer.SetScore(result.StreetMatch.score);
    m_comparer.Compare();
    if (input.IsEmpty()) {
        m_nLast = kNoInput;
    } else if (result.Names[niStreet].IsEmpty()) {
        m_nLast = kNoResult;
    } else {
        m_nLast = WordFieldClass(m_comparer.GetFlags());
    }
    Store(m_nLast, cgStreet, m_comparer.GetFlags(), result.StreetClassification, result);
    return 0;
}

int32_t HouseNumberClassifier::Classify(const Utf8String& input, ResultAddress& result) {
    const StatisticsTimer timer(lcTimeClassificationHNr);
    m_comparer.SetInputText(input);
    m_comparer.SetResultText(result.Names[niHouseNr], kNoLanguage);
    m_comparer.SetScore(result.HouseNrMatch.score);
    m_comparer.Compare();
    const auto& f = m_comparer.GetFlags();
    // The comparer trims its own copy, so the caller's text still has its blanks and is trimmed
    // again here.
    Utf8String trimmed = input;
    trimmed.Trim();
    if (trimmed.IsEmpty()) {
        m_nLast = kNoInput;
    } else if (result.Names[niHouseNr].IsEmpty()) {
        m_nLast = kNoResult;
    } else {
        // Input 7 against the result "5 - 9" lies inside the range, which sets f0 and gives 7.
        m_nLast = f[0] ? 7 : f[16] ? 6 : kLow;
    }
    Store(m_nLast, cgHouseNr, f, result.HouseNrClassification, result);
    return 0;
}

int32_t AdditionalTextClassifier::Classify(const Utf8String& input, ResultAddress& result) {
    const Utf8String& text = result.MatchedNames[niExtra];
    m_comparer.SetInputText(input);
    m_comparer.SetResultText(text, result.MatchedNameLanguages[3]);
    // No score is passed in because this comparer works out its own.
    m_comparer.Compare();
    const auto& f = m_comparer.GetFlags();
    if (input.IsEmpty()) {
        m_nLast = kNoInput;
    } else if (text.IsEmpty()) {
        m_nLast = kNoResult;
    } else {
        // f8 stands without f12 here, since this comparer skips the full word flags and leaves f12
        // false.
        m_nLast = (f[0] && f[2]) ? 7 : f[8] ? 6 : f[5] ? 5 : f[6] ? 4 : kLow;
    }
    Store(m_nLast, cgAdditionalText, f, result.AdditionalTextClassification, result);
    return 0;
}
