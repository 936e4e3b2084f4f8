/*
 * Turns rows of text rewrite rules into a sorted vector and runs a word through it to get the
 * word's phonetic key. The constructor resolves each row's language and sorts; after that only
 * const and static methods work with the rules. MakeKey asks ApplyLanguage for the undefined
 * language's block and then for the word's own; ApplyLanguage finds a block by binary search and
 * feeds the word through ApplyRule, one rule after another. Both the search and the resulting key
 * depend on the sort order, so changing it changes the keys.
 */
#include "kernel/locating/index/PhonemeTable.h"

#include <algorithm>
#include <tuple>

namespace {

// By language: German ("GER"), Danish ("DAN"), English ("ENG"), Dutch ("DUT"), French ("FRE").
constexpr PhonemeRuleSource kBuiltInRules[] = {
    {"0038", "aeu", "eu", "GER", ppAnywhere},  {"0037", "au", "a@", "GER", ppAnywhere},
    {"0036", "ch", "-c", "GER", ppAnywhere},   {"0035", "ck", "-c", "GER", ppAnywhere},
    {"0034", "cs", "x-", "GER", ppAnywhere},   {"0033", "cz", "c-", "GER", ppAnywhere},
    {"0032", "ds", "c-", "GER", ppAnywhere},   {"0031", "ei", "ay", "GER", ppAnywhere},
    {"0030", "ai", "ay", "GER", ppAnywhere},   {"0029", "eu", "oy", "GER", ppAnywhere},
    {"0028", "aeu", "oy", "GER", ppAnywhere},  {"0027", "ey", "ay", "GER", ppAnywhere},
    {"0026", "oe", "ö-", "GER", ppAnywhere},   {"0025", "ou", "@-", "GER", ppAnywhere},
    {"0024", "pf", "v-", "GER", ppAnywhere},   {"0023", "ph", "v-", "GER", ppAnywhere},
    {"0022", "qu", "kv", "GER", ppAnywhere},   {"0021", "sc", "c-", "GER", ppAnywhere},
    {"0020", "sz", "c-", "GER", ppAnywhere},   {"0019", "ts", "c-", "GER", ppAnywhere},
    {"0018", "tz", "c-", "GER", ppAnywhere},   {"0017", "ue", "y-", "GER", ppAnywhere},
    {"0016", "z", "c", "GER", ppAnywhere},     {"0015", "k", "c", "GER", ppAnywhere},
    {"0014", "g", "c", "GER", ppAnywhere},     {"0013", "q", "c", "GER", ppAnywhere},
    {"0012", "ae", "e", "GER", ppAnywhere},    {"0011", "ue", "y", "GER", ppAnywhere},
    {"0010", "i", "y", "GER", ppAnywhere},     {"0009", "j", "y", "GER", ppAnywhere},
    {"0008", "ss", "s", "GER", ppAnywhere},    {"0007", "f", "v", "GER", ppAnywhere},
    {"0006", "w", "v", "GER", ppAnywhere},     {"0005", "p", "b", "GER", ppAnywhere},
    {"0004", "t", "d", "GER", ppAnywhere},     {"0003", "@", "u", "GER", ppAnywhere},
    {"0002", "e", "", "GER", ppAnywhere},      {"0001", "h", "", "GER", ppAnywhere},
    {"0106", "t", "d", "DAN", ppAnywhere},     {"0105", "s", "c", "DAN", ppAnywhere},
    {"0104", "p", "b", "DAN", ppAnywhere},     {"0103", "w", "b", "DAN", ppAnywhere},
    {"0102", "v", "b", "DAN", ppAnywhere},     {"0101", "k", "g", "DAN", ppAnywhere},
    {"0228", "pn", "n", "ENG", ppStart},       {"0227", "ae", "e", "ENG", ppStart},
    {"0226", "kn", "n", "ENG", ppStart},       {"0225", "h", "", "ENG", ppStart},
    {"0224", "gn", "n", "ENG", ppAnywhere},    {"0223", "wr", "r", "ENG", ppStart},
    {"0222", "x", "s", "ENG", ppStart},        {"0221", "wh", "w", "ENG", ppStart},
    {"0220", "mb", "m", "ENG", ppEnd},         {"0219", "gh", "", "ENG", ppEnd},
    {"0218", "ane", "eyn", "ENG", ppAnywhere}, {"0217", "aze", "eys", "ENG", ppAnywhere},
    {"0216", "ase", "eys", "ENG", ppAnywhere}, {"0215", "ae", "ey", "ENG", ppAnywhere},
    {"0214", "ge", "j", "ENG", ppAnywhere},    {"0213", "e", "", "ENG", ppEnd},
    {"0212", "ai", "ey", "ENG", ppAnywhere},   {"0211", "ei", "ey", "ENG", ppAnywhere},
    {"0210", "ay", "ey", "ENG", ppAnywhere},   {"0209", "sk", "sh", "ENG", ppAnywhere},
    {"0208", "sch", "sh", "ENG", ppAnywhere},  {"0207", "ea", "e", "ENG", ppAnywhere},
    {"0206", "ew", "u", "ENG", ppAnywhere},    {"0205", "ou", "u", "ENG", ppAnywhere},
    {"0204", "qu", "c", "ENG", ppAnywhere},    {"0203", "i", "y", "ENG", ppAnywhere},
    {"0202", "j", "y", "ENG", ppAnywhere},     {"0201", "s", "c", "ENG", ppAnywhere},
    {"0338", "ae", "a", "DUT", ppAnywhere},    {"0337", "eu", "e", "DUT", ppAnywhere},
    {"0336", "ui", "e", "DUT", ppAnywhere},    {"0335", "ij", "y", "DUT", ppAnywhere},
    {"0334", "ei", "y", "DUT", ppAnywhere},    {"0333", "ey", "y", "DUT", ppAnywhere},
    {"0332", "i", "y", "DUT", ppAnywhere},     {"0331", "ye", "y", "DUT", ppAnywhere},
    {"0330", "oi", "o", "DUT", ppAnywhere},    {"0329", "ow", "o", "DUT", ppAnywhere},
    {"0328", "ue", "u", "DUT", ppAnywhere},    {"0327", "oe", "u", "DUT", ppAnywhere},
    {"0326", "ou", "u", "DUT", ppAnywhere},    {"0325", "uoy", "ooi", "DUT", ppAnywhere},
    {"0324", "au", "ou", "DUT", ppAnywhere},   {"0323", "sch", "s", "DUT", ppAnywhere},
    {"0322", "ks", "s", "DUT", ppAnywhere},    {"0321", "x", "s", "DUT", ppAnywhere},
    {"0320", "z", "s", "DUT", ppAnywhere},     {"0319", "gch", "g", "DUT", ppAnywhere},
    {"0318", "ch", "g", "DUT", ppAnywhere},    {"0317", "gh", "g", "DUT", ppAnywhere},
    {"0316", "ch", "g", "DUT", ppAnywhere},    {"0315", "qu", "g", "DUT", ppAnywhere},
    {"0314", "cq", "g", "DUT", ppAnywhere},    {"0313", "q", "g", "DUT", ppAnywhere},
    {"0312", "c", "g", "DUT", ppAnywhere},     {"0311", "k", "g", "DUT", ppAnywhere},
    {"0310", "ngk", "nk", "DUT", ppAnywhere},  {"0309", "dt", "d", "DUT", ppAnywhere},
    {"0308", "t", "d", "DUT", ppAnywhere},     {"0307", "th", "d", "DUT", ppAnywhere},
    {"0306", "f", "v", "DUT", ppAnywhere},     {"0305", "wh", "v", "DUT", ppAnywhere},
    {"0304", "w", "v", "DUT", ppAnywhere},     {"0303", "ph", "v", "DUT", ppAnywhere},
    {"0302", "mh", "m", "DUT", ppAnywhere},    {"0301", "um", "em", "DUT", ppAnywhere},
    {"0425", "ant", "an", "FRE", ppAnywhere},  {"0424", "ent", "en", "FRE", ppAnywhere},
    {"0423", "euil", "eu", "FRE", ppAnywhere}, {"0422", "eux", "eu", "FRE", ppAnywhere},
    {"0421", "ueil", "eu", "FRE", ppAnywhere}, {"0420", "aux", "au", "FRE", ppAnywhere},
    {"0419", "eau", "au", "FRE", ppAnywhere},  {"0418", "eaux", "au", "FRE", ppAnywhere},
    {"0417", "ont", "o", "FRE", ppAnywhere},   {"0416", "oue", "ou", "FRE", ppAnywhere},
    {"0415", "oux", "ou", "FRE", ppAnywhere},  {"0414", "oit", "oi", "FRE", ppAnywhere},
    {"0413", "oix", "oi", "FRE", ppAnywhere},  {"0412", "ch", "c", "FRE", ppEnd},
    {"0411", "ch", "j", "FRE", ppAnywhere},    {"0410", "ck", "c", "FRE", ppAnywhere},
    {"0409", "s", "", "FRE", ppEnd},           {"0408", "ie", "i", "FRE", ppAnywhere},
    {"0407", "i", "y", "FRE", ppAnywhere},     {"0406", "u", "y", "FRE", ppAnywhere},
    {"0405", "f", "v", "FRE", ppAnywhere},     {"0404", "k", "c", "FRE", ppAnywhere},
    {"0403", "p", "b", "FRE", ppAnywhere},     {"0402", "t", "d", "FRE", ppAnywhere},
    {"0401", "s", "c", "FRE", ppAnywhere},
};

// Compares a rule with a bare language id, in the argument order std::lower_bound uses. It has to
// agree with the first key of the constructor's sort, or the binary search would miss blocks.
bool LanguageLess(const PhonemeRule& rule, int16_t language) {
    return rule.language < language;
}

} // namespace

