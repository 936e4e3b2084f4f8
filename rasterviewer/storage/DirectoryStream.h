#pragma once
// The stream through which a block storage file's root value directory is written and read:
// a chain of 8-unit directory blocks from unit 0, each with the words {8, 4096} in front, a
// 4084-byte data area and the first unit of the next block at offset 4092 (0 or less ends
// the chain). The writer appends a block where the chain ends; the reader ends there.
//
// A chain from a file is outside input: a link outside the file or to a block already passed
// fails the stream, so a damaged file can neither loop nor reach outside its bytes.
// Borrows the file; one thread at a time.

#include <array>
#include <cstdint>
#include <set>

namespace rasterviewer {

class BlockStorageFile;

class DirectoryStream {
public:
    static constexpr int32_t kBlockBytes = 4096;
    static constexpr int32_t kBlockUnits = 8;
    static constexpr int32_t kAreaOffset = 8;
    static constexpr int32_t kLinkOffset = 4092;

    struct Area {
        uint8_t* begin = nullptr;
        int32_t size = 0;
    };

    DirectoryStream(BlockStorageFile& file, bool writer);
    ~DirectoryStream();
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;

    // Back to the first block (the writer makes it in an empty file). False when it cannot.
    bool Rewind();
    // On to the next block of the chain; at the end of a reader's chain the data area is
    // empty and the result true. False when a block cannot be read, written or appended, or
    // when the chain turns back.
    bool Next();
    Area DataArea() noexcept { return m_area; }
    // False when the last flush of the writer failed.
    bool Flush();

private:
    bool Load(int32_t unit);
    int32_t Allocate();
    void SetArea();

    BlockStorageFile& m_file; // borrowed: the file whose directory this is
    bool m_writer;
    std::array<uint8_t, kBlockBytes> m_block{};
    int32_t m_unit = -1;
    Area m_area;
    std::set<int32_t> m_seen;
};

} // namespace rasterviewer
