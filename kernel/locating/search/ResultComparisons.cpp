/*
 * Measures how well a candidate's postcode and town names match the input fields, and turns the
 * candidate's texts into one word list tagged by field. For a town, MakeRequest prepares the
 * candidate's name as a field of its own, and CompareFieldWithRequest matches its words with the
 * input's words in the same language. The input field keeps the word list made for a language, so
 * comparing can change it and later comparisons reuse the list. Postcodes take a separate path,
 * with a fuzzy scorer on a copy of the input field.
 */
#include "kernel/locating/search/ResultComparisons.h"

#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/PrimData.h"
#include "kernel/locating/search/ResultTask.h"
#include "kernel/locating/search/SearchInput.h"

namespace {

constexpr uint32_t kEntrySteps = ppsSPECIALCHARS | ppsABBREVIATIONS | ppsAFFIXES;
// The text steps a postcode request knows.
constexpr uint32_t kPostcodeTextSteps = ppsLOWERCASE | ppsSEPARATORS | ppsTRIM;
constexpr uint32_t kPostcodeRequestSteps = 0xF1FF;
// Differs from kCitySteps in bit 0x80 alone, which CompareTownName adds for names found
// phonetically.
constexpr uint32_t kCityStepsPhonetic = 0xFF;
constexpr uint32_t kCitySteps = 0x7F;
constexpr uint32_t kWordListSteps = 63;
constexpr int32_t kFoundFuzzy = 4;
constexpr int32_t kFoundPhonetic = 2;
constexpr int32_t kFoundInMapData = 32;
constexpr int32_t kMaxCountedWords = 128;

// The words of a field for a language and phonetic choice; -1 for 128 words or more.
int32_t CountedWords(const WordList& words) {
    // Lists of 130 and 200 words both give -1 and so count as equally long in CompareTownName.
    return words.Count() >= kMaxCountedWords ? -1 : words.Count();
}

// Appends the words of text, made by the preprocessor's steps 63 in language for the field
// argument, with the field mask.
void AppendWords(CPreprocessor& preprocessor, const Utf8String& text, AddressFieldSet mask,
                 int16_t language, int32_t fieldArgument, WordList& words) {
    if (text.IsEmpty()) {
        return;
    }
    Utf8String processed;
    WordList made;
    preprocessor.PreprocessText(text, kWordListSteps, static_cast<uint16_t>(language),
                                fieldArgument, processed, made);
    // Appends behind what earlier calls left, so the order of the calls is the order of the words.
    words.AppendAllWithFields(made, mask);
}

// The city comparison of CompareCityWithField and CompareCity2WithField.
WordCompareResult CompareTownName(CPreprocessor* preprocessor, const Utf8String& name,
                                  int16_t language, int32_t foundBy, CAddressStringField& field,
                                  bool& sameWordCount, bool& allInputWordsMatched,
                                  int32_t minimumScore) {
    const bool phonetic = foundBy == kFoundPhonetic;
    // The name is compared the way it was found: 4 gives fuzzy, 2 phonetic, and any other value
    // standard.
    const int32_t method = foundBy == kFoundFuzzy ? comparemethod::kFuzzy
                           : phonetic             ? comparemethod::kPhonetic
                                                  : comparemethod::kStandard;
    CAddressStringField request = MakeRequest(preprocessor, name, language,
                                              phonetic ? kCityStepsPhonetic : kCitySteps, aftTOWN);
    // Only the fuzzy method gets the minimum score. The others run with 0, so their low scores
    // come back as they are.
    const WordCompareResult result =
        CompareFieldWithRequest(preprocessor, field, request, method, true,
                                method == comparemethod::kFuzzy ? minimumScore : 0);
    const auto key = static_cast<uint16_t>(language);
    // Looked up after the comparison, which creates the input's entry for this language when there
    // is none. Looked up earlier, a missing entry would make the count fall back to the standard
    // words.
    const WordList* fieldWords = field.FindLanguageEntry(phonetic, key);
    const WordList* requestWords = request.FindLanguageEntry(phonetic, key);
    const int32_t n =
        fieldWords != nullptr ? CountedWords(*fieldWords) : CountedWords(field.StandardWords());
    const int32_t q = requestWords != nullptr ? CountedWords(*requestWords)
                                              : CountedWords(request.StandardWords());
    // Capped like the word counts, so that a full match of a very long field still equals n.
    // Example: two input words, both matched, against a name of three words give matched 2, n 2
    // and q 3, so all input words matched but the word counts differ.
    const int32_t matched = result.match >= kMaxCountedWords ? -1 : result.match;
    allInputWordsMatched = matched == n;
    sameWordCount = n == q;
    return result;
}

} // namespace

