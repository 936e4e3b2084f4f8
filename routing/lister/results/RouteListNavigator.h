#pragma once
// CRouteListTreeNavigator: reads the route list of one alternative for the host. It walks the
// alternative's CResultListTree with a position of its own (the tree's cursor is left alone)
// and turns its items, or the alternative's whole entry sequence (the segment list), into
// entry variants (EntryLayouts.h).
//
// Levels: 0 stations, 1 important entries, 2 detailed entries, 3 corridor objects; GetRoute's
// level 4 is the segment list. The layout follows the list type the caller passes (the
// route's RouteListType), the units its metric flag.
//
// Failures write their message into the caller's error text and return false, E_FAIL,
// E_INVALIDARG or E_OUTOFMEMORY; the navigator stays usable. No lock of its own: callers hold
// the route's data lock for the whole call.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/Variant.h"
#include "routing/lister/results/EntryLayouts.h"
#include "routing/lister/results/ResultListTree.h"
#include "routing/lister/results/RouteRows.h"

#include <cstdint>
#include <vector>

namespace rtg {

class CRouteListTreeNavigator {
public:
    static constexpr int32_t kSegmentListLevel = 4;

    // Binds the navigator to the tree and lists of alternative (0..4) and puts it before the
    // first element. E_INVALIDARG "ROUTELISTER: Value of AltRoute is invalid." otherwise.
    HRESULT Init(CResultListTree& tree, const std::vector<RouteListEntry>& entries,
                 const std::vector<RouteCorridorObject>& corridorObjects, int32_t alternative,
                 ExtBSTR& error);

    void Reset() noexcept { m_Position.Reset(); }
    // The walks of the tree (ResultListTree.h) from the navigator's position; out receives
    // the element's item (null for a placeholder).
    bool MoveNext(const RouteListItem*& out, ExtBSTR& error, int32_t& level, int32_t maxLevel,
                  bool skipEmpty, bool commit);
    bool MovePrevious(const RouteListItem*& out, ExtBSTR& error, int32_t maxLevel, bool skipEmpty,
                      bool commit);
    // False with "CRouteListTreeNavigator: EntryId does not exist" when key names no element.
    bool Move(const RouteListItem*& out, const LevelKey& key, ExtBSTR& error, bool commit);
    // The EntryID of the position.
    ExtBSTR GetEntryId() const { return CResultListTree::FormatEntryId(m_Position.Key); }
    // The tree's counter of level (0..3, 4 the total), or the sum of levels 0..level with
    // cumulative; 0 outside 0..4.
    int32_t GetEntryCount(int32_t level, bool cumulative) const noexcept;

    // One entry as a variant. index 0: the element at entryId; index >= 1 with level 1 the
    // index-th station; any other level the index-th element with an item down to level.
    // entryId receives the position found; the difference is taken to the next element with
    // an item down to differenceLevel. E_INVALIDARG for a level outside 0..4 (index >= 1),
    // E_FAIL "TreeNavigator.GetEntryIntern: ..." when nothing or a placeholder is found.
    HRESULT GetEntryIntern(int32_t index, int32_t level, ExtBSTR& entryId, int32_t differenceLevel,
                           VARIANT& out, bool metric, int32_t listType, ExtBSTR& error);

    // The whole list at level 0..3 (the tree; with insertCorridorObjects levels 1 and 2 take
    // the corridor objects in) or 4 (the segment list, timed from startDate) as a
    // one-dimensional array from 1 of entry variants. E_INVALIDARG "ROUTELISTER: Value of
    // Level is invalid." for other levels. An entry that fails ends the list with its result;
    // the array then holds the entries before it.
    HRESULT GetRoute(int32_t level, bool insertCorridorObjects, VARIANT& out, bool metric,
                     int32_t listType, double startDate, ExtBSTR& error);
    // The same list as rows of the routing recordset (RouteRows.h), appended to rows: the
    // items that GetRoute lists, in its order and with its next km, each row filled from the
    // item and its entry or corridor object. An entry that fails ends the list with its result;
    // the rows before it stay.
    HRESULT GetRoute(int32_t level, bool insertCorridorObjects, std::vector<RouteRowValues>& rows,
                     bool metric, int32_t listType, double startDate, ExtBSTR& error);

    class ListOut;

private:
    struct Listed {
        const RouteListItem* Item;
        LevelKey Key;
    };

    // The items of the tree list at level, each with its position; expected receives the count
    // the tree's counters give.
    std::vector<Listed> ListTree(int32_t level, bool insertCorridorObjects, int32_t& expected);
    HRESULT CreateCompleteRouteVariant(const std::vector<Listed>& listed, ListOut& out);
    HRESULT CreateCompleteRouteVariantWithAllSegs(ListOut& out, double startDate);
    const RouteListEntry* EntryOf(const RouteListItem& item) const noexcept;
    EntryListContext Context(bool metric, int32_t listType) const noexcept;

    CResultListTree* m_Tree = nullptr;
    const std::vector<RouteListEntry>* m_Entries = nullptr;
    const std::vector<RouteCorridorObject>* m_CorridorObjects = nullptr;
    int32_t m_Alternative = -1;
    TreePosition m_Position;
};

} // namespace rtg
