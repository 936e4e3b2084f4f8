// The linker's searches: the location link with its ring search over the tiles and countries
// around a coordinate, the candidates of one tile, the link descriptions made from them and
// the explicit link of a named element.

#include "common/log/LogClient.h"
#include "kernel/geoaccess/GeoPredicates.h"
#include "kernel/geoaccess/PlanarGeometry.h"
#include "kernel/network/LinkDescriptions.h"
#include "kernel/network/Linker.h"
#include "kernel/network/LinkerError.h"
#include "kernel/network/LinkerProjection.h"
#include "kernel/network/LinkerSegmentFilter.h"
#include "kernel/network/NetLinkIterator.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgRecordCursor.h"
#include "kernel/network/RtgTileAccess.h"

#include <cmath>
#include <optional>
#include <string>

namespace {

constexpr const char* kChannel = "Router";
// Map units along one side of a tile. Dividing a coordinate by it gives the tile index,
// multiplying gives the tile's lower left corner.
constexpr int32_t kTileUnits = 254;
constexpr int32_t kMostBorderCountries = 10;
// A tile index must fit in 16 bits, because a tile number packs x and y into one 32-bit value.
constexpr int32_t kHighestTileIndex = 0xFFFF;
// Has to equal the constant of the same name in LinkerProjection.cpp: tile distances scaled here
// and candidate distances scaled there are put to the same AdmitCandidate test.
constexpr double kUnitMetres = 4.809543;
// The route description field that marks a segment with a shape line in the map data.
constexpr int kShapeField = 15;

// Column in the upper 16 bits, row in the lower 16: x 3 and y 5 give 3 * 65536 + 5 = 196613. Both
// must lie within 0..0xFFFF, or one half would spill into the other; the ring search calls this
// only after FindTileCountry has accepted the indexes.
uint32_t TileNumberOf(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(x) << 16) | static_cast<uint32_t>(y);
}

int32_t TileX(uint32_t tile) {
    return static_cast<int32_t>(tile >> 16);
}

int32_t TileY(uint32_t tile) {
    return static_cast<int32_t>(tile & 0xFFFF);
}

void Log(int32_t level, const char* text) {
    LogText(kChannel, level, text);
}

// Logs the entry and the exit of a step at trace level.
class TraceScope {
public:
    explicit TraceScope(const char* name) : m_name(name) {
        Log(loglevel::Trace, ("--> CLinkerImpl::" + m_name + "()").c_str());
    }
    // Runs on each way out of the traced step, early error returns included, so entry and exit
    // lines stay paired. The name is held as a member for that reason.
    ~TraceScope() { Log(loglevel::Trace, ("<-- CLinkerImpl::" + m_name + "()").c_str()); }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    std::string m_name;
};

// One tile's description and network records with the tile entry they belong to.
struct TileRecords {
    RtgTileAccessor accessor;
    RtgRecordHolder descriptionHolder;
    RtgRecordHolder networkHolder;
    NetworkTileRecord network;
    RouteDescriptionRecord description;

    // The order matters: the accessor must point at the tile before its records are loaded, and
    // the description holder must be loaded before the description is attached to its bytes. The
    // chain stops at the first step that fails, and a false answer means the records must not be
    // read.
    bool Open(CRtgDataAccess* data, uint32_t tile) {
        accessor.Set(data, tile);
        return accessor.HasEntry() &&
               RtgTileIterator::LoadCurrentTile(accessor, descriptionHolder) == 0 &&
               description.Attach(descriptionHolder.Begin(), descriptionHolder.End()) == 0 &&
               RtgTileData::ReadNetworkRecord(accessor, networkHolder) == 0 &&
               AttachNetworkRecord(accessor, networkHolder, network) == 0;
    }
};

// Turns a position inside a tile into map units: offset (4, 100) in tile (10, 20) becomes (10 *
// 254 + 4, 20 * 254 + 100) = (2544, 5180).
qorlib::CPointI GridOf(uint32_t tile, const XYNOffset& offset) {
    return {TileX(tile) * kTileUnits + offset.x, TileY(tile) * kTileUnits + offset.y};
}

// Tells whether segment names matter for this location at all. CollectTileObjects uses it to avoid
// looking up name lines and to pass no name facts to the filter.
bool NeedsSegmentNames(const CLocation& location, const PlausibleSteetNames& names) {
    return names.HasTokens() || location.m_bNeedAnyName || location.m_bNeedStreetName;
}

// Gives a location its link type back on every way out of a pass that links it as another
// type, a throw included.
class LinkTypeRestore {
public:
    explicit LinkTypeRestore(CLocation& location)
        : m_location(location), m_linkType(location.m_nLinkType) {}
    LinkTypeRestore(const LinkTypeRestore&) = delete;
    LinkTypeRestore& operator=(const LinkTypeRestore&) = delete;
    // The location is held by reference, so it must outlive this object. The type is put back at
    // the end of the enclosing block, which is why LinkLocation opens a block of its own for the
    // segment pass.
    ~LinkTypeRestore() { m_location.m_nLinkType = m_linkType; }

private:
    CLocation& m_location;
    int32_t m_linkType;
};

} // namespace

