/*
 * Keeps three linked pieces of state, the flag word, one range per flag bit and the style table,
 * and answers from them what is shown at a scale. The mapping table ties a flag to its attribute
 * codes: ApplyFlags and SetStyleRange carry settings from flags to styles, DeriveFlags and
 * ReadRanges carry them back. Nothing is synchronised by itself, so a change on one side is seen
 * on the other only after the matching call. ReadRoutingFlags takes range defaults from the range
 * array, which must therefore be filled before it runs.
 */
#include "kernel/layers/streetview/SegmentAttributeStyles.h"

#include "common/ini/IniDocument.h"
#include "interfaces/map/StreetViewInterfaces.h"

#include <algorithm>

namespace {

constexpr int16_t kVan[] = {esacIsBlockedForLKW};
constexpr int16_t kWater[] = {esacIsBlockedForHazardousToWaters};
constexpr int16_t kDanger[] = {esacIsBlockedForHazardousGoods};
constexpr int16_t kHeavy[] = {esacIsBlockedForHeavyLoad};
constexpr int16_t kScenic[] = {50, 51, 52, 53, 54};
constexpr int16_t kToll[] = {esacHasTollPKW, esacHasTollLKW};
constexpr int16_t kHeight[] = {esacMaxHeight, esacMaxHeightDir};
constexpr int16_t kWidth[] = {esacMaxWidth, esacMaxWidthDir};
constexpr int16_t kWeight[] = {esacMaxWeight, esacMaxWeightDir};
constexpr int16_t kAxle[] = {esacMaxAxleLoad, esacMaxAxleLoadDir};
constexpr int16_t kDelivery[] = {esacFreeForDelivery};
constexpr int16_t kEmergency[] = {esacFreeForEmergency};
constexpr int16_t kWinter[] = {esacBlockedInWinter};
constexpr int16_t kResidentCar[] = {esacResidentialCar};
constexpr int16_t kResidentTruck[] = {esacResidentialTruck};

// The spans point at the arrays above, which must have static storage like the table itself. In
// the four rows with false, the flag switches both codes but a new range reaches only the first
// one; the Dir code keeps its own.
constexpr SymbolStyleMapping kMappings[] = {
    {sfCLOSUREVAN, kVan, esacIsBlockedForLKW, true},
    {sfCLOSUREWATER, kWater, esacIsBlockedForHazardousToWaters, true},
    {sfCLOSUREDANGER, kDanger, esacIsBlockedForHazardousGoods, true},
    {sfCLOSURE28T, kHeavy, esacIsBlockedForHeavyLoad, true},
    {sfSCENICROUTE, kScenic, esacIsScenicRoute1, true},
    {sfTOLLROUTE, kToll, esacHasTollPKW, true},
    {sfCLOSUREHEIGHT, kHeight, esacMaxHeight, false},
    {sfCLOSUREWIDTH, kWidth, esacMaxWidth, false},
    {sfCLOSUREWEIGHT, kWeight, esacMaxWeight, false},
    {sfCLOSUREAXLEWEIGHT, kAxle, esacMaxAxleLoad, false},
    {sfFREEFORDELIVERY, kDelivery, esacFreeForDelivery, true},
    {sfFREEFOREMERGENCY, kEmergency, esacFreeForEmergency, true},
    {sfBLOCKEDINWINTER, kWinter, esacBlockedInWinter, true},
    {sfRESIDENTIALCAR, kResidentCar, esacResidentialCar, true},
    {sfRESIDENTIALTRUCK, kResidentTruck, esacResidentialTruck, true},
};

// Compares the whole value, so it expects a single flag. Null means that the flag lives in the
// flag word and range array alone.
const SymbolStyleMapping* MappingOf(uint32_t flag) {
    for (const SymbolStyleMapping& mapping : kMappings) {
        if (mapping.flag == flag) {
            return &mapping;
        }
    }
    return nullptr;
}

// The routing-flag sections of "RoutingFlag.ini" with their defaults; the range default of
// codes 1001 to 1005 is the symbol range of their flag.
struct RoutingFlagSection {
    int16_t code;
    const char* section;
    uint32_t flag; // 0: the fixed range default below
    // Read only when flag is 0; the entries that name a flag leave it at 0.
    double range;
    int32_t colour;
    const char* description;
};

constexpr RoutingFlagSection kRoutingFlagSections[] = {
    {esacCombinedRoutingFlags, "RoutingFlag.Combined", 0, 0.5, 0x808080, ""},
    {esacFreeForDelivery, "RoutingFlag.FreeForDelivery", sfFREEFORDELIVERY, 0, 0x00FFFF, "FFD"},
    {esacFreeForEmergency, "RoutingFlag.FreeForEmergency", sfFREEFOREMERGENCY, 0, 0x0000FF, "FFE"},
    {esacBlockedInWinter, "RoutingFlag.BlockedInWinter", sfBLOCKEDINWINTER, 0, 0xFFFFFF, "BIW"},
    {esacResidentialCar, "RoutingFlag.ResidentCar", sfRESIDENTIALCAR, 0, 0x00FF00, "RC"},
    {esacResidentialTruck, "RoutingFlag.ResidentTruck", sfRESIDENTIALTRUCK, 0, 0xFF0000, "RT"},
};

constexpr double kRoutingFlagWidthPercent = 30.0;

} // namespace

