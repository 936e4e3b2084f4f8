/*
 * Turns a HandleSetRecord into the bytes of an "LSET" record and back, moving through the stream
 * front to back without seeking. Both directions handle the header first and then the handles, a
 * block at a time, and stop at the first failed or short transfer. Nothing is kept between calls,
 * so the stream's position is all that carries over.
 */
#include "selection/HandleSetStream.h"

#include "platform/com/Stream.h"

#include <algorithm>
#include <cstring>

namespace selection {
namespace {

// Handles moved per read or write call: bounds the buffer whatever the count says.
constexpr size_t kBlockHandles = 4096;

// Shifting fixes the byte order whatever the machine's own: 0x01020304 is stored as 04 03 02 01.
void PutInt32(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

// Each byte is widened before its shift; a plain uint8_t would promote to signed int, and a top
// byte of 0x80 or more would reach the sign bit.
uint32_t GetInt32(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

HRESULT WriteAll(IStream* stream, const uint8_t* bytes, size_t size) {
    ULONG written = 0;
    const HRESULT hr = stream->Write(bytes, static_cast<ULONG>(size), &written);
    if (FAILED(hr)) {
        return hr;
    }
    return written == size ? S_OK : STG_E_WRITEFAULT;
}

HRESULT ReadAll(IStream* stream, uint8_t* bytes, size_t size) {
    ULONG read = 0;
    const HRESULT hr = stream->Read(bytes, static_cast<ULONG>(size), &read);
    if (FAILED(hr)) {
        return hr;
    }
    // A stream that ends early may still answer a success code, S_FALSE among them, so the byte
    // count decides.
    return read == size ? S_OK : STG_E_READFAULT;
}

} // namespace

HRESULT WriteHandleSetRecord(IStream* stream, const HandleSetRecord& record) {
    uint8_t header[kHandleSetHeaderSize];
    std::memcpy(header, kHandleSetTag, 4);
    PutInt32(header + 4, static_cast<uint32_t>(kHandleSetVersion));
    PutInt32(header + 8, static_cast<uint32_t>(record.handles.size()));
    header[12] = record.sorted ? 1 : 0;
    header[13] = record.allowDuplicates ? 1 : 0;
    HRESULT hr = WriteAll(stream, header, sizeof header);
    std::vector<uint8_t> block;
    // A failed header or block ends the loop through hr. 5000 handles go out as blocks of 4096 and
    // 904.
    for (size_t first = 0; SUCCEEDED(hr) && first < record.handles.size(); first += kBlockHandles) {
        const size_t n = std::min(kBlockHandles, record.handles.size() - first);
        block.resize(n * kHandleSetEntrySize);
        for (size_t i = 0; i < n; ++i) {
            const Handle& h = record.handles[first + i];
            PutInt32(block.data() + i * kHandleSetEntrySize, static_cast<uint32_t>(h.high));
            PutInt32(block.data() + i * kHandleSetEntrySize + 4, h.low);
        }
        hr = WriteAll(stream, block.data(), block.size());
    }
    return hr;
}

RecordRead ReadHandleSetRecord(IStream* stream, HandleSetRecord& record, HRESULT* result) {
    uint8_t header[kHandleSetHeaderSize];
    *result = ReadAll(stream, header, sizeof header);
    if (FAILED(*result)) {
        return RecordRead::kBadHeader;
    }
    // Nothing in record has been assigned yet, so kBadHeader leaves the caller's record untouched.
    if (std::memcmp(header, kHandleSetTag, 4) != 0 ||
        static_cast<int32_t>(GetInt32(header + 4)) != kHandleSetVersion) {
        *result = E_FAIL;
        return RecordRead::kBadHeader;
    }
    const auto count = static_cast<int32_t>(GetInt32(header + 8));
    record.sorted = header[12] != 0;
    record.allowDuplicates = header[13] != 0;
    record.handles.clear();
    const size_t total = count > 0 ? static_cast<size_t>(count) : 0;
    std::vector<uint8_t> block;
    while (record.handles.size() < total) {
        const size_t n = std::min(kBlockHandles, total - record.handles.size());
        block.resize(n * kHandleSetEntrySize);
        *result = ReadAll(stream, block.data(), block.size());
        if (FAILED(*result)) {
            // Only the handles are dropped; the two flags already hold the values from the header,
            // so the caller must check the outcome before using them.
            record.handles.clear();
            return RecordRead::kCutShort;
        }
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* entry = block.data() + i * kHandleSetEntrySize;
            // Handle declares its low half first, while the record stores the high half first,
            // hence entry + 4 before entry.
            record.handles.push_back(
                Handle{GetInt32(entry + 4), static_cast<LONG>(GetInt32(entry))});
        }
    }
    *result = S_OK;
    return RecordRead::kComplete;
}

} // namespace selection
