/*
 * Turns the hits that a search chain collected into result addresses, using the records of the
 * address database and the map data behind them. Execute resets the address, notes how each part
 * was found and lets the finest hit present choose one fill path; that path reads names, postcode
 * and handles, then the town, and last the state, which depends on the town handle set before. The
 * street path differs: it leaves its results in m_extra, from where TakeLastExtraResult moves them
 * into the task's address one at a time. An optional cache shared through a plain pointer keeps
 * town names, states, fallback postcodes and line cursors between reads.
 */
#include "kernel/locating/search/GetDataTask.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "kernel/geoaccess/cursors/CrossingCursor.h"
#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/geoaccess/records/GcxCrossingReader.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/index/CityAlias.h"
#include "kernel/locating/index/IndexDatabase.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/search/SearchSettings.h"

using namespace resultfields;

namespace {

// Found-by values that say where a value came from rather than how a hit matched.
constexpr int32_t kFromMapData = 32;
// Stands in the city's found-by field when the town entry carries a name; the hit's real method
// then goes to the district field, see InitializeEntryFlags.
constexpr int32_t kTownEntryWithName = 128;
constexpr int32_t kCrossingStreet = 512;
// FindStateRegion climbs while a region's level is greater than this, so greater numbers lie
// further down: from level 6 it goes up until it meets 4.
constexpr int32_t kStateLevel = 4;
// Region.CodeType: 0 the state's plain name, 6 (any) is taken as 3, the state's code.
constexpr int32_t kAnyStateCodeType = 6;
constexpr int32_t kStateCodeType = 3;
constexpr int32_t kStandardNameForm = 1;
constexpr int16_t kMapNameLanguage = 0;
constexpr const char* kStreetHouseNumbers = "Street.HNr.SN";

// X and Y are left out on purpose of the comparison's result: two lines with the same town,
// district, postcode and marks count as one section even though their handles differ.
bool SameTexts(const StreetSection& a, const StreetSection& b) {
    return a.Kind == b.Kind && a.Flag == b.Flag && a.City == b.City && a.City2 == b.City2 &&
           a.Postcode == b.Postcode;
}

void AppendWord(Utf8String& list, const Utf8String& word) {
    if (!list.IsEmpty()) {
        list = list + " ";
    }
    list = list + word;
}

// Splits a 64-bit reference into its lower and upper half: 0x0000000500000007 becomes low 7, high
// 5. The step through uint32_t keeps the bit pattern of each half, so a half with its top bit set
// becomes a negative int32_t and can be put together again without loss.
ObjectHandle HandleOf(uint64_t handle) {
    return {static_cast<int32_t>(static_cast<uint32_t>(handle)),
            static_cast<int32_t>(static_cast<uint32_t>(handle >> 32))};
}

// A name read with the cursor; empty with language 57 when the read fails.
template <typename Cursor> std::pair<Utf8String, int16_t> NameOf(Cursor& cursor, int32_t language) {
    Utf8String text;
    int32_t found = kNoNameLanguage;
    int32_t result = 0;
    // The line cursor takes a 16-bit language and a pointer for the language found, the other
    // cursors an int and a reference. The choice is made at compile time, so the call that does
    // not fit the cursor type is never compiled.
    if constexpr (std::is_same_v<Cursor, LineRecordCursor>) {
        result = cursor.GetName(static_cast<int16_t>(language), text, &found);
    } else {
        result = cursor.GetName(language, text, found);
    }
    // Whatever a failed read may have left in the text is dropped, so callers can assign the pair
    // without checking a code.
    if (result != 0) {
        return {Utf8String(), kNoNameLanguage};
    }
    return {text, static_cast<int16_t>(found)};
}

// The region chain of the map data through a region cursor.
class MapRegionChain final : public RegionChain {
public:
    explicit MapRegionChain(GeoAccessSource* source) : m_cursor(source) {}
    // Level, Parent and Cursor answer for the region moved to last. ReadState relies on this:
    // after a successful search the cursor still stands on the state, and its name is read from
    // there.
    int32_t MoveTo(const ObjectHandle& region) override {
        return m_cursor.MoveToRecord(static_cast<uint32_t>(region.low), region.high);
    }
    int32_t Level() override { return m_cursor.GetType(); }
    int32_t Parent(ObjectHandle& parent) override {
        GeoObjectId id;
        const int32_t result = m_cursor.GetParentID(id);
        // The parent is written even when the read fails, so a caller has to look at the returned
        // code before using it, as FindStateRegion does.
        parent = {id.low, id.high};
        return result;
    }
    RegionRecordCursor& Cursor() { return m_cursor; }

private:
    RegionRecordCursor m_cursor;
};

} // namespace

// std::unique removes only neighbours, so equal sections have to stand side by side first. Of each
// equal run the first section stays, and with it the X and Y from which a result later takes its
// section handle and its town.
void SortAndDeduplicateSections(std::vector<StreetSection>& sections) {
    // A street's sections mostly come in order already (often all alike): sorted, the stable
    // sort would move nothing.
    if (!std::is_sorted(sections.begin(), sections.end())) {
        std::stable_sort(sections.begin(), sections.end());
    }
    sections.erase(std::unique(sections.begin(), sections.end(), SameTexts), sections.end());
}

// Marks are relative to one entry and overwrite those of an earlier one. Kind tells that the
// postcodes are equal, Flag that the section's town text starts with the entry's names: City
// "Berlin" and City2 "Mitte" give "Berlin Mitte", which the names "Berlin" and "Berlin Mitte" both
// flag. An empty postcode or empty names mark nothing, since an empty prefix would otherwise fit
// each section.
void MarkSections(std::vector<StreetSection>& sections, const TemporaryEntry& entry) {
    for (StreetSection& section : sections) {
        section.Kind = !entry.Postcode.IsEmpty() && entry.Postcode == section.Postcode;
        // The blank is added even without a district; Trim takes it off again, so "Berlin " is
        // compared as "Berlin".
        Utf8String town = section.City + " ";
        town = town + section.City2;
        town.Trim();
        section.Flag = !entry.Names.IsEmpty() && town.Left(entry.Names.Length()) == entry.Names;
    }
}

// Reorders the caller's list, because the marks set by MarkSections have changed since the last
// sort. The section in front afterwards is the reference for the flags and is the one
// ApplyStreetChoice and FillStreetEntry read, so the list must not be reordered between these
// calls.
SectionFlags EvaluateSections(std::vector<StreetSection>& sections) {
    SectionFlags flags;
    if (sections.empty()) {
        return flags;
    }
    std::stable_sort(sections.begin(), sections.end());
    const StreetSection& first = sections.front();
    // An empty name never counts as unique, even if all sections share it, so FillStreetEntry does
    // not look for a town in lines that have none. The postcode has no such condition.
    flags.cityUnique = !first.City.IsEmpty();
    flags.city2Unique = !first.City2.IsEmpty();
    flags.postcodeUnique = true;
    for (const StreetSection& section : sections) {
        // The loop ends at the first section marked differently from the front one, so the unique
        // flags then speak for the leading group alone. With the sorted postcodes 10115, 10115,
        // 20095 where just the third has another Kind, allEqual is false but postcodeUnique stays
        // true.
        if (section.Kind != first.Kind || (first.Flag && !section.Flag)) {
            flags.allEqual = false;
            break;
        }
        if (section.City2 != first.City2) {
            flags.city2Unique = false;
        }
        if (section.City != first.City) {
            flags.cityUnique = false;
            // Districts of the same name in two towns are not the same district, so a second town
            // also ends the district's uniqueness.
            flags.city2Unique = false;
        }
        if (section.Postcode != first.Postcode) {
            flags.postcodeUnique = false;
        }
    }
    return flags;
}

