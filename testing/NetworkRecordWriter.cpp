/*
 * Serializes record structs into byte vectors, section by section. Both record writers start with
 * a zeroed header, append each section at the end and store the vector's size in the header where
 * a new section begins, so the order of the appends is the layout. BuildDescriptionSections then
 * joins finished description records into one data section and builds the table of offsets into
 * it. The functions keep no state between calls, and masks cut values to their bit fields instead
 * of reporting an excess.
 */
#include "testing/NetworkRecordWriter.h"

#include "testing/FixtureBytes.h"

namespace fixtures {

namespace {
constexpr size_t kNetworkHeader = 11;
constexpr size_t kDescriptionHeader = 7;
constexpr uint8_t kTeleporterBlockTag = 1;
constexpr uint8_t kTeleporterNode = 0x20;
constexpr uint8_t kTollBlockTag = 4;
constexpr uint8_t kLastEntry = 0x10;
constexpr uint8_t kCarToll = 0x01;

// Overwrites two bytes that must already exist. Values above 65535 keep only their low 16 bits, so
// offsets stored this way need a record below 64 KiB.
void PutLE16(std::vector<uint8_t>& bytes, size_t at, size_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
} // namespace

std::vector<uint8_t> NetworkRecordBytes(const NetworkTileRecord& record) {
    std::vector<uint8_t> bytes(kNetworkHeader, 0);
    bytes[2] = static_cast<uint8_t>(kNetworkHeader << 3);
    const size_t nodeTable = bytes.size();
    bytes.insert(bytes.end(), record.nodes.begin(), record.nodes.end());
    // Must run while the vector ends with the node bytes: at() then throws std::out_of_range for a
    // start node beyond the node list instead of marking a later section.
    for (const NetworkTeleporter& teleporter : record.teleporters) {
        bytes.at(nodeTable + teleporter.startNode) |= kTeleporterNode;
    }
    PutLE16(bytes, 3, bytes.size());
    for (const NetworkLink& link : record.links) {
        // Two step bits, twelve node bits and two step bits fill the word: stepA 1, nodeA 5 and
        // stepB 2 give 1 | 20 | 0x8000 = 0x8015.
        AppendLE(bytes, (link.stepA & 3u) | (link.nodeA & 0xFFFu) << 2 | (link.stepB & 3u) << 14,
                 2);
        AppendLE(bytes, (link.nodeB & 0xFFFu) | (link.carBlocking & 3u) << 12, 2);
        bytes.push_back(static_cast<uint8_t>(
            (link.networkClass & 7u) | (link.speedClass & 7u) << 3 | (link.toll ? 0x40u : 0u)));
        AppendLE(bytes,
                 (link.length & 0x7FFu) | (link.urban ? 0x800u : 0u) | (link.ramp ? 0x1000u : 0u),
                 2);
    }
    PutLE16(bytes, 5, bytes.size());
    std::vector<uint16_t> starts;
    uint16_t count = 0;
    for (const auto& list : record.references) {
        // Each start is the number of references before its list, and the total closes the table,
        // so a list's length is the next start minus its own. Lists of 2, 0 and 3 references give
        // 0, 2, 2, 5.
        starts.push_back(count);
        for (const NetworkLinkReference& reference : list) {
            AppendLE(bytes, (reference.link & 0x3FFFu) | (reference.where & 3u) << 14, 2);
            ++count;
        }
    }
    starts.push_back(count);
    PutLE16(bytes, 7, bytes.size());
    for (uint16_t start : starts) {
        AppendLE(bytes, start, 2);
    }
    // Blocks, each a uint16 entry count and the entries, listed in a directory of ascending
    // tags whose offsets count from the directory's first byte.
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> blocks;
    // Blocks must be added in ascending tag order, since nothing sorts them later. Without any
    // block the directory offset in the header stays 0.
    if (!record.teleporters.empty()) {
        std::vector<uint8_t> block;
        AppendLE(block, record.teleporters.size(), 2);
        for (const NetworkTeleporter& teleporter : record.teleporters) {
            AppendLE(block, teleporter.startNode & 0xFFFu, 2);
            block.insert(block.end(), teleporter.a, teleporter.a + 3);
            block.insert(block.end(), teleporter.b, teleporter.b + 3);
            AppendLE(block, teleporter.tileB, 4);
            AppendLE(block, teleporter.countryB, 2);
        }
        blocks.emplace_back(kTeleporterBlockTag, block);
    }
    std::vector<uint8_t> tolls;
    uint16_t tollCount = 0;
    for (size_t i = 0; i < record.links.size(); ++i) {
        if (record.links[i].toll) {
            // The entry names the link by its index in record.links, so entries ascend by link
            // number.
            AppendLE(tolls, i, 2);
            tolls.push_back(kCarToll);
            ++tollCount;
        }
    }
    if (tollCount != 0) {
        std::vector<uint8_t> block;
        AppendLE(block, tollCount, 2);
        block.insert(block.end(), tolls.begin(), tolls.end());
        blocks.emplace_back(kTollBlockTag, block);
    }
    if (!blocks.empty()) {
        const size_t directory = bytes.size();
        PutLE16(bytes, 9, directory);
        // A directory entry takes 3 bytes, so the first block starts right behind 3 * count. With
        // one teleporter and one toll, the offsets are 6 and 6 + 16 = 22, and the tag bytes are
        // 0x01 and 0x14, the last one carrying the end flag.
        size_t offset = 3 * blocks.size();
        for (size_t i = 0; i < blocks.size(); ++i) {
            bytes.push_back(
                static_cast<uint8_t>(blocks[i].first | (i + 1 == blocks.size() ? kLastEntry : 0)));
            AppendLE(bytes, offset, 2);
            offset += blocks[i].second.size();
        }
        for (const auto& block : blocks) {
            bytes.insert(bytes.end(), block.second.begin(), block.second.end());
        }
    }
    return bytes;
}

std::vector<uint8_t> DescriptionRecordBytes(const DescriptionTileRecord& record) {
    std::vector<uint8_t> bytes(kDescriptionHeader, 0);
    bytes[0] = static_cast<uint8_t>(kDescriptionHeader);
    for (const auto& [x, y] : record.positions) {
        bytes.push_back(x);
        bytes.push_back(y);
    }
    PutLE16(bytes, 1, bytes.size());
    // Route descriptions are big-endian bit strings.
    for (uint32_t description : record.routeDescriptions) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<uint8_t>(description >> shift));
        }
    }
    PutLE16(bytes, 3, bytes.size());
    // Packs two values per byte, the earlier one in the low half; an odd count leaves the last
    // high half 0. Values 3, 9, 5 become 0x93, 0x05.
    for (size_t i = 0; i < record.linkValues.size(); i += 2) {
        const uint8_t high = i + 1 < record.linkValues.size() ? record.linkValues[i + 1] : 0;
        bytes.push_back(static_cast<uint8_t>((record.linkValues[i] & 0x0F) | (high & 0x0F) << 4));
    }
    return bytes;
}

DescriptionSections BuildDescriptionSections(const std::vector<std::vector<uint8_t>>& records,
                                             uint32_t categories) {
    DescriptionSections sections;
    std::vector<uint32_t> offsets;
    for (const std::vector<uint8_t>& record : records) {
        // The offset is taken before the length prefix is appended, so it points at the prefix and
        // not at the record. Records of 10 and 4 bytes get offsets 0 and 12, and the data ends at
        // 18.
        offsets.push_back(static_cast<uint32_t>(sections.data.size()));
        AppendLE(sections.data, record.size(), 2);
        sections.data.insert(sections.data.end(), record.begin(), record.end());
    }
    AppendLE(sections.vector, 0, 4);
    AppendLE(sections.vector, records.size(), 4);
    AppendLE(sections.vector, categories, 4);
    AppendLE(sections.vector, 0, 4);
    // Needs the finished data section: each category slot holds its total size.
    for (uint32_t k = 0; k < categories; ++k) {
        AppendLE(sections.vector, sections.data.size(), 4);
    }
    for (uint32_t offset : offsets) {
        AppendLE(sections.vector, offset, 4);
    }
    AppendLE(sections.vector, 0, 4);
    return sections;
}

} // namespace fixtures
