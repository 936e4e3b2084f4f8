/*
 * Checks the lister's toll configuration functions against a toll double that records what reaches
 * it. The fixture puts the double into the router with two factor rows, for countries 40 and 276,
 * so a factor table fits only if it has two rows. Input tables are built with FactorTable and
 * handed over as VARIANT arrays; answers come back the same way and are read through VariantArray.
 * BerlinTime fixes the time zone where expected selection times are compared. The last test keeps
 * the lister busy and expects the same functions to refuse.
 */
#include "routing/lister/country/TollConfiguration.h"

#include "common/variant/VariantArray.h"
#include "platform/base/Environment.h"
#include "routing/lister/country/CountryCalendar.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ListerFixture.h"
#include "testing/doubles/TollObjectDouble.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using testing_fakes::TollObjectDouble;

// A factor table of rows rows: every cell of a row from cells (column -> value), editable
// VT_BOOL true unless given.
class FactorTable {
public:
    // The field index is the array's first dimension and the row index its second. An answer read
    // back through VariantArray therefore shows the field count as Rows() and the number of
    // entries as Columns().
    explicit FactorTable(int32_t rows, int32_t columns = rtg::tftAMOUNTCOLUMNS) {
        VariantInit(&v);
        m_cells = std::make_unique<VariantArray>(v, columns, 0, rows, 0);
    }
    ~FactorTable() {
        // The accessor was built on v and has to go first. Left to member destruction, it would
        // outlive the VariantClear below and refer to an array that is already released.
        m_cells.reset();
        VariantClear(&v);
    }
    // v owns its array through a plain VARIANT, so a copied table would clear the same array a
    // second time.
    FactorTable(const FactorTable&) = delete;
    FactorTable& operator=(const FactorTable&) = delete;

    // Takes value over: the local copy is cleared once it is stored, so a caller must not go on
    // using a string or array that it passed in.
    void Set(int32_t column, int32_t row, VARIANT value) {
        m_cells->SetAt(value, column, row);
        VariantClear(&value);
    }
    // An editable row of (country, class, factor as VT_R4).
    void Row(int32_t row, int32_t country, int32_t classId, float factor) {
        Set(rtg::tftFactorEditable, row, Bool(true));
        Set(rtg::tftCountry, row, Long(country));
        Set(rtg::tftClassID, row, Long(classId));
        VARIANT f;
        VariantInit(&f);
        f.vt = VT_R4;
        f.fltVal = factor;
        Set(rtg::tftFactor, row, f);
    }
    static VARIANT Long(int32_t value) {
        VARIANT r;
        VariantInit(&r);
        r.vt = VT_I4;
        r.lVal = value;
        return r;
    }
    static VARIANT Bool(bool value) {
        VARIANT r;
        VariantInit(&r);
        r.vt = VT_BOOL;
        r.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return r;
    }

    // Only lent to the functions under test, which may get it more than once; the destructor
    // releases it.
    VARIANT v;

private:
    std::unique_ptr<VariantArray> m_cells;
};

