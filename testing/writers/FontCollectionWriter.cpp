#include "testing/writers/FontCollectionWriter.h"

#include <cstdint>

namespace {

constexpr size_t kDirectoryHead = 12; // sfnt version, table count, search fields
constexpr size_t kTableRecord = 16;   // tag, checksum, offset, length
constexpr size_t kOffsetField = 8;    // offset of the offset within a table record

uint32_t ReadBig32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
           static_cast<uint8_t>(bytes[at + 3]);
}

void WriteBig32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

void AppendBig32(std::string& bytes, uint32_t value) {
    bytes.append(4, '\0');
    WriteBig32(bytes, bytes.size() - 4, value);
}

} // namespace

std::string FontCollectionOf(const std::string& trueType, int faces) {
    if (trueType.size() < kDirectoryHead || faces < 1)
        return {};
    const size_t tables =
        static_cast<uint8_t>(trueType[4]) << 8 | static_cast<uint8_t>(trueType[5]);
    if (trueType.size() < kDirectoryHead + tables * kTableRecord)
        return {};
    const auto header = static_cast<uint32_t>(12 + 4 * faces);
    std::string out("ttcf");
    AppendBig32(out, 0x00010000);
    AppendBig32(out, static_cast<uint32_t>(faces));
    for (int i = 0; i < faces; ++i)
        AppendBig32(out, header);
    std::string font = trueType;
    for (size_t t = 0; t < tables; ++t) {
        const size_t field = kDirectoryHead + t * kTableRecord + kOffsetField;
        WriteBig32(font, field, ReadBig32(font, field) + header);
    }
    return out + font;
}
