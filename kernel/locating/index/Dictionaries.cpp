/*
 * Loads term, rule and special-character records into sorted entry lists and rewrites word lists
 * or texts by walking those entries in order. A loader goes through AddEntry, which marks the list
 * unsorted; the next Process call sorts it, looks the untouched input up in the result cache, and
 * on a miss rewrites the input in place and stores the outcome. Order carries meaning throughout,
 * because an entry works on what the entries before it left. Affix and abbreviation entries pass
 * through PrepareEntryText while they are added, so the special characters must be loaded before
 * them.
 */
#include "kernel/locating/index/Dictionaries.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>

#include "common/log/LogClient.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/PhonemeTable.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr const char* kClosingLine = "----------------------------------";

// The sorted entries' run of one language, found by binary search on the language alone.
template <typename Entry>
std::pair<size_t, size_t> RangeOf(const std::vector<Entry>& entries, uint16_t language) {
    // Two comparators are needed because lower_bound passes the entry first and upper_bound passes
    // the language first.
    const auto less = [](const Entry& e, uint16_t l) { return e.Language < l; };
    const auto greater = [](uint16_t l, const Entry& e) { return l < e.Language; };
    const auto first = std::lower_bound(entries.begin(), entries.end(), language, less);
    const auto last = std::upper_bound(first, entries.end(), language, greater);
    // Indexes of a half-open run. With entry languages 3, 3, 7, 57 the language 7 gives {2, 3};
    // language 5, which has no entry, gives the empty run {2, 2}.
    return {static_cast<size_t>(first - entries.begin()),
            static_cast<size_t>(last - entries.begin())};
}

// Calls try(entry) over the entries that apply to an input of the language until it answers
// false: every entry for language 57, else those of 57 first, then the language's. Returns
// false when an entry stopped the walk.
template <typename Entry, typename Try>
bool WalkCommonFirst(const std::vector<Entry>& entries, uint16_t language, Try&& attempt) {
    const auto walk = [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            if (!attempt(entries[i])) {
                return false;
            }
        }
        return true;
    };
    // Without this branch an input of language 57 would walk the run of 57 twice and miss the
    // entries of the other languages.
    if (language == kAnyLanguage) {
        return walk(0, entries.size());
    }
    const auto common = RangeOf(entries, kAnyLanguage);
    // A stop in the common run ends the whole walk, so the language's own entries are then not
    // tried at all.
    if (!walk(common.first, common.second)) {
        return false;
    }
    const auto own = RangeOf(entries, language);
    return walk(own.first, own.second);
}

// W and N agree over the shorter length; lengthOrder tells whether W is shorter (-1), as long
// (0) or longer (1).
bool Agree(const Utf8String& word, const Utf8String& name, int& lengthOrder) {
    // An agreement alone is no match: "str" agrees with "strasse" with order -1. Callers must test
    // lengthOrder as well, 0 for the whole word and above 0 for a real prefix.
    return word.ComparePrefix(name, &lengthOrder) == 0;
}

bool EndsWith(const Utf8String& word, const Utf8String& name, int32_t nameLength) {
    // The length is tested first, so Right is not asked for more than the word holds.
    return word.Length() >= nameLength && word.Right(nameLength) == name;
}

} // namespace

// The "%*s" with an empty string prints width blanks, which is how the Dump methods indent an
// entry under its dictionary's heading.
void CDictionaryEntry::Dump(int32_t width) const {
    LogFormat(kChannel, loglevel::Detail, "%*sName:%s, Language:%d", width, "", Name.CStr(),
              Language);
}

void CAffixEntry::Dump(int32_t width) const {
    LogFormat(kChannel, loglevel::Detail,
              "%*sName:%s, Language:%d, Code:%d, Weight:%d, Position:%d, Separator:%d", width, "",
              Name.CStr(), Language, Code, Weight, Position, Separator);
}

void CAbbreviationEntry::Dump(int32_t width) const {
    LogFormat(kChannel, loglevel::Detail, "%*sName:%s, Language:%d, Abbreviation:%s, Position:%d",
              width, "", Name.CStr(), Language, Abbreviation.CStr(), Position);
}

// Phoneme entries inherit this method, so their RuleKind and RuleId do not appear in the log.
void CReplacementEntry::Dump(int32_t width) const {
    LogFormat(kChannel, loglevel::Detail, "%*sName:%s, Language:%d, DestName:%s", width, "",
              Name.CStr(), Language, DestName.CStr());
}

