#pragma once
// CKXVector: the library's growable array. It keeps an element array, its capacity and the
// count of elements in use; the count is the caller's to set after making room with reserve.
//
// reserve(n) both makes room and cuts: n below the count sets the count to n; n above the
// capacity grows the capacity to the next multiple of 10 above n (10 gives 20), moves the
// elements over and frees the old array. When the new array cannot be had (no memory, or a
// capacity beyond 32 bits), the failure is logged on "GeoAccess" and the array stays as it was:
// callers check the capacity before writing. No member throws. One array belongs to one
// thread at a time.

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace kx_detail {
// Logs "Not enough memory to create Array of size <capacity> in CKXVector::reserve".
void LogReserveFailure(uint64_t capacity) noexcept;
} // namespace kx_detail

template <typename T> class CKXVector {
public:
    CKXVector() noexcept = default;
    CKXVector(CKXVector&& other) noexcept
        : m_elements(std::move(other.m_elements)), m_capacity(other.m_capacity),
          m_count(other.m_count) {
        other.m_capacity = 0;
        other.m_count = 0;
    }
    CKXVector& operator=(CKXVector&& other) noexcept {
        m_elements = std::move(other.m_elements);
        m_capacity = other.m_capacity;
        m_count = other.m_count;
        other.m_capacity = 0;
        other.m_count = 0;
        return *this;
    }
    CKXVector(const CKXVector&) = delete;
    CKXVector& operator=(const CKXVector&) = delete;
    ~CKXVector() = default;

    void reserve(uint32_t n) noexcept {
        if (n < m_count) {
            m_count = n;
        }
        if (n <= m_capacity) {
            return;
        }
        const uint64_t capacity = uint64_t{n} + 10 - n % 10;
        if (capacity > UINT32_MAX) {
            kx_detail::LogReserveFailure(capacity);
            return;
        }
        std::unique_ptr<T[]> elements;
        try {
            elements = std::make_unique<T[]>(static_cast<size_t>(capacity));
        } catch (const std::bad_alloc&) {
            kx_detail::LogReserveFailure(capacity);
            return;
        }
        for (uint32_t i = 0; i < m_count; ++i) {
            elements[i] = std::move(m_elements[i]);
        }
        m_elements = std::move(elements);
        m_capacity = static_cast<uint32_t>(capacity);
    }

    // Sets the count; a count above the capacity is cut to the capacity.
    void SetCount(uint32_t n) noexcept { m_count = n <= m_capacity ? n : m_capacity; }

    // Appends a copy, growing by reserve when full; false (array unchanged) when there is no
    // room. The element is copied before the array grows, so it may be one of this array's.
    bool Append(T value) noexcept(std::is_nothrow_move_assignable_v<T>) {
        if (m_count == m_capacity) {
            reserve(m_count + 1);
            if (m_count == m_capacity) {
                return false;
            }
        }
        m_elements[m_count] = std::move(value);
        ++m_count;
        return true;
    }

    uint32_t size() const noexcept { return m_count; }
    uint32_t capacity() const noexcept { return m_capacity; }
    bool empty() const noexcept { return m_count == 0; }
    T* data() noexcept { return m_elements.get(); }
    const T* data() const noexcept { return m_elements.get(); }
    // Unchecked: i must be below size().
    T& operator[](uint32_t i) noexcept { return m_elements[i]; }
    const T& operator[](uint32_t i) const noexcept { return m_elements[i]; }
    T* begin() noexcept { return m_elements.get(); }
    T* end() noexcept { return m_elements.get() + m_count; }
    const T* begin() const noexcept { return m_elements.get(); }
    const T* end() const noexcept { return m_elements.get() + m_count; }

private:
    std::unique_ptr<T[]> m_elements;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
};
