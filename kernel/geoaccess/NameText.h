#pragma once
// The names stored in archive heads and speedup files: decoding from UTF-8 and comparing.

#include <cstddef>
#include <cstdint>

namespace geoaccess_detail {

// Decodes the UTF-8 bytes [begin, end) into at most `capacity` UTF-16 units at `target` and
// returns how many were written; no terminator is added. A byte that does not start a valid
// sequence is taken as one unit of its own value, so damaged names still compare by their
// bytes. Decoding stops when the next character does not fit.
size_t DecodeUtf8Units(const char* begin, const char* end, char16_t* target,
                       size_t capacity) noexcept;

// True when the zero-terminated texts are equal over their first `maxUnits` units (or up to
// both terminators), ignoring case by the simple Unicode lower-case mapping of each unit.
bool EqualsIgnoringCase(const char16_t* a, const char16_t* b, size_t maxUnits = SIZE_MAX) noexcept;

// As EqualsIgnoringCase over whole texts, with "\" and "/" taken as the same separator: relative
// paths written on either kind of system compare equal.
bool EqualsPathIgnoringCase(const char16_t* a, const char16_t* b) noexcept;

} // namespace geoaccess_detail
