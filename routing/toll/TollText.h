#pragma once
// Text helpers of the toll library's own files: line reading, field splitting, language codes
// and the names of an item in several languages.

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace toll {

// The next line of the stream without its line feed (and a carriage return before it); lines
// longer than maxLength bytes are cut there and the rest of the line is skipped. False at the
// end of the stream with nothing read.
bool ReadTextLine(std::FILE* file, std::string& line, size_t maxLength = 4095);

// The ";"-separated fields of a line, through the line tokenizer; an empty line has none.
std::vector<std::string> SplitFields(const std::string& line);

// Language id (MARCTransform) of a three-letter code; 57 ("UND") when the code is not known.
int32_t LanguageIdOf(const std::string& code);
// Three-letter code of a language id; "UND" for an unknown id.
std::string LanguageCodeOf(int32_t language);

// Decimal number at the start of a text, as atoi/atof read it: 0 when it does not parse.
int32_t ParseInt(const std::string& text);
double ParseDouble(const std::string& text);

// The names of an item, one per language, in the order they were added.
class LanguageNames {
public:
    // Adds or replaces the text of the language.
    void Add(int32_t language, const std::string& text);
    // The text of the language; without it the first text (found false); empty without texts.
    std::string Text(int32_t language, bool* found = nullptr) const;
    bool Has(int32_t language) const;
    const std::vector<std::pair<int32_t, std::string>>& Entries() const noexcept {
        return m_entries;
    }
    size_t Count() const noexcept { return m_entries.size(); }
    bool operator==(const LanguageNames& other) const = default;

private:
    std::vector<std::pair<int32_t, std::string>> m_entries;
};

} // namespace toll