// Yields the entries worth a result. An entry that does not split the sections describes the whole
// street, and a second one of that sort would describe it again, so the first is kept and later
// ones are skipped. Entries that split the sections are all kept. If entries 0 and 2 leave the
// sections equal and entry 1 splits them, the choices are 0 and 1. No entries give no choices.
std::vector<StreetEntryChoice> ChooseStreetEntries(const std::vector<StreetSection>& sections,
                                                   const std::vector<TemporaryEntry>& entries) {
    std::vector<StreetEntryChoice> choices;
    bool equalTaken = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Each choice gets its own copy of the sections, because marking and evaluating change
        // both the marks and the order for this entry.
        StreetEntryChoice choice{i, {}, sections};
        MarkSections(choice.sections, entries[i]);
        choice.flags = EvaluateSections(choice.sections);
        if (choice.flags.allEqual && equalTaken) {
            continue;
        }
        equalTaken = equalTaken || choice.flags.allEqual;
        choices.push_back(std::move(choice));
    }
    return choices;
}

// Decides between a result for the whole street, which carries no section handle, and one for the
// front section, whose X and Y become the handle. Expects the sections in the order
// EvaluateSections left them.
void ApplyStreetChoice(const SectionFlags& flags, const std::vector<StreetSection>& sections,
                       const Utf8String& streetPostcode, ResultAddress& address) {
    if (flags.allEqual || sections.empty()) {
        address.DetailLevel = dlStreet;
        address.StreetSectionHandle = {};
    } else {
        address.DetailLevel = dlHNrSection;
        address.StreetSectionHandle = {sections.front().X, sections.front().Y};
    }
    // The front section's postcode is right if all share it or if the result stands for that
    // section alone; otherwise the street's own is used. Sections with 10115 and 10117 that are
    // marked alike take the street's postcode; if the marks split them with 10115 in front, the
    // result takes 10115.
    if ((!sections.empty() && flags.postcodeUnique) || !flags.allEqual) {
        // Flags can say "not equal" while the list is empty, and front() on an empty vector is
        // undefined, hence the second check.
        PostalCode(address) = sections.empty() ? Utf8String() : sections.front().Postcode;
    } else {
        PostalCode(address) = streetPostcode;
    }
}

// Gathers, in input order, the words that may belong to the country or the state. A word allowed
// in both fields goes to both texts. With separate input fields the two texts are left as they
// are, not cleared.
void CollectInputWords(const WordList& words, bool singleFieldInput, ResultAddress& address) {
    if (!singleFieldInput) {
        return;
    }
    CountryWords(address) = Utf8String();
    StateWords(address) = Utf8String();
    for (int32_t i = 0; i < words.Count(); ++i) {
        const WordRecord& word = words[i];
        if (word.fields.Has(AddressFieldSet::bitCountry)) {
            AppendWord(CountryWords(address), word.text);
        }
        if (word.fields.Has(AddressFieldSet::bitState)) {
            AppendWord(StateWords(address), word.text);
        }
    }
}

// The first parameter leads: CrossingName("Main Street", "Oak Avenue") gives "Main Street / Oak
// Avenue". FillFromCrossing passes the name of line B first.
Utf8String CrossingName(const Utf8String& b, const Utf8String& a) {
    Utf8String name = b + " / ";
    return name + a;
}

// Climbs from the start region to the state and leaves the chain standing on it. Returns an empty
// handle if the start is none, a region cannot be reached, or the climb passes the state level
// without meeting it, for example from level 6 straight to 2; a start already above the state
// gives none as well.
ObjectHandle FindStateRegion(RegionChain& chain, const ObjectHandle& start) {
    if (start.IsNone() || chain.MoveTo(start) != 0) {
        return {};
    }
    // A damaged chain may lead back to a region already passed; it then has no state.
    std::set<std::pair<int32_t, int32_t>> seen{{start.low, start.high}};
    ObjectHandle current = start;
    while (chain.Level() > kStateLevel) {
        ObjectHandle parent;
        // The order matters: the parent is valid only after a zero code, and it is entered in the
        // set before the move, so a repeated region ends the climb instead of looping forever.
        if (chain.Parent(parent) != 0 || !seen.insert({parent.low, parent.high}).second ||
            chain.MoveTo(parent) != 0) {
            return {};
        }
        current = parent;
    }
    return chain.Level() == kStateLevel ? current : ObjectHandle{};
}

// Counts tasks created; Execute counts the executed ones separately, so the two numbers differ
// when a task is created but not run.
GetDataTask::GetDataTask(bool townLevel) : ResultTask(townLevel) {
    PromiseAddress();
    GetLocatingStatistics().Increment(lcTaskGetData);
}

// The cache may be null, in which case names, states and fallback postcodes are read anew each
// time. Only the pointer is kept, so the cache has to outlive the task's execution.
int32_t GetDataTask::SetCreationValues(int32_t detailLevel, int32_t creatorValue,
                                       CityNamesCache* cache) {
    SetCreatorValue(creatorValue);
    SetDetailLevel(detailLevel);
    m_pCache = cache;
    return 0;
}

// Moves ownership of one street result from m_extra to the task's address. It takes from the back,
// so results come out in the reverse of the order in which FillFromStreet stored them. With
// nothing left the address stays unchanged.
void GetDataTask::TakeLastExtraResult() {
    if (m_extra.empty()) {
        return;
    }
    std::unique_ptr<ResultAddress> last = std::move(m_extra.back());
    m_extra.pop_back();
    if (last.get() != Address()) {
        SetAddress(std::move(last));
    }
}

// A chain without hits ends here with 0 and gets no follow-up tasks.
int32_t GetDataTask::Accept(CTaskFactory& factory) {
    if (Hits().GetCount() == 0) {
        return 0;
    }
    return factory.CreateGetDataFollowUps(*this);
}

// The first hit present decides, in the order city, postcode, district; without one of them the
// result language is used. The town entry is not asked here, so callers that have one take its
// language themselves, as PromoteParentCity does.
uint16_t GetDataTask::CityHitLanguage() const {
    const TemporaryResultAddress& hits = Result();
    for (const IndexHit* hit : {hits.City, hits.PostalCode, hits.City2}) {
        if (hit != nullptr) {
            return hit->Language;
        }
    }
    return static_cast<uint16_t>(ResultLanguage());
}

