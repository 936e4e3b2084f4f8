#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The handle through which readers reach a byte range of a file open in a FileCache: bound to
// (cache, file identifier, offset, size), locked on demand, unlocked again. While locked the
// range stays mapped at a fixed address. A pointer belongs to one thread; the cache (borrowed,
// must outlive the pointer) serialises the locks of different pointers.
//
// Codes: geoerr::CannotReadBuffer the cache cannot lock the range, geoerr::CachePointerNotLocked
// unlock without a lock, geoerr::CachePointerNotInitialized uninitialise without initialise.

#include <cstddef>
#include <cstdint>

class FileCache;

class CachePointer {
public:
    explicit CachePointer(int32_t kind = 1);
    // A copy of a locked pointer holds a lock reference of its own on the same buffer.
    CachePointer(const CachePointer& other);
    CachePointer& operator=(const CachePointer&) = delete;
    ~CachePointer();

    // Binds to [offset, end); end < 0 means offset + one cache page. A locked pointer is
    // unlocked first.
    int32_t Initialize(FileCache* cache, int32_t fileId, int32_t offset, int32_t end);
    // 0 with the address of the first byte, or geoerr::CannotReadBuffer. A range that passes the
    // end of the file is cut there: Granted() tells how many bytes the lock covers.
    int32_t Lock(std::byte*& address);
    int32_t Unlock();
    // Binds and locks in one step; keeps the current lock when it covers the request. Null
    // when the lock fails (the pointer is then unlocked).
    std::byte* Access(FileCache* cache, int32_t fileId, int32_t offset, int32_t end);
    bool IsLocked() const { return m_pData != nullptr; }
    int32_t Uninitialize();

    FileCache* Cache() const { return m_pCache; }
    int32_t FileId() const { return m_nFileId; }
    int32_t Offset() const { return m_nOffset; }
    int32_t Size() const { return m_nSize; }
    std::byte* Data() const { return m_pData; }
    // Bytes readable from Data() while locked (at most Size()); 0 while unlocked.
    int32_t Granted() const { return m_nGranted; }

private:
    int32_t m_nKind = 1;
    FileCache* m_pCache = nullptr;
    int32_t m_nFileId = -1;
    int32_t m_nOffset = -1;
    int32_t m_nSize = -1;
    int32_t m_nBufferSlot = -1;
    std::byte* m_pData = nullptr;
    int32_t m_nGranted = 0;
};
