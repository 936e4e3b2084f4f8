#pragma once
// The route lister's emission queries (IEmissionCalculation): totals and section values of a
// calculated route per emission version, the values of a section's vehicle, and the CEN
// factors of a fuel. Route values come from the result sets the emission step filled; vehicle
// values and factors are computed by the lister's calculators, prepared for the asked version
// (the lister's own version is restored afterwards).
//
// Failures are set as error info for IRouteLister ("IRouteLister.<method>: ..." texts) and
// answered E_FAIL; an alternative outside 0 to 4 or a section the route does not have gives
// E_INVALIDARG. The vehicle queries answer a section without options of its own (the
// general vehicle serves section 0) with E_FAIL "IRouteLister.<method>: Section not found"
// for both methods alike, not with the lookup's code 1, which reads as success. The
// route-based queries hold the route's lock (-2001 "Route is in use!" while it is calculated).

#include "interfaces/routing/EmissionInterfaces.h"
#include "platform/com/Variant.h"

#include <cstdint>

class IRoute;

namespace rtg {

class CRouteLister;

HRESULT GetTotalEmissions(CRouteLister& lister, IRoute* route, int32_t altRoute, VARIANT* list);
HRESULT GetVehicleEmissions(CRouteLister& lister, IRoute* route, int16_t section, VARIANT* list);
HRESULT GetTotalEmissionsByVersion(CRouteLister& lister, IRoute* route, int32_t altRoute,
                                   int32_t version, IEmissionValues** values);
HRESULT GetSectionEmissionsByVersion(CRouteLister& lister, IRoute* route, int32_t altRoute,
                                     int16_t section, int32_t version, IEmissionValues** values);
HRESULT GetVehicleEmissionsByVersion(CRouteLister& lister, IRoute* route, int16_t section,
                                     int32_t version, IEmissionValues** values);
HRESULT GetCENEmissionsFactors(CRouteLister& lister, int32_t fuelType, int16_t bioRatio,
                               IEmissionValues** factors);
HRESULT GetEmissionsFactorsByVersion(CRouteLister& lister, int32_t version, int32_t fuelType,
                                     int16_t bioRatio, IEmissionValues** factors);

} // namespace rtg
