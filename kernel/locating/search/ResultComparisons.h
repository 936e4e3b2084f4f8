#pragma once
// How a candidate result is compared with the input: the word list of a result address, its
// postcode against the input postcode, its matched town and district names against an input
// field, and the comparison of an input field with a text of the result (a comparison request)
// by one of the comparison methods of the address fields.
//
// The calls preprocess through the CPreprocessor they are given; without one (null) the
// texts stay as they are and the comparisons score what they get. Nothing here reports a code:
// the outcome is the WordCompareResult written. The address, the input and its fields are
// borrowed for the call; one search thread.

#include <cstdint>
#include <functional>

#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/index/WordList.h"
#include "kernel/locating/index/WordMatcher.h"

class CPreprocessor;
class SearchInput;

// The comparison methods of the address fields that the rating uses.
namespace comparemethod {
inline constexpr int32_t kWhole = 1;
inline constexpr int32_t kFuzzy = 5;
inline constexpr int32_t kPhonetic = 6;
inline constexpr int32_t kStandard = 7;
} // namespace comparemethod

// A comparison request: the text set in the language, then run through steps (the address
// field's own steps and, for the language bits, the preprocessor's word steps).
CAddressStringField MakeRequest(CPreprocessor* preprocessor, const Utf8String& text,
                                int16_t language, uint32_t steps, int32_t fieldType);

// The input field's words against the request's, both in the request's language: method 5
// scores them with the fuzzy matcher, 6 (phonetic words) and 7 with the exact and prefix one,
// 1 compares the whole texts. prefix is the whole-field switch; a score below minimumScore
// counts 0. The result's match holds the number of matched words (method 1: 0 or 1) and its
// method the way it was found (4 fuzzy, 2 phonetic, 1 otherwise). The preprocessor makes the
// input field's words in the request's language where the field has none yet.
WordCompareResult CompareFieldWithRequest(CPreprocessor* preprocessor, CAddressStringField& input,
                                          const CAddressStringField& request, int32_t method,
                                          bool prefix, int32_t minimumScore);

// One comparison by method and minimum score.
using FieldComparison = std::function<WordCompareResult(int32_t method, int32_t minimumScore)>;
// The best of three comparisons: the fuzzy one (method 5) with the minimum score, then the
// plain (7) and the phonetic (6) one without minimum, each taken only when it scores higher
// than the best so far.
void BestFieldCompare(const FieldComparison& compare, WordCompareResult& result,
                      int32_t minimumScore);
// The same over the input field's comparisons of request, each over the whole field.
void BestFieldCompare(CPreprocessor* preprocessor, CAddressStringField& input,
                      const CAddressStringField& request, WordCompareResult& result,
                      int32_t minimumScore);

// Appends the words of the result's country and state words, then for a combined transport
// (level 12) its additional text, else its postcode, matched town, district and street names
// and house number, each with its field mask and the language it was matched in.
void BuildResultWordList(ResultAddress& address, CPreprocessor& preprocessor, WordList& words);

// The postcode field a result is compared with: that of the postcode alternative it was found
// by, else the input's own postcode field.
CPostcodeField& PostcodeFieldOf(const ResultAddress& address, SearchInput& input);
// PostcodeMatch := that field compared fuzzily (method 5, whole field) with the result's
// PostalCode and FallbackPostcode; "*" is no word separator meanwhile.
void ComparePostcode(CPreprocessor* preprocessor, ResultAddress& address, SearchInput& input,
                     int32_t minimumScore);
// The same comparison of the given postcode field (whose maluses apply) into result.
void ComparePostcodeWith(CPreprocessor* preprocessor, const CPostcodeField& field,
                         ResultAddress& address, int32_t minimumScore, WordCompareResult& result);

// The field against MatchedCityName in MatchedCityLanguage, by the method its found-by value
// (FoundByCity, or FoundByCity2 when that is 32) asks for: fuzzy (4) method 5 with the minimum
// score, phonetic (2) method 6, any other method 7. allInputWordsMatched: the matched words are
// all the field's words; sameWordCount: the field and the name have as many words.
WordCompareResult CompareCityWithField(CPreprocessor* preprocessor, ResultAddress& address,
                                       CAddressStringField& field, bool& sameWordCount,
                                       bool& allInputWordsMatched, int32_t minimumScore);
// The same with MatchedCity2Name, MatchedCity2Language and FoundByCity2.
WordCompareResult CompareCity2WithField(CPreprocessor* preprocessor, ResultAddress& address,
                                        CAddressStringField& field, bool& sameWordCount,
                                        bool& allInputWordsMatched, int32_t minimumScore);

// A field match as a word compare result (the found-by value as its method).
WordCompareResult ToWordCompareResult(const FieldMatch& match);
