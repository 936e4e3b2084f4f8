#pragma once
// The dictionaries of an address index database, through which inputs and index keys meet:
// affixes (word parts such as "strasse" split off or marked with a weight), abbreviations
// (full terms replaced by their short form), special characters (transliterations per
// language) and phonemes (rewrite rules of the phonetic key). DictionaryDb holds the six
// dictionaries of one database: region and link affixes and abbreviations (link for street
// fields, region for every other field), phonemes and special characters.
//
// Entries are sorted once (language, then each dictionary's order); language 57 entries apply
// to every input, and an input of language 57 takes the entries of every language. Every
// dictionary keeps a result cache from its input to its output, emptied by Sort after entries
// were added and by ClearCache. DictionaryDb::ClearCaches empties all six: the search run
// calls it for every open database when a search ends, the suggestion warm-up when it has
// finished with a database, so the caches never grow across searches.
//
// Nothing here throws except the allocator; an empty or unreadable source leaves a dictionary
// empty, and an empty dictionary changes nothing. Sources (cursors, tables) are borrowed from
// the database, which outlives its DictionaryDb. One thread at a time per dictionary: the
// caches are written while processing.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/RuleTables.h"
#include "kernel/locating/index/TermCursors.h"
#include "kernel/locating/index/WordList.h"

inline constexpr uint16_t kAnyLanguage = 57;

class DictionaryDb;

class CDictionaryEntry {
public:
    virtual ~CDictionaryEntry() = default;
    CDictionaryEntry() = default;
    CDictionaryEntry(const CDictionaryEntry&) = default;
    CDictionaryEntry& operator=(const CDictionaryEntry&) = default;
    virtual void Dump(int32_t width) const;

    Utf8String Name;
    uint16_t Language = 0;
};

class CAffixEntry : public CDictionaryEntry {
public:
    void Dump(int32_t width) const override;

    int32_t Code = 0;
    int32_t Position = 1; // 1 prefix, 2 whole word, 3 suffix
    int32_t Separator = 0;
    int8_t Weight = 0;
};

class CAbbreviationEntry : public CDictionaryEntry {
public:
    void Dump(int32_t width) const override;

    Utf8String Abbreviation;
    int32_t Position = 4; // 1 prefix, 2 whole word, 3 suffix, 4 nowhere
};

class CReplacementEntry : public CDictionaryEntry {
public:
    void Dump(int32_t width) const override;

    Utf8String DestName;
};

class CPhonemeEntry : public CReplacementEntry {
public:
    int32_t RuleKind = 1; // 1 start, 2 whole text, 3 end, 4 everywhere
    Utf8String RuleId;
};

// Cache key of the word-list dictionaries: the texts and field sets of the words, the language
// and (affixes only) the whole-words flag, and the other attributes of each word (weight,
// affix and digits marks, span), which the answer carries on where no entry changes the word.
struct WordListKey {
    std::vector<std::pair<Utf8String, uint16_t>> words;
    std::vector<std::tuple<int32_t, bool, bool, int32_t>> attributes;
    uint16_t language = 0;
    bool flag = false;

    WordListKey(const WordList& list, uint16_t language, bool flag);
    bool operator<(const WordListKey& other) const;
    bool operator==(const WordListKey& other) const;
};

struct WordListKeyHash {
    size_t operator()(const WordListKey& key) const noexcept;
};

class CAffixDictionary {
public:
    explicit CAffixDictionary(TermRecordCursor* source) : m_pSource(source) {}
    virtual ~CAffixDictionary() = default;
    CAffixDictionary(const CAffixDictionary&) = delete;
    CAffixDictionary& operator=(const CAffixDictionary&) = delete;

    void SetDictionaryDb(const DictionaryDb* database) { m_pDatabase = database; }
    int32_t Init();
    int32_t Load(TermRecordCursor* source);
    // Lower-cases the name, replaces its special characters for its language and trims it.
    void AddEntry(CAffixEntry entry);
    void Sort();
    std::pair<size_t, size_t> LanguageRange(uint16_t language) const;
    void ProcessAffixes(WordList& words, uint16_t language, bool wholeWordsOnly);
    // A cleared hash table keeps its buckets, and every later clear sweeps them all: a table
    // much larger than the last search needed is released instead.
    void ClearCache() {
        if (m_cache.bucket_count() > 4 * m_cache.size() + 64) {
            decltype(m_cache)().swap(m_cache);
        } else {
            m_cache.clear();
        }
    }
    virtual void Dump(int32_t width) const;