// Returns 0 in any case. A record that cannot be read shows only in the address: the town,
// postcode and street paths leave the detail level undefined, whereas the house number, crossing,
// district and city paths have already set theirs before reading. Without a database no path runs,
// but the task is still passed on.
int32_t GetDataTask::Execute() {
    ResultAddress& address = *Address();
    address.DetailLevel = dlUndefined;
    GetLocatingStatistics().Increment(lcTaskGetDataExecuted);
    StatisticsTimer timer(lcTimeGetData);
    SetDynamicPenalty(0);
    CollectInputWords(Words(), GetSettings() != nullptr && GetSettings()->SingleFieldInput,
                      address);
    // Has to run before the fill paths, which build on these values and partly replace them:
    // FillFromPostcode, for one, copies FoundByCity into FoundByPostcode.
    InitializeEntryFlags(address);
    const TemporaryResultAddress& hits = Result();
    if (GetDatabase() != nullptr) {
        // Goes from the finest hit to the coarsest, because a chain that found a house number
        // usually holds street and town hits too; taking the town first would lose the finer part.
        if (hits.HouseNr != nullptr) {
            FillFromHouseNumber(address);
        } else if (hits.Crossing != nullptr) {
            FillFromCrossing(address);
        } else if (hits.Street != nullptr) {
            FillFromStreet(address);
        } else if (hits.PostalCode != nullptr) {
            FillFromPostcode(address);
        } else if (hits.City2 != nullptr) {
            FillFromCity2(address);
        } else if (hits.City != nullptr) {
            FillFromCity(address);
        } else if (hits.TownLevel != nullptr) {
            FillFromTown(address);
        }
    }
    PassOn();
    return 0;
}

void GetDataTask::InitializeEntryFlags(ResultAddress& address) {
    StatisticsTimer timer(lcTimeInitializeEntryFlags);
    const TemporaryResultAddress& hits = Result();
    auto method = [](const IndexHit* hit) { return hit != nullptr ? hit->Match.FoundBy : 0; };
    // The town branch below does not set all three, so they start from zero; otherwise an address
    // used before would keep old methods.
    address.FoundByCity = address.FoundByCity2 = address.FoundByPostcode = 0;
    if (hits.TownLevel != nullptr) {
        Utf8String name;
        Utf8String postcode;
        // Without a database both texts stay empty, and the hit's method is then credited to the
        // city.
        if (GetDatabase() != nullptr) {
            GetDatabase()->GetTownNames(hits.TownLevel->HandleId, name, postcode);
        }
        if (!postcode.IsEmpty()) {
            address.FoundByPostcode = method(hits.TownLevel);
        }
        // One town entry can stand for a city, a district or a postcode, so its single method is
        // spread by the texts it carries. A hit with method 2, a name and no postcode gives city
        // 128, district 2 and postcode 0; with a postcode and no name, city 2, district 0 and
        // postcode 2.
        if (name.IsEmpty()) {
            address.FoundByCity = method(hits.TownLevel);
        } else {
            address.FoundByCity = kTownEntryWithName;
            address.FoundByCity2 = method(hits.TownLevel);
        }
    } else {
        address.FoundByCity = method(hits.City);
        address.FoundByCity2 = method(hits.City2);
        address.FoundByPostcode = method(hits.PostalCode);
    }
    address.FoundByStreet = method(hits.Street);
    address.FoundByHouseNr = method(hits.HouseNr);
    address.HouseNrMode = 0;
    address.SwapAndSplitMode = SwapAndSplitMode();
    address.StreetHNrCombinationMode = StreetHNrCombinationMode();
}

// Fills the town fields from the record as found first and lets PromoteParentCity move them to the
// district afterwards. The cursor stays on the found record throughout, since the promotion uses a
// cursor of its own; the later reads of fallback postcode and state depend on that.
void GetDataTask::FillFromTown(ResultAddress& address) {
    StatisticsTimer timer(lcTimeFillResultFromTown);
    const IndexHit& hit = *Result().TownLevel;
    PrimaryDataResult<TownLevel>* record = nullptr;
    if (GetDatabase()->Town().GetRecord(hit.HandleId, 0, record) != 0 || record == nullptr) {
        return;
    }
    CityRecordCursor& cursor = record->PositionCursor();
    std::tie(CityName(address), CityNameLanguage(address)) = NameOf(cursor, ResultLanguage());
    // An alias is not a name of the map record, so the matched name comes from the alias index and
    // its language from the hit.
    if (hit.HasAlias()) {
        MatchedCityName(address) = GetDatabase()->AliasIndex().GetAliasName(hit.AliasId);
        MatchedCityLanguage(address) = static_cast<int16_t>(hit.Language);
    } else {
        std::tie(MatchedCityName(address), MatchedCityLanguage(address)) =
            NameOf(cursor, hit.Language);
    }
    address.CityHandle = CurrentHandle(cursor);
    // The code of GetPostcode is not looked at, so the field is emptied first; an old postcode
    // would otherwise be taken for the record's own.
    PostalCode(address) = Utf8String();
    cursor.GetPostcode(PostalCode(address));
    address.DetailLevel = dlCity;
    // A record without a postcode of its own is a plain town: it borrows the fallback postcode,
    // marked as coming from the map data, and stays at city detail.
    if (PostalCode(address).IsEmpty()) {
        cursor.GetPostcodeFallback(address.FallbackPostcode);
        PostalCode(address) = address.FallbackPostcode;
        address.FoundByPostcode = kFromMapData;
    } else {
        address.DetailLevel = dlPostcode;
        // The record itself is the postcode object here. Handle and method are copied before
        // PromoteParentCity, which replaces CityHandle with the parent's and FoundByCity with 32.
        address.PostcodeHandle = address.CityHandle;
        address.FoundByPostcode = address.FoundByCity;
    }
    PromoteParentCity(cursor, false, address);
    cursor.GetPostcodeFallback(address.FallbackPostcode);
    FillStateFromObject(cursor, address);
}

// Works as FillFromTown does but on the level that postcodes and districts share, and without
// aliases. The matched name is read in the language of the city hit if there is one, since a
// postcode hit says little about the language of the town name.
void GetDataTask::FillFromPostcode(ResultAddress& address) {
    StatisticsTimer timer(lcTimeFillResultFromPostcode);
    const IndexHit& hit = *Result().PostalCode;
    PrimaryDataResult<City2Level>* record = nullptr;
    if (GetDatabase()->City2().GetRecord(hit.HandleId, 0, record) != 0 || record == nullptr) {
        return;
    }
    CityRecordCursor& cursor = record->PositionCursor();
    std::tie(CityName(address), CityNameLanguage(address)) = NameOf(cursor, ResultLanguage());
    std::tie(MatchedCityName(address), MatchedCityLanguage(address)) =
        NameOf(cursor, CityHitLanguage());
    address.CityHandle = CurrentHandle(cursor);
    PostalCode(address) = Utf8String();
    cursor.GetPostcode(PostalCode(address));
    address.DetailLevel = dlCity;
    if (PostalCode(address).IsEmpty()) {
        cursor.GetPostcodeFallback(address.FallbackPostcode);
        PostalCode(address) = address.FallbackPostcode;
        address.FoundByPostcode = kFromMapData;
    } else {
        address.DetailLevel = dlPostcode;
        address.PostcodeHandle = address.CityHandle;
        address.FoundByPostcode = address.FoundByCity;
    }
    // The flag lets the found names move to the district fields although there may be no town
    // entry in this chain.
    PromoteParentCity(cursor, true, address);
    // Runs after the promotion on purpose: the text belongs to CityHandle, which may by now be the
    // parent town.
    ReadObjectText(address);
    FillStateFromObject(cursor, address);
}

