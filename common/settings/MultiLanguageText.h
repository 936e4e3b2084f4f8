#pragma once
// MultiLanguageText: one user-visible text in several languages, keyed by the 16-bit language
// identifier (primary language in the low 10 bits, sub-language in the high 6 bits).
//
// Persisted as a series of keys: the plain key holds the first text (read back as English,
// identifier 9); key1, key2, ... hold "identifier | text" (ini files) or "identifier|text"
// (property stores), the identifier written in decimal and read either as one number (1031)
// or as primary.sub-language (7.1); the first empty key ends the series, and a save writes an
// empty key after its last entry. A text set with save = false is shown but never written.
//
// Threads: an instance belongs to one thread at a time.

#include "common/bstr/ExtPath.h"

#include <cstdint>
#include <vector>

class IniCache;
class PropertyStore;

using LANGID = uint16_t;

class MultiLanguageText {
public:
    // Trims text (the caller's string itself) of blanks. For a present language a non-empty
    // text replaces the stored one and an empty text removes the language; an absent language
    // is appended with its text, even an empty one.
    void SetText(LANGID language, ExtBSTR& text, bool save);
    // The exact language's text; else the neutral entry of the same primary language (sub-
    // language 0), else the first entry of the same primary language, else the first entry of
    // the table. Empty for an empty table.
    ExtBSTR GetText(LANGID wanted) const;

    // Read the key series, replacing the table. An empty plain key (after the default) leaves
    // the table empty. 0 (ERROR_SUCCESS) when the file was read or is missing; the last error of
    // a read that found it there and could not read it (ERROR_TOO_MANY_OPEN_FILES, ...): the
    // table then holds what the reads before it gave.
    DWORD Load(const ExtPath& file, const ExtBSTR& section, const ExtBSTR& key,
               const ExtBSTR& defaultValue);
    void LoadFromCache(IniCache& cache, const ExtBSTR& file, const ExtBSTR& section,
                       const ExtBSTR& key, const ExtBSTR& defaultValue);
    // An absent or empty plain key gives the default.
    void LoadFromStore(PropertyStore& store, const ExtBSTR& key, const ExtBSTR& defaultValue);

    // Write the key series of the entries that may be saved.
    void Save(const ExtPath& file, const ExtBSTR& section, const ExtBSTR& key) const;
    void SaveToStore(PropertyStore& store, const ExtBSTR& key) const;

    void Clear();
    int32_t Count() const { return static_cast<int32_t>(m_languages.size()); }
    // Entry i (0 <= i < Count()): its language and its text as stored.
    LANGID Language(int32_t i) const { return m_languages[static_cast<size_t>(i)]; }
    const ExtBSTR& StoredText(int32_t i) const { return m_texts[static_cast<size_t>(i)]; }

private:
    template <class Read> void LoadSeries(const ExtBSTR& key, Read&& read);
    template <class Write>
    void SaveSeries(const ExtBSTR& key, const ExtBSTR& separator, Write&& write) const;

    std::vector<LANGID> m_languages;
    std::vector<ExtBSTR> m_texts; // parallel to m_languages
};