    const std::vector<CAffixEntry>& Entries() const { return m_entries; }
    size_t CacheSize() const { return m_cache.size(); }

protected:
    virtual const char* InitMessage() const = 0;

private:
    bool TryAffix(WordList& words, int32_t& current, const CAffixEntry& entry, bool& matched,
                  bool wholeWordsOnly) const;

    std::vector<CAffixEntry> m_entries;
    bool m_bSorted = false;
    std::unordered_map<WordListKey, WordList, WordListKeyHash> m_cache;
    const DictionaryDb* m_pDatabase = nullptr;
    TermRecordCursor* m_pSource;
};

class CRegionAffixDictionary : public CAffixDictionary {
public:
    using CAffixDictionary::CAffixDictionary;
    void Dump(int32_t width) const override;

protected:
    const char* InitMessage() const override { return "Initializing region affix dictionary"; }
};

class CLinkAffixDictionary : public CAffixDictionary {
public:
    using CAffixDictionary::CAffixDictionary;
    void Dump(int32_t width) const override;

protected:
    const char* InitMessage() const override { return "Initializing link affix dictionary"; }
};

class CAbbreviationDictionary {
public:
    CAbbreviationDictionary(TermRecordCursor* terms, TermRelationCursor* relation)
        : m_pTerms(terms), m_pRelation(relation) {}
    virtual ~CAbbreviationDictionary() = default;
    CAbbreviationDictionary(const CAbbreviationDictionary&) = delete;
    CAbbreviationDictionary& operator=(const CAbbreviationDictionary&) = delete;

    void SetDictionaryDb(const DictionaryDb* database) { m_pDatabase = database; }
    int32_t Init();
    int32_t Load(TermRecordCursor* terms, TermRelationCursor* relation,
                 TermRecordCursor* abbreviations);
    // Name and Abbreviation lower-cased with their special characters replaced; Name trimmed.
    void AddEntry(CAbbreviationEntry entry);
    void Sort();
    std::pair<size_t, size_t> LanguageRange(uint16_t language) const;
    void ProcessAbbreviations(WordList& words, uint16_t language);
    // A cleared hash table keeps its buckets, and every later clear sweeps them all: a table
    // much larger than the last search needed is released instead.
    void ClearCache() {
        if (m_cache.bucket_count() > 4 * m_cache.size() + 64) {
            decltype(m_cache)().swap(m_cache);
        } else {
            m_cache.clear();
        }
    }
    virtual void Dump(int32_t width) const;

    const std::vector<CAbbreviationEntry>& Entries() const { return m_entries; }
    size_t CacheSize() const { return m_cache.size(); }

protected:
    virtual const char* InitMessage() const = 0;

private:
    static bool TryAbbreviation(WordRecord& word, const CAbbreviationEntry& entry);

    std::vector<CAbbreviationEntry> m_entries;
    bool m_bSorted = false;
    std::unordered_map<WordListKey, WordList, WordListKeyHash> m_cache;
    const DictionaryDb* m_pDatabase = nullptr;
    TermRecordCursor* m_pTerms;
    TermRelationCursor* m_pRelation;
};

class CRegionAbbreviationDictionary : public CAbbreviationDictionary {
public:
    using CAbbreviationDictionary::CAbbreviationDictionary;
    void Dump(int32_t width) const override;

protected:
    const char* InitMessage() const override {
        return "Initializing region abbreviation dictionary";
    }
};

class CLinkAbbreviationDictionary : public CAbbreviationDictionary {
public:
    using CAbbreviationDictionary::CAbbreviationDictionary;
    void Dump(int32_t width) const override;

protected:
    const char* InitMessage() const override { return "Initializing link abbreviation dictionary"; }
};

