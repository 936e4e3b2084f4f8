/*
 * Turns one linked road segment into addresses. BuildResult first looks for the map's line record
 * of the segment, which yields street, postal code, city, state and house number; only when no
 * such line is found does it combine the nearest town point with the street name of the routing
 * network. On both ways a result passes the linker's AcceptResult, then CompleteResult, then
 * Append. Data, parameters and the result list are reached through m_linker, while cursors are
 * local to each call and their position carries meaning between steps.
 */
#include "kernel/locating/reverse/SegmentAddress.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/PlanarGeometry.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/cursors/GcdTableCursors.h"
#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/geoaccess/cursors/GeoSearch.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/geoaccess/records/PointReader.h"
#include "kernel/locating/reverse/HouseNumberInterpolator.h"
#include "kernel/locating/reverse/ReverseLinker.h"
#include "kernel/locating/reverse/ReverseLocatingData.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgSuperSegmentHelper.h"
#include "kernel/network/SegmentNameReader.h"

#include <climits>
#include <set>
#include <string>
#include <utility>

namespace {

constexpr int32_t kStateNameType = 3;
constexpr int32_t kStateLevel = 4;
constexpr uint16_t kLowestCategory = 0;
constexpr uint16_t kHighestCategory = 255;
constexpr uint8_t kMapLevel = 1;
constexpr double kPercent = 0.01;

// The ends of a line to look for in a tile, in grid positions.
struct LineEnds {
    uint32_t tile = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};

// Tile 0x00120034 has column 18 (0x12) and row 52 (0x34).
int32_t TileColumn(uint32_t tile) {
    return static_cast<int32_t>(tile >> 16);
}
int32_t TileRow(uint32_t tile) {
    return static_cast<int32_t>(tile & 0xFFFF);
}

// A node's offset in the tile (0 to 254 for a node of the tile or on its far border).
XYNOffset OffsetInTile(uint32_t tile, int32_t x, int32_t y, uint8_t n) {
    // The cast keeps only the low eight bits, so the node must belong to this very tile; one from
    // elsewhere would give a wrong offset without an error.
    return {static_cast<uint8_t>(x - TileColumn(tile) * kTileGridSize),
            static_cast<uint8_t>(y - TileRow(tile) * kTileGridSize), n};
}

// The points of the cursor's current line as a flat x, y, x, y list. A failed read gives an empty
// list, which SameEnds and FindLinePiece both treat as no match.
std::vector<int32_t> LinePoints(LineRecordCursor& cursor) {
    int32_t count = 0;
    // The count is tested before it becomes a size, since a negative one would turn into a huge
    // allocation.
    if (cursor.GetPointCount(count) != 0 || count <= 0) {
        return {};
    }
    std::vector<int32_t> coordinates(2 * static_cast<size_t>(count));
    if (cursor.GetPoints(coordinates.data()) != 0) {
        return {};
    }
    return coordinates;
}

// Compares the first and last points only, in either direction: a line from (1,1) to (5,5) matches
// one from (5,5) to (1,1), whatever lies between.
bool SameEnds(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    // Without this guard the subtraction of 2 below would wrap around for an empty list.
    if (a.size() < 2 || b.size() < 2) {
        return false;
    }
    const size_t la = a.size() - 2;
    const size_t lb = b.size() - 2;
    return (a[0] == b[0] && a[1] == b[1] && a[la] == b[lb] && a[la + 1] == b[lb + 1]) ||
           (a[0] == b[lb] && a[1] == b[lb + 1] && a[la] == b[0] && a[la + 1] == b[1]);
}

// The city record a reference names; false when the cursor cannot stand on exactly that one.
bool MoveToCity(CityRecordCursor& cursor, const GeoObjectId& reference) {
    if (cursor.MoveToRecord(static_cast<uint32_t>(reference.low), reference.high) != 0) {
        return false;
    }
    GeoObjectId at;
    return cursor.GetID(at) == 0 && at == reference;
}

Utf8String ToUtf8(const WideString& text) {
    return Utf8String(text.CStr());
}

void LogNotReadable() {
    LogFormat(reverse::kChannel, loglevel::Error, "ERROR %d", reverse::kNotReadable);
}

} // namespace

