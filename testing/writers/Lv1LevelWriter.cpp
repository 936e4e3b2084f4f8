/*
 * Creates a level file through the system's own data access classes and fills it from tile
 * contents held in memory. The callback runs while the file is open, because names must already be
 * in the pool before records can carry their offsets. The tile rectangle is derived from the tile
 * numbers and saved, then the tiles are inserted as blocks, and the file is left, committed and
 * closed in that order.
 */
#include "testing/writers/Lv1LevelWriter.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/writers/FixtureBytes.h"

#include <algorithm>
#include <stdexcept>

namespace fixtures {

namespace {

constexpr int32_t kLv1Values[8] = {1, 2, 3, 4, 5, 0x10203, 0x0304, 0x0300};
constexpr int32_t kPoolBytes = 1 << 20;
constexpr int32_t kMaxTiles = 1024;
constexpr size_t kBlockHeader = 4;
constexpr uint32_t kColumnShift = 16;
constexpr uint32_t kRowMask = 0xFFFF;

// Turns a non-zero result code into an exception, so a failing step stops the sequence and a later
// Commit is not reached.
void Fail(const std::string& what, const std::string& path, int32_t code) {
    if (code != 0) {
        throw std::runtime_error(what + " of " + path + " failed with " + std::to_string(code));
    }
}

} // namespace

void WriteLv1Level(FileCache& cache, const std::string& path, int32_t dataSetId,
                   const std::function<std::map<uint32_t, Lv1Tile>(StringPool&)>& fill) {
    // These three values equal the defaults of Lv1Room; change both together.
    WriteLv1Level(cache, path, dataSetId, fill, Lv1Room{kMaxTiles, 1 << 21, kPoolBytes});
}

void WriteLv1Level(FileCache& cache, const std::string& path, int32_t dataSetId,
                   const std::function<std::map<uint32_t, Lv1Tile>(StringPool&)>& fill,
                   const Lv1Room& room) {
    CDataAccess access(dataaccessflags::Writable, &cache);
    // The tile sizes are known only after `fill`; the file is created with room for a generous
    // pool and sized tile data.
    SCreateParams params;
    params.nTiles = room.tiles;
    params.nTileDataBytes = room.tileDataBytes;
    params.nPool0Bytes = room.poolBytes;
    params.bReserveEmpty = 1;
    params.nGlobalDataBytes = 64;
    params.nGlobalAreas = 2;
    const WideString wide = WideString::FromUtf8(path.c_str());
    Fail("creating", path, access.Create(wide, params, kLv1Values));
    Fail("accessing", path, access.Access());
    const std::map<uint32_t, Lv1Tile> tiles = fill(access.GetStringPool(0));
    SMetaRecord& meta = access.GetMetaInfo().MutableRecord();
    meta.dataSetId = dataSetId;
    // Starts at the largest 16-bit number so that the first tile lowers it. With no tiles the
    // minimum stays 0xFFFF.
    meta.minTileX = 0xFFFF;
    meta.minTileY = 0xFFFF;
    for (const auto& [number, tile] : tiles) {
        // Tile number 0x00030005 is column 3, row 5.
        const auto column = static_cast<int32_t>(number >> kColumnShift);
        const auto row = static_cast<int32_t>(number & kRowMask);
        meta.minTileX = std::min(meta.minTileX, column);
        meta.maxTileX = std::max(meta.maxTileX, column);
        meta.minTileY = std::min(meta.minTileY, row);
        meta.maxTileY = std::max(meta.maxTileY, row);
    }
    Fail("saving the meta information", path, access.GetMetaInfo().Save());
    for (const auto& [number, tile] : tiles) {
        std::vector<uint8_t> block;
        // The block header holds two offsets from the block start: where the lines begin and where
        // the points begin. Areas need none, as they follow the header at byte 4. With 10 bytes of
        // areas and 20 of lines the values are 14 and 34. Each has two bytes, so areas and lines
        // together may take at most 65531 bytes.
        AppendLE(block, kBlockHeader + tile.areas.size(), 2);
        AppendLE(block, kBlockHeader + tile.areas.size() + tile.lines.size(), 2);
        block.insert(block.end(), tile.areas.begin(), tile.areas.end());
        block.insert(block.end(), tile.lines.begin(), tile.lines.end());
        block.insert(block.end(), tile.points.begin(), tile.points.end());
        Fail("inserting a tile", path,
             access.GetTileSet().InsertTile(number, block.data(),
                                            static_cast<int32_t>(block.size())));
    }
    Fail("leaving", path, access.Unaccess());
    Fail("committing", path, access.Commit());
    access.Close();
}

} // namespace fixtures
