#pragma once
// The transliteration table of the address search: its special-character rows name national
// and accented characters and the plain letters that replace them in the words of one language
// ("ü" becomes "ue" in German words); the rows of the undefined language "UND" apply to words
// of every language.
//
// A loaded table is immutable and may be shared by any number of threads.

#include <cstdint>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/LanguageResolver.h"

// One row as a table holds it: UTF-8 texts, the language as its three-letter code.
struct SpecialCharacterSource {
    const char* language;
    const char* character;       // exactly one character
    const char* transliteration; // one or two characters
};

struct SpecialCharacterRow {
    Utf8String character;
    Utf8String transliteration;
    int16_t language = kUndefinedLanguage;
};

// The built-in table of 731 rows in 43 languages, language by language in table order.
std::vector<SpecialCharacterSource> BuiltInSpecialCharacters();

class TransliterationTable {
public:
    // Resolves each row's language (an unknown code is logged and becomes the undefined
    // language) and sorts the rows: language id, then character length, character and
    // transliteration ascending.
    TransliterationTable(const std::vector<SpecialCharacterSource>& rows,
                         const LanguageResolver& languages);

    const std::vector<SpecialCharacterRow>& Rows() const noexcept { return m_rows; }

    // The word of language `language` with its special characters replaced: the rows of the
    // language, then those of the undefined language; a word of the undefined language takes
    // every row of the table. Each row replaces every occurrence, left to right, and does not
    // rescan what it inserted. Characters no row covers stay.
    Utf8String Transliterate(const Utf8String& word, int16_t language) const;

private:
    void ApplyLanguage(Utf8String& word, int16_t language) const;

    std::vector<SpecialCharacterRow> m_rows;
};