void SegmentAddress::BuildResult(const LinkedSegment& segment) {
    // True means that a line was found, not that an address was stored. A line whose address the
    // filter refuses therefore adds nothing, and no town address takes its place.
    if (ReadLineAddress(segment)) {
        return;
    }
    ReverseLocationResult result;
    // The codes of both reads are ignored: whichever fails leaves its fields empty, and
    // AcceptResult decides on what was gathered.
    NearestTownAddress(segment, result);
    ReadStreetFromNetwork(segment, result);
    if (m_linker.AcceptResult(result)) {
        m_linker.CompleteResult(segment, result);
        m_linker.Append(std::move(result));
    }
}

bool SegmentAddress::ReadLineAddress(const LinkedSegment& segment) {
    ReverseLocatingData& data = m_linker.Data();
    GeoAccessSource* source = data.GetCountrySource(segment.country);
    if (source == nullptr) {
        return false;
    }
    LineRecordCursor cursor(source);
    CUniqueEdge edge;
    edge.dataSetId = static_cast<int16_t>(segment.country);
    edge.tileNumber = segment.tile;
    edge.from =
        OffsetInTile(segment.tile, segment.beginX, segment.beginY, segment.beginNode.offset.n);
    edge.to = OffsetInTile(segment.tile, segment.endX, segment.endY, segment.endNode.offset.n);
    std::vector<CUniqueEdge> chain;
    const RtgMapData* set = data.MapData();
    // The helper is asked only when the routing data hold the country. If it fails, its chain is
    // dropped and the segment's own ends are searched instead.
    if (set != nullptr && set->FindMapDataByCountry(static_cast<uint16_t>(segment.country))) {
        RtgSuperSegmentHelper helper;
        helper.SetMapData(set);
        int32_t representative = 0;
        if (helper.GetSuperSegment(edge, chain, representative) != 0) {
            chain.clear();
        }
    }
    std::vector<LineEnds> candidates;
    if (chain.empty()) {
        LogText(reverse::kChannel, loglevel::Trace, "No SuperSegment found.");
        candidates.push_back(
            {segment.tile, segment.beginX, segment.beginY, segment.endX, segment.endY});
    }
    for (const CUniqueEdge& piece : chain) {
        // The reverse of OffsetInTile: each piece has its own tile, whose origin is added back to
        // give grid positions.
        const int32_t x0 = TileColumn(piece.tileNumber) * kTileGridSize;
        const int32_t y0 = TileRow(piece.tileNumber) * kTileGridSize;
        candidates.push_back({piece.tileNumber, x0 + piece.from.x, y0 + piece.from.y,
                              x0 + piece.to.x, y0 + piece.to.y});
    }
    // The map keeps one line record per network edge, so of the chain's lines the one that
    // holds the linked point is taken; the first line found stands when none does.
    const LineEnds* found = nullptr;
    for (const LineEnds& ends : candidates) {
        if (cursor.FindByEndpoints(ends.tile, ends.x1, ends.y1, ends.x2, ends.y2) != 0) {
            continue;
        }
        if (found == nullptr) {
            // Points into candidates, which must not grow from here on.
            found = &ends;
        }
        // FindLinePiece writes the piece it finds into its argument, so a copy takes it and the
        // caller's segment stays as it was.
        LinkedSegment probe = segment;
        if (FindLinePiece(LinePoints(cursor), segment.linkedX, segment.linkedY, probe)) {
            found = &ends;
            break;
        }
    }
    // The search is repeated because the loop may have moved the cursor on. If only the first of
    // three candidates has a line and it does not hold the point, the cursor was last sent after
    // the third.
    if (found == nullptr ||
        cursor.FindByEndpoints(found->tile, found->x1, found->y1, found->x2, found->y2) != 0) {
        return false;
    }
    // Read now, because MoveNext below replaces the record that the cursor stands on.
    const std::vector<int32_t> matched = LinePoints(cursor);
    ReverseLocationResult first;
    // A refused first line does not stop the second from being tried; each is stored on its own
    // merits.
    if (ReadAddressFromLine(cursor, segment, first) == 0) {
        m_linker.Append(std::move(first));
    }
    // A second line record over the same geometry, such as the other side's numbers.
    if (cursor.MoveNext() == 0 && !cursor.IsAtEnd() && SameEnds(LinePoints(cursor), matched)) {
        ReverseLocationResult second;
        if (ReadAddressFromLine(cursor, segment, second) == 0) {
            m_linker.Append(std::move(second));
        }
    }
    return true;
}

