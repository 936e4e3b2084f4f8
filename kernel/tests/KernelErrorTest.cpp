// The kernel's failure reporting: what each kind of throw leaves in the thread's error info
// and the log, and what the method returns.

#include "kernel/layers/KernelError.h"
#include "kernel/tests/KernelTestSupport.h"

#include "platform/com/ComError.h"

#include <new>
#include <stdexcept>
#include <string_view>

namespace {

using kerneltest::TakeThreadError;

// The two ids differ, so a check on the error info can tell which guarded call wrote it.
constexpr IID kIid = MakeGuid("01234567-89AB-CDEF-0123-456789ABCDEF");
constexpr IID kOtherIid = MakeGuid("76543210-89AB-CDEF-0123-456789ABCDEF");

// One kind of throw, with what KernelGuarded must make of it. The fixed-text test reuses the same
// rows but expects the method's own code and text instead of returned and description.
struct Case {
    // More than a trace label: the fixed-text test picks out the row called "no memory" by this
    // text, so the two must be changed together.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*raise)();
    HRESULT returned;
    std::u16string description;
};

// HRESULT_FROM_WIN32(1413) puts 1413, which is 0x585, under 0x8007 and so gives 0x80070585. A code
// that has no text falls back to its eight hex digits. The last three rows lose their detail: the
// text of the runtime_error does not reach the description, and bad_alloc is reported as E_FAIL
// here, not E_OUTOFMEMORY.
const Case kCases[] = {
    {"result code with its text",
     [] { throw com::SystemError(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "no entry"); },
     HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), u"no entry"},
    {"result code without text", [] { kernel::ThrowResultCode(HRESULT_FROM_WIN32(1413)); },
     static_cast<HRESULT>(0x80070585), u"Invalid index."},
    {"result code unknown to the table",
     [] { kernel::ThrowResultCode(static_cast<HRESULT>(0x80041234)); },
     static_cast<HRESULT>(0x80041234), u"Error 0x80041234"},
    {"failed call with a description", [] { throw _com_error(E_INVALIDARG, u"bad map"); },
     E_INVALIDARG, u"bad map"},
    {"failed call without a description", [] { throw _com_error(E_INVALIDARG); }, E_INVALIDARG,
     u"The parameter is incorrect."},
    {"other exception", [] { throw std::runtime_error("detail"); }, E_FAIL, u"Unknown error"},
    {"no memory", [] { throw std::bad_alloc(); }, E_FAIL, u"Unknown error"},
    {"anything else", [] { throw 7; }, E_FAIL, u"Unknown error"},
};

TEST(KernelError, EachKindOfThrowGivesItsCodeAndDescription) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kernel::KernelGuarded(kIid,
                                        [&]() -> HRESULT {
                                            // Every row throws, so the return below only gives the
                                            // lambda its HRESULT type.
                                            c.raise();
                                            return S_OK;
                                        }),
                  c.returned);
        // Taking the error also removes it from the thread, so what one row leaves cannot satisfy
        // the checks of the next.
        const kerneltest::ThreadError error = TakeThreadError();
        ASSERT_TRUE(error.present);
        EXPECT_EQ(error.iid, kIid);
        EXPECT_EQ(error.description, c.description);
        // The source is the host program's file name, without its folder.
        EXPECT_EQ(error.source, u"kernel_tests");
    }
}

