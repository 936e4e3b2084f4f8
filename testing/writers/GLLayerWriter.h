#pragma once
// Writes time-dependent (GL) layer files, which the system only reads: a size word, then the
// layer data: the 4135-byte MainHeadSet (start, duration in minutes, version, generation
// time, four tables of 256 area offsets per country index, reserved bytes and the two record
// counts), then per country its CountryHeadset (segment count at byte 20), its IndexArea (a
// forward and a backward profile offset per segment, -1 for none) and its GLArea of profile
// records {int16 raster, int16 phase count, (start step, value) entries}. A positive phase
// count means difference-coded starts, 0 or below absolute ones; the writer stores what it is
// given, so a test states the coding itself.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace fixtures {

struct GLProfileRecord {
    int16_t raster = 0;
    int16_t phaseCount = 0;
    std::vector<std::pair<uint8_t, uint8_t>> entries;
};

struct GLCountry {
    uint8_t index = 0;
    int32_t segmentCount = 0;
    // Segment number (1-based) -> forward and backward profile.
    std::map<int32_t, std::pair<std::optional<GLProfileRecord>, std::optional<GLProfileRecord>>>
        profiles;
};

struct GLLayer {
    int32_t start = 0;
    int16_t durationMinutes = 0;
    uint8_t version = 1;
    int32_t generated = 0;
    std::vector<GLCountry> countries;
};

// Offsets of the MainHeadSet's fields that tests patch.
inline constexpr int32_t kGLHeadSize = 4135;
inline constexpr int32_t kGLAreaTablesAt = 11;

// The layer data, as a GL slot of the shared memory holds it.
std::vector<uint8_t> GLLayerData(const GLLayer& layer);
// The file: the data's total size (with this word) and the data.
std::vector<uint8_t> GLLayerFile(const GLLayer& layer);

} // namespace fixtures
