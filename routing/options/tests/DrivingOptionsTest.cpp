// The options of road-editor project roads and the host's break calculator.

#include "routing/options/OptionFields.h"
#include "testing/ErrorInfoReader.h"
#include "testing/OptionsTestSupport.h"

#include "platform/com/ComObject.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace optionstest;

// The host's break calculator as far as the route sees it: an object that offers the
// calculator's interface id.
class FakeBreakCalculator final : public ComObject<FakeBreakCalculator, IUnknown> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv != nullptr && riid == IID_IBreakCalculator) {
            *ppv = GetUnknown();
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(riid, ppv);
    }
};

class DrivingOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Route = TestRoute::Create(u"Driving");
        ASSERT_TRUE(m_Route);
        ASSERT_EQ(m_Route->QueryInterface(IID_IProjectDrivingOptions, m_Project.PutVoid()), S_OK);
        SetErrorInfo(0, nullptr);
    }

    static std::u16string Error() {
        const ThreadError error = TakeThreadError();
        return error.present ? error.description : u"(none)";
    }

    ComPtr<TestRoute> m_Route;
    ComPtr<IProjectDrivingOptions> m_Project;
};

TEST_F(DrivingOptionsTest, ProjectMalusesTakeTheMalusScale) {
    using Put = std::function<HRESULT(IProjectDrivingOptions&, SHORT)>;
    struct Setter {
        const char16_t* name;
        Put put;
    };
    const Setter setters[] = {
        {u"put_FreeForProjectSegmentsMalus",
         [](IProjectDrivingOptions& o, SHORT v) {
             return o.put_FreeForProjectSegmentsMalus(0, v);
         }},
        {u"put_BlockedForProjectSegmentsMalus",
         [](IProjectDrivingOptions& o, SHORT v) {
             return o.put_BlockedForProjectSegmentsMalus(0, v);
         }},
        {u"put_FreeForProjectBannedTurnCosts",
         [](IProjectDrivingOptions& o, SHORT v) {
             return o.put_FreeForProjectBannedTurnCosts(0, v);
         }},
    };
    for (const Setter& s : setters) {
        SCOPED_TRACE(ExtBSTR(s.name).ToNarrow());
        for (SHORT refused : {SHORT{2502}, SHORT{-100}}) {
            SetErrorInfo(0, nullptr);
            EXPECT_EQ(s.put(*m_Project, refused), E_INVALIDARG);
            EXPECT_EQ(Error(), u"ROUTEOPTIONS." + std::u16string(s.name) +
                                   u": Invalid Factor (HRESULT: -2147024809)");
        }
        EXPECT_EQ(s.put(*m_Project, -99), S_OK);
    }
}

