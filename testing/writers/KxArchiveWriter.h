#pragma once
// Writes ".kx" archives for tests (the system only reads them): a 1024-byte head listing the
// members, then the members' bytes back to back.
//
//     BuildKxArchive({{"de.lv1", "level one"}, {"de.gcd", "geocoding"}})
//
// gives a head with count 2 and the records {1024, "de.lv1"}, {1033, "de.gcd"}, {1042, ""},
// followed by the 18 member bytes. BuildKxHead writes any head, also a damaged one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

struct KxRecord {
    int64_t offset = 0;
    std::string name; // written as it stands, with a zero byte after it
};

struct KxHead {
    uint8_t version = 4;
    uint8_t reserved[3] = {0, 0, 0};
    int32_t headSize = 1024;
    std::optional<int32_t> count; // default: one less than the records (the end marker)
    std::vector<KxRecord> records;
};

// The 1024 head bytes; records that run past them are cut off at byte 1024.
std::vector<uint8_t> BuildKxHead(const KxHead& head);

struct KxMember {
    std::string name;
    std::string bytes;
};

// A whole archive with a valid head for the members.
std::vector<uint8_t> BuildKxArchive(const std::vector<KxMember>& members);

} // namespace fixtures
