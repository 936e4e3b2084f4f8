#pragma once
// The component layer's short names for the platform's one UTF-16 <-> UTF-8 conversion
// (platform/base/Utf.h, where its rule for lone surrogates and malformed bytes is stated).

#include "platform/base/Utf.h"

#include <string>
#include <string_view>

namespace com {
inline std::string ToUtf8(std::u16string_view text) {
    return platform::base::Utf16ToUtf8(text);
}
inline std::u16string ToUtf16(std::string_view text) {
    return platform::base::Utf8ToUtf16(text);
}
} // namespace com