WordCompareResult ToWordCompareResult(const FieldMatch& match) {
    WordCompareResult result;
    result.match = match.Matched;
    result.score = match.Score;
    result.inputIsPrefix = match.InputIsPrefix != 0;
    result.exact = match.Exact != 0;
    result.entryIsPrefix = match.CandidateIsPrefix != 0;
    result.method = match.FoundBy;
    return result;
}

CAddressStringField MakeRequest(CPreprocessor* preprocessor, const Utf8String& text,
                                int16_t language, uint32_t steps, int32_t fieldType) {
    CAddressStringField request;
    // The kind decides which dictionaries the word steps take (streets the link ones).
    if (fieldType == aftSTREET) {
        CStreetField street;
        // Has to come before Set, because the assignment replaces the whole field, its text
        // included. Field types other than aftSTREET keep the default field.
        request = street;
    }
    request.Set(text, text, static_cast<uint16_t>(language));
    request.Preprocess(preprocessor, steps);
    return request;
}

// Compares in the request's language, whatever language the input field was set with. The reported
// method tells the caller whether the fuzzy, phonetic or binary matcher gave the score.
WordCompareResult CompareFieldWithRequest(CPreprocessor* preprocessor, CAddressStringField& input,
                                          const CAddressStringField& request, int32_t method,
                                          bool prefix, int32_t minimumScore) {
    WordCompareResult result;
    const bool phonetic = IsPhoneticComparison(method);
    const uint16_t language = request.Language();
    bool created = false;
    WordList& mine = input.GetOrCreateLanguageEntry(language, phonetic, created);
    // The entry lives inside the input field and is processed in place, so only a new one goes
    // through the steps; otherwise each further candidate would process the same words again.
    if (created && preprocessor != nullptr) {
        preprocessor->ProcessWordList(kEntrySteps | (phonetic ? ppsPHONEMES : 0U), language,
                                      input.FieldType(), mine);
    }
    const WordList* theirs = request.FindLanguageEntry(phonetic, language);
    // The request is const, so a missing entry cannot be created here as it is for the input; its
    // standard words stand in.
    if (theirs == nullptr) {
        theirs = &request.StandardWords();
    }
    if (method == comparemethod::kWhole) {
        CompareWords(mine.Join(), theirs->Join(), prefix, &result);
        // Joined words count as one unit: a score of 100 is one match, while 99 is none.
        result.match = result.score == 100 ? 1 : 0;
    } else if (method == comparemethod::kFuzzy) {
        CombinedWordMatcher fuzzy;
        fuzzy.CompareMultiWord(mine, *theirs, prefix, minimumScore, &result, true);
        result.method = wcmFuzzy;
    } else {
        BinaryWordMatcher exact;
        exact.CompareMultiWord(mine, *theirs, prefix, minimumScore, &result, true);
        result.method = phonetic ? wcmPhonetic : wcmBinary;
    }
    // Clears the score only; the match count and the flags stay. With a minimum of 60, a 59
    // becomes 0 and a 60 stands.
    if (result.score < minimumScore) {
        result.score = 0;
    }
    return result;
}

// The minimum bounds only the fuzzy comparison. If that reaches 70 with a minimum of 80, it counts
// 0, and a standard score of 50 then wins, so the result can lie below the minimum.
void BestFieldCompare(const FieldComparison& compare, WordCompareResult& result,
                      int32_t minimumScore) {
    result = compare(comparemethod::kFuzzy, minimumScore);
    for (const int32_t method : {comparemethod::kStandard, comparemethod::kPhonetic}) {
        const WordCompareResult other = compare(method, 0);
        // Strictly greater, so a tie keeps the earlier method: fuzzy before standard, standard
        // before phonetic.
        if (other.score > result.score) {
            result = other;
        }
    }
}

void BestFieldCompare(CPreprocessor* preprocessor, CAddressStringField& input,
                      const CAddressStringField& request, WordCompareResult& result,
                      int32_t minimumScore) {
    BestFieldCompare(
        [&](int32_t method, int32_t minimum) {
            // The input is captured by reference, so word entries created in one pass remain for
            // the next pass with the same phonetic choice.
            return CompareFieldWithRequest(preprocessor, input, request, method, true, minimum);
        },
        result, minimumScore);
}

