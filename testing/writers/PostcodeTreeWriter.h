#pragma once
// Writes postcode B+ tree files for tests (the system only reads them): block 0 holds the
// directory (a single block of the chain: the used size, then per entry the name with its NUL,
// the int32 value length and the value; the int32 at byte 4092 ends the chain with 0), node i
// lies in the block at 4096 * (i + 1), node 0 is the root. A node block: its own offset, the
// used bytes of its entry area, the leftmost child's offset (-1 in a leaf), then its entries:
// right child (-1 in a leaf), X, Y, int16 country, uint8 entry length, and postcode, town, town
// part and street, each with its NUL. Children are named by node index (-1: none).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct PostcodeTreeRecord {
    std::string postcode;
    std::string town;
    std::string townPart;
    std::string street;
    int32_t x = 0;
    int32_t y = 0;
    int16_t country = 49;
    int32_t rightChild = -1; // node index
};

struct PostcodeTreeNode {
    int32_t leftmost = -1; // node index
    std::vector<PostcodeTreeRecord> entries;
};

using DirectoryEntries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

struct PostcodeTreeSketch {
    std::vector<PostcodeTreeNode> nodes;
    int32_t levels = 1;
    bool withLevels = true;
    bool withFirstFree = true;
    int32_t firstFree = -1;
    std::string pcdLengthInfo = "5"; // stored with its NUL
};

int32_t PostcodeNodeOffset(int32_t node);
std::vector<uint8_t> PostcodeEntryBytes(const PostcodeTreeRecord& record);
std::vector<uint8_t> PostcodeNodeBlock(const PostcodeTreeNode& node, int32_t ownOffset);
// The directory entries of a sketch, in the order the writer stores them.
DirectoryEntries PostcodeTreeDirectory(const PostcodeTreeSketch& sketch);
// One directory block (the entries must fit its 4092 payload bytes).
std::vector<uint8_t> DirectoryBlock(const DirectoryEntries& entries);
std::vector<uint8_t> PostcodeTreeBytes(const PostcodeTreeSketch& sketch);
bool WritePostcodeTree(const std::string& path, const PostcodeTreeSketch& sketch);

} // namespace fixtures
