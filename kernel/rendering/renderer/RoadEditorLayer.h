#pragma once
// The road attribute layer: a renderer layer that shows the road editor's routing flags on the
// streets of the map (roads free for delivery or emergency traffic, blocked in winter, reserved
// for residents' cars or trucks). It draws nothing itself. Before a frame it decides whether
// any of its 16 display styles is visible at the current scale; if so it installs its segment
// hook in the renderer and hands the renderer the tiles of its own map data that lie in the
// view, and the hook (RoutingFlagOverlay.h) then colours each street segment by its routing
// flags and adds a labelled point at the segment's middle to the layer's point list.
//
// Identity: name key "roadattributes", display name "RoadEditorLayer", the one drawing
// priority 620. Style slots after construction: 0 (combined flags), 1 (free for delivery),
// 2 (free for emergency), 4 (blocked in winter), 9 (residents' cars), 10 (residents' trucks);
// the other slots keep id 0 and the defaults.
//
// Results of Initialize: 0; kNullArgument (-5010) for a null renderer or manager (nothing
// changes); kNoRoutingData (-5080) when the module has no current routing map data set (the
// new network access stays unbound and the renderer is not stored); kRefused (-5081) when the
// network access refuses the set. SetAttributeStyle answers kRefused for an unknown id.
// Initialize with the stored folder only binds the renderer again, unless the last binding of
// that folder failed: then it is opened and bound anew, instead of answering 0 over a network
// access without routing data.
//
// Ownership: the renderer and the data access manager are borrowed and must outlive the layer
// (or the next Initialize with another folder); the owner removes the layer from the renderer
// before destroying it; the map data files the layer opened are given
// back to that manager when it opens another folder and when it is destroyed. The network
// access is the layer's own. The module's current routing map data set must stay open while
// the layer is initialised on it.
// Threads: the renderer's paint thread, under the render lock; one frame at a time.

#include "common/text/WideString.h"
#include "kernel/rendering/SegmentHooks.h"
#include "kernel/rendering/renderer/Layer.h"
#include "platform/base/Rect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDataAccess;
class CDataAccessManager_Impl;
class CMapRenderer;
class NetAccess;

// One display style of the layer.
class AttributeStyle {
public:
    static constexpr uint32_t kDefaultColour = 0xA0A0A0;
    static constexpr double kDefaultRange = 1.0;
    static constexpr double kDefaultWidthFactor = 0.5;

    AttributeStyle() = default;
    explicit AttributeStyle(int32_t id) : m_id(id) {}

    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    // Handed unchanged to the graphic engine.
    uint32_t GetColour() const { return m_colour; }
    void SetColour(uint32_t colour) { m_colour = colour; }
    // The largest scale value at which the style is shown; 0 never.
    double GetRange() const { return m_range; }
    void SetRange(double range) { m_range = range; }
    bool IsVisibleAt(double scale) const { return m_range >= scale; }
    // The overlay's line width as a fraction of the street's drawing width.
    double GetWidthFactor() const { return m_widthFactor; }
    // A negative percentage leaves the factor unchanged.
    void SetWidthPercent(double percent) {
        if (percent >= 0) {
            m_widthFactor = percent * 0.01;
        }
    }

private:
    int32_t m_id = 0;
    uint32_t m_colour = kDefaultColour;
    double m_range = kDefaultRange;
    double m_widthFactor = kDefaultWidthFactor;
};

class RoadEditorLayer : public CLabelPointLayer {
public:
    static constexpr int32_t kNullArgument = -5010;
    static constexpr int32_t kNoRoutingData = -5080;
    static constexpr int32_t kRefused = -5081;
    static constexpr int32_t kStyleCount = 16;
    static constexpr int32_t kCategory = 620;
    // Style ids of the routing flags.
    static constexpr int32_t kCombinedStyle = 0;
    static constexpr int32_t kDeliveryStyle = 1;
    static constexpr int32_t kEmergencyStyle = 2;
    static constexpr int32_t kWinterStyle = 4;
    static constexpr int32_t kResidentCarStyle = 9;
    static constexpr int32_t kResidentTruckStyle = 10;

