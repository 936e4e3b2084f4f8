#pragma once
// RtgStream: the versioned little-endian byte stream in which route files store their
// records. A stream either writes or reads, and has the format version of the file: every
// typed write and read takes the version from which its field exists and does nothing when
// the stream's version is below it (a reader's target then keeps its value). A stream being
// written has the current version, so it writes every field.
//
// This class keeps the bytes in memory: a writing stream collects them, a reading stream reads
// a copy of the bytes given. A file-backed stream overrides the two primitives (Write, Read)
// and Remaining.
//
// Stored forms: AddChar/AddShort/AddLong/AddLongLong/AddDouble 1, 2, 4, 8, 8 bytes;
// AddString an int32 count of UTF-16 units (0 for the null text), then the units; a longer
// text than 255 units is stored as its first 255 (a count above 255 without units, as files
// written elsewhere hold it, reads back empty and leaves the stream in step);
// Add a VARIANT as an int32 type code and its value: 3 (VT_I4) and 22 (VT_INT) an int32,
// 5 (VT_R8) a double, 8 (VT_BSTR) a text as AddString, 11 (VT_BOOL) one byte, 1 for true;
// the reader also takes 2 (VT_I2), stored as 4 bytes.
//
// Failures (RtgException): a VARIANT of any other type, written or read, gives -2005 "wrong
// value type found in variant" at "RtgStream::Add"; a read beyond the bytes present gives
// E_FAIL at "RtgStream::Read". Memory exhaustion throws std::bad_alloc. One thread at a time.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/Variant.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtg {

class RtgStream {
public:
    // The version of route files this system writes, and the minimum version of a field that
    // every file has.
    static constexpr int32_t kCurrentVersion = 538;
    static constexpr int32_t kAlways = 0;
    // Texts longer than this are stored as their first kMaxStoredText units.
    static constexpr int32_t kMaxStoredText = 255;

    // A stream that writes, with the given version.
    explicit RtgStream(int32_t version = kCurrentVersion);
    // A stream that reads a copy of bytes, as a file of the given version.
    RtgStream(std::vector<uint8_t> bytes, int32_t version);
    virtual ~RtgStream() = default;

    RtgStream(const RtgStream&) = delete;
    RtgStream& operator=(const RtgStream&) = delete;

    int32_t Version() const noexcept { return m_Version; }
    bool IsWriting() const noexcept { return m_Writing; }
    // The bytes written so far (a writing stream) or given (a reading stream).
    const std::vector<uint8_t>& Bytes() const noexcept { return m_Bytes; }

    // Bytes a reading stream still holds; 0 for a writing stream. Readers of counts check
    // them against it before they allocate.
    virtual size_t Remaining() const noexcept;

    // The raw write: count bytes when writing, whatever the version.
    virtual void Write(const void* bytes, size_t count);
    // Count bytes into destination when reading and the version is at least minVersion;
    // otherwise destination keeps its value.
    virtual void Read(void* destination, size_t count, int32_t minVersion);

    void AddChar(uint8_t value, int32_t minVersion);
    void AddShort(int16_t value, int32_t minVersion);
    void AddLong(int32_t value, int32_t minVersion);
    void AddLongLong(int64_t value, int32_t minVersion);
    void AddDouble(double value, int32_t minVersion);
    void AddString(const ExtBSTR& text, int32_t minVersion);
    void Add(const VARIANT& value, int32_t minVersion);

    void ReadChar(uint8_t& target, int32_t minVersion);
    void ReadShort(int16_t& target, int32_t minVersion);
    void ReadLong(int32_t& target, int32_t minVersion);
    void ReadLongLong(int64_t& target, int32_t minVersion);
    void ReadDouble(double& target, int32_t minVersion);
    // The stored text, or the empty text for a count outside 1..255.
    void ReadString(ExtBSTR& target, int32_t minVersion);
    // Clears target and fills it with the stored value, typed by the stored code (a stored
    // VT_I2 keeps its type; a stored boolean other than 0 is VARIANT_TRUE). On failure target
    // is left as it was.
    void ReadVariant(VARIANT& target, int32_t minVersion);

private:
    bool Covers(int32_t minVersion) const noexcept { return m_Version >= minVersion; }
    void AddUnits(const OLECHAR* units, int32_t count, int32_t minVersion);

    int32_t m_Version;
    bool m_Writing;
    std::vector<uint8_t> m_Bytes;
    size_t m_Position = 0; // next byte to read
};

} // namespace rtg
