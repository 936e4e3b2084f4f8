#pragma once
// The phoneme table of the phonetic address search: rewrite rules that turn a word into its
// phonetic key, each replacing a letter group at the start of the word, at its end, as the
// whole word or anywhere, for the words of one language.
//
// A loaded table is immutable and may be shared by any number of threads.

#include <cstdint>
#include <span>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/LanguageResolver.h"

enum EPhonemePosition : int32_t {
    ppStart = 1,
    ppWholeWord = 2,
    ppEnd = 3,
    ppAnywhere = 4,
};

// One rule as a table holds it: texts in UTF-8, the language as its three-letter code.
struct PhonemeRuleSource {
    const char* id;          // four digits; orders the rules of one language
    const char* pattern;     // lower case, one to four characters
    const char* replacement; // lower case, may be empty
    const char* language;
    int32_t position; // EPhonemePosition
};

struct PhonemeRule {
    Utf8String id;
    Utf8String pattern;
    Utf8String replacement;
    int16_t language = kUndefinedLanguage;
    int32_t position = ppAnywhere;
};

// The built-in table of 135 rules, language block by language block.
std::span<const PhonemeRuleSource> BuiltInPhonemeRules() noexcept;

class PhonemeKeyTable {
public:
    // Resolves each row's language (an unknown code is logged and becomes the undefined
    // language, whose rules apply to every word) and sorts the rules: language id ascending,
    // then id descending, then pattern, replacement and position ascending.
    PhonemeKeyTable(std::span<const PhonemeRuleSource> rows, const LanguageResolver& languages);

    const std::vector<PhonemeRule>& Rules() const noexcept { return m_rules; }

    // The key of a word of language `language`: each rule of the undefined language, then each
    // rule of the word's language, applied once in sorted order to the word as the previous
    // rules left it. A language without rules adds nothing.
    Utf8String MakeKey(const Utf8String& word, int16_t language) const;

    // One rule on one word; texts compare byte-wise, lengths count characters. Text that a
    // rule inserted is not scanned again by the same rule.
    static Utf8String ApplyRule(const PhonemeRule& rule, const Utf8String& word);

private:
    void ApplyLanguage(Utf8String& word, int16_t language) const;

    std::vector<PhonemeRule> m_rules;
};
