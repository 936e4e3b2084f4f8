#pragma once
// Road attribute codes: one integer per attribute (closures, restrictions, tolls, limits,
// penalties, time conditions), shared by the road editor, the routing module and the street
// view's road-attribute display. Codes 1..150 and 254 are attributes of a road segment or
// ferry; 300..699 are free codes whose value kind follows from their range; 1000..1005 are
// display themes of the road-attribute overlay.
//
// AttributeCodeNames holds four texts per code 0..255 (segment name, ferry name and their
// upper-case forms); an empty text means the code has no name of that kind. The table is a
// constant built on first use; any thread may read it.

#include "common/text/Utf8String.h"

#include <cstdint>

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
    esacHasAbsoluteTimeMalus = 150,
    esacTextFirst = 300,
    esacTextLast = 399,
    esacIntFirst = 400,
    esacIntLast = 499,
    esacFloatFirst = 500,
    esacFloatLast = 599,
    esacBoolFirst = 600,
    esacBoolLast = 699,
    esacDirectlyPaintFirst = 1000,
    esacCombinedRoutingFlags = 1000,
    esacFreeForDelivery = 1001,
    esacFreeForEmergency = 1002,
    esacBlockedInWinter = 1003,
    esacResidentialCar = 1004,
    esacResidentialTruck = 1005,
    esacDirectlyPaintLast = 1005,
};

namespace attrcode {
// Codes with a name but no enumeration member.
inline constexpr int32_t kTunnelRestriction = 67;
inline constexpr int32_t kExtInfo = 254;
inline constexpr int32_t kNameCount = 256;

// Whether a raw network value of the code packs two directions in its 16-bit halves (low half
// first direction, high half second).
bool IsPackedDirectional(int32_t code);
} // namespace attrcode

struct AttributeCodeName {
    Utf8String segment;
    Utf8String ferry;
    Utf8String segmentUpper;
    Utf8String ferryUpper;
};

class AttributeCodeNames {
public:
    // The entry of a code 0..255; callers check the range (std::out_of_range otherwise).
    static const AttributeCodeName& Get(int32_t code);
    // The upper-case form of a name: an underscore before every capital that follows a
    // lower-case letter or a digit, then upper-cased.
    static Utf8String UpperCaseForm(const char* name);
};
