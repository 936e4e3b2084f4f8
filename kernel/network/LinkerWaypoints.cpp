// The linker's run over a request and the waypoint forms linked without the ring search: toll
// stations, fuzzy vias, combined transports and street names.

#include "common/log/LogClient.h"
#include "kernel/geoaccess/GeoPredicates.h"
#include "kernel/geoaccess/PlanarGeometry.h"
#include "kernel/network/LinkDescriptions.h"
#include "kernel/network/Linker.h"
#include "kernel/network/LinkerChecks.h"
#include "kernel/network/LinkerError.h"
#include "kernel/network/LinkerProjection.h"
#include "kernel/network/LinkerPruning.h"
#include "kernel/network/LinkerSegmentFilter.h"
#include "kernel/network/NetLinkIterator.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgTileAccess.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace {

constexpr const char* kChannel = "Router";
// A tile spans this many grid units in each direction, so grid positions divide by it to give a
// tile column or row and multiply by it to give a tile's origin.
constexpr int32_t kTileUnits = 254;
constexpr double kUnitMetres = 4.809543;
// The reciprocal of kUnitMetres, used for the search box of a fuzzy via. It leaves out the
// Mercator scale that the toll station search applies, so a radius of 1000 gives about 207.9 units
// at every latitude.
constexpr float kFuzzyUnitsPerMetre = 0.20791996F;
constexpr uint8_t kIgnoredTollNode = 254;
constexpr int32_t kStreetNameCandidates = 32767;
constexpr int32_t kStreetNameFirstRadius = 50;
// The route description field that marks a segment whose shape lies in the map data.
constexpr int kShapeField = 15;

void Log(int32_t level, const char* text) {
    LogText(kChannel, level, text);
}

// Turns a tile number and an offset inside that tile into one grid position that can be compared
// across tiles. The column sits in the high 16 bits and the row in the low 16: tile 0x00020003
// with offset (10, 20) gives x = 2 * 254 + 10 = 518 and y = 3 * 254 + 20 = 782.
qorlib::CPointI GridOf(const UniqueGeoID& id) {
    return {static_cast<int32_t>(id.tileNumber >> 16) * kTileUnits + id.offset.x,
            static_cast<int32_t>(id.tileNumber & 0xFFFF) * kTileUnits + id.offset.y};
}

// Moves the descriptions out of the list into the array that the result owns, replacing whatever
// it held. Count and array change together: an empty list leaves count 0 and a null array. The
// caller's list keeps its size but its elements are moved from, so it must not be read afterwards.
void StoreDescriptions(LinkDescList& list, CLinkDesc& result) {
    result.m_nLinkCount = static_cast<uint32_t>(list.size());
    result.m_pLinkList.reset();
    if (list.empty()) {
        return;
    }
    result.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        result.m_pLinkList[i] = std::move(list[i]);
    }
}

// A description of a single routing node (toll stations and street-name nodes).
CStandardLinkDesc NodeDescription(int32_t linkType, const CUniqueID& node,
                                  const UniqueGeoID* geoNode, const POINT& position,
                                  const LinkPoint* location) {
    CStandardLinkDesc description;
    description.m_nLinkType = linkType;
    description.m_nNodeCount = 1;
    description.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    description.m_pRtgNodeIds[0] = node;
    if (geoNode != nullptr) {
        description.m_pGeoNodeIds = std::make_unique<UniqueGeoID[]>(1);
        description.m_pGeoNodeIds[0] = *geoNode;
    }
    // The node serves as the element too, since no segment stands behind such a link.
    description.m_pElementId = std::make_unique<CUniqueID>(node);
    description.m_pLinkPoint = std::make_unique<LinkPoint>(
        LinkPoint{static_cast<double>(position.x), static_cast<double>(position.y)});
    description.m_nDirectionInfo = -1;
    if (location != nullptr) {
        description.m_pLocationCoordinate = std::make_unique<LinkPoint>(*location);
    }
    return description;
}