// The view points at a constant array with static storage, so it stays valid for the whole run and
// the caller frees nothing.
std::span<const PhonemeRuleSource> BuiltInPhonemeRules() noexcept {
    return kBuiltInRules;
}

PhonemeKeyTable::PhonemeKeyTable(std::span<const PhonemeRuleSource> rows,
                                 const LanguageResolver& languages) {
    m_rules.reserve(rows.size());
    for (const PhonemeRuleSource& row : rows) {
        PhonemeRule rule;
        rule.id = Utf8String::FromUtf8(row.id);
        rule.pattern = Utf8String::FromUtf8(row.pattern);
        rule.replacement = Utf8String::FromUtf8(row.replacement);
        rule.language = ResolveRowLanguage(languages, Utf8String::FromUtf8(row.language));
        rule.position = row.position;
        m_rules.push_back(rule);
    }
    // Within a language the highest id runs first, and letter groups rely on that: German 0036 has
    // to see "ch" before 0001 deletes every "h", and 0038 turns "aeu" into "eu" so that 0029 can
    // make it "oy". Renumbering a rule can therefore change keys.
    std::sort(m_rules.begin(), m_rules.end(), [](const PhonemeRule& a, const PhonemeRule& b) {
        if (a.language != b.language) {
            return a.language < b.language;
        }
        // Ids are compared as text, which matches their order as numbers only while all have the
        // same width: an id "99" would count as higher than "0100" and run earlier.
        if (const int c = a.id.Compare(b.id); c != 0) {
            return c > 0;
        }
        // std::sort does not keep the order of equal elements, so the remaining fields break ties.
        // Rules that are still equal match in all five fields, and their order cannot matter.
        if (const int c = a.pattern.Compare(b.pattern); c != 0) {
            return c < 0;
        }
        if (const int c = a.replacement.Compare(b.replacement); c != 0) {
            return c < 0;
        }
        return a.position < b.position;
    });
}

