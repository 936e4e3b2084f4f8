#pragma once

// Conversions between the three encodings of the string classes: UTF-16 (char16_t), UTF-8
// (bytes in char) and the single-byte encoding (Latin-1 when widened; the code page 1252
// best-fit mapping when narrowed, so narrowing and widening again is not an identity).
//
// All functions are reentrant and keep no state. The conversion steps never allocate. The
// allocating converters return arrays allocated with new[] and owned by the caller through
// std::unique_ptr (release() hands the array to code that frees it with delete[]); they
// return null for a null input and when their conversion step fails.

#include <cstddef>
#include <cstdint>
#include <memory>

// Result of a conversion step.
enum ConversionResult : int {
    conversionOK = 0,    // the whole source was converted
    sourceExhausted = 1, // the source ends inside a character
    targetExhausted = 2, // the next character does not fit into the target
    sourceIllegal = 3,   // an invalid sequence, or a value that strict mode refuses
};

// Mode flag of a conversion step. Lenient conversion writes U+FFFD or keeps a lone
// surrogate where strict conversion stops with sourceIllegal.
enum ConversionFlags : int {
    strictConversion = 0,
    lenientConversion = 1,
};

// Conversion steps. Each converts character by character from [*source, sourceEnd) into
// [*target, targetEnd). On return *source is after the last character converted (at the
// start of the character that stopped the step) and *target after the last unit written.
// Returns a ConversionResult.
int ConvertUtf16ToUtf8(const char16_t** source, const char16_t* sourceEnd, char** target,
                       char* targetEnd, int flags);
int ConvertUtf8ToUtf16(const char** source, const char* sourceEnd, char16_t** target,
                       char16_t* targetEnd, int flags);
int ConvertUtf32ToUtf8(const char32_t** source, const char32_t* sourceEnd, char** target,
                       char* targetEnd, int flags);
int ConvertUtf8ToUtf32(const char** source, const char* sourceEnd, char32_t** target,
                       char32_t* targetEnd, int flags);

// True when the `length` bytes (1 to 4; any other length is illegal) form one well-formed
// UTF-8 sequence.
bool IsLegalUtf8(const char* sequence, int length);

// Allocating converters; every input text is zero-terminated unless a count is given.
// Each byte zero-extended to one UTF-16 unit. Never fails.
std::unique_ptr<char16_t[]> Latin1ToUtf16Alloc(const char* text);
// Latin-1 bytes to UTF-8; the array has exactly the needed size. Never fails.
std::unique_ptr<char[]> Latin1ToUtf8Alloc(const char* text);
// One byte per UTF-16 unit by CodePointToLatin1 (a surrogate pair gives two '?'). Never fails.
std::unique_ptr<char[]> Utf16ToLatin1Alloc(const char16_t* text);
// One byte per UTF-8 character; invalid sequences become '?'. Never fails.
std::unique_ptr<char[]> Utf8ToLatin1Alloc(const char* text);
// UTF-16 to UTF-8, lenient. `count` units, or up to the terminator when count is 0. Null
// when the text ends in a high surrogate.
std::unique_ptr<char[]> Utf16ToUtf8Alloc(const char16_t* text, size_t count = 0);
// UTF-8 to UTF-16. Null for any invalid or cut-short sequence.
std::unique_ptr<char16_t[]> Utf8ToUtf16Alloc(const char* text);
// Code points to UTF-8, lenient. `count` code points, or up to a zero code point when count
// is 0. Null when a value lies above U+10FFFF.
std::unique_ptr<char[]> Utf32ToUtf8Alloc(const char32_t* text, size_t count = 0);
// UTF-8 to zero-terminated code points. Null for any invalid or cut-short sequence.
std::unique_ptr<char32_t[]> Utf8ToUtf32Alloc(const char* text);

// Number of UTF-16 units that are not high surrogates (the characters of well-formed text);
// 0 for null.
size_t Utf16CharCount(const char16_t* text);

// Position of character n of a zero-terminated UTF-8 text, stepping by sequence lengths
// (continuation bytes count as one-byte sequences); null when the terminator is reached
// before or at character n, and for a null text. A step never passes the terminator.
const char* Utf8Advance(uint32_t n, const char* text);
char* Utf8Advance(uint32_t n, char* text);

// Number of sequences from `from` to `to` in `count`. False (count unchanged) when either
// position is null, `to` lies before `from`, or the last step passes `to` instead of landing
// on it.
bool Utf8CharCount(uint32_t& count, const char* from, const char* to);

// One byte for a UTF-16 unit: units below 256 unchanged, others by the best-fit table, '?'
// for units it does not name.
char CodePointToLatin1(char16_t unit);

// Simple (one to one) Unicode lower-case mapping of one code point; others unchanged.
char32_t UnicodeToLower(char32_t codePoint);
