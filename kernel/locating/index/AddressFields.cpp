/*
 * Holds the parts of an address being searched for (names, postcode, region, house number) and
 * rates them against candidates from the map data. The name, postcode and region fields keep the
 * text as given beside a processed copy, which Preprocess changes in place and Compare reads, so
 * the input has to be set, then preprocessed, then compared. CompareWithSource lets a record fill
 * a temporary field through Accept and passes that to the field's own Compare. Name fields also
 * cache one word list per language, made from the split words when a candidate of that language
 * first needs it. Results come back twice: as a return code whose meaning depends on the field,
 * and as a FieldMatch with a score.
 */
#include "kernel/locating/index/AddressFields.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "common/log/LogClient.h"
#include "kernel/locating/index/LocatingError.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
// Passed as a language, this value stands for the field's own one: FindLanguageEntry and
// GetLanguageEntryText replace it by m_nLanguage. GetOrCreateLanguageEntry does not translate it
// and needs the real language.
constexpr uint16_t kOwnLanguage = 48;
// GetWordCount reports lists of this length or more as -1, so 127 is the largest count it returns.
constexpr int32_t kMaxEntryWords = 128;
constexpr int32_t kMaxMethod = 7;
// What Compare runs on a word list it has just made for a candidate's language; ppsPHONEMES joins
// them for the phonetic methods.
constexpr uint32_t kEntrySteps = ppsSPECIALCHARS | ppsABBREVIATIONS | ppsAFFIXES;
// What a record's text gets before it is compared. Lower case, separators and trimming are not
// among the steps, so the words are split from the text as the record holds it.
constexpr uint32_t kSourceSteps = ppsSPLITWORDS | ppsWHOLEWORDAFFIXES;
constexpr uint32_t kPostcodeSteps = ppsLOWERCASE | ppsSEPARATORS | ppsTRIM;
// Tells that a field has no word list for the language. GetProcessedText passes it on although it
// still fills its output.
constexpr int32_t kLanguageMissing = -4800;
constexpr int32_t kNotImplemented = -4110;
constexpr int32_t kWrongHouseNumberField = -42;
// Scores run up to 100. The same number serves as the malus that wipes out a rating: 100 - 100
// leaves 0.
constexpr int32_t kFullScore = 100;
constexpr int32_t kFoundDirect = 1;
constexpr int32_t kFoundPhonetic = 2;

FieldMatch ToFieldMatch(const WordCompareResult& result) {
    FieldMatch match;
    // The clamp keeps a large value from wrapping in the byte: 300 becomes 255, not 44.
    match.Matched = static_cast<uint8_t>(std::clamp(result.match, 0, 255));
    match.Score = result.score;
    match.InputIsPrefix = result.inputIsPrefix ? 1 : 0;
    match.Exact = result.exact ? 1 : 0;
    match.CandidateIsPrefix = result.entryIsPrefix ? 1 : 0;
    match.FoundBy = result.method;
    return match;
}

// The types whose fields are CAddressStringField objects. CAddressStringField::Compare casts on
// the strength of this test, so a type may be added here only if its class derives from that one.
bool IsStringType(int32_t type) {
    return type == aftSTRING || type == aftTOWN || type == aftCITY2 || type == aftCITY ||
           type == aftSTREET;
}

// Character index of the first character not in the set: the length when every character is
// in it, -1 for an empty text.
int32_t FirstNotOf(const Utf8String& text, const char* set) {
    // With the set "0", "01067" gives 1, "1067" gives 0 and "000" gives 3. The -1 for an empty
    // text also enters the leading zero difference in CompareFuzzy.
    if (text.IsEmpty()) {
        return -1;
    }
    int32_t position = 0;
    text.FindNotOneOf(Utf8String(set), 0, position);
    return position;
}

Utf8String WithoutBlanks(const Utf8String& text) {
    return text.ReplaceAll(" ", "");
}

// Decimal when the integer's text is the text itself.
// The leading decimal number of a text after blanks and a sign, as C's atoi reads it; 0 when
// there is none. Saturates instead of overflowing.
int32_t LeadingNumber(const Utf8String& text) {
    const char* p = text.CStr();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    // The cap after each digit keeps the next multiplication far from the 64 bit limit, however
    // long the text is. It lies one above INT32_MAX so that INT32_MIN can still be reached with a
    // minus sign: "-99999999999" ends as -2147483648, "99999999999" as 2147483647, and "12a" as
    // 12.
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t{INT32_MAX} + 1);
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Accepts a text only if the number written out again gives the same characters: "12" passes,
// "012" and "12a" do not. The value is written in either case, so it counts only after a true
// result.
bool ReadNumber(const Utf8String& text, int32_t& value) {
    value = text.ToInt(0);
    return Utf8String(value) == text;
}

} // namespace

// Decides which of the two sets of word lists a name comparison reads: 3, 4 and 6 take the
// phonetic ones, the other methods the standard ones.
bool IsPhoneticComparison(int32_t method) noexcept {
    return method == 3 || method == 4 || method == 6;
}

// CAddressField -------------------------------------------------------------------------------

int32_t CAddressField::CompareWithSource(CPreprocessor*, PrimData&, int32_t, int32_t, int32_t,
                                         FieldMatch*) {
    // The base field has nothing to compare: it returns 0 and leaves the match untouched.
    return 0;
}

int32_t CAddressField::Compare(CPreprocessor*, const CAddressField&, int32_t, int32_t, int32_t,
                               FieldMatch*) {
    return 0;
}