// Gives a street-name link's location its link type and the linker its maximum distance back
// on every way out of the passes that change them, a throw included.
class StreetNamePassRestore {
public:
    // Takes both values at construction, so the guard must be created before the first pass
    // changes either of them. It keeps references, so the location and the distance have to
    // outlive it.
    StreetNamePassRestore(CLocation& location, int32_t& maximumDistance)
        : m_location(location), m_maximumDistance(maximumDistance),
          m_linkType(location.m_nLinkType), m_distance(maximumDistance) {}
    StreetNamePassRestore(const StreetNamePassRestore&) = delete;
    StreetNamePassRestore& operator=(const StreetNamePassRestore&) = delete;
    ~StreetNamePassRestore() {
        m_location.m_nLinkType = m_linkType;
        m_maximumDistance = m_distance;
    }

private:
    CLocation& m_location;
    int32_t& m_maximumDistance;
    int32_t m_linkType;
    int32_t m_distance;
};

} // namespace

CLinkerImpl::~CLinkerImpl() = default;

// Links the waypoints in request order and moves the descriptions into the response. Counters and
// the previous toll station belong to one call and are reset here. Errors come back as a code:
// standard and unknown exceptions are both caught and become linkerr::Exception.
int16_t CLinkerImpl::Link(CLinkRequest* request, CLinkResponse* response) {
    Log(loglevel::Trace, "--> CLinkerImpl::Link()");
    m_searchedTiles = 0;
    m_projections = 0;
    m_nodeDistances = 0;
    int32_t result = 0;
    bool singleWaypointCode = false;
    try {
        if (m_pMapData == nullptr) {
            // Linking needs the routing map data that Init hands over.
            Log(loglevel::Error, "Routing map data is NULL.");
            result = linkerr::NullArgument;
        } else {
            RoadEditorLinkData* editor = m_pMapData->GetRoadEditorData();
            m_roadEditorPresent = editor != nullptr;
            // Set anew for each request, so that an override source from an earlier request is
            // dropped once the map data has no road editor data.
            if (m_tollFlags) {
                m_tollFlags->SetOverrideSource(m_roadEditorPresent ? m_pMapData->GetLinkModifier()
                                                                   : nullptr);
            }
            if (request != nullptr) {
                m_considerRestrictions = request->m_bConsiderRestrictions;
                m_fillRtgIds = request->m_bFillRtgIds;
                m_fillGeoIds = request->m_bFillGeoIds;
            }
            // Cleared before the checks, so a rejected request leaves an empty response and not
            // the links of an earlier call.
            if (response != nullptr) {
                response->m_pLinkDescList.reset();
                response->m_nLinkDescCount = 0;
            }
            // The code below reads the request without a null test of its own, so this check has
            // to return a nonzero code for a null request.
            result = CheckLinkRequest(request);
            if (result == 0 && response == nullptr) {
                Log(loglevel::Error, "pLinkResponse is NULL.");
                result = linkerr::NullArgument;
            }
            if (result == 0) {
                TakeCountriesInUse();
                const uint32_t count = request->m_nWaypointCount;
                auto descriptions = std::make_unique<CLinkDesc[]>(count);
                // No station number to compare with yet. The value carries over from one waypoint
                // to the next, which is why the waypoints must be linked in order.
                m_previousTollStation = -1;
                bool streetNameLinks = false;
                for (uint32_t i = 0; i < count; ++i) {
                    CWaypointDesc& waypoint = request->m_pWaypointList[i];
                    CLinkDesc& described = descriptions[i];
                    described.m_nResult = static_cast<int16_t>(
                        LinkWaypoint(waypoint, described, request->m_dCandidateFactor,
                                     request->m_nMaxCandidates));
                    // A waypoint that fails does not stop the loop. The others are still linked,
                    // and each description carries its own code, so the caller can tell which
                    // station failed.
                    if (described.m_nResult < 0) {
                        Log(loglevel::Error, "At least one station not linked.");
                        result = linkerr::StationNotLinked;
                    }
                    described.m_nWaypointType = waypoint.m_nWaypointType;
                    described.m_nUserValue = waypoint.m_nUserValue;
                    described.m_extra = waypoint.m_extra;
                    // The count is tested first because the list may be null when nothing was
                    // linked. The first description is enough, as LinkStreetName gives all its
                    // descriptions the same link type.
                    if (described.m_nLinkCount > 0 &&
                        described.m_pLinkList[0].m_nLinkType == CLocation::ltStreetName) {
                        streetNameLinks = true;
                    }
                }
                // The response is filled only after the whole loop. An exception thrown while a
                // waypoint is being linked therefore leaves it with count 0 and no list.
                response->m_nLinkDescCount = count;
                response->m_pLinkDescList = std::move(descriptions);
                // Pruning compares waypoints with each other, so it needs at least two. It is also
                // left out when a station failed or when no waypoint was linked by street name.
                if (result == 0 && count > 1 && streetNameLinks) {
                    PruneSharedCandidates(response->m_pLinkDescList.get(), count);
                }
                singleWaypointCode = count == 1;
            }
        }
    } catch (const std::exception& e) {
        Log(loglevel::Error, ("std::exception: " + std::string(e.what())).c_str());
        result = linkerr::Exception;
        singleWaypointCode = false;
    } catch (...) {
        Log(loglevel::Always, "Unknown exception.");
        result = linkerr::Exception;
        singleWaypointCode = false;
    }
    // With a single waypoint the caller gets that waypoint's own code, for example
    // TollStationNotFound, in place of the general StationNotLinked. The flag is set only once the
    // response holds its one description, so index 0 exists here.
    if (singleWaypointCode) {
        result = response->m_pLinkDescList[0].m_nResult;
    }
    // Placed after the catch blocks so that the entries are dropped on failed requests as well.
    m_countryUses.clear();
    Log(loglevel::Trace, "<-- CLinkerImpl::Link()");
    return static_cast<int16_t>(result);
}

