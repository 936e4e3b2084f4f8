#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// A name that carries one text per language in one encoded string, as the map data stores
// country, region, town and street names.
//
// Plain form: text 1, 0x07, language 1, 0x07, text 2, 0x07, language 2, ... (each text before
// its language code); a string without 0x07 is one text without language.
// Keyed form: a text may be followed by 0x08 and a decimal key before its 0x07 and language:
// text, 0x08, key, 0x07, language, 0x07, next text, ...
// Language code of a token: its first byte when below 0x80, else (first byte << 8) | second
// byte. Code 48 (the digit 0) stands for no language in results.
//
// Results: 0, geoerr::EndOfData (no such entry) or geoerr::NoLanguageInfo (asked for the language
// of a single text without language). Texts are returned as UTF-8 bytes as stored. A string belongs
// to one user at a time; copies share the text.

#include <cstdint>

#include "common/text/Utf8String.h"

class MultiLanguageString {
public:
    static constexpr int32_t kNoLanguage = 48;

    MultiLanguageString() = default;
    explicit MultiLanguageString(const Utf8String& encoded) : m_text(encoded) {}

    void Set(const Utf8String& encoded) { m_text = encoded; }
    void Clear() noexcept { m_text.Clear(); }
    const Utf8String& Encoded() const noexcept { return m_text; }

    // The text of the language (found = true); otherwise the first text, found = false and
    // language = the first language code (48 without one).
    Utf8String GetText(int32_t language, bool& found, int32_t& languageOut) const;
    // The index-th (0-based) text and its language: 0. Otherwise the first text, language 48,
    // and geoerr::NoLanguageInfo for index 0 of a single text without language, else
    // geoerr::EndOfData.
    int32_t GetTextByIndex(int32_t index, Utf8String& text, int32_t& language) const;
    // Among the texts whose key is the decimal text of key, the one of the language
    // (found = true), else the first with the key; without any, the first text. languageOut is
    // the chosen text's language (48 without one).
    Utf8String GetKeyedText(int32_t language, int32_t key, bool& found, int32_t& languageOut) const;
    // The index-th text whose key is the decimal text of key, with its language: 0. Otherwise
    // the first token, language 48, and geoerr::NoLanguageInfo for index 0 of a single token, else
    // geoerr::EndOfData.
    int32_t GetKeyedTextByIndex(int32_t index, int32_t key, Utf8String& text,
                                int32_t& language) const;

private:
    Utf8String m_text;
};
