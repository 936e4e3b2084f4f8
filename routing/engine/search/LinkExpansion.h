#pragma once
// The link tests and prices the node expansions of OneToOneSearch share: the node and link
// reference helpers, the static pricing of a link and the lookup of a tile's field block,
// inline where every expansion (plain, one-to-many, crawl, the matrix memo's record and
// replay) uses them. Included by the search's own sources alone.

#include "routing/base/MalusValue.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/OneToOneSearch.h"

#include <cstdint>

namespace rtg::expansion {

// Whether the tile (column << 16 | row) lies outside the search's tile rectangle.
inline bool Outside(const TileRectangle& r, uint32_t tile) {
    const auto column = static_cast<int32_t>(tile >> 16);
    const auto row = static_cast<int32_t>(tile & 0xFFFF);
    return column < r.left || column > r.right || row < r.bottom || row > r.top;
}

constexpr const char* kChannel = "Router";
constexpr uint8_t kRestrictedNode = 0x10;
constexpr uint8_t kConnectionNode = 0x20;
constexpr uint16_t kEmptyReference = 0x3FFF;
constexpr uint16_t kLinkCallbackCode = 99;
constexpr int32_t kImpassableCost = 2147483647;

inline bool TurnRestricted(uint8_t flags) {
    return (flags & kRestrictedNode) != 0 && (flags & kConnectionNode) == 0;
}

inline bool IsEmpty(uint16_t reference) {
    return (reference & kEmptyReference) == kEmptyReference;
}

// The direction argument of the static malus: whether the move runs the way the side grows.
inline uint8_t DirectionArg(uint8_t side, bool drivingAlong) {
    return side == 0 ? (drivingAlong ? 0 : 1) : (drivingAlong ? 1 : 0);
}

// The position of the link reference (index, tile offset) in the node's list; the count when
// it is not listed.
inline uint8_t PositionOf(const RouterNodeCursor& node, uint16_t linkIndex, uint8_t tileOffset) {
    for (uint8_t k = 0; k < node.LinkCount(); ++k) {
        const uint16_t reference = node.LinkReference(k);
        if (!IsEmpty(reference) && (reference & CalcField::kLinkIndexMask) == linkIndex &&
            (reference >> 14) == tileOffset) {
            return k;
        }
    }
    return node.LinkCount();
}

// Whether the node's list holds the link reference (index, tile offset).
inline bool Lists(const RouterNodeCursor& node, uint16_t linkIndex, uint8_t tileOffset) {
    const auto wanted = static_cast<uint16_t>((linkIndex & 0x3FFF) | (tileOffset & 3) << 14);
    for (uint8_t k = 0; k < node.LinkCount(); ++k) {
        if (node.LinkReference(k) == wanted) {
            return true;
        }
    }
    return false;
}

} // namespace rtg::expansion

namespace rtg {

[[gnu::always_inline]] int32_t OneToOneSearch::BlockOf(const RouterNodeCursor& node, uint8_t side,
                                                       uint32_t& own, uint32_t& other) {
    if (const SharedTileRecord* shared = node.Tile().Shared(); shared != nullptr) {
        m_Agency.FindTile(TileKey{node.Tile().CountryIndex(), node.Tile().TileNumber()}, side, own,
                          other, shared->blocks);
        if (own != 0) {
            return 0;
        }
    }
    return FindOrAllocateBlock(node, side, own, other);
}

// Inline whole where the expansions price their links: most searches take the static path.
[[gnu::always_inline]] bool OneToOneSearch::PriceLink(RoadEditorLinkCursor& link, bool uIsFirst,
                                                      uint8_t side, int64_t fromMs, int32_t& cost,
                                                      int32_t& timeMs, bool& nameMatched) {
    const bool drivingAlong = side == 0 ? uIsFirst : !uIsFirst;
    if (!m_bStaticPrices) {
        return PriceLinkFully(link, drivingAlong, side, fromMs, cost, timeMs, nameMatched);
    }
    // Static times and maluses alone: no exception, road-editor or street-name malus (the
    // dynamic malus is 0) and no additional time.
    const PrecomputedRouterParameter& p = m_Router.Params();
    nameMatched = false;
    const NetLink& record = link.Link();
    // The kept maluses know no segment attributes: a toll or vignette segment is priced whole
    // while a toll, vignette or extra-toll malus is in force, and every link while the
    // green-zone malus is.
    const bool whole = (p.TollAttributes() && record.Toll()) || p.GreenZones();
    const int16_t fixed = whole
                              ? SegmentMalus(p, LinkMalusInputOf(link, p), side,
                                             expansion::DirectionArg(side, drivingAlong))
                              : m_SegmentMaluses.Malus(p, record.b4, record.w1, record.w2, side,
                                                       expansion::DirectionArg(side, drivingAlong));
    const int32_t fixedKind = MalusKind(fixed, p.AdditionalBlocking());
    if (fixedKind == maluskind::NotAdmissible) {
        return false;
    }
    const uint16_t length = link.Length();
    timeMs = m_Router.TravelTimes().StaticTime(record.b4, length);
    if (timeMs == TravelTimeModel::kImpassableTime) {
        return false;
    }
    cost = LinkCost(timeMs, length, p.TimeWeight(), p.DistanceWeight());
    if (fixedKind == maluskind::AdditionalBlocking) {
        cost += p.AdditionalBlockingCost();
    } else {
        ApplyMalus(fixed, cost);
    }
    return true;
}

} // namespace rtg
