#pragma once
// The waypoint linker object: it holds the routing map data, the toll library's country
// information and one parameter set, and links every waypoint of a request to the road
// network: by nearness (nodes, segments, main nodes and the smart link), by an explicit
// element, to toll stations, fuzzily, by street name and to combined transports. A parameter
// set is checked before it is taken; a refused set leaves the previous one in place.
//
// Results are 0 or a linkerr:: code with its message logged on the "Router" channel; a failing
// waypoint keeps its own code in its CLinkDesc and the run answers linkerr::StationNotLinked
// (a single waypoint answers its own code). No exception leaves Link (linkerr::Exception).
// Link before Init answers linkerr::NullArgument ("Routing map data is NULL.").
//
// Ownership: the routing map data and the country information are borrowed and must outlive
// their use; the toll flag handler and the countries' routing data uses of a run are owned.
// The response owns its descriptions. One thread at a time.

#include "kernel/network/CountryInfo.h"
#include "kernel/network/LinkerCandidates.h"
#include "kernel/network/LinkerTypes.h"
#include "kernel/network/PlausibleSteetNames.h"
#include "kernel/network/TollFlagHandler.h"

#include <cstdint>
#include <memory>
#include <vector>

class RtgMapData;
class RtgTileSetUse;

using LinkDescList = std::vector<CStandardLinkDesc>;

class CLinkerImpl {
public:
    // SetCountryInfo was given no object.
    static constexpr int32_t kNoCountryInfo = -1000;

    CLinkerImpl() = default;
    CLinkerImpl(const CLinkerImpl&) = delete;
    CLinkerImpl& operator=(const CLinkerImpl&) = delete;
    virtual ~CLinkerImpl();

    // Exit, then takes the map data, makes it the process's current routing map data and
    // creates the toll flag handler; 0.
    int32_t Init(RtgMapData* mapData);
    // Forgets the map data and destroys the toll flag handler; 0.
    int32_t Exit();
    // Stores the object (also a null one); 0, or kNoCountryInfo for null.
    int32_t SetCountryInfo(CCountryInfo* info);
    // Logs the set, checks it (CheckLinkerParameter) and takes it, switching toll flag reading
    // on when toll or vignette segments are excluded; the check's code otherwise, with the
    // previous set and its toll reading kept.
    int32_t SetParams(const LinkerParameter& parameters);
    // Copies the current set out; linkerr::NullArgument for a null target.
    int32_t GetParams(LinkerParameter* parameters) const;

    // Links every waypoint of the request into the response (its earlier descriptions are
    // freed first).
    int16_t Link(CLinkRequest* request, CLinkResponse* response);

    // The steps of a run, open for the tests. They need Init and use the request switches of
    // the last run (true before any); the countries they take in use are given back by the
    // next Link or Exit.
    //
    // One waypoint by its kind into its description.
    int32_t LinkWaypoint(CWaypointDesc& waypoint, CLinkDesc& result, double factor,
                         int32_t mostCandidates);
    // One location into descriptions, nearest first (an explicit element, the ring search, the
    // smart link's main-node step).
    int32_t LinkLocation(CLocation& location, LinkDescList& list, int32_t waypointType,
                         double factor, int32_t mostCandidates);
    // The ring search within radius metres, then a description per candidate.
    int32_t LinkObjectImplicit(CLocation& location, LinkDescList& list, int32_t waypointType,
                               int32_t radius, double factor, int32_t mostCandidates);
    // The candidates of one tile of one country (index -1: every element of the tile).
    int32_t NearestTileObjects(uint32_t tile, uint16_t countryIndex, const CLocation& location,
                               int32_t waypointType, int32_t index, int32_t radius, double factor,
                               int32_t mostCandidates, LinkCandidateList& list);
    // The routing nodes a candidate links to; nodeCount and linkedDirection are set on success.
    int32_t InsertNodes(const LinkCandidate& candidate, const CUniqueID& elementId,
                        const CUniqueID* referenceNode, int32_t linkType, int32_t waypointType,
                        CStandardLinkDesc& description, int16_t& nodeCount,
                        int32_t& linkedDirection);
    int32_t DescribeCandidate(const LinkCandidate& candidate, const CLocation& location,
                              int32_t waypointType, CStandardLinkDesc& description);
    int32_t LinkObjectExplicit(const CLocation& location, CStandardLinkDesc& description,
                               int32_t waypointType);
    // The nearest toll station's nodes; stationNumber gets its number.
    int32_t LinkTollStation(const CLocation& location, CLinkDesc& result, int32_t& stationNumber);
    // Every acceptable segment within the waypoint's fuzzy radius.
    int32_t LinkFuzzy(CWaypointDesc& waypoint, CLinkDesc& result);
    // The combined transport of the key text.
    int32_t LinkCombinedTransport(const Utf8String& key, CLinkDesc& result);
    // Routing nodes over segments plausible for the location's street name.
    int32_t LinkStreetName(CLocation& location, CLinkDesc& result, int32_t waypointType,
                           double factor);

    int32_t GetSearchedTileCount() const { return m_searchedTiles; }
    int32_t GetProjectionCount() const { return m_projections; }
    int32_t GetNodeDistanceCount() const { return m_nodeDistances; }

    const RtgMapData* MapData() const { return m_pMapData; }
    const TollFlagHandler* TollFlags() const { return m_tollFlags.get(); }
    // The vehicle type of the taken set; car for an unknown type.
    int32_t VehicleProfile() const { return m_vehicleProfile; }

private:
    // The country of a tile, starting at the last one found; false when none holds it.
    bool FindTileCountry(int32_t tileX, int32_t tileY, uint16_t& countryIndex);
    // NearestTileObjects on the tile in every other country that holds it (at most 10).
    int32_t BorderCountryObjects(uint32_t tile, uint16_t found, const CLocation& location,
                                 int32_t waypointType, int32_t radius, double factor,
                                 int32_t mostCandidates, LinkCandidateList& list);
    int32_t CollectTileObjects(uint32_t tile, uint16_t countryIndex, const CLocation& location,
                               int32_t waypointType, int32_t index, double factor,
                               int32_t mostCandidates, LinkCandidateList& list);
    void TakeCountriesInUse();

    RtgMapData* m_pMapData = nullptr;       // borrowed
    CCountryInfo* m_pCountryInfo = nullptr; // borrowed
    LinkerParameter m_parameters;
    std::unique_ptr<TollFlagHandler> m_tollFlags;
    int32_t m_vehicleProfile = 0;
    int32_t m_searchedTiles = 0;
    int32_t m_projections = 0;
    int32_t m_nodeDistances = 0;
    bool m_considerRestrictions = true;
    bool m_fillRtgIds = true;
    bool m_fillGeoIds = true;
    bool m_roadEditorPresent = false;
    int32_t m_previousTollStation = -1;
    uint16_t m_lastCountry = 0;
    PlausibleSteetNames m_streetNames;
    // The routing data of every country, in use while a run lasts (indexed by country).
    std::vector<std::unique_ptr<RtgTileSetUse>> m_countryUses;
};

// A new linker with default parameters and no map data.
CLinkerImpl* CreateLinker();
// Destroys the linker and nulls the pointer.
void DestroyLinker(CLinkerImpl** linker);
