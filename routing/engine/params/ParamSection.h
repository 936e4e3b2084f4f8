#pragma once
// The sections of the engine parameter file and the visitors that exchange their key/value
// pairs with a file, a loaded ini document or a single qualified name.
//
// A section knows its items by index. HandleItem(mode 0) gives item i's key and current value
// text (and marks legacy aliases, which are read but never written); HandleItem(mode 1) parses
// a value text into the section's block; the answer is false past the last item. Writing,
// reading and finding one key walk the items once here, with a ParamVisitor.
//
// Value texts never fail to parse: numbers that do not read store 0, flags false, unknown
// enumeration names leave the value unchanged. Sections belong to one ParamManager and are
// used on its thread only.

#include "common/ini/IniDocument.h"
#include "common/text/AnsiString.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace rtg::params {

class ParamVisitor {
public:
    virtual ~ParamVisitor() = default;
    virtual void PutItem(const std::string& key, const std::string& value) = 0;
    // True with the value when the visitor supplies the key.
    virtual bool GetItem(const std::string& key, std::string& value) = 0;
    // False when GetItem answers false for every key, so that a section may skip building
    // its key names.
    virtual bool SuppliesItems() const { return true; }
};

// Writes "[name]\n" at construction and "key = value\n" per item.
class ParamFileWriter : public ParamVisitor {
public:
    ParamFileWriter(std::ostream& out, const std::string& sectionName);
    void PutItem(const std::string& key, const std::string& value) override;
    bool GetItem(const std::string& key, std::string& value) override;

private:
    std::ostream& m_out;
};

// Supplies the keys of one section of a loaded document; an empty value and the value
// "<_default_>" count as absent.
class ParamIniReader : public ParamVisitor {
public:
    ParamIniReader(const IniDocument& document, const std::string& sectionName);
    void PutItem(const std::string& key, const std::string& value) override;
    bool GetItem(const std::string& key, std::string& value) override;
    bool SuppliesItems() const override { return m_record != nullptr; }

private:
    const IniDocument& m_document;
    const IniDocument::SectionRecord* m_record; // null when the document lacks the section
};

// One key (compared lower-cased) and its value: GetItem supplies the value, PutItem captures
// it; Met tells whether an item of that key was seen.
class ParamKeyValue : public ParamVisitor {
public:
    ParamKeyValue(std::string lowerKey, std::string value);
    void PutItem(const std::string& key, const std::string& value) override;
    bool GetItem(const std::string& key, std::string& value) override;
    bool Met() const noexcept { return m_met; }
    const std::string& Value() const noexcept { return m_value; }

private:
    std::string m_key;
    std::string m_value;
    bool m_met = false;
};

// Collects every key it is shown.
class ParamKeyCollector : public ParamVisitor {
public:
    void PutItem(const std::string& key, const std::string& value) override;
    bool GetItem(const std::string& key, std::string& value) override;
    const std::vector<std::string>& Keys() const noexcept { return m_keys; }

private:
    std::vector<std::string> m_keys;
};

// One name of an enumeration: the first entry of a value is the one written; entries marked
// alias are only read.
struct EnumName {
    const char* name;
    int32_t value;
    bool alias = false;
};

