/*
 * Keeps route-list items in nested vectors and addresses each element by its index on four levels
 * instead of by pointer. Insert grows the tree along a key, making placeholders for levels it
 * passes through, and AddEntry works out such a key from an existing element. StepNext and
 * StepPrevious take single pre-order steps on a path; MoveNext and MovePrevious repeat them until
 * an element fits and write the position back only with commit. Deleting empties elements but
 * leaves them in place, so the keys of the others stay good. Operations run in TreeGuarded turn a
 * throw into a failure with a text.
 */
#include "routing/lister/results/ResultListTree.h"

#include "platform/com/Guard.h"
#include "platform/com/Guid.h"

#include <string>
#include <utility>

namespace {

constexpr const char16_t* kGapMessage =
    u"CResultListTree: It's not possible to insert an Entry with gaps in the list.";
constexpr const char16_t* kNoLevelKey = u"CResultListTree: LevelKey does not exist";
constexpr const char16_t* kNoEntryId = u"EntryId does not exist.";

// The four values of key joined by ";", as the catch-all messages show them.
ExtBSTR KeyText(const LevelKey& key) {
    ExtBSTR text;
    for (size_t i = 0; i < key.size(); ++i) {
        if (i > 0) {
            text.Append(ExtBSTR(u";"));
        }
        text.Append(ExtBSTR(key[i]));
    }
    return text;
}

void Fail(ExtBSTR& error, const char16_t* message, const LevelKey* key = nullptr,
          const char16_t* tail = nullptr) {
    error = ExtBSTR(message);
    if (key != nullptr) {
        error.Append(KeyText(*key));
    }
    if (tail != nullptr) {
        error.Append(ExtBSTR(tail));
    }
}

// What TreeGuarded hands the platform's guard: where the failure's text goes (the fixed
// message as the source's name, then the key and the tail when given).
struct TreeFaultSource : com::ErrorSource {
    ExtBSTR& error;
    const LevelKey* key;
    const char16_t* tail;
};

// The downcast holds because kTreeFaults, the one table that names this function, is attached to
// TreeFaultSource objects alone. The code and text of the failure are ignored: callers get E_FAIL
// and the fixed message whatever was thrown.
HRESULT ReportTreeFault(const com::ErrorSource& source, HRESULT /*code*/,
                        const OLECHAR* /*text*/) noexcept {
    // The guard reports for the source TreeGuarded gave it.
    const auto& tree = static_cast<const TreeFaultSource&>(source);
    try {
        Fail(tree.error, source.name, tree.key, tree.tail);
    } catch (...) {
        // No memory for the text: the code still goes back.
    }
    return E_FAIL;
}
constexpr com::ErrorReporting kTreeFaults{&ReportTreeFault, &ReportTreeFault};

// Runs body (which returns the operation's result); a throw answers E_FAIL with message, the
// key and tail in error. The thread's error info is left as it is.
template <class Body>
HRESULT TreeGuarded(ExtBSTR& error, const char16_t* message, const LevelKey* key,
                    const char16_t* tail, Body&& body) noexcept {
    const TreeFaultSource source{{GUID_NULL, message, E_FAIL, &kTreeFaults}, error, key, tail};
    return com::Guarded(source, std::forward<Body>(body));
}

size_t At(int32_t index) noexcept {
    return static_cast<size_t>(index);
}

// Whether index names an element of list.
bool Holds(const std::vector<TreeElement>* list, int32_t index) noexcept {
    return list != nullptr && index >= 0 && At(index) < list->size();
}

// Recurses through the whole subtree and drops the items while the elements stay, so sibling
// indices and the child lists keep their shape. A null list, which a childless element has, ends
// the recursion.
void DestroyItems(std::vector<TreeElement>* list) noexcept {
    if (list == nullptr) {
        return;
    }
    for (TreeElement& element : *list) {
        element.Item.reset();
        DestroyItems(element.Children.get());
    }
}

} // namespace

// Copying the child vector runs this constructor again for every child, which is how the copy
// reaches the whole subtree. Child lists and items of the copy are new objects.
TreeElement::TreeElement(const TreeElement& other)
    : Children(other.Children ? std::make_unique<std::vector<TreeElement>>(*other.Children)
                              : nullptr),
      Item(other.Item ? std::make_unique<RouteListItem>(*other.Item) : nullptr),
      Level(other.Level) {}