int32_t SegmentAddress::ReadAddressFromLine(LineRecordCursor& cursor, const LinkedSegment& segment,
                                            ReverseLocationResult& result) {
    // The interpolator needs the polyline piece under the linked point, so it gets this copy;
    // CompleteResult gets the segment as it came in.
    LinkedSegment piece = segment;
    // A line that was taken only because it was found first, without holding the linked point,
    // ends here without an address.
    if (!FindLinePiece(LinePoints(cursor), segment.linkedX, segment.linkedY, piece)) {
        return -1;
    }
    if (ReadLineNames(cursor, result) != 0) {
        return -1;
    }
    HouseNumberInterpolator numbers;
    numbers.ReadHouseNumber(cursor, piece, result);
    // Tested after the house number is read, so the filter sees the filled address. After -1 the
    // result may be half filled and the caller drops it.
    if (!m_linker.AcceptResult(result)) {
        return -1;
    }
    m_linker.CompleteResult(segment, result);
    return 0;
}

// Takes the first piece that holds the point, so a point on a shared corner belongs to the earlier
// piece. When none does, segment is left unchanged.
bool SegmentAddress::FindLinePiece(const std::vector<int32_t>& coordinates, double x, double y,
                                   LinkedSegment& segment) {
    // Three points are six numbers, so i takes 0 and 2. Adding 3 to i, rather than subtracting
    // from the size, keeps an empty list from wrapping around.
    for (size_t i = 0; i + 3 < coordinates.size(); i += 2) {
        if (IsPointOnSegment(x, y, coordinates[i], coordinates[i + 1], coordinates[i + 2],
                             coordinates[i + 3], true) != 0) {
            segment.pieceX1 = coordinates[i];
            segment.pieceY1 = coordinates[i + 1];
            segment.pieceX2 = coordinates[i + 2];
            segment.pieceY2 = coordinates[i + 3];
            return true;
        }
    }
    return false;
}

int16_t SegmentAddress::LanguageId(GeoAccessSource& source) const {
    LanguageCursor languages;
    languages.SetSource(&source);
    int16_t id = MARCTransform::kUndefinedId;
    const std::string code(m_linker.Parameters().language.CStr());
    // Only a failed lookup that left 0 becomes the undefined id, as 0 is a language id too; a 0
    // from a successful lookup stands.
    if (languages.LookupLanguageId(code.c_str(), id) != 0 && id == 0) {
        id = MARCTransform::kUndefinedId;
    }
    return id;
}

Utf8String SegmentAddress::StateOf(CityRecordCursor& town, int16_t language) {
    // The state is the region of the state level above the town's own region: the walk goes
    // up the town's region chain (a region met before ends it), and the state's name is the
    // one of name type 3, else, where the map holds no such name, its name in the language.
    GeoObjectId next;
    // The town cursor must already stand on the city record whose state is wanted.
    if (town.GetParentID(next) != 0) {
        return {};
    }
    RegionRecordCursor region(town.GetSource());
    std::set<std::pair<int32_t, int32_t>> seen;
    // The empty id is tested first, so a region without a parent ends the walk before another
    // record is sought.
    while (next != GeoObjectId{} && seen.insert({next.low, next.high}).second &&
           region.MoveToRecord(static_cast<uint32_t>(next.low), next.high) == 0) {
        if (region.GetType() == kStateLevel) {
            Utf8String name;
            int32_t found = 0;
            if (region.GetNameByType(kStateNameType, language, name, found) == 0 &&
                !name.IsEmpty()) {
                return name;
            }
            return region.GetName(language, name, found) == 0 ? name : Utf8String();
        }
        // Types 6, 5, 4 going up reach the state, whereas 6, 5, 3 stops at 3 and gives an empty
        // text. GetParentID also sets next for the following round.
        if (region.GetType() < kStateLevel || region.GetParentID(next) != 0) {
            break;
        }
    }
    return {};
}

