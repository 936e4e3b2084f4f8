#pragma once
// BlockHashTable: the open-addressing hash table of the route search, from network
// identifiers to small fixed-size values, with its slot array split into blocks so that a
// table of tens of thousands of slots never needs one huge allocation. Linear probing that
// wraps from the last slot of the last block to slot 0 of block 0; no deletion (a table is
// filled during a search, read, and cleared as a whole). An insert into a table two thirds
// full first rehashes it to 2 * size - 1.
//
// Failures are plain false results (Allocate, Reset, Insert, Rehash); an allocation failure
// logs "Not enough memory to create dynamic array m_ppHashTable or m_ppOccupied." on channel
// "Router" and leaves the table without arrays until its next Reset. FindOrInsert gives null
// when the table could not grow, and then stores nothing. Find, Update, FindSlot and Next on
// a table without arrays answer false.
//
// The keys' hashes are those of the network identifiers (HashOf): the country index takes no
// part in them but in every key comparison. A table whose keys come in runs, as a search's
// consecutive tiles do, takes a mixing hash instead (MixedTileHash): HashOf keeps a column's
// consecutive tiles in consecutive slots, and linear probing then walks ever longer runs. The
// hash decides only where an entry sits, never what the table answers. One table belongs to one
// router on one thread.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace rtg {

// A routing tile: country index and tile number (column << 16 | row).
struct TileKey {
    uint16_t country = 0xFFFF;
    uint32_t tile = 0;
    bool operator==(const TileKey&) const = default;
};

// A node or link: its tile and its index within the tile.
struct ElementKey {
    uint16_t country = 0xFFFF;
    uint32_t tile = 0;
    uint16_t index = 0;
    bool operator==(const ElementKey&) const = default;
};

// A segment: the node at which it is entered and the node at which it is left.
struct SegmentKey {
    ElementKey entered;
    ElementKey left;
    bool operator==(const SegmentKey&) const = default;
};

// A country number; the invalid key is 0xFFFF.
struct CountryKey {
    uint16_t country = 0xFFFF;
    bool operator==(const CountryKey&) const = default;
};

namespace hashing {
inline constexpr uint32_t kSeed = 0x53059168U;
inline constexpr uint32_t kMultiplier = 1000003U;
inline constexpr uint32_t kModulus = 0x7FFFFFFFU;

inline uint32_t Salt(uint32_t size) noexcept {
    return 3U * size + 1U;
}
} // namespace hashing

inline uint32_t HashOf(const TileKey& key, uint32_t size) noexcept {
    return (key.tile ^ hashing::Salt(size)) % size;
}

inline uint32_t HashOf(const CountryKey& key, uint32_t size) noexcept {
    return (static_cast<uint32_t>(key.country) ^ hashing::Salt(size)) % size;
}

inline uint32_t HashOf(const ElementKey& key, uint32_t size) noexcept {
    uint32_t h = (key.tile ^ hashing::kSeed) * hashing::kMultiplier;
    h ^= key.index;
    h %= hashing::kModulus;
    h ^= hashing::Salt(size);
    return h % size;
}

inline uint32_t HashOf(const SegmentKey& key, uint32_t size) noexcept {
    uint32_t h = (key.entered.tile ^ hashing::kSeed) * hashing::kMultiplier;
    h = (h ^ key.entered.index) * hashing::kMultiplier;
    h = (h ^ key.left.tile) * hashing::kMultiplier;
    h ^= key.left.index;
    h %= hashing::kModulus;
    h ^= hashing::Salt(size);
    return h % size;
}

// The identifiers' own hashes.
struct IdentifierHash {
    template <typename Key> uint32_t operator()(const Key& key, uint32_t size) const noexcept {
        return HashOf(key, size);
    }
};

// Spreads tiles, country included, over the whole table whatever their numbers' pattern.
struct MixedTileHash {
    uint32_t operator()(const TileKey& key, uint32_t size) const noexcept {
        uint64_t k = uint64_t{key.country} << 32 | key.tile;
        k ^= k >> 33;
        k *= 0xFF51AFD7ED558CCDULL;
        k ^= k >> 33;
        k *= 0xC4CEB9FE1A85EC53ULL;
        k ^= k >> 33;
        return static_cast<uint32_t>(k >> 32) % size;
    }
};

// The largest prime <= n, or 1 when there is none.
int32_t LargestPrimeAtMost(int32_t n);

