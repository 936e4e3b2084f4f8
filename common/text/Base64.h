#pragma once

#include <cstdint>
#include <memory>

class AnsiString;

// Base64 with the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/") and "=" padding.
// The graphic converter keeps a codec of its own (converter/Base64.h), whose texts break lines
// and whose decoder refuses an empty text.

// Writes the Base64 form of the bytes, without line breaks, to text and returns true; false
// with text untouched for null bytes or a length of 0.
bool Base64Encode(const void* bytes, uint32_t length, AnsiString& text);

// Decodes text into a new buffer (owned by the caller) followed by a zero byte that length
// does not count. Characters outside the alphabet are skipped; the first "=" ends the text.
// False, with a null buffer and length 0, when the text ends inside a group (a group of one
// value before "=", or one to three values without padding). An empty text gives true and
// length 0.
bool Base64Decode(const AnsiString& text, std::unique_ptr<uint8_t[]>& buffer, uint32_t& length);
