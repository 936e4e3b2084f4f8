/*
 * Opens building files and draws the buildings of each through a renderer of its own.
 * BuildingDataAccessHelper opens the files into slots and hands each slot, once, to a renderer
 * that owns it from then on. Draw selects the area configuration, takes access to the data and
 * walks the visible tiles in one of two file formats; both walks end in DrawTileData, which fills
 * and frames the buildings and passes named ones to the label collector. Draw does nothing until
 * Initialize has succeeded, and Release, also run by the destructor, closes the file.
 */
#include "kernel/rendering/renderer/MapBdgRenderer.h"

#include "common/log/LogClient.h"
#include "kernel/rendering/MapProjection.h"
#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/labels/LabelCollector.h"
#include "kernel/rendering/labels/LevelLabels.h"
#include "kernel/rendering/renderer/BuildingOutline.h"
#include "kernel/rendering/renderer/TileAreas.h"
#include "platform/base/Utf.h"

#include "kernel/geoaccess/tiles/TileWalk.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <string>

namespace {

constexpr char kLibraryChannel[] = "relib";
constexpr int32_t kLevelStep = 4;
constexpr double kBuildingUnitsPerMapUnit = 256.0;
// Patterns fill buildings only on fine levels and at large scales.
constexpr int32_t kLastPatternLevel = 4;
constexpr double kLastPatternScale = 180.0;
constexpr int64_t kTileUnits = 254;

std::string PathText(const WideString& path) {
    const char16_t* text = path.CStr();
    return text == nullptr ? std::string() : platform::base::Utf16ToUtf8(text);
}

} // namespace

// Each factor of 4 in the mask is one level: 1 gives 1, 4 gives 2, and 64 goes through 16 and 4
// down to 1 and gives 4. A mask below 1 is level 1 as well.
int32_t LevelOfMask(int32_t levelMask) {
    int32_t level = 1;
    while (levelMask > 1) {
        levelMask /= kLevelStep;
        ++level;
    }
    return level;
}

MapBdgRenderer::~MapBdgRenderer() {
    Release();
}

// Takes ownership of access whatever the result; the configuration and the collectors are kept as
// plain pointers and must outlive their use here. m_open is set last, once the bounds are read and
// the record reader is made. An access without a valid file id stays with the renderer until
// Release closes it.
int32_t MapBdgRenderer::Initialize(std::unique_ptr<BdgDataAccessBase> access,
                                   CRenderConfiguration* config, CLabelCollector* labels,
                                   CRectCollector* coord2d, CRectCollector* pixR,
                                   CPointCollector* pix, CPointCollector* tileCoord,
                                   int32_t levelMask) {
    m_access = std::move(access);
    if (!m_access) {
        return kNoDataAccess;
    }
    m_config = config;
    m_labelCollector = labels;
    m_coord2d = coord2d;
    m_pixR = pixR;
    m_pix = pix;
    m_tileCoord = tileCoord;
    if (m_access->GetFileId() < 0) {
        m_open = 0;
        return -1;
    }
    m_level = LevelOfMask(levelMask);
    // The file's data set: it selects the country's area lists and the labels' country font.
    m_category = m_access->GetCommonMetaInfo().GetDataSetId();
    ReadTileBounds(levelMask);
    m_reader = m_access->CreateRecordReader();
    m_open = 1;
    return 0;
}

void MapBdgRenderer::Release() {
    // The reader was made by the access, so it goes first. A second call finds both empty and
    // closes nothing again.
    m_reader.reset();
    if (m_access) {
        m_access->Close();
        m_access.reset();
    }
    m_open = 0;
}

