#pragma once

#include <cstdint>
#include <vector>

#include "common/text/Utf8String.h"

// A Utf8String cut into tokens at a separator string.
class Utf8Tokenizer {
public:
    // The separator is Latin-1 text; null means ";".
    explicit Utf8Tokenizer(const char* separator = nullptr);

    // Replaces the tokens by the fields of the text (token i is text.Token(i, separator)) and
    // returns their number; an empty text gives 0 and keeps the previous tokens.
    int32_t Split(const Utf8String& text);
    // Hits of the separator, searched from character 0 and after each hit from the hit's
    // index + 1, plus 1.
    int32_t CountTokens(const Utf8String& text) const;

    int32_t GetCount() const noexcept { return static_cast<int32_t>(m_tokens.size()); }
    // Token i; requires i below GetCount.
    const Utf8String& GetToken(int32_t i) const { return m_tokens[static_cast<size_t>(i)]; }

private:
    Utf8String m_separator;
    std::vector<Utf8String> m_tokens;
};
