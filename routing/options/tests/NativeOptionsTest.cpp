// The native route options through the IRouteOptions chain: range checks with their texts,
// change detection and the modified flag, sections made on write, the closings against the
// vehicle, the in-use refusal and the option lists.

#include "testing/OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

using namespace optionstest;

// Gives each test a fresh route. The tests call through m_Options, as a host would, and look at
// the stored state through m_Route, so a setter's answer and its effect can be checked apart.
class NativeOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Route = TestRoute::Create(u"Native");
        ASSERT_TRUE(m_Route);
        ASSERT_EQ(m_Route->QueryInterface(IID_IRouteOptions12, m_Options.PutVoid()), S_OK);
        // Start with a clean flag and no error info, so that whatever a test finds there comes
        // from its own calls. The error info belongs to the thread and would otherwise outlive the
        // test that caused it.
        m_Route->m_Modified = false;
        SetErrorInfo(0, nullptr);
    }

    // The description of the thread's error info, or "(none)".
    static std::u16string Error() {
        const ThreadError error = TakeThreadError();
        return error.present ? error.description : u"(none)";
    }

    ComPtr<TestRoute> m_Route;
    ComPtr<IRouteOptions12> m_Options;
};

// One call with the answer it must give. The name goes into the trace, so a failing row can be
// told from its neighbours.
struct RangeCase {
    const char* name;
    std::function<HRESULT(IRouteOptions12&)> call;
    HRESULT expected;
    const char16_t* error; // the error info's description, or null for none
};

