#pragma once
// The caller's address input of a search as a value set: string values by field name
// ("Country", "State", "City", "City2", "PostalCode", "Street", "HouseNr", "Address") and the
// flags the search sets on the fields it used. A value; one thread.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "common/text/Utf8String.h"

class AddressInputObject {
public:
    // The text of a field; a field never set reads as empty. Returns 0.
    int32_t GetString(const std::string& name, Utf8String& value) const;
    void SetString(const std::string& name, const Utf8String& value);
    bool HasString(const std::string& name) const { return m_values.count(name) != 0; }
    void SetFlag(const std::string& name) { m_flags.insert(name); }
    bool HasFlag(const std::string& name) const { return m_flags.count(name) != 0; }

    // Splits the "Address" text (trimmed) along the template into named fields: field names
    // stand between two "%", and a field's value runs up to the next occurrence of the
    // character that follows the field in the template (to the end for a final field);
    // literal characters must appear in the input at the same place. 0, or -4022 at the
    // first mismatch (the values stored before it remain).
    int32_t ParseAddressTemplate(const Utf8String& addressTemplate);

private:
    std::map<std::string, Utf8String> m_values;
    std::set<std::string> m_flags;
};
