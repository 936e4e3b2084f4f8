// The engine error catalogue, checked against the engine's list of codes: every code with
// its description, origin and severity, the reasons texts, and the report built from them.

#include "routing/base/EngineErrors.h"

#include <set>
#include <string>

namespace {

using rtg::GetEngineErrorText;

// The kind picks the text: 0 description, 1 reasons, 2 origin, 3 severity, 4 the whole report; any
// other value tested here gives the severity. Returning a std::string copies the characters while
// the call's result still exists, and makes EXPECT_EQ compare contents instead of pointers.
std::string Text(int32_t code, int16_t kind) {
    return GetEngineErrorText(code, kind).CStr();
}

// One expected row of the catalogue. The reasons are left out because they are checked separately,
// some word for word in kReasons and others only by their form.
struct Listed {
    // The sign is part of the code: 3502 repeats the texts of -3502, but 3101 and -3101 are
    // different entries with different texts and severities.
    int32_t code;
    // May be empty for a code that the catalogue knows, as for -3280, -3271 and 3101, so an empty
    // description does not prove a code unknown.
    const char* description;
    // Filled in every row, which is what lets the sweep over all codes use it to tell known codes
    // from unknown ones.
    const char* origin;
    // FATAL, ERROR, WARN or INFO, "-" for code 0, and empty for a few router codes such as -3284.
    const char* severity;
};

// Every code of the engine's list, grouped by origin as the list has them.
const Listed kListed[] = {
    {-3811, "No emission data found in map directory", "ROUTING:EMISSIONCALCULATION", "FATAL"},
    {-3810, "Unsupported HBEFA version", "ROUTING:EMISSIONCALCULATION", "FATAL"},
    {-3809, "Segment data not found", "ROUTING:EMISSIONCALCULATION", "FATAL"},
    {-3808, "Vehicle data not found", "ROUTING:EMISSIONCALCULATION", "FATAL"},
    {-3807, "Invalid inclination value", "ROUTING:EMISSIONCALCULATION", "FATAL"},
    {-3806, "Error accessing the emissions data", "ROUTING:EMISSIONCALCULATION", "FATAL"},
    {-3805, "getEmissions has been called with the wrong instance of EmissionValuesBase",
     "ROUTING:EMISSIONCALCULATION", "FATAL"},
    {-3804, "Error reading the meta information", "ROUTING:EMISSIONCALCULATION", "FATAL"},
    {-3803, "Error reading emission data from file", "ROUTING:EMISSIONCALCULATION", "FATAL"},
    {-3802, "Could not open emission data file", "ROUTING:EMISSIONCALCULATION", "FATAL"},
    {-3801, "Initialize function has already been called", "ROUTING:EMISSIONCALCULATION", "FATAL"},
    {-3800, "Base error in emission calculation", "ROUTING:EMISSIONCALCULATION", "FATAL"},
    {-3733, "Setting the filename of the chData file failed.", "ROUTING:CONTRACTIONHIERARCHIES",
     "FATAL"},
    {-3732, "A Contraction Hierarchies child process does not respond anymore",
     "ROUTING:CONTRACTIONHIERARCHIES", "FATAL"},
    {-3731, "User aborted the contraction hierarchies child process",
     "ROUTING:CONTRACTIONHIERARCHIES", "FATAL"},
    {-3730, "A Contraction Hierarchies child process failed", "ROUTING:CONTRACTIONHIERARCHIES",
     "FATAL"},
    {-3722,
     "Error in Contraction Hierarchies node mapping. The requested node has no Contraction "
     "Hierarchies ID.",
     "ROUTING:CONTRACTIONHIERARCHIES", "ERROR"},
    {-3721, "Error in Contraction Hierarchies node mapping. The input is invalid.",
     "ROUTING:CONTRACTIONHIERARCHIES", "ERROR"},
    {-3720, "Internal Error in node mapping KX<->CH (Contraction Hierarchies).",
     "ROUTING:CONTRACTIONHIERARCHIES", "FATAL"},
    {-3707, "Either the \"Dravolin\" or \"Sorbecht\" process does not respond anymore",
     "ROUTING:CONTRACTIONHIERARCHIES", "FATAL"},
    {-3706, "Deletion of directory for temporary files failed", "ROUTING:CONTRACTIONHIERARCHIES",
     "WARN"},
    {-3705, "Creation of directory for temporary files failed", "ROUTING:CONTRACTIONHIERARCHIES",
     "FATAL"},
    {-3704, "Creation of temporary .ddsg file failed", "ROUTING:CONTRACTIONHIERARCHIES", "FATAL"},
    {-3703, "Generation of contraction hierarchies data (.chData) failed",
     "ROUTING:CONTRACTIONHIERARCHIES", "FATAL"},
    {-3702, "Name for the contraction hierarchies data (.chData) to be generated is empty",
     "ROUTING:CONTRACTIONHIERARCHIES", "FATAL"},
    {-3701, "User aborted the contraction hierarchies data generation",
     "ROUTING:CONTRACTIONHIERARCHIES", "INFO"},
    {-3700, "Base error in contraction hierarchies", "ROUTING:CONTRACTIONHIERARCHIES", "FATAL"},
    {-3286, "Error in building kx-nodes path from Contraction Hierarchies resultpath.",
     "ROUTING:CONTRACTIONHIERARCHIES", "ERROR"},
    {-3285,
     "Contraction Hierarchies query has failed because start and destination are too close.\nA "
     "normal routing with bidirectional routing-mode (BI) is triggered by this error code.",
     "ROUTING:CONTRACTIONHIERARCHIES", "WARN"},
    {-3511, "Initialization of Contraction Hierarchies data failed", "ROUTING:INIT", "FATAL"},
    {-3509, "Initialization of Contraction Hierarchies data failed", "ROUTING:INIT", "FATAL"},
    {-3508, "Initialization of Contraction Hierarchies data failed", "ROUTING:INIT", "FATAL"},
    {-3507, "Initialization of Contraction Hierarchies data failed.", "ROUTING:INIT", "FATAL"},
    {-3506, "Initialization of Contraction Hierarchies node mappings failed", "ROUTING:INIT",
     "FATAL"},
    {-3505, "Initialization of Contraction Hierarchies search graph failed", "ROUTING:INIT",
     "FATAL"},
    {-3504, "Contraction Hierarchies search graph could not be loaded", "ROUTING:INIT", "FATAL"},
    {-3503, "User aborted routing calculation", "ROUTING:INIT", "WARN"},
    {-3502, "Level 1 rendering data required", "ROUTING:INIT", "FATAL"},
    {-3501, "No routing maps available in your map directory", "ROUTING:INIT", "FATAL"},
    {-3500, "Error in initialization", "ROUTING:INIT", "FATAL"},
    {3502, "Level 1 rendering data required", "ROUTING:INIT", "FATAL"},
    {-3400, "Base error in Net.lib", "ROUTING:LISTER", "FATAL"},
    {-3304, "The lister request is empty, manoeuvres cannot be calculated.", "ROUTING:LISTER",
     "FATAL"},
    {-3303, "Internal lister error: The lister input is inconsitent", "ROUTING:LISTER", "FATAL"},
    {-3302, "out of memory error", "ROUTING:LISTER", "FATAL"},
    {-3301, "null pointer exception", "ROUTING:LISTER", "FATAL"},
    {-3300, "Base error of the lister", "ROUTING:LISTER", "FATAL"},
    {-3298, "The route contains constraint violations", "ROUTING:ROUTER", "WARN"},
    {-3297, "Error request of isStartTimeAtDestination AND service calculation is not implemented ",
     "ROUTING:ROUTER", "ERROR"},
    {-3296,
     "Error request of calculateDynamicTravelTime AND service calculation is not implemented ",
     "ROUTING:ROUTER", "ERROR"},
    {-3295, "Error reading router configuration file: wrong version.", "ROUTING:ROUTER", "ERROR"},
    {-3294, "Error writing router configuration file.", "ROUTING:ROUTER", "ERROR"},
    {-3291, "Error loading router configuration file.", "ROUTING:ROUTER", "ERROR"},
    {-3290, "Error reading router configuration file: empty filename.", "ROUTING:ROUTER", "ERROR"},
    {-3284, "During a Contraction Hierarchies query an inter-process exception was thrown.",
     "ROUTING:ROUTER", ""},
    {-3283, "Contraction Hierarchies query processor not initialized.", "ROUTING:ROUTER", ""},
    {-3282, "Currently we support the routing mode ContractionHierarchies only on Windows.",
     "ROUTING:ROUTER", ""},
    {-3281, "No data available for routing with Contraction Hierarchies.", "ROUTING:ROUTER", ""},
    {-3280, "", "ROUTING:ROUTER", ""},
    {-3271, "", "ROUTING:ROUTER", ""},
    {-3270,
     "The interval (step count * step size) for calculating the dynamic travel time is too large, "
     "all steps must be on the same day",
     "ROUTING:ROUTER", "ERROR"},
    {-3269,
     "The step size for calculating the dynamic travel equals zero although more than one step is "
     "to be executed",
     "ROUTING:ROUTER", "ERROR"},
    {-3268, "The step count for calculating the dynamic travel time is too large (max. 100)",
     "ROUTING:ROUTER", "ERROR"},
    {-3264, "routing parameter AvoidExtraTollRoads invalid/out of range", "ROUTING:ROUTER",
     "ERROR"},
    {-3251, "waypoint type invalid in routing request", "ROUTING:ROUTER", "ERROR"},
    {-3250, "Progress frequency invalid", "ROUTING:ROUTER", "ERROR"},
    {-3249, "Too few stations for routing request", "ROUTING:ROUTER", "WARN"},
    {-3248, "routing parameter AvoidRamps invalid/out of range", "ROUTING:ROUTER", "ERROR"},
    {-3247, "routing parameter AvoidResidentsOnly invalid/out of range", "ROUTING:ROUTER", "ERROR"},
    {-3246, "routing parameter AvoidUrbanAreas invalid/out of range", "ROUTING:ROUTER", "ERROR"},
    {-3245, "routing parameter AvoidFerries invalid/out of range", "ROUTING:ROUTER", "ERROR"},
    {-3244, "routing parameter AvoidVignetteRoads invalid/out of range", "ROUTING:ROUTER", "ERROR"},
    {-3243, "routing parameter AvoidTollRoads invalid/out of range", "ROUTING:ROUTER", "ERROR"},
    {-3242, "routing parameter OptFactor invalid/out of range", "ROUTING:ROUTER", "ERROR"},
    {-3241, "routing parameter CategoryScope invalid", "ROUTING:ROUTER", "ERROR"},
    {-3233, "No calcfield found.", "ROUTING:ROUTER", "FATAL"},
    {-3232, "The maximum cost exceeded (MAX is 0x1FFFFFFF)", "ROUTING:ROUTER", "ERROR"},
    {-3231, "internal routing error", "ROUTING:ROUTER", "FATAL"},
    {-3222, "Invalid node tile", "ROUTING:ROUTER", "FATAL"},
    {-3221, "Empty queue. Internal error in heap", "ROUTING:ROUTER", "FATAL"},
    {-3211, "Route not found", "ROUTING:ROUTER", "ERROR"},
    {-3207, "Invalid request to the router library.", "ROUTING:ROUTER", "ERROR"},
    {-3206, "The route is empty", "ROUTING:ROUTER", "WARN"},
    {-3205, "Uncontinuous exceptionlist object. Gaps are not allowed", "ROUTING:ROUTER", "ERROR"},
    {-3204, "node coordination invalid", "ROUTING:ROUTER", "ERROR"},
    {-3203, "Duplicate country code", "ROUTING:ROUTER", "FATAL"},
    {-3202, "invalid country code", "ROUTING:ROUTER", "ERROR"},
    {-3201, "Out of memeory error", "ROUTING:ROUTER", "FATAL"},
    {-3200, "Base error in routing engine", "ROUTING:ROUTER", "FATAL"},
    {-3261, "Crawling Distance too large", "MAMPMATCHING", "ERROR"},
    {-3260, "Crawling start position impossible", "MAMPMATCHING", "ERROR"},
    {-3140, "Invalid node for segment driving direction", "ROUTING:LINKER", "ERROR"},
    {-3133, "Combined Transport not found", "ROUTING:LINKER", "ERROR"},
    {-3132, "Invalid linking parameter MaxLinkDist", "ROUTING:LINKER", "ERROR"},
    {-3131, "Invalid linking parameter MaxLinkCat", "ROUTING:LINKER", "ERROR"},
    {-3130, "Invalid linking parameter MinLinkCat", "ROUTING:LINKER", "ERROR"},
    {-3123, "No mainnode found on map respecting the given linking restrictions", "ROUTING:LINKER",
     "ERROR"},
    {-3122, "No segment found on map respecting the given linking restrictions", "ROUTING:LINKER",
     "ERROR"},
    {-3121, "No node found on map respecting the given linking restrictions", "ROUTING:LINKER",
     "ERROR"},
    {-3120,
     "At least one of the stations in the linking request could not be linked to the roadnetwork",
     "ROUTING:LINKER", "ERROR"},
    {-3116,
     "Invalid node id conversion: the conversion from internal node ID (UniqueID) to external node "
     "ID (UniqueGeoID) was unsuccessful",
     "ROUTING:LINKER", "ERROR"},
    {-3115, "Invalid linktype", "ROUTING:LINKER", "ERROR"},
    {-3114, "Invalid location", "ROUTING:LINKER", "ERROR"},
    {-3113, "Invalid location count", "ROUTING:LINKER", "ERROR"},
    {-3112, "Invalid waypoint count", "ROUTING:LINKER", "ERROR"},
    {-3111, "Invalid waypoint description", "ROUTING:LINKER", "ERROR"},
    {-3110, "Invalid direction node in waypoint description", "ROUTING:LINKER", "ERROR"},
    {-3102, "Out of memory error", "ROUTING:LINKER", "FATAL"},
    {-3101, "NULL Pointer error", "ROUTING:LINKER", "FATAL"},
    {-3100, "General Linker Submodule Error", "ROUTING:LINKER", "FATAL"},
    {3101, "", "ROUTING:LINKER", "WARN"},
    {-3001, "A system exception was caught", "ROUTING", "FATAL"},
    {0, "No Error", "ROUTING", "-"},
};

TEST(EngineErrors, EveryListedCodeHasItsDescriptionOriginAndSeverity) {
    // The set does two jobs: it exposes a code listed twice, and afterwards it tells the sweep
    // which codes to leave out.
    std::set<int32_t> seen;
    for (const Listed& c : kListed) {
        SCOPED_TRACE(c.code);
        // insert returns false in second when the code is already there. Without this check a
        // repeated row would pass unnoticed, because its texts would simply be compared twice.
        EXPECT_TRUE(seen.insert(c.code).second) << "listed twice";
        // The match is exact to the last character, including line breaks and the trailing blank
        // of -3297. A change to a catalogue text therefore needs the same change in its row here.
        EXPECT_EQ(Text(c.code, 0), c.description);
        EXPECT_EQ(Text(c.code, 2), c.origin);
        EXPECT_EQ(Text(c.code, 3), c.severity);
    }
    // The fixed count guards the table itself: a row that is dropped or added has to be
    // acknowledged by changing this number. A new catalogue code thus needs its row and a new
    // count.
    EXPECT_EQ(seen.size(), 113u);
    // And the catalogue knows no code besides them.
    for (int32_t code = -4000; code <= 4000; ++code) {
        // The sweep covers -4000 to 4000 inclusive, which encloses the listed range of -3811 to
        // 3502. Of its 8001 codes, the 113 listed ones are skipped and the other 7888 must have no
        // origin. A code added to the catalogue without a row fails here, provided it lies within
        // these limits.
        if (seen.count(code) == 0) {
            EXPECT_EQ(Text(code, 2), "") << code;
        }
    }
}

TEST(EngineErrors, CodesOutsideTheCatalogueGiveEmptyTexts) {
    // The codes sit next to known ones: 1 and -1 beside 0, -3299 in the gap between -3300 and
    // -3298, 3100 just below 3101, and -3812 just past the lowest entry. A lookup that took the
    // nearest entry, or ignored the sign, would be caught.
    for (int32_t code : {1, -1, -3299, 3100, -3812}) {
        // Kind 4 is included on purpose: an unknown code must give an empty report, not the labels
        // of a report with nothing behind them.
        for (int16_t kind = 0; kind <= 4; ++kind) {
            SCOPED_TRACE(testing::Message() << code << " kind " << kind);
            EXPECT_EQ(Text(code, kind), "");
        }
    }
}

TEST(EngineErrors, CodeZeroReportsNoErrorInFiveLines) {
    EXPECT_EQ(Text(0, 0), "No Error");
    EXPECT_EQ(Text(0, 1), "-");
    EXPECT_EQ(Text(0, 2), "ROUTING");
    EXPECT_EQ(Text(0, 3), "-");
    EXPECT_EQ(Text(0, 4), "CODE:   - (0) \nORIGIN: ROUTING\nDESCR:  No Error\nREASONS/TODO:\n-\n");
    // Formatting the texts directly must give the same string as kind 4, so the catalogue's report
    // and the public formatter cannot drift apart in layout. The origin is the third argument and
    // the description the fourth.
    EXPECT_EQ(std::string(rtg::FormatEngineErrorReport(0, "-", "ROUTING", "No Error", "-").CStr()),
              Text(0, 4));
}

// An expected reasons text for one code. Only a selection of codes is held to exact wording this
// way.
struct ReasonsCase {
    int32_t code;
    const char* reasons;
};

// Reasons as the engine's list gives them: a plain row, one with its own line breaks, one
// shared by several codes, the "-" and the empty texts.
const ReasonsCase kReasons[] = {
    {-3291, "Check if file exists."},
    {-3505, "(1) Format of the Contraction Hierarchies search graph may not be compatible\n"
            "(2) Not enough memory to load the search graph"},
    {-3302, "(1) Please check your memory consumption and memory on bord\n(2) Increase your "
            "pagefile size (virtual memory)\n(3) switch of preloading of routing data)"},
    {-3201, "(1) Please check your memory consumption and memory on bord\n(2) Increase your "
            "pagefile size (virtual memory)\n(3) switch of preloading of routing data)"},
    {-3703, "(1) Make sure both external binaries \"Dravolin\" and \"Sorbecht\" do exist.\n(2) "
            "Check external binary path.\n(3) Make sure both external binaries have executable "
            "file format.\n(4) Perhaps there is not enough free RAM or hard disk space.\n"},
    {-3120, "(1) Please check coordinates format of the stations\n(2) Please check if "
            "coordinates are on map\n(3) Please check if coordinates are not in a pedestrian "
            "zone or residents only area (if a vehicle profile is used)\n(4) Please check the "
            "linking restrictions (MaxLinkDist, etc.)"},
    {-3801, "-"},
    {-3100, "-"},
    {-3800, ""},
    {-3296, ""},
    {-3285, ""},
    {3101, ""},
};

TEST(EngineErrors, ReasonsTexts) {
    for (const ReasonsCase& c : kReasons) {
        SCOPED_TRACE(c.code);
        // An empty text and "-" are different answers: -3801 gives "-" while -3800 gives nothing,
        // and neither may be turned into the other. The text shared by -3302 and -3201 must come
        // back the same for both, although their origins differ.
        EXPECT_EQ(Text(c.code, 1), c.reasons);
    }
}

TEST(EngineErrors, SeverityCodesAndSharedEntries) {
    EXPECT_EQ(Text(-3291, 3), "ERROR");
    EXPECT_EQ(Text(-3505, 3), "FATAL");
    const std::string description = Text(-3268, 0);
    // The last ten characters are exactly "(max. 100)", so this shows that a long description
    // arrives with its end intact. The subtraction needs a description of at least ten characters;
    // with a shorter one the unsigned position wraps round and substr throws std::out_of_range.
    EXPECT_EQ(description.substr(description.size() - 10), "(max. 100)");
    // Any kind beyond the report gives the severity.
    EXPECT_EQ(Text(-3211, 7), "ERROR");
    // A negative kind is treated like one above 4 and falls through to the severity; it is not an
    // error and does not give an empty text.
    EXPECT_EQ(Text(-3211, -1), "ERROR");
    // These two codes are known, as their origin shows, but have neither description nor severity.
    // Their report is empty as well, so an empty report alone does not mean that the code is
    // missing from the catalogue.
    for (int32_t code : {-3280, -3271}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Text(code, 2), "ROUTING:ROUTER");
        EXPECT_EQ(Text(code, 0), "");
        EXPECT_EQ(Text(code, 3), "");
        EXPECT_EQ(Text(code, 4), "");
    }
    for (int16_t kind = 0; kind <= 4; ++kind) {
        // The report is left out of the comparison because it prints the code: "(3502)" and
        // "(-3502)" differ even though the four texts behind them are the same.
        if (kind != 4) {
            EXPECT_EQ(Text(3502, kind), Text(-3502, kind)) << "kind " << kind;
        }
    }
    EXPECT_EQ(Text(3101, 3), "WARN");
    // This code has an origin and the severity WARN, yet no report. A severity is thus not enough
    // to produce one; like -3280 and -3271, it has an empty description.
    EXPECT_EQ(Text(3101, 4), "");
}

