// The route object helpers: identifying strings, the simplicity flag, listeners, the route
// line list, entry ids and emission records in route files.

#include "testing/OptionsTestSupport.h"

#include "routing/base/RtgStream.h"
#include "routing/emissions/EmissionRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

using namespace optionstest;
using rtg::RtgStream;

// Two calls must give two separate BSTRs with the same text, because the caller owns the result
// and frees it. A shared string would be freed twice by the two SysFreeString calls below.
TEST(RouteObjectHelpers, IdentifyingString) {
    ComPtr<TestRoute> named = TestRoute::Create(u"Tour A");
    BSTR first = nullptr;
    BSTR second = nullptr;
    ASSERT_EQ(named->GetIdentifingString(&first), S_OK);
    ASSERT_EQ(named->GetIdentifingString(&second), S_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(std::u16string(first, SysStringLen(first)), u"Tour A");
    SysFreeString(first);
    SysFreeString(second);

    ComPtr<TestRoute> unnamed = TestRoute::Create();
    // A real string makes the out parameter start non-null, so the null afterwards proves that the
    // getter wrote it. The call only overwrites `held`; `none` keeps the address so that the
    // string can still be freed.
    BSTR none = SysAllocString(u"stale");
    BSTR held = none;
    EXPECT_EQ(unnamed->GetIdentifingString(&held), S_OK);
    EXPECT_EQ(held, nullptr);
    SysFreeString(none);
    EXPECT_EQ(unnamed->GetIdentifingString(nullptr), E_POINTER);
}

// The names decide, not the object identity: `same` is another object and still identical. The
// comparison is case-sensitive, so "tour a" gives S_FALSE, as does a route without a name. E_FAIL
// is kept for arguments that cannot be compared as routes.
TEST(RouteObjectHelpers, IsRouteIdentical) {
    ComPtr<TestRoute> route = TestRoute::Create(u"Tour A");
    ComPtr<TestRoute> same = TestRoute::Create(u"Tour A");
    ComPtr<TestRoute> otherCase = TestRoute::Create(u"tour a");
    ComPtr<TestRoute> unnamed = TestRoute::Create();
    EXPECT_EQ(route->IsRouteIdentical(route->GetUnknown()), S_OK);
    EXPECT_EQ(route->IsRouteIdentical(same->GetUnknown()), S_OK);
    EXPECT_EQ(route->IsRouteIdentical(otherCase->GetUnknown()), S_FALSE);
    EXPECT_EQ(route->IsRouteIdentical(unnamed->GetUnknown()), S_FALSE);
    EXPECT_EQ(route->IsRouteIdentical(nullptr), E_FAIL);
    // An options object alone is no route.
    ComPtr<rtg::CRouteOptions> options = MakeComObject<rtg::CRouteOptions>();
    ASSERT_EQ(options->FinalConstruct(), S_OK);
    EXPECT_EQ(route->IsRouteIdentical(options->GetUnknown()), E_FAIL);
}

TEST(RouteObjectHelpers, RouteIsSimpleDuringACalculation) {
    ComPtr<TestRoute> route = TestRoute::Create();
    ComPtr<rtg::_IRouteInternal> internal;
    ASSERT_EQ(route->QueryInterface(rtg::IID__IRouteInternal, internal.PutVoid()), S_OK);
    // A new route starts out modified, so the flag has to be cleared before it can show that the
    // setter leaves it alone.
    route->m_Modified = false;
    route->SetInUse();
    // Unlike put_Weight, which answers -2001 on a route in use, this setter works during a
    // calculation. It takes a number and keeps a flag: 2 is stored as true, 0 as false.
    EXPECT_EQ(internal->put_RouteIsSimple(2), S_OK);
    EXPECT_TRUE(route->m_General.RouteIsSimple);
    EXPECT_FALSE(route->m_Modified);
    EXPECT_EQ(internal->put_RouteIsSimple(0), S_OK);
    EXPECT_FALSE(route->m_General.RouteIsSimple);
    route->ClearInUse();
}

class RecordingListener : public rtg::RouteListener {
public:
    // The call list is shared by the listeners of a test, so it shows the order between them as
    // well as the calls. It is held by reference and has to outlive the listener.
    RecordingListener(std::vector<std::pair<int, int32_t>>& calls, int name)
        : m_Calls(calls), m_Name(name) {}
    void OnRouteChanged(int32_t serial, int32_t alternatives) override {
        m_Calls.emplace_back(m_Name, alternatives);
        m_Serial = serial;
    }
    // Holds the serial of the latest notification and stays 0 until the first one.
    int32_t m_Serial = 0;

private:
    std::vector<std::pair<int, int32_t>>& m_Calls;
    int m_Name;
};

// Taking the base class by reference makes the compiler convert a derived listener to its
// RouteListener part before the cast. The integer then holds the address that the route turns back
// into a listener. Add and remove must use the same address to match.
intptr_t AddressOf(rtg::RouteListener& listener) {
    return reinterpret_cast<intptr_t>(&listener);
}

TEST(RouteObjectHelpers, Listeners) {
    ComPtr<TestRoute> route = TestRoute::Create();
    ComPtr<TestRoute> later = TestRoute::Create();
    // Serial numbers grow in the order in which the routes are created.
    EXPECT_GT(later->SerialNumber(), route->SerialNumber());
    ComPtr<rtg::_IRouteListeners> listeners;
    ASSERT_EQ(route->QueryInterface(rtg::IID__IRouteListeners, listeners.PutVoid()), S_OK);

    std::vector<std::pair<int, int32_t>> calls;
    RecordingListener first(calls, 1);
    RecordingListener second(calls, 2);
    LONG serialA = 0;
    LONG serialB = 0;
    EXPECT_EQ(listeners->AddListener(AddressOf(first), &serialA), S_OK);
    // Adding a listener again succeeds but does not register it twice: the notification below
    // records {1, 31} once. The serial handed back is the route's own, not a handle for the
    // listener, which is why removal goes by address.
    EXPECT_EQ(listeners->AddListener(AddressOf(first), &serialB), S_OK);
    EXPECT_EQ(serialA, route->SerialNumber());
    EXPECT_EQ(serialB, serialA);
    EXPECT_EQ(listeners->AddListener(AddressOf(second), &serialB), S_OK);
    EXPECT_EQ(listeners->AddListener(AddressOf(second), nullptr), E_POINTER);

    // The full address came through the pointer-sized parameter: the listener is called.
    route->NotifyRouteChanged(31);
    // Listeners are called in the order of registration, 1 before 2.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int32_t>>{{1, 31}, {2, 31}}));
    EXPECT_EQ(first.m_Serial, route->SerialNumber());

    RecordingListener stranger(calls, 3);
    // Removing a listener that was never added is S_OK too, so an owner need not remember whether
    // it registered.
    EXPECT_EQ(listeners->RemoveListener(AddressOf(stranger)), S_OK);
    EXPECT_EQ(listeners->RemoveListener(AddressOf(first)), S_OK);
    calls.clear();
    route->NotifyRouteChanged(2);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int32_t>>{{2, 2}}));
}

