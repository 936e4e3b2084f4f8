/*
 * Computes, resets and clears the four-bit link flags by crawling, with small bit and tile
 * calculations beside it. RunLinkFlagGeneration has a Generation take the countries in index
 * order; each gets its seed crawls, then RandomPhase only if a wanted teleporter crawl stayed
 * below the necessary share. Vehicle, link-flag mode, picked link and reached map are state inside
 * LinkFlagCountries, so they must be set before the Crawl that depends on them. The first nonzero
 * result stops the loop, and kLinkFlagAttemptsFailed alone is turned into standard flags and a
 * return of 0.
 */
#include "routing/engine/search/linkflags/LinkFlags.h"

#include "common/log/LogClient.h"
#include "kernel/network/RouteDescriptionRecord.h"

namespace rtg {

// Requested bits start set, so that crawls can clear them; the others start at 0, the same value a
// traversed link ends with. Car backward plus truck forward gives 0x1 | 0x8 = 0x9.
uint8_t LinkFlagResetValue(const CLinkFlagRequest& request) {
    uint8_t value = 0;
    value |= request.carBackward ? kCarStartFlag : 0;
    value |= request.carForward ? kCarDestinationFlag : 0;
    value |= request.truckBackward ? kTruckStartFlag : 0;
    value |= request.truckForward ? kTruckDestinationFlag : 0;
    return value;
}

// Both access bits of a vehicle are needed, one alone counts for nothing. For 0x7000 the car test
// passes and the truck test sees only 0x4000, so the result is 0x3.
uint8_t StandardLinkFlags(uint16_t secondWord) {
    uint8_t flags = 0;
    if ((secondWord & 0x3000U) == 0x3000U) {
        flags |= kCarStartFlag | kCarDestinationFlag;
    }
    if ((secondWord & 0xC000U) == 0xC000U) {
        flags |= kTruckStartFlag | kTruckDestinationFlag;
    }
    return flags;
}

namespace {
constexpr int32_t kTileUnits = 254;
constexpr int32_t kRandomMax = 32767;
} // namespace

// The last index is one past the tile that holds right - 1 or top - 1. With left 300 and right 600
// the columns are 1 to 599 / 254 + 1 = 3.
CountryTileRange TilesOfCountry(const RECT& rectangle) {
    CountryTileRange range;
    range.firstColumn = rectangle.left / kTileUnits;
    range.lastColumn = (rectangle.right - 1) / kTileUnits + 1;
    range.firstRow = rectangle.bottom / kTileUnits;
    range.lastRow = (rectangle.top - 1) / kTileUnits + 1;
    return range;
}

// The divisor is 32767, so the largest random value adds the full tile count and the smallest adds
// 0. With left 508, right 1524 and r1 16384 the column is 65536 / 32767 + 2 = 4; with bottom 254,
// top 762 and r2 32767 the row is 2 + 1 = 3, which packs to 0x00040003. The 64-bit counts keep the
// products from overflowing.
uint32_t RandomTileOfCountry(const RECT& rectangle, int32_t r1, int32_t r2) {
    const int64_t columns = (int64_t{rectangle.right} - rectangle.left) / kTileUnits;
    const int64_t rows = (int64_t{rectangle.top} - rectangle.bottom) / kTileUnits;
    const auto column =
        static_cast<uint32_t>(r1 * columns / kRandomMax + rectangle.left / kTileUnits);
    const auto row = static_cast<uint32_t>(r2 * rows / kRandomMax + rectangle.bottom / kTileUnits);
    return ((column & 0xFFFFU) << 16) | (row & 0xFFFFU);
}

// The divisor is 32768 here, unlike in the tile pick, because an index equal to count would name
// no node. With count 10, r 16384 gives 5 and r 32767 gives 9.
uint16_t RandomNodeOf(int32_t r, uint16_t count) {
    // r of 0 to 32767 spread evenly over the nodes; never the count itself.
    return static_cast<uint16_t>(int64_t{r} * count / (kRandomMax + 1));
}

int32_t WriteLinkFlags(uint8_t* begin, uint8_t* end, uint16_t link, uint8_t flags) {
    RouteDescriptionRecord record;
    int32_t result = record.Attach(begin, end);
    if (result != 0) {
        return result;
    }
    uint8_t old = 0;
    result = record.LinkValueOf(link, old); // checks that the link's byte is in the record
    if (result != 0) {
        return result;
    }
    // Two links share a byte, the even one in the low half and the odd one in the high half.
    // Writing flags 0x9 for link 5 changes byte 2 of the array from 0x37 to 0x97, and link 4 keeps
    // its 7.
    uint8_t& byte = begin[record.LinkValueOffset() + size_t{link} / 2];
    const uint8_t nibble = flags & 0xFU;
    byte = (link % 2 == 0) ? static_cast<uint8_t>((byte & 0xF0U) | nibble)
                           : static_cast<uint8_t>((byte & 0x0FU) | (nibble << 4));
    return 0;
}

// Adds to the running counts, so one statistic can collect many links; flags 0x5 raise withBit[0]
// and withBit[2]. The total is left to the caller.
void CountLinkFlags(uint8_t flags, CLinkFlagStatistic& statistic) {
    for (int bit = 0; bit < 4; ++bit) {
        if ((flags & (1U << bit)) != 0) {
            ++statistic.withBit[bit];
        }
    }
}

namespace {

// These values are also the indexes of the text tables, [vehicle][side], and are passed unchanged
// to SelectVehicle and Crawl, so they must not be renumbered on their own.
constexpr uint8_t kForward = 0;
constexpr uint8_t kBackward = 1;
constexpr uint8_t kCar = 0;
constexpr uint8_t kTruck = 1;

// The sink's texts, or nothing without a sink.
template <typename... Args>
void Tell(CLinkFlagProgress* sink, const wchar_t* format, Args... args) {
    // The arguments go into a C variadic call, where nothing converts them to the format's type. A
    // %d therefore needs an int and a %4.2f a double.
    if (sink != nullptr) {
        sink->Print(format, args...);
    }
}

// An empty net reports 0 instead of dividing by zero. Multiplying by 100.0 moves the calculation
// to double, so large counts don't overflow.
double Percent(uint32_t reached, uint32_t netSize) {
    return netSize == 0 ? 0.0 : static_cast<double>(reached) * 100.0 / netSize;
}

// The text pieces of one crawl kind: side and vehicle.
const wchar_t* const kTeleporterTexts[2][2] = {
    {L"%4.2f%% of the net reached by calculating the forward pkw isochrone from all teleporters.",
     L"%4.2f%% of the net reached by calculating the backward pkw isochrone from all "
     L"teleporters."},
    {L"%4.2f%% of the net reached by calculating the forward lkw isochrone from all teleporters.",
     L"%4.2f%% of the net reached by calculating the backward lkw isochrone from all "
     L"teleporters."}};
const wchar_t* const kSpecialTexts[2][2] = {
    {L"%4.2f%% of the net reached by calculating the forward pkw isochrone from the %d. special "
     L"link.",
     L"%4.2f%% of the net reached by calculating the backward pkw isochrone from the %d. special "
     L"link."},
    {L"%4.2f%% of the net reached by calculating the forward lkw isochrone from the %d. special "
     L"link.",
     L"%4.2f%% of the net reached by calculating the backward lkw isochrone from the %d. special "
     L"link."}};
const wchar_t* const kRandomTexts[2][2] = {
    {L"%4.2f%% of the net reached by calculating the forward pkw isochrone from the %d. random "
     L"link.",
     L"%4.2f%% of the net reached by calculating the backward pkw isochrone from the %d. random "
     L"link."},
    {L"%4.2f%% of the net reached by calculating the forward lkw isochrone from the %d. random "
     L"link.",
     L"%4.2f%% of the net reached by calculating the backward lkw isochrone from the %d. random "
     L"link."}};
// The side picks the flag named: forward crawls (index 0) clear destination flags, backward crawls
// (index 1) start flags.
const wchar_t* const kRandomSetTexts[2][2] = {
    {L"pkw destination flags for the %d. random link set.",
     L"pkw start flags for the %d. random link set."},
    {L"lkw destination flags for the %d. random link set.",
     L"lkw start flags for the %d. random link set."}};

class Generation {
public:
    Generation(LinkFlagCountries& countries, const CLinkFlagRequest& request,
               CLinkFlagProgress* sink)
        : m_Countries(countries), m_Request(request), m_pSink(sink) {}

