// The routing exception: its text for the host, the location path it gathers on the way out,
// and what Report leaves in the log and the thread's error info.

#include "routing/base/RtgException.h"
#include "routing/base/tests/RoutingTestSupport.h"

#include "common/sync/SyncObject.h"
#include "routing/base/RouteLock.h"

#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"

#include <new>
#include <stdexcept>
#include <string>

namespace {

using rtg::RtgException;

// Several tests compare the iid in the thread's error info with this one, so an id lost or
// replaced on the way there would show.
constexpr IID kIid = MakeGuid("7A3A91CD-5675-46EB-A2A4-CC596FC04484");

// A null ExtBSTR becomes an empty string, because building a std::u16string from a null pointer is
// undefined. Null and empty texts therefore compare equal in the tests below.
std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

// The source is handed to Format and the other inputs to the constructor. For section and
// altRoute, -1 means not set, since 0 is a real value that is printed.
struct FormatCase {
    const char* name;
    const char16_t* source;
    const char16_t* location;
    HRESULT code;
    const char16_t* message;
    int32_t section;
    int32_t altRoute;
    const char16_t* expected;
};

// The code is printed as a signed decimal, so E_FAIL (0x80004005) reads -2147467259. The dot
// stands only between a source and a location that are both there: an empty source gives "Find:
// m", and a location hidden by code -777 or 11 takes its dot with it.
const FormatCase kFormatCases[] = {
    {"empty location", u"ROUTEOPTIONS", u"", E_FAIL, u"bad value", -1, -1,
     u"ROUTEOPTIONS: bad value (HRESULT: -2147467259)"},
    {"location after the source", u"ROUTEOPTIONS", u"get_Type/Find", -2001, u"Route is in use!", -1,
     -1, u"ROUTEOPTIONS.get_Type/Find: Route is in use! (HRESULT: -2001)"},
    {"a cancel hides the location", u"ROUTEOPTIONS", u"CalcRoute", -777, u"Cancelled by user.", -1,
     -1, u"ROUTEOPTIONS: Cancelled by user. (HRESULT: -777)"},
    {"code 11 hides the location", u"ROUTEOPTIONS", u"CalcRoute", 11, u"stopped", -1, -1,
     u"ROUTEOPTIONS: stopped (HRESULT: 11)"},
    {"empty message", u"ROUTEOPTIONS", u"put_Speed", E_INVALIDARG, u"", -1, -1,
     u"ROUTEOPTIONS.put_Speed: Unknown error (HRESULT: -2147024809)"},
    {"section and alternative 0", u"ROUTEOPTIONS", u"", 5, u"m", 0, 0,
     u"ROUTEOPTIONS: m (HRESULT: 5) (Section: 0) (AltRoute: 0)"},
    {"section only", u"ROUTEOPTIONS", u"", 5, u"m", 3, -1,
     u"ROUTEOPTIONS: m (HRESULT: 5) (Section: 3)"},
    {"alternative only", u"ROUTEOPTIONS", u"", 5, u"m", -1, 4,
     u"ROUTEOPTIONS: m (HRESULT: 5) (AltRoute: 4)"},
    {"empty source", u"", u"Find", 5, u"m", -1, -1, u"Find: m (HRESULT: 5)"},
    {"lister, unknown error", u"ROUTELISTER", u"CalcRouteIntern", E_FAIL, u"", -1, -1,
     u"ROUTELISTER.CalcRouteIntern: Unknown error (HRESULT: -2147467259)"},
    {"lister, cancel", u"ROUTELISTER", u"OnListed", -777, u"Canceled by User", -1, -1,
     u"ROUTELISTER: Canceled by User (HRESULT: -777)"},
    {"empty source, nested location", u"", u"A/B", 5, u"m", -1, -1, u"A/B: m (HRESULT: 5)"},
};

// The exception does not hold the source. It is given only when the text is made, so the same
// exception can be formatted for whichever component reports it.
TEST(RtgException, FormatsSourceLocationMessageCodeSectionAndAlternative) {
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.name);
        const RtgException e(ExtBSTR(c.location), c.code, ExtBSTR(c.message), c.section,
                             c.altRoute);
        EXPECT_EQ(Text(e.Format(ExtBSTR(c.source))), c.expected);
    }
}