// Takes copies of everything in the list that can influence the answer. It must be built before
// processing starts, since the list is then changed in place and would no longer describe the
// input.
WordListKey::WordListKey(const WordList& list, uint16_t keyLanguage, bool keyFlag)
    : language(keyLanguage), flag(keyFlag) {
    words.reserve(static_cast<size_t>(list.Count()));
    attributes.reserve(static_cast<size_t>(list.Count()));
    for (int32_t i = 0; i < list.Count(); ++i) {
        words.emplace_back(list[i].text, list[i].fields.Bits());
        attributes.emplace_back(list[i].weight, list[i].affix, list[i].numeric, list[i].span);
    }
}

bool WordListKey::operator<(const WordListKey& other) const {
    return std::tie(language, flag, words, attributes) <
           std::tie(other.language, other.flag, other.words, other.attributes);
}

bool WordListKey::operator==(const WordListKey& other) const {
    return language == other.language && flag == other.flag && words == other.words &&
           attributes == other.attributes;
}

// Attributes are left out of the hash. Lists that differ in nothing else share a bucket and are
// told apart by operator==; equal keys still hash alike, as the container requires.
size_t WordListKeyHash::operator()(const WordListKey& key) const noexcept {
    // The flag takes the lowest bit, so language 7 with the flag set starts from 15 and without it
    // from 14.
    size_t hash = static_cast<size_t>(key.language) << 1 | static_cast<size_t>(key.flag);
    for (const auto& [text, fields] : key.words) {
        const size_t value =
            std::hash<std::string_view>()(std::string_view(text.CStr())) ^ (size_t{fields} << 48);
        // The hash so far is shifted into each step, which makes the order of the words count: the
        // same two words swapped normally give another value.
        hash ^= value + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
    }
    return hash;
}

// Affixes ------------------------------------------------------------------------------------

int32_t CAffixDictionary::Init() {
    LogFormat(kChannel, loglevel::Detail, "%s", InitMessage());
    return Load(m_pSource);
}

// Appends to the entries already held; it does not clear them. A record with an unreadable field
// is left out and the walk goes on to the next one.
int32_t CAffixDictionary::Load(TermRecordCursor* source) {
    if (source == nullptr || source->MoveFirst() != 0) {
        return 0; // no records or no data: nothing to add
    }
    int32_t status = 0;
    do {
        CAffixEntry entry;
        // The getters fill narrow integers by reference, while the entry keeps position and
        // separator as int32_t, so the values pass through locals.
        uint16_t language = 0;
        uint8_t position = 0;
        uint8_t separator = 0;
        int8_t weight = 0;
        // The bitwise or runs every getter and merges their codes: one nonzero code is enough to
        // make status nonzero and drop the record.
        status = source->GetText(entry.Name) | source->GetCode(entry.Code) |
                 source->GetLanguage(language) | source->GetPosition(position) |
                 source->GetSeparator(separator) | source->GetWeight(weight);
        if (status == 0) {
            entry.Language = language;
            entry.Position = position;
            entry.Separator = separator;
            entry.Weight = weight;
            AddEntry(std::move(entry));
        }
    } while (source->MoveNext() == 0);
    LogFormat(kChannel, loglevel::Detail, "%d entries added",
              static_cast<int32_t>(m_entries.size()));
    return status;
}

// Names are stored in the form the inputs are expected to have, because matching compares the
// texts as they are. Without a database only the lower-casing is done, with no special characters
// replaced.
void CAffixDictionary::AddEntry(CAffixEntry entry) {
    entry.Name = m_pDatabase != nullptr ? m_pDatabase->PrepareEntryText(entry.Name, entry.Language)
                                        : entry.Name;
    if (m_pDatabase == nullptr) {
        entry.Name.MakeLowerUnicode();
    }
    // Trimming comes last so that blanks a replacement leaves at either end go as well.
    entry.Name.Trim();
    m_entries.push_back(std::move(entry));
    // Besides the order, this flag governs the cache: the next Sort also drops results computed
    // without the new entry.
    m_bSorted = false;
}