// Logs the allocation failure of a table's arrays.
void LogHashTableNoMemory();

template <typename Key, typename Value, typename Hash = IdentifierHash> class BlockHashTable {
public:
    struct Slot {
        Key key{};
        Value value{};
    };
    // A position; a fresh iteration starts at {0, -1}.
    struct Iterator {
        int32_t block = 0;
        int32_t slot = -1;
    };

    BlockHashTable() = default;
    BlockHashTable(const BlockHashTable&) = delete;
    BlockHashTable& operator=(const BlockHashTable&) = delete;

    int32_t Size() const noexcept { return m_nSize; }
    int32_t Count() const noexcept { return m_nCount; }
    int32_t BlockSize() const noexcept { return m_nBlockSize; }
    int32_t BlockCount() const noexcept { return static_cast<int32_t>(m_ppHashTable.size()); }
    bool HasArrays() const noexcept { return !m_ppHashTable.empty(); }

    // Allocates every block for the current size and block size; the occupied marks are not
    // cleared. False (and no arrays) on failure.
    bool Allocate() {
        Destroy();
        if (m_nSize <= 0 || m_nBlockSize <= 0) {
            return false;
        }
        const int32_t blocks = (m_nSize + m_nBlockSize - 1) / m_nBlockSize;
        try {
            m_ppHashTable.resize(static_cast<size_t>(blocks));
            m_ppOccupied.resize(static_cast<size_t>(blocks));
            for (int32_t b = 0; b < blocks; ++b) {
                m_ppHashTable[b] = std::make_unique<Slot[]>(static_cast<size_t>(m_nBlockSize));
                m_ppOccupied[b] =
                    std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(m_nBlockSize));
            }
        } catch (const std::bad_alloc&) {
            LogHashTableNoMemory();
            Destroy();
            return false;
        }
        return true;
    }

    void Clear() noexcept {
        for (auto& occupied : m_ppOccupied) {
            std::fill_n(occupied.get(), m_nBlockSize, uint8_t{0});
        }
        m_nCount = 0;
    }

    bool Reset(int32_t size, int32_t blockSize) {
        if (size == m_nSize && HasArrays()) {
            Clear();
            return true;
        }
        if (size == 0) {
            Destroy();
            m_nSize = 0;
            return true;
        }
        Destroy();
        m_nSize = size;
        m_nBlockSize = blockSize;
        if (!Allocate()) {
            return false;
        }
        Clear();
        return true;
    }

    bool Find(const Key& key, Value& value) const {
        int32_t block = 0;
        int32_t slot = 0;
        if (!FindSlot(key, block, slot)) {
            return false;
        }
        value = m_ppHashTable[block][slot].value;
        return true;
    }

    bool Update(const Key& key, const Value& value) {
        int32_t block = 0;
        int32_t slot = 0;
        if (!FindSlot(key, block, slot)) {
            return false;
        }
        m_ppHashTable[block][slot].value = value;
        return true;
    }

    // True with the position of key's entry, or false with the first free slot of its probe
    // sequence (block -1 when the table has no arrays).
    bool FindSlot(const Key& key, int32_t& block, int32_t& slot) const {
        block = -1;
        slot = -1;
        if (!HasArrays()) {
            return false;
        }
        Start(key, block, slot);
        for (int64_t probed = 0; probed < Capacity(); ++probed) {
            if (m_ppOccupied[block][slot] == 0) {
                return false;
            }
            if (m_ppHashTable[block][slot].key == key) {
                return true;
            }
            Advance(block, slot);
        }
        return false;
    }

    // Adds an entry for a key that is absent; false when the table could not grow.
    bool Insert(const Key& key, const Value& value) {
        if (!HasArrays() || IsTwoThirdsFull()) {
            if (!Rehash(GrownSize())) {
                return false;
            }
        }
        int32_t block = 0;
        int32_t slot = 0;
        Start(key, block, slot);
        while (m_ppOccupied[block][slot] != 0) {
            Advance(block, slot);
        }
        Store(block, slot, key, value);
        return true;
    }

    // The value of key's entry, inserting a default value first when absent; null (nothing
    // stored) when the table could not grow.
    Value* FindOrInsert(const Key& key) {
        int32_t block = 0;
        int32_t slot = 0;
        if (FindSlot(key, block, slot)) {
            return &m_ppHashTable[block][slot].value;
        }
        if (!HasArrays() || IsTwoThirdsFull()) {
            if (!Rehash(GrownSize())) {
                return nullptr;
            }
            FindSlot(key, block, slot);
        }
        Store(block, slot, key, Value{});
        return &m_ppHashTable[block][slot].value;
    }

    // Rebuilds the table at newSize with the same block size.
    bool Rehash(int32_t newSize) {
        if (newSize == m_nSize && HasArrays()) {
            return true;
        }
        std::vector<std::unique_ptr<Slot[]>> oldTable = std::move(m_ppHashTable);
        std::vector<std::unique_ptr<uint8_t[]>> oldOccupied = std::move(m_ppOccupied);
        m_ppHashTable.clear();
        m_ppOccupied.clear();
        m_nSize = newSize;
        m_nCount = 0;
        if (m_nBlockSize <= 0) {
            m_nBlockSize = newSize;
        }
        if (!Allocate()) {
            return false;
        }
        Clear();
        for (size_t b = 0; b < oldTable.size(); ++b) {
            for (int32_t s = 0; s < m_nBlockSize; ++s) {
                if (oldOccupied[b][s] != 0) {
                    const Slot& old = oldTable[b][s];
                    int32_t block = 0;
                    int32_t slot = 0;
                    Start(old.key, block, slot);
                    while (m_ppOccupied[block][slot] != 0) {
                        Advance(block, slot);
                    }
                    Store(block, slot, old.key, old.value);
                }
            }
        }
        return true;
    }

    // Advances to the next occupied slot in block-and-slot order; false at the end.
    bool Next(Iterator& it, Key& key, Value& value) const {
        if (!HasArrays() || it.block < 0) {
            return false;
        }
        for (auto b = static_cast<size_t>(it.block); b < m_ppHashTable.size(); ++b) {
            for (int32_t s = (static_cast<int32_t>(b) == it.block ? it.slot + 1 : 0);
                 s < m_nBlockSize; ++s) {
                if (m_ppOccupied[b][s] != 0) {
                    it.block = static_cast<int32_t>(b);
                    it.slot = s;
                    key = m_ppHashTable[b][s].key;
                    value = m_ppHashTable[b][s].value;
                    return true;
                }
            }
        }
        it.block = static_cast<int32_t>(m_ppHashTable.size());
        it.slot = 0;
        return false;
    }

    void Destroy() noexcept {
        m_ppHashTable.clear();
        m_ppOccupied.clear();
        m_nCount = 0;
    }