std::span<const SymbolStyleMapping> SymbolStyleMappings() {
    return kMappings;
}

StreetSymbols::StreetSymbols() {
    // The ranges must come first, because the toll and scenic styles below copy theirs from the
    // array.
    for (int bit = 0; bit < kBits; ++bit) {
        m_ranges[static_cast<size_t>(bit)] = DefaultRange(bit, {});
    }
    for (const int16_t code : kToll) {
        SegmentAttributeStyle& style = Style(code);
        // The flag word is still 0 here, so the toll and scenic styles start disabled, with their
        // range and colour ready for ApplyFlags to switch on.
        style.enabled = FlagSet(sfTOLLROUTE);
        style.range = Range(LowestBit(sfTOLLROUTE));
        style.colour = kTollColour;
    }
    for (const int16_t code : kScenic) {
        SegmentAttributeStyle& style = Style(code);
        style.enabled = FlagSet(sfSCENICROUTE);
        style.range = Range(LowestBit(sfSCENICROUTE));
        style.colour = kScenicColour;
        style.transparency = 180;
        style.underStreet = false;
    }
}

double StreetSymbols::DefaultRange(int bit, const SymbolRangeContext& context) {
    // Masking keeps the shift defined for any argument: 32 is taken as bit 0 and -1 as bit 31, the
    // same wrapping as in Range and StoreRange.
    const uint32_t flag = 1U << (bit & 31);
    switch (flag) {
    case sfSHORTJAM:
    case sfLONGJAM:
        return 1.5;
    case sfCLOSURETOTAL:
    case sfCLOSUREWATER:
    case sfCLOSUREDANGER:
    case sfCLOSUREVAN:
    case sfCLOSURE28T:
    case sfCLOSUREHEIGHT:
    case sfCLOSUREWIDTH:
    case sfCLOSUREWEIGHT:
    case sfCLOSUREAXLEWEIGHT:
    case sfCLOSUREMULTIPLE:
        return 0.05;
    case sfCHANGED:
    case sfSCENICROUTE:
    case sfTOLLROUTE:
        return 3.0;
    case sfONEWAY:
        return context.oneway.value_or(3.0);
    case sfHOUSENUMBER:
        return context.houseNumbers.value_or(0.7);
    case sfFREEFORDELIVERY:
    case sfFREEFOREMERGENCY:
    case sfBLOCKEDINWINTER:
    case sfRESIDENTIALCAR:
    case sfRESIDENTIALTRUCK:
        return 0.5;
    default:
        // With a range of 0 a flag is not shown at any positive scale, even when it is set.
        return 0.0;
    }
}

int StreetSymbols::LowestBit(uint32_t flags) {
    // __builtin_ctz is undefined for 0, hence the separate case. For 12 (binary 1100) the result
    // is 2.
    return flags == 0 ? -1 : __builtin_ctz(flags);
}

