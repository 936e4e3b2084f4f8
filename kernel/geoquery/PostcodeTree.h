#pragma once
// The extended postcode index: a B+ tree file of 4096-byte blocks holding CExtPlzIdx2 records
// keyed by postcode, read by the address search and the town layer.
//
// Block 0 starts the chain of the TableDirectory (4092 payload bytes and the int32 offset of
// the next block each; below 1 ends the chain) with "Version" (int16 1, int16 0),
// "sizePcdLengthInfo", "PcdLengthInfo" (the postcode lengths as "5,7" with a NUL), "levels",
// "RootBlock" and optionally "FirstFreeBlockHandle". A node block: int32 its own offset, int32
// the used bytes U of its entry area (at most 4084), int32 the leftmost child (-1 in a leaf),
// then the entries (see CExtPlzIdx2) ascending by key. Every node holds records: the order is
// the leftmost subtree, then each entry followed by its right subtree.
//
// The file is untrusted: an entry shorter than its header and four terminators, longer than 149
// bytes or running past U, a U above 4084, a child or root offset that is not a block inside
// the file, a tree deeper than 16 levels and a directory whose entries run past its chain all
// raise Exception with "ERROR - While reading file". Open raises Exception for every failure
// after the file was opened, printing "Exception: %s -- %s\n" with its two texts to standard
// output first. The tree writes only on Close of a writable tree (the directory and the root).
// Only an open that fails raises "ERROR - While opening file": descriptor 0 is a file like any
// other (the system hands it out when standard input is closed), not a failure.
//
// One object belongs to one thread.

#include "kernel/geoquery/TableDirectory.h"
#include "platform/base/FileDescriptor.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace geoquery {

inline constexpr int32_t kTreeBlockSize = 4096;
inline constexpr int32_t kTreeChainPayload = 4092;
inline constexpr int32_t kTreeEntryArea = 4084;
inline constexpr int32_t kTreeNodeHeader = 12;

// One postcode record as the file packs it: right child, X, Y (int32), country (int16), length
// (uint8, the whole entry), then postcode, town, town part and street, each zero-terminated.
class CExtPlzIdx2 {
public:
    static constexpr int32_t kHeaderSize = 15;
    static constexpr int32_t kMaxSize = 149;
    static constexpr int32_t kMinSize = kHeaderSize + 4;

    CExtPlzIdx2() = default;
    // A record whose postcode is the search key.
    explicit CExtPlzIdx2(std::string_view postcode);

    int32_t RightChild() const noexcept;
    int32_t X() const noexcept;
    int32_t Y() const noexcept;
    int16_t Country() const noexcept;
    int32_t Length() const noexcept { return m_bytes[14]; }
    std::string_view Postcode() const noexcept { return Text(0); }
    std::string_view Town() const noexcept { return Text(1); }
    std::string_view TownPart() const noexcept { return Text(2); }
    std::string_view Street() const noexcept { return Text(3); }
    // The entry's bytes (Length() of them).
    const uint8_t* Bytes() const noexcept { return m_bytes.data(); }
    // Copies an entry of checked length.
    void Assign(const uint8_t* entry, int32_t length) noexcept;

private:
    std::string_view Text(int32_t which) const noexcept;
    std::array<uint8_t, kMaxSize + 1> m_bytes{};
};