// A callable borrowed for one call: an item walk passes two of them per item, and building
// std::function objects for them cost more than the items' own work. The callable must outlive
// the reference (a lambda passed as an argument lives until the call returns).
template <typename Signature> class FunctionRef;
template <typename Result, typename... Args> class FunctionRef<Result(Args...)> {
public:
    template <typename Callable,
              typename = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, FunctionRef>>>
    FunctionRef(Callable&& callable) noexcept
        : m_object(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          m_call([](void* object, Args... args) -> Result {
              return (*static_cast<std::remove_reference_t<Callable>*>(object))(
                  std::forward<Args>(args)...);
          }) {}

    Result operator()(Args... args) const { return m_call(m_object, std::forward<Args>(args)...); }

private:
    void* m_object;
    Result (*m_call)(void*, Args...);
};

// The item walk of one HandleItem call: every item helper advances the position and acts only
// on the requested index (mode 0 writes key and value, mode 1 parses the value). A whole walk
// instead shows every item in turn to a visit, which gets the key, the legacy mark and (when
// asked for) the current value text, and answers true with a text to parse into the item.
class ItemIo {
public:
    using Visit = FunctionRef<bool(const std::string& key, const std::string& value, bool legacy,
                                   std::string& supplied)>;

    ItemIo(int32_t mode, int32_t index, std::string& key, std::string& value, bool& legacy);
    ItemIo(const Visit& visit, bool withValues, std::string& key, std::string& value, bool& legacy);

    bool Hit() const noexcept { return m_hit; }

    void Int(const char* key, int32_t& field, bool legacy = false);
    void UInt(const char* key, uint32_t& field, bool legacy = false);
    void Short(const char* key, int16_t& field, bool legacy = false);
    void Byte(const char* key, uint8_t& field, bool legacy = false);
    void Flag(const char* key, bool& field, bool legacy = false);
    // Read with AnsiString::ToBool (default false).
    void LooseFlag(const char* key, bool& field);
    void Real(const char* key, double& field, bool legacy = false);
    void Malus(const char* key, int16_t& field, bool legacy = false);
    void Text(const char* key, std::string& field);
    template <typename T>
    void Enum(const char* key, T& field, const std::vector<EnumName>& names, bool legacy = false) {
        int32_t value = static_cast<int32_t>(field);
        if (EnumValue(key, value, names, legacy)) {
            field = static_cast<T>(value);
        }
    }
    // An item whose text form the section writes and parses itself.
    void Custom(std::string_view key, FunctionRef<std::string()> write,
                FunctionRef<void(const std::string&)> parse, bool legacy = false);

private:
    // True when the requested item was parsed into value.
    bool EnumValue(const char* key, int32_t& value, const std::vector<EnumName>& names,
                   bool legacy);
    // True when this item is the requested one; sets the key and the legacy flag.
    bool Take(std::string_view key, bool legacy);

    int32_t m_mode;
    int32_t m_index;
    const Visit* m_visit = nullptr;
    bool m_withValues = false;
    int32_t m_position = 0;
    std::string& m_key;
    std::string& m_value;
    bool& m_legacy;
    // The text a visit supplies, kept for the next item.
    std::string m_supplied;
    bool m_hit = false;
};

class ParamSection {
public:
    explicit ParamSection(std::string name) : m_name(std::move(name)) {}
    virtual ~ParamSection() = default;
    ParamSection(const ParamSection&) = delete;
    ParamSection& operator=(const ParamSection&) = delete;

    // Mode 0 writes key and value, mode 1 parses value; false past the last item.
    virtual bool HandleItem(int32_t mode, int32_t index, std::string& key, std::string& value);
    virtual bool ExportItems(ParamVisitor& visitor);
    virtual bool ImportItems(ParamVisitor& visitor, bool currentOnly);
    virtual bool ImportAllItems(ParamVisitor& visitor) { return ImportItems(visitor, false); }
    const std::string& GetName() const noexcept { return m_name; }
    // Back to the block's defaults.
    virtual void Reset() = 0;

protected:
    // Walks every item of the section through io.
    virtual void Items(ItemIo& io) = 0;

    bool m_legacyItem = false;

private:
    std::string m_name;
};

// Value text helpers shared by the sections.
int32_t TextToInt(const std::string& text);
// A malus read from a text: the whole number is limited to the malus scale -99..2501 before it
// takes its 16 bits, so a value past them stays at the end of the scale it points to (40000
// blocks; narrowed first it would be -25536, the strongest bonus).
int16_t TextToMalus(const std::string& text);
double TextToDouble(const std::string& text);
bool TextToFlag(const std::string& text);
bool TextToBool(const std::string& text);
std::string Lower(std::string text);
std::string Upper(std::string text);
// Fields between the separators, empty ones included; an empty text gives one empty field.
std::vector<std::string> SplitAll(const std::string& text, char separator);
// The fields before the first empty one.
std::vector<std::string> SplitToEmpty(const std::string& text, char separator);
// "%i" of every value, separated by "," (ends with "," when trailingComma is set).
template <typename T> std::string JoinNumbers(const std::vector<T>& values, bool trailingComma) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        out += std::to_string(static_cast<int64_t>(values[i]));
        if (trailingComma || i + 1 < values.size()) {
            out += ',';
        }
    }
    return out;
}

} // namespace rtg::params
