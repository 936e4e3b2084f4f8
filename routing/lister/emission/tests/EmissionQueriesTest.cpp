/*
 * Checks the emission queries of a lister against the factory double, so expected amounts and
 * texts come from the doubles or from result sets filled by hand. Vehicle and factor queries
 * obtain their calculators from that factory, while section and total queries read the result sets
 * stored in alternative 0. EmissionRoute places the route in m_route, so it has to run, directly
 * or through Calculated, before a query is given m_route. Failures are checked by HRESULT and
 * mostly also by the error text left on the thread.
 */
#include "routing/lister/emission/EmissionQueries.h"

#include "routing/lister/emission/tests/EmissionFixture.h"
#include "routing/lister/results/EmissionValuesObject.h"
#include "testing/ErrorInfoReader.h"

#include <gtest/gtest.h>

namespace {

using namespace emissiontest;

class EmissionQueriesTest : public EmissionSetupTest {
protected:
    // Call this right after the query whose text is checked, since a later failure on the thread
    // can replace the text.
    static std::u16string ErrorText() { return fixtures::TakeThreadError().description; }
    static double Item(IEmissionValues* values, int32_t key) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = key;
        // The start value of -1 keeps a failed read from looking like a real amount of zero,
        // because EXPECT_EQ reports the failure and carries on.
        double value = -1.0;
        EXPECT_EQ(values->get_Item(index, &value), S_OK) << key;
        return value;
    }
    // A route with an HBEFA 2.1 result set of three stations whose station i holds value
    // 10 i for every key, and i for the route total.
    rtg::CRoute& Calculated(int32_t type) {
        rtg::CRoute& route = EmissionRoute();
        // Set 0 serves both HBEFA versions, so the type passed in decides whether the stored
        // results count as 2.1 or 3.1.
        auto& set = route.Alternative(0).Emissions[0];
        set.Prepare(type, 2, 3);
        for (int32_t station = 0; station < 3; ++station) {
            emissions::EmissionValues* record = set.GetStationValues(station);
            // Field k of station i gets 10 * i * i + k: k at station 0, 10 + k at station 1 and 40
            // + k at station 2. The steps of 10 and 30 differ, so a difference taken between the
            // wrong pair of stations shows up.
            for (size_t k = 0; k < record->Values().size(); ++k) {
                (*record)[static_cast<int32_t>(k)] =
                    10.0 * station * station + static_cast<double>(k);
            }
        }
        return route;
    }
};