// Reads the tile range while access is held; if Access fails, both extents keep their values. Top
// is the larger value and bottom the smaller, and m_extent reaches to the far edge of the last
// tile. For mask 4 and columns 2 to 3 a tile is 4 * 254 = 1016 wide, so left is 2032 and right is
// 4 * 1016 = 4064.
void MapBdgRenderer::ReadTileBounds(int32_t levelMask) {
    uint16_t minColumn = 0;
    uint16_t maxRow = 0;
    uint16_t maxColumn = 0;
    uint16_t minRow = 0;
    if (m_access->Access() != 0) {
        return;
    }
    if (auto* classic = dynamic_cast<BdgDataAccess*>(m_access.get())) {
        classic->GetTileSet().TileBounds(minColumn, maxRow, maxColumn, minRow);
    } else if (auto* paged = dynamic_cast<BdgDataAccess2*>(m_access.get())) {
        paged->GetTileSet().GetTileExtent(minColumn, maxRow, maxColumn, minRow);
    }
    m_access->Unaccess();
    if (minColumn > maxColumn || minRow > maxRow) {
        return; // no tiles: the extent stays empty
    }
    m_tileExtent = {minColumn, maxRow, maxColumn, minRow};
    const int64_t unit = int64_t{levelMask < 1 ? 1 : levelMask} * kTileUnits;
    m_extent = {static_cast<LONG>(unit * minColumn), static_cast<LONG>(unit * (maxRow + 1)),
                static_cast<LONG>(unit * (maxColumn + 1)), static_cast<LONG>(unit * minRow)};
}

// The band must hold the building priority and also end within the map priorities, so a band that
// runs on past them draws no buildings.
bool MapBdgRenderer::BandDrawsBuildings(int32_t lower, int32_t upper) {
    return upper <= kLastMapPriority && lower <= kBuildingPriority && kBuildingPriority <= upper;
}

void MapBdgRenderer::Draw(int32_t lower, int32_t upper) {
    if (!BandDrawsBuildings(lower, upper) || m_open == 0 || m_drawNow == 0 || m_config == nullptr ||
        m_config->GetQuickPass() || !m_access) {
        return;
    }
    m_config->SelectAreaConfiguration(false, m_level, m_category);
    const BackgroundConfiguration* area = m_config->GetCurrentArea();
    if (area == nullptr || m_config->GetCurrentOnlyLevelBuildings() ||
        !(area->Impl().IsAnyVisible() || area->Impl().IsAnyNameVisible())) {
        return;
    }
    // Emptied before the test for visible tiles, so that no counts of an earlier drawing survive
    // when there is nothing to draw.
    for (CRectCollector* collector : {m_coord2d, m_pixR}) {
        if (collector != nullptr) {
            collector->SetCount(0);
        }
    }
    for (CPointCollector* collector : {m_pix, m_tileCoord}) {
        if (collector != nullptr) {
            collector->SetCount(0);
        }
    }
    // Access stands last in the condition, so it is taken only when tiles are visible, and a
    // successful one is followed by the Unaccess at the end.
    if (m_visibleTiles.left > m_visibleTiles.right || m_visibleTiles.bottom > m_visibleTiles.top ||
        m_access->Access() != 0) {
        return;
    }
    if (auto* classic = dynamic_cast<BdgDataAccess*>(m_access.get())) {
        WalkClassicTiles(*classic);
    } else if (auto* paged = dynamic_cast<BdgDataAccess2*>(m_access.get())) {
        WalkPagedTiles(*paged);
    }
    m_access->Unaccess();
}

namespace {

constexpr uint32_t kColumnShift = 16;
constexpr uint32_t kRowMask = 0xFFFF;

} // namespace

void MapBdgRenderer::WalkClassicTiles(BdgDataAccess& access) {
    TileSetBase& table = access.GetTileSet();
    TileRangeWalk walk(&table, ClampTile(m_visibleTiles.left), ClampTile(m_visibleTiles.top),
                       ClampTile(m_visibleTiles.right), ClampTile(m_visibleTiles.bottom));
    // Cancelling is looked at between tiles, so a tile once begun is finished. A tile whose data
    // cannot be locked is skipped and the walk goes on.
    for (bool more = walk.First(); more && !Cancelled(); more = walk.Next()) {
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        if (table.LockTileData(walk.Position(), pointer, begin, end) != 0 || begin == nullptr ||
            end < begin) {
            continue;
        }
        // The tile number carries the column in its high 16 bits and the row in its low 16:
        // 0x00050007 is column 5, row 7.
        const uint32_t tile = walk.Tile();
        DrawTileData({begin, static_cast<size_t>(end - begin)},
                     static_cast<int32_t>(tile >> kColumnShift),
                     static_cast<int32_t>(tile & kRowMask));
        table.UnlockTileData(pointer);
    }
}

