#include "common/version/LibraryVersionRegistry.h"

#include <cstring>
#include <utility>

// Identification texts that tools find by searching the module file for "#@@(". Kept in the
// module because the registration below, which the start-up calls, lives in this file.
extern "C" {
__attribute__((used)) const char kXmlLibIdentification[] = "#@@(XmlLib)1.1.61.1()@@#";
__attribute__((used)) const char kGeoLibIdentification[] = "#@@(GeoLib)1.1.61.1()@@#";
}

namespace {

constexpr int32_t kFirstCapacity = 100;
constexpr const char* kLibraryVersion = "1.1.61.1";

// The module's registry; null outside registrations.
std::unique_ptr<LibraryVersionRegistry>& Current() {
    static std::unique_ptr<LibraryVersionRegistry> registry;
    return registry;
}

std::unique_ptr<char[]> CopyOf(const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    auto copy = std::make_unique<char[]>(length + 1);
    if (length != 0) {
        std::memcpy(copy.get(), text, length);
    }
    copy[length] = '\0';
    return copy;
}

} // namespace

LibraryVersionRegistry* LibraryVersionRegistry::Instance() {
    return Current().get();
}

void LibraryVersionRegistry::Register(const char* name, const char* version) {
    auto& registry = Current();
    if (!registry) {
        registry = std::make_unique<LibraryVersionRegistry>();
    }
    ++registry->m_registrations;
    registry->Add(name, version);
}

void LibraryVersionRegistry::Unregister() {
    auto& registry = Current();
    if (!registry) {
        return;
    }
    if (registry->m_registrations > 0) {
        --registry->m_registrations;
    }
    if (registry->m_registrations == 0) {
        registry.reset();
    }
}

void LibraryVersionRegistry::Add(const char* name, const char* version) {
    if (m_count == m_capacity || !m_names || !m_versions) {
        const int32_t capacity = m_capacity == 0 ? kFirstCapacity : 2 * m_capacity;
        auto names = std::make_unique<Text[]>(static_cast<size_t>(capacity));
        auto versions = std::make_unique<Text[]>(static_cast<size_t>(capacity));
        for (int32_t i = 0; i < m_count; ++i) {
            names[i] = std::move(m_names[i]);
            versions[i] = std::move(m_versions[i]);
        }
        m_names = std::move(names);
        m_versions = std::move(versions);
        m_capacity = capacity;
    }
    m_names[m_count] = CopyOf(name);
    m_versions[m_count] = CopyOf(version);
    ++m_count;
}

void RegisterLibraryVersions() {
    LibraryVersionRegistry::Register("XmlLib", kLibraryVersion);
    LibraryVersionRegistry::Register("GeoLib", kLibraryVersion);
}

void UnregisterLibraryVersions() {
    LibraryVersionRegistry::Unregister();
    LibraryVersionRegistry::Unregister();
}
