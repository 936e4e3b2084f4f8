// The lister's methods that its extensions answer (country lists, toll configuration, emission
// calculation), the route's corridor object, and the routing views told of a destroyed route.

#include "interfaces/routing/RoutingViewInterfaces.h"
#include "platform/com/EnumUnknown.h"
#include "routing/lister/core/ListerExtensions.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/core/RouteListerTemplates.h"

#include <memory>
#include <utility>

namespace rtg {

namespace {

// The body of a method that the installed extensions answer.
template <class Call> auto Forward(Call&& call) {
    return [call = std::forward<Call>(call)]() mutable -> HRESULT {
        const std::shared_ptr<ListerExtensions> extensions = CurrentListerExtensions();
        return call(*extensions);
    };
}

} // namespace

HRESULT CRouteLister::put_CorridorObject(IRoute* route, ICorridorObject* corridorObject) {
    return Boundary(u"put_CorridorObject", IID_IRouteLister, [&] {
        CRoute* found = FindRouteInList(route);
        if (found == nullptr) {
            return S_FALSE;
        }
        found->SetCorridorObject(corridorObject);
        return S_OK;
    });
}

HRESULT CRouteLister::get_CorridorObject(IRoute* route, ICorridorObject** corridorObject) {
    if (corridorObject == nullptr) {
        return E_POINTER;
    }
    // A refused call leaves no stale pointer for the caller to release.
    *corridorObject = nullptr;
    return Boundary(u"get_CorridorObject", IID_IRouteLister, [&] {
        CRoute* found = FindRouteInList(route);
        if (found == nullptr) {
            return E_FAIL;
        }
        *corridorObject = found->GetCorridorObject().Detach();
        return S_OK;
    });
}

void CRouteLister::RemoveRouteFromViews(CRoute& route) noexcept {
    try {
        ComPtr<IEnumUnknown> views;
        if (FAILED(EnumLayerViews(views.ReleaseAndGetAddressOf())) || !views) {
            return;
        }
        IUnknown* routeUnknown = static_cast<IRoute3*>(&route);
        for (;;) {
            ComPtr<IUnknown> view;
            ULONG fetched = 0;
            if (views->Next(1, view.ReleaseAndGetAddressOf(), &fetched) != S_OK || fetched == 0) {
                break;
            }
            ComPtr<IRoutingView2> routing;
            if (SUCCEEDED(view->QueryInterface(IID_IRoutingView2, routing.PutVoid())) && routing) {
                routing->RemoveRouteConnectedTo(routeUnknown);
            }
        }
    } catch (...) {
        // The route is gone from the lister either way.
    }
}

HRESULT CRouteLister::GetCountryListSumedUp(IRoute* route, LONG altRoute, VARIANT* countryList) {
    return Boundary(u"GetCountryListSumedUp", IID_IRouteLister, Forward([&](ListerExtensions& e) {
                        return e.GetCountryList(*this, route, altRoute, countryList, true);
                    }));
}

HRESULT CRouteLister::GetCountryListSingle(IRoute* route, LONG altRoute, VARIANT* countryList) {
    return Boundary(u"GetCountryListSingle", IID_IRouteLister, Forward([&](ListerExtensions& e) {
                        return e.GetCountryList(*this, route, altRoute, countryList, false);
                    }));
}

HRESULT CRouteLister::SetTollFactorTable(VARIANT table) {
    return Boundary(u"SetTollFactorTable", IID_IConfigureToll, Forward([&](ListerExtensions& e) {
                        return e.SetTollFactorTable(*this, table);
                    }));
}

HRESULT CRouteLister::GetTollFactorTable(VARIANT* table) {
    return Boundary(u"GetTollFactorTable", IID_IConfigureToll, Forward([&](ListerExtensions& e) {
                        return e.GetTollFactorTable(*this, table);
                    }));
}

HRESULT CRouteLister::ResetTollFactorTable() {
    return Boundary(u"ResetTollFactorTable", IID_IConfigureToll,
                    Forward([&](ListerExtensions& e) { return e.ResetTollFactorTable(*this); }));
}

HRESULT CRouteLister::put_CurrentScenario(LONG countryCode, LONG scenario) {
    return Boundary(u"put_CurrentScenario", IID_IConfigureToll, Forward([&](ListerExtensions& e) {
                        return e.PutCurrentScenario(*this, countryCode, scenario);
                    }));
}

HRESULT CRouteLister::get_CurrentScenario(LONG countryCode, LONG* scenario) {
    return Boundary(u"get_CurrentScenario", IID_IConfigureToll, Forward([&](ListerExtensions& e) {
                        return e.GetCurrentScenario(*this, countryCode, scenario);
                    }));
}

HRESULT CRouteLister::GetScenarioList(LONG countryCode, VARIANT* scenarios) {
    return Boundary(u"GetScenarioList", IID_IConfigureToll, Forward([&](ListerExtensions& e) {
                        return e.GetScenarioList(*this, countryCode, scenarios);
                    }));
}

HRESULT CRouteLister::AutoSelectScenarioForAllCountries(DATE date) {
    return Boundary(u"AutoSelectScenarioForAllCountries", IID_IConfigureToll,
                    Forward([&](ListerExtensions& e) {
                        return e.AutoSelectScenarioForAllCountries(*this, date);
                    }));
}

HRESULT CRouteLister::put_AutoSelectScenarioOnRouting(VARIANT_BOOL value) {
    return Boundary(u"put_AutoSelectScenarioOnRouting", IID_IConfigureToll,
                    Forward([&](ListerExtensions& e) {
                        return e.PutAutoSelectScenarioOnRouting(*this, value);
                    }));
}

HRESULT CRouteLister::get_AutoSelectScenarioOnRouting(VARIANT_BOOL* value) {
    return Boundary(u"get_AutoSelectScenarioOnRouting", IID_IConfigureToll,
                    Forward([&](ListerExtensions& e) {
                        return e.GetAutoSelectScenarioOnRouting(*this, value);
                    }));
}

HRESULT CRouteLister::put_EmissionDataPath(BSTR dataPath) {
    return Boundary(u"put_EmissionDataPath", IID_IRouteLister, Forward([&](ListerExtensions& e) {
                        return e.PutEmissionDataPath(*this, dataPath);
                    }));
}

HRESULT CRouteLister::get_EmissionDataPath(BSTR* dataPath) {
    return Boundary(u"get_EmissionDataPath", IID_IRouteLister, Forward([&](ListerExtensions& e) {
                        return e.GetEmissionDataPath(*this, dataPath);
                    }));
}

HRESULT CRouteLister::put_Version(LONG version) {
    return Boundary(u"put_Version", IID_IRouteLister, Forward([&](ListerExtensions& e) {
                        return e.PutEmissionVersion(*this, version);
                    }));
}

HRESULT CRouteLister::get_Version(LONG* version) {
    if (version == nullptr) {
        return E_POINTER;
    }
    return Boundary(u"get_Version", IID_IRouteLister, Forward([&](ListerExtensions& e) {
                        int32_t value = 0;
                        const HRESULT hr = e.GetEmissionVersion(*this, &value);
                        if (SUCCEEDED(hr)) {
                            *version = value;
                        }
                        return hr;
                    }));
}

HRESULT CRouteLister::GetTotalEmissions(IRoute* route, INT altRoute, VARIANT* list) {
    return Boundary(u"GetTotalEmissions", IID_IRouteLister, Forward([&](ListerExtensions& e) {
                        return e.GetTotalEmissions(*this, route, altRoute, list);
                    }));
}

HRESULT CRouteLister::GetVehicleEmissions(IRoute* route, int16_t section, VARIANT* list) {
    return Boundary(u"GetVehicleEmissions", IID_IRouteLister, Forward([&](ListerExtensions& e) {
                        return e.GetVehicleEmissions(*this, route, section, list);
                    }));
}

HRESULT CRouteLister::GetTotalEmissionsByVersion(IRoute* route, INT altRoute, LONG version,
                                                 IEmissionValues** values) {
    return Boundary(
        u"GetTotalEmissionsByVersion", IID_IRouteLister, Forward([&](ListerExtensions& e) {
            return e.GetTotalEmissionsByVersion(*this, route, altRoute, version, values);
        }));
}

HRESULT CRouteLister::GetSectionEmissionsByVersion(IRoute* route, INT altRoute, int16_t section,
                                                   LONG version, IEmissionValues** values) {
    return Boundary(
        u"GetSectionEmissionsByVersion", IID_IRouteLister, Forward([&](ListerExtensions& e) {
            return e.GetSectionEmissionsByVersion(*this, route, altRoute, section, version, values);
        }));
}

HRESULT CRouteLister::GetVehicleEmissionsByVersion(IRoute* route, int16_t section, LONG version,
                                                   IEmissionValues** values) {
    return Boundary(
        u"GetVehicleEmissionsByVersion", IID_IRouteLister, Forward([&](ListerExtensions& e) {
            return e.GetVehicleEmissionsByVersion(*this, route, section, version, values);
        }));
}

HRESULT CRouteLister::GetCENEmissionsFactors(LONG fuelType, int16_t bioRatio,
                                             IEmissionValues** factors) {
    return Boundary(u"GetCENEmissionsFactors", IID_IRouteLister, Forward([&](ListerExtensions& e) {
                        return e.GetCENEmissionsFactors(*this, fuelType, bioRatio, factors);
                    }));
}

HRESULT CRouteLister::GetEmissionsFactorsByVersion(LONG version, LONG fuelType, int16_t bioRatio,
                                                   IEmissionValues** factors) {
    return Boundary(
        u"GetEmissionsFactorsByVersion", IID_IRouteLister, Forward([&](ListerExtensions& e) {
            return e.GetEmissionsFactorsByVersion(*this, version, fuelType, bioRatio, factors);
        }));
}

} // namespace rtg