// The cache of the two rule dictionaries, ordered by language, then text.
using TextCacheKey = std::pair<uint16_t, Utf8String>;

class CSpecialCharacterDictionary {
public:
    explicit CSpecialCharacterDictionary(SpecialCharacterTable* table) : m_pTable(table) {}

    int32_t Init();
    void AddEntry(const CReplacementEntry& entry);
    void Sort();
    std::pair<size_t, size_t> LanguageRange(uint16_t language) const;
    // Language 57: every entry; else the language's entries, then those of language 57. Each
    // entry replaces every occurrence of its name in the text as the entries before it left it.
    void ProcessSpecialCharacters(Utf8String& text, uint16_t language);
    void ClearCache() { m_cache.clear(); }

    const std::vector<CReplacementEntry>& Entries() const { return m_entries; }
    size_t CacheSize() const { return m_cache.size(); }

private:
    std::vector<CReplacementEntry> m_entries;
    bool m_bSorted = true;
    std::map<TextCacheKey, Utf8String> m_cache;
    SpecialCharacterTable* m_pTable;
};

class CPhonemeDictionary {
public:
    explicit CPhonemeDictionary(PhonemeTable* table) : m_pTable(table) {}

    int32_t Init();
    void AddEntry(const CPhonemeEntry& entry);
    void Sort();
    std::pair<size_t, size_t> LanguageRange(uint16_t language) const;
    // Language 57: every entry; else the entries of language 57, then the language's. Within a
    // language the greater rule id comes first.
    void ProcessPhonemes(Utf8String& text, uint16_t language);
    void ClearCache() { m_cache.clear(); }
    static void ApplyPhonemeRule(Utf8String& text, const CPhonemeEntry& entry);

    const std::vector<CPhonemeEntry>& Entries() const { return m_entries; }
    size_t CacheSize() const { return m_cache.size(); }

private:
    std::vector<CPhonemeEntry> m_entries;
    bool m_bSorted = false;
    std::map<TextCacheKey, Utf8String> m_cache;
    PhonemeTable* m_pTable;
};

class DictionaryDb {
public:
    DictionaryDb(TermRecordCursor* regionTerms, TermRelationCursor* regionRelation,
                 TermRecordCursor* linkTerms, TermRelationCursor* linkRelation,
                 PhonemeTable* phonemes, SpecialCharacterTable* specialCharacters);
    virtual ~DictionaryDb() = default;
    DictionaryDb(const DictionaryDb&) = delete;
    DictionaryDb& operator=(const DictionaryDb&) = delete;

    // Special characters first (the other dictionaries' entries use them), then region affixes
    // and abbreviations, link affixes and abbreviations, phonemes. Always 0.
    int32_t Init(const std::string& directory);
    void ClearCaches();

    CRegionAffixDictionary* GetRegionAffixDictionary() { return &m_regionAffixes; }
    CRegionAbbreviationDictionary* GetRegionAbbreviationDictionary() {
        return &m_regionAbbreviations;
    }
    CLinkAffixDictionary* GetLinkAffixDictionary() { return &m_linkAffixes; }
    CLinkAbbreviationDictionary* GetLinkAbbreviationDictionary() { return &m_linkAbbreviations; }
    CPhonemeDictionary* GetPhonemeDictionary() { return &m_phonemes; }
    CSpecialCharacterDictionary* GetSpecialCharacterDictionary() { return &m_specialCharacters; }
    const std::string& Directory() const { return m_directory; }

    // The entry steps of the affix and abbreviation dictionaries: lower case, then the special
    // characters of the language.
    Utf8String PrepareEntryText(const Utf8String& text, uint16_t language) const;

private:
    CRegionAffixDictionary m_regionAffixes;
    CRegionAbbreviationDictionary m_regionAbbreviations;
    CLinkAffixDictionary m_linkAffixes;
    CLinkAbbreviationDictionary m_linkAbbreviations;
    CPhonemeDictionary m_phonemes;
    // Mutable: preparing entries fills its cache like any other use.
    mutable CSpecialCharacterDictionary m_specialCharacters;
    std::string m_directory;
};
