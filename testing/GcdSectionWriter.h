#pragma once
// Writers of the file-wide tables of a geocoding data file, for tests and fuzz seeds: affix and
// abbreviation tables and the map information text, as kernel/geoaccess/GcdGlobalSections.h
// lays them out. A count may be given apart from the entries to write tables that do not
// match it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct AffixEntry {
    uint32_t id = 0;
    std::string text{};
    uint8_t x = 0;
    uint8_t y = 0; // 0 to 15
    uint8_t z = 0; // 0 to 15
    int16_t w = 0;
};

std::vector<uint8_t> AffixTable(const std::vector<AffixEntry>& entries,
                                std::optional<uint32_t> count = std::nullopt);
std::vector<uint8_t> AbbreviationTable(const std::vector<std::pair<uint32_t, uint32_t>>& pairs,
                                       std::optional<uint32_t> count = std::nullopt);
// The fields joined by ";", each followed by one, and the NUL.
std::vector<uint8_t> MapInformationText(const std::vector<std::string>& fields);

} // namespace fixtures
