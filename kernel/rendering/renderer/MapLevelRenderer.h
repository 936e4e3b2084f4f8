#pragma once
// The renderer of one map level data file (".lv1") of a map section: it takes part in a frame
// when the file is open and it supplies the frame's streets or towns (or draws now), and draws
// per priority band.
//
// Initialize answers 0; kNoDataAccess without a data access object; -1 when the file is not
// open (the open flag is cleared). It takes the level and the coordinate shift from the level
// mask (4 to the power of (level - 1)), the tile and map bounds and the category code from the
// file's meta information, the drawing rank from the category table, and the two postcode
// prefixes of the file's country record (each cut to its length and followed by a blank).
//
// Draw clears the shared line list and point buffer first; a band above the last map priority
// draws nothing more. Then, each in its band: the areas of the visible tiles (drawn at once or
// kept in the area store for the frame's sorted drawing, their names handed to the label
// collector), the streets of the outer tiles (collected with their names, one-way arrows and
// road-number signs, then drawn as casings, requested segments, inner lines and hook lines;
// with the street lines hidden only the requested segments, another layer's drawing) and
// the towns and motorway junctions of the label tiles. On levels 6 and 7 of newer data
// (version x.3.3 and later) a town whose country has level-5 data of its own is left to that
// data; a town of another country gives the level the rank kForeignTownRank.
//
// The name-word flags of a line record the street passes read: F1 bridge, F2 tunnel, F3 one-way
// towards the last point, F4 one-way towards the first point, F5 hidden street. Attribute A of a
// line is its start marker byte, attribute B its end marker byte.
//
// Ownership: the data access object is borrowed (its owner keeps it open while the renderer
// lives); the readers are owned. The shared buffers, the area store, the two category maps and
// the hook block belong to the map renderer, which outlives its level renderers.
// Threads: only under the renderer's render lock.

#include "kernel/geoaccess/records/Lv1TileBlock.h"
#include "kernel/rendering/LineRecord.h"
#include "kernel/rendering/SegmentHooks.h"
#include "kernel/rendering/labels/LevelLabels.h"
#include "kernel/rendering/raster/RasterCore.h"
#include "kernel/rendering/renderer/LevelCollection.h"
#include "kernel/rendering/renderer/StreetLines.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDataAccess;
class CLineReader;
class CPointReader;
class CAreaPolygonStore;
struct CAreaRecord;
template <typename T> class CCollector;

class CMapLevelRenderer : public CMapBaseRenderer {
public:
    static constexpr int32_t kNoDataAccess = -5010;
    // The prefix lengths a town label keeps (before the blank).
    static constexpr size_t kPrefixALength = 10;
    static constexpr size_t kPrefixBLength = 8;
    // The mark of a level-5 category in the data-set order map.
    static constexpr uint8_t kOrderMark = 1;
    // The rank a coarse level of newer data takes when it labels a town of a country without
    // level-5 data of its own.
    static constexpr int32_t kForeignTownRank = 99;

    // What the map renderer lends every level renderer.
    struct Shared {
        std::vector<LineRecord>* lines = nullptr;
        std::vector<POINT>* points = nullptr;
        CAreaPolygonStore* areas = nullptr;
        CCollector<POINT>* mapUnits = nullptr;
        CCollector<POINT>* pixels = nullptr;
        std::map<int32_t, uint8_t>* dataSetOrder = nullptr;  // category code -> mark
        std::map<int32_t, int32_t>* categoryRanks = nullptr; // category code -> drawing rank
        // Whether the map has building renderers (they draw the building footprints).
        bool hasBuildingRenderers = false;
    };
    struct Kinds {
        bool sea = false;
        bool height = false;
        bool ferry = false;
    };

    CMapLevelRenderer();
    ~CMapLevelRenderer() override;
    CMapLevelRenderer(const CMapLevelRenderer&) = delete;
    CMapLevelRenderer& operator=(const CMapLevelRenderer&) = delete;

    int32_t Initialize(CDataAccess* access, CRenderConfiguration* config, CLabelCollector* labels,
                       const Shared& shared, int32_t levelMask, Kinds kinds);
    // Deletes the point and line readers; 0.
    int32_t ReleaseReaders();

    void Draw(int32_t lower, int32_t upper) override;
    bool IntersectsView() const override;
    bool Prepare(bool quickPass, const RECT& tiles, const RECT& labelTiles,
                 CLevelCollection* coverage, int32_t levelOffset) override;
    // The renderer supplies the frame's towns (streets) when the configuration's town (street)
    // data level is set and is its level, and it is neither a sea nor a height level.
    bool UpdateTownSource() override;
    bool UpdateStreetSource() override;
    void SetSegmentHooks(SegmentHookBlock* hooks) { m_hooks = hooks; }
    void SetHasBuildingRenderers(bool on) { m_shared.hasBuildingRenderers = on; }
    // The area pass over a tile rectangle (level tiles, y upward): every area of the tiles
    // drawn at once through the area store; building footprints are left to the building
    // renderers. Stops at the next tile when the cancel flag is set.
    void DrawAreas(const RECT& tiles);

