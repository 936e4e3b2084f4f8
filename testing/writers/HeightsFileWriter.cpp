/*
 * Assembles a heights file in memory as header, index and data area, then writes it to disk.
 * HeightsBytes sorts a copy of the tiles by key and fills the index while it appends the tile
 * blocks, so index order and data order agree. PointInTile stands apart from the writing: it gives
 * a position that falls in a chosen cell, for looking up what was written.
 */
#include "testing/writers/HeightsFileWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "routing/emissions/HeightsFile.h"

namespace fixtures {

namespace {
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        out[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
    }
}
// Column 2, row 5 gives 200005. Rows must stay below 100000, or two tiles could share a key.
uint32_t Key(const HeightsTile& tile) {
    return tile.column * 100000 + tile.row;
}
} // namespace

std::vector<uint8_t> HeightsHeaderBytes(const HeightsFileLayout& layout, uint32_t count,
                                        uint32_t dataOffset, uint32_t indexOffset) {
    // Bytes not set below stay zero. The count and offsets are taken as given, so a caller can
    // also build a header that does not match its file.
    std::vector<uint8_t> header(emissions::kHeightsHeaderSize, 0);
    header[10] = layout.byte10;
    header[11] = layout.byte11;
    // At most four bytes are copied; "EU7" fills three and leaves the fourth zero.
    std::memcpy(&header[12], layout.region.data(), std::min<size_t>(layout.region.size(), 4));
    Put32(header, 44, count);
    Put32(header, 48, dataOffset);
    Put32(header, 52, indexOffset);
    return header;
}

std::vector<uint8_t> HeightsTileBytes(const HeightsTile& tile) {
    std::vector<uint8_t> out(5);
    Put32(out, 0, static_cast<uint32_t>(tile.baseHeight));
    out[4] = tile.gridType;
    int32_t n = 0;
    int32_t bytes = 1;
    // GridOf reports through its reference arguments, and only the sample width is used here. The
    // number of samples is not compared with the grid size, so the caller must supply the full
    // grid.
    emissions::HeightsFile::GridOf(tile.gridType, n, bytes);
    for (uint16_t sample : tile.samples) {
        // In one-byte grids only the low byte of a sample is kept, so values above 255 lose their
        // upper part.
        out.push_back(static_cast<uint8_t>(sample));
        if (bytes == 2) {
            out.push_back(static_cast<uint8_t>(sample >> 8));
        }
    }
    return out;
}

std::vector<uint8_t> HeightsBytes(const HeightsFileLayout& layout) {
    std::vector<HeightsTile> tiles = layout.tiles;
    std::sort(tiles.begin(), tiles.end(),
              [](const HeightsTile& a, const HeightsTile& b) { return Key(a) < Key(b); });
    const uint32_t indexOffset = emissions::kHeightsHeaderSize;
    // Two tiles give 56 + 16 = 72.
    const uint32_t dataOffset = indexOffset + 8 * static_cast<uint32_t>(tiles.size());
    std::vector<uint8_t> index(8 * tiles.size());
    std::vector<uint8_t> data{0};
    for (size_t n = 0; n < tiles.size(); ++n) {
        Put32(index, 8 * n, Key(tiles[n]));
        // Offsets are relative to the data area. The size is read before the tile is appended, so
        // it is the tile's start: 1 for the first tile, after the pad byte.
        Put32(index, 8 * n + 4, static_cast<uint32_t>(data.size()));
        const auto bytes = HeightsTileBytes(tiles[n]);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    auto out =
        HeightsHeaderBytes(layout, static_cast<uint32_t>(tiles.size()), dataOffset, indexOffset);
    out.insert(out.end(), index.begin(), index.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool WriteHeightsFile(const std::string& path, const HeightsFileLayout& layout) {
    const auto bytes = HeightsBytes(layout);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

routing::RouteListPoint PointInTile(uint32_t column, uint32_t row, int32_t i, int32_t k) {
    const auto& region = emissions::HeightsFile::kEurope;
    // A tile spans 250 cells each way, so column 4 with i = 125 gives u = 1125. Adding 2.5 to x,
    // half of a five-unit cell, makes the forward formula return 1125.5, which is still cell 1125.
    const double u = 250.0 * column + i;
    const double v = 250.0 * row + k;
    // The inverse of the cell computation (u = -X1 + 0.2 (x + X0), v = -Y1 + 0.2 (y - Y0)),
    // half a cell inside so that the routing units' rounding keeps the cell.
    const double x =
        5.0 * (u + static_cast<double>(region.x1)) - static_cast<double>(region.x0) + 2.5;
    const double y =
        5.0 * (v + static_cast<double>(region.y1)) + static_cast<double>(region.y0) + 2.5;
    return routing::MercatorToBriskUnits(x, y);
}

} // namespace fixtures
