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
#include "interfaces/roadeditor/RoadEditorEnums.h"

#include <cstdint>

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
