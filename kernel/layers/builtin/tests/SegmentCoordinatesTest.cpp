/*
 * Runs the segment end point lookup against a stub connection whose state and rows each test sets
 * beforehand. One test checks the points picked and the query text the stub recorded; the other
 * goes through failures and compares the return code with the COM error text left on the thread.
 */
#include "kernel/layers/builtin/SegmentCoordinates.h"

#include "kernel/layers/builtin/RoadEditorLink.h"
#include "kernel/layers/builtin/tests/GeoDoubles.h"
#include "platform/com/Bstr.h"
#include "platform/com/ErrorInfo.h"

#include <gtest/gtest.h>

namespace {

using builtinlayers::GetSegmentCoordinates;
using geodoubles::StubConnection;

// Fetching the error object also clears it, so one case in the table below cannot see the text of
// the case before it. No error object gives an empty string.
std::u16string TakeErrorText() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr) {
        return {};
    }
    BSTR text = nullptr;
    info->GetDescription(&text);
    info->Release();
    std::u16string result(text, SysStringLen(text));
    SysFreeString(text);
    return result;
}

TEST(SegmentCoordinates, AnswersTheFirstAndLastPointOfTheSegment) {
    ComPtr<StubConnection> connection = MakeComObject<StubConnection>();
    // One row of x, y pairs: (10, 20), (30, 40), (50, 60). The middle point must not show up in
    // the answer.
    connection->rows = {{10, 20, 30, 40, 50, 60}};
    POINT from{};
    POINT to{};
    // The low half -2 stands for 4294967294. Adding it as a signed number would give 2^32 - 2 =
    // 4294967294 and so ask for a different segment.
    ASSERT_EQ(GetSegmentCoordinates(connection.Get(), 1, -2, &from, &to), S_OK);
    EXPECT_EQ(from.x, 10);
    EXPECT_EQ(from.y, 20);
    EXPECT_EQ(to.x, 50);
    EXPECT_EQ(to.y, 60);
    // The low half counts unsigned: 2^32 + 4294967294.
    ASSERT_EQ(connection->commands.size(), 1U);
    EXPECT_EQ(connection->commands[0], u"SELECT Points WHERE ID IS \"8589934590\"");
}

TEST(SegmentCoordinates, FailuresAndTheirTexts) {
    struct Case {
        const char* name;
        LONG state;
        geodoubles::PointRows rows;
        HRESULT expected;
        std::u16string text;
    };
    // The rows differ in shape: no row at all means the segment is unknown, while a row with fewer
    // than two numbers is a segment without a usable point. The closed connection has a full
    // point, so its failure can only come from the state.
    const std::vector<Case> cases = {
        {"closed connection", geoStateClosed, {{1, 2}}, E_FAIL, u"StreetModel Connection Closed"},
        {"unknown segment", geoStateOpen, {}, E_INVALIDARG, u"Invalid SegmentID"},
        {"segment without points", geoStateOpen, {{}}, E_FAIL, u""},
        {"half a point", geoStateOpen, {{7}}, E_FAIL, u""},
    };
    for (const Case& c : cases) {
        ComPtr<StubConnection> connection = MakeComObject<StubConnection>();
        connection->state = c.state;
        connection->rows = c.rows;
        // Starting values that no case supplies as a coordinate, so the check on from.x shows that
        // a failure leaves it untouched.
        POINT from{-1, -1};
        POINT to{-1, -1};
        EXPECT_EQ(GetSegmentCoordinates(connection.Get(), 0, 5, &from, &to), c.expected) << c.name;
        EXPECT_EQ(TakeErrorText(), c.text) << c.name;
        EXPECT_EQ(from.x, -1) << c.name;
    }
}

} // namespace
