#pragma once
// Raster database (".rvDB") files typed from the format's layout tables, independently of
// the raster viewer's own writer, for byte-exact tests and as damaged-file and fuzz seeds.
//
// A file is 512-byte units; integers are little-endian int32. Directory blocks (8 units):
// {8, 4096, data area of 4084 bytes, next unit at 4092}; the first data area starts with the
// used count of the entries (name, 0, int32 length, value). Allocation table blocks (8
// units): {8, 12 + 8n, next unit or -1, n entries {first unit, unit count}}. Leaf blocks:
// {units, used, next, left, top, right, bottom, count, records}; chain blocks {units, used,
// next, data}. Records: {category byte, left, top, right, bottom, name, 0}.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct RvdbEntry {
    std::string name;
    std::vector<uint8_t> value;
};

std::vector<uint8_t> RvdbInt(int32_t value);
// The serialised directory entries (without the used count).
std::vector<uint8_t> RvdbEntries(const std::vector<RvdbEntry>& entries);

class RvdbImage {
public:
    explicit RvdbImage(int32_t units) : m_bytes(static_cast<size_t>(units) * 512, 0) {}
    // A directory block at unit holding the bytes (the first one with its used count).
    void PutDirectoryBlock(int32_t unit, const std::vector<uint8_t>& area, int32_t link);
    void PutBatBlock(int32_t unit, const std::vector<std::pair<int32_t, int32_t>>& entries,
                     int32_t link);
    void PutInt(size_t offset, int32_t value);
    void PutBytes(size_t offset, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// A raster record's stored bytes.
std::vector<uint8_t> RvdbRecord(int32_t category, int32_t left, int32_t top, int32_t right,
                                int32_t bottom, const std::string& name);
// A leaf block's header and records.
std::vector<uint8_t> RvdbLeafBlock(int32_t units, int32_t next, int32_t left, int32_t top,
                                   int32_t right, int32_t bottom, int32_t count,
                                   const std::vector<uint8_t>& records);
// A tree chain block of one-node trees: the root rectangle, then per category {handle, -1}.
std::vector<uint8_t> RvdbTreeChainBlock(int32_t units, int32_t left, int32_t top, int32_t right,
                                        int32_t bottom,
                                        const std::vector<int32_t>& handlesByCategory);

// A block file with allocation table created and closed at once: 24 units.
std::vector<uint8_t> BareBlockFileBytes();
// A raster database created over the rectangle and closed without records.
std::vector<uint8_t> EmptyRasterDatabaseBytes(int32_t maxBlockSize, int32_t left, int32_t top,
                                              int32_t right, int32_t bottom);
// The conversion of the one-line list "a.bmp,100,200,300,50,7" (Mercator): the compacted file.
std::vector<uint8_t> OneRecordDatabaseBytes();

} // namespace fixtures
