#include "testing/writers/BuildingRecordWriter.h"

#include "testing/writers/FixtureBytes.h"
#include "testing/writers/TileDirectoryWriter.h"

namespace fixtures {

void AppendBuildingValues(std::vector<uint8_t>& bytes, const std::vector<BuildingValue>& values) {
    if (values.empty()) {
        bytes.push_back(0x80);
        return;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const BuildingValue& item = values[i];
        bytes.push_back(static_cast<uint8_t>(item.number | (i + 1 == values.size() ? 0x80 : 0)));
        switch (item.mode) {
        case 1:
            bytes.push_back(static_cast<uint8_t>(item.value));
            break;
        case 2:
            AppendLE(bytes, static_cast<uint16_t>(item.value), 2);
            break;
        case 18:
            AppendUnsignedLeb(bytes, static_cast<uint32_t>(item.value));
            break;
        default:
            AppendLE(bytes, static_cast<uint32_t>(item.value), 4);
            break;
        }
    }
}

std::vector<uint8_t> BuildBuildingRecords(const std::vector<BuildingRecord>& records) {
    std::vector<uint8_t> bytes;
    for (const BuildingRecord& record : records) {
        bytes.push_back(record.model);
        AppendBuildingValues(bytes, record.values);
        const uint32_t count =
            record.form == 0 ? record.count : static_cast<uint32_t>(record.offsets.size());
        const uint8_t form = static_cast<uint8_t>((record.form & 3) << 6);
        if (count >= 63) {
            bytes.push_back(static_cast<uint8_t>(form | 63));
            AppendUnsignedLeb(bytes, count);
        } else {
            bytes.push_back(static_cast<uint8_t>(form | count));
        }
        AppendLE(bytes, record.baseX, 2);
        AppendLE(bytes, record.baseY, 2);
        for (const auto& [dx, dy] : record.offsets) {
            if (record.form == 1) {
                bytes.push_back(static_cast<uint8_t>(dx));
                bytes.push_back(static_cast<uint8_t>(dy));
            } else if (record.form == 2) {
                bytes.push_back(static_cast<uint8_t>(dx >> 4));
                bytes.push_back(static_cast<uint8_t>((dx & 0x0F) << 4 | (dy >> 8 & 0x0F)));
                bytes.push_back(static_cast<uint8_t>(dy));
            } else if (record.form == 3) {
                AppendLE(bytes, dx, 2);
                AppendLE(bytes, dy, 2);
            }
        }
        AppendUnsignedLeb(bytes, record.baseHeight);
        for (uint32_t height : record.heights) {
            AppendUnsignedLeb(bytes, height);
        }
    }
    return bytes;
}

std::vector<uint8_t> BuildBuildingTile(const std::vector<BuildingRecord>& records) {
    const std::vector<uint8_t> payload = BuildBuildingRecords(records);
    std::vector<uint8_t> tile = {0x00};
    size_t size = payload.size();
    do {
        const auto low = static_cast<uint8_t>(size & 0x7FU);
        size >>= 7U;
        tile.push_back(size != 0 ? static_cast<uint8_t>(low | 0x80U) : low);
    } while (size != 0);
    tile.insert(tile.end(), payload.begin(), payload.end());
    return tile;
}

} // namespace fixtures