    int32_t Run() {
        const uint8_t value = LinkFlagResetValue(m_Request);
        int32_t result = 0;
        const int32_t count = m_Countries.CountryCount();
        for (int32_t country = 0; country < count && result == 0; ++country) {
            result = RunCountry(country, value);
        }
        // The fall-back covers every country, including those that were already crawled
        // successfully, so no mixture of crawled and standard flags remains. Any other error is
        // returned and gets no fall-back.
        if (result == kLinkFlagAttemptsFailed) {
            Tell(m_pSink, L"\nNot enough segments reached by crawling; therefore setting the link "
                          L"flags to the standard values");
            for (int32_t country = 0; country < count; ++country) {
                m_Countries.SetStandardLinkFlags(country);
            }
            return 0;
        }
        if (result != 0) {
            Tell(m_pSink, L"Error %d occured; the linklag generation was canceled", result);
        }
        return result;
    }

private:
    int32_t RunCountry(int32_t country, uint8_t value) {
        uint32_t teleporters = 0;
        m_nNetSize = 0;
        int32_t result = m_Countries.BeginCountry(country, value, teleporters, m_nNetSize);
        // EndCountry is called even when BeginCountry failed, so each begun country is ended
        // exactly once.
        if (result != 0) {
            m_Countries.EndCountry();
            return result;
        }
        Tell(m_pSink, L"Link flags reseted");
        if (m_Request.useTeleporters) {
            Tell(m_pSink, L"The net contains %d Teleporter.", static_cast<int>(teleporters));
        }
        // One wanted kind below the share is enough to turn this false, and nothing turns it back.
        // Without teleporters it stays true and the random phase is skipped.
        bool enough = true;
        // Backward stands before forward for each vehicle because the vehicle is selected only at
        // the backward entry; the forward crawl relies on that selection.
        const struct {
            uint8_t vehicle;
            uint8_t side;
            bool wanted;
        } kinds[] = {{kCar, kBackward, m_Request.carBackward},
                     {kCar, kForward, m_Request.carForward},
                     {kTruck, kBackward, m_Request.truckBackward},
                     {kTruck, kForward, m_Request.truckForward}};
        for (const auto& kind : kinds) {
            if (result != 0) {
                break;
            }
            if (kind.side == kBackward) {
                // The vehicle changes before its backward crawls, wanted or not.
                result = m_Countries.SelectVehicle(kind.vehicle);
            }
            if (result == 0 && kind.wanted) {
                result = SeedCrawls(kind.vehicle, kind.side, enough);
            }
        }
        if (result == 0 && !enough) {
            Tell(m_pSink, L"The necessary for the teleporter isochrone of %4.2f%% wasn't reached!",
                 m_Request.necessaryShare * 100.0);
            result = RandomPhase();
        }
        m_Countries.EndCountry();
        return result;
    }

