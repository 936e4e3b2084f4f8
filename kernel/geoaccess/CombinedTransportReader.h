#pragma once
// The reader of the combined transport records of an ".lv1" file (the block of its global
// information area 5: uint32 version 1, uint32 count, 56-byte records) and its creator.
//
// CreateCombinedTransportReader answers null when the data access object is missing, when the
// block holds fewer than 4 bytes or when its version word is not 1; a block of version 1 gets
// the reader of its version, or null with the log line "Requested implementation (version 1)
// of CCombinedTransportReader is not available" while this library has none. The block is
// borrowed for the call; the caller owns the reader. Any thread, one object per call.

#include <cstdint>
#include <memory>

class CDataAccess;

class CCombinedTransportReader {
public:
    virtual ~CCombinedTransportReader() = default;
};

std::unique_ptr<CCombinedTransportReader>
CreateCombinedTransportReader(CDataAccess* access, const uint8_t* begin, const uint8_t* end);
