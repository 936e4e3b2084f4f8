/*
 * Implements the text operations common to the wide, UTF-8 and ANSI strings on top of
 * reference-counted SharedBuffer records. A string holds one record pointer, null when it has no
 * text, and its length is not stored but found by scanning for the zero unit. Operations that
 * build new text go through SetUnits or AdoptUnits, which put a fresh record in place before
 * releasing the old one; edits in place go through MutableUnits, which first makes the record
 * unshared. Each of these paths ends by calling TextChanged, so new code that swaps or writes the
 * record must do so too.
 */
#include "common/text/StringBase.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/text/AnsiString.h"
#include "common/text/Utf8String.h"
#include "common/text/WideString.h"

namespace text_detail {

// Null counts as an empty text, which lets callers pass the result of Units() without a check.
size_t UnitLength(const char* text) noexcept {
    return text != nullptr ? std::strlen(text) : 0;
}

size_t UnitLength(const char16_t* text) noexcept {
    if (text == nullptr) {
        return 0;
    }
    const char16_t* end = text;
    while (*end != 0) {
        ++end;
    }
    return static_cast<size_t>(end - text);
}

// Returns a pointer into text, or null when there is no match. An empty pattern matches at the
// very start, so callers that want no match for it must test for that themselves.
const char* FindUnits(const char* text, size_t textLength, const char* pattern,
                      size_t patternLength) noexcept {
    if (patternLength == 0) {
        return text;
    }
    if (patternLength > textLength) {
        return nullptr;
    }
    const void* hit = memmem(text, textLength, pattern, patternLength);
    return static_cast<const char*>(hit);
}

const char16_t* FindUnits(const char16_t* text, size_t textLength, const char16_t* pattern,
                          size_t patternLength) noexcept {
    const char16_t* end = text + textLength;
    const char16_t* hit = std::search(text, end, pattern, pattern + patternLength);
    // std::search reports failure as end, but an empty pattern in an empty text also yields end
    // and is a match; the second test keeps it the same as in the byte overload.
    return hit != end || patternLength == 0 ? hit : nullptr;
}

} // namespace text_detail

namespace {

// One constant zero unit per unit type, so CStr can return a valid pointer for a string without a
// record and needs no allocation.
template <typename Unit> const Unit* EmptyText() noexcept {
    static const Unit empty[1] = {Unit(0)};
    return empty;
}

// Changes only A to Z. Bytes of multi-byte UTF-8 sequences are 0x80 or above and pass unchanged,
// so case conversion keeps the encoding and the length.
template <typename Unit> constexpr Unit AsciiLower(Unit u) noexcept {
    return u >= Unit('A') && u <= Unit('Z') ? Unit(u + ('a' - 'A')) : u;
}

template <typename Unit> constexpr Unit AsciiUpper(Unit u) noexcept {
    return u >= Unit('a') && u <= Unit('z') ? Unit(u - ('a' - 'A')) : u;
}

// The zero unit is not blank, and TrimLeft relies on that to stop at the terminator.
template <typename Unit> constexpr bool IsBlank(Unit u) noexcept {
    return u == Unit(' ') || u == Unit('\t') || u == Unit('\r') || u == Unit('\n');
}

// Units compare as unsigned values (char is signed on this platform).
template <typename Unit> constexpr auto Unsigned(Unit u) noexcept {
    // As a signed char, byte 0xE9 would be -23 and sort before "a" (97); as unsigned it is 233 and
    // sorts after it.
    if constexpr (sizeof(Unit) == 1) {
        return static_cast<unsigned char>(u);
    } else {
        return static_cast<char16_t>(u);
    }
}

} // namespace

template <typename Unit, typename Derived>
const Unit* StringBase<Unit, Derived>::CStr() const noexcept {
    const Unit* units = Units();
    return units != nullptr ? units : EmptyText<Unit>();
}

// Scans the whole text on each call, so keep the result rather than calling this in a loop. A zero
// unit inside the text ends the count.
template <typename Unit, typename Derived>
int32_t StringBase<Unit, Derived>::UnitCount() const noexcept {
    return static_cast<int32_t>(text_detail::UnitLength(Units()));
}

