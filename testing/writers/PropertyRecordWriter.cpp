/*
 * Appends little-endian values to one growing byte buffer; each call returns the writer, so the
 * order of chained calls is the order of the stream.
 */
#include "testing/writers/PropertyRecordWriter.h"

#include <cstring>

namespace testing_support {

PropertyRecordWriter& PropertyRecordWriter::Name(const std::u16string& text) {
    // Counts bytes, terminator included: u"ab" gives (2 + 1) * 2 = 6. A surrogate pair counts as
    // two units.
    Int32(static_cast<int32_t>((text.size() + 1) * 2));
    for (const char16_t unit : text) {
        m_bytes.push_back(static_cast<uint8_t>(unit));
        m_bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    m_bytes.push_back(0);
    m_bytes.push_back(0);
    return *this;
}

PropertyRecordWriter& PropertyRecordWriter::Int32(int32_t value) {
    // Shifting the unsigned pattern keeps negative values exact: -1 becomes four FF bytes.
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        m_bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    return *this;
}

PropertyRecordWriter& PropertyRecordWriter::Double(double value) {
    uint64_t bits = 0;
    // Copies the bit pattern instead of converting the number: 1.0 is stored as six zero bytes,
    // then F0 3F.
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 8; ++i) {
        m_bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    return *this;
}

PropertyRecordWriter& PropertyRecordWriter::Byte(uint8_t value) {
    m_bytes.push_back(value);
    return *this;
}

} // namespace testing_support
