#pragma once
// The renderer's layers: things drawn from sources other than the level renderers' map data
// pass (sea and height backgrounds, the street layer, client polylines, the town layer), each a
// CLayer registered with the renderer's one CLayerAdmin.
//
// CLayerAdmin hands out ids from 1 upwards (never reused), keeps the registration order (the
// drawing order of the layers inside each priority band) and keeps the configuration's band
// table in step with the registered layers: every entry of a layer's priority list is one
// registration of that key (a key listed twice is registered twice).
//
// A band (lower, upper] is drawn per layer as BeginDraw, then Draw when BeginDraw answered
// true; EndDraw runs for every layer after the frame. In a quick pass a layer whose last draw
// took more than kQuickPassLimit milliseconds (GetTickCount) is left out. EndDraw measures
// only a frame in which the layer's BeginDraw started a draw: a frame served from the frame
// cache (the renderer calls NothingDrawn first), or one that left the layer out, keeps the
// duration last measured. Taken from an older start time it would be the time since the last
// frame drawn, and would leave the layer out of every quick frame after a pause.
//
// Ownership: the administration borrows its layers (their owner deletes them after removing
// them); each entry owns its result list. Layers borrow the render configuration.
// Threads: under the render lock, except the facade's add and remove, which callers serialise.

#include "kernel/geoaccess/cursors/GeoSearch.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CRenderConfiguration;

class CLayer {
public:
    // A layer slower than this (milliseconds) in its last draw is skipped by a quick pass.
    static constexpr uint32_t kQuickPassLimit = 20;

    virtual ~CLayer() = default;
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;

    // Switches the layer; with a configuration a change marks it changed.
    virtual void SetVisible(bool on, int32_t type);
    virtual bool IsVisible(int32_t type) const;
    virtual void Invalidate(int32_t type);
    virtual bool SecondSwitch() const { return true; }
    virtual void InvalidateSecond(bool on);
    virtual bool ThirdSwitch() const { return true; }
    // The value byte (the number truncated to 0 ... 255); marks the configuration changed.
    virtual void SetValue(double value);
    virtual double GetValue() const { return m_value; }
    virtual void SetByteOption(uint8_t value) { m_byteOption = value; }
    virtual uint8_t GetByteOption() const { return m_byteOption; }
    virtual void SetOption(uint8_t value, int32_t /*type*/) { m_option = value; }
    virtual uint8_t GetOption(int32_t /*type*/) const { return m_option; }
    // The drawing priorities the layer registers as band boundaries.
    virtual const std::vector<int32_t>& GetPriorities() const = 0;
    virtual const std::vector<int32_t>& GetExtraPriorities() const { return m_extraPriorities; }
    // False in a quick pass after a slow last draw; otherwise notes the start time.
    virtual bool BeginDraw(int32_t lower, int32_t upper);
    virtual void Draw(GeoResultList& handles, int32_t lower, int32_t upper, bool finalPass) = 0;
    // Notes how long the layer took since BeginDraw, when a BeginDraw started a draw since the
    // last EndDraw.
    virtual void EndDraw();
    // The frame now ending drew nothing of the layer (it was served from the frame cache): the
    // next EndDraw keeps the duration.
    void NothingDrawn() { m_drawing = false; }

    const std::string& GetName() const { return m_name; }
    const std::string& GetDisplayName() const { return m_displayName; }
    void SetDisplayName(const std::string& name) { m_displayName = name; }
    CRenderConfiguration* Configuration() const { return m_config; }
    uint32_t LastDuration() const { return m_lastDuration; }
    void SetLastDuration(uint32_t ms) { m_lastDuration = ms; }

protected:
    CLayer(std::string name, CRenderConfiguration* config);
    void MarkChanged();

    std::string m_name;
    std::string m_displayName;
    bool m_visible = true;
    uint8_t m_option = 0;
    std::vector<int32_t> m_priorities;
    uint8_t m_value = 0;
    uint8_t m_byteOption = 0;
    uint32_t m_startTime = 0;
    uint32_t m_lastDuration = 0;
    bool m_drawing = false;         // a BeginDraw started a draw that no EndDraw measured yet
    CRenderConfiguration* m_config; // borrowed
    std::vector<int32_t> m_extraPriorities;
};

// A labelled point of a layer: its map position, a kind (0 unless the layer says otherwise),
// its text and, for layers that place the point themselves, its pixel position.
struct LabelPoint {
    double x = 0;
    double y = 0;
    std::string name;
    int32_t kind = 0;
    int32_t pixelX = 0;
    int32_t pixelY = 0;
};

// A layer that keeps a list of labelled points.
class CLabelPointLayer : public CLayer {
public:
    virtual std::vector<LabelPoint>& CollectLabelPoints() { return m_points; }

protected:
    using CLayer::CLayer;
    uint8_t m_collecting = 0;
    std::vector<LabelPoint> m_points;
};

class CLayerAdmin {
public:
    struct Entry {
        CLayer* layer = nullptr; // borrowed
        int32_t id = 0;
        std::unique_ptr<GeoResultList> handles;
    };

    // The new id, or 0 (nothing registered) for a null layer or a name already registered.
    int32_t AddLayer(CLayer* layer, CRenderConfiguration& config);
    // False for an id that is not registered.
    bool RemoveLayer(int32_t id, CRenderConfiguration& config);
    CLayer* FindById(int32_t id) const;
    CLayer* FindByName(const std::string& name) const;
    // The entries in registration order.
    std::list<Entry>& Entries() { return m_entries; }
    const std::list<Entry>& Entries() const { return m_entries; }

private:
    int32_t m_nextId = 1;
    std::list<Entry> m_entries;
};
