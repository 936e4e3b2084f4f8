/*
 * Expands result entries into the postcodes and city parts below them. Collect notes the objects
 * already in the list and has to see the entries before Judge does, or listed children would be
 * added a second time. Judge searches the children of one entry, stages a completed copy of the
 * entry for each new one and reports whether the entry itself should go. TakeAddedEntries then
 * lends out the staged copies until Finish drops them together with the noted objects.
 */
#include "kernel/locating/search/GetAllChildrenFilter.h"

#include <string>
#include <tuple>

#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressResultDatabase.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/search/LevelSearchTasks.h"
#include "kernel/locating/search/ResultComparisons.h"
#include "kernel/locating/search/ResultTask.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/TownLevelTasks.h"

using namespace resultfields;

namespace {

// FoundBy values of a child's fields: the field's own object, or an object above it.
constexpr int32_t kFoundAsObject = 64;
constexpr int32_t kFoundAbove = 32;
constexpr int16_t kDefaultResultLanguage = 48;

bool IsNeverExpanded(const ResultAddress& entry) noexcept {
    return entry.DetailLevel == dlCombinedTransport || entry.DetailLevel == dlExtendedPostcode;
}

// The first handle of postcode, district, city and region that is set.
ObjectHandle EntryObject(const ResultAddress& entry) noexcept {
    // The order decides: an entry with both a postcode and a city handle is known by its postcode
    // object.
    for (const ObjectHandle& handle :
         {entry.PostcodeHandle, entry.City2Handle, entry.CityHandle, entry.RegionReference}) {
        if (!handle.IsNone()) {
            return handle;
        }
    }
    return {};
}

// What tells the objects of the list apart: the object's handle and its postcode.
std::tuple<int32_t, int32_t, std::string> KeyOf(const ObjectHandle& object,
                                                const Utf8String& postcode) {
    // A null CStr becomes an empty string, since std::string cannot be built from a null pointer.
    return {object.low, object.high, postcode.CStr() != nullptr ? postcode.CStr() : ""};
}

CAddressDatabase* AddressDatabaseOf(const ResultAddress& entry) noexcept {
    // The cast gives null for an entry without a database as well as for another kind of view;
    // Judge leaves such entries alone.
    const auto* view = dynamic_cast<const AddressResultDatabase*>(entry.Database);
    return view != nullptr ? view->Database() : nullptr;
}

int32_t Stored(int32_t mapValue) noexcept {
    // Multiplies by 256, so 3 becomes 768 and -3 becomes -768. The shift is done unsigned because
    // shifting a negative signed value left is not defined in older C++ standards.
    return static_cast<int32_t>(static_cast<uint32_t>(mapValue) << 8);
}

std::pair<Utf8String, int16_t> CityNameOf(CityRecordCursor& cursor, int32_t language) {
    Utf8String text;
    int32_t found = kNoNameLanguage;
    // A name that cannot be read comes back empty and without a language, never half filled.
    if (cursor.GetName(language, text, found) != 0) {
        return {Utf8String(), kNoNameLanguage};
    }
    return {text, static_cast<int16_t>(found)};
}

} // namespace

bool GetAllChildrenFilter::Expands(const ResultAddress& entry) const {
    // Collect and Judge share this test, so both treat the same entries. It also guarantees to the
    // expanding methods that the settings are not null.
    return m_settings != nullptr && m_settings->ReturnAllCity2Names && !IsNeverExpanded(entry);
}

void GetAllChildrenFilter::Finish() {
    // Invalidates the pointers TakeAddedEntries gave out, so the caller must have copied the
    // entries by then.
    m_added.clear();
    m_known.clear();
}

bool GetAllChildrenFilter::TakeAddedEntries(const ResultAddress*& first,
                                            const ResultAddress*& end) {
    if (m_added.empty()) {
        return false;
    }
    // The range points into m_added itself and holds only until another child is added or Finish
    // is called. Calling again returns the same entries, as nothing is taken out here.
    first = m_added.data();
    end = m_added.data() + m_added.size();
    return true;
}

int32_t GetAllChildrenFilter::Collect(ResultAddress& entry) {
    if (!Expands(entry)) {
        return 0;
    }
    const StatisticsTimer timer(lcTimeGetAllChildren);
    const ObjectHandle object = EntryObject(entry);
    if (!object.IsNone()) {
        // An entry stands for a postcode only where it is that postcode's object: a town's
        // own postcode field (its fallback) does not represent its postcode child.
        m_known.insert(
            KeyOf(object, entry.PostcodeHandle.IsNone() ? Utf8String() : PostalCode(entry)));
    }
    return 0;
}