// The same walk for the paged format; the rectangle is handed over again at every step, so its
// bounds are clamped once before the loop.
void MapBdgRenderer::WalkPagedTiles(BdgDataAccess2& access) {
    TileSet2& tiles = access.GetTileSet();
    const uint16_t minColumn = ClampTile(m_visibleTiles.left);
    const uint16_t maxRow = ClampTile(m_visibleTiles.top);
    const uint16_t maxColumn = ClampTile(m_visibleTiles.right);
    const uint16_t minRow = ClampTile(m_visibleTiles.bottom);
    PagedVectorPosition position;
    for (bool more = tiles.FirstTileInRect(position, minColumn, maxRow, maxColumn, minRow);
         more && !Cancelled();
         more = tiles.NextTileInRect(position, minColumn, maxRow, maxColumn, minRow)) {
        CachePointer pointer;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        if (tiles.ReadTileData(position, pointer, begin, end) != 0 || begin == nullptr ||
            end < begin) {
            continue;
        }
        const uint32_t tile = tiles.GetTileNumberAt(position);
        DrawTileData({begin, static_cast<size_t>(end - begin)},
                     static_cast<int32_t>(tile >> kColumnShift),
                     static_cast<int32_t>(tile & kRowMask));
        tiles.ReleaseTilePointer(pointer);
    }
}

bool MapBdgRenderer::IntersectsView() const {
    return m_drawNow != 0 && CMapBaseRenderer::IntersectsView();
}

