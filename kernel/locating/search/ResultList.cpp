/*
 * Holds the records in a multimap by sort key, with two structures beside it that point into its
 * nodes: the duplicate maps and an array for indexed access that is built on demand. AddResult
 * does not look for duplicates, so a caller that wants them suppressed asks ResolveDuplicate first
 * and adds only on false. Single records leave through Remove, which keeps the duplicate maps and
 * the cursor in step. Adding or removing a record discards the order made by Sort.
 */
#include "kernel/locating/search/ResultList.h"

#include <algorithm>

#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/SortingOrder.h"

namespace {

constexpr int32_t kIndexInvalid = -4602;
constexpr int32_t kListEmpty = -4603;

// Separates the three texts of a street key so that no two text triples give one key.
constexpr const char* kKeySeparator = "\x1F";

// a dominates b: same length, no element greater, at least one smaller.
bool CategoriesDominate(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    // {0,1} dominates {0,2}, while {0,2} and {1,1} do not dominate each other, nor do equal
    // vectors or vectors of different length.
    if (a.size() != b.size()) {
        return false;
    }
    bool smaller = false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] > b[i]) {
            return false;
        }
        smaller = smaller || a[i] < b[i];
    }
    return smaller;
}

// ResolveDuplicate uses only the length of this text, to choose between records whose categories
// do not decide.
Utf8String ComparisonText(const ResultAddress& record) {
    Utf8String text = record.MatchedNames[1];
    for (int i = 2; i <= 3; ++i) {
        text.Append(" ");
        text.Append(record.MatchedNames[i]);
    }
    return text;
}

} // namespace

CResultList::EIndexKind CResultList::KindOf(int32_t level) noexcept {
    switch (level) {
    case dlCity:
    case dlCity2:
    case dlPostcode:
        return ikHandle;
    case dlStreet:
    case dlHNrSection:
        return ikStreet;
    case dlHNrLink:
    case dlHNrInterpolated:
    case dlHNrExact:
        return ikHouseNr;
    case dlIntersection:
        return ikIntersection;
    default:
        // Records of the remaining levels get no key and are never treated as duplicates; ikNone
        // is -1 and must not be used as an index into m_duplicates.
        return ikNone;
    }
}

DuplicateKey CResultList::KeyOf(const ResultAddress& record, int32_t level, int32_t addMode,
                                const Utf8String& houseNumberText) {
    DuplicateKey key;
    auto handle = [&key](const ObjectHandle& h) {
        key.a = h.low;
        key.b = h.high;
    };
    switch (KindOf(level)) {
    case ikHandle:
        handle(level == dlCity ? record.CityHandle
                               : (level == dlCity2 ? record.City2Handle : record.PostcodeHandle));
        // The database name keeps equal handles from two databases apart.
        if (record.Database != nullptr) {
            key.text = record.Database->Name();
        }
        break;
    case ikStreet:
        // The place names and postcode belong to the key, so one street handle found under two
        // postcodes gives two records.
        handle(record.StreetHandle);
        key.text = record.Names[niCity];
        key.text.Append(kKeySeparator);
        key.text.Append(record.Names[niCity2]);
        key.text.Append(kKeySeparator);
        key.text.Append(record.Names[niPostalCode]);
        break;
    case ikHouseNr:
        handle(record.HouseNrHandle);
        key.c = record.FoundByHouseNr;
        key.d = addMode;
        key.text = houseNumberText;
        break;
    case ikIntersection:
        handle(record.CrossingHandle);
        break;
    default:
        break;
    }
    return key;
}

void CResultList::ResolveNames(ResultAddress& record) const {
    if (record.Database == nullptr || m_resultLanguage.IsEmpty()) {
        return;
    }
    // A language the database does not know is looked up as kNoLanguage.
    const int32_t language =
        record.Database->LanguageId(m_resultLanguage).value_or(MultiLanguageString::kNoLanguage);
    bool found = false;
    int32_t used = 0;
    const GeoObjectEntry& transport = record.CombinedTransport;
    record.CombinedTransportName = transport.name.GetText(language, found, used);
    record.CombinedTransportStartName = transport.startName.GetText(language, found, used);
    record.CombinedTransportDestinationName =
        transport.destinationName.GetText(language, found, used);
}

