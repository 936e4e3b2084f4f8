#pragma once
// Reads what a test needs of an EMF or WMF file: the header's frame (EMF, 0.01 mm) and
// bounds, the records in order and the first comment record's bytes. Every size is checked
// against the bytes present; a file that does not hold a well-formed header reads as invalid.

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct MetafileRecordInfo {
    uint32_t type = 0; // EMF record type, or WMF function number
    uint32_t size = 0; // bytes
};

struct MetafileContents {
    bool valid = false;
    bool enhanced = false;
    int32_t frame[4] = {0, 0, 0, 0};         // EMF: left, top, right, bottom in 0.01 mm
    int32_t bounds[4] = {0, 0, 0, 0};        // EMF: inclusive device pixels
    std::vector<MetafileRecordInfo> records; // after the header
    bool hasComment = false;
    std::string firstComment; // the bytes of the first comment record
};

MetafileContents ReadMetafile(const std::vector<uint8_t>& bytes);
MetafileContents ReadMetafileFile(const std::string& path);

} // namespace fixtures
