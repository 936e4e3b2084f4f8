/*
 * Serialises geocoding tables into byte vectors, little-endian and without padding; both tables
 * start with a 4-byte count that the caller may override.
 */
#include "testing/GcdSectionWriter.h"

#include "testing/FixtureBytes.h"

namespace fixtures {

std::vector<uint8_t> AffixTable(const std::vector<AffixEntry>& entries,
                                std::optional<uint32_t> count) {
    std::vector<uint8_t> bytes;
    // Two entries with a count of 5 give a table that announces 5 and holds 2.
    AppendLE(bytes, count.value_or(static_cast<uint32_t>(entries.size())), 4);
    for (const AffixEntry& entry : entries) {
        AppendLE(bytes, entry.id, 4);
        AppendText(bytes, entry.text);
        bytes.push_back(entry.x);
        // y takes the high four bits and z the low: y = 3, z = 5 gives 0x35. Higher bits are cut
        // off.
        bytes.push_back(static_cast<uint8_t>((entry.y & 0x0F) << 4 | (entry.z & 0x0F)));
        AppendLE(bytes, static_cast<uint16_t>(entry.w), 2);
    }
    return bytes;
}

std::vector<uint8_t> AbbreviationTable(const std::vector<std::pair<uint32_t, uint32_t>>& pairs,
                                       std::optional<uint32_t> count) {
    std::vector<uint8_t> bytes;
    AppendLE(bytes, count.value_or(static_cast<uint32_t>(pairs.size())), 4);
    for (const auto& [affix, abbreviation] : pairs) {
        AppendLE(bytes, affix, 4);
        AppendLE(bytes, abbreviation, 4);
    }
    return bytes;
}

std::vector<uint8_t> MapInformationText(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& field : fields) {
        // "a" and "b" become "a;b;"; an empty list leaves the text empty.
        text += field + ";";
    }
    std::vector<uint8_t> bytes;
    AppendText(bytes, text);
    return bytes;
}

} // namespace fixtures
