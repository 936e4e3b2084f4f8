#pragma once
// Writers of the packed tile records of the map data files, for tests and fuzz seeds: line
// records of versions 0 and 1, area and point records, crossing records and the raw bytes of a
// string pool section. Each takes a readable description and returns the record's bytes as
// the layout tables of the readers give them (kernel/geoaccess/records/LineReader.h, AreaReader.h,
// PointReader.h, GcxCrossingReader.h).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

using Point = std::pair<uint8_t, uint8_t>;

struct LineRecordV0 {
    uint8_t k = 0;
    uint8_t l = 0;
    std::vector<Point> points{};
    bool wideCount = false;             // the count as uint16 after the header (also for 1 point)
    std::optional<uint32_t> nameWord{}; // offset bits 0-24, F1 bit 25, F2 bit 26
    std::optional<std::vector<uint8_t>> houseNumbers{}; // the signed length byte and its bytes
};

struct AddressLinkEntry {
    uint32_t street = 0; // string offset (bits 0-24)
    bool parity = false;
    std::vector<uint8_t> data{}; // 4 bytes, 8 bytes (four uint16) or anything to be skipped
};

struct LineRecordV1 {
    uint8_t k = 0;
    uint8_t l = 0;
    std::optional<uint8_t> startMarker{}; // the second byte of a (255, m) first pair
    std::vector<Point> points{};
    std::optional<uint8_t> endMarker{};
    bool wideCount = false;
    std::optional<uint32_t> nameWord{}; // offset bits 0-24, F1..F7 bits 25-31
    std::optional<uint16_t> pool2Offset{};
    std::optional<std::vector<uint8_t>> houseNumbers{}; // byte G and its bytes
    bool extended = false;
    std::optional<uint32_t> subText{};
    std::optional<uint32_t> secondName{};
    std::optional<std::vector<uint8_t>> linkBlock{}; // the H bytes (see EncodeAddressLinks)
};

std::vector<uint8_t> EncodeLineV0(const LineRecordV0& line);
std::vector<uint8_t> EncodeLineV1(const LineRecordV1& line);
// The entries of an address-link block: each word carries (J + d) mod 32 in bits 27-31.
std::vector<uint8_t> EncodeAddressLinks(const std::vector<AddressLinkEntry>& links);

struct AreaRecord {
    uint8_t r = 0; // 3 bits
    uint8_t s = 0; // 5 bits
    bool t = false;
    std::optional<uint32_t> name{};
    uint8_t flags = 0; // version 1: the byte after a name (bit 2 flag U)
    std::vector<Point> points{};
    bool wideCount = false;
    std::optional<uint16_t> declaredCount{}; // a count to store in place of points.size()
};
std::vector<uint8_t> EncodeArea(const AreaRecord& area, int version);

struct PointRecord {
    uint8_t level = 0; // 4 bits
    uint8_t kind = 0;  // 4 bits; 15 adds the extra code
    uint32_t nameWord = 0;
    uint8_t column = 0;
    uint8_t row = 0;
    uint8_t extra = 0;
};
std::vector<uint8_t> EncodePoint(const PointRecord& point);

struct CrossingRecord {
    uint8_t column = 0;
    uint8_t row = 0;
    uint16_t first = 0xFFFF;
    uint16_t second = 0xFFFF;
};
std::vector<uint8_t> EncodeCrossings(const std::vector<CrossingRecord>& crossings);

// A string pool section of plain names: a 0 byte at offset 0, then every name with its 0.
class StringPoolBytes {
public:
    StringPoolBytes() : m_bytes(1, 0) {}
    // The offset at which the name is stored.
    uint32_t Add(const std::string& name);
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes{};
};

// Concatenates records.
std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& records);

} // namespace fixtures
