// The router's link-flag generation over its routing map data: the countries' tiles walked by
// their rectangles, teleporter and random seeds, the crawls in link-flag mode, the statistic,
// and the router state put back as it was.
//
// The crawls always clear the flags in the country's own link-flag map; the tile data in memory
// is never written. With the save switch the map (or, after the fall-back, the standard values)
// goes into the files: a tile record keeps its size when its link-flag array changes, so the
// array's bytes are written where they stand, which is what replacing a record of the same size
// does. The statistic's total is the number of links of the countries' existing tiles, the same
// links its four counters count, not the link count of the routing parameter section: that
// section is not present in every routing data file, and a total that disagreed with the
// counters would make their shares meaningless.

#include "routing/engine/search/linkflags/LinkFlags.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/network/LinkerTypes.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "kernel/network/RtgTileAccess.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/RouterLogicException.h"
#include "routing/engine/search/Crawl.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/linkflags/LinkFlagSave.h"

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";
constexpr size_t kReachedSlots = 49999;
constexpr uint8_t kConnectionNode = 0x20;
constexpr int32_t kParameterSection = 13;
constexpr uint8_t kFlagsValidMark = 0x80; // bit 7 of byte 3 of the parameter section

// Fills description as the seed of one node: kind 0, the node itself and the node as its
// object. An allocation failure logs the text of the part that failed and gives -3201.
int32_t FillNodeSeed(CStandardLinkDesc& description, uint16_t code, uint32_t tile, uint16_t node,
                     const char* nodeText, const char* objectText) {
    description.m_nLinkType = CLocation::ltNode;
    description.m_nNodeCount = 1;
    try {
        description.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error, nodeText);
        return routererr::OutOfMemory;
    }
    description.m_pRtgNodeIds[0] = CUniqueID(code, tile, node);
    try {
        description.m_pElementId = std::make_unique<CUniqueID>(code, tile, node);
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error, objectText);
        return routererr::OutOfMemory;
    }
    return 0;
}

// A link description array of count entries; -3201 with text when it cannot be allocated.
int32_t AllocateSeeds(CLinkDesc& link, size_t count, const char* text) {
    link = CLinkDesc();
    try {
        link.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(count);
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error, text);
        return routererr::OutOfMemory;
    }
    link.m_nLinkCount = static_cast<uint32_t>(count);
    return 0;
}

// The flags of a link as its tile's link-flag array holds them; 0 when it cannot be read.
uint8_t StoredFlags(CRtgDataAccess* data, uint32_t tile, uint16_t link) {
    if (data == nullptr) {
        return 0;
    }
    RtgTileAccessor accessor;
    accessor.Set(data, tile);
    RtgRecordHolder holder;
    RouteDescriptionRecord record;
    uint8_t value = 0;
    if (RtgTileIterator::LoadCurrentTile(accessor, holder) != 0 ||
        record.Attach(holder.Begin(), holder.End()) != 0 || record.LinkValueOf(link, value) != 0) {
        return 0;
    }
    return value;
}

// One country's routing data file as the save writes it: every tile's link-flag array is
// written in place (its size never changes), the mark of valid flags last.
class FileFlagStore final : public LinkFlagStore {
public:
    FileFlagStore(CRtgDataAccess* data, uint16_t country,
                  const std::unordered_map<uint64_t, uint8_t>& flags,
                  std::vector<std::pair<uint32_t, uint16_t>> tiles)
        : m_pData(data), m_nCountry(country), m_Flags(flags), m_Tiles(std::move(tiles)) {}
    virtual ~FileFlagStore() = default;
    FileFlagStore(const FileFlagStore&) = delete;
    FileFlagStore& operator=(const FileFlagStore&) = delete;

    int32_t TileCount() override { return static_cast<int32_t>(m_Tiles.size()); }