// Answers 0, or the code of FindBuildingBlock when that fails. Both walks ignore the result, so
// one unreadable tile does not stop the others. The tile bytes must stay locked for the whole
// call, because the reader is given pointers into them.
int32_t MapBdgRenderer::DrawTileData(std::span<const uint8_t> tile, int32_t tileX, int32_t tileY) {
    auto* reader = dynamic_cast<CBdgRecordReader_v0*>(m_reader.get());
    if (reader == nullptr || m_config == nullptr || m_config->GetCurrentArea() == nullptr) {
        return 0;
    }
    std::span<const uint8_t> block;
    const int32_t found = FindBuildingBlock(tile, block);
    if (found != 0 || block.empty()) {
        return found;
    }
    const PolygonConfigurationImpl& list = m_config->GetCurrentArea()->Impl();
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    const bool quick = m_config->GetQuickPass();
    const bool patterns = m_level <= kLastPatternLevel &&
                          m_config->GetScale() <= kLastPatternScale && !quick && list.HasPatterns();
    const double factor = static_cast<double>(int64_t{1} << Shift());
    // Turns tile-local units into map units: the tile's origin is added, 256 units make one map
    // unit, and the level's shift scales the result up. A point 512 units from the origin of tile
    // 0 lies at 2 map units with Shift() 0 and at 8 with Shift() 2.
    const auto toMap = [&](const std::vector<BdgPoint>& local) {
        std::vector<DoublePoint> map(local.size());
        for (size_t i = 0; i < local.size(); ++i) {
            map[i] = DoublePoint{((static_cast<double>(tileX) * kBuildingTileSpan) + local[i].x) /
                                     kBuildingUnitsPerMapUnit * factor,
                                 ((static_cast<double>(tileY) * kBuildingTileSpan) + local[i].y) /
                                     kBuildingUnitsPerMapUnit * factor};
        }
        return map;
    };
    // Rounding waits until the points are in pixels, since rounding to whole map units first could
    // distort small buildings.
    const auto project = [&](const std::vector<BdgPoint>& local) {
        std::vector<DoublePoint> map = toMap(local);
        std::vector<DoublePoint> pixels(local.size());
        ge->TransformPointsF(map.data(), pixels.data(), static_cast<int32_t>(map.size()));
        std::vector<RasterPoint> out;
        out.reserve(pixels.size());
        for (const DoublePoint& p : pixels) {
            out.push_back(
                RasterPoint{MapProjection::RoundHalfAway(p.x), MapProjection::RoundHalfAway(p.y)});
        }
        return out;
    };

    std::vector<BdgPoint> outline;
    // Setting the data reads the first building; a building that cannot be read ends the tile.
    for (int32_t read = reader->SetTileData(block.data(), block.data() + block.size()); read == 0;
         read = reader->ReadNext()) {
        const int type = reader->Attribute1();
        const bool fill = list.IsAnyVisible() && list.IsVisible(type);
        const bool named =
            list.IsAnyNameVisible() && list.IsNameVisible(type) && list.IsNameShown(type);
        // A building that is neither filled nor named is passed over before its outline is fetched
        // and gets no frame either; one that is only named can still get its frame.
        if (!fill && !named) {
            continue;
        }
        const bool frame = !quick && list.IsFrameShown(type);
        reader->GetOutline(outline);
        if (outline.size() < 3) {
            continue;
        }
        if (fill) {
            const std::vector<RasterPoint> points = project(outline);
            const uint8_t alpha = list.GetAlpha(type);
            // An alpha of 0 selects plain copying, so it means opaque here, not invisible.
            ge->SetRasterOp(alpha != 0 ? ropBlend : ropCopy);
            ge->SetTransparency(alpha);
            ge->SetPenColour(list.GetDimmedColor(type));
            ge->SetFillColour(list.GetDimmedColor(type));
            ge->FillPolygon(points.data(), static_cast<int32_t>(points.size()),
                            patterns ? list.GetPatternInfo(type) : nullptr);
            // Back to opaque drawing, or the frame and whatever is drawn next would be blended
            // too.
            ge->SetRasterOp(ropCopy);
            ge->SetTransparency(0);
        }
        if (frame) {
            // cut starts at 0, so BuildingOutlineRuns is told false unless GetBorderFlag sets it.
            // The frame is drawn run by run, whereas the fill took the outline as a whole.
            uint8_t cut = 0;
            reader->GetBorderFlag(cut);
            ge->SetPenWidth(static_cast<uint16_t>(list.GetFrameSize()));
            ge->SetPenColour(list.GetDimmedFrameColor(type));
            for (const std::vector<BdgPoint>& run : BuildingOutlineRuns(outline, cut != 0)) {
                const std::vector<RasterPoint> points = project(run);
                ge->Polyline(points.data(), static_cast<int32_t>(points.size()));
            }
        }
        if (named && m_labelCollector != nullptr) {
            Utf8String text;
            reader->GetNameText(m_config->GetLanguage(), text);
            if (text.Length() > 0) {
                // The label collector gets map coordinates, not pixels, so the outline is
                // converted again without the projection and rounded to whole map units.
                std::vector<POINT> map;
                map.reserve(outline.size());
                for (const DoublePoint& p : toMap(outline)) {
                    map.push_back(POINT{static_cast<LONG>(MapProjection::RoundHalfAway(p.x)),
                                        static_cast<LONG>(MapProjection::RoundHalfAway(p.y))});
                }
                AddBuildingLabel(type, map,
                                 std::string(text.CStr(), static_cast<size_t>(text.Length())));
            }
        }
    }
    return 0;
}

// The caller has already checked that the current area and the label collector exist; both are
// used here without a test.
void MapBdgRenderer::AddBuildingLabel(int type, const std::vector<POINT>& outline,
                                      const std::string& name) {
    const PolygonConfigurationImpl& list = m_config->GetCurrentArea()->Impl();
    const uint32_t fill = list.GetDimmedColor(type);
    uint32_t frame = 0;
    for (uint32_t channel = 0; channel < 3; ++channel) {
        // Takes a quarter off each channel separately, so that no channel borrows from its
        // neighbour: 200 becomes 150, and 255 becomes 255 - 63 = 192. Anything above the third
        // byte of the fill colour is dropped.
        const uint32_t value = (fill >> (8 * channel)) & 0xFFU;
        frame |= (value - value / 4) << (8 * channel);
    }
    LabelStyle style;
    style.font = list.GetFont();
    style.textColour = frame;
    style.frameColour = frame;
    style.countryValue = m_category;
    m_labelCollector->AddTextLabel(outline.data(), static_cast<int32_t>(outline.size()), false,
                                   name, style, kBuildingLabelPriority, kBuildingLabelClass,
                                   m_rank);
}

