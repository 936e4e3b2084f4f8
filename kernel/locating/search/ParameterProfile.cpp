#include "kernel/locating/search/ParameterProfile.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/log/LogClient.h"
#include "common/xml/XmlLib.h"
#include "common/xml/XmlNode.h"
#include "common/xml/XmlParser.h"
#include "common/xml/XmlWriter.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ProfilePathCache.h"
#include "kernel/locating/search/ResultFields.h"
#include "kernel/locating/search/SortingOrder.h"
#include "platform/base/StdioFile.h"
#include "platform/base/Utf.h"
#include "platform/fs/NativePath.h"

namespace {

constexpr int32_t kProfileError = -4019;
constexpr int32_t kWriteFailed = -4202;
constexpr int32_t kOpenFailed = -4203;
constexpr int32_t kReadFailed = -4204;

constexpr const char* kRootElement = "LocatingEngineParameters";
constexpr const char* kParametersElement = "SearchParameters";
constexpr const char* kSortElement = "SortingOrder";

std::string PathOf(const WideString& fileName) {
    return platform::fs::NativePath(std::u16string_view(fileName.CStr()));
}

// A profile that is read is looked up through the remembered answers: the same names come
// with every request.
std::string ReadPathOf(const WideString& fileName) {
    return profilepath::Resolve(platform::base::Utf16ToUtf8(std::u16string_view(fileName.CStr())));
}

// Keeps the XML platform running while a profile is parsed.
class XmlPlatform {
public:
    XmlPlatform() : m_started(XmlLib::Initialize()) {}
    ~XmlPlatform() { XmlLib::Terminate(); }
    XmlPlatform(const XmlPlatform&) = delete;
    XmlPlatform& operator=(const XmlPlatform&) = delete;

private:
    bool m_started;
};

Utf8String FieldElementName(int32_t index) {
    Utf8String name("Field");
    name.Append(Utf8String(index));
    return name;
}

// The two sections of a profile as read from its document. A section is applied from this
// record, so a text loaded again is applied without being parsed anew: the town layer loads
// the same built-in profiles for every request.
// Each value is kept in the form its type sets, converted once when the document is read.
struct ParameterEntry {
    Utf8String name;
    EParameterType type = ptSTRING;
    bool boolValue = false;
    int32_t longValue = 0;
    Utf8String value;
};

enum class SectionEnd {
    kComplete,
    kMissing,     // no section, or no entry in it
    kMissingType, // an entry without "Type"
    kInvalid,     // an entry of another type or without "Value"
};

struct ParameterSection {
    std::vector<ParameterEntry> entries; // the entries before the end, in document order
    SectionEnd end = SectionEnd::kMissing;
};

struct SortSection {
    bool valid = false;
    std::vector<SortFieldDescription> fields;
    // The fields by id, when the field id table knows every name.
    bool known = false;
    std::vector<CSortingOrder::SortField> ids;
};

struct ProfileRecord {
    ParameterSection parameters;
    SortSection sort;
};

// The texts that a profile's attributes are compared with, made once for each section read
// rather than for every entry.
struct AttributeTexts {
    const Utf8String type{"Type"};
    const Utf8String value{"Value"};
    const Utf8String boolType{"bool"};
    const Utf8String longType{"long"};
    const Utf8String stringType{"string"};
    const Utf8String yes{"true"};
    const Utf8String one{"1"};
    const Utf8String fieldName{"FieldName"};
    const Utf8String ascending{"Ascending"};
};

// The type that a "Type" attribute names; false for any other text.
bool ReadType(const AttributeTexts& texts, const Utf8String& text, EParameterType& type) {
    if (text == texts.boolType) {
        type = ptBOOL;
    } else if (text == texts.longType) {
        type = ptLONG;
    } else if (text == texts.stringType) {
        type = ptSTRING;
    } else {
        return false;
    }
    return true;
}

ParameterSection ReadParameterSection(const XmlNode& root) {
    ParameterSection read;
    XmlNode section;
    XmlNode entry;
    if (!root.FindChild(kParametersElement, section) || !section.FirstChild(entry)) {
        return read;
    }
    const AttributeTexts texts;
    do {
        ParameterEntry item;
        entry.GetName(item.name);
        Utf8String type;
        if (!entry.GetAttribute(texts.type, type)) {
            read.end = SectionEnd::kMissingType;
            return read;
        }
        if (!entry.GetAttribute(texts.value, item.value) || !ReadType(texts, type, item.type)) {
            read.end = SectionEnd::kInvalid;
            return read;
        }
        item.boolValue = item.value == texts.yes || item.value == texts.one;
        item.longValue = item.value.ToInt(0);
        read.entries.push_back(std::move(item));
    } while (entry.NextSibling(entry));
    read.end = SectionEnd::kComplete;
    return read;
}

int32_t ApplyParameterSection(CLocatingParameters& parameters, const ParameterSection& section) {
    // A profile switches the town search on only by saying so.
    parameters.SetBool("Town.Active", false);
    // A name that is not registered under its type is dropped: profiles may carry names this
    // engine does not know.
    for (const ParameterEntry& entry : section.entries) {
        switch (entry.type) {
        case ptBOOL:
            parameters.SetBool(entry.name, entry.boolValue);
            break;
        case ptLONG:
            parameters.SetLong(entry.name, entry.longValue);
            break;
        case ptSTRING:
            parameters.SetString(entry.name, entry.value);
            break;
        }
    }
    switch (section.end) {
    case SectionEnd::kComplete:
        return locerr::NoError;
    case SectionEnd::kInvalid:
        LogText("ZudoradaZev", loglevel::Error, "Invalid parameter type or value");
        return kProfileError;
    case SectionEnd::kMissing:
    case SectionEnd::kMissingType:
        break;
    }
    return kProfileError;
}

SortSection ReadSortSection(const XmlNode& root) {
    SortSection read;
    XmlNode section;
    Utf8String countText;
    if (!root.FindChild(kSortElement, section) ||
        !section.GetAttribute("SortFieldsNumber", countText)) {
        return read;
    }
    const int32_t count = countText.ToInt(0);
    if (count < 0) {
        return read;
    }
    // The list grows with the fields found, so a count far beyond the fields present fails
    // at the first missing one without reserving room for it.
    const AttributeTexts texts;
    for (int32_t i = 0; i < count; ++i) {
        XmlNode field;
        SortFieldDescription description;
        Utf8String ascending;
        if (!section.FindChild(FieldElementName(i), field) ||
            !field.GetAttribute(texts.fieldName, description.name) ||
            !field.GetAttribute(texts.ascending, ascending)) {
            read.fields.clear();
            return read;
        }
        description.ascending = ascending == texts.yes;
        read.fields.push_back(std::move(description));
    }
    read.valid = true;
    read.known = true;
    for (const SortFieldDescription& field : read.fields) {
        const std::optional<int32_t> id = ResultFieldIdOf(field.name);
        if (!id) {
            read.known = false;
            read.ids.clear();
            break;
        }
        read.ids.push_back({*id, field.ascending});
    }
    return read;
}

int32_t ApplySortSection(CSortingOrder& order, const SortSection& section) {
    if (!section.valid) {
        return kProfileError;
    }
    // A field the catalogue lacks leaves the order as it was; the section itself was sound.
    if (section.known) {
        order.SetResolvedSortFields(section.ids);
    }
    return locerr::NoError;
}

// The records of the profile texts loaded last, by text. A few profiles are loaded over and
// over; when more distinct texts come, the oldest records go.
class ProfileRecords {
public:
    std::shared_ptr<const ProfileRecord> Find(const std::string& text) {
        const std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& [key, record] : m_records) {
            if (key == text) {
                return record;
            }
        }
        return nullptr;
    }
    void Add(std::string text, std::shared_ptr<const ProfileRecord> record) {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_records.size() >= kCapacity) {
            m_records.erase(m_records.begin());
        }
        m_records.emplace_back(std::move(text), std::move(record));
    }