// Writes straight into the district fields, so PromoteParentCity finds them filled, leaves them
// alone and adds just the town. Without a postcode the result stays at district detail.
void GetDataTask::FillFromCity2(ResultAddress& address) {
    StatisticsTimer timer(lcTimeFillResultFromCity2);
    const IndexHit& hit = *Result().City2;
    address.DetailLevel = dlCity2;
    PrimaryDataResult<City2Level>* record = nullptr;
    if (GetDatabase()->City2().GetRecord(hit.HandleId, 0, record) != 0 || record == nullptr) {
        return;
    }
    CityRecordCursor& cursor = record->PositionCursor();
    std::tie(City2Name(address), City2NameLanguage(address)) = NameOf(cursor, ResultLanguage());
    std::tie(MatchedCity2Name(address), MatchedCity2Language(address)) =
        NameOf(cursor, hit.Language);
    address.City2Handle = CurrentHandle(cursor);
    PostalCode(address) = Utf8String();
    cursor.GetPostcode(PostalCode(address));
    if (!PostalCode(address).IsEmpty()) {
        address.PostcodeHandle = address.City2Handle;
        address.FoundByPostcode = address.FoundByCity2;
        address.DetailLevel = dlPostcode;
    }
    PromoteParentCity(cursor, false, address);
    ReadObjectText(address);
    FillStateFromObject(cursor, address);
}

void GetDataTask::FillFromCity(ResultAddress& address) {
    StatisticsTimer timer(lcTimeFillResultFromCity);
    const IndexHit& hit = *Result().City;
    address.DetailLevel = dlCity;
    PrimaryDataResult<CityLevel>* record = nullptr;
    if (GetDatabase()->City().GetRecord(hit.HandleId, 0, record) != 0 || record == nullptr) {
        return;
    }
    CityRecordCursor& cursor = record->PositionCursor();
    std::tie(CityName(address), CityNameLanguage(address)) = NameOf(cursor, ResultLanguage());
    std::tie(MatchedCityName(address), MatchedCityLanguage(address)) = NameOf(cursor, hit.Language);
    address.CityHandle = CurrentHandle(cursor);
    ReadObjectText(address);
    FillStateFromObject(cursor, address);
}

// Replaces a found part of a town by the town itself and, where the database has city parts, keeps
// the part as the district. A record "Mitte" below "Berlin" first stands in the city fields;
// afterwards the district is "Mitte" and the city "Berlin". Without city parts only "Berlin"
// remains. If there is no parent, or it cannot be read, the address is left unchanged.
void GetDataTask::PromoteParentCity(CityRecordCursor& found, bool townFlag,
                                    ResultAddress& address) {
    GeoObjectId parentId;
    if (found.GetParentRecord(parentId) != 0 || (parentId.low == 0 && parentId.high == 0)) {
        return;
    }
    CityRecordCursor parent(found.GetSource());
    if (parent.MoveToRecord(static_cast<uint32_t>(parentId.low), parentId.high) != 0) {
        return;
    }
    address.ParentCityName = NameOf(parent, ResultLanguage()).first;
    const IndexHit* town = Result().TownLevel;
    // The copy must come before the city fields are overwritten below. A district name already
    // present wins, which protects what FillFromCity2 has written.
    if (GetDatabase()->HasCityParts() && (town != nullptr || townFlag) &&
        City2Name(address).IsEmpty()) {
        City2Name(address) = CityName(address);
        City2NameLanguage(address) = CityNameLanguage(address);
        MatchedCity2Name(address) = MatchedCityName(address);
        MatchedCity2Language(address) = MatchedCityLanguage(address);
        address.City2Handle = address.CityHandle;
    }
    address.CityHandle = CurrentHandle(parent);
    std::tie(CityName(address), CityNameLanguage(address)) = NameOf(parent, ResultLanguage());
    // The user's text matched the part, not the parent, so the town counts as taken from the map
    // data.
    address.FoundByCity = kFromMapData;
    if (town != nullptr && town->HasAlias()) {
        MatchedCityName(address) = GetDatabase()->AliasIndex().GetAliasName(town->AliasId);
        MatchedCityLanguage(address) = static_cast<int16_t>(town->Language);
    } else {
        const uint16_t language = town != nullptr ? town->Language : CityHitLanguage();
        std::tie(MatchedCityName(address), MatchedCityLanguage(address)) = NameOf(parent, language);
    }
    // A postcode result, or a finer one, keeps its level; a coarser one becomes a district result,
    // since the record found turned out to be part of a town.
    if (address.DetailLevel < dlPostcode) {
        address.DetailLevel = dlCity2;
    }
}

namespace {

// The region that holds a city record. A main city's parent reference names its region; a
// district's names the town it is part of, so the region is the one of that town (or of the
// town above it). A chain that leads back to a town already passed holds no region.
ObjectHandle RegionOfCity(CityRecordCursor& found) {
    GeoObjectId parent;
    GeoObjectId region;
    // Two references are in play: GetParentRecord names the town above, GetParentID the region. A
    // failed read or a zero handle of the first means there is no town above, and the second is
    // then read from the record itself.
    if (found.GetParentRecord(parent) != 0 || (parent.low == 0 && parent.high == 0)) {
        return found.GetParentID(region) == 0 ? ObjectHandle{region.low, region.high}
                                              : ObjectHandle{};
    }
    // A separate cursor climbs, so the caller's cursor keeps its place. For a district below a
    // town without a parent, one pass is enough: the town's next handle is zero and its region is
    // returned.
    CityRecordCursor town(found.GetSource());
    std::set<std::pair<int32_t, int32_t>> seen;
    while (seen.insert({parent.low, parent.high}).second) {
        GeoObjectId next;
        if (town.MoveToRecord(static_cast<uint32_t>(parent.low), parent.high) != 0 ||
            town.GetParentRecord(next) != 0) {
            return {};
        }
        if (next.low == 0 && next.high == 0) {
            return town.GetParentID(region) == 0 ? ObjectHandle{region.low, region.high}
                                                 : ObjectHandle{};
        }
        parent = next;
    }
    return {};
}

} // namespace

// The climb starts from the found record, not from CityHandle, because the cursor already stands
// there. Without a town handle the address's region reference is the start instead.
void GetDataTask::FillStateFromObject(CityRecordCursor& found, ResultAddress& address) {
    const ObjectHandle start =
        address.CityHandle.IsNone() ? address.RegionReference : RegionOfCity(found);
    FillState(start, address);
}

