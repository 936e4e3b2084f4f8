#pragma once
// TileRecordPool: the tile records a search has read, kept locked and shared by its cursors.
// A search walks over the same tiles again and again from different cursors (a node's tile
// when it is reached, when its continuations are looked at and when it is expanded), and each
// read of a record costs a lookup in the tile set and a lock in the file cache. While a pool's
// Scope is open on a thread, the route search's tile cursors (RouterCursors.h) take a record
// that the pool holds instead of reading it again, and give the pool every record they read.
//
// Records are shared through shared_ptr: a cursor keeps its record (and its lock) after the
// pool forgot it, so clearing the pool never invalidates a cursor. The pool holds at most
// kCapacity records and forgets all of them when full, which bounds the file-cache pages it
// keeps locked. One thread; the records must not outlive the current map data set, as the
// cursors must not.

#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RtgRecordCursor.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace rtg {

// One tile's locked network record with its checked view; never changed once made.
struct SharedTileRecord {
    RtgRecordCursor records;
    NetworkTileRecord record;
    bool loaded = false;
};

class TileRecordPool {
public:
    // A quarter of the file cache's usable buffers: each kept record may pin a page, and the
    // cache must keep pages free for the other readers of the process (a read that finds every
    // buffer locked fails, and its tile would count as not loaded).
    static constexpr size_t kCapacity = 1024;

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
    std::shared_ptr<const SharedTileRecord> Find(uint64_t key) const;
    // Keeps a loaded record under its tile's key.
    void Keep(uint64_t key, const std::shared_ptr<const SharedTileRecord>& record);
    // Forgets the record of a tile (one found damaged), so the tile is read again.
    void Forget(uint64_t key) { m_Records.erase(key); }
    size_t Size() const { return m_Records.size(); }

private:
    std::unordered_map<uint64_t, std::shared_ptr<const SharedTileRecord>> m_Records;
};

} // namespace rtg
