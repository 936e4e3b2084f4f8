#pragma once
// TileRecordPool: the tile records a search has read, shared by its cursors. A search walks
// over the same tiles again and again from different cursors (a node's tile when it is
// reached, when its continuations are looked at and when it is expanded), and each read of a
// record costs a lookup in the tile set and a lock in the file cache. While a pool's Scope is
// open on a thread, the route search's tile cursors (RouterCursors.h) take a record that the
// pool holds instead of reading it again, and give the pool every record they read.
//
// A kept record is a copy of the tile's network record: the file cache's buffer is unlocked
// as soon as the bytes are copied, so the pool pins no cache pages however many records it
// holds. Records are shared through shared_ptr: a cursor keeps its record after the pool
// forgot it, so forgetting never invalidates a cursor.
//
// The pool keeps the records of two generations: every record read or found goes into the
// current one; once it holds kGeneration records, the older generation is forgotten and the
// current one becomes the older. The tiles at a search's frontier, which its cursors come
// back to, stay; the tiles it left behind go, which bounds the pool's memory. One thread; the
// records must not outlive the current map data set, as the cursors must not.

#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RtgRecordCursor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace rtg {

// One tile's network record, copied out of the file cache, with its checked view; never
// changed once made. The cursor keeps the country's data in use and the tile's position (to
// step to neighbours from) but holds no lock in the file cache.
struct SharedTileRecord {
    RtgRecordCursor records;
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    NetworkTileRecord record;
    bool loaded = false;
};

class TileRecordPool {
public:
    // The records of one generation at most. Two generations of records (with the copies and
    // the cursors' state, a few hundred bytes each on a fine-grained network) stay below 20 MB.
    static constexpr size_t kGeneration = 32768;
    // The bytes of copies in one generation at most, so that a map of large tiles keeps its
    // pool's memory bounded as well: a generation ends at whichever limit it reaches first.
    static constexpr size_t kGenerationBytes = size_t{16} << 20;

    // Makes the thread's pool active while any scope is open on the thread; the pool forgets
    // its records when the last one ends. Scopes may end in any order.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // The thread's pool while a scope is open, or null.
    static TileRecordPool* Active();

    static uint64_t Key(uint16_t countryIndex, uint32_t tile) {
        return uint64_t{countryIndex} << 32 | tile;
    }
    // The loaded record of the tile, or null when the pool does not hold it.
    std::shared_ptr<const SharedTileRecord> Find(uint64_t key);
    // Keeps a loaded record under its tile's key (which the pool does not hold).
    void Keep(uint64_t key, const std::shared_ptr<const SharedTileRecord>& record);
    // Forgets the record of a tile (one found damaged), so the tile is read again.
    void Forget(uint64_t key);
    // The records held.
    size_t Size() const { return m_Current.Live() + m_Older.Live(); }
    // Forgets every record.
    void Clear();

private:
    // An open-addressing table of one generation's records. A forgotten or moved record
    // leaves its slot marked used, so the probe runs through it; the table is emptied as a
    // whole.
    class Generation {
    public:
        // The slot holding key's record, or null.
        std::shared_ptr<const SharedTileRecord>* Find(uint64_t key);
        void Insert(uint64_t key, std::shared_ptr<const SharedTileRecord> record);
        // Drops the record of the slot that Find gave.
        void Drop(std::shared_ptr<const SharedTileRecord>& slot);
        size_t Live() const { return m_nLive; }
        size_t Used() const { return m_Used.size(); }
        // The copies' bytes of the records inserted since the last Clear.
        size_t Bytes() const { return m_nBytes; }
        void Clear();

    private:
        static constexpr uint32_t kBits = 16; // twice kGeneration slots
        struct Slot {
            uint64_t key = 0;
            bool used = false;
            std::shared_ptr<const SharedTileRecord> record;
        };
        static uint32_t Home(uint64_t key) {
            return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kBits));
        }
        std::vector<Slot> m_Slots;    // made on the first insert
        std::vector<uint32_t> m_Used; // the used slots, so that emptying is cheap
        size_t m_nLive = 0;
        size_t m_nBytes = 0;
    };
    static_assert((size_t{1} << 16) >= 2 * kGeneration);

    Generation m_Current;
    Generation m_Older;
};

} // namespace rtg
