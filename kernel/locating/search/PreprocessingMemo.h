#pragma once
// What the preprocessor made of a text, remembered for the rest of one search. The rating of
// every candidate preprocesses the search's input again, and candidate after candidate the
// same town and street names; the memo hands out what the first call made. A key holds all
// that the outcome depends on: the preprocessor and its dictionary database, its word
// separators at the time of the call, the text (or the word), the steps, the language and the
// field type, so a changed input or setting is never answered from the memo.
//
// A preprocessor without a dictionary database is not remembered: each of its dictionary
// steps logs a warning, which every call must still write. Such calls run through the memo
// unchanged.
//
// A reference handed out stays valid until Clear; past kMaxEntries, and for a preprocessor
// without dictionaries, the memo computes each call and its reference stays valid only until
// the next call. One search, one thread.

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/WordList.h"
#include "kernel/locating/index/WordMatcher.h"

class CPreprocessor;
class DictionaryDb;

class PreprocessingMemo {
public:
    // More distinct texts than one search's rating meets; bounds the memory of a long search.
    static constexpr size_t kMaxEntries = 4096;

    // The text after CPreprocessor::Preprocess (trim, lower case, word separators).
    Utf8String Preprocessed(CPreprocessor& preprocessor, const Utf8String& text);
    // The words that CPreprocessor::PreprocessText makes of the text into an empty list.
    const WordList& PreprocessedWords(CPreprocessor& preprocessor, const Utf8String& text,
                                      uint32_t steps, uint16_t language, int32_t fieldType);
    // The words that CPreprocessor::ProcessWordList makes of a list holding only this word.
    const WordList& ProcessedWord(CPreprocessor& preprocessor, const WordRecord& word,
                                  uint32_t steps, uint16_t language, int32_t fieldType);
    // The town words of the rating: the text split into town words, each preprocessed, then
    // ProcessWordList with the steps, then each preprocessed again.
    const WordList& TownWords(CPreprocessor& preprocessor, const Utf8String& text, uint32_t steps,
                              uint16_t language, int32_t fieldType);
    // The town names of a candidate as the rating compares them: the words of both texts as
    // town words (an empty text gives none), then ProcessWordList with the steps, then each
    // word preprocessed.
    const WordList& TownNameWords(CPreprocessor& preprocessor, const Utf8String& names,
                                  const Utf8String& more, uint32_t steps, uint16_t language,
                                  int32_t fieldType);
    // A candidate's street name as the rating compares it: MakeRequest of the text with the
    // steps as a street field, then its Preprocess with the further steps. Both preprocess
    // with the given preprocessor; without one nothing is remembered.
    const CAddressStringField& StreetRequest(CPreprocessor* preprocessor, const Utf8String& text,
                                             int16_t language, uint32_t steps,
                                             uint32_t furtherSteps);

    // The best comparison (BestFieldCompare) of one of the search's input fields with a
    // candidate's street name in a language, with the minimum score: what compute gives. It is
    // remembered under the field object (the search's own, the same for the whole search), the
    // name, the language, the minimum score and the given preprocessor as above (the one
    // compute compares with); without one (or without its dictionaries) compute runs every
    // time.
    WordCompareResult StreetComparison(CPreprocessor* preprocessor,
                                       const CAddressStringField& field, const Utf8String& name,
                                       int16_t language, int32_t minimumScore,
                                       const std::function<WordCompareResult()>& compute);
    // The single-field rating of a candidate: the input words as ProcessWordList left them, the
    // state of each and the score the matcher gave. compute makes it from the two lists as given
    // (the input words and the candidate's, before ProcessWordList) into an empty rating; it is
    // remembered under both lists word by word with every attribute, the steps, the language,
    // the field type, the minimum score and the preprocessor as above, so candidates that bring
    // the same names are rated once.
    // The list after CPreprocessor::ProcessWordList with the steps, remembered under its words
    // with every attribute, the steps, the language, the field type and the preprocessor as
    // above: the single-field rating processes the same input words for every candidate.
    const WordList& ProcessedList(CPreprocessor& preprocessor, const WordList& list, uint32_t steps,
                                  uint16_t language, int32_t fieldType);
    struct ListRating {
        WordList input;
        std::vector<int32_t> states;
        int32_t score = 0;
    };
    const ListRating& RatedLists(CPreprocessor& preprocessor, const WordList& input,
                                 const WordList& result, uint32_t steps, uint16_t language,
                                 int32_t fieldType, int32_t minimumScore,
                                 const std::function<void(ListRating&)>& compute);

