/*
 * Packs tile, record index, data set id and name part into one 64-bit handle and takes them out
 * again by shift and mask. Packing and unpacking share the constants below, so a changed shift or
 * mask affects both, as well as handles already given out.
 */
#include "kernel/geoaccess/access/ObjectHandle.h"

#include "kernel/geoaccess/access/DataAccessBase.h"

namespace {
constexpr int kDataSetShift = 6;
constexpr int kIndexShift = 22;
constexpr int kRowShift = 34;
constexpr int kColumnShift = 49;
constexpr uint64_t kNameMask = 0x3F;
constexpr uint64_t kDataSetMask = 0xFFFF;
constexpr uint64_t kIndexMask = 0xFFF;
constexpr uint64_t kTileMask = 0x7FFF;
} // namespace

ObjectHandle MakeObjectHandle(uint32_t tileNumber, int32_t index, uint16_t dataSetId,
                              int8_t namePart) {
    const uint32_t column = tileNumber >> 16;
    const uint32_t row = tileNumber & 0xFFFF;
    const uint8_t part = namePart < 0 ? objecthandle::kWholeObject : static_cast<uint8_t>(namePart);
    // A value too wide for its field would spill into the next one, so it is refused. Tile
    // 0x00020003, index 5, data set 7 and name part -1 give 0x0004000C014001FF.
    if (column > objecthandle::kMaxColumnOrRow || row > objecthandle::kMaxColumnOrRow ||
        index < 0 || index > objecthandle::kMaxIndex || dataSetId == objecthandle::kNoDataSet ||
        (namePart >= 0 && part >= objecthandle::kWholeObject)) {
        return 0;
    }
    return uint64_t{part} | uint64_t{dataSetId} << kDataSetShift |
           static_cast<uint64_t>(index) << kIndexShift | uint64_t{row} << kRowShift |
           uint64_t{column} << kColumnShift;
}

uint32_t GetHandleTile(ObjectHandle handle) {
    const auto column = static_cast<uint32_t>(handle >> kColumnShift & kTileMask);
    const auto row = static_cast<uint32_t>(handle >> kRowShift & kTileMask);
    return column << 16 | row;
}

int32_t GetHandleIndex(ObjectHandle handle) {
    return static_cast<int32_t>(handle >> kIndexShift & kIndexMask);
}

uint16_t GetHandleDataSetId(ObjectHandle handle) {
    return static_cast<uint16_t>(handle >> kDataSetShift & kDataSetMask);
}

uint8_t GetHandleNamePart(ObjectHandle handle) {
    const auto part = static_cast<uint8_t>(handle & kNameMask);
    // Cast to int8_t, 255 is -1, which MakeObjectHandle takes as the whole object; 63 itself would
    // be refused.
    return part == objecthandle::kWholeObject ? 255 : part;
}

WideString GetDataAccessPath(const CDataAccessBase& access) {
    return access.Path();
}
