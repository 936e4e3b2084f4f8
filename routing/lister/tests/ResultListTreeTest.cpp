// The route-list tree: inserting by key with its gap rule, adding next to and below an
// element, the pre-order walk both ways, deleting items while keeping their places, and the
// EntryID text.

#include "routing/lister/results/ResultListTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A null BSTR stands for an empty string, so an unset text compares equal to u"" instead of being
// dereferenced. The length is passed along, so the copy does not depend on a terminator.
std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

std::unique_ptr<RouteListItem> Item(const char16_t* name) {
    auto item = std::make_unique<RouteListItem>();
    item->Description = name;
    return item;
}

// Insert works on the caller's pointer, so whatever a failed call leaves in the local item is
// freed on return.
HRESULT InsertAt(CResultListTree& tree, LevelKey key, const char16_t* name, ExtBSTR& error) {
    std::unique_ptr<RouteListItem> item = Item(name);
    return tree.Insert(key, item, error);
}

// Stations A and B; under A the important entries A1 and A2; under A1 the detail A1a.
CResultListTree SmallTree() {
    CResultListTree tree;
    ExtBSTR error;
    // Parents go in before their children. With A1 first, the tree would make a placeholder at
    // index 0, and A would then be a separate element in front of it. EXPECT is used because
    // ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(InsertAt(tree, {0, -1, -1, -1}, u"A", error), S_OK);
    EXPECT_EQ(InsertAt(tree, {1, -1, -1, -1}, u"B", error), S_OK);
    EXPECT_EQ(InsertAt(tree, {0, 0, -1, -1}, u"A1", error), S_OK);
    EXPECT_EQ(InsertAt(tree, {0, 1, -1, -1}, u"A2", error), S_OK);
    EXPECT_EQ(InsertAt(tree, {0, 0, 0, -1}, u"A1a", error), S_OK);
    return tree;
}

// The descriptions met walking forwards from the start (placeholders as "-").
std::u16string Walk(CResultListTree& tree, int32_t maxLevel = 3, bool skipEmpty = true) {
    // Tests walk the same tree several times, and each walk leaves the cursor wherever it stopped.
    tree.ResetCursor();
    std::u16string seen;
    TreeElement* element = nullptr;
    ExtBSTR error;
    int32_t level = 0;
    // The final true commits each step. Without it the cursor would stay put and the loop would
    // keep meeting the same element.
    while (tree.MoveNext(element, error, level, maxLevel, skipEmpty, true)) {
        // With skipEmpty false the walk also returns placeholders, whose Item is null.
        seen += element->Item ? Text(element->Item->Description) : u"-";
        seen += u" ";
    }
    return seen;
}

