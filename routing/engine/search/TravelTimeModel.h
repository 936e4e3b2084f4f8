#pragma once
// TravelTimeModel: the travel time and speed of the link a search is pricing. LoadLink reads
// the link's class and speed category (and so its time per metre from the precomputed
// parameters), its 32-bit value in the country's time-dependent data (".glx") when dynamic
// times are on, and its road-editor speeds when road-editor speeds are on. Time and Speed then
// answer for a start time and length: a road-editor speed wins, then the time-dependent layer
// for a link with a ".glx" value, then the static time per metre.
//
// A ".glx" tile whose link count does not cover the link is logged on channel "Router" at
// level 20 ("Inconsistent data at tile ...") and the link keeps its static time. The ".glx"
// data must be taken in use by the caller (CRouterImpl::TakeCountryData). The parameters and
// the layer access are borrowed from the router and must outlive the binding; one router's
// thread.

#include "routing/engine/PrecomputedRouterParameter.h"

#include <cstdint>

namespace rtg {

class LayerAccess;
class RouterLinkCursor;

class TravelTimeModel {
public:
    static constexpr int32_t kImpassableTime = 2147483647;

    void Bind(const PrecomputedRouterParameter* parameters, LayerAccess* dynamicSource);
    void SetUseDynamic(bool on) { m_bUseDynamic = on; }
    bool UsesDynamic() const { return m_bUseDynamic; }
    void SetUseRoadEditorSpeeds(bool on) { m_bUseRoadEditorSpeeds = on; }
    bool UsesRoadEditorSpeeds() const { return m_bUseRoadEditorSpeeds; }

    void LoadLink(const RouterLinkCursor& link);

    // Whether every link's time is its static one: neither time-dependent data nor road-editor
    // speeds are in use.
    bool IsStatic() const {
        return !m_bUseRoadEditorSpeeds && (!m_bUseDynamic || m_pDynamic == nullptr);
    }
    // What LoadLink and Time give while IsStatic, for a link of the class byte (bits 0-2
    // network class, 3-5 speed category) and length; the loaded link stays as it is.
    int32_t StaticTime(uint8_t classByte, uint16_t length) const {
        const int32_t timePerMetre =
            m_pParameters != nullptr
                ? m_pParameters->SecondsPerKm(classByte & 7, (classByte >> 3) & 7)
                : 0;
        return timePerMetre * length;
    }

    // Milliseconds for the length from the start time (ms) in direction dir (1 along the
    // stored direction, 0 against), or kImpassableTime when the time-dependent layer closes
    // the link.
    int32_t Time(int64_t startMs, uint16_t length, int32_t dir) const;
    // km/h in direction dir.
    uint8_t Speed(int64_t startMs, uint16_t length, int32_t dir) const;

    // The value of a link in a tile's ".glx" record [begin, end): a 12-bit count, then one
    // 32-bit value per link. count receives the links the record holds (the count, cut to the
    // entries present); false when the link is not below it. Nothing is read outside the
    // record.
    static bool ReadDynamicEntry(const uint8_t* begin, const uint8_t* end, uint16_t link,
                                 uint32_t& value, uint32_t& count);

    uint8_t NetworkClass() const { return m_nClass; }
    uint8_t Category() const { return m_nCategory; }
    uint16_t TimePerMetre() const { return m_nTimePerMetre; }
    uint32_t DynamicValue() const { return m_nDynamicValue; }
    uint8_t RoadEditorSpeedAlong() const { return m_nSpeedAlong; }
    uint8_t RoadEditorSpeedAgainst() const { return m_nSpeedAgainst; }

private:
    uint32_t ReadDynamicValue(const RouterLinkCursor& link) const;

    const PrecomputedRouterParameter* m_pParameters = nullptr; // borrowed from the router
    LayerAccess* m_pDynamic = nullptr;                         // borrowed from the router
    bool m_bUseDynamic = false;
    bool m_bUseRoadEditorSpeeds = false;
    uint8_t m_nClass = 0;
    uint8_t m_nCategory = 0;
    uint16_t m_nTimePerMetre = 0;
    uint32_t m_nDynamicValue = 0;
    uint8_t m_nSpeedAlong = 0;
    uint8_t m_nSpeedAgainst = 0;
};

} // namespace rtg
