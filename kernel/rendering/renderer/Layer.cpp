/*
 * Holds the state handling that drawing layers share and the registry that ties them to the
 * configuration's band table. State changes reach the configuration through MarkChanged, which
 * does nothing when there is none. BeginDraw and EndDraw form a pair around the drawing, passing
 * the start time and a running flag through members; the duration they measure decides whether a
 * later quick pass draws the layer.
 */
#include "kernel/rendering/renderer/Layer.h"

#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "platform/sync/Clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

CLayer::CLayer(std::string name, CRenderConfiguration* config)
    : m_name(std::move(name)), m_displayName(m_name), m_config(config) {}

void CLayer::MarkChanged() {
    if (m_config != nullptr) {
        m_config->SetChanged(true);
    }
}

void CLayer::SetVisible(bool on, int32_t /*type*/) {
    if (m_config == nullptr) {
        return;
    }
    if (on != m_visible) {
        MarkChanged();
    }
    m_visible = on;
}

bool CLayer::IsVisible(int32_t /*type*/) const {
    return m_visible;
}

void CLayer::Invalidate(int32_t /*type*/) {
    MarkChanged();
}

void CLayer::InvalidateSecond(bool /*on*/) {
    MarkChanged();
}

void CLayer::SetValue(double value) {
    // The clamp precedes the cast because converting an out-of-range double to uint8_t is
    // undefined: 300.7 gives 255, -3.2 gives 0.
    const double clamped = std::clamp(std::trunc(value), 0.0, 255.0);
    m_value = static_cast<uint8_t>(clamped);
    MarkChanged();
}

bool CLayer::BeginDraw(int32_t /*lower*/, int32_t /*upper*/) {
    // The old duration stays, so a slow layer misses further quick passes until a full pass
    // measures it anew or SetLastDuration changes it. Exactly 20 ms still draws.
    if (m_config != nullptr && m_config->GetQuickPass() && m_lastDuration > kQuickPassLimit) {
        m_drawing = false;
        return false;
    }
    m_startTime = GetTickCount();
    m_drawing = true;
    return true;
}

void CLayer::EndDraw() {
    if (!m_drawing) {
        return;
    }
    m_drawing = false;
    // Unsigned subtraction survives a wrap of the tick counter: 0x10 - 0xFFFFFFF0 is 32.
    m_lastDuration = GetTickCount() - m_startTime;
}

int32_t CLayerAdmin::AddLayer(CLayer* layer, CRenderConfiguration& config) {
    if (layer == nullptr || FindByName(layer->GetName()) != nullptr) {
        return 0;
    }
    for (const int32_t priority : layer->GetPriorities()) {
        config.AddPriorityBound(priority);
    }
    Entry entry;
    entry.layer = layer;
    entry.id = m_nextId++;
    entry.handles = std::make_unique<GeoResultList>(0, 0);
    m_entries.push_back(std::move(entry));
    return m_entries.back().id;
}

bool CLayerAdmin::RemoveLayer(int32_t id, CRenderConfiguration& config) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [id](const Entry& entry) { return entry.id == id; });
    if (it == m_entries.end()) {
        return false;
    }
    // The list is read through the borrowed layer, which must still exist and still return the
    // priorities that AddLayer registered; otherwise the boundaries no longer balance.
    for (const int32_t priority : it->layer->GetPriorities()) {
        config.RemovePriorityBound(priority);
    }
    m_entries.erase(it);
    return true;
}

CLayer* CLayerAdmin::FindById(int32_t id) const {
    for (const Entry& entry : m_entries) {
        if (entry.id == id) {
            return entry.layer;
        }
    }
    return nullptr;
}

CLayer* CLayerAdmin::FindByName(const std::string& name) const {
    for (const Entry& entry : m_entries) {
        if (entry.layer->GetName() == name) {
            return entry.layer;
        }
    }
    return nullptr;
}
