/*
 * Turns the attribute values read for one segment into what the street view shows: signs with
 * their direction marks, a line style, or the quick-info text of a routing-flag label. Both
 * choosers walk the segment's codes in ascending order and look each one up in the StreetSymbols,
 * and a code whose values do not count as present gets no sign or line of its own. LayoutSigns
 * finds the size of a sign group, and PlaceSigns turns it into pixel offsets. The functions keep
 * no state between calls and only read the symbols, so a result depends on the arguments alone.
 */
#include "kernel/layers/streetview/RoadAttributeDisplay.h"

#include "interfaces/map/StreetViewInterfaces.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <strings.h>

namespace {

// Codes below this one carry a number that must not be 0 to count as present.
constexpr int16_t kFirstValueCode = 256;

// Decides whether a value held in one direction only gets an arrow under its sign. A code outside
// these ranges, such as 50, gets the empty mark even then.
bool IsDirectional(int16_t code) {
    return (code >= 4 && code <= 6) || (code >= 40 && code <= 49) || (code >= 60 && code <= 65) ||
           (code >= 70 && code <= 79) || (code >= 90 && code <= 119);
}

// The attribute holds a value in the direction (0 or 1) that counts as present.
bool PresentIn(int16_t code, const std::array<std::optional<RoadAttributeValue>, 2>& values,
               size_t direction) {
    const std::optional<RoadAttributeValue>& value = values[direction];
    if (!value) {
        return false;
    }
    // From code 256 on, a stored 0 is still a value and counts; below that a 0 means absent. The
    // test goes through AsShort, so a double of 0.5 under a low code truncates to 0 and is absent.
    return code >= kFirstValueCode || value->AsShort() != 0;
}

bool BoolOf(const SegmentAttributes& attributes, int16_t code, size_t direction) {
    auto found = attributes.values.find(code);
    if (found == attributes.values.end() || !found->second[direction]) {
        return false;
    }
    return found->second[direction]->AsBool();
}

// A double truncated to the integer type, coming to the nearest end of its range when it lies
// beyond it and to 0 when it is no number: the values are read from the road editor's layers.
template <typename Integer> Integer Truncated(double value) {
    // NaN is the one value unequal to itself. It would fail both range tests below and reach the
    // cast, whose result would then be undefined.
    if (!(value == value)) {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<Integer>::min())) {
        return std::numeric_limits<Integer>::min();
    }
    // Both ends are tested before the cast because converting a double outside the integer's range
    // is undefined. For int16_t, 70000.0 gives 32767 and -3.9 gives -3.
    if (value >= static_cast<double>(std::numeric_limits<Integer>::max())) {
        return std::numeric_limits<Integer>::max();
    }
    return static_cast<Integer>(value);
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int32_t RoundAway(double value) {
    return static_cast<int32_t>(std::lround(value));
}

void ReplaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to) {
    // An empty search text matches at every position, so the loop below would not end.
    if (from.empty()) {
        return;
    }
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (size_t at = text.find(from); at != std::u16string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end()); // the flag texts are plain ASCII
}

} // namespace

bool RoadAttributeValue::AsBool() const {
    switch (kind) {
    case kBool:
    case kShort:
    case kLong:
        return integer != 0;
    case kDouble:
        return number != 0.0;
    case kText:
        // Text is true when it reads "true" in any letter case or starts with a number other than
        // 0: "TRUE" and "1" are true, "yes" and "0" are false.
        return strcasecmp(text.c_str(), "true") == 0 || std::atof(text.c_str()) != 0.0;
    }
    return false;
}

int16_t RoadAttributeValue::AsShort() const {
    switch (kind) {
    case kDouble:
        return Truncated<int16_t>(number);
    case kText:
        return static_cast<int16_t>(std::atoi(text.c_str()));
    default:
        return static_cast<int16_t>(integer); // a 32-bit value keeps its low 16 bits
    }
}

int32_t RoadAttributeValue::AsLong() const {
    switch (kind) {
    case kShort:
        // A stored -1 therefore comes out as 65535, here and in AsDouble, while AsShort and AsText
        // keep the sign.
        return static_cast<uint16_t>(integer); // a 16-bit value is read unsigned
    case kDouble:
        return Truncated<int32_t>(number);
    case kText:
        return std::atoi(text.c_str());
    default:
        return integer;
    }
}

