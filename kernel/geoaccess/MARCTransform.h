#pragma once
// The language code table: three-letter language codes of the map data ("GER", "FRE") to the
// small numeric language ids used inside the map data library, and rows with the language's
// name. It starts with 61 built-in languages and adds any other code of three letters on first
// use, with an id computed from its letters: 0x8000 | (c0 - 'A') << 10 | (c1 - 'A') << 5 |
// (c2 - 'A').
//
// Rows live in blocks of 128, at most 257 blocks; row i is in block i / 128 at position
// i % 128. Codes compare case-sensitively on their first three bytes; added codes are stored
// in upper case, so "ger" adds a row "GER" of its own beside the built-in one. Lookups that
// add rows change the table: one table belongs to one thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

class MARCTransform {
public:
    struct CodeInfo {
        char code[4];  // three upper-case letters and a terminator
        int16_t id;    // built-in ids are below 256; added ones have bit 15 set
        char name[82]; // zero-terminated
    };
    static constexpr int32_t kBlockRows = 128;
    static constexpr int32_t kMaxBlocks = 257;
    static constexpr int16_t kUndefinedId = 57; // "UND"

    // The built-in rows. Without memory for them the table stays empty (and says so in the
    // log).
    MARCTransform();
    MARCTransform(const MARCTransform&) = delete;
    MARCTransform& operator=(const MARCTransform&) = delete;
    ~MARCTransform();

    int32_t RowCount() const noexcept { return m_rowCount; }
    // Room for that many rows, adding zeroed blocks; false (logged) without memory or beyond
    // the 257 blocks.
    bool Reserve(int32_t rows);
    // Block and position of the row whose code equals the first three bytes of code.
    bool Find(const char* code, int32_t& block, int32_t& position) const noexcept;
    // A new row for a code of three letters (a-z taken as A-Z) while the table has room.
    bool AddCode(const char* code, int32_t& block, int32_t& position);
    // The id of the found or added row; 57 for a null code or one that cannot be added.
    int16_t GetLanguageId(const char* code);
    // The row number of the found or added row; -1 for a null code or one that cannot be
    // added.
    int32_t GetIndex(const char* code);
    // Row number row; an all-zero row for a number outside the table.
    const CodeInfo& RowAt(int32_t row) const noexcept;

private:
    using Block = std::unique_ptr<CodeInfo[]>;
    CodeInfo& Row(int32_t row) noexcept { return m_blocks[row / kBlockRows][row % kBlockRows]; }

    std::vector<Block> m_blocks; // the block table, capacity 257
    int32_t m_rowCount = 0;
};
