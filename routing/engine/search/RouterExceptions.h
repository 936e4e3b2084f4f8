#pragma once
// RouterExceptions: the router's store of exception lists. Adding a list walks its chain of
// nodes, finds the link, teleporter or ferry connection that joins each pair of consecutive
// nodes, and records the list's malus and a share of its time for it; later lists over the
// same link add their malus (the searches take the average) and replace the time share.
//
// AddExceptionList returns 0, -3202 (a start element's country is not open, "Invalid country
// code."), -3204 (a start element names no node of its tile: "Invalid node coordinate." for a
// position, the same for an identifier whose tile or node index is not in the data) or -3201
// (a map of the store could not be allocated; nothing is stored in it). A gap in the chain is
// logged at level 50 and starts a new chain. An error ends the list; what was stored before
// stays. Messages go to channel "Router". One router's thread.

#include "kernel/geoaccess/UniqueEdge.h"
#include "routing/base/BlockHashTable.h"
#include "routing/engine/ExceptionLists.h"
#include "routing/engine/search/CostModel.h"

#include <cstdint>
#include <vector>

namespace rtg {

// A node of the open routing data: country index, tile number, node index.
struct NetworkNode {
    uint16_t country = 0xFFFF;
    uint32_t tile = 0;
    uint16_t node = 0;
};

// A link of a node in its list order: where the link is stored and its other end (node index
// 4095 when the other end is missing).
struct NetworkLinkEnd {
    uint32_t linkTile = 0;
    uint16_t linkIndex = 0;
    uint32_t otherTile = 0;
    uint16_t otherNode = 0;
};

// A teleporter or ferry record of a node: its position in the tile's table and its target.
struct NetworkConnectionEnd {
    uint16_t position = 0;
    uint16_t targetCountryCode = 0;
    uint32_t targetTile = 0;
    XYNOffset targetPosition;
};

// What adding an exception list reads of the network (the router answers it through its
// cursors; tests answer it from a small table).
class ExceptionNetwork {
public:
    static constexpr uint16_t kNoCountry = 0xFFFF;
    static constexpr uint16_t kNoNode = 4095;

    // The index of a country code in the open country set, kNoCountry when absent.
    virtual uint16_t CountryIndexOf(uint16_t code) const = 0;
    // The first node of the tile, in index order, at the position; false when none.
    virtual bool NodeAt(uint16_t country, uint32_t tile, const XYNOffset& position,
                        uint16_t& node) const = 0;
    // The position of a node; false when the tile or the node is not in the data.
    virtual bool PositionOf(const NetworkNode& node, XYNOffset& position) const = 0;
    virtual std::vector<NetworkLinkEnd> LinksOf(const NetworkNode& node) const = 0;
    virtual std::vector<NetworkConnectionEnd> TeleportersOf(const NetworkNode& node) const = 0;
    virtual std::vector<NetworkConnectionEnd> FerriesOf(const NetworkNode& node) const = 0;

protected:
    ~ExceptionNetwork() = default;
};

// One link's or connection's exceptions: the malus accumulator and the time share (ms).
struct ExceptionEntry {
    MalusAccumulator malus;
    int32_t timeShare = 0;

    // sum / count when more than one malus was added, else the sum.
    int16_t AverageMalus() const;
};

class RouterExceptions {
public:
    using Map = BlockHashTable<ElementKey, ExceptionEntry>;
    static constexpr int32_t kMapSize = 50000;

    RouterExceptions();
    RouterExceptions(const RouterExceptions&) = delete;
    RouterExceptions& operator=(const RouterExceptions&) = delete;

    int32_t AddExceptionList(const CExceptionListElem& list, const ExceptionNetwork& network);

    const Map& Links() const { return m_Links; }
    const Map& Ferries() const { return m_Ferries; }
    const Map& Teleporters() const { return m_Teleporters; }
    int16_t SmallestMalus() const { return m_nSmallestMalus; }
    // The time share of a link's entry (ms), 0 without one.
    int32_t AdditionalTime(const ElementKey& key) const;

private:
    int32_t Store(Map& map, const ElementKey& key, const CExceptionListElem& list);

    Map m_Links;
    Map m_Ferries;
    Map m_Teleporters;
    int16_t m_nSmallestMalus = 2500;
};

} // namespace rtg
