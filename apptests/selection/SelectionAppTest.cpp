// The selection server as the other deliverables and a host use it: registered, its three
// classes created by class id and program id, two clients of one named selection told of each
// other's changes.

#include "apptests/support/AppHost.h"
#include "apptests/support/ClassTable.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using apphost::ClassRow;

// Exercises the selection server only through COM, from class lookup down to change notification.
// The fixture registers the library before the suite's first test, because every later creation by
// class id or program id depends on that registration. One table of classes and interfaces feeds
// both the generated class cases and the coverage check. The remaining tests work on handle sets
// directly, or reach a shared set by name through a manager and observe it with a recording sink.
const std::string& Server() {
    // A function-local static is built on the first call, so the folder is looked up once and not
    // during static initialisation.
    static const std::string path = apphost::BinaryFolder() + "/libalertis.so";
    return path;
}

std::vector<ClassRow> SelectionClasses() {
    return {
        {"HandleSet",
         CLSID_HandleSet,
         {APP_INTERFACE(IHandleSet), APP_INTERFACE(IHandleSet2), APP_INTERFACE(IPersistStream)}},
        {"NotificationManager",
         CLSID_NotificationManager,
         {APP_INTERFACE(INotificationManager), APP_INTERFACE(INotificationManager2)}},
        {"NotificationSet",
         CLSID_NotificationSet,
         {APP_INTERFACE(INotificationSet), APP_INTERFACE(INotificationSet2)}},
    };
}

class SelectionApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(apphost::RegisterModule(Server()), S_OK); }
};

APP_CLASS_TABLE(SelectionClassTable, SelectionApp, SelectionClasses());

TEST_F(SelectionApp, TheTableListsEveryRegisteredClass) {
    apphost::CheckTableCoversModule(Server(), SelectionClasses());
}

TEST_F(SelectionApp, ProgramIdsLeadToTheClasses) {
    const std::vector<std::pair<const char16_t*, CLSID>> ids = {
        {u"Alertis.HandleSet", CLSID_HandleSet},
        {u"Alertis.HandleSet.1", CLSID_HandleSet},
        {u"Alertis.NotificationManager", CLSID_NotificationManager},
        {u"Alertis.NotificationSet", CLSID_NotificationSet}};
    for (const auto& [progId, expected] : ids) {
        // Fresh for each row: the first two rows expect the same class, so a value left over from
        // the first could otherwise hide a lookup that wrote nothing.
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        EXPECT_EQ(clsid, expected);
    }
    EXPECT_EQ(apphost::ClassDescription(CLSID_HandleSet), "HandleSet Class");
}