// Rebuilds the list with one entry per country, in country order, so that an entry's position
// equals the country index. FindTileCountry and BorderCountryObjects rely on that when they ask an
// entry for its Result(). Without map data the list stays empty.
void CLinkerImpl::TakeCountriesInUse() {
    m_countryUses.clear();
    if (m_pMapData == nullptr) {
        return;
    }
    for (uint16_t i = 0; i < m_pMapData->CountryCount(); ++i) {
        m_countryUses.push_back(std::make_unique<RtgTileSetUse>(m_pMapData->GetRtgData(i)));
    }
}

// Finds a country whose map data has an entry for the tile. The country rectangle is only a quick
// first sieve, since rectangles of neighbours can overlap; the tile entry decides. On false,
// countryIndex is left as it was.
bool CLinkerImpl::FindTileCountry(int32_t tileX, int32_t tileY, uint16_t& countryIndex) {
    if (m_pMapData == nullptr || tileX < 0 || tileY < 0 || tileX > kHighestTileIndex ||
        tileY > kHighestTileIndex) {
        return false;
    }
    const uint16_t count = m_pMapData->CountryCount();
    // The uses are taken on the first search and again when the number of countries has changed.
    if (m_countryUses.size() != count) {
        TakeCountriesInUse();
    }
    const RangeRect tileRect{tileX * kTileUnits, tileX * kTileUnits + kTileUnits,
                             tileY * kTileUnits, tileY * kTileUnits + kTileUnits};
    for (uint16_t k = 0; k < count; ++k) {
        // The country of the last hit is tried first, as neighbouring tiles mostly share it. With
        // 4 countries and a last hit at 2 the order is 2, 3, 0, 1. With no countries the loop does
        // not run, so there is no division by zero.
        const auto index = static_cast<uint16_t>((m_lastCountry + k) % count);
        const RECT rect = m_pMapData->GetCountryRect(index);
        if (!RectIntersects({rect.left, rect.right, rect.bottom, rect.top}, tileRect)) {
            continue;
        }
        if (index >= m_countryUses.size() || m_countryUses[index]->Result() != 0) {
            continue;
        }
        RtgTileAccessor accessor;
        accessor.Set(m_pMapData->GetRtgData(index), TileNumberOf(tileX, tileY));
        if (accessor.HasEntry()) {
            m_lastCountry = index;
            countryIndex = index;
            return true;
        }
    }
    return false;
}

// Adds the candidates that other countries hold for a tile already searched in the country found.
// It needs a successful FindTileCountry beforehand, which makes sure that map data is present and
// the country uses are taken.
int32_t CLinkerImpl::BorderCountryObjects(uint32_t tile, uint16_t found, const CLocation& location,
                                          int32_t waypointType, int32_t radius, double factor,
                                          int32_t mostCandidates, LinkCandidateList& list) {
    const uint16_t count = m_pMapData->CountryCount();
    const RangeRect tileRect{TileX(tile) * kTileUnits, TileX(tile) * kTileUnits + kTileUnits,
                             TileY(tile) * kTileUnits, TileY(tile) * kTileUnits + kTileUnits};
    int32_t borders = 0;
    // Starting at 1 leaves out the found country itself, whose candidates are in the list already;
    // searching it again would offer them twice.
    for (uint16_t k = 1; k < count && borders < kMostBorderCountries; ++k) {
        const auto index = static_cast<uint16_t>((found + k) % count);
        const RECT rect = m_pMapData->GetCountryRect(index);
        if (!RectIntersects({rect.left, rect.right, rect.bottom, rect.top}, tileRect) ||
            index >= m_countryUses.size() || m_countryUses[index]->Result() != 0) {
            continue;
        }
        RtgTileAccessor accessor;
        accessor.Set(m_pMapData->GetRtgData(index), tile);
        if (!accessor.HasEntry()) {
            continue;
        }
        // Only countries that really have this tile count toward the limit, not those whose
        // rectangle merely touches it.
        ++borders;
        const int32_t result = NearestTileObjects(tile, index, location, waypointType, -1, radius,
                                                  factor, mostCandidates, list);
        if (result < 0) {
            return result;
        }
    }
    return 0;
}