    // The street pass's ferry switches (the render pass sets them per band from the ferry
    // scales): ferry lines drawn, ferry names read.
    void SetFerrySwitches(bool lines, bool names) {
        m_ferryLines = lines;
        m_ferryNames = names;
    }
    // Collects the line records of one tile into the shared line list and hands their labels on.
    void CollectTileLines(CLineReader& reader, int32_t tileX, int32_t tileY);
    // Hands the towns and motorway junctions of one tile to the label collector.
    void LabelPoints(CPointReader& reader, int32_t tileX, int32_t tileY);
    // Hands the name of an area to the label collector when its type's names are shown.
    void AddAreaLabel(const CAreaRecord& area, const std::string& name);

    int32_t Shift() const { return m_shift; }
    bool DataVersionFlag() const { return m_dataVersionFlag; }
    const std::string& PrefixA() const { return m_prefixA; }
    const std::string& PrefixB() const { return m_prefixB; }
    bool IsTownSource() const { return m_townSource; }
    bool IsStreetSource() const { return m_streetSource; }

private:
    void ReadPrefixes();
    void DrawStreets();
    void DrawTowns();
    bool StoresArea(const CAreaRecord& record) const;
    std::string AreaName(const CAreaRecord& record);
    // Each reads its text from the reader (on the line's record) only when it would be shown;
    // no reader for a line whose text is not wanted.
    // pixels: the line's real vertices (from range.first) as projected for drawing, or null.
    void PlaceStreetName(const LineRecord& line, CLineReader* names, VertexRange range,
                         const RasterPoint* pixels = nullptr);
    void PlaceRoadNumberSigns(const LineRecord& line, CLineReader* numbers, VertexRange range);
    // The point hook of the line's segment a-b (map points).
    void CallPointHook(const LineRecord& line, POINT a, POINT b);
    POINT MapPoint(const LineRecord& line, int32_t index) const;
    // The line's points in map coordinates (markers included), written to `out`.
    const std::vector<POINT>& MapPoints(const LineRecord& line, std::vector<POINT>& out) const;
    // The line's vertices (markers left out) in device pixels.
    std::vector<RasterPoint> PixelPoints(const LineRecord& line);
    void PixelPoints(const LineRecord& line, std::vector<RasterPoint>& out);
    SegmentKey KeyOf(const LineRecord& line) const;
    void DrawStyledLine(LineRecord& line, const std::vector<RasterPoint>& pixels, bool query);
    void DrawHookLine(const LineRecord& line, const std::vector<POINT>& map,
                      const std::vector<RasterPoint>& pixels);
    void DrawHookLines();
    void DrawRequestedSegments(bool casingPass);
    void LabelPoint(CPointReader& reader, int32_t tileX, int32_t tileY);
    // Hands each existing tile of the rectangle, split into its record ranges, to `onTile`.
    void WalkTiles(const RECT& tiles,
                   const std::function<void(const Lv1TileRanges&, int32_t, int32_t)>& onTile);

    CDataAccess* m_access = nullptr; // borrowed
    std::unique_ptr<CPointReader> m_pointReader;
    std::unique_ptr<CLineReader> m_lineReader;
    Shared m_shared;
    SegmentHookBlock* m_hooks = nullptr; // borrowed
    // The requested segments' records of the casing pass, with the styles the hook stored.
    std::vector<LineRecord> m_requestedLines;
    // Scratch buffers of the street pass, kept from line to line: the map points of the line
    // whose hook line is drawn, and the map and device points of the line being projected.
    std::vector<POINT> m_mapPoints;
    std::vector<POINT> m_pixelMap;
    std::vector<POINT> m_pixelDevice;
    // The street pass's lines in pixels; the first as many as the frame's lines are its own.
    std::vector<StreetLinePixels> m_linePixels;
    // Point storage of the lines of the last band, for the lines collected next (at most
    // kMaxSparePoints of them).
    static constexpr size_t kMaxSparePoints = 65536;
    std::vector<std::vector<POINT>> m_sparePoints;
    // The points of the lines collected since the pass began (LineRecord::firstPoint); each
    // line keeps its own.
    size_t m_collectedPoints = 0;
    int32_t m_shift = 0;
    bool m_townSource = false;
    bool m_streetSource = false;
    bool m_dataVersionFlag = false;
    std::string m_prefixA;
    std::string m_prefixB;
    bool m_ferryLines = true;
    bool m_ferryNames = true;
};