// The type made here decides, through the dynamic casts in the renderer, which tile walk Draw
// takes.
std::unique_ptr<BdgDataAccessBase> BuildingDataAccessHelper::NewDataAccess(FileCache* cache) {
    // Building files are only read here.
    if (m_kind == EBuildingFileKind::bfPaged) {
        return std::make_unique<BdgDataAccess2>(cache, true);
    }
    return std::make_unique<BdgDataAccess>(cache, true);
}

std::unique_ptr<MapBdgRenderer> BuildingDataAccessHelper::NewRenderer() {
    return std::make_unique<MapBdgRenderer>(m_kind);
}

// Answers how many files opened, but slots keep the index of their path, so a file that fails
// leaves an empty slot. If the second of 3 paths fails, the answer is 2 and the third file is
// still at index 2; callers have to try every index below count, not below the result.
int16_t BuildingDataAccessHelper::CreateMapBdgRenderer(int32_t count,
                                                       const std::vector<WideString>& paths,
                                                       FileCache* cache) {
    if (count < 1) {
        return kNoBuildingFiles;
    }
    if (static_cast<size_t>(count) > paths.size()) {
        LogFormat(kLibraryChannel, loglevel::Always,
                  "BuildingDataAccessHelper::CreateMapBdgRenderer: %d files asked for, %zu given",
                  count, paths.size());
        return 0;
    }
    // The argument checks above return before this, so a rejected call leaves the slots of an
    // earlier one in place.
    m_access.clear();
    try {
        m_access.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        LogText(kLibraryChannel, loglevel::Always,
                "BuildingDataAccessHelper::CreateMapBdgRenderer pBdgDataAccess is NULL");
        return 0;
    }
    int32_t opened = count;
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<BdgDataAccessBase> access = NewDataAccess(cache);
        if (!access) {
            LogFormat(kLibraryChannel, loglevel::Always,
                      "BuildingDataAccessHelper::CreateMapBdgRenderer pBdgDataAccess[%d] is NULL",
                      i);
            m_access.clear();
            return 0;
        }
        const WideString& path = paths[static_cast<size_t>(i)];
        const int32_t result = access->Initialize(path);
        if (result != 0) {
            // The callback, if set, gets the path and the code in place of the log entry; either
            // way the loop goes on with the next file.
            if (m_report) {
                m_report(path, result);
            } else {
                LogFormat(kLibraryChannel, loglevel::Always,
                          "BuildingDataAccessHelper::CreateMapBdgRenderer: "
                          "BdgDataAccess->Initialize(%s, ..) returns %d",
                          PathText(path).c_str(), result);
            }
            --opened;
            continue;
        }
        m_access[static_cast<size_t>(i)] = std::move(access);
    }
    return static_cast<int16_t>(opened);
}

// A slot can be used once, because its access moves into the renderer. A second call with the same
// index answers null, just like an index out of range or a file that did not open.
std::unique_ptr<MapBdgRenderer> BuildingDataAccessHelper::create(
    int32_t index, CRenderConfiguration* config, CLabelCollector* labels, CRectCollector* coord2d,
    CRectCollector* pixR, CPointCollector* pix, CPointCollector* tileCoord, int32_t levelMask) {
    if (index < 0 || static_cast<size_t>(index) >= m_access.size() ||
        !m_access[static_cast<size_t>(index)]) {
        return nullptr;
    }
    std::unique_ptr<MapBdgRenderer> renderer = NewRenderer();
    if (!renderer) {
        LogFormat(kLibraryChannel, loglevel::Always, "BuildingDataAccessHelper::create %d is NULL",
                  index);
        // No slot is left: the files not yet handed on are closed and every later call answers
        // none.
        m_access.clear();
        return nullptr;
    }
    const int32_t result =
        renderer->Initialize(std::move(m_access[static_cast<size_t>(index)]), config, labels,
                             coord2d, pixR, pix, tileCoord, levelMask);
    // The access has already moved into the renderer, so returning here destroys the renderer and
    // its destructor closes the file; the slot stays empty and cannot be tried again.
    if (result != 0) {
        LogFormat(kLibraryChannel, loglevel::Always,
                  "BuildingDataAccessHelper::create : MapBdgRenderer->Initialize(..) returns %d",
                  result);
        return nullptr;
    }
    return renderer;
}