private:
    static constexpr size_t kCapacity = 16;
    std::mutex m_lock;
    std::vector<std::pair<std::string, std::shared_ptr<const ProfileRecord>>> m_records;
};

ProfileRecords& Records() {
    static ProfileRecords records;
    return records;
}

} // namespace

int32_t CLocatingParameters::WriteXml(XmlWriter& writer) const {
    // Every name in the order Enumerate gives (the bools, the longs, the texts, each in key
    // order), read from the maps themselves; the attribute names and the fixed values are
    // made once for the whole section rather than for every name.
    const Utf8String value("Value");
    const Utf8String type("Type");
    const Utf8String yes("1");
    const Utf8String no("0");
    const Utf8String boolType("bool");
    const Utf8String longType("long");
    const Utf8String stringType("string");
    writer.StartElement(kParametersElement);
    for (const auto& [name, flag] : m_bools.Entries()) {
        writer.StartElement(name);
        writer.WriteAttribute(value, flag ? yes : no);
        writer.WriteAttribute(type, boolType);
        writer.EndElement();
    }
    for (const auto& [name, number] : m_longs.Entries()) {
        writer.StartElement(name);
        writer.WriteAttribute(value, Utf8String(number));
        writer.WriteAttribute(type, longType);
        writer.EndElement();
    }
    for (const auto& [name, text] : m_strings.Entries()) {
        writer.StartElement(name);
        writer.WriteAttribute(value, text);
        writer.WriteAttribute(type, stringType);
        writer.EndElement();
    }
    writer.EndElement();
    return locerr::NoError;
}

