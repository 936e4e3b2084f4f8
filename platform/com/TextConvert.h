#pragma once
// UTF-16 <-> UTF-8 for the platform's own use (file names, registry paths). Unpaired
// surrogates become U+FFFD; malformed UTF-8 bytes become U+FFFD.

#include <string>
#include <string_view>

namespace com {
std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);
} // namespace com