int32_t SegmentAddress::ReadLineNames(LineRecordCursor& cursor, ReverseLocationResult& result) {
    GeoAccessSource* source = cursor.GetSource();
    if (source == nullptr) {
        return reverse::kNotReadable;
    }
    const int16_t language = LanguageId(*source);
    // The caller drops the line on any code but 0. Street and postal code must be readable, but a
    // city that cannot be read only ends the walk below and still answers 0.
    if (const int32_t code = cursor.GetName(language, result.street, nullptr); code != 0) {
        return code;
    }
    uint64_t reference = 0;
    if (cursor.GetPostcode(result.postalCode) != 0 || cursor.GetParentRecord(reference) != 0) {
        return 1;
    }
    // The lower 32 bits are the low part and the upper 32 the high part: 0x0000000200000005 gives
    // low 5, high 2.
    GeoObjectId next{static_cast<int32_t>(reference & 0xFFFFFFFF),
                     static_cast<int32_t>(reference >> 32)};
    // A line that names no city keeps its street and postal code; city, district and state stay
    // empty.
    if (next == GeoObjectId{}) {
        return 0;
    }
    // Up the city hierarchy: the city the line names may be a district of a larger one. A
    // record met before ends the walk, so damaged references cannot loop.
    CityRecordCursor city(source);
    std::set<std::pair<int32_t, int32_t>> seen;
    bool top = false;
    bool read = false;
    while (seen.insert({next.low, next.high}).second && MoveToCity(city, next)) {
        Utf8String name;
        int32_t found = 0;
        if (city.GetName(language, name, found) != 0) {
            break;
        }
        // Each step up moves the last name down to the district. A line in A, below B, ends with
        // district A and city B; with C above B it ends with district B and city C, and A is lost.
        if (read) {
            result.cityDistrict = result.city;
        }
        result.city = name;
        read = true;
        GeoObjectId parent;
        if (city.GetParentRecord(parent) != 0) {
            break;
        }
        if (parent == GeoObjectId{}) {
            top = true;
            break;
        }
        next = parent;
    }
    // Set only when the cursor stands on a record without a parent, which is where StateOf starts
    // reading. A walk that broke off or met a loop leaves the state empty.
    if (top) {
        result.state = StateOf(city, language);
    }
    return 0;
}

int32_t SegmentAddress::NearestTownAddress(const LinkedSegment& segment,
                                           ReverseLocationResult& result) {
    std::vector<ReverseLocationResult> towns;
    const int32_t code =
        SearchNearestTowns(segment.country, segment.linkedX, segment.linkedY, towns);
    // With no town found the result is left as it came, even when the code is 0.
    if (!towns.empty()) {
        result = towns.front();
    }
    return code;
}

int32_t SegmentAddress::SearchNearestTowns(int32_t country, double x, double y,
                                           std::vector<ReverseLocationResult>& towns) {
    ReverseLocatingData& data = m_linker.Data();
    const ReverseLocatorParameters& parameters = m_linker.Parameters();
    const RtgMapData* set = data.MapData();
    CDataAccess* access =
        set != nullptr ? set->FindMapDataByCountry(static_cast<uint16_t>(country)) : nullptr;
    // May be null while the routing side has the country; towns are then still found, but with the
    // undefined language and without the city lookup of LiftDistrict.
    GeoAccessSource* source = data.GetCountrySource(country);
    if (access == nullptr) {
        return -1;
    }
    // Paired with Unaccess at the end. The loop reads records through this access, so a return
    // added in between would have to release it too.
    if (access->Access() != 0) {
        return reverse::kNotReadable;
    }
    CDataAccess* const accesses[1] = {access};
    CGeoSearch search(accesses, 1);
    GeoResultList list(geosearch::kPoints, geosearch::kPointHandles);
    std::vector<double> distances;
    const qorlib::CPointF point{x, y};
    search.NearestSearch(&point, kLowestCategory, kHighestCategory, 1,
                         static_cast<uint16_t>(parameters.targetSize), list, distances, true, true,
                         0, kMapLevel, nullptr);
    // The default tolerance of 160 percent gives the factor 1.6.
    const double factor = parameters.tolerance * kPercent;
    const int16_t language = source != nullptr ? LanguageId(*source) : MARCTransform::kUndefinedId;
    int32_t nearest = INT_MAX;
    for (uint32_t i = 0; i < list.GetCount() && i < distances.size(); ++i) {
        const auto d = static_cast<int32_t>(distances[i]);
        nearest = std::min(nearest, d);
        // With the nearest town at 100, one at 150 is kept (at most 160) and one at 170 is
        // skipped. A factor of 1 or less switches the limit off, and the first entry is kept at
        // any distance. Distances are compared without their fractions.
        if (!(factor <= 1.0 || d <= factor * nearest || i == 0)) {
            continue;
        }
        const ObjectHandle handle = list.HandleAt(i);
        GeoDataCursor cursor;
        uint16_t dataSet = 0;
        uint8_t namePart = 0;
        // A point whose record cannot be reached is skipped, so the first town stored may come
        // from a later entry of the list.
        if (!search.FindObjectByHandle(handle, cursor, dataSet, namePart) ||
            cursor.PointReader() == nullptr || cursor.PointReader()->IsEOF()) {
            continue;
        }
        ReverseLocationResult town;
        int32_t found = 0;
        // A name that is missing or empty in the result language is replaced by the stored one, so
        // the town need not go without a name.
        if (cursor.PointReader()->GetName(language, town.city, found) != 0 || town.city.IsEmpty()) {
            town.city = cursor.PointReader()->GetStoredName();
        }
        town.country = data.GetCountryText(country, parameters.countryCodeType, language);
        if (source != nullptr) {
            LiftDistrict(*source, GetHandleTile(handle), language, town);
        }
        towns.push_back(std::move(town));
    }
    access->Unaccess();
    return reverse::kOk;
}

