#pragma once
// The route lister's extensions as the routing module installs them: the toll configuration,
// the country lists and the scenario choice before a calculation from the lister's toll work,
// the emission configuration and queries from its emission work, and a map presenter's data
// access manager borrowed into the routing module's holder. InstallListerServices makes them
// the extensions of every lister and binds the HBEFA 3.1 calculator's height reading to the
// routing module's file cache and makes the route's own country lists write their form; the
// routing module calls it once at start-up.

#include "routing/lister/core/ListerExtensions.h"
#include "routing/lister/results/CountryInfo.h"

#include <vector>

class DataAccessManagerHolder;
class FileCache;

namespace toll {
class CCountryInfo;
}

namespace rtg {

class ListerServices : public ListerExtensions {
public:
    // holder: where a presenter's data access manager is borrowed into (the routing module's
    // own by default; borrowed, it outlives the object).
    explicit ListerServices(DataAccessManagerHolder* holder = nullptr);

    HRESULT SetTollFactorTable(CRouteLister& lister, const VARIANT& table) override;
    HRESULT GetTollFactorTable(CRouteLister& lister, VARIANT* table) override;
    HRESULT ResetTollFactorTable(CRouteLister& lister) override;
    HRESULT PutCurrentScenario(CRouteLister& lister, LONG countryCode, LONG scenario) override;
    HRESULT GetCurrentScenario(CRouteLister& lister, LONG countryCode, LONG* scenario) override;
    HRESULT GetScenarioList(CRouteLister& lister, LONG countryCode, VARIANT* scenarios) override;
    HRESULT AutoSelectScenarioForAllCountries(CRouteLister& lister, DATE date) override;
    HRESULT PutAutoSelectScenarioOnRouting(CRouteLister& lister, VARIANT_BOOL value) override;
    HRESULT GetAutoSelectScenarioOnRouting(CRouteLister& lister, VARIANT_BOOL* value) override;

    HRESULT PutEmissionDataPath(CRouteLister& lister, BSTR dataPath) override;
    HRESULT GetEmissionDataPath(CRouteLister& lister, BSTR* dataPath) override;
    HRESULT PutEmissionVersion(CRouteLister& lister, int32_t version) override;
    HRESULT GetEmissionVersion(CRouteLister& lister, int32_t* version) override;
    HRESULT GetTotalEmissions(CRouteLister& lister, IRoute* route, int32_t altRoute,
                              VARIANT* list) override;
    HRESULT GetVehicleEmissions(CRouteLister& lister, IRoute* route, int16_t section,
                                VARIANT* list) override;
    HRESULT GetTotalEmissionsByVersion(CRouteLister& lister, IRoute* route, int32_t altRoute,
                                       int32_t version, IEmissionValues** values) override;
    HRESULT GetSectionEmissionsByVersion(CRouteLister& lister, IRoute* route, int32_t altRoute,
                                         int16_t section, int32_t version,
                                         IEmissionValues** values) override;
    HRESULT GetVehicleEmissionsByVersion(CRouteLister& lister, IRoute* route, int16_t section,
                                         int32_t version, IEmissionValues** values) override;
    HRESULT GetCENEmissionsFactors(CRouteLister& lister, int32_t fuelType, int16_t bioRatio,
                                   IEmissionValues** factors) override;
    HRESULT GetEmissionsFactorsByVersion(CRouteLister& lister, int32_t version, int32_t fuelType,
                                         int16_t bioRatio, IEmissionValues** factors) override;

    // The layout follows the route's toll cost extension switch (every column when set).
    HRESULT GetCountryList(CRouteLister& lister, IRoute* route, int32_t altRoute, VARIANT* list,
                           bool summedUp) override;

    void AutoSelectScenarios(CRouteLister& lister, CRoute& route) override;
    // Borrows the presenter's data access manager (_ICvn5MapPresenter) when the holder has none
    // and the presenter's version text equals this library's.
    void MapPresenterAttached(CRouteLister& lister, IUnknown* presenter) override;

private:
    DataAccessManagerHolder* m_holder;
};

// The file cache of the routing module's data access manager (made on first use).
FileCache* RoutingFileCache();

void InstallListerServices();

} // namespace rtg
