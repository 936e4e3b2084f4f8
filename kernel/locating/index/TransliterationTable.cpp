/*
 * Holds the built-in special-character lists and replaces such characters in words.
 * BuiltInSpecialCharacters flattens the lists into source rows; the table's constructor turns
 * source rows into resolved, sorted ones, and Transliterate runs them over a word as successive
 * whole-word replacements. The sort and the lookup depend on each other: ApplyLanguage finds a
 * language by binary search, so the rows must stay grouped by ascending language id. After
 * construction the rows are only read.
 */
#include "kernel/locating/index/TransliterationTable.h"

#include <algorithm>
#include <span>

namespace {

struct CharacterPair {
    const char* character;
    const char* transliteration;
};

// A view of one pair list. The lists are constants of static storage, so several language codes
// can refer to the same list without copying it.
struct LanguageRows {
    const char* language;
    std::span<const CharacterPair> pairs;
};

// The rows of each language in the order of the table; languages whose rows are equal share
// one list.
constexpr CharacterPair kGer[] = {
    {"ü", "ue"}, {"ä", "ae"}, {"ö", "oe"}, {"Ü", "Ue"}, {"Ä", "Ae"}, {"Ö", "Oe"}, {"ß", "ss"},
};
// These rows also run on words of every other language, after that language's own rows. The
// letters ä, ö, ü and ß have no row here because their replacement depends on the language: a row
// added here would reach each language that does not list the letter itself.
constexpr CharacterPair kUnd[] = {
    {"ê", "e"}, {"ô", "o"}, {"à", "a"}, {"ù", "u"}, {"ç", "c"}, {"é", "e"}, {"è", "e"}, {"ë", "e"},
    {"î", "i"}, {"í", "i"}, {"ì", "i"}, {"â", "a"}, {"á", "a"}, {"ã", "a"}, {"ñ", "n"}, {"ò", "o"},
    {"ó", "o"}, {"ú", "u"}, {"ï", "i"}, {"û", "u"}, {"À", "A"}, {"Á", "A"}, {"Â", "A"}, {"É", "E"},
    {"È", "E"}, {"Ê", "E"}, {"Ë", "E"}, {"Ô", "O"}, {"Ó", "O"}, {"Ò", "O"}, {"Ù", "U"}, {"Ú", "U"},
    {"Û", "U"}, {"Î", "I"}, {"Í", "I"}, {"Ì", "I"}, {"Ï", "I"}, {"Ç", "C"}, {"Ø", "O"}, {"ø", "o"},
    {"Æ", "A"}, {"æ", "a"}, {"Å", "A"}, {"å", "a"}, {"Ý", "Y"}, {"ý", "y"}, {"Þ", "T"}, {"þ", "t"},
    {"Ð", "D"}, {"ð", "d"},
};
constexpr CharacterPair kAlb[] = {
    {"Â", "A"}, {"Ç", "C"}, {"Ë", "E"}, {"â", "a"}, {"ç", "c"}, {"ë", "e"},
};
constexpr CharacterPair kCzx[] = {
    {"Á", "A"}, {"Č", "C"}, {"Ď", "D"}, {"É", "E"}, {"Ĕ", "E"}, {"Í", "I"}, {"Ň", "N"}, {"Ó", "O"},
    {"Ř", "R"}, {"Š", "S"}, {"Ť", "T"}, {"Ú", "U"}, {"Ů", "U"}, {"Ý", "Y"}, {"Ž", "Z"}, {"á", "a"},
    {"č", "c"}, {"ď", "d"}, {"é", "e"}, {"ě", "e"}, {"í", "i"}, {"ň", "n"}, {"ó", "o"}, {"ř", "r"},
    {"š", "s"}, {"ť", "t"}, {"ú", "u"}, {"ů", "u"}, {"ý", "y"}, {"ž", "z"},
};
// The letters ö and ü become o and u here, where kGer writes oe and ue. This is why a word's
// language must be known before its letters are replaced.
constexpr CharacterPair kTur[] = {
    {"Â", "A"}, {"Ç", "C"}, {"Ğ", "G"}, {"İ", "I"}, {"Î", "I"}, {"Ö", "O"},
    {"Ş", "S"}, {"Ü", "U"}, {"Û", "U"}, {"â", "a"}, {"ç", "c"}, {"ğ", "g"},
    {"ı", "i"}, {"î", "i"}, {"ö", "o"}, {"ş", "s"}, {"ü", "u"}, {"û", "u"},
};
constexpr CharacterPair kSlv[] = {
    {"Č", "C"}, {"Š", "S"}, {"Ž", "Z"}, {"č", "c"}, {"š", "s"}, {"ž", "z"},
};
constexpr CharacterPair kSlo[] = {
    {"Á", "A"}, {"Ä", "A"}, {"Č", "C"}, {"Ď", "D"}, {"É", "E"}, {"Í", "I"}, {"Ĺ", "L"}, {"Ľ", "L"},
    {"Ň", "N"}, {"Ó", "O"}, {"Ô", "O"}, {"Ř", "R"}, {"Ŕ", "R"}, {"Š", "S"}, {"Ť", "T"}, {"Ú", "U"},
    {"Ý", "Y"}, {"Ž", "Z"}, {"á", "a"}, {"ä", "a"}, {"č", "c"}, {"ď", "d"}, {"é", "e"}, {"í", "i"},
    {"ĺ", "l"}, {"ľ", "l"}, {"ň", "n"}, {"ó", "o"}, {"ô", "o"}, {"ř", "r"}, {"ŕ", "r"}, {"š", "s"},
    {"ť", "t"}, {"ú", "u"}, {"ý", "y"}, {"ž", "z"},
};
constexpr CharacterPair kRum[] = {
    {"Â", "A"}, {"Ă", "A"}, {"Î", "I"}, {"Ş", "S"}, {"Ţ", "T"},
    {"â", "a"}, {"ă", "a"}, {"î", "i"}, {"ş", "s"}, {"ţ", "t"},
};
constexpr CharacterPair kPox[] = {
    {"Ą", "A"}, {"Ć", "C"}, {"Ę", "E"}, {"Ł", "L"}, {"Ń", "N"}, {"Ó", "O"},
    {"Ś", "S"}, {"Ź", "Z"}, {"Ż", "Z"}, {"ą", "a"}, {"ć", "c"}, {"ę", "e"},
    {"ł", "l"}, {"ń", "n"}, {"ó", "o"}, {"ś", "s"}, {"ź", "z"}, {"ż", "z"},
};
constexpr CharacterPair kLav[] = {
    {"Ā", "A"}, {"Č", "C"}, {"Ē", "E"}, {"Ģ", "G"}, {"Ī", "I"}, {"Ķ", "K"}, {"Ļ", "L"},
    {"Ņ", "N"}, {"Ō", "O"}, {"Ŗ", "R"}, {"Š", "S"}, {"Ū", "U"}, {"Ž", "Z"}, {"ā", "a"},
    {"č", "c"}, {"ē", "e"}, {"ģ", "g"}, {"ī", "i"}, {"ķ", "k"}, {"ļ", "l"}, {"ņ", "n"},
    {"ō", "o"}, {"ŗ", "r"}, {"š", "s"}, {"ū", "u"}, {"ž", "z"},
};
constexpr CharacterPair kLit[] = {
    {"Ą", "A"}, {"Č", "C"}, {"Ē", "E"}, {"Ę", "E"}, {"Ė", "E"}, {"Į", "I"}, {"Š", "S"},
    {"Ū", "U"}, {"Ų", "U"}, {"Ž", "Z"}, {"ą", "a"}, {"č", "c"}, {"ē", "e"}, {"ę", "e"},
    {"ė", "e"}, {"į", "i"}, {"š", "s"}, {"ū", "u"}, {"ų", "u"}, {"ž", "z"},
};
constexpr CharacterPair kHun[] = {
    {"Á", "A"}, {"É", "E"}, {"Í", "I"}, {"Ö", "O"}, {"Ó", "O"}, {"Ő", "O"},
    {"Ü", "U"}, {"Ú", "U"}, {"Ű", "U"}, {"á", "a"}, {"é", "e"}, {"í", "i"},
    {"ö", "o"}, {"ó", "o"}, {"ő", "o"}, {"ü", "u"}, {"ú", "u"}, {"ű", "u"},
};
// Đ, the capital of đ, is a different code point from the look-alike Ð, the capital of ð, in kUnd.
// A row matches its exact character only, so neither can stand in for the other.
constexpr CharacterPair kScr[] = {
    {"Ć", "C"}, {"Č", "C"}, {"Đ", "D"}, {"Š", "S"}, {"Ž", "Z"},
    {"ć", "c"}, {"č", "c"}, {"đ", "d"}, {"š", "s"}, {"ž", "z"},
};
constexpr CharacterPair kEst[] = {
    {"Ä", "A"}, {"Č", "C"}, {"Ö", "O"}, {"Õ", "O"}, {"Š", "S"}, {"Ü", "U"}, {"Ž", "Z"},
    {"ä", "a"}, {"č", "c"}, {"ö", "o"}, {"õ", "o"}, {"š", "s"}, {"ü", "u"}, {"ž", "z"},
};
// Å gives two letters here but one in kUnd, so Danish words depend on these rows running before
// the undefined ones.
constexpr CharacterPair kDan[] = {
    {"Ø", "O"},  {"ø", "o"}, {"Æ", "A"}, {"æ", "a"}, {"Å", "Aa"},
    {"å", "aa"}, {"Ö", "O"}, {"ö", "o"}, {"Ä", "A"}, {"ä", "a"},
};
// Ä, Ö and Ü have no row in kUnd and would stay in Swedish and Finnish words without this list.
constexpr CharacterPair kSwe[] = {
    {"Ö", "O"}, {"ö", "o"}, {"Ä", "A"}, {"ä", "a"}, {"Å", "A"}, {"å", "a"}, {"Ü", "U"}, {"ü", "u"},
};
constexpr CharacterPair kNor[] = {
    {"Ø", "O"}, {"ø", "o"}, {"Æ", "A"}, {"æ", "a"}, {"Å", "A"},
    {"å", "a"}, {"Ö", "o"}, {"ö", "o"}, {"Ä", "A"}, {"ä", "a"},
};
constexpr CharacterPair kSpa[] = {
    {"Ü", "U"}, {"ü", "u"}, {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"},
    {"ñ", "n"}, {"Á", "A"}, {"É", "E"}, {"Í", "I"}, {"Ó", "O"}, {"Ú", "U"}, {"Ñ", "N"},
};
constexpr CharacterPair kCat[] = {
    {"à", "a"}, {"á", "a"}, {"ç", "c"}, {"è", "e"}, {"é", "e"}, {"ï", "i"}, {"í", "i"}, {"ò", "o"},
    {"ó", "o"}, {"ú", "u"}, {"ü", "u"}, {"À", "A"}, {"Á", "A"}, {"Ç", "C"}, {"È", "E"}, {"É", "E"},
    {"Í", "I"}, {"Ï", "I"}, {"Ò", "O"}, {"Ó", "O"}, {"Ú", "U"}, {"Ü", "U"},
};
constexpr CharacterPair kEng[] = {
    {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"},
    {"Á", "A"}, {"É", "E"}, {"Í", "I"}, {"Ó", "O"}, {"Ú", "U"},
};
constexpr CharacterPair kIce[] = {
    {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"}, {"ý", "y"}, {"Á", "A"},
    {"É", "E"}, {"Í", "I"}, {"Ó", "O"}, {"Ú", "U"}, {"Ý", "Y"}, {"Æ", "A"}, {"æ", "a"},
    {"Þ", "T"}, {"þ", "t"}, {"Ð", "D"}, {"ð", "d"}, {"Ö", "o"}, {"ö", "o"},
};
constexpr CharacterPair kIta[] = {
    {"á", "a"}, {"è", "e"}, {"é", "e"}, {"ì", "i"}, {"í", "i"}, {"î", "i"}, {"ò", "o"},
    {"ó", "o"}, {"ù", "u"}, {"ú", "u"}, {"Á", "A"}, {"È", "E"}, {"É", "E"}, {"Ì", "I"},
    {"Í", "I"}, {"Î", "I"}, {"Ò", "O"}, {"Ó", "O"}, {"Ú", "U"}, {"Ù", "U"},
};
constexpr CharacterPair kPor[] = {
    {"à", "a"}, {"á", "a"}, {"â", "a"}, {"ã", "a"}, {"ç", "c"}, {"ê", "e"}, {"é", "e"},
    {"í", "i"}, {"ò", "o"}, {"ó", "o"}, {"ô", "o"}, {"õ", "o"}, {"ú", "u"}, {"ü", "u"},
    {"À", "A"}, {"Á", "A"}, {"Â", "A"}, {"Ã", "A"}, {"Ç", "C"}, {"Ê", "E"}, {"É", "E"},
    {"Í", "I"}, {"Ò", "O"}, {"Ó", "O"}, {"Ô", "O"}, {"Õ", "O"}, {"Ú", "U"}, {"Ü", "U"},
};
constexpr CharacterPair kDut[] = {
    {"à", "a"}, {"á", "a"}, {"ä", "a"}, {"è", "e"}, {"é", "e"}, {"ê", "e"}, {"ë", "e"},
    {"í", "i"}, {"î", "i"}, {"ó", "o"}, {"ö", "o"}, {"ú", "u"}, {"ü", "u"}, {"À", "A"},
    {"Á", "A"}, {"Ä", "A"}, {"È", "E"}, {"É", "E"}, {"Ê", "E"}, {"Ë", "E"}, {"Í", "I"},
    {"Î", "I"}, {"Ó", "O"}, {"Ö", "O"}, {"Ú", "U"}, {"Ü", "U"},
};
// Only the accents and diaereses go; the letters stay Greek. "Αθήνα" becomes "Αθηνα", not a Latin
// spelling.
constexpr CharacterPair kGre[] = {
    {"ώ", "ω"}, {"ύ", "υ"}, {"ό", "ο"}, {"ϋ", "υ"}, {"ϊ", "ι"}, {"ΰ", "υ"}, {"ί", "ι"},
    {"ή", "η"}, {"έ", "ε"}, {"ά", "α"}, {"Ϋ", "Υ"}, {"Ϊ", "Ι"}, {"ΐ", "ι"}, {"Ώ", "Ω"},
    {"Ύ", "Υ"}, {"Ό", "Ο"}, {"Ί", "Ι"}, {"Ή", "Η"}, {"Έ", "Ε"}, {"Ά", "Α"},
};

// The languages in the order of the table.
constexpr LanguageRows kBuiltInLanguages[] = {
    {"GER", kGer}, {"UND", kUnd}, {"ALB", kAlb}, {"CZX", kCzx}, {"CZE", kCzx}, {"TUR", kTur},
    {"TUX", kTur}, {"SLV", kSlv}, {"SIX", kSlv}, {"SLO", kSlo}, {"SLX", kSlo}, {"RUM", kRum},
    {"RMX", kRum}, {"POX", kPox}, {"POL", kPox}, {"LAV", kLav}, {"LAX", kLav}, {"LIT", kLit},
    {"LIX", kLit}, {"HUN", kHun}, {"HUX", kHun}, {"SCR", kScr}, {"CRX", kScr}, {"BOS", kScr},
    {"BOX", kScr}, {"MNE", kScr}, {"MNX", kScr}, {"SCT", kScr}, {"SCX", kScr}, {"EST", kEst},
    {"ESX", kEst}, {"DAN", kDan}, {"SWE", kSwe}, {"FIN", kSwe}, {"NOR", kNor}, {"SPA", kSpa},
    {"CAT", kCat}, {"ENG", kEng}, {"ICE", kIce}, {"ITA", kIta}, {"POR", kPor}, {"DUT", kDut},
    {"GRE", kGre},
};

// Compares a row with a bare language id, in the argument order std::lower_bound uses. It may look
// at the language only, the first key of the constructor's sort.
bool LanguageLess(const SpecialCharacterRow& row, int16_t language) {
    return row.language < language;
}

} // namespace

// The rows hold pointers to string literals, so they stay valid for the whole run and are cheap to
// copy. The first one is GER, "ü", "ue".
std::vector<SpecialCharacterSource> BuiltInSpecialCharacters() {
    std::vector<SpecialCharacterSource> rows;
    for (const LanguageRows& language : kBuiltInLanguages) {
        for (const CharacterPair& pair : language.pairs) {
            rows.push_back({language.language, pair.character, pair.transliteration});
        }
    }
    return rows;
}

TransliterationTable::TransliterationTable(const std::vector<SpecialCharacterSource>& rows,
                                           const LanguageResolver& languages) {
    m_rows.reserve(rows.size());
    for (const SpecialCharacterSource& source : rows) {
        SpecialCharacterRow row;
        row.character = Utf8String::FromUtf8(source.character);
        row.transliteration = Utf8String::FromUtf8(source.transliteration);
        // A code that resolves to the undefined language puts its row among those Transliterate
        // applies to words of every language, not just to one.
        row.language = ResolveRowLanguage(languages, Utf8String::FromUtf8(source.language));
        m_rows.push_back(row);
    }
    // The language must be the first key, or the binary search in ApplyLanguage would miss rows.
    // The other keys make the order independent of the input order, which std::sort alone would
    // not guarantee for ties. That matters when a language lists one character twice: the row with
    // the smaller transliteration runs first and leaves the second nothing to replace.
    std::sort(m_rows.begin(), m_rows.end(),
              [](const SpecialCharacterRow& a, const SpecialCharacterRow& b) {
                  if (a.language != b.language) {
                      return a.language < b.language;
                  }
                  const int32_t lengthA = a.character.Length();
                  const int32_t lengthB = b.character.Length();
                  if (lengthA != lengthB) {
                      return lengthA < lengthB;
                  }
                  if (const int c = a.character.Compare(b.character); c != 0) {
                      return c < 0;
                  }
                  return a.transliteration.Compare(b.transliteration) < 0;
              });
}

// Starts at the first row of the language and stops at the first row of another; a language
// without rows leaves the word unchanged. Each row works on the result of the row before it. With
// the built-in lists no replacement contains a character that another row looks for, so nothing is
// replaced twice. German "Übergröße" becomes "Uebergroesse".
void TransliterationTable::ApplyLanguage(Utf8String& word, int16_t language) const {
    auto first = std::lower_bound(m_rows.begin(), m_rows.end(), language, LanguageLess);
    for (auto it = first; it != m_rows.end() && it->language == language; ++it) {
        word = word.ReplaceAll(it->character, it->transliteration);
    }
}

Utf8String TransliterationTable::Transliterate(const Utf8String& word, int16_t language) const {
    Utf8String result = word;
    // Here rows of different languages compete for the same character, and the lowest language id
    // that lists it wins, since its row runs first and leaves no occurrence behind. Whether "ü"
    // ends as "ue" or "u" thus depends on the ids the resolver gave out, not on the order of the
    // built-in table.
    if (language == kUndefinedLanguage) {
        for (const SpecialCharacterRow& row : m_rows) {
            result = result.ReplaceAll(row.character, row.transliteration);
        }
        return result;
    }
    // The language's own rows must run first. Danish "Århus" becomes "Aarhus" through kDan; with
    // the undefined rows first, Å would already be "A" and the result "Arhus". The second pass
    // then catches foreign accents the language does not list, such as é in a Danish word.
    ApplyLanguage(result, language);
    ApplyLanguage(result, kUndefinedLanguage);
    return result;
}
