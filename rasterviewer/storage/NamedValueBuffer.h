#pragma once
// The directory of named byte values that a raster database keeps at the start of its file:
// entries of name bytes, a 0 byte, an int32 length (little-endian) and the value bytes, one
// after another, with one 0 byte after the last entry that the used count leaves out. Names
// compare byte by byte and occur once. A plain value; one thread at a time.

#include <cstdint>
#include <string_view>
#include <vector>

namespace rasterviewer {

class DirectoryStream;

class NamedValueBuffer {
public:
    // capacity 0: no buffer yet (Set then fails until Resize gives one).
    explicit NamedValueBuffer(int32_t capacity = 0);

    // Stores the value under the name: the same name with the same length is overwritten in
    // place; with another length its entry goes and the new one is appended at the end. The
    // buffer grows as needed. False without a buffer or for an empty name.
    bool Set(std::string_view name, const uint8_t* value, int32_t length);
    // The stored length, or -1 when absent; the value is copied only when destinationLength
    // is at least the stored length and that is above 0.
    int32_t Get(std::string_view name, uint8_t* destination, int32_t destinationLength) const;
    // New capacity in zero bytes. With keep, the used bytes are kept (false when size is below
    // them); without, the directory becomes empty. True at once when size is the capacity.
    bool Resize(int32_t size, bool keep);
    void CopyFrom(const NamedValueBuffer& other);
    // The serialised form through a directory stream: the used count as an int32, then the
    // used bytes across the stream's data areas. False when the stream fails.
    bool WriteTo(DirectoryStream* stream) const;
    // Reads what WriteTo wrote. False on a stream failure or when the used count does not fit
    // the stream's data areas.
    bool ReadFrom(DirectoryStream* stream);

    int32_t Used() const noexcept { return m_used; }
    int32_t Capacity() const noexcept { return static_cast<int32_t>(m_buffer.size()); }
    const uint8_t* Data() const noexcept { return m_buffer.data(); }

private:
    // The offset of the entry of that name, or -1; the walk stays inside the used bytes.
    int32_t Find(std::string_view name, int32_t* entrySize, int32_t* valueLength) const;

    int32_t m_used = 0;
    std::vector<uint8_t> m_buffer;
};

} // namespace rasterviewer
