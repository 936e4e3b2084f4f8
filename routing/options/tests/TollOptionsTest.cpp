// The toll options: the vehicle of the defaults under toll names, the vignette switch, the
// scenario selection and the factor table of the route lister's toll configuration (a fake with
// a table of three rows).

#include "routing/options/tests/MockLister.h"
#include "testing/OptionsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace optionstest;
using ::testing::_;
using ::testing::Return;

// Shared by the table builder and the fake lister's check of the table it is given, so both change
// together.
constexpr LONG kRows = 3;

// A factor table as the route lister hands it out: eight columns by three rows, factors as
// floats, countries, currencies and class ids as unsigned 16-bit numbers.
Var FactorTable() {
    Var table;
    // Columns are the first dimension and rows the second, both counted from 0. Every index pair
    // in this file follows that order.
    SAFEARRAYBOUND bounds[2] = {{tftAMOUNTCOLUMNS, 0}, {kRows, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (LONG row = 0; row < kRows; ++row) {
        VARIANT factor{};
        factor.vt = VT_R4;
        factor.fltVal = 1.5F + static_cast<float>(row);
        // The position in this list is the column number. Row 1, for example, holds 2.5, 41, 3, an
        // empty cell, 8, an empty cell, false and 978.
        const VARIANT cells[tftAMOUNTCOLUMNS] = {
            factor,
            UI2(static_cast<uint16_t>(40 + row)),
            UI2(3),
            VARIANT{},
            UI2(static_cast<uint16_t>(7 + row)),
            VARIANT{},
            Bool(row != 1),
            UI2(978),
        };
        for (LONG column = 0; column < tftAMOUNTCOLUMNS; ++column) {
            LONG index[2] = {column, row};
            // The array stores its own copy of the cell, so the local list may go out of scope
            // after each row. The cast only satisfies the non-const parameter.
            SafeArrayPutElement(array, index, const_cast<VARIANT*>(&cells[column]));
        }
    }
    // From here the VARIANT stands for the array: clearing it destroys the array together with its
    // cells.
    table.Get().vt = VT_ARRAY | VT_VARIANT;
    table.Get().parray = array;
    return table;
}

// Reads the cell into a VARIANT of its own, so asking for the type leaves the table unchanged.
VARTYPE CellType(const VARIANT& table, LONG column, LONG row) {
    LONG index[2] = {column, row};
    Var cell;
    SafeArrayGetElement(table.parray, index, &cell.Get());
    return cell.Get().vt;
}

// The route is reached through two toll interfaces and the vehicle interface, so a value written
// through one can be read through another. Calls meant for the toll configuration arrive at the
// mock lister, where the tests set what is expected and what is answered.
class TollOptionsTest : public ::testing::Test {
public:
    void SetUp() override {
        m_Route = TestRoute::Create(u"Toll");
        ASSERT_TRUE(m_Route);
        ASSERT_EQ(m_Route->QueryInterface(IID_ITollDispatch, m_Toll.PutVoid()), S_OK);
        ASSERT_EQ(m_Route->QueryInterface(IID_ITollOptions2, m_Options.PutVoid()), S_OK);
        ASSERT_EQ(m_Route->QueryInterface(IID_IVehicle, m_Vehicle.PutVoid()), S_OK);
        m_Lister = MakeComObject<MockLister>();
        m_Route->AttachListerInterfaces(m_Lister->GetUnknown());
        SetErrorInfo(0, nullptr);
    }
    // Members are destroyed in reverse order, the lister before the route, so the link is cut
    // while both still exist. One test has already detached the lister itself, which makes this
    // its second detach.
    void TearDown() override { m_Route->AttachListerInterfaces(nullptr); }

    ComPtr<TestRoute> m_Route;
    ComPtr<ITollDispatch> m_Toll;
    ComPtr<ITollOptions2> m_Options;
    ComPtr<IVehicle> m_Vehicle;
    ComPtr<MockLister> m_Lister;
};

TEST_F(TollOptionsTest, NewRouteValuesAndTheVehicleOfTheDefaults) {
    // The out values start at something other than the expected answer, so a getter that writes
    // nothing fails the check.
    VARIANT_BOOL flag = VARIANT_TRUE;
    EXPECT_EQ(m_Toll->get_UseTollCostExtension(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    flag = VARIANT_TRUE;
    EXPECT_EQ(m_Toll->get_AvoidVignette(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EScenarioSelectionMode mode = ssmEXPLICITDATE;
    EXPECT_EQ(m_Toll->get_ScenarioSelectionMode(&mode), S_OK);
    EXPECT_EQ(mode, ssmUNCHANGED);
    DATE date = 0.0;
    EXPECT_EQ(m_Toll->get_DateOfScenarioSelection(&date), S_OK);
    // A new route starts with the current time in UTC. DATE counts days, so 1/24 allows a
    // difference of one hour.
    EXPECT_NEAR(date, rtg::OleDateNowUtc(), 1.0 / 24.0);

    EXPECT_EQ(m_Toll->put_VehicleWeight(12000), S_OK);
    LONG value = 0;
    EXPECT_EQ(m_Vehicle->get_Weight(0, &value), S_OK);
    EXPECT_EQ(value, 12000);
    // An axle weight of zero is not kept as zero: the vehicle reports 65535, the largest unsigned
    // 16-bit number.
    EXPECT_EQ(m_Options->put_VehicleAxleWeight(0), S_OK);
    EXPECT_EQ(m_Vehicle->get_AxleWeight(0, &value), S_OK);
    EXPECT_EQ(value, 65535);
    EXPECT_EQ(m_Options->put_VehicleType(vtLorry), S_OK);
    EVehicleType type = vtNone;
    EXPECT_EQ(m_Toll->get_VehicleType(&type), S_OK);
    EXPECT_EQ(type, vtLorry);

    EXPECT_EQ(m_Toll->put_StandardTollFactor(2501), S_OK);
    EXPECT_EQ(m_Toll->put_ExtraTollFactor(-100), E_INVALIDARG);
    EXPECT_EQ(TakeThreadError().description,
              u"ROUTEOPTIONS.put_ExtraTollFactor: Invalid Factor (HRESULT: -2147024809)");
    EXPECT_EQ(m_Route->m_Sections.Defaults().StandardTollFactor, 2501);
}

TEST_F(TollOptionsTest, AvoidVignetteKeepsTheValueLastSetThroughIt) {
    EXPECT_EQ(m_Toll->put_AvoidVignette(VARIANT_TRUE), S_OK);
    EXPECT_TRUE(m_Route->m_General.WithoutVignette);
    EXPECT_EQ(m_Toll->put_AvoidVignette(VARIANT_TRUE), S_FALSE);
    ComPtr<IRouteOptions> native;
    ASSERT_EQ(m_Route->QueryInterface(IID_IRouteOptions, native.PutVoid()), S_OK);
    // Changes the native switch past the toll interface. The getter below still answers true,
    // because it returns the value last set through its own setter.
    EXPECT_EQ(native->put_RouteWithoutVignette(0, VARIANT_FALSE), S_OK);
    VARIANT_BOOL avoid = VARIANT_FALSE;
    EXPECT_EQ(m_Toll->get_AvoidVignette(&avoid), S_OK);
    EXPECT_EQ(avoid, VARIANT_TRUE);

    m_Route->SetInUse();
    // The refusal must leave the kept value alone as well, so the getter goes on answering true.
    EXPECT_EQ(m_Toll->put_AvoidVignette(VARIANT_FALSE), -2001);
    EXPECT_EQ(m_Toll->get_AvoidVignette(&avoid), S_OK);
    EXPECT_EQ(avoid, VARIANT_TRUE);
    // The cost extension is read by the lister while it gathers toll information.
    EXPECT_EQ(m_Toll->put_UseTollCostExtension(VARIANT_TRUE), S_OK);
    m_Route->ClearInUse();
    EXPECT_TRUE(m_Route->m_General.UseTollCostExtension);
}

TEST_F(TollOptionsTest, ScenarioSelectionModesCallTheTollConfiguration) {
    // Read beforehand because the first selection is expected with exactly this date, and a newly
    // computed current time would differ.
    DATE created = 0.0;
    ASSERT_EQ(m_Toll->get_DateOfScenarioSelection(&created), S_OK);
    {
        ::testing::InSequence order;
        // Explicit mode takes two calls in this order: first the selection on routing is switched
        // off, then the scenarios are selected for the stored date.
        EXPECT_CALL(*m_Lister, put_AutoSelectScenarioOnRouting(VARIANT_FALSE))
            .WillOnce(Return(S_OK));
        EXPECT_CALL(*m_Lister, AutoSelectScenarioForAllCountries(created)).WillOnce(Return(S_OK));
        // In explicit mode a new date triggers a selection at once.
        EXPECT_CALL(*m_Lister, AutoSelectScenarioForAllCountries(45000.0)).WillOnce(Return(S_OK));
        EXPECT_CALL(*m_Lister, put_AutoSelectScenarioOnRouting(VARIANT_TRUE))
            .WillOnce(Return(S_OK));
        // Going back to unchanged only switches the selection on routing off; no selection by date
        // follows.
        EXPECT_CALL(*m_Lister, put_AutoSelectScenarioOnRouting(VARIANT_FALSE))
            .WillOnce(Return(S_OK));
    }
    EXPECT_EQ(m_Toll->put_ScenarioSelectionMode(ssmEXPLICITDATE), S_OK);
    // A repeated mode ends before the lister is called. A second call would exceed the single one
    // each expectation allows.
    EXPECT_EQ(m_Toll->put_ScenarioSelectionMode(ssmEXPLICITDATE), S_FALSE);
    EXPECT_EQ(m_Toll->put_DateOfScenarioSelection(45000.0), S_OK);
    EXPECT_EQ(m_Toll->put_ScenarioSelectionMode(ssmROUTINGSTARTDATE), S_OK);
    EXPECT_EQ(m_Toll->put_DateOfScenarioSelection(46000.0), S_OK); // stored, no selection
    EXPECT_EQ(m_Toll->put_ScenarioSelectionMode(ssmUNCHANGED), S_OK);
    DATE date = 0.0;
    EXPECT_EQ(m_Toll->get_DateOfScenarioSelection(&date), S_OK);
    EXPECT_EQ(date, 46000.0);

    // A refused selection keeps the date.
    EXPECT_CALL(*m_Lister, put_AutoSelectScenarioOnRouting(VARIANT_FALSE)).WillOnce(Return(S_OK));
    // The date stored without a selection in the other mode is used now that explicit mode
    // returns.
    EXPECT_CALL(*m_Lister, AutoSelectScenarioForAllCountries(46000.0)).WillOnce(Return(S_OK));
    ASSERT_EQ(m_Toll->put_ScenarioSelectionMode(ssmEXPLICITDATE), S_OK);
    EXPECT_CALL(*m_Lister, AutoSelectScenarioForAllCountries(47000.0)).WillOnce(Return(E_FAIL));
    EXPECT_EQ(m_Toll->put_DateOfScenarioSelection(47000.0), E_FAIL);
    EXPECT_EQ(m_Toll->get_DateOfScenarioSelection(&date), S_OK);
    EXPECT_EQ(date, 46000.0);
}

TEST_F(TollOptionsTest, FactorTableRoundTripLeavesTheCallersTable) {
    EXPECT_CALL(*m_Lister, GetTollFactorTable(_)).WillOnce([](VARIANT* table) {
        // The out parameter has to be a valid VARIANT first, because VariantCopy clears its target
        // before copying.
        VariantInit(table);
        // The table is a temporary that ends with this statement; VariantCopy duplicates the
        // array, so the copy outlives it.
        VariantCopy(table, &FactorTable().Get()); // a copy the caller owns
        return S_OK;
    });
    Var table;
    ASSERT_EQ(m_Toll->get_TollFactorTable(&table.Get()), S_OK);
    // The fake supplies these columns as unsigned 16-bit numbers and the caller receives longs.
    // Looking at the last row shows that the conversion does not stop early.
    for (const LONG column : {tftCountry, tftCurrency, tftClassID, tftOriginalCurrency}) {
        EXPECT_EQ(CellType(table.Get(), column, 2), VT_I4);
    }
    EXPECT_EQ(CellType(table.Get(), tftFactor, 0), VT_R4);

    // The factor of row 0 as a long: the lister sees a float, the caller keeps its long.
    LONG index[2] = {tftFactor, 0};
    VARIANT longFactor = I4(2);
    ASSERT_EQ(SafeArrayPutElement(table.Get().parray, index, &longFactor), S_OK);
    EXPECT_CALL(*m_Lister, SetTollFactorTable(_)).WillOnce([](VARIANT passed) {
        EXPECT_EQ(CellType(passed, tftFactor, 0), VT_R4);
        // Only the factor is turned back into a float; the country arrives as the long the getter
        // produced.
        EXPECT_EQ(CellType(passed, tftCountry, 1), VT_I4);
        LONG upper = -1;
        // This function counts dimensions from 1, so 2 means the rows. The bound is inclusive:
        // three rows give 2, and 2 + 1 matches kRows.
        SafeArrayGetUBound(passed.parray, 2, &upper);
        return upper + 1 == kRows ? S_OK : E_FAIL;
    });
    EXPECT_EQ(m_Toll->put_TollFactorTable(table.Get()), S_OK);
    // The cell is still a long, so the conversion to float was made on a copy and not in the
    // caller's array.
    EXPECT_EQ(CellType(table.Get(), tftFactor, 0), VT_I4);
}

TEST_F(TollOptionsTest, ScenarioMembersAnswerTheListersResults) {
    // The lister's failure code comes back unchanged instead of being replaced by a general one.
    EXPECT_CALL(*m_Lister, put_CurrentScenario(49, 2)).WillOnce(Return(E_FAIL));
    EXPECT_EQ(m_Toll->put_CurrentScenario(49, 2), E_FAIL);
    EXPECT_CALL(*m_Lister, get_CurrentScenario(49, _)).WillOnce([](LONG, LONG* scenario) {
        *scenario = 3;
        return S_OK;
    });
    LONG scenario = 0;
    EXPECT_EQ(m_Toll->get_CurrentScenario(49, &scenario), S_OK);
    EXPECT_EQ(scenario, 3);
    EXPECT_CALL(*m_Lister, ResetTollFactorTable()).WillOnce(Return(S_OK));
    DISPPARAMS none{};
    EXPECT_EQ(m_Toll->Invoke(ITollDispatch::dispidResetTollFactorTable, IID_NULL, 0,
                             DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              S_OK);

    // Without a route lister the toll configuration has no target yet.
    m_Route->AttachListerInterfaces(nullptr);
    EXPECT_EQ(m_Toll->ResetTollFactorTable(), E_PENDING);
    const ThreadError error = TakeThreadError();
    EXPECT_EQ(error.description, u"ROUTEOPTIONS.ResetTollFactorTable: no route lister attached "
                                 u"(HRESULT: -2147483638)");
    // The mode is not kept when the lister cannot be reached: the getter below still reports
    // unchanged. Its variable starts at the refused mode, so an unwritten answer would be noticed.
    EXPECT_EQ(m_Toll->put_ScenarioSelectionMode(ssmEXPLICITDATE), E_PENDING);
    EScenarioSelectionMode mode = ssmEXPLICITDATE;
    EXPECT_EQ(m_Toll->get_ScenarioSelectionMode(&mode), S_OK);
    EXPECT_EQ(mode, ssmUNCHANGED);
}

TEST_F(TollOptionsTest, DispatchMembersReachTheSameImplementations) {
    const LPOLESTR names[] = {const_cast<LPOLESTR>(u"VehicleWeight")};
    DISPID id = 0;
    ASSERT_EQ(m_Toll->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(names), 1, 0, &id), S_OK);
    EXPECT_EQ(id, ITollDispatch::dispidVehicleWeight);
    VARIANT weight = I4(7500);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&weight, &named, 1, 1};
    EXPECT_EQ(
        m_Toll->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
        S_OK);
    LONG value = 0;
    // Written late-bound through one toll interface and read through the other, so both work on
    // the same weight.
    EXPECT_EQ(m_Options->get_VehicleWeight(&value), S_OK);
    EXPECT_EQ(value, 7500);

    // CurrentScenario takes the country code before the value.
    EXPECT_CALL(*m_Lister, put_CurrentScenario(49, 4)).WillOnce(Return(S_OK));
    // DISPPARAMS holds the arguments in reverse order with the named ones first. The new value 4
    // therefore comes before the country 49, and the lister sees (49, 4).
    VARIANT arguments[2] = {I4(4), I4(49)};
    DISPPARAMS scenario{arguments, &named, 2, 1};
    EXPECT_EQ(m_Toll->Invoke(ITollDispatch::dispidCurrentScenario, IID_NULL, 0,
                             DISPATCH_PROPERTYPUT, &scenario, nullptr, nullptr, nullptr),
              S_OK);
}

} // namespace