Utf8String PhonemeKeyTable::ApplyRule(const PhonemeRule& rule, const Utf8String& word) {
    // Must come before the switch: the empty prefix or suffix of a word equals an empty pattern,
    // so a start or end rule would otherwise add its replacement to every word.
    if (rule.pattern.IsEmpty()) {
        return word; // a stored table's empty pattern finds nothing
    }
    // Counted in characters like the cuts below, so a pattern with a multi-byte letter such as "ö"
    // is still cut at the right place.
    const int32_t patternLength = rule.pattern.Length();
    switch (rule.position) {
    case ppStart:
        if (word.Length() >= patternLength && word.Left(patternLength) == rule.pattern) {
            return rule.replacement + word.Mid(patternLength, -1);
        }
        return word;
    case ppWholeWord:
        return word == rule.pattern ? rule.replacement : word;
    case ppEnd: {
        // English 0220 on "lamb" keeps the first 4 - 2 = 2 characters and adds "m", which gives
        // "lam"; "lambs" stays as it is because the group is not at its end.
        const int32_t length = word.Length();
        if (length >= patternLength && word.Right(patternLength) == rule.pattern) {
            return word.Left(length - patternLength) + rule.replacement;
        }
        return word;
    }
    case ppAnywhere:
        return word.ReplaceAll(rule.pattern, rule.replacement);
    default:
        return word; // a position no rule defines changes nothing
    }
}

void PhonemeKeyTable::ApplyLanguage(Utf8String& word, int16_t language) const {
    // Lands on the first rule of the language or, when it has none, on the first rule of a higher
    // language or the end; in those two cases the loop body never runs.
    auto first = std::lower_bound(m_rules.begin(), m_rules.end(), language, LanguageLess);
    for (auto it = first; it != m_rules.end() && it->language == language; ++it) {
        // Each rule sees the output of the one before. English "rough" loses its final "gh" to
        // 0219 and becomes "rou", and 0205 then makes it "ru".
        word = ApplyRule(*it, word);
    }
}

// In the French block "beaux" becomes "beau" by 0420, "bau" by 0419 and "bay" by 0406; 0418 for
// "eaux" finds nothing by then.
Utf8String PhonemeKeyTable::MakeKey(const Utf8String& word, int16_t language) const {
    Utf8String key = word;
    ApplyLanguage(key, kUndefinedLanguage);
    // Without this test a word of the undefined language would pass the same block twice, and a
    // second pass can change the result: an end rule that strips one "s", like French 0409, would
    // take two from "ss".
    if (language != kUndefinedLanguage) {
        ApplyLanguage(key, language);
    }
    return key;
}
