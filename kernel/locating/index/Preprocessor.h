#pragma once
// The input preprocessor of the address search: turns typed addresses and index names into the
// one normalised form in which they meet. Text steps (lower case, one blank for each run of word
// separators, trim), the split into words, and the dictionary steps of the bound DictionaryDb
// (special characters, abbreviations, affixes, phonemes), selected by EPreprocessingStep bits;
// and the small text tools of the search: house number off a street, house number ranges,
// intersections, house number suffixes.
//
// Results: 0, or the ORed codes of the steps run: -4112 for a dictionary step without a
// dictionary database (logged at level 30; the words stay as they were and later steps still
// run), -4900 from the house number splits (their outputs may be partly written), -4203 from
// InitPherexProcessor (the outside phonetic preprocessor does not exist here).
//
// Threads: an instance belongs to one thread at a time; every user is handed the instance it
// works with (each address database has its own, bound to its dictionaries). The dictionary
// database is borrowed; whoever binds it keeps it alive.

#include <cstdint>
#include <set>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/WordList.h"

class DictionaryDb;
class CAddressStringField;

enum EPreprocessingStep : uint32_t {
    ppsLOWERCASE = 0x001,
    ppsSEPARATORS = 0x002,
    ppsSPECIALCHARS = 0x004,
    ppsABBREVIATIONS = 0x008,
    ppsAFFIXES = 0x010,
    ppsTRIM = 0x020,
    ppsSPLITWORDS = 0x040,
    ppsPHONEMES = 0x080,
    ppsWHOLEWORDAFFIXES = 0x100,
};

// The steps whose result depends on the language.
inline constexpr uint32_t kLanguageSteps =
    ppsSPECIALCHARS | ppsABBREVIATIONS | ppsAFFIXES | ppsPHONEMES | ppsWHOLEWORDAFFIXES;

struct PreprocessingState {
    uint16_t language = 57;
    uint32_t steps = 0;
};

// Items of a list text, each ended by "¤" (U+00A4); text after the last "¤" is never returned,
// and an empty item ends the list for every caller.
class TerminatedListReader {
public:
    explicit TerminatedListReader(const Utf8String& text) : m_text(text) {}
    Utf8String First();
    Utf8String Next();

private:
    Utf8String m_text;
    int32_t m_nStart = 0;
    int32_t m_nPosition = 0;
};

// '0' to '9'; 'a' to 'z' and 'A' to 'Z'.
bool IsDigit(uint32_t codePoint) noexcept;
bool IsLatinLetter(uint32_t codePoint) noexcept;

class CPreprocessor {
public:
    // Blank ; - _ , . ( ) / \ [ ] : { } = ? ! $ % & + ~ # * | < > '
    static const char* const kDefaultWordSeparators;

    CPreprocessor();
    virtual ~CPreprocessor();
    CPreprocessor(const CPreprocessor&) = default;
    CPreprocessor& operator=(const CPreprocessor&) = default;

    int32_t SetWordSeparators(const Utf8String& separators);
    int32_t GetWordSeparators(Utf8String& separators) const;
    void SetDictionaryDb(DictionaryDb* database) noexcept { m_pDictionaryDb = database; }
    DictionaryDb* GetDictionaryDb() const noexcept { return m_pDictionaryDb; }
    void SetIntersectionSeparators(const Utf8String& list);
    const std::set<Utf8String>& GetIntersectionSeparatorSet() const { return m_intersectionSet; }
    // House number range separator words, each ended by "¤".
    void SetRangeSeparators(const Utf8String& list) { m_rangeSeparators = list; }
    // The outside phonetic preprocessor is not available: always -4203.
    int32_t InitPherexProcessor(const Utf8String& configuration);
    // 1 while the engine tries the outside phonetic preprocessor, else 0.
    void SetPherexProcessorFlag(int32_t flag) noexcept { m_nPherexFlag = flag; }
    int32_t GetPherexProcessorFlag() const noexcept { return m_nPherexFlag; }

    // Text steps.
    int32_t ToLower(Utf8String& text);
    int32_t ProcessWords(Utf8String& text);
    // Trim, lower case, word separators.
    int32_t Preprocess(Utf8String& text);
    int32_t PreprocessWordList(WordList& words);
    // out = in after the text steps of `steps`, special characters on the whole text, the
    // split into `words` when a word step is asked for and the list is empty, then the word
    // steps (ProcessWordList without special characters).
    int32_t PreprocessText(const Utf8String& in, uint32_t steps, uint16_t language,
                           int32_t fieldType, Utf8String& out, WordList& words);
    // Special characters, abbreviations, affixes, whole-word affixes, phonemes, as asked.
    int32_t ProcessWordList(uint32_t steps, uint16_t language, int32_t fieldType, WordList& words);
    int32_t ProcessSpecialCharacters(Utf8String& text, uint16_t language);
    int32_t ProcessSpecialCharacters(WordList& words, uint16_t language);
    // Field type 32 (street) takes the link dictionaries, every other the region ones.
    virtual int32_t ProcessAffixes(WordList& words, uint16_t language, int32_t fieldType,
                                   bool wholeWordsOnly);
    virtual int32_t ProcessAbbreviations(WordList& words, uint16_t language, int32_t fieldType);
    // Phonetic keys of the words without affix flag (not for language 57, which is logged),
    // then RemoveDoubledLetters in every case.
    virtual int32_t ProcessPhonemes(WordList& words, uint16_t language);
    // A letter equal to the one after it is dropped ('aa' gives 'a', 'aaa' 'aa'); digits stay.
    static int32_t RemoveDoubledLetters(WordList& words);

    // The target takes the source's standard words with the requested steps the source has not
    // run, and the requested state. A source whose done steps are no initial run of the
    // requested ones in that language is preprocessed afresh from its processed text.
    PreprocessingState ContinuePreprocessing(const CAddressStringField& source,
                                             const PreprocessingState& requested,
                                             CAddressStringField& target);

    // mode bit 1: number at the start, bit 2: number at the end. 0 or -4900.
    int32_t SplitHouseNumber(const Utf8String& in, int32_t mode, Utf8String& street,
                             Utf8String& houseNumber);
    int32_t SplitHouseNumberRange(const Utf8String& streetInput, const Utf8String& numberInput,
                                  Utf8String& street, Utf8String& first, Utf8String& second,
                                  bool& fromStreet);
    bool FindRangeSeparator(const Utf8String& text, int32_t& start, int32_t& end,
                            bool fromEnd) const;
    int32_t SplitIntersection(const Utf8String& text, Utf8String& first, Utf8String& second) const;
    static Utf8String CutHouseNumberSuffix(const Utf8String& text);

private:
    bool IsSeparator(const char* character, size_t length) const;

    Utf8String m_wordSeparators;
    std::set<Utf8String> m_intersectionSet;
    std::vector<Utf8String> m_intersectionList;
    int32_t m_nPherexFlag = 0;
    Utf8String m_rangeSeparators;
    DictionaryDb* m_pDictionaryDb = nullptr;
};
