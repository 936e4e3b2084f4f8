/*
 * Works out seek positions and copies bytes between streams for the stream implementations that
 * share these helpers. Neither function keeps state between calls: the return value tells success
 * or failure, and results go out through parameters.
 */
#include "platform/com/StreamImpl.h"

#include <cstring>
#include <limits>

namespace com {

bool SeekTarget(DWORD origin, int64_t move, uint64_t current, uint64_t size, uint64_t& target) {
    uint64_t base = 0;
    switch (origin) {
    case STREAM_SEEK_SET:
        base = 0;
        break;
    case STREAM_SEEK_CUR:
        base = current;
        break;
    case STREAM_SEEK_END:
        base = size;
        break;
    default:
        return false;
    }
    if (move < 0) {
        // Negating move directly would overflow for the lowest int64_t, so one is added before and
        // after: -5 gives 4 + 1 = 5 bytes back.
        const uint64_t back = static_cast<uint64_t>(-(move + 1)) + 1;
        if (back > base) {
            return false;
        }
        target = base - back;
        return true;
    }
    const auto forward = static_cast<uint64_t>(move);
    if (forward > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - base) {
        return false;
    }
    target = base + forward;
    return true;
}

HRESULT CopyStream(IStream* source, IStream* dest, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                   ULARGE_INTEGER* pcbWritten) noexcept {
    if (dest == nullptr) {
        return STG_E_INVALIDPOINTER;
    }
    unsigned char block[16384];
    uint64_t totalRead = 0;
    uint64_t totalWritten = 0;
    HRESULT hr = S_OK;
    while (totalRead < cb.QuadPart) {
        const uint64_t want64 = cb.QuadPart - totalRead;
        const ULONG want = want64 < sizeof block ? static_cast<ULONG>(want64) : sizeof block;
        ULONG got = 0;
        hr = source->Read(block, want, &got);
        // A read of 0 bytes means the source has ended, so a copy shorter than cb still succeeds
        // and the totals show how far it got.
        if (FAILED(hr) || got == 0) {
            break;
        }
        // Counted before the write, so after a failed write the read total can exceed the written
        // one.
        totalRead += got;
        ULONG written = 0;
        hr = dest->Write(block, got, &written);
        totalWritten += written;
        if (FAILED(hr)) {
            break;
        }
    }
    if (pcbRead != nullptr) {
        pcbRead->QuadPart = totalRead;
    }
    if (pcbWritten != nullptr) {
        pcbWritten->QuadPart = totalWritten;
    }
    return FAILED(hr) ? hr : S_OK;
}

} // namespace com