private:
    int64_t Capacity() const noexcept {
        return static_cast<int64_t>(m_ppHashTable.size()) * m_nBlockSize;
    }
    bool IsTwoThirdsFull() const noexcept {
        return static_cast<int64_t>(m_nCount) * 3 >= static_cast<int64_t>(m_nSize) * 2;
    }
    // 2 S - 1, and at least one slot more: a table of one slot would otherwise "grow" to one
    // slot and its insert probe for a free slot for ever.
    int32_t GrownSize() const noexcept {
        if (m_nSize <= 0) {
            return 1;
        }
        if (m_nSize == 1) {
            return 2;
        }
        return m_nSize > INT32_MAX / 2 ? INT32_MAX : 2 * m_nSize - 1;
    }
    void Start(const Key& key, int32_t& block, int32_t& slot) const noexcept {
        const uint32_t h = Hash{}(key, static_cast<uint32_t>(m_nSize));
        block = static_cast<int32_t>(h / static_cast<uint32_t>(m_nBlockSize));
        slot = static_cast<int32_t>(h % static_cast<uint32_t>(m_nBlockSize));
    }
    void Advance(int32_t& block, int32_t& slot) const noexcept {
        if (++slot == m_nBlockSize) {
            slot = 0;
            if (++block == static_cast<int32_t>(m_ppHashTable.size())) {
                block = 0;
            }
        }
    }
    void Store(int32_t block, int32_t slot, const Key& key, const Value& value) {
        m_ppHashTable[block][slot] = Slot{key, value};
        m_ppOccupied[block][slot] = 1;
        ++m_nCount;
    }

    std::vector<std::unique_ptr<Slot[]>> m_ppHashTable;
    std::vector<std::unique_ptr<uint8_t[]>> m_ppOccupied;
    int32_t m_nSize = 0;
    int32_t m_nCount = 0;
    int32_t m_nBlockSize = 0;
};

} // namespace rtg
