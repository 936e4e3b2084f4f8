/*
 * Lets a test play the route lister: it sets gmock expectations on the methods, hands the object
 * to a route and sees which calls arrive through the interfaces the route took from it.
 */
#pragma once
// A gmock route lister offering the two interfaces a route holds from it: the toll
// configuration and the road matching settings.

#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "platform/com/ComObject.h"

#include <gmock/gmock.h>

namespace optionstest {

// One object answers for both interfaces, so a single pointer is enough to attach it. A method
// called without an expectation returns gmock's zero, which is S_OK, and leaves its out parameters
// unwritten.
class MockLister final : public ComObject<MockLister, IConfigureToll, IRoadMatching> {
public:
    MOCK_METHOD(HRESULT, SetTollFactorTable, (VARIANT table), (override));
    MOCK_METHOD(HRESULT, GetTollFactorTable, (VARIANT * table), (override));
    MOCK_METHOD(HRESULT, ResetTollFactorTable, (), (override));
    MOCK_METHOD(HRESULT, put_CurrentScenario, (LONG countryCode, LONG scenario), (override));
    MOCK_METHOD(HRESULT, get_CurrentScenario, (LONG countryCode, LONG* scenario), (override));
    MOCK_METHOD(HRESULT, GetScenarioList, (LONG countryCode, VARIANT* scenarios), (override));
    MOCK_METHOD(HRESULT, AutoSelectScenarioForAllCountries, (DATE date), (override));
    MOCK_METHOD(HRESULT, put_AutoSelectScenarioOnRouting, (VARIANT_BOOL autoSelect), (override));
    MOCK_METHOD(HRESULT, get_AutoSelectScenarioOnRouting, (VARIANT_BOOL * autoSelect), (override));
    MOCK_METHOD(HRESULT, put_MinMatchPointDist, (LONG distance, LONG minAmount), (override));
    MOCK_METHOD(HRESULT, get_MinMatchPointDist, (LONG * distance, LONG* minAmount), (override));
};

} // namespace optionstest