void CAddressField::Dump(const char* prefix, int32_t indent) const {
    // The width of the empty string in "%*s" produces the indentation.
    LogFormat(kChannel, loglevel::Detail, "%*s%seaftType:%d", indent, "", prefix, m_eaftType);
}

void CAddressField::Dump(int32_t indent) const {
    LogFormat(kChannel, loglevel::Detail, "%*seaftType:%d", indent, "", m_eaftType);
}

void CAddressField::ApplyMinimumScore(FieldMatch& match) const {
    // Only the score is cut, the other members of the match stay. With a minimum of 60, a score of
    // 59 becomes 0 and 60 is kept.
    if (match.Score < m_nMinimumScore) {
        match.Score = 0;
    }
}

// CAddressStringField -------------------------------------------------------------------------

void CAddressStringField::Init(WordMatcher* multiWordScorer, FuzzyMatcher* fuzzyMatcher,
                               int32_t minimumScore, int32_t missingWordFactor) {
    Configure(minimumScore);
    // Both scorers are used by later Compare calls and must live as long as those. Either may be
    // null; the methods that need the missing one then log an error and return -1.
    m_pMultiWordScorer = multiWordScorer;
    m_pFuzzyMatcher = fuzzyMatcher;
    m_nMissingWordFactor = missingWordFactor;
    // Only the low byte reaches the scorers, so 256 would arrive as 0 while m_nMissingWordFactor
    // keeps the full number. The weight is set in the scorer itself: fields that share a scorer
    // also share the weight set last.
    const auto option = static_cast<uint8_t>(missingWordFactor & 0xFF);
    if (multiWordScorer != nullptr) {
        multiWordScorer->SetUnmatchedWeightPercent(option);
    }
    if (fuzzyMatcher != nullptr) {
        fuzzyMatcher->SetUnmatchedWeightPercent(option);
    }
}

void CAddressStringField::Set(const Utf8String& text, const Utf8String& phoneticText,
                              uint16_t language) {
    // Clearing first drops the word lists of the previous text. The new words do not exist until
    // Preprocess runs with ppsSPLITWORDS.
    Clear();
    m_unprocessedText = text;
    m_processedText = text;
    m_phoneticText = phoneticText;
    m_nLanguage = language;
}

int32_t CAddressStringField::GetWordCount(uint16_t language, bool phonetic) const {
    const WordList* entry = FindLanguageEntry(phonetic, language);
    // -1 stands both for a missing list and for one that is too long; a list without words gives
    // 0.
    if (entry == nullptr || entry->Count() >= kMaxEntryWords) {
        return -1;
    }
    return entry->Count();
}