// A listener whose callback unregisters a later listener (a view closing another): the later
// one, which its owner may free right after, is not called any more in that notification.
TEST(RouteObjectHelpers, AListenerUnregisteredDuringANotificationIsNotCalled) {
    ComPtr<TestRoute> route = TestRoute::Create();
    ComPtr<rtg::_IRouteListeners> listeners;
    ASSERT_EQ(route->QueryInterface(rtg::IID__IRouteListeners, listeners.PutVoid()), S_OK);
    std::vector<std::pair<int, int32_t>> calls;
    RecordingListener second(calls, 2);
    struct Closer : rtg::RouteListener {
        std::function<void()> close;
        void OnRouteChanged(int32_t, int32_t) override { close(); }
    } first;
    // The removal runs inside NotifyRouteChanged, so the route must cope with its listeners
    // changing while it walks them.
    first.close = [&] { listeners->RemoveListener(AddressOf(second)); };
    LONG serial = 0;
    // The closer has to be registered first. In the other order `second` would be called before
    // its removal, and `calls` would hold {2, 1}.
    ASSERT_EQ(listeners->AddListener(AddressOf(first), &serial), S_OK);
    ASSERT_EQ(listeners->AddListener(AddressOf(second), &serial), S_OK);
    route->NotifyRouteChanged(1);
    EXPECT_TRUE(calls.empty());
}

// Append takes the unique_ptr by reference, so ownership moves only on success: an accepted item
// leaves the caller's pointer null. The refused sixth stays with the caller, and the count remains
// 5.
TEST(RouteObjectHelpers, RouteLineListHoldsFive) {
    rtg::RouteLineList list;
    for (int i = 0; i < 5; ++i) {
        auto item = std::make_unique<rtg::RouteLineData>();
        EXPECT_TRUE(list.Append(item));
        EXPECT_EQ(item, nullptr);
    }
    auto sixth = std::make_unique<rtg::RouteLineData>();
    EXPECT_FALSE(list.Append(sixth));
    EXPECT_NE(sixth, nullptr);
    EXPECT_EQ(list.Count(), 5);
}

