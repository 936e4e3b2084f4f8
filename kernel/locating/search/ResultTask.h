#pragma once
// The last tasks of a candidate chain work on one candidate result rather than on an index:
// GetData fills a ResultAddress from the chain's hits, RateResult scores it and AddToResultList
// puts it into the result list. ResultTask is their common base: it owns the candidate's
// ResultAddress, hands it on from task to task, and holds the hit set whose non-emptiness tells
// the task factory that the candidate passes on.
//
// Also here: the small records the result tasks share (name pairs, street sections, the keys
// and values of the city names cache) and the helpers that read names and texts from the map
// data. The map data source and the database are borrowed; one search thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/search/HitContainers.h"
#include "kernel/locating/search/SearchTask.h"

class CityRecordCursor;
class GeoRecordCursor;

// A name read twice: in the result language and in the language the input matched.
struct NamePair {
    ObjectHandle Handle;
    Utf8String Name;
    int16_t Language = kNoNameLanguage;
    Utf8String MatchedName;
    int16_t MatchedLanguage = kNoNameLanguage;
    int32_t FoundBy = 0;
};

// One section of a street: its house-number line, whether its postcode (Kind) and its town
// (Flag) agree with a town entry, and its city, district and postcode texts.
struct StreetSection {
    bool Kind = false;
    bool Flag = false;
    Utf8String City;
    Utf8String City2;
    Utf8String Postcode;
    int32_t X = 0;
    int32_t Y = 0;
};

// Sections with Kind set first, then with Flag set, then by the three texts.
bool operator<(const StreetSection& a, const StreetSection& b) noexcept;

// A map object's record reference with the language of a name looked up for it.
struct PointKey {
    int32_t X = 0;
    int32_t Y = 0;
    int16_t Language = 0;
};

// Every member compared unsigned: with equal x and y by language; else by y, then x.
bool operator<(const PointKey& a, const PointKey& b) noexcept;

// The city and district above a street or house-number object, the region holding the city
// and the name of the object above the city.
struct CityNames {
    NamePair City;
    NamePair City2;
    ObjectHandle RegionReference;
    Utf8String ParentName;
};

// The state a GetData task finds for an object: set gives its handle and name.
struct StateOfObject {
    bool set = false;
    ObjectHandle handle;
    Utf8String name;
};

// What the GetData tasks of one factory read from the map data, shared by them; the factory
// clears it. The city names by record and language, the second postcodes of city records and
// the states found from a region, each by the database that read them (the data sets of a
// database list may have records under the same handles).
struct CityNamesCache {
    // The names of a city record also follow the town-level hit when it was found by an
    // alias: the town then matches the alias, so that hit is part of the key.
    struct NamesKey {
        const void* database = nullptr;
        PointKey point;
        uint32_t aliasTown = 0; // the town-level hit's handle, with an alias only
        int32_t alias = -1;     // that hit's alias, -1 without one
        uint16_t aliasLanguage = 0;
        bool operator<(const NamesKey& other) const noexcept;
    };
    struct RecordKey {
        const void* database = nullptr;
        int32_t low = 0;
        int32_t high = 0;
        int32_t codeType = 0;
        int32_t language = 0;
        bool chained = false;
        bool operator<(const RecordKey& other) const noexcept;
    };
    std::map<NamesKey, CityNames> names;
    // Unset where the record or its second postcode cannot be read.
    std::map<RecordKey, std::optional<Utf8String>> fallbackPostcodes;
    std::map<RecordKey, StateOfObject> states;
    // One cursor per map data source for the town of a street's first section: put on the
    // sections of one street after another, it mostly stays on their tile. Cleared with the
    // rest at the search's end, before any source can close; a copy of the cache starts
    // without cursors.
    struct LineCursors {
        LineCursors() = default;
        LineCursors(const LineCursors& /*other*/) noexcept {}
        LineCursors(LineCursors&&) noexcept = default;
        LineCursors& operator=(const LineCursors& other) noexcept {
            if (this != &other) {
                bySource.clear();
            }
            return *this;
        }
        LineCursors& operator=(LineCursors&&) noexcept = default;
        ~LineCursors() = default;
        std::map<const GeoAccessSource*, std::unique_ptr<LineRecordCursor>> bySource;
    };
    LineCursors sectionLines;

    void Clear() noexcept {
        names.clear();
        fallbackPostcodes.clear();
        states.clear();
        sectionLines.bySource.clear();
    }
};