TEST(EngineErrors, ReportJoinsTheFourTexts) {
    // In terms of kinds the report runs 3, 2, 0, 1: severity with the code in brackets, origin,
    // description, reasons. All four texts differ for this code, so two swapped fields would show.
    EXPECT_EQ(Text(-3291, 4), "CODE:   ERROR (-3291) \nORIGIN: ROUTING:ROUTER\nDESCR:  Error "
                              "loading router configuration file.\nREASONS/TODO:\nCheck if file "
                              "exists.\n");
    // The first 22 characters are the whole CODE line with its line break: 8 for the label and its
    // padding, 5 for FATAL, a blank, 6 for "(3502)", a blank and the break. A positive code is
    // printed without a sign.
    EXPECT_EQ(Text(3502, 4).substr(0, 22), "CODE:   FATAL (3502) \n");
}

// The codes whose advice the engine's list leaves open have short numbered texts.
TEST(EngineErrors, OpenReasonsAreNumberedAdvice) {
    // None of these codes appears in kReasons. Their wording may be edited without touching the
    // test as long as the form checked below is kept.
    for (int32_t code : {-3809, -3808, -3807, -3804, -3803, -3802, -3732, -3707, -3706, -3705,
                         -3704, -3500, -3301, -3281, -3261, -3251, -3101, -3001}) {
        SCOPED_TRACE(code);
        const std::string reasons = Text(code, 1);
        // An empty text fails here too: substr(0, 4) of an empty string is valid and gives an
        // empty string, which is not "(1) ". The "-" used by other codes is rejected in the same
        // way.
        EXPECT_EQ(reasons.substr(0, 4), "(1) ");
        // The limit keeps the advice short: 199 characters still pass and 200 do not.
        EXPECT_LT(reasons.size(), 200u);
    }
}

} // namespace