template <class Record> class BplusTree2 {
public:
    // A failure of the tree: the message and "BplusTree".
    class Exception : public std::runtime_error {
    public:
        explicit Exception(const std::string& message)
            : std::runtime_error(message), m_source("BplusTree") {}
        const char* Source() const noexcept { return m_source.c_str(); }

    private:
        std::string m_source;
    };

    BplusTree2() = default;
    ~BplusTree2();
    BplusTree2(const BplusTree2&) = delete;
    BplusTree2& operator=(const BplusTree2&) = delete;

    int32_t Open(const std::string& path, int32_t duplicates, bool readOnly);
    int32_t Close();
    // 1 and the first record with the key of record, or 0.
    int32_t Find(Record& record);
    // 1 and the next record in key order, or -2 at the end (the tree then stays after the
    // last record).
    int32_t Next(Record& record);
    void First();
    void Last();
    bool HasPostcodeLength(int32_t length) const noexcept;

    const std::vector<int32_t>& PostcodeLengths() const noexcept { return m_lengths; }
    int32_t FirstFreeBlock() const noexcept { return m_firstFree; }
    int32_t Levels() const noexcept { return m_levels; }
    bool IsOpen() const noexcept { return m_open; }
    // Node blocks read from the file since Open (the root's read included).
    int32_t BlockReads() const noexcept { return m_blockReads; }

private:
    struct Node {
        std::array<uint8_t, kTreeBlockSize> bytes{};
        bool dirty = false;
    };
    struct PathStep {
        int32_t block = -1;
        int32_t position = -1;
    };
    static constexpr int32_t kCacheSlots = 16;
    static constexpr int32_t kMaxLevels = 16;

    void OpenFile();
    bool ReadConfiguration();
    // The node of a block: the root buffer or a cache slot, checked.
    const uint8_t* LoadNode(int32_t block);
    void ReadBlock(int32_t block, uint8_t* into);
    void WriteBlock(int32_t block, const uint8_t* from);
    void CheckNode(const uint8_t* node) const;
    bool IsBlockInFile(int32_t block) const noexcept;
    static int32_t Used(const uint8_t* node) noexcept;
    static int32_t Leftmost(const uint8_t* node) noexcept;
    static const uint8_t* EntryAt(const uint8_t* node, int32_t position) noexcept;
    // The child to the right of position (the leftmost child for -1).
    static int32_t ChildRightOf(const uint8_t* node, int32_t position) noexcept;
    static int32_t NextPosition(const uint8_t* node, int32_t position) noexcept;
    void Descend(int32_t level, int32_t block);

    std::vector<int32_t> m_lengths;
    platform::base::FileDescriptor m_file;
    uint64_t m_fileSize = 0;
    int32_t m_duplicates = 0;
    bool m_open = false;
    bool m_readOnly = true;
    std::array<PathStep, kMaxLevels> m_path{};
    int32_t m_level = -1;
    std::array<uint8_t, kTreeBlockSize> m_root{};
    int32_t m_rootBlock = -1;
    int32_t m_firstFree = -1;
    int32_t m_levels = 0;
    std::array<Node, kCacheSlots> m_cache{};
    // The block in each slot, -1 for an empty slot (kept apart from the block's own offset
    // field, which the file may get wrong).
    std::array<int32_t, kCacheSlots> m_slotBlocks{-1, -1, -1, -1, -1, -1, -1, -1,
                                                  -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_lastSlot = 0;
    int32_t m_blockReads = 0;
    TableDirectory m_directory{0};
};

using PostcodeTree = BplusTree2<CExtPlzIdx2>;

// The stream error of the directory's block chain: 0 a descriptor that cannot be used, 1 a block
// that cannot be appended or read whole, 2 a block that cannot be written whole.
class BlockStreamError : public std::runtime_error {
public:
    explicit BlockStreamError(int32_t code)
        : std::runtime_error("block stream error"), m_code(code) {}
    int32_t Code() const noexcept { return m_code; }

private:
    int32_t m_code;
};

// The directory chain of a tree file; the writer appends blocks where the chain needs them and
// writes every block it leaves.
class BlockChainStream final : public BlockChain {
public:
    BlockChainStream(int descriptor, bool writer);
    ~BlockChainStream() override;
    BlockChainStream(const BlockChainStream&) = delete;
    BlockChainStream& operator=(const BlockChainStream&) = delete;

    void Rewind() override;
    void NextBlock() override;
    uint8_t* Begin() override { return m_window ? m_block.data() : nullptr; }
    uint8_t* End() override { return m_window ? m_block.data() + kTreeChainPayload : nullptr; }

private:
    void Release();
    void Read(int64_t offset);
    int64_t Append();

    int m_descriptor;
    bool m_writer;
    std::array<uint8_t, kTreeBlockSize> m_block{};
    int64_t m_offset = -1;
    bool m_window = false;
};

extern template class BplusTree2<CExtPlzIdx2>;

} // namespace geoquery