void CAffixDictionary::Sort() {
    if (m_bSorted) {
        return;
    }
    // Language must stay the first key, as RangeOf searches on it. Position comes second, so
    // within a language prefixes (1) are tried before whole words (2) and suffixes (3); that
    // matters because a suffix hit ends the walk.
    std::stable_sort(
        m_entries.begin(), m_entries.end(), [](const CAffixEntry& a, const CAffixEntry& b) {
            return std::tie(a.Language, a.Position, a.Name, a.Separator, a.Weight, a.Code) <
                   std::tie(b.Language, b.Position, b.Name, b.Separator, b.Weight, b.Code);
        });
    // Cached answers belong to the former set of entries and would otherwise be served for ever.
    m_cache.clear();
    m_bSorted = true;
}

// Needs sorted entries. Being const it cannot sort, so call Sort first after entries were added.
std::pair<size_t, size_t> CAffixDictionary::LanguageRange(uint16_t language) const {
    return RangeOf(m_entries, language);
}

// Tests one entry against the word at current and returns false to end the walk for this word.
// After a split, current is the index SplitAffix returned, and the following entries test the word
// there. The matched flag belongs to one starting word and is shared by its whole walk.
bool CAffixDictionary::TryAffix(WordList& words, int32_t& current, const CAffixEntry& entry,
                                bool& matched, bool wholeWordsOnly) const {
    const Utf8String& name = entry.Name;
    const int32_t nameLength = name.Length();
    int lengthOrder = 0;
    const bool agree = Agree(words[current].text, name, lengthOrder);
    // A word equal to the name is marked whatever the entry's Position is. In whole-words mode the
    // walk continues, so a later equal entry overwrites the weight.
    if (agree && lengthOrder == 0 && !matched) {
        words[current].weight = entry.Weight;
        words[current].affix = true;
        if (wholeWordsOnly) {
            return true;
        }
    } else {
        // Whole-words mode ends here for entries that do not equal the word: it sets marks but
        // never splits, so the number of words stays the same.
        if (wholeWordsOnly) {
            return true;
        }
        // The word must be longer than the name, so that something remains after the cut. Once
        // matched is set, no second prefix is split off and no remainder is marked as a whole
        // word; suffixes are still tried.
        if (agree && lengthOrder > 0 && entry.Position == 1 && !matched) {
            current = words.SplitAffix(current, nameLength, true, entry.Weight);
            matched = true;
        }
    }
    // Read again through current, because a prefix split just above may have moved it to another
    // word.
    const Utf8String& text = words[current].text;
    if (entry.Position == 3 && EndsWith(text, name, nameLength)) {
        // The cut lies where the suffix begins: "hauptstrasse" has 12 letters and "strasse" 7, so
        // it is cut at 5, between "haupt" and "strasse".
        current = words.SplitAffix(current, text.Length() - nameLength, false, entry.Weight);
        return false;
    }
    return true;
}

void CAffixDictionary::ProcessAffixes(WordList& words, uint16_t language, bool wholeWordsOnly) {
    // Must come before the cache lookup, since it is Sort that throws out answers made stale by
    // added entries.
    Sort();
    WordListKey key(words, language, wholeWordsOnly);
    if (const auto hit = m_cache.find(key); hit != m_cache.end()) {
        words = hit->second;
        return;
    }
    // Count is read on each turn, so words that a split adds behind i get a walk of their own,
    // with matched starting at false again.
    for (int32_t i = 0; i < words.Count(); ++i) {
        bool matched = false;
        int32_t current = i;
        WalkCommonFirst(m_entries, language, [&](const CAffixEntry& entry) {
            return TryAffix(words, current, entry, matched, wholeWordsOnly);
        });
    }
    // The key still describes the input while words now holds the result; both go into the cache
    // together.
    m_cache.emplace(std::move(key), words);
}

void CAffixDictionary::Dump(int32_t width) const {
    LogFormat(kChannel, loglevel::Detail, "Affix dictionary%s", kClosingLine);
    // Entries appear in their present order, which is load order until the first Sort.
    for (const CAffixEntry& entry : m_entries) {
        entry.Dump(width + 2);
    }
    LogFormat(kChannel, loglevel::Detail, "%s", kClosingLine);
}

void CRegionAffixDictionary::Dump(int32_t width) const {
    LogFormat(kChannel, loglevel::Detail, "Region affix dictionary%s", kClosingLine);
    CAffixDictionary::Dump(width);
    LogFormat(kChannel, loglevel::Detail, "%s", kClosingLine);
}

