#pragma once

#include <cstdint>
#include <memory>

class AnsiString;
class Utf8String;

// Collects bytes piece by piece in fixed-size chunks that never move once filled; only the
// table of chunk pointers grows (doubling). The chunk being filled always exists: a new one is
// allocated as soon as the previous one fills.
// Failures: running out of memory throws std::bad_alloc. Threads: one thread at a time.
class ChunkedBuffer {
public:
    ChunkedBuffer(uint32_t tableSize, uint32_t chunkSize);
    virtual ~ChunkedBuffer();
    ChunkedBuffer(const ChunkedBuffer&) = delete;
    ChunkedBuffer& operator=(const ChunkedBuffer&) = delete;

    // Appends the bytes; returns the number of bytes not appended, always 0.
    uint32_t Append(const void* bytes, uint32_t length);
    // A new array (allocated with new[], owned by the caller) with the whole content and its
    // length. Nothing happens when array is null. The content stays in the buffer.
    void CopyOut(std::unique_ptr<char[]>* array, uint32_t* length) const;

    uint32_t GetLength() const noexcept { return m_chunkSize * m_fullChunks + m_fill; }
    uint32_t GetTableSize() const noexcept { return m_tableSize; }
    uint32_t GetFullChunks() const noexcept { return m_fullChunks; }
    uint32_t GetFill() const noexcept { return m_fill; }
    bool HasChunk(uint32_t slot) const noexcept {
        return slot < m_tableSize && m_table[slot] != nullptr;
    }

private:
    std::unique_ptr<std::unique_ptr<char[]>[]> m_table;
    uint32_t m_tableSize;
    uint32_t m_chunkSize;
    uint32_t m_fullChunks = 0; // also the slot of the chunk being filled
    uint32_t m_fill = 0;       // bytes used in the chunk being filled, below m_chunkSize
};

// The text variant: 10 slots of 1024-byte chunks, taken once into a string without copying
// the assembled array again.
class ChunkedTextBuffer : public ChunkedBuffer {
public:
    ChunkedTextBuffer() : ChunkedBuffer(10, 1024) {}
    ~ChunkedTextBuffer() override = default;

    // Appends length bytes; a length of 0 appends the whole zero-terminated text (nothing for
    // null).
    void Append(const char* text, uint32_t length);
    // Appends the bytes of the string (nothing for an empty one).
    void AppendAnsi(const AnsiString& text);
    // Append a zero byte, copy the content into the string and return its length without
    // that byte. The zero byte stays in the buffer, so a buffer is taken once.
    uint32_t TakeAnsi(AnsiString& text);
    uint32_t TakeUtf8(Utf8String& text);
};