double RoadAttributeValue::AsDouble() const {
    switch (kind) {
    case kShort:
        return static_cast<uint16_t>(integer);
    case kDouble:
        return number;
    case kText:
        return std::atof(text.c_str());
    default:
        return integer;
    }
}

std::string RoadAttributeValue::AsText() const {
    switch (kind) {
    case kText:
        return text;
    case kDouble: {
        char buffer[32];
        // %g keeps six significant digits, so 3.5 gives "3.5" but 1234567.0 gives "1.23457e+06".
        std::snprintf(buffer, sizeof buffer, "%g", number);
        return buffer;
    }
    default:
        return std::to_string(integer);
    }
}

SegmentSigns CollectSigns(const StreetSymbols& symbols, const RoadAttributeBitmaps& bitmaps,
                          double scale, int32_t category, const SegmentAttributes& attributes) {
    SegmentSigns result;
    const bool truck1 = BoolOf(attributes, esacIsBlockedForLKW, 0);
    const bool truck2 = BoolOf(attributes, esacIsBlockedForLKW, 1);
    // A direction is totally closed only when it is blocked for trucks and for cars. These four
    // values steer both the closure sign and the signs left out in the loop below.
    const bool closed1 = truck1 && BoolOf(attributes, esacIsBlockedForPKW, 0);
    const bool closed2 = truck2 && BoolOf(attributes, esacIsBlockedForPKW, 1);

    const bool pedestrianShown =
        category != kPedestrianCategory || symbols.FlagBelow(sfCLOSUREPEDESTRIAN, scale);
    const bool dirtShown = category != kDirtCategory || symbols.FlagBelow(sfCLOSUREDIRT, scale);
    if (pedestrianShown && dirtShown && symbols.FlagBelow(sfCLOSURETOTAL, scale) &&
        (closed1 || closed2)) {
        result.signs.push_back(bitmaps.closed);
        result.marks.push_back(closed1 && closed2 ? bitmaps.empty
                               : closed1          ? bitmaps.arrowDirection1
                                                  : bitmaps.arrowDirection2);
    }

    // Set when a code has no style at all, or when its sign is switched off or out of range at
    // this scale. A style without a bitmap does not set it.
    bool unstyled = false;
    for (const auto& [code, values] : attributes.values) {
        const SegmentAttributeStyle* style = symbols.Find(code);
        if (style == nullptr) {
            unstyled = true;
            continue;
        }
        bool d1 = PresentIn(code, values, 0);
        bool d2 = PresentIn(code, values, 1);
        // A wider closure swallows the narrower ones, direction by direction. With trucks blocked
        // both ways and cars only in direction 1, the car sign disappears and the truck sign stays
        // for direction 2 alone; a heavy-load sign goes wherever trucks are blocked.
        if (code == esacIsBlockedForPKW || code == esacIsBlockedForLKW) {
            d1 = d1 && !closed1;
            d2 = d2 && !closed2;
        } else if (code == esacIsBlockedForHeavyLoad) {
            d1 = d1 && !truck1;
            d2 = d2 && !truck2;
        }
        if (!(d1 || d2) || style->bitmapIndex == -1) {
            continue;
        }
        if (style->enabled && scale < style->range) {
            result.signs.push_back(style->bitmapIndex);
            // Each sign pushed here gets exactly one mark, so the two lists stay in step by index.
            if (IsDirectional(code) && d1 != d2) {
                result.marks.push_back(d1 ? bitmaps.arrowDirection1 : bitmaps.arrowDirection2);
            } else {
                result.marks.push_back(bitmaps.empty);
            }
        } else {
            unstyled = true;
        }
    }

    // The change sign is a last resort: it stands alone, for a segment with road editor entries of
    // which nothing else could be shown. It has no mark, so the mark list stays empty here.
    if (attributes.hasRoadEditorEntries && unstyled && result.signs.empty() &&
        symbols.FlagBelow(sfCHANGED, scale)) {
        result.signs.push_back(bitmaps.changed);
    }
    return result;
}

