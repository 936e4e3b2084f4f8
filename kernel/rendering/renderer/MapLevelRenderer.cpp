/*
 * Draws one level's map data file: areas, streets and towns, each in the priority bands that
 * include it. Initialize must succeed first, because it sets the level, shift, tile extent and
 * readers that the later steps use. The two source updates then cache flags that, together with
 * the draw-now flag, decide whether the renderer joins a frame. Draw empties the shared line and
 * point lists, picks the area configuration and walks the visible tiles. Each parsed area is
 * either painted at once or copied into the shared store with a sort key.
 */
#include "kernel/rendering/renderer/MapLevelRenderer.h"

#include "kernel/geoaccess/access/CountryData.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/records/PointReader.h"
#include "kernel/geoaccess/tiles/TileWalk.h"
#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/configuration/TownConfiguration.h"
#include "kernel/rendering/labels/LabelCollector.h"
#include "kernel/rendering/labels/LevelLabels.h"
#include "kernel/rendering/renderer/GeoObjectCollector.h"
#include "kernel/rendering/renderer/MapBdgRenderer.h"
#include "kernel/rendering/renderer/TileAreas.h"

#include <algorithm>
#include <string_view>

namespace {

// Side of a tile in map units at level mask 1; each further level makes it four times larger.
constexpr int64_t kTileUnits = 254;
constexpr int32_t kLevel5 = 5;
constexpr int32_t kFirstVersionedLevel = 6;
constexpr int32_t kLastVersionedLevel = 7;
// Files of levels 6 and 7 from data version x.3.3 on carry a category code per point.
constexpr int32_t kVersionedMinor = 3;
constexpr int32_t kVersionedPatch = 3;
// The country record's code texts that hold the two postcode prefixes.
constexpr int32_t kPrefixAText = 0;
constexpr int32_t kPrefixBText = 1;
// An area's name word: the string offset in its low 25 bits.
constexpr int32_t kNameOffsetMask = 0x01FFFFFF;
constexpr int32_t kAreaLabelPriority = 517;

} // namespace

CMapLevelRenderer::CMapLevelRenderer() = default;
CMapLevelRenderer::~CMapLevelRenderer() = default;

// Keeps the access object as a plain pointer and does not take ownership. The kind flags are set
// before the open test, so they hold even when the answer is -1; level, extents, rank and readers
// are set only for an open file.
int32_t CMapLevelRenderer::Initialize(CDataAccess* access, CRenderConfiguration* config,
                                      CLabelCollector* labels, const Shared& shared,
                                      int32_t levelMask, Kinds kinds) {
    if (access == nullptr) {
        return kNoDataAccess;
    }
    m_access = access;
    m_config = config;
    m_labelCollector = labels;
    m_shared = shared;
    m_seaLevel = kinds.sea ? 1 : 0;
    m_heightLevel = kinds.height ? 1 : 0;
    m_ferryLevel = kinds.ferry ? 1 : 0;
    if (!access->GetMetaInfo().IsOpen()) {
        m_open = 0;
        return -1;
    }
    m_open = 1;
    m_level = LevelOfMask(levelMask);
    // The shift is the exponent of the level mask: mask 16 divides by 4 twice, giving level 3 and
    // shift 4, and 1 << 4 is 16 again.
    m_shift = 2 * (m_level - 1);

    const SMetaRecord& meta = access->GetMetaInfo().Record();
    // Computed in 64 bits so that the products do not overflow before the cast; a mask below 1
    // counts as 1. With mask 16 a tile is 4064 units wide, so tile column 2 spans 8128 to 12192.
    const int64_t unit = int64_t{levelMask < 1 ? 1 : levelMask} * kTileUnits;
    m_tileExtent = {meta.minTileX, meta.maxTileY, meta.maxTileX, meta.minTileY};
    // The upper bounds add 1 because the highest tile is itself included: its far edge is where
    // the next tile would begin. Top holds the larger y.
    m_extent = {static_cast<LONG>(unit * meta.minTileX),
                static_cast<LONG>(unit * (int64_t{meta.maxTileY} + 1)),
                static_cast<LONG>(unit * (int64_t{meta.maxTileX} + 1)),
                static_cast<LONG>(unit * meta.minTileY)};

    m_category = access->GetMetaInfo().GetDataSetId();
    // A rank that is already set wins; the table is consulted only while the rank is 0, and a data
    // set absent from it stays at 0.
    if (m_rank == 0 && m_shared.categoryRanks != nullptr) {
        const auto found = m_shared.categoryRanks->find(m_category);
        if (found != m_shared.categoryRanks->end()) {
            m_rank = found->second;
        }
    }

    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    access->GetMetaInfo().GetDataVersion(major, minor, patch);
    m_dataVersionFlag = m_level >= kFirstVersionedLevel && m_level <= kLastVersionedLevel &&
                        minor >= kVersionedMinor && patch >= kVersionedPatch;
    // Only a level 5 file without a special kind marks its data set in the shared order table.
    if (m_level == kLevel5 && HasNoKind() && m_shared.dataSetOrder != nullptr) {
        (*m_shared.dataSetOrder)[m_category] = kOrderMark;
    }

    m_pointReader = access->CreatePointReader();
    m_lineReader = access->CreateLineReader();
    ReadPrefixes();
    return 0;
}

