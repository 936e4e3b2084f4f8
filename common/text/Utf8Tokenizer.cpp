#include "common/text/Utf8Tokenizer.h"

Utf8Tokenizer::Utf8Tokenizer(const char* separator)
    : m_separator(separator != nullptr ? separator : ";") {}

int32_t Utf8Tokenizer::CountTokens(const Utf8String& text) const {
    // Find updates the search cache of the string it runs on, so it runs on a copy.
    Utf8String copy(text);
    int32_t hits = 0;
    int32_t position = 0;
    for (int32_t start = 0; copy.Find(m_separator, false, start, position); start = position + 1) {
        ++hits;
    }
    return hits + 1;
}

int32_t Utf8Tokenizer::Split(const Utf8String& text) {
    if (text.IsEmpty()) {
        return 0;
    }
    int32_t count = CountTokens(text);
    std::vector<Utf8String> tokens;
    tokens.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        tokens.push_back(text.Token(i, m_separator));
    }
    m_tokens = std::move(tokens);
    return count;
}