// Links one location in one of three ways: a named element is read directly, a smart location is
// linked as a segment and then as a main node, and other types go through the ring search once. An
// unusable heading is refused before any of that. The internal code NearHighway does not leave
// this method.
int32_t CLinkerImpl::LinkLocation(CLocation& location, LinkDescList& list, int32_t waypointType,
                                  double factor, int32_t mostCandidates) {
    if (IsHeadingTestActive(m_parameters, m_considerRestrictions, location.m_nHeading)) {
        if (const int32_t result = CheckLocationHeading(m_parameters, location.m_nHeading);
            result != 0) {
            return result;
        }
    }
    int32_t result = 0;
    if (location.m_pElementId) {
        CStandardLinkDesc description;
        result = LinkObjectExplicit(location, description, waypointType);
        if (result == 0) {
            list.push_back(std::move(description));
        }
    } else if (location.m_nLinkType == CLocation::ltSmart) {
        {
            // The type must be ltSegment for this pass only. The block ends before the next
            // LinkObjectImplicit call, so that the second pass sees ltSmart again.
            const LinkTypeRestore restore(location);
            location.m_nLinkType = CLocation::ltSegment;
            result = LinkObjectImplicit(location, list, waypointType, m_parameters.MaximumDistance,
                                        factor, 1);
        }
        // NearHighway is no failure: the segment was found, and the code only influences the
        // radius chosen next. Anything else, such as SegmentNotFound, ends the smart link without
        // a main-node pass.
        if (result != 0 && result != linkerr::NearHighway) {
            return result;
        }
        const int32_t radius = SmartMainNodeRadius(m_parameters, result, waypointType);
        // Main nodes go into a list of their own, so the segment found before survives when this
        // pass finds nothing. Only a successful, non-empty result replaces it.
        LinkDescList mainNodes;
        result = LinkObjectImplicit(location, mainNodes, waypointType, radius, factor, 1);
        if (result == 0 && !mainNodes.empty()) {
            list = std::move(mainNodes);
        }
    } else {
        result = LinkObjectImplicit(location, list, waypointType, m_parameters.MaximumDistance,
                                    factor, mostCandidates);
    }
    // For a smart location NodeNotFound means just that no main node was near; the segment from
    // the first pass is still in the list, so the link counts as successful.
    if (result == linkerr::NearHighway ||
        (location.m_nLinkType == CLocation::ltSmart && result == linkerr::NodeNotFound)) {
        result = 0;
    }
    if (location.m_pCoordinate) {
        // Each description gets its own copy of the coordinate, since it owns what
        // m_pLocationCoordinate points to.
        for (CStandardLinkDesc& description : list) {
            description.m_pLocationCoordinate =
                std::make_unique<LinkPoint>(*location.m_pCoordinate);
        }
    }
    return result;
}

