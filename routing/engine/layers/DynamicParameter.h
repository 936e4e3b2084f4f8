#pragma once
// The records the road-editor and time-dependent layer access is configured with: the
// vehicle's AttributeValueTable (per attribute code of segments, table A, and of ferry
// connections, table B: switched on, limits and maluses per direction), the DynamicParameter
// (how profile values map to speeds) and CurrTime (a point in time in milliseconds). Declared
// here with their fields; the layer access fills in their operations. Plain values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtg {

struct AttributeValueEntry {
    bool active = false;
    uint16_t limit1 = 0;
    uint16_t limit2 = 0;
    int16_t malus1 = 0;
    int16_t malus2 = 0;
};

class AttributeValueTable {
public:
    static constexpr int32_t kCodes = 256;

    AttributeValueTable() = default;
    AttributeValueTable(const AttributeValueTable&) = default;
    AttributeValueTable& operator=(const AttributeValueTable&) = default;
    virtual ~AttributeValueTable() = default;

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

    bool m_bFreeFlow = false;
    std::vector<SpeedPoint> m_Points;
    bool LimitDynamicSpeedToStaticSpeed = true;
    std::array<uint8_t, 256> m_SpeedTable{};
};

struct CurrTime {
    int32_t seconds = 0;
    int16_t milliseconds = 0;
};

} // namespace rtg