TEST(ResultListTree, InsertFollowsTheGapRule) {
    struct Case {
        const char* name;
        LevelKey key;
        HRESULT expected;
        // Compared with a walk that shows placeholders, so "X " for index 1 proves that X landed
        // at index 0 with no placeholder in front of it.
        const char16_t* walk;
    };
    const Case cases[] = {
        {"index 1 into the empty root list appends", {1, -1, -1, -1}, S_OK, u"X "},
        {"index 2 into the empty root list", {2, -1, -1, -1}, E_FAIL, u""},
        {"a deeper level makes placeholders", {0, 0, -1, -1}, S_OK, u"- X "},
        {"no level in use", {-1, -1, -1, -1}, E_FAIL, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CResultListTree tree;
        ExtBSTR error;
        EXPECT_EQ(InsertAt(tree, c.key, u"X", error), c.expected);
        EXPECT_EQ(Walk(tree, 3, false), c.walk);
        // Picks out the gap case by its key; the key without any level also fails, but its text is
        // not compared.
        if (c.expected == E_FAIL && c.key[0] == 2) {
            EXPECT_EQ(Text(error),
                      u"CResultListTree: It's not possible to insert an Entry with gaps in the "
                      u"list.");
        }
    }

    // From here the rule is tried on lists below the root. B1 asked for index 1 and became {1, 0},
    // which is why the next keys address it as {1, 0, ...}.
    CResultListTree tree = SmallTree();
    ExtBSTR error;
    // B has no children yet: index 1 appends its first child, index 2 leaves a gap.
    EXPECT_EQ(InsertAt(tree, {1, 1, -1, -1}, u"B1", error), S_OK);
    EXPECT_EQ(InsertAt(tree, {1, 0, 1, -1}, u"B1a", error), S_OK); // a missing list: index 1
    // B1's list holds just B1a at this point, so index 3 would leave places without an element.
    EXPECT_EQ(InsertAt(tree, {1, 0, 3, -1}, u"gap", error), E_FAIL);
    // Index 0 is taken by A1a; the new element goes in front and A1a moves to index 1.
    EXPECT_EQ(InsertAt(tree, {0, 0, 0, -1}, u"A1first", error), S_OK);
    EXPECT_EQ(Walk(tree), u"A A1 A1first A1a A2 B B1 B1a ");
    // Counter takes a level: A and B on level 0; A1, A2 and B1 on level 1; A1first, A1a and B1a on
    // level 2. The argument 4, one past the last level, gives the sum, 2 + 3 + 3 = 8.
    EXPECT_EQ(tree.Counter(0), 2);
    EXPECT_EQ(tree.Counter(1), 3);
    EXPECT_EQ(tree.Counter(2), 3);
    EXPECT_EQ(tree.Counter(4), 8);
}

// The second argument of AddEntry is the number of levels to go down: 0 puts the item right behind
// the element, 1 makes it a child. On success the key is rewritten to the new element's place and
// the item is taken, so both are set anew before the next call.
TEST(ResultListTree, AddEntryGoesNextToOrBelowAnElement) {
    CResultListTree tree = SmallTree();
    ExtBSTR error;
    LevelKey key = {0, 1, -1, -1}; // A2, the last of its list
    std::unique_ptr<RouteListItem> item = Item(u"A3");
    EXPECT_EQ(tree.AddEntry(key, 0, item, error), S_OK);
    EXPECT_EQ(key, (LevelKey{0, 2, -1, -1}));

    key = {1, -1, -1, -1}; // B, one level down
    item = Item(u"B1");
    EXPECT_EQ(tree.AddEntry(key, 1, item, error), S_OK);

    key = {0, 0, 0, -1}; // A1a at level 2: one level down is the last level
    item = Item(u"A1a-x");
    EXPECT_EQ(tree.AddEntry(key, 1, item, error), S_OK);
    EXPECT_EQ(key, (LevelKey{0, 0, 0, 0}));

    key = {0, 0, 0, -1};
    item = Item(u"too deep");
    // Level 2 plus 2 would be level 4, while the levels run from 0 to 3.
    EXPECT_EQ(tree.AddEntry(key, 2, item, error), E_FAIL);
    EXPECT_EQ(Text(error), u"At the moment only 4 exist. Therefore the entry can't be added");
    EXPECT_NE(item, nullptr); // not taken

    key = {5, -1, -1, -1};
    // The root list has just two elements. The item refused by the previous call is still held
    // here and is offered again.
    EXPECT_EQ(tree.AddEntry(key, 0, item, error), E_FAIL);
    EXPECT_EQ(Text(error), u"An Element with specified LevelKey does not exist.");
    EXPECT_EQ(Walk(tree), u"A A1 A1a A1a-x A2 A3 B B1 ");
}

TEST(ResultListTree, DeletedItemsLeavePlaceholders) {
    CResultListTree tree = SmallTree();
    ExtBSTR error;
    // With false just the item of A1 goes: its element stays as a placeholder and keeps A1a below
    // it. With true, as for A further down, everything below goes too.
    EXPECT_EQ(tree.DeleteEntry({0, 0, -1, -1}, false, error), S_OK);
    EXPECT_EQ(Walk(tree), u"A A1a A2 B ");
    EXPECT_EQ(Walk(tree, 3, false), u"A - A1a A2 B ");
    // The placeholder still counts: A, the emptied A1, A1a, A2 and B.
    EXPECT_EQ(tree.Counter(4), 5);
    EXPECT_EQ(tree.DeleteEntry({0, -1, -1, -1}, true, error), S_OK);
    EXPECT_EQ(Walk(tree), u"B ");
    EXPECT_EQ(tree.DeleteEntry({3, -1, -1, -1}, false, error), E_FAIL);
    EXPECT_EQ(Text(error), u"CResultListTree: LevelKey does not exist");
}

// A range's ends bound it whether or not their items are still there; nothing outside it goes.
TEST(ResultListTree, DeletingARangeKeepsItsEnds) {
    // No level is in use, so this key names no element and can mark the cases that delete nothing
    // beforehand.
    constexpr LevelKey kNone{-1, -1, -1, -1};
    constexpr LevelKey kA{0, -1, -1, -1};
    constexpr LevelKey kA1{0, 0, -1, -1};
    constexpr LevelKey kA2{0, 1, -1, -1};
    constexpr LevelKey kB{1, -1, -1, -1};
    struct Case {
        const char* name;
        LevelKey deletedBefore;
        LevelKey first;
        LevelKey second;
        const char16_t* walk;
    };
    // The pre-order is A, A1, A1a, A2, B, and what lies strictly between the ends is deleted. From
    // A1 to B that is A1a and A2. Ends in reverse order or equal have nothing between them, which
    // still counts as S_OK.
    const Case cases[] = {
        {"both ends with items", kNone, kA1, kB, u"A A1 B "},
        {"a first end deleted before", kA1, kA1, kB, u"A B "},
        {"a second end deleted before", kA2, kA, kA2, u"A B "},
        {"a station as first end deleted before", kA, kA, kB, u"B "},
        {"a first end after the second", kNone, kB, kA1, u"A A1 A1a A2 B "},
        {"one element as both ends", kNone, kA2, kA2, u"A A1 A1a A2 B "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CResultListTree tree = SmallTree();
        ExtBSTR error;
        if (c.deletedBefore != kNone) {
            ASSERT_EQ(tree.DeleteEntry(c.deletedBefore, false, error), S_OK);
        }
        EXPECT_EQ(tree.DeleteEntries(c.first, c.second, error), S_OK);
        EXPECT_EQ(Walk(tree), c.walk);
    }
}

TEST(ResultListTree, WalksBothWaysAndStopsAtTheEnds) {
    CResultListTree tree = SmallTree();
    // The level limit hides deeper elements without ending the walk: after A the next one met is
    // B.
    EXPECT_EQ(Walk(tree, 0), u"A B ");
    EXPECT_EQ(Walk(tree, 1), u"A A1 A2 B ");

    ExtBSTR error;
    TreeElement* element = nullptr;
    ASSERT_TRUE(tree.Move({0, -1, -1, -1}, element, error, true));
    // The committed step fails but still moves the cursor in front of A, so the following MoveNext
    // returns A and not A1.
    EXPECT_FALSE(tree.MovePrevious(element, error, 3, true, true));
    int32_t level = -1;
    ASSERT_TRUE(tree.MoveNext(element, error, level, 3, true, true));
    EXPECT_EQ(Text(element->Item->Description), u"A");
    EXPECT_EQ(level, 0);
    // Without commit a look past the first element leaves the position on it.
    ASSERT_TRUE(tree.Move({0, -1, -1, -1}, element, error, true));
    EXPECT_FALSE(tree.MovePrevious(element, error, 3, true, false));
    ASSERT_TRUE(tree.MoveNext(element, error, level, 3, true, true));
    EXPECT_EQ(Text(element->Item->Description), u"A1");

    ASSERT_TRUE(tree.Move({1, -1, -1, -1}, element, error, true));
    std::u16string back;
    // The element the cursor stands on is not returned again, so B is missing from the text; the
    // rest is the exact reverse of the forward order.
    while (tree.MovePrevious(element, error, 3, true, true)) {
        back += Text(element->Item->Description) + u" ";
    }
    EXPECT_EQ(back, u"A2 A1a A1 A ");

    CResultListTree empty;
    EXPECT_FALSE(empty.MoveNext(element, error, level, 3, true, true));
    EXPECT_FALSE(empty.MovePrevious(element, error, 3, true, true));
}

// The text counts from 1 and uses 0 for an unused level, while a key counts from 0 and uses -1. So
// {2, 1, -1, -1} becomes "3;2;0;0". Numbers left out at the end of the text, as in "2;3", read as
// unused levels.
TEST(ResultListTree, EntryIdsNameKeys) {
    EXPECT_EQ(CResultListTree::ParseEntryId(ExtBSTR(u"1;0;0;0")), (LevelKey{0, -1, -1, -1}));
    EXPECT_EQ(Text(CResultListTree::FormatEntryId({0, -1, -1, -1})), u"1;0;0;0");
    EXPECT_EQ(Text(CResultListTree::FormatEntryId({2, 1, -1, -1})), u"3;2;0;0");
    EXPECT_EQ(CResultListTree::ParseEntryId(ExtBSTR(u"2;3")), (LevelKey{1, 2, -1, -1}));

    CResultListTree tree = SmallTree();
    ExtBSTR error;
    TreeElement* element = nullptr;
    // Four zeros parse to a key without any level in use, which names no element.
    EXPECT_FALSE(
        tree.Move(CResultListTree::ParseEntryId(ExtBSTR(u"0;0;0;0")), element, error, true));
    EXPECT_TRUE(
        tree.Move(CResultListTree::ParseEntryId(ExtBSTR(u"1;1;1;0")), element, error, true));
    EXPECT_EQ(Text(element->Item->Description), u"A1a");
    EXPECT_EQ(Text(CResultListTree::FormatEntryId(tree.CursorKey())), u"1;1;1;0");
    // Two different texts: here the missing index 5 is on the key's deepest level; in the next key
    // index 3 is already missing one level above the deepest.
    EXPECT_FALSE(tree.Move({0, 5, -1, -1}, element, error, false));
    EXPECT_EQ(Text(error), u"EntryId does not exist.");
    EXPECT_FALSE(tree.Move({0, 0, 3, 0}, element, error, false));
    EXPECT_EQ(Text(error), u"CResultListTree: LevelKey does not exist");
}

TEST(ResultListTree, CopiesAreDeep) {
    CResultListTree tree = SmallTree();
    // Taken before A and everything below it is deleted from the tree, so the copy can pass the
    // checks just with an item and children of its own.
    const TreeElement copy(tree.Root()[0]);
    ExtBSTR error;
    EXPECT_EQ(tree.DeleteEntry({0, -1, -1, -1}, true, error), S_OK);
    ASSERT_NE(copy.Item, nullptr);
    ASSERT_NE(copy.Children, nullptr);
    EXPECT_EQ(Text((*copy.Children)[0].Item->Description), u"A1");
}

} // namespace