void SegmentAddress::LiftDistrict(GeoAccessSource& source, uint32_t tile, int16_t language,
                                  ReverseLocationResult& result) {
    CityRecordCursor cities(&source);
    const int32_t column = TileColumn(tile);
    const int32_t row = TileRow(tile);
    // Begin and end are the same tile, so only the city records of the town point's own tile are
    // looked through.
    for (int32_t code = cities.SelectTileRange(column, row, column, row); code == 0;
         code = cities.MoveNext()) {
        Utf8String name;
        int32_t found = 0;
        if (cities.GetName(language, name, found) != 0 || !(name == result.city)) {
            continue;
        }
        // A town point carries no postal code of its own; its city record does.
        if (result.postalCode.IsEmpty() &&
            (cities.GetPostcode(result.postalCode) != 0 || result.postalCode.IsEmpty())) {
            cities.GetPostcodeFallback(result.postalCode);
        }
        GeoObjectId own;
        GeoObjectId parentId;
        CityRecordCursor parent(&source);
        Utf8String parentName;
        // A record that names itself as its parent is no part of another town. A record of the
        // name without a parent does not end the walk: a later one of that name may lie below
        // another town.
        if (cities.HasParent() && cities.GetID(own) == 0 && cities.GetParentRecord(parentId) == 0 &&
            !(parentId == own) && MoveToCity(parent, parentId) &&
            parent.GetName(language, parentName, found) == 0) {
            // Lifts by one level only, unlike the walk in ReadLineNames. It returns at once
            // because result.city, which the loop compares with, now holds the parent's name.
            result.cityDistrict = result.city;
            result.city = parentName;
            return;
        }
    }
}

int32_t SegmentAddress::ReadStreetFromNetwork(const LinkedSegment& segment,
                                              ReverseLocationResult& result) {
    const RtgMapData* set = m_linker.Data().MapData();
    const uint16_t country = set != nullptr
                                 ? set->FindCountryIndex(static_cast<uint16_t>(segment.country))
                                 : RtgMapData::kNoCountry;
    SegmentNameReader reader(set);
    SegmentNameFacts names;
    const XYNOffset from =
        OffsetInTile(segment.tile, segment.beginX, segment.beginY, segment.beginNode.offset.n);
    const XYNOffset to =
        OffsetInTile(segment.tile, segment.endX, segment.endY, segment.endNode.offset.n);
    // The order matters: without map data the country is kNoCountry, so the reader is never
    // opened. On any failure the street stays as it was and BuildResult goes on with the town
    // alone.
    if (country == RtgMapData::kNoCountry || reader.Open(segment.tile, country) != 0 ||
        reader.FindLine({from.x, from.y, from.n}, {to.x, to.y, to.n}, names) != 0 ||
        !names.lineFound || reader.Reader() == nullptr) {
        LogNotReadable();
        return reverse::kNotReadable;
    }
    // The line's name in the result language (the finder's own name is the one of language 0),
    // else its second name.
    GeoAccessSource* source = m_linker.Data().GetCountrySource(segment.country);
    const int16_t language = source != nullptr ? LanguageId(*source) : MARCTransform::kUndefinedId;
    Utf8String name;
    int32_t found = 0;
    // Whatever a failed read left in name is discarded, so that the second name is used below.
    if (reader.Reader()->GetName(language, name, found) != 0) {
        name = Utf8String();
    }
    result.street = name.IsEmpty() ? ToUtf8(names.secondPoolText) : name;
    return reverse::kOk;
}
