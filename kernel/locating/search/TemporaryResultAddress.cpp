/*
 * Maps task types to the slots of a partial address and creates the objects those slots point to.
 * Each creating method sets the raw pointer in the record and releases ownership through its
 * output parameter, after which the caller has to give the object to the store. Since copied
 * records share these objects, replacing a slot affects one record, while writing through it
 * affects all that share the hit.
 */
#include "kernel/locating/search/TemporaryResultAddress.h"

#include "common/log/LogClient.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/SearchTask.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";

// The HandleId of a slot's hit, 0 for an empty slot.
long HandleOf(const IndexHit* hit) {
    return hit == nullptr ? 0L : static_cast<long>(hit->HandleId);
}

} // namespace

// Several task types share a slot, so a later search of a related type replaces the earlier hit:
// both city 2 searches use City2, for example. The accepted flag separates the two meanings of
// null, a type that needs no slot and a type that is refused.
IndexHit** TemporaryResultAddress::SlotOf(int32_t taskType, bool& accepted) {
    accepted = true;
    switch (taskType) {
    case ttHNrSearch:
        return &HouseNr;
    case ttRegionSearch:
        return &Country;
    case ttGlobalPostcodeSearch:
    case ttPostcodeSearch:
        return &PostalCode;
    case ttGlobalCity2Search:
    case ttCity2Search:
        return &City2;
    case ttCitySearch:
    case ttGetCityHandle:
        return &City;
    case ttStreetSearch:
    case ttTownStreetSearch:
        return &Street;
    case ttCheckState:
        return &State;
    case ttMultifieldTownLevelSearch:
    case ttTownChildrenSearch:
        return &TownLevel;
    case ttAddToResultList:
    case ttGetData:
    case ttRateResult:
        return nullptr;
    default:
        accepted = false;
        return nullptr;
    }
}

int32_t TemporaryResultAddress::setIndexSearchResult(int32_t taskType, IndexHit*& created) {
    bool accepted = false;
    IndexHit** slot = SlotOf(taskType, accepted);
    if (!accepted) {
        LogText(kChannel, loglevel::Error,
                "TemporaryResultAddress::setIndexSearchResult task type not supported");
        return locerr::InvalidTaskType;
    }
    if (slot != nullptr) {
        // The previous hit is not deleted, as the store owns it and other records may still point
        // to it. After the release nothing owns the new hit until the caller stores it.
        auto hit = std::make_unique<IndexHit>();
        *slot = hit.get();
        created = hit.release();
    }
    return 0;
}

int32_t TemporaryResultAddress::setIndexSearchResult(int32_t taskType, const IndexHit& hit) {
    bool accepted = false;
    IndexHit** slot = SlotOf(taskType, accepted);
    if (!accepted) {
        LogText(kChannel, loglevel::Error,
                "TemporaryResultAddress::setIndexSearchResult task type not supported");
        return locerr::InvalidTaskType;
    }
    // Overwrites the existing object in place, so every record sharing this hit sees the new
    // values.
    if (slot != nullptr && *slot != nullptr) {
        **slot = hit;
    }
    return 0;
}

int32_t TemporaryResultAddress::addNewIndexSearchResultSet(int32_t taskType, IndexHitSet*& created,
                                                           const IndexHitSet& source) {
    if (taskType != ttCrossingStreetSearch) {
        LogText(kChannel, loglevel::Error,
                "TemporaryResultAddress::addNewIndexSearchResultSet task type not supported");
        return locerr::InvalidTaskType;
    }
    // The set is copied, so the task does not depend on how long the source lives.
    auto set = std::make_unique<IndexHitSet>(source);
    CrossingStreetSet = set.get();
    created = set.release();
    return 0;
}

int32_t TemporaryResultAddress::setCrossing(CrossingKey*& created, const CrossingKey& key) {
    auto copy = std::make_unique<CrossingKey>(key);
    Crossing = copy.get();
    created = copy.release();
    return 0;
}

void TemporaryResultAddress::DumpHandles(int16_t indent) const {
    // The empty string padded to the width indent produces the leading spaces.
    LogFormat(kChannel, loglevel::Detail,
              "%*sHandles: Country: %ld, State: %ld, PostalCode: %ld, City: %ld, City2: %ld, "
              "TownLevel: %ld, Street: %ld, HouseNr: %ld, Crossing: %ld",
              static_cast<int>(indent), "", HandleOf(Country), HandleOf(State),
              HandleOf(PostalCode), HandleOf(City), HandleOf(City2), HandleOf(TownLevel),
              HandleOf(Street), HandleOf(HouseNr), Crossing == nullptr ? 0L : 1L);
}

int32_t TemporaryObjectStore::AddHit(IndexHit* hit) {
    if (hit != nullptr) {
        // The store will delete this pointer, so the same object must not be added twice.
        m_hits.emplace_back(hit);
    }
    return 0;
}

int32_t TemporaryObjectStore::AddHitSet(IndexHitSet* hits) {
    if (hits != nullptr) {
        m_hitSets.emplace_back(hits);
    }
    return 0;
}

int32_t TemporaryObjectStore::AddCrossing(CrossingKey* key) {
    if (key != nullptr) {
        m_crossings.emplace_back(key);
    }
    return 0;
}

// Slots in surviving records are not reset and dangle from here on, so they must not be followed
// afterwards.
void TemporaryObjectStore::Clear() {
    m_hits.clear();
    m_hitSets.clear();
    m_crossings.clear();
}
