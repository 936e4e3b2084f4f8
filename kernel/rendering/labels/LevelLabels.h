#pragma once
// The label rules of the map level renderer: which vertices of a line are real, the segment a
// street name sits on, the one-way arrow, the road-number signs (with the shields of the
// United States), the text of a motorway junction and of a town with its postcode, and the
// priority bands of the level renderer's passes.
//
// A line's points are tile-local; a point whose x is kMarkerX at the start or the end of a line
// is a marker: it is never drawn and is no vertex.
//
// Nothing here fails. Threads: plain functions.

#include "platform/base/Rect.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr LONG kMarkerX = 255;

// The band boundaries of the level renderer's passes.
constexpr int32_t kAreaPriority = 80;
constexpr int32_t kStreetPriority = 150;
constexpr int32_t kTownPriority = 400;
constexpr int32_t kLastMapPriority = 50000;

bool BandDrawsAnything(int32_t to);
bool BandDrawsAreas(int32_t from, int32_t to);
bool BandDrawsStreets(int32_t from, int32_t to);
bool BandDrawsTowns(int32_t from, int32_t to);

// The real vertices [first, first + count) of a line, markers at either end left out.
struct VertexRange {
    int32_t first = 0;
    int32_t count = 0;
};
VertexRange RealVertices(std::span<const POINT> points);

// max(|dx|, |dy|) + min(|dx|, |dy|) / 2.
double OctagonalLength(POINT a, POINT b);
// The index of the start of the longest real segment (the first on ties); first for two
// vertices. The range must hold at least two vertices.
int32_t LongestSegment(std::span<const POINT> points, VertexRange range);
// The middle vertex for an odd count, else the midpoint of the two middle vertices.
POINT LineMiddle(std::span<const POINT> points, VertexRange range);

enum class EOneway { owNone, owForward, owBackward };
// The arrow of a one-way street: none with both flags, neither, or when the line from its first
// to its last real vertex is 50 pixels or shorter (map length over scale).
EOneway OnewayArrow(bool forward, bool backward, double mapLength, double scale);

// The name part of a street name: up to the first '/' or control character.
std::string_view StreetNamePart(std::string_view name);

// One road-number sign: its text, the point it stands on, its priority and its style (the
// shield kind 0 interstate, 1 US route, 2 other; 3 a plain sign).
struct RoadSign {
    std::string text;
    POINT at{};
    int32_t priority = 0;
    int32_t style = 0;
};
constexpr int32_t kPlainSign = 3;
constexpr int32_t kShieldCountry = 100;
// The country number of a category code: code mod 1000, above 300 counted as 49.
int32_t CountryNumber(int32_t categoryCode);
std::vector<RoadSign> RoadNumberSigns(std::string_view roadNumber, int32_t countryNumber,
                                      int32_t nameType, std::span<const POINT> points,
                                      VertexRange range);

// The label of a motorway junction: its type prefix removed, and with shortName only the
// trailing bracketed group ("Nord (12)" gives "(12)", a name not ending in ')' gives "").
std::string JunctionLabel(std::string_view name, bool shortName);
std::string ShortJunctionName(std::string_view name);

// A country's postcode prefix as a label carries it: cut to maxLength characters and followed
// by a blank; empty stays empty.
std::string PostcodePrefix(std::string_view prefix, size_t maxLength);
// The text of a town label: prefixes, postcode and name when postcodes are shown and both
// prefix A and the postcode are there; the name otherwise.
std::string TownLabelText(std::string_view name, std::string_view postcode,
                          std::string_view prefixA, std::string_view prefixB, bool showPostcode);
