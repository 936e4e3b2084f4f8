#pragma once
// One label of the renderer's label collection, as the labelers read and fill it.

#include <cstdint>
#include <string>

struct LabelExtent {
    int32_t width = 0;
    int32_t height = 0;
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
    uint32_t rankWord = 0;
    int16_t secondaryKey = 0;
};
