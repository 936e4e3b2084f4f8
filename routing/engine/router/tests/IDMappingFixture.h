#pragma once
// Test support for the ID mapping files of a built test map: the links of its routing tiles
// with their end nodes, and ".a2i" and ".i2a" files written beside a country's routing data
// file for chosen links.

#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgTileAccess.h"
#include "routing/engine/router/IDMappingAccess.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/writers/IDMappingRecordWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rtg::idmap::idmaptest {

// A link of the built map with its end nodes as the routing tile stores them.
struct BuiltLink {
    uint16_t country = 0;
    uint32_t tile = 0;
    uint16_t index = 0;
    NodeId start;
    NodeId end;
};

// A node's grid position.
inline std::pair<int32_t, int32_t> Grid(const NodeId& node) {
    return {static_cast<int32_t>(node.tile >> 16) * 254 + node.x,
            static_cast<int32_t>(node.tile & 0xFFFF) * 254 + node.y};
}

// Every link of every tile of the open map, with its end nodes read through an access object.
inline std::vector<BuiltLink> ReadLinks(RtgMapData& data, const mapfixture::BuiltMap& built) {
    std::vector<BuiltLink> links;
    CIDMappingAccess reader;
    reader.Init(&data, MappingDirection::SegmentToProvider, nullptr, false);
    for (uint16_t c = 0; c < data.CountryCount(); ++c) {
        CRtgDataAccess* rtg = data.GetRtgData(c);
        RtgTileSetUse use(rtg);
        EXPECT_EQ(use.Result(), 0);
        for (const mapfixture::BuiltCountry& country : built.countries) {
            if (country.code != data.GetCountryCode(c)) {
                continue;
            }
            for (uint32_t tile : country.tiles) {
                RtgTileAccessor accessor;
                accessor.Set(rtg, tile);
                RtgRecordHolder holder;
                NetworkTileRecord record;
                if (RtgTileData::ReadNetworkRecord(accessor, holder) != 0 ||
                    record.Attach(holder.Begin(), holder.End()) != 0) {
                    ADD_FAILURE() << "tile " << tile << " cannot be read";
                    continue;
                }
                for (uint16_t i = 0; i < record.LinkCount(); ++i) {
                    std::vector<NodeId> ends;
                    if (reader.SegmentsToNodes(c, {{country.code, tile, i}}, ends) != kFound) {
                        ADD_FAILURE() << "link " << i << " of tile " << tile;
                        continue;
                    }
                    links.push_back({country.code, tile, i, ends[0], ends[1]});
                }
            }
        }
    }
    return links;
}

// The link between two grid positions, in either direction.
inline BuiltLink LinkBetween(const std::vector<BuiltLink>& links, std::pair<int32_t, int32_t> p,
                             std::pair<int32_t, int32_t> q) {
    for (const BuiltLink& link : links) {
        const auto s = Grid(link.start);
        const auto e = Grid(link.end);
        if ((s == p && e == q) || (s == q && e == p)) {
            return link;
        }
    }
    ADD_FAILURE() << "no link between the positions";
    return {};
}

// The path of a country's file with the extension, beside its routing data file.
inline std::string PathOf(const mapfixture::BuiltMap& built, const std::string& folder,
                          uint16_t code, const char* extension) {
    for (const mapfixture::BuiltCountry& country : built.countries) {
        if (country.code == code) {
            return folder + "/" + country.base + extension;
        }
    }
    return {};
}

// An ".a2i" file: the elements in their buckets (10^exponent of them); emptyBuckets: bucket
// tiles written without a record; allBuckets: every other bucket written with a record of no
// entries, as a whole file has them (else only the buckets of the elements are written).
inline void WriteA2i(FileCache& cache, const std::string& path, uint8_t exponent,
                     const std::vector<fixtures::A2iElement>& elements,
                     const std::vector<uint32_t>& emptyBuckets = {}, bool allBuckets = false) {
    std::map<uint32_t, std::vector<fixtures::A2iElement>> buckets;
    int32_t count = 1;
    for (uint8_t e = 0; e < exponent && e < 9; ++e) {
        count *= 10;
    }
    for (const fixtures::A2iElement& element : elements) {
        buckets[BucketTileOf(element.providerId, count)].push_back(element);
    }
    std::map<uint32_t, std::optional<std::string>> tiles;
    for (int32_t tile = 1; allBuckets && tile <= count; ++tile) {
        tiles[static_cast<uint32_t>(tile)] = fixtures::A2iBucketRecord({});
    }
    for (auto& [tile, list] : buckets) {
        tiles[tile] = fixtures::A2iBucketRecord(list);
    }
    for (uint32_t tile : emptyBuckets) {
        tiles[tile] = std::nullopt;
    }
    fixtures::WriteIDMappingFile(cache, path, tiles, fixtures::A2iHeaderRecord(exponent));
}

// An ".i2a" file of a country: every routing tile with one id per link (0 unless given by
// (tile, link index)).
inline void WriteI2a(FileCache& cache, const std::string& path, const std::vector<BuiltLink>& links,
                     uint16_t code, const std::map<std::pair<uint32_t, uint16_t>, int32_t>& ids) {
    std::map<uint32_t, std::vector<int32_t>> perTile;
    for (const BuiltLink& link : links) {
        if (link.country != code) {
            continue;
        }
        std::vector<int32_t>& list = perTile[link.tile];
        list.resize(std::max<size_t>(list.size(), link.index + 1U), 0);
        const auto it = ids.find({link.tile, link.index});
        list[link.index] = it != ids.end() ? it->second : 0;
    }
    std::map<uint32_t, std::optional<std::string>> tiles;
    for (auto& [tile, list] : perTile) {
        tiles[tile] = fixtures::I2aTileRecord(list);
    }
    fixtures::WriteIDMappingFile(cache, path, tiles);
}

} // namespace rtg::idmap::idmaptest