TEST_F(DrivingOptionsTest, NewRouteProjectValues) {
    VARIANT_BOOL ignore = VARIANT_TRUE;
    SHORT value = -1;
    EXPECT_EQ(m_Project->get_IgnoreFreeForProjectBannedTurns(0, &ignore), S_OK);
    EXPECT_EQ(ignore, VARIANT_FALSE);
    EXPECT_EQ(m_Project->get_FreeForProjectSegmentsMalus(0, &value), S_OK);
    EXPECT_EQ(value, 2501);
    EXPECT_EQ(m_Project->put_FreeForProjectSegmentsMalus(0, 2501), S_FALSE);
    EXPECT_EQ(m_Project->get_BlockedForProjectSegmentsMalus(0, &value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(m_Project->get_FreeForProjectBannedTurnCosts(0, &value), S_OK);
    EXPECT_EQ(value, 0);

    EXPECT_EQ(m_Project->put_IgnoreFreeForProjectBannedTurns(4, VARIANT_TRUE), S_OK);
    EXPECT_EQ(m_Project->get_IgnoreFreeForProjectBannedTurns(4, &ignore), S_OK);
    EXPECT_EQ(ignore, VARIANT_TRUE);
    EXPECT_EQ(m_Project->get_IgnoreFreeForProjectBannedTurns(5, &ignore), E_INVALIDARG);

    m_Route->SetInUse();
    EXPECT_EQ(m_Project->put_BlockedForProjectSegmentsMalus(0, 10), -2001);
    EXPECT_EQ(
        Error(),
        u"ROUTEOPTIONS.put_BlockedForProjectSegmentsMalus: Route is in use! (HRESULT: -2001)");
    m_Route->ClearInUse();
}

TEST_F(DrivingOptionsTest, BreakCalculatorIsHeldAndHandedOn) {
    ComPtr<IExternalBreaks> breaks;
    ASSERT_EQ(m_Route->QueryInterface(IID_IExternalBreaks, breaks.PutVoid()), S_OK);
    ComPtr<FakeBreakCalculator> calculator = MakeComObject<FakeBreakCalculator>();
    EXPECT_EQ(breaks->put_BreakCalculator(calculator->GetUnknown()), S_FALSE);
    EXPECT_TRUE(m_Route->m_General.BreakCalculator.IsSet());
    EXPECT_EQ(breaks->put_BreakCalculator(calculator->GetUnknown()), S_OK);
    EXPECT_EQ(breaks->put_BreakCalculator(nullptr), S_FALSE);
    EXPECT_FALSE(m_Route->m_General.BreakCalculator.IsSet());

    Var general;
    ASSERT_EQ(m_Route->GetGeneralOptions(&general.Get()), S_OK);
    bool found = false;
    for (int32_t k = 1; k <= EntryCount(general.Get()); ++k) {
        const auto entry = EntryOf(general.Get(), k);
        if (entry.first == rtg::eoBreakCalculator) {
            found = true;
            EXPECT_EQ(entry.second.Get().vt, VT_EMPTY);
        }
    }
    EXPECT_TRUE(found);

    m_Route->SetInUse();
    EXPECT_EQ(breaks->put_BreakCalculator(calculator->GetUnknown()), -2001);
    m_Route->ClearInUse();
}

TEST_F(DrivingOptionsTest, RespectRestrictionsPerSection) {
    ComPtr<IDrivingOptions> driving;
    ASSERT_EQ(m_Route->QueryInterface(IID_IDrivingOptions, driving.PutVoid()), S_OK);
    VARIANT_BOOL bannedTurns = 7;
    VARIANT_BOOL blockings = 7;
    m_Route->m_Modified = false;
    EXPECT_EQ(driving->put_RespectRestrictions(0, VARIANT_TRUE, VARIANT_TRUE), S_FALSE);
    EXPECT_EQ(driving->put_RespectRestrictions(0, VARIANT_FALSE, 2), S_OK); // any non-zero is true
    EXPECT_FALSE(m_Route->m_Modified); // the flags alone do not mark the options
    EXPECT_EQ(driving->get_RespectRestrictions(0, &bannedTurns, &blockings), S_OK);
    EXPECT_EQ(bannedTurns, VARIANT_FALSE);
    EXPECT_EQ(blockings, VARIANT_TRUE);

    EXPECT_EQ(driving->put_RespectRestrictions(4, VARIANT_FALSE, VARIANT_FALSE), S_OK);
    EXPECT_TRUE(m_Route->m_Sections.HasOwnOptions(4));
    EXPECT_TRUE(m_Route->m_Modified); // the created section does
    EXPECT_EQ(driving->get_RespectRestrictions(4, &bannedTurns, &blockings), S_OK);
    EXPECT_EQ(bannedTurns, VARIANT_FALSE);
    EXPECT_EQ(blockings, VARIANT_FALSE);

    bannedTurns = 7;
    blockings = 7;
    EXPECT_EQ(driving->get_RespectRestrictions(5, &bannedTurns, &blockings), E_INVALIDARG);
    EXPECT_EQ(bannedTurns, 7);
    EXPECT_EQ(blockings, 7);
    EXPECT_EQ(driving->get_RespectRestrictions(0, nullptr, &blockings), E_POINTER);
}

TEST_F(DrivingOptionsTest, SettersDuringACalculationNameTheDrivingOptions) {
    ComPtr<IDrivingOptions> driving;
    ASSERT_EQ(m_Route->QueryInterface(IID_IDrivingOptions, driving.PutVoid()), S_OK);
    using Put = std::function<HRESULT(IDrivingOptions&)>;
    struct Setter {
        const char16_t* name;
        Put put;
    };
    const Setter setters[] = {
        {u"put_SpeedProfile",
         [](IDrivingOptions& o) {
             return o.put_SpeedProfile(0, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 10, 10, 10, 10,
                                       10, 5);
         }},
        {u"put_NCFactors",
         [](IDrivingOptions& o) { return o.put_NCFactors(0, 1, 2, 3, 4, 5, 6, 7, 8); }},
        {u"put_UrbanFactor", [](IDrivingOptions& o) { return o.put_UrbanFactor(0, 10); }},
        {u"put_RespectRestrictions",
         [](IDrivingOptions& o) {
             return o.put_RespectRestrictions(0, VARIANT_FALSE, VARIANT_FALSE);
         }},
        {u"put_MinimumUrbanNetworkClass",
         [](IDrivingOptions& o) { return o.put_MinimumUrbanNetworkClass(0, 3); }},
        {u"put_StandardTollFactor",
         [](IDrivingOptions& o) { return o.put_StandardTollFactor(0, 10); }},
        {u"put_DeliveryFactor", [](IDrivingOptions& o) { return o.put_DeliveryFactor(0, 10); }},
        {u"put_IgnoreAuthorizedVehiclesBannedTurn",
         [](IDrivingOptions& o) {
             return o.put_IgnoreAuthorizedVehiclesBannedTurn(0, VARIANT_TRUE);
         }},
        {u"put_TrafficInformationFactors",
         [](IDrivingOptions& o) { return o.put_TrafficInformationFactors(1, 2, 3); }},
        {u"put_IgnoreLinkFlags", [](IDrivingOptions& o) { return o.put_IgnoreLinkFlags(-1); }},
        {u"put_UseEmissionCalculation",
         [](IDrivingOptions& o) { return o.put_UseEmissionCalculation(-1); }},
        {u"put_ForceShortestTimeFactorTreshold",
         [](IDrivingOptions& o) { return o.put_ForceShortestTimeFactorTreshold(50); }},
        {u"put_PiggyBackFactor", [](IDrivingOptions& o) { return o.put_PiggyBackFactor(0, 10); }},
        {u"put_SpeedForLinkDistance",
         [](IDrivingOptions& o) { return o.put_SpeedForLinkDistance(50); }},
    };
    m_Route->SetInUse();
    for (const Setter& setter : setters) {
        SCOPED_TRACE(ExtBSTR(setter.name).ToNarrow());
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(setter.put(*driving), -2001);
        const fixtures::ThreadError error = fixtures::TakeThreadError();
        EXPECT_EQ(error.description, u"ROUTEOPTIONS." + std::u16string(setter.name) +
                                         u": Route is in use! (HRESULT: -2001)");
        EXPECT_EQ(error.iid, IID_IDrivingOptions);
    }
    // The toll cost extension and the low-emission class may change during a calculation.
    EXPECT_EQ(driving->put_UseTollCostExtension(VARIANT_TRUE), S_OK);
    EXPECT_EQ(driving->put_VehicleLEZClass(2), S_OK);
    m_Route->ClearInUse();
}

} // namespace