// Chooses the linking method from the number of locations and, for a single one, from its link
// type. A waypoint without locations is looked up by name if its type is wtByName; with another
// type it returns 0 and leaves the result as it was.
int32_t CLinkerImpl::LinkWaypoint(CWaypointDesc& waypoint, CLinkDesc& result, double factor,
                                  int32_t mostCandidates) {
    Log(loglevel::Trace, "--> CLinkerImpl::LinkWaypoint()");
    int32_t code = 0;
    const uint32_t locations = waypoint.m_nLocationCount;
    if (locations == 0) {
        if (waypoint.m_nWaypointType == CWaypointDesc::wtByName) {
            code = LinkCombinedTransport(waypoint.m_sName, result);
        }
    } else if (waypoint.m_pLocationList == nullptr) {
        Log(loglevel::Error, "Invalid location.");
        code = linkerr::InvalidLocation;
    } else if (locations == 1) {
        CLocation& location = waypoint.m_pLocationList[0];
        switch (location.m_nLinkType) {
        case CLocation::ltFuzzy:
            code = LinkFuzzy(waypoint, result);
            if (code == 0) {
                m_previousTollStation = -1;
            }
            break;
        case CLocation::ltTollStation: {
            int32_t station = 0;
            code = LinkTollStation(location, result, station);
            if (code == 0) {
                // Only a direct repeat is refused. Stations 7 and 7 in a row fail on the second,
                // while 7, a linked segment and 7 pass, because the successful segment link sets
                // the remembered number back to -1. A segment waypoint that fails does not reset
                // it, so the second 7 is then still refused.
                if (station == m_previousTollStation) {
                    Log(loglevel::Error, "Toll station already used.");
                    code = linkerr::TollStationAlreadyUsed;
                } else {
                    m_previousTollStation = station;
                }
            }
            break;
        }
        case CLocation::ltStreetName:
            code = LinkStreetName(location, result, waypoint.m_nWaypointType, factor);
            if (code == 0) {
                m_previousTollStation = -1;
            }
            break;
        default: {
            LinkDescList list;
            code = LinkLocation(location, list, waypoint.m_nWaypointType, factor, mostCandidates);
            // An empty list with code 0 is not turned into an error here: the method returns 0 and
            // the result has a link count of 0.
            if (code == 0 && !list.empty()) {
                StoreDescriptions(list, result);
                m_previousTollStation = -1;
            } else {
                result.m_pLinkList.reset();
                result.m_nLinkCount = 0;
            }
            break;
        }
        }
    } else {
        result.m_nLinkCount = locations;
        // One slot per location, so entry j belongs to location j. The calls below ask for a
        // single candidate with factor 0.0 for that reason, and a location without exactly one
        // description leaves its slot in the default state.
        result.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(locations);
        for (uint32_t j = 0; j < locations; ++j) {
            LinkDescList list;
            code =
                LinkLocation(waypoint.m_pLocationList[j], list, waypoint.m_nWaypointType, 0.0, 1);
            if (code == 0 && list.size() == 1) {
                result.m_pLinkList[j] = std::move(list.front());
                m_previousTollStation = -1;
            } else if (code == 0) {
                Log(loglevel::Error, "Unknown error.");
                code = linkerr::Unknown;
            }
        }
    }
    Log(loglevel::Trace, "<-- CLinkerImpl::LinkWaypoint()");
    return code;
}

