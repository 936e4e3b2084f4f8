/*
 * Keeps the table of attribute names and tells which codes pack two directions into one raw
 * number. The first call of AttributeCodeNames::Get runs BuildNames, which enters the names
 * through the Name helpers; these derive the upper-case texts with UpperCaseForm. Codes that
 * BuildNames passes over keep four empty texts. The references Get hands out point into that one
 * table, which does not change once built.
 */
#include "kernel/network/SegmentAttributeCodes.h"

#include <array>
#include <cctype>
#include <stdexcept>
#include <string>

namespace attrcode {

bool IsPackedDirectional(int32_t code) {
    // The bounds are inclusive: 49 is packed, while 50 and 67 are not and carry one number in all
    // 32 bits.
    return (code >= 4 && code <= 6) || (code >= 40 && code <= 49) || (code >= 60 && code <= 65) ||
           (code >= 70 && code <= 79) || (code >= 90 && code <= 119);
}

} // namespace attrcode

namespace {

constexpr int32_t kHeavyLoad = 48;

using NameTable = std::array<AttributeCodeName, attrcode::kNameCount>;

void Name(NameTable& table, int32_t code, const char* segment, const char* ferry) {
    // A code outside 0..255 throws std::out_of_range here. Naming a code a second time replaces
    // all four of its texts.
    AttributeCodeName& entry = table.at(static_cast<size_t>(code));
    entry.segment = segment;
    entry.ferry = ferry;
    entry.segmentUpper = AttributeCodeNames::UpperCaseForm(segment);
    entry.ferryUpper = AttributeCodeNames::UpperCaseForm(ferry);
}

void Name(NameTable& table, int32_t code, const char* both) {
    Name(table, code, both, both);
}

// Names numbered from 1: "<stem>1" .. "<stem><count>" for codes first .. first + count - 1.
void NumberedNames(NameTable& table, int32_t first, int32_t count, const char* stem) {
    for (int32_t i = 0; i < count; ++i) {
        // The number runs one ahead of the offset: with first 70 and count 10, code 70 gets the
        // suffix 1 and code 79 the suffix 10.
        const std::string name = stem + std::to_string(i + 1);
        Name(table, first + i, name.c_str());
    }
}

NameTable BuildNames() {
    NameTable table{};
    Name(table, 1, "segmentLength", "ferryDuration");
    Name(table, 2, "IsUrbanArea", "ferryLength");
    Name(table, 3, "IsRamp", "");
    Name(table, 4, "TravelSpeed");
    Name(table, 5, "BlocksCar");
    Name(table, 6, "BlocksTruck");
    Name(table, 7, "HasTollCar");
    Name(table, 8, "HasTollTruck");
    Name(table, 20, "MaxHeight");
    Name(table, 21, "MaxWeight");
    Name(table, 22, "MaxWidth");
    Name(table, 23, "MaxLength");
    Name(table, 24, "MaxAxleLoad");
    Name(table, 40, "MaxHeightDir", "");
    Name(table, 41, "MaxWeightDir", "");
    Name(table, 42, "MaxWidthDir", "");
    Name(table, 43, "MaxLengthDir", "");
    Name(table, 44, "MaxAxleLoadDir", "");
    Name(table, 45, "HazardousToWaters");
    Name(table, 46, "HazardousGoods");
    Name(table, 47, "Combustibles");
    // This call fills both upper-case texts with "HEAVY_LOAD", so the assignments that replace
    // them have to come after it.
    Name(table, kHeavyLoad, "HeavyLoad");
    // The stored upper-case form of this one name has no underscore.
    table.at(kHeavyLoad).segmentUpper = "HEAVYLOAD";
    table.at(kHeavyLoad).ferryUpper = "HEAVYLOAD";
    Name(table, 49, "Vignette");
    NumberedNames(table, 50, 5, "ScenicRouteType");
    Name(table, 60, "Trailer");
    Name(table, 61, "ResidentialTrucks");
    Name(table, 62, "DeliveryTrucks");
    Name(table, 63, "PublicTrucks");
    Name(table, 64, "PreferredTrucks");
    Name(table, 65, "PreferredHazardousTrucks");
    Name(table, attrcode::kTunnelRestriction, "TunnelRestriction");
    NumberedNames(table, 70, 10, "DirOptCondMalus");
    NumberedNames(table, 90, 10, "OptBlocks");
    NumberedNames(table, 100, 20, "OptMalus");
    Name(table, 150, "AbsoluteTime");
    Name(table, attrcode::kExtInfo, "ExtInfo");
    return table;
}

} // namespace

const AttributeCodeName& AttributeCodeNames::Get(int32_t code) {
    // Initialised by the first caller; threads arriving meanwhile wait until the table is
    // complete.
    static const NameTable table = BuildNames();
    // Tested before the cast, since -1 would become a huge index and operator[] does not check. A
    // code in range without a name, such as 0, returns an empty entry and does not throw.
    if (code < 0 || code >= attrcode::kNameCount) {
        throw std::out_of_range("attribute code outside the name table");
    }
    return table[static_cast<size_t>(code)];
}

Utf8String AttributeCodeNames::UpperCaseForm(const char* name) {
    std::string upper;
    char previous = 0;
    for (const char* p = name; *p != 0; ++p) {
        // The character functions are defined only for unsigned char values and EOF, so a negative
        // char must not reach them.
        const auto c = static_cast<unsigned char>(*p);
        const auto before = static_cast<unsigned char>(previous);
        if (std::isupper(c) != 0 && (std::islower(before) != 0 || std::isdigit(before) != 0)) {
            upper += '_';
        }
        upper += static_cast<char>(std::toupper(c));
        // Remembers the letter as written, not its upper-case form; otherwise "HasTollCar" would
        // lose its underscores instead of giving "HAS_TOLL_CAR". Digits get none before them:
        // "OptMalus1" gives "OPT_MALUS1".
        previous = *p;
    }
    return Utf8String(upper.c_str());
}
