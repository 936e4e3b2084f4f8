#pragma once
// CKXPolygonLayer: filled polygons that the layers of other modules hand the map renderer
// (through the map view), each drawn in the priority band that holds its priority: filled with
// its colour and transparency, outlined with a pen of its width when the width is positive.
// Like client polylines, the layer registers no priorities itself; every polygon registers
// priority - 1 and priority as band boundaries with the configuration while it is held.
//
// Points are map-grid units. Ids run from 1 and are never reused; 0 answers a refused polygon
// (no points, or fewer than three). Ownership: the layer copies the points; the configuration
// is borrowed. Threads: under the render lock (add and remove are serialised by the caller).

#include "kernel/rendering/renderer/Layer.h"
#include "platform/base/Rect.h"

#include <cstdint>
#include <utility>
#include <vector>

class CKXPolygonLayer final : public CLayer {
public:
    struct Polygon {
        int32_t id = 0;
        std::vector<POINT> points;
        uint32_t colour = 0;
        uint8_t alpha = 0;
        int16_t width = 0;
        int32_t priority = 0;
    };

    explicit CKXPolygonLayer(CRenderConfiguration* config);
    ~CKXPolygonLayer() override;
    CKXPolygonLayer(const CKXPolygonLayer&) = delete;
    CKXPolygonLayer& operator=(const CKXPolygonLayer&) = delete;

    const std::vector<int32_t>& GetPriorities() const override { return m_extraPriorities; }
    void Draw(GeoResultList& handles, int32_t lower, int32_t upper, bool finalPass) override;

    int32_t AddPolygon(const POINT* points, int32_t count, uint32_t colour, uint8_t alpha,
                       int16_t width, int32_t priority);
    // False for an id that is not held.
    bool RemovePolygon(int32_t id);
    // Drops every polygon and its band boundaries.
    void Clear();
    const std::vector<Polygon>& Polygons() const { return m_polygons; }
    // How many polygons the last Draw (one band) drew.
    int32_t DrawnCount() const { return m_drawn; }

private:
    void Unregister(const Polygon& polygon);

    int32_t m_counter = 0;
    std::vector<Polygon> m_polygons;
    int32_t m_drawn = 0;
};
