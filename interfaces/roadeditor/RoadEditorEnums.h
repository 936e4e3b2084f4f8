/*
 * Fixes the numbers that cross the interface as plain integers and classifies attribute codes by
 * them. The field enums are positions within result arrays, so renumbering one silently shifts
 * what a host reads. A code goes through Segment or Ferry in AttributeCodeValues, which test their
 * own numbers first and fall back to the shared FreeRange; the AttributeValues result says which
 * directions may hold a value and of what kind. The functions keep no state and are constexpr, so
 * the same table also serves compile-time checks. The enums are unscoped, which is why their
 * members carry prefixes: equal names would clash at global scope.
 */
#pragma once
// The road editor's public enumerations: the fields of the result arrays it returns to the
// host, the attribute codes of road segments and ferries, the collision strategy of additional
// attribute sets and the vehicle options. The kernel's street view and the routing module read
// the attribute codes too. Members that share a value are declared as the host sees them.
//
// AttributeCodeValues gives the value kinds each attribute code takes when an attribute is
// added; it is the one table that every validation of attribute values follows.

#include <cstdint>

// Positions within GetAllAttributeSets results. Without sets that method returns VT_EMPTY, so
// check for an array before indexing with these.
enum EAttributeSetFields : int32_t {
    easfID = 0,
    easfName = 1,
    easfDescription = 2,
    easfCreationTime = 3,
    easfLastModifiedTime = 4,
};

enum EAddedAttributeSetFields : int32_t {
    eaafName = 0,
    eaafDataSource = 1,
};

// Positions for GetSegmentAttributes. They match EFerryAttributeFields number for number, so code
// that reads both kinds of result relies on the two enums changing together.
enum ESegmentAttributeFields : int32_t {
    esafID = 0,
    esafCode = 1,
    esafValueDirection1 = 2,
    esafValueDirection2 = 3,
    esafHasValidityTime = 4,
    esafPeriodID = 5,
};

enum EFerryAttributeFields : int32_t {
    efafID = 0,
    efafCode = 1,
    efafValueDirection1 = 2,
    efafValueDirection2 = 3,
    efafHasValidityTime = 4,
    efafPeriodID = 5,
};

enum EAttributedSegmentFields : int32_t {
    easifSegmentIDHi = 0,
    easifSegmentIDLo = 1,
};

// A ferry is identified by all five values, in the order AddFerryAttributeDirect takes them,
// whereas a segment needs only the two ID halves.
enum EAttributedFerryFields : int32_t {
    eafifSegmentIDHi = 0,
    eafifSegmentIDLo = 1,
    eafifKXOffsets = 2,
    eafifCountryCodeFrom = 3,
    eafifCountryCodeTo = 4,
};

// Position 2 has no counterpart in EAttributedSegmentFields, so the two segment layouts agree only
// in positions 0 and 1.
enum EInvalidSegmentFields : int32_t {
    eisfSegmentIDHi = 0,
    eisfSegmentIDLo = 1,
    eisfKXOffsets = 2,
    eisfX1 = 3,
    eisfY1 = 4,
    eisfX2 = 5,
    eisfY2 = 6,
};

// Positions 0 to 4 repeat EAttributedFerryFields. The two country codes push the coordinates to 5
// to 8, against 3 to 6 in EInvalidSegmentFields, so coordinate positions cannot be shared between
// the two.
enum EInvalidFerryFields : int32_t {
    eiffSegmentIDHi = 0,
    eiffSegmentIDLo = 1,
    eiffKXOffsets = 2,
    eiffCountryCodeFrom = 3,
    eiffCountryCodeTo = 4,
    eiffX1 = 5,
    eiffY1 = 6,
    eiffX2 = 7,
    eiffY2 = 8,
};

enum ECollisionStrategy : int32_t {
    ecsAttributeSetOrder = 0,
    ecsValueStrength = 1,
};