    // The teleporter crawl and the special-link crawls of one kind on one reached-node map.
    int32_t SeedCrawls(uint8_t vehicle, uint8_t side, bool& enough) {
        m_Countries.NewReachedMap();
        uint32_t reached = 0;
        if (m_Request.useTeleporters) {
            const int32_t result = m_Countries.Crawl(side, LinkFlagSeed::Teleporters, 0, reached);
            if (result != 0) {
                return result;
            }
            // The share is compared before the special links are crawled, so their reach can't
            // prevent the random phase. With a share of 0.8 and 1000 nodes, 799 is too few and 800
            // is enough.
            if (reached < m_Request.necessaryShare * m_nNetSize) {
                enough = false;
            }
            Tell(m_pSink, kTeleporterTexts[vehicle][side], Percent(reached, m_nNetSize));
        }
        for (uint32_t k = 0; k < m_Request.specialLinks.size(); ++k) {
            const int32_t result = m_Countries.Crawl(side, LinkFlagSeed::Special, k, reached);
            if (result != 0) {
                return result;
            }
            Tell(m_pSink, kSpecialTexts[vehicle][side], Percent(reached, m_nNetSize),
                 static_cast<int>(k + 1));
        }
        return 0;
    }

    // One test crawl of a random link; failed when it reaches too little of the net.
    int32_t TestCrawl(uint8_t vehicle, uint8_t side, int c, int a, bool& failed) {
        m_Countries.NewReachedMap();
        uint32_t reached = 0;
        const int32_t result = m_Countries.Crawl(side, LinkFlagSeed::Random, 0, reached);
        if (result != 0) {
            return result;
        }
        Tell(m_pSink, kRandomTexts[vehicle][side], Percent(reached, m_nNetSize), c + 1);
        // A count equal to the limit passes. With a share of 0.5 and 1001 nodes the limit is
        // 500.5, so 500 fails and 501 passes.
        if (reached < m_Request.successShare * m_nNetSize) {
            failed = true;
            Tell(m_pSink,
                 L"%d. attempt was stopped successful because less than %4.2f%% of the net was "
                 L"reached.",
                 a + 1, m_Request.successShare * 100.0);
        }
        return 0;
    }

