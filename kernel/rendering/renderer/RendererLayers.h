#pragma once
// The renderer's six built-in layers.
//
// CTownLayer ("town", priorities 525 and 25000) forwards its switches to the town
// configuration and answers the town queries through the renderer's geo search; the towns are
// drawn by the level renderers. CStreetLayer ("street", 149 and 1000) carries the street
// switches and answers the street queries; it draws nothing in a frame (only in a final pass,
// which the render pass never asks for). CBackgroundLayer ("backgrounds", 80) carries the area
// switches of the background configuration. CSeaLayer ("sea", 60) and CHeightLayer ("heights",
// 20) run the area pass of the frame's sea and height level renderers in the band that ends at
// their priority; the sea layer only below view level 6. CTraceLayer ("trace") draws client
// polylines, each in the band that holds its priority; it registers no priorities itself (the
// facade registers priority - 1 and priority per trace).
//
// Queries answer 0 or false when the search finds nothing or the object cannot be loaded.
// Ownership: configuration, geo search and the renderer lists are borrowed from the renderer;
// the trace layer owns its traces. Threads: under the render lock (trace add and remove are
// serialised by the caller).

#include "kernel/geoaccess/cursors/GeoSearch.h"
#include "kernel/rendering/renderer/Layer.h"
#include "kernel/rendering/renderer/LineTiler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CLabelCollector;
class CMapLevelRenderer;
class GeoDataCursor;
class Bitmap24;

// A found object of a layer query: its handle and distance in metres.
struct LayerHit {
    ObjectHandle handle = 0;
    double distance = 0;
};

class CTownLayer final : public CLabelPointLayer {
public:
    static constexpr int32_t kLayerId = 1;
    CTownLayer(CRenderConfiguration* config, CGeoSearch* search);

    void SetVisible(bool on, int32_t type) override;
    bool IsVisible(int32_t type) const override;
    void SetValue(double value) override;
    double GetValue() const override;
    void SetByteOption(uint8_t value) override;
    uint8_t GetByteOption() const override;
    const std::vector<int32_t>& GetPriorities() const override { return m_priorities; }
    void Draw(GeoResultList& /*handles*/, int32_t /*lower*/, int32_t /*upper*/,
              bool /*finalPass*/) override {}
    std::vector<LabelPoint>& CollectLabelPoints() override;

    void SetLabelCollector(CLabelCollector* collector) { m_labels = collector; }
    // The towns nearest to the map point at the search level, inside the view's map rectangle,
    // of the town classes up to maxClass.
    std::vector<LayerHit> NearestSearch(double x, double y, uint8_t level, int32_t count,
                                        uint16_t maxClass = UINT8_MAX);
    bool GetObjectPosition(ObjectHandle handle, POINT& position);
    bool GetObjectName(ObjectHandle handle, std::string& name);
    // The data-set code in decimal, then ";" and the alternative names joined by "|".
    bool GetObjectNames(ObjectHandle handle, std::string& names);
    // The town's class (its point category); -1 when it cannot be loaded.
    int32_t GetObjectClass(ObjectHandle handle);
    bool LoadObject(ObjectHandle handle, GeoDataCursor& cursor, uint16_t& dataSet, uint8_t& part);

private:
    CLabelCollector* m_labels = nullptr; // borrowed
    CGeoSearch* m_search;                // borrowed
};

class CStreetLayer final : public CLayer {
public:
    static constexpr int32_t kLayerId = 2;
    CStreetLayer(CRenderConfiguration* config, CGeoSearch* search);

    void SetVisible(bool on, int32_t type) override;
    bool IsVisible(int32_t type) const override;
    void Invalidate(int32_t type) override; // street names on (type != 0) or off
    bool SecondSwitch() const override;
    void InvalidateSecond(bool on) override; // street lines
    bool ThirdSwitch() const override;
    void SetValue(double value) override;
    double GetValue() const override;
    void SetByteOption(uint8_t value) override;
    uint8_t GetByteOption() const override;
    const std::vector<int32_t>& GetPriorities() const override { return m_priorities; }
    void Draw(GeoResultList& /*handles*/, int32_t /*lower*/, int32_t /*upper*/,
              bool /*finalPass*/) override {}