// Returns a pointer to unit i, not a reference, after making the record unshared. The index is not
// checked: the string must hold text and i must lie within it. A string that shares this record
// later would also see writes made through the pointer.
template <typename Unit, typename Derived> Unit* StringBase<Unit, Derived>::operator[](int32_t i) {
    return MutableUnits() + i;
}

template <typename Unit, typename Derived> void StringBase<Unit, Derived>::Clear() noexcept {
    SharedBuffer::Release<Unit>(m_buffer);
    m_buffer = nullptr;
    TextChanged();
}

// When the copy cannot be allocated, the exception leaves the old text in place. n may be 0, which
// gives a record holding just the terminator.
template <typename Unit, typename Derived>
void StringBase<Unit, Derived>::SetUnits(const Unit* text, size_t n) {
    // The copy is made before the old record goes, so text may point into it.
    SharedBuffer* fresh = SharedBuffer::Copy(text, n);
    SharedBuffer::Release<Unit>(m_buffer);
    m_buffer = fresh;
    TextChanged();
}

// Takes ownership of a zero-terminated array allocated with new[]; null leaves the string without
// a record.
template <typename Unit, typename Derived> void StringBase<Unit, Derived>::AdoptUnits(Unit* array) {
    // Adopt frees the array when it throws; the string keeps its text.
    SharedBuffer* fresh = array != nullptr ? SharedBuffer::Adopt(array) : nullptr;
    SharedBuffer::Release<Unit>(m_buffer);
    m_buffer = fresh;
    TextChanged();
}

template <typename Unit, typename Derived>
void StringBase<Unit, Derived>::Share(const StringBase& other) noexcept {
    // When both strings already hold the same record, as in self-assignment, the count must stay
    // as it is. Otherwise the new reference is taken before the old one is dropped.
    if (other.m_buffer != m_buffer) {
        if (other.m_buffer != nullptr) {
            SharedBuffer::AddRef(other.m_buffer);
        }
        SharedBuffer::Release<Unit>(m_buffer);
        m_buffer = other.m_buffer;
    }
    TextChanged();
}

// Gateway for writes in place. A shared record is replaced by a private copy, so other holders
// keep the old text; a record with count 1 is returned as it is. Pointers taken from Units()
// before the call may be stale after it. An empty string yields null, which callers must handle.
template <typename Unit, typename Derived> Unit* StringBase<Unit, Derived>::MutableUnits() {
    if (IsEmpty()) {
        return nullptr;
    }
    m_buffer = SharedBuffer::MakeUnique<Unit>(m_buffer, text_detail::UnitLength(Units()));
    TextChanged();
    return m_buffer->Data<Unit>();
}

// Null drops the record, while an empty text gets a record of its own with just the terminator. A
// non-null record therefore does not mean that there is text.
template <typename Unit, typename Derived>
void StringBase<Unit, Derived>::AssignUnits(const Unit* text) {
    if (text == nullptr) {
        Clear();
    } else {
        SetUnits(text, text_detail::UnitLength(text));
    }
}

// Takes the half-open range from first up to, but not including, last; equal pointers give an
// empty text. A null end or a reversed range clears the string.
template <typename Unit, typename Derived>
void StringBase<Unit, Derived>::Assign(const Unit* first, const Unit* last) {
    if (first == nullptr || last == nullptr || last < first) {
        Clear();
    } else {
        SetUnits(first, static_cast<size_t>(last - first));
    }
}

// Without copy the string becomes the owner of the array, which must come from new[] and must not
// be freed by the caller afterwards.
template <typename Unit, typename Derived>
void StringBase<Unit, Derived>::Attach(Unit* array, bool copy) {
    if (copy) {
        AssignUnits(array);
    } else {
        AdoptUnits(array);
    }
}