void GetDataTask::FillStateOfStreet(ResultAddress& address) {
    // A line record carries no region of its own: the state is that of its town.
    if (!address.CityHandle.IsNone()) {
        CityRecordCursor city(&GetDatabase()->Source());
        if (city.MoveToRecord(static_cast<uint32_t>(address.CityHandle.low),
                              address.CityHandle.high) == 0) {
            FillStateFromObject(city, address);
        }
        // A town that cannot be read leaves the state as it was; the region reference is used only
        // if the result has no town handle.
        return;
    }
    FillState(address.RegionReference, address);
}

void GetDataTask::FillState(const ObjectHandle& start, ResultAddress& address) {
    int32_t codeType = GetSettings() != nullptr ? GetSettings()->RegionCodeType : 0;
    if (codeType == kAnyStateCodeType) {
        codeType = kStateCodeType;
    }
    // Without a town and a region reference there is nothing to climb from. ReadState then skips
    // the region chain, and only the lookup by code type can still give a state.
    const bool chained = !(address.CityHandle.IsNone() && address.RegionReference.IsNone());
    // The candidates of one search meet the same few regions again and again.
    StateOfObject read;
    const StateOfObject* state = &read;
    if (m_pCache != nullptr) {
        // The key has to name all that ReadState's answer depends on: database, start region, code
        // type, language and whether the chain is followed. If ReadState starts to use a further
        // value, it belongs in the key too, or results would share a wrong state.
        const CityNamesCache::RecordKey key{GetDatabase(), start.low,        start.high,
                                            codeType,      ResultLanguage(), chained};
        auto found = m_pCache->states.find(key);
        if (found == m_pCache->states.end()) {
            // An answer without a state is stored as well, so a region that leads nowhere is not
            // climbed again for the next candidate.
            found = m_pCache->states.emplace(key, ReadState(start, chained, codeType)).first;
        }
        state = &found->second;
    } else {
        read = ReadState(start, chained, codeType);
    }
    if (state->set) {
        address.StateHandle = state->handle;
        StateName(address) = state->name;
    }
}

StateOfObject GetDataTask::ReadState(const ObjectHandle& start, bool chained, int32_t codeType) {
    StateOfObject out;
    ObjectHandle state;
    if (chained) {
        MapRegionChain chain(&GetDatabase()->Source());
        state = FindStateRegion(chain, start);
        // Code type 0 asks for the plain name, which the chain's cursor can give at once because
        // it still stands on the state. For other types the handle found serves just to pick the
        // record of the Region level.
        if (codeType == 0 && !state.IsNone()) {
            out.set = true;
            out.handle = state;
            out.name = NameOf(chain.Cursor(), ResultLanguage()).first;
        }
    }
    if (codeType != 0) {
        ReadStateOfCodeType(state, codeType, out);
    }
    return out;
}

void GetDataTask::ReadStateOfCodeType(const ObjectHandle& state, int32_t codeType,
                                      StateOfObject& out) {
    // The Region level's state records hold the names of every code type. The record is the
    // one of the state whose region holds the object; a database of one state answers with
    // that state wherever the object lies.
    RegionPrimaryDataAccess& level = GetDatabase()->Region();
    RegionPrimaryDataAccess::Range range;
    if (level.GetRegionTypeRange(kStateLevel, range) != 0 || range.first == 0 ||
        range.second < range.first) {
        return;
    }
    // Puts the handle back into the 64-bit form the records hold, the reverse of HandleOf. The
    // casts to uint32_t are needed: a negative low half widened directly would fill the upper 32
    // bits with ones and match no record.
    const uint64_t wanted = static_cast<uint32_t>(state.low) |
                            static_cast<uint64_t>(static_cast<uint32_t>(state.high)) << 32;
    PrimaryDataResult<RegionLevel>* record = nullptr;
    std::optional<RegionHandle> found;
    // Takes the first record whose map handle is the wanted state. The handle is copied into
    // found, because record is reused by the next GetRecord. An unknown state matches nothing here
    // and leaves the decision to the single-state case below.
    for (int32_t number = range.first; number <= range.second && !found; ++number) {
        if (level.GetRecord(static_cast<uint32_t>(number), 0, record) == 0 && record != nullptr &&
            !state.IsNone() && record->handle.GeoAccessHandle == wanted) {
            found = record->handle;
        }
    }
    // Applies if the range holds exactly one record, such as 12 to 12; with several states and no
    // match the answer stays unset rather than naming an arbitrary one.
    if (!found && range.first == range.second &&
        level.GetRecord(static_cast<uint32_t>(range.first), 0, record) == 0 && record != nullptr) {
        found = record->handle;
    }
    if (!found) {
        return;
    }
    const ObjectHandle handle = HandleOf(found->GeoAccessHandle);
    out.set = true;
    out.handle = handle;
    RegionRecordCursor cursor(&GetDatabase()->Source());
    const bool onMap = cursor.MoveToRecord(static_cast<uint32_t>(handle.low), handle.high) == 0;
    Utf8String text;
    int32_t language = kNoNameLanguage;
    if (onMap && cursor.GetNameByType(codeType, ResultLanguage(), text, language) == 0 &&
        !text.IsEmpty()) {
        out.name = text;
        return;
    }
    // A region drawn in the map's tiles answers its plain name only; the index holds its
    // other names in its own lower case. A code is written in capitals, a name as the map
    // spells it.
    const int32_t saved = level.NameType();
    RegionLevel::Record typed;
    RegionLevel::Record plain;
    // The name type is a setting of the level, which others use too. It is saved, switched for the
    // two reads and put back before any return below.
    level.SetNameType(codeType);
    const int32_t typedRead = level.Fill(typed, *found, 0, 0, kStandardNameForm);
    level.SetNameType(0);
    const int32_t plainRead = level.Fill(plain, *found, 0, 0, kStandardNameForm);
    level.SetNameType(saved);
    // A typed name equal to the plain one is not accepted as a code. With typed "by" and plain
    // "bayern" the result is "BY"; with "bayern" for both, the plain name is used further down. If
    // the plain name could not be read, the typed one is taken.
    if (typedRead == 0 && !typed.Name.IsEmpty() && (plainRead != 0 || typed.Name != plain.Name)) {
        std::string code = typed.Name.CStr();
        // Changes the letters a to z alone. The bytes of longer UTF-8 characters lie outside that
        // range and pass through unchanged, so the text stays valid.
        std::transform(code.begin(), code.end(), code.begin(), [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        });
        out.name = Utf8String::FromUtf8(code.c_str());
        return;
    }
    // The map's spelling is preferred; the index text in lower case serves only when the region is
    // not found in the map.
    out.name = onMap ? NameOf(cursor, ResultLanguage()).first : plain.Name;
}

