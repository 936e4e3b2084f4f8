/*
 * Computes the similarity flags by normalising the same two texts again and again under different
 * step masks. A Compare first settles the empty cases, then fills f0 and f1 through the virtual
 * IsEqual and IsWeak and the rest through the shared flag methods. Every Prepare overwrites the
 * normalised texts and word lists, so a flag has to be taken right after the Prepare it belongs
 * to. Texts and score must be set beforehand, except that the additional text comparer computes
 * its score itself.
 */
#include "kernel/locating/search/FieldComparers.h"

#include <string>

#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/WordMatcher.h"

namespace {

constexpr int16_t kNoLanguage = 57;
constexpr int16_t kDefaultLanguage = 48;
constexpr int32_t kWeakScore = 70;
constexpr int32_t kGoodScore = 84;

// Removes the plain blank only; tabs and other white space stay.
Utf8String WithoutBlanks(const Utf8String& text) {
    return text.ReplaceAll(Utf8String(" "), Utf8String());
}

bool IsNumber(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

int64_t NumberOf(const std::string& word) {
    // 18 digits always fit into 64 bits, while 19 may not and would make stoll throw, so longer
    // words become the largest value. Callers check IsNumber first, because stoll also throws on a
    // word without digits.
    return word.size() > 18 ? INT64_MAX : std::stoll(word);
}

} // namespace

void FieldComparer::SetResultText(const Utf8String& text, int16_t language) {
    m_result = text;
    m_nLanguage = language == kNoLanguage ? kDefaultLanguage : language;
}

int32_t FieldComparer::Preprocess(const Utf8String& text, uint32_t steps, Utf8String& out,
                                  WordList& words) {
    // Taken as a copy because out is both the source of this pass and its target.
    const Utf8String source = out.IsEmpty() ? text : out;
    if ((steps & ppsSEPARATORS) != 0) {
        steps |= ppsTRIM;
    }
    if (m_pPreprocessor != nullptr) {
        m_pPreprocessor->PreprocessText(source, steps, static_cast<uint16_t>(m_nLanguage),
                                        m_nFieldKind, out, words);
    } else {
        out = source;
        // Words an earlier pass produced are kept. Without a preprocessor no other step changes
        // the text.
        if ((steps & ppsSPLITWORDS) != 0 && words.IsEmpty()) {
            words.Split(out);
        }
    }
    if ((steps & ppsAFFIXES) != 0) {
        words.RemoveAffixes();
        // The text is rebuilt so that it agrees with the words left after the affixes are gone.
        out = words.Join();
    }
    return 0;
}

int32_t FieldComparer::Prepare(uint32_t steps) {
    // Emptied first, because Preprocess continues from a non-empty out and would otherwise
    // normalise the previous pass's text instead of the new one.
    m_normInput = Utf8String();
    m_normResult = Utf8String();
    m_inputWords = WordList();
    m_resultWords = WordList();
    Preprocess(m_input, steps, m_normInput, m_inputWords);
    Preprocess(m_result, steps, m_normResult, m_resultWords);
    // Text and words are brought into line. When the steps produced no words, the normalised text
    // stays as it is.
    if (!m_inputWords.IsEmpty()) {
        m_normInput = m_inputWords.Join();
    }
    if (!m_resultWords.IsEmpty()) {
        m_normResult = m_resultWords.Join();
    }
    return 0;
}

void FieldComparer::SetEmptyInputFlags(bool resultEmpty) {
    m_flags.fill(false);
    // These flags claim likeness, so an empty input earns them only against an empty result.
    for (const int i : {0, 3, 4, 5, 10, 11, 13, 14, 16}) {
        m_flags[i] = resultEmpty;
    }
    // An empty input is a prefix of anything, so these hold whatever the result is. f1, f6 and f15
    // stay false: an empty input is never weak.
    for (const int i : {2, 7, 8, 9, 12}) {
        m_flags[i] = true;
    }
}

void FieldComparer::SetEmptyResultFlags() {
    m_flags.fill(false);
    // f13 asks whether the result's words are covered by the input, which holds trivially when
    // there are none.
    m_flags[13] = true;
}

void FieldComparer::SetCommonFlags() {
    Prepare(ppsLOWERCASE | ppsSEPARATORS | ppsSPECIALCHARS);
    m_flags[2] = IsCharPrefix(m_normInput, m_normResult);
    m_flags[3] = m_normInput.Length() == m_normResult.Length();
    Prepare(ppsSEPARATORS);
    const Utf8String input = m_input;
    const Utf8String result = m_result;
    // IsEqual reads m_input and m_result and runs its own Prepare, so the blank-free texts stand
    // in for them during the call and the real ones are put back after it. This lets "Neu stadt"
    // and "Neustadt" set f4 although their words differ.
    m_input = WithoutBlanks(m_normInput);
    m_result = WithoutBlanks(m_normResult);
    m_flags[4] = IsEqual();
    m_input = input;
    m_result = result;
    m_flags[5] = m_nScore > kGoodScore;
    // For the scored fields f5 means 85 and more, f6 means 70 to 84, and below 70 neither is set.
    m_flags[6] = !m_flags[5] && !IsWeak();
}

void FieldComparer::SetWordFlags(bool full) {
    // Each mask is a normalisation of its own, starting from the raw texts again; f7 and f9 share
    // this one.
    Prepare(135);
    m_flags[7] = IsCharPrefix(m_normInput, m_normResult);
    m_flags[9] = AllWordsArePrefixes(m_inputWords, m_resultWords);
    Prepare(71);
    m_flags[8] = AllWordsArePrefixes(m_inputWords, m_resultWords);
    // f10 to f13 keep the false they got when the flags were cleared.
    if (!full) {
        return;
    }
    Prepare(15);
    m_flags[10] = AllWordsArePrefixes(m_inputWords, m_resultWords);
    m_flags[12] = m_flags[10];
    // The opposite direction to f10: f13 without f10 means the input has words the result does not
    // cover.
    m_flags[13] = AllWordsArePrefixes(m_resultWords, m_inputWords);
    Prepare(23);
    m_flags[11] = AllWordsArePrefixes(m_inputWords, m_resultWords);
}

bool ScoredFieldComparer::IsWeak() {
    return m_nScore < kWeakScore && !m_input.IsEmpty();
}

// PostcodeComparer ---------------------------------------------------------------------------

int32_t PostcodeComparer::Prepare(uint32_t steps) {
    // As Prepare is virtual, the shared flag methods also work on blank-free postcodes. The word
    // lists are left as the base method made them.
    FieldComparer::Prepare(steps);
    m_normInput = WithoutBlanks(m_normInput);
    m_normResult = WithoutBlanks(m_normResult);
    return 0;
}

bool PostcodeComparer::IsEqual() {
    Prepare(3);
    return m_normInput == m_normResult;
}

int32_t PostcodeComparer::Compare() {
    m_flags.fill(false);
    if (m_input.IsEmpty()) {
        SetEmptyInputFlags(m_result.IsEmpty());
        return 0;
    }
    if (m_result.IsEmpty()) {
        SetEmptyResultFlags();
        return 0;
    }
    m_flags[1] = IsWeak();
    m_flags[0] = IsEqual();
    SetCommonFlags();
    // SetCommonFlags leaves the texts of its own last pass behind, so the input is normalised
    // afresh before the walk.
    Prepare(3);
    // "*" on either side stands for any character.
    Utf8String input = m_normInput;
    Utf8String fallback = m_fallback;
    // Only the shorter length is compared, so an empty fallback agrees with every input. Input
    // 12345 agrees with the fallback 12**5, but not with 12**6.
    const int32_t n = std::min(input.Length(), fallback.Length());
    bool agrees = true;
    for (int32_t i = 0; i < n && agrees; ++i) {
        const uint32_t a = input.CharAt(i);
        const uint32_t b = fallback.CharAt(i);
        agrees = a == b || a == '*' || b == '*';
    }
    m_flags[14] = agrees;
    return 0;
}

// WordFieldComparer, StreetComparer, AdditionalTextComparer ---------------------------------

bool WordFieldComparer::IsEqual() {
    Prepare(15);
    // One direction would not do: "Neu" begins "Neustadt", but not the other way round.
    return AllWordsArePrefixes(m_inputWords, m_resultWords) &&
           AllWordsArePrefixes(m_resultWords, m_inputWords);
}

int32_t StreetComparer::Compare() {
    m_flags.fill(false);
    if (m_input.IsEmpty()) {
        SetEmptyInputFlags(m_result.IsEmpty());
        return 0;
    }
    if (m_result.IsEmpty()) {
        SetEmptyResultFlags();
        return 0;
    }
    m_flags[1] = IsWeak();
    m_flags[0] = IsEqual();
    SetCommonFlags();
    SetWordFlags(true);
    return 0;
}

int32_t AdditionalTextComparer::Compare() {
    // The score is worked out before anything else because f1, f5 and f6 grade it. It replaces any
    // value given through SetScore.
    Prepare(71);
    CombinedWordMatcher matcher;
    matcher.SetOrderWeight(0);
    matcher.SetRetryWithoutCommonAffixes(false);
    matcher.SetUnmatchedWeightPercent(m_nMissingWordFactor);
    WordCompareResult result;
    matcher.CompareMultiWord(m_inputWords, m_resultWords, true, m_nMinScore, &result, true);
    m_nScore = result.score;
    m_flags.fill(false);
    if (m_input.IsEmpty()) {
        SetEmptyInputFlags(m_result.IsEmpty());
        return 0;
    }
    if (m_result.IsEmpty()) {
        SetEmptyResultFlags();
        return 0;
    }
    m_flags[1] = IsWeak();
    m_flags[0] = IsEqual();
    SetCommonFlags();
    SetWordFlags(false);
    return 0;
}

// TownComparer -------------------------------------------------------------------------------

void TownComparer::SetSecondTexts(const Utf8String& input, const Utf8String& result,
                                  int16_t /*language*/) {
    m_secondInput = input;
    m_secondResult = result;
}

bool TownComparer::TownWordsNotCovered() {
    // Four passes that build on each other: lower case, special characters, word processing,
    // abbreviations.
    Utf8String texts[4];
    WordList words[4];
    const Utf8String* sources[4] = {&m_input, &m_result, &m_secondInput, &m_secondResult};
    for (const uint32_t steps : {ppsLOWERCASE, ppsSPECIALCHARS, ppsSEPARATORS, ppsABBREVIATIONS}) {
        for (int i = 0; i < 4; ++i) {
            Preprocess(*sources[i], steps, texts[i], words[i]);
            // The next pass continues from this text, so it has to reflect the words as they now
            // are.
            if (!words[i].IsEmpty()) {
                texts[i] = words[i].Join();
            }
        }
    }
    // Town is held against town and town part against town part. A word found only in the other
    // field does not count as covered, unlike in the combined comparison.
    return !(AllWordsArePrefixes(words[0], words[1]) && AllWordsArePrefixes(words[2], words[3]));
}

int32_t TownComparer::Compare() {
    // The town and town-part texts combined; the town texts alone stay for the f15 passes.
    const Utf8String townInput = m_input;
    const Utf8String townResult = m_result;
    Utf8String combinedInput = m_input + Utf8String(" ") + m_secondInput;
    combinedInput.Trim();
    Utf8String combinedResult = m_result + Utf8String(" ") + m_secondResult;
    combinedResult.Trim();
    m_flags.fill(false);
    if (combinedInput.IsEmpty() && m_secondInput.IsEmpty()) {
        SetEmptyInputFlags(townResult.IsEmpty() && m_secondResult.IsEmpty());
        return 0;
    }
    if (townResult.IsEmpty() && m_secondResult.IsEmpty()) {
        SetEmptyResultFlags();
        return 0;
    }
    // The combined input is left out because it follows from the two input texts. The score
    // belongs in the key since f1, f5 and f6 depend on it. Entries stay until ClearCache.
    const CacheKey key{
        combinedResult, static_cast<uint16_t>(m_nLanguage),
        townInput,      m_secondInput,
        townResult,     m_secondResult,
        m_nScore,       m_pPreprocessor != nullptr ? m_pPreprocessor->GetDictionaryDb() : nullptr};
    const auto cached = m_cache.find(key);
    if (cached != m_cache.end()) {
        GetLocatingStatistics().CountTownClassificationHit();
        m_flags = cached->second;
        return 0;
    }
    GetLocatingStatistics().CountTownClassificationMiss();
    // Has to run while m_input and m_result still hold the town texts alone; the flags below are
    // taken from the combined ones.
    m_flags[15] = TownWordsNotCovered();
    m_input = combinedInput;
    m_result = combinedResult;
    m_flags[1] = IsWeak();
    m_flags[0] = IsEqual();
    SetCommonFlags();
    SetWordFlags(true);
    // Without this a second Compare on the same texts would append the town part once more.
    m_input = townInput;
    m_result = townResult;
    m_cache[key] = m_flags;
    return 0;
}

// HouseNumberComparer ------------------------------------------------------------------------

bool HouseNumberComparer::IsEqual() {
    // Trims the members themselves, so the suffix test that follows in IsWeak and Compare sees
    // trimmed texts too.
    m_result.Trim();
    m_input.Trim();
    return m_input == m_result || RangeMatch(true);
}

bool HouseNumberComparer::MatchesWithoutSuffix() {
    return CPreprocessor::CutHouseNumberSuffix(m_input) == m_result || RangeMatch(false);
}

bool HouseNumberComparer::IsWeak() {
    // No score is involved: in Compare, where the input is not empty, f1 is set exactly when f0
    // and f16 are both false.
    return !IsEqual() && !MatchesWithoutSuffix() && !m_input.IsEmpty();
}

int32_t HouseNumberComparer::Compare() {
    m_flags.fill(false);
    m_input.Trim();
    if (m_input.IsEmpty()) {
        SetEmptyInputFlags(m_result.IsEmpty());
        return 0;
    }
    m_flags[1] = IsWeak();
    m_flags[0] = IsEqual();
    m_flags[16] = MatchesWithoutSuffix();
    return 0;
}

bool HouseNumberComparer::RangeMatch(bool every) {
    WordList range;
    range.Split(m_result);
    int64_t low = 0;
    int64_t high = 0;
    // A single number is a range of itself. A proper range needs number, hyphen and number as
    // three separate words; any other result text has no range and can match only as text.
    if (range.Count() == 1 && IsNumber(range[0].text.CStr())) {
        low = high = NumberOf(range[0].text.CStr());
    } else if (range.Count() == 3 && IsNumber(range[0].text.CStr()) &&
               range[1].text == Utf8String("-") && IsNumber(range[2].text.CStr())) {
        low = NumberOf(range[0].text.CStr());
        high = NumberOf(range[2].text.CStr());
    } else {
        return false;
    }
    Utf8String text = m_input;
    if (m_pPreprocessor != nullptr) {
        m_pPreprocessor->ProcessWords(text);
    }
    WordList words;
    words.Split(text);
    // The suffix is cut word by word, as the input may list several numbers.
    if (!every) {
        WordList stripped;
        for (int32_t i = 0; i < words.Count(); ++i) {
            stripped.SplitIfNotEmpty(CPreprocessor::CutHouseNumberSuffix(words[i].text),
                                     words[i].fields);
        }
        words = stripped;
    }
    bool any = false;
    // An input without words must not count as having every word inside.
    bool all = !words.IsEmpty();
    for (int32_t i = 0; i < words.Count(); ++i) {
        const std::string word = words[i].text.CStr();
        // Both ends belong to the range. Input words 7 and 12 against "5 - 9" fail when every word
        // must fit and pass when one is enough.
        const bool inside = IsNumber(word) && NumberOf(word) >= low && NumberOf(word) <= high;
        any = any || inside;
        all = all && inside;
    }
    return every ? all : any;
}