// Clears both prefixes first, so that initialising again with a file that has no country record
// does not keep the earlier file's values.
void CMapLevelRenderer::ReadPrefixes() {
    m_prefixA.clear();
    m_prefixB.clear();
    std::unique_ptr<CCountryDataReader> country = m_access->CreateCountryDataReader();
    if (!country || country->Read() != 0) {
        return; // no country record: both prefixes stay empty
    }
    const auto text = [&country](int32_t index) {
        const char* value = country->GetCodeText(index).CStr();
        return std::string_view(value == nullptr ? "" : value);
    };
    m_prefixA = PostcodePrefix(text(kPrefixAText), kPrefixALength);
    m_prefixB = PostcodePrefix(text(kPrefixBText), kPrefixBLength);
}

// Drops only the readers that Initialize created; the access pointer and the open flag stay as
// they are.
int32_t CMapLevelRenderer::ReleaseReaders() {
    m_pointReader.reset();
    m_lineReader.reset();
    return 0;
}

// Caches whether this file supplies the towns: its level must equal the configured town level, and
// sea and height files never qualify. IntersectsView and Prepare read the cached flag, so this has
// to run before them whenever the configuration changes.
bool CMapLevelRenderer::UpdateTownSource() {
    const int32_t level =
        m_config != nullptr ? m_config->Town().GetTownDataLevel() : TownConfiguration::kNoDataLevel;
    m_townSource = level != TownConfiguration::kNoDataLevel && level == m_level &&
                   m_seaLevel == 0 && m_heightLevel == 0;
    return m_townSource;
}

bool CMapLevelRenderer::UpdateStreetSource() {
    const int32_t level =
        m_config != nullptr ? m_config->GetStreetDataLevel() : CRenderConfiguration::kNoDataLevel;
    m_streetSource = level != CRenderConfiguration::kNoDataLevel && level == m_level &&
                     m_seaLevel == 0 && m_heightLevel == 0;
    return m_streetSource;
}

// Being a town or street source is enough to take part, even when the draw-now flag is off; areas
// alone depend on that flag.
bool CMapLevelRenderer::IntersectsView() const {
    return (m_townSource || m_streetSource || m_drawNow != 0) && CMapBaseRenderer::IntersectsView();
}

bool CMapLevelRenderer::Prepare(bool /*quickPass*/, const RECT& /*tiles*/,
                                const RECT& /*labelTiles*/, CLevelCollection* /*coverage*/,
                                int32_t /*levelOffset*/) {
    return m_open != 0 && (m_townSource || m_streetSource || m_drawNow != 0);
}

namespace {

constexpr uint32_t kColumnShift = 16;
constexpr uint32_t kRowMask = 0xFFFF;

} // namespace

