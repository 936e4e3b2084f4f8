// Suggestions of the geocoder object: the minimum input, the synchronous array, the events of
// the background worker with coalesced requests, and the object released while the worker
// searches. Tests wait for events with a time-out and never sleep.

#include "common/variant/VariantArray.h"
#include "testing/GeocoderEventSinks.h"
#include "testing/GeocoderTestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using geocoder::CGeocoder;
using geocodertest::CreateGeocoder;
using geocodertest::ModuleFolder;
using geocodertest::Text;
using geofakes::CandidateColumns;
using geofakes::FakeTownModel;
using geofakes::SuggestionSink;
using Rows = std::vector<geofakes::CandidateRow>;

// The text of a suggestion request.
std::u16string RequestText(const VARIANT& request) {
    VARIANT copy = request;
    VariantArray pairs(copy);
    const VARIANT text = pairs.GetAt(0, 1);
    return text.vt == VT_BSTR ? Text(text.bstrVal) : u"<none>";
}

class Suggestions : public ::testing::Test {
protected:
    void SetUp() override {
        town = MakeComObject<FakeTownModel>();
        town->rowsByProfile[200] = Rows{CandidateColumns({.town = u"Berlin"}, 27),
                                        CandidateColumns({.town = u"Bernau"}, 27)};
        // The texts searched, recorded under a lock of the test's own: the worker searches.
        town->answer = [this](LONG, const VARIANT& request, Rows&) {
            const std::u16string text = RequestText(request);
            std::shared_future<void> gate;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                searched.push_back(text);
                gate = gates.count(text) != 0 ? gates[text] : std::shared_future<void>();
            }
            if (gate.valid()) {
                entered.set_value();
                gate.wait();
            }
        };
        kernel.locator->defaultMaps = {geofakes::MakeMap(u"Europe", town)};
        geocoder = CreateGeocoder();
        ASSERT_TRUE(geocoder);
        sink = MakeComObject<SuggestionSink>();
        ASSERT_EQ(
            geocoder->FindConnectionPoint(IID_ISuggestionEvents, point.ReleaseAndGetAddressOf()),
            S_OK);
        ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
    }

    HRESULT Find(const char16_t* text, bool asynchronous, VARIANT* result) {
        BSTR input = SysAllocString(text);
        const HRESULT hr =
            geocoder->FindSuggestions(input, asynchronous ? VARIANT_TRUE : VARIANT_FALSE, result);
        SysFreeString(input);
        return hr;
    }

    // Releases the object (the connection point holds it too); its destruction waits for the
    // worker.
    void ReleaseObject() {
        point.Reset();
        geocoder.Reset();
    }

    std::vector<std::u16string> Searched() {
        const std::lock_guard<std::mutex> lock(mutex);
        return searched;
    }

    // The next search of text waits for the returned promise.
    std::promise<void>& Gate(const std::u16string& text) {
        const std::lock_guard<std::mutex> lock(mutex);
        gates[text] = release.get_future().share();
        return release;
    }

    ModuleFolder module;
    geofakes::GeocoderKernel kernel;
    ComPtr<FakeTownModel> town;
    ComPtr<CGeocoder> geocoder;
    ComPtr<SuggestionSink> sink;
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    std::mutex mutex;
    std::vector<std::u16string> searched;
    std::map<std::u16string, std::shared_future<void>> gates;
    std::promise<void> release;
    std::promise<void> entered;
};

TEST_F(Suggestions, ThreeCharactersAreSearchedAndTwoRefused) {
    OwnedVariant result;
    EXPECT_EQ(Find(u"Be", false, &result.Get()), E_INVALIDARG);
    EXPECT_EQ(Find(u"Be", true, nullptr), E_INVALIDARG);
    EXPECT_TRUE(Searched().empty());
    ASSERT_EQ(Find(u"Ber", false, &result.Get()), S_OK);
    EXPECT_EQ(Searched(), std::vector<std::u16string>{u"Ber"});
    ASSERT_EQ(result.Get().vt, VT_ARRAY | VT_VARIANT);
    VariantArray texts(result.Get());
    ASSERT_EQ(texts.Rows(), 2);
    EXPECT_EQ(texts.GetAt(0).vt, VT_BSTR);
    EXPECT_EQ(Text(texts.GetAt(0).bstrVal), u"Berlin");
    EXPECT_EQ(Text(texts.GetAt(1).bstrVal), u"Bernau");
    EXPECT_TRUE(sink->Events().empty());
}