// Finds the station whose node lies nearest to the coordinate, then describes that station's nodes
// within reach. The result is written only at the end, so an error leaves it untouched, while
// stationNumber may already hold the station found.
int32_t CLinkerImpl::LinkTollStation(const CLocation& location, CLinkDesc& result,
                                     int32_t& stationNumber) {
    stationNumber = 0;
    if (location.m_nLinkType != CLocation::ltTollStation) {
        Log(loglevel::Error, "Invalid link type.");
        return linkerr::InvalidLinkType;
    }
    if (m_pCountryInfo == nullptr || !location.m_pCoordinate) {
        Log(loglevel::Error, "Toll station not found.");
        return linkerr::TollStationNotFound;
    }
    const LinkPoint& point = *location.m_pCoordinate;
    // Converts the distance in metres to grid units, rounded to the nearest whole one. A distance
    // of 100 with a scale of 1 gives 100 / 4.809543 = 20.79, plus 0.5 and truncated 21; with a
    // scale of 0.5 it gives 42.
    const auto r = static_cast<int32_t>(std::trunc(
        m_parameters.MaximumTollStationDistance / (MercatorScale(point.y) * kUnitMetres) + 0.5));
    const auto x = static_cast<int32_t>(std::trunc(point.x));
    const auto y = static_cast<int32_t>(std::trunc(point.y));
    std::vector<TollLocation> tolls;
    // The box is passed as left column, top row, right column, bottom row. Rows grow with y, so
    // the top is y + r.
    if (m_pCountryInfo->GetTollLocations((x - r) / kTileUnits, (y + r) / kTileUnits,
                                         (x + r) / kTileUnits, (y - r) / kTileUnits, tolls) != 0) {
        Log(loglevel::Error, "Toll station not found.");
        return linkerr::TollStationNotFound;
    }
    const qorlib::CPointF centre{point.x, point.y};
    bool found = false;
    double nearest = 0.0;
    // Points into tolls, which must not change while these pointers are in use.
    std::vector<const TollLocation*> kept;
    for (const TollLocation& toll : tolls) {
        const qorlib::CPointI at = GridOf(toll.node);
        // The lookup works in whole tiles and can return stations far outside the radius. Two
        // equal radii make the ellipse a circle.
        if (!PointInEllipse(at, centre, r, r)) {
            continue;
        }
        kept.push_back(&toll);
        const double dx = at.x - point.x;
        const double dy = at.y - point.y;
        const double squared = dx * dx + dy * dy;
        // Squared distances order the same way as distances, so no root is needed. On a tie the
        // station that came first in the list stays.
        if (!found || squared < nearest) {
            found = true;
            nearest = squared;
            stationNumber = toll.stationNumber;
        }
    }
    if (!found) {
        Log(loglevel::Error, "Toll station not found.");
        return linkerr::TollStationNotFound;
    }
    LinkDescList list;
    for (const TollLocation* toll : kept) {
        // A node with the ignored number still counts when the nearest station is chosen above,
        // but it never becomes a link. If the chosen station has no other node within reach, the
        // list stays empty and the search ends with TollStationNotFound.
        if (toll->stationNumber != stationNumber || toll->node.offset.n == kIgnoredTollNode) {
            continue;
        }
        CUniqueID node;
        // One node without a routing counterpart fails the whole station, even if others were
        // already described.
        if (m_pMapData->FindNodeByPosition(toll->node, node) != 0) {
            Log(loglevel::Error, "Toll station missing rtg node.");
            return linkerr::TollStationMissingRtgNode;
        }
        CStandardLinkDesc description =
            NodeDescription(CLocation::ltTollStation, node, &toll->node,
                            m_pMapData->GetNodeGridPosition(node), location.m_pCoordinate.get());
        description.m_bTollStation = true;
        list.push_back(std::move(description));
    }
    if (list.empty()) {
        Log(loglevel::Error, "Toll station not found.");
        return linkerr::TollStationNotFound;
    }
    StoreDescriptions(list, result);
    return 0;
}