enum EREAttributeOptions : int32_t {
    eaoHeight = 0,
    eaoWeight = 1,
    eaoWidth = 2,
    eaoLength = 3,
    eaoAxleLoad = 4,
    eaoHasHazardousToWaters = 5,
    eaoHasHazardousGoods = 6,
    eaoHasCombustibles = 7,
    eaoHasTrailer = 8,
    eaoResidentialTruckMalus = 9,
    eaoDeliveryTruckMalus = 10,
    eaoPublicTruckMalus = 11,
    eaoPreferredTruckMalus = 12,
    eaoPreferredHazardousTruckMalus = 13,
    // The number of options, not an option itself. The options run from 0 to 13 without gaps, so a
    // new one takes 14 and this becomes 15.
    eaoAmountFields = 14,
};

// A new code needs a matching range in AttributeCodeValues::Segment as well; with an enumerator
// alone it is classified as Unrecognised. The fixed underlying type keeps the width at 32 bits
// where get_Code writes through a pointer.
enum ESegmentAttributeCode : int32_t {
    esacUndefined = 0,
    esacSegmentLength = 1,
    esacIsUrbanArea = 2,
    esacIsRamp = 3,
    esacVNormal = 4,
    esacIsBlockedForPKW = 5,
    esacIsBlockedForLKW = 6,
    esacHasTollPKW = 7,
    esacHasTollLKW = 8,
    esacMaxHeight = 20,
    esacMaxWeight = 21,
    esacMaxWidth = 22,
    esacMaxLength = 23,
    esacMaxAxleLoad = 24,
    esacMaxHeightDir = 40,
    esacMaxWeightDir = 41,
    esacMaxWidthDir = 42,
    esacMaxLengthDir = 43,
    esacMaxAxleLoadDir = 44,
    esacIsBlockedForHazardousToWaters = 45,
    esacIsBlockedForHazardousGoods = 46,
    esacIsBlockedForCombustibles = 47,
    esacIsBlockedForHeavyLoad = 48,
    esacNeedsVignette = 49,
    esacIsScenicRoute1 = 50,
    esacIsScenicRoute2 = 51,
    esacIsScenicRoute3 = 52,
    esacIsScenicRoute4 = 53,
    esacIsScenicRoute5 = 54,
    esacHasMalusForTrailer = 60,
    esacHasMalusForResidentialTrucks = 61,
    esacHasMalusForDeliveryTrucks = 62,
    esacHasMalusForPublicTrucks = 63,
    esacHasMalusForTrucks = 64,
    esacHasMalusForHazardousTrucks = 65,
    esacMaxForMalusDir1 = 70,
    esacMaxForMalusDir2 = 71,
    esacMaxForMalusDir3 = 72,
    esacMaxForMalusDir4 = 73,
    esacMaxForMalusDir5 = 74,
    esacMaxForMalusDir6 = 75,
    esacMaxForMalusDir7 = 76,
    esacMaxForMalusDir8 = 77,
    esacMaxForMalusDir9 = 78,
    esacMaxForMalusDir10 = 79,
    esacIsBlocked1 = 90,
    esacIsBlocked2 = 91,
    esacIsBlocked3 = 92,
    esacIsBlocked4 = 93,
    esacIsBlocked5 = 94,
    esacIsBlocked6 = 95,
    esacIsBlocked7 = 96,
    esacIsBlocked8 = 97,
    esacIsBlocked9 = 98,
    esacIsBlocked10 = 99,
    esacHasMalus1 = 100,
    esacHasMalus2 = 101,
    esacHasMalus3 = 102,
    esacHasMalus4 = 103,
    esacHasMalus5 = 104,
    esacHasMalus6 = 105,
    esacHasMalus7 = 106,
    esacHasMalus8 = 107,
    esacHasMalus9 = 108,
    esacHasMalus10 = 109,
    esacHasMalus11 = 110,
    esacHasMalus12 = 111,
    esacHasMalus13 = 112,
    esacHasMalus14 = 113,
    esacHasMalus15 = 114,
    esacHasMalus16 = 115,
    esacHasMalus17 = 116,
    esacHasMalus18 = 117,
    esacHasMalus19 = 118,
    esacHasMalus20 = 119,
    // Takes a 16-bit value in direction 1, unlike the esacHasMalus codes 100 to 119, which take
    // Booleans.
    esacHasAbsoluteTimeMalus = 150,
    // The bounds from here to esacBoolLast are inclusive and drive FreeRange for ferries as well
    // as segments.
    esacTextFirst = 300,
    esacTextLast = 399,
    esacIntFirst = 400,
    esacIntLast = 499,
    esacFloatFirst = 500,
    esacFloatLast = 599,
    esacBoolFirst = 600,
    esacBoolLast = 699,
    // An alias for the first code of the block, as esacDirectlyPaintLast is for the last; a switch
    // cannot list both names of one value. Segment gives Unrecognised for 1000 to 1005, so these
    // codes cannot be added as attributes.
    esacDirectlyPaintFirst = 1000,
    esacCombinedRoutingFlags = 1000,
    esacFreeForDelivery = 1001,
    esacFreeForEmergency = 1002,
    esacBlockedInWinter = 1003,
    esacResidentialCar = 1004,
    esacResidentialTruck = 1005,
    esacDirectlyPaintLast = 1005,
};

