/*
 * Turns a numeric result code into text by looking it up in a constant table of string literals. A
 * lookup scans the table for the code's row, then one field of that row, or a report assembled
 * from all of them, goes back to the caller as an AnsiString. One row has no stored description,
 * so descriptions are read through a helper that formats that one on demand. Nothing here changes
 * after start-up, so calls need no order and share no mutable state. The report layout is a
 * separate function that takes plain texts and doesn't consult the table.
 */
#include "routing/base/EngineErrors.h"

#include <cstdio>
#include <string>

namespace rtg {

namespace {

// The origin names below are what callers receive, both for the Origin kind and inside a report,
// so changing a spelling here changes output that a host may compare or log. This bare form marks
// the rows that belong to no single library: the caught system exception (-3001) and the success
// code 0.
constexpr const char* kOriginRouting = "ROUTING";
// Used for the codes from -3140 to -3100 and also for the positive code 3101, which has a row of
// its own beside -3101.
constexpr const char* kOriginLinker = "ROUTING:LINKER";
// The router's codes aren't a closed number range: -3286 and -3285 carry the contraction origin
// and -3261 and -3260 the map matcher's, although router codes lie on both sides of them. That is
// why each row names its origin instead of having it worked out from the code.
constexpr const char* kOriginRouter = "ROUTING:ROUTER";
// Covers the codes from -3304 to -3300 and also -3400, the base error of Net.lib.
constexpr const char* kOriginLister = "ROUTING:LISTER";
// The map matcher's origin is spelled as the engine has always reported it.
constexpr const char* kOriginMapMatching = "MAMPMATCHING";
// Shared by map loading and contraction hierarchies loading, so a failure to load *.chData files
// (-3504, for example) is reported under this origin and not under the contraction one.
constexpr const char* kOriginInit = "ROUTING:INIT";
// Besides the codes from -3733 to -3700, this origin holds -3286 and -3285, which concern a
// query's result and not the generation of the data.
constexpr const char* kOriginContraction = "ROUTING:CONTRACTIONHIERARCHIES";
// Covers the codes from -3811 to -3800.
constexpr const char* kOriginEmissions = "ROUTING:EMISSIONCALCULATION";

// The dynamic travel time calculation runs at most this many steps.
constexpr unsigned kMaxDynamicTravelTimeSteps = 100;
// The one code whose description is built at run time. Its row in the table spells the number out
// again and holds a null description, so the two must stay equal: if they drift apart, Description
// takes the plain path and hands that null pointer to AnsiString.
constexpr int32_t kStepCountTooLarge = -3268;

// One row of the catalogue. The rows are filled by position, and four of the five fields have the
// same type, so two swapped texts in a row still compile and only show up as wrong output. The
// pointers refer to string literals, which live as long as the program, so a row owns nothing and
// a pointer to a row never dangles.
struct EngineError {
    // The lookup key, compared with its sign: -3101 is a fatal null pointer error of the linker,
    // while 3101 is a warning without a description. Keys must be unique, since the scan stops at
    // the first match and a second row with the same code would never be reached.
    int32_t code;
    // Null in the row of -3268 alone, so read it through the Description function and not
    // directly. An empty string is a valid value, as for -3280, and it suppresses the code's
    // report.
    const char* description;
    // May hold several numbered lines separated by line feeds, with or without a line feed at the
    // end. Rows without advice hold either "-" or an empty string, so a caller that tests for
    // missing advice has to expect both.
    const char* reasons;
    // One of the origin constants above, never null.
    const char* origin;
    // Holds FATAL, ERROR, WARN or INFO as text, "-" for code 0, and an empty string for some
    // router codes such as -3284. An empty severity therefore doesn't mean that the code is
    // unknown.
    const char* severity;
};

// Grouped by origin, in the order of the engine's list of codes.
const EngineError kEngineErrors[] = {
    {-3811, "No emission data found in map directory",
     "(1) The map directory does not point to a map\n(2) The map directory does not contain "
     "emission data\n",
     kOriginEmissions, "FATAL"},
    {-3810, "Unsupported HBEFA version",
     "(1) The version in question is not supported by HBEFAAccessManager\n", kOriginEmissions,
     "FATAL"},
    {-3809, "Segment data not found",
     "(1) The emission data in the map directory may be incomplete or corrupt\n(2) Reinstall the "
     "emission data that belongs to the map",
     kOriginEmissions, "FATAL"},
    {-3808, "Vehicle data not found",
     "(1) The vehicle is not described in the emission data\n(2) Please check the vehicle "
     "parameters (vehicle type, emission class, fuel type)",
     kOriginEmissions, "FATAL"},
    {-3807, "Invalid inclination value",
     "(1) The inclination of a segment lies outside the range of the emission data\n(2) The height "
     "data in the map directory may be corrupt",
     kOriginEmissions, "FATAL"},
    {-3806, "Error accessing the emissions data", "(1) Call initialize() first\n", kOriginEmissions,
     "FATAL"},
    {-3805, "getEmissions has been called with the wrong instance of EmissionValuesBase",
     "(1) Match the version of the instance of EmissionValuesBase (e.g. EmissionValues3_1)\n",
     kOriginEmissions, "FATAL"},
    {-3804, "Error reading the meta information",
     "(1) The meta information of the emission data may be missing or corrupt\n(2) Reinstall the "
     "emission data that belongs to the map",
     kOriginEmissions, "FATAL"},
    {-3803, "Error reading emission data from file",
     "(1) The emission data file may be corrupt or truncated\n(2) Reinstall the emission data that "
     "belongs to the map",
     kOriginEmissions, "FATAL"},
    {-3802, "Could not open emission data file",
     "(1) Check if the emission data file exists in the map directory\n(2) Check the access rights "
     "of the emission data file",
     kOriginEmissions, "FATAL"},
    {-3801, "Initialize function has already been called", "-", kOriginEmissions, "FATAL"},
    {-3800, "Base error in emission calculation", "", kOriginEmissions, "FATAL"},
    {-3733, "Setting the filename of the chData file failed.", "(1) The filename is too long.\n",
     kOriginContraction, "FATAL"},
    {-3732, "A Contraction Hierarchies child process does not respond anymore",
     "(1) The child process may have died or hang\n(2) Perhaps there is not enough free RAM\n(3) "
     "Consult the native logs of the child process",
     kOriginContraction, "FATAL"},
    {-3731, "User aborted the contraction hierarchies child process", "-", kOriginContraction,
     "FATAL"},
    {-3730, "A Contraction Hierarchies child process failed",
     "(1) Make sure the external binary exists.\n(2) Check external binary path.\n(3) Make sure "
     "the external binary has executable file format.\n(4) Perhaps there is not enough free RAM or "
     "hard disk space.\n",
     kOriginContraction, "FATAL"},
    {-3722,
     "Error in Contraction Hierarchies node mapping. The requested node has no Contraction "
     "Hierarchies ID.",
     "", kOriginContraction, "ERROR"},
    {-3721, "Error in Contraction Hierarchies node mapping. The input is invalid.", "",
     kOriginContraction, "ERROR"},
    {-3720, "Internal Error in node mapping KX<->CH (Contraction Hierarchies).",
     "Data format may not be valid/supported. Please load correct version of chData file.\n",
     kOriginContraction, "FATAL"},
    {-3707, R"(Either the "Dravolin" or "Sorbecht" process does not respond anymore)",
     "(1) The process may have died or hang\n(2) Perhaps there is not enough free RAM or hard disk "
     "space\n(3) Consult the native logs of the external binaries",
     kOriginContraction, "FATAL"},
    {-3706, "Deletion of directory for temporary files failed",
     "(1) A file in the directory for temporary files may still be in use\n(2) Check the access "
     "rights of the directory for temporary files",
     kOriginContraction, "WARN"},
    {-3705, "Creation of directory for temporary files failed",
     "(1) Check the path of the directory for temporary files\n(2) Check the access rights and the "
     "free hard disk space",
     kOriginContraction, "FATAL"},
    {-3704, "Creation of temporary .ddsg file failed",
     "(1) Check the access rights of the directory for temporary files\n(2) Perhaps there is not "
     "enough free hard disk space",
     kOriginContraction, "FATAL"},
    {-3703, "Generation of contraction hierarchies data (.chData) failed",
     "(1) Make sure both external binaries \"Dravolin\" and \"Sorbecht\" do exist.\n(2) Check "
     "external binary path.\n(3) Make sure both external binaries have executable file "
     "format.\n(4) Perhaps there is not enough free RAM or hard disk space.\n",
     kOriginContraction, "FATAL"},
    {-3702, "Name for the contraction hierarchies data (.chData) to be generated is empty",
     "Please specify a name for the chData file.\n", kOriginContraction, "FATAL"},
    {-3701, "User aborted the contraction hierarchies data generation", "-", kOriginContraction,
     "INFO"},
    {-3700, "Base error in contraction hierarchies", "", kOriginContraction, "FATAL"},
    {-3286, "Error in building kx-nodes path from Contraction Hierarchies resultpath.", "",
     kOriginContraction, "ERROR"},
    {-3285,
     "Contraction Hierarchies query has failed because start and destination are too close.\nA "
     "normal routing with bidirectional routing-mode (BI) is triggered by this error code.",
     "", kOriginContraction, "WARN"},
    {-3511, "Initialization of Contraction Hierarchies data failed",
     "The Contraction Hierarchies data does not comply with the currently used GL (Ganglinien) "
     "layer.\nUse exactly the GL layer that was used for the generation of the Contraction "
     "Hierarchies data.\n",
     kOriginInit, "FATAL"},
    {-3509, "Initialization of Contraction Hierarchies data failed",
     "The Contraction Hierarchies data does not comply with the currently used road-editor "
     "layer.\nUse exactly the road-editor layer that was used for the generation of the "
     "Contraction Hierarchies data.\n",
     kOriginInit, "FATAL"},
    {-3508, "Initialization of Contraction Hierarchies data failed",
     "The Contraction Hierarchies data does not comply with the currently used map.\nUse exactly "
     "the map that was used for the generation of the Contraction Hierarchies data.\n",
     kOriginInit, "FATAL"},
    {-3507, "Initialization of Contraction Hierarchies data failed.",
     "The format of the data does not comply with the current software version.\n", kOriginInit,
     "FATAL"},
    {-3506, "Initialization of Contraction Hierarchies node mappings failed",
     "(1) Perhaps no Contraction Hierarchies node data (*.chData) in your map directory\n(2) "
     "Please check the map directory for valid node mapping files. Valid files have postfix "
     "*.chData",
     kOriginInit, "FATAL"},
    {-3505, "Initialization of Contraction Hierarchies search graph failed",
     "(1) Format of the Contraction Hierarchies search graph may not be compatible\n"
     "(2) Not enough memory to load the search graph",
     kOriginInit, "FATAL"},
    {-3504, "Contraction Hierarchies search graph could not be loaded",
     "(1) No Contraction Hierarchies data in your map directory\n(2) Please check the map "
     "directory for valid search graph files. Valid files have postfix *.chData",
     kOriginInit, "FATAL"},
    {-3503, "User aborted routing calculation", "-", kOriginInit, "WARN"},
    {-3502, "Level 1 rendering data required",
     "(1) No rendering data (*.lv1) in your map directory\n(2) Please check the map directory for "
     "valid mapfiles. Valid mapfiles have postfix *.rtg",
     kOriginInit, "FATAL"},
    {-3501, "No routing maps available in your map directory",
     "(1) Please check the map directory for valid mapfiles. Valid mapfiles have postfix *.rtg",
     kOriginInit, "FATAL"},
    {-3500, "Error in initialization",
     "(1) Please check the map directory and the init parameters\n(2) Consult the native logs for "
     "the failing step",
     kOriginInit, "FATAL"},
    {-3400, "Base error in Net.lib", "-", kOriginLister, "FATAL"},
    {-3304, "The lister request is empty, manoeuvres cannot be calculated.",
     "(1) The previous routing may have failed.", kOriginLister, "FATAL"},
    {-3303, "Internal lister error: The lister input is inconsitent", "-", kOriginLister, "FATAL"},
    {-3302, "out of memory error",
     "(1) Please check your memory consumption and memory on bord\n(2) Increase your pagefile size "
     "(virtual memory)\n(3) switch of preloading of routing data)",
     kOriginLister, "FATAL"},
    {-3301, "null pointer exception",
     "(1) Internal error of the lister\n(2) Consult the native logs", kOriginLister, "FATAL"},
    {-3300, "Base error of the lister", "-", kOriginLister, "FATAL"},
    {-3298, "The route contains constraint violations", "", kOriginRouter, "WARN"},
    {-3297, "Error request of isStartTimeAtDestination AND service calculation is not implemented ",
     "", kOriginRouter, "ERROR"},
    {-3296,
     "Error request of calculateDynamicTravelTime AND service calculation is not implemented ", "",
     kOriginRouter, "ERROR"},
    {-3295, "Error reading router configuration file: wrong version.", "", kOriginRouter, "ERROR"},
    {-3294, "Error writing router configuration file.", "", kOriginRouter, "ERROR"},
    {-3291, "Error loading router configuration file.", "Check if file exists.", kOriginRouter,
     "ERROR"},
    {-3290, "Error reading router configuration file: empty filename.", "", kOriginRouter, "ERROR"},
    {-3284, "During a Contraction Hierarchies query an inter-process exception was thrown.", "",
     kOriginRouter, ""},
    {-3283, "Contraction Hierarchies query processor not initialized.",
     "(1) Wrong path to directory containing Brenholt binary\n(2) Brenholt binary could not start "
     "process\n(3) CRouter::calcRoute or CRouter::calcMatrix was called before calling "
     "CRouter::getChData",
     kOriginRouter, ""},
    {-3282, "Currently we support the routing mode ContractionHierarchies only on Windows.", "",
     kOriginRouter, ""},
    {-3281, "No data available for routing with Contraction Hierarchies.",
     "(1) No Contraction Hierarchies data (*.chData) in your map directory\n(2) Use a routing mode "
     "without Contraction Hierarchies",
     kOriginRouter, ""},
    {-3280, "", "", kOriginRouter, ""},
    {-3271, "", "", kOriginRouter, ""},
    {-3270,
     "The interval (step count * step size) for calculating the dynamic travel time is too large, "
     "all steps must be on the same day",
     "(1) Please decrese the step count and/or the step size", kOriginRouter, "ERROR"},
    {-3269,
     "The step size for calculating the dynamic travel equals zero although more than one step is "
     "to be executed",
     "(1) Please increase the step size", kOriginRouter, "ERROR"},
    {-3268, nullptr, // formatted with the maximum step count by Description
     "(1) Please decrese the step count", kOriginRouter, "ERROR"},
    {-3264, "routing parameter AvoidExtraTollRoads invalid/out of range",
     "(1) legal values for AvoidExtraTollRoads (%) are from -100 to +32767\n(2) Please check the "
     "routing parameter for AvoidExtraTollRoads",
     kOriginRouter, "ERROR"},
    {-3251, "waypoint type invalid in routing request",
     "(1) Please check the waypoint types of your routing request", kOriginRouter, "ERROR"},
    {-3250, "Progress frequency invalid", "-", kOriginRouter, "ERROR"},
    {-3249, "Too few stations for routing request",
     "(1) At least a Start and Dest station must be defined for a 1 to 1 route calculation",
     kOriginRouter, "WARN"},
    {-3248, "routing parameter AvoidRamps invalid/out of range",
     "(1) legal values for AvoidRamps (%) are from -100 to +32767\n(2) Please check the routing "
     "parameter for AvoidRamps",
     kOriginRouter, "ERROR"},
    {-3247, "routing parameter AvoidResidentsOnly invalid/out of range",
     "(1) legal values for AvoidResidentsOnly (%) are from -100 to +32767\n(2) Please check the "
     "routing parameter for AvoidResidentsOnly",
     kOriginRouter, "ERROR"},
    {-3246, "routing parameter AvoidUrbanAreas invalid/out of range",
     "(1) legal values for AvoidUrbanAreas (%) are from -100 to +32767 \n(2) Please check the "
     "routing parameter for AvoidUrbanAreas",
     kOriginRouter, "ERROR"},
    {-3245, "routing parameter AvoidFerries invalid/out of range",
     "(1) legal values for AvoidFerries (%) are from -100 to +32767 \n(2) Please check the routing "
     "parameter for AvoidFerries",
     kOriginRouter, "ERROR"},
    {-3244, "routing parameter AvoidVignetteRoads invalid/out of range",
     "(1) legal values for AvoidVignetteRoads (%) are from -100 to +32767\n(2) Please check the "
     "routing parameter for AvoidVignetteRoads",
     kOriginRouter, "ERROR"},
    {-3243, "routing parameter AvoidTollRoads invalid/out of range",
     "(1) legal values for AvoidTollRoads (%) are from -100 to +32767\n(2) Please check the "
     "routing parameter for AvoidTollRoads",
     kOriginRouter, "ERROR"},
    {-3242, "routing parameter OptFactor invalid/out of range",
     "(1) OptFactor must be in between 0 and 100\n(2) Please check the routing parameter for "
     "OptFactor",
     kOriginRouter, "ERROR"},
    {-3241, "routing parameter CategoryScope invalid",
     "(1) Category Scope must be in increasing order (CategroyScope(NC[i]) >= "
     "CategroyScope(NC[i+1]))\n(2) Please check the routing parameter for CategoryScope",
     kOriginRouter, "ERROR"},
    // The route search raises -3233 when a settled node has no calc field to trace a route
    // back through (route reconstruction, reachable objects): the engine's list of codes leaves
    // it out, but a host that gets the code would otherwise find no text for it, so it is
    // catalogued with the text the search logs.
    {-3233, "No calcfield found.", "-", kOriginRouter, "FATAL"},
    {-3232, "The maximum cost exceeded (MAX is 0x1FFFFFFF)",
     "(1) The route is too long\n(2) Please check the routing malus-factors (decrease the "
     "avoidance penalty)",
     kOriginRouter, "ERROR"},
    {-3231, "internal routing error", "-", kOriginRouter, "FATAL"},
    {-3222, "Invalid node tile", "-", kOriginRouter, "FATAL"},
    {-3221, "Empty queue. Internal error in heap", "-", kOriginRouter, "FATAL"},
    {-3211, "Route not found",
     "(1) One of your stations (Start,Via,Dest) is located in a isolated area\n(2) There is no "
     "route for the given restrictions. Please check your routing restrictions (RoutingCountries, "
     "AvoidCountries, RoutingRectangle, AvoidTollRoads, AvoidHighways, Avoid...)\n",
     kOriginRouter, "ERROR"},
    {-3207, "Invalid request to the router library.",
     "(1) Some mandatory data is missing or the data is inconsistent.\n(2) This error is possibly "
     "caused by a preceding failure of the linker library.",
     kOriginRouter, "ERROR"},
    {-3206, "The route is empty", "(1) All stations (Start, Via, End) have the same coordinates",
     kOriginRouter, "WARN"},
    {-3205, "Uncontinuous exceptionlist object. Gaps are not allowed",
     "(1) Exception lists an your routing request must be continuous without gaps", kOriginRouter,
     "ERROR"},
    {-3204, "node coordination invalid", "-", kOriginRouter, "ERROR"},
    {-3203, "Duplicate country code",
     "(1) possibly there are two integration units in your map directory having the same country "
     "code\n    do not copy and rename map files like (deu.rtg and deu2.rtg)",
     kOriginRouter, "FATAL"},
    {-3202, "invalid country code",
     "(1) Perhaps a country code referenced in your routing options (routing countries/avoid "
     "countries) which is not part of you used map",
     kOriginRouter, "ERROR"},
    {-3201, "Out of memeory error",
     "(1) Please check your memory consumption and memory on bord\n(2) Increase your pagefile size "
     "(virtual memory)\n(3) switch of preloading of routing data)",
     kOriginRouter, "FATAL"},
    {-3200, "Base error in routing engine", "", kOriginRouter, "FATAL"},
    {-3261, "Crawling Distance too large", "(1) Please decrease the crawling distance",
     kOriginMapMatching, "ERROR"},
    {-3260, "Crawling start position impossible", "-", kOriginMapMatching, "ERROR"},
    {-3140, "Invalid node for segment driving direction",
     "(1) the node is not part of the segment when linking explicitly with segment direction\n",
     kOriginLinker, "ERROR"},
    {-3133, "Combined Transport not found", "Probably the map has changed. \n", kOriginLinker,
     "ERROR"},
    {-3132, "Invalid linking parameter MaxLinkDist",
     "(1) Please check the according profile-parameter", kOriginLinker, "ERROR"},
    {-3131, "Invalid linking parameter MaxLinkCat",
     "(1) Please check the according profile-parameter", kOriginLinker, "ERROR"},
    {-3130, "Invalid linking parameter MinLinkCat",
     "(1) Please check the according profile-parameter", kOriginLinker, "ERROR"},
    {-3123, "No mainnode found on map respecting the given linking restrictions",
     "(1) Please check coordinates format of the stations\n(2) Please check if coordinates are on "
     "map\n(3) Please check if coordinates are not in a pedestrian zone or residents only area (if "
     "a vehicle profile is used)\n(4) Please check the linking restrictions (MaxLinkDist, etc.)",
     kOriginLinker, "ERROR"},
    {-3122, "No segment found on map respecting the given linking restrictions",
     "(1) Please check coordinates format of the stations\n(2) Please check if coordinates are on "
     "map\n(3) Please check if coordinates are not in a pedestrian zone or residents only area (if "
     "a vehicle profile is used)\n(4) Please check the linking restrictions (MaxLinkDist, etc.)",
     kOriginLinker, "ERROR"},
    {-3121, "No node found on map respecting the given linking restrictions",
     "(1) Please check coordinates format of the stations\n(2) Please check if coordinates are on "
     "map\n(3) Please check if coordinates are not in a pedestrian zone or residents only area (if "
     "a vehicle profile is used)\n(4) Please check the linking restrictions (MaxLinkDist, etc.)",
     kOriginLinker, "ERROR"},
    {-3120,
     "At least one of the stations in the linking request could not be linked to the roadnetwork",
     "(1) Please check coordinates format of the stations\n(2) Please check if coordinates are on "
     "map\n(3) Please check if coordinates are not in a pedestrian zone or residents only area (if "
     "a vehicle profile is used)\n(4) Please check the linking restrictions (MaxLinkDist, etc.)",
     kOriginLinker, "ERROR"},
    {-3116,
     "Invalid node id conversion: the conversion from internal node ID (UniqueID) to external node "
     "ID (UniqueGeoID) was unsuccessful",
     "(1) used internal ID of different map version ?", kOriginLinker, "ERROR"},
    {-3115, "Invalid linktype",
     "(1) Valid linktypes are SEGMENT,NODE,MAINNODE,MAINTOLLNODE,SMART(AUTO),FUZZY", kOriginLinker,
     "ERROR"},
    {-3114, "Invalid location", "-", kOriginLinker, "ERROR"},
    {-3113, "Invalid location count", "-", kOriginLinker, "ERROR"},
    {-3112, "Invalid waypoint count",
     "(1) In the CLinkRequest-Object m_nWaypointCount == 0. Please set the number of waypoints "
     "given in the LinkRequest",
     kOriginLinker, "ERROR"},
    {-3111, "Invalid waypoint description",
     "(1) In the CLinkRequest-Object m_pWaypointList is null while the m_nWaypointCount > 0. "
     "Please set the right number of waypoints given in the LinkRequest",
     kOriginLinker, "ERROR"},
    {-3110, "Invalid direction node in waypoint description",
     "(1) The direction node is not part of the given segment\n(2) The direction node indicates a "
     "non-drivable direction",
     kOriginLinker, "ERROR"},
    {-3102, "Out of memory error",
     "(1) Please check your memory consumption and memory on bord\n(2) Increase your pagefile size "
     "(virtual memory)\n(3) switch of preloading of routing data)",
     kOriginLinker, "FATAL"},
    {-3101, "NULL Pointer error", "(1) Internal error of the linker\n(2) Consult the native logs",
     kOriginLinker, "FATAL"},
    {-3100, "General Linker Submodule Error", "-", kOriginLinker, "FATAL"},
    {3101, "", "", kOriginLinker, "WARN"},
    {-3001, "A system exception was caught",
     "(1) Internal error of the routing engine\n(2) Consult the native logs", kOriginRouting,
     "FATAL"},
    {0, "No Error", "-", kOriginRouting, "-"},
};

// 3502 is raised with either sign; the two share the entry of -3502.
const EngineError* Find(int32_t code) noexcept {
    // Only this one positive code is mapped to its negative twin. Dropping the sign in general
    // would be wrong, because 3101 and -3101 have different rows. Any other positive code without
    // a row, 3501 for example, stays unknown. The row returned for 3502 holds -3502, so callers
    // that print the code must use the one they were given.
    const int32_t key = code == 3502 ? -3502 : code;
    // The table is grouped by origin and not sorted by code: -3700 is followed by -3286, and -3500
    // by -3400. A binary search would miss rows, so the scan goes through them in order. Its cost
    // is bounded by the fixed size of the table.
    for (const EngineError& entry : kEngineErrors) {
        if (entry.code == key) {
            // The row lies in static storage, so the pointer stays valid after the return and
            // nobody has to release it.
            return &entry;
        }
    }
    // Null is how an unknown code is told apart from code 0, which has a row of its own with the
    // text "No Error". Callers must test for it before reading a field.
    return nullptr;
}

// Gives the row's description as a string, and is the way both the Description kind and the report
// obtain it, so that the two show the same text for a code. It takes a reference, so the caller
// must already have ruled out a failed lookup.
AnsiString Description(const EngineError& entry) {
    // The test is on the code and not on a null description, so a new row with a null description
    // isn't covered by the formatting below and needs a branch of its own.
    if (entry.code != kStepCountTooLarge) {
        return AnsiString(entry.description);
    }
    // Room for the whole sentence: with the limit of 100 it is 78 characters plus the terminating
    // zero, and even a ten-digit limit would need only 86 bytes. A longer wording must still fit,
    // since snprintf cuts the text off at the end of the buffer without raising an error.
    char text[128];
    // The limit is printed from the constant so that the message follows it when it changes: with
    // 100 the text ends in "(max. 100)". The %u matches the constant's unsigned type, and both
    // have to change together.
    std::snprintf(text, sizeof text,
                  "The step count for calculating the dynamic travel time is too large (max. %u)",
                  kMaxDynamicTravelTimeSteps);
    // The string has to be built from the buffer before the function returns, because the buffer
    // is gone afterwards.
    return AnsiString(text);
}

} // namespace

// Looks the code up once and then picks the text by kind. An unknown code is settled before the
// kind is examined, so it gives an empty text even for kinds that would otherwise fall back to the
// severity. An empty result is therefore ambiguous: for -3280 the code is known, yet its
// description, reasons, severity and report are all empty, and only the origin shows that it has a
// row.
AnsiString GetEngineErrorText(int32_t code, int16_t kind) {
    const EngineError* entry = Find(code);
    // Each branch of the switch below reads the row, so this exit has to come first.
    if (entry == nullptr) {
        return AnsiString();
    }
    // The kinds are plain int16_t constants and not an enumeration, so a caller can pass any
    // number and the switch needs its default branch to return something for all of them.
    switch (kind) {
    case engineerrortext::Description:
        // The qualified name in the case label is the kind's constant, while the unqualified call
        // is the helper above. The helper is needed here because -3268 would otherwise pass a null
        // pointer on.
        return Description(*entry);
    case engineerrortext::Reasons:
        // The text is passed on as stored, including any line feed at its end.
        return AnsiString(entry->reasons);
    case engineerrortext::Origin:
        return AnsiString(entry->origin);
    // The braces give the local string below a scope of its own. Without them the jump to the
    // default label would cross its initialisation, which C++ rejects.
    case engineerrortext::Report: {
        // Kept in a local because it is needed twice, for the test and for the report, and
        // building it again would repeat the formatting for -3268.
        const AnsiString description = Description(*entry);
        // Codes with a row but no wording, which are -3280, -3271 and 3101, give no report at all
        // instead of one with a blank DESCR line. Code 0 does have a description, so asking for
        // its report gives a full one that reads "No Error".
        if (description.IsEmpty()) {
            return AnsiString();
        }
        // Passes the caller's code and not the row's: for 3502 the report shows (3502), although
        // its texts come from the row of -3502.
        return FormatEngineErrorReport(code, AnsiString(entry->severity), AnsiString(entry->origin),
                                       description, AnsiString(entry->reasons));
    }
    // Severity has no label of its own and is handled here together with the kinds that aren't
    // defined, so 3, -1 and 99 give the same text. A new kind needs its own case above, or it will
    // quietly return the severity.
    default:
        return AnsiString(entry->severity);
    }
}

// Only lays out the texts it is given: it neither looks up the code nor checks that the texts
// belong to it, and it leaves nothing out when one of them is empty. The decision to give no
// report for a code without a description is made by the caller above. For -3206 the result begins
// with "CODE:   WARN (-3206) " and goes on with "ORIGIN: ROUTING:ROUTER" on the next line.
AnsiString FormatEngineErrorReport(int32_t code, const AnsiString& severity,
                                   const AnsiString& origin, const AnsiString& description,
                                   const AnsiString& reasons) {
    // The labels are padded to eight characters, so that the severity, the origin and the
    // description start in the same column.
    std::string report = "CODE:   ";
    report += severity.CStr();
    // The space before the bracket is written even when the severity is empty, so the first line
    // for -3284 has four spaces between the colon and the bracket. The code keeps its minus sign.
    report += " (" + std::to_string(code) + ") ";
    // Each label brings the line feed that ends the line before it, so the parts depend on their
    // order, and a part that is removed has to take its label with it.
    report += "\nORIGIN: ";
    report += origin.CStr();
    report += "\nDESCR:  ";
    report += description.CStr();
    // Unlike the other labels, this one ends with a line feed, because the reasons can run over
    // several lines and start at the left margin.
    report += "\nREASONS/TODO:\n";
    report += reasons.CStr();
    // Added whether or not the reasons already end with a line feed. The text of -3806 does, so
    // its report closes with a blank line, while that of -3206 does not and closes with a single
    // line feed.
    report += "\n";
    // The report is assembled in a std::string, which grows as needed, so long reasons aren't cut
    // off as they could be in a fixed buffer. It is turned into the returned type only once, at
    // the end.
    return AnsiString(report.c_str());
}

} // namespace rtg