// Each append of a non-empty text allocates a new array and copies the whole string, so building a
// long text in many small steps costs quadratic time. Appending "cd" to "ab" allocates 2 + 2 + 1 =
// 5 units.
template <typename Unit, typename Derived>
void StringBase<Unit, Derived>::AppendUnits(const Unit* text) {
    if (text == nullptr) {
        return;
    }
    if (IsEmpty()) {
        AssignUnits(text);
        return;
    }
    size_t added = text_detail::UnitLength(text);
    if (added == 0) {
        return;
    }
    const Unit* own = Units();
    size_t length = text_detail::UnitLength(own);
    // Both parts are copied into the new array before the old record goes, so text may be
    // this string's own array.
    Unit* array = SharedBuffer::AllocUnits<Unit>(length + added + 1);
    std::memcpy(array, own, length * sizeof(Unit));
    std::memcpy(array + length, text, added * sizeof(Unit));
    array[length + added] = Unit(0);
    AdoptUnits(array);
}

template <typename Unit, typename Derived>
void StringBase<Unit, Derived>::Append(const Derived& other) {
    // An empty string takes a reference to the other's record instead of copying its units.
    if (IsEmpty()) {
        Share(other);
    } else if (!other.IsEmpty()) {
        AppendUnits(other.Units());
    }
}

template <typename Unit, typename Derived>
Derived StringBase<Unit, Derived>::operator+(const Derived& other) const {
    Derived result(static_cast<const Derived&>(*this));
    result.Append(other);
    return result;
}

template <typename Unit, typename Derived>
Derived StringBase<Unit, Derived>::Mid(int32_t start, int32_t count) const {
    Derived result;
    // The unsigned casts fold the range checks together. A negative start becomes a huge number,
    // fails the test below and gives an empty result; a count of -1 becomes 4294967295 and means
    // the rest. In "hello", Mid(2, -1) takes min(4294967295, 3) = 3 units: "llo".
    auto length = static_cast<uint32_t>(UnitCount());
    auto first = static_cast<uint32_t>(start);
    if (first < length) {
        uint32_t n = std::min(static_cast<uint32_t>(count), length - first);
        if (n != 0) {
            result.SetUnits(Units() + first, n);
        }
    }
    return result;
}