void CLinkAffixDictionary::Dump(int32_t width) const {
    LogFormat(kChannel, loglevel::Detail, "Link Affix dictionary%s", kClosingLine);
    CAffixDictionary::Dump(width);
    LogFormat(kChannel, loglevel::Detail, "%s", kClosingLine);
}

// Abbreviations -------------------------------------------------------------------------------

int32_t CAbbreviationDictionary::Init() {
    LogFormat(kChannel, loglevel::Detail, "%s", InitMessage());
    if (m_pTerms == nullptr) {
        // Without a term cursor there is nothing to make a sibling from; Load then adds no entry,
        // logs the count and returns 0.
        return Load(nullptr, m_pRelation, nullptr);
    }
    const std::unique_ptr<TermRecordCursor> abbreviations = m_pTerms->CreateSibling();
    return Load(m_pTerms, m_pRelation, abbreviations.get());
}

// The relation is read in groups, one full term per group and one abbreviation per row, giving one
// entry for each readable pair. With two short forms for one term, two entries with the same Name
// result.
int32_t CAbbreviationDictionary::Load(TermRecordCursor* terms, TermRelationCursor* relation,
                                      TermRecordCursor* abbreviations) {
    int32_t status = 0;
    if (terms != nullptr && relation != nullptr && abbreviations != nullptr &&
        relation->MoveFirst() == 0) {
        do {
            if (relation->PositionFullTerm(*terms) != 0) {
                LogFormat(kChannel, loglevel::Error, "Unknown FullTerm");
                // In a do-while, continue jumps to the condition, so NextGroup still advances and
                // an unknown term costs just its own group. The continue in the inner loop skips
                // one row in the same way.
                continue;
            }
            relation->FirstInGroup();
            do {
                CAbbreviationEntry entry;
                // Assigned rather than merged, so an error in one row does not keep the next row
                // from being added.
                status = terms->GetText(entry.Name);
                if (relation->PositionAbbreviation(*abbreviations) != 0) {
                    LogFormat(kChannel, loglevel::Error, "Unknown Abbreviation");
                    continue;
                }
                uint8_t position = 0;
                uint16_t language = 0;
                status |= abbreviations->GetPosition(position) |
                          abbreviations->GetLanguage(language) |
                          abbreviations->GetText(entry.Abbreviation);
                if (status == 0) {
                    entry.Position = position;
                    // The language is that of the abbreviation record, and AddEntry prepares the
                    // full term with it too.
                    entry.Language = language;
                    AddEntry(std::move(entry));
                }
            } while (relation->NextInGroup() == 0);
        } while (relation->NextGroup() == 0);
    }
    LogFormat(kChannel, loglevel::Detail, "%d entries added",
              static_cast<int32_t>(m_entries.size()));
    return status;
}

void CAbbreviationDictionary::AddEntry(CAbbreviationEntry entry) {
    if (m_pDatabase != nullptr) {
        entry.Name = m_pDatabase->PrepareEntryText(entry.Name, entry.Language);
        entry.Abbreviation = m_pDatabase->PrepareEntryText(entry.Abbreviation, entry.Language);
    } else {
        entry.Name.MakeLowerUnicode();
        entry.Abbreviation.MakeLowerUnicode();
    }
    entry.Name.Trim();
    m_entries.push_back(std::move(entry));
    m_bSorted = false;
}

void CAbbreviationDictionary::Sort() {
    if (m_bSorted) {
        return;
    }
    // Position is the second key for the same reason as with affixes: a suffix replacement stops
    // the walk, so the entries of positions 1 and 2 in that language must have had their turn.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CAbbreviationEntry& a, const CAbbreviationEntry& b) {
                         return std::tie(a.Language, a.Position, a.Name, a.Abbreviation) <
                                std::tie(b.Language, b.Position, b.Name, b.Abbreviation);
                     });
    m_cache.clear();
    m_bSorted = true;
}

std::pair<size_t, size_t> CAbbreviationDictionary::LanguageRange(uint16_t language) const {
    return RangeOf(m_entries, language);
}

