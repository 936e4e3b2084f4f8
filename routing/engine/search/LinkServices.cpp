#include "routing/engine/search/LinkServices.h"

#include "kernel/network/TileAdjacency.h"
#include "routing/base/MalusValue.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/search/RouterExceptions.h"

#include <atomic>
#include <bit>

namespace rtg {

namespace {

constexpr uint8_t kConnectionNode = 0x20;
constexpr uint8_t kPassThroughNibble = 0x0F;
constexpr uint8_t kLevelBits = 0x07;
constexpr int16_t kBlocked = 2501;
constexpr uint16_t kEmptyReference = 0x3FFF;

} // namespace

int16_t RoadEditorMalus(const RoadEditorLinkCursor& link, bool along) {
    if (!link.Enabled() || link.AttributeList() == nullptr) {
        return 0;
    }
    // The layer's direction 0 is the stored direction, 1 the opposite one.
    const int32_t dir = along ? 0 : 1;
    if (link.Layer()->IsBlockedForVehicle(link.AttributeList(), false, dir)) {
        return kBlocked;
    }
    int16_t malus = 0;
    return link.Layer()->GetMalus(malus, link.AttributeList(), false, dir);
}

int16_t ExceptionMalus(const PrecomputedRouterParameter& p, const RouterExceptions* exceptions,
                       const RoadEditorLinkCursor& link, bool along, bool streetNameMatched) {
    MalusAccumulator acc;
    if (exceptions != nullptr) {
        ExceptionEntry entry;
        if (exceptions->Links().Find(
                ElementKey{link.Tile().CountryIndex(), link.Tile().TileNumber(), link.LinkIndex()},
                entry)) {
            acc.Add(entry.AverageMalus());
        }
    }
    if (p.m_bEnableRoadEditor) {
        const int16_t roadEditor = RoadEditorMalus(link, along);
        if (roadEditor != 0) {
            acc.Add(MalusValue(roadEditor).Get());
        }
    }
    if (streetNameMatched && p.StreetNameSegmentsCost < 0) {
        acc.Add(p.StreetNameSegmentsMalus);
    }
    return acc.Average();
}

bool IsConnectionBlocked(const PrecomputedRouterParameter& p, const FerryCursor& ferry) {
    if (p.m_bEnableRoadEditor && ferry.Enabled() && ferry.AttributeList() != nullptr &&
        ferry.Layer()->IsFerryListBlocked(ferry.AttributeList())) {
        return true;
    }
    const ConnectionPriceInput input{ferry.Duration(), ferry.StoredLength(), ferry.ConnectionType(),
                                     ferry.AccessWord()};
    return ConnectionBlocked(p, input);
}

int16_t FerryExceptionMalus(const PrecomputedRouterParameter& p, const RouterExceptions* exceptions,
                            const FerryCursor& ferry) {
    const bool roadEditor = ferry.Enabled() && ferry.AttributeList() != nullptr;
    int16_t layerMalus = 0;
    if (roadEditor) {
        ferry.Layer()->GetFerryListMalus(layerMalus, ferry.AttributeList());
    }
    MalusAccumulator acc;
    if (exceptions != nullptr) {
        ExceptionEntry entry;
        if (exceptions->Ferries().Find(ElementKey{ferry.Tile().CountryIndex(),
                                                  ferry.Tile().TileNumber(), ferry.Position()},
                                       entry)) {
            acc.Add(entry.AverageMalus());
        }
    }
    // A road-editor malus counts in the average even when it is 0.
    if (p.m_bEnableRoadEditor && roadEditor) {
        acc.Add(MalusValue(layerMalus).Get());
    }
    return acc.Average();
}

bool PassesThrough(const PrecomputedRouterParameter& p, RouterNodeCursor& node,
                   const CalcField& field, uint8_t levelByte, const LevellingTest& levelling,
                   RoadEditorLinkCursor& link, SegmentMalusMemo* memo) {
    if (field.IsUTurnPermitted()) {
        return false;
    }
    const uint8_t flags = node.FlagByte();
    if ((flags & kPassThroughNibble) == kPassThroughNibble) {
        return true;
    }
    if ((flags & kConnectionNode) != 0) {
        return false;
    }
    const uint8_t side = field.Side();
    const bool bothBlocked = p.AgainstOneWayMalus == kBlocked && p.BlockedSegmentsMalus == kBlocked;
    // The entering link is read once: the summaries written below are bytes, which the
    // compiler would otherwise take for possible writes to the field and read it again.
    const uint16_t enteredIndex = field.LinkIndex();
    const uint8_t enteredOffset = field.TileOffset();
    const auto continues = [enteredIndex, enteredOffset](uint16_t reference) {
        return (reference & kEmptyReference) != kEmptyReference &&
               ((reference & CalcField::kLinkIndexMask) != enteredIndex ||
                (reference >> 14) != enteredOffset);
    };
    const auto isContinuation = [&node, &continues](uint8_t k) {
        return continues(node.LinkReference(k));
    };
    const bool keptAccess = memo != nullptr && !p.SpecialSegments();
    int32_t counting = 0;
    // Without a levelling answer that could end the look, the answer does not depend on the
    // order in which the continuations are read.
    const bool unordered = (levelByte & kLevelBits) != 0 || !levelling;
    const RouterTileCursor& tile = node.Tile();
    const SharedTileRecord* shared = tile.Shared();
    const bool direct = unordered && shared != nullptr && shared->adjacency != nullptr &&
                        node.IsValid() && tile.IsLoaded() &&
                        !(link.Enabled() && link.Layer() != nullptr) &&
                        (!bothBlocked || keptAccess);
    if (direct) {
        // The node's kept block summarises the link of each list entry that a search read
        // before (the node's pool record carries the block, so its header is not read). An
        // unknown link of the node's own tile is read from the block at once; one in a
        // neighbouring tile is read by stepping the cursor there, after the known entries.
        // Either's summary is kept for later searches.
        const uint8_t* bytes = shared->adjacency->Bytes();
        // Found from the block's bytes alone, not from the pool record's size (on its second
        // cache line, which the look would read for nothing else).
        std::atomic<uint8_t>* summaries =
            &TileAdjacency::LinkSummaryIn(bytes, node.FirstLinkEntry());
        const auto summaryCounts = [&](uint8_t summary) {
            if ((summary & linksummary::kReads) == 0) {
                return false;
            }
            if (!bothBlocked) {
                return true;
            }
            const auto accessWord =
                static_cast<uint16_t>((summary & linksummary::kAccessNibble) << 12);
            const uint8_t direction = (summary & linksummary::kAlong) != 0 ? 0 : 1;
            return !memo->AccessBlocks(p, accessWord, side, direction);
        };
        // Reads the link of entry k and keeps its summary unless the entry is never kept;
        // a link that does not read is left unknown, to be read again.
        const auto readCounts = [&](uint8_t k) {
            bool along = false;
            if (!node.LinkAt(k, link, along)) {
                return false;
            }
            const uint8_t summary = LinkSummaryOf(link.Link(), along);
            std::atomic<uint8_t>& entry = summaries[k];
            if (entry.load(std::memory_order_relaxed) == linksummary::kUnknown) {
                entry.store(summary, std::memory_order_relaxed);
            }
            return summaryCounts(summary);
        };
        uint64_t unknown = 0;
        const uint8_t count = node.LinkCount();
        const uint16_t nodeIndex = node.NodeIndex();
        for (uint8_t k = 0; k < count; ++k) {
            const uint16_t reference = node.LinkReference(k);
            if (!continues(reference)) {
                continue;
            }
            std::atomic<uint8_t>& entry = summaries[k];
            uint8_t summary = entry.load(std::memory_order_relaxed);
            if (summary == linksummary::kUnknown && (reference >> 14) == 0) {
                const auto index = static_cast<uint16_t>(reference & 0x3FFF);
                summary = linksummary::kNoLink;
                if (index < shared->kept.linkCount) {
                    const NetLink record = shared->kept.LinkAt(bytes, index);
                    summary =
                        LinkSummaryOf(record, record.NodeA() == nodeIndex && record.StepA() == 0);
                }
                entry.store(summary, std::memory_order_relaxed);
            }
            bool countsNow = false;
            if ((summary & (linksummary::kReads | linksummary::kNoLink)) != 0) {
                countsNow = summaryCounts(summary);
            } else if (k < 64) {
                unknown |= uint64_t{1} << k;
            } else {
                countsNow = readCounts(k);
            }
            if (countsNow && ++counting >= 2) {
                return false;
            }
        }
        // Unless they could make two, the unknown ones are not read.
        const int32_t possible = (unknown != 0 ? 1 : 0) + ((unknown & (unknown - 1)) != 0 ? 1 : 0);
        if (counting + possible < 2) {
            return true;
        }
        for (; unknown != 0; unknown &= unknown - 1) {
            if (readCounts(static_cast<uint8_t>(std::countr_zero(unknown))) && ++counting >= 2) {
                return false;
            }
        }
        return true;
    }
    // With at most one continuation every answer below is true: no link needs to be read.
    uint8_t continuations = 0;
    for (uint8_t k = 0; k < node.LinkCount() && continuations < 2; ++k) {
        continuations += isContinuation(k) ? 1 : 0;
    }
    if (continuations < 2) {
        return true;
    }
    // Whether a continuation counts: it reads and is not blocked for the side.
    const auto counts = [&](const NetLink& record, bool along, bool roadEditorData,
                            const RouterLinkCursor* cursor) {
        // Leaving through the first node drives a forward search along the stored direction.
        const uint8_t direction = along ? 0 : 1;
        if (roadEditorData) {
            return SegmentMalus(p, LinkMalusInputOf(*cursor, p), side, direction) != kBlocked;
        }
        if (!bothBlocked) {
            return true;
        }
        if (keptAccess) {
            return !memo->AccessBlocks(p, record.w1, side, direction);
        }
        return !AccessAddsBlocking(p, LinkMalusInputOf(*cursor, p.SpecialSegments()), side,
                                   direction);
    };
    if (unordered) {
        // The links in the node's own tile come first, and a neighbouring tile is stepped into
        // only when they do not settle it.
        for (int pass = 0; pass < 2; ++pass) {
            for (uint8_t k = 0; k < node.LinkCount(); ++k) {
                if (!isContinuation(k)) {
                    continue;
                }
                const bool ownTile = (node.LinkReference(k) >> 14) == 0;
                if (ownTile != (pass == 0)) {
                    continue;
                }
                bool along = false;
                if (!node.LinkAt(k, link, along) ||
                    !counts(link.Link(), along, link.HasRoadEditorData(), &link)) {
                    continue;
                }
                if (++counting >= 2) {
                    return false;
                }
            }
        }
        return true;
    }
    for (uint8_t k = 0; k < node.LinkCount(); ++k) {
        if (!isContinuation(k)) {
            continue;
        }
        bool along = false;
        if (!node.LinkAt(k, link, along)) {
            continue;
        }
        if (link.Link().NetworkClass() >= 1 && !levelling(link)) {
            return true;
        }
        if (!counts(link.Link(), along, link.HasRoadEditorData(), &link)) {
            continue;
        }
        if (++counting >= 2) {
            return false;
        }
    }
    return true;
}

} // namespace rtg
