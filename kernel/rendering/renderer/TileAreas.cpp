/*
 * Walks the bytes of one tile from front to back and stores nothing itself. ParseTileAreas decodes
 * a record, checks that its points fit, adds the tile's context and calls back before it reads the
 * next; FindBuildingBlock hops from block to block by their sizes until one matches. Each read or
 * skip is checked before its result is used.
 */
#include "kernel/rendering/renderer/TileAreas.h"

#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/ReaderHelper.h"

namespace {

constexpr uint8_t kFilledBit = 0x80;
constexpr uint8_t kExtendedBit = 0x01;
constexpr uint8_t kWideCount = 1;
constexpr uint8_t kBuildingBlockType = 0;
constexpr uint8_t kBlockTypeMask = 0x3F;

} // namespace

// ParseTileAreas calls this for unfilled records, so a filled record of type 7 stays 7 while an
// unfilled one becomes atRiver.
uint8_t LinearAreaType(uint8_t areaType) {
    switch (areaType) {
    case 7:
        return atRiver;
    case 9:
        return atRail;
    case 20:
        return atCountryBorder;
    case 21:
        return atFederalBorder;
    default:
        return areaType;
    }
}

int32_t ParseTileAreas(const uint8_t* begin, const uint8_t* end, const TileAreaContext& context,
                       const std::function<void(CAreaRecord&)>& onRecord) {
    ReaderHelper reader(begin, end);
    while (reader.Remaining() > 0) {
        uint8_t type = 0;
        uint8_t flags = 0;
        uint32_t value = 0;
        uint8_t option = 0;
        if (reader.ReadByte(type) != 0 || reader.ReadByte(flags) != 0) {
            return geoerr::CannotReadBuffer;
        }
        if ((flags & kExtendedBit) != 0 &&
            (reader.ReadUInt32(value) != 0 || reader.ReadByte(option) != 0)) {
            return geoerr::CannotReadBuffer;
        }
        // Flags 0x88 give 0x44 & 0x3F = 4 points, so 8 bytes follow; the mask drops the filled
        // bit, which the shift has moved to bit 6.
        uint16_t count = static_cast<uint8_t>((flags >> 1U) & 0x3FU);
        // A 6-bit count of 1 is a marker, so a single point has to be written in the 16-bit form
        // too.
        if (count == kWideCount && reader.ReadUInt16(count) != 0) {
            return geoerr::CannotReadBuffer;
        }
        // The points must lie inside the tile before the record points into them.
        const size_t at = reader.Offset();
        if (reader.Skip(2ULL * count) != 0) {
            return geoerr::CannotReadBuffer;
        }
        CAreaRecord record;
        record.areaGroup = static_cast<uint8_t>(type >> 5U);
        record.areaType = static_cast<uint8_t>(type & 0x1FU);
        record.kind = (flags & kFilledBit) != 0 ? 1 : 0;
        if (record.kind != 1) {
            record.areaType = LinearAreaType(record.areaType);
        }
        record.pointCount = count;
        record.optionByte = option;
        record.headerValue = static_cast<int32_t>(value);
        record.points = count > 0 ? reader.Begin() + at : nullptr;
        record.tileX = context.tileX;
        record.tileY = context.tileY;
        record.heightFlag = context.heightFlag;
        record.seaFlag = context.seaFlag;
        record.level = context.level;
        // Level 1 gives 0 and level 5 gives 8.
        record.shift = 2 * (context.level - 1);
        record.drawingGroup = context.drawingGroup;
        onRecord(record);
    }
    return 0;
}

int32_t FindBuildingBlock(std::span<const uint8_t> tile, std::span<const uint8_t>& block) {
    // Cleared first, so that a failed read leaves an empty span too.
    block = {};
    ReaderHelper reader(tile.data(), tile.size());
    while (reader.Remaining() > 0) {
        uint8_t type = 0;
        uint64_t length = 0;
        if (reader.ReadByte(type) != 0 || reader.ReadUnsignedLeb(length) != 0) {
            return geoerr::CannotReadBuffer;
        }
        const size_t at = reader.Offset();
        if (reader.Skip(length) != 0) {
            return geoerr::CannotReadBuffer;
        }
        // The top two bits are ignored: a type byte of 0x40 matches as well. Blocks after the
        // match are not looked at.
        if ((type & kBlockTypeMask) == kBuildingBlockType) {
            block = tile.subspan(at, static_cast<size_t>(length));
            return 0;
        }
    }
    return 0;
}
