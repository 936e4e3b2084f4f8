#pragma once
// MapExceptionNetwork: the network that the router's exception lists are walked over, read
// from the router's map data (through a search context of its own): country codes, node
// positions from the description records, a node's links in list order with their other ends,
// and its teleporter and ferry records with their targets. A node, tile or country that is not
// in the data gives no position and no links; so does everything without map data. Borrows
// the map data, which must stay open while it is used; one router's thread.

#include "routing/engine/search/RouterExceptions.h"
#include "routing/engine/search/SearchContext.h"

class RtgMapData;

namespace rtg {

class MapExceptionNetwork final : public ExceptionNetwork {
public:
    explicit MapExceptionNetwork(const RtgMapData* map) noexcept : m_map(map), m_context(map) {}

    uint16_t CountryIndexOf(uint16_t code) const override;
    bool NodeAt(uint16_t country, uint32_t tile, const XYNOffset& position,
                uint16_t& node) const override;
    bool PositionOf(const NetworkNode& node, XYNOffset& position) const override;
    std::vector<NetworkLinkEnd> LinksOf(const NetworkNode& node) const override;
    std::vector<NetworkConnectionEnd> TeleportersOf(const NetworkNode& node) const override;
    std::vector<NetworkConnectionEnd> FerriesOf(const NetworkNode& node) const override;

private:
    std::vector<NetworkConnectionEnd> ConnectionsOf(const NetworkNode& node, bool ferries) const;
    uint16_t CodeOf(uint16_t country) const;

    const RtgMapData* m_map;
    SearchContext m_context; // on m_map, without a record pool
};

} // namespace rtg
