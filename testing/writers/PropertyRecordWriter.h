#pragma once
// Builds the bytes of a property record stream by hand, including forms the property store
// never writes itself (negative sizes, records cut short), for tests and fuzz seeds.
//
//   PropertyRecordWriter w;
//   w.Name(u"Detail.Level").Size(4).Int32(3).End();
//
// All integers little-endian; a name or text is the int32 byte count of the UTF-16 text with
// its terminator, then those bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class PropertyRecordWriter {
public:
    // A text in its stream form.
    PropertyRecordWriter& Name(const std::u16string& text);
    PropertyRecordWriter& Text(const std::u16string& text) { return Name(text); }
    PropertyRecordWriter& Size(int32_t size) { return Int32(size); }
    PropertyRecordWriter& Int32(int32_t value);
    PropertyRecordWriter& Double(double value);
    PropertyRecordWriter& Byte(uint8_t value);
    // The end mark: an int32 0.
    PropertyRecordWriter& End() { return Int32(0); }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace testing_support
