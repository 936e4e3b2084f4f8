/*
 * Cuts a text at a separator in two passes: one counts the parts to reserve room, the other copies
 * each into a local vector.
 */
#include "common/text/StringSplitter.h"

int32_t StringSplitter::CountParts(const AnsiString& text, char separator) {
    int32_t parts = 1;
    for (const char* p = text.CStr(); *p != 0; ++p) {
        parts += *p == separator ? 1 : 0;
    }
    return parts;
}

int32_t StringSplitter::Split(const AnsiString& text, char separator) {
    if (text.IsEmpty()) {
        return 0;
    }
    std::vector<AnsiString> parts;
    parts.reserve(static_cast<size_t>(CountParts(text, separator)));
    const char* first = text.CStr();
    for (const char* p = first;; ++p) {
        if (*p == separator || *p == 0) {
            AnsiString part;
            part.Assign(first, p);
            parts.push_back(part);
            if (*p == 0) {
                break;
            }
            first = p + 1;
        }
    }
    // Replaced only here, so an exception while copying leaves the previous parts as they were.
    m_parts = std::move(parts);
    return GetCount();
}