const SegmentAttributeStyle* ChooseLine(const StreetSymbols& symbols, double scale,
                                        const SegmentAttributes& attributes) {
    // The map is ordered by code, so the lowest qualifying code wins: with 50 and 1001 both
    // eligible, the style of 50 is returned. The pointer leads into the symbols' own table and
    // must not outlive it.
    for (const auto& [code, values] : attributes.values) {
        const SegmentAttributeStyle* style = symbols.Find(code);
        if (style == nullptr || !(PresentIn(code, values, 0) || PresentIn(code, values, 1))) {
            continue;
        }
        if (style->enabled && scale < style->range && style->screenBitmapFile.empty()) {
            return style;
        }
    }
    return nullptr;
}

SignGrid LayoutSigns(size_t count) {
    if (count == 0) {
        return {};
    }
    const auto n = static_cast<int32_t>(count);
    // The grid is kept nearly square. For 5 signs u is 2, giving 3 columns, and 2 rows because 2 ×
    // 3 holds them; for 7 signs u is 2 again, but 6 places are too few, so there are 3 rows.
    const auto u = static_cast<int32_t>(std::floor(std::sqrt(static_cast<double>(n - 1))));
    SignGrid grid;
    grid.columns = u + 1;
    if (n == 2) {
        grid.rows = 1;
    } else {
        grid.rows = u * (u + 1) >= n ? u : u + 1;
    }
    return grid;
}

SignPlacement PlaceSigns(POINT anchor, size_t count, double signScale) {
    const SignGrid grid = LayoutSigns(count);
    // Five signs at scale 1 make a grid of 3 by 2, so left is 40; from anchor (100, 100) the marks
    // go to (60, 129) and the metafile copy to (60, 135). Each offset is rounded once, after
    // scaling.
    const int32_t left = RoundAway(signScale * (grid.columns * 10 + 10));
    SignPlacement placement;
    placement.signs = anchor;
    placement.marks =
        POINT{anchor.x - left, anchor.y + RoundAway(signScale * (grid.rows * 13 + 3))};
    placement.metafileCopy =
        POINT{anchor.x - left, anchor.y + RoundAway(signScale * (grid.rows * 13 + 9))};
    return placement;
}

std::u16string RoutingFlagQuickInfo(const std::vector<RoutingFlagLabel>& labels, POINT point,
                                    const StreetSymbols& symbols) {
    constexpr int64_t kNear = 10;
    // The host's point may lie anywhere in the coordinate range: the distances are taken in
    // 64 bits, where they cannot overflow.
    const auto near = [&](LONG a, LONG b) { return std::abs(int64_t{a} - int64_t{b}) < kNear; };
    const RoutingFlagLabel* label = nullptr;
    for (const RoutingFlagLabel& candidate : labels) {
        // Both distances must be below 10, so 9 pixels off still hits and 10 does not. Where
        // labels overlap, the first in the list wins.
        if (near(candidate.pixel.x, point.x) && near(candidate.pixel.y, point.y)) {
            label = &candidate;
            break;
        }
    }
    if (label == nullptr) {
        return {};
    }
    std::u16string text = Widen(label->text);
    // With the default descriptions, "FREE_FOR_DELIVERY=1$$BLOCKED_IN_WINTER=0$$RESIDENTCAR=1" is
    // split at the commas, loses its "=0" field, is joined to "FREE_FOR_DELIVERY | RESIDENTCAR"
    // and ends as "FFD | RC".
    ReplaceAll(text, u"$$", u",");
    std::u16string joined;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u',', start);
        if (end == std::u16string::npos) {
            end = text.size();
        }
        const std::u16string field = text.substr(start, end - start);
        if (!field.empty() && field.find(u"=0") == std::u16string::npos) {
            if (!joined.empty()) {
                joined += u" | ";
            }
            joined += field;
        }
        start = end + 1;
    }
    ReplaceAll(joined, u"=1", u"");
    static const char16_t* const kNames[] = {u"FREE_FOR_DELIVERY", u"FREE_FOR_EMERGENCY",
                                             u"BLOCKED_IN_WINTER", u"RESIDENTCAR",
                                             u"RESIDENTTRUCK"};
    // The order of kNames must follow the codes counted up from esacFreeForDelivery, or flags get
    // each other's descriptions. A flag without a style loses its name and leaves an empty place
    // between the separators.
    for (int i = 0; i < 5; ++i) {
        const SegmentAttributeStyle* style = symbols.Find(esacFreeForDelivery + i);
        ReplaceAll(joined, kNames[i], style != nullptr ? style->description : std::u16string());
    }
    return joined;
}
