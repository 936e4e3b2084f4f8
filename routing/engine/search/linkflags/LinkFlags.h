#pragma once
// Link flags: four bits per link that tell whether a car or a truck can get from the link into
// the main network (start flag, cleared by a backward crawl) and from the main network onto the
// link (destination flag, cleared by a forward crawl). A set bit means no crawl of that kind
// traversed the link. The generation resets the requested bits of a country, crawls from seeds
// in the main network (the country's teleporters, special links of the caller and, when those
// do not reach enough of the network, random links that prove to reach a large share) and
// counts the flags afterwards.
//
// Two points where the generation is stricter than a plain retry loop: a test crawl of a random
// link that fails with an error ends the generation with that error, even on the last attempt
// (counting it as a failed attempt would end in the standard-flags fall-back, which reports
// success for a generation that broke); and a country whose rectangle holds no node ends the
// random pick after a bounded number of draws with -3603 (the standard flags) instead of drawing
// for ever.
//
// The generation runs over LinkFlagCountries, which the router implements over its map data;
// the pieces here (the request, the statistic, the reset and standard values, the random
// generator, the random tile and the writer of the tile's link-flag array) are plain values.

#include "platform/base/Rect.h"

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <vector>

struct CLinkDesc;

namespace rtg {

class CRouterImpl;

inline constexpr uint8_t kCarStartFlag = 0x1;
inline constexpr uint8_t kCarDestinationFlag = 0x2;
inline constexpr uint8_t kTruckStartFlag = 0x4;
inline constexpr uint8_t kTruckDestinationFlag = 0x8;

// -3603: no random links or attempts, or a random link failed every attempt.
inline constexpr int32_t kLinkFlagAttemptsFailed = -3603;

class CLinkFlagRequest {
public:
    virtual ~CLinkFlagRequest() = default;

    bool save = false;
    bool carBackward = false;
    bool carForward = false;
    bool truckBackward = false;
    bool truckForward = false;
    bool useTeleporters = false;
    // Shares of the country's nodes, 0.0 to 1.0.
    double necessaryShare = 0.0;
    double successShare = 0.0;
    uint16_t randomLinkCount = 0;
    uint16_t attempts = 0;
    // Seed links given by the caller; the pointers are borrowed.
    std::vector<const CLinkDesc*> specialLinks;
};

// Links with bit 0, 1, 2 and 3 set, and the number of links of all countries.
struct CLinkFlagStatistic {
    uint32_t withBit[4] = {};
    uint32_t total = 0;
};

class CLinkFlagResponse {
public:
    virtual ~CLinkFlagResponse() = default;
    CLinkFlagResponse() = default;
    CLinkFlagResponse(const CLinkFlagResponse&) = delete;
    CLinkFlagResponse& operator=(const CLinkFlagResponse&) = delete;

    // Created by the generation.
    std::unique_ptr<CLinkFlagStatistic> m_pStatistic;
};

// The caller's sink of progress texts: a wide printf-style format and its arguments.
class CLinkFlagProgress {
public:
    virtual void Print(const wchar_t* format, ...) = 0;

protected:
    ~CLinkFlagProgress() = default;
};

// The reset value of a request: bits 0 to 3 are its car backward, car forward, truck backward
// and truck forward switches (the others become 0).
uint8_t LinkFlagResetValue(const CLinkFlagRequest& request);

// The standard flags of a link from the second 16-bit word of its network record: the car bits
// set when both car access bits (12 and 13) are set, the truck bits when both truck access
// bits (14 and 15) are.
uint8_t StandardLinkFlags(uint16_t secondWord);

// A 15-bit pseudo-random generator of its own (values 0 to 32767), so generated flags are the
// same on every machine.
class LinkFlagRandom {
public:
    explicit LinkFlagRandom(uint32_t seed = 0) : m_nState(seed) {}
    int32_t Next() {
        m_nState = m_nState * 214013U + 2531011U;
        return static_cast<int32_t>((m_nState >> 16) & 0x7FFFU);
    }

private:
    uint32_t m_nState;
};

// The inclusive tile columns and rows of a country.
struct CountryTileRange {
    int32_t firstColumn = 0;
    int32_t lastColumn = -1;
    int32_t firstRow = 0;
    int32_t lastRow = -1;
};
// The rectangle is the routing map data's (left min x, right max x, bottom min y, top max y).
CountryTileRange TilesOfCountry(const RECT& rectangle);

// The tile (column << 16 | row) that the random values r1 and r2 pick in a country.
uint32_t RandomTileOfCountry(const RECT& rectangle, int32_t r1, int32_t r2);
// The node that the random value r picks among count nodes (count > 0).
uint16_t RandomNodeOf(int32_t r, uint16_t count);

// Writes the four flag bits of a link into the link-flag array of a tile's route description
// record, keeping the bits of the link that shares its byte. 0, or the record's error.
int32_t WriteLinkFlags(uint8_t* begin, uint8_t* end, uint16_t link, uint8_t flags);

// Adds 1 to the statistic's counter of every set bit of flags.
void CountLinkFlags(uint8_t flags, CLinkFlagStatistic& statistic);

// One search seed of a crawl.
enum class LinkFlagSeed { Teleporters, Special, Random };

// The countries of the open routing map data as the generation works on them. Crawls run on
// the current vehicle (0 car, 1 truck) and side (0 forward, 1 backward); in link-flag mode
// they clear the vehicle's flag of their side on every link they traverse.
class LinkFlagCountries {
public:
    virtual int32_t CountryCount() = 0;
    // Creates the country's corridor data (a link-flag map unless the flags are saved) and
    // resets the country's flags to value; then collects its teleporters. 0 or the failure.
    virtual int32_t BeginCountry(int32_t country, uint8_t value, uint32_t& teleporters,
                                 uint32_t& netSize) = 0;
    virtual void EndCountry() = 0;
    virtual int32_t SelectVehicle(uint8_t vehicle) = 0;
    virtual void SetLinkFlagMode(bool on) = 0;
    // Starts a new reached-node map.
    virtual void NewReachedMap() = 0;
    // Crawls from the seed (index: special link 0-based); the reached count after it.
    virtual int32_t Crawl(uint8_t side, LinkFlagSeed seed, uint32_t index, uint32_t& reached) = 0;
    // Picks the random link of the country for the next random crawls.
    virtual int32_t PickRandomLink(LinkFlagRandom& random) = 0;
    virtual void SetStandardLinkFlags(int32_t country) = 0;

protected:
    ~LinkFlagCountries() = default;
};

// The country loop of the generation with the random phase and the fall-back to the standard
// flags; the progress texts go to sink (may be null). 0, or the first failure.
int32_t RunLinkFlagGeneration(LinkFlagCountries& countries, const CLinkFlagRequest& request,
                              CLinkFlagProgress* sink);

// The router's generation (the operation behind CRouterImpl::GenerateLinkFlags): one-sided
// crawls by distance without horizon and with every blocked link closed, per country and in
// the order of the map data; the router's parameters and isochrone state are put back after.
// The response gets the statistic of the tile data's flags. With the save switch the flags are
// written into every country's tile records, and the country's header mark of valid flags is
// set once all its tiles were written. 0, or the first failure.
int32_t GenerateLinkFlags(CRouterImpl& router, const CLinkFlagRequest& request,
                          CLinkFlagResponse& response, CLinkFlagProgress* sink);

} // namespace rtg
