#include "testing/writers/RoutingFileDamage.h"

#include "testing/writers/FixtureBytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace fixtures {

namespace {

constexpr int32_t kFrameVersion = 4;
constexpr int32_t kMaxSections = 10;
constexpr int32_t kTileList = 9;
constexpr int32_t kTileData = 8;
constexpr int32_t kTileLinks = 10;
constexpr int32_t kDescVector = 12;
constexpr int32_t kDescData = 11;
constexpr int64_t kDescHeader = 16;
// The description record header's link value table end (bytes 3 and 4).
constexpr size_t kLinkValuesField = 3;
constexpr size_t kDescriptionHeader = 7;
// The record header's link reference table end (bytes 5 and 6 of a network record).
constexpr size_t kReferencesField = 5;
constexpr size_t kNetworkHeader = 11;

uint32_t U32(const std::vector<uint8_t>& bytes, int64_t at) {
    if (at < 0 || static_cast<uint64_t>(at) + 4 > bytes.size()) {
        throw std::runtime_error("the routing file ends inside a field");
    }
    const auto i = static_cast<size_t>(at);
    return bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
           static_cast<uint32_t>(bytes[i + 3]) << 24;
}

void PutU32(std::vector<uint8_t>& bytes, int64_t at, uint32_t value) {
    for (int k = 0; k < 4; ++k) {
        bytes.at(static_cast<size_t>(at + k)) = static_cast<uint8_t>(value >> (8 * k));
    }
}

// The frame's section list: the position of each entry's id, and the section's start.
struct FrameEntry {
    int64_t idAt = 0;
    int32_t id = 0;
    int64_t start = 0;
};

std::vector<FrameEntry> Sections(const std::vector<uint8_t>& bytes) {
    if (U32(bytes, 4) != kFrameVersion) {
        throw std::runtime_error("not a version-4 section container");
    }
    const auto count = static_cast<int32_t>(U32(bytes, 8));
    if (count < 0 || count > kMaxSections) {
        throw std::runtime_error("the frame's section count is out of range");
    }
    std::vector<FrameEntry> entries;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t at = 12 + int64_t{8} * i;
        entries.push_back({at, static_cast<int32_t>(U32(bytes, at)), U32(bytes, at + 4)});
    }
    return entries;
}

int64_t SectionStart(const std::vector<uint8_t>& bytes, int32_t id) {
    for (const FrameEntry& entry : Sections(bytes)) {
        if (entry.id == id) {
            return entry.start;
        }
    }
    throw std::runtime_error("the routing file has no section " + std::to_string(id));
}

// The tile's entry in the tile list (its running index) and the entry's position in the file.
int64_t TileEntryAt(const std::vector<uint8_t>& bytes, uint32_t tile, uint32_t& index) {
    const int64_t list = SectionStart(bytes, kTileList);
    const uint32_t tiles = U32(bytes, list + 4);
    const uint32_t categories = U32(bytes, list + 8);
    const int64_t entries = list + 12 + int64_t{4} * categories;
    for (uint32_t k = 0; k < tiles; ++k) {
        const int64_t entry = entries + int64_t{8} * k;
        if (U32(bytes, entry) == tile) {
            index = k;
            return entry;
        }
    }
    throw std::runtime_error("the routing file has no tile " + std::to_string(tile));
}

int64_t RecordOffsetIn(const std::vector<uint8_t>& bytes, uint32_t tile) {
    uint32_t index = 0;
    const int64_t entry = TileEntryAt(bytes, tile, index);
    const auto offset = static_cast<int32_t>(U32(bytes, entry + 4));
    if (offset < 0) {
        throw std::runtime_error("the tile has no record");
    }
    return SectionStart(bytes, kTileData) + offset;
}

