/*
 * Prices one link at a time: LoadLink gathers all that the link's time depends on into members,
 * and Time and Speed then answer from those without reading the tile again. Bind comes first,
 * since it sets the sources and overwrites both switches, and LoadLink must run again for each new
 * link. A dynamic value of 0 means that the link has none, and it is also what a failed read
 * yields, so both cases fall back to the static figures.
 */
#include "routing/engine/search/TravelTimeModel.h"

#include "common/log/LogClient.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgTileAccess.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/RouterCursors.h"

#include <algorithm>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";
constexpr int32_t kAlong = 1;
constexpr int32_t kAgainst = 0;
constexpr uint16_t kCountMask = 0x0FFF;
constexpr size_t kCountSize = 2;
constexpr size_t kEntrySize = 4;

// Splits milliseconds into whole seconds and the remainder: 61250 becomes 61 and 250.
CurrTime TimeAt(int64_t ms) {
    return CurrTime{static_cast<int32_t>(ms / 1000), static_cast<int16_t>(ms % 1000)};
}

} // namespace

void TravelTimeModel::Bind(const PrecomputedRouterParameter* parameters,
                           LayerAccess* dynamicSource) {
    m_pParameters = parameters;
    m_pDynamic = dynamicSource;
    m_bUseDynamic = parameters != nullptr && parameters->m_bEnableDynamic;
    m_bUseRoadEditorSpeeds = parameters != nullptr && parameters->m_bEnableRoadEditor;
}

uint32_t TravelTimeModel::ReadDynamicValue(const RouterLinkCursor& link) const {
    const RouterTileCursor& tile = link.Tile();
    const RtgMapData* map = tile.MapData();
    if (map == nullptr || !tile.IsLoaded()) {
        return 0;
    }
    CRtgDataAccess* glx = map->GetSecondRtgData(tile.CountryIndex());
    if (glx == nullptr) {
        return 0;
    }
    RtgTileAccessor accessor;
    accessor.Set(glx, tile.TileNumber());
    RtgRecordHolder holder;
    uint32_t count = 0;
    uint32_t value = 0;
    // The conditions run in order, so count stays 0 in the log line below when the tile has no
    // entry or its record cannot be read.
    if (accessor.HasEntry() && RtgTileData::ReadNetworkRecord(accessor, holder) == 0 &&
        ReadDynamicEntry(holder.Begin(), holder.End(), link.LinkIndex(), value, count)) {
        return value;
    }
    uint16_t links = 0;
    if (tile.Record().IsAttached()) {
        links = tile.Record().LinkCount();
    }
    LogText(kChannel, loglevel::Error,
            AnsiString::FormatNew(
                "Inconsistent data at tile %u in country %u: %u rtg and %u glx "
                "segments. Requested segment index: %u",
                tile.TileNumber(), static_cast<unsigned>(map->GetCountryCode(tile.CountryIndex())),
                static_cast<unsigned>(links), count, static_cast<unsigned>(link.LinkIndex()))
                .CStr());
    return 0;
}

// A record of 10 bytes has room for (10 - 2) / 4 = 2 entries, so a stored count of 5 is cut to 2
// and link 2 is refused. When the result is false, value is left untouched.
bool TravelTimeModel::ReadDynamicEntry(const uint8_t* begin, const uint8_t* end, uint16_t link,
                                       uint32_t& value, uint32_t& count) {
    count = 0;
    if (begin == nullptr || end == nullptr || end - begin < static_cast<ptrdiff_t>(kCountSize)) {
        return false;
    }
    // The upper four bits are masked off: bytes 05 10 read as 0x1005 and give 5.
    count = (begin[0] | static_cast<uint32_t>(begin[1]) << 8) & kCountMask;
    // Entries that the record does not hold are not there.
    count = std::min(count, static_cast<uint32_t>((end - begin - kCountSize) / kEntrySize));
    if (link >= count) {
        return false;
    }
    const uint8_t* entry = begin + kCountSize + kEntrySize * link;
    value = entry[0] | static_cast<uint32_t>(entry[1]) << 8 |
            static_cast<uint32_t>(entry[2]) << 16 | static_cast<uint32_t>(entry[3]) << 24;
    return true;
}

void TravelTimeModel::LoadLink(const RouterLinkCursor& link) {
    // For example, 0x1A gives class 2 and category 3.
    const uint8_t classByte = link.Link().b4;
    m_nClass = classByte & 7;
    m_nCategory = (classByte >> 3) & 7;
    // Seconds per kilometre equal milliseconds per metre, so no conversion is needed: 72 over 100
    // m gives 7200 ms.
    m_nTimePerMetre =
        m_pParameters != nullptr ? m_pParameters->SecondsPerKm(m_nClass, m_nCategory) : 0;
    // Cleared first so that the previous link's value cannot carry over when dynamic times are
    // off.
    m_nDynamicValue = 0;
    if (m_bUseDynamic && m_pDynamic != nullptr) {
        m_nDynamicValue = ReadDynamicValue(link);
    }
    m_nSpeedAlong = 0;
    m_nSpeedAgainst = 0;
    if (m_bUseRoadEditorSpeeds) {
        const CUniqueID id = link.SegmentKey();
        const ElementKey key{id.code, id.number, id.index};
        m_nSpeedAlong = RoadEditorSpeed(m_pDynamic, true, key, kAlong);
        m_nSpeedAgainst = RoadEditorSpeed(m_pDynamic, true, key, kAgainst);
    }
}

int32_t TravelTimeModel::Time(int64_t startMs, uint16_t length, int32_t dir) const {
    const uint8_t speed = dir == kAlong ? m_nSpeedAlong : m_nSpeedAgainst;
    if (m_bUseRoadEditorSpeeds && speed != 0) {
        // Milliseconds per metre, 3600 / speed, rounded to nearest by adding half the divisor: 130
        // km/h gives 3665 / 130 = 28, where plain division gives 27, so 100 m takes 2800 ms. The
        // test for 0 above also keeps the divisor valid.
        return ((speed / 2 + 3600) / speed) * length;
    }
    // Tests the loaded value, not the dynamic switch, so a changed switch takes effect at the next
    // LoadLink.
    if (m_nDynamicValue == 0 || m_pDynamic == nullptr) {
        return static_cast<int32_t>(m_nTimePerMetre) * length;
    }
    return m_pDynamic->GetTravelTime(static_cast<int32_t>(m_nDynamicValue), length, m_nTimePerMetre,
                                     TimeAt(startMs), dir);
}

uint8_t TravelTimeModel::Speed(int64_t startMs, uint16_t length, int32_t dir) const {
    const uint8_t speed = dir == kAlong ? m_nSpeedAlong : m_nSpeedAgainst;
    if (m_bUseRoadEditorSpeeds && speed != 0) {
        return speed;
    }
    if (m_nDynamicValue == 0 || m_pDynamic == nullptr) {
        return m_pParameters != nullptr ? m_pParameters->EffectiveSpeed(m_nClass, m_nCategory) : 0;
    }
    // The static speed goes to the layer as the base for its answer.
    const uint8_t base =
        m_pParameters != nullptr ? m_pParameters->EffectiveSpeed(m_nClass, m_nCategory) : 0;
    return m_pDynamic->GetAverageSpeed(static_cast<int32_t>(m_nDynamicValue), length, base,
                                       m_nTimePerMetre, TimeAt(startMs), dir);
}

} // namespace rtg
