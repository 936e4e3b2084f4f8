#include "kernel/geoaccess/MultiLanguageString.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "kernel/geoaccess/GeoAccessError.h"

namespace {

constexpr char kLanguageSeparator = 0x07;
constexpr char kKeySeparator = 0x08;

int32_t LanguageCode(std::string_view token) {
    if (token.empty()) {
        return 0;
    }
    const auto first = static_cast<uint8_t>(token[0]);
    if (first < 0x80) {
        return first;
    }
    const uint8_t second = token.size() > 1 ? static_cast<uint8_t>(token[1]) : 0;
    return first << 8 | second;
}

// The tokens between separators; an empty text has none, a separator at the end leaves an
// empty last token.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> tokens;
    if (text.empty()) {
        return tokens;
    }
    size_t start = 0;
    for (;;) {
        const size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) {
            tokens.push_back(text.substr(start));
            return tokens;
        }
        tokens.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

Utf8String ToText(std::string_view bytes) {
    Utf8String text;
    text.Assign(bytes.data(), bytes.data() + bytes.size());
    return text;
}

struct KeyText {
    char digits[16];
    explicit KeyText(int32_t key) { std::snprintf(digits, sizeof digits, "%d", key); }
    std::string_view View() const { return digits; }
};

} // namespace

Utf8String MultiLanguageString::GetText(int32_t language, bool& found, int32_t& languageOut) const {
    found = false;
    const auto tokens = Split(m_text.CStr(), std::string_view(&kLanguageSeparator, 1));
    if (tokens.empty()) {
        languageOut = kNoLanguage;
        return Utf8String();
    }
    for (size_t i = 1; i < tokens.size(); i += 2) {
        if (LanguageCode(tokens[i]) == language) {
            found = true;
            languageOut = language;
            return ToText(tokens[i - 1]);
        }
    }
    languageOut = tokens.size() > 1 ? LanguageCode(tokens[1]) : kNoLanguage;
    return ToText(tokens[0]);
}

int32_t MultiLanguageString::GetTextByIndex(int32_t index, Utf8String& text,
                                            int32_t& language) const {
    const auto tokens = Split(m_text.CStr(), std::string_view(&kLanguageSeparator, 1));
    language = kNoLanguage;
    if (tokens.empty()) {
        text.Clear();
        return geoerr::EndOfData;
    }
    const auto pair = static_cast<size_t>(index) * 2;
    if (index >= 0 && pair + 1 < tokens.size()) {
        text = ToText(tokens[pair]);
        language = LanguageCode(tokens[pair + 1]);
        return 0;
    }
    text = ToText(tokens[0]);
    return index == 0 && tokens.size() == 1 ? geoerr::NoLanguageInfo : geoerr::EndOfData;
}

Utf8String MultiLanguageString::GetKeyedText(int32_t language, int32_t key, bool& found,
                                             int32_t& languageOut) const {
    struct Segment {
        std::string_view text;
        std::string_view key;
        bool hasKey = false;
        int32_t language = kNoLanguage;
    };
    const std::string_view all = m_text.CStr();
    const std::string_view separators("\x07\x08", 2);
    const KeyText keyText(key);

    found = false;
    Segment chosen;
    bool keyMatched = false;
    bool first = true;
    size_t pos = 0;
    while (pos < all.size()) {
        Segment segment;
        size_t end = all.find_first_of(separators, pos);
        if (end == std::string_view::npos) {
            end = all.size();
        }
        segment.text = all.substr(pos, end - pos);
        size_t next = end;
        if (end < all.size() && all[end] == kKeySeparator) {
            size_t keyEnd = all.find_first_of(separators, end + 1);
            if (keyEnd == std::string_view::npos) {
                keyEnd = all.size();
            }
            segment.key = all.substr(end + 1, keyEnd - end - 1);
            segment.hasKey = true;
            next = keyEnd;
        }
        // The language follows the segment's first 0x07 and runs to the next one.
        const size_t languageStart = all.find(kLanguageSeparator, next);
        if (languageStart == std::string_view::npos) {
            pos = all.size();
        } else {
            size_t languageEnd = all.find(kLanguageSeparator, languageStart + 1);
            if (languageEnd == std::string_view::npos) {
                languageEnd = all.size();
            }
            segment.language =
                LanguageCode(all.substr(languageStart + 1, languageEnd - languageStart - 1));
            pos = languageEnd + 1;
        }

        if (first) {
            chosen = segment;
            first = false;
        }
        if (segment.hasKey && segment.key == keyText.View()) {
            if (!keyMatched) {
                chosen = segment;
                keyMatched = true;
            }
            if (segment.language == language) {
                chosen = segment;
                found = true;
                break;
            }
        }
    }
    languageOut = chosen.language;
    return ToText(chosen.text);
}

int32_t MultiLanguageString::GetKeyedTextByIndex(int32_t index, int32_t key, Utf8String& text,
                                                 int32_t& language) const {
    const auto tokens = Split(m_text.CStr(), std::string_view("\x07\x08", 2));
    const KeyText keyText(key);
    language = kNoLanguage;
    int32_t counted = 0;
    for (size_t t = 0; t + 1 < tokens.size(); t += 3) {
        if (tokens[t + 1] != keyText.View()) {
            continue;
        }
        if (counted++ == index) {
            text = ToText(tokens[t]);
            language = t + 2 < tokens.size() ? LanguageCode(tokens[t + 2]) : kNoLanguage;
            return 0;
        }
    }
    if (tokens.empty()) {
        text.Clear();
        return geoerr::EndOfData;
    }
    text = ToText(tokens[0]);
    return index == 0 && tokens.size() == 1 ? geoerr::NoLanguageInfo : geoerr::EndOfData;
}