// Reads the fallback postcode of the town in CityHandle, so that handle has to be final before the
// call. Without a cache the base class does the reading.
void GetDataTask::ReadObjectText(ResultAddress& address) {
    if (m_pCache == nullptr || GetDatabase() == nullptr) {
        ResultTask::ReadObjectText(address);
        return;
    }
    const CityNamesCache::RecordKey key{GetDatabase(), address.CityHandle.low,
                                        address.CityHandle.high};
    auto found = m_pCache->fallbackPostcodes.find(key);
    if (found == m_pCache->fallbackPostcodes.end()) {
        // The optional separates two cases the cache must remember: no value means the read failed
        // and the address keeps its fallback postcode, whereas an empty text was really read and
        // replaces it.
        std::optional<Utf8String> text;
        CityRecordCursor city(&GetDatabase()->Source());
        Utf8String read;
        if (city.MoveToRecord(static_cast<uint32_t>(address.CityHandle.low),
                              address.CityHandle.high) == 0 &&
            city.GetPostcodeFallback(read) == 0) {
            text = read;
        }
        found = m_pCache->fallbackPostcodes.emplace(key, std::move(text)).first;
    }
    if (found->second) {
        address.FallbackPostcode = *found->second;
    }
}

// Builds the town and district names for the object that a line refers to; the key holds its
// handle in X and Y and the language for the matched names. An unreadable object gives empty
// names, which CityOrCity2 caches like others.
CityNames GetDataTask::ReadCityNames(const PointKey& key) {
    CityNames names;
    CityRecordCursor city(&GetDatabase()->Source());
    if (city.MoveToRecord(static_cast<uint32_t>(key.X), key.Y) != 0) {
        return names;
    }
    // Set only for a hit on an alias, so that ReadLevelNames can be told which town the alias
    // belongs to; otherwise it stays none.
    ObjectHandle townHandle;
    const IndexHit* town = Result().TownLevel;
    if (town != nullptr && town->HasAlias()) {
        PrimaryDataResult<TownLevel>* record = nullptr;
        if (GetDatabase()->Town().GetRecord(town->HandleId, 0, record) == 0 && record != nullptr) {
            townHandle = HandleOf(record->handle.GeoAccessHandle);
        }
    }
    GeoObjectId parentId;
    const bool hasParent =
        city.GetParentRecord(parentId) == 0 && !(parentId.low == 0 && parentId.high == 0);
    // With city parts, an object below another one is the district and its parent the city. In
    // other cases the object itself fills the city names, even if it has a parent.
    if (GetDatabase()->HasCityParts() && hasParent) {
        std::tie(names.City2.Name, names.City2.Language) = NameOf(city, ResultLanguage());
        std::tie(names.City2.MatchedName, names.City2.MatchedLanguage) = NameOf(city, key.Language);
        names.City2.Handle = CurrentHandle(city);
        names.City2.FoundBy = kFromMapData;
        CityRecordCursor parent(&GetDatabase()->Source());
        if (parent.MoveToRecord(static_cast<uint32_t>(parentId.low), parentId.high) == 0) {
            ReadLevelNames(parent, townHandle, key, names.City);
        }
    } else {
        ReadLevelNames(city, townHandle, key, names.City);
    }
    // Moves the cursor from the part to its town. The region reference below is read after this,
    // and so comes from the town, whose reference names a region, not from the part.
    if (hasParent && city.MoveToRecord(static_cast<uint32_t>(parentId.low), parentId.high) == 0) {
        names.ParentName = NameOf(city, ResultLanguage()).first;
        Address()->ParentCityName = names.ParentName;
    }
    names.City.FoundBy = kFromMapData;
    GeoObjectId region;
    if (city.GetParentID(region) == 0) {
        names.RegionReference = {region.low, region.high};
    }
    return names;
}

// Fills the town and district of a line into the address and returns the region reference for the
// state. A line without a town reference returns an empty handle and leaves the address untouched.
ObjectHandle GetDataTask::CityOrCity2(LineRecordCursor& line, ResultAddress& address) {
    uint64_t cityReference = 0;
    if (line.GetParentRecord(cityReference) != 0) {
        return {};
    }
    StatisticsTimer timer(lcTimeGetCityOrCity2);
    const ObjectHandle city = HandleOf(cityReference);
    const TemporaryResultAddress& hits = Result();
    uint16_t language = static_cast<uint16_t>(ResultLanguage());
    // There is no break, so the last hit present decides: district before city before town entry.
    // This is not the order CityHitLanguage uses.
    for (const IndexHit* hit : {hits.TownLevel, hits.City, hits.City2}) {
        if (hit != nullptr) {
            language = hit->Language;
        }
    }
    // A town search may have matched several objects in different languages. The entry whose
    // object is this line's town knows the language that matched it, so it overrules the hit's.
    if (hits.TownLevel != nullptr) {
        for (const TemporaryEntry& entry : hits.Entries) {
            if (entry.ObjectHandle[0] == city.low && entry.ObjectHandle[1] == city.high) {
                language = static_cast<uint16_t>(entry.Language);
                break;
            }
        }
    }
    const PointKey key{city.low, city.high, static_cast<int16_t>(language)};
    CityNames names;
    if (m_pCache != nullptr) {
        CityNamesCache::NamesKey cached{GetDatabase(), key};
        // ReadCityNames also depends on the town entry if that was found by an alias, so the alias
        // belongs in the key. Without an alias these fields keep their defaults, and chains with
        // different town hits share the cached names.
        if (hits.TownLevel != nullptr && hits.TownLevel->HasAlias()) {
            cached.aliasTown = hits.TownLevel->HandleId;
            cached.alias = hits.TownLevel->AliasId;
            cached.aliasLanguage = hits.TownLevel->Language;
        }
        auto found = m_pCache->names.find(cached);
        if (found == m_pCache->names.end()) {
            found = m_pCache->names.emplace(cached, ReadCityNames(key)).first;
        }
        names = found->second;
    } else {
        names = ReadCityNames(key);
    }
    FillFromLevelRecord(names, address);
    return names.RegionReference;
}

// The record is the line that carries the number, so street and house number get the same handle,
// and town and postcode come from that line. The detail level is set before the read and stays if
// the read fails.
void GetDataTask::FillFromHouseNumber(ResultAddress& address) {
    StatisticsTimer timer(lcTimeFillResultFromHno);
    address.DetailLevel = dlHNrLink;
    address.HouseNrMode = 2;
    PrimaryDataResult<HNrLevel>* record = nullptr;
    if (GetDatabase()->HNr().GetRecord(Result().HouseNr->HandleId, 0, record) != 0 ||
        record == nullptr) {
        return;
    }
    LineRecordCursor& line = record->PositionCursor();
    // Comes before ReadObjectText and FillState, because both look at the CityHandle set here.
    const ObjectHandle region = CityOrCity2(line, address);
    const uint16_t streetLanguage =
        Result().Street != nullptr ? Result().Street->Language : uint16_t{kNoNameLanguage};
    std::tie(StreetName(address), StreetNameLanguage(address)) = NameOf(line, ResultLanguage());
    std::tie(MatchedStreetName(address), MatchedStreetLanguage(address)) =
        NameOf(line, streetLanguage);
    address.StreetHandle = address.HouseNrHandle = HandleOf(line.GetHandle());
    PostalCode(address) = Utf8String();
    line.GetPostcode(PostalCode(address));
    // The postcode is a text of the line, not an object that was found, so there is no handle to
    // give.
    address.PostcodeHandle = {};
    address.FoundByPostcode = kFromMapData;
    ReadObjectText(address);
    FillState(region, address);
}

