#pragma once
// GrowingTable: a vector of plain records (trivially copyable) for the tables a search appends
// to, record after record, into the megabytes. A std::vector that outgrows its room allocates
// new memory and copies every record into it (one by one for a record with member
// initialisers); a table whose room grows by an eighth at a time (so that its room stays near
// what it holds) copies each record about eight times over, and each copy reads and writes
// memory the caches no longer hold. This table grows its memory with realloc instead, which
// extends the block in place where the memory after it is free and otherwise moves the bytes
// at once.
//
// The room it takes is the std::vector's for the same calls: reserve makes exactly the room
// asked for, and an append or resize past the room makes twice the records held or the new
// size, whichever is more. So a caller that counts capacity() as its memory counts the same.
// Growth may throw std::bad_alloc, leaving the table as it was. One thread at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace rtg {

template <typename T> class GrowingTable {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "records that realloc may move as bytes");
    static_assert(alignof(T) <= alignof(std::max_align_t), "records that malloc aligns");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    GrowingTable() = default;
    ~GrowingTable() { Release(); }
    GrowingTable(const GrowingTable&) = delete;
    GrowingTable& operator=(const GrowingTable&) = delete;
    GrowingTable(GrowingTable&& other) noexcept { swap(other); }
    GrowingTable& operator=(GrowingTable&& other) noexcept {
        if (this != &other) {
            Release();
            swap(other);
        }
        return *this;
    }

    size_t size() const { return m_nSize; }
    size_t capacity() const { return m_nCapacity; }
    bool empty() const { return m_nSize == 0; }
    T* data() { return m_pData; }
    const T* data() const { return m_pData; }
    iterator begin() { return m_pData; }
    iterator end() { return m_pData + m_nSize; }
    const_iterator begin() const { return m_pData; }
    const_iterator end() const { return m_pData + m_nSize; }
    T& operator[](size_t i) { return m_pData[i]; }
    const T& operator[](size_t i) const { return m_pData[i]; }
    T& back() { return m_pData[m_nSize - 1]; }
    const T& back() const { return m_pData[m_nSize - 1]; }

    void reserve(size_t count) {
        if (count > m_nCapacity) {
            Regrow(count);
        }
    }
    void push_back(const T& record) {
        if (m_nSize == m_nCapacity) [[unlikely]] {
            GrowAndAppend(record);
            return;
        }
        ::new (static_cast<void*>(m_pData + m_nSize)) T(record);
        ++m_nSize;
    }
    void pop_back() { --m_nSize; }
    void clear() { m_nSize = 0; }
    // New records are value-initialised (T{}), or copies of `value`.
    void resize(size_t count) { resize(count, T{}); }
    void resize(size_t count, const T& value) {
        if (count > m_nCapacity) {
            const T kept = value; // the value may be one of the table's own
            Regrow(std::max(2 * m_nSize, count));
            std::fill(m_pData + m_nSize, m_pData + count, kept);
        } else if (count > m_nSize) {
            std::fill(m_pData + m_nSize, m_pData + count, value);
        }
        m_nSize = count;
    }
    void swap(GrowingTable& other) noexcept {
        std::swap(m_pData, other.m_pData);
        std::swap(m_nSize, other.m_nSize);
        std::swap(m_nCapacity, other.m_nCapacity);
    }

private:
    // Out of line, so that an append costs its caller no more code than a vector's: the record
    // comes as a copy, since it may be one of the table's own.
    [[gnu::noinline]] void GrowAndAppend(T record) {
        Regrow(std::max<size_t>(2 * m_nSize, 1));
        ::new (static_cast<void*>(m_pData + m_nSize)) T(record);
        ++m_nSize;
    }
    void Regrow(size_t count) {
        if (count > SIZE_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        void* grown = std::realloc(m_pData, count * sizeof(T));
        if (grown == nullptr) {
            throw std::bad_alloc(); // the old block stays
        }
        m_pData = static_cast<T*>(grown);
        m_nCapacity = count;
    }
    void Release() noexcept {
        std::free(m_pData);
        m_pData = nullptr;
        m_nSize = 0;
        m_nCapacity = 0;
    }

    T* m_pData = nullptr;
    size_t m_nSize = 0;
    size_t m_nCapacity = 0;
};

} // namespace rtg