int32_t GetAllChildrenFilter::Judge(ResultAddress& entry) {
    // Past this line the input and the settings are known to be set, and the methods below use
    // both without checking again.
    if (entry.TownIndexHandle == 0 || !Expands(entry) || m_input == nullptr) {
        return 0;
    }
    CAddressDatabase* database = AddressDatabaseOf(entry);
    if (database == nullptr) {
        return 0;
    }
    {
        const StatisticsTimer timer(lcTimeGetAllChildren);
        if (entry.HasTownLevelHit) {
            ExpandTown(entry, *database);
        } else {
            ExpandCity(entry, *database);
        }
    }
    // The mark is set in ExpandCity when the children replace their parent; ExpandTown never sets
    // it.
    return entry.RemovalMark ? kRemove : 0;
}

void GetAllChildrenFilter::ExpandTown(ResultAddress& entry, CAddressDatabase& database) {
    TownChildrenSearchTask task;
    task.SetDatabase(&database);
    task.SetSearchInput(entry.TownIndexHandle, &m_input->Postcode, false,
                        CSearchTask::kNoSwapAndSplitMode, nullptr, 1, nullptr, nullptr);
    task.SetSearchType(searchtype::kListAll);
    // The children are searched in the language in which the entry's own name matched. At other
    // detail levels the task keeps its default.
    if (entry.DetailLevel == dlCity) {
        task.SetResultLanguage(static_cast<uint16_t>(MatchedCityLanguage(entry)));
    } else if (entry.DetailLevel == dlCity2) {
        task.SetResultLanguage(static_cast<uint16_t>(MatchedCity2Language(entry)));
    }
    // The two kinds of entries follow separate settings, so postcodes and city parts can be asked
    // for independently.
    task.SetAcceptSecondaryEntries(m_settings->ReturnAllPostcodes);
    task.SetAcceptMainEntries(m_settings->ReturnAllCity2);
    if (task.Execute() != 0) {
        return;
    }
    AddChildren(entry, database, task.Hits().Hits(), true);
}

void GetAllChildrenFilter::ExpandCity(ResultAddress& entry, CAddressDatabase& database) {
    IndexHitSet hits;
    if (m_settings->ReturnAllPostcodes) {
        PostcodeSearchTask task;
        task.SetDatabase(&database);
        task.SetSearchInput(entry.TownIndexHandle, &m_input->Postcode, true,
                            CSearchTask::kNoSwapAndSplitMode, nullptr, 1, nullptr, nullptr);
        if (task.Execute() == 0) {
            // Copied out because the task and its hits end with this block.
            hits = task.Hits().Hits();
            // The children replace the parent only when a postcode was entered and some were
            // found; without one, the parent stays beside them. This is decided on the raw hits,
            // before AddChildren leaves out those already listed.
            if (!hits.IsEmpty() && !m_input->Postcode.IsEmpty()) {
                entry.RemovalMark = true;
            }
        }
    }
    if (m_settings->ReturnAllCity2) {
        City2SearchTask task;
        task.SetDatabase(&database);
        task.SetSearchInput(entry.TownIndexHandle, &m_input->City2, true,
                            CSearchTask::kNoSwapAndSplitMode, nullptr, 1, nullptr, nullptr);
        if (task.Execute() == 0) {
            // Added to the postcode hits rather than replacing them, so both kinds go through
            // AddChildren in one run.
            for (const IndexHit& hit : task.Hits().Hits()) {
                hits.Insert(hit);
            }
        }
    }
    AddChildren(entry, database, hits, false);
}

