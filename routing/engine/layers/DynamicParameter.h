#pragma once
// The records the road-editor and time-dependent layer access is configured with: the
// vehicle's AttributeValueTable (per attribute code of segments, table A, and of ferry
// connections, table B: switched on, limits and maluses per direction), the DynamicParameter
// (how profile values map to speeds), CurrTime (a point in time in milliseconds) and the
// LayerAccessParameter texts. Plain values; one thread at a time per object.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rtg {

struct AttributeValueEntry {
    bool active = false;
    uint16_t limit1 = 0;
    uint16_t limit2 = 0;
    int16_t malus1 = 0;
    int16_t malus2 = 0;
};

// The malus that blocks, and the one that makes a road free.
inline constexpr int16_t kBlockingMalus = 2501;
inline constexpr int16_t kFreeMalus = -99;

// Codes 45 to 48 and 90 to 99 block absolutely: switched on, their malus is always 2501.
constexpr bool IsAbsoluteBlockingCode(int32_t code) noexcept {
    return (code >= 45 && code <= 48) || (code >= 90 && code <= 99);
}

class AttributeValueTable {
public:
    static constexpr int32_t kCodes = 256;

    AttributeValueTable() = default;
    AttributeValueTable(const AttributeValueTable&) = default;
    AttributeValueTable& operator=(const AttributeValueTable&) = default;
    virtual ~AttributeValueTable() = default;

    // Everything switched off again.
    void Reset() { *this = AttributeValueTable(); }
    // The smallest malus of the switched-on codes of both tables, absolute blocking codes
    // counting 2501: -99 when it is below -98, at most 2501 (2501 with nothing switched on).
    int16_t GetSmallestMalus() const;
    // (malus 1, malus 2) of a code's table-A (segments) or table-B (ferries) entry: (2501, 2501)
    // for a switched-on absolute blocking code and (0, 0) for one switched off; the entry's
    // maluses for every other code. A code outside 0..255 gives (0, 0).
    std::pair<int16_t, int16_t> GetSegmentMalus(int32_t code) const;
    std::pair<int16_t, int16_t> GetFerryMalus(int32_t code) const;

    std::array<AttributeValueEntry, kCodes> segments{}; // table A
    std::array<AttributeValueEntry, kCodes> ferries{};  // table B
};

struct SpeedPoint {
    uint8_t baseSpeed = 0;
    uint8_t mappedSpeed = 0;
};

class DynamicParameter {
public:
    DynamicParameter();
    DynamicParameter(const DynamicParameter&) = default;
    DynamicParameter& operator=(const DynamicParameter&) = default;
    virtual ~DynamicParameter() = default;

    // Checks the points (neither coordinate may go down from one point to the next), stores
    // them and rebuilds the speed table by linear interpolation between neighbours; beyond the
    // last point the table holds its mapped speed. False changes nothing.
    bool SetProfile(const std::vector<SpeedPoint>& points);
    // Every field back to its default.
    void Reset() { *this = DynamicParameter(); }
    // The mapped speed (km/h) of a profile value; values above 255 take entry 255.
    uint8_t MappedSpeed(uint32_t value) const noexcept {
        return m_SpeedTable[value < 256 ? value : 255];
    }

    bool m_bFreeFlow = false;
    std::vector<SpeedPoint> m_Points;
    bool LimitDynamicSpeedToStaticSpeed = true;
    std::array<uint8_t, 256> m_SpeedTable{};
};

struct CurrTime {
    int32_t seconds = 0;
    int16_t milliseconds = 0;

    void Clear() noexcept { Set(0, 0); }
    void Set(int32_t s, int16_t ms) noexcept {
        seconds = s;
        milliseconds = ms;
    }
    void AddMilliseconds(uint32_t d) noexcept;
    void SubtractMilliseconds(uint32_t d) noexcept;
};

// The texts of the parameter section "LayerAccessParameter", in the order of its keys
// "LayerControlIni", "DynamicProfile", "RELayerName" and "REAttributeSet".
class LayerAccessParameter {
public:
    LayerAccessParameter() = default;
    LayerAccessParameter(const LayerAccessParameter&) = default;
    LayerAccessParameter& operator=(const LayerAccessParameter&) = default;
    virtual ~LayerAccessParameter() = default;

    std::string LayerControlIni;
    std::string DynamicProfile;
    std::string RELayerName;
    std::string REAttributeSet;
};

} // namespace rtg
