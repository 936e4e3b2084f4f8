/*
 * Connects the lister's extension interface to the free functions that do the toll, country list
 * and emission work. Most methods pass their arguments straight on and return the result
 * unchanged, so checks and error codes come from those functions. The object's one piece of state
 * is a pointer to a data access holder, which MapPresenterAttached can fill with a presenter's
 * manager. RoutingFileCache reads the routing module's own holder, the same one a default-built
 * object uses, so a manager borrowed there also serves the emission calculator.
 * InstallListerServices puts the object and two callbacks in place.
 */
#include "routing/lister/bridge/ListerServices.h"

#include "interfaces/map/Cvn5MapPresenter.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "platform/com/Bstr.h"
#include "platform/com/OwnedBstr.h"
#include "routing/engine/facade/EngineFacade.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/country/CountryListVariant.h"
#include "routing/lister/country/TollConfiguration.h"
#include "routing/lister/emission/EmissionQueries.h"
#include "routing/lister/emission/EmissionSetup.h"
#include "routing/lister/results/Route.h"

#include <memory>
#include <string>

namespace rtg {

// A null holder selects the routing module's own. The object keeps the address alone and does not
// free the holder.
ListerServices::ListerServices(DataAccessManagerHolder* holder)
    : m_holder(holder != nullptr ? holder : &RoutingDataAccess()) {}

// The rtg:: qualifier is needed here and in the forwarders below: inside the class the bare name
// finds the member of the same name, which would call itself without end.
HRESULT ListerServices::SetTollFactorTable(CRouteLister& lister, const VARIANT& table) {
    return rtg::SetTollFactorTable(lister, table);
}
HRESULT ListerServices::GetTollFactorTable(CRouteLister& lister, VARIANT* table) {
    return rtg::GetTollFactorTable(lister, table);
}
HRESULT ListerServices::ResetTollFactorTable(CRouteLister& lister) {
    return rtg::ResetTollFactorTable(lister);
}
HRESULT ListerServices::PutCurrentScenario(CRouteLister& lister, LONG countryCode, LONG scenario) {
    return rtg::PutCurrentScenario(lister, countryCode, scenario);
}
HRESULT ListerServices::GetCurrentScenario(CRouteLister& lister, LONG countryCode, LONG* scenario) {
    return rtg::GetCurrentScenario(lister, countryCode, scenario);
}
HRESULT ListerServices::GetScenarioList(CRouteLister& lister, LONG countryCode,
                                        VARIANT* scenarios) {
    return rtg::GetScenarioList(lister, countryCode, scenarios);
}
HRESULT ListerServices::AutoSelectScenarioForAllCountries(CRouteLister& lister, DATE date) {
    return rtg::AutoSelectScenarioForAllCountries(lister, date);
}
HRESULT ListerServices::PutAutoSelectScenarioOnRouting(CRouteLister& lister, VARIANT_BOOL value) {
    return rtg::PutAutoSelectScenarioOnRouting(lister, value);
}
HRESULT ListerServices::GetAutoSelectScenarioOnRouting(CRouteLister& lister, VARIANT_BOOL* value) {
    return rtg::GetAutoSelectScenarioOnRouting(lister, value);
}

// The emission methods keep the same pattern: the lister comes first, the remaining arguments keep
// their order, and the HRESULT goes back as it came.
HRESULT ListerServices::PutEmissionDataPath(CRouteLister& lister, BSTR dataPath) {
    return rtg::PutEmissionDataPath(lister, dataPath);
}
HRESULT ListerServices::GetEmissionDataPath(CRouteLister& lister, BSTR* dataPath) {
    return rtg::GetEmissionDataPath(lister, dataPath);
}
HRESULT ListerServices::PutEmissionVersion(CRouteLister& lister, int32_t version) {
    return rtg::PutEmissionVersion(lister, version);
}
HRESULT ListerServices::GetEmissionVersion(CRouteLister& lister, int32_t* version) {
    return rtg::GetEmissionVersion(lister, version);
}
HRESULT ListerServices::GetTotalEmissions(CRouteLister& lister, IRoute* route, int32_t altRoute,
                                          VARIANT* list) {
    return rtg::GetTotalEmissions(lister, route, altRoute, list);
}
HRESULT ListerServices::GetVehicleEmissions(CRouteLister& lister, IRoute* route, int16_t section,
                                            VARIANT* list) {
    return rtg::GetVehicleEmissions(lister, route, section, list);
}
HRESULT ListerServices::GetTotalEmissionsByVersion(CRouteLister& lister, IRoute* route,
                                                   int32_t altRoute, int32_t version,
                                                   IEmissionValues** values) {
    return rtg::GetTotalEmissionsByVersion(lister, route, altRoute, version, values);
}
HRESULT ListerServices::GetSectionEmissionsByVersion(CRouteLister& lister, IRoute* route,
                                                     int32_t altRoute, int16_t section,
                                                     int32_t version, IEmissionValues** values) {
    return rtg::GetSectionEmissionsByVersion(lister, route, altRoute, section, version, values);
}
HRESULT ListerServices::GetVehicleEmissionsByVersion(CRouteLister& lister, IRoute* route,
                                                     int16_t section, int32_t version,
                                                     IEmissionValues** values) {
    return rtg::GetVehicleEmissionsByVersion(lister, route, section, version, values);
}
HRESULT ListerServices::GetCENEmissionsFactors(CRouteLister& lister, int32_t fuelType,
                                               int16_t bioRatio, IEmissionValues** factors) {
    return rtg::GetCENEmissionsFactors(lister, fuelType, bioRatio, factors);
}
HRESULT ListerServices::GetEmissionsFactorsByVersion(CRouteLister& lister, int32_t version,
                                                     int32_t fuelType, int16_t bioRatio,
                                                     IEmissionValues** factors) {
    return rtg::GetEmissionsFactorsByVersion(lister, version, fuelType, bioRatio, factors);
}

HRESULT ListerServices::GetCountryList(CRouteLister& lister, IRoute* route, int32_t altRoute,
                                       VARIANT* list, bool summedUp) {
    // A stranger is refused by the list itself, with the lookup's error info.
    return rtg::GetCountryList(lister, route, altRoute, list, summedUp);
}

// The free function has a name of its own, so this call needs no qualifier. It returns nothing, so
// a calculation learns of no failure through this method.
void ListerServices::AutoSelectScenarios(CRouteLister& lister, CRoute& route) {
    AutoSelectScenariosBeforeRouting(lister, route);
}

// Each step that fails leaves quietly, since the method has no result to report through. The
// holder is touched in the last step alone, so an early exit leaves it as it was.
void ListerServices::MapPresenterAttached(CRouteLister& /*lister*/, IUnknown* presenter) {
    try {
        // Once the holder has a manager, a presenter attached later changes nothing. Peek shows
        // what is there, whereas RoutingFileCache uses Get, which makes a manager on first use.
        if (presenter == nullptr || m_holder->Peek() != nullptr) {
            return;
        }
        ComPtr<_ICvn5MapPresenter> map;
        // A presenter that does not offer this interface is not an error; it simply has no manager
        // to lend. The pointer is tested as well as the result code.
        if (FAILED(presenter->QueryInterface(IID__ICvn5MapPresenter, map.PutVoid())) || !map) {
            return;
        }
        OwnedBstr version;
        if (FAILED(map->get_KXVersion(version.Out()))) {
            return;
        }
        // The named string keeps the characters alive through the Borrow call below, which takes a
        // bare pointer. No version is compared here; the text travels with the manager.
        const std::string versionText = ExtBSTR(version.Get()).ToNarrow();
        // The interface passes the manager as an integer the size of a pointer, with 0 for none,
        // and it is cast back for Borrow.
        intptr_t manager = 0;
        if (FAILED(map->get_DataAccessManager(&manager)) || manager == 0) {
            return;
        }
        // The kernel lends its manager; the routing module never frees it.
        m_holder->Borrow(versionText.c_str(),
                         reinterpret_cast<CDataAccessManager_Impl*>(manager)); // NOLINT
    } catch (...) {
        // The routing module makes its own manager when it needs one.
    }
}

// Asks the holder on each call and keeps no pointer, so it follows whichever manager is there at
// that moment. Callers must be ready for null, which is the answer when the holder yields no
// manager.
FileCache* RoutingFileCache() {
    CDataAccessManager_Impl* manager = RoutingDataAccess().Get();
    return manager != nullptr ? manager->GetFileCache() : nullptr;
}

// Sets process-wide hooks, so it belongs before the first lister is put to work. The
// ListerServices object is built without a holder and therefore works on the routing module's own.
void InstallListerServices() {
    SetListerExtensions(std::make_shared<ListerServices>());
    CRoute::SetCountryListWriter(&WriteCountryListForm);
    // The function itself is handed over, not its result, so this line does not need a data access
    // manager to exist yet.
    SetEmissionCalculatorFactory(MakeLibraryEmissionFactory(&RoutingFileCache));
}

} // namespace rtg
