#pragma once
// The drawing data of a route: what the routing view draws of each alternative in one paint
// (line items per route-list entry, station symbols, navigation hints, quick infos, corridor
// objects), or in the thin mode only the alternative's points with its ferry stretches, or,
// for a route without results, its stations. The builders work on the alternative's data
// given to them; the route object calls them under its data lock. The VARIANT form is the one
// GetRouteLineData hands to clients without the private interface.
//
// A station entry other than the start stands where its entry's polyline ends: the route list
// writes a leg's end station onto the leg's last segment, whose own position is where that
// segment begins, so the symbol would otherwise sit one segment short of the station.

#include "common/bstr/ExtBSTR.h"
#include "common/coord/GeoRect.h"
#include "platform/base/Rect.h"
#include "platform/com/Variant.h"
#include "routing/base/RouteListEntry.h"
#include "routing/base/Station.h"
#include "routing/lister/results/ResultListTree.h"
#include "routing/lister/results/RouteCorridorObject.h"

#include <cstdint>
#include <vector>

namespace rtg {

// The request flags of the drawing calls.
namespace drawrequest {
inline constexpr int32_t RouteLines = 0x01;
inline constexpr int32_t CorridorObjects = 0x02;
inline constexpr int32_t CorridorLines = 0x04;
inline constexpr int32_t NavigationHints = 0x08;
inline constexpr int32_t StationSymbols = 0x10;
inline constexpr int32_t QuickInfos = 0x40;
inline constexpr int32_t Thin = 0x80;
inline constexpr int32_t StationsOnly = 512;
} // namespace drawrequest

// Symbol kinds of a line item.
inline constexpr int32_t kStationSymbol = 16;
inline constexpr int32_t kSignSymbol = 32;

struct DrawLineItem {
    std::vector<POINT> Points; // with points only
    POINT End{};
    POINT Start{};
    int32_t PointCount = 0;
    int32_t SegmentType = 0;
    int32_t LineKind = 0;
    int32_t SymbolKind = 0;
    ExtBSTR Text;
    int32_t CountryCode = 0;
    int32_t Reserved = 0;
};

struct StationSymbol {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t LineItem = 0;
    int16_t Kind = 0;          // 0 start, 1 on the way, 2 destination
    std::vector<POINT> Points; // the station's multi-points (stations-only data)
};

struct QuickInfoItem {
    int32_t LineItem = 0;
    const ExtBSTR* Text = nullptr; // owned by the alternative's data
};

struct CorridorDrawItem {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t RouteX = -1; // the route point; -1 without corridor lines
    int32_t RouteY = -1;
};

struct AltDrawData {
    std::vector<DrawLineItem> LineItems;
    std::vector<StationSymbol> StationSymbols;
    std::vector<POINT> ThinPoints;
    std::vector<int32_t> ThinStretches; // pairs (first, last) of point indices
    std::vector<int32_t> NavigationHints;
    std::vector<QuickInfoItem> QuickInfos;
    std::vector<CorridorDrawItem> CorridorItems;

    bool Empty() const noexcept {
        return LineItems.empty() && StationSymbols.empty() && ThinPoints.empty() &&
               CorridorItems.empty();
    }
};

// Record i belongs to alternative i; records of alternatives not drawn are empty.
struct RouteDrawData {
    std::vector<AltDrawData> Alternatives;
    void Clear() noexcept { Alternatives.clear(); }
};

// What the builders read of one alternative.
struct AltDrawSource {
    const std::vector<RouteListEntry>* Entries = nullptr;
    const std::vector<RouteCorridorObject>* CorridorObjects = nullptr;
    CResultListTree* Tree = nullptr; // walked with a position of its own, not changed
    const std::vector<ExtBSTR>* SignTexts = nullptr;      // one per entry
    const std::vector<ExtBSTR>* QuickInfoTexts = nullptr; // one per entry, with 0x40
    GeoRect RouteRect;
    GeoRect CorridorRect;
    int32_t PointCount = 0;
};

// A drawing rectangle in either orientation of its y axis as a GeoRect (top the greater y).
GeoRect DrawRect(const RECT& rect) noexcept;

// The sign texts of the entries: station entries their node text; entries of a manoeuvre
// with a sign (types 5, 7, 8, 9, and 2 or 3 on road type 5) the first part of their group's
// manoeuvre text (up to "@"; a text without "@" counts whole), with "=> " and the rest after
// a line break; the others their road text (motorways) or its part after the last "/" or
// "\".
std::vector<ExtBSTR> BuildSignTexts(const std::vector<RouteListEntry>& entries);

// The record of one alternative in the normal mode; false when nothing of it is drawn.
bool BuildAltDrawData(const AltDrawSource& source, const GeoRect& rect, bool withPoints,
                      int32_t flags, AltDrawData& out);
// The record of one alternative in the thin mode; false when it has no points or its entries
// hold more points than its count ("Inconsistency in AmountPoints").
bool BuildThinDrawData(const AltDrawSource& source, AltDrawData& out);
// The stations-only record: the stations in rect; false when none lies there.
bool BuildStationsDrawData(const CStationVector& stations, const GeoRect& rect, AltDrawData& out);

// The VARIANT form of data (flags as the drawing call returned them) into out (overwritten):
// E_OUTOFMEMORY when an array cannot be made, out then empty.
HRESULT DrawDataVariant(const RouteDrawData& data, int32_t flags, VARIANT& out);

} // namespace rtg