    int32_t RewriteTile(int32_t position) override {
        const uint32_t tile = m_Tiles.at(static_cast<size_t>(position)).first;
        RtgTileAccessor accessor;
        accessor.Set(m_pData, tile);
        RtgRecordHolder holder;
        int32_t result = RtgTileIterator::LoadCurrentTile(accessor, holder);
        if (result != 0) {
            return result;
        }
        std::vector<uint8_t> record(holder.Begin(), holder.End());
        holder.Release();
        uint8_t* begin = record.data();
        uint8_t* end = begin + record.size();
        RouteDescriptionRecord description;
        result = description.Attach(begin, end);
        if (result != 0) {
            return result;
        }
        const uint16_t offset = description.LinkValueOffset();
        // A link whose flags the record has no room for fails the tile.
        for (uint16_t l = 0; l < m_Tiles.at(static_cast<size_t>(position)).second; ++l) {
            const auto found = m_Flags.find(CrawlNodeKey(m_nCountry, tile, l));
            if (found != m_Flags.end()) {
                result = WriteLinkFlags(begin, end, l, found->second);
                if (result != 0) {
                    return result;
                }
            }
        }
        const int64_t at = m_pData->TileSet().DescRecordOffset(accessor.RunningIndex());
        const size_t bytes = record.size() - offset;
        if (at <= 0 || bytes == 0) {
            return at <= 0 ? geoerr::Unknown : 0;
        }
        return m_pData->Cache()->WriteBytes(m_pData->TileSet().DescFileId(), begin + offset,
                                            static_cast<int32_t>(at + offset),
                                            static_cast<int32_t>(bytes));
    }

    int32_t MarkFlagsValid() override {
        const int32_t begin = m_pData->Frame().GetSectionOffset(kParameterSection);
        const int32_t end = m_pData->Frame().GetSectionEnd(kParameterSection);
        const int32_t file = m_pData->Frame().GetFileId();
        if (begin < 0 || end - begin < 4) {
            return geoerr::Unknown;
        }
        uint8_t mark = 0;
        int32_t result = m_pData->Cache()->ReadBytes(file, &mark, begin + 3, 1);
        if (result == 0) {
            mark |= kFlagsValidMark;
            result = m_pData->Cache()->WriteBytes(file, &mark, begin + 3, 1);
        }
        return result;
    }

private:
    CRtgDataAccess* m_pData;
    uint16_t m_nCountry;
    const std::unordered_map<uint64_t, uint8_t>& m_Flags;
    // {tile, link count} of the country's tiles.
    std::vector<std::pair<uint32_t, uint16_t>> m_Tiles;
};

// The prices of the parameters with base's countries, layer and estimate table, the travel-time
// model bound to them and the layer; 0, or the code of a refused set (out untouched).
int32_t MakePrices(const PriceSet& base, const RouterParameter& parameters,
                   std::unique_ptr<PriceSet>& out) {
    try {
        auto prices = std::make_unique<PriceSet>(base, PrecomputedRouterParameter(parameters));
        prices->TravelTimes().Bind(&prices->Params(), prices->Layer());
        out = std::move(prices);
    } catch (const kx::RouterLogicException& e) {
        return e.ErrorCode();
    }
    return routererr::Ok;
}

class RouterCountries final : public LinkFlagCountries {
public:
    // The crawls price with prices (a set of the generation's own) until a vehicle is selected.
    RouterCountries(CRouterImpl& router, std::unique_ptr<PriceSet> prices,
                    const CLinkFlagRequest& request)
        : m_Router(router), m_pPrices(std::move(prices)), m_Request(request) {}
    virtual ~RouterCountries() = default;
    RouterCountries(const RouterCountries&) = delete;
    RouterCountries& operator=(const RouterCountries&) = delete;

    int32_t CountryCount() override {
        return m_Router.MapData() != nullptr ? m_Router.MapData()->CountryCount() : 0;
    }

