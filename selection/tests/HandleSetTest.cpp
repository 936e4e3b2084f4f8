// The handle set: order, flags, positional access and the set algebra.

#include "selection/tests/SelectionTestSupport.h"

#include <random>

namespace {

using namespace seltest;

TEST(HandleSet, StartsEmptyAndSortedWithoutDuplicates) {
    // Made directly, not with MakeSet, so that the flags seen are the object's own defaults.
    ComPtr<IHandleSet2> set = MakeComObject<selection::CHandleSet>();
    EXPECT_EQ(FlagsOf(set.Get()), (Flags{1, 0, 0}));
    LONG count = -1;
    EXPECT_EQ(set->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(set->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    // COM identity asks for one fixed IUnknown pointer per object. The set has more than one
    // interface, so the test pins which of them supplies it: the one reached through IHandleSet.
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(static_cast<IHandleSet*>(set.Get())));
}

// Each case builds a set through the interface and states the list it must end with.
struct ListCase {
    const char* name;
    // Receives a new set with the default flags: sorted, no duplicates, IgnoreLow off.
    std::function<void(IHandleSet2&)> build;
    Handles expected;
    // The flags at the end, in the order Sorted, AllowDuplicates, IgnoreLow.
    Flags flags;
};

TEST(HandleSet, KeepsTheListInTheOrderItsFlagsAsk) {
    const ListCase cases[] = {
        {"sorted on insertion",
         [](IHandleSet2& s) {
             s.AddHandle(5);
             s.AddHandle(3);
         },
         Ids({3, 5}),
         {1, 0, 0}},
        {"appended once unsorted",
         [](IHandleSet2& s) {
             s.AddHandle(5);
             s.AddHandle(3);
             // Turning Sorted off leaves 3, 5 as they are. Only later additions go to the end,
             // hence 3, 5, 1.
             s.put_Sorted(0);
             s.AddHandle(1);
         },
         Ids({3, 5, 1}),
         {0, 0, 0}},
        {"duplicate refused",
         [](IHandleSet2& s) {
             s.AddHandle(3);
             s.AddHandle(3);
         },
         Ids({3}),
         {1, 0, 0}},
        {"low half compares signed",
         [](IHandleSet2& s) {
             // The Ex methods take the high half first, while the expected handles list the low
             // half first. Read as signed, 0x80000000 is the smallest value and 0xFFFFFFFF is -1,
             // so both come before 0.
             s.AddHandleEx(1, 0);
             s.AddHandleEx(1, 0xFFFFFFFF);
             s.AddHandleEx(1, 0x80000000);
             s.AddHandleEx(1, 0x7FFFFFFF);
         },
         {{0x80000000, 1}, {0xFFFFFFFF, 1}, {0, 1}, {0x7FFFFFFF, 1}},
         {1, 0, 0}},
        {"high half compares signed",
         [](IHandleSet2& s) {
             s.AddHandleEx(0, 0);
             // -1 sorts before 0; compared unsigned it would come last.
             s.AddHandleEx(-1, 0);
         },
         {{0, -1}, {0, 0}},
         {1, 0, 0}},
        {"IgnoreLow puts a new equal handle before its equals",
         [](IHandleSet2& s) {
             s.put_SetIgnoreLow(1);
             // Needed because 7 and 9 count as equal once low halves are ignored, so the second
             // would otherwise be refused.
             s.put_AllowDuplicates(1);
             s.AddHandleEx(1, 7);
             // The insertion point is the first place that keeps the order, in front of the equal
             // entry, so 9 ends up before 7.
             s.AddHandleEx(1, 9);
         },
         {{9, 1}, {7, 1}},
         {1, 1, 1}},
        {"sorting is stable under IgnoreLow",
         [](IHandleSet2& s) {
             s.put_Sorted(0);
             s.put_AllowDuplicates(1);
             s.put_SetIgnoreLow(1);
             s.AddHandleEx(2, 1);
             s.AddHandleEx(1, 8);
             s.AddHandleEx(1, 3);
             // 8 and 3 share high half 1 and keep the order they were added in, while high half 2
             // moves behind them. Sorting once does not turn the Sorted flag on.
             s.Sort();
         },
         {{8, 1}, {3, 1}, {1, 2}},
         {0, 1, 1}},
        {"Sorted on sorts an unsorted list",
         [](IHandleSet2& s) {
             s.put_Sorted(0);
             s.AddHandle(9);
             s.AddHandle(4);
             // A list flagged as sorted has to be ascending from that moment on, so the setter
             // itself puts 9, 4 in order.
             s.put_Sorted(1);
         },
         Ids({4, 9}),
         {1, 0, 0}},
        {"RemoveDuplicates sorts and keeps Sorted off",
         [](IHandleSet2& s) {
             s.put_Sorted(0);
             s.put_AllowDuplicates(1);
             for (LONG id : {3, 1, 3, 2}) {
                 s.AddHandle(id);
             }
             // 3, 1, 3, 2 becomes 1, 2, 3. Neither flag changes, so duplicates may be added again
             // afterwards.
             s.RemoveDuplicates();
         },
         Ids({1, 2, 3}),
         {0, 1, 0}},
        {"AllowDuplicates off removes duplicates",
         [](IHandleSet2& s) {
             s.put_Sorted(0);
             s.put_AllowDuplicates(1);
             for (LONG id : {3, 1, 3}) {
                 s.AddHandle(id);
             }
             // The setter has to restore the rule it announces. The list also comes out ascending,
             // from 3, 1, 3 to 1, 3, although Sorted is off.
             s.put_AllowDuplicates(0);
         },
         Ids({1, 3}),
         {0, 0, 0}},
        {"IgnoreLow on drops repeated high halves",
         [](IHandleSet2& s) {
             s.put_Sorted(0);
             s.AddHandleEx(1, 5);
             // Accepted although duplicates are off, because with low halves counted {2, 1} and
             // {5, 1} are different handles.
             s.AddHandleEx(1, 2);
             s.AddHandleEx(0, 9);
             // Now the two handles with high half 1 are equal. The first one added, with low 5,
             // stays, and the list is left ascending by high half.
             s.put_SetIgnoreLow(1);
         },
         {{9, 0}, {5, 1}},
         {0, 0, 1}},
        {"one deletion per call among duplicates",
         [](IHandleSet2& s) {
             s.put_AllowDuplicates(1);
             for (LONG id : {4, 4, 4, 6}) {
                 s.AddHandle(id);
             }
             // Takes one of the three 4s. The next call names a handle that is not in the set and
             // changes nothing.
             s.DelHandle(4);
             s.DelHandle(7);
         },
         Ids({4, 4, 6}),
         {1, 1, 0}},
        {"delete at a position, outside positions ignored",
         [](IHandleSet2& s) {
             for (LONG id : {1, 2, 3}) {
                 s.AddHandle(id);
             }
             // Positions start at 1, so this removes the handle 2. Two handles are left, which
             // puts both 0 and 3 outside the range.
             s.DelHandleAtPos(2);
             s.DelHandleAtPos(0);
             s.DelHandleAtPos(3);
         },
         Ids({1, 3}),
         {1, 0, 0}},
        {"Clear keeps the flags",
         [](IHandleSet2& s) {
             s.put_Sorted(0);
             s.put_AllowDuplicates(1);
             s.AddHandle(1);
             s.Clear();
         },
         {},
         {0, 1, 0}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IHandleSet2> set = MakeComObject<selection::CHandleSet>();
        // The calls inside are not checked one by one; the list and the flags at the end tell
        // whether they worked.
        c.build(*set);
        EXPECT_EQ(Contents(set.Get()), c.expected);
        EXPECT_EQ(FlagsOf(set.Get()), c.flags);
    }
}

TEST(HandleSet, InsertsOnlyWhereTheListStaysValid) {
    struct Case {
        const char* name;
        Handles start;
        Flags flags;
        LONG id;
        // Counted from 1. The handle goes in front of the one now at this position.
        LONG pos;
        LONG inserted;
        Handles expected;
    };
    // Positions from 1 to Count are accepted, so nothing can be appended this way and an empty set
    // takes nothing. In 10, 20, 30 position 2 lies between 10 and 20: 15 fits there and 25 does
    // not.
    const Case cases[] = {
        {"empty set refuses", {}, {0, 1, 0}, 1, 1, 0, {}},
        {"Count + 1 refused", Ids({1, 2}), {0, 0, 0}, 3, 3, 0, Ids({1, 2})},
        {"position 0 refused", Ids({1, 2}), {0, 0, 0}, 3, 0, 0, Ids({1, 2})},
        {"sorted, fits between", Ids({10, 20, 30}), {1, 0, 0}, 15, 2, 1, Ids({10, 15, 20, 30})},
        {"sorted, out of order", Ids({10, 20, 30}), {1, 0, 0}, 25, 2, 0, Ids({10, 20, 30})},
        {"sorted, before the first", Ids({10, 20}), {1, 0, 0}, 5, 1, 1, Ids({5, 10, 20})},
        {"sorted, position 1 too large", Ids({10, 20}), {1, 0, 0}, 15, 1, 0, Ids({10, 20})},
        {"unsorted, anywhere", Ids({10, 20}), {0, 0, 0}, 99, 1, 1, Ids({99, 10, 20})},
        {"duplicate refused", Ids({10, 20}), {0, 0, 0}, 20, 1, 0, Ids({10, 20})},
        {"duplicate allowed", Ids({10, 20}), {0, 1, 0}, 20, 1, 1, Ids({20, 10, 20})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IHandleSet2> set = MakeSet(c.start, c.flags);
        LONG inserted = -1;
        // A refusal is not an error: the call answers S_OK and only the out value says whether the
        // handle went in.
        EXPECT_EQ(set->InsertHandle(c.id, c.pos, &inserted), S_OK);
        EXPECT_EQ(inserted, c.inserted);
        EXPECT_EQ(Contents(set.Get()), c.expected);
        LONG in = 0;
        set->HandleIn(c.id, &in);
        const Handle h{static_cast<ULONG>(c.id), 0};
        // Membership must follow the list: a refused new handle must not be found, while a refused
        // duplicate is still found through its earlier entry.
        EXPECT_EQ(in != 0, std::find(c.expected.begin(), c.expected.end(), h) != c.expected.end());
    }
}

TEST(HandleSet, AnswersPositionsAndOutOfRangeQueries) {
    ComPtr<IHandleSet2> set = MakeSet(Ids({10, 20, 30}));
    LONG pos = 0;
    set->HandlePos(20, &pos);
    EXPECT_EQ(pos, 2);
    set->HandlePos(25, &pos);
    // -1 means absent, so it cannot be mistaken for a position, which is 1 or more.
    EXPECT_EQ(pos, -1);
    LONG high = 7;
    ULONG low = 7;
    // Position 0 is outside the range, yet the call succeeds and writes zeros over both presets.
    // Callers cannot tell this from a stored handle 0 by the result alone.
    EXPECT_EQ(set->GetHandleEx(0, &high, &low), S_OK);
    EXPECT_EQ(high, 0);
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(set->GetHandleEx(1, &high, nullptr), E_POINTER);
    LONG id = 7;
    // One past the three handles: again 0 and no error.
    set->GetHandle(4, &id);
    EXPECT_EQ(id, 0);
    set->GetHandle(3, &id);
    EXPECT_EQ(id, 30);
    EXPECT_EQ(set->get_Count(nullptr), E_POINTER);
    EXPECT_EQ(set->HandleIn(1, nullptr), E_POINTER);

    LONG swapped = -1;
    EXPECT_EQ(set->SwapHandle(1, 3, &swapped), S_OK);
    EXPECT_EQ(swapped, 0); // a sorted set keeps its order
    set->put_Sorted(0);
    // Swapping a position with itself counts as done once the set is unsorted.
    set->SwapHandle(2, 2, &swapped);
    EXPECT_EQ(swapped, 1);
    set->SwapHandle(1, 3, &swapped);
    EXPECT_EQ(swapped, 1);
    // Position 4 is outside the three entries, so nothing moves and the list stays 30, 20, 10 from
    // the swap before.
    set->SwapHandle(1, 4, &swapped);
    EXPECT_EQ(swapped, 0);
    EXPECT_EQ(Contents(set.Get()), Ids({30, 20, 10}));
    // Unsorted: the position is that of the first equal entry from the front.
    set->HandlePos(10, &pos);
    EXPECT_EQ(pos, 3);
}

// The set algebra, checked through the results' contents and flags.
TEST(HandleSet, CombinesSetsIntoNewAscendingSets) {
    using Op = HRESULT (IHandleSet2::*)(IHandleSet2*, IHandleSet2**);
    struct Case {
        const char* name;
        // A pointer to the member function, so one loop can run all four operations.
        Op op;
        Handles a;
        // Used for both operands, because sets that differ in IgnoreLow are refused.
        Flags aFlags;
        Handles b;
        Handles expected;
    };
    const Flags unsortedDup{0, 1, 0};
    const Flags ignoreLowDup{0, 1, 1};
    // Results hold each handle once and ascending, even from unsorted operands with duplicates: 5,
    // 3, 3, 1 and 3, 5, 7 give 3, 5. Under IgnoreLow {5, 1} and {9, 1} are equal and the one from
    // A is reported, low half 5 included.
    const Case cases[] = {
        {"not", &IHandleSet2::NotOperationEx, Ids({1, 2, 3}), {}, Ids({2}), Ids({1, 3})},
        {"xor", &IHandleSet2::XorOperationEx, Ids({1, 2, 3}), {}, Ids({2, 4}), Ids({1, 3, 4})},
        {"or", &IHandleSet2::OrOperationEx, Ids({3, 1}), unsortedDup, Ids({2, 3}), Ids({1, 2, 3})},
        {"and", &IHandleSet2::AndOperationEx, Ids({5, 3, 3, 1}), unsortedDup, Ids({3, 5, 7}),
         Ids({3, 5})},
        {"or takes A's handle among equals",
         &IHandleSet2::OrOperationEx,
         {{5, 1}, {1, 2}},
         ignoreLowDup,
         {{9, 1}, {4, 3}},
         {{5, 1}, {1, 2}, {4, 3}}},
        {"and takes A's first equal",
         &IHandleSet2::AndOperationEx,
         {{5, 1}, {6, 1}},
         ignoreLowDup,
         {{9, 1}},
         {{5, 1}}},
        {"empty operands", &IHandleSet2::XorOperationEx, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IHandleSet2> a = MakeSet(c.a, c.aFlags);
        ComPtr<IHandleSet2> b = MakeSet(c.b, c.aFlags);
        // Kept to show that working on an unsorted operand does not sort the operand itself.
        const Handles aBefore = Contents(a.Get());
        ComPtr<IHandleSet2> result;
        // The parentheses are required, since a call binds tighter than the member pointer
        // operator.
        ASSERT_EQ(((*a).*c.op)(b.Get(), result.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(result);
        EXPECT_EQ(Contents(result.Get()), c.expected);
        // The result inherits no flags: even operands that ignore low halves yield a set that
        // compares them.
        EXPECT_EQ(FlagsOf(result.Get()), (Flags{0, 0, 0}));
        EXPECT_EQ(Contents(a.Get()), aBefore);
        EXPECT_NE(result.Get(), a.Get());
    }
}

TEST(HandleSet, RefusesOperandsItCannotCombine) {
    ComPtr<IHandleSet2> a = MakeSet(Ids({1, 2}));
    // Differs from the first set in IgnoreLow, so the two have no common idea of which handles are
    // equal.
    ComPtr<IHandleSet2> ignoring = MakeSet(Ids({1}), {1, 0, 1});
    using Op = HRESULT (IHandleSet2::*)(IHandleSet2*, IHandleSet2**);
    for (Op op : {&IHandleSet2::NotOperationEx, &IHandleSet2::OrOperationEx,
                  &IHandleSet2::AndOperationEx, &IHandleSet2::XorOperationEx}) {
        // Starts as a non-null pointer so that the null checked below must have been written. It
        // holds no reference and needs no release.
        IHandleSet2* out = a.Get();
        EXPECT_EQ(((*a).*op)(ignoring.Get(), &out), E_UNEXPECTED);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(((*a).*op)(nullptr, &out), E_POINTER);
        EXPECT_EQ(((*a).*op)(a.Get(), nullptr), E_POINTER);
    }
    // The IHandleSet forms answer the same.
    IHandleSet* out1 = a.Get();
    EXPECT_EQ(a->OrOperation(ignoring.Get(), &out1), E_UNEXPECTED);
    EXPECT_EQ(out1, nullptr);

    // An object that only looks like a handle set is not combined, and OutSet stays as it was.
    class CForeign final : public ComObject<CForeign, IHandleSet> {
    public:
        // No method here does anything, so code that tried to read this object through the
        // interface would get E_NOTIMPL.
        HRESULT get_Sorted(LONG*) override { return E_NOTIMPL; }
        HRESULT put_Sorted(LONG) override { return E_NOTIMPL; }
        HRESULT get_AllowDuplicates(LONG*) override { return E_NOTIMPL; }
        HRESULT put_AllowDuplicates(LONG) override { return E_NOTIMPL; }
        HRESULT get_Count(LONG*) override { return E_NOTIMPL; }
        HRESULT AddHandle(LONG) override { return E_NOTIMPL; }
        HRESULT InsertHandle(LONG, LONG, LONG*) override { return E_NOTIMPL; }
        HRESULT DelHandle(LONG) override { return E_NOTIMPL; }
        HRESULT DelHandleAtPos(LONG) override { return E_NOTIMPL; }
        HRESULT HandleIn(LONG, LONG*) override { return E_NOTIMPL; }
        HRESULT HandlePos(LONG, LONG*) override { return E_NOTIMPL; }
        HRESULT GetHandle(LONG, LONG*) override { return E_NOTIMPL; }
        HRESULT SwapHandle(LONG, LONG, LONG*) override { return E_NOTIMPL; }
        HRESULT Clear() override { return E_NOTIMPL; }
        HRESULT NotOperation(IHandleSet*, IHandleSet**) override { return E_NOTIMPL; }
        HRESULT OrOperation(IHandleSet*, IHandleSet**) override { return E_NOTIMPL; }
        HRESULT AndOperation(IHandleSet*, IHandleSet**) override { return E_NOTIMPL; }
        HRESULT XorOperation(IHandleSet*, IHandleSet**) override { return E_NOTIMPL; }
        HRESULT Copy(IHandleSet**) override { return E_NOTIMPL; }
        HRESULT Sort() override { return E_NOTIMPL; }
        HRESULT RemoveDuplicates() override { return E_NOTIMPL; }
    };
    ComPtr<CForeign> foreign = MakeComObject<CForeign>();
    IHandleSet* untouched = a.Get();
    // S_OK comes back although no set was made. A caller has to look at the out pointer, not just
    // at the result.
    EXPECT_EQ(a->XorOperation(foreign.Get(), &untouched), S_OK);
    EXPECT_EQ(untouched, a.Get());
}

TEST(HandleSet, CopiesListIndexAndFlags) {
    ComPtr<IHandleSet2> set = MakeSet(Ids({7, 3, 7}), {0, 1, 0});
    ComPtr<IHandleSet2> copy;
    ASSERT_EQ(set->CopyEx(copy.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(Contents(copy.Get()), Ids({7, 3, 7}));
    EXPECT_EQ(FlagsOf(copy.Get()), (Flags{0, 1, 0}));
    // The copy is independent of the original.
    copy->DelHandle(7);
    // The deletion takes the first 7 from the front, so 7, 3, 7 becomes 3, 7.
    EXPECT_EQ(Contents(copy.Get()), Ids({3, 7}));
    EXPECT_EQ(Contents(set.Get()), Ids({7, 3, 7}));
    LONG in = 0;
    copy->HandleIn(7, &in);
    // One 7 is still in the copy. Had its index not counted both of them, membership would have
    // ended with the first deletion.
    EXPECT_EQ(in, 1);
    EXPECT_EQ(set->CopyEx(nullptr), E_POINTER);
}

// A random walk of changes on every combination of flags, against a plain list that follows
// the same rules: list contents, positions and membership must agree after every step.
TEST(HandleSet, AgreesWithAPlainListUnderRandomChanges) {
    // A fixed seed gives the same walk on each run, so a failing step can be repeated.
    std::mt19937 random(20240611);
    // The three bits of the counter are the three flags; 5, for example, is Sorted with IgnoreLow.
    for (int flags = 0; flags < 8; ++flags) {
        const Flags f{flags & 1, (flags >> 1) & 1, (flags >> 2) & 1};
        SCOPED_TRACE(::testing::PrintToString(f));
        ComPtr<IHandleSet2> set = MakeSet({}, f);
        // The model compares with the set's own order type, so an error in that order would not
        // show here. The fixed cases above cover it.
        const selection::HandleOrder order{f.ignoreLow != 0};
        Handles model;
        const auto contains = [&](const Handle& h) {
            return std::any_of(model.begin(), model.end(),
                               [&](const Handle& e) { return order.Equal(e, h); });
        };
        // Finds the entry that a deletion takes and whose position is reported. For an absent
        // handle a sorted list gives just the insertion point, so callers ask contains first.
        const auto first = [&](const Handle& h) {
            if (f.sorted) {
                return std::lower_bound(model.begin(), model.end(), h, order);
            }
            return std::find_if(model.begin(), model.end(),
                                [&](const Handle& e) { return order.Equal(e, h); });
        };
        for (int step = 0; step < 600; ++step) {
            // Low halves are 0xFFFFFFFF, 0, 1 or 2 and high halves -1, 0 or 1. With just 12
            // possible handles, repeats and successful deletions are frequent.
            const Handle h{static_cast<ULONG>(random() % 4) - 1,
                           static_cast<LONG>(random() % 3) - 1};
            switch (random() % 3) {
            case 0:
                set->AddHandleEx(h.high, h.low);
                if (f.allowDuplicates || !contains(h)) {
                    if (f.sorted) {
                        // The lower bound puts the new handle in front of its equals. Under
                        // IgnoreLow this can be seen, as equal handles may have different low
                        // halves.
                        model.insert(std::lower_bound(model.begin(), model.end(), h, order), h);
                    } else {
                        model.push_back(h);
                    }
                }
                break;
            case 1:
                set->DelHandleEx(h.high, h.low);
                if (contains(h)) {
                    model.erase(first(h));
                }
                break;
            default:
                // Guards the remainder below, which would divide by zero for an empty list.
                if (!model.empty()) {
                    const auto pos = static_cast<LONG>(random() % model.size()) + 1;
                    set->DelHandleAtPos(pos);
                    // Position 1 is the element at index 0.
                    model.erase(model.begin() + (pos - 1));
                }
                break;
            }
            // Stops at the first difference, since the steps after it would compare two lists that
            // have already parted.
            ASSERT_EQ(Contents(set.Get()), model) << "step " << step;
            LONG in = 0;
            LONG pos = 0;
            // Asks about the handle just used, whether it was added, refused, deleted or left
            // alone.
            set->HandleInEx(h.high, h.low, &in);
            set->HandlePosEx(h.high, h.low, &pos);
            ASSERT_EQ(in != 0, contains(h));
            ASSERT_EQ(pos, contains(h) ? static_cast<LONG>(first(h) - model.begin()) + 1 : -1);
        }
    }
}

// Many additions in a row, in any order, leave the list and the index as the same additions
// one by one: the positions, which of equal handles a deletion takes and which the set algebra
// reports.
TEST(HandleSet, AgreesWithAPlainListWhenManyAdditionsComeBetweenReads) {
    std::mt19937 random(20261230);
    for (int flags = 0; flags < 8; ++flags) {
        const Flags f{flags & 1, (flags >> 1) & 1, (flags >> 2) & 1};
        SCOPED_TRACE(::testing::PrintToString(f));
        ComPtr<IHandleSet2> set = MakeSet({}, f);
        // Must ignore low halves exactly as the set does, or the union below would be refused.
        const ComPtr<IHandleSet2> empty = MakeSet({}, {0, 0, f.ignoreLow});
        const selection::HandleOrder order{f.ignoreLow != 0};
        // What the set should show, in list order. A sorted list has the newest of equal handles
        // first, the reverse of the index.
        Handles list;
        Handles index; // equal handles in the order they came
        const auto contains = [&](const Handle& h) {
            return std::any_of(index.begin(), index.end(),
                               [&](const Handle& e) { return order.Equal(e, h); });
        };
        // The rounds build on each other: the set is not emptied in between, so additions meet a
        // list that is already filled.
        for (int round = 0; round < 40; ++round) {
            const int additions = static_cast<int>(random() % 60) + 1;
            for (int i = 0; i < additions; ++i) {
                // Every other round beyond all the handles before it.
                const ULONG low = round % 2 == 0 ? random() % 40 : 100 + round * 8 + random() % 8;
                // Even rounds draw lows 0 to 39 with highs 0 to 4. Odd rounds use high 9 and a
                // fresh range of lows, 108 to 115 in round 1 and 124 to 131 in round 3. Under
                // IgnoreLow all handles with high 9 are equal.
                const Handle h{low, round % 2 == 0 ? static_cast<LONG>(random() % 5) : 9};
                // Nothing is read from the set inside this loop, so whatever it puts off until a
                // read piles up over the round.
                set->AddHandleEx(h.high, h.low);
                if (f.allowDuplicates || !contains(h)) {
                    // The upper bound places a handle behind its equals and the lower bound below
                    // places it in front. With 7 and then 9 under one high half and IgnoreLow on,
                    // the index has 7, 9 and a sorted list 9, 7.
                    index.insert(std::upper_bound(index.begin(), index.end(), h, order), h);
                    if (f.sorted) {
                        list.insert(std::lower_bound(list.begin(), list.end(), h, order), h);
                    } else {
                        list.push_back(h);
                    }
                }
            }
            // The first read after the whole round of additions.
            ASSERT_EQ(Contents(set.Get()), list) << "round " << round;
            // The set algebra takes the first of each run of equal handles in the index.
            Handles distinct;
            for (const Handle& h : index) {
                // Equal handles stand side by side in the index, so comparing with the last one
                // kept is enough to drop repeats.
                if (distinct.empty() || !order.Equal(distinct.back(), h)) {
                    distinct.push_back(h);
                }
            }
            ComPtr<IHandleSet2> united;
            // A union with an empty set adds nothing, so it shows which handle the index reports
            // for each group of equals.
            ASSERT_EQ(set->OrOperationEx(empty.Get(), united.ReleaseAndGetAddressOf()), S_OK);
            ASSERT_EQ(Contents(united.Get()), distinct) << "round " << round;
            // A few deletions between the rounds.
            for (int i = 0; i < 5; ++i) {
                const Handle h{static_cast<ULONG>(random() % 40), static_cast<LONG>(random() % 5)};
                set->DelHandleEx(h.high, h.low);
                // The lower bound is the oldest of the equal handles in the index.
                const auto indexed = std::lower_bound(index.begin(), index.end(), h, order);
                if (indexed != index.end() && order.Equal(*indexed, h)) {
                    index.erase(indexed);
                    // The list gives up its own first equal entry. Under IgnoreLow that may be
                    // another handle than the one taken from the index: with 7 added before 9 a
                    // sorted list loses 9 and the index loses 7.
                    const auto listed =
                        f.sorted ? std::lower_bound(list.begin(), list.end(), h, order)
                                 : std::find_if(list.begin(), list.end(),
                                                [&](const Handle& e) { return order.Equal(e, h); });
                    // No check for the end is needed: both lists gain and lose equal handles
                    // together, so a match in the index means one here too.
                    list.erase(listed);
                }
            }
        }
    }
}

} // namespace
