#pragma once
// The values a reverse search works with: the locator's parameters, one found address, the
// working record of one linked road segment, the result codes that stay inside the reverse
// locating library and its log channel. Plain values; any thread.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <vector>

namespace reverse {

// Every line the reverse locating library logs goes to this channel.
inline constexpr const char* kChannel = "ReverseZudoradaZev";

inline constexpr int32_t kOk = 0;
// The open found no map data set under the path.
inline constexpr int32_t kNoDataSet = -1;
// CloseRoutingData without open data.
inline constexpr int32_t kNothingToClose = -5000;
// An index out of range, or no stored result.
inline constexpr int32_t kNoResult = -5010;
// No map data set was found under the path (turned into kNoDataSet).
inline constexpr int32_t kNoDataSetFound = -5040;
// The routing map data or the linker could not be set up.
inline constexpr int32_t kNoLinker = -5050;
// A country, link or network record that cannot be read.
inline constexpr int32_t kNotReadable = -5100;
// The country's map data set cannot be opened.
inline constexpr int32_t kCannotOpen = -5200;
// The link request or response could not be made.
inline constexpr int32_t kNoRequest = -5300;
// The waypoint linker failed.
inline constexpr int32_t kLinkingFailed = -5350;
// Map data that are there could not be read (ReverseLocator::DataFailure says which).
inline constexpr int32_t kUnreadableData = -5400;

// The country code type that writes the country as its decimal code.
inline constexpr int32_t kCountryAsCode = 7;
// Filter modes: every candidate; only those with a street name; also one per street.
inline constexpr int32_t kKeepAll = 0;
inline constexpr int32_t kNamedOnly = 1;
inline constexpr int32_t kOnePerStreet = 2;

// Sides of a request point against a house-number range.
inline constexpr int32_t kRangeSide = 0;
inline constexpr int32_t kOppositeSide = 1;
inline constexpr int32_t kUnknownSide = 2;

} // namespace reverse

struct ReverseLocatorParameters {
    Utf8String language;         // a three-letter language code; empty by default
    int32_t countryCodeType = 3; // 7: the code as text; 0: the name; else a name type
    int32_t targetSize = 20;     // the most results a search reports
    int32_t tolerance = 160;     // percent
    int32_t filterMode = reverse::kOnePerStreet;
};

struct ReverseLocationResult {
    Utf8String country;
    Utf8String state;
    Utf8String postalCode;
    Utf8String city;
    Utf8String cityDistrict;
    Utf8String street;
    Utf8String houseNumber;
    int32_t side = 0; // reverse::kRangeSide, kOppositeSide or kUnknownSide
    double x = 0.0;   // the point on the linked segment nearest to the request (map units)
    double y = 0.0;
};

using ReverseResultList = std::vector<ReverseLocationResult>;

// One road segment the request point was linked to.
struct LinkedSegment {
    double requestX = 0.0;
    double requestY = 0.0;
    double linkedX = 0.0;
    double linkedY = 0.0;
    UniqueGeoID beginNode;
    UniqueGeoID endNode;
    uint32_t tile = 0; // column << 16 | row
    int32_t country = 0;
    uint16_t linkIndex = 0;
    int32_t beginX = 0;
    int32_t beginY = 0;
    int32_t endX = 0;
    int32_t endY = 0;
    // The piece of the street's polyline that holds the linked point.
    int32_t pieceX1 = 0;
    int32_t pieceY1 = 0;
    int32_t pieceX2 = 0;
    int32_t pieceY2 = 0;
};
