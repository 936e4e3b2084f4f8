#pragma once
// Writes HBEFA 3.1 emission data files (".hb31") for tests from a readable table: the meta
// block (a key-value list padded to 4096 bytes), the vehicle index, one vehicle block per
// vehicle and load and one situation block per traffic situation and gradient code, each
// holding speed rows of 69 bytes. A pad byte at the data offset keeps offset 0 free for "not
// found". Stored values are the given values times 10^scale of their key.
//
// Write returns false when the file cannot be written.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct Hb31SpeedRow {
    uint8_t speed = 0;
    // Stored integers in row order: HC, CO, NOx, FC, PM, CO2rep, CH4, NMHC, Pb, SO2, N2O, NH3,
    // benzene, NO2, PN (64-bit), CO2.
    std::array<uint64_t, 16> stored{};
};

struct Hb31Situation {
    uint32_t trafficSituation = 0;
    uint32_t gradientCode = 30;
    std::vector<Hb31SpeedRow> rows;
};

struct Hb31Vehicle {
    uint32_t subsegmentId = 0;
    uint32_t load = 0; // percent
    std::vector<Hb31Situation> situations;
};

struct Hb31File {
    std::string usecase = "HBEFA";
    std::string version = "3.1";
    int32_t countryCode = 49;
    std::vector<int32_t> countryList; // must not be empty (an empty list cannot be stored)
    // Exponent m per scale key (value = stored / 10^m), in row order.
    std::array<int32_t, 16> scales{3, 3, 3, 1, 4, 1, 5, 4, 6, 5, 5, 5, 5, 3, 0, 1};
    std::vector<Hb31Vehicle> vehicles;
    std::vector<std::string> omitMetaKeys; // meta keys left out, for damaged files
};

// The file's bytes.
std::vector<uint8_t> Hb31Bytes(const Hb31File& file);
bool WriteHb31File(const std::string& path, const Hb31File& file);
// One speed row's 69 bytes.
std::vector<uint8_t> Hb31RowBytes(const Hb31SpeedRow& row);

} // namespace fixtures
