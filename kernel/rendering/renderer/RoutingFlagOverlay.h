#pragma once
// The routing flag overlay: the segment hook that the road attribute layer (RoadEditorLayer.h)
// installs in the renderer while it is visible and active. For each street segment the
// renderer draws, the hook finds the segment's link in the routing network, reads its five
// routing flags (free for delivery, free for emergency, blocked in winter, residents' cars,
// residents' trucks), chooses the colour and width factor of the overlay line from the layer's
// styles, writes a text that lists the flags of the styles visible at the current scale
// ("FREE_FOR_DELIVERY=0$$BLOCKED_IN_WINTER=1") into the layer's label text, and adds a
// labelled point (kind 1) at the segment's middle when the line is drawn and the point lies in
// the renderer's view.
//
// A segment the network cannot resolve answers false and leaves the label text as it was.
// Threads: the renderer's paint thread, under the render lock; the hook writes the layer's
// label text, so one layer serves one frame at a time.

#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/rendering/SegmentHooks.h"
#include "kernel/rendering/renderer/RoadEditorLayer.h"

#include <array>
#include <cstdint>
#include <string>

struct CUniqueID;
class RtgMapData;

// The routing flags of one link.
struct RoutingFlagSet {
    bool delivery = false;      // flag bit 1
    bool emergency = false;     // flag bit 2
    bool winter = false;        // flag bit 3
    bool residentCar = false;   // bit 13 of the link's W2 word
    bool residentTruck = false; // flag bit 0
    bool Any() const { return delivery || emergency || winter || residentCar || residentTruck; }
};

class RoutingFlagOverlay {
public:
    // The renderer's segment hook (hook slot 0) with the layer as its context: 1 when the
    // renderer draws the segment again in the style's pen and width factor, else 0.
    static int SegmentHook(void* layer, const SegmentKey& key, HookLineStyle& style);
    // The edge a segment key names: the key's category is the data set (the country code of
    // the routing network), its tile and its two ends with their attribute bytes.
    static CUniqueEdge EdgeOf(const SegmentKey& key);
    // The routing flags of a link of the routing map data set (borrowed); false when the link
    // cannot be read.
    static bool ReadFlags(const RtgMapData* set, const CUniqueID& link, RoutingFlagSet& flags);
    // Writes the text of the flags whose styles are visible at the scale and, for the set
    // flags among them, the style's pen and width factor into the record (the combined style's
    // when two or more are drawn). True when any visible flag is set.
    static bool Compose(const RoutingFlagSet& flags,
                        const std::array<AttributeStyle, RoadEditorLayer::kStyleCount>& styles,
                        double scale, std::string& text, HookLineStyle& record);
    // The routing flags of the edge into the layer's label text and the record; false when
    // the edge has no link, or no visible flag is set.
    static bool FlagsOfEdge(RoadEditorLayer& layer, const CUniqueEdge& edge, HookLineStyle& record);
    // Adds the labelled point of the record's midpoint when its pixel lies in the renderer's
    // view rectangle.
    static void AddLabel(RoadEditorLayer& layer, const HookLineStyle& record);
};
