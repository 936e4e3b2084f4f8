/*
 * Exchanges key/value pairs between a section's fields and a visitor, and converts fields to text
 * and back. ExportItems and ImportItems wrap the visitor in a callback and let the section's Items
 * make one pass; the typed ItemIo helpers hand Custom a writer and a parser for their field, and
 * Custom decides which of them runs. HandleItem uses the same Items list but picks out one item by
 * its index. Callbacks, strings and fields are borrowed by reference, so they must live until the
 * walk ends.
 */
#include "routing/engine/params/ParamSection.h"

#include "routing/base/MalusValue.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

namespace rtg::params {

namespace {

constexpr const char* kDefaultMarker = "<_default_>";

// Six decimals are kept, so 0.0000004 is written as "0.000000". The largest double has 309 digits
// before the point, which the buffer can hold.
std::string FormatReal(double value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

} // namespace

// Visitors ---------------------------------------------------------------------------------

ParamFileWriter::ParamFileWriter(std::ostream& out, const std::string& sectionName) : m_out(out) {
    m_out << '[' << sectionName << "]\n";
}

void ParamFileWriter::PutItem(const std::string& key, const std::string& value) {
    m_out << key << " = " << value << '\n';
}

bool ParamFileWriter::GetItem(const std::string& /*key*/, std::string& /*value*/) {
    return false;
}

// The section is looked up once, here. The reader keeps a reference to the document and a pointer
// to the record, so the document must outlive it.
ParamIniReader::ParamIniReader(const IniDocument& document, const std::string& sectionName)
    : m_document(document), m_record(document.FindSectionNamed(sectionName.c_str())) {}

void ParamIniReader::PutItem(const std::string& /*key*/, const std::string& /*value*/) {}

bool ParamIniReader::GetItem(const std::string& key, std::string& value) {
    // A file that leaves the section out supplies none of its items: no key to look up.
    if (m_record == nullptr) {
        return false;
    }
    const IniDocument::KeyRecord* entry = m_document.FindKey(key, *m_record);
    if (entry == nullptr || entry->m_value.IsEmpty()) {
        return false;
    }
    const AnsiString& text = entry->m_value;
    constexpr std::string_view marker(kDefaultMarker);
    // The marker must match exactly, letter case included. The item then keeps the value it had,
    // which is the default only after a reset.
    if (static_cast<size_t>(text.Length()) == marker.size() &&
        std::string_view(text.CStr(), marker.size()) == marker) {
        return false;
    }
    value = text.CStr();
    return true;
}

// The key must arrive in lower case, because the comparisons lower only the item's key;
// SplitQualifiedName delivers it so.
ParamKeyValue::ParamKeyValue(std::string lowerKey, std::string value)
    : m_key(std::move(lowerKey)), m_value(std::move(value)) {}

void ParamKeyValue::PutItem(const std::string& key, const std::string& value) {
    if (Lower(key) == m_key) {
        m_value = value;
        m_met = true;
    }
}

bool ParamKeyValue::GetItem(const std::string& key, std::string& value) {
    if (Lower(key) != m_key) {
        return false;
    }
    value = m_value;
    // Set before the text is parsed, so a number that cannot be read still counts as a key that
    // was found.
    m_met = true;
    return true;
}

void ParamKeyCollector::PutItem(const std::string& key, const std::string& /*value*/) {
    m_keys.push_back(key);
}

// Answers true without touching the value, so an import walk would go on to parse that text into
// the items. ListSectionKeys uses ExportItems, which leaves the fields alone.
bool ParamKeyCollector::GetItem(const std::string& key, std::string& /*value*/) {
    m_keys.push_back(key);
    return true;
}

// Item walk --------------------------------------------------------------------------------

ItemIo::ItemIo(int32_t mode, int32_t index, std::string& key, std::string& value, bool& legacy)
    : m_mode(mode), m_index(index), m_key(key), m_value(value), m_legacy(legacy) {
    m_legacy = false;
}

// The index plays no part in this form, since Custom calls the visit before it could reach Take.
// Only the address of visit is kept, so the caller must hold it in a variable, as ExportItems and
// ImportItems do.
ItemIo::ItemIo(const Visit& visit, bool withValues, std::string& key, std::string& value,
               bool& legacy)
    : m_mode(0), m_index(-1), m_visit(&visit), m_withValues(withValues), m_key(key), m_value(value),
      m_legacy(legacy) {
    m_legacy = false;
}

// Counts each item, requested or not, so an item's index is its place in the order of calls in
// Items: index 2 hits the third call. The key is filled in mode 0 only.
bool ItemIo::Take(std::string_view key, bool legacy) {
    if (m_position++ != m_index) {
        return false;
    }
    m_hit = true;
    if (m_mode == 0) {
        m_key = key;
        m_legacy = legacy;
    }
    return true;
}

void ItemIo::Int(const char* key, int32_t& field, bool legacy) {
    Custom(
        key, [&] { return std::to_string(field); },
        [&](const std::string& text) { field = TextToInt(text); }, legacy);
}

// Written as a signed number, so 4294967295 appears as "-1"; the cast on reading turns -1 back
// into 4294967295.
void ItemIo::UInt(const char* key, uint32_t& field, bool legacy) {
    Custom(
        key, [&] { return std::to_string(static_cast<int32_t>(field)); },
        [&](const std::string& text) { field = static_cast<uint32_t>(TextToInt(text)); }, legacy);
}

void ItemIo::Short(const char* key, int16_t& field, bool legacy) {
    Custom(
        key, [&] { return std::to_string(field); },
        [&](const std::string& text) { field = static_cast<int16_t>(TextToInt(text)); }, legacy);
}

// std::to_string takes the byte as an int and writes digits, not a character. Reading keeps the
// low eight bits, so 300 becomes 44.
void ItemIo::Byte(const char* key, uint8_t& field, bool legacy) {
    Custom(
        key, [&] { return std::to_string(field); },
        [&](const std::string& text) { field = static_cast<uint8_t>(TextToInt(text) & 0xFF); },
        legacy);
}

void ItemIo::Flag(const char* key, bool& field, bool legacy) {
    Custom(
        key, [&] { return std::string(field ? "true" : "false"); },
        [&](const std::string& text) { field = TextToFlag(text); }, legacy);
}

void ItemIo::LooseFlag(const char* key, bool& field) {
    Custom(
        key, [&] { return std::string(field ? "true" : "false"); },
        [&](const std::string& text) { field = TextToBool(text); });
}

void ItemIo::Real(const char* key, double& field, bool legacy) {
    Custom(
        key, [&] { return FormatReal(field); },
        [&](const std::string& text) { field = TextToDouble(text); }, legacy);
}

void ItemIo::Malus(const char* key, int16_t& field, bool legacy) {
    Custom(
        key, [&] { return std::to_string(field); },
        [&](const std::string& text) { field = TextToMalus(text); }, legacy);
}

void ItemIo::Text(const char* key, std::string& field) {
    Custom(
        key, [&] { return field; }, [&](const std::string& text) { field = text; });
}

// The value changes only on a match. An unknown name therefore answers false, and Enum does not
// touch the field.
bool ItemIo::EnumValue(const char* key, int32_t& value, const std::vector<EnumName>& names,
                       bool legacy) {
    bool parsed = false;
    Custom(
        key,
        [&] {
            for (const EnumName& name : names) {
                if (!name.alias && name.value == value) {
                    return std::string(name.name);
                }
            }
            // A value without a name is written as an empty text, which ParamIniReader treats as
            // absent when it is read back.
            return std::string();
        },
        [&](const std::string& text) {
            // Only the text is upper-cased, so a name must stand in upper case in the table to be
            // found.
            const std::string upper = Upper(text);
            for (const EnumName& name : names) {
                if (upper == name.name) {
                    value = name.value;
                    parsed = true;
                    return;
                }
            }
        },
        legacy);
    return parsed;
}

void ItemIo::Custom(std::string_view key, FunctionRef<std::string()> write,
                    FunctionRef<void(const std::string&)> parse, bool legacy) {
    // In a walk the current text is formatted only when asked for, which spares an import that
    // work. The visit's answer decides on parsing: the export callback answers false, so no field
    // changes. If two items share a field and both are supplied, the later one wins.
    if (m_visit != nullptr) {
        m_hit = true;
        m_key = key;
        m_legacy = legacy;
        m_value.clear();
        if (m_withValues) {
            m_value = write();
        }
        if ((*m_visit)(m_key, m_value, legacy, m_supplied)) {
            parse(m_supplied);
        }
        return;
    }
    if (!Take(key, legacy)) {
        return;
    }
    if (m_mode == 0) {
        m_value = write();
    } else if (m_mode == 1) {
        parse(m_value);
    }
}

// Section ----------------------------------------------------------------------------------

bool ParamSection::HandleItem(int32_t mode, int32_t index, std::string& key, std::string& value) {
    ItemIo io(mode, index, key, value, m_legacyItem);
    Items(io);
    return io.Hit();
}

// Writing and reading walk the items once: a walk per item would run the section's whole
// item list for each of its items.
bool ParamSection::ExportItems(ParamVisitor& visitor) {
    const auto put = [&visitor](const std::string& key, const std::string& value, bool legacy,
                                std::string& /*supplied*/) {
        if (!legacy) {
            visitor.PutItem(key, value);
        }
        return false;
    };
    const ItemIo::Visit visit = put;
    std::string key;
    std::string value;
    ItemIo io(visit, true, key, value, m_legacyItem);
    Items(io);
    return true;
}

bool ParamSection::ImportItems(ParamVisitor& visitor, bool currentOnly) {
    // A visitor without items (a file that leaves the section out) changes none of them.
    if (!visitor.SuppliesItems()) {
        // Answers true because ImportAllSections stops at the first false, and an omitted section
        // must not end the read.
        return true;
    }
    const auto get = [&visitor, currentOnly](const std::string& key, const std::string& /*value*/,
                                             bool legacy, std::string& supplied) {
        return (!currentOnly || !legacy) && visitor.GetItem(key, supplied);
    };
    const ItemIo::Visit visit = get;
    std::string key;
    std::string value;
    ItemIo io(visit, false, key, value, m_legacyItem);
    Items(io);
    return true;
}

// Text helpers -----------------------------------------------------------------------------

int32_t TextToInt(const std::string& text) {
    return AnsiString::IntOf(text.c_str(), 0);
}

int16_t TextToMalus(const std::string& text) {
    // Limited while still 32 bits wide, so the cast below cannot change the number: -500 becomes
    // -99.
    const int32_t value =
        std::clamp<int32_t>(TextToInt(text), MalusValue::kMinimum, MalusValue::kBlocked);
    return MalusValue(static_cast<int16_t>(value)).Get();
}

double TextToDouble(const std::string& text) {
    return AnsiString::DoubleOf(text.c_str(), 0.0);
}

// Takes these exact spellings only: "True" reads as false.
bool TextToFlag(const std::string& text) {
    return text == "true" || text == "TRUE" || text == "1";
}

bool TextToBool(const std::string& text) {
    return AnsiString::BoolOf(text.c_str(), false);
}

// Changes ASCII letters only, whatever the locale, and passes other bytes through, so names
// compare and sort the same everywhere.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// With a comma as separator, "a,,b," gives "a", "", "b" and "".
std::vector<std::string> SplitAll(const std::string& text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Stops at the first gap: "1,2,,3" gives "1" and "2". The trailing comma that JoinNumbers can
// write therefore adds no field, and an empty text gives no fields.
std::vector<std::string> SplitToEmpty(const std::string& text, char separator) {
    std::vector<std::string> fields;
    for (std::string& field : SplitAll(text, separator)) {
        if (field.empty()) {
            break;
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

} // namespace rtg::params
