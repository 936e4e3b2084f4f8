#pragma once
// The building renderer of one building data file, and BuildingDataAccessHelper, which opens
// the building data files and turns each opened file into an initialised building renderer.
//
// Two kinds of building file: classic (BdgDataAccess, tile table) and paged (BdgDataAccess2,
// paged tile directory); a helper serves one kind.
//
// MapBdgRenderer::Initialize answers 0; kNoDataAccess without a data access object; -1 when the
// file is not open. The renderer takes part in every frame and draws after the area polygons.
//
// BuildingDataAccessHelper::CreateMapBdgRenderer answers the number of files that opened,
// kNoBuildingFiles for an empty list (nothing is allocated), and 0 when a data access object
// cannot be made. create answers a renderer for an opened file, or null: for a file that did
// not open, when the renderer cannot be made or initialised, and for every call after a
// renderer could not be made (the data access objects not yet handed on are then released).
// Every failure is logged on the channel "relib" at level 0, a failing file with its path;
// with a failure report set, a file that does not open goes to the report instead (with its
// path and error), and the helper logs nothing for it.
//
// Ownership: the helper owns the data access objects until create hands one to its renderer;
// the renderer owns its data access object and record reader. Configuration, label collector
// and collectors are borrowed from the map renderer, which outlives its renderers.
// Threads: only under the renderer's render lock.

#include "common/text/WideString.h"
#include "kernel/geoaccess/access/BdgDataAccess.h"
#include "kernel/rendering/renderer/GeoObjectCollector.h"
#include "kernel/rendering/renderer/LevelCollection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class FileCache;

enum class EBuildingFileKind { bfClassic, bfPaged };

class MapBdgRenderer : public CMapBaseRenderer {
public:
    static constexpr int32_t kNoDataAccess = -5010;

    explicit MapBdgRenderer(EBuildingFileKind kind) : m_kind(kind) {}
    ~MapBdgRenderer() override;
    MapBdgRenderer(const MapBdgRenderer&) = delete;
    MapBdgRenderer& operator=(const MapBdgRenderer&) = delete;

    // Takes the data access object (also on failure); levelMask is 4 to the power of
    // (level - 1).
    int32_t Initialize(std::unique_ptr<BdgDataAccessBase> access, CRenderConfiguration* config,
                       CLabelCollector* labels, CRectCollector* coord2d, CRectCollector* pixR,
                       CPointCollector* pix, CPointCollector* tileCoord, int32_t levelMask);
    // Deletes the record reader and closes the file.
    void Release();

    bool IntersectsView() const override;
    bool Prepare(bool /*quickPass*/, const RECT& /*tiles*/, const RECT& /*labelTiles*/,
                 CLevelCollection* /*coverage*/, int32_t /*levelOffset*/) override {
        return true;
    }
    bool DrawsLate() const override { return true; }
    // Draws the buildings of the visible tiles when the band holds the area priority, the frame is
    // no quick pass, the file is open, the draw-now flag is set and the selected area list shows
    // buildings or their names.
    void Draw(int32_t lower, int32_t upper) override;
    // Whether a band draws buildings: lower <= 80 <= upper <= 50000. The band the render pass
    // gives its late drawers ends at 80 (lower < 80 <= upper), and a band from 80 holds 80 too,
    // so both ends count: a band from 81 draws none.
    static bool BandDrawsBuildings(int32_t lower, int32_t upper);

    // Draws the buildings of one tile's data with the area lists the configuration selected:
    // fills, outlines without the edges of a tile cut, and the names of the buildings whose
    // type shows names (in the configuration's language) as labels. 0; geoerr::CannotReadBuffer
    // when a block runs past the tile; a building the reader cannot read ends the tile.
    int32_t DrawTileData(std::span<const uint8_t> tile, int32_t tileX, int32_t tileY);

    EBuildingFileKind Kind() const { return m_kind; }
    BdgDataAccessBase* DataAccess() const { return m_access.get(); }
    int32_t Shift() const { return 2 * (m_level - 1); }

    // The label priority and class of building names.
    static constexpr int32_t kBuildingLabelPriority = 517;
    static constexpr int32_t kBuildingLabelClass = 10;

private:
    // Hands a building's name to the label collector at its outline (map units), in a colour a
    // quarter darker than the type's fill.
    void AddBuildingLabel(int type, const std::vector<POINT>& outline, const std::string& name);
    // Takes the tile bounds of the file's tile directory and the map bounds they span.
    void ReadTileBounds(int32_t levelMask);
    void WalkClassicTiles(BdgDataAccess& access);
    void WalkPagedTiles(BdgDataAccess2& access);

    EBuildingFileKind m_kind;
    std::unique_ptr<BdgDataAccessBase> m_access;
    std::unique_ptr<CBdgRecordReader> m_reader;
    CRectCollector* m_coord2d = nullptr;    // borrowed
    CRectCollector* m_pixR = nullptr;       // borrowed
    CPointCollector* m_pix = nullptr;       // borrowed
    CPointCollector* m_tileCoord = nullptr; // borrowed
};

// The level of a level mask: 1 plus the number of divisions by 4 down to 1.
int32_t LevelOfMask(int32_t levelMask);

class BuildingDataAccessHelper {
public:
    static constexpr int16_t kNoBuildingFiles = -5043;

    explicit BuildingDataAccessHelper(EBuildingFileKind kind) : m_kind(kind) {}
    virtual ~BuildingDataAccessHelper() = default;
    BuildingDataAccessHelper(const BuildingDataAccessHelper&) = delete;
    BuildingDataAccessHelper& operator=(const BuildingDataAccessHelper&) = delete;

    // Called for each file that does not open, in place of the helper's own log line.
    using FailureReport = std::function<void(const WideString& path, int32_t code)>;
    void SetFailureReport(FailureReport report) { m_report = std::move(report); }

    int16_t CreateMapBdgRenderer(int32_t count, const std::vector<WideString>& paths,
                                 FileCache* cache);
    std::unique_ptr<MapBdgRenderer> create(int32_t index, CRenderConfiguration* config,
                                           CLabelCollector* labels, CRectCollector* coord2d,
                                           CRectCollector* pixR, CPointCollector* pix,
                                           CPointCollector* tileCoord, int32_t levelMask);

protected:
    // The objects of the helper's kind; null when one cannot be made.
    virtual std::unique_ptr<BdgDataAccessBase> NewDataAccess(FileCache* cache);
    virtual std::unique_ptr<MapBdgRenderer> NewRenderer();

private:
    EBuildingFileKind m_kind;
    std::vector<std::unique_ptr<BdgDataAccessBase>> m_access;
    FailureReport m_report;
};