// Points at the first byte of a record's payload after checking that the record (a 16-bit
// length and that many bytes; a tile record of 65535 bytes or more has 0xFFFF and a 32-bit
// length) holds at least `header` bytes inside the file.
size_t PayloadOf(const std::vector<uint8_t>& bytes, int64_t record, size_t header, bool longForm) {
    const auto at = static_cast<size_t>(record);
    if (record < 0 || at + 2 > bytes.size()) {
        throw std::runtime_error("the tile's record lies past the file");
    }
    size_t length = bytes[at] | bytes[at + 1] << 8;
    size_t prefix = 2;
    if (longForm && length == 0xFFFF) {
        length = U32(bytes, record + 2);
        prefix = 6;
    }
    if (length < header || at + prefix + length > bytes.size()) {
        throw std::runtime_error("the tile's record is too short to damage");
    }
    return at + prefix;
}

} // namespace

int64_t TileRecordOffset(const std::string& path, uint32_t tile) {
    return RecordOffsetIn(ReadFileBytesOrThrow(path), tile);
}

void DamageTileRecord(const std::string& path, uint32_t tile) {
    std::vector<uint8_t> bytes = ReadFileBytesOrThrow(path);
    const size_t field =
        PayloadOf(bytes, RecordOffsetIn(bytes, tile), kNetworkHeader, true) + kReferencesField;
    bytes[field] = 0xFF;
    bytes[field + 1] = 0x3F;
    WriteFileBytesOrThrow(path, bytes);
}

void DamageDescriptionRecord(const std::string& path, uint32_t tile) {
    std::vector<uint8_t> bytes = ReadFileBytesOrThrow(path);
    uint32_t index = 0;
    TileEntryAt(bytes, tile, index);
    const int64_t vector = SectionStart(bytes, kDescVector);
    const uint32_t categories = U32(bytes, vector + 8);
    const auto entry =
        static_cast<int32_t>(U32(bytes, vector + kDescHeader + int64_t{4} * (categories + index)));
    if (entry < 0) {
        throw std::runtime_error("the tile has no description record");
    }
    const size_t field =
        PayloadOf(bytes, SectionStart(bytes, kDescData) + entry, kDescriptionHeader, false) +
        kLinkValuesField;
    bytes[field] = 0xFF;
    bytes[field + 1] = 0xFF;
    WriteFileBytesOrThrow(path, bytes);
}

void DamageTileLink(const std::string& path, uint32_t tile) {
    std::vector<uint8_t> bytes = ReadFileBytesOrThrow(path);
    uint32_t index = 0;
    TileEntryAt(bytes, tile, index);
    PutU32(bytes, SectionStart(bytes, kTileLinks) + int64_t{4} * index, 0);
    WriteFileBytesOrThrow(path, bytes);
}

void InvertSectionWord(const std::string& path, int32_t section, int32_t offset) {
    std::vector<uint8_t> bytes = ReadFileBytesOrThrow(path);
    const int64_t at = SectionStart(bytes, section) + offset;
    if (offset < 0 || static_cast<uint64_t>(at) + 2 > bytes.size()) {
        throw std::runtime_error("the word lies past the file");
    }
    bytes[static_cast<size_t>(at)] ^= 0xFF;
    bytes[static_cast<size_t>(at) + 1] ^= 0xFF;
    WriteFileBytesOrThrow(path, bytes);
}

void RenumberSection(const std::string& path, int32_t from, int32_t to) {
    std::vector<uint8_t> bytes = ReadFileBytesOrThrow(path);
    for (const FrameEntry& entry : Sections(bytes)) {
        if (entry.id == from) {
            PutU32(bytes, entry.idAt, static_cast<uint32_t>(to));
            WriteFileBytesOrThrow(path, bytes);
            return;
        }
    }
    throw std::runtime_error("the routing file has no section " + std::to_string(from));
}

void DamageIniKey(const std::string& path, const std::string& key) {
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw std::runtime_error("cannot read " + path);
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t at = text.rfind(key + "=", 0) == 0 ? 0 : std::string::npos;
    if (at == std::string::npos) {
        at = text.find("\n" + key + "=");
        if (at == std::string::npos || key.empty()) {
            throw std::runtime_error(path + " has no line of key " + key);
        }
        ++at;
    }
    char& last = text[at + key.size() - 1];
    last = static_cast<char>(last ^ 0x01);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace fixtures