// Reads both streets through one line cursor, A first and B last. The cursor therefore ends on
// line B, from which the language, postcode and town of the result are taken; swapping the two
// moves would change them.
void GetDataTask::FillFromCrossing(ResultAddress& address) {
    StatisticsTimer timer(lcTimeFillResultFromCrossing);
    address.DetailLevel = dlIntersection;
    const CrossingKey& crossing = *Result().Crossing;
    // The crossing record names the line records of its two streets, A and B.
    CrossingCursor crossings(&GetDatabase()->Source());
    uint64_t lineA = 0;
    uint64_t lineB = 0;
    if (crossings.MoveToRecord(static_cast<uint32_t>(crossing.First), crossing.Second) != 0 ||
        crossings.GetLine1(lineA) != 0 || crossings.GetLine2(lineB) != 0) {
        return;
    }
    LineRecordCursor line(&GetDatabase()->Source());
    const uint16_t streetLanguage =
        Result().Street != nullptr ? Result().Street->Language : uint16_t{kNoNameLanguage};
    const auto moveTo = [&line](uint64_t reference) {
        return line.MoveToRecord(static_cast<uint32_t>(reference),
                                 static_cast<uint32_t>(reference >> 32));
    };
    Utf8String nameA;
    Utf8String matchedA;
    // A missing line A costs only its name, so the text becomes "Oak Avenue / " with nothing after
    // the slash. A missing line B ends the fill, since the rest of the address depends on it.
    if (moveTo(lineA) == 0) {
        nameA = NameOf(line, ResultLanguage()).first;
        matchedA = NameOf(line, streetLanguage).first;
    }
    if (moveTo(lineB) != 0) {
        return;
    }
    std::tie(StreetName(address), StreetNameLanguage(address)) = NameOf(line, ResultLanguage());
    std::tie(MatchedStreetName(address), MatchedStreetLanguage(address)) =
        NameOf(line, streetLanguage);
    StreetName(address) = CrossingName(StreetName(address), nameA);
    MatchedStreetName(address) = CrossingName(MatchedStreetName(address), matchedA);
    address.FoundByStreet = kCrossingStreet;
    address.CrossingHandle = {crossing.First, crossing.Second};
    PostalCode(address) = Utf8String();
    line.GetPostcode(PostalCode(address));
    address.PostcodeHandle = {};
    const ObjectHandle region = CityOrCity2(line, address);
    ReadObjectText(address);
    FillState(region, address);
}

// Builds the texts MarkSections compares with, in the same form: city, blank, district, such as
// "Berlin Mitte". A postcode hit adds its name only where the database has city parts and the
// record has a parent, as it then names a part of the town. Records that cannot be read add
// nothing.
void GetDataTask::EntryTexts(Utf8String& names, Utf8String& postcode) {
    const TemporaryResultAddress& hits = Result();
    names = Utf8String();
    postcode = Utf8String();
    if (hits.City != nullptr) {
        PrimaryDataResult<CityLevel>* record = nullptr;
        if (GetDatabase()->City().GetRecord(hits.City->HandleId, 0, record) == 0 &&
            record != nullptr) {
            names = NameOf(record->PositionCursor(), kMapNameLanguage).first;
        }
    }
    if (hits.City2 != nullptr) {
        PrimaryDataResult<City2Level>* record = nullptr;
        if (GetDatabase()->City2().GetRecord(hits.City2->HandleId, 0, record) == 0 &&
            record != nullptr) {
            AppendWord(names, NameOf(record->PositionCursor(), kMapNameLanguage).first);
        }
    }
    if (hits.PostalCode != nullptr) {
        PrimaryDataResult<City2Level>* record = nullptr;
        if (GetDatabase()->City2().GetRecord(hits.PostalCode->HandleId, 0, record) == 0 &&
            record != nullptr) {
            CityRecordCursor& cursor = record->PositionCursor();
            cursor.GetPostcode(postcode);
            if (GetDatabase()->HasCityParts() && cursor.HasParent()) {
                AppendWord(names, NameOf(cursor, kMapNameLanguage).first);
            }
        }
    }
}

void GetDataTask::CollectStreetSections(std::vector<StreetSection>& sections) {
    // The task's own address serves as working space: CityOrCity2 writes the town names there, and
    // they are copied into the section from it. Its town fields are thus changed when this method
    // returns.
    ResultAddress& own = *Address();
    // The sections of a street are the lines of its house-number entries: those of the first
    // of the street's entries that has a range of them. A street without house numbers has
    // no section.
    IndexDatabase* index = GetDatabase()->FindIndex(kStreetHouseNumbers);
    if (index == nullptr) {
        return;
    }
    const auto street = static_cast<int32_t>(Result().Street->HandleId);
    const int32_t first = index->GetFirstListEntry(street);
    const int32_t last = index->GetLastListEntry(street);
    std::vector<IndexEntry> entries;
    // An entry number of 0 means none, so a street without a list skips the loop. The first entry
    // with a range ends the search even if reading the range fails; the street then has no
    // sections.
    for (int32_t entry = first; first != 0 && entry <= last; ++entry) {
        uint16_t language = 0;
        const int32_t from = index->GetFirstIndexEntry(entry, language);
        const int32_t to = index->GetLastIndexEntry(entry, language);
        if (from != 0 && to != 0) {
            if (index->GetEntryIndex().GetEntries(from, to, entries) != 0) {
                entries.clear();
            }
            break;
        }
    }
    for (const IndexEntry& entry : entries) {
        PrimaryDataResult<HNrLevel>* record = nullptr;
        if (GetDatabase()->HNr().GetRecord(entry.HandleId, 0, record) != 0 || record == nullptr) {
            continue;
        }
        LineRecordCursor& line = record->PositionCursor();
        StreetSection section;
        line.GetPostcode(section.Postcode);
        const ObjectHandle h = HandleOf(line.GetHandle());
        section.X = h.low;
        section.Y = h.high;
        // CityOrCity2 may have no district to write for a line, and the district of the line
        // before would then be counted for this one.
        City2Name(own) = Utf8String();
        MatchedCity2Name(own) = Utf8String();
        own.City2Handle = {};
        CityOrCity2(line, own);
        section.City = CityName(own);
        section.City2 = City2Name(own);
        sections.push_back(std::move(section));
    }
    SortAndDeduplicateSections(sections);
}

