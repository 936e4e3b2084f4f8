#pragma once
// The route lister's toll configuration (IConfigureToll and its two older steps): the toll
// factor table, the toll scenarios of each country and the switch that picks each country's
// scenario by the route's date before every calculation. The lister's interface methods call
// these functions; each runs as a call of the lister (-2001 "RouteLister is busy!" during a
// calculation), binds the process-wide toll object under the engine lock and converts between
// the VARIANT tables and the toll library's records. The two accessors of the switch touch
// only the lister.
//
// Failures are set as the thread's error info for IConfigureToll (source "ROUTELISTER", the
// method as location) and returned: E_INVALIDARG for tables and cells of the wrong form,
// E_FAIL with the toll library's text for its failures. get_CurrentScenario answers E_FAIL
// without error info when the country has no current scenario.
//
// Factor table: first dimension the column (tftFactor 0 .. tftOriginalCurrency 7), second
// the row, one per factor of the toll library. Scenario list: first dimension the column
// (etsID 0 .. etsLastModificationDate 7, dates as VT_R8 OLE dates), second the scenario.

#include "platform/com/Variant.h"

namespace rtg {

class CRoute;
class CRouteLister;

// Columns of the toll factor table.
enum ETollFactorTable : int32_t {
    tftFactor = 0,
    tftCountry = 1,
    tftCurrency = 2,
    tftClassName = 3,
    tftClassID = 4,
    tftSpecialFactorID = 4,
    tftSpecialFactorText = 5,
    tftFactorEditable = 6,
    tftOriginalCurrency = 7,
    tftAMOUNTCOLUMNS = 8,
};

// Columns of the scenario list.
enum ETollScenario : int32_t {
    etsID = 0,
    etsName = 1,
    etsSource = 2,
    etsDescription = 3,
    etsValidFromDate = 4,
    etsCreationDate = 5,
    etsRelevance = 6,
    etsLastModificationDate = 7,
    etsAmountFields = 8,
};

HRESULT SetTollFactorTable(CRouteLister& lister, const VARIANT& table);
// Leaves table untouched when the library has no factors.
HRESULT GetTollFactorTable(CRouteLister& lister, VARIANT* table);
HRESULT ResetTollFactorTable(CRouteLister& lister);
// Clears the switch on success.
HRESULT PutCurrentScenario(CRouteLister& lister, LONG countryCode, LONG scenario);
// Scenario ids 1 to 999; E_FAIL without error info otherwise (scenario unchanged).
HRESULT GetCurrentScenario(CRouteLister& lister, LONG countryCode, LONG* scenario);
HRESULT GetScenarioList(CRouteLister& lister, LONG countryCode, VARIANT* scenarios);
// The scenarios valid at date (read as local time; before 1970: the earliest); clears the
// switch on success.
HRESULT AutoSelectScenarioForAllCountries(CRouteLister& lister, DATE date);
HRESULT PutAutoSelectScenarioOnRouting(CRouteLister& lister, VARIANT_BOOL autoSelect);
HRESULT GetAutoSelectScenarioOnRouting(CRouteLister& lister, VARIANT_BOOL* autoSelect);

// Before a calculation, when the switch is set: binds the toll object and selects every
// country's scenario for the route's date and time (local time). Throws RtgException E_FAIL
// with the toll library's text; the caller aborts the calculation with it.
void AutoSelectScenariosBeforeRouting(CRouteLister& lister, CRoute& route);

} // namespace rtg
