/*
 * Normalises address text and cuts house numbers, number ranges and intersections out of it.
 * PreprocessText lower-cases, turns separators into blanks, trims and splits the text into words,
 * then passes the list to ProcessWordList, which runs the steps picked by a bit mask in a fixed
 * order. The dictionary steps go through the shared m_pDictionaryDb and return an error code when
 * it is null. Step results are combined with OR, so 0 means that no step reported an error, while
 * a nonzero value need not equal one single code. The splitting methods count positions in
 * characters, not bytes.
 */
#include "kernel/locating/index/Preprocessor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "common/log/LogClient.h"
#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/Dictionaries.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/LocatingStatistics.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr const char* kListTerminator = "\xC2\xA4"; // ¤
constexpr int32_t kNoHouseNumber = -4900;
constexpr int32_t kPherexOpenFailed = locerr::FileOpen;
constexpr int32_t kStreetField = 32;
// Steps that need a word list: if one is requested and the list is empty, PreprocessText splits
// the text first. ppsSPLITWORDS has no branch in ProcessWordList, so splitting is its whole
// effect.
constexpr uint32_t kSplitSteps =
    ppsABBREVIATIONS | ppsAFFIXES | ppsSPLITWORDS | ppsPHONEMES | ppsWHOLEWORDAFFIXES;
constexpr int32_t kMaxLetterSuffix = 3;

// p must point at a nonzero byte, the start of a character. Bytes of the form 10xxxxxx continue
// it, so "ö" (C3 B6) gives 2; the test for zero keeps a cut-off sequence from running past the end
// of the text.
size_t CharLength(const char* p) {
    size_t n = 1;
    while (p[n] != 0 && (static_cast<unsigned char>(p[n]) & 0xC0U) == 0x80U) {
        ++n;
    }
    return n;
}

// The characters of a text, each as its bytes.
std::vector<std::string> Characters(const Utf8String& text) {
    std::vector<std::string> characters;
    for (const char* p = text.CStr(); *p != 0;) {
        const size_t n = CharLength(p);
        characters.emplace_back(p, n);
        p += n;
    }
    return characters;
}

bool IsDigitCharacter(const std::string& character) {
    return character.size() == 1 && IsDigit(static_cast<unsigned char>(character[0]));
}

bool IsLetterCharacter(const std::string& character) {
    return character.size() == 1 && IsLatinLetter(static_cast<unsigned char>(character[0]));
}

int32_t LeadingDigits(const std::vector<std::string>& characters) {
    int32_t i = 0;
    while (i < static_cast<int32_t>(characters.size()) &&
           IsDigitCharacter(characters[static_cast<size_t>(i)])) {
        ++i;
    }
    return i;
}

Utf8String Trimmed(const Utf8String& text) {
    Utf8String copy = text;
    copy.Trim();
    return copy;
}

int32_t NotInitialized(const char* operation) {
    LogFormat(kChannel, loglevel::Warning, "CPreprocessor::%s DictionaryDb not initialized",
              operation);
    return locerr::NotInitialized;
}

} // namespace

const char* const CPreprocessor::kDefaultWordSeparators = " ;-_,.()/\\[]:{}=?!$%&+~#*|<>'";

bool IsDigit(uint32_t codePoint) noexcept {
    return codePoint >= '0' && codePoint <= '9';
}