// The guards of methods with texts of their own: whatever was thrown, the method's message (and
// code), and the undo of a failed method runs once.
TEST(KernelError, FixedTextGuardsGiveEveryThrowTheMethodsOwnText) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // One callable serves the three guards below; each call throws the row's exception anew.
        const auto raise = [&]() -> HRESULT {
            c.raise();
            return S_OK;
        };
        // Fetched per row, so that the channel and format checked below come from this row's
        // failure.
        FakeLogRecord* record = kerneltest::FreshLogRecord();
        ASSERT_NE(record, nullptr);
        int undone = 0;
        auto undo = [&]() noexcept { ++undone; };
        // E_FAIL is expected even for rows whose exception carries a code of its own, such as
        // access denied: this guard drops the thrown code along with the thrown text.
        EXPECT_EQ(kernel::KernelGuardedAs(kIid, u"IThing::Do: it broke", undo, raise), E_FAIL);
        EXPECT_EQ(undone, 1);
        EXPECT_EQ(record->channel, "CVN.KE");
        EXPECT_EQ(record->format, "IThing::Do: it broke");
        kerneltest::ThreadError error = TakeThreadError();
        EXPECT_EQ(error.iid, kIid);
        EXPECT_EQ(error.description, u"IThing::Do: it broke");
        EXPECT_EQ(error.source, u"kernel_tests");

        // This guard takes source and code from its arguments. E_OUTOFMEMORY differs from the
        // E_FAIL of the guard above, and "ThingModel" from the program's name, so neither can be a
        // default.
        EXPECT_EQ(
            kernel::GuardedAs(kOtherIid, u"ThingModel", E_OUTOFMEMORY, u"no new thing", raise),
            E_OUTOFMEMORY);
        error = TakeThreadError();
        EXPECT_EQ(error.iid, kOtherIid);
        EXPECT_EQ(error.source, u"ThingModel");
        EXPECT_EQ(error.description, u"no new thing");

        // The quiet guard tells only bad_alloc apart; a thrown result code becomes E_FAIL as well.
        // The earlier errors have been taken by now, so an error present afterwards could only be
        // its own.
        EXPECT_EQ(kernel::KernelQuietGuarded(raise),
                  std::string_view(c.name) == "no memory" ? E_OUTOFMEMORY : E_FAIL);
        EXPECT_FALSE(TakeThreadError().present);
    }
    // The success path: S_FALSE comes through unchanged, the undo does not run and no error info
    // is set.
    int undone = 0;
    auto undo = [&]() noexcept { ++undone; };
    EXPECT_EQ(kernel::KernelGuardedAs(kIid, u"IThing::Do: it broke", undo, [] { return S_FALSE; }),
              S_FALSE);
    EXPECT_EQ(undone, 0);
    EXPECT_FALSE(TakeThreadError().present);
}

TEST(KernelError, ASecondFailureReplacesTheFirst) {
    // The first error is deliberately not taken before the second call. The last check then shows
    // that the thread holds a single error, not a queue of them.
    kernel::KernelGuarded(kIid, []() -> HRESULT { throw std::runtime_error("first"); });
    kernel::KernelGuarded(kOtherIid,
                          []() -> HRESULT { kernel::ThrowResultCode(E_INVALIDARG, "second"); });
    const kerneltest::ThreadError error = TakeThreadError();
    EXPECT_EQ(error.iid, kOtherIid);
    EXPECT_EQ(error.description, u"second");
    EXPECT_FALSE(TakeThreadError().present);
}

TEST(KernelError, ASuccessLeavesTheThreadsErrorInfoAlone) {
    // S_FALSE instead of S_OK shows that the guard hands on the success code it was given.
    EXPECT_EQ(kernel::KernelGuarded(kIid, [] { return S_FALSE; }), S_FALSE);
    EXPECT_FALSE(TakeThreadError().present);
}

// The message is written as it stands on the kernel's channel at the error level.
TEST(KernelError, LogsTheMessageAsPlainText) {
    FakeLogRecord* record = kerneltest::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    // The text holds printf conversions on purpose. Had it been formatted, %s and %d would have
    // been replaced or read arguments that do not exist.
    kernel::ReportComError(ExtBSTR(u"file %s at %d"), kIid);
    EXPECT_EQ(record->writes, 1);
    EXPECT_EQ(record->channel, "CVN.KE");
    EXPECT_EQ(record->level, 20);
    EXPECT_EQ(record->format, "file %s at %d");
    EXPECT_FALSE(record->hadArguments);
    EXPECT_EQ(TakeThreadError().description, u"file %s at %d");
}

TEST(KernelError, TheNullMessageGivesAnEmptyDescription) {
    kernel::ReportComError(ExtBSTR(), kIid);
    const kerneltest::ThreadError error = TakeThreadError();
    // Tells an error info with an empty text from no error info at all.
    ASSERT_TRUE(error.present);
    EXPECT_EQ(error.description, u"");
}

} // namespace
