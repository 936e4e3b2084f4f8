#pragma once
// The list of in-house libraries, with their versions, that this module carries, kept for
// identification and diagnostics. Each component server has its own list (the base library
// is compiled into each). RegisterLibraryVersions, called from the module start-up, enters
// "XmlLib" then "GeoLib"; UnregisterLibraryVersions, called at unload, drops both
// registrations, and the list is freed with the last one. The pairs are entered by that call
// rather than by static registrant objects, so their order does not depend on the order in
// which the static initialisers of different files run.
//
// Not locked: registration and unregistration run inside the module's start-up and unload,
// which are serialised; reading is safe between them.

#include <cstdint>
#include <memory>

class LibraryVersionRegistry {
public:
    // The module's registry, or null before the first registration and after the last
    // unregistration.
    static LibraryVersionRegistry* Instance();

    // Creates the registry when there is none, counts one registration and adds the pair.
    static void Register(const char* name, const char* version);
    // Drops one registration (never below 0); the last one frees the registry.
    static void Unregister();

    // Appends a copy of the pair; full arrays double their capacity (100 at first). Pairs are
    // kept in registration order, duplicates included. Null texts are taken as empty.
    void Add(const char* name, const char* version);

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    int32_t Registrations() const { return m_registrations; }
    // Pair i (0 <= i < Count()); owned by the registry.
    const char* Name(int32_t i) const { return m_names[i].get(); }
    const char* Version(int32_t i) const { return m_versions[i].get(); }

    LibraryVersionRegistry() = default;
    LibraryVersionRegistry(const LibraryVersionRegistry&) = delete;
    LibraryVersionRegistry& operator=(const LibraryVersionRegistry&) = delete;

private:
    using Text = std::unique_ptr<char[]>;

    std::unique_ptr<Text[]> m_names;
    std::unique_ptr<Text[]> m_versions;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_registrations = 0;
};

// The module's registrations, in this order: ("XmlLib", "1.1.61.1"), ("GeoLib", "1.1.61.1").
void RegisterLibraryVersions();
void UnregisterLibraryVersions();
