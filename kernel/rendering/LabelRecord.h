#pragma once
// One label of the renderer's label collection, as the labelers read and fill it.

#include "platform/base/Rect.h"

#include <cstdint>
#include <string>
#include <vector>

struct LabelExtent {
    int32_t width = 0;
    int32_t height = 0;
};

// One line of a split label: its text, measured size and text point (left, top).
struct LabelPart {
    std::u16string text;
    LabelExtent size;
    POINT point{};
};

struct LabelRecord {
    static constexpr int32_t kNoSlot = -1;
    static constexpr uint32_t kDefaultBackground = 0x00FFFFFF;

    int32_t styleIndex = 0;
    // Kinds 3, 4, 5 and 6 are placed specially by the labelers.
    int32_t labelKind = 0;
    std::u16string text;
    // Units of text to draw; 0 = the text's full length, not yet computed.
    int32_t length = 0;
    // Low nibble 1 left, 2 centre, 4 right; high nibble 0x10 top, 0x20 middle, 0x40 bottom.
    uint8_t alignment = 0;
    uint32_t textColour = 0; // colour references 0x00BBGGRR
    uint32_t backgroundColour = kDefaultBackground;
    int32_t fontIndex = 0;
    double angle = 0; // degrees, 0 = horizontal
    // In pixels; both 0 until a labeler has measured the label.
    LabelExtent extent;
    int32_t stringSlot = kNoSlot;
    int32_t workBitmap = kNoSlot;
    // The descent of the text layout (set by the FreeType labeler).
    int16_t verticalOffset = 0;

    // The collector's fields. The low 16 bits of the rank word are the rank (the sort key),
    // bit 16 the done flag: drawn, suppressed as a duplicate, or without room.
    static constexpr uint32_t kDone = 0x10000;
    static constexpr size_t kMaxParts = 12;
    uint32_t rankWord = 0;
    int16_t secondaryKey = 0;
    // Two anchors in map units and their pixel counterparts; the position (pixels, or map
    // units x 256 in the map-position mode) and angle computed from them.
    POINT mapAnchor[2]{};
    POINT pixelAnchor[2]{};
    POINT position{};
    uint32_t frameColour = 0;
    int32_t countryValue = 0;
    int32_t townClass = 0;
    int32_t nameIndex = -1; // a town symbol's name label, -1 without
    int32_t signKind = 0;
    int32_t signType = 0;
    int32_t key = 0; // the caller's value: the street or area a name belongs to
    int32_t nameType = 0;
    int64_t segmentLength = 0; // octagonal map length of a street name's segment
    int32_t reference = 0;
    int32_t order[2]{};
    double weight = 0;
    std::vector<LabelPart> parts; // a split town name, at most kMaxParts
    std::vector<int32_t> icons;   // bitmap indices of an icon group
    bool framed = false;
    bool placementTested = false;
    bool placementResult = false;

    bool IsDone() const { return (rankWord & kDone) != 0; }
    void MarkDone() { rankWord |= kDone; }
    uint32_t Rank() const { return rankWord & 0xFFFFU; }
};
