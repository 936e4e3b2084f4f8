/*
 * Turns a list of members into one byte image whose head has a fixed size, so the contents start
 * at byte 1024 however many records are listed. BuildKxArchive works out the offsets first, lets
 * BuildKxHead serialise them, then appends the contents in the same order, which is what keeps
 * offsets and bytes in agreement.
 */
#include "testing/writers/KxArchiveWriter.h"

#include "testing/writers/FixtureBytes.h"

namespace fixtures {

namespace {
constexpr size_t kHeadSize = 1024;
}

std::vector<uint8_t> BuildKxHead(const KxHead& head) {
    std::vector<uint8_t> bytes = {head.version, head.reserved[0], head.reserved[1],
                                  head.reserved[2]};
    bytes.reserve(kHeadSize);
    AppendLE(bytes, static_cast<uint32_t>(head.headSize), 4);
    // An explicit count is written even when it contradicts the records. Without one, an empty
    // record list gives -1.
    const int32_t count = head.count.value_or(static_cast<int32_t>(head.records.size()) - 1);
    AppendLE(bytes, static_cast<uint32_t>(count), 4);
    for (const KxRecord& record : head.records) {
        AppendLE(bytes, static_cast<uint64_t>(record.offset), 8);
        AppendText(bytes, record.name);
    }
    // Pads a short head with zeros and cuts a long one.
    bytes.resize(kHeadSize, 0);
    return bytes;
}

std::vector<uint8_t> BuildKxArchive(const std::vector<KxMember>& members) {
    KxHead head;
    int64_t offset = static_cast<int64_t>(kHeadSize);
    for (const KxMember& member : members) {
        head.records.push_back({offset, member.name});
        offset += static_cast<int64_t>(member.bytes.size());
    }
    // The end marker's offset is the archive's total size, so the last member's length can be
    // found by subtraction too.
    head.records.push_back({offset, ""});
    std::vector<uint8_t> bytes = BuildKxHead(head);
    for (const KxMember& member : members) {
        bytes.insert(bytes.end(), member.bytes.begin(), member.bytes.end());
    }
    return bytes;
}

} // namespace fixtures