// A lister whose router answers toll calls through the double, with a data folder of its own for
// each process.
class TollConfigurationTest : public listerfakes::ListerTest {
protected:
    void SetUp() override {
        ListerTest::SetUp();
        // The process id keeps test processes that run at the same time from sharing a folder and
        // removing it under each other.
        m_folder =
            std::filesystem::temp_directory_path() / ("rl91-toll-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(lister->put_Path(ExtBSTR(m_folder.string().c_str()).Get()), S_OK);
        router.countryInfo = &toll;
        // Row 0 of a factor table belongs to country 40 and row 1 to country 276; tests that need
        // another library size change this vector.
        toll.toll.factors.resize(2);
        toll.toll.factors[0].country = 40;
        toll.toll.factors[1].country = 276;
    }
    void TearDown() override {
        // The base is torn down first, so the folder goes only after the fixture that was pointed
        // at it.
        ListerTest::TearDown();
        std::filesystem::remove_all(m_folder);
    }
    // The description of the thread's error info.
    static std::string ErrorText() {
        const fixtures::ThreadError error = fixtures::TakeThreadError();
        return ExtBSTR(error.description.c_str()).ToNarrow();
    }

    TollObjectDouble toll;
    std::filesystem::path m_folder;
};

TEST_F(TollConfigurationTest, RowsThatAreNotEditableChangeNothing) {
    FactorTable table(2);
    table.Set(rtg::tftFactorEditable, 0, FactorTable::Bool(false));
    // This flag is a VT_I4 zero instead of a VT_BOOL, and the row counts as not editable just like
    // the one above.
    table.Set(rtg::tftFactorEditable, 1, FactorTable::Long(0));
    table.Set(rtg::tftFactor, 1, FactorTable::Long(3)); // would be taken if editable
    EXPECT_EQ(rtg::SetTollFactorTable(*lister, table.v), S_OK);
    EXPECT_TRUE(toll.toll.setFactors.empty());
    EXPECT_EQ(toll.Count("SetOptions"), 1U) << "the toll object was bound";
}

TEST_F(TollConfigurationTest, FactorCellsAreFloatOrLong) {
    FactorTable table(2);
    table.Row(0, 40, 3, 1.5F);
    table.Row(1, 276, 4, 2.0F);
    // Replaces the VT_R4 2.0 that Row stored with a VT_I4 2. The library still receives 2.0F, so a
    // long is converted and not refused.
    table.Set(rtg::tftFactor, 1, FactorTable::Long(2));
    EXPECT_EQ(rtg::SetTollFactorTable(*lister, table.v), S_OK);
    ASSERT_EQ(toll.toll.setFactors.size(), 2U);
    EXPECT_EQ(toll.toll.setFactors[0], std::make_tuple(uint16_t{40}, uint16_t{3}, 1.5F));
    EXPECT_EQ(toll.toll.setFactors[1], std::make_tuple(uint16_t{276}, uint16_t{4}, 2.0F));

    VARIANT r8;
    VariantInit(&r8);
    r8.vt = VT_R8;
    r8.dblVal = 2.0;
    table.Set(rtg::tftFactor, 1, r8);
    // Cleared so that the count below covers the second call alone: row 0 (40, 3, 1.5) is written
    // before row 1 fails on its VT_R8 cell, which leaves one entry.
    toll.toll.setFactors.clear();
    EXPECT_EQ(rtg::SetTollFactorTable(*lister, table.v), E_INVALIDARG);
    EXPECT_NE(ErrorText().find("tftFactor has to be Type float."), std::string::npos);
    EXPECT_EQ(toll.toll.setFactors.size(), 1U) << "rows before the failing one stay changed";
}

TEST_F(TollConfigurationTest, TablesOfTheWrongShapeAreRefused) {
    struct Case {
        int32_t rows;
        int32_t columns;
        HRESULT expected;
        const char* text;
    };
    // The library has two rows, so 1 or 3 rows are well formed but do not match it (E_FAIL). Two
    // rows with 6 columns are malformed in themselves (E_INVALIDARG).
    for (const Case& c : {Case{1, 8, E_FAIL, "Toll factor table does not match"},
                          Case{3, 8, E_FAIL, "Toll factor table does not match"},
                          Case{2, 6, E_INVALIDARG, "Invalid toll factor table."}}) {
        FactorTable table(c.rows, c.columns);
        EXPECT_EQ(rtg::SetTollFactorTable(*lister, table.v), c.expected) << c.rows;
        EXPECT_NE(ErrorText().find(c.text), std::string::npos) << ErrorText();
    }
    VARIANT notATable;
    VariantInit(&notATable);
    // A plain number instead of an array gets the same answer as an array with the wrong number of
    // columns.
    notATable.vt = VT_I4;
    EXPECT_EQ(rtg::SetTollFactorTable(*lister, notATable), E_INVALIDARG);
    EXPECT_NE(ErrorText().find("Invalid toll factor table."), std::string::npos);

    FactorTable emptyCountry(2);
    emptyCountry.Row(0, 40, 3, 1.0F);
    VARIANT empty;
    VariantInit(&empty);
    // Row filled in a valid, editable row, so the empty country cell is the one thing left to
    // refuse.
    emptyCountry.Set(rtg::tftCountry, 0, empty);
    EXPECT_EQ(rtg::SetTollFactorTable(*lister, emptyCountry.v), E_INVALIDARG);
    EXPECT_NE(ErrorText().find("tftCountry has to be Type long."), std::string::npos);
}

TEST_F(TollConfigurationTest, TheFactorTableShowsTheLibrarysRows) {
    toll.toll.factors[0].factor = 1.25F;
    toll.toll.factors[0].currency = 1;
    toll.toll.factors[0].classId = 7;
    toll.toll.factors[0].description = "Pkw";
    toll.toll.factors[0].extraParameterMask = 0x7; // special factors 1, 2 and 3
    toll.toll.factors[0].writable = 1;
    toll.toll.factors[1].currency = 2;
    // The mask selects items 1, 2 and 3. Item 2 has an empty text and drops out together with its
    // separator, so the joined text is A + C.
    toll.itemTexts = {{1, "A"}, {2, ""}, {3, "C"}};
    VARIANT table;
    VariantInit(&table);
    ASSERT_EQ(rtg::GetTollFactorTable(*lister, &table), S_OK);
    {
        // The inner scope ends the accessor's life before VariantClear releases the array it
        // reads.
        const VariantArray cells(table);
        EXPECT_EQ(cells.Rows(), rtg::tftAMOUNTCOLUMNS);
        EXPECT_EQ(cells.Columns(), 2);
        EXPECT_EQ(cells.GetAt(rtg::tftFactor, 0).vt, VT_R4);
        EXPECT_EQ(cells.GetAt(rtg::tftFactor, 0).fltVal, 1.25F);
        EXPECT_EQ(cells.GetAt(rtg::tftCountry, 1).uiVal, 276);
        // tftCurrency shows the id after conversion by CurrencyOfId, while tftOriginalCurrency
        // shows the library's id unchanged, here 2 for row 1.
        EXPECT_EQ(cells.GetAt(rtg::tftCurrency, 0).uiVal, rtg::CurrencyOfId(1));
        EXPECT_EQ(cells.GetAt(rtg::tftOriginalCurrency, 1).uiVal, 2);
        EXPECT_EQ(cells.GetAt(rtg::tftClassID, 0).uiVal, 7);
        EXPECT_EQ(std::u16string(cells.GetAt(rtg::tftClassName, 0).bstrVal), u"Pkw");
        EXPECT_EQ(std::u16string(cells.GetAt(rtg::tftSpecialFactorText, 0).bstrVal), u"A + C");
        EXPECT_EQ(cells.GetAt(rtg::tftFactorEditable, 0).boolVal, VARIANT_TRUE);
        EXPECT_EQ(cells.GetAt(rtg::tftFactorEditable, 1).boolVal, VARIANT_FALSE);
    }
    VariantClear(&table);

    toll.toll.factors.clear();
    VARIANT untouched;
    VariantInit(&untouched);
    // A marker value: with no library rows the call succeeds without writing to the output, so 42
    // has to survive. A caller cannot take S_OK as proof that it received an array.
    untouched.vt = VT_I4;
    untouched.lVal = 42;
    EXPECT_EQ(rtg::GetTollFactorTable(*lister, &untouched), S_OK);
    EXPECT_EQ(untouched.vt, VT_I4);
    EXPECT_EQ(untouched.lVal, 42);
}

TEST_F(TollConfigurationTest, ResetGoesToTheLibrary) {
    EXPECT_EQ(rtg::ResetTollFactorTable(*lister), S_OK);
    EXPECT_EQ(toll.toll.resets, 1);
}

TEST_F(TollConfigurationTest, ScenarioChoicesAndTheSwitch) {
    // Starts as the opposite of the expected answer, so the check shows that the call wrote it and
    // that the switch is on by default.
    VARIANT_BOOL on = VARIANT_FALSE;
    ASSERT_EQ(rtg::GetAutoSelectScenarioOnRouting(*lister, &on), S_OK);
    EXPECT_EQ(on, VARIANT_TRUE);
    // Choosing a scenario by hand also turns the automatic choice off; otherwise the next routing
    // would select by date and replace the 3 set here.
    EXPECT_EQ(rtg::PutCurrentScenario(*lister, 40, 3), S_OK);
    ASSERT_EQ(rtg::GetAutoSelectScenarioOnRouting(*lister, &on), S_OK);
    EXPECT_EQ(on, VARIANT_FALSE);
    EXPECT_EQ(toll.currentScenario[40], 3);

    // Switched on again so that the next call has something to turn off: a selection for all
    // countries made by hand ends the automatic one too.
    ASSERT_EQ(rtg::PutAutoSelectScenarioOnRouting(*lister, VARIANT_TRUE), S_OK);
    EXPECT_EQ(rtg::AutoSelectScenarioForAllCountries(*lister, 40603.0), S_OK);
    EXPECT_FALSE(lister->TollState().autoSelectScenarioOnRouting.load());

    struct Case {
        int32_t id;
        HRESULT expected;
    };
    // 1 and 999 are the ends of the accepted range; 0 and 1000 lie just outside it.
    for (const Case& c : {Case{1, S_OK}, Case{999, S_OK}, Case{1000, E_FAIL}, Case{0, E_FAIL},
                          Case{1001, E_FAIL}, Case{-1, E_FAIL}}) {
        toll.currentScenario[40] = c.id;
        // The 77 shows that a refused id leaves the caller's value alone.
        LONG value = 77;
        // Drops error info left by an earlier call, so that the last check of the loop speaks for
        // this call only.
        fixtures::TakeThreadError();
        EXPECT_EQ(rtg::GetCurrentScenario(*lister, 40, &value), c.expected) << c.id;
        EXPECT_EQ(value, c.expected == S_OK ? c.id : 77) << c.id;
        // An id outside 1 to 999 is refused without error info.
        EXPECT_FALSE(fixtures::TakeThreadError().present) << c.id;
    }
}

TEST_F(TollConfigurationTest, ScenarioListsHaveEightColumns) {
    toll::TollScenarioRecord record;
    record.id = 2;
    record.name = "Winter";
    record.source = "Src";
    record.description = "Desc";
    record.validFrom = 0; // 1970-01-01 00:00 UTC
    // 511 goes in and 255 is expected back: the relevance cell carries no more than eight bits.
    record.relevance = 0x1FF;
    toll.scenarios[40] = {record};
    VARIANT list;
    VariantInit(&list);
    ASSERT_EQ(rtg::GetScenarioList(*lister, 40, &list), S_OK);
    {
        const VariantArray cells(list);
        EXPECT_EQ(cells.Rows(), rtg::etsAmountFields);
        ASSERT_EQ(cells.Columns(), 1);
        EXPECT_EQ(cells.GetAt(rtg::etsID, 0).lVal, 2);
        EXPECT_EQ(std::u16string(cells.GetAt(rtg::etsName, 0).bstrVal), u"Winter");
        EXPECT_EQ(std::u16string(cells.GetAt(rtg::etsDescription, 0).bstrVal), u"Desc");
        EXPECT_EQ(cells.GetAt(rtg::etsValidFromDate, 0).vt, VT_R8);
        EXPECT_DOUBLE_EQ(cells.GetAt(rtg::etsValidFromDate, 0).dblVal, rtg::TimeTToOleDate(0));
        EXPECT_EQ(cells.GetAt(rtg::etsRelevance, 0).lVal, 0xFF);
    }
    VariantClear(&list);

    // Country 276 has no scenarios and still gets an array with the full set of fields and zero
    // entries, unlike the factor table, which leaves the output alone when the library has no
    // rows.
    ASSERT_EQ(rtg::GetScenarioList(*lister, 276, &list), S_OK);
    {
        const VariantArray cells(list);
        EXPECT_EQ(cells.Rows(), rtg::etsAmountFields);
        EXPECT_EQ(cells.Columns(), 0);
    }
    VariantClear(&list);
}

// Switches the process to Berlin time for as long as the object lives and then restores the
// earlier TZ. The environment belongs to the whole process, so code on other threads sees the
// change as well.
class BerlinTime {
public:
    BerlinTime() : m_saved(platform::base::ReadEnvironment("TZ")) {
        platform::base::SetEnvironment("TZ", "Europe/Berlin");
        // The C library keeps the zone it has read, so each change of TZ needs a tzset to take
        // effect, the restoring one included.
        tzset();
    }
    ~BerlinTime() {
        if (m_saved) {
            platform::base::SetEnvironment("TZ", *m_saved);
        } else {
            // A variable that did not exist before is removed again, not left behind with a value.
            platform::base::ClearEnvironment("TZ");
        }
        tzset();
    }
    BerlinTime(const BerlinTime&) = delete;
    BerlinTime& operator=(const BerlinTime&) = delete;

private:
    std::optional<std::string> m_saved;
};

TEST_F(TollConfigurationTest, SelectionDatesAreLocalTime) {
    const BerlinTime zone;
    // 2011-03-01 08:00 in Berlin is 07:00 UTC, the hour the toll calculation reads too.
    EXPECT_EQ(rtg::AutoSelectScenarioForAllCountries(*lister, 40603.0 + 8.0 / 24.0), S_OK);
    // Day 100 lies in 1900, before the range of seconds since 1970 begins, and reaches the library
    // as 0, not as a negative time.
    EXPECT_EQ(rtg::AutoSelectScenarioForAllCountries(*lister, 100.0), S_OK);
    // Day 40603 is 15034 days after 1970-01-01 (day 25569), and Berlin is one hour ahead of UTC in
    // March: 15034 * 86400 + 7 * 3600 = 1298962800.
    EXPECT_EQ(toll.selectionTimes, (std::vector<int32_t>{1298962800, 0}));
}

TEST_F(TollConfigurationTest, SelectionBeforeRoutingBindsAndUsesTheRouteDate) {
    const BerlinTime zone;
    ComPtr<IRoute> route = NewRoute(2);
    rtg::CRoute& object = RouteObject(route.Get());
    object.m_General.StartDateTime = 40603.0 + 8.0 / 24.0;
    rtg::AutoSelectScenariosBeforeRouting(*lister, object);
    EXPECT_EQ(toll.Count("SetOptions"), 1U);
    EXPECT_EQ(toll.selectionTimes, (std::vector<int32_t>{1298962800}));

    // With the switch off the call returns without selecting, so the list keeps its single entry
    // from the first call.
    lister->TollState().autoSelectScenarioOnRouting = false;
    rtg::AutoSelectScenariosBeforeRouting(*lister, object);
    EXPECT_EQ(toll.selectionTimes.size(), 1U) << "the switch is off";

    lister->TollState().autoSelectScenarioOnRouting = true;
    // Makes the double fail in the named call. This function has no HRESULT to answer with, so the
    // library's failure leaves it as an exception that the routing code has to handle.
    toll.failOn = "SelectScenariosByTime";
    toll.failure.Set(-7023, "At CCountryInfo::SelectScenariosByTime. ", "no scenario. ");
    EXPECT_THROW(rtg::AutoSelectScenariosBeforeRouting(*lister, object), rtg::RtgException);
}

TEST_F(TollConfigurationTest, EveryMethodWaitsForACalculation) {
    ComPtr<IRoute> route = NewRoute(2);
    ASSERT_EQ(lister->CalcRouteSimple(route.Get()), S_OK); // no answer: the lister stays busy
    FactorTable table(2);
    VARIANT out;
    VariantInit(&out);
    LONG value = 0;
    VARIANT_BOOL on = VARIANT_FALSE;
    const HRESULT busy = -2001;
    EXPECT_EQ(rtg::SetTollFactorTable(*lister, table.v), busy);
    EXPECT_EQ(rtg::GetTollFactorTable(*lister, &out), busy);
    EXPECT_EQ(rtg::ResetTollFactorTable(*lister), busy);
    EXPECT_EQ(rtg::PutCurrentScenario(*lister, 40, 1), busy);
    EXPECT_EQ(rtg::GetCurrentScenario(*lister, 40, &value), busy);
    EXPECT_EQ(rtg::GetScenarioList(*lister, 40, &out), busy);
    EXPECT_EQ(rtg::AutoSelectScenarioForAllCountries(*lister, 40603.0), busy);
    EXPECT_EQ(rtg::PutAutoSelectScenarioOnRouting(*lister, VARIANT_FALSE), busy);
    EXPECT_EQ(rtg::GetAutoSelectScenarioOnRouting(*lister, &on), busy);
    EXPECT_NE(ErrorText().find("RouteLister is busy!"), std::string::npos);
    // Not even the SetOptions of binding was recorded, so the busy check comes before the toll
    // object is touched.
    EXPECT_TRUE(toll.calls.empty());
}

} // namespace