void BuildResultWordList(ResultAddress& address, CPreprocessor& preprocessor, WordList& words) {
    using namespace resultfields;
    constexpr int16_t kAny = 48;
    constexpr int32_t kTownArgument = 0x80;
    constexpr int32_t kStreetArgument = 0x20;
    constexpr int32_t kHouseNrArgument = 0x40;
    AppendWords(preprocessor, CountryWords(address), AddressFieldSet::C(), kAny, kTownArgument,
                words);
    AppendWords(preprocessor, StateWords(address), AddressFieldSet::State(), kAny, kTownArgument,
                words);
    // A combined transport result is described by country, state and additional text alone; its
    // postcode, town and street are not added.
    if (address.DetailLevel == dlCombinedTransport) {
        AppendWords(preprocessor, AdditionalText(address), AddressFieldSet::A(), kAny,
                    kTownArgument, words);
        return;
    }
    AppendWords(preprocessor, PostalCode(address), AddressFieldSet::P(),
                MatchedCityLanguage(address), kTownArgument, words);
    AppendWords(preprocessor, MatchedCityName(address), AddressFieldSet::T(),
                MatchedCityLanguage(address), kTownArgument, words);
    // Both town names get the town mask, so a word from either can stand for the town.
    AppendWords(preprocessor, MatchedCity2Name(address), AddressFieldSet::T(),
                MatchedCity2Language(address), kTownArgument, words);
    AppendWords(preprocessor, MatchedStreetName(address), AddressFieldSet::S(),
                MatchedStreetLanguage(address), kStreetArgument, words);
    // A house number has no language of its own here and takes that of the matched street.
    AppendWords(preprocessor, HouseNr(address), AddressFieldSet::H(),
                MatchedStreetLanguage(address), kHouseNrArgument, words);
}

void ComparePostcodeWith(CPreprocessor* preprocessor, const CPostcodeField& field,
                         ResultAddress& address, int32_t minimumScore, WordCompareResult& result) {
    City2PrimData record;
    record.Postcode = resultfields::PostalCode(address);
    record.RepPostcode = address.FallbackPostcode;
    CPostcodeField request;
    request.SetFromCity2Record(record);
    if (preprocessor != nullptr) {
        // "*" stands for any character in a postcode and must survive as part of the word.
        Utf8String separators;
        preprocessor->GetWordSeparators(separators);
        // This changes the preprocessor itself, which the caller goes on using. The old separators
        // are put back right after the request is processed; an early return in between would
        // leave "*" joined to words in all later processing.
        preprocessor->SetWordSeparators(separators.ReplaceAll(Utf8String("*"), Utf8String()));
        request.Preprocess(preprocessor, kPostcodeRequestSteps & kPostcodeTextSteps);
        preprocessor->SetWordSeparators(separators);
    }
    // The copy takes the scorer and the minimum score. The scorer is a local object, so setting it
    // on the caller's field would leave that field pointing to a matcher that is gone after the
    // return.
    CPostcodeField input = field;
    FuzzyMatcher scorer;
    input.SetScorer(&scorer);
    input.SetMinimumScore(minimumScore);
    FieldMatch match;
    input.Compare(preprocessor, request, comparemethod::kFuzzy, 1, minimumScore, &match);
    result = ToWordCompareResult(match);
}

// Returns a reference into the input, so the input must outlive its use. With two alternatives,
// positions 0 and 1 select one of them, while -1 or 2 falls back to the main postcode.
CPostcodeField& PostcodeFieldOf(const ResultAddress& address, SearchInput& input) {
    const int32_t at = address.PostcodeAlternativePosition;
    if (at >= 0 && static_cast<size_t>(at) < input.PostcodeAlternatives.size()) {
        return input.PostcodeAlternatives[static_cast<size_t>(at)]->Postcode;
    }
    return input.Postcode;
}

// The result is stored in the address itself, replacing any earlier postcode match.
void ComparePostcode(CPreprocessor* preprocessor, ResultAddress& address, SearchInput& input,
                     int32_t minimumScore) {
    ComparePostcodeWith(preprocessor, PostcodeFieldOf(address, input), address, minimumScore,
                        address.PostcodeMatch);
}

WordCompareResult CompareCityWithField(CPreprocessor* preprocessor, ResultAddress& address,
                                       CAddressStringField& field, bool& sameWordCount,
                                       bool& allInputWordsMatched, int32_t minimumScore) {
    // The value 32 names no comparison method and would end up as standard, so the way the second
    // town name was found decides instead: FoundByCity 32 with FoundByCity2 4 compares fuzzily.
    const int32_t foundBy =
        address.FoundByCity == kFoundInMapData ? address.FoundByCity2 : address.FoundByCity;
    return CompareTownName(preprocessor, resultfields::MatchedCityName(address),
                           resultfields::MatchedCityLanguage(address), foundBy, field,
                           sameWordCount, allInputWordsMatched, minimumScore);
}

WordCompareResult CompareCity2WithField(CPreprocessor* preprocessor, ResultAddress& address,
                                        CAddressStringField& field, bool& sameWordCount,
                                        bool& allInputWordsMatched, int32_t minimumScore) {
    // FoundByCity2 is taken as it stands, without a substitute, so a 32 here means the standard
    // comparison.
    return CompareTownName(preprocessor, resultfields::MatchedCity2Name(address),
                           resultfields::MatchedCity2Language(address), address.FoundByCity2, field,
                           sameWordCount, allInputWordsMatched, minimumScore);
}
