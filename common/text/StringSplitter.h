#pragma once

#include <cstdint>
#include <vector>

#include "common/text/AnsiString.h"

// An AnsiString cut into its parts at a separator character.
class StringSplitter {
public:
    StringSplitter() = default;
    virtual ~StringSplitter() = default;

    // Replaces the parts by the fields between occurrences of the separator and returns their
    // number, occurrences + 1 (consecutive separators and a separator at the end give empty
    // parts). An empty text gives 0 and keeps the previous parts.
    int32_t Split(const AnsiString& text, char separator);
    // Occurrences of the separator + 1, without splitting.
    static int32_t CountParts(const AnsiString& text, char separator);

    int32_t GetCount() const noexcept { return static_cast<int32_t>(m_parts.size()); }
    // Piece i; requires i below GetCount.
    const AnsiString& GetPart(int32_t i) const { return m_parts[static_cast<size_t>(i)]; }

private:
    std::vector<AnsiString> m_parts;
};
