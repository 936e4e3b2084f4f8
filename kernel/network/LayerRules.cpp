/*
 * Picks the rule sets that act on a request in a country and turns them into one action result per
 * direction of a road link. EvaluateSegment runs first: it gathers the country's layers, keeps
 * that list while request identity and country stay the same, and hands out the active rule sets
 * by falling priority. EvaluateLink depends on that order to know when a direction is finished. It
 * gets a link's layer objects from LayerSegmentMapping::Lookup, or from a search by the segment's
 * end points when the mapping is absent or disabled.
 */
#include "kernel/network/LayerRules.h"

#include "common/xml/XmlLib.h"
#include "kernel/geoaccess/ReaderHelper.h"
#include "kernel/network/LayerError.h"
#include "kernel/network/NetLinkIterator.h"
#include "kernel/network/RtgRecordCursor.h"

#include <algorithm>

namespace layer {

namespace {

// With this value at either end of a segment, EvaluateLink searches near the segment instead of
// looking for the exact one.
constexpr uint8_t kNoExtension = 255;
constexpr size_t kHeaderSize = 4;
// The tile and segment offsets count from the start of a 16-byte entry, the block offsets from the
// start of the block. The first segment number of tile 2 therefore lies at 4 + 2 * 16 + 12 = 48 in
// the tile index.
constexpr size_t kTileRunningAt = 4;
constexpr size_t kTileFirstSegmentAt = 12;
constexpr size_t kBlockTotalAt = 10;
constexpr size_t kBlockFirstTileAt = 22;
constexpr size_t kBlockLastTileAt = 26;
constexpr size_t kSegmentNumberAt = 4;
constexpr size_t kForwardAt = 6;
constexpr size_t kBackwardAt = 10;

// Turns the reader's code into a flag: 0 means the value was read. Lookup treats a false from any
// offset it computes as an index that does not fit its bytes.
bool Read32(const std::vector<uint8_t>& bytes, size_t offset, uint32_t& value) {
    ReaderHelper reader(bytes.data(), bytes.size());
    reader.SetOffset(offset);
    return reader.ReadUInt32(value) == 0;
}

bool Read16(const std::vector<uint8_t>& bytes, size_t offset, uint16_t& value) {
    ReaderHelper reader(bytes.data(), bytes.size());
    reader.SetOffset(offset);
    return reader.ReadUInt16(value) == 0;
}

// Binary search over 16-byte entries [first, first + count) of the bytes (starting at base)
// for the one whose key equals the value; the key is read by read(offset, key).
template <typename Key, typename Reader>
bool FindEntry(size_t base, size_t count, Key value, Reader read, size_t& found) {
    // The keys must ascend. The loop narrows to the first key not below the value, so duplicates
    // give the lowest index: for keys 3, 7, 7, 9 and value 7 the range shrinks from [0, 4) to [0,
    // 2), [0, 1) and then [1, 1), and 1 is found.
    size_t low = 0;
    size_t high = count;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        Key key{};
        if (!read(base + middle * LayerSegmentMapping::kEntrySize, key)) {
            return false;
        }
        if (key < value) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // The loop ends at an insertion point, not at a match, so the key is read once more. The low <
    // count test comes first because low equals count when all keys are smaller or there are no
    // entries.
    Key key{};
    if (low < count && read(base + low * LayerSegmentMapping::kEntrySize, key) && key == value) {
        found = low;
        return true;
    }
    return false;
}

} // namespace

// Narrows in two steps: running index to tile entry, then segment number to segment entry within
// that tile's range. Example for dense data: first index 100 and running index 101 give tile 1; if
// its first segment entry is 5 and the range ends at 8, segment 2 is entry 7, at byte 112, with
// its objects at bytes 118 and 122. The outputs are written only on success.
int32_t LayerSegmentMapping::Lookup(uint16_t countryCode, uint32_t runningIndex, uint16_t segment,
                                    int32_t& forward, int32_t& backward) const {
    if (!enabled) {
        return layererr::NoValue;
    }
    const auto entry = countries.find(countryCode);
    if (entry == countries.end() || entry->second.tileIndex.size() < kHeaderSize ||
        entry->second.block.empty()) {
        return layererr::NotApplicable;
    }
    const Country& country = entry->second;
    uint32_t flags = 0;
    // The result needs no check, as the size test above guarantees the four header bytes.
    Read32(country.tileIndex, 0, flags);
    // Whole entries only: 36 bytes give (36 - 4) / 16 = 2 tiles, and a trailing partial entry is
    // not counted.
    const size_t tiles = (country.tileIndex.size() - kHeaderSize) / kEntrySize;
    size_t tile = 0;
    if ((flags & flagSparseTiles) != 0) {
        const auto readRunning = [&](size_t offset, uint32_t& key) {
            return Read32(country.tileIndex, offset + kTileRunningAt, key);
        };
        if (!FindEntry(kHeaderSize, tiles, runningIndex, readRunning, tile)) {
            return layererr::NotApplicable;
        }
    } else {
        // A dense index stores no running index per tile; the position follows from the distance
        // to the first one. The range check must come before the unsigned subtraction, which would
        // wrap for an index below first.
        uint32_t first = 0;
        uint32_t last = 0;
        if (!Read32(country.block, kBlockFirstTileAt, first) ||
            !Read32(country.block, kBlockLastTileAt, last) || runningIndex < first ||
            runningIndex > last) {
            return layererr::NotApplicable;
        }
        tile = runningIndex - first;
        if (tile >= tiles) {
            return layererr::NotApplicable;
        }
    }
    uint32_t firstSegment = 0;
    uint32_t end = 0;
    const size_t tileAt = kHeaderSize + tile * kEntrySize;
    if (!Read32(country.tileIndex, tileAt + kTileFirstSegmentAt, firstSegment)) {
        return layererr::NotApplicable;
    }
    // A tile stores only where its segment entries begin; they end where the next tile's begin.
    // The last tile has no successor, so the block's total closes its range.
    const bool lastTile = tile + 1 >= tiles;
    if (lastTile ? !Read32(country.block, kBlockTotalAt, end)
                 : !Read32(country.tileIndex, tileAt + kEntrySize + kTileFirstSegmentAt, end)) {
        return layererr::NotApplicable;
    }
    const size_t stored = country.segments.size() / kEntrySize;
    // An end equal to the start is a tile without entries. This check also keeps the subtraction
    // below from wrapping and the range within the stored entries.
    if (end <= firstSegment || end > stored) {
        return layererr::NotApplicable;
    }
    const size_t count = end - firstSegment;
    const size_t base = static_cast<size_t>(firstSegment) * kEntrySize;
    size_t index = 0;
    // Sparse entries carry their segment number and are searched within this tile's range only,
    // since numbers start anew in each tile. Dense entries use the segment number itself as the
    // position.
    if ((flags & flagSparseSegments) != 0) {
        const auto readNumber = [&](size_t offset, uint16_t& key) {
            return Read16(country.segments, offset + kSegmentNumberAt, key);
        };
        if (!FindEntry(base, count, segment, readNumber, index)) {
            return layererr::NotApplicable;
        }
    } else {
        if (segment >= count) {
            return layererr::NotApplicable;
        }
        index = segment;
    }
    uint32_t f = 0;
    uint32_t b = 0;
    const size_t at = base + index * kEntrySize;
    if (!Read32(country.segments, at + kForwardAt, f) ||
        !Read32(country.segments, at + kBackwardAt, b)) {
        return layererr::NotApplicable;
    }
    // The cast turns the stored bits 0xFFFFFFFF into -1, the mark for no object in that direction.
    forward = static_cast<int32_t>(f);
    backward = static_cast<int32_t>(b);
    return 0;
}

LayerRules::LayerRules() : m_aggregation(ActionAggregation::Standard()) {
    // The configuration documents are XML; their reader needs the platform running.
    XmlLib::Initialize();
}

LayerRules::~LayerRules() {
    XmlLib::Terminate();
}

// The country lists supply the layers for evaluation; EvaluateSegment consults the name registry
// only to see whether it is empty.
void LayerRules::AddFeatureLayer(const std::string& name, uint16_t countryCode,
                                 std::shared_ptr<FeatureLayer> featureLayer) {
    m_registry[name] = featureLayer;
    // The country code is the direct index, so code 49 needs 50 slots; the codes between get empty
    // lists.
    if (m_countryLayers.size() <= countryCode) {
        m_countryLayers.resize(static_cast<size_t>(countryCode) + 1);
    }
    m_countryLayers[countryCode].push_back(std::move(featureLayer));
    // The collected layer list may now lack this layer. Clearing its keys makes the next request
    // with a nonzero identity collect it again.
    m_nCurrentIdentity = 0;
    m_nCurrentCountry = 0;
}

// Works in two stages: the layer list is rebuilt only when identity or country changes, while the
// rule sets are fetched and tested on every call because the time window depends on the offset. An
// error from the first stage leaves the applicable list as the caller passed it.
int32_t LayerRules::EvaluateSegment(const DynamicLayerRequest& request, uint16_t countryCode,
                                    uint32_t offset,
                                    std::vector<std::shared_ptr<LayerRuleSet>>& applicable) {
    if (request.Identity() != m_nCurrentIdentity || countryCode != m_nCurrentCountry) {
        // Cleared before the rebuild, so that an early return below does not leave an outdated
        // list marked as current.
        m_nCurrentIdentity = 0;
        m_nCurrentCountry = 0;
        if (m_registry.empty()) {
            return layererr::NotApplicable;
        }
        // A filter that excludes the country is a success with an empty list, not an error;
        // EvaluateLink then answers NotApplicable for it.
        if (request.filter.enabled == 0 || !request.filter.AllowsCountry(countryCode)) {
            applicable.clear();
            return 0;
        }
        // Past this check both the country's own slot and slot 0 exist, so the subscripts below
        // stay in range.
        if (countryCode >= m_countryLayers.size()) {
            return layererr::NoCountryData;
        }
        m_currentLayers.clear();
        // Compares pointers, so a layer registered both for the country and for country 0 is
        // evaluated once, at its first position.
        const auto add = [&](const std::vector<std::shared_ptr<FeatureLayer>>& layers) {
            for (const auto& featureLayer : layers) {
                if (std::find(m_currentLayers.begin(), m_currentLayers.end(), featureLayer) ==
                    m_currentLayers.end()) {
                    m_currentLayers.push_back(featureLayer);
                }
            }
        };
        if (countryCode == 0) {
            for (const auto& layers : m_countryLayers) {
                add(layers);
            }
        } else {
            // The country's own layers go in before those of country 0; the stable sort below
            // keeps that order among equal priorities.
            add(m_countryLayers[countryCode]);
            add(m_countryLayers[0]);
            if (m_currentLayers.empty()) {
                return layererr::NoCountryData;
            }
        }
        // The keys are set only once the list is complete.
        m_nCurrentIdentity = request.Identity();
        m_nCurrentCountry = countryCode;
    }

    applicable.clear();
    for (const auto& featureLayer : m_currentLayers) {
        if (featureLayer == nullptr) {
            return layererr::NoLayer;
        }
        std::shared_ptr<LayerRuleSet> ruleSet;
        if (const int32_t code =
                featureLayer->GetRuleSet(request, m_connector, m_aggregation, ruleSet);
            code != 0) {
            return code;
        }
        if (ruleSet == nullptr) {
            return layererr::NoLayer;
        }
        if (ruleSet->IsActive() && ruleSet->IsInTimeWindow(request, offset)) {
            applicable.push_back(std::move(ruleSet));
        }
    }
    if (applicable.empty()) {
        return layererr::NotApplicable;
    }
    // Highest priority first. Rule sets of equal priority must stay adjacent, because EvaluateLink
    // treats such a run as one group.
    std::stable_sort(applicable.begin(), applicable.end(),
                     [](const auto& a, const auto& b) { return a->Priority() > b->Priority(); });
    return 0;
}

// Walks the rule sets in the given order and handles both directions for each. A direction that
// has succeeded still takes further rule sets of the same priority and closes at the first
// different one: with priorities 5, 5, 3 and a success at the first, the second 5 is applied too
// and the 3 is not.
int32_t LayerRules::EvaluateLink(const DynamicLayerRequest& request,
                                 const std::vector<std::shared_ptr<LayerRuleSet>>& applicable,
                                 const NetLinkIterator& link, uint32_t offset, bool forward,
                                 bool backward, ActionResult& forwardResult,
                                 ActionResult& backwardResult) {
    if (applicable.empty()) {
        return layererr::NotApplicable;
    }
    const uint16_t c = link.CountryCode();
    const uint32_t tile = link.TileNumber();
    const auto running = static_cast<uint32_t>(link.Accessor().RunningIndex());
    const uint16_t s = link.LinkNumber();

    struct Direction {
        bool active;
        bool done = false;
        // Only a placeholder: the real priority is stored before done can become true, and it is
        // compared only after that.
        int8_t priority = -128;
    };
    Direction directions[2] = {{forward}, {backward}};
    ActionResult* results[2] = {&forwardResult, &backwardResult};
    bool cleared = false;
    // Clears both results just before the first rule set is applied. Until then they keep the
    // caller's content, and later rule sets add to what earlier ones left instead of wiping it.
    const auto clearOnce = [&] {
        if (!cleared) {
            for (ActionResult* result : results) {
                for (auto& slot : *result) {
                    slot.clear();
                }
            }
            cleared = true;
        }
    };

    bool endsComputed = false;
    LayerPoint ends[2];
    uint8_t extensions[2] = {0, 0};
    // Reads the end points on first use and at most once per call, since links resolved through
    // the mapping do not need them.
    const auto computeEnds = [&] {
        if (endsComputed) {
            return;
        }
        endsComputed = true;
        const RtgMapData* set = link.Set();
        ends[0] = {0, 0};
        ends[1] = {0, 0};
        if (set == nullptr) {
            return;
        }
        RtgSegmentRecord segment;
        segment.MoveTo(set, tile, set->FindCountryIndex(c), s);
        segment.GetSegmentEndGridPositions(ends[0].x, ends[0].y, extensions[0], ends[1].x,
                                           ends[1].y, extensions[1]);
    };

    for (const auto& ruleSet : applicable) {
        if (!directions[0].active && !directions[1].active) {
            break;
        }
        const FeatureLayer* featureLayer = ruleSet->Layer();
        if (featureLayer == nullptr) {
            return layererr::NoLayer;
        }
        const LayerAccess& access = featureLayer->Access();
        int32_t objects[2] = {-1, -1};
        const LayerSegmentMapping* mapping = featureLayer->Mapping();
        const int32_t lookup = mapping != nullptr
                                   ? mapping->Lookup(c, running, s, objects[0], objects[1])
                                   : layererr::NoLayer;
        const bool mapped = lookup == 0;
        bool applies = mapped;
        // NotApplicable is the mapping's definite answer that this link has no entry, so no search
        // follows. A missing or disabled mapping says nothing about the link; then the tile's
        // coverage decides whether searching is worthwhile.
        if (lookup != 0 && lookup != layererr::NotApplicable) {
            applies = access.IsTileCovered(c, tile) == 0;
        }

        for (size_t d = 0; d < 2; ++d) {
            Direction& direction = directions[d];
            if (!direction.active) {
                continue;
            }
            if (direction.done && ruleSet->Priority() != direction.priority) {
                direction.active = false;
                continue;
            }
            // Recorded even when the rule set does not apply, so it is current whenever done is
            // set below.
            direction.priority = ruleSet->Priority();
            if (!applies) {
                continue;
            }
            int32_t outcome = layererr::NotApplicable;
            if (mapped) {
                if (objects[d] == -1) {
                    continue;
                }
                const LayerSearchResult* found = nullptr;
                outcome = access.GetObjectAttributes(c, objects[d], found);
                if (outcome == 0 && found != nullptr && !found->empty()) {
                    clearOnce();
                    outcome = ruleSet->Apply(request, found->front(), offset, *results[d]);
                }
            } else {
                computeEnds();
                // The backward direction swaps the two ends, so the search sees the segment in the
                // direction of travel.
                const size_t from = d == 0 ? 0 : 1;
                const size_t to = 1 - from;
                bool applied = false;
                const LayerSearchResult* found = nullptr;
                if (extensions[from] == kNoExtension || extensions[to] == kNoExtension) {
                    if (access.FindObjectsNearSegment(c, ends[from], ends[to], found, 0) == 0 &&
                        found != nullptr) {
                        // The near search can give several objects, and each is applied. One
                        // without a value does not stop the others; any other error ends the
                        // evaluation.
                        for (const LayerObject& object : *found) {
                            clearOnce();
                            const int32_t code =
                                ruleSet->Apply(request, object, offset, *results[d]);
                            if (code == 0) {
                                applied = true;
                            } else if (code != layererr::NoValue) {
                                return code;
                            }
                        }
                    }
                } else if (access.FindObjectBySegment(c, ends[from], extensions[from], ends[to],
                                                      extensions[to], found) == 0 &&
                           found != nullptr && !found->empty()) {
                    clearOnce();
                    const int32_t code =
                        ruleSet->Apply(request, found->front(), offset, *results[d]);
                    if (code == 0) {
                        applied = true;
                    } else if (code != layererr::NoValue) {
                        return code;
                    }
                }
                outcome = applied ? 0 : layererr::NotApplicable;
            }
            // NotApplicable leaves the direction open for the next rule set, even one of lower
            // priority; other codes go straight to the caller.
            if (outcome == 0) {
                direction.done = true;
            } else if (outcome != layererr::NotApplicable) {
                return outcome;
            }
        }
    }
    return directions[0].done || directions[1].done ? 0 : layererr::NotApplicable;
}

} // namespace layer
