#pragma once
// The value kinds of "render.ini" as the render and town configurations read them. A key
// counts only when its value is not empty; each reader answers false for an absent key and
// leaves the output untouched then.
//   integer: decimal with an optional sign, up to the first other character (0 for none);
//   real: "," or "." as decimal separator (0 for no number);
//   bool: "1", "true", "yes", "on" true; anything else false;
//   list: the integers between the commas; field i missing or empty reads as 0.

#include "common/ini/IniDocument.h"
#include "kernel/rendering/configuration/ConfigurationLists.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace renderini {

inline bool Integer(const IniDocument& document, const char* section, const char* key,
                    int32_t& value) {
    int32_t read = 0;
    if (!IniDocument::ReadLong(document.FindEntry(key, section), read, 0)) {
        return false;
    }
    value = read;
    return true;
}

inline bool Real(const IniDocument& document, const char* section, const char* key, double& value) {
    double read = 0;
    if (!IniDocument::ReadDouble(document.FindEntry(key, section), read, 0)) {
        return false;
    }
    value = read;
    return true;
}

inline bool Bool(const IniDocument& document, const char* section, const char* key, bool& value) {
    bool read = false;
    if (!IniDocument::ReadBool(document.FindEntry(key, section), read, false)) {
        return false;
    }
    value = read;
    return true;
}

inline bool Text(const IniDocument& document, const char* section, const char* key,
                 std::string& value) {
    const IniDocument::KeyRecord* entry = document.FindEntry(key, section);
    if (entry == nullptr || entry->m_value.IsEmpty()) {
        return false;
    }
    value.assign(entry->m_value.CStr(), static_cast<size_t>(entry->m_value.Length()));
    return true;
}

// Every field of the value, empty ones included, as text.
inline bool Fields(const IniDocument& document, const char* section, const char* key,
                   std::vector<std::string>& fields) {
    std::string text;
    if (!Text(document, section, key, text)) {
        return false;
    }
    fields.clear();
    for (std::string_view item : configlists::AllItems(text)) {
        fields.emplace_back(item);
    }
    return true;
}

// Field i of the fields as an integer; 0 when it is missing.
inline int32_t FieldInt(const std::vector<std::string>& fields, size_t i) {
    return i < fields.size() ? configlists::ToInt(fields[i]) : 0;
}

// The keys "0", "1" ... as texts, so that loops over numbered keys build no strings.
inline const char* NumberKey(int i) {
    static const char* const kKeys[] = {"0", "1", "2",  "3",  "4",  "5",  "6",  "7",
                                        "8", "9", "10", "11", "12", "13", "14", "15"};
    return i >= 0 && i < 16 ? kKeys[i] : "";
}

} // namespace renderini
