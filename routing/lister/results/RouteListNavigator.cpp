/*
 * Reads one alternative's route list, either as single entries found or stepped to in the tree, or
 * as a whole list. For a tree level, ListTree collects the items with their positions, then
 * CreateCompleteRouteVariant works out the next km and emits them; the segment list is made
 * straight from the entry sequence. Both end in a ListOut, so the same walk fills an array of
 * variants or a vector of rows. Init has to succeed first, since it binds the tree and lists. The
 * position is shared state: committed moves, GetEntryIntern and the tree lists change it.
 */
#include "routing/lister/results/RouteListNavigator.h"

#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RouteAlternatives.h"
#include "routing/lister/results/RouteRows.h"

#include <new>

namespace rtg {

namespace {

// Compared with an entry's m_Importance when ListTree narrows level 0 down to stations.
constexpr int32_t kStationKind = 1;
constexpr int32_t kDetailLevel = 2;
constexpr int32_t kCorridorLevel = 3;
constexpr double kSecondsPerDay = 86400.0;

constexpr const char16_t* kLevelInvalid = u"ROUTELISTER: Value of Level is invalid.";

// The entry variants of a list, written straight into a one-dimensional array from 1 that is
// made once with the expected count and cut to the entries written when handed out.
class OutList {
public:
    // The capacity is set only together with the data pointer, so Next cannot hand out a slot of
    // an array that was not opened. A new VT_VARIANT array is zeroed, so slots not yet filled are
    // VT_EMPTY and can be cut off or destroyed without clean-up.
    explicit OutList(int32_t count) {
        m_Array = SafeArrayCreateVector(VT_VARIANT, 1, static_cast<ULONG>(count));
        void* data = nullptr;
        if (m_Array != nullptr && SUCCEEDED(SafeArrayAccessData(m_Array, &data))) {
            m_Data = static_cast<VARIANT*>(data);
            m_Capacity = count;
        }
    }
    // The array and its open access have one owner; a copy would end and destroy them twice.
    OutList(const OutList&) = delete;
    OutList& operator=(const OutList&) = delete;
    // After Detach both pointers are null and nothing is left to do. Otherwise the access is ended
    // first, because SafeArrayDestroy refuses a locked array.
    ~OutList() {
        if (m_Data != nullptr) {
            SafeArrayUnaccessData(m_Array);
        }
        if (m_Array != nullptr) {
            SafeArrayDestroy(m_Array);
        }
    }

    bool Ready() const noexcept {
        return m_Array != nullptr && (m_Data != nullptr || m_Capacity == 0);
    }
    // The next element to fill, or null when the expected count is reached.
    VARIANT* Next() noexcept { return m_Written < m_Capacity ? &m_Data[m_Written] : nullptr; }
    // Counts the slot last given by Next as filled. A slot that is not counted is given out again,
    // so an item without a form leaves no gap.
    void Written() noexcept { ++m_Written; }

