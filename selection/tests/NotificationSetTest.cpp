// Named notification sets: sharing, change reports, names and the life of a name's entry.

#include "selection/NotificationSet.h"
#include "selection/NameRegistry.h"
#include "selection/tests/SelectionTestSupport.h"

#include <random>

namespace {

using namespace seltest;

class NotificationSetTest : public ::testing::Test {
protected:
    // Runs after the test's local sets are gone but while the fixture's managers still exist. The
    // registry is shared by all tests, so a name left behind could hand its selection to a later
    // one.
    void TearDown() override {
        // Every test releases its sets: no name may stay behind.
        EXPECT_TRUE(selection::NameRegistry::Instance()->Names().empty());
    }

    // Asks through the newer manager interface. Both the name and the sink may be null: null is a
    // name of its own, and a set without a sink is told nothing.
    ComPtr<INotificationSet2> Join2(const char16_t* name, CSink2* sink) {
        Text text(name);
        ComPtr<INotificationSet2> set;
        EXPECT_EQ(m_manager2->GetNotificationSet(text, sink, set.ReleaseAndGetAddressOf()), S_OK);
        return set;
    }
    // The same request through the older interface, whose sinks get no Param. Both kinds of set
    // can share a name.
    ComPtr<INotificationSet> Join1(const char16_t* name, CSink1* sink) {
        Text text(name);
        ComPtr<INotificationSet> set;
        EXPECT_EQ(m_manager1->GetNotificationSet(text, sink, set.ReleaseAndGetAddressOf()), S_OK);
        return set;
    }
    // Fetches the shared set anew on each call, because set operations put another object in its
    // place.
    static Handles Selection(INotificationSet* set) {
        ComPtr<IHandleSet> shared;
        EXPECT_EQ(set->get_Set(shared.ReleaseAndGetAddressOf()), S_OK);
        return Contents(shared.Get());
    }