bool StreetSymbols::FlagShownAt(uint32_t flag, double scale) const {
    return FlagSet(flag) && scale <= Range(LowestBit(flag));
}

bool StreetSymbols::FlagBelow(uint32_t flag, double scale) const {
    // Differs from FlagShownAt only at the limit itself: with a range of 0.05 and a scale of
    // exactly 0.05, FlagShownAt is true and this is false.
    return FlagSet(flag) && scale < Range(LowestBit(flag));
}

SegmentAttributeStyle& StreetSymbols::Style(int32_t code) {
    // Creating an entry has an effect elsewhere: CollectSigns treats a code without a style as
    // unstyled, which can bring up the change sign, but skips one whose new default style has no
    // bitmap. The reference stays valid when further styles are added, since map nodes do not
    // move.
    return m_styles[static_cast<int16_t>(code)];
}

const SegmentAttributeStyle* StreetSymbols::Find(int32_t code) const {
    auto found = m_styles.find(static_cast<int16_t>(code));
    return found == m_styles.end() ? nullptr : &found->second;
}

void StreetSymbols::ApplyFlags(uint32_t newFlags) {
    // Compared with the flags still stored, so storing newFlags first would leave no difference
    // and switch nothing. Styles under an unchanged bit keep their state, even if they were
    // enabled one by one.
    const uint32_t changed = newFlags ^ m_flags;
    for (const SymbolStyleMapping& mapping : kMappings) {
        if ((changed & mapping.flag) == 0) {
            continue;
        }
        for (const int16_t code : mapping.switched) {
            Style(code).enabled = (newFlags & mapping.flag) != 0;
        }
    }
}

void StreetSymbols::DeriveFlags() {
    for (const SymbolStyleMapping& mapping : kMappings) {
        // One enabled style is enough to set the flag: with only code 52 enabled the scenic flag
        // comes on, and clearing it through ApplyFlags later disables all five. Bits outside the
        // table pass through unchanged.
        const bool any = std::any_of(mapping.switched.begin(), mapping.switched.end(),
                                     [&](int16_t code) { return Style(code).enabled; });
        m_flags = any ? (m_flags | mapping.flag) : (m_flags & ~mapping.flag);
    }
}

// Changes the styles only. FlagShownAt and FlagBelow read the range array, which follows after
// StoreRange or ReadRanges.
void StreetSymbols::SetStyleRange(int bit, double value) {
    const SymbolStyleMapping* mapping = MappingOf(1U << (bit & 31));
    if (mapping == nullptr) {
        return;
    }
    if (mapping->rangeToAll) {
        for (const int16_t code : mapping->switched) {
            Style(code).range = value;
        }
    } else {
        Style(mapping->rangeSource).range = value;
    }
}

void StreetSymbols::ReadRanges() {
    for (const SymbolStyleMapping& mapping : kMappings) {
        // A reading code that has no style yet is created here with range 0, and that 0 replaces
        // the bit's default. The styles need their ranges before this call; for the routing flags
        // the 0 would also become the default in ReadRoutingFlags.
        StoreRange(LowestBit(mapping.flag), Style(mapping.rangeSource).range);
    }
}

uint32_t StreetSymbols::TollColour() const {
    // One style answers for the toll group, since SetTollColour gives its codes the same colour.
    // Find is used because a const read must not create a style.
    const SegmentAttributeStyle* style = Find(kTollCar);
    return style != nullptr ? style->colour : SegmentAttributeStyle::kDefaultColour;
}

void StreetSymbols::SetTollColour(uint32_t colour) {
    for (const int16_t code : kToll) {
        Style(code).colour = colour;
    }
}

uint32_t StreetSymbols::ScenicColour() const {
    const SegmentAttributeStyle* style = Find(kScenicFirst);
    return style != nullptr ? style->colour : SegmentAttributeStyle::kDefaultColour;
}

void StreetSymbols::SetScenicColour(uint32_t colour) {
    for (const int16_t code : kScenic) {
        Style(code).colour = colour;
    }
}

