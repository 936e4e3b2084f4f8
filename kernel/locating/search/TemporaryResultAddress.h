#pragma once
// The partial address a chain of search tasks has found so far: one index hit per address
// level, the crossing and the crossing streets a crossing search found, two flags telling how
// the town level and the street were found, and the town-level entries behind the found town.
//
// The record borrows everything its slots point to: the hits, hit sets and crossing keys belong
// to the task factory's TemporaryObjectStore, so that any number of task copies can share them.
// They stay valid until the store is cleared; copying or destroying a record frees none of
// them. Each record belongs to one task and thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/IndexHit.h"

// One crossing of the crossing search's result: the record reference of a crossing of the
// map's crossing file, its tile in First and its index in the tile in Second.
struct CrossingKey {
    int32_t First = 0;
    int32_t Second = 0;
};

// One town-level entry behind the chain's town: its postcode and names texts, language and the
// handle of its map object ((0, 0) = none).
struct TemporaryEntry {
    static constexpr int16_t kNoLanguage = 57;

    TemporaryEntry() = default;
    TemporaryEntry(const Utf8String& postcode, const Utf8String& names)
        : Postcode(postcode), Names(names) {}

    Utf8String Postcode;
    Utf8String Names;
    int16_t Language = kNoLanguage;
    int32_t ObjectHandle[2] = {0, 0};
};

class TemporaryResultAddress {
public:
    TemporaryResultAddress() = default;
    virtual ~TemporaryResultAddress() = default;
    // Shallow over the slots: the copy points to the same hits; the entries are copied.
    TemporaryResultAddress(const TemporaryResultAddress&) = default;
    TemporaryResultAddress& operator=(const TemporaryResultAddress&) = default;

    // Creates a hit in its initial state in the slot of the task type and hands it out through
    // created (the caller passes it on to the store). 0; for the result-phase types (9, 11,
    // 12) 0 with nothing stored and created untouched; -4502 (logged) for a type without slot.
    int32_t setIndexSearchResult(int32_t taskType, IndexHit*& created);
    // Copies every field of hit into the hit the slot of the task type points to (made by the
    // overload above; a null slot is left null). 0, or -4502 (logged) as above.
    int32_t setIndexSearchResult(int32_t taskType, const IndexHit& hit);
    // Crossing street searches (type 14) only: a new set holding a copy of source becomes the
    // crossing street set and is handed out through created. 0, else -4502 (logged).
    int32_t addNewIndexSearchResultSet(int32_t taskType, IndexHitSet*& created,
                                       const IndexHitSet& source);
    // A copy of key becomes the crossing and is handed out through created; 0.
    int32_t setCrossing(CrossingKey*& created, const CrossingKey& key);

    // One line "Handles: ..." on "ZudoradaZev" at level 50: each level's HandleId (0 for an
    // empty slot), then 1 when a crossing is set, else 0.
    void DumpHandles(int16_t indent) const;

    IndexHit* Country = nullptr;
    IndexHit* State = nullptr;
    IndexHit* City = nullptr;
    IndexHit* City2 = nullptr;
    IndexHit* PostalCode = nullptr;
    IndexHit* TownLevel = nullptr;
    IndexHit* Street = nullptr;
    IndexHit* HouseNr = nullptr;
    CrossingKey* Crossing = nullptr;
    IndexHitSet* CrossingStreetSet = nullptr;
    bool TownLevelByUnion = false;
    bool StreetByUnion = false;
    std::vector<TemporaryEntry> Entries;

private:
    // The slot of a task type; null with accepted true for the result-phase types, null with
    // accepted false for a refused type.
    IndexHit** SlotOf(int32_t taskType, bool& accepted);
};

// The task factory's store of the objects that temporary result addresses point to. Owns
// them until Clear or its destruction. One thread.
class TemporaryObjectStore {
public:
    TemporaryObjectStore() = default;
    ~TemporaryObjectStore() = default;
    TemporaryObjectStore(const TemporaryObjectStore&) = delete;
    TemporaryObjectStore& operator=(const TemporaryObjectStore&) = delete;

    // Take ownership; a null pointer is ignored. Each returns 0.
    int32_t AddHit(IndexHit* hit);
    int32_t AddHitSet(IndexHitSet* hits);
    int32_t AddCrossing(CrossingKey* key);
    // Deletes every object held.
    void Clear();

    size_t HitCount() const noexcept { return m_hits.size(); }
    size_t HitSetCount() const noexcept { return m_hitSets.size(); }
    size_t CrossingCount() const noexcept { return m_crossings.size(); }

private:
    std::vector<std::unique_ptr<IndexHit>> m_hits;
    std::vector<std::unique_ptr<IndexHitSet>> m_hitSets;
    std::vector<std::unique_ptr<CrossingKey>> m_crossings;
};