// Searches the tile under the coordinate, then square rings of tiles around it, and turns the
// collected candidates into descriptions. A negative code stops the search at once. Descriptions
// are made only after the last tile, because a later tile can still offer a nearer candidate.
int32_t CLinkerImpl::LinkObjectImplicit(CLocation& location, LinkDescList& list,
                                        int32_t waypointType, int32_t radius, double factor,
                                        int32_t mostCandidates) {
    TraceScope trace("LinkObjectImplicit");
    if (!location.m_pCoordinate) {
        Log(loglevel::Error, "Invalid location.");
        return linkerr::InvalidLocation;
    }
    const LinkPoint point = *location.m_pCoordinate;
    const int32_t rings = SearchRingCount(radius, point.y);
    // The fraction is cut off before the integer division: point (1000.7, 600.2) gives 1000 / 254
    // = 3 and 600 / 254 = 2, so tile (3, 2).
    const TileColumnRow centre{static_cast<int32_t>(std::trunc(point.x)) / kTileUnits,
                               static_cast<int32_t>(std::trunc(point.y)) / kTileUnits};
    LinkCandidateList candidates;
    int32_t result = 0;
    uint16_t country = 0;
    // The centre tile is searched without a distance test, because the coordinate lies in it. If
    // no country has it, the rings are still tried.
    if (FindTileCountry(centre.x, centre.y, country)) {
        const uint32_t tile = TileNumberOf(centre.x, centre.y);
        result = NearestTileObjects(tile, country, location, waypointType, -1, radius, factor,
                                    mostCandidates, candidates);
        if (result == 0) {
            result = BorderCountryObjects(tile, country, location, waypointType, radius, factor,
                                          mostCandidates, candidates);
        }
    }
    // One flag per side of the ring. A side that is closed stays closed for the wider rings, and
    // the search ends when all four are closed.
    bool open[4] = {true, true, true, true};
    // The ring count includes the centre tile: a count of 3 means the centre and rings 1 and 2.
    for (int32_t ring = 1; ring < rings && result >= 0; ++ring) {
        if (!open[0] && !open[1] && !open[2] && !open[3]) {
            break;
        }
        // Four sides of 2 * ring steps cover a ring exactly. Ring 2 has 4 * 4 = 16 tiles, the
        // difference between a 5 by 5 and a 3 by 3 square.
        for (int32_t step = 0; step < 2 * ring && result >= 0; ++step) {
            for (int32_t side = 0; side < 4 && result >= 0; ++side) {
                if (!open[side]) {
                    continue;
                }
                const TileColumnRow at = RingTile(centre, ring, step, side);
                // A tile that no country has is passed over without closing its side, so a gap in
                // the map data does not hide tiles further out.
                if (!FindTileCountry(at.x, at.y, country)) {
                    continue;
                }
                // Corners in the order left, top, right, bottom, with the top at the larger y.
                const GeoRectI rect{at.x * kTileUnits, at.y * kTileUnits + kTileUnits,
                                    at.x * kTileUnits + kTileUnits, at.y * kTileUnits};
                const double distance =
                    DistanceToRect(rect, {point.x, point.y}, MercatorScale, false) * kUnitMetres;
                // The distance to the tile's rectangle is the least that anything inside can have.
                // If that exceeds the radius, or the list would refuse even a candidate so near,
                // the tile need not be opened. With a radius of 500 a tile 620 away is skipped.
                // Nothing is inserted here; AdmitCandidate is only asked.
                if (distance > radius || AdmitCandidate(candidates, distance, factor,
                                                        mostCandidates) == linkcand::kRefused) {
                    // Only the first step of a ring may close a side. A later step that is out of
                    // reach skips just its own tile.
                    if (step == 0) {
                        open[side] = false;
                    }
                    continue;
                }
                const uint32_t tile = TileNumberOf(at.x, at.y);
                result = NearestTileObjects(tile, country, location, waypointType, -1, radius,
                                            factor, mostCandidates, candidates);
                if (result >= 0) {
                    result = BorderCountryObjects(tile, country, location, waypointType, radius,
                                                  factor, mostCandidates, candidates);
                }
            }
        }
    }
    if (result < 0) {
        return result;
    }
    // Finding nothing is an error here although the single tiles answered 0; the code depends on
    // whether a node or a segment was wanted.
    if (candidates.empty()) {
        const int32_t type = location.m_nLinkType;
        if (type == CLocation::ltNode || type == CLocation::ltMainNode ||
            type == CLocation::ltSmart) {
            Log(loglevel::Error, "Link node not found.");
            return linkerr::NodeNotFound;
        }
        Log(loglevel::Error, "Link segment not found.");
        return linkerr::SegmentNotFound;
    }
    // Other types append to what the caller's list already holds.
    if (location.m_nLinkType == CLocation::ltSmart) {
        list.clear();
    }
    for (const LinkCandidate& candidate : candidates) {
        CStandardLinkDesc description;
        result = DescribeCandidate(candidate, location, waypointType, description);
        if (result != 0) {
            return result;
        }
        list.push_back(std::move(description));
    }
    const LinkCandidate& first = candidates.front();
    // Reported after the list has been filled, so the caller has the descriptions as well as the
    // hint. A first candidate of class 1 gives NearHighway; one of class 2 that is no ramp gives
    // 0.
    if (location.m_nLinkType == CLocation::ltSegment && (first.networkClass < 2 || first.ramp)) {
        return linkerr::NearHighway;
    }
    return 0;
}

// Wraps CollectTileObjects for one tile of one country and keeps m_streetNames valid for just that
// call. The names are set up from the location beforehand and reset on the error return and after
// collecting, so the next location without a street name finds no tokens left over.
int32_t CLinkerImpl::NearestTileObjects(uint32_t tile, uint16_t countryIndex,
                                        const CLocation& location, int32_t waypointType,
                                        int32_t index, int32_t radius, double factor,
                                        int32_t mostCandidates, LinkCandidateList& list) {
    TraceScope trace("NearestTileObjects");
    // Counts searches, not distinct tiles: a tile read in three countries adds 3.
    ++m_searchedTiles;
    if (!location.m_sStreetName.IsEmpty()) {
        if (const int32_t result = m_streetNames.Init(location.m_sStreetName); result != 0) {
            Log(loglevel::Error, "Problems occurred while initializing PlausibleSteetNames");
            m_streetNames.Reset();
            return result;
        }
    }
    // The radius bounds main nodes only, and this map data offers none (CollectTileObjects).
    static_cast<void>(radius);
    const int32_t result = CollectTileObjects(tile, countryIndex, location, waypointType, index,
                                              factor, mostCandidates, list);
    m_streetNames.Reset();
    return result;
}