    // Hands the array over to out, which owns it afterwards. With 10 slots made and 7 written the
    // bounds become 1 to 7; a full array is passed on at its size.
    void Detach(VARIANT& out) noexcept {
        // Ending the access unlocks the array. SafeArrayRedim fails on a locked one, and the
        // receiver could not destroy it either.
        if (m_Data != nullptr) {
            SafeArrayUnaccessData(m_Array);
            m_Data = nullptr;
        }
        if (m_Written < m_Capacity) {
            SAFEARRAYBOUND bound{static_cast<ULONG>(m_Written), 1};
            SafeArrayRedim(m_Array, &bound);
        }
        out.vt = VT_ARRAY | VT_VARIANT;
        out.parray = m_Array;
        // Ownership has moved, so the destructor must find nothing to destroy.
        m_Array = nullptr;
    }

private:
    SAFEARRAY* m_Array = nullptr;
    VARIANT* m_Data = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Written = 0;
};

// An entry at x 3500 and y 4200 gives "3500,4200".
ExtBSTR PositionText(const RouteListEntry& entry) {
    ExtBSTR text(entry.m_X);
    text.Append(ExtBSTR(u","));
    text.Append(ExtBSTR(entry.m_Y));
    return text;
}

} // namespace

// Where a list goes: each item as an entry variant into an array, or as a row into a row
// sequence. Add answers S_OK when the item was written, S_FALSE when it has no form there, or
// the failure that ends the list.
class CRouteListTreeNavigator::ListOut {
public:
    // Both arguments are kept by reference, so the context and the error text have to outlive the
    // sink; GetRoute holds them for the whole call.
    ListOut(const EntryListContext& context, ExtBSTR& error) : m_Context(context), m_Error(error) {}
    virtual ~ListOut() = default;
    ListOut(const ListOut&) = delete;
    ListOut& operator=(const ListOut&) = delete;
    // No more room for an item.
    virtual bool Full() noexcept = 0;
    // nextKm is the km up to which the item's distance is measured. A caller that may offer more
    // items than there is room for has to ask Full before each call.
    virtual HRESULT Add(const RouteListItem& item, double nextKm, const ExtBSTR& entryId) = 0;

protected:
    const EntryListContext& m_Context;
    ExtBSTR& m_Error;
};

namespace {

class VariantListOut final : public CRouteListTreeNavigator::ListOut {
public:
    VariantListOut(OutList& list, const EntryListContext& context, ExtBSTR& error)
        : ListOut(context, error), m_List(list) {}
    bool Full() noexcept override { return m_List.Next() == nullptr; }
    // Builds the variant directly in the next free slot, which must exist: the tree list asks Full
    // before, and the segment list has one slot per entry. Only S_OK uses the slot up; after
    // S_FALSE the next item gets the same one.
    HRESULT Add(const RouteListItem& item, double nextKm, const ExtBSTR& entryId) override {
        const HRESULT hr = CreateSingleRouteEntryVariant(*m_List.Next(), item, nextKm, entryId,
                                                         m_Context, m_LastManeuver, m_Error);
        if (hr == S_OK) {
            m_List.Written();
        }
        return hr;
    }

private:
    OutList& m_List;
    // Lives as long as the sink, so the entries of one list share it, whereas GetEntryIntern
    // starts each single entry from -1.
    int32_t m_LastManeuver = -1;
};

class RowListOut final : public CRouteListTreeNavigator::ListOut {
public:
    RowListOut(std::vector<RouteRowValues>& rows, const EntryListContext& context, ExtBSTR& error)
        : ListOut(context, error), m_Rows(rows) {}
    // The vector grows as needed, so room does not end this list.
    bool Full() noexcept override { return false; }
    HRESULT Add(const RouteListItem& item, double nextKm, const ExtBSTR& entryId) override {
        return AddRouteRow(m_Rows, item, nextKm, entryId, m_Context, m_Error);
    }

private:
    std::vector<RouteRowValues>& m_Rows;
};

} // namespace

// Checks alternative before storing anything, so a refused call leaves the earlier binding and
// position as they were. Only addresses are kept: the tree and both vectors must stay alive and in
// place while the navigator is used.
HRESULT CRouteListTreeNavigator::Init(CResultListTree& tree,
                                      const std::vector<RouteListEntry>& entries,
                                      const std::vector<RouteCorridorObject>& corridorObjects,
                                      int32_t alternative, ExtBSTR& error) {
    if (alternative < 0 || alternative >= kAlternatives) {
        error = ExtBSTR(u"ROUTELISTER: Value of AltRoute is invalid.");
        return E_INVALIDARG;
    }
    m_Tree = &tree;
    m_Entries = &entries;
    m_CorridorObjects = &corridorObjects;
    m_Alternative = alternative;
    m_Position.Reset();
    return S_OK;
}

// Made anew for each call, because metric and listType belong to the call and not to the
// navigator. The context borrows the bound lists and owns nothing.
EntryListContext CRouteListTreeNavigator::Context(bool metric, int32_t listType) const noexcept {
    EntryListContext context;
    context.Entries = m_Entries;
    context.CorridorObjects = m_CorridorObjects;
    context.ListType = listType;
    context.Metric = metric;
    return context;
}

// Null for a corridor object item as well as for an index outside the entries, so ListTree can
// treat both as not being a station. The test for a negative index comes before the cast, which
// would turn -1 into a huge size.
const RouteListEntry* CRouteListTreeNavigator::EntryOf(const RouteListItem& item) const noexcept {
    if (item.Kind != RouteListItem::kRouteEntry || m_Entries == nullptr || item.Index < 0 ||
        static_cast<size_t>(item.Index) >= m_Entries->size()) {
        return nullptr;
    }
    return &(*m_Entries)[static_cast<size_t>(item.Index)];
}

// False covers an unbound navigator, the end of the walk and an exception, and out is null in all
// three cases.
bool CRouteListTreeNavigator::MoveNext(const RouteListItem*& out, ExtBSTR& error, int32_t& level,
                                       int32_t maxLevel, bool skipEmpty, bool commit) {
    out = nullptr;
    if (m_Tree == nullptr) {
        return false;
    }
    try {
        TreeElement* element = nullptr;
        if (!m_Tree->MoveNext(m_Position, element, error, level, maxLevel, skipEmpty, commit)) {
            return false;
        }
        out = element->Item.get();
        return true;
    } catch (...) {
        // The text names where the walk stood: a key of 2, 0, -1, -1 with maxLevel 2 ends it with
        // "aktpos = 2;0;-1;-1  MaxLevel = 2".
        error = ExtBSTR(u"CRouteListTreeNavigator: Unknown error in MoveNext  aktpos = ");
        for (size_t i = 0; i < m_Position.Key.size(); ++i) {
            if (i > 0) {
                error.Append(ExtBSTR(u";"));
            }
            error.Append(ExtBSTR(m_Position.Key[i]));
        }
        error.Append(ExtBSTR(u"  MaxLevel = "));
        error.Append(ExtBSTR(maxLevel));
        return false;
    }
}

// The error text stays as it was: false alone tells the caller that there is no binding or no
// element to go back to.
bool CRouteListTreeNavigator::MovePrevious(const RouteListItem*& out, ExtBSTR& /*error*/,
                                           int32_t maxLevel, bool skipEmpty, bool commit) {
    out = nullptr;
    if (m_Tree == nullptr) {
        return false;
    }
    TreeElement* element = nullptr;
    if (!m_Tree->MovePrevious(m_Position, element, maxLevel, skipEmpty, commit)) {
        return false;
    }
    out = element->Item.get();
    return true;
}

// The tree's own message goes to findError and is dropped in favour of one fixed text. The
// position is set only once the element is found, so a wrong key does not lose the place. True
// with a null out is a placeholder, which GetEntryIntern turns down itself.
bool CRouteListTreeNavigator::Move(const RouteListItem*& out, const LevelKey& key, ExtBSTR& error,
                                   bool commit) {
    out = nullptr;
    TreeElement* element = nullptr;
    ExtBSTR findError;
    if (m_Tree == nullptr || !m_Tree->FindTreeElement(key, element, findError)) {
        error = ExtBSTR(u"CRouteListTreeNavigator: EntryId does not exist");
        return false;
    }
    out = element->Item.get();
    if (commit) {
        m_Position.Set(key);
    }
    return true;
}

int32_t CRouteListTreeNavigator::GetEntryCount(int32_t level, bool cumulative) const noexcept {
    if (m_Tree == nullptr || level < 0 || level > CResultListTree::kLevels) {
        return 0;
    }
    if (!cumulative) {
        return m_Tree->Counter(level);
    }
    int32_t sum = 0;
    // The sum stops at the last real level, so a cumulative count for level 4 does not add the
    // total on top of its parts. With counters 3, 10 and 40 on levels 0 to 2, level 1 gives 13 and
    // level 2 gives 53.
    for (int32_t i = 0; i <= level && i < CResultListTree::kLevels; ++i) {
        sum += m_Tree->Counter(i);
    }
    return sum;
}

// Finds the entry in one of three ways, commits the position to it, looks one element ahead for
// the distance and builds the variant. The position stays on the entry, so a later MoveNext goes
// on from there.
HRESULT CRouteListTreeNavigator::GetEntryIntern(int32_t index, int32_t level, ExtBSTR& entryId,
                                                int32_t differenceLevel, VARIANT& out, bool metric,
                                                int32_t listType, ExtBSTR& error) {
    VariantInit(&out);
    try {
        // With index 0 the EntryID alone decides, so level is not checked then.
        if (index != 0 && (level < 0 || level > kSegmentListLevel)) {
            error = ExtBSTR(kLevelInvalid);
            return E_INVALIDARG;
        }
        const RouteListItem* item = nullptr;
        ExtBSTR moveError;
        bool found = false;
        if (index == 0) {
            found = Move(item, CResultListTree::ParseEntryId(entryId), moveError, true);
        } else if (level == 1) {
            // Direct access by key: index counts from 1 and key parts from 0, so index 3 becomes
            // 2, -1, -1, -1, where -1 marks the levels not used.
            found = Move(item, LevelKey{index - 1, -1, -1, -1}, moveError, true);
        } else {
            // Counting starts before the first element, whatever the position was, and takes index
            // steps. A negative index takes none and leaves item null, which the test below
            // rejects as not valid.
            Reset();
            int32_t reached = 0;
            found = true;
            for (int32_t i = 0; i < index && found; ++i) {
                found = MoveNext(item, moveError, reached, level, true, true);
            }
        }
        if (!found) {
            error = ExtBSTR(u"TreeNavigator.GetEntryIntern: ");
            error.Append(moveError);
            return E_FAIL;
        }
        if (item == nullptr) {
            error = ExtBSTR(u"TreeNavigator.GetEntryIntern: This entry is not valid");
            return E_FAIL;
        }
        // Also rewrites the EntryID the caller passed in, so after a search by index the caller
        // can come back to this entry with index 0.
        entryId = GetEntryId();
        const RouteListItem* next = nullptr;
        int32_t reached = 0;
        ExtBSTR nextError;
        // The look-ahead passes false for commit to keep the position on the entry found. Without
        // a following element the next km is 0.
        const double nextKm =
            MoveNext(next, nextError, reached, differenceLevel, true, false) && next != nullptr
                ? next->Km
                : 0.0;
        int32_t lastManeuver = -1;
        // Built in an owned value and released only on success, so a failure halfway frees the
        // parts and out stays the empty variant set at the top.
        OwnedVariant entry;
        const HRESULT hr = CreateSingleRouteEntryVariant(
            entry.Get(), *item, nextKm, entryId, Context(metric, listType), lastManeuver, error);
        if (SUCCEEDED(hr)) {
            out = entry.Release();
        }
        return hr;
    } catch (...) {
        error = ExtBSTR(u"TreeNavigator.GetEntry: Unknown error");
        return E_FAIL;
    }
}

// Level 4 reads only the entry sequence and leaves the position alone; levels 0 to 3 walk the tree
// and move it. Out is initialised before the level check, so the caller can clear it after a
// refused call too.
HRESULT CRouteListTreeNavigator::GetRoute(int32_t level, bool insertCorridorObjects, VARIANT& out,
                                          bool metric, int32_t listType, double startDate,
                                          ExtBSTR& error) {
    VariantInit(&out);
    if (level < 0 || level > kSegmentListLevel) {
        error = ExtBSTR(kLevelInvalid);
        return E_INVALIDARG;
    }
    try {
        const EntryListContext context = Context(metric, listType);
        OwnedVariant route;
        HRESULT hr = S_OK;
        if (level == kSegmentListLevel) {
            // One slot per entry is enough, as an entry adds at most one variant; this is why the
            // segment list need not ask Full.
            OutList list(static_cast<int32_t>(m_Entries->size()));
            if (!list.Ready()) {
                error = ExtBSTR(
                    u"TreeNavigator::CreateCompleteRouteVariantWithAllSegs: No memory for result");
                return E_OUTOFMEMORY;
            }
            VariantListOut sink(list, context, error);
            hr = CreateCompleteRouteVariantWithAllSegs(sink, startDate);
            // Detached even after a failure: route then owns the shortened array and frees it with
            // its entries at the end of the scope.
            list.Detach(route.Get());
        } else {
            int32_t expected = 0;
            const std::vector<Listed> listed = ListTree(level, insertCorridorObjects, expected);
            // Takes the larger count, because the counters and the walk are separate sources: 12
            // expected and 13 listed make 13 slots, 12 and 9 make 12, which Detach cuts to those
            // written.
            OutList list(static_cast<int32_t>(listed.size()) > expected
                             ? static_cast<int32_t>(listed.size())
                             : expected);
            if (!list.Ready()) {
                error = ExtBSTR(u"TreeNavigator::CreateCompleteRouteVariant: No memory for result");
                return E_OUTOFMEMORY;
            }
            VariantListOut sink(list, context, error);
            hr = CreateCompleteRouteVariant(listed, sink);
            list.Detach(route.Get());
        }
        // A failed list leaves the caller's value empty; what was built is freed here.
        if (SUCCEEDED(hr)) {
            out = route.Release();
        }
        return hr;
    } catch (...) {
        error = ExtBSTR(u"TreeNavigator.GetRoute: Unknown error");
        return E_FAIL;
    }
}

// Rows go behind those already in the vector. A failure does not take back the rows added before
// it, whereas the array form then gives the caller nothing.
HRESULT CRouteListTreeNavigator::GetRoute(int32_t level, bool insertCorridorObjects,
                                          std::vector<RouteRowValues>& rows, bool metric,
                                          int32_t listType, double startDate, ExtBSTR& error) {
    if (level < 0 || level > kSegmentListLevel) {
        error = ExtBSTR(kLevelInvalid);
        return E_INVALIDARG;
    }
    try {
        const EntryListContext context = Context(metric, listType);
        RowListOut sink(rows, context, error);
        if (level == kSegmentListLevel) {
            rows.reserve(rows.size() + m_Entries->size());
            return CreateCompleteRouteVariantWithAllSegs(sink, startDate);
        }
        int32_t expected = 0;
        const std::vector<Listed> listed = ListTree(level, insertCorridorObjects, expected);
        rows.reserve(rows.size() + listed.size());
        return CreateCompleteRouteVariant(listed, sink);
    } catch (...) {
        error = ExtBSTR(u"TreeNavigator.GetRoute: Unknown error");
        return E_FAIL;
    }
}

// Starts at the first element and leaves the position where the walk ended. The result points to
// the tree's own items, so it is valid only until the tree changes.
std::vector<CRouteListTreeNavigator::Listed>
CRouteListTreeNavigator::ListTree(int32_t level, bool insertCorridorObjects, int32_t& expected) {
    // With corridor objects the walk goes down to their level; the entries deeper than the
    // asked level are passed over on the way.
    int32_t walkLevel = level;
    expected = GetEntryCount(level, true);
    if (insertCorridorObjects && (level == 1 || level == kDetailLevel)) {
        walkLevel = kCorridorLevel;
        // Level 1 leaves out the counter of level 2: with 3, 10, 40 and 5 on levels 0 to 3 it
        // expects 13 + 5 = 18, while level 2 expects all 58.
        expected = level == kDetailLevel
                       ? GetEntryCount(kCorridorLevel, true)
                       : GetEntryCount(1, true) + GetEntryCount(kCorridorLevel, false);
    }

    // The listed items in order, each with its position.
    std::vector<Listed> listed;
    listed.reserve(static_cast<size_t>(expected));
    Reset();
    const RouteListItem* item = nullptr;
    int32_t reached = 0;
    ExtBSTR walkError;
    while (MoveNext(item, walkError, reached, walkLevel, true, true)) {
        const bool first = listed.empty();
        // Only route entries can be too deep; a corridor object is wanted whenever the walk goes
        // down to it.
        const bool tooDeep = item->Kind == RouteListItem::kRouteEntry && reached > level;
        const RouteListEntry* entry = EntryOf(*item);
        const bool notStation =
            level == 0 && (entry == nullptr || entry->m_Importance != kStationKind);
        // The first item is kept whatever its kind, so a level 0 list can begin with an entry that
        // is no station. The key is copied because the next step changes m_Position.
        if (first || (!tooDeep && !notStation)) {
            listed.push_back({item, m_Position.Key});
        }
    }
    return listed;
}

HRESULT CRouteListTreeNavigator::CreateCompleteRouteVariant(const std::vector<Listed>& listed,
                                                            ListOut& out) {
    // The next km of an item is the km of the next listed route entry; the last one (and any
    // item without a route entry after it) takes the km of the last item listed, a single
    // item 0.
    const double lastKm = listed.empty() ? 0.0 : listed.back().Item->Km;
    double referenceKm = listed.size() == 1 ? 0.0 : lastKm;
    std::vector<double> nextKm(listed.size());
    // Going backwards needs only one pass. For route entries at 0, 5 and 12 km with a corridor
    // object between the last two, the next km are 5, 12, 12 and 12: the object takes the km of
    // the entry after it but does not become a reference itself.
    for (size_t i = listed.size(); i-- > 0;) {
        nextKm[i] = referenceKm;
        if (listed[i].Item->Kind == RouteListItem::kRouteEntry) {
            referenceKm = listed[i].Item->Km;
        }
    }
    HRESULT result = S_OK;
    for (size_t i = 0; i < listed.size() && !out.Full(); ++i) {
        result = out.Add(*listed[i].Item, nextKm[i], CResultListTree::FormatEntryId(listed[i].Key));
        if (FAILED(result)) {
            break;
        }
    }
    // S_FALSE from the last item only says that it had no form, so the list as a whole still
    // answers S_OK.
    return FAILED(result) ? result : S_OK;
}

// Makes a temporary item for each entry, since this list does not go through the tree. Such an
// item has no tree position, hence the empty EntryID; its Index is the entry's place in the
// sequence, by which the sink can find the entry again.
HRESULT CRouteListTreeNavigator::CreateCompleteRouteVariantWithAllSegs(ListOut& out,
                                                                       double startDate) {
    const std::vector<RouteListEntry>& entries = *m_Entries;
    const auto count = static_cast<int32_t>(entries.size());
    const ExtBSTR noEntryId;
    double staySeconds = 0; // the stays of the entries before, in seconds
    HRESULT result = S_OK;
    for (int32_t i = 0; i < count; ++i) {
        const RouteListEntry& entry = entries[static_cast<size_t>(i)];
        // Distances are turned into km by 1000 and times into days by 86400. An entry with
        // m_Value2 of 3600 after stays of 900 seconds in all is timed 4500 / 86400 of a day after
        // startDate.
        RouteListItem item(ExtBSTR(), entry.m_SignText, entry.m_StreetName, entry.m_Value1 / 1000.0,
                           startDate + (entry.m_Value2 + staySeconds) / kSecondsPerDay, i);
        item.Coordinates = PositionText(entry);
        // The first place is tested before the last, so the only entry of a list counts as first.
        const int32_t position = i == 0 ? kFirstInList : i == count - 1 ? kLastInList : kInsideList;
        const int32_t previousCountry =
            i == 0 ? -1 : entries[static_cast<size_t>(i) - 1].m_CountryCode;
        AppendFlagsText(entry, position, item.Symbol, previousCountry);
        // The last entry takes its own km, which makes its distance to the next one 0.
        const double nextKm =
            i + 1 < count ? entries[static_cast<size_t>(i) + 1].m_Value1 / 1000.0 : item.Km;
        result = out.Add(item, nextKm, noEntryId);
        if (FAILED(result)) {
            break;
        }
        // Added after the entry is written: a stay delays the entries behind it, not the time
        // shown for the entry itself.
        staySeconds += entry.m_StayTime;
    }
    return result;
}

} // namespace rtg
