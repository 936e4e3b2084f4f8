#pragma once
// Named, typed values of the address search: the typed store (CTypedFieldSet and its forms
// CFieldSet and CParameterSet) and the engine's search parameter set, CLocatingParameters,
// with its 155 registered names, its "Town." variants and its fixed values.
//
// A name exists only when it was registered; Get and Set of any other name, or of a name
// registered under another type, return -4018 and change nothing. Keys compare byte by byte
// with ASCII letters folded to lower case, so "engine.maxresults" names "Engine.MaxResults".
// Every operation returns 0 or a negative address search code; only the allocator throws.
// Threads: a set belongs to one thread at a time; the definition table is built once and
// then only read, by any thread.

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text/Utf8String.h"

class XmlNode;
class XmlWriter;

enum EParameterType : int32_t {
    ptLONG = 0,
    ptSTRING = 1,
    ptBOOL = 2,
};

// How a parameter definition is registered: only "Town." + key (town), only the key (plain,
// shared) or both (both). Town and plain definitions also carry a fixed value that a read of
// the unregistered variant returns.
enum EParameterScope : int32_t {
    psTOWN = 0,
    psPLAIN = 1,
    psSHARED = 2,
    psBOTH = 3,
};

// ASCII case-insensitive key order; the empty key sorts first. Keys may also be looked up as
// plain UTF-8 C strings, without building a string for each lookup.
struct ParameterKeyLess {
    using is_transparent = void;
    bool operator()(const Utf8String& a, const Utf8String& b) const noexcept {
        return a.CompareNoCase(b) < 0;
    }
    bool operator()(const Utf8String& a, const char* b) const noexcept {
        return a.CompareNoCase(b) < 0;
    }
    bool operator()(const char* a, const Utf8String& b) const noexcept {
        return b.CompareNoCase(a) > 0;
    }
};

// The hash and equality of keys under the map's order: ASCII letters folded to lower case,
// byte by byte.
struct FoldedKeyHash {
    size_t operator()(std::string_view key) const noexcept;
};
struct FoldedKeyEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// One typed map from registered key to value. Set never inserts. Beside the ordered map, a
// hash index over the registered keys finds a value without walking the order: the engine
// reads and sets hundreds of names per search.
template <typename T> class CParameterMap {
public:
    using Map = std::map<Utf8String, T, ParameterKeyLess>;

    CParameterMap() = default;
    CParameterMap(const CParameterMap& other) : m_values(other.m_values) { Reindex(); }
    CParameterMap& operator=(const CParameterMap& other) {
        if (this != &other) {
            m_values = other.m_values;
            Reindex();
        }
        return *this;
    }
    virtual ~CParameterMap() = default;

    // 0 and the value, or -4018 when the key is not registered (value untouched).
    int32_t Get(const Utf8String& key, T& value) const;
    // Get of the key given as its UTF-8 bytes.
    int32_t Get(std::string_view key, T& value) const;
    // 0, or -4018 when the key is not registered. Key is a Utf8String or a UTF-8 C string.
    template <typename Key> int32_t Set(const Key& key, const T& value) {
        T* slot = Find(ViewOf(key));
        if (slot == nullptr) {
            return kUnregistered;
        }
        *slot = value;
        return 0;
    }
    bool Contains(const Utf8String& key) const { return Find(ViewOf(key)) != nullptr; }
    // The value's place, valid until the map is destroyed; null when the key is not
    // registered.
    template <typename Key> T* Slot(const Key& key) { return Find(ViewOf(key)); }
    // Registers the key with the value; a key already there keeps its value.
    void Register(const Utf8String& key, const T& value) {
        const auto [it, added] = m_values.emplace(key, value);
        if (added) {
            m_index.emplace(ViewOf(it->first), &it->second);
        }
    }
    const Map& Entries() const noexcept { return m_values; }
    size_t Size() const noexcept { return m_values.size(); }

private:
    static constexpr int32_t kUnregistered = -4018;

    static std::string_view ViewOf(const Utf8String& key) noexcept {
        const char* text = key.CStr();
        return text != nullptr ? std::string_view(text) : std::string_view();
    }
    static std::string_view ViewOf(const char* key) noexcept {
        return key != nullptr ? std::string_view(key) : std::string_view();
    }
    T* Find(std::string_view key) const {
        const auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : it->second;
    }
    void Reindex() {
        m_index.clear();
        for (auto& [key, value] : m_values) {
            m_index.emplace(ViewOf(key), &value);
        }
    }

    Map m_values;
    // The keys' bytes and values live in m_values' nodes, which stay where they are.
    std::unordered_map<std::string_view, T*, FoldedKeyHash, FoldedKeyEqual> m_index;
};

struct ParameterInfo {
    EParameterType type = ptLONG;
    Utf8String name;
};

// The store shared by the parameter set, the input address set and the result set: a bool, a
// long and a text map. Setters are protected here; the forms below decide who may set.
class CTypedFieldSet {
public:
    CTypedFieldSet() = default;
    virtual ~CTypedFieldSet() = default;
    CTypedFieldSet(const CTypedFieldSet&) = default;
    CTypedFieldSet& operator=(const CTypedFieldSet&) = default;

