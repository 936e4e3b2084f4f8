/*
 * Builds .kxi files in memory and stores them as two sections of a FileFrame container.
 * KxiHeaderBytes and KxiBlockBytes encode the header region and the blocks; WriteKxiFile joins
 * them, or the raw replacements a test supplies, into two buffers. The frame and the byte writes
 * share one FileCache, and the frame's file id ties them together. The order is fixed: create the
 * frame, create both sections, write at their offsets, commit, close. A step that returns a
 * non-zero code ends the write with an exception.
 */
#include "testing/writers/PostcodeIndexWriter.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "common/text/WideString.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "kernel/geoaccess/tiles/KeyValueData.h"
#include "testing/writers/FixtureBytes.h"

namespace fixtures {

namespace {

constexpr int32_t kHeaderSection = 20;
constexpr int32_t kBlockSection = 23;
constexpr int32_t kHeaderRegion = 3840;
constexpr size_t kBlockSize = 4096;

// Turns a result code into an exception that names the step, the path and the code; 0 counts as
// success.
void Check(int32_t result, const char* step, const std::string& path) {
    if (result != 0) {
        throw std::runtime_error(std::string("writing ") + path + ": " + step + " failed (" +
                                 std::to_string(result) + ")");
    }
}

} // namespace

std::vector<uint8_t> KxiBlockBytes(const KxiBlock& block, int32_t number) {
    std::vector<uint8_t> entries;
    for (const KxiEntry& entry : block.entries) {
        std::vector<uint8_t> bytes;
        AppendLE(bytes, static_cast<uint32_t>(entry.child), 4);
        bytes.push_back(0); // the length, set below
        AppendLE(bytes, static_cast<uint32_t>(entry.value1), 4);
        AppendLE(bytes, static_cast<uint32_t>(entry.value2), 4);
        AppendText(bytes, entry.key);
        for (const std::string& text : entry.texts) {
            AppendText(bytes, text);
        }
        // Byte 4 follows the int32 child and counts the whole entry, itself included. Key "1" with
        // five empty texts gives 13 fixed bytes + 2 + 5 = 20.
        bytes[4] = static_cast<uint8_t>(bytes.size());
        entries.insert(entries.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> out;
    AppendLE(out, static_cast<uint32_t>(number), 4);
    // The used count covers the entries alone, without the 12 bytes of the block's own header.
    AppendLE(out, entries.size(), 4);
    AppendLE(out, static_cast<uint32_t>(block.child), 4);
    out.insert(out.end(), entries.begin(), entries.end());
    // A fixed block length puts block n at n * 4096 within the section, which is how child numbers
    // find their block.
    out.resize(kBlockSize, 0);
    return out;
}

std::vector<uint8_t> KxiHeaderBytes(const KxiFile& file) {
    KeyValueData header;
    if (file.version) {
        header.SetInt("Version", *file.version);
    }
    if (file.separators) {
        header.SetString("Separators", file.separators->c_str());
    }
    if (file.writeLevels) {
        header.SetInt("Levels", file.levels);
    }
    if (file.writeRootBlock) {
        header.SetInt("RootBlock", file.rootBlock);
    }
    header.SetInt("ReusableBlocksBegin", -1);
    // Block numbers start at 0, so the count is also the first number not in use. It comes from
    // file.blocks even when WriteKxiFile is given raw block bytes.
    header.SetInt("NewBlocksBegin", static_cast<int32_t>(file.blocks.size()));
    std::vector<uint8_t> headerBytes(static_cast<size_t>(kHeaderRegion), 0);
    Check(header.Write(headerBytes.data(), headerBytes.data() + headerBytes.size()), "the header",
          "a .kxi file");
    return headerBytes;
}

void WriteKxiFile(const std::string& path, const KxiFile& file,
                  const std::vector<std::vector<uint8_t>>& blockBytes) {
    const std::string settings =
        (std::filesystem::path(path).parent_path() / "no-cache-settings.ini").string();
    // This cache lives for the one call; callers that need the file in their own cache use the
    // other overload.
    FileCache cache(WideString::FromUtf8(settings.c_str()));
    WriteKxiFile(cache, path, file, blockBytes);
}

void WriteKxiFile(FileCache& cache, const std::string& path, const KxiFile& file,
                  const std::vector<std::vector<uint8_t>>& blockBytes) {
    std::vector<uint8_t> headerBytes = file.rawHeader ? *file.rawHeader : KxiHeaderBytes(file);
    // Pads but never cuts: a raw header of 10 bytes grows to 3840, one of 5000 stays at 5000.
    headerBytes.resize(std::max(headerBytes.size(), static_cast<size_t>(kHeaderRegion)), 0);

    std::vector<uint8_t> blocks;
    // Raw blocks replace the encoded ones as a whole, not one by one; they are joined as they
    // come, whatever their lengths.
    if (!blockBytes.empty()) {
        for (const std::vector<uint8_t>& bytes : blockBytes) {
            blocks.insert(blocks.end(), bytes.begin(), bytes.end());
        }
    } else {
        for (size_t i = 0; i < file.blocks.size(); ++i) {
            const std::vector<uint8_t> bytes =
                KxiBlockBytes(file.blocks[i], static_cast<int32_t>(i));
            blocks.insert(blocks.end(), bytes.begin(), bytes.end());
        }
    }

    FileFrame frame(false, &cache);
    // One block and a standard header give 1024 + 3840 + 4096 = 8960 bytes.
    const auto size = static_cast<int32_t>(1024 + headerBytes.size() + blocks.size());
    Check(frame.Create(WideString::FromUtf8(path.c_str()), size), "creating the frame", path);
    Check(frame.CreateSection(kHeaderSection, static_cast<int32_t>(headerBytes.size())),
          "the header section", path);
    Check(frame.CreateSection(kBlockSection, static_cast<int32_t>(blocks.size())),
          "the block section", path);
    // Section offsets are asked for only after both sections have been created.
    Check(cache.WriteBytes(frame.GetFileId(), headerBytes.data(),
                           frame.GetSectionOffset(kHeaderSection),
                           static_cast<int32_t>(headerBytes.size())),
          "writing the header", path);
    // Without blocks the section still exists, with size 0, and there is nothing to write into it.
    if (!blocks.empty()) {
        Check(cache.WriteBytes(frame.GetFileId(), blocks.data(),
                               frame.GetSectionOffset(kBlockSection),
                               static_cast<int32_t>(blocks.size())),
              "writing the blocks", path);
    }
    Check(frame.Commit(), "committing", path);
    Check(frame.Close(), "closing", path);
}

} // namespace fixtures