// Replaces the matched part of one word and returns false to end its walk. A whole-word or prefix
// hit returns true, so later entries test the new text and replacements can chain. Entries of
// Position 4 match no branch.
bool CAbbreviationDictionary::TryAbbreviation(WordRecord& word, const CAbbreviationEntry& entry) {
    // Text, weight and fields are copied first because each branch overwrites the record with a
    // fresh one before using them.
    const Utf8String text = word.text;
    const Utf8String& name = entry.Name;
    const int32_t nameLength = name.Length();
    int lengthOrder = 0;
    const bool agree = Agree(text, name, lengthOrder);
    const int32_t weight = word.weight;
    const AddressFieldSet fields = word.fields;
    if (entry.Position == 2 && agree && lengthOrder == 0) {
        // A replaced whole word keeps its field set but falls back to the default weight, unlike
        // the two partial replacements below.
        word = WordRecord();
        word.fields = fields;
        word.text = entry.Abbreviation;
        return true;
    }
    if (entry.Position == 1 && agree && lengthOrder > 0) {
        word = WordRecord();
        word.weight = weight;
        word.fields = fields;
        // Only the prefix changes: with the name "sankt" and the abbreviation "st", "sanktgeorg"
        // becomes "stgeorg".
        word.text = entry.Abbreviation + text.Mid(nameLength, -1);
        return true;
    }
    if (entry.Position == 3 && EndsWith(text, name, nameLength)) {
        word = WordRecord();
        word.weight = weight;
        word.fields = fields;
        // With "strasse" shortened to "str", "hauptstrasse" keeps its first 12 - 7 = 5 letters and
        // becomes "hauptstr". A word equal to the name matches here too, with nothing left in
        // front, and becomes "str".
        word.text = text.Left(text.Length() - nameLength) + entry.Abbreviation;
        return false;
    }
    return true;
}

void CAbbreviationDictionary::ProcessAbbreviations(WordList& words, uint16_t language) {
    Sort();
    // The flag has no meaning for abbreviations; a constant false keeps it from splitting the
    // cache.
    WordListKey key(words, language, false);
    if (const auto hit = m_cache.find(key); hit != m_cache.end()) {
        words = hit->second;
        return;
    }
    // Words are rewritten in place, so unlike affix processing this neither adds nor removes any.
    for (int32_t i = 0; i < words.Count(); ++i) {
        WalkCommonFirst(m_entries, language, [&](const CAbbreviationEntry& entry) {
            return TryAbbreviation(words[i], entry);
        });
    }
    m_cache.emplace(std::move(key), words);
}

void CAbbreviationDictionary::Dump(int32_t width) const {
    LogFormat(kChannel, loglevel::Detail, "Abbreviation dictionary%s", kClosingLine);
    for (const CAbbreviationEntry& entry : m_entries) {
        entry.Dump(width + 2);
    }
    LogFormat(kChannel, loglevel::Detail, "%s", kClosingLine);
}

void CRegionAbbreviationDictionary::Dump(int32_t width) const {
    LogFormat(kChannel, loglevel::Detail, "Region abbreviation dictionary%s", kClosingLine);
    CAbbreviationDictionary::Dump(width);
    LogFormat(kChannel, loglevel::Detail, "%s", kClosingLine);
}

void CLinkAbbreviationDictionary::Dump(int32_t width) const {
    LogFormat(kChannel, loglevel::Detail, "Link abbreviation dictionary%s", kClosingLine);
    CAbbreviationDictionary::Dump(width);
    LogFormat(kChannel, loglevel::Detail, "%s", kClosingLine);
}

// Special characters and phonemes -------------------------------------------------------------

int32_t CSpecialCharacterDictionary::Init() {
    LogFormat(kChannel, loglevel::Info, "Initializing special characters dictionary");
    // Cleared first, so a repeated Init reloads the table instead of doubling its entries.
    m_entries.clear();
    if (m_pTable != nullptr && m_pTable->MoveFirst() == 0) {
        SpecialCharacterRow row;
        do {
            if (m_pTable->GetRow(row) == 0) {
                CReplacementEntry entry;
                entry.Name = row.character;
                entry.Language = static_cast<uint16_t>(row.language);
                entry.DestName = row.transliteration;
                AddEntry(entry);
            }
        } while (m_pTable->MoveNext() == 0);
    }
    LogFormat(kChannel, loglevel::Info, "%d entries added", static_cast<int32_t>(m_entries.size()));
    return 0;
}

// The entry is stored as the table gives it, neither lower-cased nor trimmed: this dictionary is
// itself a step of PrepareEntryText and cannot be prepared by it.
void CSpecialCharacterDictionary::AddEntry(const CReplacementEntry& entry) {
    m_entries.push_back(entry);
    m_bSorted = false;
}