// Each call puts its name in front of the path. An exception passes the innermost function first,
// so "Find" followed by "get_Type" gives "get_Type/Find", which reads from the outer call to the
// inner one.
TEST(RtgException, AddLocationBuildsThePathFromTheOutsideIn) {
    RtgException e(E_FAIL, ExtBSTR(u"m"));
    // Without a location argument the path starts empty, and section and alternative start at -1,
    // which keeps both out of the formatted text.
    EXPECT_EQ(e.Location().Length(), 0);
    EXPECT_EQ(e.Section(), -1);
    EXPECT_EQ(e.AltRoute(), -1);
    e.AddLocation(ExtBSTR(u"Find"));
    e.AddLocation(ExtBSTR(u"get_Type"));
    EXPECT_EQ(Text(e.Location()), u"get_Type/Find");
}

// Both derived types fix part of what RtgException takes as arguments: ArgumentError fixes the
// code and leaves the message to the caller, and RtgCancelException fixes code and message.
TEST(RtgException, ArgumentErrorAndCancelCarryTheirCodes) {
    const rtg::ArgumentError argument(ExtBSTR(u"Invalid toll factor table."));
    EXPECT_EQ(argument.Code(), E_INVALIDARG);
    EXPECT_EQ(Text(argument.Message()), u"Invalid toll factor table.");
    EXPECT_EQ(argument.Section(), -1);
    EXPECT_EQ(argument.AltRoute(), -1);

    const rtg::RtgCancelException cancel;
    EXPECT_EQ(cancel.Code(), -777);
    EXPECT_EQ(Text(cancel.Message()), u"Cancelled by user.");
    // The same message is also there as narrow text, for handlers that only know std::exception.
    EXPECT_STREQ(cancel.what(), "Cancelled by user.");

    // The platform's guard keeps the code of a routing exception.
    const com::ErrorSource source{kIid, nullptr, S_OK, nullptr};
    // The lambda only throws, so its return type has to be spelled out; it would be deduced as
    // void otherwise. Guarded catches the exception and hands its code back as the result.
    EXPECT_EQ(com::Guarded(source, []() -> HRESULT { throw rtg::RtgCancelException(); }), -777);
    // Taking the error info empties the thread's slot, so nothing that Guarded left there reaches
    // a later test.
    rtgtest::TakeThreadError();
}

// One Report call has three results, all checked here: the returned code, the error info of the
// thread, and one log record.
TEST(RtgException, ReportLogsAndSetsTheThreadsErrorInfo) {
    FakeLogRecord* record = rtgtest::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    // Report needs a live COM object as owner before it sets error info; the test after this one
    // passes null and finds none. An error info object serves as that owner here.
    ComPtr<ICreateErrorInfo> owner;
    ASSERT_EQ(CreateErrorInfo(owner.ReleaseAndGetAddressOf()), S_OK);

    // The message holds %s and %d, and both the description and the log record must show them
    // unchanged. Section is set to 1 and the alternative left out, so the text ends with the
    // section.
    const RtgException e(ExtBSTR(u"put_Factor"), -2005, ExtBSTR(u"100 %s of %d"), 1);
    // Report returns the exception's own code, so a caller can pass it straight on as its HRESULT.
    EXPECT_EQ(e.Report(owner.Get(), kIid, ExtBSTR(u"ROUTEOPTIONS")), -2005);

    const std::u16string expected = u"ROUTEOPTIONS.put_Factor: 100 %s of %d (HRESULT: -2005) "
                                    u"(Section: 1)";
    const rtgtest::ThreadError error = rtgtest::TakeThreadError();
    ASSERT_TRUE(error.present);
    EXPECT_EQ(error.description, expected);
    EXPECT_EQ(error.iid, kIid);
    // The source field of the error info is not the name passed to Report; ROUTEOPTIONS appears in
    // the description only.
    EXPECT_EQ(error.source, u"routingbase_tests");
    EXPECT_EQ(error.helpFile, u"");
    EXPECT_EQ(error.helpContext, 0u);

    EXPECT_EQ(record->writes, 1);
    EXPECT_EQ(record->channel, "CVN.RTG");
    EXPECT_EQ(record->level, 20);
    EXPECT_EQ(record->format,
              "ROUTEOPTIONS.put_Factor: 100 %s of %d (HRESULT: -2005) (Section: 1)");
    EXPECT_FALSE(record->hadArguments);
}

