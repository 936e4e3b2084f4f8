#pragma once
// The result field catalogue of the address search: the field id table (the 111 sortable
// result field names with their integer ids, used by sorting orders) and the typed value set
// whose ResultFieldTypes form declares the 112 fields a result row carries.
//
// The id table is constant data; any thread may look it up. A value set belongs to one thread
// at a time.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/text/Utf8String.h"

struct ResultFieldId {
    const char* name;
    int32_t id;
};

// The id table in its array order.
std::span<const ResultFieldId> ResultFieldIdTable() noexcept;
// The name of the id, or null when no field has it.
const char* ResultFieldName(int32_t id) noexcept;
// The id of the name (exact, case-sensitive), or nothing.
std::optional<int32_t> ResultFieldIdOf(const Utf8String& name) noexcept;

// Value type codes of a value set.
enum EResultFieldType : int32_t {
    rftLong = 0,
    rftString = 1,
    rftBool = 2,
};

// Three ordered maps from field name to value: bool, long and string values.
class ResultValueSet {
public:
    ResultValueSet() = default;
    virtual ~ResultValueSet() = default;
    ResultValueSet(const ResultValueSet&) = default;
    ResultValueSet& operator=(const ResultValueSet&) = default;

    // Adds the field with its type's default value (0, empty, false); a name already in that
    // type's map keeps its value, and an unknown type code adds nothing. Returns 0.
    int32_t AddField(const Utf8String& name, int32_t type);
    // The number of fields of all three maps into count; returns 0.
    virtual int32_t GetFieldCount(int32_t& count) const;
    // Every field as {type code, name}: the bool fields, then the long ones, then the string
    // ones, each in name order.
    virtual std::vector<std::pair<int32_t, Utf8String>> ListFields() const;
    // The value of a field of that type: 0, or -4018 (value unchanged) when the set has no
    // such field.
    virtual int32_t GetBool(const Utf8String& name, bool& value) const;
    virtual int32_t GetLong(const Utf8String& name, int32_t& value) const;
    virtual int32_t GetString(const Utf8String& name, Utf8String& value) const;

    // One line per field: the bool fields, then the long ones, then the string ones, each in
    // name order; indent blanks, the name left-aligned in 40 characters, ": " and the value.
    std::vector<Utf8String> DumpLines(int16_t indent) const;
    // Writes DumpLines to the log (channel "ZudoradaZev", level 50).
    virtual void Dump(int16_t indent) const;

private:
    std::map<Utf8String, bool> m_bools;
    std::map<Utf8String, int32_t> m_longs;
    std::map<Utf8String, Utf8String> m_strings;
};

// The value-set interface of the engine's parameter set with nothing behind it: every operation
// returns 0 and changes nothing; the parameter set overrides what it offers.
class NullValueSet {
public:
    NullValueSet() = default;
    virtual ~NullValueSet() = default;
    NullValueSet(const NullValueSet&) = default;
    NullValueSet& operator=(const NullValueSet&) = default;

    virtual int32_t GetFieldCount(int32_t& count) const;
    virtual int32_t ListFields(std::vector<std::pair<int32_t, Utf8String>>& fields) const;
    virtual int32_t GetBool(const Utf8String& name, bool& value) const;
    virtual int32_t GetLong(const Utf8String& name, int32_t& value) const;
    virtual int32_t GetString(const Utf8String& name, Utf8String& value) const;
    virtual int32_t SetBool(const Utf8String& name, bool value);
    virtual int32_t SetLong(const Utf8String& name, int32_t value);
    virtual int32_t SetString(const Utf8String& name, const Utf8String& value);
};

// The schema of a result row: the 111 fields of the id table and "Address", each with its
// type and default value.
class ResultFieldTypes : public ResultValueSet {
public:
    ResultFieldTypes();
};