void CSpecialCharacterDictionary::Sort() {
    if (m_bSorted) {
        return;
    }
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CReplacementEntry& a, const CReplacementEntry& b) {
                         // The lengths need names of their own because std::tie binds to
                         // variables, not to temporaries. Shorter names sort first, so a
                         // one-character entry is applied before a longer one that contains that
                         // character.
                         const int32_t la = a.Name.Length();
                         const int32_t lb = b.Name.Length();
                         return std::tie(a.Language, la, a.Name, a.DestName) <
                                std::tie(b.Language, lb, b.Name, b.DestName);
                     });
    m_cache.clear();
    m_bSorted = true;
}

std::pair<size_t, size_t> CSpecialCharacterDictionary::LanguageRange(uint16_t language) const {
    return RangeOf(m_entries, language);
}

void CSpecialCharacterDictionary::ProcessSpecialCharacters(Utf8String& text, uint16_t language) {
    Sort();
    TextCacheKey key(language, text);
    if (const auto hit = m_cache.find(key); hit != m_cache.end()) {
        text = hit->second;
        return;
    }
    // The bytes the text holds, a bit each: an entry whose first byte it lacks cannot occur in
    // it, so the search for most entries is a look at one bit. A replacement changes the bytes.
    std::array<uint64_t, 4> holds{};
    const auto note = [&holds, &text] {
        holds = {};
        for (const char* c = text.CStr(); *c != 0; ++c) {
            // Through unsigned char, since a plain char may be negative for bytes from 128 up and
            // would index outside the array.
            const auto byte = static_cast<unsigned char>(*c);
            // Four words of 64 bits cover the 256 byte values: byte 195 sets bit 3 of holds[3], as
            // 195 / 64 is 3 with remainder 3.
            holds[byte >> 6] |= uint64_t{1} << (byte & 63);
        }
    };
    note();
    const auto apply = [&text, &holds, &note](size_t first, size_t last, const auto& entries) {
        // Most entries do not occur in a text: it is only replaced (a copy of the shared text
        // made and released) where one does.
        for (size_t i = first; i < last; ++i) {
            const char* name = entries[i].Name.CStr();
            const auto byte = static_cast<unsigned char>(*name);
            // The test for 0 skips empty names, which strstr would find in every text. A set bit
            // shows merely that the first byte occurs somewhere, so strstr still has to confirm
            // the whole name.
            if (byte != 0 && (holds[byte >> 6] >> (byte & 63) & 1) != 0 &&
                std::strstr(text.CStr(), name) != nullptr) {
                text = text.ReplaceAll(entries[i].Name, entries[i].DestName);
                // The replacement may bring in bytes the text lacked. If one entry turns a
                // character into "ss", a later entry starting with "s" would be skipped on the old
                // bits.
                note();
            }
        }
    };
    if (language == kAnyLanguage) {
        apply(0, m_entries.size(), m_entries);
    } else {
        // The order is the reverse of WalkCommonFirst: the language's own transliteration reaches
        // a character before a common entry can replace it.
        const auto own = RangeOf(m_entries, language);
        apply(own.first, own.second, m_entries);
        const auto common = RangeOf(m_entries, kAnyLanguage);
        apply(common.first, common.second, m_entries);
    }
    m_cache.emplace(std::move(key), text);
}

int32_t CPhonemeDictionary::Init() {
    LogFormat(kChannel, loglevel::Detail, "Initializing phoneme dictionary");
    m_entries.clear();
    if (m_pTable != nullptr && m_pTable->MoveFirst() == 0) {
        PhonemeRule rule;
        do {
            if (m_pTable->GetRule(rule) == 0) {
                CPhonemeEntry entry;
                entry.Name = rule.pattern;
                entry.Language = static_cast<uint16_t>(rule.language);
                entry.DestName = rule.replacement;
                entry.RuleKind = rule.position;
                entry.RuleId = rule.id;
                AddEntry(entry);
            }
        } while (m_pTable->MoveNext() == 0);
    }
    LogFormat(kChannel, loglevel::Detail, "%d entries added",
              static_cast<int32_t>(m_entries.size()));
    return 0;
}

void CPhonemeDictionary::AddEntry(const CPhonemeEntry& entry) {
    m_entries.push_back(entry);
    m_bSorted = false;
}