// Collects every allowed segment closer than the fuzzy radius, in the order country, tile, link.
// The list is neither sorted by distance nor cut to a number of candidates. Countries and tiles
// that cannot be read are passed over, so only an empty list at the end, or a failed set-up, gives
// an error.
int32_t CLinkerImpl::LinkFuzzy(CWaypointDesc& waypoint, CLinkDesc& result) {
    CLocation& location = waypoint.m_pLocationList[0];
    if (!location.m_pCoordinate) {
        Log(loglevel::Error, "Link segment not found.");
        return linkerr::SegmentNotFound;
    }
    const auto radius = static_cast<float>(waypoint.m_nFuzzyRadius);
    const float units = radius * kFuzzyUnitsPerMetre;
    if (!location.m_sStreetName.IsEmpty()) {
        if (const int32_t code = m_streetNames.Init(location.m_sStreetName); code != 0) {
            Log(loglevel::Error, "Problems occurred while initializing PlausibleSteetNames");
            Log(loglevel::Trace, "<-- CLinkerImpl::NearestTileObjects()");
            m_streetNames.Reset();
            return code;
        }
    }
    const LinkPoint point = *location.m_pCoordinate;
    const qorlib::CPointF centre{point.x, point.y};
    const int32_t left = RoundAway(point.x - units);
    const int32_t top = RoundAway(point.y + units);
    const int32_t right = RoundAway(point.x + units);
    const int32_t bottom = RoundAway(point.y - units);
    LinkDescList list;
    SegmentFilterRequest request;
    request.considerRestrictions = m_considerRestrictions;
    request.waypointType = waypoint.m_nWaypointType;
    request.needAnyName = location.m_bNeedAnyName;
    request.needStreetName = location.m_bNeedStreetName;
    request.streetName = m_streetNames.HasTokens() ? &m_streetNames : nullptr;
    // True when at least one filter looks at names. It spares the name lookup for segments when no
    // filter needs it.
    const bool names =
        request.streetName != nullptr || request.needAnyName || request.needStreetName;
    for (uint16_t country = 0; country < m_pMapData->CountryCount(); ++country) {
        const RECT rect = m_pMapData->GetCountryRect(country);
        if (!RectIntersects({rect.left, rect.right, rect.bottom, rect.top},
                            {left, right, bottom, top})) {
            continue;
        }
        CRtgDataAccess* data = m_pMapData->GetRtgData(country);
        // Lives until the end of this country's turn in the loop, so it spans all the tile reads
        // below.
        const RtgTileSetUse use(data);
        if (use.Result() != 0) {
            continue;
        }
        const uint16_t code = m_pMapData->GetCountryCode(country);
        request.countryHasGreenZones = m_pMapData->GetCountryFlag(country);
        // The walk stays inside the country's rectangle, which holds all its tiles, so that a
        // huge radius costs no more than the country.
        const int32_t firstColumn = std::max({left / kTileUnits, rect.left / kTileUnits, 0});
        const int32_t lastColumn = std::min(right / kTileUnits, rect.right / kTileUnits);
        const int32_t firstRow = std::max({bottom / kTileUnits, rect.bottom / kTileUnits, 0});
        const int32_t lastRow = std::min(top / kTileUnits, rect.top / kTileUnits);
        for (int32_t tx = firstColumn; tx <= lastColumn; ++tx) {
            for (int32_t ty = firstRow; ty <= lastRow; ++ty) {
                // The reverse of the split in GridOf: column 2 and row 3 give 0x00020003.
                const uint32_t tile =
                    (static_cast<uint32_t>(tx) << 16) | static_cast<uint32_t>(ty & 0xFFFF);
                // Applies from a radius of about 1222, where the units pass 254, and saves loading
                // tiles with no corner in reach. A smaller circle can lie wholly inside one tile
                // and touch none of its corners, so the test would drop the very tile that holds
                // it.
                if (units > kTileUnits) {
                    bool reachable = false;
                    for (const qorlib::CPointI corner :
                         {qorlib::CPointI{tx * kTileUnits, ty * kTileUnits},
                          qorlib::CPointI{tx * kTileUnits, ty * kTileUnits + kTileUnits},
                          qorlib::CPointI{tx * kTileUnits + kTileUnits, ty * kTileUnits},
                          qorlib::CPointI{tx * kTileUnits + kTileUnits,
                                          ty * kTileUnits + kTileUnits}}) {
                        reachable = reachable || LinkDistanceMetres(centre, corner) <= radius;
                    }
                    if (!reachable) {
                        continue;
                    }
                }
                RtgTileAccessor accessor;
                accessor.Set(data, tile);
                RtgRecordHolder descriptionHolder;
                RtgRecordHolder networkHolder;
                NetworkTileRecord record;
                // The order counts: the current tile is loaded before its network record is read,
                // and the record is attached from the holder that this read fills. The first
                // failure skips the tile.
                if (!accessor.HasEntry() ||
                    RtgTileIterator::LoadCurrentTile(accessor, descriptionHolder) != 0 ||
                    RtgTileData::ReadNetworkRecord(accessor, networkHolder) != 0 ||
                    AttachNetworkRecord(accessor, networkHolder, record) != 0) {
                    continue;
                }
                NetLinkIterator iterator(CUniqueID(code, tile, 0), true, m_pMapData);
                // The route descriptions tell which segments have their shape in the map data.
                RouteDescriptionRecord descriptions;
                const bool hasDescriptions =
                    descriptions.Attach(descriptionHolder.Begin(), descriptionHolder.End()) == 0;
                SegmentNameReader nameReader(m_pMapData);
                bool nameReaderTried = false;
                bool nameReaderOpen = false;
                // Opens the reader on first need and at most once per tile. A failed attempt is
                // remembered too, so a tile without readable names is not tried again for each of
                // its links.
                const auto openNameReader = [&] {
                    if (!nameReaderTried) {
                        nameReaderTried = true;
                        nameReaderOpen = nameReader.Open(tile, country) == 0;
                    }
                    return nameReaderOpen;
                };
                ++m_searchedTiles;
                for (uint16_t link = 0; link < record.LinkCount(); ++link) {
                    iterator.SetLink(link);
                    SegmentFacts facts;
                    XYNOffset endA;
                    XYNOffset endB;
                    if (!iterator.IsValid() || ReadSegmentFacts(record, link, false, facts) != 0 ||
                        XYNOffsetHelper::LinkEndPositions(link, record, accessor,
                                                          &descriptionHolder, endA, endB) != 0) {
                        continue;
                    }
                    facts.link = iterator.Link();
                    RouteDescriptionInfo routeDescription;
                    const bool shaped =
                        hasDescriptions &&
                        descriptions.RouteDescriptionOf(link, routeDescription) == 0 &&
                        routeDescription.Field(kShapeField) != 0;
                    // A shaped segment is measured along its map-data line, read with its names.
                    SegmentNameFacts nameFacts;
                    bool namesRead = false;
                    std::vector<qorlib::CPointI> line;
                    if (shaped && openNameReader()) {
                        nameReader.FindLine({endA.x, endA.y, endA.n}, {endB.x, endB.y, endB.n},
                                            nameFacts, &line);
                        namesRead = true;
                    }
                    SegmentShapeSource source;
                    source.tileOrigin = {tx * kTileUnits, ty * kTileUnits};
                    // The end offsets are relative to the tile that stores the link, even for a
                    // node of a neighbouring tile, so both ends start from this tile's origin.
                    source.startNode = {tx * kTileUnits + endA.x, ty * kTileUnits + endA.y};
                    source.endNode = {tx * kTileUnits + endB.x, ty * kTileUnits + endB.y};
                    source.tileNumber = tile;
                    // Stays true when the line could not be read, which keeps that case apart from
                    // a segment that has no shape of its own.
                    source.shapeExpected = shaped;
                    source.line = line.empty() ? nullptr : &line;
                    ShapeProjection projection;
                    ++m_projections;
                    // The radius here is the waypoint's own value, not the converted units. A
                    // segment at exactly the radius is left out, and the negated comparison also
                    // rejects a distance that is not a number.
                    if (!ProjectOnShape(GetSegmentShape(source), centre, projection) ||
                        !(projection.distance < radius)) {
                        continue;
                    }
                    // Names are read late, only for segments within the radius and only if the
                    // shape lookup has not already brought them. If the reader cannot open,
                    // nameFacts keeps its defaults and the filter decides on those.
                    if (names && !namesRead && openNameReader()) {
                        nameReader.FindLine({endA.x, endA.y, endA.n}, {endB.x, endB.y, endB.n},
                                            nameFacts);
                    }
                    int32_t directionMode = 0;
                    if (!IsSegmentAllowed(m_parameters, request, facts,
                                          names ? &nameFacts : nullptr, directionMode)) {
                        continue;
                    }
                    // A link can cross a tile border, so each end gets the number of the tile its
                    // node belongs to, reached by the link's step from this tile.
                    const CUniqueID ends[2] = {
                        CUniqueID(code, StepTileNumber(tile, facts.link.StepA()),
                                  facts.link.NodeA()),
                        CUniqueID(code, StepTileNumber(tile, facts.link.StepB()),
                                  facts.link.NodeB())};
                    CStandardLinkDesc description;
                    description.m_nLinkType = CLocation::ltSegment;
                    description.m_nNodeCount = 2;
                    description.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(2);
                    description.m_pGeoNodeIds = std::make_unique<UniqueGeoID[]>(2);
                    description.m_pGeoEnds = std::make_unique<UniqueGeoID[]>(2);
                    const qorlib::CPointI grid[2] = {source.startNode, source.endNode};
                    for (int end = 0; end < 2; ++end) {
                        const uint32_t endTile = ends[end].number;
                        // Rebases the grid position on the end's own tile. An end at offset 254 in
                        // column 2 has grid x 762; if its node belongs to column 3, the offset
                        // becomes 762 - 3 * 254 = 0.
                        const UniqueGeoID geo(
                            static_cast<int16_t>(code), endTile,
                            static_cast<uint8_t>(grid[end].x -
                                                 static_cast<int32_t>(endTile >> 16) * kTileUnits),
                            static_cast<uint8_t>(
                                grid[end].y - static_cast<int32_t>(endTile & 0xFFFF) * kTileUnits),
                            end == 0 ? endA.n : endB.n);
                        description.m_pRtgNodeIds[end] = ends[end];
                        description.m_pGeoNodeIds[end] = geo;
                        description.m_pGeoEnds[end] = geo;
                    }
                    // The segment is identified by the tile that stores it and its link index
                    // there, whichever tiles its ends lie in.
                    description.m_pElementId = std::make_unique<CUniqueID>(code, tile, link);
                    description.m_pLinkPoint = std::make_unique<LinkPoint>(
                        LinkPoint{projection.linkPoint.x, projection.linkPoint.y});
                    description.m_nDirectionInfo = -1;
                    description.m_pLocationCoordinate = std::make_unique<LinkPoint>(point);
                    description.m_nLength1 =
                        static_cast<int32_t>(std::trunc(projection.lengthFromStart));
                    description.m_nLength2 =
                        static_cast<int32_t>(std::trunc(projection.lengthToEnd));
                    description.m_dDistance = projection.distance;
                    list.push_back(std::move(description));
                }
            }
        }
    }
    // The filter request points at this member, so it may be reset only after the last segment has
    // been checked.
    m_streetNames.Reset();
    if (list.empty()) {
        Log(loglevel::Error, "Link segment not found.");
        return linkerr::SegmentNotFound;
    }
    StoreDescriptions(list, result);
    return 0;
}