int32_t CLocatingParameters::ReadXml(const XmlNode& root) {
    return ApplyParameterSection(*this, ReadParameterSection(root));
}

int32_t CSortingOrder::WriteXml(XmlWriter& writer) const {
    writer.StartElement(kSortElement);
    writer.WriteAttribute("SortFieldsNumber", Utf8String(Count()));
    int32_t index = 0;
    for (const SortField& field : m_sortFields) {
        const char* name = ResultFieldName(field.id);
        if (name == nullptr) {
            writer.EndElement();
            return locerr::InvalidParameter;
        }
        writer.StartElement(FieldElementName(index++));
        writer.WriteAttribute("FieldName", name);
        writer.WriteAttribute("Ascending", field.ascending ? "true" : "false");
        writer.EndElement();
    }
    writer.EndElement();
    return locerr::NoError;
}

int32_t CSortingOrder::ReadXml(const XmlNode& root) {
    return ApplySortSection(*this, ReadSortSection(root));
}

AnsiString ProfileText(const CLocatingParameters& parameters, const CSortingOrder& order,
                       int32_t& sortResult) {
    XmlWriter writer(true);
    writer.SetIndent(true);
    writer.StartElement(kRootElement);
    parameters.WriteXml(writer);
    sortResult = order.WriteXml(writer);
    writer.EndElement();
    AnsiString text;
    writer.GetBuffer().TakeAnsi(text);
    return text;
}

int32_t WriteProfile(const CLocatingParameters& parameters, const CSortingOrder& order,
                     const WideString& fileName) {
    int32_t sortResult = locerr::NoError;
    const AnsiString text = ProfileText(parameters, order, sortResult);
    // The text goes to a file beside the profile that replaces it once complete, so a write
    // that fails half-way leaves the previous profile as it was.
    const std::string path = PathOf(fileName);
    const std::string partial = path + ".partial";
    platform::base::StdioFile file = platform::base::OpenStdioFile(partial.c_str(), "wb");
    if (!file) {
        LogFormat("ZudoradaZev", loglevel::Error,
                  "Error writing profile %s (probably the file is locked)",
                  Utf8String(fileName).CStr());
        return kOpenFailed;
    }
    const size_t length = static_cast<size_t>(text.Length());
    const bool written = std::fwrite(text.CStr(), 1, length, file.get()) == length;
    const bool closed = platform::base::CloseStdioFile(file);
    if (!written || !closed || std::rename(partial.c_str(), path.c_str()) != 0) {
        // A profile that did not reach the disk whole is not reported as written.
        std::remove(partial.c_str());
        return kWriteFailed;
    }
    return sortResult;
}

int32_t ReadProfile(CLocatingParameters& parameters, CSortingOrder& order,
                    const WideString& fileName) {
    platform::base::StdioFile file =
        platform::base::OpenStdioFile(ReadPathOf(fileName).c_str(), "rb");
    if (!file) {
        LogFormat("ZudoradaZev", loglevel::Error,
                  "Error opening profile %s (probably the file does not exists)",
                  Utf8String(fileName).CStr());
        return kOpenFailed;
    }
    std::string bytes;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        bytes.append(chunk, got);
    }
    if (std::ferror(file.get())) {
        return kReadFailed;
    }
    return LoadProfileText(parameters, order, AnsiString(bytes.c_str()));
}

int32_t LoadProfileText(CLocatingParameters& parameters, CSortingOrder& order,
                        const AnsiString& text) {
    if (text.IsEmpty()) {
        return kProfileError;
    }
    std::string key(text.CStr(), static_cast<size_t>(text.Length()));
    std::shared_ptr<const ProfileRecord> record = Records().Find(key);
    if (!record) {
        XmlPlatform platform;
        XmlParser parser;
        XmlNode root;
        if (!parser.Parse(text) || !parser.GetRootElement(root)) {
            return kProfileError;
        }
        auto read = std::make_shared<ProfileRecord>();
        read->parameters = ReadParameterSection(root);
        read->sort = ReadSortSection(root);
        record = read;
        Records().Add(std::move(key), std::move(read));
    }
    const int32_t parametersResult = ApplyParameterSection(parameters, record->parameters);
    const int32_t sortResult = ApplySortSection(order, record->sort);
    return parametersResult | sortResult;
}
