#pragma once
// Writes emission data archives for tests: the data entry (signature, version byte, payload in
// format 1 scrambled or format 2 Blowfish-encrypted with zero padding to whole blocks) inside a
// zip file, plus raw zip entries for damaged cases, and the settings file with the archive key
// and scramble table. The system itself never writes these archives.
//
// Writers return false when the file cannot be written.

#include <cstdint>
#include <string>
#include <vector>

#include "routing/emissions/EmissionArchive.h"

namespace fixtures {

// A key and table used only by tests.
inline constexpr char kTestEmissionGuid[] = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";
inline constexpr char kTestScrambleTable[] = "5AC3197EB2";

emissions::EmissionArchiveKeys TestEmissionKeys();
// The settings file text holding the test key and table.
std::string TestEmissionSettingsText();

// The data entry of text in the format (1 or 2, the flag sets bit 7).
std::vector<uint8_t> EncodeEmissionData(const std::string& text, uint8_t format, bool flag,
                                        const emissions::EmissionArchiveKeys& keys);

struct ZipEntry {
    std::string name;
    std::vector<uint8_t> data;
    // Declared uncompressed size, -1 for the data's size; the checksum is over all the data.
    int64_t declaredSize = -1;
};

// A zip of the entries, each stored uncompressed.
bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);

// A zip whose data entry holds text in the format.
bool WriteEmissionArchive(const std::string& path, const std::string& text, uint8_t format,
                          const emissions::EmissionArchiveKeys& keys, bool flag = false);

// Sets the settings variable to a file written in folder for the test's lifetime and restores
// the variable's earlier value afterwards.
class ScopedEmissionKeys {
public:
    explicit ScopedEmissionKeys(const std::string& folder,
                                const std::string& text = TestEmissionSettingsText());
    ~ScopedEmissionKeys();
    ScopedEmissionKeys(const ScopedEmissionKeys&) = delete;
    ScopedEmissionKeys& operator=(const ScopedEmissionKeys&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// Clears the settings variable for the object's lifetime.
class ScopedNoEmissionKeys {
public:
    ScopedNoEmissionKeys();
    ~ScopedNoEmissionKeys();
    ScopedNoEmissionKeys(const ScopedNoEmissionKeys&) = delete;
    ScopedNoEmissionKeys& operator=(const ScopedNoEmissionKeys&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace fixtures