// The text holds numbers separated by semicolons, and a key field is the number less one: "2;1"
// gives 1 and 0. Zero, a blank, a non-number and a missing field give -1, and a fifth number is
// ignored.
TEST(RouteObjectHelpers, ParseEntryId) {
    struct Case {
        const char16_t* text;
        rtg::EntryKey key;
    };
    const Case cases[] = {
        {u"2;1", {1, 0, -1, -1}},
        {u"", {-1, -1, -1, -1}},
        {u"3;0;2;1;9", {2, -1, 1, 0}},
        {u" ;x;4", {-1, -1, 3, -1}},
        // A number at the bottom of the range has no key one below it: it stays there.
        {u"-2147483648;-99999999999;2", {INT32_MIN, INT32_MIN, 1, -1}},
    };
    for (const Case& c : cases) {
        // The sevens would show up in a field the parser left unwritten. Even the empty text has
        // to set the four fields and return true.
        rtg::EntryKey key{7, 7, 7, 7};
        EXPECT_TRUE(rtg::ParseEntryId(ExtBSTR(c.text), key));
        EXPECT_EQ(key, c.key) << ExtBSTR(c.text).ToNarrow();
    }
}

TEST(EmissionResultRecord, WrittenAndReadByType) {
    auto written = emissions::EmissionValues::Create(emissions::kResultHbefa31);
    for (int32_t i = 0; i < written->Count(); ++i) {
        (*written)[i] = 1.5 * (i + 1);
    }
    RtgStream out;
    rtg::WriteEmissionResult(out, *written, 527);
    // Sixteen doubles fill the 128 bytes, which leaves no room for a type mark. The reader
    // therefore has to create the values with the right type before it reads.
    ASSERT_EQ(out.Bytes().size(), 16U * 8U);
    // The file starts with CH4 and ends with benzene.
    double first = 0;
    std::memcpy(&first, out.Bytes().data(), 8);
    EXPECT_EQ(first, (*written)[emissions::EmissionValues3_1::CH4]);
    RtgStream in(out.Bytes(), RtgStream::kCurrentVersion);
    auto read = emissions::EmissionValues::Create(emissions::kResultHbefa31);
    rtg::ReadEmissionResult(in, *read, 527);
    EXPECT_EQ(read->Values(), written->Values());

    auto hbefa21 = emissions::EmissionValues::Create(emissions::kResultHbefa21);
    RtgStream out21;
    rtg::WriteEmissionResult(out21, *hbefa21, 526);
    EXPECT_EQ(out21.Bytes().size(), 120U);

    // CEN: the fuel consumption exists from version 535 on.
    auto cen = emissions::EmissionValues::Create(emissions::kResultCen2011);
    // Starting at 10 keeps the values away from 0.0, the value expected below for a fuel
    // consumption that was not read.
    for (int32_t i = 0; i < cen->Count(); ++i) {
        (*cen)[i] = 10.0 + i;
    }
    RtgStream outCen;
    rtg::WriteEmissionResult(outCen, *cen, 526);
    ASSERT_EQ(outCen.Bytes().size(), 40U);
    // An older file is imitated by cutting the last of the five doubles (40 - 8 = 32 bytes) and
    // giving the stream version 534. The reader must stop after four values; asking for a fifth
    // would run past the end.
    RtgStream old(std::vector<uint8_t>(outCen.Bytes().begin(), outCen.Bytes().begin() + 32), 534);
    auto readCen = emissions::EmissionValues::Create(emissions::kResultCen2011);
    rtg::ReadEmissionResult(old, *readCen, 526);
    EXPECT_EQ((*readCen)[emissions::EmissionValuesCEN::GasTTW],
              10.0 + static_cast<int>(emissions::EmissionValuesCEN::GasTTW));
    EXPECT_EQ((*readCen)[emissions::EmissionValuesCEN::FC], 0.0);
    EXPECT_EQ(old.Remaining(), 0U);

    // These two types have no record, so writing them adds no bytes at all.
    for (const int32_t type : {0, 5}) {
        emissions::EmissionValues other(type, 0, 0);
        RtgStream none;
        rtg::WriteEmissionResult(none, other, 526);
        EXPECT_TRUE(none.Bytes().empty()) << type;
    }
}

} // namespace