TEST_F(Suggestions, WithMinimumZeroAnEmptyInputIsSearchedOnlySynchronously) {
    ASSERT_EQ(geocoder->put_MinimalCharactersForSuggestions(0), S_OK);
    town->rowsByProfile[200] = Rows{};
    OwnedVariant result;
    ASSERT_EQ(Find(u"", false, &result.Get()), S_OK);
    EXPECT_EQ(Searched(), std::vector<std::u16string>{u""});
    VariantArray none(result.Get());
    EXPECT_EQ(none.Rows(), 0);

    // The empty request ends the worker without a search or an event; a later one is searched.
    EXPECT_EQ(Find(u"", true, nullptr), S_OK);
    EXPECT_EQ(Find(u"Ber", true, nullptr), S_OK);
    ASSERT_TRUE(sink->WaitFor(1));
    ReleaseObject();
    EXPECT_EQ(sink->Events().size(), 1U);
    EXPECT_EQ(Searched(), (std::vector<std::u16string>{u"", u"Ber"}));
}

TEST_F(Suggestions, AnAsynchronousCallReturnsAtOnceAndOneEventFollowsOnTheWorker) {
    VARIANT untouched;
    VariantInit(&untouched);
    untouched.vt = VT_I4;
    untouched.lVal = 77;
    ASSERT_EQ(Find(u"Ber", true, &untouched), S_OK);
    EXPECT_EQ(untouched.vt, VT_I4);
    ASSERT_TRUE(sink->WaitFor(1));
    ReleaseObject();
    const auto events = sink->Events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0], (std::vector<std::u16string>{u"Berlin", u"Bernau"}));
    EXPECT_EQ(sink->Ids(), std::vector<DISPID>{1});
    EXPECT_NE(sink->Threads()[0], std::this_thread::get_id());
}

TEST_F(Suggestions, RequestsDuringARunningSearchAreCoalescedToTheNewest) {
    std::promise<void>& gate = Gate(u"Aaa");
    ASSERT_EQ(Find(u"Aaa", true, nullptr), S_OK);
    entered.get_future().wait();
    ASSERT_EQ(Find(u"Bbb", true, nullptr), S_OK);
    ASSERT_EQ(Find(u"Ccc", true, nullptr), S_OK);
    gate.set_value();
    ASSERT_TRUE(sink->WaitFor(2));
    ReleaseObject();
    EXPECT_EQ(sink->Events().size(), 2U);
    EXPECT_EQ(Searched(), (std::vector<std::u16string>{u"Aaa", u"Ccc"}));
}

TEST_F(Suggestions, ASinkWithoutTheEventInterfaceCannotConnect) {
    const ComPtr<geofakes::NotificationSink> other = MakeComObject<geofakes::NotificationSink>();
    DWORD otherCookie = 0;
    EXPECT_EQ(point->Advise(other->GetUnknown(), &otherCookie), CONNECT_E_CANNOTCONNECT);
}

TEST_F(Suggestions, ReleasingTheObjectWhileTheWorkerSearchesWaitsForIt) {
    std::promise<void>& gate = Gate(u"Aaa");
    ASSERT_EQ(Find(u"Aaa", true, nullptr), S_OK);
    entered.get_future().wait();
    ASSERT_EQ(Find(u"Bbb", true, nullptr), S_OK);
    point.Reset();
    std::thread releaser([&] { geocoder.Reset(); });
    gate.set_value();
    releaser.join();
    // The running search ends with its event; the waiting request is searched only when the
    // worker took it before the destruction began. Every search raised its one event.
    EXPECT_EQ(Searched().front(), u"Aaa");
    EXPECT_LE(Searched().size(), 2U);
    EXPECT_EQ(sink->Events().size(), Searched().size());
}

} // namespace