int32_t CResultList::AddResult(const ResultAddress& candidate, int32_t addMode) {
    ResultAddress record = candidate;
    ResolveNames(record);
    int32_t result = locerr::NoError;
    if (Count() >= m_maxResults) {
        // Full: the candidate competes with the weakest record held, the first of the lowest
        // key. Equal keys keep the record that came first.
        result = locerr::ResultListFull;
        // The test for an empty list protects begin() when the maximum is 0 or less. With held
        // keys 10, 10 and 40 at a maximum of 3, a candidate of 10 is rejected, while 11 replaces
        // the first 10.
        if (m_entries.empty() || record.SortKey <= m_entries.begin()->first) {
            m_lengthExceeded = true;
            return result;
        }
        Remove(m_entries.begin());
    }
    // A rejected candidate has returned before this point and uses up no number. Result filters
    // compare these numbers to see whether a record was replaced.
    record.SerialNumber = m_nextEntryId++;
    record.RemovalMark = false;
    const int32_t level = record.DetailLevel;
    const EIndexKind kind = KindOf(level);
    DuplicateKey key;
    if (kind != ikNone) {
        key = KeyOf(record, level, addMode, record.Names[niHouseNr]);
    }
    const int32_t sortKey = record.SortKey;
    auto position = m_entries.emplace(sortKey, Entry{std::move(record), kind, key});
    if (kind != ikNone) {
        // If an equal key is already registered, the newer record takes over its index entry; the
        // older one stays in the list but is no longer found as a duplicate.
        m_duplicates[kind].insert_or_assign(position->second.key, position);
    }
    m_indexValid = false;
    return result;
}

CResultList::DuplicateIndex::iterator CResultList::FindDuplicate(DuplicateIndex& index,
                                                                 const DuplicateKey& key) {
    auto found = index.find(key);
    if (found != index.end()) {
        return found;
    }
    // A key found the same way as the object's other results is also the same address as a
    // key of the other class with its d and text; the map keeps the two classes apart.
    DuplicateKey other = key;
    if (key.c == kDuplicateKeySameObject) {
        other.c = 0;
        return index.find(other);
    }
    other.c = kDuplicateKeySameObject;
    found = index.find(other);
    // The changed c finds an entry of the other class, which counts only if SameDuplicateKey
    // accepts it against the key originally asked for.
    if (found != index.end() && SameDuplicateKey(found->second->second.key, key)) {
        return found;
    }
    return index.end();
}

bool CResultList::ResolveDuplicate(ResultAddress& candidate, int32_t level, int32_t addMode,
                                   const Utf8String& houseNumberText) {
    const EIndexKind kind = KindOf(level);
    if (kind == ikNone) {
        return false;
    }
    DuplicateIndex& index = m_duplicates[kind];
    auto found = FindDuplicate(index, KeyOf(candidate, level, addMode, houseNumberText));
    if (found == index.end()) {
        return false;
    }
    const Entries::iterator heldPosition = found->second;
    ResultAddress& held = heldPosition->second.record;
    // The opposite case, a street offered while a section is held, goes through the ordinary
    // comparison below.
    if (kind == ikStreet && held.DetailLevel < candidate.DetailLevel) {
        // A house-number section replaces the street it lies in.
        Remove(heldPosition);
        return false;
    }
    // Either record may be the survivor, so both get the score; the caller's candidate is changed
    // even when it turns out redundant.
    const int32_t townScore = std::max(held.TownMatch.score, candidate.TownMatch.score);
    held.TownMatch.score = townScore;
    candidate.TownMatch.score = townScore;

    const bool candidateDominates = CategoriesDominate(candidate.WordClasses, held.WordClasses);
    const bool heldDominates = CategoriesDominate(held.WordClasses, candidate.WordClasses);
    // Dominating categories decide first, in either direction. Otherwise the shorter comparison
    // text wins and a tie keeps the held record: against a held length of 12, a candidate of 12 is
    // redundant and one of 11 replaces it.
    if (!candidateDominates &&
        (heldDominates || ComparisonText(candidate).Length() >= ComparisonText(held).Length())) {
        return true;
    }
    Remove(heldPosition);
    return false;
}

CResultList::Entries::iterator CResultList::Remove(Entries::iterator position) {
    Entry& entry = position->second;
    if (entry.kind != ikNone) {
        DuplicateIndex& index = m_duplicates[entry.kind];
        // The stored key is used instead of a newly computed one, because the record's names may
        // have changed since it was registered, as AggregatePostcodes does with postcodes.
        auto found = index.find(entry.key);
        if (found != index.end() && found->second == position) {
            index.erase(found);
        } else {
            // The key order treats some keys as equal that a lookup may not meet again; no
            // index entry may outlive its record.
            std::erase_if(index, [position](const auto& item) { return item.second == position; });
        }
    }
    // Erasing invalidates the iterator, so the cursor steps to the successor first. A walk whose
    // current record was removed must go on with Current, not Next.
    if (m_cursor == position) {
        ++m_cursor;
    }
    m_indexValid = false;
    return m_entries.erase(position);
}

