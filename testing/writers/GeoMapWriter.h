#pragma once
// Map files for the geo search tests and benchmarks, from readable descriptions: each tile
// lists its areas, lines and points with positions inside the tile (0..254), and the file is
// written by the system's own ".lv1" Create with the records of testing/MapRecordWriter. The
// file's tile range (its grid extent) is that of the tiles given, unless set. Header-only, so
// that only programs linking the map data access need it.

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/writers/FixtureBytes.h"
#include "testing/writers/MapRecordWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace geofixture {

struct PointDescription {
    uint8_t category = 1;
    std::string name;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t kind = 0;
};

struct LineDescription {
    uint8_t category = 1;
    std::vector<fixtures::Point> points;
};

struct AreaDescription {
    uint8_t category = 1;
    std::vector<fixtures::Point> points;
};

struct TileDescription {
    uint16_t column = 0;
    uint16_t row = 0;
    std::vector<AreaDescription> areas{};
    std::vector<LineDescription> lines{};
    std::vector<PointDescription> points{};
};

struct MapDescription {
    int16_t dataSetId = 1;
    std::vector<TileDescription> tiles;
    bool version0 = false; // readers of version 0 (every line end is a real end)
    // {minColumn, maxRow, maxColumn, minRow}; by default the tiles' range.
    std::optional<std::array<int32_t, 4>> range{};
};

inline void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

inline uint32_t TileNumber(uint16_t column, uint16_t row) {
    return uint32_t{column} << 16 | row;
}

// Writes the file; names go into string pool 0. 0, or the code of the first step that failed.
inline int32_t WriteMap(FileCache& cache, const WideString& path,
                        const MapDescription& description) {
    size_t dataBytes = 64;
    size_t poolBytes = 64;
    for (const TileDescription& tile : description.tiles) {
        dataBytes += 64 + 8 * tile.points.size() + 8 * tile.areas.size() + 8 * tile.lines.size();
        for (const LineDescription& line : tile.lines) {
            dataBytes += 2 * line.points.size();
        }
        for (const AreaDescription& area : tile.areas) {
            dataBytes += 2 * area.points.size();
        }
        for (const PointDescription& point : tile.points) {
            poolBytes += point.name.size() + 2;
        }
    }
    SCreateParams params;
    params.nTiles = static_cast<int32_t>(description.tiles.size()) + 4;
    params.nTileDataBytes = static_cast<int32_t>(dataBytes);
    params.nPool0Bytes = static_cast<int32_t>(poolBytes);
    CDataAccess access(dataaccessflags::Writable, &cache);
    if (description.version0) {
        access.SetImplementationRow(0);
    }
    // Records of meta version 4 (version 0 readers) carry no versions: the common ones agree.
    const int32_t values[8] = {1,
                               2,
                               3,
                               4,
                               5,
                               0x10203,
                               description.version0 ? 0 : 0x0304,
                               description.version0 ? 0 : 0x0300};
    if (const int32_t code = (access.Create(path, params, values)); code != 0) {
        return code;
    }
    if (const int32_t code = (access.Access()); code != 0) {
        return code;
    }
    SMetaRecord& record = access.GetMetaInfo().MutableRecord();
    record.dataSetId = description.dataSetId;
    if (description.range) {
        record.minTileX = (*description.range)[0];
        record.maxTileY = (*description.range)[1];
        record.maxTileX = (*description.range)[2];
        record.minTileY = (*description.range)[3];
    } else if (!description.tiles.empty()) {
        record.minTileX = record.minTileY = 0xFFFF;
        record.maxTileX = record.maxTileY = 0;
        for (const TileDescription& tile : description.tiles) {
            record.minTileX = std::min<int32_t>(record.minTileX, tile.column);
            record.maxTileX = std::max<int32_t>(record.maxTileX, tile.column);
            record.minTileY = std::min<int32_t>(record.minTileY, tile.row);
            record.maxTileY = std::max<int32_t>(record.maxTileY, tile.row);
        }
    }
    if (const int32_t code = (access.GetMetaInfo().Save()); code != 0) {
        return code;
    }
    for (const TileDescription& tile : description.tiles) {
        std::vector<uint8_t> areas;
        for (const AreaDescription& area : tile.areas) {
            fixtures::AreaRecord encoded{};
            encoded.r = area.category;
            encoded.points = area.points;
            Append(areas, fixtures::EncodeArea(encoded, description.version0 ? 0 : 1));
        }
        std::vector<uint8_t> lines;
        for (const LineDescription& line : tile.lines) {
            if (description.version0) {
                Append(lines, fixtures::EncodeLineV0({.k = line.category, .points = line.points}));
            } else {
                Append(lines, fixtures::EncodeLineV1({.k = line.category, .points = line.points}));
            }
        }
        std::vector<uint8_t> points;
        for (const PointDescription& point : tile.points) {
            uint32_t word = 0;
            if (!point.name.empty()) {
                word = static_cast<uint32_t>(access.GetStringPool(0).InsertString(point.name));
            }
            Append(points, fixtures::EncodePoint({.level = point.category,
                                                  .kind = point.kind,
                                                  .nameWord = word,
                                                  .column = point.x,
                                                  .row = point.y}));
        }
        const uint16_t lineOffset = static_cast<uint16_t>(4 + areas.size());
        const uint16_t pointOffset = static_cast<uint16_t>(lineOffset + lines.size());
        std::vector<uint8_t> block;
        fixtures::AppendLE(block, lineOffset, 2);
        fixtures::AppendLE(block, pointOffset, 2);
        Append(block, areas);
        Append(block, lines);
        Append(block, points);
        if (const int32_t code =
                access.GetTileSet().InsertTile(TileNumber(tile.column, tile.row), block.data(),
                                               static_cast<int32_t>(block.size()));
            code != 0) {
            return code;
        }
    }
    if (const int32_t code = (access.Unaccess()); code != 0) {
        return code;
    }
    if (const int32_t code = (access.Commit()); code != 0) {
        return code;
    }
    access.Close();
    return 0;
}