// Calls onTile for each readable tile in the rectangle, in which top is the larger row. The ranges
// point into the locked tile block, so the callback must copy whatever it wants to keep. Tiles
// that cannot be locked or split are passed over, and a cancel ends the walk between tiles.
void CMapLevelRenderer::WalkTiles(
    const RECT& tiles, const std::function<void(const Lv1TileRanges&, int32_t, int32_t)>& onTile) {
    if (m_access == nullptr || m_open == 0 || tiles.left > tiles.right ||
        tiles.bottom > tiles.top || m_access->Access() != 0) {
        return;
    }
    TileSetBase& table = m_access->GetTileSet();
    TileRangeWalk walk(&table, ClampTile(tiles.left), ClampTile(tiles.top), ClampTile(tiles.right),
                       ClampTile(tiles.bottom));
    for (bool more = walk.First(); more && !Cancelled(); more = walk.Next()) {
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        Lv1TileRanges ranges;
        if (table.LockTileData(walk.Position(), pointer, begin, end) != 0 || begin == nullptr ||
            SplitLv1TileBlock(begin, end, ranges) != 0) {
            continue;
        }
        // The tile number packs the column in the high 16 bits and the row in the low 16:
        // 0x00050003 is column 5, row 3.
        const uint32_t tile = walk.Tile();
        onTile(ranges, static_cast<int32_t>(tile >> kColumnShift),
               static_cast<int32_t>(tile & kRowMask));
        table.UnlockTileData(pointer);
    }
    // Balances the Access call in the entry test; the early return is taken when that call fails,
    // so nothing is left to undo there.
    m_access->Unaccess();
}

// Decides between painting at once and storing for sorted drawing. Areas are stored below the
// configured sort scale, and the types from atRail to atFederalBorder at every scale once building
// renderers exist. Sea and height areas are never stored.
bool CMapLevelRenderer::StoresArea(const CAreaRecord& record) const {
    if (m_seaLevel != 0 || m_heightLevel != 0 || m_config == nullptr) {
        return false;
    }
    const bool linearOverBuildings = m_shared.hasBuildingRenderers && record.areaType >= atRail &&
                                     record.areaType <= atFederalBorder;
    return m_config->GetScale() < m_config->GetCurrentScaleAreaSort() || linearOverBuildings;
}

std::string CMapLevelRenderer::AreaName(const CAreaRecord& record) {
    // Both "no name" values are tested on the whole word, before masking. For a real name the
    // upper bits are dropped: 0x04000010 reads the string at offset 0x10.
    if (m_access == nullptr || record.headerValue == 0 ||
        record.headerValue == StringPool::kNoString) {
        return {};
    }
    const int32_t offset = record.headerValue & kNameOffsetMask;
    const Utf8String name = m_access->GetStringPool(0).GetString(offset);
    const char* text = name.CStr();
    return text == nullptr ? std::string() : std::string(text);
}

void CMapLevelRenderer::DrawAreas(const RECT& tiles) {
    CAreaPolygonStore* store = m_shared.areas;
    if (store == nullptr) {
        return;
    }
    store->SetConfiguration(m_config);
    WalkTiles(tiles, [&](const Lv1TileRanges& ranges, int32_t tileX, int32_t tileY) {
        TileAreaContext context;
        context.tileX = tileX;
        context.tileY = tileY;
        context.level = m_level;
        context.heightFlag = m_heightLevel;
        context.seaFlag = m_seaLevel;
        context.drawingGroup = m_category;
        // A record that runs past the tile ends it; the records before it are drawn.
        ParseTileAreas(ranges.areas, ranges.areasEnd, context, [&](CAreaRecord& record) {
            // Building footprints are left out when building renderers exist, unless the
            // configuration asks for the level's own buildings.
            const bool footprint = (record.optionByte & kAreaOptionBuilding) != 0;
            if (footprint && m_shared.hasBuildingRenderers && m_config != nullptr &&
                !m_config->GetCurrentOnlyLevelBuildings()) {
                return;
            }
            // Must be set before the label and the drawing, since the conversion from tile to map
            // coordinates uses it.
            record.shift = m_shift;
            if (m_heightLevel == 0 && m_labelCollector != nullptr) {
                AddAreaLabel(record, AreaName(record));
            }
            if (!StoresArea(record)) {
                store->DrawArea(record);
                return;
            }
            // The tile is unlocked after the walk: the stored record keeps a copy of its points.
            CAreaRecord& stored = store->NextRecord();
            // The assignment also copies the pointer to the tile's points, so CopyPoints has to
            // follow it. StoresArea answers false without a configuration, so m_config is set
            // here.
            stored = record;
            stored.orderKey = m_config->GetAreaTypeOrder(record.areaType);
            if (record.pointCount > 0) {
                store->CopyPoints(stored, record.points, record.pointCount);
            }
        });
    });
}

