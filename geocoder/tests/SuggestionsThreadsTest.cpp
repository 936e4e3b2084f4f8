// Suggestions of the geocoder object: the minimum input, the synchronous array, the events of
// the background worker with coalesced requests and their locale, handlers that throw, fail or
// let go of the object inside the event, and the object released while the worker searches,
// which then goes on its worker thread.
// Tests wait for events with a time-out and never sleep.

#include "common/variant/VariantArray.h"
#include "testing/ErrorInfoReader.h"
#include "testing/GeocoderTestSupport.h"
#include "testing/doubles/GeocoderEventSinks.h"
#include "testing/doubles/UnrulyEventSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
        // Held by the object alone: it goes when the object lets go of its sinks.
        DWORD watchCookie = 0;
        ASSERT_EQ(point->Advise(MakeComObject<fixtures::UnrulySink>(
                                    IID_ISuggestionEvents, fixtures::UnrulySink::Kind::Counts,
                                    std::function<void()>(), [this] { gone.set_value(); })
                                    ->GetUnknown(),
                                &watchCookie),
                  S_OK);
        goneFuture = gone.get_future().share();
        ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
    }

    void TearDown() override {
        if (geocoder) {
            ReleaseObject();
        }
    }

    HRESULT Find(const char16_t* text, bool asynchronous, VARIANT* result) {
        BSTR input = SysAllocString(text);
        const HRESULT hr =
            geocoder->FindSuggestions(input, asynchronous ? VARIANT_TRUE : VARIANT_FALSE, result);
        SysFreeString(input);
        return hr;
    }

    // Releases the object (the connection point holds it too) and waits until it is gone: a
    // running worker holds it, and it goes on the worker once that is done.
    void ReleaseObject() {
        point.Reset();
        geocoder.Reset();
        EXPECT_TRUE(Gone());
    }
    bool Gone() {
        return goneFuture.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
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
    std::promise<void> gone;
    std::shared_future<void> goneFuture;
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
    EXPECT_EQ(sink->Locales(), std::vector<LCID>{LOCALE_USER_DEFAULT});
}

// A host's handler ahead of a well-behaved sink throws, answers a failure, or drops the host's
// only reference to the object from inside the event: the later sink still gets its one
// event, the host goes on, and a dropped object goes once its worker is done with it.
TEST_F(Suggestions, AHandlerThatThrowsFailsOrLetsGoOfTheObjectLeavesTheOthersTheirEvent) {
    using Kind = fixtures::UnrulySink::Kind;
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"throws", Kind::Throws}, {"fails", Kind::Fails}, {"lets go", Kind::Releases}};
    ReleaseObject();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        geocoder = CreateGeocoder();
        ASSERT_TRUE(geocoder);
        std::promise<void> caseGone;
        auto unruly = MakeComObject<fixtures::UnrulySink>(
            IID_ISuggestionEvents, c.kind, [this] { geocoder.Reset(); },
            [&caseGone] { caseGone.set_value(); });
        const auto after = MakeComObject<SuggestionSink>();
        ASSERT_EQ(
            geocoder->FindConnectionPoint(IID_ISuggestionEvents, point.ReleaseAndGetAddressOf()),
            S_OK);
        DWORD first = 0;
        DWORD second = 0;
        ASSERT_EQ(point->Advise(unruly->GetUnknown(), &first), S_OK);
        ASSERT_EQ(point->Advise(after->GetUnknown(), &second), S_OK);
        point.Reset();
        ASSERT_EQ(Find(u"Ber", true, nullptr), S_OK);
        ASSERT_TRUE(after->WaitFor(1));
        EXPECT_EQ(after->Events()[0], (std::vector<std::u16string>{u"Berlin", u"Bernau"}));
        EXPECT_EQ(after->Locales(), std::vector<LCID>{LOCALE_USER_DEFAULT});
        EXPECT_EQ(unruly->Calls(), 1U);
        unruly.Reset();
        if (c.kind != Kind::Releases) {
            geocoder.Reset();
        }
        // The object disconnects its sinks as it goes; the one that let go was the last.
        EXPECT_EQ(caseGone.get_future().wait_for(std::chrono::seconds(10)),
                  std::future_status::ready);
    }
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

// A search the kernel refuses is reported on the calling thread and still answers: the
// synchronous call with S_OK and an empty array, the background one with its one event.
TEST_F(Suggestions, AFailingSearchIsReportedAndStillAnswered) {
    town->executeResult = E_FAIL;
    OwnedVariant result;
    fixtures::TakeThreadError();
    ASSERT_EQ(Find(u"Ber", false, &result.Get()), S_OK);
    ASSERT_EQ(result.Get().vt, VT_ARRAY | VT_VARIANT);
    VariantArray texts(result.Get());
    EXPECT_EQ(texts.Rows(), 0);
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    ASSERT_TRUE(error.present);
    EXPECT_EQ(error.iid, IID_IGeocoder);
    EXPECT_EQ(error.description.rfind(u"LFindSuggestions: ", 0), 0U);

    ASSERT_EQ(Find(u"Bern", true, nullptr), S_OK);
    ASSERT_TRUE(sink->WaitFor(1));
    ReleaseObject();
    ASSERT_EQ(sink->Events().size(), 1U);
    EXPECT_TRUE(sink->Events()[0].empty());
}

TEST_F(Suggestions, ASinkWithoutTheEventInterfaceCannotConnect) {
    const ComPtr<geofakes::NotificationSink> other = MakeComObject<geofakes::NotificationSink>();
    DWORD otherCookie = 0;
    EXPECT_EQ(point->Advise(other->GetUnknown(), &otherCookie), CONNECT_E_CANNOTCONNECT);
}

// The host lets go of the object while the worker searches: the release returns at once, the
// running search and the waiting request each end with their event, and only then, on the
// worker, does the object go.
TEST_F(Suggestions, ReleasingTheObjectWhileTheWorkerSearchesLetsItsSearchesEndFirst) {
    std::promise<void>& gate = Gate(u"Aaa");
    ASSERT_EQ(Find(u"Aaa", true, nullptr), S_OK);
    entered.get_future().wait();
    ASSERT_EQ(Find(u"Bbb", true, nullptr), S_OK);
    point.Reset();
    geocoder.Reset();
    EXPECT_EQ(goneFuture.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    gate.set_value();
    ASSERT_TRUE(Gone());
    EXPECT_EQ(Searched(), (std::vector<std::u16string>{u"Aaa", u"Bbb"}));
    EXPECT_EQ(sink->Events().size(), 2U);
    EXPECT_EQ(sink->Threads()[1], sink->Threads()[0]);
}

} // namespace
