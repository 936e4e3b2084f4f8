#pragma once
// Writers of the file-wide tables of a geocoding data file, for tests and fuzz seeds: affix and
// abbreviation tables and the map information text, as kernel/geoaccess/gcd/GcdGlobalSections.h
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

// A record reference in the byte form {dx, dy, uint16 index} (versions 0 and 1) or, for
// version 2, as raw code bytes {delta code bytes, uint16 index}.
struct ByteReference {
    int8_t dx = 0;
    int8_t dy = 0;
    uint16_t index = 0;
};

// A region record of ".gcd" tiles (kernel/geoaccess/gcd/GcdRegionReader.h).
struct RegionRecord {
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t type = 0;
    uint8_t level = 0; // 0 to 15
    uint8_t c = 0;     // 0 to 15
    ByteReference parent{};
    ByteReference own{};
    std::vector<uint8_t> parentCode{}; // version 2: the delta code bytes of each reference
    std::vector<uint8_t> ownCode{};
    uint8_t keyByte = 0;
    uint8_t flags = 0; // versions 1 and 2
    std::vector<std::pair<uint32_t, uint16_t>> pairs{};
    uint32_t name = 0;
    std::vector<uint32_t> strings{}; // one per set flag bit other than bit 3, in bit order
};
std::vector<uint8_t> RegionRecordBytes(const RegionRecord& record, int version);

// A 44-byte global region record; codes are joined by the byte 7 and padded with NUL bytes
// (cut at 18 bytes).
struct GlobalRegionRecord {
    uint8_t d = 0;
    int16_t e = 0;
    uint32_t names[3] = {};
    int16_t f = 0;
    std::string codeText{};
};
std::vector<uint8_t> GlobalRegionBytes(const GlobalRegionRecord& record);

// A postcode entry of a city record; position: version 3 only, written when the entry mode is
// not 1 ({g, row} in the tile, or {255, uint32 tile, column, row}).
struct PostcodeEntry {
    uint32_t offset = 0;
    uint8_t mode = 0; // bits 30-31 of the word
    uint8_t keyByte = 0;
    std::vector<uint8_t> position{};
};

// A city record of ".gcd" tiles (kernel/geoaccess/gcd/GcdCityReader.h). The count is written in
// postcode mode 2 (bytes of 255, then the rest).
struct CityRecord {
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t type = 14;
    uint8_t level = 0;
    uint8_t c = 0;
    ByteReference parent{};
    ByteReference second{};
    std::vector<uint8_t> parentCode{}; // versions 2 and 3
    std::vector<uint8_t> secondCode{};
    uint8_t keyByte = 0;
    uint8_t g = 0;
    uint8_t h = 0;
    uint8_t flags = 0;
    std::vector<std::pair<uint32_t, uint16_t>> pairs{};
    uint32_t name = 0;
    uint8_t postcodeMode = 0;
    std::vector<uint32_t> strings{}; // version 2: the one shared offset
    std::optional<uint32_t> count{}; // mode 2: the count (default: the entries)
    std::vector<PostcodeEntry> entries{};
};
std::vector<uint8_t> CityRecordBytes(const CityRecord& record, int version);

// A house-number group of ".gcd" tiles (kernel/geoaccess/gcd/GcdLineReader.h). Version 0 takes the
// byte forms and cuts or pads the postcode to 8 bytes; versions 1 and 2 take the delta code
// bytes of each reference and grid position and end the postcode with its NUL.
struct HouseNumberGroup {
    uint32_t count = 0; // default: the entries
    ByteReference first{};
    ByteReference second{};
    std::vector<uint8_t> firstCode{};
    std::vector<uint8_t> secondCode{};
    int8_t grid1[2] = {};
    int8_t grid2[2] = {};
    std::vector<uint8_t> grid1Code{};
    std::vector<uint8_t> grid2Code{};
    uint8_t grid1Offsets[2] = {};
    uint8_t grid2Offsets[2] = {};
    std::string postcode{};
    std::vector<std::pair<uint8_t, uint8_t>> entries{};
};
std::vector<uint8_t> HouseNumberGroupBytes(const HouseNumberGroup& group, int version);

// A 56-byte combined transport record of ".lv1" files
// (kernel/geoaccess/cursors/CombinedTransportReader.h) and the block around records: version word
// and count (default: the records).
struct CombinedTransportRecord {
    uint32_t tileL = 0;
    uint8_t offsetL[3] = {};
    uint32_t name1 = 0;
    uint32_t tileP = 0;
    uint8_t offsetP[2] = {};
    int16_t dataSetQ = 0;
    uint32_t tileQ = 0;
    uint8_t offsetQ[2] = {};
    uint32_t name2 = 0;
    int32_t valueV = 0;
    uint8_t type = 0;
    uint8_t level = 0;
    uint32_t passage = 0;
};
std::vector<uint8_t> CombinedTransportBytes(const CombinedTransportRecord& record);
std::vector<uint8_t> CombinedTransportBlock(const std::vector<std::vector<uint8_t>>& records,
                                            std::optional<uint32_t> count = std::nullopt);

} // namespace fixtures
