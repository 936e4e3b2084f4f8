#pragma once
// The 64-bit handle that names one map object to clients (shown as IDHIGH = bits 32-63 and
// IDLOW = bits 0-31; 0 means no object):
//
//   bits  0-5   name part: index of a bracketed part of a point object's name, 63 = whole
//   bits  6-21  data set id of the object's file
//   bits 22-33  index of the object among the records of its kind in its tile, from 0
//   bits 34-48  tile row
//   bits 49-63  tile column
//
// A tile's data block starts with two uint16 offsets (from the block start): the line
// records and the point records. Area records run from byte 4 to the line records, line
// records to the point records, point records to the block end.

#include "common/text/WideString.h"

#include <cstdint>

class CDataAccessBase;

using ObjectHandle = uint64_t;

namespace objecthandle {
inline constexpr uint32_t kMaxColumnOrRow = 0x7FFF;
inline constexpr int32_t kMaxIndex = 4095;
inline constexpr uint16_t kNoDataSet = 0xFFFF;
inline constexpr uint8_t kWholeObject = 63;
} // namespace objecthandle

// 0 when the column or the row is 0x8000 or more, the index is outside 0..4095, the data set
// id is 0xFFFF or the name part is 63 or more; a negative name part stands for the whole
// object (63).
ObjectHandle MakeObjectHandle(uint32_t tileNumber, int32_t index, uint16_t dataSetId,
                              int8_t namePart);
// Column << 16 | row.
uint32_t GetHandleTile(ObjectHandle handle);
int32_t GetHandleIndex(ObjectHandle handle);
uint16_t GetHandleDataSetId(ObjectHandle handle);
// The name part; the whole object (63) is reported as 255.
uint8_t GetHandleNamePart(ObjectHandle handle);

// A copy of the path of the object's section file.
WideString GetDataAccessPath(const CDataAccessBase& access);
