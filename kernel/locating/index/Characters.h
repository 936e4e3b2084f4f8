#pragma once
// Characters of UTF-8 text as comparable keys, for the word comparisons that count and compare
// characters rather than bytes. A character is a byte that is not 0x80 to 0xBF with the
// continuation bytes that follow it (the counting of Utf8String::Length); its key holds its
// bytes, so two characters are equal exactly when their bytes are. No allocation; any thread.

#include <cstdint>

// Writes the keys of the first `capacity` characters of the zero-terminated text to keys and
// returns the number of characters of the whole text (which may exceed capacity).
int32_t CharacterKeys(const char* utf8, uint32_t* keys, int32_t capacity) noexcept;