    // The searches run at the configuration's view level. NearestSearch: the streets nearest to
    // the map point inside the view's map rectangle, of the line categories up to maxCategory.
    std::vector<LayerHit> NearestSearch(double x, double y, int32_t count,
                                        uint16_t maxCategory = UINT8_MAX);
    // The streets inside or touching a rectangle, the ellipse that a rectangle bounds (each
    // {left, top, right, bottom} in map units) or a polygon (closing edge implied); nothing for
    // a form the geo search cannot serve.
    std::vector<ObjectHandle> RectangleSearch(const double (&rect)[4],
                                              uint16_t maxCategory = UINT8_MAX);
    std::vector<ObjectHandle> EllipseSearch(const double (&rect)[4],
                                            uint16_t maxCategory = UINT8_MAX);
    std::vector<ObjectHandle> PolygonSearch(const qorlib::CPointF* points, uint16_t count,
                                            uint16_t maxCategory = UINT8_MAX);
    // Positions the cursor on the street a handle names; false when the geo search does not
    // find it.
    bool FindObject(ObjectHandle handle, GeoDataCursor& cursor);
    bool GetObjectPosition(ObjectHandle handle, POINT& position);
    // The street's name in the map language `language` (0: its default name).
    bool GetObjectName(ObjectHandle handle, std::string& name, int32_t language = 0);

private:
    std::vector<ObjectHandle> FormSearch(int32_t form, const double* rect,
                                         const qorlib::CPointF* points, uint16_t count,
                                         uint16_t maxCategory);

    CGeoSearch* m_search; // borrowed
};

class CBackgroundLayer final : public CLayer {
public:
    CBackgroundLayer(CRenderConfiguration* config, CGeoSearch* search);
    // type -1 is every area type.
    void SetVisible(bool on, int32_t type) override;
    bool IsVisible(int32_t type) const override;
    void Invalidate(int32_t type) override; // names of every type on (type != 0) or off
    bool SecondSwitch() const override;     // names of type 0
    void InvalidateSecond(bool on) override;
    bool ThirdSwitch() const override; // areas of type 0
    const std::vector<int32_t>& GetPriorities() const override { return m_priorities; }
    void Draw(GeoResultList& /*handles*/, int32_t /*lower*/, int32_t /*upper*/,
              bool /*finalPass*/) override {}
    // The renderer's geo search, kept for the layer's owners.
    CGeoSearch* GetGeoSearch() const { return m_search; }

private:
    CGeoSearch* m_search; // borrowed
};

// The sea and height layers: the area pass of their level renderers.
class CAreaLevelLayer : public CLayer {
public:
    const std::vector<int32_t>& GetPriorities() const override { return m_priorities; }
    void Draw(GeoResultList& handles, int32_t lower, int32_t upper, bool finalPass) override;
    void SetRenderers(std::vector<CMapLevelRenderer*> renderers) {
        m_renderers = std::move(renderers);
    }
    const std::vector<CMapLevelRenderer*>& Renderers() const { return m_renderers; }
    // How often the layer ran a renderer's area pass.
    int32_t AreaPasses() const { return m_areaPasses; }

protected:
    CAreaLevelLayer(std::string name, CRenderConfiguration* config, int32_t priority, bool sea);

private:
    bool m_sea;
    int32_t m_areaPasses = 0;
    std::vector<CMapLevelRenderer*> m_renderers; // borrowed for the frame
};

class CSeaLayer final : public CAreaLevelLayer {
public:
    explicit CSeaLayer(CRenderConfiguration* config);
};

class CHeightLayer final : public CAreaLevelLayer {
public:
    explicit CHeightLayer(CRenderConfiguration* config);
};

class CTraceLayer final : public CLayer {
public:
    struct TraceElement {
        std::unique_ptr<CLineTiler> tiler;
        std::vector<POINT> points;
        uint32_t colour = 0;
        uint8_t alpha = 0;
        int16_t width = 0;
        uint32_t priority = 0;
        int32_t bitmapIndex = -1;
        const Bitmap24* bitmap = nullptr; // borrowed from the bitmap collection
    };

    explicit CTraceLayer(CRenderConfiguration* config);
    const std::vector<int32_t>& GetPriorities() const override { return m_extraPriorities; }
    void Draw(GeoResultList& handles, int32_t lower, int32_t upper, bool finalPass) override;

    // The new id (from 1, never reused).
    int32_t AddTrace(const POINT* points, int32_t count, uint32_t colour, int16_t width,
                     uint32_t priority, uint8_t alpha, int32_t bitmapIndex);
    void RemoveTrace(int32_t id);
    // 0 for an id that is not held.
    uint32_t GetTracePriority(int32_t id) const;
    bool HoldsTrace(int32_t id) const;
    int32_t TraceCount() const { return static_cast<int32_t>(m_elements.size()); }
    // How many traces the last Draw drew, and the pen width of the last one.
    int32_t DrawnCount() const { return m_drawn; }
    int32_t LastPenWidth() const { return m_lastPenWidth; }

private:
    void DrawElement(TraceElement& element);

    int32_t m_counter = 0;
    std::vector<std::pair<std::unique_ptr<TraceElement>, int32_t>> m_elements;
    int32_t m_drawn = 0;
    int32_t m_lastPenWidth = 0;
};