    int32_t BeginCountry(int32_t country, uint8_t value, uint32_t& teleporters,
                         uint32_t& netSize) override {
        m_nCountry = static_cast<uint16_t>(country);
        try {
            m_pCorridor = std::make_unique<IsochroneCorridorData>();
            m_pCorridor->withSegments = false;
            m_pCorridor->reachedNodes.reserve(kReachedSlots);
        } catch (const std::bad_alloc&) {
            LogText(kChannel, loglevel::Error,
                    "Not enough memory to create dynamic object m_pIsochroneCorridorData.");
            m_pCorridor.reset();
            return routererr::OutOfMemory;
        }
        // The crawls clear the flags in the corridor's map; the tile data keeps its own.
        ForEachTile([&](RouterTileCursor& tile) {
            for (uint16_t l = 0; l < tile.Record().LinkCount(); ++l) {
                m_pCorridor->linkFlags[CrawlNodeKey(m_nCountry, tile.TileNumber(), l)] = value;
            }
        });
        return CollectTeleporters(teleporters, netSize);
    }

    void EndCountry() override {
        // Saved flags stay as the tile data's until the files are written.
        if (m_Request.save && m_pCorridor) {
            for (const auto& [key, flags] : m_pCorridor->linkFlags) {
                m_Standard[key] = flags;
            }
        }
        m_pCorridor.reset();
    }

    // Writes the flags held for every country into its routing data file.
    int32_t Save() {
        RtgMapData* map = m_Router.MapData();
        std::vector<std::unique_ptr<FileFlagStore>> stores;
        std::vector<LinkFlagStore*> countries;
        for (int32_t c = 0; c < CountryCount(); ++c) {
            m_nCountry = static_cast<uint16_t>(c);
            std::vector<std::pair<uint32_t, uint16_t>> tiles;
            ForEachTile([&](RouterTileCursor& tile) {
                tiles.emplace_back(tile.TileNumber(), tile.Record().LinkCount());
            });
            CRtgDataAccess* data = map->GetRtgData(m_nCountry);
            if (data == nullptr) {
                continue;
            }
            stores.push_back(
                std::make_unique<FileFlagStore>(data, m_nCountry, m_Standard, std::move(tiles)));
            countries.push_back(stores.back().get());
        }
        return SaveLinkFlags(countries);
    }

    // The crawls after it price for the vehicle; a refused set leaves the prices as they were.
    int32_t SelectVehicle(uint8_t vehicle) override {
        RouterParameter parameters = static_cast<const RouterParameter&>(m_pPrices->Params());
        parameters.VehicleType = vehicle;
        return MakePrices(*m_pPrices, parameters, m_pPrices);
    }

    void SetLinkFlagMode(bool on) override { m_Router.Isochrones().linkFlagMode = on; }

    void NewReachedMap() override {
        if (m_pCorridor) {
            m_pCorridor->reachedNodes.clear();
        }
    }

    int32_t Crawl(uint8_t side, LinkFlagSeed seed, uint32_t index, uint32_t& reached) override {
        const CLinkDesc* start = &m_Teleporters;
        if (seed == LinkFlagSeed::Special) {
            start = m_Request.specialLinks.at(index);
        } else if (seed == LinkFlagSeed::Random) {
            start = &m_Random;
        }
        int32_t result = 0;
        if (start != nullptr) {
            result = rtg::Crawl(m_Router, *m_pPrices, m_Router.Scratch(), m_Router.Isochrones(),
                                m_pCorridor.get(), m_Router.TileReach(), side, *start);
        }
        reached = m_pCorridor ? static_cast<uint32_t>(m_pCorridor->reachedNodes.size()) : 0U;
        return result;
    }