// With a null owner the code still comes back and the text still goes to the log, but the thread
// gets no error info.
TEST(RtgException, ReportWithoutOwnerOnlyLogsWhenLoggingIsOn) {
    FakeLogRecord* record = rtgtest::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    const RtgException e(E_FAIL, ExtBSTR(u"m"));

    EXPECT_EQ(e.Report(nullptr, kIid, ExtBSTR(u"ROUTELISTER")), E_FAIL);
    EXPECT_EQ(record->writes, 1);
    EXPECT_EQ(record->format, "ROUTELISTER: m (HRESULT: -2147467259)");
    EXPECT_FALSE(rtgtest::TakeThreadError().present);

    // A gate of 0 turns logging off. The record is not renewed in between, so writes staying at 1
    // means that the second Report added nothing.
    record->gate = 0;
    EXPECT_EQ(e.Report(nullptr, kIid, ExtBSTR(u"ROUTELISTER")), E_FAIL);
    EXPECT_EQ(record->writes, 1);
    EXPECT_FALSE(rtgtest::TakeThreadError().present);
}

// The boundary of a component method over an internal operation: each of the three kinds of
// failure comes out with its code and text.
TEST(RtgException, ComponentBoundaryReportsEachKindOfFailure) {
    // The lambdas in the table capture nothing, so they convert to the plain function pointer
    // fail.
    struct Case {
        const char* name;
        void (*fail)();
        HRESULT code;
        const char16_t* description;
    };
    // A _com_error keeps its code and has "ComError: " put before its text. The thrown int has
    // neither code nor text, so it becomes E_FAIL with "Unknown error". All three descriptions
    // carry the full path of both wrappers.
    const Case cases[] = {
        {"routing exception", [] { throw RtgException(-71, ExtBSTR(u"No valid waypoints set")); },
         -71,
         u"ROUTELISTER.CalcNextAltRoute/PrepareForRouting: No valid waypoints set (HRESULT: "
         u"-71)"},
        {"COM support error", [] { throw _com_error(E_NOINTERFACE, u"no such interface"); },
         E_NOINTERFACE,
         u"ROUTELISTER.CalcNextAltRoute/PrepareForRouting: ComError: no such interface "
         u"(HRESULT: -2147467262)"},
        {"anything else", [] { throw 5; }, E_FAIL,
         u"ROUTELISTER.CalcNextAltRoute/PrepareForRouting: Unknown error (HRESULT: "
         u"-2147467259)"},
    };
    ComPtr<ICreateErrorInfo> owner;
    ASSERT_EQ(CreateErrorInfo(owner.ReleaseAndGetAddressOf()), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two wrappers build the path together. RtgRethrowing catches the failure and throws
        // it on with "PrepareForRouting" as its location; RtgGuarded puts "CalcNextAltRoute" in
        // front, reports the result to the owner and returns the code.
        const HRESULT hr = rtg::RtgGuarded(
            owner.Get(), kIid, ExtBSTR(u"ROUTELISTER"), u"CalcNextAltRoute", [&]() -> HRESULT {
                return rtg::RtgRethrowing(u"PrepareForRouting", [&]() -> HRESULT {
                    c.fail();
                    return S_OK;
                });
            });
        EXPECT_EQ(hr, c.code);
        // The error info is taken in each round, so a case that sets none cannot pass on what the
        // case before it left.
        const rtgtest::ThreadError error = rtgtest::TakeThreadError();
        ASSERT_TRUE(error.present);
        EXPECT_EQ(error.description, c.description);
        EXPECT_EQ(error.iid, kIid);
    }
    // A body that succeeds passes its result through and reports nothing.
    EXPECT_EQ(rtg::RtgGuarded(owner.Get(), kIid, ExtBSTR(u"ROUTELISTER"), u"M",
                              []() -> HRESULT { return S_FALSE; }),
              S_FALSE);
    // The last round of the loop emptied the slot, so finding nothing here means that the
    // successful call set nothing. S_FALSE also has to come back as it is and not as S_OK.
    EXPECT_FALSE(rtgtest::TakeThreadError().present);
}

