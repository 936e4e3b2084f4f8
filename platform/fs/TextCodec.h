#pragma once
// Conversions between the text forms that meet at the operating system: UTF-16 (the
// components' text), UTF-8 (file-system names and narrow copies) and Windows code page 1252
// (files written as "ANSI" on the original platform). Malformed input never fails. UTF-8 and
// case folding are the platform's one conversion and one folding (platform/base), named here
// as well because file names are where most callers meet them.

#include "platform/base/CaseFold.h"
#include "platform/base/Utf.h"
#include "platform/sync/BaseTypes.h"

#include <string>
#include <string_view>

namespace platform::fs {

using platform::base::IsValidUtf8;
using platform::base::Utf16ToUtf8;
using platform::base::Utf8ToUtf16;

// Every byte maps to one UTF-16 unit; the five bytes that code page 1252 leaves undefined map
// to the C1 control of the same value, so every byte sequence round-trips.
std::u16string Cp1252ToUtf16(std::string_view text);
// Characters outside the code page become "?" and clear *lossless when given.
std::string Utf16ToCp1252(std::u16string_view text, bool* lossless = nullptr);

// "ANSI" file text: UTF-8 when it is valid UTF-8, else code page 1252.
std::u16string AnsiFileTextToUtf16(std::string_view text);

// The case-insensitive comparison of names (ini sections and keys, path elements).
using platform::base::EqualsNoCase;
using platform::base::FoldCase;

} // namespace platform::fs

// Conversions between the ANSI code page (1252) and the OEM code page (850) of zero-terminated
// texts; `source` and `target` may be the same buffer for the narrow forms, and the target
// must hold as many units as the source. A character the other code page lacks becomes "?".
// FALSE (and nothing written) when either pointer is null.
BOOL CharToOemA(const char* source, char* target);
BOOL OemToCharA(const char* source, char* target);
// UTF-16 to OEM bytes, and OEM bytes to UTF-16.
BOOL CharToOemW(const char16_t* source, char* target);
BOOL OemToCharW(const char* source, char16_t* target);
