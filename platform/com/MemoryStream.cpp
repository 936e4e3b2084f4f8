#include "platform/com/ComObject.h"
#include "platform/com/Memory.h"
#include "platform/com/StreamImpl.h"

#include <cstring>

namespace com {
namespace {

// Memory streams grow up to this size; a write beyond gives STG_E_MEDIUMFULL.
constexpr uint64_t kMaxSize = uint64_t{1} << 32;

class CMemoryStream final : public ComObject<CMemoryStream, IStream> {
public:
    CMemoryStream(std::shared_ptr<SharedBytes> bytes, std::u16string name, DWORD mode,
                  uint64_t position)
        : m_bytes(std::move(bytes)), m_name(std::move(name)), m_mode(mode), m_position(position) {}

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pv == nullptr && cb > 0) {
            return STG_E_INVALIDPOINTER;
        }
        std::lock_guard guard(m_bytes->mutex);
        const std::vector<uint8_t>& bytes = m_bytes->bytes;
        ULONG count = 0;
        if (m_position < bytes.size()) {
            const uint64_t left = bytes.size() - m_position;
            count = left < cb ? static_cast<ULONG>(left) : cb;
            std::memcpy(pv, bytes.data() + m_position, count);
            m_position += count;
        }
        if (pcbRead != nullptr) {
            *pcbRead = count;
        }
        return S_OK;
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten != nullptr) {
            *pcbWritten = 0;
        }
        if (pv == nullptr && cb > 0) {
            return STG_E_INVALIDPOINTER;
        }
        if ((m_mode & (STGM_WRITE | STGM_READWRITE)) == 0) {
            return STG_E_ACCESSDENIED;
        }
        std::lock_guard guard(m_bytes->mutex);
        std::vector<uint8_t>& bytes = m_bytes->bytes;
        const uint64_t end = m_position + cb;
        if (end > kMaxSize) {
            return STG_E_MEDIUMFULL;
        }
        try {
            if (end > bytes.size()) {
                bytes.resize(end); // a gap after a seek past the end is filled with zeros
            }
        } catch (...) {
            return STG_E_MEDIUMFULL;
        }
        if (cb > 0) {
            std::memcpy(bytes.data() + m_position, pv, cb);
        }
        m_position = end;
        m_bytes->modified = FileTimeNow();
        if (pcbWritten != nullptr) {
            *pcbWritten = cb;
        }
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        std::lock_guard guard(m_bytes->mutex);
        uint64_t target = 0;
        if (!SeekTarget(origin, move.QuadPart, m_position, m_bytes->bytes.size(), target)) {
            return STG_E_INVALIDFUNCTION;
        }
        m_position = target;
        if (newPosition != nullptr) {
            newPosition->QuadPart = target;
        }
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER size) override {
        if (size.QuadPart > kMaxSize) {
            return STG_E_MEDIUMFULL;
        }
        if ((m_mode & (STGM_WRITE | STGM_READWRITE)) == 0) {
            return STG_E_ACCESSDENIED;
        }
        std::lock_guard guard(m_bytes->mutex);
        try {
            m_bytes->bytes.resize(size.QuadPart);
        } catch (...) {
            return STG_E_MEDIUMFULL;
        }
        m_bytes->modified = FileTimeNow();
        return S_OK;
    }

    HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                   ULARGE_INTEGER* pcbWritten) override {
        return CopyStream(this, pstm, cb, pcbRead, pcbWritten);
    }

    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }

    HRESULT Stat(STATSTG* stat, DWORD flags) override {
        if (stat == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        std::memset(stat, 0, sizeof(STATSTG));
        if ((flags & STATFLAG_NONAME) == 0 && !m_name.empty()) {
            stat->pwcsName = CoTaskMemString(m_name);
            if (stat->pwcsName == nullptr) {
                return STG_E_INSUFFICIENTMEMORY;
            }
        }
        std::lock_guard guard(m_bytes->mutex);
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = m_bytes->bytes.size();
        stat->mtime = m_bytes->modified;
        stat->grfMode = m_mode;
        return S_OK;
    }

    HRESULT Clone(IStream** ppstm) override {
        if (ppstm == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        *ppstm = nullptr;
        try {
            std::lock_guard guard(m_bytes->mutex);
            *ppstm = MakeComObject<CMemoryStream>(m_bytes, m_name, m_mode, m_position).Detach();
            return S_OK;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

private:
    std::shared_ptr<SharedBytes> m_bytes;
    std::u16string m_name;
    DWORD m_mode;
    uint64_t m_position; // guarded by m_bytes->mutex
};

} // namespace

HRESULT CreateStreamOnBytes(std::shared_ptr<SharedBytes> bytes, std::u16string name, DWORD mode,
                            IStream** out) noexcept {
    if (out == nullptr) {
        return STG_E_INVALIDPOINTER;
    }
    *out = nullptr;
    try {
        *out = MakeComObject<CMemoryStream>(std::move(bytes), std::move(name), mode, 0).Detach();
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

LPOLESTR CoTaskMemString(const std::u16string& text) noexcept {
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (copy != nullptr) {
        std::memcpy(copy, text.data(), text.size() * sizeof(OLECHAR));
        copy[text.size()] = 0;
    }
    return copy;
}

} // namespace com

IStream* SHCreateMemStream(const BYTE* init, UINT cb) noexcept {
    try {
        auto bytes = std::make_shared<com::SharedBytes>();
        if (init != nullptr) {
            bytes->bytes.assign(init, init + cb);
        }
        bytes->modified = com::FileTimeNow();
        IStream* stream = nullptr;
        com::CreateStreamOnBytes(std::move(bytes), std::u16string(), STGM_READWRITE, &stream);
        return stream;
    } catch (...) {
        return nullptr;
    }
}
