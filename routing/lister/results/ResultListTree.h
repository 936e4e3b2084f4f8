#pragma once
// CResultListTree: the structured route list of one alternative, a tree of four levels (0 the
// stations, 1 the important entries, 2 the detailed entries, 3 the corridor objects) whose
// elements carry RouteListItems. An element without item is a placeholder: it keeps the
// place of a deleted item or stands for a level a deeper item was inserted under.
//
// Positions are LevelKeys, one 0-based index per level, -1 for a level not in use; the
// deepest level with an index of 0 or more is the position's level. Their text form, the
// EntryID, is "i0;i1;i2;i3" with each index plus 1 (0 for a level not in use).
//
// The tree has a cursor (a committed position, or before the first element) that AddEntry
// and DeleteEntries use and Move, MoveNext and MovePrevious set with their commit flag. It is
// kept as indices, so inserting never leaves it pointing into moved memory.
//
// Failures write their message into the caller's error text and return false or E_FAIL; the
// tree stays usable and the cursor keeps its last committed position. No lock of its own:
// callers hold the route's data lock.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/Hresult.h"
#include "routing/lister/results/RouteListItem.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

using LevelKey = std::array<int32_t, 4>;

struct TreeElement {
    TreeElement() = default;
    TreeElement(std::unique_ptr<RouteListItem> item, int32_t level)
        : Item(std::move(item)), Level(level) {}
    // Copies the item and the whole subtree.
    TreeElement(const TreeElement& other);
    TreeElement& operator=(const TreeElement& other);
    TreeElement(TreeElement&&) noexcept = default;
    TreeElement& operator=(TreeElement&&) noexcept = default;
    ~TreeElement() = default;

    std::unique_ptr<std::vector<TreeElement>> Children; // absent until the first child
    std::unique_ptr<RouteListItem> Item;                // absent for a placeholder
    int32_t Level = 0;
};

// A position in a tree: the key of an element, or before the first element. The tree's own
// cursor is one; a navigator keeps another over the same tree.
struct TreePosition {
    LevelKey Key{-1, -1, -1, -1};
    bool Positioned = false;

    // Before the first element.
    void Reset() noexcept;
    // At the element of path (its levels below the deepest used one are set to -1).
    void Set(const LevelKey& path) noexcept;
};

class CResultListTree {
public:
    static constexpr int32_t kLevels = 4;

    // Empties the tree, zeroes the counters, puts the cursor before the first element and
    // clears the built flag.
    void Clear();

    // Inserts item at key (see the gap rule in the source); on success the tree owns it, on
    // failure item is left with the caller. E_FAIL with the message in error.
    HRESULT Insert(const LevelKey& key, std::unique_ptr<RouteListItem>& item, ExtBSTR& error);
    // Inserts item next to the element at key (count 0) or as the first element count levels
    // below it (1 to 3, through the first element of each level between); key is changed to
    // the insertion key. E_FAIL when key names no element or the levels run out.
    HRESULT AddEntry(LevelKey& key, int32_t count, std::unique_ptr<RouteListItem>& item,
                     ExtBSTR& error);

    // The element at key (borrowed until the tree changes) in out; with commit the cursor
    // moves there. False with the message when key names no element.
    bool Move(const LevelKey& key, TreeElement*& out, ExtBSTR& error, bool commit);
    bool FindTreeElement(const LevelKey& key, TreeElement*& out, ExtBSTR& error);
    // The next (pre-order, down to maxLevel) or previous element from the cursor; with
    // skipEmpty placeholders are passed over. level receives the level of the last element
    // looked at.
    bool MoveNext(TreeElement*& out, ExtBSTR& error, int32_t& level, int32_t maxLevel,
                  bool skipEmpty, bool commit);
    bool MovePrevious(TreeElement*& out, ExtBSTR& error, int32_t maxLevel, bool skipEmpty,
                      bool commit);
    // The same walks from position instead of the tree's cursor; with commit position moves.
    // MoveNext may throw (std::bad_alloc); the cursor forms above catch it.
    bool MoveNext(TreePosition& position, TreeElement*& out, ExtBSTR& error, int32_t& level,
                  int32_t maxLevel, bool skipEmpty, bool commit);
    bool MovePrevious(TreePosition& position, TreeElement*& out, int32_t maxLevel, bool skipEmpty,
                      bool commit) noexcept;
    // Puts the cursor before the first element.
    void ResetCursor() noexcept;
    // The cursor's key; all -1 before the first element.
    const LevelKey& CursorKey() const noexcept { return m_Cursor.Key; }

    // Destroys the item at key, with subtree those of every element below it too; the
    // elements stay as placeholders and the counters unchanged.
    HRESULT DeleteEntry(const LevelKey& key, bool subtree, ExtBSTR& error);
    // Destroys the items between the elements at first and second (both exclusive) in
    // pre-order; a placeholder at either end bounds the range as its item would.
    HRESULT DeleteEntries(const LevelKey& first, const LevelKey& second, ExtBSTR& error);

    // Elements inserted at level (0 to 3), or in all (4), since the last Clear.
    int32_t Counter(int32_t level) const noexcept;
    const std::vector<TreeElement>& Root() const noexcept { return m_Root; }

    bool Built() const noexcept { return m_Built; }
    void SetBuilt(bool built) noexcept { m_Built = built; }

    // The deepest level of key with an index of 0 or more; -1 when none.
    static int32_t DeepestLevel(const LevelKey& key) noexcept;
    static ExtBSTR FormatEntryId(const LevelKey& key);
    // An empty, missing or non-numeric part reads as 0 (a level not in use).
    static LevelKey ParseEntryId(const ExtBSTR& entryId);

private:
    // The element at the first levels + 1 indices of path, or null.
    TreeElement* ElementAt(const LevelKey& path, int32_t level) noexcept;
    // The list that holds the element of path at level, or null.
    std::vector<TreeElement>* ListAt(const LevelKey& path, int32_t level) noexcept;
    // One step of the pre-order walk; false at the end or on an invalid tree.
    bool StepNext(LevelKey& path, int32_t& level, int32_t maxLevel, ExtBSTR& error);
    bool StepPrevious(LevelKey& path, int32_t& level, int32_t maxLevel) noexcept;
    void Commit(const LevelKey& path) noexcept;
    bool Walk(const LevelKey& key, TreeElement*& out, ExtBSTR& error, bool findMessages);

    std::vector<TreeElement> m_Root;
    std::array<int32_t, kLevels + 1> m_Counters{};
    TreePosition m_Cursor;
    bool m_Built = false;
};