int32_t CResultList::First(ResultAddress*& record) {
    m_cursor = m_entries.begin();
    if (m_cursor == m_entries.end()) {
        return kListEmpty;
    }
    record = &m_cursor->second.record;
    return locerr::NoError;
}

int32_t CResultList::Current(ResultAddress*& record) {
    if (m_cursor == m_entries.end()) {
        return kIndexInvalid;
    }
    record = &m_cursor->second.record;
    return locerr::NoError;
}

int32_t CResultList::Next(ResultAddress*& record) {
    // A cursor at the end stays there, so repeated calls keep returning -4602.
    if (m_cursor == m_entries.end()) {
        return kIndexInvalid;
    }
    ++m_cursor;
    return Current(record);
}

int32_t CResultList::RemoveCurrent() {
    if (m_cursor == m_entries.end()) {
        return kIndexInvalid;
    }
    m_cursor = Remove(m_cursor);
    return locerr::NoError;
}

void CResultList::BuildIndex() {
    // Rebuilding a valid index would throw away the order that Sort gave it.
    if (m_indexValid) {
        return;
    }
    m_index.clear();
    m_index.reserve(m_entries.size());
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        // Multimap nodes do not move, so these pointers hold until their own record is erased.
        m_index.emplace_back(&it->second.record, it);
    }
    m_indexValid = true;
}

int32_t CResultList::GetResult(uint32_t index, ResultAddress& record) {
    if (index >= m_entries.size()) {
        return kIndexInvalid;
    }
    BuildIndex();
    record = *m_index[index].first;
    return locerr::NoError;
}

void CResultList::Sort(const CSortingOrder& order) {
    if (m_entries.empty()) {
        return;
    }
    BuildIndex();
    const CSortingOrder copy = order;
    // The stable sort starts from the index as it stands: key order when newly built, the previous
    // order after an earlier Sort. Precedes has to be a strict weak ordering.
    std::stable_sort(m_index.begin(), m_index.end(), [&copy](const auto& x, const auto& y) {
        return copy.Precedes(*x.first, *y.first);
    });
}

namespace {

// The postcode cut to the characters it shares with the other, padded to its old length.
Utf8String CommonPostcode(Utf8String postcode, Utf8String other) {
    const int32_t length = postcode.Length();
    int32_t common = 0;
    while (common < length && common < other.Length() &&
           postcode.CharAt(common) == other.CharAt(common)) {
        ++common;
    }
    // "76131" against "76137" gives "7613*", and that against "76228" gives "76***". A postcode
    // shared in full comes back unchanged, even if the other is longer.
    if (common == length) {
        return postcode;
    }
    Utf8String result = postcode.Left(common);
    result.Append(Utf8String(U'*', length - common));
    return result;
}

} // namespace

void CResultList::AggregatePostcodes() {
    if (m_entries.size() < 2) {
        return;
    }
    // Only neighbours in the current order are merged, so after a Sort the outcome depends on that
    // order.
    BuildIndex();
    const auto array = m_index; // removals below change neither the array nor its order
    size_t head = 0;
    size_t i = 1;
    while (i < array.size()) {
        ResultAddress& headRecord = *array[head].first;
        auto sameRun = [&headRecord](const ResultAddress& r) {
            return r.Names[niCity] == headRecord.Names[niCity] &&
                   r.Names[niCity2] == headRecord.Names[niCity2] &&
                   headRecord.Names[niStreet].IsEmpty() && headRecord.AdminX == r.AdminX &&
                   headRecord.AdminY == r.AdminY;
        };
        while (i < array.size() && sameRun(*array[i].first)) {
            ResultAddress& record = *array[i].first;
            headRecord.Names[niPostalCode] =
                CommonPostcode(headRecord.Names[niPostalCode], record.Names[niPostalCode]);
            // Combined transport records stay in the list, though their postcode has already
            // narrowed the head's.
            if (record.DetailLevel != dlCombinedTransport) {
                Remove(array[i].second);
            }
            ++i;
        }
        if (i < array.size()) {
            // The record that ended the run becomes the next head; it has not been removed, so its
            // pointer is still valid.
            head = i;
            ++i;
        }
    }
    // This applies even if nothing was merged: GetResult returns to key order until Sort runs
    // again.
    m_indexValid = false;
}

void CResultList::Clear() {
    m_entries.clear();
    m_index.clear();
    m_indexValid = false;
    // Clearing the map invalidated the iterators held by the cursor and the duplicate maps, so
    // both are reset with it. The maximum and the result language stay.
    m_cursor = m_entries.end();
    for (DuplicateIndex& index : m_duplicates) {
        index.clear();
    }
    m_lengthExceeded = false;
    m_timeoutOccurred = false;
}