// A file whose tiles hold the given blocks as they stand (for fuzzing), with the names in string
// pool 0; the tile range is that of the tiles. 0, or the code of the first step that failed.
inline int32_t WriteRawMap(FileCache& cache, const WideString& path, int16_t dataSetId,
                           const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& blocks,
                           const std::vector<std::string>& names) {
    SCreateParams params;
    params.nTiles = static_cast<int32_t>(blocks.size()) + 4;
    size_t dataBytes = 64;
    for (const auto& block : blocks) {
        dataBytes += block.second.size() + 8;
    }
    size_t poolBytes = 64;
    for (const std::string& name : names) {
        poolBytes += name.size() + 2;
    }
    params.nTileDataBytes = static_cast<int32_t>(dataBytes);
    params.nPool0Bytes = static_cast<int32_t>(poolBytes);
    CDataAccess access(dataaccessflags::Writable, &cache);
    const int32_t values[8] = {1, 2, 3, 4, 5, 0x10203, 0x0304, 0x0300};
    if (const int32_t code = access.Create(path, params, values); code != 0) {
        return code;
    }
    if (const int32_t code = access.Access(); code != 0) {
        return code;
    }
    SMetaRecord& record = access.GetMetaInfo().MutableRecord();
    record.dataSetId = dataSetId;
    record.minTileX = record.minTileY = 0xFFFF;
    record.maxTileX = record.maxTileY = 0;
    for (const auto& block : blocks) {
        const int32_t column = static_cast<int32_t>(block.first >> 16);
        const int32_t row = static_cast<int32_t>(block.first & 0xFFFF);
        record.minTileX = std::min(record.minTileX, column);
        record.maxTileX = std::max(record.maxTileX, column);
        record.minTileY = std::min(record.minTileY, row);
        record.maxTileY = std::max(record.maxTileY, row);
    }
    int32_t result = access.GetMetaInfo().Save();
    for (const std::string& name : names) {
        access.GetStringPool(0).InsertString(name);
    }
    for (const auto& block : blocks) {
        if (result == 0) {
            result = access.GetTileSet().InsertTile(block.first, block.second.data(),
                                                    static_cast<int32_t>(block.second.size()));
        }
    }
    access.Unaccess();
    if (result == 0) {
        result = access.Commit();
    }
    access.Close();
    return result;
}

// A straight street along row `row` from (startX, y) in column `first` to (endX, y) in column
// `last`, cut at every column border.
inline std::vector<TileDescription> Street(uint16_t first, uint16_t last, uint16_t row, uint8_t y,
                                           uint8_t startX, uint8_t endX, uint8_t category = 1) {
    std::vector<TileDescription> tiles;
    for (uint16_t column = first; column <= last; ++column) {
        const uint8_t from = column == first ? startX : 0;
        const uint8_t to = column == last ? endX : 254;
        tiles.push_back({column, row, {}, {{category, {{from, y}, {to, y}}}}, {}});
    }
    return tiles;
}

} // namespace geofixture