    // Here c counts the finished random links and a the failed attempts for the current one. The
    // generator starts from seed 0 on each call, so every country that gets here draws from the
    // same sequence.
    int32_t RandomPhase() {
        int c = 0;
        int a = 0;
        LinkFlagRandom random(0);
        if (m_Request.randomLinkCount == 0 || m_Request.attempts == 0) {
            LogText("Router", loglevel::Error, "Too many attempts.");
            return kLinkFlagAttemptsFailed;
        }
        int32_t result = 0;
        while (c < m_Request.randomLinkCount && result == 0) {
            Tell(m_pSink, L"%d. random isochrone (attempt %d)", c + 1, a + 1);
            result = m_Countries.PickRandomLink(random);
            if (result != 0) {
                break;
            }
            // Test crawls must not clear flags, because the picked link may turn out to lie
            // outside the main network.
            m_Countries.SetLinkFlagMode(false);
            bool failed = false;
            const struct {
                uint8_t vehicle;
                uint8_t side;
            } tests[] = {
                {kCar, kBackward}, {kCar, kForward}, {kTruck, kBackward}, {kTruck, kForward}};
            for (const auto& test : tests) {
                // The first test below the share rejects the link, so the remaining kinds aren't
                // crawled.
                if (failed || result != 0) {
                    break;
                }
                if (test.side == kBackward) {
                    result = m_Countries.SelectVehicle(test.vehicle);
                }
                if (result == 0) {
                    result = TestCrawl(test.vehicle, test.side, c, a, failed);
                }
            }
            // Link-flag mode comes back on before the results are looked at, so errors and failed
            // attempts also leave it on.
            m_Countries.SetLinkFlagMode(true);
            if (result != 0) {
                break;
            }
            if (failed) {
                // A failed attempt keeps c and draws a new link for the same position. With 3
                // attempts the third failure in a row ends the phase.
                ++a;
                if (a >= m_Request.attempts) {
                    Tell(m_pSink,
                         L"for the %d. random link the flags couldn't calced because %d attempts "
                         L"were failed.",
                         c + 1, static_cast<int>(m_Request.attempts));
                    return kLinkFlagAttemptsFailed;
                }
                continue;
            }
            // The link lies in the main network for both vehicles: its crawls clear flags.
            ++c;
            // Each random link gets the full number of attempts again.
            a = 0;
            // The picked link is crawled a second time, now clearing flags. All four kinds run
            // whatever the request wants; bits that weren't requested were already reset to 0, so
            // clearing them changes nothing.
            for (const auto& test : tests) {
                if (test.side == kBackward) {
                    result = m_Countries.SelectVehicle(test.vehicle);
                    if (result != 0) {
                        return result;
                    }
                }
                m_Countries.NewReachedMap();
                uint32_t reached = 0;
                result = m_Countries.Crawl(test.side, LinkFlagSeed::Random, 0, reached);
                if (result != 0) {
                    return result;
                }
                Tell(m_pSink, kRandomSetTexts[test.vehicle][test.side], c);
            }
        }
        return result;
    }

    LinkFlagCountries& m_Countries;
    const CLinkFlagRequest& m_Request;
    CLinkFlagProgress* m_pSink;
    // Node count of the current country, filled by BeginCountry; both shares and all percentages
    // are taken from it.
    uint32_t m_nNetSize = 0;
};

} // namespace

int32_t RunLinkFlagGeneration(LinkFlagCountries& countries, const CLinkFlagRequest& request,
                              CLinkFlagProgress* sink) {
    return Generation(countries, request, sink).Run();
}

} // namespace rtg
