#pragma once

// The base library's printf-style engine behind every Format of the string classes.
//
// It is not the C library's printf: digits, rounding, flags and error codes are its own,
// numbers always use "." and no grouping whatever the process locale is, and it has two
// output modes:
//  - UTF-8 mode (utf8Mode true, for Utf8String): "%s" arguments are Latin-1 and converted to
//    UTF-8, "%hhs" arguments are UTF-8 and copied, "%ls"/"%S" UTF-16 arguments are encoded
//    as UTF-8;
//  - byte mode (utf8Mode false, for AnsiString): "%s" is copied, "%hhs" is narrowed from
//    UTF-8 and "%ls"/"%S" are narrowed unit by unit to single bytes.
// Width and precision count output bytes.
//
// Argument widths on this platform: plain and "l" integers are 32-bit (int), "ll", "q", "j"
// and "I64" are 64-bit, "z" takes a size_t and "t" a ptrdiff_t (64-bit), "%p" takes a
// pointer and prints all of its 16 hexadecimal digits. Floating conversions always take a
// double, also with "L". Characters take an int, strings a pointer.
//
// The whole format is parsed before anything is written, so a bad format writes nothing but
// the terminating zero. Errors are negative: -(position * 256 + code), see FormatError.
// The engine keeps no state; any number of threads may call it at once.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>

// Codes inside a negative result of FormatToBuffer. The position is the offset in the format
// where parsing stopped, or for the two argument codes the zero-based argument index.
enum FormatError : int {
    formatInvalidDirective = 2, // unknown conversion or qualifier, bad base or size...
    formatIndexTooLarge = 3,    // an argument index of 64 or more
    formatArgumentReused = 4,   // one argument used by two directives
    formatArgumentSkipped = 5,  // a gap among the used argument indexes
};

// Formats into buffer[0, size): at most size - 1 bytes and a terminating zero (nothing at
// all when size is 0). Returns the length of the complete output, which may exceed size - 1
// (the excess is counted, not stored), or a negative error code; after an error the buffer
// holds the empty text. `format` must not be null. The caller's `arguments` are read
// through a copy.
int32_t FormatToBuffer(char* buffer, size_t size, const char* format, va_list arguments,
                       bool utf8Mode);

// Formats into a new array of initialSize bytes (at least 1). When the text does not fit:
// without grow the cut text is returned; with grow formatting repeats once into an array of
// exactly the needed size. An invalid format gives an array holding the empty text. Never
// returns null. `arguments` is not consumed (the engine works on copies).
std::unique_ptr<char[]> FormatAlloc(size_t initialSize, bool grow, const char* format,
                                    va_list arguments, bool utf8Mode);

// Parts of a negative FormatToBuffer result.
constexpr int FormatErrorCode(int32_t result) {
    return result < 0 ? (-result) % 256 : 0;
}
constexpr int32_t FormatErrorPosition(int32_t result) {
    return result < 0 ? (-result) / 256 : 0;
}