// The rows run in order on one route, so an accepted value stays for the rows after it.
// AltRouteToContionue depends on this: no earlier row changes it from 0, so 1 is refused as larger
// and 0 answers S_FALSE as already stored. The -2147024809 in the texts is E_INVALIDARG written as
// a signed decimal. Some refusals carry no text at all, and their rows expect null.
TEST_F(NativeOptionsTest, RangeChecksAnswerWithTheirTexts) {
    const RangeCase cases[] = {
        {"TimeFactor 100", [](IRouteOptions12& o) { return o.put_TimeFactor(0, 100); }, S_OK,
         nullptr},
        {"TimeFactor 101", [](IRouteOptions12& o) { return o.put_TimeFactor(0, 101); },
         E_INVALIDARG,
         u"ROUTEOPTIONS.put_TimeFactor: Incorrect TimeFactor(0..100) (HRESULT: -2147024809)"},
        {"MaxLinkRad -65000", [](IRouteOptions12& o) { return o.put_MaxLinkRad(-65000); }, S_OK,
         nullptr},
        {"MaxLinkRad 65", [](IRouteOptions12& o) { return o.put_MaxLinkRad(65); }, S_OK, nullptr},
        {"MaxLinkRad -65001", [](IRouteOptions12& o) { return o.put_MaxLinkRad(-65001); },
         E_INVALIDARG,
         u"ROUTEOPTIONS.put_MaxLinkRad: Incorrect MaxLinkRad(-65000..0..65) (HRESULT: "
         u"-2147024809)"},
        {"MaxLinkRad 66", [](IRouteOptions12& o) { return o.put_MaxLinkRad(66); }, E_INVALIDARG,
         u"ROUTEOPTIONS.put_MaxLinkRad: Incorrect MaxLinkRad(-65000..0..65) (HRESULT: "
         u"-2147024809)"},
        {"AltRoutes 5", [](IRouteOptions12& o) { return o.put_AltRoutes(0, 5); }, E_INVALIDARG,
         u"ROUTEOPTIONS.put_AltRoutes: Invalid amount of alternatives(0..4) (HRESULT: "
         u"-2147024809)"},
        {"one speed 256",
         [](IRouteOptions12& o) { return o.put_Speed(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 256); },
         E_INVALIDARG,
         u"ROUTEOPTIONS.put_Speed: One argument is not in range [0.. 255] (HRESULT: "
         u"-2147024809)"},
        {"AltRoutesMalus 109", [](IRouteOptions12& o) { return o.put_AltRoutesMalus(0, 109); },
         E_INVALIDARG,
         u"ROUTEOPTIONS.put_AltRoutesMalus: Argument not in range [110..200] (HRESULT: "
         u"-2147024809)"},
        {"vignette in section 1",
         [](IRouteOptions12& o) { return o.put_RouteWithoutVignette(1, VARIANT_TRUE); },
         E_INVALIDARG, nullptr},
        {"OptimizeSequenceMode 3", [](IRouteOptions12& o) { return o.put_OptimizeSequenceMode(3); },
         S_OK, nullptr},
        {"OptimizeSequenceMode 7", [](IRouteOptions12& o) { return o.put_OptimizeSequenceMode(7); },
         E_INVALIDARG,
         u"ROUTEOPTIONS.put_OptimizeSequenceMode: Incorrect OptimizeSequenceMode(0..6) (HRESULT: "
         u"-2147024809)"},
        {"OptimizeSequenceMode -1",
         [](IRouteOptions12& o) { return o.put_OptimizeSequenceMode(-1); }, E_INVALIDARG,
         u"ROUTEOPTIONS.put_OptimizeSequenceMode: Incorrect OptimizeSequenceMode(0..6) (HRESULT: "
         u"-2147024809)"},
        {"AmountRoutes 0",
         [](IRouteOptions12& o) { return o.put_AmountRoutesToCalcImmediately(0); }, E_INVALIDARG,
         u"ROUTEOPTIONS.put_AmountRoutesToCalcImmediatly: Invalid number of routes to calculate "
         u"(HRESULT: -2147024809)"},
        {"AmountRoutes 6",
         [](IRouteOptions12& o) { return o.put_AmountRoutesToCalcImmediately(6); }, E_INVALIDARG,
         u"ROUTEOPTIONS.put_AmountRoutesToCalcImmediatly: Invalid number of routes to calculate "
         u"(HRESULT: -2147024809)"},
        {"negative pause", [](IRouteOptions12& o) { return o.put_Pause(VARIANT_TRUE, 1, -1, 0); },
         E_INVALIDARG, u"ROUTEOPTIONS.put_Pause: Negative time (HRESULT: -2147024809)"},
        {"EvaluationFlag 4", [](IRouteOptions12& o) { return o.put_EvaluationFlag(4); }, E_NOTIMPL,
         nullptr},
        {"ferry 2", [](IRouteOptions12& o) { return o.put_AdditionalSpeed(0, 2, 0, 10); },
         E_INVALIDARG,
         u"ROUTEOPTIONS.put_AdditionalSpeed: Ferry speeds must be 0 or 1) (HRESULT: "
         u"-2147024809)"},
        {"residents 256", [](IRouteOptions12& o) { return o.put_AdditionalSpeed(0, 0, 0, 256); },
         E_INVALIDARG,
         u"ROUTEOPTIONS.put_AdditionalSpeed: Argument not in range [0..255] (HRESULT: "
         u"-2147024809)"},
        {"UTurnMalus 50001", [](IRouteOptions12& o) { return o.put_UTurnMalus(50001); },
         E_INVALIDARG,
         u"ROUTEOPTIONS.put_UTurnMalus: Incorrect UTurnMalus(0..50000) (HRESULT: -2147024809)"},
        {"TI distance -1", [](IRouteOptions12& o) { return o.put_IncludeTIUpToXMeter(-1); },
         E_INVALIDARG,
         u"ROUTEOPTIONS.put_IncludeTIUpToXMeter: Negative distance for TIinclusion (HRESULT: "
         u"-2147024809)"},
        {"AltRouteToContionue 1 above 0",
         [](IRouteOptions12& o) { return o.put_AltRouteToContionue(1); }, E_INVALIDARG,
         u"ROUTEOPTIONS.put_AltRouteToContonue: incorrect Value. (HRESULT: -2147024809)"},
        {"AltRouteToContionue 0", [](IRouteOptions12& o) { return o.put_AltRouteToContionue(0); },
         S_FALSE, nullptr},
        {"negative respite",
         [](IRouteOptions12& o) { return o.put_Pause2(VARIANT_TRUE, VARIANT_TRUE, -1, 0); },
         E_INVALIDARG, nullptr},
        {"cost factor 256",
         [](IRouteOptions12& o) {
             return o.put_CostFactors(0, 256, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
         },
         E_INVALIDARG,
         u"ROUTEOPTIONS.put_CostFactors: Invalid speed (limit is 255) (HRESULT: -2147024809)"},
        {"additional cost factor -1",
         [](IRouteOptions12& o) { return o.put_AdditionalCostFactors(0, 0, -1, 0); }, E_INVALIDARG,
         u"ROUTEOPTIONS.put_AdditionalCostFactors: Invalid speed (0..255) (HRESULT: "
         u"-2147024809)"},
        {"delete section 0", [](IRouteOptions12& o) { return o.DeleteOptionsForSectionX(0); },
         E_INVALIDARG,
         u"ROUTEOPTIONS.DeleteOptionsForSectionX/Remove: Bad section (HRESULT: -2147024809)"},
        {"delete section 7", [](IRouteOptions12& o) { return o.DeleteOptionsForSectionX(7); }, S_OK,
         nullptr},
        {"IsBlockTollRoadsSet",
         [](IRouteOptions12& o) {
             VARIANT_BOOL set = 0;
             return o.IsBlockTollRoadsSet(0, &set);
         },
         E_NOTIMPL, nullptr},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the text of one refusal could be taken for the answer of the next row, and
        // rows that expect no text would fail.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(c.call(*m_Options), c.expected);
        EXPECT_EQ(Error(), c.error != nullptr ? std::u16string(c.error) : u"(none)");
    }
}

TEST_F(NativeOptionsTest, RefusedValuesLeaveTheOptionsAsTheyWere) {
    // A copy, not a reference, so that it still holds the old speeds after the call below.
    const std::array<uint8_t, rtg::kSpeedTableSize> speeds = m_Route->m_Sections.Defaults().Speed;
    // The bad value is the last of the twelve. A setter that checked and stored one by one would
    // already have written 1 to 11 by then, so the comparison shows that all are checked before
    // the first is stored.
    EXPECT_EQ(m_Options->put_Speed(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 256), E_INVALIDARG);
    EXPECT_EQ(m_Route->m_Sections.Defaults().Speed, speeds) << "none of the twelve stored";
    EXPECT_EQ(m_Options->put_TimeFactor(0, 101), E_INVALIDARG);
    EXPECT_EQ(m_Route->m_Sections.Defaults().TimeFactor, 74);
    EXPECT_EQ(m_Options->put_AmountRoutesToCalcImmediately(6), E_INVALIDARG);
    EXPECT_EQ(m_Route->m_General.AmountRoutesToCalcImmediately, 1);
    EXPECT_FALSE(m_Route->m_Modified);
}

TEST_F(NativeOptionsTest, ChangeDetectionAndTheModifiedFlag) {
    EXPECT_EQ(m_Options->put_TimeFactor(0, 100), S_OK);
    EXPECT_TRUE(m_Route->m_Modified);
    m_Route->m_Modified = false;
    // Storing the value that is there already answers S_FALSE and leaves the flag alone, so a host
    // can tell a real change from a repeated one.
    EXPECT_EQ(m_Options->put_TimeFactor(0, 100), S_FALSE);
    EXPECT_FALSE(m_Route->m_Modified);

    // Alternatives and the routes to calculate now leave the flag untouched.
    EXPECT_EQ(m_Options->put_AltRoutes(0, 4), S_OK);
    EXPECT_EQ(m_Route->m_Sections.Defaults().AltRoutes, 4);
    EXPECT_EQ(m_Options->put_AmountRoutesToCalcImmediately(3), S_OK);
    EXPECT_EQ(m_Route->m_General.AmountRoutesToCalcImmediately, 3);
    EXPECT_FALSE(m_Route->m_Modified);
    // ... but creating a section sets it.
    EXPECT_EQ(m_Options->put_AltRoutes(2, 4), S_FALSE) << "section 2 copies the defaults' 4";
    EXPECT_TRUE(m_Route->m_Sections.HasOwnOptions(2));
    EXPECT_TRUE(m_Route->m_Modified);

    // Speeds always count as a change, also when the twelve are stored already.
    const std::array<uint8_t, rtg::kSpeedTableSize> speeds = m_Route->m_Sections.Defaults().Speed;
    // Both rounds write exactly what is stored. The flag is cleared before each, so a true flag
    // afterwards comes from that round's call.
    for (int round = 0; round < 2; ++round) {
        m_Route->m_Modified = false;
        EXPECT_EQ(m_Options->put_Speed(0, speeds[0], speeds[1], speeds[2], speeds[3], speeds[4],
                                       speeds[5], speeds[6], speeds[7], speeds[8], speeds[9],
                                       speeds[10], speeds[11]),
                  S_OK);
        EXPECT_TRUE(m_Route->m_Modified);
    }
    // Section 3 has no options yet, so this write creates it. The defaults must keep their own
    // speeds, which the last check compares with the copy taken before.
    EXPECT_EQ(m_Options->put_Speed(3, 130, 120, 110, 100, 90, 80, 70, 60, 50, 40, 30, 20), S_OK);
    EXPECT_EQ(m_Route->m_Sections.Find(3).Speed[0], 130);
    EXPECT_EQ(m_Route->m_Sections.Find(3).Speed[11], 20);
    EXPECT_EQ(m_Route->m_Sections.Defaults().Speed, speeds);
}

// A negative section argument switches the cost factors off while still storing them. The section
// is then -argument - 1, so that section 0 can be named as well: -1 means section 0, inactive, and
// -3 means section 2, inactive. Arguments from 0 up name the section directly and make the factors
// active.
TEST_F(NativeOptionsTest, CostFactorSectionsCarryTheActiveFlag) {
    struct Case {
        SHORT argument;
        int16_t section;
        uint8_t active;
    };
    const Case cases[] = {{-1, 0, 0}, {-3, 2, 0}, {2, 2, 1}, {0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // The twelfth factor changes with the argument (11, 9, 14 and 12 in the order of the
        // cases), so values left in the same section by an earlier case cannot pass for the new
        // ones.
        EXPECT_EQ(m_Options->put_CostFactors(c.argument, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                             12 + c.argument),
                  S_OK);
        const rtg::CSectionOptions& options = m_Route->m_Sections.Find(c.section);
        EXPECT_EQ(options.CostFactorsActive(), c.active);
        EXPECT_EQ(options.SpeedFactor[0], 1);
        EXPECT_EQ(options.SpeedFactor[11], 12 + c.argument);
        std::array<SHORT, 12> read{};
        EXPECT_EQ(m_Options->get_CostFactors(c.section, &read[0], &read[1], &read[2], &read[3],
                                             &read[4], &read[5], &read[6], &read[7], &read[8],
                                             &read[9], &read[10], &read[11]),
                  S_OK);
        EXPECT_EQ(read[11], 12 + c.argument);
    }
    // Section 1 would exist if -1 had been taken for its absolute value, or -3 for section 1
    // through a wrong offset.
    EXPECT_FALSE(m_Route->m_Sections.HasOwnOptions(1));

    EXPECT_EQ(m_Options->put_AdditionalCostFactors(0, 0, 0, 7), S_OK);
    // Start from -1, which none of the expected results is, so that a result the reader leaves
    // unwritten fails the check.
    SHORT f1 = -1;
    SHORT f2 = -1;
    SHORT residents = -1;
    EXPECT_EQ(m_Options->get_AdditionalCostFactors(0, &f1, &f2, &residents), S_OK);
    EXPECT_EQ(f1, 0);
    EXPECT_EQ(f2, 0);
    EXPECT_EQ(residents, 7);
    EXPECT_EQ(m_Route->m_Sections.Defaults().SpeedFactor[14], 7);
    // The two ferry values are not kept apart. One of them being non-zero is enough, and both then
    // read back as 1: 0 and 3 go in, 1 and 1 come out. The residents' factor is stored as given.
    EXPECT_EQ(m_Options->put_AdditionalCostFactors(0, 0, 3, 7), S_OK);
    EXPECT_EQ(m_Options->get_AdditionalCostFactors(0, &f1, &f2, &residents), S_OK);
    EXPECT_EQ(f1, 1);
    EXPECT_EQ(f2, 1);
}

TEST_F(NativeOptionsTest, AdditionalSpeedSetsFerriesAndResidents) {
    struct Case {
        SHORT section;
        SHORT ferry1;
        SHORT ferry2;
        int16_t ferryFactor;
        SHORT readFerry;
    };
    // The rows show the inverted storage: ferry speeds of 0 store a FerryFactor of 2501, and a 1
    // stores 0. The order matters for the last row. The defaults hold 0 by then, so section 2
    // starts as a copy with 0, and its 2501 can come only from the setter.
    const Case cases[] = {{0, 0, 0, 2501, 0}, {0, 1, 0, 0, 1}, {2, 0, 0, 2501, 0}};
    for (const Case& c : cases) {
        // Section and ferry in one number: the rows trace as 0, 1 and 20.
        SCOPED_TRACE(c.section * 10 + c.ferry1);
        m_Route->m_Modified = false;
        EXPECT_EQ(m_Options->put_AdditionalSpeed(c.section, c.ferry1, c.ferry2, 10), S_OK);
        EXPECT_TRUE(m_Route->m_Modified);
        EXPECT_EQ(m_Route->m_Sections.Find(c.section).FerryFactor, c.ferryFactor);
        SHORT f1 = -1;
        SHORT f2 = -1;
        SHORT residents = -1;
        EXPECT_EQ(m_Options->get_AdditionalSpeed(c.section, &f1, &f2, &residents), S_OK);
        EXPECT_EQ(f1, c.readFerry);
        EXPECT_EQ(f2, c.readFerry);
        EXPECT_EQ(residents, 10);
    }
    EXPECT_TRUE(m_Route->m_Sections.HasOwnOptions(2));
}

// The lorry closing must agree with the vehicle of section 0: a lorry needs it set, a car needs it
// clear, and with no vehicle type either is accepted. A mismatch refuses the whole call, including
// the closings that have nothing to do with the lorry.
TEST_F(NativeOptionsTest, ClosingsFollowTheVehicleOfTheDefaults) {
    struct Case {
        LONG vehicle;
        VARIANT_BOOL lkw;
        HRESULT expected;
    };
    const Case cases[] = {
        {vtLorry, VARIANT_FALSE, E_INVALIDARG}, {vtLorry, VARIANT_TRUE, S_OK},
        {vtCar, VARIANT_TRUE, E_INVALIDARG},    {vtCar, VARIANT_FALSE, S_OK},
        {vtNone, VARIANT_TRUE, S_OK},           {vtNone, VARIANT_FALSE, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle * 10 + (c.lkw != 0 ? 1 : 0));
        // GE rather than EQ, because the second row of each vehicle sets the type that is there
        // already and may answer S_FALSE, which is 1. Failed HRESULTs are negative and still stop
        // the test.
        ASSERT_GE(m_Route->put_Type(0, c.vehicle), S_OK);
        // The vehicle setter keeps the lorry flag in step; start each case from the other one.
        m_Route->m_General.Lkw = c.lkw == VARIANT_FALSE;
        // Cleared for each row, so that a value from an accepted row cannot reach the check that a
        // refusal stores nothing.
        m_Route->m_General.Fahrweg = false;
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(m_Options->put_Closings(c.lkw, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE,
                                          VARIANT_TRUE),
                  c.expected);
        if (c.expected == S_OK) {
            // The 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, so an element the
            // reader does not write fails its comparison.
            VARIANT_BOOL read[5] = {1, 1, 1, 1, 1};
            EXPECT_EQ(m_Options->get_Closings(&read[0], &read[1], &read[2], &read[3], &read[4]),
                      S_OK);
            EXPECT_EQ(read[0], c.lkw);
            EXPECT_EQ(read[1], VARIANT_FALSE);
            EXPECT_EQ(read[4], VARIANT_TRUE);
        } else {
            EXPECT_EQ(Error(), u"ROUTEOPTIONS.put_Closings: closings mismatch VehicleType. "
                               u"(HRESULT: -2147024809)");
            EXPECT_FALSE(m_Route->m_General.Fahrweg) << "nothing stored";
        }
    }
}

TEST_F(NativeOptionsTest, GeneralValuesReadBack) {
    LONG flag = 0;
    EXPECT_EQ(m_Options->put_EvaluationFlag(7), S_OK);
    // The flag does not read back as passed: 5 is accepted and comes back as 1. A bare 4 is
    // answered with E_NOTIMPL and leaves that 1 in place.
    EXPECT_EQ(m_Options->put_EvaluationFlag(5), S_OK);
    EXPECT_EQ(m_Options->get_EvaluationFlag(&flag), S_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(m_Options->put_EvaluationFlag(4), E_NOTIMPL);
    EXPECT_EQ(m_Route->m_General.EvaluationFlag, 1);

    LONG malus = 0;
    EXPECT_EQ(m_Options->put_UTurnMalus(50000), S_OK);
    EXPECT_EQ(m_Options->get_UTurnMalus(&malus), S_OK);
    EXPECT_EQ(malus, 50000);

    EXPECT_EQ(m_Route->put_Weight(0, 1), S_OK); // marks the options modified
    // Written straight into the record, because the setter takes nothing above the current value
    // and could not raise it from 0. From 3 it accepts 2, after which 3 itself is too large.
    m_Route->m_General.AltRouteToContinue = 3;
    EXPECT_EQ(m_Options->put_AltRouteToContionue(2), S_OK);
    EXPECT_EQ(m_Options->put_AltRouteToContionue(3), E_INVALIDARG) << "only kept or lowered";
    LONG alternative = -1;
    EXPECT_EQ(m_Options->get_AltRouteToContionue(&alternative), S_OK);
    EXPECT_EQ(alternative, 2);

    // The sets of 1 (defaults), 0 and 3 give 3.
    EXPECT_EQ(m_Options->put_AltRoutes(0, 1), S_OK);
    EXPECT_EQ(m_Options->put_AltRoutes(2, 0), S_OK);
    EXPECT_EQ(m_Options->put_AltRoutes(3, 3), S_OK);
    INT largest = -1;
    EXPECT_EQ(m_Options->get_MaxAltRoutes(&largest), S_OK);
    EXPECT_EQ(largest, 3);

    // Blocking toll roads works through two factors of the section, the standard and the extra
    // one. Resetting puts both to 0, and the reader reports blocked only when both are at the
    // blocking value.
    EXPECT_EQ(m_Options->put_BlockTollRoads(0, VARIANT_TRUE), S_OK);
    VARIANT_BOOL blocked = VARIANT_FALSE;
    EXPECT_EQ(m_Options->get_BlockTollRoads(0, &blocked), S_OK);
    EXPECT_EQ(blocked, VARIANT_TRUE);
    EXPECT_EQ(m_Options->ResetBlockTollRoads(0), S_OK);
    EXPECT_EQ(m_Route->m_Sections.Defaults().StandardTollFactor, 0);
    EXPECT_EQ(m_Route->m_Sections.Defaults().ExtraTollFactor, 0);
    EXPECT_EQ(m_Options->get_BlockTollRoads(0, &blocked), S_OK);
    EXPECT_EQ(blocked, VARIANT_FALSE);
    // Find(0) gives the defaults, so this changes one of the two factors that the reader looks at.
    m_Route->m_Sections.Find(0).StandardTollFactor = 2501;
    EXPECT_EQ(m_Options->get_BlockTollRoads(0, &blocked), S_OK);
    EXPECT_EQ(blocked, VARIANT_FALSE) << "one blocked factor alone is not blocked";
    // A section without its own options is refused here; the reader does not fall back on the
    // defaults.
    EXPECT_EQ(m_Options->get_BlockTollRoads(9, &blocked), E_INVALIDARG) << "no options for 9";
}

TEST_F(NativeOptionsTest, NoOpMembersChangeNothing) {
    m_Route->m_General.MapName = ExtBSTR(u"maps/europe");
    // These setters answer S_OK, so a host cannot tell from the result that nothing was stored.
    // The map name and the modified flag checked below show it.
    EXPECT_EQ(m_Options->put_Linkmode(0, 3), S_OK);
    EXPECT_EQ(m_Options->put_TourFactor(0, 3), S_OK);
    EXPECT_EQ(m_Options->put_MapName(Text(u"other").Get().bstrVal), S_OK);
    EXPECT_EQ(m_Options->put_DynamicLinking(VARIANT_TRUE), S_OK);
    // The 7 is not a value a VARIANT_BOOL normally takes. It is still there afterwards, so
    // get_DynamicLinking answers S_OK without writing its result.
    VARIANT_BOOL linking = 7;
    EXPECT_EQ(m_Options->get_DynamicLinking(&linking), S_OK);
    EXPECT_EQ(linking, 7);
    EXPECT_FALSE(m_Route->m_Modified);
    BSTR name = nullptr;
    EXPECT_EQ(m_Options->get_MapName(&name), S_OK);
    // The length is taken from the BSTR itself. The getter hands over a string that the caller has
    // to free.
    EXPECT_EQ(std::u16string(name, SysStringLen(name)), u"maps/europe");
    SysFreeString(name);
    EXPECT_EQ(m_Options->get_MapName(nullptr), E_POINTER);
}

// The reset puts the quick info text back to its default of "@1, @2", drops the section that was
// created here and marks the route modified. The map name is the exception and survives.
TEST_F(NativeOptionsTest, SetDefaultParamsKeepsTheMapName) {
    m_Route->m_General.MapName = ExtBSTR(u"maps/europe");
    EXPECT_EQ(m_Options->put_QuickInfoText(Text(u"@3").Get().bstrVal), S_OK);
    EXPECT_EQ(m_Options->put_AltRoutes(4, 2), S_OK);
    EXPECT_EQ(m_Options->SetDefaultParams(), S_OK);
    EXPECT_EQ(m_Route->m_General.MapName.ToNarrow(), std::string("maps/europe"));
    BSTR text = nullptr;
    EXPECT_EQ(m_Options->get_QuickInfoText(&text), S_OK);
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"@1, @2");
    SysFreeString(text);
    EXPECT_FALSE(m_Route->m_Sections.HasOwnOptions(4));
    EXPECT_TRUE(m_Route->m_Modified);
}

// While a calculation runs, put_TimeFactor and SetDefaultParams answer -2001 and change nothing.
// The check is made setter by setter: the quick info text and the blocked countries are still
// accepted, and reading goes on as usual.
TEST_F(NativeOptionsTest, DuringACalculationSettersAreRefusedAndReadersWork) {
    m_Route->SetInUse();
    EXPECT_EQ(m_Options->put_TimeFactor(0, 50), -2001);
    EXPECT_EQ(Error(), u"ROUTEOPTIONS.put_TimeFactor: Route is in use! (HRESULT: -2001)");
    EXPECT_EQ(m_Options->SetDefaultParams(), -2001);
    LONG malus = 0;
    EXPECT_EQ(m_Options->get_UTurnMalus(&malus), S_OK);
    EXPECT_EQ(malus, 5000);
    EXPECT_EQ(m_Options->put_QuickInfoText(Text(u"@2").Get().bstrVal), S_OK);
    Var countries;
    countries.Get() = I4(49);
    EXPECT_EQ(m_Options->put_BlockCountries(countries.Get(), VARIANT_TRUE), S_OK);
    m_Route->ClearInUse();
    // The refused 50 was not kept for later: the default is still there once the calculation ends,
    // and the same call then succeeds.
    EXPECT_EQ(m_Route->m_Sections.Defaults().TimeFactor, 74);
    EXPECT_EQ(m_Options->put_TimeFactor(0, 50), S_OK);
}

TEST_F(NativeOptionsTest, BlockedCountriesReplaceTheListOnlyWhenRead) {
    Var single;
    single.Get() = I4(49);
    // A single number is taken as a list of one and read back as an array of longs. Changing the
    // blocked countries does not mark the route modified, neither here nor when the list is
    // emptied below.
    EXPECT_EQ(m_Options->put_BlockCountries(single.Get(), VARIANT_TRUE), S_OK);
    EXPECT_FALSE(m_Route->m_Modified);
    Var read;
    VARIANT_BOOL positive = 0;
    EXPECT_EQ(m_Options->get_BlockCountries(&read.Get(), &positive), S_OK);
    EXPECT_EQ(positive, VARIANT_TRUE);
    ASSERT_EQ(read.Get().vt, VT_ARRAY | VT_I4);
    LONG index = 0;
    LONG code = 0;
    SafeArrayGetElement(read.Get().parray, &index, &code);
    EXPECT_EQ(code, 49);

    // A variant the reader refuses keeps the list and the flag.
    Var refused;
    // The type alone makes the reader refuse this variant. The null pointer means there is no
    // object to release afterwards.
    refused.Get().vt = VT_DISPATCH;
    refused.Get().pdispVal = nullptr;
    EXPECT_EQ(m_Options->put_BlockCountries(refused.Get(), VARIANT_FALSE), E_INVALIDARG);
    ASSERT_EQ(m_Route->m_General.BlockedCountries.size(), 1u);
    EXPECT_EQ(m_Route->m_General.BlockedCountries[0].m_Country, 49);
    // The refused call passed VARIANT_FALSE, so a flag stored before the list was read would show
    // here.
    EXPECT_TRUE(m_Route->m_General.BlockedCountriesPL);

    Var empty;
    // An empty variant is not a refusal: it stands for no countries and clears the list.
    EXPECT_EQ(m_Options->put_BlockCountries(empty.Get(), VARIANT_FALSE), S_OK);
    EXPECT_TRUE(m_Route->m_General.BlockedCountries.empty());
    EXPECT_FALSE(m_Route->m_Modified);
}

// An array of longs gives one code per element whatever its shape; an array tagged as longs
// whose elements are not four bytes wide is refused and keeps the list.
TEST_F(NativeOptionsTest, BlockedCountriesFromAnyArrayOfLongs) {
    // Each bound is a count followed by the lowest index, so rows run from 0 to 1 and columns from
    // 1 to 2. The uneven lower bounds catch a reader that takes every dimension to start at 0.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 1}};
    Var grid;
    grid.Get().vt = VT_ARRAY | VT_I4;
    grid.Get().parray = SafeArrayCreate(VT_I4, 2, bounds);
    const LONG codes[4] = {49, 40, 43, 41};
    for (LONG row = 0; row < 2; ++row) {
        for (LONG column = 1; column <= 2; ++column) {
            LONG indices[2] = {row, column};
            // The row varies fastest in the array's memory, so this puts the codes there in the
            // order of the table: row 0, column 2 gets codes[2], which is 43. The reader is
            // expected to return them in that same order.
            LONG code = codes[row + 2 * (column - 1)];
            ASSERT_EQ(SafeArrayPutElement(grid.Get().parray, indices, &code), S_OK);
        }
    }
    EXPECT_EQ(m_Options->put_BlockCountries(grid.Get(), VARIANT_FALSE), S_OK);
    std::vector<int32_t> read;
    for (const auto& entry : m_Route->m_General.BlockedCountries) {
        read.push_back(entry.m_Country);
    }
    EXPECT_EQ(read, (std::vector<int32_t>{49, 40, 43, 41}));

    Var wide;
    wide.Get().vt = VT_ARRAY | VT_I4;
    // Doubles of eight bytes under a variant tagged as longs. Trusting the tag would read halves
    // of doubles as country codes, so the element size of the array has to be checked.
    wide.Get().parray = SafeArrayCreateVector(VT_R8, 0, 2);
    EXPECT_EQ(m_Options->put_BlockCountries(wide.Get(), VARIANT_TRUE), E_INVALIDARG);
    EXPECT_EQ(m_Route->m_General.BlockedCountries.size(), 4u);
    // The wide array came with VARIANT_TRUE. The flag still has the value given with the grid, so
    // a refusal leaves list and flag as a pair.
    EXPECT_FALSE(m_Route->m_General.BlockedCountriesPL);
}

TEST_F(NativeOptionsTest, OptionListsOfSectionsAndGeneralOptions) {
    // Creates section 2, which gives the list call below something to return.
    EXPECT_EQ(m_Options->put_TimeFactor(2, 60), S_OK);
    Var section;
    EXPECT_EQ(m_Options->GetOptionsVariantForSectionX(2, &section.Get()), S_OK);
    EXPECT_GT(EntryCount(section.Get()), 0);
    Var missing;
    // Asking for a section without options is no error. It answers S_OK with an empty variant, so
    // a caller has to look at the type before counting entries.
    EXPECT_EQ(m_Options->GetOptionsVariantForSectionX(5, &missing.Get()), S_OK);
    EXPECT_EQ(missing.Get().vt, VT_EMPTY);

    Var general;
    Var sections;
    EXPECT_EQ(m_Options->GetAllRoutingOptions(&general.Get(), &sections.Get()), S_OK);
    Var same;
    EXPECT_EQ(m_Options->GetGeneralOptions(&same.Get()), S_OK);
    // The first list of GetAllRoutingOptions and that of GetGeneralOptions must have the same
    // length. Comparing them, rather than a fixed number, leaves room for new options.
    EXPECT_EQ(EntryCount(general.Get()), EntryCount(same.Get()));
    EXPECT_GT(EntryCount(general.Get()), 0);
    Var listing;
    EXPECT_EQ(m_Options->GetAllListingOptions(&listing.Get()), S_OK);
    EXPECT_GT(EntryCount(listing.Get()), 0);
}

} // namespace