    int32_t PickRandomLink(LinkFlagRandom& random) override {
        RtgMapData* map = m_Router.MapData();
        const RECT rect = map->GetCountryRect(m_nCountry);
        const uint16_t code = map->GetCountryCode(m_nCountry);
        // A country without any node would draw for ever; its rectangle is tried a bounded
        // number of times and the last draw's failure ends the phase.
        for (int draw = 0; draw < 1000000; ++draw) {
            const int32_t r1 = random.Next();
            const int32_t r2 = random.Next();
            const uint32_t tile = RandomTileOfCountry(rect, r1, r2);
            RouterTileCursor cursor(m_Router.Context(), tile, m_nCountry);
            if (!cursor.IsLoaded() || cursor.Record().NodeCount() == 0) {
                continue;
            }
            const uint16_t node = RandomNodeOf(random.Next(), cursor.Record().NodeCount());
            const int32_t result = AllocateSeeds(
                m_Random, 1,
                "Not enough memory to create dynamic array pLink->m_pStandardLinkDesc.");
            if (result != 0) {
                return result;
            }
            return FillNodeSeed(
                m_Random.m_pLinkList[0], code, tile, node,
                "Not enough memory to create dynamic array pLink->m_pStandardLinkDesc[0].m_pNode.",
                "Not enough memory to create dynamic object "
                "pLink->m_pStandardLinkDesc[0].m_pObject.");
        }
        return kLinkFlagAttemptsFailed;
    }

    void SetStandardLinkFlags(int32_t country) override {
        m_nCountry = static_cast<uint16_t>(country);
        ForEachTile([&](RouterTileCursor& tile) {
            for (uint16_t l = 0; l < tile.Record().LinkCount(); ++l) {
                RouterLinkCursor link;
                link.Tile().Assign(tile);
                const uint8_t flags = link.SetLink(l) ? StandardLinkFlags(link.Link().w1) : 0;
                m_Standard[CrawlNodeKey(m_nCountry, tile.TileNumber(), l)] = flags;
            }
        });
    }

    // Counts every country's links by their flags: those set to the standard values by this
    // generation, else the tile's own.
    void Count(CLinkFlagStatistic& statistic) {
        RtgMapData* map = m_Router.MapData();
        const int32_t countries = CountryCount();
        for (int32_t c = 0; c < countries; ++c) {
            m_nCountry = static_cast<uint16_t>(c);
            CRtgDataAccess* data = map->GetRtgData(m_nCountry);
            ForEachTile([&](RouterTileCursor& tile) {
                for (uint16_t l = 0; l < tile.Record().LinkCount(); ++l) {
                    const auto standard =
                        m_Standard.find(CrawlNodeKey(m_nCountry, tile.TileNumber(), l));
                    CountLinkFlags(standard != m_Standard.end()
                                       ? standard->second
                                       : StoredFlags(data, tile.TileNumber(), l),
                                   statistic);
                    ++statistic.total;
                }
            });
        }
    }

private:
    template <typename Visit> void ForEachTile(Visit&& visit) {
        RtgMapData* map = m_Router.MapData();
        if (map == nullptr) {
            return;
        }
        const CountryTileRange range = TilesOfCountry(map->GetCountryRect(m_nCountry));
        for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column) {
            for (int32_t row = range.firstRow; row <= range.lastRow; ++row) {
                if (column < 0 || row < 0 || column > 0xFFFF || row > 0xFFFF) {
                    continue;
                }
                RouterTileCursor tile(
                    m_Router.Context(),
                    (static_cast<uint32_t>(column) << 16) | static_cast<uint32_t>(row), m_nCountry);
                if (tile.IsLoaded()) {
                    visit(tile);
                }
            }
        }
    }

    // Every connection node with a teleporter or ferry record becomes a node seed.
    int32_t CollectTeleporters(uint32_t& teleporters, uint32_t& netSize) {
        const uint16_t code = m_Router.MapData()->GetCountryCode(m_nCountry);
        std::vector<CUniqueID> nodes;
        netSize = 0;
        ForEachTile([&](RouterTileCursor& tile) {
            const uint16_t count = tile.Record().NodeCount();
            netSize += count;
            for (uint16_t n = 0; n < count; ++n) {
                RouterNodeCursor node(m_Router.Context(), CUniqueID(code, tile.TileNumber(), n));
                if (node.IsValid() && (node.FlagByte() & kConnectionNode) != 0 &&
                    (node.Teleporters().count > 0 || node.Ferries().count > 0)) {
                    nodes.emplace_back(code, tile.TileNumber(), n);
                }
            }
        });
        teleporters = 0;
        int32_t result =
            AllocateSeeds(m_Teleporters, nodes.size(),
                          "Not enough memory to create dynamic array pLinks->m_pStandardLinkDesc.");
        for (size_t i = 0; i < nodes.size() && result == 0; ++i) {
            result = FillNodeSeed(m_Teleporters.m_pLinkList[i], nodes[i].code, nodes[i].number,
                                  nodes[i].index,
                                  "Not enough memory to create dynamic array "
                                  "pLinks->m_pStandardLinkDesc[nNodeIdx].m_pNode.",
                                  "Not enough memory to create dynamic object "
                                  "pLinks->m_pStandardLinkDesc[nNodeIdx].m_pObject.");
        }
        teleporters = m_Teleporters.m_nLinkCount;
        return result;
    }

    CRouterImpl& m_Router;
    std::unique_ptr<PriceSet> m_pPrices;
    const CLinkFlagRequest& m_Request;
    uint16_t m_nCountry = 0;
    std::unique_ptr<IsochroneCorridorData> m_pCorridor;
    CLinkDesc m_Teleporters;
    CLinkDesc m_Random;
    // The tile data's flags set by this generation (standard values, or the saved crawls).
    std::unordered_map<uint64_t, uint8_t> m_Standard;
};

} // namespace

