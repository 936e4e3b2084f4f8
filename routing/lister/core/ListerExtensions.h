#pragma once
// ListerExtensions: the route lister's work that lives in the libraries above it: the toll
// configuration (IConfigureToll and its older revisions), the emission configuration and
// queries (IEmissionCalculation and its older revisions), the country lists of IRouteLister2,
// the toll scenarios chosen before a calculation and what the lister takes from a map
// presenter when one is attached (the kernel's data access manager). The lister's interface
// methods forward to the extensions installed process-wide; until the routing module installs
// its own, every query answers E_NOTIMPL and the two steps do nothing.
//
// Each method keeps the contract of the lister method it serves (codes, error info, out
// parameters). Any thread may call; the installed object must lock itself.

#include "platform/com/Variant.h"

#include <cstdint>
#include <memory>

class IRoute;
class IEmissionValues;

namespace rtg {

class CRoute;
class CRouteLister;

class ListerExtensions {
public:
    virtual ~ListerExtensions() = default;

    // Toll configuration.
    virtual HRESULT SetTollFactorTable(CRouteLister& lister, const VARIANT& table);
    virtual HRESULT GetTollFactorTable(CRouteLister& lister, VARIANT* table);
    virtual HRESULT ResetTollFactorTable(CRouteLister& lister);
    virtual HRESULT PutCurrentScenario(CRouteLister& lister, LONG countryCode, LONG scenario);
    virtual HRESULT GetCurrentScenario(CRouteLister& lister, LONG countryCode, LONG* scenario);
    virtual HRESULT GetScenarioList(CRouteLister& lister, LONG countryCode, VARIANT* scenarios);
    virtual HRESULT AutoSelectScenarioForAllCountries(CRouteLister& lister, DATE date);
    virtual HRESULT PutAutoSelectScenarioOnRouting(CRouteLister& lister, VARIANT_BOOL value);
    virtual HRESULT GetAutoSelectScenarioOnRouting(CRouteLister& lister, VARIANT_BOOL* value);

    // Emission configuration and queries.
    virtual HRESULT PutEmissionDataPath(CRouteLister& lister, BSTR dataPath);
    virtual HRESULT GetEmissionDataPath(CRouteLister& lister, BSTR* dataPath);
    virtual HRESULT PutEmissionVersion(CRouteLister& lister, int32_t version);
    virtual HRESULT GetEmissionVersion(CRouteLister& lister, int32_t* version);
    virtual HRESULT GetTotalEmissions(CRouteLister& lister, IRoute* route, int32_t altRoute,
                                      VARIANT* list);
    virtual HRESULT GetVehicleEmissions(CRouteLister& lister, IRoute* route, int16_t section,
                                        VARIANT* list);
    virtual HRESULT GetTotalEmissionsByVersion(CRouteLister& lister, IRoute* route,
                                               int32_t altRoute, int32_t version,
                                               IEmissionValues** values);
    virtual HRESULT GetSectionEmissionsByVersion(CRouteLister& lister, IRoute* route,
                                                 int32_t altRoute, int16_t section, int32_t version,
                                                 IEmissionValues** values);
    virtual HRESULT GetVehicleEmissionsByVersion(CRouteLister& lister, IRoute* route,
                                                 int16_t section, int32_t version,
                                                 IEmissionValues** values);
    virtual HRESULT GetCENEmissionsFactors(CRouteLister& lister, int32_t fuelType, int16_t bioRatio,
                                           IEmissionValues** factors);
    virtual HRESULT GetEmissionsFactorsByVersion(CRouteLister& lister, int32_t version,
                                                 int32_t fuelType, int16_t bioRatio,
                                                 IEmissionValues** factors);

    // The country list of an alternative, each country once (summedUp) or as passed.
    virtual HRESULT GetCountryList(CRouteLister& lister, IRoute* route, int32_t altRoute,
                                   VARIANT* list, bool summedUp);

    // Before a calculation whose lister asks for it: the toll scenarios for the route's date.
    // Throws RtgException; the calculation is then refused with it.
    virtual void AutoSelectScenarios(CRouteLister& lister, CRoute& route);
    // A map presenter was attached (never null here); failures are swallowed.
    virtual void MapPresenterAttached(CRouteLister& lister, IUnknown* presenter);
};

// The extensions the listers use (never null); a null argument restores the defaults.
void SetListerExtensions(std::shared_ptr<ListerExtensions> extensions);
std::shared_ptr<ListerExtensions> CurrentListerExtensions();

} // namespace rtg
