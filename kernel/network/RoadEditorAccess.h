#pragma once
// What the street view's attribute collection reads of the road editor module: the compiled
// road-editor layers (RELayerAccess) and the road editor object (KXRoadEditor). The road editor
// implements these classes and hands them out through its network state; the network only
// borrows them, never owns or deletes them, and calls them from the thread that draws.
// Handles are the road editor's own objects, opaque here and valid while the layer access is.

#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>

class SegmentAttributeList;

struct RELayerCountry;
struct RELayerTile;
struct RELayerTileData;
struct RELayerSegment;

class RELayerAccess {
public:
    // Null when the layers hold nothing for the country, tile, tile data or segment.
    virtual const RELayerCountry* GetCountry(uint16_t countryCode) = 0;
    virtual const RELayerTile* GetTile(const RELayerCountry* country, uint32_t tile) = 0;
    virtual const RELayerTileData* GetTileData(const RELayerTile* tile) = 0;
    virtual const RELayerSegment* GetSegment(const RELayerTileData* data, uint16_t index) = 0;
    // True with the raw value when the segment carries the code.
    virtual bool GetAttribute(const RELayerSegment* segment, int32_t code, int32_t& raw) = 0;
    // Non-zero when the code (0 to 254) is switched on in the road editor's configuration.
    virtual uint8_t GetActivity(int32_t code) const = 0;

protected:
    ~RELayerAccess() = default;
};

class KXRoadEditor {
public:
    // Appends the edge's attribute values of the attribute set that are valid at the time
    // (seconds since 1970) to the list.
    virtual int32_t GetSegmentAttributes(int32_t attributeSet, int32_t time,
                                         const CUniqueEdge& edge, SegmentAttributeList& list) = 0;

protected:
    ~KXRoadEditor() = default;
};
