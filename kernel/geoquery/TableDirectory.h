#pragma once
// A small directory of named byte values, stored by the postcode B+ tree file in a chain of its
// blocks (PostcodeTree.h).
//
// Encoding, from offset 0 of the buffer: per entry the name (narrow, zero-terminated), its value
// length (int32, little-endian, unaligned) and the value; the byte at m_used is 0. Names compare
// byte by byte. Stored form: the int32 m_used followed by the first m_used bytes, laid over the
// payloads of the chain.
//
// The buffer comes from a file: every walk is bounded by m_used, and an entry whose name or
// value would run past it ends the walk (Valid answers false for such a directory). Get and
// Set answer -1 and false on a directory without buffer. One thread at a time.

#include <cstdint>
#include <string_view>
#include <vector>

namespace geoquery {

// The chain of blocks a directory is loaded from or stored to: the current block's payload as
// a window (null when the chain has ended).
class BlockChain {
public:
    virtual ~BlockChain() = default;
    // Back to the chain's first block.
    virtual void Rewind() = 0;
    // On to the next block (the writer writes the current one and appends where needed).
    virtual void NextBlock() = 0;
    // The window of the current block's payload; null at the end of the chain.
    virtual uint8_t* Begin() = 0;
    virtual uint8_t* End() = 0;
};

class TableDirectory {
public:
    explicit TableDirectory(int32_t size = 0);

    void Free();
    bool Resize(int32_t size, bool keep);
    // The value's length, copying it into destination only when 0 < length <= destinationSize;
    // -1 without buffer or entry.
    int32_t Get(std::string_view name, void* destination, int32_t destinationSize) const;
    bool Set(std::string_view name, const void* source, int32_t length);
    bool Load(BlockChain& reader);
    bool Store(BlockChain& writer) const;
    // Every entry lies inside the used bytes.
    bool Valid() const;

    int32_t Used() const noexcept { return m_used; }
    int32_t Capacity() const noexcept { return m_capacity; }
    // The used bytes (the entries and nothing else).
    std::vector<uint8_t> UsedBytes() const;

private:
    // The offset of the entry with that name, -1 when there is none; valueAt and length of it.
    int32_t FindEntry(std::string_view name, int32_t& valueAt, int32_t& length) const;
    // The size of the entry at offset, 0 when it does not lie inside the used bytes.
    int32_t EntrySize(int32_t offset, int32_t* valueAt = nullptr, int32_t* length = nullptr) const;

    int32_t m_used = 0;
    int32_t m_capacity = 0;
    std::vector<uint8_t> m_data; // empty: no buffer
};

} // namespace geoquery
