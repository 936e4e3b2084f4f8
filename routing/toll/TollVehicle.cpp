/*
 * Decides whether a vehicle falls into a toll category and whether a special factor applies to it.
 * MatchesCategory tests the vehicle type against the mask first and then goes through the
 * conditions until one fails. ConditionHolds picks the vehicle's field by the condition's kind and
 * compares it as a signed or an unsigned number. The vehicle itself is not changed.
 */
#include "routing/toll/TollTypes.h"

namespace toll {

namespace {

enum ConditionKind : uint8_t {
    kTrailerWeight = 1,
    kTotalWeight = 2,
    kHeight = 3,
    kLength = 4,
    kWidth = 5,
    kCylinderCapacity = 6,
    kAxles = 7,
    kEmissionClass = 8,
    kPassengers = 9,
    kAxleLoad = 10,
    kFurther11 = 11,
    kFurther12 = 12,
    kFurther13 = 13,
};

template <typename T> bool InRange(T value, T minimum, T maximum) {
    return value >= minimum && value <= maximum;
}

// A negative field turns into a huge unsigned number and fails: -1 becomes 4294967295, while a
// condition's maximum ends at 65535.
bool Unsigned32(int32_t field, const VehicleConditionRecord& c) {
    return InRange<uint32_t>(static_cast<uint32_t>(field), c.minimum, c.maximum);
}

bool Unsigned16(uint32_t field, const VehicleConditionRecord& c) {
    return InRange<uint16_t>(static_cast<uint16_t>(field), c.minimum, c.maximum);
}

bool Signed32(int32_t field, const VehicleConditionRecord& c) {
    return InRange<int32_t>(field, c.minimum, c.maximum);
}

bool ConditionHolds(const TollVehicleParameter& v, const VehicleConditionRecord& c) {
    switch (c.kind) {
    case kTrailerWeight:
        return v.trailerWeight == 0 || Unsigned32(v.trailerWeight, c);
    case kTotalWeight:
        return Unsigned32(v.totalWeight, c);
    case kHeight:
        return Unsigned16(v.height, c);
    case kLength:
        return Unsigned16(v.length, c);
    case kWidth:
        return Unsigned16(v.width, c);
    case kCylinderCapacity:
        return Unsigned16(v.cylinderCapacity, c);
    case kAxles:
        return Unsigned16(v.axles, c);
    case kEmissionClass:
        return Signed32(v.emissionClass, c);
    case kPassengers:
        return Unsigned16(v.maxPassengers, c);
    case kAxleLoad:
        return v.axleLoad == 0 || Unsigned16(v.axleLoad, c);
    case kFurther11:
        return Unsigned16(v.further11, c);
    case kFurther12:
        return Unsigned16(v.further12, c);
    case kFurther13:
        return Signed32(v.further13, c);
    default:
        return true;
    }
}

} // namespace

bool TollVehicle::MatchesCategory(int32_t vehicleTypeMask,
                                  const std::vector<VehicleConditionRecord>& conditions) const {
    // Holds when the type has no bit outside the mask: with mask 12, type 4 gives 12 and passes,
    // type 2 gives 14 and fails.
    if ((parameter.vehicleType | vehicleTypeMask) != vehicleTypeMask) {
        return false;
    }
    for (const VehicleConditionRecord& condition : conditions) {
        if (!ConditionHolds(parameter, condition)) {
            return false;
        }
    }
    return true;
}

bool TollVehicle::SpecialFactorSelected(uint16_t id, uint8_t& value) const {
    for (const SpecialFactorSelection& selection : specialFactors) {
        if (selection.id == id) {
            value = selection.value;
            return true;
        }
    }
    // Id 0 counts as selected without an entry, but nothing is written then, so the caller has to
    // set the value before the call.
    return id == 0;
}

} // namespace toll