bool StreetSymbols::TollVisible(double scale) const {
    for (const int16_t code : kToll) {
        const SegmentAttributeStyle* style = Find(code);
        // ShownAt includes the limit, unlike LineStylesNeeded: an enabled toll style of range 3.0
        // is visible at scale 3.0 but does not ask for lines there.
        if (style != nullptr && style->ShownAt(scale)) {
            return true;
        }
    }
    return false;
}

bool StreetSymbols::ScenicVisible(double scale) const {
    return std::any_of(std::begin(kScenic), std::end(kScenic), [&](int16_t code) {
        const SegmentAttributeStyle* style = Find(code);
        return style != nullptr && style->ShownAt(scale);
    });
}

bool StreetSymbols::LineStylesNeeded(double scale) const {
    // The same conditions as in ChooseLine, without the presence test: when this is false,
    // ChooseLine returns null for every segment at that scale. A change to one must be made in the
    // other.
    return std::any_of(m_styles.begin(), m_styles.end(), [&](const auto& entry) {
        const SegmentAttributeStyle& style = entry.second;
        return style.enabled && style.screenBitmapFile.empty() && scale < style.range;
    });
}

bool StreetSymbols::SignStylesNeeded(double scale) const {
    // Covers each way CollectSigns can produce a sign, so false means that its lists stay empty
    // for every segment at this scale.
    if (FlagBelow(sfCLOSURETOTAL, scale) || FlagBelow(sfCHANGED, scale)) {
        return true;
    }
    return std::any_of(m_styles.begin(), m_styles.end(), [&](const auto& entry) {
        const SegmentAttributeStyle& style = entry.second;
        return style.enabled && style.bitmapIndex != -1 && scale < style.range;
    });
}

double StreetSymbols::LargestAttributeRange() const {
    // Starting at 0 keeps the result from being negative. At a scale equal to or above the result,
    // both LineStylesNeeded and SignStylesNeeded are false, because they compare strictly.
    double largest = 0.0;
    const double closure = Range(LowestBit(sfCLOSURETOTAL));
    if (FlagSet(sfCLOSURETOTAL) && closure > 0) {
        largest = closure;
    }
    if (FlagSet(sfCHANGED)) {
        largest = std::max(largest, Range(LowestBit(sfCHANGED)));
    }
    for (const auto& [code, style] : m_styles) {
        if (style.enabled) {
            largest = std::max(largest, style.range);
        }
    }
    return largest;
}

void StreetSymbols::ReadRoutingFlags(const WideString& iniPath) {
    IniDocument document;
    document.Load(iniPath); // a missing file leaves the document empty: every default holds
    for (const RoutingFlagSection& entry : kRoutingFlagSections) {
        // Codes 1001 to 1005 default to the current range of their flag, so a range stored earlier
        // carries over when the key is missing; the combined entry has no flag and uses its fixed
        // 0.5.
        const double rangeDefault = entry.flag != 0 ? Range(LowestBit(entry.flag)) : entry.range;
        double range = rangeDefault;
        document.GetDouble(range, "MaximumScale", entry.section, rangeDefault);
        int32_t colour = entry.colour;
        document.GetLong(colour, "FillColor", entry.section, entry.colour);
        double percent = kRoutingFlagWidthPercent;
        document.GetDouble(percent, "WidthInPercent", entry.section, kRoutingFlagWidthPercent);
        const AnsiString description =
            document.GetString("Description", entry.section, entry.description);

        SegmentAttributeStyle& style = Style(entry.code);
        // A "MaximumScale" of 0 or less switches the style off. The flag word is not touched;
        // DeriveFlags brings the bits into line.
        style.enabled = range > 0;
        style.range = range;
        style.colour = static_cast<uint32_t>(colour);
        // The file gives percent, the style holds a fraction: the default 30 becomes 0.3 of the
        // street width.
        style.width = percent / 100.0;
        style.description = WideString(description).CStr();
        style.transparency = 0;
        style.underStreet = false;
    }
}
