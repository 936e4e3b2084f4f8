#pragma once
// Byte streams: ISequentialStream (read, write) and IStream (seek, size, copy, status, clone),
// with a stream over memory and a stream over a file.

#include "platform/com/Unknown.h"

inline constexpr IID IID_ISequentialStream = MakeGuid("0C733A30-2A1C-11CE-ADE5-00AA0044773D");
inline constexpr IID IID_IStream = MakeGuid("0000000C-0000-0000-C000-000000000046");

// Element status, as streams and storages report it. pwcsName is a CoTaskMemAlloc block the
// caller frees (null with STATFLAG_NONAME).
struct STATSTG {
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

inline constexpr DWORD STGTY_STORAGE = 1;
inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STGTY_LOCKBYTES = 3;
inline constexpr DWORD STGTY_PROPERTY = 4;

inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr DWORD STGC_DEFAULT = 0;

// Access and creation modes.
inline constexpr DWORD STGM_DIRECT = 0x00000000;
inline constexpr DWORD STGM_READ = 0x00000000;
inline constexpr DWORD STGM_WRITE = 0x00000001;
inline constexpr DWORD STGM_READWRITE = 0x00000002;
inline constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
inline constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
inline constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
inline constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
inline constexpr DWORD STGM_CREATE = 0x00001000;
inline constexpr DWORD STGM_TRANSACTED = 0x00010000;

class ISequentialStream : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ISequentialStream;
    using Base = IUnknown;

    // Reads up to cb bytes; *pcbRead (when given) receives the count. Reading at or past the
    // end reads 0 bytes and succeeds.
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;

protected:
    ~ISequentialStream() = default;
};

class IStream : public ISequentialStream {
public:
    static constexpr const IID& kIid = IID_IStream;
    using Base = ISequentialStream;

    // Moves the position; a position before the start gives STG_E_INVALIDFUNCTION and leaves
    // it unchanged. Moving past the end is allowed: a write there fills the gap with zeros.
    virtual HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                         ULARGE_INTEGER* plibNewPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER libNewSize) = 0;
    virtual HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                           ULARGE_INTEGER* pcbWritten) = 0;
    virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
    // A second stream over the same bytes with its own position (starting at this one's).
    virtual HRESULT Clone(IStream** ppstm) = 0;

protected:
    ~IStream() = default;
};

using LPSTREAM = IStream*;

// A new growable stream over memory, holding a copy of the cb bytes at init (none when init is
// null), positioned at the start. Null when memory is out. The caller holds one reference.
IStream* SHCreateMemStream(const BYTE* init, UINT cb) noexcept;

// A stream over the file path (UTF-16; "/" separates folders). grfMode: STGM_READ,
// STGM_WRITE or STGM_READWRITE, with STGM_CREATE to create or truncate the file. A missing file
// gives STG_E_FILENOTFOUND, a missing folder STG_E_PATHNOTFOUND, a refused access
// STG_E_ACCESSDENIED. Writes go straight to the file; Commit flushes it to the disk.
HRESULT SHCreateStreamOnFileW(LPCWSTR path, DWORD grfMode, IStream** ppstm) noexcept;
