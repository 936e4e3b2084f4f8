/*
 * Moves parameter values between the thirteen sections, a parameter text and requests for a single
 * key. A read loads an IniDocument into m_document, resets the sections if asked, checks the
 * version and then has the sections pull their items through a ParamIniReader; a write pushes them
 * out through a ParamFileWriter. Requests for one key find the section by name and walk its items
 * with a ParamKeyValue. The sections are held in two orders, the file's and that of their
 * lower-cased names, which the constructor links before a lookup can work.
 */
#include "routing/engine/params/ParamManager.h"

#include <algorithm>
#include <cstring>

namespace rtg::params {

// NameTable must get the file order here, because its places index that array. Entry i of the
// table and m_byName[i] then mean the same section, which lets FindSection use a position from one
// in the other.
ParamManager::ParamManager() {
    const std::array<ParamSection*, 13> sections = FileOrder();
    const std::vector<NamedPlace>& table = NameTable(sections);
    for (size_t i = 0; i < table.size(); ++i) {
        m_byName[i] = sections[table[i].place];
    }
}

const std::vector<ParamManager::NamedPlace>&
ParamManager::NameTable(const std::array<ParamSection*, 13>& sections) {
    // Built by the first call only, and that call comes from a constructor, so the places refer to
    // FileOrder. Later calls get the finished table whatever array they pass. It must stay sorted
    // for the binary search in FindSection.
    static const std::vector<NamedPlace> table = [&sections] {
        std::vector<NamedPlace> list;
        for (size_t i = 0; i < sections.size(); ++i) {
            list.push_back({Lower(sections[i]->GetName()), i});
        }
        std::sort(list.begin(), list.end(),
                  [](const NamedPlace& a, const NamedPlace& b) { return a.name < b.name; });
        return list;
    }();
    return table;
}

// This order decides how a file is laid out and also which sections are read before one that
// refuses its values. It differs from the order in which the members are declared.
std::array<ParamSection*, 13> ParamManager::FileOrder() {
    return {&m_router,    &m_lister,       &m_linker,       &m_toll,         &m_layerAccess,
            &m_isochrone, &m_routeGraph,   &m_oneToN,       &m_tollScenario, &m_roadEditor,
            &m_dynamic,   &m_featureLayer, &m_routingEngine};
}

bool ParamManager::SplitQualifiedName(const std::string& qualifiedName, std::string& section,
                                      std::string& key) {
    const std::string lower = Lower(qualifiedName);
    // Only the first point divides: "Router.A.B" gives the section "router" and the key "a.b".
    const size_t point = lower.find('.');
    if (point == std::string::npos) {
        return false;
    }
    section = lower.substr(0, point);
    key = lower.substr(point + 1);
    return true;
}

ParamSection* ParamManager::FindSection(const std::string& name) const {
    const std::string lower = Lower(name);
    const std::vector<NamedPlace>& table = NameTable(m_byName);
    const auto found = std::lower_bound(
        table.begin(), table.end(), lower,
        [](const NamedPlace& entry, const std::string& key) { return entry.name < key; });
    if (found == table.end() || found->name != lower) {
        return nullptr;
    }
    return m_byName[static_cast<size_t>(found - table.begin())];
}

int32_t ParamManager::SetValue(const std::string& qualifiedName, const std::string& value) {
    std::string sectionName;
    std::string key;
    if (!SplitQualifiedName(qualifiedName, sectionName, key)) {
        return paramcode::UnknownKey;
    }
    ParamSection* section = FindSection(sectionName);
    if (section == nullptr) {
        return paramcode::UnknownKey;
    }
    ParamKeyValue visitor(key, value);
    // Where a section keeps the base walk, legacy aliases are offered too, so an alias can be set
    // here, while GetValue does not find it because ExportItems leaves aliases out.
    section->ImportAllItems(visitor);
    return visitor.Met() ? 0 : paramcode::UnknownKey;
}

int32_t ParamManager::GetValue(const std::string& qualifiedName, std::string& value) {
    value.clear();
    std::string sectionName;
    std::string key;
    if (!SplitQualifiedName(qualifiedName, sectionName, key)) {
        return paramcode::UnknownKey;
    }
    ParamSection* section = FindSection(sectionName);
    if (section == nullptr) {
        return paramcode::UnknownKey;
    }
    ParamKeyValue visitor(key, std::string());
    section->ExportItems(visitor);
    value = visitor.Value();
    return visitor.Met() ? 0 : paramcode::UnknownKey;
}

// Appends, so that ListKeys can gather several sections after clearing the list once.
void ParamManager::ListSectionKeys(ParamSection& section, std::vector<std::string>& keys) {
    ParamKeyCollector collector;
    section.ExportItems(collector);
    for (const std::string& key : collector.Keys()) {
        keys.push_back(section.GetName() + "." + key);
    }
}

int32_t ParamManager::ListKeys(const std::string& sectionName, std::vector<std::string>& keys) {
    keys.clear();
    if (sectionName.empty()) {
        for (ParamSection* section : m_byName) {
            ListSectionKeys(*section, keys);
        }
        return 0;
    }
    ParamSection* section = FindSection(sectionName);
    if (section == nullptr) {
        return paramcode::UnknownSection;
    }
    ListSectionKeys(*section, keys);
    return 0;
}

int32_t ParamManager::QueryText(const std::string& /*name*/, std::string& text) {
    text.clear();
    return 0;
}

int32_t ParamManager::ListSections(std::vector<std::string>& names) {
    names.clear();
    for (const NamedPlace& entry : NameTable(m_byName)) {
        names.push_back(entry.name);
    }
    return 0;
}

int32_t ParamManager::WriteVersion(std::ostream& out) {
    out << "[Version]\n"
        << "Version = " << kFormatVersion << "\n\n";
    return 0;
}

int32_t ParamManager::ForEachSection(std::ostream& out) {
    for (ParamSection* section : FileOrder()) {
        ParamFileWriter writer(out, section->GetName());
        // When a section fails, the ones before it stay in the stream, and so does its own header,
        // which the writer puts out on construction.
        if (!section->ExportItems(writer)) {
            return paramcode::WriteFailed;
        }
    }
    return 0;
}

int32_t ParamManager::WriteSections(std::ostream& out, const std::string& sectionName) {
    if (sectionName.empty()) {
        WriteVersion(out);
        return ForEachSection(out);
    }
    ParamSection* section = FindSection(sectionName);
    if (section == nullptr) {
        return paramcode::UnknownSection;
    }
    // A section written alone carries no version, so ReadText would answer WrongVersion for this
    // output.
    ParamFileWriter writer(out, section->GetName());
    return section->ExportItems(writer) ? 0 : paramcode::WriteFailed;
}

void ParamManager::ResetAll() {
    for (ParamSection* section : FileOrder()) {
        section->Reset();
    }
}

int32_t ParamManager::ImportAllSections() {
    for (ParamSection* section : FileOrder()) {
        ParamIniReader reader(*m_document, section->GetName());
        if (!section->ImportAllItems(reader)) {
            return paramcode::FileNotLoaded;
        }
    }
    return 0;
}

int32_t ParamManager::ReadFile(const WideString& path, bool reset) {
    if (path.IsEmpty()) {
        return paramcode::EmptyPath;
    }
    // The former document is dropped before the load, so a failed load keeps the parameter values
    // but not that document.
    m_document = std::make_unique<IniDocument>();
    if (!m_document->Load(path)) {
        return paramcode::FileNotLoaded;
    }
    return ImportDocument(reset);
}

int32_t ParamManager::ReadText(const std::string& text, bool reset) {
    m_document = std::make_unique<IniDocument>();
    // Read up to its first zero byte, as a C string.
    m_document->LoadText(text.c_str());
    return ImportDocument(reset);
}

int32_t ParamManager::ImportDocument(bool reset) {
    if (reset) {
        ResetAll();
    }
    // An absent or empty version reads as 0.0.0.0, which is never the format's.
    const IniDocument::KeyRecord* version = m_document->FindEntry("Version", "Version");
    // Compared as text, so "2.0" does not match. After a mismatch the sections hold their defaults
    // if reset was set, and their former values if not.
    if (version == nullptr || version->m_value.IsEmpty() ||
        std::strcmp(version->m_value.CStr(), kFormatVersion) != 0) {
        return paramcode::WrongVersion;
    }
    // A section that refuses its values skips the ones after it; the read still succeeds.
    ImportAllSections();
    return 0;
}

} // namespace rtg::params