// Thrown straight at the boundary, each kind keeps the routing module's answer: a memory or
// standard-library fault is E_FAIL with no text of its own, as any other fault.
TEST(RtgException, ComponentBoundaryAnswersFaultsThrownInTheMethodItself) {
    struct Case {
        const char* name;
        void (*fail)();
        HRESULT code;
        const char16_t* description;
    };
    // A _com_error without text leaves the place after "ComError: " empty, hence the two spaces
    // before the bracket. The "bad" of the runtime_error must not appear in the description, and
    // bad_alloc is not turned into E_OUTOFMEMORY.
    const Case cases[] = {
        {"routing exception", [] { throw RtgException(-71, ExtBSTR(u"No waypoints")); }, -71,
         u"ROUTELISTER.CalcRoute: No waypoints (HRESULT: -71)"},
        {"COM support error without text", [] { throw _com_error(E_NOINTERFACE); }, E_NOINTERFACE,
         u"ROUTELISTER.CalcRoute: ComError:  (HRESULT: -2147467262)"},
        {"no memory", [] { throw std::bad_alloc(); }, E_FAIL,
         u"ROUTELISTER.CalcRoute: Unknown error (HRESULT: -2147467259)"},
        {"standard exception", [] { throw std::runtime_error("bad"); }, E_FAIL,
         u"ROUTELISTER.CalcRoute: Unknown error (HRESULT: -2147467259)"},
    };
    ComPtr<ICreateErrorInfo> owner;
    ASSERT_EQ(CreateErrorInfo(owner.ReleaseAndGetAddressOf()), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No RtgRethrowing stands between the throw and the boundary, so the path has the single
        // step "CalcRoute".
        const HRESULT hr = rtg::RtgGuarded(owner.Get(), kIid, ExtBSTR(u"ROUTELISTER"), u"CalcRoute",
                                           [&]() -> HRESULT {
                                               c.fail();
                                               return S_OK;
                                           });
        EXPECT_EQ(hr, c.code);
        const rtgtest::ThreadError error = rtgtest::TakeThreadError();
        ASSERT_TRUE(error.present);
        EXPECT_EQ(error.description, c.description);
        EXPECT_EQ(error.iid, kIid);
    }
}

// Without a method name the failure is reported as it is: a routing exception keeps its own
// location, anything else, a COM error too, is E_FAIL without a text.
TEST(RtgException, ComponentBoundaryWithoutANameReportsTheFailureAsItIs) {
    struct Case {
        const char* name;
        void (*fail)();
        HRESULT code;
        const char16_t* description;
    };
    // The null name switches off the conversion of COM errors: E_NOINTERFACE comes back as E_FAIL
    // here, while the tests above, which give a name, keep it. The "CalcRoute" in the first case
    // is the exception's own location, and nothing is put in front of it.
    const Case cases[] = {
        {"routing exception",
         [] { throw RtgException(ExtBSTR(u"CalcRoute"), -71, ExtBSTR(u"No waypoints")); }, -71,
         u"ROUTELISTER.CalcRoute: No waypoints (HRESULT: -71)"},
        {"COM support error", [] { throw _com_error(E_NOINTERFACE, u"no such interface"); }, E_FAIL,
         u"ROUTELISTER: Unknown error (HRESULT: -2147467259)"},
        {"anything else", [] { throw 5; }, E_FAIL,
         u"ROUTELISTER: Unknown error (HRESULT: -2147467259)"},
    };
    ComPtr<ICreateErrorInfo> owner;
    ASSERT_EQ(CreateErrorInfo(owner.ReleaseAndGetAddressOf()), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The null pointer in place of the method name is what this test is about; the other
        // arguments are those of the named calls.
        const HRESULT hr =
            rtg::RtgGuarded(owner.Get(), kIid, ExtBSTR(u"ROUTELISTER"), nullptr, [&]() -> HRESULT {
                c.fail();
                return S_OK;
            });
        EXPECT_EQ(hr, c.code);
        const rtgtest::ThreadError error = rtgtest::TakeThreadError();
        ASSERT_TRUE(error.present);
        EXPECT_EQ(error.description, c.description);
    }
}

// RouteLock takes the mutex and the in-use mark together and decides in its constructor. A refusal
// is an exception, so code after the declaration can count on holding the route.
TEST(RtgException, RouteLockRefusesARouteInUseUntilTheMarkIsCleared) {
    CSyncMutex mutex;
    bool inUse = true;
    try {
        const rtg::RouteLock lock(mutex, inUse);
        FAIL() << "a route in use was locked";
    } catch (const RtgException& e) {
        EXPECT_EQ(e.Code(), -2001);
        EXPECT_EQ(Text(e.Message()), u"Route is in use!");
        // The lock adds no location of its own; that is left to the functions that the exception
        // passes on its way out.
        EXPECT_EQ(e.Location().Length(), 0);
    }
    // With the mark cleared, the same mutex can be locked after the refused attempt. The inner
    // scope ends the lock at once, and an exception from it would fail the test.
    inUse = false;
    { const rtg::RouteLock lock(mutex, inUse); }
}

} // namespace