void GetAllChildrenFilter::AddChildren(const ResultAddress& entry, CAddressDatabase& database,
                                       const IndexHitSet& hits, bool town) {
    if (hits.IsEmpty()) {
        return;
    }
    int16_t language = kDefaultResultLanguage;
    // The return value is not looked at; the default set above stands if the call leaves the
    // language untouched.
    ResolveLanguage(database, m_settings->ResultLanguage, language);
    for (const IndexHit& hit : hits) {
        CityRecordCursor* cursor = nullptr;
        if (town) {
            PrimaryDataResult<TownLevel>* record = nullptr;
            if (database.Town().GetRecord(hit.HandleId, 0, record) == 0 && record != nullptr) {
                cursor = &record->PositionCursor();
            }
        } else {
            // Hits of the postcode search and of the city part search are both read from this
            // level.
            PrimaryDataResult<City2Level>* record = nullptr;
            if (database.City2().GetRecord(hit.HandleId, 0, record) == 0 && record != nullptr) {
                cursor = &record->PositionCursor();
            }
        }
        // A child whose record cannot be read is left out rather than added half filled.
        GeoObjectId id;
        if (cursor == nullptr || cursor->GetID(id) != 0) {
            continue;
        }
        // The postcodes of a town are steps of the town's own object: a child is told by its
        // object and the postcode it carries.
        Utf8String postcode;
        // A postcode that cannot be read is treated like a missing one.
        if (cursor->GetPostcode(postcode) != 0) {
            postcode = Utf8String();
        }
        if (postcode.IsEmpty()) {
            // Below a city a record without its own postcode adds nothing, whereas a town's child
            // is still kept under its fallback postcode.
            if (!town) {
                continue;
            }
            cursor->GetPostcodeFallback(postcode);
        }
        // Looks the child up and registers it in one step, so two hits with the same object and
        // postcode give one entry.
        if (!m_known.insert(KeyOf({id.low, id.high}, postcode)).second) {
            continue;
        }
        // The child starts with everything its parent has, including scores and database, and
        // CompleteChild overwrites what differs. The removal mark is cleared because ExpandCity
        // may already have set it on the parent.
        ResultAddress copy = entry;
        copy.RemovalMark = false;
        CompleteChild(*cursor, database, copy, language);
        m_added.push_back(std::move(copy));
    }
}

void GetAllChildrenFilter::CompleteChild(CityRecordCursor& cursor, CAddressDatabase& database,
                                         ResultAddress& copy, int16_t language) {
    const Utf8String remembered = copy.MatchedNames[niPostalCode];
    // Read now, since the detail level that selects between the two languages may change further
    // down.
    const int16_t matchedLanguage =
        copy.DetailLevel == dlCity2 ? MatchedCity2Language(copy) : MatchedCityLanguage(copy);
    const ObjectHandle object = CurrentHandle(cursor);
    uint8_t value = 0;
    // When one of these reads fails, the copy keeps the parent's value.
    if (cursor.GetType(value) == 0) {
        copy.Level = value;
    }
    if (cursor.GetAttribute(value) == 0) {
        copy.ExtensionClass = value;
    }
    copy.CoordX = Stored(cursor.GetX());
    copy.CoordY = Stored(cursor.GetY());
    Utf8String appendix;
    int32_t found = 0;
    if (cursor.GetText(language, appendix, found) == 0) {
        copy.Appendix = appendix;
    }
    // Only a record below another one, in a database with city parts, becomes a district.
    // Otherwise the copy keeps the parent's city part fields and detail level.
    if (cursor.HasParent() && database.HasCityParts()) {
        copy.City2Handle = object;
        std::tie(City2Name(copy), City2NameLanguage(copy)) = CityNameOf(cursor, language);
        std::tie(MatchedCity2Name(copy), MatchedCity2Language(copy)) =
            CityNameOf(cursor, matchedLanguage);
        copy.IsCityDistrict = true;
        copy.DetailLevel = dlCity2;
        copy.FoundByCity2 = kFoundAsObject;
        copy.FoundByPostcode = kFoundAbove;
        copy.FoundByCity = kFoundAbove;
    }
    Utf8String postcode;
    cursor.GetPostcode(postcode);
    // A fallback postcode is only shown: handle, detail level and FoundBy values stay as they are.
    // An own postcode makes the record a postcode result, even if it was just set up as a
    // district.
    if (postcode.IsEmpty()) {
        cursor.GetPostcodeFallback(postcode);
        PostalCode(copy) = postcode;
    } else {
        PostalCode(copy) = postcode;
        copy.PostcodeHandle = object;
        copy.FoundByPostcode = kFoundAsObject;
        // Must be tested before the detail level is overwritten below. A district no longer
        // passes, as its level is already dlCity2.
        if (copy.HasTownLevelHit && copy.DetailLevel == dlCity) {
            copy.FoundByCity = kFoundAsObject;
        }
        copy.DetailLevel = dlPostcode;
    }
    copy.MatchedNames[niPostalCode] = PostalCode(copy);
    // The inherited match still holds while the postcode is the same. If the parent had 12345 and
    // the child has 12346, it has to be compared with the input anew.
    if (copy.MatchedNames[niPostalCode] != remembered) {
        ComparePostcode(m_input->Preprocessor, copy, *m_input, m_settings->MinFieldScore);
    }
}