// Links a waypoint by name alone: the nearest matching transport is looked up, and its two end
// nodes are then resolved to routing nodes. The link point is the grid position of locationA.
int32_t CLinkerImpl::LinkCombinedTransport(const Utf8String& key, CLinkDesc& result) {
    result.m_nLinkCount = 1;
    result.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    const CombinedTransports& transports = m_pMapData->GetCombinedTransports();
    const size_t at = transports.FindNearest(WideString::FromUtf8(key),
                                             m_parameters.MaximumDistanceToCombinedTransport);
    if (at == transports.End()) {
        return linkerr::CombinedTransportNotFound;
    }
    const CombinedTransport& transport = transports.GetAt(at);
    CStandardLinkDesc& description = result.m_pLinkList[0];
    description.m_nLinkType = CLocation::ltCombinedTransport;
    description.m_bTollStation = false;
    description.m_dDistance = 0.0;
    const qorlib::CPointI first = GridOf(transport.locationA);
    description.m_pLinkPoint = std::make_unique<LinkPoint>(
        LinkPoint{static_cast<double>(first.x), static_cast<double>(first.y)});
    description.m_nDirectionInfo = -1;
    description.m_nNodeCount = 2;
    description.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(2);
    description.m_pGeoNodeIds = std::make_unique<UniqueGeoID[]>(2);
    description.m_pGeoEnds = std::make_unique<UniqueGeoID[]>(2);
    description.m_pGeoNodeIds[0] = transport.nodeA;
    description.m_pGeoNodeIds[1] = transport.nodeB;
    description.m_pGeoEnds[0] = transport.nodeA;
    description.m_pGeoEnds[1] = transport.nodeB;
    int32_t code = m_pMapData->FindNodeByPosition(transport.nodeA, description.m_pRtgNodeIds[0]);
    if (code == 0) {
        code = m_pMapData->FindNodeByPosition(transport.nodeB, description.m_pRtgNodeIds[1]);
    }
    // Allocated before the lookup because FindTeleporterByEnds writes into it. That call runs only
    // when both end nodes were found; otherwise the id stays default and the first error code is
    // returned.
    description.m_pElementId = std::make_unique<CUniqueID>();
    if (code == 0) {
        code = m_pMapData->FindTeleporterByEnds(transport.nodeA, transport.nodeB,
                                                *description.m_pElementId);
    }
    return code;
}

