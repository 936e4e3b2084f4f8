#pragma once
// Writes extended postcode index files (".kxi"), which the system reads and never writes: a
// section container whose section 20 holds the key-value header ("Version", "Separators",
// "Levels", "RootBlock", "ReusableBlocksBegin", "NewBlocksBegin") in a region of at least 3840
// bytes, and whose section 23 holds the blocks, 4096 bytes each:
//
//   block: int32 own number, int32 used bytes, int32 child before the first entry (-1 leaf),
//          then the entries
//   entry: int32 child after the entry (-1 leaf), uint8 total length, int32 Value1,
//          int32 Value2, six NUL-terminated texts (the first is the key)
//
// The tree is written as described, in the blocks' order; nothing is sorted or checked, so a
// test can write damaged trees as well. Throws std::runtime_error when the file cannot be
// written.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class FileCache;

namespace fixtures {

struct KxiEntry {
    std::string key;
    int32_t value1 = 0;
    int32_t value2 = 0;
    int32_t child = -1;
    std::array<std::string, 5> texts{}; // Text2 to Text6
};

struct KxiBlock {
    int32_t child = -1; // the block holding the keys before the first entry
    std::vector<KxiEntry> entries;
};

struct KxiFile {
    std::vector<KxiBlock> blocks;
    int32_t rootBlock = 0;
    int32_t levels = 1;
    std::optional<int32_t> version = 0x10000;
    std::optional<std::string> separators; // absent: the reader's default " -"
    bool writeLevels = true;
    bool writeRootBlock = true;
    // When set, replaces the encoded header region (padded with zeros to 3840 bytes).
    std::optional<std::vector<uint8_t>> rawHeader;
};

// The header region of the file: its key-value data in 3840 bytes.
std::vector<uint8_t> KxiHeaderBytes(const KxiFile& file);

// The 4096 bytes of block `number`.
std::vector<uint8_t> KxiBlockBytes(const KxiBlock& block, int32_t number);
// Writes the file; `blockBytes`, when given, replaces the encoded blocks (4096 bytes each).
void WriteKxiFile(const std::string& path, const KxiFile& file,
                  const std::vector<std::vector<uint8_t>>& blockBytes = {});
// As above, through the given cache: the file is created by it and closed again, so that a
// path the cache serves from memory (FileCache::SetMemoryFile) gets its bytes there.
void WriteKxiFile(FileCache& cache, const std::string& path, const KxiFile& file,
                  const std::vector<std::vector<uint8_t>>& blockBytes = {});

} // namespace fixtures