TEST_F(SelectionApp, SetOperationsGiveTheHandlesOfBothSets) {
    const auto a = apphost::Create<IHandleSet>(CLSID_HandleSet);
    const auto b = apphost::Create<IHandleSet>(CLSID_HandleSet);
    ASSERT_TRUE(a && b);
    // The sets are {5, 1, 3} and {3, 4}, so they overlap in exactly one handle.
    for (const LONG h : {5, 1, 3}) {
        ASSERT_EQ(a->AddHandle(h), S_OK);
    }
    for (const LONG h : {3, 4}) {
        ASSERT_EQ(b->AddHandle(h), S_OK);
    }
    ComPtr<IHandleSet> both;
    ASSERT_EQ(a->AndOperation(b.Get(), both.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(both);
    LONG count = 0;
    ASSERT_EQ(both->get_Count(&count), S_OK);
    ASSERT_EQ(count, 1);
    LONG handle = 0;
    // Positions count from 1, so the only member is at position 1.
    EXPECT_EQ(both->GetHandle(1, &handle), S_OK);
    EXPECT_EQ(handle, 3);
    ComPtr<IHandleSet> either;
    ASSERT_EQ(a->OrOperation(b.Get(), either.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(either->get_Count(&count), S_OK);
    // Two sets of 3 and 2 handles give 4, not 5, because the shared 3 is counted once.
    EXPECT_EQ(count, 4);
    LONG in = 0;
    // Handle 4 was added only to the second set, so finding it shows that the argument's handles
    // were taken in too.
    EXPECT_EQ(either->HandleIn(4, &in), S_OK);
    EXPECT_NE(in, 0);
}

TEST_F(SelectionApp, NullOutPointersAreRefusedAndPositionsOutsideTheSetReadAsNothing) {
    const auto set = apphost::Create<IHandleSet>(CLSID_HandleSet);
    const auto set2 = apphost::Query<IHandleSet2>(set);
    ASSERT_TRUE(set && set2);
    EXPECT_EQ(set->get_Count(nullptr), E_POINTER);
    EXPECT_EQ(set->GetHandle(1, nullptr), E_POINTER);
    EXPECT_EQ(set->Copy(nullptr), E_POINTER);
    // Positions outside the set change nothing and read as 0.
    LONG handle = 7;
    // The set is empty, so even position 1 lies outside it. The 7 put in beforehand proves that
    // the call itself writes the 0.
    EXPECT_EQ(set->GetHandle(1, &handle), S_OK);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(set->DelHandleAtPos(0), S_OK);
    LONG high = 7;
    ULONG low = 7;
    EXPECT_EQ(set2->GetHandleEx(5, &high, &low), S_OK);
    EXPECT_EQ(high, 0);
    EXPECT_EQ(low, 0U);
    // One null out pointer is enough for refusal, even at a position that would otherwise read as
    // 0 with S_OK.
    EXPECT_EQ(set2->GetHandleEx(1, nullptr, &low), E_POINTER);
    const auto manager = apphost::Create<INotificationManager>(CLSID_NotificationManager);
    ASSERT_TRUE(manager);
    const apphost::OwnedBstr name("Selection");
    EXPECT_EQ(manager->GetNotificationSet(name.Get(), nullptr, nullptr), E_POINTER);
}

// A client's sink: the names and the added handles of every change it is told of.
class RecordingSink final : public ComObject<RecordingSink, INotification> {
public:
    HRESULT SetChanged(IHandleSet* selection, IHandleSet* added, IHandleSet* removed,
                       BSTR name) override {
        (void)removed;
        // Stays -1 when no selection is passed, which keeps that case apart from an empty set's
        // count of 0.
        LONG count = -1;
        if (selection != nullptr) {
            selection->get_Count(&count);
        }
        m_counts.push_back(count);
        LONG first = 0;
        if (added != nullptr) {
            // Only the first added handle is kept, so a change that adds several is recorded by
            // its first alone.
            added->GetHandle(1, &first);
        }
        m_added.push_back(first);
        // A null BSTR must be caught here, since a string cannot be constructed from a null
        // pointer. The text is copied because the caller owns the BSTR.
        m_names.push_back(name == nullptr ? std::u16string() : std::u16string(name));
        return S_OK;
    }
    std::vector<LONG> m_counts;
    std::vector<LONG> m_added;
    std::vector<std::u16string> m_names;
};

TEST_F(SelectionApp, TwoClientsOfOneNamedSelectionAreToldOfEachOthersChanges) {
    const auto manager = apphost::Create<INotificationManager>(CLSID_NotificationManager);
    ASSERT_TRUE(manager);
    // Declared before the two sets, the sinks are destroyed after them, as locals go in reverse
    // order.
    const auto mapSink = MakeComObject<RecordingSink>();
    const auto listSink = MakeComObject<RecordingSink>();
    const apphost::OwnedBstr name("Selected streets");
    ComPtr<INotificationSet> map;
    ComPtr<INotificationSet> list;
    ASSERT_EQ(manager->GetNotificationSet(name.Get(), mapSink.Get(), map.ReleaseAndGetAddressOf()),
              S_OK);
    ASSERT_EQ(
        manager->GetNotificationSet(name.Get(), listSink.Get(), list.ReleaseAndGetAddressOf()),
        S_OK);
    ASSERT_TRUE(map && list);
    // Both clients must have joined before this change, since the test expects each sink to hear
    // of it.
    ASSERT_EQ(map->AddItem(42), S_OK);
    LONG in = 0;
    EXPECT_EQ(list->InSet(42, &in), S_OK);
    EXPECT_NE(in, 0) << "the two clients share one set";
    // Stops the test before index 0 is read from an empty vector. The other two vectors grow in
    // step, so one size check covers all three.
    ASSERT_EQ(listSink->m_added.size(), 1U);
    EXPECT_EQ(listSink->m_added[0], 42);
    // A count of 1 means the set already holds the new handle when the sink is called.
    EXPECT_EQ(listSink->m_counts[0], 1);
    EXPECT_EQ(listSink->m_names[0], u"Selected streets");
    EXPECT_EQ(mapSink->m_added.size(), 1U) << "the changing client is told as well";
}

} // namespace