// Offers the tile's nodes or segments to the candidate list, according to the link type. An index
// of -1 means all of them, an index of 0 or more just that element. Types other than nodes, main
// nodes, smart and segments add nothing and answer 0.
int32_t CLinkerImpl::CollectTileObjects(uint32_t tile, uint16_t countryIndex,
                                        const CLocation& location, int32_t waypointType,
                                        int32_t index, double factor, int32_t mostCandidates,
                                        LinkCandidateList& list) {
    if (m_pMapData == nullptr || !location.m_pCoordinate) {
        return linkerr::InvalidLocation;
    }
    const qorlib::CPointF point{location.m_pCoordinate->x, location.m_pCoordinate->y};
    TileRecords records;
    const bool opened = records.Open(m_pMapData->GetRtgData(countryIndex), tile);
    const int32_t type = location.m_nLinkType;
    if (type == CLocation::ltNode) {
        const uint16_t count = opened ? records.network.NodeCount() : 0;
        // A tile that did not open counts as having no nodes. For a whole-tile search -1 is below
        // 0, so the loop simply stays empty and 0 is returned; a named node fails, because any
        // index from 0 up reaches the count. The segment branch works the same way.
        if (index >= count) {
            Log(loglevel::Error, "Link node not found.");
            return linkerr::NodeNotFound;
        }
        // Both cases share one loop: index 7 gives the range 7 to 8, index -1 gives 0 to count.
        const uint16_t first = index < 0 ? 0 : static_cast<uint16_t>(index);
        const uint16_t last = index < 0 ? count : static_cast<uint16_t>(index + 1);
        for (uint16_t node = first; node < last; ++node) {
            XYNOffset offset;
            if (records.description.NodePosition(node, offset) != 0) {
                continue;
            }
            const qorlib::CPointI position = GridOf(tile, offset);
            ++m_nodeDistances;
            const double distance = LinkDistanceMetres(point, position);
            // Nodes are held to MaximumDistance in any case, whereas segments are held to it below
            // only when restrictions are considered.
            if (m_parameters.MaximumDistance < distance) {
                continue;
            }
            // The code says whether and how the list takes the distance. It is handed on to
            // InsertCandidate, and the list is not touched in between.
            const int32_t code = AdmitCandidate(list, distance, factor, mostCandidates);
            if (code == linkcand::kRefused) {
                continue;
            }
            LinkCandidate record;
            record.countryIndex = static_cast<int16_t>(countryIndex);
            record.tileNumber = tile;
            record.elementIndex = static_cast<int16_t>(node);
            record.distance = distance;
            record.linkPoint = {static_cast<double>(position.x), static_cast<double>(position.y)};
            // Nodes go through no heading test, so this is a fixed value.
            record.directionInfo = 0;
            InsertCandidate(list, record, code, factor, mostCandidates);
        }
        return 0;
    }
    // With nothing added, the main-node pass of a smart location ends in NodeNotFound, which
    // LinkLocation accepts and keeps the segment.
    if (type == CLocation::ltMainNode || type == CLocation::ltSmart) {
        // The routing tiles of this map data carry no main-node table: a tile offers no main
        // node, and a named one cannot be read.
        if (index >= 0) {
            Log(loglevel::Error, "Main node not found.");
            return linkerr::MainNodeNotFound;
        }
        return 0;
    }
    if (type != CLocation::ltSegment) {
        return 0;
    }
    const uint16_t count = opened ? records.network.LinkCount() : 0;
    if (index >= count) {
        // A named segment must lie inside the tile's segment table.
        Log(loglevel::Error, "Link segment not found.");
        return linkerr::SegmentNotFound;
    }
    const uint16_t first = index < 0 ? 0 : static_cast<uint16_t>(index);
    const uint16_t last = index < 0 ? count : static_cast<uint16_t>(index + 1);
    // The index addresses a country within the loaded map data; the code is what element ids
    // carry.
    const uint16_t countryCode = m_pMapData->GetCountryCode(countryIndex);
    const bool applyOverrides = m_roadEditorPresent || waypointType == CWaypointDesc::wtFuzzyVia;
    NetLinkIterator iterator(CUniqueID(countryCode, tile, first), applyOverrides, m_pMapData);
    const bool names = NeedsSegmentNames(location, m_streetNames);
    // The reader is opened at most once per tile, at the first segment that needs it. The second
    // flag remembers a failed attempt, so that it is not repeated for each further segment.
    SegmentNameReader nameReader(m_pMapData);
    bool nameReaderOpen = false;
    bool nameReaderTried = false;
    // What holds for the whole tile is filled in once here; only the SegmentFacts change from
    // segment to segment.
    SegmentFilterRequest request;
    request.considerRestrictions = m_considerRestrictions;
    request.waypointType = waypointType;
    request.countryHasGreenZones = m_pMapData->GetCountryFlag(countryIndex);
    request.needAnyName = location.m_bNeedAnyName;
    request.needStreetName = location.m_bNeedStreetName;
    // Points into the member that NearestTileObjects resets, which happens only after this method
    // has returned. Null stands for a search without name tokens.
    request.streetName = m_streetNames.HasTokens() ? &m_streetNames : nullptr;
    const bool readToll = m_tollFlags && m_tollFlags->IsEnabled();
    for (uint16_t link = first; link < last; ++link) {
        // The iterator must stand on the link before its validity, record, toll flags or length
        // are read.
        iterator.SetLink(link);
        SegmentFacts facts;
        if (!iterator.IsValid() || ReadSegmentFacts(records.network, link, false, facts) != 0) {
            continue;
        }
        // Replaces the link read from the network record with the iterator's, which was set up
        // with the override choice. The filter, the highway limit and the stored candidate then
        // all use the same record.
        facts.link = iterator.Link();
        if (readToll) {
            m_tollFlags->Compute(iterator);
            LinkTollFlags flags;
            m_tollFlags->GetFlags(flags);
            facts.tollRead = true;
            facts.tollFlags = flags.flags;
        }
        XYNOffset endA;
        XYNOffset endB;
        // Both end positions are needed, to look up the map-data line and to draw the straight
        // line when there is none. A segment without them is skipped.
        if (XYNOffsetHelper::LinkEndPositions(link, records.network, records.accessor,
                                              &records.descriptionHolder, endA, endB) != 0) {
            continue;
        }
        // The map-data line gives the segment's names and, where the segment is marked as
        // shaped, its shape.
        RouteDescriptionInfo routeDescription;
        // If the route description cannot be read, the segment counts as unshaped; it is then
        // projected onto the straight line without the missing-polygon warning.
        const bool shaped = records.description.RouteDescriptionOf(link, routeDescription) == 0 &&
                            routeDescription.Field(kShapeField) != 0;
        SegmentNameFacts nameFacts;
        std::vector<qorlib::CPointI> line;
        // The lookup is left out when neither names nor a shape are wanted. Names alone count only
        // while restrictions are considered.
        if ((names && m_considerRestrictions) || shaped) {
            if (!nameReaderTried) {
                nameReaderTried = true;
                nameReaderOpen = nameReader.Open(tile, countryIndex) == 0;
            }
            if (nameReaderOpen) {
                // The line is identified by the segment's two end positions. Its points are asked
                // for only if the segment is marked as shaped. When no line is found, line stays
                // empty and the straight line is used below.
                nameReader.FindLine({endA.x, endA.y, endA.n}, {endB.x, endB.y, endB.n}, nameFacts,
                                    shaped ? &line : nullptr);
            }
        }
        int32_t directionMode = 0;
        // The filter comes before the projection, so refused segments cost no geometry. It also
        // yields directionMode, which the heading test needs now and the choice of end nodes needs
        // later.
        if (!IsSegmentAllowed(m_parameters, request, facts, names ? &nameFacts : nullptr,
                              directionMode)) {
            continue;
        }
        SegmentShapeSource source;
        source.tileOrigin = {TileX(tile) * kTileUnits, TileY(tile) * kTileUnits};
        source.startNode = GridOf(tile, endA);
        source.endNode = GridOf(tile, endB);
        source.tileNumber = tile;
        source.shapeExpected = shaped;
        // Borrowed from the vector of this pass through the loop, so source must not be kept
        // beyond it. Null together with shapeExpected is what triggers the warning.
        source.line = line.empty() ? nullptr : &line;
        ShapeProjection projection;
        int16_t headingInfo = -1;
        ++m_projections;
        const bool headingPassed =
            ProjectOnSegment(source, point, m_parameters, m_considerRestrictions,
                             location.m_nHeading, directionMode, projection, headingInfo);
        // Only a failed projection leaves the index at -1. A failed heading test leaves it set and
        // is judged in the next step.
        if (projection.pieceIndex < 0) {
            continue;
        }
        const double distance = projection.distance;
        // Without restrictions neither distance nor heading excludes a segment here. With them
        // both limits are inclusive, and class 0 must meet the second one too: at limits of 1000
        // and 200, a class 0 segment 300 away is refused while one of class 1 is taken.
        const bool accepted =
            !m_considerRestrictions || (distance <= m_parameters.MaximumDistance &&
                                        (facts.link.NetworkClass() != 0 ||
                                         distance <= m_parameters.MaximumDistanceForHighways) &&
                                        headingPassed);
        if (!accepted) {
            continue;
        }
        const int32_t code = AdmitCandidate(list, distance, factor, mostCandidates);
        if (code == linkcand::kRefused) {
            continue;
        }
        LinkCandidate record;
        record.countryIndex = static_cast<int16_t>(countryIndex);
        record.tileNumber = tile;
        // The index is stored signed: 40000 becomes -25536, and the cast back to uint16_t in
        // DescribeCandidate gives 40000 again.
        record.elementIndex = static_cast<int16_t>(link);
        record.distance = distance;
        record.recordedLength = iterator.Length();
        record.lengthFromStart = projection.lengthFromStart;
        record.lengthToEnd = projection.lengthToEnd;
        // The two projected lengths come from the geometry, the recorded one from the map data.
        // They are matched before being stored, because SplitSegmentLength later works with all
        // three.
        ScaleToRecordedLength(record.lengthFromStart, record.lengthToEnd, record.recordedLength);
        record.linkPoint = {projection.linkPoint.x, projection.linkPoint.y};
        record.directionInfo = headingInfo;
        // Each end is kept as a node index plus a border step, since the node may belong to a
        // neighbouring tile. InsertNodes makes full ids from the pairs.
        record.startNode = facts.link.NodeA();
        record.startBorder = facts.link.StepA();
        record.endNode = facts.link.NodeB();
        record.endBorder = facts.link.StepB();
        record.networkClass = facts.link.NetworkClass();
        record.ramp = facts.link.Ramp();
        record.directionMode = directionMode;
        InsertCandidate(list, record, code, factor, mostCandidates);
    }
    return 0;
}