int32_t GenerateLinkFlags(CRouterImpl& router, const CLinkFlagRequest& request,
                          CLinkFlagResponse& response, CLinkFlagProgress* sink) {
    LogText(kChannel, loglevel::Trace, "--> CRouterImpl::GenerateLinkFlags()");
    router.TakeCountryData();
    const IsochroneState savedState = router.Isochrones();
    int32_t result = 0;
    try {
        // The generation prices with a set of its own; the router's prices stay as they are.
        RouterParameter parameters;
        router.GetParams(parameters);
        parameters.BlockedSegmentsMalus = 2501;
        parameters.ConsiderBannedTurns = true;
        parameters.RoutingMode = 0; // one-sided, without estimate or k-best
        std::unique_ptr<PriceSet> prices;
        result = MakePrices(router.Prices(), parameters, prices);
        IsochroneState& state = router.Isochrones();
        state.maximumHorizon = 2147483647;
        state.horizons.clear();
        state.linkFlagMode = true;
        state.type = IsochroneState::kDistance;
        state.SelectAccessors();
        state.isochroneFlag = false;
        state.UseLevelling = false;
        RouterCountries countries(router, std::move(prices), request);
        if (result == 0) {
            result = RunLinkFlagGeneration(countries, request, sink);
        }
        if (result == 0) {
            try {
                response.m_pStatistic = std::make_unique<CLinkFlagStatistic>();
            } catch (const std::bad_alloc&) {
                response.m_pStatistic.reset();
            }
            if (response.m_pStatistic == nullptr) {
                LogText(kChannel, loglevel::Error,
                        "Not enough memory to create dynamic object pResponse->m_pStatistic.");
                result = routererr::OutOfMemory;
            } else {
                countries.Count(*response.m_pStatistic);
            }
        }
        if (result == 0 && request.save) {
            result = countries.Save();
        }
    } catch (const std::exception& e) {
        LogText(kChannel, loglevel::Error, (std::string("std::exception: ") + e.what()).c_str());
        result = routererr::Unexpected;
    } catch (...) {
        LogText(kChannel, 0, "Unknown exception.");
        result = routererr::Unexpected;
    }
    router.ReleaseCountryData();
    router.Isochrones() = savedState;
    LogText(kChannel, loglevel::Trace, "<-- CRouterImpl::GenerateLinkFlags()");
    return result;
}

} // namespace rtg
