#pragma once
// MalusValue: one malus or factor of the route options, the router parameters and the
// road-attribute tables, on the common scale -99..2501 where 2501 means blocked (the roads,
// turns or classes it applies to are not used at all) and 2500 is an ordinary, very high
// malus. Set clamps and never fails; setters that take a malus from a client refuse values
// outside the scale before anything is stored, so they check before they call Set.
// A plain value: copy it freely; no thread safety beyond that of an int16.

#include <cstdint>

namespace rtg {

class MalusValue {
public:
    static constexpr int16_t kMinimum = -99;
    static constexpr int16_t kBlocked = 2501;

    constexpr MalusValue() noexcept = default;
    constexpr explicit MalusValue(int16_t value) noexcept { Set(value); }

    // Stores value clamped to kMinimum..kBlocked.
    constexpr void Set(int16_t value) noexcept {
        m_Value = value < kMinimum ? kMinimum : (value > kBlocked ? kBlocked : value);
    }
    constexpr int16_t Get() const noexcept { return m_Value; }
    constexpr bool IsBlocked() const noexcept { return m_Value == kBlocked; }

private:
    int16_t m_Value = 0;
};

} // namespace rtg