    // One object seen through two interfaces. It is declared before the two pointers that are
    // initialized from it.
    ComPtr<selection::CNotificationManager> m_object =
        MakeComObject<selection::CNotificationManager>();
    ComPtr<INotificationManager> m_manager1 = m_object;
    ComPtr<INotificationManager2> m_manager2 = m_object;
    // Shared by all sinks of a test, so the order of its entries is the order of the calls across
    // sinks.
    SinkLog m_log;
};

TEST_F(NotificationSetTest, SetsOfOneNameShareOneHandleSet) {
    ComPtr<INotificationSet2> a = Join2(u"Selection", nullptr);
    ComPtr<INotificationSet2> b = Join2(u"Selection", nullptr);
    // Each request makes its own notification set; only the handle set behind the two is common.
    ASSERT_NE(a.Get(), b.Get());
    EXPECT_EQ(a->AddItem(4), S_OK);
    LONG count = 0;
    EXPECT_EQ(b->get_Count(&count), S_OK);
    EXPECT_EQ(count, 1);
    ComPtr<IHandleSet> sharedA;
    ComPtr<IHandleSet> sharedB;
    a->get_Set(sharedA.ReleaseAndGetAddressOf());
    b->get_Set(sharedB.ReleaseAndGetAddressOf());
    // The same object and not a copy with equal contents, so changes made directly on it are seen
    // by both.
    EXPECT_EQ(sharedA.Get(), sharedB.Get());
    LONG in = 0;
    b->InSet(4, &in);
    EXPECT_EQ(in, 1);

    // Other names are other selections: case matters, and null differs from empty.
    ComPtr<INotificationSet2> upper = Join2(u"SELECTION", nullptr);
    ComPtr<INotificationSet2> empty = Join2(u"", nullptr);
    ComPtr<INotificationSet2> none = Join2(nullptr, nullptr);
    for (INotificationSet2* other : {upper.Get(), empty.Get(), none.Get()}) {
        other->get_Count(&count);
        EXPECT_EQ(count, 0);
    }
    // An item under the empty name must not appear under the null name.
    empty->AddItem(1);
    none->get_Count(&count);
    EXPECT_EQ(count, 0);
    BSTR name = nullptr;
    ASSERT_EQ(none->get_Name(&name), S_OK);
    // The null name reads back as an empty string and not as a null pointer, so the two names
    // cannot be told apart through get_Name.
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(SysStringLen(name), 0u);
    SysFreeString(name);
    // Two sets share the first name, and the other three have one each.
    EXPECT_EQ(selection::NameRegistry::Instance()->Names().size(), 4u);
}

TEST_F(NotificationSetTest, ReportsEveryChangeToEverySinkOfTheNameInCreationOrder) {
    // The numbers follow the order in which the sets are made below. 3 is left out for the set
    // without a sink, and 9 belongs to another name and must not turn up in the log.
    ComPtr<CSink2> s1 = MakeComObject<CSink2>(&m_log, 1);
    ComPtr<CSink1> s2 = MakeComObject<CSink1>(&m_log, 2);
    ComPtr<CSink2> s4 = MakeComObject<CSink2>(&m_log, 4);
    ComPtr<CSink2> other = MakeComObject<CSink2>(&m_log, 9);
    ComPtr<INotificationSet2> first = Join2(u"Sel", s1.Get());
    ComPtr<INotificationSet> second = Join1(u"Sel", s2.Get());
    ComPtr<INotificationSet2> silent = Join2(u"Sel", nullptr);
    ComPtr<INotificationSet2> fourth = Join2(u"Sel", s4.Get());
    ComPtr<INotificationSet2> elsewhere = Join2(u"Other", other.Get());

    // A change through the set without a sink reaches all the sinks of the name.
    ASSERT_EQ(silent->AddItemEx(0, 5, 1, 42), S_OK);
    // Three calls for four sets of the name, since one has no sink.
    ASSERT_EQ(m_log.calls.size(), 3u);
    const int order[] = {1, 2, 4};
    for (size_t i = 0; i < 3; ++i) {
        const SinkCall& call = m_log.calls[i];
        EXPECT_EQ(call.sink, order[i]);
        EXPECT_EQ(call.selection, Ids({5}));
        EXPECT_EQ(call.added, Ids({5}));
        EXPECT_EQ(call.removed, Handles{});
        EXPECT_EQ(call.name, u"Sel");
        // The older sink is not given a Param, and the log has -1 in its place.
        EXPECT_EQ(call.param, call.sink == 2 ? -1 : 42);
    }

    // The caller's own sink is told too; the 32-bit methods pass Param 0.
    m_log.calls.clear();
    // Replaces the whole selection, so 5 is removed and 6 added in a single report.
    ASSERT_EQ(second->ExclusiveAddItem(6), S_OK);
    ASSERT_EQ(m_log.calls.size(), 3u);
    EXPECT_EQ(m_log.calls[0].param, 0);
    EXPECT_EQ(m_log.calls[1].sink, 2);
    EXPECT_EQ(m_log.calls[1].added, Ids({6}));
    EXPECT_EQ(m_log.calls[1].removed, Ids({5}));

    // A change that changes nothing is still reported, with nothing added or removed.
    m_log.calls.clear();
    // 6 is already selected.
    fourth->AddItem(6);
    ASSERT_EQ(m_log.calls.size(), 3u);
    EXPECT_EQ(m_log.calls[2].added, Handles{});
    EXPECT_EQ(m_log.calls[2].removed, Handles{});

    // Notify 0 reports nothing.
    m_log.calls.clear();
    // The third argument is Notify and the fourth Param.
    fourth->AddItemEx(0, 7, 0, 1);
    fourth->ClearEx(0, 1);
    EXPECT_TRUE(m_log.calls.empty());
}

// An item change reports as added and removed what a comparison of the selection before and
// after gives, whatever the shared set's flags.
TEST_F(NotificationSetTest, ItemChangesReportWhatTheComparisonOfBeforeAndAfterGives) {
    std::mt19937 random(7);
    for (int flags = 0; flags < 8; ++flags) {
        const Flags f{flags & 1, (flags >> 1) & 1, (flags >> 2) & 1};
        SCOPED_TRACE(::testing::PrintToString(f));
        // One sink on one set, so each change should leave exactly one entry in the log.
        ComPtr<CSink2> sink = MakeComObject<CSink2>(&m_log, 1);
        ComPtr<INotificationSet2> set = Join2(u"Items", sink.Get());
        {
            ComPtr<IHandleSet> shared;
            ASSERT_EQ(set->get_Set(shared.ReleaseAndGetAddressOf()), S_OK);
            ComPtr<IHandleSet2> shared2;
            // IgnoreLow can be set only through the newer interface, while get_Set hands out the
            // older one.
            ASSERT_EQ(shared->QueryInterface(IID_IHandleSet2, shared2.PutVoid()), S_OK);
            shared2->put_SetIgnoreLow(f.ignoreLow);
            shared2->put_AllowDuplicates(f.allowDuplicates);
            // The flags are in place before the first handle, so the set itself decides which of
            // the four it keeps: all with duplicates allowed, three with both AllowDuplicates and
            // IgnoreLow off, and {5, 1} and {5, 2} with IgnoreLow alone.
            shared2->put_Sorted(f.sorted);
            // Handles of equal high halves, and with duplicates allowed a handle twice.
            for (const Handle& h : Handles{{5, 1}, {6, 1}, {5, 2}, {5, 2}}) {
                shared2->AddHandleEx(h.high, h.low);
            }
        }
        for (int step = 0; step < 60; ++step) {
            // Lows 4 to 7 and highs 0 to 2 overlap the starting handles, so the steps meet exact
            // matches, matches in the high half only and strangers.
            const Handle h{static_cast<ULONG>(random() % 4) + 4, static_cast<LONG>(random() % 3)};
            ComPtr<IHandleSet> shared;
            set->get_Set(shared.ReleaseAndGetAddressOf());
            ComPtr<IHandleSet2> before;
            ComPtr<IHandleSet2> shared2;
            // Taken before the change and read after it, so the comparison also relies on item
            // changes working on the shared object itself rather than replacing it.
            shared->QueryInterface(IID_IHandleSet2, shared2.PutVoid());
            // The copy has the same flags as the shared set, without which the differences below
            // could be refused.
            ASSERT_EQ(shared2->CopyEx(before.ReleaseAndGetAddressOf()), S_OK);
            m_log.calls.clear();
            switch (random() % 3) {
            case 0:
                ASSERT_EQ(set->AddItemEx(h.high, h.low, 1, step), S_OK);
                break;
            case 1:
                ASSERT_EQ(set->SubItemEx(h.high, h.low, 1, step), S_OK);
                break;
            default:
                ASSERT_EQ(set->XorItemEx(h.high, h.low, 1, step), S_OK);
                break;
            }
            ComPtr<IHandleSet2> added;
            ComPtr<IHandleSet2> removed;
            // What is there now but was not before counts as added; the next line turns the
            // operands round for what was removed.
            shared2->NotOperationEx(before.Get(), added.ReleaseAndGetAddressOf());
            before->NotOperationEx(shared2.Get(), removed.ReleaseAndGetAddressOf());
            ASSERT_EQ(m_log.calls.size(), 1u);
            EXPECT_EQ(m_log.calls[0].added, Contents(added.Get())) << "step " << step;
            EXPECT_EQ(m_log.calls[0].removed, Contents(removed.Get())) << "step " << step;
            EXPECT_EQ(m_log.calls[0].selection, Contents(shared2.Get())) << "step " << step;
        }
        // The last set of the name goes here, so the next combination of flags starts with a new,
        // empty handle set.
        set = nullptr;
    }
}

TEST_F(NotificationSetTest, ChangesTheSelectionAsEachOperationSays) {
    using Change = std::function<HRESULT(INotificationSet2&, IHandleSet2*)>;
    struct Case {
        const char* name;
        // Gets the operand in every case; changes of a single item and Clear ignore it.
        Change change;
        Handles operand;
        Handles expected;
        Handles added;
        Handles removed;
    };
    // Each case starts from 1, 2. XorSet with 2, 3 drops the common 2 and gains 3. ExclusiveXorSet
    // keeps just what the operand has and the selection lacks, so 3 is left. ExclusiveAddSet makes
    // the operand the selection; 2 is in both and is reported neither as added nor as removed.
    const Case cases[] = {
        {"AddSet",
         [](INotificationSet2& n, IHandleSet2* s) { return n.AddSet(s); },
         Ids({2, 3}),
         Ids({1, 2, 3}),
         Ids({3}),
         {}},
        {"SubSet",
         [](INotificationSet2& n, IHandleSet2* s) { return n.SubSet(s); },
         Ids({2}),
         Ids({1}),
         {},
         Ids({2})},
        {"XorSet", [](INotificationSet2& n, IHandleSet2* s) { return n.XorSet(s); }, Ids({2, 3}),
         Ids({1, 3}), Ids({3}), Ids({2})},
        {"ExclusiveXorSet",
         [](INotificationSet2& n, IHandleSet2* s) { return n.ExclusiveXorSet(s); }, Ids({2, 3}),
         Ids({3}), Ids({3}), Ids({1, 2})},
        {"ExclusiveAddSet",
         [](INotificationSet2& n, IHandleSet2* s) { return n.ExclusiveAddSet(s); }, Ids({2, 3}),
         Ids({2, 3}), Ids({3}), Ids({1})},
        {"SubItem",
         [](INotificationSet2& n, IHandleSet2*) { return n.SubItem(1); },
         {},
         Ids({2}),
         {},
         Ids({1})},
        {"XorItem of a selected handle",
         [](INotificationSet2& n, IHandleSet2*) { return n.XorItem(2); },
         {},
         Ids({1}),
         {},
         Ids({2})},
        {"XorItem of another handle",
         [](INotificationSet2& n, IHandleSet2*) { return n.XorItem(3); },
         {},
         Ids({1, 2, 3}),
         Ids({3}),
         {}},
        {"ExclusiveXorItem of a selected handle",
         [](INotificationSet2& n, IHandleSet2*) { return n.ExclusiveXorItem(2); },
         {},
         {},
         {},
         Ids({1, 2})},
        {"ExclusiveXorItem of another handle",
         [](INotificationSet2& n, IHandleSet2*) { return n.ExclusiveXorItem(9); },
         {},
         Ids({9}),
         Ids({9}),
         Ids({1, 2})},
        {"Clear",
         [](INotificationSet2& n, IHandleSet2*) { return n.Clear(); },
         {},
         {},
         {},
         Ids({1, 2})},
    };
    ComPtr<CSink2> sink = MakeComObject<CSink2>(&m_log, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Local to the loop, so the name ends with each case and the next one begins with an empty
        // selection.
        ComPtr<INotificationSet2> set = Join2(u"Cases", sink.Get());
        // Notify is 0, which keeps the preparation out of the log.
        set->AddItemEx(0, 1, 0, 0);
        set->AddItemEx(0, 2, 0, 0);
        m_log.calls.clear();
        ComPtr<IHandleSet2> operand = MakeSet(c.operand);
        EXPECT_EQ(c.change(*set, operand.Get()), S_OK);
        EXPECT_EQ(Selection(set.Get()), c.expected);
        // One change gives one report, even where it removes old handles and adds new ones.
        ASSERT_EQ(m_log.calls.size(), 1u);
        EXPECT_EQ(m_log.calls[0].selection, c.expected);
        EXPECT_EQ(m_log.calls[0].added, c.added);
        EXPECT_EQ(m_log.calls[0].removed, c.removed);
    }
}

TEST_F(NotificationSetTest, SetOperationsReplaceTheSharedSet) {
    ComPtr<INotificationSet2> a = Join2(u"Replace", nullptr);
    ComPtr<INotificationSet2> b = Join2(u"Replace", nullptr);
    a->AddItem(3);
    // Holds the object shared so far, to see what becomes of it once it is replaced.
    ComPtr<IHandleSet> old;
    a->get_Set(old.ReleaseAndGetAddressOf());
    ASSERT_EQ(a->AddSet(MakeSet(Ids({1})).Get()), S_OK);
    LONG sorted = 1;
    b->get_Sorted(&sorted);
    // The shared set was sorted by default. The union is a new set with all flags off, and the
    // other set of the name sees that at once.
    EXPECT_EQ(sorted, 0);
    EXPECT_EQ(Selection(b.Get()), Ids({1, 3}));
    // A client holding the old object keeps it, no longer shared.
    EXPECT_EQ(Contents(old.Get()), Ids({3}));
    // Goes into the new shared set. If the old object were still in use, 0 would appear in it.
    a->AddItem(0);
    EXPECT_EQ(Contents(old.Get()), Ids({3}));

    // ExclusiveAddSet copies the operand with its flags.
    ComPtr<IHandleSet2> operand = MakeSet(Ids({8, 2}), {0, 1, 0});
    ASSERT_EQ(b->ExclusiveAddSetEx(operand.Get(), 0, 0), S_OK);
    // 8, 2 stays in the operand's order, because Sorted off came along with the copy.
    EXPECT_EQ(Selection(a.Get()), Ids({8, 2}));
    // Changing the operand afterwards must not reach the selection, which has its own copy.
    operand->AddHandle(5);
    EXPECT_EQ(Selection(a.Get()), Ids({8, 2}));
}

// A set operation that yields no set keeps the shared set and answers its failure, so every
// set of the name goes on working.
TEST_F(NotificationSetTest, KeepsTheSharedSetWhenASetOperationFails) {
    ComPtr<CSink2> sink = MakeComObject<CSink2>(&m_log, 1);
    ComPtr<INotificationSet2> a = Join2(u"Keep", sink.Get());
    ComPtr<INotificationSet2> b = Join2(u"Keep", nullptr);
    a->AddItem(1);
    ComPtr<IHandleSet> before;
    a->get_Set(before.ReleaseAndGetAddressOf());
    // Ignores low halves while the shared set does not, so the two cannot be combined.
    ComPtr<IHandleSet2> ignoring = MakeSet(Ids({2}), {1, 0, 1});
    using Op = HRESULT (INotificationSet2::*)(IHandleSet2*, LONG, LONG);
    for (Op op : {&INotificationSet2::AddSetEx, &INotificationSet2::SubSetEx,
                  &INotificationSet2::XorSetEx, &INotificationSet2::ExclusiveXorSetEx}) {
        // The failure of the underlying set operation comes back to the caller unchanged.
        EXPECT_EQ(((*a).*op)(ignoring.Get(), 1, 0), E_UNEXPECTED);
        EXPECT_EQ(((*a).*op)(nullptr, 1, 0), E_POINTER);
    }
    EXPECT_EQ(a->ExclusiveAddSetEx(nullptr, 1, 0), E_POINTER);
    EXPECT_EQ(a->AddSet(nullptr), E_POINTER);
    EXPECT_EQ(a->ExclusiveAddSet(nullptr), E_POINTER);
    ComPtr<IHandleSet> after;
    b->get_Set(after.ReleaseAndGetAddressOf());
    // The very same object, so clients that already hold the shared set stay connected.
    EXPECT_EQ(after.Get(), before.Get());
    EXPECT_EQ(b->AddItem(2), S_OK);
    EXPECT_EQ(Selection(a.Get()), Ids({1, 2}));
    // Each failed operation was still reported, with the selection unchanged.
    ASSERT_EQ(m_log.calls.size(), 13u);
    // The 13 calls are the first AddItem, eight from the loop, three for the null operands and the
    // AddItem through the other set. Index 3 is SubSetEx with the set that ignores low halves.
    EXPECT_EQ(m_log.calls[3].selection, Ids({1}));
}

TEST_F(NotificationSetTest, RenamesOnlyToAFreeName) {
    ComPtr<INotificationSet2> a = Join2(u"One", nullptr);
    ComPtr<INotificationSet2> b = Join2(u"One", nullptr);
    ComPtr<INotificationSet2> other = Join2(u"Two", nullptr);
    a->AddItem(1);
    EXPECT_EQ(a->put_Name(Text(u"Two")), S_FALSE);
    // A set's own current name is taken as well, so renaming to it answers S_FALSE and not S_OK.
    EXPECT_EQ(a->put_Name(Text(u"One")), S_FALSE);
    EXPECT_EQ(a->put_Name(Text(u"Three")), S_OK);
    BSTR name = nullptr;
    // Asked through the other set: the name belongs to the entry they share, so renaming one
    // renames both.
    ASSERT_EQ(b->get_Name(&name), S_OK);
    EXPECT_EQ(std::u16string(name), u"Three");
    SysFreeString(name);
    // The old name is free again and starts empty; the new one holds the selection.
    ComPtr<INotificationSet2> fresh = Join2(u"One", nullptr);
    LONG count = -1;
    fresh->get_Count(&count);
    // Starts at -1 above, so 0 has to be a real answer.
    EXPECT_EQ(count, 0);
    ComPtr<INotificationSet2> renamed = Join2(u"Three", nullptr);
    renamed->get_Count(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(a->get_Name(nullptr), E_POINTER);
}

TEST_F(NotificationSetTest, ANameEndsWithItsLastSet) {
    ComPtr<INotificationSet2> a = Join2(u"Gone", nullptr);
    a->AddItem(5);
    ComPtr<IHandleSet> kept;
    a->get_Set(kept.ReleaseAndGetAddressOf());
    // Changes a flag on the shared set, to see below that a later set of this name does not
    // inherit it.
    kept->put_Sorted(0);
    // The only set of the name. The handle set held above does not keep the name alive.
    a = nullptr;
    EXPECT_TRUE(selection::NameRegistry::Instance()->Names().empty());
    ComPtr<INotificationSet2> again = Join2(u"Gone", nullptr);
    LONG count = -1;
    LONG sorted = 0;
    again->get_Count(&count);
    again->get_Sorted(&sorted);
    EXPECT_EQ(count, 0);
    // Preset to 0, so this shows a new handle set with default flags and not the one held by the
    // client.
    EXPECT_EQ(sorted, 1);
    EXPECT_EQ(Contents(kept.Get()), Ids({5}));
}

// Sinks that release their own set, make new sets of the name and change the selection while a
// report runs: the report goes on over the sets it started with, the nested change reaches all
// sinks first, and sets made during the report miss the current change.
TEST_F(NotificationSetTest, SinksMayChangeTheSetsOfTheNameDuringAReport) {
    ComPtr<CSink2> s1 = MakeComObject<CSink2>(&m_log, 1);
    ComPtr<CSink2> s2 = MakeComObject<CSink2>(&m_log, 2);
    ComPtr<CSink2> s3 = MakeComObject<CSink2>(&m_log, 3);
    ComPtr<CSink2> late = MakeComObject<CSink2>(&m_log, 7);
    ComPtr<INotificationSet2> first = Join2(u"Busy", s1.Get());
    ComPtr<INotificationSet2> second = Join2(u"Busy", s2.Get());
    ComPtr<INotificationSet2> third = Join2(u"Busy", s3.Get());
    // Declared outside the action so that the new set lives on after the sink's call and can take
    // part in the nested report.
    ComPtr<INotificationSet2> made;
    bool nested = false;
    s1->m_action = [&] {
        // The sink is called again by the nested report, and only its first call is to make a set.
        if (!made) {
            made = Join2(u"Busy", late.Get());
        }
    };
    s2->m_action = [&] {
        second = nullptr; // the sink's own set goes while the report runs
        if (!nested) {
            // Set before the change, because that change calls this same sink again before it
            // returns. Otherwise each call would start another one without end.
            nested = true;
            third->AddItemEx(0, 8, 1, 2);
        }
    };
    // Param is 1 for this change and 2 for the nested one, which tells their calls apart in the
    // log.
    ASSERT_EQ(first->AddItemEx(0, 1, 1, 1), S_OK);
    std::vector<std::pair<int, LONG>> seen;
    for (const SinkCall& call : m_log.calls) {
        seen.emplace_back(call.sink, call.param);
    }
    // Outer report: 1, 2, then the nested report in full (the second set, released by its
    // client, is still held by the outer report; the set made by sink 1 is in it), then 3.
    const std::vector<std::pair<int, LONG>> expected = {{1, 1}, {2, 1}, {1, 2}, {2, 2},
                                                        {3, 2}, {7, 2}, {3, 1}};
    EXPECT_EQ(seen, expected);
    // The last sink sees the selection as it is at its call.
    EXPECT_EQ(m_log.calls.back().selection, Ids({1, 8}));
    // The added handles were fixed when the outer change was made, so 8 is in the selection here
    // but not among the added.
    EXPECT_EQ(m_log.calls.back().added, Ids({1}));
    // The actions refer to local variables of this test, so they are taken off before those go.
    s1->m_action = nullptr;
    s2->m_action = nullptr;
}

TEST_F(NotificationSetTest, AnswersNullOutPointers) {
    ComPtr<INotificationSet2> set = Join2(u"Null", nullptr);
    EXPECT_EQ(set->get_Count(nullptr), E_POINTER);
    EXPECT_EQ(set->get_Set(nullptr), E_POINTER);
    EXPECT_EQ(set->InSetEx(0, 1, nullptr), E_POINTER);
    // The null name and null sink are both allowed, so the answer is about the out pointer. No
    // entry may be left in the registry either, as TearDown checks.
    EXPECT_EQ(m_manager2->GetNotificationSet(nullptr, nullptr, nullptr), E_POINTER);
}

TEST_F(NotificationSetTest, ASetMadeByClassIdIsBoundToNoName) {
    // Made without the manager, so it has never joined a name and has no shared handle set to work
    // on.
    ComPtr<INotificationSet2> unbound = MakeComObject<selection::CNotificationSet>();
    LONG count = 0;
    EXPECT_EQ(unbound->get_Count(&count), E_UNEXPECTED);
    EXPECT_EQ(unbound->AddItem(1), E_UNEXPECTED);
    // The operand is a valid empty set, so the failure comes from the missing name and not from
    // the argument.
    EXPECT_EQ(unbound->AddSet(MakeSet({}).Get()), E_UNEXPECTED);
    EXPECT_EQ(unbound->put_Name(Text(u"X")), E_UNEXPECTED);
    BSTR name = nullptr;
    EXPECT_EQ(unbound->get_Name(&name), E_UNEXPECTED);
}

// The registry may go (the module unloads) while sets of a name live on: their entry stays
// valid until the last of them is released.
TEST_F(NotificationSetTest, EntriesOutliveTheirRegistrysOwner) {
    // A registry of its own instead of the common instance, so that the test can let it go while
    // sets exist.
    auto registry = std::make_shared<selection::NameRegistry>();
    ComPtr<selection::CNotificationSet> a;
    ComPtr<selection::CNotificationSet> b;
    ComPtr<CSink2> sink = MakeComObject<CSink2>(&m_log, 1);
    // Both sets get the same sink, so each change is logged twice.
    ASSERT_EQ(registry->Join(u"Late", nullptr, sink.Get(), &a), S_OK);
    ASSERT_EQ(registry->Join(u"Late", nullptr, sink.Get(), &b), S_OK);
    // Drops the test's only reference to the registry. What the two sets need from here on must be
    // kept alive by the sets themselves.
    registry.reset();
    EXPECT_EQ(a->AddItem(3), S_OK);
    EXPECT_EQ(m_log.calls.size(), 2u);
    // Leaving works without the registry too, and the entry with its selection has to stay for the
    // second set.
    a = nullptr;
    LONG count = 0;
    EXPECT_EQ(b->get_Count(&count), S_OK);
    EXPECT_EQ(count, 1);
}

} // namespace
