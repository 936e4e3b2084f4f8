/*
 * Packs readable record descriptions into the bit fields of the map format, one function per
 * record type and without shared state. Lines and areas have a small count field in their second
 * byte, in which the value 1 means that a 16-bit count follows instead. Optional parts set a bit
 * in a header byte and are then appended in a fixed order, so bits and parts have to be changed
 * together. StringPoolBytes supplies the offsets that go into name fields.
 */
#include "testing/writers/MapRecordWriter.h"

#include "testing/writers/FixtureBytes.h"

namespace fixtures {

namespace {
// A pair with this first byte is a marker, not a position; its second byte carries the marker's
// value.
constexpr uint8_t kMarkerColumn = 255;

void AppendPoints(std::vector<uint8_t>& bytes, const std::vector<Point>& points) {
    for (const Point& point : points) {
        bytes.push_back(point.first);
        bytes.push_back(point.second);
    }
}
} // namespace

std::vector<uint8_t> EncodeLineV0(const LineRecordV0& line) {
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>(line.k << 4 | (line.l & 0x0F)));
    const size_t count = line.points.size();
    // A single point has to use the wide form, because 1 in the count bits announces it. Five
    // points give count bits 5 and no extra bytes; 40 points give 1, then the bytes 0x28 0x00.
    const bool wide = line.wideCount || count == 1 || count > 0x1F;
    uint8_t bits = static_cast<uint8_t>(wide ? 1 : count);
    bits |= line.nameWord ? 0x20 : 0;
    bits |= line.houseNumbers ? 0x80 : 0;
    bytes.push_back(bits);
    if (wide) {
        AppendLE(bytes, count, 2);
    }
    if (line.nameWord) {
        AppendLE(bytes, *line.nameWord, 4);
    }
    AppendPoints(bytes, line.points);
    if (line.houseNumbers) {
        bytes.insert(bytes.end(), line.houseNumbers->begin(), line.houseNumbers->end());
    }
    return bytes;
}

// Differs from version 0 in more than its extra parts: the name word comes after the points, not
// before them, and the count field has four bits because bit 4 announces the extension byte.
std::vector<uint8_t> EncodeLineV1(const LineRecordV1& line) {
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>(line.k << 4 | (line.l & 0x0F)));
    // Markers take up a pair each and are counted like points. Fourteen points and one marker make
    // 15, which still fits the count bits; one more pair forces the wide form.
    const size_t count = line.points.size() + (line.startMarker ? 1 : 0) + (line.endMarker ? 1 : 0);
    const bool wide = line.wideCount || count == 1 || count > 0x0F;
    uint8_t bits = static_cast<uint8_t>(wide ? 1 : count);
    bits |= line.extended ? 0x10 : 0;
    bits |= line.nameWord ? 0x20 : 0;
    bits |= line.pool2Offset ? 0x40 : 0;
    bits |= line.houseNumbers ? 0x80 : 0;
    bytes.push_back(bits);
    if (wide) {
        AppendLE(bytes, count, 2);
    }
    if (line.startMarker) {
        bytes.push_back(kMarkerColumn);
        bytes.push_back(*line.startMarker);
    }
    AppendPoints(bytes, line.points);
    if (line.endMarker) {
        bytes.push_back(kMarkerColumn);
        bytes.push_back(*line.endMarker);
    }
    if (line.nameWord) {
        AppendLE(bytes, *line.nameWord, 4);
    }
    if (line.pool2Offset) {
        AppendLE(bytes, *line.pool2Offset, 2);
    }
    if (line.houseNumbers) {
        bytes.insert(bytes.end(), line.houseNumbers->begin(), line.houseNumbers->end());
    }
    // The second name, sub text and link block are written only when `extended` is set; otherwise
    // their values are ignored.
    if (line.extended) {
        uint8_t e = 0;
        e |= line.subText ? 0x40 : 0;
        e |= line.secondName ? 0x20 : 0;
        e |= line.linkBlock ? 0x10 : 0;
        bytes.push_back(e);
        if (line.subText) {
            AppendLE(bytes, *line.subText, 4);
        }
        if (line.secondName) {
            AppendLE(bytes, *line.secondName, 4);
        }
        if (line.linkBlock) {
            // The length is a single byte, so a link block may have at most 255 bytes.
            bytes.push_back(static_cast<uint8_t>(line.linkBlock->size()));
            bytes.insert(bytes.end(), line.linkBlock->begin(), line.linkBlock->end());
        }
    }
    return bytes;
}

