#pragma once

#include <cstddef>
#include <cstdint>

#include "common/text/SharedBuffer.h"

namespace text_detail {
// a - b with 32-bit wrap-around, as the unsigned comparison of Mid reads it.
constexpr int32_t WrappedDifference(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Length up to the first zero unit; 0 for null.
size_t UnitLength(const char* text) noexcept;
size_t UnitLength(const char16_t* text) noexcept;
// Position of the first occurrence of pattern[0, patternLength) in text[0, textLength), or
// null.
const char* FindUnits(const char* text, size_t textLength, const char* pattern,
                      size_t patternLength) noexcept;
const char16_t* FindUnits(const char16_t* text, size_t textLength, const char16_t* pattern,
                          size_t patternLength) noexcept;
} // namespace text_detail

// The part of WideString, Utf8String and AnsiString that works on code units alike: the
// reference-counted copy-on-write representation (one pointer to a SharedBuffer), the
// assignment, appending, comparison, case, trimming, search and field operations on units.
// The classes derive from it, publish what they offer with using-declarations and add what
// differs (encodings, character positions of Utf8String).
//
// Empty texts: a null record, a record with a null array and an array starting with a zero
// unit all count as empty; lengths run up to the first zero unit. Null C string arguments
// mean an empty text. Nothing here reports a failure: running out of memory throws
// std::bad_alloc from the allocator.
//
// Threads: strings that share a record may be copied and destroyed on different threads at
// once; one string object must not be changed on one thread while another uses it.
template <typename Unit, typename Derived> class StringBase {
public:
    virtual ~StringBase() { SharedBuffer::Release<Unit>(m_buffer); }

protected:
    StringBase() noexcept = default;
    StringBase(const StringBase& other) noexcept : m_buffer(other.m_buffer) {
        if (m_buffer != nullptr) {
            SharedBuffer::AddRef(m_buffer);
        }
    }
    StringBase& operator=(const StringBase&) = delete;

    // Read access ------------------------------------------------------------------------
    bool IsEmpty() const noexcept {
        const Unit* units = Units();
        return units == nullptr || units[0] == Unit(0);
    }
    // Never null: an empty string gives a static empty text.
    const Unit* CStr() const noexcept;
    // Number of code units up to the first zero unit.
    int32_t UnitCount() const noexcept;
    // Unit i, no check and no unsharing; requires a non-empty string and i below the length.
    const Unit* At(int32_t i) const noexcept { return Units() + i; }
    // Unit i after making the record unique; same requirements as At.
    Unit* operator[](int32_t i);

    // Assignment ---------------------------------------------------------------------------
    void Clear() noexcept;
    // Copies a zero-terminated text; null leaves the string empty. The text may point into
    // this string's own array.
    void AssignUnits(const Unit* text);
    // Copies [first, last); a null pointer or last before first leaves the string empty.
    void Assign(const Unit* first, const Unit* last);
    // Makes the string use an array allocated with new[]: copy false takes it over, copy true
    // copies its text and leaves it with the caller. A null array leaves the string empty.
    void Attach(Unit* array, bool copy);

    // Appending ----------------------------------------------------------------------------
    // Appends a zero-terminated text (null appends nothing; the text may be this string's).
    void AppendUnits(const Unit* text);
    // An empty string takes a share of the other's record; otherwise its text is appended.
    void Append(const Derived& other);
    Derived operator+(const Derived& other) const;

    // Substrings in code units: start and count compare as unsigned numbers, so a count of -1
    // runs to the end and a negative start gives an empty result.
    Derived Mid(int32_t start, int32_t count) const;
    Derived Left(int32_t n) const { return Mid(0, n); }
    // Mid(Length - n, n): n past the length gives an empty result.
    Derived Right(int32_t n) const {
        return Mid(text_detail::WrappedDifference(UnitCount(), n), n);
    }

    // Search in code units; a failed search sets position to -1. A start past the end fails.
    bool Find(Unit unit, int32_t start, int32_t& position) const noexcept;
    // A null pattern fails; an empty C string pattern is found at start.
    bool Find(const Unit* pattern, int32_t start, int32_t& position) const noexcept;
    // An empty pattern string fails.
    bool Find(const Derived& pattern, int32_t start, int32_t& position) const noexcept;
    // Last occurrence of the unit at an index from 0 to n (-1: the whole text); the zero
    // unit, an empty text and n not below the length (unless -1) fail.
    bool ReverseFind(Unit unit, int32_t n, int32_t& position) const noexcept;

    // Comparison: both sides empty give 0, an empty left side -1, an empty right side 1.
    // Units compare as unsigned values; the result is -1, 0 or 1.
    int Compare(const Unit* text) const noexcept;
    int Compare(const Derived& other) const noexcept { return Compare(other.Units()); }
    // Folds the ASCII letters only; the result is negative, 0 or positive.
    int CompareNoCase(const Unit* text) const noexcept;
    int CompareNoCase(const Derived& other) const noexcept { return CompareNoCase(other.Units()); }

    // Case of the ASCII letters, in place after making the record unique.
    void MakeLower();
    void MakeUpper();
    // Removes space, tab, carriage return and line feed at the ends; a text without blanks at
    // its ends keeps its record.
    void TrimLeft();
    void TrimRight();
    void Trim() {
        TrimLeft();
        TrimRight();
    }
    // Replaces every occurrence of one unit by another, in place.
    void Replace(Unit from, Unit to);
    // A copy with every occurrence of the pattern replaced, left to right, without overlaps;
    // an empty pattern replaces nothing.
    Derived ReplaceAll(const Derived& pattern, const Derived& replacement) const;
    // Field number index of the text between separators (see the class documentation).
    Derived Token(int32_t index, const Derived& separator) const;

    // Helpers for the derived classes ------------------------------------------------------
    // The array, or null for the empty forms of a null record or a record without array.
    const Unit* Units() const noexcept {
        return m_buffer != nullptr ? m_buffer->Data<Unit>() : nullptr;
    }
    // Replaces the text by a copy of n units (which may lie inside this string's array).
    void SetUnits(const Unit* text, size_t n);
    // Takes over an array allocated with new[]; null leaves the string empty. When the record
    // for it cannot be allocated the array is freed, the string keeps its text and
    // std::bad_alloc reaches the caller.
    void AdoptUnits(Unit* array);
    // Shares the other string's record.
    void Share(const StringBase& other) noexcept;
    // Writable units after making the record unique; null for an empty string.
    Unit* MutableUnits();
    void TextChanged() noexcept { static_cast<Derived*>(this)->ResetCache(); }
    // The default hooks: only Utf8String keeps state that depends on the text, and steps over
    // whole characters after a separator.
    void ResetCache() noexcept {}
    static size_t TokenStep(const Unit*) noexcept { return 1; }

    SharedBuffer* m_buffer = nullptr;
};