// Fills the node ids of a description and reports how many nodes were linked and in which
// direction mode. Both outputs are set only on success; on an error the caller must not use them.
// The link type is already written by then.
int32_t CLinkerImpl::InsertNodes(const LinkCandidate& candidate, const CUniqueID& elementId,
                                 const CUniqueID* referenceNode, int32_t linkType,
                                 int32_t waypointType, CStandardLinkDesc& description,
                                 int16_t& nodeCount, int32_t& linkedDirection) {
    TraceScope trace("InsertNodes");
    description.m_nLinkType = linkType;
    const uint16_t countryCode = elementId.code;
    // A node is its own single linked node. Its id is stored regardless of m_fillRtgIds, which
    // governs segments only.
    if (linkType == CLocation::ltNode) {
        nodeCount = 1;
        linkedDirection = linkdesc::kBothNodes;
        description.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
        description.m_pRtgNodeIds[0] = elementId;
        if (m_fillGeoIds) {
            description.m_pGeoNodeIds = std::make_unique<UniqueGeoID[]>(1);
            m_pMapData->GetNodePosition(elementId, description.m_pGeoNodeIds[0]);
        }
        return 0;
    }
    if (linkType == CLocation::ltMainNode || linkType == CLocation::ltSmart) {
        Log(loglevel::Error, "Main node not found.");
        return linkerr::MainNodeNotFound;
    }
    if (linkType != CLocation::ltSegment) {
        Log(loglevel::Error, "Invalid link type.");
        return linkerr::InvalidLinkType;
    }
    // StepTileNumber leads from the candidate's tile to the one that holds the end node, so the
    // two ends of one segment can carry different tile numbers.
    const CUniqueID start(countryCode, StepTileNumber(candidate.tileNumber, candidate.startBorder),
                          candidate.startNode);
    const CUniqueID end(countryCode, StepTileNumber(candidate.tileNumber, candidate.endBorder),
                        candidate.endNode);
    // 1 means the reference node is the segment's start, 2 its end. A reference that matches
    // neither stays 0, as if none had been given, and is no error.
    int32_t reference = 0;
    if (referenceNode != nullptr) {
        if (*referenceNode == start) {
            reference = 1;
        } else if (*referenceNode == end) {
            reference = 2;
        }
    }
    const int32_t marks = SegmentNodeMarks(reference, candidate.startNode, candidate.endNode);
    const int32_t direction = ChooseLinkedNodes(waypointType, candidate.directionMode, marks);
    // A negative value is an error code rather than a direction and goes straight back to the
    // caller.
    if (direction < 0) {
        return direction;
    }
    std::vector<CUniqueID> nodes;
    // Start before end, so with both nodes linked entry 0 is the start. Each condition leaves out
    // the node that the direction excludes, which gives one node or two.
    if (direction != linkdesc::kEndOnly) {
        nodes.push_back(start);
    }
    if (direction != linkdesc::kStartOnly) {
        nodes.push_back(end);
    }
    // The count is reported even when neither kind of id is to be filled in, so it says nothing
    // about whether the arrays exist.
    nodeCount = static_cast<int16_t>(nodes.size());
    linkedDirection = direction;
    if (m_fillRtgIds) {
        description.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(nodes.size());
        std::copy(nodes.begin(), nodes.end(), description.m_pRtgNodeIds.get());
    }
    if (m_fillGeoIds) {
        description.m_pGeoNodeIds = std::make_unique<UniqueGeoID[]>(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            m_pMapData->GetNodePosition(nodes[i], description.m_pGeoNodeIds[i]);
        }
    }
    return 0;
}