    // The number of registered names; always 0.
    virtual int32_t Count(int32_t& count) const;
    // Replaces the list with every bool name, then every long name, then every text name,
    // each group in key order; always 0.
    virtual int32_t Enumerate(std::vector<ParameterInfo>& list) const;
    virtual int32_t GetBool(const Utf8String& key, bool& value) const;
    virtual int32_t GetLong(const Utf8String& key, int32_t& value) const;
    virtual int32_t GetString(const Utf8String& key, Utf8String& value) const;
    // Writes every value to the log (channel "ZudoradaZev", level 50), as DumpLines gives them.
    virtual void Dump(int16_t indent) const;
    // One line per value, bools first, then longs, then texts: indent blanks, the key padded
    // to 40 characters, ": " and the value (bools as 0 or 1).
    std::vector<Utf8String> DumpLines(int16_t indent) const;

protected:
    // Registers the name with the empty value of the type (ptLONG 0, ptSTRING empty, ptBOOL
    // false); a name already present keeps its value, another type does nothing. Always 0.
    int32_t Register(const Utf8String& key, int32_t type);

    // Key is a Utf8String or a UTF-8 C string.
    template <typename Key> int32_t SetBoolValue(const Key& key, bool value) {
        return m_bools.Set(key, value);
    }
    template <typename Key> int32_t SetLongValue(const Key& key, int32_t value) {
        return m_longs.Set(key, value);
    }
    template <typename Key> int32_t SetStringValue(const Key& key, const Utf8String& value) {
        return m_strings.Set(key, value);
    }
    // Every registered name back to its empty value.
    void ResetValues();

    CParameterMap<bool> m_bools;
    CParameterMap<int32_t> m_longs;
    CParameterMap<Utf8String> m_strings;
};

// A typed store whose registered values may be set by anyone who holds it.
class CFieldSet : public CTypedFieldSet {
public:
    using CTypedFieldSet::Register;
    virtual int32_t SetBool(const Utf8String& key, bool value) { return SetBoolValue(key, value); }
    virtual int32_t SetLong(const Utf8String& key, int32_t value) {
        return SetLongValue(key, value);
    }
    virtual int32_t SetString(const Utf8String& key, const Utf8String& value) {
        return SetStringValue(key, value);
    }
};

// A typed store that its holder reads only.
class CReadOnlyFieldSet : public CTypedFieldSet {
public:
    using CTypedFieldSet::Register;
};

// The typed store with reads that choose the "Town." variant. The plain store answers the
// town reads with -4018; CLocatingParameters gives them their meaning.
class CParameterSet : public CFieldSet {
public:
    using CTypedFieldSet::GetBool;
    using CTypedFieldSet::GetLong;
    using CTypedFieldSet::GetString;
    virtual int32_t GetBool(const Utf8String& key, bool town, bool& value) const;
    virtual int32_t GetString(const Utf8String& key, bool town, Utf8String& value) const;
    virtual int32_t GetLong(const Utf8String& key, bool town, int32_t& value) const;
};

// One parameter definition. Texts are all empty in the table, so fixedLong also carries the
// fixed value of a bool (0 or 1).
struct ParameterDefinition {
    EParameterType type;
    EParameterScope scope;
    int32_t fixedValue; // a long, or a bool as 0 or 1; text definitions fix the empty text
    const char* key;
};

// The 124 definitions in their table order; built once per process.
std::span<const ParameterDefinition> GetParameterDefinitions() noexcept;

// The engine's search parameter set: every definition registered by its scope, with the
// initial values of the definition table.
class CLocatingParameters : public CParameterSet {
public:
    CLocatingParameters();

    using CParameterSet::GetBool;
    using CParameterSet::GetLong;
    using CParameterSet::GetString;
    // With town set: the value of "Town." + key when registered, else the plain fixed value.
    // Then the value of the key when registered, then the town fixed value; -4018 otherwise.
    int32_t GetBool(const Utf8String& key, bool town, bool& value) const override;
    int32_t GetString(const Utf8String& key, bool town, Utf8String& value) const override;
    int32_t GetLong(const Utf8String& key, bool town, int32_t& value) const override;

    // The "SearchParameters" section of a profile (ParameterProfile.cpp). WriteXml writes
    // every registered name and returns 0. ReadXml first switches the town search off
    // ("Town.Active" false), then sets each entry of the section; names that are not
    // registered under their type are dropped. -4019 when the section or its first entry is
    // missing, or at the first entry without "Type" or with another type or no "Value"
    // (entries before it stay set).
    int32_t WriteXml(XmlWriter& writer) const;
    int32_t ReadXml(const XmlNode& root);

    // The prefix of the town variants.
    static constexpr const char* kTownPrefix = "Town.";

private:
    // The names are fixed at construction.
    using CParameterSet::Register;

    template <typename T>
    static int32_t TownRead(const CParameterMap<T>& values, const std::map<Utf8String, T>& plain,
                            const std::map<Utf8String, T>& town, const Utf8String& key,
                            bool townFlag, T& value);

    // Fixed values by exact key: of plain definitions, then of town definitions.
    std::map<Utf8String, int32_t> m_plainLongs;
    std::map<Utf8String, Utf8String> m_plainStrings;
    std::map<Utf8String, bool> m_plainBools;
    std::map<Utf8String, int32_t> m_townLongs;
    std::map<Utf8String, Utf8String> m_townStrings;
    std::map<Utf8String, bool> m_townBools;
};