    // The single-field rating of a candidate by the names it carries before any preprocessing
    // (its postcode, town, district, parent town and street name; withStreet: the street name
    // takes part): what rate gives, a RatedLists of the names as the rating prepares them. It is
    // remembered under the input words with every attribute, the five texts, withStreet, the
    // steps, the language, the field type, the minimum score and the preprocessor as above, so
    // the candidates of one street skip preparing their names again.
    const ListRating& RatedCandidate(CPreprocessor& preprocessor, const WordList& input,
                                     const std::array<Utf8String, 5>& names, bool withStreet,
                                     uint32_t steps, uint16_t language, int32_t fieldType,
                                     int32_t minimumScore,
                                     const std::function<const ListRating&()>& rate);

    void Clear() noexcept {
        m_entries.clear();
        m_ratings.clear();
        m_lists.clear();
        m_candidates.clear();
        m_lastInput.clear();
        m_inputNumber = -1;
    }
    size_t Size() const noexcept {
        return m_entries.size() + m_ratings.size() + m_lists.size() + m_candidates.size();
    }

private:
    enum class Recipe : uint8_t {
        Text,
        TextWords,
        Word,
        TownWords,
        TownNameWords,
        StreetRequest,
        StreetComparison
    };

    // Which preprocessor with which dictionaries and separators; what was asked.
    struct Key {
        Recipe recipe = Recipe::Text;
        const CPreprocessor* preprocessor = nullptr;
        const DictionaryDb* dictionaries = nullptr;
        uint32_t steps = 0;
        uint32_t furtherSteps = 0;
        uint16_t language = 0;
        int32_t fieldType = 0;
        WordRecord word; // the text, and the word's attributes for Recipe::Word
        Utf8String more; // the second text of Recipe::TownNameWords
        Utf8String separators;
        const void* object = nullptr; // the input field of Recipe::StreetComparison

        bool operator==(const Key& other) const noexcept;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const noexcept;
    };
    struct Outcome {
        Utf8String text;
        WordList words;
        CAddressStringField field;
        WordCompareResult comparison;
    };

    static Key MakeKey(Recipe recipe, CPreprocessor& preprocessor, const WordRecord& word,
                       uint32_t steps, uint16_t language, int32_t fieldType);
    // The remembered outcome of the key, or compute's, remembered while there is room.
    template <typename Compute> const Outcome& Remember(Key key, Compute&& compute);

    std::unordered_map<Key, Outcome, KeyHash> m_entries;
    Outcome m_unremembered; // the outcome of a call past kMaxEntries or without dictionaries

    struct ListKey {
        const CPreprocessor* preprocessor = nullptr;
        const DictionaryDb* dictionaries = nullptr;
        uint32_t steps = 0;
        uint16_t language = 0;
        int32_t fieldType = 0;
        int32_t minimumScore = 0;
        int32_t inputCount = 0; // the first words are the input's, the rest the candidate's
        std::vector<WordRecord> words;
        Utf8String separators;

        bool operator==(const ListKey& other) const noexcept;
    };
    // The part of a key every memo of this class shares: who preprocesses, and how.
    static ListKey KeyOf(CPreprocessor& preprocessor, uint32_t steps, uint16_t language,
                         int32_t fieldType, int32_t minimumScore);
    struct ListKeyHash {
        size_t operator()(const ListKey& key) const noexcept;
    };
    std::unordered_map<ListKey, ListRating, ListKeyHash> m_ratings;
    ListRating m_unrated; // the rating of a call past kMaxEntries or without dictionaries
    std::unordered_map<ListKey, WordList, ListKeyHash> m_lists;
    // Keyed by the number of the input words (inputCount) and the candidate's five texts as
    // words of their own, the weight of each its place and the last one's affix flag
    // withStreet. An input that differs from the last one gets the next number.
    std::unordered_map<ListKey, ListRating, ListKeyHash> m_candidates;
    std::vector<WordRecord> m_lastInput;
    int32_t m_inputNumber = -1;
    ListRating m_uncandidate; // the rating of a call past kMaxEntries or without dictionaries
    WordList m_unlisted;      // the list of a call past kMaxEntries or without dictionaries
};