// Accessors for the named fields of a result address that live in its name blocks.
namespace resultfields {
inline Utf8String& CityName(ResultAddress& r) {
    return r.Names[niCity];
}
inline Utf8String& City2Name(ResultAddress& r) {
    return r.Names[niCity2];
}
inline Utf8String& StreetName(ResultAddress& r) {
    return r.Names[niStreet];
}
inline Utf8String& HouseNr(ResultAddress& r) {
    return r.Names[niHouseNr];
}
inline Utf8String& PostalCode(ResultAddress& r) {
    return r.Names[niPostalCode];
}
inline Utf8String& StateName(ResultAddress& r) {
    return r.Names[niState];
}
inline Utf8String& MatchedCityName(ResultAddress& r) {
    return r.MatchedNames[niCity];
}
inline Utf8String& MatchedCity2Name(ResultAddress& r) {
    return r.MatchedNames[niCity2];
}
inline Utf8String& MatchedStreetName(ResultAddress& r) {
    return r.MatchedNames[niStreet];
}
// The input words given for the country and the state field.
inline Utf8String& CountryWords(ResultAddress& r) {
    return r.MatchedNames[niCountry];
}
inline Utf8String& StateWords(ResultAddress& r) {
    return r.MatchedNames[niState];
}
// The additional text a combined transport result is compared with.
inline Utf8String& AdditionalText(ResultAddress& r) {
    return r.MatchedNames[niExtra];
}
inline int16_t& CityNameLanguage(ResultAddress& r) {
    return r.NameLanguages[0];
}
inline int16_t& City2NameLanguage(ResultAddress& r) {
    return r.NameLanguages[1];
}
inline int16_t& StreetNameLanguage(ResultAddress& r) {
    return r.NameLanguages[2];
}
inline int16_t& MatchedCityLanguage(ResultAddress& r) {
    return r.MatchedNameLanguages[0];
}
inline int16_t& MatchedCity2Language(ResultAddress& r) {
    return r.MatchedNameLanguages[1];
}
inline int16_t& MatchedStreetLanguage(ResultAddress& r) {
    return r.MatchedNameLanguages[2];
}
} // namespace resultfields

// The display text of a combined transport result (detail level 12): its name, start and
// destination names joined by single blanks; empty for every other detail level.
Utf8String CombinedTransportText(const ResultAddress& address);

// Writes the city and district of names into the city and City2 fields of address, and the
// parent name into ParentCityName.
void FillFromLevelRecord(const CityNames& names, ResultAddress& address);

class RegionRecordCursor;

// Fills the country fields of address from the country's region record: the long name in
// language, the ISO, plate and dialling codes, the name by codeType (0 and 5 the long name, 1
// ISO2, 2 ISO3, 4 the dialling code, any other the plate code), the country words when none
// were given and the capital. Returns the code of the capital's read.
int32_t FillCountry(ResultAddress& address, RegionRecordCursor& country, int32_t language,
                    int32_t codeType);
// When the country words are empty: the long name, the ISO2, ISO3, plate and dialling codes,
// joined by blanks.
void FillCountryWords(ResultAddress& address);

class ResultTask : public CSearchTask {
public:
    explicit ResultTask(bool townLevel) : m_bTownLevel(townLevel) {}
    ~ResultTask() override = default;

    int32_t Execute() override { return 0; }
    int32_t Accept(CTaskFactory& /*factory*/) override { return 0; }
    HitContainer* GetHits() override { return &m_hits; }
    void Dump(int16_t /*indent*/) const override {}
    int32_t GetTaskType() const override { return 0; }
    bool IsTownLevel() const override { return m_bTownLevel; }

    // Makes this task the follow-up of source: CopyFrom, then the creator value; a RateResult
    // or AddToResultList task also takes over the source's result address (the source loses
    // it). From a source that is not a result task (GetData, RateResult, AddToResultList) only
    // the CopyFrom part is taken: the call gives -4502 and keeps this task's result address and
    // creator value.
    int32_t CopyResultFrom(CSearchTask& source);
    // The owned result address, leaving none.
    std::unique_ptr<ResultAddress> DetachResultAddress() {
        HeldAddress();
        return std::move(m_pAddress);
    }
    int32_t SetCreatorValue(int32_t value) noexcept {
        m_nCreatorValue = value;
        return 0;
    }
    int32_t CreatorValue() const noexcept { return m_nCreatorValue; }
    // Null when the task holds none. A promised address is made on this first request.
    ResultAddress* Address() { return HeldAddress(); }
    const ResultAddress* Address() const { return HeldAddress(); }
    void SetAddress(std::unique_ptr<ResultAddress> address) {
        m_pAddress = std::move(address);
        m_bAddressPromised = false;
    }
    IndexHitContainer& Hits() noexcept { return m_hits; }
    const IndexHitContainer& Hits() const noexcept { return m_hits; }

    // Reads the second postcode of the city record at the address's CityHandle into
    // FallbackPostcode; a failed read leaves it as it was.
    void ReadObjectText(ResultAddress& address);
    // Reads into pair the name of the city record city stands on in the result language and,
    // for the matched name, the alias text of the town-level hit when townHandle names this
    // record, else its name in key's language.
    void ReadLevelNames(CityRecordCursor& city, const ObjectHandle& townHandle, const PointKey& key,
                        NamePair& pair);

protected:
    // Lets the candidate pass on to the next task.
    void PassOn();
    // From now on the task holds an empty address, made when it is first asked for: most
    // candidates of a search are pruned before they run, and so never make one.
    void PromiseAddress() noexcept;
    // The detail level of the address held or promised.
    void SetDetailLevel(int32_t level);
    // The result language of the settings (48 without settings).
    int16_t ResultLanguage() const;

private:
    // The address, made first if it is only promised.
    ResultAddress* HeldAddress() const;

    // Made on request by the const accessor too, hence mutable.
    mutable std::unique_ptr<ResultAddress> m_pAddress;
    mutable bool m_bAddressPromised = false;
    int32_t m_nPromisedDetailLevel = dlUndefined;
    IndexHitContainer m_hits;
    int32_t m_nCreatorValue = 0;
    bool m_bTownLevel;
};

// The record reference of a map cursor's current object as an object handle.
ObjectHandle CurrentHandle(const GeoRecordCursor& cursor);