    explicit RoadEditorLayer(CRenderConfiguration* config);
    ~RoadEditorLayer() override;

    // Binds the layer to the renderer and to the ".lv1" files of the folder. A folder text
    // that equals the stored one (its "/" form with a final "/") only re-binds the renderer;
    // any other text closes the network access, gives the old map data back, opens the
    // folder's map data and a new network access on the module's current routing map data set.
    int32_t Initialize(CMapRenderer* renderer, CDataAccessManager_Impl* manager,
                       const WideString& folder);
    // Deletes the network access, removes the segment hook from the renderer and forgets the
    // renderer.
    void CloseNetAccess();
    // A copy of the first slot with the id; the default style when none has it.
    AttributeStyle GetAttributeStyle(int32_t id) const;
    // Replaces the first slot with the style's id; kRefused when none has it.
    int32_t SetAttributeStyle(const AttributeStyle& style);

    // The preparation before a frame: whether any style is visible at the current scale.
    // Unless queryOnly, also empties the point list, installs the segment hook (visible and
    // active) or removes it, and hands the renderer the tiles of the view (or an empty list
    // when the layer is hidden or inactive, or at level 1). Without configuration or renderer:
    // false.
    bool Prepare(bool queryOnly);

    // Layer operations. The first band of a frame runs the whole preparation, the later bands
    // only ask whether the layer is active. The point list holds the points of the last frame
    // drawn: the first point the hook adds in a frame replaces the earlier frame's points,
    // and the frame's preparation keeps the points the hook added in bands drawn before it
    // (the renderer draws the map content of a band before its layers). The layer draws
    // nothing and keeps no draw timing.
    const std::vector<int32_t>& GetPriorities() const override { return m_categories; }
    bool BeginDraw(int32_t lower, int32_t upper) override;
    void Draw(GeoResultList& handles, int32_t lower, int32_t upper, bool finalPass) override;
    void EndDraw() override;

    bool IsActive() const { return m_active; }
    const WideString& GetFolder() const { return m_folder; }
    const std::vector<CDataAccess*>& GetMapData() const { return m_mapData; }
    // The tile keys of the last tile list, one list per map data file that had tiles in view.
    const std::vector<std::vector<int32_t>>& GetTileKeys() const { return m_tileKeys; }
    NetAccess* GetNetAccess() const { return m_net.get(); }
    CMapRenderer* GetRenderer() const { return m_renderer; }
    const std::string& GetLabelText() const { return m_labelText; }
    static RECT EmptyRect() { return {INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX}; }
    // The tiles of the rectangle (grid units) that the layer's map data files hold, handed
    // to the renderer as its tile list; Prepare calls it when the view's rectangle changed.
    void ComputeTileList(const RECT& rect);

private:
    friend class RoutingFlagOverlay;

    bool PrepareFrame(bool queryOnly, bool keepPoints);
    void ReleaseMapData();
    void ClearTileList();
    // Adds a point of the current frame.
    void AddPoint(const LabelPoint& point);

    CMapRenderer* m_renderer = nullptr;           // borrowed
    CDataAccessManager_Impl* m_manager = nullptr; // borrowed; the one that opened m_mapData
    std::vector<CDataAccess*> m_mapData;          // opened through m_manager
    RECT m_cachedRect = EmptyRect();
    std::string m_labelText; // UTF-8
    std::vector<int32_t> m_categories{kCategory};
    WideString m_folder;
    std::unique_ptr<NetAccess> m_net;
    bool m_bBound = false; // m_net holds the routing data set of m_folder
    std::array<AttributeStyle, kStyleCount> m_styles{};
    bool m_active = false;
    bool m_inFrame = false;       // a band of the current frame has begun
    bool m_pointsOfFrame = false; // the points were added in the current frame
    std::vector<std::vector<int32_t>> m_tileKeys;
    std::vector<SegmentCollectRequest> m_tileList;
};
