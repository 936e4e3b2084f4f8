#pragma once
// The vehicle profiles: what a vehicle type makes of a road network record. One stateless
// profile per vehicle type (car, truck, pedestrian, bike), shared by the linker and the route
// search; VehicleProfileFor gives the process-wide instance, and any type outside 0 to 3 gives
// the car profile. The instances are immutable and never freed; any thread may ask them.

#include <cstdint>

class VehicleProfile {
public:
    // The access field of a link or connection record's access word for this vehicle: 0 open,
    // 1 not passable along the stored direction, 2 not passable against it, 3 closed (the car
    // field is bits 12-13, the truck field bits 14-15; pedestrians and bikes are never
    // restricted). Link, ferry and teleporter records keep the fields at the same bits.
    virtual int32_t AccessState(uint16_t accessWord) const = 0;
    // Whether the record restricts this vehicle at all.
    bool Restricts(uint16_t accessWord) const { return AccessState(accessWord) != 0; }
    // Whether a non-zero residential malus changes anything for this vehicle.
    virtual bool ResidentialMalusMatters(int16_t residentialMalus) const = 0;
    // Whether the link counts as residential for this vehicle: the residents-only bit of the
    // link's flag word, and for trucks also the residents' trucks road mark (0x01) when the
    // special attributes are read.
    virtual bool IsResidential(uint8_t restrictionBits, bool specialSegments,
                               bool residentsOnlyBit) const = 0;
    // The link-flag value with this vehicle's mark of a link reached from the given search
    // side (0 forward, 1 backward) cleared.
    virtual uint8_t MarkReached(uint8_t linkFlags, uint8_t side) const = 0;
    // The toll and vignette answers for a link's toll flag byte (bit 0 car toll, bit 1 truck
    // toll, bit 4 car vignette, bit 5 truck vignette): each vehicle reads its own bit;
    // pedestrians and bikes never pay either.
    virtual bool IsToll(uint8_t tollFlags) const = 0;
    virtual bool IsVignette(uint8_t tollFlags) const = 0;
    // Whether green zones are tested for this vehicle in a country (car: where the country has
    // green zones; truck: everywhere; pedestrian and bike: never).
    virtual bool GreenZoneApplies(bool countryHasGreenZones) const = 0;
    // Whether a link inside a green zone can be forbidden for this vehicle at all.
    virtual bool GreenZoneMatters() const = 0;

protected:
    ~VehicleProfile() = default;
};

namespace vehicletype {
inline constexpr int32_t Car = 0;
inline constexpr int32_t Truck = 1;
inline constexpr int32_t Pedestrian = 2;
inline constexpr int32_t Bike = 3;
} // namespace vehicletype

const VehicleProfile& VehicleProfileFor(int32_t vehicleType);

// The names the parameter dumps print: "CAR", "TRUCK", "PEDESTRIAN", "BIKE"; "GREEN" (1),
// "YELLOW" (2), "RED" (3), "NONE" (15); an empty text for any other value.
const char* VehicleName(int32_t vehicleType);
const char* GreenZoneName(int32_t greenZoneType);
