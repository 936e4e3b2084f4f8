#pragma once
// Damages an address index file (a "LOC" file of the town layer's index: ".idx", ".con",
// ".lst", ".nam" and the rest) in place, as a damaged copy of a map would, for the damage
// campaign over the sample map's index. Every damage is found through the file's own header
// (kernel/locating/index/LocFileFormat.h): its lengths, its record length and its data area.
//
//     for (const std::string& file : fixtures::AddressIndexFiles(townLayer)) {
//         for (const fixtures::IndexDamage damage : fixtures::kIndexDamages) { ... }
//     }
//
// Every function throws std::runtime_error for a file it cannot read or change, or that is no
// LOC file.

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

enum class IndexDamage {
    DataLengthPastEnd, // the data length states more bytes than the file holds
    DataLengthShort,   // the data length loses its last byte
    HeaderLength,      // a header length neither 0 nor 24
    ExtensionLength,   // the header extension grows by 8 bytes into the data
    RecordLength,      // the record length grows by one
    FileCutInHalf,     // the file ends half-way
    DataBytesInverted, // 8 bytes of the data area inverted at a seeded place
    DataBytesZeroed,   // 8 bytes of the data area zeroed at a seeded place
    DataVersion,       // 0xFFFFFFFF over bytes 14 to 17 of the version header (file bytes 48 to
                       // 51): a data version far beyond what the software reads
    WordSetPastHeader, // 4 bytes set to 0xFF at a seeded place after the 34-byte file header
};

inline constexpr IndexDamage kIndexDamages[] = {
    IndexDamage::DataLengthPastEnd, IndexDamage::DataLengthShort, IndexDamage::HeaderLength,
    IndexDamage::ExtensionLength,   IndexDamage::RecordLength,    IndexDamage::FileCutInHalf,
    IndexDamage::DataBytesInverted, IndexDamage::DataBytesZeroed, IndexDamage::DataVersion,
    IndexDamage::WordSetPastHeader,
};

// The damage's name, for a campaign's table.
const char* IndexDamageName(IndexDamage damage);

// Every LOC file under the folder (recursively), sorted by path.
std::vector<std::string> AddressIndexFiles(const std::string& folder);

// Applies the damage to the LOC file; `seed` picks the place of the seeded damages. False
// when the damage does not apply to the file (no data area to damage, no record length, no
// version header).
bool DamageIndexFile(const std::string& path, IndexDamage damage, uint32_t seed);

} // namespace fixtures