// Turns a candidate of the ring search into the description handed out. The link type is read from
// the location at this moment, so the first pass of a smart location yields ltSegment
// descriptions.
int32_t CLinkerImpl::DescribeCandidate(const LinkCandidate& candidate, const CLocation& location,
                                       int32_t waypointType, CStandardLinkDesc& description) {
    // Candidates hold the country's index; the id needs its code, so it is looked up again here.
    const CUniqueID elementId(
        m_pMapData->GetCountryCode(static_cast<uint16_t>(candidate.countryIndex)),
        candidate.tileNumber, static_cast<uint16_t>(candidate.elementIndex));
    int16_t nodeCount = 0;
    int32_t direction = 0;
    const int32_t result =
        InsertNodes(candidate, elementId, location.m_pNodeId.get(), location.m_nLinkType,
                    waypointType, description, nodeCount, direction);
    if (result != 0) {
        return result;
    }
    description.m_nNodeCount = nodeCount;
    description.m_dDistance = candidate.distance;
    description.m_pElementId = std::make_unique<CUniqueID>(elementId);
    if (description.m_nLinkType == CLocation::ltSegment) {
        // InsertNodes has to run first, because the split depends on the direction it chose. Nodes
        // have no length to divide, so their lengths are left alone.
        const SplitLengths lengths = SplitSegmentLength(
            candidate.lengthFromStart, candidate.lengthToEnd, candidate.recordedLength, direction);
        description.m_nLength1 = lengths.length1;
        description.m_nLength2 = lengths.length2;
    }
    description.m_pLinkPoint = std::make_unique<LinkPoint>(candidate.linkPoint);
    description.m_nDirectionInfo = candidate.directionInfo;
    return 0;
}

