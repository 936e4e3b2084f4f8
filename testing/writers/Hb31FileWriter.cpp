/*
 * Builds the whole file in memory and then writes it out in a single call. Hb31Bytes orders
 * vehicles and situations by numeric key, lays out the data area and notes each vehicle's offset
 * for the index. MetaBytes runs after that, because the meta block stores the data offset, which
 * depends on the number of index entries. Offsets in the index and in the vehicle blocks count
 * from the start of the data area, not of the file.
 */
#include "testing/writers/Hb31FileWriter.h"

#include <algorithm>
#include <fstream>
#include <map>

#include "kernel/geoaccess/tiles/KeyValueData.h"
#include "routing/emissions/HbefaDataFile.h"

namespace fixtures {

namespace {
// Appends low byte first: 0x01020304 becomes 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
}

// Overwrites four bytes that already exist, so at + 3 must lie inside out. It fills in values that
// were unknown when their place was reserved.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        out[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
    }
}

bool Omitted(const Hb31File& file, const std::string& key) {
    return std::find(file.omitMetaKeys.begin(), file.omitMetaKeys.end(), key) !=
           file.omitMetaKeys.end();
}

// The serialized meta list. The integer array is made from a text pair of the same payload
// length (4n - 1 characters and the zero byte), turned into kind 6 and filled in.
std::vector<uint8_t> MetaBytes(const Hb31File& file, uint32_t dataOffset) {
    KeyValueData scalars;
    if (!Omitted(file, "usecase")) {
        scalars.SetString("usecase", file.usecase.c_str());
    }
    if (!Omitted(file, "version")) {
        scalars.SetString("version", file.version.c_str());
    }
    if (!Omitted(file, "countryCode")) {
        scalars.SetInt("countryCode", file.countryCode);
    }
    if (!Omitted(file, "dataOffset")) {
        scalars.SetInt("dataOffset", static_cast<int32_t>(dataOffset));
    }
    // Scales and keys are paired by position, so both arrays must keep the same order.
    for (size_t k = 0; k < emissions::kHbefaScaleKeys.size(); ++k) {
        if (!Omitted(file, emissions::kHbefaScaleKeys[k])) {
            scalars.SetInt(emissions::kHbefaScaleKeys[k], file.scales[k]);
        }
    }
    std::vector<uint8_t> block(emissions::kMetaSize, 0);
    // The list exists only as patched bytes, so the scalars are turned into bytes too and both are
    // read into one object. This depends on the second Read adding to the entries of the first.
    std::vector<uint8_t> first(emissions::kMetaSize, 0);
    scalars.Write(first.data(), first.data() + scalars.GetSize());
    KeyValueData all;
    all.Read(first.data(), first.data() + scalars.GetSize());
    // For an empty list the placeholder length, size() * 4 - 1, would wrap around to a huge
    // number.
    if (!Omitted(file, "countryList") && !file.countryList.empty()) {
        KeyValueData list;
        const std::string placeholder(file.countryList.size() * 4 - 1, 'x');
        list.SetString("countryList", placeholder.c_str());
        std::vector<uint8_t> bytes(static_cast<size_t>(list.GetSize()));
        list.Write(bytes.data(), bytes.data() + bytes.size());
        // The payload is the last 4n bytes before the terminator; the kind byte precedes it.
        const size_t payload = bytes.size() - 1 - file.countryList.size() * 4;
        // With two countries the payload starts at bytes.size() - 9 and the kind byte is at
        // bytes.size() - 10.
        bytes[payload - 1] = 6;
        for (size_t k = 0; k < file.countryList.size(); ++k) {
            Set32(bytes, payload + 4 * k, static_cast<uint32_t>(file.countryList[k]));
        }
        all.Read(bytes.data(), bytes.data() + bytes.size());
    }
    all.Write(block.data(), block.data() + all.GetSize());
    return block;
}
} // namespace

std::vector<uint8_t> Hb31RowBytes(const Hb31SpeedRow& row) {
    std::vector<uint8_t> out{row.speed};
    // Entry 14 takes eight bytes and the others keep only their low 32 bits, so a row is 1 + 15 *
    // 4 + 8 = 69 bytes.
    for (size_t k = 0; k < row.stored.size(); ++k) {
        Put32(out, static_cast<uint32_t>(row.stored[k]));
        if (k == 14) {
            Put32(out, static_cast<uint32_t>(row.stored[k] >> 32));
        }
    }
    return out;
}

std::vector<uint8_t> Hb31Bytes(const Hb31File& file) {
    // Data area: a pad byte, then the vehicle blocks, then the situation blocks.
    std::map<uint32_t, const Hb31Vehicle*> vehicles;
    // Subsegment 12 with load 50 gets key 12050, so loads must stay below 1000 to keep keys
    // distinct. A later vehicle with the same key replaces the earlier one.
    for (const Hb31Vehicle& v : file.vehicles) {
        vehicles[v.subsegmentId * 1000 + v.load] = &v;
    }
    std::vector<uint8_t> data{0};
    std::vector<std::pair<uint32_t, uint32_t>> index;
    std::vector<std::pair<size_t, const Hb31Situation*>> pending; // pair slot, situation
    for (const auto& [key, vehicle] : vehicles) {
        index.emplace_back(key, static_cast<uint32_t>(data.size()));
        std::map<uint32_t, const Hb31Situation*> situations;
        for (const Hb31Situation& s : vehicle->situations) {
            situations[s.trafficSituation * 100 + s.gradientCode] = &s;
        }
        Put32(data, static_cast<uint32_t>(situations.size()));
        for (const auto& [situationKey, situation] : situations) {
            Put32(data, situationKey);
            // The situation blocks follow all vehicle blocks, so their offsets are not known yet.
            // The slot's position is remembered and a zero holds its place.
            pending.emplace_back(data.size(), situation);
            Put32(data, 0);
        }
    }
    for (const auto& [slot, situation] : pending) {
        // With one vehicle and one situation, the count is at 1, the key at 5 and the slot at 9,
        // so the slot receives 13.
        Set32(data, slot, static_cast<uint32_t>(data.size()));
        // The row count is a single byte, which limits a situation to 255 rows.
        data.push_back(static_cast<uint8_t>(situation->rows.size()));
        for (const Hb31SpeedRow& row : situation->rows) {
            const auto bytes = Hb31RowBytes(row);
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
    }
    // The data area follows the meta block, the four-byte count and eight bytes per index entry.
    const uint32_t dataOffset = emissions::kMetaSize + 4 + 8 * static_cast<uint32_t>(index.size());
    std::vector<uint8_t> out = MetaBytes(file, dataOffset);
    Put32(out, static_cast<uint32_t>(index.size()));
    for (const auto& [key, offset] : index) {
        Put32(out, key);
        Put32(out, offset);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool WriteHb31File(const std::string& path, const Hb31File& file) {
    const auto bytes = Hb31Bytes(file);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace fixtures
