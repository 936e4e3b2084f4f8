/*
 * Fires one progress notification from a model into a sink that answers with a stop, then checks
 * that the answer comes back to the caller and that the stop is logged. The recording environment
 * is added while the globals are initialised, so it is in place before gtest runs a test. The sink
 * is connected through the model's connection point and is disconnected with the cookie that
 * Advise returned.
 */
#include "addressmonitor/model/AMModel.h"

#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

namespace addressmonitor {
namespace {

// Every test of the program logs into the recording stand-in.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// A progress sink that stops the run, called through its vtable.
class StoppingSink : public ComObject<StoppingSink, IAMGeocodingProgressEvent> {
public:
    HRESULT OnNotifyProgress(LONG treated, LONG geocoded, VARIANT, VARIANT_BOOL* proceed) override {
        seen = {treated, geocoded};
        *proceed = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    // Starts at a pair the test does not fire, so a sink that was not called fails the check for
    // (10, 4).
    std::pair<LONG, LONG> seen{-1, -1};
};

TEST(AMModelLog, ASinkThatStopsTheRunIsLogged) {
    SetAdoVersionTextForTesting(u"2.8");
    auto model = MakeComObject<CAMModel>();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(
        model->FindConnectionPoint(IID_IAMGeocodingProgressEvent, point.ReleaseAndGetAddressOf()),
        S_OK);
    auto sink = MakeComObject<StoppingSink>();
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    VARIANT data;
    VariantInit(&data);
    // Starts as true, so the false checked below must have been written during the call.
    VARIANT_BOOL proceed = VARIANT_TRUE;
    EXPECT_EQ(model->Fire_OnNotifyProgress(10, 4, data, &proceed), S_OK);
    EXPECT_EQ(sink->seen, (std::pair<LONG, LONG>{10, 4}));
    EXPECT_EQ(proceed, VARIANT_FALSE);
    EXPECT_EQ(record->channel, "CVN.AM");
    EXPECT_EQ(record->level, 300);
    EXPECT_EQ(record->format, "Notify: Abbruch durch den Anwender");
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    point.Reset();
    SetAdoVersionTextForTesting(std::nullopt);
}

} // namespace
} // namespace addressmonitor