std::vector<uint8_t> EncodeAddressLinks(const std::vector<AddressLinkEntry>& links) {
    std::vector<uint8_t> bytes;
    for (const AddressLinkEntry& link : links) {
        const uint32_t at = static_cast<uint32_t>(bytes.size());
        // The check value depends on where the entry starts in the block, so entries cannot be
        // reordered or joined after encoding. A first entry with 4 data bytes gets 4; a second one
        // with 8 data bytes starts at 8 and gets 16.
        const uint32_t check = (at + static_cast<uint32_t>(link.data.size())) % 32;
        const uint32_t word =
            (link.street & 0x01FFFFFF) | (link.parity ? 1u << 26 : 0) | (check << 27);
        AppendLE(bytes, word, 4);
        bytes.insert(bytes.end(), link.data.begin(), link.data.end());
    }
    return bytes;
}

std::vector<uint8_t> EncodeArea(const AreaRecord& area, int version) {
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>((area.r & 0x07) << 5 | (area.s & 0x1F)));
    // A declared count changes only the stored number. The points are still written as given,
    // which allows a record whose count disagrees with its contents.
    const size_t count = area.declaredCount ? *area.declaredCount : area.points.size();
    const bool wide = area.wideCount || count == 1 || count > 0x3F;
    // The count sits in bits 1 to 6, between the name bit and the `t` bit. Six points with a name
    // and `t` unset give 6 << 1 | 1 = 0x0D.
    uint8_t bits = static_cast<uint8_t>((wide ? 1 : count) << 1);
    bits |= area.t ? 0x80 : 0;
    bits |= area.name ? 1 : 0;
    bytes.push_back(bits);
    if (area.name) {
        AppendLE(bytes, *area.name, 4);
        // The flags byte belongs to the name: an area without one has no flags byte in any
        // version.
        if (version >= 1) {
            bytes.push_back(area.flags);
        }
    }
    if (wide) {
        AppendLE(bytes, count, 2);
    }
    AppendPoints(bytes, area.points);
    return bytes;
}

std::vector<uint8_t> EncodePoint(const PointRecord& point) {
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>(point.level << 4 | (point.kind & 0x0F)));
    AppendLE(bytes, point.nameWord, 4);
    bytes.push_back(point.column);
    bytes.push_back(point.row);
    // Only this kind makes the record 8 bytes long; the others have 7, so a wrong kind would shift
    // the records after it.
    if ((point.kind & 0x0F) == 15) {
        bytes.push_back(point.extra);
    }
    return bytes;
}

std::vector<uint8_t> EncodeCrossings(const std::vector<CrossingRecord>& crossings) {
    std::vector<uint8_t> bytes;
    // Six bytes per crossing with no count in front; the number follows from the length.
    for (const CrossingRecord& crossing : crossings) {
        bytes.push_back(crossing.column);
        bytes.push_back(crossing.row);
        AppendLE(bytes, crossing.first, 2);
        AppendLE(bytes, crossing.second, 2);
    }
    return bytes;
}

uint32_t StringPoolBytes::Add(const std::string& name) {
    // Taken before appending, so it is where the name starts. In a new pool "ab" gets 1 and the
    // next name 4, leaving offset 0 to the empty string. Equal names are stored again.
    const uint32_t offset = static_cast<uint32_t>(m_bytes.size());
    AppendText(m_bytes, name);
    return offset;
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& record : records) {
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

} // namespace fixtures
