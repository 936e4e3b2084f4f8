#pragma once
// The rules that the node expansion applies to each link of a settled node, as plain
// functions: the exemptions of a banned turn, the levelling test with its per-side level byte,
// and the street-name preference.
//
// Nothing here fails. A link whose street name cannot be read, or that has none, simply does
// not match the preferred names. One search's thread.

#include "routing/base/TileBox.h"
#include "routing/engine/PrecomputedRouterParameter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtg {

// Exemption bits of a banned turn.
namespace banexemption {
inline constexpr uint8_t TruckOnly = 0x01;
inline constexpr uint8_t Authorized = 0x02;
inline constexpr uint8_t Emergency = 0x04;
inline constexpr uint8_t Project = 0x08;
} // namespace banexemption

// Whether a listed banned turn with the given exemption bits may be taken: a truck-only ban
// does not bind other vehicles; a ban lifted for authorised, emergency or project vehicles is
// lifted when the matching Ignore...BannedTurns is set, at the largest matching cost
// (extraCost; 0 otherwise).
bool BannedTurnPassable(const PrecomputedRouterParameter& p, uint8_t exemptions,
                        int32_t& extraCost);

// The turn key of a node: the leaving link's position in the high nibble, the entering link's
// in the low one.
constexpr uint8_t TurnKey(uint8_t enteringPosition, uint8_t leavingPosition) {
    return static_cast<uint8_t>(((leavingPosition & 0x0F) << 4) | (enteringPosition & 0x0F));
}

// The distance in tiles from a tile to a box: the larger of the column and the row gap, 0
// inside. An empty box is infinitely far (INT32_MAX).
int32_t TileDistanceToBox(uint32_t tileNumber, const TileBox& box);

// The levelling test of a link of networkClass in a tile whose level bits are tileLevelBits,
// seen from a node in tileNumber: class 0 and tiles with level bits always pass; a class with
// unlimited scope or not above the level byte passes and, unless the link keeps the level,
// sets the level byte to its class; any other link passes only within its scope of the nearer
// waypoint box.
bool PassesLevelling(const PrecomputedRouterParameter& p, uint8_t networkClass, bool keepsLevel,
                     uint8_t tileLevelBits, uint32_t tileNumber, const TileBox& startBox,
                     const TileBox& destinationBox, uint8_t& levelByte);

// The preferred street names of a request and the test of a link's name against them. Names
// are compared normalised: only capitals A to Z, digits and "/" kept, every "S" of a run of
// two or more dropped, split at "/".
class StreetNamePreference {
public:
    StreetNamePreference() = default;
    // The request's names, separated by "/".
    explicit StreetNamePreference(std::string_view preferred);

    bool IsActive() const { return !m_Names.empty(); }
    // False for a link without a name.
    bool Matches(std::string_view linkName) const;

    static std::string Normalise(std::string_view name);

private:
    std::vector<std::string> m_Names;
};

} // namespace rtg
