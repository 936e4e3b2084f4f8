#pragma once
// Emission data archives: a zip file whose one data entry (kEmissionDataEntry, found without
// regard to letter case) holds the signature BF A3 C5, a version byte (bit 7 a flag, bits 0..6
// the format 1 or 2) and the payload: format 1 the text scrambled with a five-byte table,
// format 2 the text with zero padding, Blowfish-encrypted (ECB, little-endian words).
//
// The table and the 64-byte key are settings, never built in: the ini file that the
// environment variable CARTAVION_EMISSION_KEYS names, section "EmissionArchive", key "Key" (a
// GUID; the key bytes are the UTF-16LE units of its 32 upper-case hexadecimal digits) and key
// "ScrambleTable" (10 hexadecimal digits). The key is never logged.
//
// Codes: 0 success; -1 archive or data entry missing; -2 entry damaged (cannot be opened, its
// information unreadable, shorter than its declared size, its checksum wrong, or declared
// larger than kMaxEntrySize); -3 no usable key setting; -4 no data, a wrong signature or a
// format-2 payload that is not whole blocks; -5 an unknown format. Functions are reentrant.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IniDocument;

namespace emissions {

inline constexpr char kEmissionDataEntry[] = "emission.dat";
inline constexpr char kEmissionKeysVariable[] = "CARTAVION_EMISSION_KEYS";
inline constexpr char kEmissionKeysSection[] = "EmissionArchive";
inline constexpr char kEmissionKeyName[] = "Key";
inline constexpr char kEmissionTableName[] = "ScrambleTable";
inline constexpr uint8_t kEmissionSignature[3] = {0xBF, 0xA3, 0xC5};
inline constexpr uint8_t kEmissionFlagBit = 0x80;
inline constexpr uint8_t kEmissionFormatScrambled = 1;
inline constexpr uint8_t kEmissionFormatBlowfish = 2;
inline constexpr size_t kEmissionHeaderSize = 4;
// Factor tables are small texts; a larger declared entry is taken as damaged.
inline constexpr uint64_t kMaxEntrySize = 64u * 1024u * 1024u;

namespace archive_codes {
constexpr int32_t kOk = 0;
constexpr int32_t kMissing = -1;
constexpr int32_t kDamaged = -2;
constexpr int32_t kNoKey = -3;
constexpr int32_t kBadData = -4;
constexpr int32_t kBadVersion = -5;
} // namespace archive_codes

struct EmissionArchiveKeys {
    std::array<uint8_t, 64> key{};
    std::array<uint8_t, 5> table{};
};

// The keys from the settings; false with the name of what is missing or malformed (the
// variable, the file, or "<section>/<key>") in missing.
bool LoadEmissionArchiveKeys(EmissionArchiveKeys& keys, std::string& missing);
bool ParseEmissionArchiveKeys(const IniDocument& settings, EmissionArchiveKeys& keys,
                              std::string& missing);
// The 64 key bytes of a GUID text (braces and dashes allowed); false unless it holds exactly
// 32 hexadecimal digits.
bool KeyFromGuid(const std::string& guid, std::array<uint8_t, 64>& key);

// The whole data entry into buffer (cleared on failure).
int32_t ReadArchiveEntry(const std::string& path, std::vector<uint8_t>& buffer);
// Clears text, then decodes an entry; flag (when given) receives bit 7 of the version byte.
int32_t DecodeEmissionData(const uint8_t* data, size_t size, const EmissionArchiveKeys& keys,
                           std::string& text, bool* flag = nullptr);
// ReadArchiveEntry and DecodeEmissionData with the keys of the settings.
int32_t ReadEmissionArchive(const std::string& path, std::string& text, bool* flag = nullptr);

} // namespace emissions
