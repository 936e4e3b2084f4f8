#pragma once
// The "LSET" record in which a handle set saves itself into a client's stream. It starts at
// the stream's current position, little-endian, without padding or trailer:
//
//   offset  size  field
//   0       4     tag "LSET" (no terminator)
//   4       4     version, int32: 1
//   8       4     count of handles, int32 (0 or below: none)
//   12      1     Sorted (nonzero: on)
//   13      1     AllowDuplicates (nonzero: on)
//   14      8n    the handles in list order, each high half (int32) then low half (uint32)

#include "selection/HandleSet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class IStream;

namespace selection {

inline constexpr char kHandleSetTag[4] = {'L', 'S', 'E', 'T'};
inline constexpr int32_t kHandleSetVersion = 1;
inline constexpr size_t kHandleSetHeaderSize = 14;
inline constexpr size_t kHandleSetEntrySize = 8;

struct HandleSetRecord {
    bool sorted = true;
    bool allowDuplicates = false;
    std::vector<Handle> handles; // list order
};

// Writes the record; a failed or short write answers its failure (STG_E_WRITEFAULT when the
// stream reported success but took fewer bytes). May throw std::bad_alloc.
HRESULT WriteHandleSetRecord(IStream* stream, const HandleSetRecord& record);

// What reading a record came to.
enum class RecordRead {
    kComplete,  // record filled
    kBadHeader, // header cut short, or a wrong tag or version: nothing was taken
    kCutShort,  // the header was right but the handles could not all be read
};

// Reads one record. The handles are read in blocks, so a count larger than the stream holds
// allocates no more than what is present. *result is the failure to report (S_OK when
// complete): E_FAIL for a wrong tag or version, the stream's own failure, or STG_E_READFAULT
// when the stream ends inside the record. May throw std::bad_alloc.
RecordRead ReadHandleSetRecord(IStream* stream, HandleSetRecord& record, HRESULT* result);

} // namespace selection