bool IsLatinLetter(uint32_t codePoint) noexcept {
    return (codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z');
}

Utf8String TerminatedListReader::First() {
    m_nStart = 0;
    m_nPosition = -1;
    return Next();
}

// Returns the text between the previous terminator and the next. "und¤&¤" gives "und" from 0 to 3,
// "&" from 4 to 5 and then an empty string. Text after the last terminator is never returned, and
// an empty item looks just like the end of the list.
Utf8String TerminatedListReader::Next() {
    m_nStart = m_nPosition + 1;
    int32_t found = -1;
    if (m_text.Find(kListTerminator, false, m_nStart, found)) {
        m_nPosition = found;
        return m_text.Mid(m_nStart, found - m_nStart);
    }
    m_nPosition = m_nStart - 1;
    return Utf8String();
}

CPreprocessor::CPreprocessor() : m_wordSeparators(kDefaultWordSeparators) {}

CPreprocessor::~CPreprocessor() = default;

int32_t CPreprocessor::SetWordSeparators(const Utf8String& separators) {
    m_wordSeparators = separators;
    return 0;
}

int32_t CPreprocessor::GetWordSeparators(Utf8String& separators) const {
    separators = m_wordSeparators;
    return 0;
}

// The list keeps the order and the surrounding blanks, because SplitIntersection searches for the
// items as written: " und " does not match inside "Hunde". The set holds the trimmed forms. An
// empty item ends the reading, so nothing after it is stored.
void CPreprocessor::SetIntersectionSeparators(const Utf8String& list) {
    m_intersectionList.clear();
    m_intersectionSet.clear();
    TerminatedListReader reader(list);
    for (Utf8String item = reader.First(); !item.IsEmpty(); item = reader.Next()) {
        m_intersectionList.push_back(item);
        m_intersectionSet.insert(Trimmed(item));
    }
}

int32_t CPreprocessor::InitPherexProcessor(const Utf8String& /*configuration*/) {
    return kPherexOpenFailed;
}

int32_t CPreprocessor::ToLower(Utf8String& text) {
    const StatisticsTimer timer(lcActPreprocessingTime);
    text.MakeLowerUnicode();
    return 0;
}

bool CPreprocessor::IsSeparator(const char* character, size_t length) const {
    // UTF-8 synchronises itself: a whole character's bytes occur in the separator text only at
    // one of its character boundaries.
    const std::string_view separators(m_wordSeparators.CStr());
    return separators.find(std::string_view(character, length)) != std::string_view::npos;
}

// Replaces each run of separators by one blank, also at the ends: with the default set "a - b, c."
// becomes "a b c ".
int32_t CPreprocessor::ProcessWords(Utf8String& text) {
    const StatisticsTimer timer(lcActPreprocessingTime);
    std::string out;
    bool inRun = false;
    for (const char* p = text.CStr(); *p != 0;) {
        const size_t n = CharLength(p);
        if (IsSeparator(p, n)) {
            if (!inRun) {
                out.push_back(' ');
            }
            inRun = true;
        } else {
            out.append(p, n);
            inRun = false;
        }
        p += n;
    }
    text.AssignUtf8(out.c_str());
    return 0;
}

int32_t CPreprocessor::Preprocess(Utf8String& text) {
    text.Trim();
    return ToLower(text) | ProcessWords(text);
}

int32_t CPreprocessor::PreprocessWordList(WordList& words) {
    int32_t result = 0;
    for (int32_t i = 0; i < words.Count(); ++i) {
        words[i].text.Trim();
        result |= ToLower(words[i].text);
        result |= ProcessWords(words[i].text);
    }
    return result;
}

int32_t CPreprocessor::PreprocessText(const Utf8String& in, uint32_t steps, uint16_t language,
                                      int32_t fieldType, Utf8String& out, WordList& words) {
    int32_t result = 0;
    out = in;
    if ((steps & ppsLOWERCASE) != 0) {
        result |= ToLower(out);
    }
    if ((steps & ppsSEPARATORS) != 0) {
        result |= ProcessWords(out);
    }
    // Has to follow the separator step, which can put a blank at either end.
    if ((steps & ppsTRIM) != 0) {
        out.Trim();
    }
    if ((steps & ppsSPECIALCHARS) != 0) {
        result |= ProcessSpecialCharacters(out, language);
    }
    if ((steps & kSplitSteps) != 0 && words.IsEmpty()) {
        words.Split(out);
    }
    // The special characters were already handled in the text before the split, so their bit is
    // cleared to keep the words from going through that step again.
    return result | ProcessWordList(steps & ~static_cast<uint32_t>(ppsSPECIALCHARS), language,
                                    fieldType, words);
}

int32_t CPreprocessor::ProcessWordList(uint32_t steps, uint16_t language, int32_t fieldType,
                                       WordList& words) {
    int32_t result = 0;
    if ((steps & ppsSPECIALCHARS) != 0) {
        result |= ProcessSpecialCharacters(words, language);
    }
    if ((steps & ppsABBREVIATIONS) != 0) {
        result |= ProcessAbbreviations(words, language, fieldType);
    }
    if ((steps & ppsAFFIXES) != 0) {
        result |= ProcessAffixes(words, language, fieldType, false);
    }
    if ((steps & ppsWHOLEWORDAFFIXES) != 0) {
        result |= ProcessAffixes(words, language, fieldType, true);
    }
    // Comes last because ProcessPhonemes leaves out words flagged as affixes and rewrites the
    // spelling that the steps above work on.
    if ((steps & ppsPHONEMES) != 0) {
        result |= ProcessPhonemes(words, language);
    }
    return result;
}

int32_t CPreprocessor::ProcessSpecialCharacters(Utf8String& text, uint16_t language) {
    if (m_pDictionaryDb == nullptr) {
        return NotInitialized("ProcessSpecialCharacters");
    }
    const StatisticsTimer timer(lcActPreprocessingTime);
    m_pDictionaryDb->GetSpecialCharacterDictionary()->ProcessSpecialCharacters(text, language);
    return 0;
}

int32_t CPreprocessor::ProcessSpecialCharacters(WordList& words, uint16_t language) {
    if (m_pDictionaryDb == nullptr) {
        return NotInitialized("ProcessSpecialCharacters");
    }
    const StatisticsTimer timer(lcActPreprocessingTime);
    CSpecialCharacterDictionary* dictionary = m_pDictionaryDb->GetSpecialCharacterDictionary();
    for (int32_t i = 0; i < words.Count(); ++i) {
        dictionary->ProcessSpecialCharacters(words[i].text, language);
    }
    return 0;
}

int32_t CPreprocessor::ProcessAffixes(WordList& words, uint16_t language, int32_t fieldType,
                                      bool wholeWordsOnly) {
    if (m_pDictionaryDb == nullptr) {
        return NotInitialized("ProcessAffixes");
    }
    const StatisticsTimer timer(lcActPreprocessingTime);
    CAffixDictionary* dictionary =
        fieldType == kStreetField
            ? static_cast<CAffixDictionary*>(m_pDictionaryDb->GetLinkAffixDictionary())
            : m_pDictionaryDb->GetRegionAffixDictionary();
    dictionary->ProcessAffixes(words, language, wholeWordsOnly);
    return 0;
}

int32_t CPreprocessor::ProcessAbbreviations(WordList& words, uint16_t language, int32_t fieldType) {
    if (m_pDictionaryDb == nullptr) {
        return NotInitialized("ProcessAbbreviations");
    }
    const StatisticsTimer timer(lcActPreprocessingTime);
    CAbbreviationDictionary* dictionary =
        fieldType == kStreetField ? static_cast<CAbbreviationDictionary*>(
                                        m_pDictionaryDb->GetLinkAbbreviationDictionary())
                                  : m_pDictionaryDb->GetRegionAbbreviationDictionary();
    dictionary->ProcessAbbreviations(words, language);
    return 0;
}

// Doubled letters are removed on each path, also when the dictionary is missing or the language is
// undefined. A missing dictionary yields an error code, an undefined language only a warning.
int32_t CPreprocessor::ProcessPhonemes(WordList& words, uint16_t language) {
    int32_t result = 0;
    if (m_pDictionaryDb == nullptr) {
        result = NotInitialized("ProcessPhonemes");
    } else if (language == kAnyLanguage && words.Count() > 0) {
        LogFormat(kChannel, loglevel::Warning,
                  "ERROR: Phoneme processing is not possible if the language is not defined.");
    } else {
        const StatisticsTimer timer(lcActPreprocessingTime);
        CPhonemeDictionary* dictionary = m_pDictionaryDb->GetPhonemeDictionary();
        for (int32_t i = 0; i < words.Count(); ++i) {
            // Affix words skip the phoneme rules, but RemoveDoubledLetters below can still shorten
            // them.
            if (!words[i].affix) {
                dictionary->ProcessPhonemes(words[i].text, language);
            }
        }
    }
    return result | RemoveDoubledLetters(words);
}

int32_t CPreprocessor::RemoveDoubledLetters(WordList& words) {
    const StatisticsTimer timer(lcActPreprocessingTime);
    for (int32_t w = 0; w < words.Count(); ++w) {
        std::vector<std::string> characters = Characters(words[w].text);
        if (characters.size() < 2) {
            continue;
        }
        bool changed = false;
        for (size_t i = 1; i < characters.size(); ++i) {
            // Digits are exempt because a doubled digit is part of a number: "22" must not become
            // "2". Whole characters are compared, so "öö" shrinks as well. The index moves on
            // after an erase, so "kanne" gives "kane" and "aaa" gives "aa".
            if (characters[i - 1] == characters[i] && !IsDigitCharacter(characters[i])) {
                characters.erase(characters.begin() + static_cast<std::ptrdiff_t>(i - 1));
                changed = true;
            }
        }
        if (changed) {
            std::string joined;
            for (const std::string& character : characters) {
                joined += character;
            }
            words[w].text.AssignUtf8(joined.c_str());
        }
    }
    return 0;
}

PreprocessingState CPreprocessor::ContinuePreprocessing(const CAddressStringField& source,
                                                        const PreprocessingState& requested,
                                                        CAddressStringField& target) {
    if (source.CanContinue(requested)) {
        WordList words = source.m_standardWords;
        // XOR leaves the steps still to do if all finished ones are in the request too: 0b0111 ^
        // 0b0011 = 0b0100. A finished step absent from the request would also be set and run
        // again, so this relies on CanContinue.
        ProcessWordList(requested.steps ^ source.m_state.steps, requested.language,
                        source.m_eaftType, words);
        target.m_standardWords = std::move(words);
    } else {
        WordList words;
        Utf8String text;
        PreprocessText(source.m_processedText, requested.steps, requested.language,
                       source.m_eaftType, text, words);
        target.m_standardWords = std::move(words);
    }
    target.m_state = requested;
    return target.m_state;
}

// Bit value 1 of mode looks for the number at the front, 2 at the end, and the end is tried only
// if the front gave none. Both put the digits alone into houseNumber: a short letter suffix goes
// into neither output, and the street can keep a blank where the number was.
int32_t CPreprocessor::SplitHouseNumber(const Utf8String& in, int32_t mode, Utf8String& street,
                                        Utf8String& houseNumber) {
    const StatisticsTimer timer(lcActPreprocessingTime);
    houseNumber.Clear();
    street = Trimmed(in);
    const std::vector<std::string> characters = Characters(street);
    const auto n = static_cast<int32_t>(characters.size());
    int32_t result = 0;
    if ((mode & 1) != 0) {
        const int32_t i = LeadingDigits(characters);
        houseNumber = street.Left(i);
        int32_t taken = 0;
        // For "12a Main", i is 2 and one letter follows, so the number is "12" and the street "
        // Main". In "12abc" the run reaches three, taken becomes 0 and "abc" stays in the street.
        if (i > 0) {
            const int32_t limit = std::min(i + kMaxLetterSuffix, n);
            int32_t letters = 0;
            while (i + letters < limit &&
                   IsLetterCharacter(
                       characters[static_cast<size_t>(i) + static_cast<size_t>(letters)])) {
                ++letters;
            }
            taken = letters == kMaxLetterSuffix ? 0 : letters;
        }
        street = street.Mid(i + taken, -1);
        if (i == n) {
            result = kNoHouseNumber;
        }
    }
    if ((mode & 2) != 0 && houseNumber.IsEmpty()) {
        std::vector<std::string> reversed(characters.rbegin(), characters.rend());
        const int32_t window = std::min(kMaxLetterSuffix, n);
        int32_t k = 0;
        // Skips up to two characters of any kind behind the digits; with a third the search gives
        // up. "Main 12a" gives k = 1 and j = 3, so with n = 8 the number is Mid(5, 2) = "12" and
        // the street "Main ".
        while (k < window && !IsDigitCharacter(reversed[static_cast<size_t>(k)])) {
            ++k;
        }
        if (k >= kMaxLetterSuffix || k >= n) {
            return kNoHouseNumber;
        }
        int32_t j = k;
        while (j < n && IsDigitCharacter(reversed[static_cast<size_t>(j)])) {
            ++j;
        }
        if (j == n) {
            return kNoHouseNumber;
        }
        // An empty houseNumber means that the front branch, if it ran, removed nothing, so
        // positions counted in characters still fit street.
        const Utf8String whole = street;
        houseNumber = whole.Mid(n - j, j - k);
        street = whole.Left(n - j);
        result = 0;
    }
    return result;
}

// The order of the list decides, not the position in the text: the first separator that occurs at
// all wins. On success start is its first character and end the one after it; otherwise both stay
// unchanged.
bool CPreprocessor::FindRangeSeparator(const Utf8String& text, int32_t& start, int32_t& end,
                                       bool fromEnd) const {
    TerminatedListReader reader(m_rangeSeparators);
    for (Utf8String word = reader.First(); !word.IsEmpty(); word = reader.Next()) {
        const int32_t wordLength = word.Length();
        int32_t position = -1;
        if (fromEnd) {
            Utf8String reversedText = text.Reversed();
            if (reversedText.Find(word.Reversed(), false, 0, position)) {
                // Turns the position in the reversed text back: for "a-b-c" and "-" it is 1, so
                // start is 5 - 1 - 1 = 3, the last hyphen.
                start = text.Length() - position - wordLength;
                end = start + wordLength;
                return true;
            }
        } else {
            Utf8String copy = text;
            if (copy.Find(word, false, 0, position)) {
                start = position;
                end = position + wordLength;
                return true;
            }
        }
    }
    return false;
}

// Tries the number field first, then a range at the end of the street, then one at its front. A
// failed try may already have written to street, first or second, so they count only when the
// result is 0; fromStreet stays true on failure too.
int32_t CPreprocessor::SplitHouseNumberRange(const Utf8String& streetInput,
                                             const Utf8String& numberInput, Utf8String& street,
                                             Utf8String& first, Utf8String& second,
                                             bool& fromStreet) {
    fromStreet = true;
    int32_t start = 0;
    int32_t end = 0;
    if (FindRangeSeparator(numberInput, start, end, false)) {
        first = Trimmed(numberInput.Left(start));
        second = Trimmed(numberInput.Mid(end, -1));
        street = streetInput;
        fromStreet = false;
        return 0;
    }
    // "Main 12-14" gives second = "14" and street = "Main 12-"; the separator is then cut off and
    // the same search takes "12" from "Main 12".
    if (SplitHouseNumber(streetInput, 2, street, second) == 0) {
        const bool found = FindRangeSeparator(street, start, end, true);
        street.Trim();
        // The separator must close the remaining street, with at most one character behind it, or
        // a hyphen inside a street name would pass as a range.
        if (found && end >= street.Length() - 1) {
            return SplitHouseNumber(street.Left(start), 2, street, first);
        }
        return kNoHouseNumber;
    }
    if (SplitHouseNumber(streetInput, 1, street, first) == 0) {
        if (FindRangeSeparator(street, start, end, true) &&
            (start == 0 || Trimmed(street.Left(start - 1)).IsEmpty())) {
            return SplitHouseNumber(street.Mid(end, -1), 1, street, second);
        }
        return kNoHouseNumber;
    }
    return kNoHouseNumber;
}

// Tries the separators in list order and cuts at the first hit of the first one found, without
// trimming the halves. If none occurs, first and second keep their values and the result is still
// 0.
int32_t CPreprocessor::SplitIntersection(const Utf8String& text, Utf8String& first,
                                         Utf8String& second) const {
    for (const Utf8String& separator : m_intersectionList) {
        Utf8String copy = text;
        int32_t position = -1;
        if (copy.Find(separator, false, 0, position)) {
            first = text.Left(position);
            second = text.Mid(position + separator.Length(), -1);
            break;
        }
    }
    return 0;
}

Utf8String CPreprocessor::CutHouseNumberSuffix(const Utf8String& text) {
    const Utf8String t = Trimmed(text);
    const std::vector<std::string> characters = Characters(t);
    const auto n = static_cast<int32_t>(characters.size());
    const int32_t i = LeadingDigits(characters);
    // Up to two characters after the digits are cut, not counting one blank. "12 ab" has n = 5 and
    // i = 2, so limit falls from 3 to 2 and the result is "12"; "12abc" has limit 3 and stays
    // whole. A two-character text without digits, such as "ab", gives an empty string.
    int32_t limit = n - 2;
    if (i < n && characters[static_cast<size_t>(i)] == " ") {
        --limit;
    }
    // Unsigned on purpose: a text shorter than two characters gives a huge limit and stays.
    if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(limit)) {
        return t.Left(i);
    }
    return t;
}
