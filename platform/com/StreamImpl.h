#pragma once
// Helpers shared by the platform's stream implementations.

#include "platform/base/FileTime.h"
#include "platform/com/Stream.h"

#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace com {

// The bytes behind memory streams; streams cloned from one another (and the streams a memory
// storage opens on one element) share them.
struct SharedBytes {
    std::mutex mutex;
    std::vector<uint8_t> bytes; // guarded by mutex
    FILETIME modified{};        // guarded by mutex
};

// A new stream over bytes, positioned at the start; name is what Stat reports (empty: none).
HRESULT CreateStreamOnBytes(std::shared_ptr<SharedBytes> bytes, std::u16string name, DWORD mode,
                            IStream** out) noexcept;

// A copy of text in a new CoTaskMemAlloc block; null when memory is out.
LPOLESTR CoTaskMemString(const std::u16string& text) noexcept;

// The position after a seek from base (the current position or the size) by move; false when
// it would lie before the start or overflow.
bool SeekTarget(DWORD origin, int64_t move, uint64_t current, uint64_t size, uint64_t& target);

// CopyTo for any stream: reads from source in blocks and writes each block to dest.
HRESULT CopyStream(IStream* source, IStream* dest, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                   ULARGE_INTEGER* pcbWritten) noexcept;

// Times as FILETIME: the platform's one conversion.
using platform::base::FileTimeNow;
using platform::base::ToFileTime;

} // namespace com