// Within a language the rule id decides before the name, because rules rewrite each other's output
// and the ids fix their sequence.
void CPhonemeDictionary::Sort() {
    if (m_bSorted) {
        return;
    }
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CPhonemeEntry& a, const CPhonemeEntry& b) {
                         if (a.Language != b.Language) {
                             return a.Language < b.Language;
                         }
                         // Equal ids must fall through to the last comparison; there the remaining
                         // fields give rules that share an id a fixed order.
                         if (a.RuleId != b.RuleId) {
                             return b.RuleId < a.RuleId; // the greater id first
                         }
                         return std::tie(a.Name, a.DestName, a.RuleKind) <
                                std::tie(b.Name, b.DestName, b.RuleKind);
                     });
    m_cache.clear();
    m_bSorted = true;
}

std::pair<size_t, size_t> CPhonemeDictionary::LanguageRange(uint16_t language) const {
    return RangeOf(m_entries, language);
}

// Turns the entry back into the rule form that ApplyRule takes, undoing the renaming done in Init.
// The rule's id and language stay unset, as choosing and ordering the rules has already happened.
void CPhonemeDictionary::ApplyPhonemeRule(Utf8String& text, const CPhonemeEntry& entry) {
    PhonemeRule rule;
    rule.pattern = entry.Name;
    rule.replacement = entry.DestName;
    rule.position = entry.RuleKind;
    text = PhonemeKeyTable::ApplyRule(rule, text);
}

void CPhonemeDictionary::ProcessPhonemes(Utf8String& text, uint16_t language) {
    Sort();
    TextCacheKey key(language, text);
    if (const auto hit = m_cache.find(key); hit != m_cache.end()) {
        text = hit->second;
        return;
    }
    WalkCommonFirst(m_entries, language, [&text](const CPhonemeEntry& entry) {
        ApplyPhonemeRule(text, entry);
        // The answer is always true, so no rule ends the walk: each one is applied to the text
        // left by the rule before it.
        return true;
    });
    m_cache.emplace(std::move(key), text);
}

// The database ---------------------------------------------------------------------------------

DictionaryDb::DictionaryDb(TermRecordCursor* regionTerms, TermRelationCursor* regionRelation,
                           TermRecordCursor* linkTerms, TermRelationCursor* linkRelation,
                           PhonemeTable* phonemes, SpecialCharacterTable* specialCharacters)
    : m_regionAffixes(regionTerms), m_regionAbbreviations(regionTerms, regionRelation),
      m_linkAffixes(linkTerms), m_linkAbbreviations(linkTerms, linkRelation), m_phonemes(phonemes),
      m_specialCharacters(specialCharacters) {}

// The codes of the six Init calls are not looked at; a dictionary that could not be loaded shows
// in its logged entry count.
int32_t DictionaryDb::Init(const std::string& directory) {
    // The four links to this object must be set before any Init, because AddEntry reaches
    // PrepareEntryText through them and would otherwise just lower-case the entries.
    m_regionAffixes.SetDictionaryDb(this);
    m_regionAbbreviations.SetDictionaryDb(this);
    m_linkAffixes.SetDictionaryDb(this);
    m_linkAbbreviations.SetDictionaryDb(this);
    m_specialCharacters.Init();
    m_regionAffixes.Init();
    m_regionAbbreviations.Init();
    m_linkAffixes.Init();
    m_linkAbbreviations.Init();
    m_phonemes.Init();
    m_directory = directory;
    return 0;
}

// Entries and their order stay, so the next use fills the caches again without another sort.
void DictionaryDb::ClearCaches() {
    m_regionAffixes.ClearCache();
    m_regionAbbreviations.ClearCache();
    m_linkAffixes.ClearCache();
    m_linkAbbreviations.ClearCache();
    m_phonemes.ClearCache();
    m_specialCharacters.ClearCache();
}

Utf8String DictionaryDb::PrepareEntryText(const Utf8String& text, uint16_t language) const {
    Utf8String prepared = text;
    {
        // The inner block ends the timer's life right after the lower-casing, which leaves the
        // replacement step outside its span.
        const StatisticsTimer timer(lcActPreprocessingTime);
        prepared.MakeLowerUnicode();
    }
    // Runs after the lower-casing, so the special-character entries are matched against lower-case
    // text. The first call also sorts that dictionary.
    m_specialCharacters.ProcessSpecialCharacters(prepared, language);
    return prepared;
}
