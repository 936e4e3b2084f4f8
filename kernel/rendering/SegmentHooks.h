#pragma once
// The segment hook block of the map renderer: three hooks through which the street view and the
// road-editor layer style or mark single street segments while the level renderers draw them,
// and the segment collection requests whose collected segments the level renderers draw again.
// The map renderer owns the block and fills it; the level renderers only read it.
//
// Hook 0 (DrawHookLine): asked with the segment key and a style holding the label segment's
// midpoint and the width factor 0.5; answering 1 with a pen draws the whole line in that pen.
// Hook 1 (CallPointHook): told the segment key, the midpoint of the label segment and the road
// class. Hook 2 (DrawStyledLine): asked with the segment key, the road class and a style preset
// to pen 255, width factor 2.0, offset 0.0, transparency 0 and pass flag 1; answering true draws
// the line in the style (now, or in the inner pass when it cleared the pass flag).
//
// Contexts are the hook owners' and borrowed. Threads: read under the render lock only.

#include "platform/base/Rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The key of one street segment as the hooks see it.
struct SegmentKey {
    uint16_t category = 0;
    uint16_t tileY = 0;
    uint16_t tileX = 0;
    uint8_t firstX = 0;
    uint8_t firstY = 0;
    uint8_t attributeA = 0;
    uint8_t lastX = 0;
    uint8_t lastY = 0;
    uint8_t attributeB = 0;
};

// The style a hook answers for a line.
struct HookLineStyle {
    POINT midpoint{};
    int32_t pen = 255;
    double widthFactor = 2.0;
    double offsetFactor = 0.0;
    uint8_t transparency = 0;
    bool pass = true;
};

using SegmentHook0 = int (*)(void* context, const SegmentKey& key, HookLineStyle& style);
using SegmentHook1 = void (*)(void* context, const SegmentKey& key, POINT midpoint,
                              int32_t roadClass);
using SegmentHook2 = bool (*)(void* context, const SegmentKey& key, int32_t roadClass,
                              HookLineStyle& style);

// One collected segment of a request, in the order the collection stores it.
struct CollectedSegment {
    uint16_t keyHigh = 0;
    uint16_t keyLow = 0;
    uint8_t roadClass = 0;
    uint8_t kind = 0;
    uint16_t pointCount = 0;
    int32_t firstPoint = 0; // index into the request's points
    int32_t value1 = 0;
    int32_t value2 = 0;
    uint16_t dataSet = 0;
};

struct SegmentRequest {
    int32_t category = 0; // the data set identifier of the request's data access object
    std::vector<CollectedSegment> segments;
    std::vector<POINT> points; // map coordinates
    int32_t shift = 0;         // of the request's map level: map coordinate = tile offset << shift
};

class CDataAccess;

// One request of a segment collection: the objects whose segments are collected, by key, in one
// data access object (borrowed from the caller).
struct SegmentCollectRequest {
    int32_t count = 0;
    const int32_t* keys = nullptr;
    CDataAccess* access = nullptr;
};

struct SegmentHookBlock {
    static constexpr int32_t kMaxRequests = 20;

    SegmentHook0 hook0 = nullptr;
    void* context0 = nullptr;
    SegmentHook1 hook1 = nullptr;
    void* context1 = nullptr;
    SegmentHook2 hook2 = nullptr;
    void* context2 = nullptr;
    int32_t requestCount = 0;
    std::array<SegmentRequest, kMaxRequests> requests{};

    // The request collected for the category, or null.
    const SegmentRequest* RequestFor(int32_t category) const {
        for (int32_t i = 0; i < requestCount && i < kMaxRequests; ++i) {
            if (requests[static_cast<size_t>(i)].category == category) {
                return &requests[static_cast<size_t>(i)];
            }
        }
        return nullptr;
    }
};
