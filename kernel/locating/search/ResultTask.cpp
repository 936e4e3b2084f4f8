/*
 * Carries one candidate's result address from task to task and fills its town and country fields
 * from map records. An address may exist only as a promise, a flag with a detail level, until
 * HeldAddress makes the object, so code that reads or moves the pointer has to call that first.
 * The name helpers read the record their cursor already stands on; the caller has to position it
 * beforehand.
 */
#include "kernel/locating/search/ResultTask.h"

#include <functional>
#include <tuple>

#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/CityAlias.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

constexpr int32_t kInvalidTaskType = -4502;

bool IsResultTaskType(int32_t type) noexcept {
    return type == ttAddToResultList || type == ttGetData || type == ttRateResult;
}

} // namespace

// Where a flag differs, returning a's own value puts the section that has it set first. X and Y
// are left out, so sections with equal flags and texts are equivalent and an ordered set would
// keep one of them.
bool operator<(const StreetSection& a, const StreetSection& b) noexcept {
    if (a.Kind != b.Kind) {
        return a.Kind;
    }
    if (a.Flag != b.Flag) {
        return a.Flag;
    }
    return std::tie(a.City, a.City2, a.Postcode) < std::tie(b.City, b.City2, b.Postcode);
}

// The casts place negative values after positive ones: X -1 becomes 4294967295 and sorts after X 5
// at the same Y. Y weighs more than X, so (9, 1) comes before (2, 2).
bool operator<(const PointKey& a, const PointKey& b) noexcept {
    const auto ax = static_cast<uint32_t>(a.X);
    const auto ay = static_cast<uint32_t>(a.Y);
    const auto bx = static_cast<uint32_t>(b.X);
    const auto by = static_cast<uint32_t>(b.Y);
    if (ax == bx && ay == by) {
        return static_cast<uint16_t>(a.Language) < static_cast<uint16_t>(b.Language);
    }
    return ay < by || (ay == by && ax < bx);
}

Utf8String CombinedTransportText(const ResultAddress& address) {
    if (address.DetailLevel != dlCombinedTransport) {
        return {};
    }
    Utf8String text = address.CombinedTransportName;
    for (const Utf8String* part :
         {&address.CombinedTransportStartName, &address.CombinedTransportDestinationName}) {
        text = text + " ";
        text = text + *part;
    }
    return text;
}

void FillFromLevelRecord(const CityNames& names, ResultAddress& address) {
    using namespace resultfields;
    address.CityHandle = names.City.Handle;
    CityName(address) = names.City.Name;
    CityNameLanguage(address) = names.City.Language;
    MatchedCityName(address) = names.City.MatchedName;
    MatchedCityLanguage(address) = names.City.MatchedLanguage;
    address.FoundByCity = names.City.FoundBy;
    address.City2Handle = names.City2.Handle;
    City2Name(address) = names.City2.Name;
    City2NameLanguage(address) = names.City2.Language;
    MatchedCity2Name(address) = names.City2.MatchedName;
    MatchedCity2Language(address) = names.City2.MatchedLanguage;
    address.FoundByCity2 = names.City2.FoundBy;
    address.ParentCityName = names.ParentName;
}

ObjectHandle CurrentHandle(const GeoRecordCursor& cursor) {
    GeoObjectId id;
    if (cursor.GetID(id) != 0) {
        return {};
    }
    return {id.low, id.high};
}

int32_t ResultTask::CopyResultFrom(CSearchTask& source) {
    // The base is taken over from any task; only a result task has a result address and a
    // creator value to hand on, and any other source is answered with -4502.
    const int32_t result = CopyFrom(source);
    auto* from = dynamic_cast<ResultTask*>(&source);
    const int32_t mine = GetTaskType();
    if (from != nullptr && (mine == ttRateResult || mine == ttAddToResultList)) {
        // Makes a promised address real before the move; otherwise the detail level promised by
        // the source would be lost.
        from->HeldAddress();
        // The pointers are equal when the source is this task itself or when neither holds an
        // address; this task's own state then stays.
        if (from->m_pAddress != m_pAddress) {
            m_pAddress = std::move(from->m_pAddress);
            m_bAddressPromised = false;
        }
    }
    if (from == nullptr || !IsResultTaskType(source.GetTaskType())) {
        return kInvalidTaskType;
    }
    m_nCreatorValue = from->m_nCreatorValue;
    return result;
}

// Clearing the flag makes this a one-time step: later calls return the same object, and after
// DetachResultAddress they return null, not a fresh address.
ResultAddress* ResultTask::HeldAddress() const {
    if (m_bAddressPromised) {
        m_pAddress = std::make_unique<ResultAddress>();
        m_pAddress->DetailLevel = m_nPromisedDetailLevel;
        m_bAddressPromised = false;
    }
    return m_pAddress.get();
}

void ResultTask::PromiseAddress() noexcept {
    m_pAddress.reset();
    m_bAddressPromised = true;
    m_nPromisedDetailLevel = dlUndefined;
}

// With a promise only the level is noted, so no address is created yet; HeldAddress copies it in
// later. With neither address nor promise the call has no effect.
void ResultTask::SetDetailLevel(int32_t level) {
    if (m_bAddressPromised) {
        m_nPromisedDetailLevel = level;
    } else if (m_pAddress) {
        m_pAddress->DetailLevel = level;
    }
}