// Needs the area configuration that Draw selected beforehand. The type's name must be both visible
// and shown, otherwise no label is made.
void CMapLevelRenderer::AddAreaLabel(const CAreaRecord& area, const std::string& name) {
    if (m_config == nullptr || m_labelCollector == nullptr || name.empty()) {
        return;
    }
    BackgroundConfiguration* selected = m_config->GetCurrentArea();
    if (selected == nullptr) {
        return;
    }
    const PolygonConfigurationImpl& list = selected->Impl();
    if (!list.IsNameVisible(area.areaType) || !list.IsNameShown(area.areaType)) {
        return;
    }
    std::vector<POINT> outline;
    // A record without points stands for the whole tile, so its outline is built from the tile's
    // four corners.
    const bool tileSquare = area.pointCount == 0;
    if (tileSquare) {
        const int32_t x0 = TileToMap(area.tileX, 0, area.shift);
        const int32_t y0 = TileToMap(area.tileY, 0, area.shift);
        const int32_t x1 = TileToMap(area.tileX, kTileSpan, area.shift);
        const int32_t y1 = TileToMap(area.tileY, kTileSpan, area.shift);
        outline = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    } else {
        outline.reserve(area.pointCount);
        for (int32_t i = 0; i < area.pointCount; ++i) {
            outline.push_back(area.MapPoint(i));
        }
    }
    // The outline is a quarter darker than the fill, channel by channel.
    const uint32_t fill = list.GetDimmedColor(area.areaType);
    uint32_t frame = 0;
    for (uint32_t channel = 0; channel < 3; ++channel) {
        // Integer division rounds the removed quarter down: 200 becomes 150, while 3 stays 3.
        // Working per channel keeps a borrow from reaching the neighbouring colour.
        const uint32_t value = (fill >> (8 * channel)) & 0xFFU;
        frame |= (value - value / 4) << (8 * channel);
    }
    LabelStyle style;
    style.font = list.GetFont();
    style.textColour = frame;
    style.frameColour = frame;
    style.countryValue = m_category;
    // The area type is added to the base priority, so a type 20 label gets 537 and types rank
    // among themselves.
    m_labelCollector->AddTextLabel(outline.data(), static_cast<int32_t>(outline.size()), tileSquare,
                                   name, style, kAreaLabelPriority + area.areaType, lclAreaName,
                                   m_rank);
}

// The shared lists are emptied on every call, even when the band draws nothing, so no lines or
// points from an earlier call remain.
void CMapLevelRenderer::Draw(int32_t lower, int32_t upper) {
    if (m_shared.lines != nullptr) {
        // The lines' point storage serves the lines collected next.
        for (LineRecord& line : *m_shared.lines) {
            // Only vectors that own storage are worth keeping, and the cap limits how much memory
            // the spares hold.
            if (line.points.capacity() != 0 && m_sparePoints.size() < kMaxSparePoints) {
                line.points.clear();
                m_sparePoints.push_back(std::move(line.points));
            }
        }
        m_shared.lines->clear();
    }
    if (m_shared.points != nullptr) {
        m_shared.points->clear();
    }
    m_collectedPoints = 0;
    if (!BandDrawsAnything(upper)) {
        return;
    }
    if (m_ferryLevel == 0 && m_level5 == 0 && m_drawNow != 0 && m_config != nullptr &&
        BandDrawsAreas(lower, upper)) {
        // Selection has to come before GetCurrentArea and DrawAreas, because the storing and label
        // decisions read the selected configuration too.
        m_config->SelectAreaConfiguration(m_heightLevel != 0, m_level, m_category);
        const BackgroundConfiguration* area = m_config->GetCurrentArea();
        if (area != nullptr && (area->Impl().IsAnyVisible() || area->Impl().IsAnyNameVisible())) {
            DrawAreas(m_visibleTiles);
        }
    }
    if (m_config == nullptr) {
        return;
    }
    // Streets and towns do not depend on the draw-now flag, so a file that is only their source
    // still draws them.
    if (BandDrawsStreets(lower, upper)) {
        DrawStreets();
    }
    if (BandDrawsTowns(lower, upper)) {
        DrawTowns();
    }
}
