/*
 * Answers malus questions about the vehicle's attribute table, builds the 256-entry table that
 * maps profile speeds, and shifts a point in time by milliseconds. Segment and ferry lookups share
 * MalusOf, which GetSmallestMalus also runs over both tables. SetProfile checks its points before
 * it writes anything, so a refused profile leaves the speed table as it was.
 */
#include "routing/engine/layers/DynamicParameter.h"

#include <algorithm>

namespace rtg {

namespace {

std::pair<int16_t, int16_t> MalusOf(const std::array<AttributeValueEntry, 256>& table,
                                    int32_t code) {
    if (code < 0 || code >= AttributeValueTable::kCodes) {
        return {0, 0};
    }
    const AttributeValueEntry& entry = table[static_cast<size_t>(code)];
    if (IsAbsoluteBlockingCode(code)) {
        return entry.active ? std::pair<int16_t, int16_t>{kBlockingMalus, kBlockingMalus}
                            : std::pair<int16_t, int16_t>{0, 0};
    }
    // The maluses come back even for a code that is switched off, so a caller that cares tests
    // active itself.
    return {entry.malus1, entry.malus2};
}

} // namespace

int16_t AttributeValueTable::GetSmallestMalus() const {
    // With nothing switched on this start value survives the loops, and the last line brings it
    // down to 2501.
    int32_t smallest = 32767;
    for (const auto* table : {&segments, &ferries}) {
        for (int32_t code = 0; code < kCodes; ++code) {
            if (!(*table)[static_cast<size_t>(code)].active) {
                continue;
            }
            const auto [first, second] = MalusOf(*table, code);
            smallest =
                std::min({smallest, static_cast<int32_t>(first), static_cast<int32_t>(second)});
        }
    }
    if (smallest < -98) {
        return kFreeMalus;
    }
    return static_cast<int16_t>(std::min<int32_t>(smallest, kBlockingMalus));
}

std::pair<int16_t, int16_t> AttributeValueTable::GetSegmentMalus(int32_t code) const {
    return MalusOf(segments, code);
}

std::pair<int16_t, int16_t> AttributeValueTable::GetFerryMalus(int32_t code) const {
    return MalusOf(ferries, code);
}

DynamicParameter::DynamicParameter() : m_Points{{0, 0}, {255, 255}} {
    for (std::size_t v = 0; v < m_SpeedTable.size(); ++v) {
        m_SpeedTable[v] = static_cast<uint8_t>(v);
    }
}

bool DynamicParameter::SetProfile(const std::vector<SpeedPoint>& points) {
    for (size_t i = 1; i < points.size(); ++i) {
        if (points[i].baseSpeed < points[i - 1].baseSpeed ||
            points[i].mappedSpeed < points[i - 1].mappedSpeed) {
            return false;
        }
    }
    m_Points = points;
    m_SpeedTable[0] = 0;
    for (size_t j = 1; j < points.size(); ++j) {
        const int32_t x0 = points[j - 1].baseSpeed;
        const int32_t y0 = points[j - 1].mappedSpeed;
        const int32_t x1 = points[j].baseSpeed;
        const int32_t y1 = points[j].mappedSpeed;
        const int32_t dx = x1 - x0;
        const int32_t dy = y1 - y0;
        for (int32_t x = x0 + 1; x < x1; ++x) {
            // Adding dx / 2 rounds to the nearest, as dy cannot be negative after the check above.
            // From (0, 0) to (100, 20), x = 13 gives (260 + 50) / 100 = 3, while x = 1 gives 0 and
            // is stored as 1, so a non-zero profile value does not read as speed 0. Points with
            // equal base speed skip this loop, which keeps dx = 0 out of the division.
            const int32_t y = y0 + ((x - x0) * dy + dx / 2) / dx;
            m_SpeedTable[static_cast<size_t>(x)] = static_cast<uint8_t>(y == 0 ? 1 : y);
        }
        m_SpeedTable[static_cast<size_t>(x1)] = static_cast<uint8_t>(y1);
    }
    if (!points.empty()) {
        for (int32_t x = points.back().baseSpeed + 1; x < 256; ++x) {
            m_SpeedTable[static_cast<size_t>(x)] = points.back().mappedSpeed;
        }
    }
    return true;
}

void CurrTime::AddMilliseconds(uint32_t d) noexcept {
    seconds = static_cast<int32_t>(seconds + static_cast<int64_t>(d / 1000));
    // Needs milliseconds in 0..999, which leaves at most one second to carry: 5 s 800 ms plus 2300
    // gives 7 s 1100 ms, then 8 s 100 ms.
    milliseconds = static_cast<int16_t>(milliseconds + static_cast<int32_t>(d % 1000));
    if (milliseconds >= 1000) {
        ++seconds;
        milliseconds = static_cast<int16_t>(milliseconds - 1000);
    }
}

void CurrTime::SubtractMilliseconds(uint32_t d) noexcept {
    seconds = static_cast<int32_t>(seconds - static_cast<int64_t>(d / 1000));
    milliseconds = static_cast<int16_t>(milliseconds - static_cast<int32_t>(d % 1000));
    // One borrow is enough for the same reason: 5 s 200 ms minus 1300 gives 4 s -100 ms, then 3 s
    // 900 ms.
    if (milliseconds < 0) {
        --seconds;
        milliseconds = static_cast<int16_t>(milliseconds + 1000);
    }
}

} // namespace rtg
