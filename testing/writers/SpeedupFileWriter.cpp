/*
 * Serializes a speedup layout into the bytes of a file, and in the other direction turns a
 * recorded index back into such a layout, so that a recording can itself be written out. The
 * writer fills the data area and the entry list side by side and joins them behind the header at
 * the end, because the header's list offset depends on the final size of the data.
 */
#include "testing/writers/SpeedupFileWriter.h"

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/cache/SpeedupFile.h"
#include "testing/writers/FixtureBytes.h"

namespace fixtures {

std::vector<uint8_t> BuildSpeedupFile(const SpeedupFileLayout& layout) {
    constexpr uint32_t kDataArea = 16;
    std::vector<uint8_t> data;
    std::vector<uint8_t> list;
    AppendLE(list, layout.entries.size(), 4);
    for (const SpeedupFileEntry& entry : layout.entries) {
        AppendText(list, entry.path);
        AppendLE(list, entry.size, 4);
        AppendLE(list, entry.reads.size(), 4);
        for (const SpeedupRead& read : entry.reads) {
            AppendLE(list, read.offset, 4);
            AppendLE(list, read.bytes.size(), 4);
            // Offsets count from the start of the data area and are taken before the copy is
            // appended: after an 8-byte block, the next one gets 8.
            AppendLE(list, data.size(), 4);
            data.insert(data.end(), read.bytes.begin(), read.bytes.end());
        }
    }
    std::vector<uint8_t> bytes;
    AppendLE(bytes, static_cast<uint32_t>(layout.version), 4);
    AppendLE(bytes, kDataArea + data.size(), 4);
    AppendLE(bytes, kDataArea, 4);
    AppendLE(bytes, layout.fourthValue, 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), list.begin(), list.end());
    return bytes;
}

SpeedupFileLayout RecordedLayout(const SpeedupFile& recorded) {
    SpeedupFileLayout layout;
    const CKXVector<uint8_t>& data = recorded.Data();
    for (const SpeedupEntry& entry : recorded.Entries()) {
        SpeedupFileEntry written;
        written.path = Utf8String(entry.RelativePath()).CStr();
        written.size = entry.Size();
        for (const SpeedupBlock& block : entry.Blocks()) {
            // The sum is formed in 64 bits; in 32 bits an offset near the top of the range could
            // wrap to a small number and pass the check.
            if (uint64_t{block.dataOffset} + block.length > data.size()) {
                continue;
            }
            std::string bytes(block.length, '\0');
            for (uint32_t i = 0; i < block.length; ++i) {
                bytes[i] = static_cast<char>(data[block.dataOffset + i]);
            }
            written.reads.push_back({block.offset, std::move(bytes)});
        }
        layout.entries.push_back(std::move(written));
    }
    return layout;
}

} // namespace fixtures
