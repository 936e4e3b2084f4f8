#pragma once
// The two rule tables of an address index database, kept as name files ("Phoneme.nam" and
// "SpecialCharacter.nam") in its directory: the phoneme rules, stored twice (as a binary block
// in the header extension and as text items, five per rule), and the special-character rows
// (three text items each). A missing file falls back to a built-in table with a warning.
//
// Load(false) reads a table once; later loads answer 0 and change nothing. Load(true) writes the
// file from the built-in table (the version header is the caller's) and keeps those rows.
// Results: 0; -4112 without a language source; file codes of the name file
// (kernel/locating/index/IndexDataFile.h) for create, header, extension and close; -4000 when
// the laid-out phoneme block does not have its computed size. Errors while reading the block or
// the text items are not reported: the table then keeps what it could read. A block is never
// read beyond its stated size.
//
// The cursor (MoveFirst, MoveNext, GetRule/GetRow) answers -4401 when there is no row. The
// language source is borrowed and must outlive the table. One thread at a time per table.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/locating/index/LanguageResolver.h"
#include "kernel/locating/index/PhonemeTable.h"
#include "kernel/locating/index/TransliterationTable.h"

struct VersionHeader;
class StringFile;

// A missing special-character file leaves one row: "ü" to "ue" in language 3 (a missing
// phoneme file gives the 135 built-in rules instead).
inline constexpr uint16_t kFallbackSpecialCharacterLanguage = 3;

template <typename Row> class RuleTableCursor {
public:
    int32_t MoveFirst();
    int32_t MoveNext();
    int32_t Current(Row& row) const;
    int32_t RowCount() const { return static_cast<int32_t>(m_rows.size()); }
    bool IsLoaded() const { return m_bLoaded; }

protected:
    std::vector<Row> m_rows;
    int32_t m_nCurrentRow = 0;
    bool m_bLoaded = false;
};

class PhonemeTable : public RuleTableCursor<PhonemeRule> {
public:
    void SetSource(const LanguageResolver* source) { m_pSource = source; }
    void SetDirectory(std::string directory) { m_directory = std::move(directory); }
    // Load(build, an all-zero version header).
    int32_t Load(bool build);
    int32_t Load(bool build, const VersionHeader& header);
    int32_t GetRule(PhonemeRule& rule) const { return Current(rule); }

    // The phoneme block of the header extension for these rows: u16 size (head included), u16
    // row count, then per row From\0, u16 language, To\0, i32 kind, Id\0; little-endian.
    static std::vector<uint8_t> LayOutBlock(const std::vector<PhonemeRule>& rows);
    // The rows of a block; a row that would run past the stated size (or the bytes present)
    // ends the parse, and the complete rows before it are kept.
    static std::vector<PhonemeRule> ParseBlock(const uint8_t* bytes, size_t length);

private:
    int32_t Build(const VersionHeader& header);
    void ReadTextItems(StringFile& file);

    const LanguageResolver* m_pSource = nullptr;
    std::string m_directory;
};

class SpecialCharacterTable : public RuleTableCursor<SpecialCharacterRow> {
public:
    void SetSource(const LanguageResolver* source) { m_pSource = source; }
    void SetDirectory(std::string directory) { m_directory = std::move(directory); }
    // Load(build, an all-zero version header).
    int32_t Load(bool build);
    int32_t Load(bool build, const VersionHeader& header);
    int32_t GetRow(SpecialCharacterRow& row) const { return Current(row); }

private:
    int32_t Build(const VersionHeader& header);

    const LanguageResolver* m_pSource = nullptr;
    std::string m_directory;
};