// Searches segments around the location in growing circles until some of them yield nodes for the
// street name, then describes those nodes. LinkLocation takes its mode from the location's link
// type and its reach from MaximumDistance, so both are changed for each pass and put back after
// it.
int32_t CLinkerImpl::LinkStreetName(CLocation& location, CLinkDesc& result, int32_t waypointType,
                                    double factor) {
    if (location.m_nLinkType != CLocation::ltStreetName) {
        return linkerr::InvalidLinkType;
    }
    PlausibleSteetNames names;
    names.SetMapData(m_pMapData);
    if (const int32_t code = names.Init(location.m_sStreetName); code != 0) {
        return code;
    }
    std::vector<StreetNameNode> nodes;
    const int32_t maximumDistance = m_parameters.MaximumDistance;
    const StreetNamePassRestore restore(location, m_parameters.MaximumDistance);
    // The main-node pass: junctions near the location whose roads carry the name.
    location.m_nLinkType = CLocation::ltMainNode;
    m_parameters.MaximumDistance = m_parameters.StreetNameMaximumMainNodeDistance;
    result.m_nSearchRadius = m_parameters.StreetNameMaximumMainNodeDistance;
    LinkDescList mainNodes;
    LinkLocation(location, mainNodes, waypointType, factor, kStreetNameCandidates);
    location.m_nLinkType = CLocation::ltStreetName;
    m_parameters.MaximumDistance = maximumDistance;
    // Segment passes in growing radii. The radius doubles up to the largest distance and the
    // loop ends there, whatever the parameters hold.
    const int32_t largest = m_parameters.StreetNameMaximumDistance;
    // The start must be above zero, since doubling 0 would never reach the largest distance. A
    // start beyond the largest distance skips the loop and ends in NoStreetNameLink.
    int32_t radius = m_parameters.StreetNameMinimumDistance > 0
                         ? m_parameters.StreetNameMinimumDistance
                         : kStreetNameFirstRadius;
    int32_t code = 0;
    while (nodes.empty() && radius <= largest) {
        location.m_nLinkType = CLocation::ltSegment;
        m_parameters.MaximumDistance = radius;
        // Also handed to NodesFromSegments below. On return it holds the last radius tried.
        result.m_nSearchRadius = radius;
        LinkDescList segments;
        code = LinkLocation(location, segments, waypointType, factor, kStreetNameCandidates);
        location.m_nLinkType = CLocation::ltStreetName;
        m_parameters.MaximumDistance = maximumDistance;
        // A segment pass that fails is not fatal, and the search goes on with the next radius. An
        // error from NodesFromSegments ends it at once.
        if (code == 0 && location.m_pCoordinate) {
            code = names.NodesFromSegments(m_pMapData, segments.data(), segments.size(),
                                           *location.m_pCoordinate, result.m_nSearchRadius, nodes,
                                           m_fillGeoIds);
            if (code != 0) {
                return code;
            }
        }
        if (!nodes.empty() || radius == largest) {
            break;
        }
        // With a start of 50 and a largest distance of 300 the radii are 50, 100, 200 and 300: 200
        // is more than half of 300, so the last step goes straight to the limit. Comparing with
        // half the limit also keeps the doubling from overflowing.
        radius = radius > largest / 2 ? largest : 2 * radius;
    }
    if (nodes.empty()) {
        return linkerr::NoStreetNameLink;
    }
    LinkDescList list;
    for (const StreetNameNode& node : nodes) {
        // The geographic node is passed on only if the search supplied one, so m_pGeoNodeIds may
        // be null in these descriptions.
        CStandardLinkDesc description = NodeDescription(
            CLocation::ltStreetName, node.rtgNode, node.hasGeoNode ? &node.geoNode : nullptr,
            m_pMapData->GetNodeGridPosition(node.rtgNode), location.m_pCoordinate.get());
        description.m_dDistance = node.distance;
        list.push_back(std::move(description));
    }
    StoreDescriptions(list, result);
    return 0;
}