TreeElement& TreeElement::operator=(const TreeElement& other) {
    if (this != &other) {
        // The copy is finished before anything of this element is given up. Should an allocation
        // throw on the way, the element keeps its old subtree.
        TreeElement copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void CResultListTree::Clear() {
    m_Root.clear();
    m_Counters.fill(0);
    ResetCursor();
    m_Built = false;
}

void TreePosition::Reset() noexcept {
    Key = {-1, -1, -1, -1};
    Positioned = false;
}

// Levels below the deepest used one are negative by definition; here they become exactly -1, so
// that equal positions compare equal. An unused level above the deepest is left as given.
void TreePosition::Set(const LevelKey& path) noexcept {
    Key = path;
    for (int32_t i = CResultListTree::DeepestLevel(path) + 1; i < CResultListTree::kLevels; ++i) {
        Key[At(i)] = -1;
    }
    Positioned = true;
}

void CResultListTree::ResetCursor() noexcept {
    m_Cursor.Reset();
}

int32_t CResultListTree::Counter(int32_t level) const noexcept {
    return level >= 0 && level <= kLevels ? m_Counters[At(level)] : 0;
}

int32_t CResultListTree::DeepestLevel(const LevelKey& key) noexcept {
    for (int32_t level = kLevels - 1; level >= 0; --level) {
        if (key[At(level)] >= 0) {
            return level;
        }
    }
    return -1;
}

ExtBSTR CResultListTree::FormatEntryId(const LevelKey& key) {
    ExtBSTR text;
    for (size_t i = 0; i < key.size(); ++i) {
        if (i > 0) {
            text.Append(ExtBSTR(u";"));
        }
        text.Append(ExtBSTR(key[i] >= 0 ? key[i] + 1 : 0));
    }
    return text;
}

LevelKey CResultListTree::ParseEntryId(const ExtBSTR& entryId) {
    LevelKey key{};
    for (int32_t level = 0; level < kLevels; ++level) {
        const int32_t number = entryId.Field(level, u';', ExtBSTR::Empty()).ToLong();
        // Undoes FormatEntryId: "1;3;0;0" gives {0, 2, -1, -1}. Negative numbers count as an
        // unused level too, so a parsed key holds nothing below -1, which Insert would refuse as a
        // gap.
        key[At(level)] = number > 0 ? number - 1 : -1;
    }
    return key;
}

// Goes down one level per turn with list on the current level. Above the last level an index may
// name an element, stand one past the end, which makes a placeholder, or be -1, which takes the
// first element. At the last level the item goes in before the element that holds the index, or at
// the end. With two elements in the root, {2, 0} adds a placeholder as the third and puts the item
// under it, while {3, 0} is refused as a gap.
HRESULT CResultListTree::Insert(const LevelKey& key, std::unique_ptr<RouteListItem>& item,
                                ExtBSTR& error) {
    return TreeGuarded(
        error, u"CResultListTree: Unknown error in insert.", &key, nullptr, [&]() -> HRESULT {
            const int32_t last = DeepestLevel(key);
            if (last < 0) {
                return E_FAIL;
            }
            // A list that exists is reached through list; one that does not yet through the
            // child slot of the element above it.
            std::vector<TreeElement>* list = &m_Root;
            // slot is null for level 0 only; there list is m_Root and not null, so slot is
            // dereferenced at the earliest one level down, when it has been set.
            std::unique_ptr<std::vector<TreeElement>>* slot = nullptr;
            for (int32_t i = 0; i <= last; ++i) {
                const int32_t d = key[At(i)];
                if (d < -1) {
                    Fail(error, kGapMessage);
                    return E_FAIL;
                }
                if (list == nullptr) {
                    // The element above has no children yet: only its first child can follow.
                    if (d > 1) {
                        Fail(error, kGapMessage);
                        return E_FAIL;
                    }
                    *slot = std::make_unique<std::vector<TreeElement>>();
                    list = slot->get();
                } else if (i < last && d > static_cast<int32_t>(list->size())) {
                    Fail(error, kGapMessage);
                    return E_FAIL;
                }
                const auto size = static_cast<int32_t>(list->size());
                if (i == last) {
                    // Index 1 into an empty list still appends: the first child counts from 1.
                    if (d > size && d != 1) {
                        Fail(error, kGapMessage);
                        return E_FAIL;
                    }
                    // The gap checks all lie before this move, so a key refused as a gap leaves
                    // item with the caller.
                    TreeElement element(std::move(item), i);
                    if (d < size) {
                        // Elements from d on move up by one, and keys formed earlier do not
                        // follow: after an insert at 1, the index 2 names the element that was at
                        // 1.
                        list->insert(list->begin() + d, std::move(element));
                    } else {
                        list->push_back(std::move(element));
                    }
                    break;
                }
                TreeElement* next = nullptr;
                if (d >= 0 && d < size) {
                    next = &(*list)[At(d)];
                } else if (d == -1 && size > 0) {
                    next = &list->front();
                } else {
                    list->emplace_back(nullptr, i); // a placeholder for the deeper element
                    next = &list->back();
                }
                slot = &next->Children;
                list = slot->get();
            }
            // Counts the item's own level and the total. Placeholders made on the way are not
            // counted.
            ++m_Counters[At(last)];
            ++m_Counters[kLevels];
            return S_OK;
        });
}

// Finds the reference element first and commits the cursor to it, then turns key into the
// insertion key and leaves the work to Insert. From {0, 2, -1, -1}, count 0 makes {0, 3, -1, -1},
// directly behind the element; count 2 makes {0, 2, -1, 0}, the first place two levels down.
HRESULT CResultListTree::AddEntry(LevelKey& key, int32_t count,
                                  std::unique_ptr<RouteListItem>& item, ExtBSTR& error) {
    return TreeGuarded(error, u"CResultListTree: Unknown error in AddEntry(.", &key, u")",
                       [&]() -> HRESULT {
                           TreeElement* found = nullptr;
                           ExtBSTR moveError;
                           if (!Move(key, found, moveError, true)) {
                               Fail(error, u"An Element with specified LevelKey does not exist.");
                               return E_FAIL;
                           }
                           const int32_t level = DeepestLevel(key);
                           if (count == 0) {
                               ++key[At(level)];
                               return Insert(key, item, error);
                           }
                           if (count < 0 || level + count > kLevels - 1) {
                               error = ExtBSTR(u"At the moment only ");
                               error.Append(ExtBSTR(kLevels));
                               error.Append(ExtBSTR(u" exist. Therefore the entry can't be added"));
                               return E_FAIL;
                           }
                           for (int32_t i = level + 1; i < level + count; ++i) {
                               key[At(i)] = -1;
                           }
                           key[At(level + count)] = 0;
                           return Insert(key, item, error);
                       });
}

std::vector<TreeElement>* CResultListTree::ListAt(const LevelKey& path, int32_t level) noexcept {
    std::vector<TreeElement>* list = &m_Root;
    for (int32_t i = 0; i < level; ++i) {
        if (!Holds(list, path[At(i)])) {
            return nullptr;
        }
        list = (*list)[At(path[At(i)])].Children.get();
    }
    return list;
}

TreeElement* CResultListTree::ElementAt(const LevelKey& path, int32_t level) noexcept {
    std::vector<TreeElement>* list = ListAt(path, level);
    return Holds(list, path[At(level)]) ? &(*list)[At(path[At(level)])] : nullptr;
}

// Strict where Insert is lenient: every level down to the deepest used one must name an existing
// element, so a -1 in between fails. After a failure lower down, out may still point to the last
// element found on the way; the return value decides. findMessages chooses whether a miss at the
// last level speaks of the level key or of the entry id.
bool CResultListTree::Walk(const LevelKey& key, TreeElement*& out, ExtBSTR& error,
                           bool findMessages) {
    out = nullptr;
    const int32_t last = DeepestLevel(key);
    if (last < 0) {
        Fail(error, kNoLevelKey); // a key without a level in use addresses nothing
        return false;
    }
    std::vector<TreeElement>* list = &m_Root;
    for (int32_t i = 0; i <= last; ++i) {
        if (!Holds(list, key[At(i)])) {
            Fail(error, findMessages || i < last ? kNoLevelKey : kNoEntryId);
            return false;
        }
        out = &(*list)[At(key[At(i)])];
        list = out->Children.get();
    }
    return true;
}

// Reports a missing element as S_FALSE inside the guard, where Walk's text is kept, and a throw as
// E_FAIL with the guard's text; both come out as false. The cursor is set after Walk has
// succeeded, so a miss leaves it in place.
bool CResultListTree::Move(const LevelKey& key, TreeElement*& out, ExtBSTR& error, bool commit) {
    return TreeGuarded(error, u"CResultListTree: Unknown error in Move", &key, nullptr, [&] {
               if (!Walk(key, out, error, false)) {
                   return S_FALSE;
               }
               if (commit) {
                   Commit(key);
               }
               return S_OK;
           }) == S_OK;
}

bool CResultListTree::FindTreeElement(const LevelKey& key, TreeElement*& out, ExtBSTR& error) {
    return Walk(key, out, error, true);
}

void CResultListTree::Commit(const LevelKey& path) noexcept {
    m_Cursor.Set(path);
}

// Goes to the first child if there is one and maxLevel allows it, else to the next sibling, else
// up until a level has a next sibling. In a tree where {0} has two children, the steps from {0}
// are {0, 0}, {0, 1} and {1}.
bool CResultListTree::StepNext(LevelKey& path, int32_t& level, int32_t maxLevel, ExtBSTR& error) {
    TreeElement* current = ElementAt(path, level);
    if (current == nullptr) {
        return false;
    }
    if (current->Children && level < maxLevel) {
        // Insert creates a child list in order to put an element into it, so an empty one is taken
        // as a damaged tree instead of being stepped into.
        if (current->Children->empty()) {
            Fail(error, u"CRouteListTreeNavigator: MoveNext: Tree is invalid.");
            return false;
        }
        ++level;
        path[At(level)] = 0;
        return true;
    }
    for (;;) {
        const std::vector<TreeElement>* list = ListAt(path, level);
        if (Holds(list, path[At(level)] + 1)) {
            ++path[At(level)];
            return true;
        }
        // Cleared before going up, so that level remains the deepest used level of path.
        path[At(level)] = -1;
        if (level == 0) {
            return false;
        }
        --level;
    }
}

// The mirror of StepNext: the previous sibling's last descendant within maxLevel, or the parent
// when there is no previous sibling. If {0} has three childless children, the step back from {1}
// leads to {0, 2}, and from {0, 0} to {0}.
bool CResultListTree::StepPrevious(LevelKey& path, int32_t& level, int32_t maxLevel) noexcept {
    if (path[At(level)] > 0) {
        --path[At(level)];
        for (;;) {
            const TreeElement* element = ElementAt(path, level);
            if (element == nullptr || !element->Children || element->Children->empty() ||
                level >= maxLevel) {
                return true;
            }
            ++level;
            path[At(level)] = static_cast<int32_t>(element->Children->size()) - 1;
        }
    }
    if (level > 0) {
        path[At(level)] = -1;
        --level;
        return true;
    }
    return false;
}

bool CResultListTree::MoveNext(TreeElement*& out, ExtBSTR& error, int32_t& level, int32_t maxLevel,
                               bool skipEmpty, bool commit) {
    return TreeGuarded(error, u"CResultListTree: Unknown error in MoveNext  aktpos = ",
                       &m_Cursor.Key, nullptr, [&] {
                           return MoveNext(m_Cursor, out, error, level, maxLevel, skipEmpty, commit)
                                      ? S_OK
                                      : S_FALSE;
                       }) == S_OK;
}

// Works on a copy of the key and writes position back only for an element that is returned, and
// with commit, so a walk that ends without one leaves position unchanged.
bool CResultListTree::MoveNext(TreePosition& position, TreeElement*& out, ExtBSTR& error,
                               int32_t& level, int32_t maxLevel, bool skipEmpty, bool commit) {
    out = nullptr;
    LevelKey path = position.Key;
    int32_t at = DeepestLevel(path);
    if (!position.Positioned) {
        if (m_Root.empty()) {
            return false;
        }
        path = {0, -1, -1, -1};
        at = 0;
    } else if (!StepNext(path, at, maxLevel, error)) {
        level = at;
        return false;
    }
    for (;;) {
        TreeElement* element = ElementAt(path, at);
        level = at;
        if (element != nullptr && (!skipEmpty || element->Item)) {
            out = element;
            if (commit) {
                position.Set(path);
            }
            return true;
        }
        if (!StepNext(path, at, maxLevel, error)) {
            return false;
        }
    }
}

bool CResultListTree::MovePrevious(TreeElement*& out, ExtBSTR& error, int32_t maxLevel,
                                   bool skipEmpty, bool commit) {
    return TreeGuarded(error, u"CResultListTree: Unknown error in MovePrevious, aktpos = ",
                       &m_Cursor.Key, nullptr, [&] {
                           return MovePrevious(m_Cursor, out, maxLevel, skipEmpty, commit)
                                      ? S_OK
                                      : S_FALSE;
                       }) == S_OK;
}

bool CResultListTree::MovePrevious(TreePosition& position, TreeElement*& out, int32_t maxLevel,
                                   bool skipEmpty, bool commit) noexcept {
    out = nullptr;
    if (m_Root.empty() || !position.Positioned) {
        return false;
    }
    LevelKey path = position.Key;
    int32_t at = DeepestLevel(path);
    for (;;) {
        if (!StepPrevious(path, at, maxLevel)) {
            // Past the first element: the position goes before it, but only with commit. A move
            // without commit is a look that leaves the position as it was, whichever way it ends;
            // were it set before the first element here, the next MoveNext would answer the first
            // element again instead of the one after the position.
            if (commit) {
                position.Reset();
            }
            return false;
        }
        TreeElement* element = ElementAt(path, at);
        if (element != nullptr && (!skipEmpty || element->Item)) {
            out = element;
            if (commit) {
                position.Set(path);
            }
            return true;
        }
    }
}

HRESULT CResultListTree::DeleteEntry(const LevelKey& key, bool subtree, ExtBSTR& error) {
    return TreeGuarded(error, u"ROUTELISTER: Unknown error in DeleteEntry.", nullptr, nullptr,
                       [&]() -> HRESULT {
                           TreeElement* element = nullptr;
                           if (!FindTreeElement(key, element, error)) {
                               return E_FAIL;
                           }
                           // The element itself must stay: erasing it would shift its later
                           // siblings and change their keys.
                           element->Item.reset();
                           if (subtree) {
                               DestroyItems(element->Children.get());
                           }
                           return S_OK;
                       });
}

HRESULT CResultListTree::DeleteEntries(const LevelKey& first, const LevelKey& second,
                                       ExtBSTR& error) {
    return TreeGuarded(
        error, u"Unknown error in DeleteEntries.", nullptr, nullptr, [&]() -> HRESULT {
            TreeElement* element = nullptr;
            // The second Move leaves the cursor on the second element, and the walk back starts
            // from there. The walk's first step already leaves that element, which keeps its item.
            if (!Move(first, element, error, true) || !Move(second, element, error, true)) {
                return E_FAIL;
            }
            // The cursor's key has exactly -1 below its deepest level, so the first key is brought
            // to the same form before the two are compared.
            LevelKey firstPath = first;
            for (int32_t i = DeepestLevel(first) + 1; i < kLevels; ++i) {
                firstPath[At(i)] = -1;
            }
            // The walk passes over placeholders, so it may never stand on the first key's
            // element when that item was deleted before: it stops at the first position at or
            // before the first key in pre-order instead. Keys order lexicographically in
            // pre-order, a level not in use (-1) before every child, so the comparison needs no
            // item. A first key after the second destroys nothing.
            while (MovePrevious(element, error, kLevels - 1, true, true)) {
                // With {0, 1} and {1} as bounds, {0, 3}, {0, 2} and the children of {0, 1} lose
                // their items: {0, 1, 0} sorts after {0, 1, -1}. The walk ends when the cursor
                // reaches {0, 1}.
                if (!(firstPath < m_Cursor.Key)) {
                    break;
                }
                element->Item.reset();
            }
            return S_OK;
        });
}
