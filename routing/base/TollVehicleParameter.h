#pragma once
// TollVehicleParameter: the vehicle as the toll library's country information sees it
// (weights, axles, dimensions, engine and emission data). It is the in-memory form of the
// vehicle keys of the "TollParameter" section of the engine parameter file and of the vehicle
// record that the route options keep per section. Constructed, it describes a passenger car.
// The block is copied as a whole and owns nothing.

#include <cstdint>

namespace rtg {

// Vehicle types of VehicleType.
namespace tollvehicle {
inline constexpr int32_t Car = 1;
inline constexpr int32_t Van = 2;
inline constexpr int32_t Truck = 4;
inline constexpr int32_t Motorcycle = 32;
inline constexpr int32_t Bicycle = 64;
inline constexpr int32_t Camper = 128;
inline constexpr int32_t Bus = 512;
} // namespace tollvehicle

// Fields in the order of the block; the comment names the "TollParameter" key.
struct TollVehicleParameter {
    int32_t m_VehicleType = tollvehicle::Car; // VehicleType
    int32_t m_TotalWeight = 1750;             // TotalWeight
    int32_t m_EmptyWeight = 1220;             // EmptyWeight
    int32_t m_LoadWeight = 150;               // LoadWeight
    int32_t m_TrailerWeight = 0;              // TrailerWeight
    int16_t m_AxleWeight = 920;               // AxleWeight
    uint8_t m_NumberOfAxles = 2;              // NumberOfAxles
    int32_t m_EmissionClass = 5;              // EmissionClass
    int32_t m_ParticleFilterType = 0;         // ParticleFilterType (0, 1, 2)
    int32_t m_EmissionTechnology = -1;        // EmissionTechnologie (-1, 0, 1)
    int16_t m_Height = 148;                   // Height
    int16_t m_Length = 420;                   // Length
    int16_t m_Width = 179;                    // Width
    int16_t m_CylinderCapacity = 1600;        // CylinderCapacity
    uint8_t m_NumberOfPassengers = 5;         // NumberOfPassenger
    int32_t m_FuelType = 1;                   // FuelType (0 to 4)
    bool m_Flag1 = false;                     // no key
    bool m_Flag2 = false;                     // no key
    double m_FuelConsumption = 4.5;           // FuelConsumption
    uint8_t m_BioFuelRatio = 0;               // BioFuelRatio
    int32_t m_FurtherValue = 0;               // no key
    int16_t m_ParticleReductionClass = 0;     // ParticleReductionClass
    int16_t m_HeightAboveFrontAxle = 80;      // HeightAboveFrontAxle
};

} // namespace rtg
