/*
 * Encodes a sketch of a postcode tree into the bytes of a file made of 4096-byte blocks.
 * PostcodeTreeBytes puts the directory block first and then the nodes in index order, which is the
 * layout PostcodeNodeOffset assumes when it turns node indices into file offsets. Each level
 * builds its entries first, because their total size goes into the header in front of them.
 * Contents too large for a block raise std::length_error.
 */
#include "testing/writers/PostcodeTreeWriter.h"

#include "testing/writers/FixtureBytes.h"

#include <stdexcept>

namespace fixtures {

namespace {

constexpr int32_t kBlock = 4096;
constexpr int32_t kChainPayload = 4092;

std::vector<uint8_t> Int32Bytes(int32_t value) {
    std::vector<uint8_t> bytes;
    AppendLE(bytes, static_cast<uint32_t>(value), 4);
    return bytes;
}

} // namespace

int32_t PostcodeNodeOffset(int32_t node) {
    // The + 1 skips the directory block: node 0 lies at 4096, node 2 at 12288. Any negative index
    // means no child and becomes -1.
    return node < 0 ? -1 : kBlock * (node + 1);
}

std::vector<uint8_t> PostcodeEntryBytes(const PostcodeTreeRecord& record) {
    std::vector<uint8_t> bytes;
    AppendLE(bytes, static_cast<uint32_t>(PostcodeNodeOffset(record.rightChild)), 4);
    AppendLE(bytes, static_cast<uint32_t>(record.x), 4);
    AppendLE(bytes, static_cast<uint32_t>(record.y), 4);
    // Going through uint16_t keeps the two-byte pattern of a negative country without sign
    // extension.
    AppendLE(bytes, static_cast<uint16_t>(record.country), 2);
    bytes.push_back(0); // length, set below
    for (const std::string* text :
         {&record.postcode, &record.town, &record.townPart, &record.street}) {
        AppendText(bytes, *text);
    }
    // Byte 14 follows three int32 fields and the int16 country. The length counts the whole entry:
    // postcode "52070" with three empty texts gives 15 + 6 + 3 = 24.
    bytes[14] = static_cast<uint8_t>(bytes.size());
    return bytes;
}

std::vector<uint8_t> PostcodeNodeBlock(const PostcodeTreeNode& node, int32_t ownOffset) {
    std::vector<uint8_t> entries;
    for (const PostcodeTreeRecord& record : node.entries) {
        const std::vector<uint8_t> entry = PostcodeEntryBytes(record);
        entries.insert(entries.end(), entry.begin(), entry.end());
    }
    std::vector<uint8_t> block;
    AppendLE(block, static_cast<uint32_t>(ownOffset), 4);
    AppendLE(block, entries.size(), 4);
    AppendLE(block, static_cast<uint32_t>(PostcodeNodeOffset(node.leftmost)), 4);
    block.insert(block.end(), entries.begin(), entries.end());
    // Checked before padding, since resize would silently cut an oversized block. The 12 header
    // bytes leave 4084 for entries, so 170 entries of 24 bytes fit.
    if (block.size() > static_cast<size_t>(kBlock)) {
        throw std::length_error("node entries exceed a block");
    }
    block.resize(kBlock, 0);
    return block;
}

DirectoryEntries PostcodeTreeDirectory(const PostcodeTreeSketch& sketch) {
    DirectoryEntries entries;
    entries.emplace_back("Version", std::vector<uint8_t>{1, 0, 0, 0});
    const std::vector<uint8_t> info(sketch.pcdLengthInfo.begin(), sketch.pcdLengthInfo.end());
    std::vector<uint8_t> infoWithNul = info;
    infoWithNul.push_back(0);
    // The size counts the terminating NUL, so the default "5" is stored as 2.
    entries.emplace_back("sizePcdLengthInfo", Int32Bytes(static_cast<int32_t>(infoWithNul.size())));
    entries.emplace_back("PcdLengthInfo", infoWithNul);
    if (sketch.withLevels) {
        entries.emplace_back("levels", Int32Bytes(sketch.levels));
    }
    if (sketch.withFirstFree) {
        entries.emplace_back("FirstFreeBlockHandle", Int32Bytes(sketch.firstFree));
    }
    // Node 0 is the root, so this is 4096 whatever the sketch holds, even without nodes.
    entries.emplace_back("RootBlock", Int32Bytes(PostcodeNodeOffset(0)));
    return entries;
}

std::vector<uint8_t> DirectoryBlock(const DirectoryEntries& entries) {
    std::vector<uint8_t> used;
    for (const auto& [name, value] : entries) {
        AppendText(used, name);
        AppendLE(used, value.size(), 4);
        used.insert(used.end(), value.begin(), value.end());
    }
    std::vector<uint8_t> block;
    AppendLE(block, used.size(), 4);
    block.insert(block.end(), used.begin(), used.end());
    // Equality is refused too: the entries must leave at least one zero byte before the next
    // offset at 4092. With the 4-byte count in front, they may use up to 4087 bytes.
    if (block.size() >= static_cast<size_t>(kChainPayload)) {
        throw std::length_error("directory exceeds a block");
    }
    block.resize(kBlock, 0); // the zero after the entries, the payload's rest, next offset 0
    return block;
}

std::vector<uint8_t> PostcodeTreeBytes(const PostcodeTreeSketch& sketch) {
    std::vector<uint8_t> bytes = DirectoryBlock(PostcodeTreeDirectory(sketch));
    for (size_t i = 0; i < sketch.nodes.size(); ++i) {
        const std::vector<uint8_t> block =
            PostcodeNodeBlock(sketch.nodes[i], PostcodeNodeOffset(static_cast<int32_t>(i)));
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

bool WritePostcodeTree(const std::string& path, const PostcodeTreeSketch& sketch) {
    // The bytes are complete before the file is touched, so a std::length_error leaves the path as
    // it was. It reaches the caller as an exception, not as false.
    return WriteFileBytes(path, PostcodeTreeBytes(sketch));
}

} // namespace fixtures