void ResultTask::PassOn() {
    m_hits.Hits().Insert(IndexHit());
}

int16_t ResultTask::ResultLanguage() const {
    return GetSettings() != nullptr ? GetSettings()->ResultLanguage : int16_t{48};
}

bool CityNamesCache::NamesKey::operator<(const NamesKey& other) const noexcept {
    if (database != other.database) {
        // std::less gives a total order even for pointers to unrelated objects, which a map key
        // needs and the built-in comparison does not promise.
        return std::less<>()(database, other.database);
    }
    if (point < other.point || other.point < point) {
        return point < other.point;
    }
    return std::tie(aliasTown, alias, aliasLanguage) <
           std::tie(other.aliasTown, other.alias, other.aliasLanguage);
}

bool CityNamesCache::RecordKey::operator<(const RecordKey& other) const noexcept {
    return std::tie(database, low, high, codeType, language, chained) <
           std::tie(other.database, other.low, other.high, other.codeType, other.language,
                    other.chained);
}

void ResultTask::ReadObjectText(ResultAddress& address) {
    if (GetDatabase() == nullptr) {
        return;
    }
    CityRecordCursor city(&GetDatabase()->Source());
    if (city.MoveToRecord(static_cast<uint32_t>(address.CityHandle.low), address.CityHandle.high) !=
        0) {
        return;
    }
    // Only a value read is written: a failed read yields no text, and writing it would wipe a
    // fallback postcode the address already holds.
    Utf8String text;
    if (city.GetPostcodeFallback(text) == 0) {
        address.FallbackPostcode = text;
    }
}

void ResultTask::ReadLevelNames(CityRecordCursor& city, const ObjectHandle& townHandle,
                                const PointKey& key, NamePair& pair) {
    int32_t found = kNoNameLanguage;
    pair.Name = Utf8String();
    if (city.GetName(ResultLanguage(), pair.Name, found) != 0) {
        found = kNoNameLanguage;
    }
    pair.Language = static_cast<int16_t>(found);
    pair.Handle = CurrentHandle(city);
    GeoObjectId main;
    const bool hasMain = city.GetMainRecordID(main) == 0;
    // The town hit applies to this record or to the main record it refers to. CurrentHandle gives
    // an empty handle when the ID cannot be read, and without the IsNone test an empty town handle
    // would match it.
    const bool isTown =
        !townHandle.IsNone() &&
        ((townHandle.low == pair.Handle.low && townHandle.high == pair.Handle.high) ||
         (hasMain && townHandle.low == main.low && townHandle.high == main.high));
    const IndexHit* town = Result().TownLevel;
    // The matched name is then the alias the town was found by, and the early return keeps the
    // read below from overwriting it.
    if (isTown && town != nullptr && GetDatabase() != nullptr) {
        pair.MatchedName = GetDatabase()->AliasIndex().GetAliasName(town->AliasId);
        pair.MatchedLanguage = static_cast<int16_t>(town->Language);
        return;
    }
    found = kNoNameLanguage;
    pair.MatchedName = Utf8String();
    if (city.GetName(key.Language, pair.MatchedName, found) != 0) {
        found = kNoNameLanguage;
    }
    pair.MatchedLanguage = static_cast<int16_t>(found);
}

void FillCountryWords(ResultAddress& address) {
    Utf8String& words = resultfields::CountryWords(address);
    if (!words.IsEmpty()) {
        return;
    }
    // Long name Austria with the codes AT, AUT, A and 43 gives "Austria AT AUT A 43"; an empty
    // code still leaves its blank.
    words = address.CountryLongName;
    for (const Utf8String* code : {&address.CountryISO2, &address.CountryISO3,
                                   &address.CountryCodePlate, &address.CountryDialingCode}) {
        words = words + " ";
        words = words + *code;
    }
}

int32_t FillCountry(ResultAddress& address, RegionRecordCursor& country, int32_t language,
                    int32_t codeType) {
    address.CountryObjectHandle = CurrentHandle(country);
    int32_t found = 0;
    address.CountryLongName = Utf8String();
    country.GetName(language, address.CountryLongName, found);
    Utf8String* codes[] = {&address.CountryISO2, &address.CountryISO3, &address.CountryCodePlate,
                           &address.CountryDialingCode};
    // Name type n fills codes[n - 1], so the array order must match the types; type 3 is the plate
    // code. A failed read is cleared again so that no partial text stays.
    for (int32_t type = 1; type <= 4; ++type) {
        Utf8String& code = *codes[type - 1];
        code = Utf8String();
        if (country.GetNameByType(type, 0, code, found) != 0) {
            code = Utf8String();
        }
    }
    // Has to follow the reads above, whose results it copies. Code type 3 takes the default branch
    // and gets the plate code.
    switch (codeType) {
    case 0:
    case 5:
        address.CountryName = address.CountryLongName;
        break;
    case 1:
        address.CountryName = address.CountryISO2;
        break;
    case 2:
        address.CountryName = address.CountryISO3;
        break;
    case 4:
        address.CountryName = address.CountryDialingCode;
        break;
    default:
        address.CountryName = address.CountryCodePlate;
        break;
    }
    FillCountryWords(address);
    address.CountryCapital = Utf8String();
    // Only this read's code is returned, so a failure here says nothing about the fields set
    // before it.
    return country.GetSecondText(language, address.CountryCapital, found);
}
