#pragma once
// Routing data files (".rtg") of countries for the network tests: the tile sections from the
// routing data writer of testing/, the network and description records from the network
// record writer, and the common meta information with the country code, tile rectangle and
// green-zone flag byte from the common meta information writer.

#include "testing/DataAccessTestSupport.h"
#include "testing/ManagerTestSupport.h"
#include "testing/writers/CommonMetaInfoWriter.h"
#include "testing/writers/NetworkRecordWriter.h"
#include "testing/writers/RtgFileWriter.h"

#include <string>
#include <vector>

namespace nettest {

struct Tile {
    uint32_t tile = 0;
    fixtures::NetworkRecord network{};
    fixtures::DescriptionRecord description{};
    int32_t link = 0; // tile link value
    bool withDescription = true;
};

struct Country {
    uint16_t code = 0;
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t right = 0;
    uint16_t bottom = 0;
    uint8_t flag = 0; // flag byte 6 of the common meta information
    std::vector<Tile> tiles{};
    std::vector<fixtures::SpeedRow> speeds{}; // section 13 when not empty
};

inline Bytes CommonMeta(const Country& country) {
    fixtures::CommonMetaValues meta;
    meta.dataSetId = country.code;
    meta.left = country.left;
    meta.top = country.top;
    meta.right = country.right;
    meta.bottom = country.bottom;
    meta.flags[6] = country.flag;
    return fixtures::BuildCommonMetaInfo(meta);
}

inline std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline void WriteCountry(FileCache& cache, const WideString& path, const Country& country) {
    fixtures::RtgFileLayout layout;
    layout.categories = 1;
    for (const Tile& tile : country.tiles) {
        fixtures::RtgTile entry;
        entry.tile = tile.tile;
        entry.category = 0;
        entry.record = Text(fixtures::BuildNetworkRecord(tile.network));
        entry.link = tile.link;
        if (tile.withDescription) {
            entry.description = Text(fixtures::BuildDescriptionRecord(tile.description));
        }
        layout.tiles.push_back(entry);
    }
    std::map<int32_t, Bytes> sections;
    for (auto& [id, bytes] : fixtures::BuildRtgSections(layout)) {
        sections[id] = bytes;
    }
    sections[17] = CommonMeta(country);
    if (!country.speeds.empty()) {
        sections[13] = fixtures::BuildRoutingParameters(country.speeds);
    }
    ASSERT_TRUE(WriteSectionFile(cache, path, sections));
}

} // namespace nettest
