/*
 * Detail levels are translated between their parameter-file names and numbers by a linear search
 * of one shared table, and flags are read from text.
 */
#include "routing/engine/lister/ListerDetailParameter.h"

#include <array>
#include <utility>

namespace rtg::lister {

namespace {

// Both lookups return the first match, so names and levels must each stay unique for a round trip
// to hold.
constexpr std::array<std::pair<const char*, int32_t>, 8> kLevels{{{"BORDERS", 0},
                                                                  {"VERYIMPORTANT", 10},
                                                                  {"STANDARD", 20},
                                                                  {"LESSIMPORTANT", 40},
                                                                  {"OTHEROPPORTUNITIES", 50},
                                                                  {"ININTERSECTION", 224},
                                                                  {"ORTHOGONAL", 240},
                                                                  {"ALL", 255}}};

} // namespace

// The match is exact and case-sensitive: "standard" gives nullopt.
std::optional<int32_t> DetailLevelOfName(const std::string& name) {
    for (const auto& [text, level] : kLevels) {
        if (name == text) {
            return level;
        }
    }
    return std::nullopt;
}

std::string DetailLevelName(int32_t level) {
    for (const auto& [text, value] : kLevels) {
        if (value == level) {
            return text;
        }
    }
    return {};
}

// Other spellings, such as "True", read as false.
bool ListerFlagOfText(const std::string& text) {
    return text == "true" || text == "TRUE" || text == "1";
}

} // namespace rtg::lister