// Names shared with ESegmentAttributeCode have the same number, but not always the same value
// kind: 70 to 79 need direction 1 for a ferry, while either direction will do for a segment.
enum EFerryAttributeCode : int32_t {
    efacUndefined = 0,
    efacFerryDuration = 1,
    efacFerryLength = 1,
    efacIsBlockedForPKW = 5,
    efacIsBlockedForLKW = 6,
    efacHasTollPKW = 7,
    efacHasTollLKW = 8,
    efacMaxHeight = 20,
    efacMaxWeight = 21,
    efacMaxWidth = 22,
    efacMaxLength = 23,
    efacMaxAxleLoad = 24,
    efacIsBlockedForHazardousToWaters = 45,
    efacIsBlockedForHazardousGoods = 46,
    efacIsBlockedForCombustibles = 47,
    efacIsBlockedForHeavyLoad = 48,
    efacNeedsVignette = 49,
    efacIsScenicRoute1 = 50,
    efacIsScenicRoute2 = 51,
    efacIsScenicRoute3 = 52,
    efacIsScenicRoute4 = 53,
    efacIsScenicRoute5 = 54,
    efacHasMalusForTrailer = 60,
    efacHasMalusForResidentialTrucks = 61,
    efacHasMalusForDeliveryTrucks = 62,
    efacHasMalusForPublicTrucks = 63,
    efacHasMalusForTrucks = 64,
    efacHasMalusForHazardousTrucks = 65,
    efacMaxForMalusDir1 = 70,
    efacMaxForMalusDir2 = 71,
    efacMaxForMalusDir3 = 72,
    efacMaxForMalusDir4 = 73,
    efacMaxForMalusDir5 = 74,
    efacMaxForMalusDir6 = 75,
    efacMaxForMalusDir7 = 76,
    efacMaxForMalusDir8 = 77,
    efacMaxForMalusDir9 = 78,
    efacMaxForMalusDir10 = 79,
    efacIsBlocked1 = 90,
    efacIsBlocked2 = 91,
    efacIsBlocked3 = 92,
    efacIsBlocked4 = 93,
    efacIsBlocked5 = 94,
    efacIsBlocked6 = 95,
    efacIsBlocked7 = 96,
    efacIsBlocked8 = 97,
    efacIsBlocked9 = 98,
    efacIsBlocked10 = 99,
    efacHasMalus1 = 100,
    efacHasMalus2 = 101,
    efacHasMalus3 = 102,
    efacHasMalus4 = 103,
    efacHasMalus5 = 104,
    efacHasMalus6 = 105,
    efacHasMalus7 = 106,
    efacHasMalus8 = 107,
    efacHasMalus9 = 108,
    efacHasMalus10 = 109,
    efacHasMalus11 = 110,
    efacHasMalus12 = 111,
    efacHasMalus13 = 112,
    efacHasMalus14 = 113,
    efacHasMalus15 = 114,
    efacHasMalus16 = 115,
    efacHasMalus17 = 116,
    efacHasMalus18 = 117,
    efacHasMalus19 = 118,
    efacHasMalus20 = 119,
    efacHasAbsoluteTimeMalus = 150,
    // FreeRange compares ferry codes with the esac bounds, not with these, so both sets must stay
    // equal.
    efacTextFirst = 300,
    efacTextLast = 399,
    efacIntFirst = 400,
    efacIntLast = 499,
    efacFloatFirst = 500,
    efacFloatLast = 599,
    efacBoolFirst = 600,
    efacBoolLast = 699,
};

