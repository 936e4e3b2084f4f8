/*
 * Answers repeated preprocessing and rating requests from four hash maps, one each for single
 * texts or words, processed lists, list ratings and candidate ratings. A request becomes a key; a
 * hit returns the stored value, and a miss runs the work and stores it. The single-text methods
 * share MakeKey and Remember, while the list methods start from KeyOf and do the lookup
 * themselves. When a result may not be stored, it goes into a spare member belonging to that map,
 * which the next such result overwrites. RatedCandidate sits in front of RatedLists and also
 * depends on the input words of the call before it.
 */
#include "kernel/locating/search/PreprocessingMemo.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/search/ResultComparisons.h"

namespace {

// The shifted seed makes the result depend on the order of mixing, so the words A, B generally
// hash differently from B, A.
size_t Combine(size_t seed, size_t value) noexcept {
    return seed ^ (value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

// Every member of Key has to be compared here, the word attribute by attribute: a member left out
// would let two different requests share one outcome. The short members stand first, so most of
// the text comparisons are skipped once one of them differs.
bool PreprocessingMemo::Key::operator==(const Key& other) const noexcept {
    return recipe == other.recipe && preprocessor == other.preprocessor &&
           dictionaries == other.dictionaries && steps == other.steps &&
           furtherSteps == other.furtherSteps && language == other.language &&
           fieldType == other.fieldType && word.weight == other.word.weight &&
           word.affix == other.word.affix && word.numeric == other.word.numeric &&
           word.fields == other.word.fields && word.span == other.word.span &&
           word.text == other.word.text && more == other.more && separators == other.separators &&
           object == other.object;
}

// Equal keys must hash equally, so only what == compares may enter. The dictionaries, the second
// text and the word's weight, affix, numeric flag and span are left out as well; keys that differ
// only there get the same hash and are told apart by ==.
size_t PreprocessingMemo::KeyHash::operator()(const Key& key) const noexcept {
    // The separators are the same for every key of one search: left out of the hash, compared
    // by ==.
    size_t hash = std::hash<std::string_view>()(std::string_view(key.word.text.CStr()));
    hash = Combine(hash, std::hash<const void*>()(key.preprocessor));
    // With a 64-bit size_t the recipe starts at bit 48, the 16-bit language fills bits 32 to 47
    // and the steps the low 32, so the three do not overlap.
    hash = Combine(hash, (static_cast<size_t>(key.recipe) << 48) ^
                             (static_cast<size_t>(key.language) << 32) ^ key.steps);
    // The cast to uint32_t keeps a negative field type from spreading its sign over the upper
    // bits. The parts may overlap here, which can only cost a collision, not a wrong hit.
    hash =
        Combine(hash, (static_cast<size_t>(static_cast<uint32_t>(key.fieldType)) << 16) ^
                          key.word.fields.Bits() ^ (static_cast<size_t>(key.furtherSteps) << 32));
    hash = Combine(hash, std::hash<const void*>()(key.object));
    return hash;
}

namespace {

// Compares the same six attributes as Key's ==. Both the list keys and the input check in
// RatedCandidate rely on it, so an attribute missing here would reuse a rating for words that
// differ in it.
bool SameWord(const WordRecord& a, const WordRecord& b) noexcept {
    return a.weight == b.weight && a.affix == b.affix && a.numeric == b.numeric &&
           a.fields == b.fields && a.span == b.span && a.text == b.text;
}

} // namespace

// The four-iterator form of std::equal also compares the lengths, so a list that is merely the
// beginning of another does not match it.
bool PreprocessingMemo::ListKey::operator==(const ListKey& other) const noexcept {
    return preprocessor == other.preprocessor && dictionaries == other.dictionaries &&
           steps == other.steps && language == other.language && fieldType == other.fieldType &&
           minimumScore == other.minimumScore && inputCount == other.inputCount &&
           std::equal(words.begin(), words.end(), other.words.begin(), other.words.end(),
                      SameWord) &&
           separators == other.separators;
}

// Of each word only the text and the fields are hashed. The minimum score, the dictionaries, the
// separators and the other word attributes are left to ==.
size_t PreprocessingMemo::ListKeyHash::operator()(const ListKey& key) const noexcept {
    size_t hash = std::hash<const void*>()(key.preprocessor);
    hash = Combine(hash, (static_cast<size_t>(key.language) << 32) ^ key.steps);
    hash = Combine(hash, (static_cast<size_t>(static_cast<uint32_t>(key.fieldType)) << 32) ^
                             static_cast<uint32_t>(key.inputCount));
    for (const WordRecord& word : key.words) {
        hash = Combine(hash, std::hash<std::string_view>()(std::string_view(word.text.CStr())));
        hash = Combine(hash, word.fields.Bits());
    }
    return hash;
}

// Leaves the input count, the words and the separators to the caller, who must fill them before
// the key is looked up. The preprocessor is identified by its address.
PreprocessingMemo::ListKey PreprocessingMemo::KeyOf(CPreprocessor& preprocessor, uint32_t steps,
                                                    uint16_t language, int32_t fieldType,
                                                    int32_t minimumScore) {
    ListKey key;
    key.preprocessor = &preprocessor;
    key.dictionaries = preprocessor.GetDictionaryDb();
    key.steps = steps;
    key.language = language;
    key.fieldType = fieldType;
    key.minimumScore = minimumScore;
    return key;
}

const PreprocessingMemo::ListRating&
PreprocessingMemo::RatedLists(CPreprocessor& preprocessor, const WordList& input,
                              const WordList& result, uint32_t steps, uint16_t language,
                              int32_t fieldType, int32_t minimumScore,
                              const std::function<void(ListRating&)>& compute) {
    ListKey key = KeyOf(preprocessor, steps, language, fieldType, minimumScore);
    // Marks where the input ends in the joined word list. Input A with candidate B, C and input A,
    // B with candidate C hold the same words, but the counts 1 and 2 keep them apart.
    key.inputCount = input.Count();
    key.words.reserve(static_cast<size_t>(input.Count()) + static_cast<size_t>(result.Count()));
    for (const WordList* list : {&input, &result}) {
        for (int32_t i = 0; i < list->Count(); ++i) {
            key.words.push_back((*list)[i]);
        }
    }
    const bool rememberable = key.dictionaries != nullptr;
    if (rememberable) {
        // Read before the lookup, because the separators are part of the key; the same key is
        // later moved into the map.
        preprocessor.GetWordSeparators(key.separators);
        if (const auto found = m_ratings.find(key); found != m_ratings.end()) {
            return found->second;
        }
    }
    // Filled as a local, so nothing half made is stored or handed out if compute throws.
    ListRating rating;
    compute(rating);
    // A full map takes no new entries but drops none either: what is in it is still found above.
    // The limit holds for each map on its own.
    if (!rememberable || m_ratings.size() >= kMaxEntries) {
        m_unrated = std::move(rating);
        return m_unrated;
    }
    // Adding entries, even with a rehash, does not move the elements of an unordered_map, so
    // references returned earlier stay good as the map grows.
    return m_ratings.emplace(std::move(key), std::move(rating)).first->second;
}

const WordList& PreprocessingMemo::ProcessedList(CPreprocessor& preprocessor, const WordList& list,
                                                 uint32_t steps, uint16_t language,
                                                 int32_t fieldType) {
    // The minimum score is fixed at 0 because processing a list takes no score. The keys cannot
    // meet those of RatedLists, which live in another map.
    ListKey key = KeyOf(preprocessor, steps, language, fieldType, 0);
    key.inputCount = list.Count();
    key.words.reserve(static_cast<size_t>(list.Count()));
    for (int32_t i = 0; i < list.Count(); ++i) {
        key.words.push_back(list[i]);
    }
    const bool rememberable = key.dictionaries != nullptr;
    if (rememberable) {
        preprocessor.GetWordSeparators(key.separators);
        if (const auto found = m_lists.find(key); found != m_lists.end()) {
            return found->second;
        }
    }
    // ProcessWordList works in place, so it gets a copy and the caller's list stays as it was.
    WordList processed = list;
    preprocessor.ProcessWordList(steps, language, fieldType, processed);
    if (!rememberable || m_lists.size() >= kMaxEntries) {
        m_unlisted = std::move(processed);
        return m_unlisted;
    }
    return m_lists.emplace(std::move(key), std::move(processed)).first->second;
}

// A hit here saves the call of rate. The five names take the place of the candidate's words in the
// key, and a single number takes the place of the input words.
const PreprocessingMemo::ListRating& PreprocessingMemo::RatedCandidate(
    CPreprocessor& preprocessor, const WordList& input, const std::array<Utf8String, 5>& names,
    bool withStreet, uint32_t steps, uint16_t language, int32_t fieldType, int32_t minimumScore,
    const std::function<const ListRating&()>& rate) {
    ListKey key = KeyOf(preprocessor, steps, language, fieldType, minimumScore);
    // The candidates of a search bring the same input words: they are compared with the last
    // ones and stand in the key by the number they got.
    bool sameInput = m_inputNumber >= 0 && m_lastInput.size() == static_cast<size_t>(input.Count());
    for (int32_t i = 0; sameInput && i < input.Count(); ++i) {
        sameInput = SameWord(m_lastInput[static_cast<size_t>(i)], input[i]);
    }
    if (!sameInput) {
        m_lastInput.clear();
        for (int32_t i = 0; i < input.Count(); ++i) {
            m_lastInput.push_back(input[i]);
        }
        // Only the last input is kept. Inputs A, A, B, A get the numbers 0, 0, 1, 2: the return to
        // A misses its older entries and rates again, but it can never hit an entry made for B.
        ++m_inputNumber;
    }
    // Here the member holds the number of the input, not a count of words. That works because
    // m_candidates is a map of its own.
    key.inputCount = m_inputNumber;
    key.words.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        WordRecord name;
        name.text = names[i];
        name.weight = static_cast<int32_t>(i);
        // Set on the fifth name only, and only with the street. The same five texts with and
        // without the street thus give unequal keys, though their hashes are the same.
        name.affix = i + 1 == names.size() && withStreet;
        key.words.push_back(std::move(name));
    }
    const bool rememberable = key.dictionaries != nullptr;
    if (rememberable) {
        preprocessor.GetWordSeparators(key.separators);
        if (const auto found = m_candidates.find(key); found != m_candidates.end()) {
            return found->second;
        }
    }
    // The result is copied on both paths below, not moved: it belongs to whoever rate got it from,
    // and may be a spare rating that a later call overwrites.
    const ListRating& rating = rate();
    if (!rememberable || m_candidates.size() >= kMaxEntries) {
        m_uncandidate = rating;
        return m_uncandidate;
    }
    return m_candidates.emplace(std::move(key), rating).first->second;
}

// Copies the whole word, so its attributes count as well as its text. The second text, the further
// steps and the object keep their defaults; callers that use them must set them before Remember.
PreprocessingMemo::Key PreprocessingMemo::MakeKey(Recipe recipe, CPreprocessor& preprocessor,
                                                  const WordRecord& word, uint32_t steps,
                                                  uint16_t language, int32_t fieldType) {
    Key key;
    key.recipe = recipe;
    key.preprocessor = &preprocessor;
    key.dictionaries = preprocessor.GetDictionaryDb();
    key.steps = steps;
    key.language = language;
    key.fieldType = fieldType;
    key.word = word;
    preprocessor.GetWordSeparators(key.separators);
    return key;
}

// Takes the key by value so that it can move into the map after a miss. compute receives an empty
// outcome and fills only the parts its recipe needs. Since that outcome is local, m_unremembered
// stays intact while compute runs, even if the inputs refer to it.
template <typename Compute>
const PreprocessingMemo::Outcome& PreprocessingMemo::Remember(Key key, Compute&& compute) {
    const bool rememberable = key.dictionaries != nullptr;
    if (rememberable) {
        if (const auto found = m_entries.find(key); found != m_entries.end()) {
            return found->second;
        }
    }
    Outcome outcome;
    compute(outcome);
    if (!rememberable || m_entries.size() >= kMaxEntries) {
        m_unremembered = std::move(outcome);
        return m_unremembered;
    }
    return m_entries.emplace(std::move(key), std::move(outcome)).first->second;
}

Utf8String PreprocessingMemo::Preprocessed(CPreprocessor& preprocessor, const Utf8String& text) {
    WordRecord word;
    word.text = text;
    // Preprocess takes no steps, language or field type, so they are 0 in the key. The text is
    // returned as a copy, which later calls cannot change.
    return Remember(MakeKey(Recipe::Text, preprocessor, word, 0, 0, 0),
                    [&](Outcome& outcome) {
                        outcome.text = text;
                        preprocessor.Preprocess(outcome.text);
                    })
        .text;
}

const WordList& PreprocessingMemo::PreprocessedWords(CPreprocessor& preprocessor,
                                                     const Utf8String& text, uint32_t steps,
                                                     uint16_t language, int32_t fieldType) {
    WordRecord word;
    word.text = text;
    return Remember(MakeKey(Recipe::TextWords, preprocessor, word, steps, language, fieldType),
                    [&](Outcome& outcome) {
                        // The text result is kept with the outcome, but only the words are handed
                        // out. The recipe separates this entry from the one Preprocessed makes for
                        // the same text.
                        preprocessor.PreprocessText(text, steps, language, fieldType, outcome.text,
                                                    outcome.words);
                    })
        .words;
}

const WordList& PreprocessingMemo::ProcessedWord(CPreprocessor& preprocessor,
                                                 const WordRecord& word, uint32_t steps,
                                                 uint16_t language, int32_t fieldType) {
    // The word goes into the key with its attributes, so two words of equal text but different
    // weight or fields are processed separately.
    return Remember(MakeKey(Recipe::Word, preprocessor, word, steps, language, fieldType),
                    [&](Outcome& outcome) {
                        outcome.words.Append(word);
                        preprocessor.ProcessWordList(steps, language, fieldType, outcome.words);
                    })
        .words;
}

const WordList& PreprocessingMemo::TownWords(CPreprocessor& preprocessor, const Utf8String& text,
                                             uint32_t steps, uint16_t language, int32_t fieldType) {
    WordRecord word;
    word.text = text;
    return Remember(MakeKey(Recipe::TownWords, preprocessor, word, steps, language, fieldType),
                    [&](Outcome& outcome) {
                        // The order counts: ProcessWordList gets words that are already
                        // preprocessed, and the last pass covers the words as it leaves them.
                        outcome.words.SplitInto(text, AddressFieldSet::T());
                        preprocessor.PreprocessWordList(outcome.words);
                        preprocessor.ProcessWordList(steps, language, fieldType, outcome.words);
                        preprocessor.PreprocessWordList(outcome.words);
                    })
        .words;
}

const WordList& PreprocessingMemo::TownNameWords(CPreprocessor& preprocessor,
                                                 const Utf8String& names, const Utf8String& more,
                                                 uint32_t steps, uint16_t language,
                                                 int32_t fieldType) {
    WordRecord word;
    word.text = names;
    // A recipe apart from TownWords, which also preprocesses before ProcessWordList; equal texts
    // must not be answered from each other's entries.
    Key key = MakeKey(Recipe::TownNameWords, preprocessor, word, steps, language, fieldType);
    key.more = more;
    return Remember(std::move(key),
                    [&](Outcome& outcome) {
                        // Both texts go into one list before ProcessWordList, so it sees their
                        // words together.
                        outcome.words.SplitIfNotEmpty(names, AddressFieldSet::T());
                        outcome.words.SplitIfNotEmpty(more, AddressFieldSet::T());
                        preprocessor.ProcessWordList(steps, language, fieldType, outcome.words);
                        preprocessor.PreprocessWordList(outcome.words);
                    })
        .words;
}

const CAddressStringField& PreprocessingMemo::StreetRequest(CPreprocessor* preprocessor,
                                                            const Utf8String& text,
                                                            int16_t language, uint32_t steps,
                                                            uint32_t furtherSteps) {
    // Shared by the paths with and without a preprocessor, so both build the field in the same
    // way.
    const auto compute = [&](Outcome& outcome) {
        outcome.field = MakeRequest(preprocessor, text, language, steps, aftSTREET);
        outcome.field.Preprocess(preprocessor, furtherSteps);
    };
    // A key needs a preprocessor to refer to, so this case bypasses Remember and uses the spare
    // outcome directly.
    if (preprocessor == nullptr) {
        m_unremembered = Outcome();
        compute(m_unremembered);
        return m_unremembered.field;
    }
    WordRecord word;
    word.text = text;
    Key key = MakeKey(Recipe::StreetRequest, *preprocessor, word, steps,
                      static_cast<uint16_t>(language), aftSTREET);
    // Kept apart from the first steps: steps 1 then 2 and steps 2 then 1 are different requests.
    key.furtherSteps = furtherSteps;
    return Remember(std::move(key), compute).field;
}

WordCompareResult
PreprocessingMemo::StreetComparison(CPreprocessor* preprocessor, const CAddressStringField& field,
                                    const Utf8String& name, int16_t language, int32_t minimumScore,
                                    const std::function<WordCompareResult()>& compute) {
    if (preprocessor == nullptr) {
        return compute();
    }
    WordRecord word;
    word.text = name;
    // The minimum score travels in the key's field type, and the steps are 0 because this recipe
    // has none.
    Key key = MakeKey(Recipe::StreetComparison, *preprocessor, word, 0,
                      static_cast<uint16_t>(language), minimumScore);
    // Only the address identifies the field, not its content. The field must therefore stay alive
    // and unchanged until Clear, or a changed or new field at that address would get the old
    // comparison.
    key.object = &field;
    return Remember(std::move(key), [&](Outcome& outcome) { outcome.comparison = compute(); })
        .comparison;
}
