#pragma once
// The road-attribute display of the street view, as plain functions over the view's symbol
// settings: which sign bitmaps a segment gets (the sign collector), which line style it gets
// (the line chooser), how a group of signs is laid out, and the text of the routing-flag quick
// info. The view binds them to the renderer's segment callbacks.
//
// Attribute values come from the segment attribute reader as tagged values held once per
// direction; RoadAttributeValue converts them between kinds. Threads: the paint thread.

#include "kernel/layers/streetview/SegmentAttributeStyles.h"
#include "platform/base/Rect.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One attribute value: kind 1 boolean, 2 16-bit integer, 3 32-bit integer, 4 double, 5 text.
struct RoadAttributeValue {
    enum Kind : int32_t { kBool = 1, kShort = 2, kLong = 3, kDouble = 4, kText = 5 };
    Kind kind = kShort;
    int32_t integer = 0; // kinds 1 to 3
    double number = 0.0; // kind 4
    std::string text;    // kind 5

    bool AsBool() const;
    int16_t AsShort() const;
    int32_t AsLong() const;
    double AsDouble() const;
    std::string AsText() const;
};

// The attributes of one segment, by code, with a value per direction (index 0 = direction 1).
struct SegmentAttributes {
    std::map<int16_t, std::array<std::optional<RoadAttributeValue>, 2>> values;
    bool hasRoadEditorEntries = false;
};

// The bitmap collection indexes of the fixed signs; -1 when not registered.
struct RoadAttributeBitmaps {
    int32_t closed = -1;
    int32_t changed = -1;
    int32_t arrowDirection1 = -1;
    int32_t arrowDirection2 = -1;
    int32_t empty = -1;
};

// The two sign lists of a segment: the signs, and the direction marks drawn under them.
struct SegmentSigns {
    std::vector<int32_t> signs;
    std::vector<int32_t> marks;
};

// The street category of a pedestrian zone and of a dirt road.
inline constexpr int32_t kPedestrianCategory = 8;
inline constexpr int32_t kDirtCategory = 9;

// The sign collector's choice for one segment at the scale.
SegmentSigns CollectSigns(const StreetSymbols& symbols, const RoadAttributeBitmaps& bitmaps,
                          double scale, int32_t category, const SegmentAttributes& attributes);

// The line chooser: the first attribute in code order that is present, whose style is shown
// below its range and has no sign file; null when none.
const SegmentAttributeStyle* ChooseLine(const StreetSymbols& symbols, double scale,
                                        const SegmentAttributes& attributes);

// Columns and rows of a group of n signs.
struct SignGrid {
    int32_t columns = 0;
    int32_t rows = 0;
};
SignGrid LayoutSigns(size_t count);

// Where the sign lists go for the renderer, relative to the segment's anchor pixel.
struct SignPlacement {
    POINT signs{};
    POINT marks{};
    POINT metafileCopy{};
};
SignPlacement PlaceSigns(POINT anchor, size_t count, double signScale);

// One drawn routing-flag label: its pixel and its text ("NAME=0$$NAME=1").
struct RoutingFlagLabel {
    POINT pixel{};
    std::string text;
};

// The quick info of the first label within 10 pixels of the point in x and y, with the flag
// names replaced by the descriptions of styles 1001 to 1005; empty when no label is near.
std::u16string RoutingFlagQuickInfo(const std::vector<RoutingFlagLabel>& labels, POINT point,
                                    const StreetSymbols& symbols);