void GetDataTask::FillStreetEntry(const SectionFlags& flags,
                                  const std::vector<StreetSection>& sections,
                                  const Utf8String& streetPostcode, LineRecordCursor& street,
                                  ResultAddress& address) {
    // Sets the detail level, section handle and postcode first; the town steps below do not touch
    // these.
    ApplyStreetChoice(flags, sections, streetPostcode, address);
    // If the sections agree on one town, any of their lines can name it, and the front section's
    // line is used.
    if (flags.cityUnique && !sections.empty()) {
        // A cursor moves to a record as a new one does, from wherever it stands.
        GeoAccessSource* source = &GetDatabase()->Source();
        std::optional<LineRecordCursor> own;
        LineRecordCursor* line = nullptr;
        if (m_pCache != nullptr) {
            // One cursor is kept per map source, since a cursor can read only from the source it
            // was made for. The reference points into the map, so filling it stores the new
            // cursor.
            std::unique_ptr<LineRecordCursor>& kept = m_pCache->sectionLines.bySource[source];
            if (!kept) {
                kept = std::make_unique<LineRecordCursor>(source);
            }
            line = kept.get();
        } else {
            line = &own.emplace(source);
        }
        if (line->MoveToRecord(static_cast<uint32_t>(sections.front().X),
                               static_cast<uint32_t>(sections.front().Y)) == 0) {
            CityOrCity2(*line, address);
        }
        ReadObjectText(address);
    } else {
        // No single town from the street's own lines (several towns, or a street without
        // house numbers, which has no sections): the town the street was searched in stands
        // for the region that holds the street, since the map's line records carry no region
        // reference of their own; without a town in the chain the street has none.
        (void)street;
        // The address is a copy that may hold the town of the last section read.
        // NamesOfSearchedTown can return without writing anything, so the old town is removed
        // first.
        CityName(address) = Utf8String();
        MatchedCityName(address) = Utf8String();
        address.CityHandle = {};
        NamesOfSearchedTown(address);
        address.FallbackPostcode = streetPostcode;
    }
    // A result for the whole street cannot name one of several districts: with sections in "Berlin
    // Mitte" and "Berlin Wedding" it keeps the city and drops the district. A result for one
    // section keeps its district.
    if (flags.allEqual && !flags.city2Unique) {
        City2Name(address) = Utf8String();
        MatchedCity2Name(address) = Utf8String();
        address.City2Handle = {};
    }
}

void GetDataTask::NamesOfSearchedTown(ResultAddress& address) {
    // The town the street was searched in: the city hit's, else the town entry's. A town entry
    // of a district gives the district and its town, as the town step does.
    if (const IndexHit* hit = Result().City; hit != nullptr) {
        PrimaryDataResult<CityLevel>* record = nullptr;
        if (GetDatabase()->City().GetRecord(hit->HandleId, 0, record) != 0 || record == nullptr) {
            return;
        }
        CityRecordCursor& cursor = record->PositionCursor();
        std::tie(CityName(address), CityNameLanguage(address)) = NameOf(cursor, ResultLanguage());
        std::tie(MatchedCityName(address), MatchedCityLanguage(address)) =
            NameOf(cursor, hit->Language);
        address.CityHandle = CurrentHandle(cursor);
        return;
    }
    const IndexHit* town = Result().TownLevel;
    if (town == nullptr) {
        return;
    }
    PrimaryDataResult<TownLevel>* record = nullptr;
    if (GetDatabase()->Town().GetRecord(town->HandleId, 0, record) != 0 || record == nullptr) {
        return;
    }
    CityRecordCursor& cursor = record->PositionCursor();
    std::tie(CityName(address), CityNameLanguage(address)) = NameOf(cursor, ResultLanguage());
    if (town->HasAlias()) {
        MatchedCityName(address) = GetDatabase()->AliasIndex().GetAliasName(town->AliasId);
        MatchedCityLanguage(address) = static_cast<int16_t>(town->Language);
    } else {
        std::tie(MatchedCityName(address), MatchedCityLanguage(address)) =
            NameOf(cursor, town->Language);
    }
    address.CityHandle = CurrentHandle(cursor);
    PromoteParentCity(cursor, false, address);
}

// Leaves its results in m_extra, not in the address passed in, which serves as the pattern. One
// street can give several results, one for each way the searched towns divide its sections. If the
// street's record cannot be read there are none.
void GetDataTask::FillFromStreet(ResultAddress& address) {
    StatisticsTimer timer(lcTimeFillResultFromStreet);
    const IndexHit& hit = *Result().Street;
    PrimaryDataResult<StreetLevel>* record = nullptr;
    if (GetDatabase()->Street().GetRecord(hit.HandleId, 0, record) != 0 || record == nullptr) {
        return;
    }
    // The street's own postcode is a text of its index record, read with the record's names.
    Utf8String streetPostcode;
    if (GetDatabase()->Street().Fill(record->record, record->handle, record->languageOffset, 0,
                                     kStandardNameForm) == 0) {
        streetPostcode = record->record.RepPostcode;
    }
    {
        LineRecordCursor& street = record->PositionCursor();
        std::tie(StreetName(address), StreetNameLanguage(address)) =
            NameOf(street, ResultLanguage());
        std::tie(MatchedStreetName(address), MatchedStreetLanguage(address)) =
            NameOf(street, hit.Language);
        // Names and handle are taken before the sections are collected, because the record's
        // cursor does not survive the reads made there.
        address.StreetHandle = HandleOf(street.GetHandle());
    }
    std::vector<StreetSection> sections;
    CollectStreetSections(sections);
    // The record is read again: collecting the sections reads other records of the level.
    if (GetDatabase()->Street().GetRecord(hit.HandleId, 0, record) != 0 || record == nullptr) {
        return;
    }
    LineRecordCursor& street = record->PositionCursor();
    // Each result starts from this copy, so input words, found-by values and street names are the
    // same in all of them, and changes made for one choice do not reach the next.
    const ResultAddress pattern = address;
    if (sections.empty()) {
        // Without sections there is nothing to choose from: one result stands for the whole
        // street, with the street's own postcode and the town it was searched in.
        auto result = std::make_unique<ResultAddress>(pattern);
        FillStreetEntry(SectionFlags{}, sections, streetPostcode, street, *result);
        FillStateOfStreet(*result);
        m_extra.push_back(std::move(result));
        return;
    }
    TemporaryResultAddress& hits = Result();
    const bool singleField = GetSettings() != nullptr && GetSettings()->SingleFieldInput;
    // Separate city, district and postcode hits leave no entry of a town search to compare with,
    // so one is built from them. Single-field input gets this entry too, in addition to those
    // already there.
    if (hits.TownLevel == nullptr || singleField) {
        Utf8String names;
        Utf8String postcode;
        EntryTexts(names, postcode);
        hits.Entries.emplace_back(postcode, names);
    }
    for (const StreetEntryChoice& choice : ChooseStreetEntries(sections, hits.Entries)) {
        auto result = std::make_unique<ResultAddress>(pattern);
        FillStreetEntry(choice.flags, choice.sections, streetPostcode, street, *result);
        // Comes after FillStreetEntry, which sets the town handle that the state is read from.
        FillStateOfStreet(*result);
        m_extra.push_back(std::move(result));
    }
}
