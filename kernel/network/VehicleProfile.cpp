/*
 * Translates packed bits of network records into answers for one vehicle type. Callers get a
 * shared profile from VehicleProfileFor and ask it through the base class, so they need no switch
 * on the type themselves. Cars and trucks read different bits of the same words, while pedestrians
 * and bikes share one class that ignores the record. The name functions at the end are independent
 * of the profiles.
 */
#include "kernel/network/VehicleProfile.h"

namespace {

constexpr uint8_t kResidentsTrucks = 0x01;
// The toll flag byte of a link.
constexpr uint8_t kCarToll = 0x01;
constexpr uint8_t kTruckToll = 0x02;
constexpr uint8_t kCarVignette = 0x10;
constexpr uint8_t kTruckVignette = 0x20;

class CarProfile final : public VehicleProfile {
public:
    // The two-bit field gives 0 to 3: an access word of 0x2000 yields 2 here and 0 for a truck.
    int32_t AccessState(uint16_t accessWord) const override { return (accessWord >> 12) & 3; }
    bool ResidentialMalusMatters(int16_t /*malus*/) const override { return false; }
    bool IsResidential(uint8_t /*restrictionBits*/, bool /*specialSegments*/,
                       bool residentsOnlyBit) const override {
        return residentsOnlyBit;
    }
    uint8_t MarkReached(uint8_t linkFlags, uint8_t side) const override {
        // Cars use bits 0 and 1 and trucks bits 2 and 3, so the marks of both fit in one byte.
        // From 0x0F, side 0 leaves 0x0D for a car and 0x07 for a truck. Any side other than 0
        // counts as backward.
        return static_cast<uint8_t>(linkFlags & ~(side == 0 ? 0x02 : 0x01));
    }
    bool IsToll(uint8_t tollFlags) const override { return (tollFlags & kCarToll) != 0; }
    bool IsVignette(uint8_t tollFlags) const override { return (tollFlags & kCarVignette) != 0; }
    bool GreenZoneApplies(bool countryHasGreenZones) const override { return countryHasGreenZones; }
    bool GreenZoneMatters() const override { return true; }
};

class TruckProfile final : public VehicleProfile {
public:
    int32_t AccessState(uint16_t accessWord) const override { return (accessWord >> 14) & 3; }
    bool ResidentialMalusMatters(int16_t malus) const override { return malus != 0; }
    bool IsResidential(uint8_t restrictionBits, bool specialSegments,
                       bool residentsOnlyBit) const override {
        // The road mark counts only when specialSegments is set; the residents-only bit is enough
        // by itself.
        return residentsOnlyBit || (specialSegments && (restrictionBits & kResidentsTrucks) != 0);
    }
    uint8_t MarkReached(uint8_t linkFlags, uint8_t side) const override {
        return static_cast<uint8_t>(linkFlags & ~(side == 0 ? 0x08 : 0x04));
    }
    bool IsToll(uint8_t tollFlags) const override { return (tollFlags & kTruckToll) != 0; }
    bool IsVignette(uint8_t tollFlags) const override { return (tollFlags & kTruckVignette) != 0; }
    bool GreenZoneApplies(bool /*countryHasGreenZones*/) const override { return true; }
    bool GreenZoneMatters() const override { return true; }
};

// Pedestrians and bikes: never restricted, never residential, no marks, no green zones.
class UnrestrictedProfile final : public VehicleProfile {
public:
    int32_t AccessState(uint16_t /*accessWord*/) const override { return 0; }
    bool ResidentialMalusMatters(int16_t /*malus*/) const override { return false; }
    bool IsResidential(uint8_t /*restrictionBits*/, bool /*specialSegments*/,
                       bool /*residentsOnlyBit*/) const override {
        return false;
    }
    uint8_t MarkReached(uint8_t linkFlags, uint8_t /*side*/) const override { return linkFlags; }
    bool IsToll(uint8_t /*tollFlags*/) const override { return false; }
    bool IsVignette(uint8_t /*tollFlags*/) const override { return false; }
    bool GreenZoneApplies(bool /*countryHasGreenZones*/) const override { return false; }
    bool GreenZoneMatters() const override { return false; }
};

} // namespace

const VehicleProfile& VehicleProfileFor(int32_t vehicleType) {
    // Function-local statics are built on first use, and the language makes that initialisation
    // thread-safe. Pedestrian and bike are separate objects with equal behaviour, so their
    // addresses still differ.
    static const CarProfile car;
    static const TruckProfile truck;
    static const UnrestrictedProfile pedestrian;
    static const UnrestrictedProfile bike;
    switch (vehicleType) {
    case vehicletype::Truck:
        return truck;
    case vehicletype::Pedestrian:
        return pedestrian;
    case vehicletype::Bike:
        return bike;
    default:
        return car;
    }
}

const char* VehicleName(int32_t vehicleType) {
    switch (vehicleType) {
    case vehicletype::Car:
        return "CAR";
    case vehicletype::Truck:
        return "TRUCK";
    case vehicletype::Pedestrian:
        return "PEDESTRIAN";
    case vehicletype::Bike:
        return "BIKE";
    // Unlike VehicleProfileFor, an unknown type does not fall back to the car here.
    default:
        return "";
    }
}

const char* GreenZoneName(int32_t greenZoneType) {
    switch (greenZoneType) {
    case 1:
        return "GREEN";
    case 2:
        return "YELLOW";
    case 3:
        return "RED";
    case 15:
        return "NONE";
    default:
        return "";
    }
}