// The value kinds an attribute code takes (direction 1 and direction 2 of the value).
enum class AttributeValues : int32_t {
    // Kept apart from Unrecognised so that a caller can tell the undefined code from an unknown
    // number.
    Refused,      // code 0
    Unrecognised, // the add operation refuses the code
    Bool1,        // direction 1 holds a Boolean
    BoolAny,      // at least one direction holds a Boolean
    Num1,         // direction 1 holds a 16-bit value
    NumAny,       // at least one direction holds a 16-bit value
    Text,         // these four: direction 1 holds the kind and direction 2 the same or
    Integer,      // nothing, or direction 1 is empty and direction 2 holds the kind
    Float,
    Bool,
};

namespace AttributeCodeValues {

// Both ends count: 399 is still Text and 400 is already Integer.
constexpr bool In(int32_t c, int32_t first, int32_t last) {
    return c >= first && c <= last;
}

// The free ranges 300 to 699, the same for segments and ferries; Unrecognised elsewhere.
constexpr AttributeValues FreeRange(int32_t c) {
    if (In(c, esacTextFirst, esacTextLast)) {
        return AttributeValues::Text;
    }
    if (In(c, esacIntFirst, esacIntLast)) {
        return AttributeValues::Integer;
    }
    if (In(c, esacFloatFirst, esacFloatLast)) {
        return AttributeValues::Float;
    }
    if (In(c, esacBoolFirst, esacBoolLast)) {
        return AttributeValues::Bool;
    }
    return AttributeValues::Unrecognised;
}

// Takes a plain integer, so a ferry enumerator compiles here too and would be judged by the wrong
// table: code 2 is Bool1 here but Num1 in Ferry. The ranges do not overlap, so the order of the
// tests does not affect the result; a new range must keep it that way.
constexpr AttributeValues Segment(int32_t c) {
    if (c == 0) {
        return AttributeValues::Refused;
    }
    // Codes are matched by number, with or without an enumerator: 67 is accepted although
    // ESegmentAttributeCode does not name it.
    if (c == 1 || c == 4 || In(c, 20, 24) || c == 67 || c == 150) {
        return AttributeValues::Num1;
    }
    if (In(c, 2, 3) || In(c, 7, 8) || In(c, 50, 54)) {
        return AttributeValues::Bool1;
    }
    // A value in direction 2 alone is enough here, so code 5 can apply to that direction only,
    // while code 7 above must have direction 1. The range 90 to 119 spans the adjoining
    // esacIsBlocked and esacHasMalus blocks.
    if (In(c, 5, 6) || In(c, 45, 49) || In(c, 60, 65) || In(c, 90, 119)) {
        return AttributeValues::BoolAny;
    }
    if (In(c, 40, 44) || In(c, 70, 79)) {
        return AttributeValues::NumAny;
    }
    // Negative codes, gaps such as 9 to 19 and numbers above 699 pass through every test and end
    // as Unrecognised.
    return FreeRange(c);
}

// Differs from Segment in several codes: 3, 4 and 40 to 44 are Unrecognised here, and 2 holds a
// number.
constexpr AttributeValues Ferry(int32_t c) {
    if (c == 0) {
        return AttributeValues::Refused;
    }
    if (c == 1 || c == 2 || In(c, 20, 24) || In(c, 70, 79) || c == 150) {
        return AttributeValues::Num1;
    }
    if (In(c, 7, 8) || In(c, 50, 54)) {
        return AttributeValues::Bool1;
    }
    // 256 lies outside every named block and is accepted for ferries only; Segment(256) gives
    // Unrecognised.
    if (In(c, 5, 6) || In(c, 45, 49) || In(c, 60, 65) || In(c, 90, 119) || c == 256) {
        return AttributeValues::BoolAny;
    }
    return FreeRange(c);
}

} // namespace AttributeCodeValues
