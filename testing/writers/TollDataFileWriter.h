#pragma once
// Writes country toll data files for tests: the system reads them and never writes them.
// The frame, the common meta information (section 17), the tile table (sections 2 and 1), the
// string pool (section 3) and the global information (section 16) are written by the system's
// own writers; the block records inside them are built here byte by byte, little-endian:
//
//   location  uint8 flags (bit 0 extra, bit 1 detail); x, y, n;
//             [detail: int32 id, int32 name, uint8 type, int32 first section];  [int32 extra]
//   section   int32 id, from, to; uint8 provider; int32 price group; uint8 type; int32 length;
//             int32 street name, section name; uint8 flags                        (31 bytes)
//   price     group: uint8 N, then N x {int32 category, int32 price, uint8 currency,
//             int16 special factor, int32 time period}                             (15 bytes)
//   period    uint16 year; 8 x uint8; int32 time begin, duration                  (18 bytes)
//   category  int32 conditions; int16 class; int32 type mask; float factor; int16 special;
//             uint8 editable                                                      (17 bytes)
//   condition group: uint8 N, then N x {uint8 kind, uint16 minimum, uint16 maximum}
//   provider  uint8 id, int32 name;  link int32 key, int32 value
//   country   uint16 currency, uint16 second code, five texts {uint8 length, bytes}
//   scenario  int32 id, name, source, description
//
// Names are written into the string pool as multi-language names, "text 0x07 language-id"
// per language; an empty name is the reference -1.
//
//     TollDataFile file;
//     file.country = 49;
//     file.tiles = {{0x00030004, {{.x = 1, .y = 2, .n = 0, .detail = TollLocationDetail{7,
//                   {{"ENG", "Gate"}}, 1, 0}}}}};
//     file.sections = {{.id = 1, .from = 7, .to = 8, ...}};
//     WriteTollDataFile(path, file);

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// A name in several languages: {three-letter language code, text}.
using TollName = std::vector<std::pair<std::string, std::string>>;

struct TollLocationDetail {
    int32_t id = 0;
    TollName name;
    uint8_t type = 0;
    int32_t firstSection = -1;
};

struct TollLocation {
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t n = 0;
    std::optional<TollLocationDetail> detail;
    std::optional<int32_t> extra;
};

struct TollTile {
    uint32_t tile = 0;
    std::vector<TollLocation> locations;
};

struct TollSection {
    int32_t id = 0;
    int32_t from = 0;
    int32_t to = 0;
    uint8_t provider = 0;
    int32_t priceGroup = -1;
    uint8_t type = 1;
    int32_t length = 0;
    TollName street;
    TollName name;
    uint8_t flags = 0;
};

struct TollPrice {
    int32_t category = 0;
    int32_t price = 0;
    uint8_t currency = 0;
    int16_t specialFactor = 0;
    int32_t timePeriod = -1;
};

struct TollTimePeriod {
    uint16_t yearBegin = 0;
    uint8_t yearDuration = 0;
    uint8_t monthBegin = 0;
    uint8_t monthDuration = 0;
    uint8_t dayBegin = 0;
    uint8_t dayDuration = 0;
    uint8_t weekDayType = 0;
    uint8_t weekDayBegin = 0;
    uint8_t weekDayDuration = 0;
    int32_t timeBegin = 0;
    int32_t timeDuration = 0;
};

struct TollCategory {
    int32_t conditions = -1;
    int16_t classId = 0;
    int32_t typeMask = 0;
    float factor = 1.0f;
    int16_t specialFactor = 0;
    uint8_t editable = 0;
};

struct TollCondition {
    uint8_t kind = 0;
    uint16_t minimum = 0;
    uint16_t maximum = 0;
};

struct TollProvider {
    uint8_t id = 0;
    TollName name;
};

struct TollLink {
    int32_t key = 0;
    int32_t value = 0;
};

struct TollCountry {
    uint16_t currency = 0;
    uint16_t secondCode = 0;
    std::array<std::string, 5> texts;
};

struct TollFileScenario {
    int32_t id = 0;
    TollName name;
    TollName source;
    TollName description;
};

struct TollDataFile {
    uint16_t country = 0;
    int32_t frameVersion = 4;         // 4 or 6
    int32_t useCaseVersion = 0x10000; // 1.0.0
    std::vector<TollTile> tiles;
    std::vector<TollSection> sections;
    std::vector<std::vector<TollPrice>> priceGroups;
    std::vector<TollTimePeriod> timePeriods;
    std::vector<TollCategory> categories;
    std::vector<std::vector<TollCondition>> conditionGroups;
    std::vector<TollProvider> providers;
    std::vector<TollLink> links;
    std::optional<TollCountry> countryRecord;
    std::optional<TollFileScenario> scenario;
    // damage: the bytes of a block (1 to 9) as given, in place of its records
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> rawBlocks;
};

// Record bytes, with the name references already resolved.
void AppendTollLocation(std::vector<uint8_t>& bytes, const TollLocation& location,
                        int32_t nameReference);
void AppendTollSection(std::vector<uint8_t>& bytes, const TollSection& section,
                       int32_t streetReference, int32_t nameReference);
void AppendTollPriceGroup(std::vector<uint8_t>& bytes, const std::vector<TollPrice>& group);
void AppendTollTimePeriod(std::vector<uint8_t>& bytes, const TollTimePeriod& period);
void AppendTollCategory(std::vector<uint8_t>& bytes, const TollCategory& category);
void AppendTollConditionGroup(std::vector<uint8_t>& bytes, const std::vector<TollCondition>& group);
void AppendTollProvider(std::vector<uint8_t>& bytes, const TollProvider& provider,
                        int32_t nameReference);
void AppendTollLink(std::vector<uint8_t>& bytes, const TollLink& link);
void AppendTollCountry(std::vector<uint8_t>& bytes, const TollCountry& country);
void AppendTollScenario(std::vector<uint8_t>& bytes, int32_t id, int32_t nameReference,
                        int32_t sourceReference, int32_t descriptionReference);
// The encoded multi-language form of a name.
std::string EncodeTollName(const TollName& name);

// Offsets of the records in their blocks, as the file holds them: sections in block 1, price
// groups in block 2, time periods in block 3, categories in block 4, condition groups in
// block 5.
int32_t TollSectionOffset(size_t index);
int32_t TollPriceGroupOffset(const TollDataFile& file, size_t index);
int32_t TollTimePeriodOffset(size_t index);
int32_t TollCategoryOffset(size_t index);
int32_t TollConditionGroupOffset(const TollDataFile& file, size_t index);

// Writes the file; false when a step of the system's writers failed.
bool WriteTollDataFile(const std::string& path, const TollDataFile& file);

// A toll flag data file: the flag records of tiles in the tile table (sections 2 and 1).
struct TollFlagFile {
    int32_t frameVersion = 4;
    int32_t useCaseVersion = 0x10000;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records; // by tile number
};

bool WriteTollFlagFile(const std::string& path, const TollFlagFile& file);

} // namespace fixtures
