#pragma once
// Base64 of file beginnings and of texts, with the alphabet of RFC 4648 and "=" padding.
//
// Encoding writes four characters per three bytes (a last group of one byte ends in "==", of
// two bytes in "="), a line feed after every 19th group (76 characters) and after the last
// group, so the text always ends with exactly one line feed: 4g characters and ceil(g / 19)
// line feeds for g = ceil(n / 3) groups.
//
// Decoding skips every character outside the alphabet (line breaks, spaces) and stops at the
// first "=". It fails for an empty text, for 1 character left over before "=" (or none: a
// "=" right after complete groups), and for 1 to 3 characters left over at the end of the
// text without "=". Two characters left over before "=" give one more byte, three give two.
//
// Not the base library's codec (common/text/Base64.h): the converter's texts have other rules
// on both sides. Its encoder breaks lines (after every 19th group and after the last), where the
// base library writes one line; its decoder refuses an empty text, which the base library
// decodes to no bytes. The alphabet, the padding and the rules for characters outside the
// alphabet and for what follows the first "=" are the same. The converter does not link the
// base library.
//
// Threads: no state; any thread may call.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

// At most this many bytes of a file are encoded: the encoder serves small files (symbol
// bitmaps) and encodes only the beginning of a longer one.
inline constexpr size_t kBase64FileLimit = 4096;
inline constexpr size_t kBase64GroupsPerLine = 19;

// The encoded text; empty for no bytes.
std::string EncodeBase64Bytes(std::span<const uint8_t> bytes);
// The decoded bytes, or nothing when the text is not valid as described above.
std::optional<std::vector<uint8_t>> DecodeBase64Text(std::string_view text);

} // namespace converter
