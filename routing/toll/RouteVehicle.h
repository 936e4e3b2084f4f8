#pragma once
// The toll library's vehicle record of a route vehicle: the fields the toll and emission
// calculations read, copied from the routing module's vehicle block (a trailer weight above 0
// also sets the trailer flag).

#include "routing/base/TollVehicleParameter.h"
#include "routing/toll/TollTypes.h"

namespace rtg {

inline toll::TollVehicleParameter ToTollVehicle(const TollVehicleParameter& vehicle) {
    toll::TollVehicleParameter result;
    result.vehicleType = vehicle.m_VehicleType;
    result.totalWeight = vehicle.m_TotalWeight;
    result.trailerWeight = vehicle.m_TrailerWeight;
    result.axleLoad = static_cast<uint16_t>(vehicle.m_AxleWeight);
    result.axles = vehicle.m_NumberOfAxles;
    result.emissionClass = vehicle.m_EmissionClass;
    result.height = static_cast<uint16_t>(vehicle.m_Height);
    result.length = static_cast<uint16_t>(vehicle.m_Length);
    result.width = static_cast<uint16_t>(vehicle.m_Width);
    result.cylinderCapacity = static_cast<uint16_t>(vehicle.m_CylinderCapacity);
    result.maxPassengers = vehicle.m_NumberOfPassengers;
    result.emptyWeight = static_cast<uint32_t>(vehicle.m_EmptyWeight);
    result.loadWeight = static_cast<uint32_t>(vehicle.m_LoadWeight);
    result.trailerFlag = vehicle.m_TrailerWeight > 0 ? 1 : 0;
    result.emissionTechnology = vehicle.m_EmissionTechnology;
    result.fuelType = vehicle.m_FuelType;
    result.fuelConsumption = vehicle.m_FuelConsumption;
    result.bioFuelRatio = vehicle.m_BioFuelRatio;
    return result;
}

} // namespace rtg