// Links exactly the element the location names, with no rings and no neighbouring countries: its
// id gives country, tile and index. The caller must make sure that m_pElementId is set, as
// LinkLocation does. The normal tile search then does the measuring, limited to this one index.
int32_t CLinkerImpl::LinkObjectExplicit(const CLocation& location, CStandardLinkDesc& description,
                                        int32_t waypointType) {
    const CUniqueID& element = *location.m_pElementId;
    const uint16_t country = m_pMapData->FindCountryIndex(element.code);
    if (country == RtgMapData::kNoCountry || country >= m_pMapData->CountryCount()) {
        return -1;
    }
    // The explicit element is measured from the location's coordinate when it has one.
    CLocation probe;
    // A stand-alone location is needed because the original is const and may lack the coordinate
    // that CollectTileObjects insists on. The reference node is not copied; InsertNodes below
    // takes it from the original.
    probe.m_nLinkType = location.m_nLinkType;
    probe.m_nHeading = location.m_nHeading;
    probe.m_sStreetName = location.m_sStreetName;
    probe.m_bNeedAnyName = location.m_bNeedAnyName;
    probe.m_bNeedStreetName = location.m_bNeedStreetName;
    probe.m_pCoordinate =
        std::make_unique<LinkPoint>(location.m_pCoordinate ? *location.m_pCoordinate : LinkPoint{});
    if (!location.m_pCoordinate) {
        // Without a coordinate the element is taken where it lies: a node at its position, a
        // segment at its start.
        const POINT node = m_pMapData->GetNodeGridPosition(element);
        int32_t x = node.x;
        int32_t y = node.y;
        // For a segment the position just read is overwritten with that of its start. The far end
        // is fetched only because the call delivers both.
        if (location.m_nLinkType == CLocation::ltSegment) {
            RtgSegmentRecord segment;
            segment.MoveTo(m_pMapData, element.number, country, element.index);
            int32_t toX = 0;
            int32_t toY = 0;
            uint8_t fromN = 0;
            uint8_t toN = 0;
            segment.GetSegmentEndGridPositions(x, y, fromN, toX, toY, toN);
        }
        probe.m_pCoordinate->x = x;
        probe.m_pCoordinate->y = y;
    }
    LinkCandidateList candidates;
    // One candidate is enough, since the index admits a single element.
    const int32_t result =
        NearestTileObjects(element.number, country, probe, waypointType, element.index,
                           m_parameters.MaximumDistance, 0.0, 1, candidates);
    if (result < 0) {
        return result;
    }
    const int32_t type = location.m_nLinkType;
    // Stricter than the tile search, which still takes a distance equal to the limit: at a limit
    // of 500 an element exactly 500 away passes there and is refused here. For segments this also
    // holds when restrictions are not considered.
    if (candidates.empty() || candidates.front().distance >= m_parameters.MaximumDistance) {
        if (type == CLocation::ltNode || type == CLocation::ltMainNode) {
            Log(loglevel::Error, "Link node not found.");
            return linkerr::NodeNotFound;
        }
        Log(loglevel::Error, "Link segment not found.");
        return linkerr::SegmentNotFound;
    }
    const LinkCandidate& candidate = candidates.front();
    int16_t nodeCount = 0;
    int32_t direction = 0;
    // The named id is passed on as it stands; unlike DescribeCandidate, nothing has to be rebuilt
    // from the candidate.
    const int32_t inserted = InsertNodes(candidate, element, location.m_pNodeId.get(), type,
                                         waypointType, description, nodeCount, direction);
    if (inserted != 0) {
        return inserted;
    }
    description.m_nNodeCount = nodeCount;
    description.m_dDistance = candidate.distance;
    // The element id and the split lengths are stored for segments only. A node linked this way
    // carries its id in m_pRtgNodeIds.
    if (type == CLocation::ltSegment) {
        description.m_pElementId = std::make_unique<CUniqueID>(element);
        const SplitLengths lengths = SplitSegmentLength(
            candidate.lengthFromStart, candidate.lengthToEnd, candidate.recordedLength, direction);
        description.m_nLength1 = lengths.length1;
        description.m_nLength2 = lengths.length2;
    }
    description.m_pLinkPoint = std::make_unique<LinkPoint>(candidate.linkPoint);
    description.m_nDirectionInfo = candidate.directionInfo;
    return 0;
}