template <typename Unit, typename Derived>
bool StringBase<Unit, Derived>::Find(Unit unit, int32_t start, int32_t& position) const noexcept {
    position = -1;
    const Unit* units = Units();
    size_t length = text_detail::UnitLength(units);
    // A start equal to the length is accepted by this test but leaves nothing to scan. The
    // terminator is outside the loop too, so searching for a zero unit fails.
    if (length == 0 || start < 0 || static_cast<size_t>(start) > length) {
        return false;
    }
    for (size_t i = static_cast<size_t>(start); i < length; ++i) {
        if (units[i] == unit) {
            position = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

// An empty but non-null pattern matches at start, even when start equals the length. The overload
// taking a string object rejects an empty pattern before it gets here.
template <typename Unit, typename Derived>
bool StringBase<Unit, Derived>::Find(const Unit* pattern, int32_t start,
                                     int32_t& position) const noexcept {
    position = -1;
    const Unit* units = Units();
    size_t length = text_detail::UnitLength(units);
    if (pattern == nullptr || length == 0 || start < 0 || static_cast<size_t>(start) > length) {
        return false;
    }
    const Unit* from = units + start;
    const Unit* hit = text_detail::FindUnits(from, length - static_cast<size_t>(start), pattern,
                                             text_detail::UnitLength(pattern));
    if (hit == nullptr) {
        return false;
    }
    // Measured from the beginning of the text, not from start.
    position = static_cast<int32_t>(hit - units);
    return true;
}

template <typename Unit, typename Derived>
bool StringBase<Unit, Derived>::Find(const Derived& pattern, int32_t start,
                                     int32_t& position) const noexcept {
    if (pattern.IsEmpty()) {
        position = -1;
        return false;
    }
    return Find(pattern.Units(), start, position);
}

// n is the index where the backward search begins, itself included, and -1 stands for the last
// unit. In "a/b/c" a search for "/" with n = 2 finds position 1, with -1 position 3.
template <typename Unit, typename Derived>
bool StringBase<Unit, Derived>::ReverseFind(Unit unit, int32_t n,
                                            int32_t& position) const noexcept {
    position = -1;
    const Unit* units = Units();
    auto length = static_cast<int32_t>(text_detail::UnitLength(units));
    if (unit == Unit(0) || length == 0) {
        return false;
    }
    if (n == -1) {
        n = length - 1;
    } else if (n < 0 || n >= length) {
        return false;
    }
    for (int32_t i = n; i >= 0; --i) {
        if (units[i] == unit) {
            position = i;
            return true;
        }
    }
    return false;
}

template <typename Unit, typename Derived>
int StringBase<Unit, Derived>::Compare(const Unit* text) const noexcept {
    const Unit* left = Units();
    // Null and empty texts are equal and sort before all others. Settling them here also keeps the
    // loop from reading through a null pointer.
    bool leftEmpty = left == nullptr || left[0] == Unit(0);
    bool rightEmpty = text == nullptr || text[0] == Unit(0);
    if (leftEmpty || rightEmpty) {
        return leftEmpty && rightEmpty ? 0 : (leftEmpty ? -1 : 1);
    }
    for (;; ++left, ++text) {
        auto a = Unsigned(*left);
        auto b = Unsigned(*text);
        // The terminator takes part in the comparison, so a prefix sorts first: for "ab" and "abc"
        // the third step compares 0 with "c" and returns -1.
        if (a != b) {
            return a < b ? -1 : 1;
        }
        if (a == 0) {
            return 0;
        }
    }
}

template <typename Unit, typename Derived>
int StringBase<Unit, Derived>::CompareNoCase(const Unit* text) const noexcept {
    const Unit* left = Units();
    bool leftEmpty = left == nullptr || left[0] == Unit(0);
    bool rightEmpty = text == nullptr || text[0] == Unit(0);
    if (leftEmpty || rightEmpty) {
        return leftEmpty && rightEmpty ? 0 : (leftEmpty ? -1 : 1);
    }
    for (;; ++left, ++text) {
        int a = Unsigned(AsciiLower(*left));
        int b = Unsigned(AsciiLower(*text));
        // Returns the difference of the lowered units rather than -1 or 1: "a" against "C" gives
        // 97 - 99 = -2. Callers should test the sign only.
        if (a != b || a == 0) {
            return a - b;
        }
    }
}

template <typename Unit, typename Derived> void StringBase<Unit, Derived>::MakeLower() {
    // MutableUnits returns null for an empty string, which ends the loop at once. A shared record
    // is copied even if no unit changes.
    for (Unit* u = MutableUnits(); u != nullptr && *u != Unit(0); ++u) {
        *u = AsciiLower(*u);
    }
}

template <typename Unit, typename Derived> void StringBase<Unit, Derived>::MakeUpper() {
    for (Unit* u = MutableUnits(); u != nullptr && *u != Unit(0); ++u) {
        *u = AsciiUpper(*u);
    }
}

template <typename Unit, typename Derived> void StringBase<Unit, Derived>::TrimLeft() {
    const Unit* units = Units();
    if (units == nullptr) {
        return;
    }
    const Unit* first = units;
    while (IsBlank(*first)) {
        ++first;
    }
    // With nothing to trim the record stays shared and nothing is allocated. Otherwise first
    // points into the string's own record, which SetUnits permits.
    if (first != units) {
        SetUnits(first, text_detail::UnitLength(first));
    }
}

template <typename Unit, typename Derived> void StringBase<Unit, Derived>::TrimRight() {
    const Unit* units = Units();
    size_t length = text_detail::UnitLength(units);
    size_t kept = length;
    // Testing kept first stops at the beginning of an all-blank text and avoids reading units when
    // it is null.
    while (kept != 0 && IsBlank(units[kept - 1])) {
        --kept;
    }
    if (kept != length) {
        SetUnits(units, kept);
    }
}

template <typename Unit, typename Derived>
void StringBase<Unit, Derived>::Replace(Unit from, Unit to) {
    // Only a string that holds the unit is made unique.
    int32_t position = 0;
    if (from == Unit(0) || !Find(from, 0, position)) {
        return;
    }
    // The hit is kept as an index because MutableUnits may move the text to another record. It
    // cannot return null here, since Find has just succeeded. With a zero unit as the replacement,
    // the text ends at the first hit.
    for (Unit* u = MutableUnits() + position; *u != Unit(0); ++u) {
        if (*u == from) {
            *u = to;
        }
    }
}

// Hits are taken from left to right without overlap, and inserted text is not searched again:
// replacing "aa" with "b" in "aaa" gives "ba".
template <typename Unit, typename Derived>
Derived StringBase<Unit, Derived>::ReplaceAll(const Derived& pattern,
                                              const Derived& replacement) const {
    const Unit* rest = CStr();
    size_t restLength = text_detail::UnitLength(rest);
    size_t patternLength = text_detail::UnitLength(pattern.Units());
    const Unit* hit = patternLength == 0 ? nullptr
                                         : text_detail::FindUnits(rest, restLength, pattern.Units(),
                                                                  patternLength);
    if (hit == nullptr) {
        return static_cast<const Derived&>(*this);
    }
    size_t replacementLength = text_detail::UnitLength(replacement.Units());
    // First count the hits to size the result, then copy.
    size_t hits = 0;
    // This walk must step exactly like the copy loop below, because the array is sized from its
    // count. For "aaa" above there is one hit, so total is 3 - 1 * 2 + 1 * 1 = 2.
    for (const Unit* p = hit; p != nullptr;
         p = text_detail::FindUnits(p + patternLength,
                                    restLength - static_cast<size_t>(p + patternLength - rest),
                                    pattern.Units(), patternLength)) {
        ++hits;
    }
    size_t total = restLength - hits * patternLength + hits * replacementLength;
    Unit* array = SharedBuffer::AllocUnits<Unit>(total + 1);
    Unit* out = array;
    // On each pass out has received everything up to rest, and restLength is the number of source
    // units still to handle, so the final copy takes the tail after the last hit.
    while (hit != nullptr) {
        size_t before = static_cast<size_t>(hit - rest);
        std::memcpy(out, rest, before * sizeof(Unit));
        out += before;
        if (replacementLength != 0) {
            std::memcpy(out, replacement.Units(), replacementLength * sizeof(Unit));
        }
        out += replacementLength;
        rest = hit + patternLength;
        restLength -= before + patternLength;
        hit = text_detail::FindUnits(rest, restLength, pattern.Units(), patternLength);
    }
    std::memcpy(out, rest, restLength * sizeof(Unit));
    out[restLength] = Unit(0);
    Derived result;
    result.AdoptUnits(array);
    return result;
}

// Fields are numbered from 0, and a negative index acts as 0. Neighbouring separators enclose an
// empty field: with "," in "a,,b", field 1 is empty. A field past the end is empty as well, so the
// result does not tell the two apart.
template <typename Unit, typename Derived>
Derived StringBase<Unit, Derived>::Token(int32_t index, const Derived& separator) const {
    Derived result;
    const Unit* rest = CStr();
    const Unit* sep = separator.Units();
    size_t sepLength = text_detail::UnitLength(sep);
    // An empty separator is never found: field 0 is the whole text, every other is empty.
    auto find = [&](const Unit* text) -> const Unit* {
        return sepLength == 0
                   ? nullptr
                   : text_detail::FindUnits(text, text_detail::UnitLength(text), sep, sepLength);
    };
    for (int32_t i = 0; i < index; ++i) {
        const Unit* hit = find(rest);
        if (hit == nullptr) {
            return result;
        }
        // The derived class decides how far to move past a separator, so the step need not equal
        // sepLength.
        rest = hit + Derived::TokenStep(hit);
    }
    const Unit* hit = find(rest);
    if (hit == nullptr) {
        result.SetUnits(rest, text_detail::UnitLength(rest));
    } else if (hit != rest) {
        result.SetUnits(rest, static_cast<size_t>(hit - rest));
    }
    return result;
}

// The member bodies are visible only in this source file, so these instantiations supply the code
// that the rest of the program links to. Another string class needs its own line here.
template class StringBase<char16_t, WideString>;
template class StringBase<char, Utf8String>;
template class StringBase<char, AnsiString>;
