#pragma once
// The names a ferry search gives a ferry, read from the map data (".lv1" files) of a routing
// map data set: the place at each end and the ferry's own name.
//
// A port's name comes from the ferry lines (kind 7) that end at its node, each named
// "left - right": when the first line's left name occurs in that line only and its right name
// in several, the right name is the port's (and the other way round); with two lines that name
// the same two places, the one that is not the other port's name. Otherwise the port takes the
// town nearest to it within 1000 map units each way (a square), where a town of a higher class
// counts 150 map units farther per class, passing over a town named as the other port.
//
// The ferry's name is the name of the map data's combined transport between the two nodes in
// the requested language (its first name when the language has none), else the name of the
// first named ferry line that ends at the departure node; without either, the two port names
// joined by " - ", or the one known alone.
//
// Ends whose country has no map data, and tiles the map data do not hold, give no names. One
// query at a time on the thread that uses the map data set.

#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <string>
#include <vector>

class RtgMapData;

namespace rtg {

// Map units around a port in which its town is searched, each way.
inline constexpr int32_t kFerryPortTownReach = 1000;
// Map units a town counts farther per step of its class.
inline constexpr int32_t kFerryPortTownClassWeight = 150;

// A ferry line's name and its two halves around the first "-" (blanks trimmed).
struct FerryLineName {
    std::u16string whole;
    std::u16string left;
    std::u16string right;
};

// The port's name as the ferry lines ending at it tell it (see above); empty when they do not.
std::u16string PortNameFromFerryLines(const std::vector<FerryLineName>& lines,
                                      const std::u16string& otherPort);

std::u16string FerryPortName(const RtgMapData& data, const UniqueGeoID& node,
                             const std::u16string& otherPort);

// Missing port names (empty) are found first and left in the two texts.
std::u16string FerryName(const RtgMapData& data, const UniqueGeoID& from, const UniqueGeoID& to,
                         int32_t language, std::u16string& portFrom, std::u16string& portTo);

} // namespace rtg