TEST_F(EmissionQueriesTest, VehicleValuesNeedVersionOneAndLeaveTheListersVersion) {
    // 9 is HBEFA 3.1 (1) together with CEN 2012 (8). The query without a version refuses it
    // although bit 1 is set; it succeeds below once the version is exactly 1.
    ASSERT_EQ(rtg::PutEmissionVersion(*lister, 9), S_OK);
    rtg::CRoute& route = EmissionRoute();
    VARIANT list;
    VariantInit(&list);
    EXPECT_EQ(rtg::GetVehicleEmissions(*lister, m_route.Get(), 0, &list), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IRouteLister.GetVehicleEmissions: Failed to prepare emission "
                           u"calculation (may be wrong version)");
    ComPtr<IEmissionValues> values;
    ASSERT_EQ(rtg::GetVehicleEmissionsByVersion(*lister, m_route.Get(), 0, 1,
                                                values.ReleaseAndGetAddressOf()),
              S_OK);
    // The object reports the version that was asked for, 1, and not the 9 configured in the
    // lister.
    LONG version = 0;
    values->get_Version(&version);
    EXPECT_EQ(version, 1);
    int32_t own = 0;
    rtg::GetEmissionVersion(*lister, &own);
    EXPECT_EQ(own, 9);

    ASSERT_EQ(rtg::PutEmissionVersion(*lister, 1), S_OK);
    EXPECT_EQ(rtg::GetVehicleEmissions(*lister, m_route.Get(), 0, &list), S_OK);
    EXPECT_EQ(list.vt, VT_ARRAY | VT_VARIANT);
    // Frees the returned array before the variant is passed out again; overwriting it would leak
    // the array.
    VariantClear(&list);
    EXPECT_FALSE(lister->EmissionState().hbefa) << "the calculators are cleared";
    // The double refuses vehicles as soon as this text is not empty, so it is set only after the
    // successful query. The reason is expected unchanged behind the fixed prefix.
    factory->vehicleRefusal = "too heavy";
    EXPECT_EQ(rtg::GetVehicleEmissions(*lister, m_route.Get(), 0, &list), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IRouteLister.GetVehicleEmissions: Invalid vehicle options: too heavy");
    static_cast<void>(route);
}

TEST_F(EmissionQueriesTest, SectionsAreStationDifferences) {
    Calculated(emissions::kResultHbefa21);
    ComPtr<IEmissionValues> values;
    ASSERT_EQ(rtg::GetSectionEmissionsByVersion(*lister, m_route.Get(), 0, 2, rtg::eve21,
                                                values.ReleaseAndGetAddressOf()),
              S_OK);
    // station 2 minus station 1: 40 + k - (10 + k) for every key.
    for (int32_t key : {eemC6h6, eemC7h8, eemC8h10, eemFC, eemCo2Total}) {
        // The offset k cancels in the subtraction, so one expected amount serves all five keys.
        EXPECT_DOUBLE_EQ(Item(values.Get(), key), 30.0) << key;
    }
    ASSERT_EQ(rtg::GetSectionEmissionsByVersion(*lister, m_route.Get(), 0, 1, rtg::eve21,
                                                values.ReleaseAndGetAddressOf()),
              S_OK);
    // Station 0 holds k and not zero, so this expectation tells two results apart for a field with
    // k above 0: the record of station 1 as it stands gives 10 + k, a difference to station 0
    // would give 10. The first section must be the former.
    const EmissionValueMap station1 = FillEmissionValues(
        *RouteObject(m_route.Get()).Alternative(0).Emissions[0].GetStationValues(1));
    EXPECT_DOUBLE_EQ(Item(values.Get(), eemC6h6), station1.at(eemC6h6)) << "from the start";

    // The stations are 0 to 2, so section 3 lies just past the end. It and the unknown alternative
    // 5 below are argument errors, E_INVALIDARG, unlike the E_FAIL for results that were not
    // calculated.
    EXPECT_EQ(rtg::GetSectionEmissionsByVersion(*lister, m_route.Get(), 0, 3, rtg::eve21,
                                                values.ReleaseAndGetAddressOf()),
              E_INVALIDARG);
    EXPECT_EQ(rtg::GetSectionEmissionsByVersion(*lister, m_route.Get(), 5, 1, rtg::eve21,
                                                values.ReleaseAndGetAddressOf()),
              E_INVALIDARG);
}

TEST_F(EmissionQueriesTest, TotalsOnlyOfTheCalculatedVersion) {
    Calculated(emissions::kResultHbefa31);
    ComPtr<IEmissionValues> values;
    // CEN 2012 has its own result set, index 3, which was not prepared here; the HBEFA 3.1 results
    // in set 0 must not be answered in its place.
    EXPECT_EQ(rtg::GetTotalEmissionsByVersion(*lister, m_route.Get(), 0, rtg::eveCEN2012,
                                              values.ReleaseAndGetAddressOf()),
              E_FAIL);
    EXPECT_EQ(ErrorText(), u"IRouteLister.GetTotalEmissionsByVersion: No emissions of this "
                           u"version calculated");
    ASSERT_EQ(rtg::GetTotalEmissionsByVersion(*lister, m_route.Get(), 0, rtg::eve31,
                                              values.ReleaseAndGetAddressOf()),
              S_OK);
    LONG count = 0;
    values->get_Count(&count);
    EXPECT_EQ(count, 16);

    VARIANT list;
    VariantInit(&list);
    EXPECT_EQ(rtg::GetTotalEmissions(*lister, m_route.Get(), 0, &list), S_OK);
    VariantClear(&list);
    // Puts in the text a failed calculation would leave. The result set is still prepared and
    // answered S_OK just before, so the failure below shows that the error text takes precedence
    // over existing values.
    RouteObject(m_route.Get()).Alternative(0).EmissionError =
        ExtBSTR(u"Failed to calc emissions HBEFA 3.1");
    EXPECT_EQ(rtg::GetTotalEmissions(*lister, m_route.Get(), 0, &list), E_FAIL);
    // -2147467259 is E_FAIL (0x80004005) as a signed decimal number.
    EXPECT_EQ(ErrorText(), u"ROUTELISTER.GetTotalEmissions: Failed to calc emissions HBEFA 3.1 "
                           u"(HRESULT: -2147467259)");
}

TEST_F(EmissionQueriesTest, FactorsOfTheCenVersionsOnly) {
    ComPtr<IEmissionValues> factors;
    ASSERT_EQ(rtg::GetCENEmissionsFactors(*lister, 1, 0, factors.ReleaseAndGetAddressOf()), S_OK);
    LONG version = 0;
    factors->get_Version(&version);
    // The CEN query takes no version argument and answers for CEN 2011, version 2.
    EXPECT_EQ(version, 2);
    LONG count = 0;
    factors->get_Count(&count);
    EXPECT_EQ(count, 7);
    // The double refuses a non-zero bio-fuel ratio for fuel types above 1, so type 4 with ratio 10
    // fails. The text names GetEmissionsFactorsByVersion although the CEN query was called.
    EXPECT_EQ(rtg::GetCENEmissionsFactors(*lister, 4, 10, factors.ReleaseAndGetAddressOf()),
              E_FAIL);
    EXPECT_EQ(ErrorText(), u"IRouteLister.GetEmissionsFactorsByVersion: Failed to get emission "
                           u"factors");
    // Besides HBEFA alone (0 and 1), this covers -1 with every bit set, 3 as HBEFA 3.1 plus CEN
    // 2011, 24 as both CEN 2012 forms, and the unknown bit 32. A CEN bit within a combination is
    // not enough; exactly one CEN version must be asked for.
    for (int32_t asked : {1, 0, -1, 3, 24, 32}) {
        // Counted anew in each round, since the successful query above has already created
        // calculators. An unchanged count shows that the version is refused before the factory is
        // used.
        const size_t made = factory->made.size();
        EXPECT_EQ(rtg::GetEmissionsFactorsByVersion(*lister, asked, 1, 0,
                                                    factors.ReleaseAndGetAddressOf()),
                  E_FAIL)
            << asked;
        EXPECT_EQ(ErrorText(), u"IRouteLister.GetEmissionsFactorsByVersion: Invalid emission "
                               u"calculation version");
        EXPECT_EQ(factory->made.size(), made) << "nothing prepared for " << asked;
    }
}

TEST_F(EmissionQueriesTest, VehicleValuesByVersionNeedTheSwitchAndAVehicleVersion) {
    rtg::CRoute& route = EmissionRoute();
    ComPtr<IEmissionValues> values;
    EXPECT_EQ(rtg::GetVehicleEmissionsByVersion(*lister, m_route.Get(), 0, rtg::eve21,
                                                values.ReleaseAndGetAddressOf()),
              E_FAIL);
    EXPECT_EQ(ErrorText(), u"IRouteLister.GetVehicleEmissionsByVersion: No vehicle-related "
                           u"emissions available for this version");
    // The version stays the unsuitable 2.1 while the switch goes off, and the text changes to the
    // one about activation: the switch is checked before the version.
    route.m_General.UseEmissionCalculation = false;
    EXPECT_EQ(rtg::GetVehicleEmissionsByVersion(*lister, m_route.Get(), 0, rtg::eve21,
                                                values.ReleaseAndGetAddressOf()),
              E_FAIL);
    EXPECT_EQ(ErrorText(),
              u"IRouteLister.GetVehicleEmissionsByVersion: Emission calculation not activated");
    route.m_General.UseEmissionCalculation = true;
    ASSERT_EQ(rtg::GetVehicleEmissionsByVersion(*lister, m_route.Get(), 0, rtg::eveCEN2012,
                                                values.ReleaseAndGetAddressOf()),
              S_OK);
    LONG version = 0;
    values->get_Version(&version);
    EXPECT_EQ(version, rtg::eveCEN2012);
}

// Section 0 is the route's general vehicle; a later section needs options of its own, and one
// without them is a failure with no result for every version, never S_FALSE.
TEST_F(EmissionQueriesTest, VehicleValuesOfASectionWithoutOptionsAreAFailure) {
    rtg::CRoute& route = EmissionRoute();
    // Gives section 1 an options entry of its own and leaves section 2 without one, which yields
    // the three cases below.
    route.m_Sections.Find(1, true);
    struct Case {
        int16_t section;
        HRESULT result;
    };
    const Case cases[] = {{0, S_OK}, {1, S_OK}, {2, E_FAIL}};
    for (const int32_t version : {int32_t{rtg::eve31}, int32_t{rtg::eveCEN2012}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("version " + std::to_string(version) + " section " +
                         std::to_string(c.section));
            ComPtr<IEmissionValues> values;
            EXPECT_EQ(rtg::GetVehicleEmissionsByVersion(*lister, m_route.Get(), c.section, version,
                                                        values.ReleaseAndGetAddressOf()),
                      c.result);
            // Ties the pointer to the result both ways: success must deliver an object, and
            // failure must leave the pointer null.
            EXPECT_EQ(values.Get() != nullptr, c.result == S_OK);
            if (c.result != S_OK) {
                EXPECT_EQ(ErrorText(),
                          u"IRouteLister.GetVehicleEmissionsByVersion: Section not found");
            }
        }
    }
    // Version 1 is the one the query without a version accepts, so the missing section remains as
    // the cause of the failure.
    ASSERT_EQ(rtg::PutEmissionVersion(*lister, rtg::eve31), S_OK);
    VARIANT list;
    VariantInit(&list);
    EXPECT_EQ(rtg::GetVehicleEmissions(*lister, m_route.Get(), 2, &list), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IRouteLister.GetVehicleEmissions: Section not found");
    // The variant stays empty on failure, so the caller has nothing to clear.
    EXPECT_EQ(list.vt, VT_EMPTY);
}

} // namespace