const WordList* CAddressStringField::FindLanguageEntry(bool phonetic, uint16_t language) const {
    // The lookup does not create a list; null means that none has been made for the language so
    // far. The pointer leads into the field's own map and ends with Clear.
    const uint16_t key = language == kOwnLanguage ? m_nLanguage : language;
    const LanguageEntries& entries = phonetic ? m_phoneticEntries : m_standardEntries;
    const auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

WordList& CAddressStringField::GetOrCreateLanguageEntry(uint16_t language, bool phonetic,
                                                        bool& created) {
    LanguageEntries& entries = phonetic ? m_phoneticEntries : m_standardEntries;
    // A new list starts as a copy of the split words as they are now, so splitting has to come
    // before the first request for a language. An existing list is returned with the processing it
    // already had, and created tells the caller whether the steps are still to be run.
    const auto [it, inserted] =
        entries.try_emplace(language, phonetic ? m_phoneticWords : m_standardWords);
    created = inserted;
    return it->second;
}

int32_t CAddressStringField::GetLanguageEntryText(PhoneticPrimData& record, bool phonetic,
                                                  uint16_t language) const {
    // The language is written even when no list is found. On success only one of the two names is
    // filled, the one that phonetic selects.
    record.Language = static_cast<int16_t>(language == kOwnLanguage ? m_nLanguage : language);
    const WordList* entry = FindLanguageEntry(phonetic, language);
    if (entry == nullptr) {
        return kLanguageMissing;
    }
    (phonetic ? record.PhonName : record.Name) = entry->Join();
    return 0;
}

bool CAddressStringField::CanContinue(const PreprocessingState& requested) const {
    // Tells whether the requested state can be reached by running just the remaining steps on the
    // present text. If not, the text has to be set anew, because a step cannot be undone.
    const uint32_t done = m_state.steps;
    const uint32_t asked = requested.steps;
    // Language steps have shaped the words by the rules of one language, so they cannot serve
    // another one, even when the steps are the same.
    if ((done & kLanguageSteps) != 0 && m_state.language != requested.language) {
        return false;
    }
    if (done == asked || done == 0) {
        return true;
    }
    // A step that was done but is not wanted has already changed the text.
    if ((done & ~asked) != 0) {
        return false;
    }
    // The order in which the steps build on each other. Special characters and splitting count as
    // one stage, reduced to the part that is asked for; if neither is asked for, the entry is 0
    // and is skipped.
    const uint32_t order[] = {ppsLOWERCASE,
                              ppsSEPARATORS,
                              ppsTRIM,
                              asked & (ppsSPECIALCHARS | ppsSPLITWORDS),
                              ppsABBREVIATIONS,
                              ppsAFFIXES,
                              ppsWHOLEWORDAFFIXES,
                              ppsPHONEMES};
    // The steps done must be an unbroken beginning of those asked for. With lower case, separators
    // and trim requested, having only lower case done is fine; having only trim done fails, since
    // lower case would then run after it.
    bool gap = false;
    for (const uint32_t step : order) {
        if (step == 0 || (asked & step) == 0) {
            continue;
        }
        const bool has = (done & step) == step;
        if (!has) {
            gap = true;
        } else if (gap) {
            return false;
        }
    }
    return true;
}

int32_t CAddressStringField::Preprocess(CPreprocessor* preprocessor, uint32_t steps) {
    if (preprocessor == nullptr) {
        LogFormat(kChannel, loglevel::Error, "Error: Preprocessor not initialized");
        return locerr::NotInitialized;
    }
    // The order of the blocks is fixed, whatever the order of the caller's flags. The codes are
    // combined with OR and a failing step does not stop the later ones.
    int32_t result = 0;
    if ((steps & ppsLOWERCASE) != 0) {
        result |= preprocessor->ToLower(m_processedText);
        result |= preprocessor->ToLower(m_phoneticText);
    }
    if ((steps & ppsSEPARATORS) != 0) {
        result |= preprocessor->ProcessWords(m_processedText);
        result |= preprocessor->ProcessWords(m_phoneticText);
    }
    if ((steps & ppsTRIM) != 0) {
        m_processedText.Trim();
        m_phoneticText.Trim();
    }
    // The words are taken from the texts as the steps above left them, so lower case and
    // separators must come first to show up in the words.
    if ((steps & ppsSPLITWORDS) != 0) {
        m_standardWords.Split(m_processedText);
        m_phoneticWords.Split(m_phoneticText);
    }
    if ((steps & kLanguageSteps) != 0) {
        bool created = false;
        WordList& entry =
            GetOrCreateLanguageEntry(m_nLanguage, (steps & ppsPHONEMES) != 0, created);
        result |= preprocessor->ProcessWordList(steps, m_nLanguage, m_eaftType, entry);
    }
    // The steps add up over several calls; CanContinue judges by this sum and by the language used
    // last.
    m_state.steps |= steps;
    m_state.language = m_nLanguage;
    return result;
}

int32_t CAddressStringField::GetProcessedText(Utf8String& out, bool phonetic, uint16_t language) {
    PhoneticPrimData record;
    const int32_t result = GetLanguageEntryText(record, phonetic, language);
    if (result == 0) {
        out = phonetic ? record.PhonName : record.Name;
    } else {
        // The output is filled even without a list for the language, with the text that the word
        // splitting starts from. The result code tells the two cases apart.
        out = phonetic ? m_phoneticText : m_processedText;
    }
    return result;
}

void CAddressStringField::Clear() {
    m_processedText.Clear();
    m_phoneticText.Clear();
    m_unprocessedText.Clear();
    m_standardWords.Clear();
    m_phoneticWords.Clear();
    // The lists per language are processed copies of the words and must go with them, or Compare
    // would go on using the old text.
    m_standardEntries.clear();
    m_phoneticEntries.clear();
}

void CAddressStringField::SetFromPhoneticRecord(const PhoneticPrimData& record) {
    Clear();
    m_unprocessedText = record.Name;
    m_processedText = record.Name;
    // The record's language becomes the key under which the other side looks up or creates its
    // word list in Compare.
    m_nLanguage = static_cast<uint16_t>(record.Language);
    m_phoneticText = record.PhonName;
}

void CAddressStringField::SetFromStreetRecord(const StreetPrimData& record) {
    SetFromPhoneticRecord(record);
}
void CAddressStringField::SetFromTownRecord(const TownPrimData& record) {
    // Only the names and the language are taken here; CTownField adds the postcode of the record.
    SetFromPhoneticRecord(record);
}
void CAddressStringField::SetFromCity2Record(const City2PrimData& record) {
    SetFromPhoneticRecord(record);
}
void CAddressStringField::SetFromCityRecord(const CityPrimData& record) {
    SetFromPhoneticRecord(record);
}

int32_t CAddressStringField::CompareWithSource(CPreprocessor* preprocessor, PrimData& source,
                                               int32_t method, int32_t prefixMode,
                                               int32_t multiWordParameter, FieldMatch* result) {
    CAddressStringField candidate;
    // The candidate takes over this field's type, so that it passes the type check in Compare and
    // its words are processed as the same kind of name.
    candidate.m_eaftType = m_eaftType;
    source.Accept(candidate);
    // No phonemes are requested, so the candidate gets no phonetic list and the phonetic methods
    // compare with the phonetic words the record itself supplies.
    candidate.Preprocess(preprocessor, kSourceSteps);
    return Compare(preprocessor, candidate, method, -1, prefixMode, multiWordParameter, result);
}

int32_t CAddressStringField::Compare(CPreprocessor* preprocessor, const CAddressField& other,
                                     int32_t method, int32_t prefixMode, int32_t multiWordParameter,
                                     FieldMatch* result) {
    // -1 means that no single word was chosen. Only methods 2 and 4 read the index; a caller who
    // wants a certain word uses the overload that takes it.
    return Compare(preprocessor, other, method, -1, prefixMode, multiWordParameter, result);
}

int32_t CAddressStringField::Compare(CPreprocessor* preprocessor, const CAddressField& other,
                                     int32_t method, int32_t wordIndex, int32_t prefixMode,
                                     int32_t multiWordParameter, FieldMatch* result) {
    if (!IsStringType(other.FieldType())) {
        LogFormat(kChannel, loglevel::Error,
                  "Error: Wrong parameter passed to CAddressStringField::Compare");
        return kWrongFieldResult;
    }
    // The cast is valid only after the type check above.
    const auto& theirs = static_cast<const CAddressStringField&>(other);
    const bool phonetic = IsPhoneticComparison(method);
    bool created = false;
    // This field's words are needed under the rules of the candidate's language, not its own. The
    // list is made once per language and reused for later candidates, which is why comparing
    // changes this field and why the steps run only when it was created.
    WordList& mine = GetOrCreateLanguageEntry(theirs.m_nLanguage, phonetic, created);
    if (created) {
        if (preprocessor != nullptr) {
            preprocessor->ProcessWordList(kEntrySteps | (phonetic ? ppsPHONEMES : 0U),
                                          theirs.m_nLanguage, m_eaftType, mine);
        }
    }
    // The other field's entry for its own language; where it has none yet, its plain words,
    // which a new entry would copy unprocessed.
    const WordList* theirEntry = theirs.FindLanguageEntry(phonetic, theirs.m_nLanguage);
    if (theirEntry == nullptr) {
        theirEntry = phonetic ? &theirs.m_phoneticWords : &theirs.m_standardWords;
    }
    // A caller may pass no result. The local match then takes its place, so the code below need
    // not test for null.
    FieldMatch local;
    FieldMatch& match = result != nullptr ? *result : local;
    int32_t value = -1;
    if (method < 0 || method > kMaxMethod) {
        LogFormat(kChannel, loglevel::Warning, "ComparisonMethod %d is not supported", method);
    } else {
        value = CompareEntries(mine, *theirEntry, method, wordIndex, prefixMode, multiWordParameter,
                               match);
    }
    // The minimum affects the score alone, not the returned value. It is also applied when the
    // method was refused, and then works on whatever score the caller's match held before.
    ApplyMinimumScore(match);
    return value;
}

int32_t CAddressStringField::CompareEntries(const WordList& mine, const WordList& theirs,
                                            int32_t method, int32_t wordIndex, int32_t prefixMode,
                                            int32_t multiWordParameter, FieldMatch& match) const {
    WordCompareResult compared;
    int32_t value = 0;
    switch (method) {
    case 0:
    case 1:
    case 3:
        // These methods compare the joined words as one text. Method 3 differs in the lists that
        // Compare picked and in being marked as a phonetic find.
        value = CompareWords(mine.Join(), theirs.Join(), prefixMode != 0, &compared);
        if (method == 3) {
            compared.method = kFoundPhonetic;
        }
        break;
    case 2:
    case 4:
        // Compares with one word, chosen by the index; 4 is the phonetic counterpart of 2, again
        // only through the lists it is given.
        value = CompareSingleWord(mine, theirs, static_cast<uint32_t>(wordIndex), prefixMode != 0,
                                  &compared);
        if (value == 42) {
            return value; // an index outside the list leaves the result as it was
        }
        break;
    default: {
        // Compare lets through nothing above 7, so this branch gets 5, which uses the fuzzy
        // matcher, and 6 and 7, which share the multi word scorer. A missing scorer returns before
        // the match is written.
        WordMatcher* scorer =
            method == 5 ? static_cast<WordMatcher*>(m_pFuzzyMatcher) : m_pMultiWordScorer;
        if (scorer == nullptr) {
            LogFormat(kChannel, loglevel::Error, "Error: No scorer for ComparisonMethod %d",
                      method);
            return -1;
        }
        value = scorer->CompareMultiWord(mine, theirs, prefixMode != 0, multiWordParameter,
                                         &compared, true);
        break;
    }
    }
    match = ToFieldMatch(compared);
    return value;
}

void CAddressStringField::Dump(const char* prefix, int32_t indent) const {
    LogFormat(kChannel, loglevel::Detail,
              "%*s%sUnprocessedField:%s, ProcessedField:%s, eaftType:%d, Language:%d", indent, "",
              prefix, m_unprocessedText.CStr(), m_processedText.CStr(), m_eaftType, m_nLanguage);
    m_standardWords.Dump("Standard:", indent + 6);
    LogFormat(kChannel, loglevel::Detail, "%*s---------Standard multiword field map", indent + 3,
              "");
    for (const auto& [language, words] : m_standardEntries) {
        LogFormat(kChannel, loglevel::Detail, "%*sLanguage:%d", indent + 6, "", language);
        words.Dump(indent + 6);
    }
    m_phoneticWords.Dump("Phoneme: ", indent + 6);
    LogFormat(kChannel, loglevel::Detail, "%*s---------Phonetic multiword field map", indent + 3,
              "");
    for (const auto& [language, words] : m_phoneticEntries) {
        LogFormat(kChannel, loglevel::Detail, "%*sLanguage:%d", indent + 6, "", language);
        words.Dump(indent + 6);
    }
}

// CPostcodeField ------------------------------------------------------------------------------

int32_t CPostcodeField::CompareWithSource(CPreprocessor* preprocessor, PrimData& source,
                                          int32_t method, int32_t prefixMode,
                                          int32_t multiWordParameter, FieldMatch* result) {
    // The record's postcode is compared as stored, without preprocessing. Scorer, maluses and
    // minimum score come from this field; the candidate supplies only its texts.
    CPostcodeField candidate;
    source.Accept(candidate);
    return Compare(preprocessor, candidate, method, prefixMode, multiWordParameter, result);
}

int32_t CPostcodeField::Compare(CPreprocessor*, const CAddressField& other, int32_t method,
                                int32_t prefixMode, int32_t multiWordParameter,
                                FieldMatch* result) {
    if (other.FieldType() != aftPOSTCODE) {
        LogFormat(kChannel, loglevel::Error,
                  "Error: Wrong parameter passed to CPostcodeField::Compare");
        return kWrongFieldResult;
    }
    const auto& candidate = static_cast<const CPostcodeField&>(other);
    int32_t value = -1;
    // 0 and 1 are a plain text comparison and return its value, while 5 returns the code of the
    // representative postcode (see CompareFuzzy). The other methods only log and return -1.
    if (method == 0 || method == 1) {
        WordCompareResult compared;
        value =
            CompareWords(m_processedText, candidate.m_processedText, prefixMode != 0, &compared);
        if (result != nullptr) {
            *result = ToFieldMatch(compared);
        }
    } else if (method >= 2 && method <= 4) {
        LogFormat(kChannel, loglevel::Warning,
                  "ComparisonMethod %d is not supported for postal codes", method);
    } else if (method == 5) {
        value = CompareFuzzy(candidate, prefixMode, multiWordParameter, result);
    } else {
        LogFormat(kChannel, loglevel::Warning, "ComparisonMethod %d is not supported", method);
    }
    if (result != nullptr) {
        ApplyMinimumScore(*result);
    }
    return value;
}

int32_t CPostcodeField::CompareFuzzy(const CPostcodeField& other, int32_t prefixMode,
                                     int32_t multiWordParameter, FieldMatch* result) {
    // Works on copies, since both texts are cut below and m_processedText is needed unchanged for
    // the next candidate. Four ratings are made: the texts as they are, the texts without leading
    // zeros and blanks, the representative postcode, and the closeness as numbers. The best one
    // becomes the score.
    Utf8String s = m_processedText;
    Utf8String t = other.m_processedText;
    const Utf8String& rep = other.m_repPostcode;
    const bool prefix = prefixMode != 0;

    // Wildcard cut.
    int32_t w = -1;
    bool wildcard = false;
    if (!t.IsEmpty()) {
        int32_t star = -1;
        if (t.Find("*", false, 0, star)) {
            w = star;
            t = t.Left(w);
            wildcard = true;
        } else {
            w = t.Length();
        }
    }

    // First score.
    WordCompareResult first;
    if (m_pScorer != nullptr) {
        m_pScorer->Compare(s, t, prefix, multiWordParameter, &first, false);
    }
    // The flags of the match come from this first comparison and stay; only the score is replaced
    // at the end.
    if (result != nullptr) {
        *result = ToFieldMatch(first);
    }

    // Representative postcode.
    int32_t code = -1;
    int32_t patternMalus = kFullScore;
    // A candidate that starts with a star is let in even without a representative postcode.
    // CountPatternMatches then returns 0 for the empty pattern, so a lone "*" accepts every input
    // with the full score.
    if (!rep.IsEmpty() || w == 0) {
        code = CountPatternMatches(s, rep, false);
        // No match costs the full 100, an exact one nothing, and one through wildcards a flat
        // malus however many there are: "10115" against "101**" has code 2 and rates 100 -
        // repPostcode.
        patternMalus = code < 0 ? kFullScore : (code == 0 ? 0 : m_maluses.repPostcode);
    }

    // Leading zeros.
    const int32_t zs = FirstNotOf(s, "0");
    const int32_t zt = FirstNotOf(t, "0");
    // Zeros are cut only if something else remains, so "000" stays as it is.
    if (zs > 0 && zs < s.Length()) {
        s = s.Mid(zs, -1);
    }
    if (zt > 0 && zt < t.Length()) {
        t = t.Mid(zt, -1);
    }
    // Each zero that one side has more costs one malus. "01067" against "1067" differs by one;
    // with missing0 = 5 both then read 1067 and the number rating below gives 100 - 0 - 5 = 95.
    const int32_t zeroMalus = std::abs(zs - zt) * m_maluses.missing0;

    // Blanks are left out without a malus of their own.
    s = WithoutBlanks(s);
    t = WithoutBlanks(t);

    // Second score over the common length.
    const int32_t ls = s.Length();
    const int32_t lt = t.Length();
    // Only the common beginning is scored; the surplus is paid for by the length malus. "1011"
    // against "10115" compares four characters and costs one lengthDifference. After a wildcard
    // the surplus is what the star stands for and costs nothing.
    const int32_t n = std::min(ls, lt);
    WordCompareResult second;
    if (m_pScorer != nullptr) {
        m_pScorer->Reset();
        m_pScorer->Compare(s.Left(n), t.Left(n), prefix, multiWordParameter, &second, false);
    }
    const int32_t lengthMalus = wildcard ? 0 : std::abs(ls - lt) * m_maluses.lengthDifference;
    // May become negative; the 0 in the final maximum catches that.
    const int32_t secondScore = second.score - (lengthMalus + zeroMalus);

    // Near numbers.
    int32_t numericMalus = kFullScore;
    Utf8String sCopy = s;
    Utf8String tCopy = t;
    // Closeness as numbers counts only for equal length and the same first character. A text that
    // is not a plain number leaves the malus at 100, which removes this rating.
    if (ls == lt && ls > 0 && sCopy.CharAt(0) == tCopy.CharAt(0)) {
        int32_t a = 0;
        int32_t b = 0;
        if (ReadNumber(s, a) && ReadNumber(t, b)) {
            // Signed numbers are compared by their size: with the signs the ratio passes 1 and
            // the malus turns into a bonus above a full score.
            const int64_t larger = std::max(std::abs(int64_t{a}), std::abs(int64_t{b}));
            const int64_t smaller = std::min(std::abs(int64_t{a}), std::abs(int64_t{b}));
            // Two zeros are equal, and the ratio below would divide by zero.
            if (larger == 0) {
                numericMalus = 0;
            } else {
                // The division rounds down, so unequal numbers cost at least one numerical malus:
                // 10115 and 10117 give 1011500 / 10117 = 99, hence 1 * numerical. 10115 and 19999
                // give 50, hence 50 * numerical. The 64 bit product cannot overflow for large
                // numbers.
                const int64_t malus =
                    (kFullScore - smaller * kFullScore / larger) * m_maluses.numerical;
                numericMalus = static_cast<int32_t>(std::min<int64_t>(malus, kFullScore));
            }
        }
    }

    if (result != nullptr) {
        // Taking the maximum means that a malus lowers only its own rating, and a weak rating does
        // not pull down a better one.
        result->Score = std::max({first.score, secondScore, kFullScore - patternMalus,
                                  kFullScore - numericMalus - zeroMalus, 0});
    }
    // The code concerns the representative postcode only and is not a verdict on the score: -1
    // means not tried or not matching, 0 exact, more the number of deviations.
    return code;
}

int32_t CPostcodeField::CountPatternMatches(const Utf8String& text, const Utf8String& pattern,
                                            bool ignoreLengthDifference) {
    Utf8String lowered = pattern;
    // Only the pattern is lowered, so the text must already be in lower case; a capital letter in
    // it would not match its own copy in the pattern.
    lowered.MakeLower();
    if (lowered.IsEmpty()) {
        return 0;
    }
    Utf8String a = text;
    const int32_t la = a.Length();
    const int32_t lb = lowered.Length();
    // Here a star stands for one position, and missing positions count like stars: "10115" gives 2
    // against "101**" and also 2 against "101*" (one star, one character more). "102**" gives -1.
    int32_t count = ignoreLengthDifference ? 0 : std::abs(la - lb);
    const int32_t shorter = std::min(la, lb);
    constexpr uint32_t kWildcard = '*';
    for (int32_t i = 0; i < shorter; ++i) {
        const uint32_t x = a.CharAt(i);
        const uint32_t y = lowered.CharAt(i);
        if (x == y) {
            continue;
        }
        if (x == kWildcard || y == kWildcard) {
            ++count;
        } else {
            return -1;
        }
    }
    return count;
}

void CPostcodeField::Dump(int32_t indent) const {
    LogFormat(kChannel, loglevel::Detail, "%*sPostcode:%s, m_eaftType:%d", indent, "",
              m_postcode.CStr(), m_eaftType);
}

int32_t CPostcodeField::Preprocess(CPreprocessor* preprocessor, uint32_t steps) {
    if (preprocessor == nullptr) {
        LogFormat(kChannel, loglevel::Always, "Error: Preprocessor not initialized");
        return locerr::NotInitialized;
    }
    int32_t result = 0;
    // A postcode has no words or languages, so steps other than these three are ignored without an
    // error.
    if ((steps & ppsLOWERCASE) != 0) {
        result = preprocessor->ToLower(m_processedText);
    }
    if ((steps & ppsSEPARATORS) != 0) {
        result |= preprocessor->ProcessWords(m_processedText);
    }
    if ((steps & ppsTRIM) != 0) {
        m_processedText.Trim();
    }
    return result;
}

int32_t CPostcodeField::GetProcessedText(Utf8String& out, bool, uint16_t) {
    // There is a single processed form, so the phonetic flag and the language make no difference.
    out = m_processedText;
    return 0;
}

void CPostcodeField::SetFromTownRecord(const TownPrimData& record) {
    SetFromCity2Record(record);
}

void CPostcodeField::SetFromCity2Record(const City2PrimData& record) {
    m_postcode = record.Postcode;
    m_processedText = record.Postcode;
    // Kept as the record holds it, since CountPatternMatches lowers the pattern itself and its
    // stars must survive.
    m_repPostcode = record.RepPostcode;
}

void CPostcodeField::SetText(CPreprocessor* preprocessor, const Utf8String& text) {
    m_postcode = text;
    m_processedText = text;
    // Compare reads the representative postcode of the other field, so this one takes effect when
    // the field is passed as the candidate.
    m_repPostcode = text;
    Preprocess(preprocessor, kPostcodeSteps);
}

void CPostcodeField::SetMaluses(int32_t missing0, int32_t space, int32_t numerical,
                                int32_t lengthDifference, int32_t repPostcode) {
    // The braces fill the members by position; the order here must follow the declaration of the
    // struct.
    m_maluses = {missing0, space, numerical, lengthDifference, repPostcode};
}

void CPostcodeField::GetMaluses(int32_t& missing0, int32_t& space, int32_t& numerical,
                                int32_t& lengthDifference, int32_t& repPostcode) const {
    missing0 = m_maluses.missing0;
    space = m_maluses.space;
    numerical = m_maluses.numerical;
    lengthDifference = m_maluses.lengthDifference;
    repPostcode = m_maluses.repPostcode;
}

// CTownField ----------------------------------------------------------------------------------

int32_t CTownField::CompareWithSource(CPreprocessor* preprocessor, PrimData& source, int32_t method,
                                      int32_t prefixMode, int32_t multiWordParameter,
                                      FieldMatch* result) {
    // The mode decides whether the town is searched by postcode or by name. In postcode mode the
    // embedded field reads the same record itself, including its representative postcode.
    if (m_nMode == kModePostcode) {
        return m_postcode.CompareWithSource(preprocessor, source, method, prefixMode,
                                            multiWordParameter, result);
    }
    return CAddressStringField::CompareWithSource(preprocessor, source, method, prefixMode,
                                                  multiWordParameter, result);
}

int32_t CTownField::Compare(CPreprocessor* preprocessor, const CAddressField& other, int32_t method,
                            int32_t prefixMode, int32_t multiWordParameter, FieldMatch* result) {
    if (m_nMode == kModePostcode) {
        // The cast below needs a real CTownField. The temporary that the base class builds for a
        // town carries the same type without being one, but it is passed only to the base class
        // comparison.
        if (other.FieldType() != aftTOWN) {
            LogFormat(kChannel, loglevel::Error,
                      "Error: Wrong parameter passed to CTownField::Compare");
            return kWrongFieldResult;
        }
        return m_postcode.Compare(preprocessor, static_cast<const CTownField&>(other).m_postcode,
                                  method, prefixMode, multiWordParameter, result);
    }
    return CAddressStringField::Compare(preprocessor, other, method, prefixMode, multiWordParameter,
                                        result);
}

bool CTownField::IsEmpty() const {
    return m_nMode == kModePostcode ? m_postcode.IsEmpty() : CAddressStringField::IsEmpty();
}

int32_t CTownField::Preprocess(CPreprocessor* preprocessor, uint32_t steps) {
    // Only the half that the mode selects is processed. The mode therefore has to be set before
    // preprocessing, or the comparison reads the other half's raw text.
    return m_nMode == kModePostcode ? m_postcode.Preprocess(preprocessor, steps)
                                    : CAddressStringField::Preprocess(preprocessor, steps);
}

int32_t CTownField::GetProcessedText(Utf8String& out, bool phonetic, uint16_t language) {
    return m_nMode == kModePostcode
               ? m_postcode.GetProcessedText(out, phonetic, language)
               : CAddressStringField::GetProcessedText(out, phonetic, language);
}

void CTownField::GetUnprocessedText(Utf8String& out) const {
    if (m_nMode == kModePostcode) {
        m_postcode.GetUnprocessedText(out);
    } else {
        CAddressStringField::GetUnprocessedText(out);
    }
}

void CTownField::SetFromTownRecord(const TownPrimData& record) {
    // Both halves are filled whatever the mode is, so the mode may be chosen after this call.
    CAddressStringField::SetFromTownRecord(record);
    // Only the postcode is handed on. The representative one stays empty, so CompareFuzzy skips
    // that rating for a town field filled here unless its postcode starts with a star.
    City2PrimData postcode;
    postcode.Postcode = record.Postcode;
    m_postcode.SetFromCity2Record(postcode);
}

void CTownField::AttachScorer(FuzzyMatcher* scorer) {
    // The minimum score is copied at this moment, so it has to be configured before the scorer is
    // attached.
    m_postcode.SetMinimumScore(m_nMinimumScore);
    m_postcode.SetScorer(scorer);
}

// CRegionField --------------------------------------------------------------------------------

int32_t CRegionField::CompareWithSource(CPreprocessor* preprocessor, PrimData& source,
                                        int32_t method, int32_t prefixMode,
                                        int32_t multiWordParameter, FieldMatch* result) {
    // The region of the record is compared as stored; only the input side goes through Preprocess.
    CRegionField candidate;
    source.Accept(candidate);
    return Compare(preprocessor, candidate, method, prefixMode, multiWordParameter, result);
}

int32_t CRegionField::Compare(CPreprocessor*, const CAddressField& other, int32_t, int32_t, int32_t,
                              FieldMatch* result) {
    if (other.FieldType() != aftREGION) {
        LogFormat(kChannel, loglevel::Error,
                  "Error: Wrong parameter passed to CRegionField::Compare");
        return kWrongFieldResult;
    }
    WordCompareResult compared;
    // Regions are compared as one whole text: method, prefix mode and multi word parameter have no
    // influence.
    const int32_t value =
        CompareWords(m_processedField, static_cast<const CRegionField&>(other).m_processedField,
                     false, &compared);
    if (result != nullptr) {
        *result = ToFieldMatch(compared);
    }
    return value;
}

void CRegionField::Dump(int32_t indent) const {
    LogFormat(kChannel, loglevel::Detail, "%*sRegion:%s, ProcessedField:%s, m_eaftType:%d", indent,
              "", m_region.CStr(), m_processedField.CStr(), m_eaftType);
}

int32_t CRegionField::Preprocess(CPreprocessor* preprocessor, uint32_t steps) {
    if (preprocessor == nullptr) {
        LogFormat(kChannel, loglevel::Error, "Error: Preprocessor not initialized");
        return locerr::NotInitialized;
    }
    int32_t result = 0;
    if ((steps & ppsLOWERCASE) != 0) {
        result = preprocessor->ToLower(m_processedField);
    }
    if ((steps & ppsSEPARATORS) != 0) {
        result |= preprocessor->ProcessWords(m_processedField);
    }
    if ((steps & ppsTRIM) != 0) {
        m_processedField.Trim();
    }
    return result;
}

int32_t CRegionField::GetProcessedText(Utf8String& out, bool, uint16_t) {
    out = m_processedField;
    return 0;
}

void CRegionField::SetFromRegionRecord(const RegionPrimData& record) {
    m_region = record.Name;
    m_nLanguage = static_cast<uint16_t>(record.Language);
    // Preprocess works on this copy, and m_region keeps the name as the record gave it.
    m_processedField = m_region;
}

// CHouseNumberField ---------------------------------------------------------------------------

int32_t CHouseNumberField::CompareWithSource(CPreprocessor* preprocessor, PrimData& source,
                                             int32_t method, int32_t prefixMode,
                                             int32_t multiWordParameter, FieldMatch* result) {
    CHouseNumberField candidate;
    source.Accept(candidate);
    return Compare(preprocessor, candidate, method, prefixMode, multiWordParameter, result);
}

int32_t CHouseNumberField::Compare(CPreprocessor*, const CAddressField& other, int32_t, int32_t,
                                   int32_t, FieldMatch* result) {
    if (other.FieldType() != aftHOUSENR) {
        LogFormat(kChannel, loglevel::Error,
                  "CHouseNumberField::Compare: Invalid addressfield type");
        return kWrongHouseNumberField;
    }
    const auto& range = static_cast<const CHouseNumberField&>(other);
    // This field supplies one number and the other one the range. The result places the number: -1
    // below, 1 above, 0 inside.
    const int32_t n = m_lHNrFrom;
    if (n < range.m_lHNrFrom) {
        return -1;
    }
    if (n > range.m_lHNrTo) {
        return 1;
    }
    // Structure 1 admits odd numbers, 2 even ones, and 0, 3 and 4 all of them. In a range from 1
    // to 9 with structure 1, 5 gives 0 and 11 gives 1; 4 lies inside but also gives 1.
    const bool matches = (range.m_nStructure == 2 && n % 2 == 0) ||
                         (range.m_nStructure == 1 && n % 2 == 1) || range.m_nStructure == 0 ||
                         range.m_nStructure == 3 || range.m_nStructure == 4;
    if (!matches) {
        return 1;
    }
    // The match is written only on a hit. After any other result it still holds its earlier
    // contents, so the return value has to be tested first.
    if (result != nullptr) {
        result->Matched = 1;
        result->InputIsPrefix = 1;
        result->Exact = 1;
        result->CandidateIsPrefix = 1;
        result->Score = kFullScore;
        result->FoundBy = kFoundDirect;
    }
    return 0;
}

void CHouseNumberField::Dump(int32_t indent) const {
    LogFormat(kChannel, loglevel::Detail,
              "%*sHouseNr: lHNrFrom:%d, HNrFrom:%s, lHNrTo:%d, HNrTo:%s, StartFormat:%d, "
              "EndFormat:%d, Structure:%d, m_eaftType:%d, m_bAlphanumerical:%d",
              indent, "", m_lHNrFrom, m_hnrFrom.CStr(), m_lHNrTo, m_hnrTo.CStr(), m_nStartFormat,
              m_nEndFormat, m_nStructure, m_eaftType, m_bAlphanumerical ? 1 : 0);
}

int32_t CHouseNumberField::Preprocess(CPreprocessor*, uint32_t) {
    // House numbers are not processed as text; a caller that runs all fields through the same
    // steps gets this code here.
    return kNotImplemented;
}

int32_t CHouseNumberField::GetProcessedText(Utf8String& out, bool, uint16_t) {
    out = m_hnrFrom;
    return 0;
}

void CHouseNumberField::Clear() {
    // Type and minimum score are settings, not contents, and are carried over the assignment of a
    // fresh field.
    const int32_t type = m_eaftType;
    const int32_t minimum = m_nMinimumScore;
    *this = CHouseNumberField();
    m_eaftType = type;
    m_nMinimumScore = minimum;
}

void CHouseNumberField::SetFromText(const Utf8String& text) {
    if (text.IsEmpty()) {
        Clear();
        return;
    }
    m_hnrFrom = text;
    m_hnrTo.Clear();
    Utf8String trimmed = text;
    trimmed.Trim();
    m_lHNrFrom = LeadingNumber(trimmed);
    // Set when the number does not reproduce the whole text: "12" is numerical, "12a" and "012"
    // are not. Blanks around it do not matter here, because the trimmed text is compared, while
    // m_hnrFrom keeps them.
    m_bAlphanumerical = Utf8String(m_lHNrFrom) != trimmed;
    // An entered number has no end. Compare needs a field filled from a record as its range.
    m_lHNrTo = -1;
}

void CHouseNumberField::SetFromHouseNumberRecord(const HNrPrimData& record) {
    m_hnrFrom = record.HNrStart;
    m_hnrTo = record.HNrEnd;
    m_lHNrFrom = LeadingNumber(record.HNrStart);
    // Judged by the start alone, and without trimming: " 12" reads as 12 but counts as
    // alphanumerical.
    m_bAlphanumerical = Utf8String(m_lHNrFrom) != m_hnrFrom;
    m_lHNrTo = LeadingNumber(record.HNrEnd);
    m_nStartFormat = record.HNrStartFormat;
    m_nEndFormat = record.HNrEndFormat;
    m_nStructure = record.HNrStructure;
}

void CHouseNumberField::GetRange(HNrPrimData& range) const {
    // Gives back the texts, not the parsed numbers, so additions such as the letter in "12a" are
    // preserved.
    range.HNrStart = m_hnrFrom;
    range.HNrEnd = m_hnrTo;
    range.HNrStartFormat = m_nStartFormat;
    range.HNrEndFormat = m_nEndFormat;
    range.HNrStructure = m_nStructure;
}
