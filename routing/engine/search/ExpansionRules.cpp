// Turn ban exemptions, the levelling test and the street-name preference.

#include "routing/engine/search/ExpansionRules.h"

#include "kernel/network/VehicleProfile.h"

#include <algorithm>

namespace rtg {

// The bits are tested one by one, so a ban that carries several exemptions is lifted as soon as
// one of them matches.
bool BannedTurnPassable(const PrecomputedRouterParameter& p, uint8_t exemptions,
                        int32_t& extraCost) {
    extraCost = 0;
    // Returns before the rules are read, so a vehicle that is not a truck pays nothing even when
    // other bits are set too.
    if ((exemptions & banexemption::TruckOnly) != 0 && p.VehicleType != vehicletype::Truck) {
        return true;
    }
    bool lifted = false;
    const struct {
        uint8_t bit;
        bool ignore;
        int32_t cost;
    } rules[] = {
        {banexemption::Authorized, p.IgnoreFreeForAuthorizedVehiclesBannedTurns,
         p.FreeForAuthorizedVehiclesBannedTurnsCost},
        {banexemption::Emergency, p.IgnoreFreeForEmergencyBannedTurns,
         p.FreeForEmergencyBannedTurnsCost},
        {banexemption::Project, p.IgnoreFreeForProjectBannedTurns, p.FreeForProjectBannedTurnsCost},
    };
    for (const auto& rule : rules) {
        if ((exemptions & rule.bit) != 0 && rule.ignore) {
            // The first matching rule assigns its cost outright and later ones raise it: costs of
            // 50 and 80 give 80, and a single negative cost is kept instead of being lifted to 0.
            extraCost = lifted ? std::max(extraCost, rule.cost) : rule.cost;
            lifted = true;
        }
    }
    if (!lifted) {
        extraCost = 0;
    }
    return lifted;
}

int32_t TileDistanceToBox(uint32_t tileNumber, const TileBox& box) {
    // Must come before the gaps: with low above high the lambda would still return a finite
    // number.
    if (box.FirstMin() > box.FirstMax() || box.SecondMin() > box.SecondMax()) {
        return INT32_MAX;
    }
    // Each half of the tile number is read as signed, so 0xFFFF is column -1.
    const int32_t column = static_cast<int16_t>(tileNumber >> 16);
    const int32_t row = static_cast<int16_t>(tileNumber & 0xFFFF);
    auto gap = [](int32_t value, int32_t low, int32_t high) {
        return value < low ? low - value : (value > high ? value - high : 0);
    };
    // For columns 10 to 12 and rows 5 to 6, tile (15, 4) has gaps 3 and 1 and so lies 3 away.
    return std::max(gap(column, box.FirstMin(), box.FirstMax()),
                    gap(row, box.SecondMin(), box.SecondMax()));
}

bool PassesLevelling(const PrecomputedRouterParameter& p, uint8_t networkClass, bool keepsLevel,
                     uint8_t tileLevelBits, uint32_t tileNumber, const TileBox& startBox,
                     const TileBox& destinationBox, uint8_t& levelByte) {
    if (networkClass == 0 || tileLevelBits != 0) {
        return true;
    }
    const int16_t scope = p.GetEffectiveLevellingScope()[networkClass & 7];
    // A negative scope means unlimited. The byte can move both ways: class 2 under byte 4 lowers
    // it to 2, after which class 3 needs its scope, while an unlimited class 5 raises it to 5.
    if (scope < 0 || networkClass <= levelByte) {
        if (!keepsLevel) {
            levelByte = networkClass;
        }
        return true;
    }
    const int32_t d = std::min(TileDistanceToBox(tileNumber, startBox),
                               TileDistanceToBox(tileNumber, destinationBox));
    // The level byte stays as it was here. An empty box yields INT32_MAX, so the other box
    // decides, and two empty boxes fail every limited scope.
    return d <= scope;
}

StreetNamePreference::StreetNamePreference(std::string_view preferred) {
    const std::string normal = Normalise(preferred);
    size_t begin = 0;
    // Empty parts are skipped, so a text of slashes alone leaves no names and the preference
    // inactive.
    while (begin <= normal.size()) {
        const size_t end = std::min(normal.find('/', begin), normal.size());
        if (end > begin) {
            m_Names.emplace_back(normal.substr(begin, end - begin));
        }
        begin = end + 1;
    }
}

std::string StreetNamePreference::Normalise(std::string_view name) {
    std::string kept;
    for (const char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/') {
            kept.push_back(c);
        }
    }
    // Runs are sought only after filtering, so an S on either side of a dropped character counts
    // as one run. "HAUPTSTRASSE 12" becomes "HAUPTSTRAE12"; lower-case letters are dropped, not
    // converted.
    std::string out;
    for (size_t i = 0; i < kept.size();) {
        if (kept[i] != 'S') {
            out.push_back(kept[i++]);
            continue;
        }
        size_t run = i;
        while (run < kept.size() && kept[run] == 'S') {
            ++run;
        }
        if (run - i == 1) {
            out.push_back('S');
        }
        i = run;
    }
    return out;
}

bool StreetNamePreference::Matches(std::string_view linkName) const {
    const std::string normal = Normalise(linkName);
    size_t begin = 0;
    while (begin < normal.size()) {
        const size_t end = std::min(normal.find('/', begin), normal.size());
        const std::string_view part(normal.data() + begin, end - begin);
        // A whole part must equal a preferred name; a mere substring does not match.
        if (!part.empty() && std::find(m_Names.begin(), m_Names.end(), part) != m_Names.end()) {
            return true;
        }
        begin = end + 1;
    }
    return false;
}

} // namespace rtg
