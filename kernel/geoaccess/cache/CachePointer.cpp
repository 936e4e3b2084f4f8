/*
 * Ties a byte range of a cached file to at most one lock reference on a cache buffer. A non-null
 * m_pData is the sign that the reference is held, and the calls that rebind, unbind or destroy the
 * pointer give it back first.
 */
#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/cache/FileCache.h"

CachePointer::CachePointer(int32_t kind) : m_nKind(kind) {}

CachePointer::CachePointer(const CachePointer& other)
    : m_nKind(other.m_nKind), m_pCache(other.m_pCache), m_nFileId(other.m_nFileId),
      m_nOffset(other.m_nOffset), m_nSize(other.m_nSize), m_nBufferSlot(other.m_nBufferSlot),
      m_pData(other.m_pData), m_nGranted(other.m_nGranted) {
    // Both pointers unlock on their own, so without this the first to go would release the buffer
    // under the other.
    if (m_pData != nullptr) {
        m_pCache->AddBufferReference(m_nBufferSlot);
    }
}

CachePointer::~CachePointer() {
    if (m_pData != nullptr) {
        Unlock();
    }
}

int32_t CachePointer::Initialize(FileCache* cache, int32_t fileId, int32_t offset, int32_t end) {
    // A pointer rebound while locked lets its lock go first: kept, it would be released on the
    // new binding's cache, and an Access of the new range would answer the old address.
    if (m_pData != nullptr) {
        Unlock();
    }
    m_pCache = cache;
    m_nFileId = fileId;
    m_nOffset = offset;
    m_nSize = end < 0 ? (cache != nullptr ? cache->PageSize() : 0) : end - offset;
    return 0;
}

int32_t CachePointer::Lock(std::byte*& address) {
    address = nullptr;
    if (m_pCache == nullptr) {
        return geoerr::CannotReadBuffer;
    }
    int32_t slot = -1;
    int32_t granted = 0;
    std::byte* data = m_pCache->LockBuffer(m_nFileId, m_nOffset, m_nSize, slot, granted);
    if (data == nullptr) {
        return geoerr::CannotReadBuffer;
    }
    // The new lock is taken before the old one goes, so relocking the same range never lets its
    // count fall to 0. A failed lock returns earlier and keeps the old one.
    if (m_pData != nullptr) {
        // A second lock replaces the first; the pointer holds one reference at most.
        m_pCache->UnlockBuffer(m_nBufferSlot);
    }
    m_nBufferSlot = slot;
    m_pData = data;
    m_nGranted = granted;
    address = data;
    return 0;
}

int32_t CachePointer::Unlock() {
    if (m_pData == nullptr) {
        return geoerr::CachePointerNotLocked;
    }
    m_pCache->UnlockBuffer(m_nBufferSlot);
    m_pData = nullptr;
    m_nBufferSlot = -1;
    m_nGranted = 0;
    return 0;
}

// Reuse needs the same offset: a lock on 0 to 4096 serves a request for 0 to 100, but one for 50
// to 100 locks anew.
std::byte* CachePointer::Access(FileCache* cache, int32_t fileId, int32_t offset, int32_t end) {
    const int32_t size = end < 0 ? (cache != nullptr ? cache->PageSize() : 0) : end - offset;
    if (m_pData != nullptr && m_pCache == cache && m_nFileId == fileId && m_nOffset == offset &&
        m_nSize >= size) {
        return m_pData;
    }
    if (m_pData != nullptr) {
        Unlock();
    }
    m_pCache = cache;
    m_nFileId = fileId;
    m_nOffset = offset;
    m_nSize = size;
    std::byte* address = nullptr;
    Lock(address);
    return address;
}

int32_t CachePointer::Uninitialize() {
    if (m_nFileId == -1 || m_pCache == nullptr) {
        return geoerr::CachePointerNotInitialized;
    }
    // Has to precede the reset, as Unlock still needs m_pCache.
    if (m_pData != nullptr) {
        Unlock();
    }
    m_pCache = nullptr;
    m_nFileId = -1;
    m_nOffset = -1;
    return 0;
}
