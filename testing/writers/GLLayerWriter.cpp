#include "testing/writers/GLLayerWriter.h"

#include "testing/writers/FixtureBytes.h"

#include <cstring>

namespace fixtures {

namespace {

void Put32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

void AppendRecord(std::vector<uint8_t>& bytes, const GLProfileRecord& record) {
    AppendLE(bytes, static_cast<uint16_t>(record.raster), 2);
    AppendLE(bytes, static_cast<uint16_t>(record.phaseCount), 2);
    for (const auto& [start, value] : record.entries) {
        bytes.push_back(start);
        bytes.push_back(value);
    }
}

} // namespace

std::vector<uint8_t> GLLayerData(const GLLayer& layer) {
    std::vector<uint8_t> bytes;
    AppendLE(bytes, static_cast<uint32_t>(layer.start), 4);
    AppendLE(bytes, static_cast<uint16_t>(layer.durationMinutes), 2);
    bytes.push_back(layer.version);
    AppendLE(bytes, static_cast<uint32_t>(layer.generated), 4);
    for (int j = 0; j < 1024; ++j) {
        AppendLE(bytes, 0xFFFFFFFFU, 4);
    }
    bytes.resize(kGLHeadSize, 0);
    int32_t indexRecords = 0;
    for (const GLCountry& country : layer.countries) {
        const auto area = [&](int kind) {
            return static_cast<size_t>(kGLAreaTablesAt + 4 * (kind * 256 + country.index));
        };
        Put32(bytes, area(0), static_cast<int32_t>(bytes.size()));
        const size_t head = bytes.size();
        bytes.resize(head + 24, 0);
        Put32(bytes, head + 20, country.segmentCount);
        Put32(bytes, area(1), static_cast<int32_t>(bytes.size()));
        const size_t index = bytes.size();
        bytes.resize(index + 8 * static_cast<size_t>(country.segmentCount), 0xFF);
        indexRecords += country.segmentCount;
        const size_t glArea = bytes.size();
        Put32(bytes, area(3), static_cast<int32_t>(glArea));
        for (const auto& [segment, both] : country.profiles) {
            const std::optional<GLProfileRecord>* sides[2] = {&both.first, &both.second};
            for (size_t d = 0; d < 2; ++d) {
                if (!sides[d]->has_value()) {
                    continue;
                }
                const size_t slot = index + 8 * static_cast<size_t>(segment - 1) + 4 * d;
                if (slot + 4 <= glArea) {
                    Put32(bytes, slot, static_cast<int32_t>(bytes.size() - glArea));
                }
                AppendRecord(bytes, **sides[d]);
            }
        }
    }
    Put32(bytes, 4127, indexRecords);
    return bytes;
}

std::vector<uint8_t> GLLayerFile(const GLLayer& layer) {
    const std::vector<uint8_t> data = GLLayerData(layer);
    std::vector<uint8_t> file;
    AppendLE(file, static_cast<uint32_t>(data.size() + 4), 4);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

} // namespace fixtures
