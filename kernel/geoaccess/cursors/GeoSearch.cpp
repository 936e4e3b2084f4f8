/*
 * Searches map files for points, lines, streets and areas inside a rectangle, ellipse or polygon,
 * or for those nearest to a point, and finds stored objects again by handle or edge. FormSearch
 * and NearestSearch choose files by extent, walk their tiles and collect hits in m_hits (nearest
 * points first in m_candidates), which Deliver copies to the caller's list. A hit's value is an
 * object handle or a number in m_pCache, so the cache must stay as it is until Deliver has run.
 * Points of a coarser file are matched to level-1 points by category and name. Search state lives
 * in members, so one object runs one search at a time.
 */
#include "kernel/geoaccess/cursors/GeoSearch.h"

#include "common/log/LogClient.h"
#include "common/text/Utf8String.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/geoaccess/cursors/SuperSegmentExpander.h"
#include "kernel/geoaccess/records/Lv1TileBlock.h"
#include "kernel/geoaccess/tiles/TileWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <string>

namespace {

using namespace geosearch;

constexpr const char* kChannel = "GeoAccess";
// Side of a tile in units of its own level. An absolute coordinate is the tile's column or row
// times 254 plus the offset in the tile, so column 3 with offset 40 is 3 * 254 + 40 = 802.
constexpr int32_t kTile = 254;
constexpr uint8_t kExtraPointType = 15;
// Part numbers go to MakeObjectHandle as int8_t, whose largest value is 127. With at most 127
// parts the highest number is 126, which still fits.
constexpr int32_t kMaxNameParts = 127;
constexpr int32_t kMaxFormLevel = 5;
constexpr int32_t kMaxPointLevel = 7;
// From this level up NearestSearch reads the coarse files without pairing them to a level-1 file,
// so ResolveCandidates has to try the level-1 files itself.
constexpr int32_t kFirstUnresolvedLevel = 6;
constexpr uint16_t kMaxTileNumber = 0xFFFF;
constexpr double kLargest = std::numeric_limits<double>::max();
// Turns the radius of NearestSearch into a number of tile rings. A radius of 100 gives 10.39, cut
// to 10 rings; a radius of 5 gives 0.52, which is raised to the minimum of 1.
constexpr double kRadiusToRings = 0.1039599812289858; // 1 / (2 * 4.809543)
constexpr char kNameCut = 24;

std::string PathOf(const CDataAccess& access) {
    return Utf8String(access.Path()).CStr();
}

bool IsSkippedClass(const CDataAccess& access) {
    return CDataAccess::IsHeightOrClassFile(access.Path());
}

// The name up to its first '[' or first character below 24.
std::string CutName(const std::string& stored) {
    size_t n = 0;
    // The cast matters where char is signed: bytes from 128 up, as in UTF-8 names, would otherwise
    // be negative, compare below 24 and end the name too early. "Ulm[X" is cut to "Ulm".
    while (n < stored.size() && stored[n] != '[' && static_cast<uint8_t>(stored[n]) >= kNameCut) {
        ++n;
    }
    return stored.substr(0, n);
}

// {minColumn, maxRow, maxColumn, minRow} of a file's meta information.
struct TileRange {
    int32_t minColumn = 0;
    int32_t maxRow = 0;
    int32_t maxColumn = 0;
    int32_t minRow = 0;
};

TileRange TileRangeOf(CDataAccess& access) {
    const SMetaRecord& record = access.GetMetaInfo().Record();
    // The braces assign by position, so the order must match the fields of TileRange: left, top,
    // right, bottom. Rows grow with y, which makes the largest tile y the top.
    return {record.minTileX, record.maxTileY, record.maxTileX, record.minTileY};
}

// The block of a walk's tile, locked while the view lives, split into its record ranges.
class LockedTile {
public:
    LockedTile(TileSetBase& table, int32_t position) {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        // When the lock fails the ranges keep their default value and the reader is given those.
        // The searches create this object inside the loop body, so the lock of one tile ends
        // before the walk moves on and before the surrounding AccessScope closes.
        if (table.LockTileData(position, m_pointer, begin, end) == 0) {
            SplitLv1TileBlock(begin, end, m_ranges);
        }
    }
    const Lv1TileRanges& Ranges() const { return m_ranges; }

private:
    CachePointer m_pointer;
    Lv1TileRanges m_ranges;
};

// Accesses a data access object for the scope.
class AccessScope {
public:
    // Access and Unaccess are tied to the object's life, so an early return in a search cannot
    // leave the file accessed. Copying is disabled because a copy would call Unaccess a second
    // time for a single Access.
    explicit AccessScope(CDataAccess& access) : m_access(access) { m_access.Access(); }
    ~AccessScope() { m_access.Unaccess(); }
    AccessScope(const AccessScope&) = delete;
    AccessScope& operator=(const AccessScope&) = delete;

private:
    CDataAccess& m_access;
};

// Tile-relative coordinates of a reader to absolute ones; false without memory (logged).
bool AbsoluteCoordinates(uint32_t tile, const int32_t* points, int32_t count,
                         std::vector<qorlib::CPointI>& out, const char* where) {
    try {
        // A negative count is treated as no points. The vector belongs to the caller, which passes
        // the same one for line after line, so its memory can be used again.
        out.resize(static_cast<size_t>(std::max(count, 0)));
    } catch (const std::bad_alloc&) {
        LogFormat(kChannel, loglevel::Error,
                  "Not enough memory to create qorlib::CPointI of size %d in %s", count, where);
        return false;
    }
    // The tile number packs the column in the high and the row in the low 16 bits. Tile 0x00030005
    // starts at (762, 1270), so the tile-relative point (40, 10) becomes (802, 1280).
    const int32_t baseX = static_cast<int32_t>(tile >> 16) * kTile;
    const int32_t baseY = static_cast<int32_t>(tile & 0xFFFF) * kTile;
    for (int32_t i = 0; i < count; ++i) {
        out[static_cast<size_t>(i)] = {baseX + points[ptrdiff_t{2} * i], baseY + points[2 * i + 1]};
    }
    return true;
}

// The data-set id is held as a signed number and printed as its unsigned 16-bit value; the tile
// number is split into column and row.
std::string SnippetText(const CUniqueEdge& s) {
    char text[96];
    std::snprintf(text, sizeof(text), "%u,%u,%u, %u,%u,%u,%u,%u,%u",
                  static_cast<uint16_t>(s.dataSetId), s.tileNumber >> 16, s.tileNumber & 0xFFFF,
                  s.from.x, s.from.y, s.from.n, s.to.x, s.to.y, s.to.n);
    return text;
}

// Among equal edges the first one wins, because the comparison is strict. An empty list also gives
// 0, so the result is an index only if the list has entries.
int32_t PositionOfSmallest(const std::vector<CUniqueEdge>& edges) {
    int32_t smallest = 0;
    for (size_t i = 1; i < edges.size(); ++i) {
        if (edges[i] < edges[static_cast<size_t>(smallest)]) {
            smallest = static_cast<int32_t>(i);
        }
    }
    return smallest;
}

// The tile column or row of a coordinate in units of the searched level. A caller's point may lie
// beyond the integer range of map units, where it is outside every file: it is held at the edge
// of that range (not a number at its low edge) before the conversion, which would be undefined.
int64_t TileOfCoordinate(double value) {
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    // A comparison with not-a-number is false, which is how such a value ends at kLow. std::clamp
    // would hand it through unchanged to the integer conversion.
    const double held = value > kLow ? std::min(value, kHigh) : kLow;
    // The conversion and the division both cut toward zero: 600.7 becomes 600 and tile 2, -100
    // still gives tile 0, and -254 is the first whole value that gives -1.
    return static_cast<int64_t>(held) / kTile;
}

// 4 to the given exponent, exact because it is a power of two. One unit of level L spans 4^(L-1)
// units of level 1: level 3 has the factor 16, which equals the shift by 2 * (3 - 1) = 4 bits used
// for integer coordinates.
double Power4(int32_t exponent) {
    return std::ldexp(1.0, 2 * exponent);
}

} // namespace

// GeoResultList --------------------------------------------------------------------------------

void GeoResultList::Resize(uint32_t count, bool zero) {
    (void)zero; // new entries are always value-initialised
    // The form picks the one container that is resized; the other two keep what they hold. Every
    // form except kLines and kStreets stores its entries as handles.
    switch (m_nForm) {
    case kLines:
        m_snippets.resize(count);
        break;
    case kStreets:
        m_superSegments.resize(count);
        break;
    default:
        m_handles.resize(count);
        break;
    }
    m_nCount = count;
}

// CGeoSearch ----------------------------------------------------------------------------------

CGeoSearch::CGeoSearch(CDataAccess* const* accesses, uint32_t count)
    : m_ppAccesses(accesses),
      m_nAccesses(accesses == nullptr ? 0 : count), m_scaledRect{kLargest,
                                                                 std::numeric_limits<double>::min(),
                                                                 std::numeric_limits<double>::min(),
                                                                 kLargest},
      m_rect(m_scaledRect), m_scaledLimit{std::numeric_limits<int32_t>::max(),
                                          std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max()} {}

CGeoSearch::~CGeoSearch() = default;

// Gives the search an empty cache, reusing the object of an earlier search. Clearing ends the
// meaning of the numbers handed out before, so hits that hold cache numbers must not be carried
// from one search to the next. False means that no cache could be made, and the search then has to
// stop.
bool CGeoSearch::PrepareCache(const char* caller) {
    if (m_pCache) {
        m_pCache->Clear();
        return true;
    }
    try {
        m_pCache = std::make_unique<kx::CSuperSegmentCache>();
    } catch (const std::bad_alloc&) {
        LogFormat(kChannel, loglevel::Error,
                  "Not enough memory to create kx::CSuperSegmentCache in CGeoSearch::%s", caller);
        return false;
    }
    return true;
}

// Finds the file of another level that belongs to a level-1 file, or null without one. The last
// characters are not compared; the level comes from GetMapLevel. The returned object is one of the
// caller's array and is not owned here.
CDataAccess* CGeoSearch::PairedFile(const CDataAccess& level1, int32_t level) const {
    const std::string stem = PathOf(level1);
    for (uint32_t i = 0; i < m_nAccesses; ++i) {
        CDataAccess* candidate = m_ppAccesses[i];
        if (candidate == nullptr || candidate->GetMapLevel() != level) {
            continue;
        }
        // A level-1 file and its level-L file differ only in the path's last character.
        const std::string path = PathOf(*candidate);
        if (!path.empty() && path.size() == stem.size() &&
            path.compare(0, path.size() - 1, stem, 0, path.size() - 1) == 0) {
            return candidate;
        }
    }
    return nullptr;
}

// Finds the objects of a category range whose geometry meets a form, and returns 0 even when
// nothing is found. A reversed category range is refused before the result is touched, whereas the
// later refusals leave the result empty.
int32_t CGeoSearch::FormSearch(int32_t formKind, uint16_t minCategory, uint16_t maxCategory,
                               GeoResultList& result, const double* rect,
                               const qorlib::CPointF* points, uint16_t pointCount, bool perName,
                               uint8_t level) {
    if (minCategory > maxCategory) {
        return kCannotSearch;
    }
    m_nFormKind = formKind;
    m_nMinCategory = minCategory;
    m_nMaxCategory = maxCategory;
    m_pPolygon = points;
    m_nPolygonPoints = pointCount;
    m_bPerName = perName;
    m_hits.clear();
    result.Resize(0, true);

    // GetKind(true) decides which records are read; GetKind(false), asked in SearchSnippetCache
    // and Deliver, decides how a hit is stored. Lines, for example, can be delivered as handles or
    // as snippets.
    const int32_t kind = result.GetKind(true);
    if ((kind == kLines || kind == kStreets) && !PrepareCache("FormSearch")) {
        return kNoMemory;
    }
    // Areas are tested against m_rect in FormSearchInDA, so they can be searched by rectangle but
    // not by ellipse or polygon.
    if (kind == kAreas && formKind != kFormRectangle) {
        return kCannotSearch;
    }
    // A level outside 1 to 5 is moved to the nearer end, so 0 means 1. Lines, streets and areas
    // are read at level 1 whatever level was asked for.
    int32_t searchLevel = std::clamp<int32_t>(level, 1, kMaxFormLevel);
    if (kind != kPoints) {
        searchLevel = 1;
    }
    m_nLevel = searchLevel;
    // Factor from level-1 units to units of the searched level, 1/16 at level 3. The form is
    // scaled once here, so that the records of a coarse file can be tested without converting
    // them.
    const double scale = 1.0 / Power4(searchLevel - 1);

    if (formKind == kFormRectangle || formKind == kFormEllipse) {
        if (rect == nullptr) {
            return kCannotSearch;
        }
        m_rect = NormalizeRect({rect[0], rect[1], rect[2], rect[3]});
        m_scaledRect = {m_rect.left * scale, m_rect.top * scale, m_rect.right * scale,
                        m_rect.bottom * scale};
        if (formKind == kFormEllipse) {
            // Half axes and centre of the ellipse that fills the rectangle. With left 100 and
            // right 300, m_a is 100 and the centre's x is 200; at level 3 the scaled values are
            // 6.25 and 12.5.
            m_a = (m_rect.right - m_rect.left) / 2.0;
            m_b = (m_rect.top - m_rect.bottom) / 2.0;
            m_centre = {m_rect.left + m_a, m_rect.bottom + m_b};
            m_scaledA = m_a * scale;
            m_scaledB = m_b * scale;
            m_scaledCentre = {m_centre.x * scale, m_centre.y * scale};
        }
    } else if (formKind == kFormPolygon) {
        // FormSearchInDA starts its bounding box from the first polygon point without a test, so
        // an empty polygon has to be refused here.
        if (points == nullptr || pointCount == 0) {
            return kCannotSearch;
        }
        m_scaledPolygon.clear();
        try {
            m_scaledPolygon.resize(pointCount);
        } catch (const std::bad_alloc&) {
            LogFormat(kChannel, loglevel::Error,
                      "Not enough memory to create qorlib::CPointF of size %u in "
                      "CGeoSearch::FormSearch",
                      static_cast<unsigned>(pointCount));
            return kNoMemory;
        }
        for (uint16_t i = 0; i < pointCount; ++i) {
            m_scaledPolygon[i] = {points[i].x * scale, points[i].y * scale};
        }
    } else {
        return kCannotSearch;
    }

    for (uint32_t i = 0; i < m_nAccesses; ++i) {
        CDataAccess* access = m_ppAccesses[i];
        if (access == nullptr || IsSkippedClass(*access) || access->GetMapLevel() != 1) {
            continue;
        }
        int32_t extent[4];
        access->GetMetaInfo().GetExtent(extent);
        const double minX = extent[0];
        // The upper sides are moved out by one tile before the comparison, so an extent that ends
        // at x = 508 is tested up to 762. The lower sides are used as they are.
        const double maxY = static_cast<double>(extent[1]) + kTile;
        const double maxX = static_cast<double>(extent[2]) + kTile;
        const double minY = extent[3];
        if (formKind == kFormPolygon) {
            const GeoRectF box{minX, maxY, maxX, minY};
            bool meets = PolylineFMeetsRect(points, pointCount, box);
            const qorlib::CPointF corners[] = {
                {minX, maxY}, {maxX, maxY}, {maxX, minY}, {minX, minY}};
            // A polygon that surrounds the whole file has no edge crossing its box. The corner
            // test finds this case, since the corners of the box then lie inside the polygon.
            for (const qorlib::CPointF& corner : corners) {
                if (meets) {
                    break;
                }
                // Corners are whole numbers: the integer point test is exact for them.
                m_scratchPoint = {static_cast<int32_t>(corner.x), static_cast<int32_t>(corner.y)};
                meets = PointInPolygonF(m_scratchPoint, points, pointCount);
            }
            if (!meets) {
                continue;
            }
        } else if (minX > m_rect.right || maxX < m_rect.left || maxY < m_rect.bottom ||
                   minY > m_rect.top) {
            continue;
        }
        // Passing the same object twice is what tells FormSearchInDA that no matching step is
        // needed. A level-1 file without a partner at the requested level adds nothing to the
        // result.
        if (searchLevel == 1) {
            FormSearchInDA(result, *access, *access);
        } else if (CDataAccess* paired = PairedFile(*access, searchLevel)) {
            FormSearchInDA(result, *paired, *access);
        }
    }
    m_scaledPolygon.clear();
    // The missing distance list and the reference of -1 make Deliver leave distances out. The
    // cache numbers in m_hits are resolved by this call, so the hits may be cleared only after it.
    Deliver(result, nullptr, -1.0);
    m_hits.clear();
    return 0;
}

// Takes absolute coordinates in units of the searched level and therefore compares them with the
// scaled form. Passing level-1 coordinates during a coarse search would test the wrong place.
bool CGeoSearch::PointInForm(int32_t x, int32_t y) const {
    switch (m_nFormKind) {
    case kFormRectangle:
        return PointInRect({x, y}, m_scaledRect);
    case kFormEllipse:
        return PointInEllipse({x, y}, m_scaledCentre, m_scaledA, m_scaledB);
    default:
        return PointInPolygonF({x, y}, m_scaledPolygon.data(),
                               static_cast<uint32_t>(m_scaledPolygon.size()));
    }
}

// Lines are searched at level 1, where the scale is 1 and the scaled form has the same numbers as
// the unscaled one. The points must be absolute, as AbsoluteCoordinates makes them.
bool CGeoSearch::LineInForm(const qorlib::CPointI* points, uint32_t n) const {
    switch (m_nFormKind) {
    case kFormRectangle:
        return PolylineMeetsRect(points, n, m_scaledRect);
    case kFormEllipse:
        return PolylineMeetsEllipse(points, n, m_scaledCentre, m_scaledA, m_scaledB);
    default:
        return PolylineMeetsPolygon(points, n, m_scaledPolygon.data(),
                                    static_cast<uint32_t>(m_scaledPolygon.size()));
    }
}

void CGeoSearch::AddPointHits(uint32_t tile, int32_t index, uint16_t dataSetId,
                              const std::string& storedName, bool atEnd, double y,
                              double distance) {
    (void)atEnd;
    int32_t parts = 0;
    if (m_bPerName) {
        // With m_bPerName a point is reported once for each '[' in its stored name, up to the
        // limit. "A[B[C" gives two hits with the part numbers 0 and 1; a name without '[' gives a
        // single hit with part -1, as does a search without m_bPerName.
        parts = static_cast<int32_t>(std::count(storedName.begin(), storedName.end(), '['));
        parts = std::min(parts, kMaxNameParts);
    }
    // A handle that cannot name the object (0) is not reported.
    if (parts > 0) {
        for (int32_t i = 0; i < parts; ++i) {
            const ObjectHandle handle =
                MakeObjectHandle(tile, index, dataSetId, static_cast<int8_t>(i));
            if (handle != 0) {
                m_hits.push_back({handle, y, distance});
            }
        }
        return;
    }
    const ObjectHandle handle = MakeObjectHandle(tile, index, dataSetId, -1);
    if (handle != 0) {
        m_hits.push_back({handle, y, distance});
    }
}

// Looks in a block of level-1 tiles for the point with the given category and cut name, and
// reports it through AddPointHits. Position plays no part beyond the choice of tiles. False means
// that nothing matched, that no reader could be made, or that the range holds no tile.
bool CGeoSearch::MatchLevel1Point(CDataAccess& level1, uint16_t dataSetId, uint8_t category,
                                  const std::string& name, int32_t minColumn, int32_t maxRow,
                                  int32_t maxColumn, int32_t minRow, bool stopAtGreaterCategory,
                                  double y, double distance, const qorlib::CPointF* query) {
    std::unique_ptr<CPointReader> reader = level1.CreatePointReader();
    if (!reader) {
        return false;
    }
    // Tested on the signed numbers, before ClampTile turns them into tile numbers: a range wholly
    // below zero or a reversed one has no tiles to read.
    if (maxColumn < 0 || maxRow < 0 || minColumn > maxColumn || minRow > maxRow) {
        return false;
    }
    AccessScope scope(level1);
    TileSetBase& table = level1.GetTileSet();
    TileRangeWalk walk(&table, ClampTile(minColumn), ClampTile(maxRow), ClampTile(maxColumn),
                       ClampTile(minRow));
    for (bool more = walk.First(); more; more = walk.Next()) {
        LockedTile locked(table, walk.Position());
        reader->SetTileData(locked.Ranges().points, locked.Ranges().pointsEnd);
        int32_t index = 0;
        // The index also counts the records that are passed over, because "continue" still runs
        // the loop's increment. It has to be the record's place in the tile, since
        // PositionByHandle later steps that many records from the first one.
        for (int32_t r = reader->MoveFirst(); r == 0; r = reader->MoveNext(nullptr), ++index) {
            const uint8_t pointCategory = reader->GetLevel();
            // With this flag the records of a tile are taken as ordered by rising category, so
            // nothing after a greater one can match. The break leaves this tile only; the walk
            // goes on with the next.
            if (stopAtGreaterCategory && pointCategory > category) {
                break;
            }
            if (pointCategory != category || reader->GetKind() == kExtraPointType) {
                continue;
            }
            const std::string stored = reader->GetStoredName().CStr();
            if (CutName(stored) != name) {
                continue;
            }
            double hitY = y;
            double hitDistance = distance;
            // With a query point, the hit's y and squared distance are taken from the level-1
            // point itself and replace the values passed in. Deliver needs them in level-1 units,
            // and the distance of a coarse point would be in larger ones.
            if (query != nullptr) {
                int32_t x = 0;
                int32_t py = 0;
                reader->GetPosition(x, py);
                const double px = static_cast<double>(walk.Tile() >> 16) * kTile + x;
                hitY = static_cast<double>(walk.Tile() & 0xFFFF) * kTile + py;
                hitDistance =
                    (query->x - px) * (query->x - px) + (query->y - hitY) * (query->y - hitY);
            }
            AddPointHits(walk.Tile(), index, dataSetId, stored, true, hitY, hitDistance);
            // The first match ends the search, so one coarse point leads to one level-1 point,
            // even if a neighbouring tile has another of the same name and category.
            return true;
        }
    }
    return false;
}

// Walks the tiles of one file that the form's bounding box touches and adds the matching records
// to m_hits. The records come from "searched"; "level1" is the same object, or for a coarse point
// search the file whose points are reported in its place.
void CGeoSearch::FormSearchInDA(GeoResultList& result, CDataAccess& searched, CDataAccess& level1) {
    double minX, maxX, minY, maxY;
    // The box is built from the unscaled form in level-1 units. It only limits the tiles to read;
    // the exact test of a record follows later.
    if (m_nFormKind == kFormPolygon) {
        minX = maxX = m_pPolygon[0].x;
        minY = maxY = m_pPolygon[0].y;
        for (uint16_t i = 1; i < m_nPolygonPoints; ++i) {
            minX = std::min(minX, m_pPolygon[i].x);
            maxX = std::max(maxX, m_pPolygon[i].x);
            minY = std::min(minY, m_pPolygon[i].y);
            maxY = std::max(maxY, m_pPolygon[i].y);
        }
    } else {
        minX = m_rect.left;
        maxX = m_rect.right;
        minY = m_rect.bottom;
        maxY = m_rect.top;
    }
    const int32_t level = searched.GetMapLevel();
    const int shift = level > 1 ? 2 * (level - 1) : 0;
    // Goes from a level-1 coordinate to a tile of the searched level by shifting first and
    // dividing after. At level 3 the shift is 4: 100000 becomes 6250 and then tile 24.
    auto toTile = [shift](double value) {
        // Values beyond the int32 range lie outside every file.
        const double clamped = std::clamp(value, -2147483648.0, 2147483647.0);
        return static_cast<int64_t>(static_cast<int32_t>(clamped) >> shift) / kTile;
    };
    const int64_t minColumn = toTile(minX);
    const int64_t maxColumn = toTile(maxX);
    const int64_t minRow = toTile(minY);
    const int64_t maxRow = toTile(maxY);
    // Decided on the raw numbers, before ClampTile brings them into the tile range. As the
    // division cuts toward zero, a greatest coordinate just below zero still counts as tile 0 and
    // is searched.
    if (maxColumn < 0 || maxRow < 0) {
        return;
    }

    AccessScope scope(searched);
    TileSetBase& table = searched.GetTileSet();
    TileRangeWalk walk(&table, ClampTile(minColumn), ClampTile(maxRow), ClampTile(maxColumn),
                       ClampTile(minRow));
    if (!walk.First()) {
        return;
    }
    const int32_t kind = result.GetKind(true);
    const uint16_t dataSetId = static_cast<uint16_t>(searched.GetMetaInfo().GetDataSetId());
    // Compared by address: FormSearch passes one object for both parameters when it searches level
    // 1 itself.
    const bool coarse = &searched != &level1;
    std::unique_ptr<CPointReader> points;
    std::unique_ptr<CLineReader> lines;
    std::unique_ptr<CAreaReader> areas;
    if (kind == kPoints) {
        points = searched.CreatePointReader();
        if (!points) {
            return;
        }
        if (coarse) {
            // The level-1 file must be readable before any coarse point can be matched.
            if (!level1.CreatePointReader()) {
                return;
            }
        }
    } else if (kind == kLines || kind == kStreets) {
        lines = searched.CreateLineReader();
        if (!lines) {
            return;
        }
    } else if (kind == kAreas) {
        areas = searched.CreateAreaReader();
        if (!areas) {
            return;
        }
    } else {
        return;
    }
    SuperSegmentExpander expander;
    expander.SetDataAccess(&searched);
    const TileRange level1Range = TileRangeOf(level1);
    std::vector<qorlib::CPointI> coordinates;

    // The walk already stands on its first tile through the call of First above, so the loop
    // starts with the body and calls Next only afterwards.
    for (bool more = true; more; more = walk.Next()) {
        const uint32_t tile = walk.Tile();
        const int32_t column = static_cast<int32_t>(tile >> 16);
        const int32_t row = static_cast<int32_t>(tile & 0xFFFF);
        LockedTile locked(table, walk.Position());
        const Lv1TileRanges& ranges = locked.Ranges();
        if (points) {
            points->SetTileData(ranges.points, ranges.pointsEnd);
            int32_t index = 0;
            for (int32_t r = points->MoveFirst(); r == 0; r = points->MoveNext(nullptr), ++index) {
                const uint8_t category = points->GetLevel();
                if (category < m_nMinCategory || category > m_nMaxCategory ||
                    points->GetKind() == kExtraPointType) {
                    continue;
                }
                int32_t x = 0;
                int32_t y = 0;
                points->GetPosition(x, y);
                // Column, row and offsets belong to the searched file, so the absolute point is in
                // units of its level, as PointInForm expects.
                if (!PointInForm(column * kTile + x, row * kTile + y)) {
                    continue;
                }
                const std::string stored = points->GetStoredName().CStr();
                if (!coarse) {
                    // At level 1 the record is the result itself. The distance of -1 marks a hit
                    // without order, as in the other form searches.
                    AddPointHits(tile, index, dataSetId, stored, true, -1.0, -1.0);
                    continue;
                }
                // The hit names the matching level-1 point by its tile and index, so it carries
                // the level-1 file's data-set id: a handle is found again through the file whose
                // id it holds, and a coarse file may have an id of its own.
                const int c = (column << shift) + ((x << shift) / kTile);
                // The row is converted like the column above. At level 3 (shift 4), column 3 with
                // offset 100 gives 3 * 16 + 1600 / 254 = 48 + 6 = 54, the level-1 tile in which
                // the coarse point's origin lies.
                const int rr = (row << shift) + ((y << shift) / kTile);
                // One more tile is searched on each side, because a coarse unit spans several
                // level-1 units and the exact point may lie across a tile border. The range is
                // then held within the level-1 file. The name is cut because MatchLevel1Point
                // compares cut names.
                MatchLevel1Point(level1, static_cast<uint16_t>(level1.GetMetaInfo().GetDataSetId()),
                                 category, CutName(stored), std::max(c - 1, level1Range.minColumn),
                                 std::min(rr + 1, level1Range.maxRow),
                                 std::min(c + 1, level1Range.maxColumn),
                                 std::max(rr - 1, level1Range.minRow), false, -1.0, -1.0, nullptr);
            }
        } else if (lines) {
            lines->SetTileData(ranges.lines, ranges.linesEnd);
            int32_t index = 0;
            for (int32_t r = lines->MoveFirst(); r == 0;
                 r = lines->MoveNext(nullptr, nullptr), ++index) {
                const uint8_t category = lines->GetValueK();
                if (category < m_nMinCategory || category > m_nMaxCategory) {
                    continue;
                }
                const int32_t n = lines->GetPointCount();
                // Without memory the rest of this tile's lines is given up, while the walk
                // continues with the next tile. Hits found so far are kept and the search still
                // returns 0, so the log entry is the sign of it.
                if (!AbsoluteCoordinates(tile, lines->GetPoints(), n, coordinates,
                                         "CGeoSearch::FormSearchInDA")) {
                    break;
                }
                if (LineInForm(coordinates.data(), static_cast<uint32_t>(n))) {
                    // The negative distance makes the hit go to the end of the list in reading
                    // order, and makes a line or street that is already in the cache be passed
                    // over.
                    SearchSnippetCache(result, tile, dataSetId, index, *lines, -1.0, -1.0,
                                       expander);
                }
            }
        } else {
            areas->SetTileData(ranges.areas, ranges.areasEnd);
            int32_t index = 0;
            for (int32_t r = areas->MoveFirst(); r == 0; r = areas->MoveNext(nullptr), ++index) {
                const uint8_t category = areas->GetValueR();
                if (category < m_nMinCategory || category > m_nMaxCategory) {
                    continue;
                }
                const int32_t n = areas->GetPointCount();
                if (!AbsoluteCoordinates(tile, areas->GetPoints(), n, coordinates,
                                         "CGeoSearch::FormSearchInDA")) {
                    break;
                }
                // The unscaled rectangle fits here because areas are read at level 1. FormSearch
                // has already refused the other forms for areas.
                if (AreaMeetsRect(coordinates.data(), static_cast<uint32_t>(n), m_rect)) {
                    const ObjectHandle handle = MakeObjectHandle(tile, index, dataSetId, -1);
                    if (handle != 0) {
                        m_hits.push_back({handle, -1.0, -1.0});
                    }
                }
            }
        }
    }
}

// Keeps m_hits sorted by rising distance for the nearest search, which relies on the last entry
// being the farthest. Equal distances stay in order of arrival: 9 added to 4, 9, 16 goes between 9
// and 16. Form hits have a negative distance and are appended.
void CGeoSearch::InsertHit(const Hit& hit) {
    if (hit.distance < 0.0) {
        m_hits.push_back(hit);
        return;
    }
    const auto at = std::upper_bound(
        m_hits.begin(), m_hits.end(), hit.distance,
        [](double distance, const Hit& other) { return distance < other.distance; });
    m_hits.insert(at, hit);
}

// Adds a line or street to m_hits unless the cache already knows it. True means that a new entry
// was added; false covers a failure and a known entry, even when that entry was moved or brought
// back into the list, so the caller checks the list's length itself.
bool CGeoSearch::SearchSnippetCache(GeoResultList& result, uint32_t tile, uint16_t dataSetId,
                                    int32_t index, const CLineReader& reader, double y,
                                    double distance, SuperSegmentExpander& expansion) {
    const int32_t form = result.GetKind(false);
    uint64_t value = 0;
    // A handle names one record of one tile, so this form does without the cache and without a
    // search for repeats.
    if (form == kLineHandles) {
        value = MakeObjectHandle(tile, index, dataSetId, -1);
        if (value == 0) {
            return false;
        }
    } else {
        if (!m_pCache && !PrepareCache("SearchSnippetCache")) {
            return false;
        }
        CUniqueEdge snippet;
        snippet.dataSetId = static_cast<int16_t>(dataSetId);
        snippet.tileNumber = tile;
        GetLineEndNodes(reader, snippet.from, snippet.to);
        // The snippets' texts are made only for a log that takes them.
        const bool logging = LogIsEnabled() != 0;
        if (logging) {
            LogFormat(kChannel, loglevel::Trace, "Search Snippet in cache: %s",
                      SnippetText(snippet).c_str());
        }
        // A street is looked up by its normalized snippet, and the expansion below starts from
        // that one too. A plain line keeps the direction of its record.
        if (form == kStreets) {
            snippet.Normalize();
        }
        int32_t number = 0;
        if (m_pCache->Find(snippet, number)) {
            // In a form search a known line or street has nothing to improve, since its distance
            // is -1. This is how a street of many pieces is reported once.
            if (distance <= 0.0) {
                return false;
            }
            bool inserted = false;
            // Moves a known entry forward when the new piece is nearer. With the distances 4, 9,
            // 16, 25 and the entry at 25 now found at 10, it is put before 16 and the old one is
            // erased, giving 4, 9, 10, 16. An entry that CutList removed earlier has no old place,
            // so the list then grows by one.
            for (auto it = m_hits.begin(); it != m_hits.end(); ++it) {
                if (it->value != static_cast<uint64_t>(number)) {
                    if (!inserted && distance < it->distance) {
                        // The insertion invalidates the old iterator, so the returned one is
                        // taken. It points to the new entry, which the loop's increment steps
                        // over; otherwise it would be mistaken for the old entry with the same
                        // number.
                        it = m_hits.insert(it, {static_cast<uint64_t>(number), y, distance});
                        inserted = true;
                    }
                    continue;
                }
                if (inserted) {
                    // The erase invalidates the iterator, which is harmless because the loop is
                    // left right after it.
                    m_hits.erase(it);
                } else if (distance < it->distance) {
                    // No entry before this one was farther than the new distance, so the value can
                    // change in place without breaking the order.
                    it->distance = distance;
                    it->y = y;
                }
                break;
            }
            return false;
        }
        if (form == kStreets) {
            std::vector<CUniqueEdge> chain;
            int32_t first = 0;
            // The expansion gathers the pieces of the whole street from this one. They enter the
            // cache together under one number, and that number is the value of the street's hit.
            expansion.Expand(snippet, chain, first, nullptr);
            if (chain.empty()) {
                // A street whose expansion failed is still reported, by this piece.
                chain.push_back(snippet);
            }
            if (logging) {
                LogFormat(kChannel, loglevel::Trace, "Inserting SnippetList : %u elements",
                          static_cast<unsigned>(chain.size()));
                for (size_t i = 0; i < chain.size(); ++i) {
                    LogFormat(kChannel, loglevel::Trace, "%25s%u: %s", "", static_cast<unsigned>(i),
                              SnippetText(chain[i]).c_str());
                }
            }
            value = static_cast<uint64_t>(m_pCache->AddSuperSegment(chain));
        } else {
            value = static_cast<uint64_t>(m_pCache->AddEdge(snippet));
        }
    }
    InsertHit({value, y, distance});
    return true;
}

// Copies the hits to the caller's list in their present order and turns cache numbers into edges.
// Without hits it returns at once, which leaves the list empty because the searches resized it to
// 0 at their start. The cache must still be the one that the hits were made with.
void CGeoSearch::Deliver(GeoResultList& result, std::vector<double>* distances, double referenceY) {
    if (m_hits.empty()) {
        return;
    }
    const uint32_t n = static_cast<uint32_t>(m_hits.size());
    result.Resize(n, true);
    // A negative reference y switches the distances off. The caller's vector then stays as it was,
    // which after NearestSearch means empty.
    const bool withDistances = referenceY >= 0.0 && distances != nullptr;
    if (withDistances) {
        distances->assign(n, 0.0);
    }
    const int32_t form = result.GetKind(false);
    for (uint32_t i = 0; i < n; ++i) {
        const Hit& hit = m_hits[i];
        switch (form) {
        case kLines:
            // A number outside the cache is not followed; the slot then keeps the default value it
            // got from Resize.
            if (m_pCache && hit.value < static_cast<uint64_t>(m_pCache->Count())) {
                m_pCache->GetFirstEdge(static_cast<int32_t>(hit.value), result.SnippetAt(i));
            }
            break;
        case kStreets:
            if (m_pCache && hit.value < static_cast<uint64_t>(m_pCache->Count())) {
                SuperSegment& entry = result.SuperSegmentAt(i);
                m_pCache->GetSuperSegment(static_cast<int32_t>(hit.value), entry.edges);
                // The street comes with the index of its smallest edge, counted in the edges just
                // copied.
                entry.value = PositionOfSmallest(entry.edges);
            }
            break;
        case kPointHandles:
        case kLineHandles:
        case kAreaHandles:
            result.HandleAt(i) = hit.value;
            break;
        default:
            break;
        }
        // The hit holds a squared distance in map units. Its root is multiplied by the length of a
        // unit at the mean y of both points, so 25 becomes 5 units times that length. Negative
        // values count as 0 to keep the root defined.
        if (withDistances) {
            (*distances)[i] =
                UnitLengthAtY((referenceY + hit.y) / 2.0) * std::sqrt(std::max(hit.distance, 0.0));
        }
    }
}

// Nearest search -------------------------------------------------------------------------------

void CGeoSearch::NearestSearch(const qorlib::CPointF* point, uint16_t minCategory,
                               uint16_t maxCategory, uint16_t minCount, uint16_t maxCount,
                               GeoResultList& result, std::vector<double>& distances, bool keepTies,
                               bool perName, uint32_t radius, uint8_t level,
                               const GeoRectI* limit) {
    const int32_t kind = result.GetKind(true);
    // A call with a missing point, a reversed category range or a kind other than points, lines or
    // streets returns before the outputs are touched, so they keep their former content.
    if (point == nullptr || minCategory > maxCategory ||
        (kind != kPoints && kind != kLines && kind != kStreets)) {
        return;
    }
    m_point = *point;
    m_nMinCategory = minCategory;
    m_nMaxCategory = maxCategory;
    // The two counts work differently: the minimum decides when the search may stop going outward,
    // the maximum is where CutList shortens the list. Reaching the minimum does not stop nearer
    // objects from being added.
    m_nMinCount = minCount;
    m_nMaxCount = maxCount;
    m_bPerName = perName;
    m_pLimit = limit;
    result.Resize(0, true);
    distances.clear();
    m_hits.clear();
    m_candidates.clear();
    if (!PrepareCache("NearestSearch")) {
        return;
    }
    int32_t searchLevel = kind == kPoints ? std::clamp<int32_t>(level, 1, kMaxPointLevel) : 1;
    m_nLevel = searchLevel;
    const double scale = 1.0 / Power4(searchLevel - 1);
    m_scaledPoint = {m_point.x * scale, m_point.y * scale};
    if (limit != nullptr) {
        // The limit is scaled in whole numbers, cut toward zero: at level 3 the divisor is 16 and
        // a side of 1000 becomes 62. The unscaled limit is still needed below to choose the
        // level-1 files.
        const int32_t divisor = 1 << (2 * (searchLevel - 1));
        m_scaledLimit = {limit->left / divisor, limit->top / divisor, limit->right / divisor,
                         limit->bottom / divisor};
    }
    int32_t rings = 0;
    int64_t tx = 0;
    int64_t ty = 0;
    if (radius != 0) {
        // A radius of 0 leaves rings at 0, which NearestSearchInDA takes as no bound on the number
        // of rings.
        rings = std::max(1, static_cast<int32_t>(radius * kRadiusToRings));
        tx = TileOfCoordinate(m_point.x);
        ty = TileOfCoordinate(m_point.y);
    }

    if (searchLevel < kFirstUnresolvedLevel) {
        struct FileOrder {
            uint32_t index;
            double distance;
            double scaledDistance;
        };
        std::vector<FileOrder> order;
        for (uint32_t i = 0; i < m_nAccesses; ++i) {
            CDataAccess* access = m_ppAccesses[i];
            if (access == nullptr || access->GetMapLevel() != 1) {
                continue;
            }
            int32_t extent[4];
            access->GetMetaInfo().GetExtent(extent);
            const int64_t minX = extent[0];
            // Widened to 64 bits before the tile size is added, so an extent near the end of the
            // int32 range cannot overflow.
            const int64_t maxY = int64_t{extent[1]} + kTile;
            const int64_t maxX = int64_t{extent[2]} + kTile;
            const int64_t minY = extent[3];
            if (limit != nullptr && (limit->right < minX || limit->left > maxX ||
                                     limit->bottom > maxY || limit->top < minY)) {
                continue;
            }
            if (radius != 0) {
                const TileRange range = TileRangeOf(*access);
                if (tx - rings >= range.maxColumn || tx + rings < range.minColumn ||
                    ty + rings < range.minRow || ty - rings >= range.maxRow) {
                    continue;
                }
            }
            // Nearest point of the file's box to the query point. Inside the box it is the point
            // itself and the distance is 0; for x = 1000 and a box from 0 to 762 it is 762, which
            // leaves 238 units in x.
            const double cx = std::clamp<double>(m_point.x, minX, maxX);
            const double cy = std::clamp<double>(m_point.y, minY, maxY);
            const double d =
                (m_point.x - cx) * (m_point.x - cx) + (m_point.y - cy) * (m_point.y - cy);
            // The worst distance so far is squared and in units of the searched level, so the
            // file's distance has to be divided by the square of the factor, 16 * 16 = 256 at
            // level 3, before the two can be compared.
            const FileOrder entry{i, d, d / (Power4(searchLevel - 1) * Power4(searchLevel - 1))};
            // Files are sorted by distance so that the near ones fill the list first and the loop
            // below can stop early. Files at equal distance keep the caller's order.
            const auto at = std::upper_bound(
                order.begin(), order.end(), d,
                [](double value, const FileOrder& other) { return value < other.distance; });
            order.insert(at, entry);
        }
        double worst = kLargest;
        for (const FileOrder& entry : order) {
            CDataAccess* access = m_ppAccesses[entry.index];
            if (kind == kPoints && IsSkippedClass(*access)) {
                continue;
            }
            const size_t found = kind == kPoints ? m_candidates.size() : m_hits.size();
            // Stops once the minimum count is reached and the file's box is no nearer than the
            // worst entry. A file that contains the point is searched regardless of what was found
            // before.
            if (found >= m_nMinCount && entry.distance != 0.0 && entry.scaledDistance >= worst) {
                break; // no later file can hold anything nearer
            }
            if (searchLevel == 1) {
                NearestSearchInDA(result, *access, access, keepTies, rings);
            } else if (CDataAccess* paired = PairedFile(*access, searchLevel)) {
                NearestSearchInDA(result, *paired, access, keepTies, rings);
            }
            // Both lists are sorted by rising distance, so the last entry holds the worst one. It
            // is carried across files and tightens the test for the next file.
            if (kind == kPoints && !m_candidates.empty()) {
                worst = m_candidates.back().distance;
            } else if (kind != kPoints && !m_hits.empty()) {
                worst = m_hits.back().distance;
            }
        }
    } else {
        // These levels are searched directly, in the caller's order and without a level-1 file.
        // The shared candidate list is sorted on insertion, so it still ends up ordered by
        // distance.
        for (uint32_t i = 0; i < m_nAccesses; ++i) {
            CDataAccess* access = m_ppAccesses[i];
            if (access != nullptr && access->GetMapLevel() == searchLevel &&
                !CDataAccess::IsHeightDataFile(access->Path())) {
                NearestSearchInDA(result, *access, nullptr, keepTies, rings);
            }
        }
    }
    if (kind == kPoints) {
        // Must come before Deliver, because a point search has filled m_candidates so far and
        // m_hits is still empty.
        ResolveCandidates();
    }
    Deliver(result, &distances, m_point.y);
    m_hits.clear();
}

// Turns each candidate into hits on a level-1 point, also when level 1 itself was searched. The
// hits are appended in candidate order. A candidate without a match gives none, and with
// m_bPerName one candidate can give several, so the number of hits may differ from the number of
// candidates.
void CGeoSearch::ResolveCandidates() {
    for (const PointCandidate& candidate : m_candidates) {
        const int32_t column = static_cast<int32_t>(candidate.tile >> 16);
        const int32_t row = static_cast<int32_t>(candidate.tile & 0xFFFF);
        int64_t c1 = column;
        int64_t r1 = row;
        int64_t margin = 0;
        if (m_nLevel > 1) {
            const int shift = 2 * (m_nLevel - 1);
            // Computed in 64 bits: at level 7 the shift is 12, and a column near 65535 would give
            // about 68 thousand million units. For column 3 and offset 100, 862 << 12 divided by
            // 254 is level-1 column 13900.
            c1 = ((int64_t{column} * kTile + candidate.x) << shift) / kTile;
            r1 = ((int64_t{row} * kTile + candidate.y) << shift) / kTile;
            // A coarse unit spans 1 << shift level-1 units, so the point may lie that far from the
            // computed tile. At level 7 this is 4096 / 254 = 16 tiles, plus 1 for the border, so
            // 17 on each side. At level 1 the margin stays 0 and the candidate's own tile is read.
            margin = (int64_t{1} << shift) / kTile + 1;
        }
        // Column and row have 16 bits each in a tile number, so the block is held between 0 and
        // 65535.
        const int32_t left = static_cast<int32_t>(std::max<int64_t>(c1 - margin, 0));
        const int32_t right = static_cast<int32_t>(std::min<int64_t>(c1 + margin, kMaxTileNumber));
        const int32_t bottom = static_cast<int32_t>(std::max<int64_t>(r1 - margin, 0));
        const int32_t top = static_cast<int32_t>(std::min<int64_t>(r1 + margin, kMaxTileNumber));
        if (candidate.level1 != nullptr) {
            MatchLevel1Point(*candidate.level1,
                             static_cast<uint16_t>(candidate.level1->GetMetaInfo().GetDataSetId()),
                             candidate.category, candidate.name, left, top, right, bottom, true,
                             0.0, 0.0, &m_point);
            continue;
        }
        // Without a known level-1 file, those whose tile range meets the block are tried in the
        // caller's order. The first one with a match ends the loop, so a point present in two
        // files is reported once.
        for (uint32_t i = 0; i < m_nAccesses; ++i) {
            CDataAccess* access = m_ppAccesses[i];
            if (access == nullptr || access->GetMapLevel() != 1 || IsSkippedClass(*access)) {
                continue;
            }
            const TileRange range = TileRangeOf(*access);
            if (!(left < range.maxColumn && right >= range.minColumn && top >= range.minRow &&
                  bottom < range.maxRow)) {
                continue;
            }
            if (MatchLevel1Point(*access,
                                 static_cast<uint16_t>(access->GetMetaInfo().GetDataSetId()),
                                 candidate.category, candidate.name, left, top, right, bottom, true,
                                 0.0, 0.0, &m_point)) {
                break;
            }
        }
    }
}

// Shortens a sorted list to m_nMaxCount entries. With keepTies, entries as far away as the last
// kept one stay too: with a maximum of 3, the distances 1, 4, 9, 9, 12 are cut to 1, 4, 9, 9. The
// list may therefore remain longer than the maximum.
void CGeoSearch::CutList(bool keepTies) {
    auto cut = [this, keepTies](auto& list) {
        if (list.size() <= m_nMaxCount) {
            return;
        }
        if (m_nMaxCount == 0) {
            list.clear();
            return;
        }
        const double last = list[m_nMaxCount - 1].distance;
        size_t keep = m_nMaxCount;
        while (keepTies && keep < list.size() && list[keep].distance == last) {
            ++keep;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(keep), list.end());
    };
    // One of the two lists is empty during a search, points using m_candidates and lines m_hits,
    // so cutting both needs no test of the kind.
    cut(m_candidates);
    cut(m_hits);
}

// Reads one file in growing squares of tiles around the query point and stops when nothing nearer
// can lie outside the square. It adds to the list that earlier files began, so their hits already
// limit what this file can contribute.
void CGeoSearch::NearestSearchInDA(GeoResultList& result, CDataAccess& searched,
                                   CDataAccess* level1, bool keepTies, int32_t rings) {
    const bool pointSearch = result.GetKind(true) == kPoints;
    std::unique_ptr<CPointReader> points;
    std::unique_ptr<CLineReader> lines;
    if (pointSearch) {
        points = searched.CreatePointReader();
    } else {
        lines = searched.CreateLineReader();
    }
    if (!points && !lines) {
        return;
    }
    SuperSegmentExpander expander;
    expander.SetDataAccess(&searched);
    const uint16_t dataSetId = static_cast<uint16_t>(searched.GetMetaInfo().GetDataSetId());
    const TileRange T = TileRangeOf(searched);
    const int64_t rawX = TileOfCoordinate(m_scaledPoint.x);
    const int64_t rawY = TileOfCoordinate(m_scaledPoint.y);
    // Starts at the file's tile nearest to the point. The inner std::max keeps the bounds in order
    // for std::clamp, whose behaviour is undefined if the upper one is smaller.
    const int64_t tx = std::clamp<int64_t>(rawX, T.minColumn, std::max(T.minColumn, T.maxColumn));
    const int64_t ty = std::clamp<int64_t>(rawY, T.minRow, std::max(T.minRow, T.maxRow));
    // False if the point lies outside the file's tiles. The stop test at the end of a ring then
    // measures to corners of the square instead of straight to its sides.
    const bool inside = tx == rawX && ty == rawY;
    GeoRectI limitTiles;
    if (m_pLimit != nullptr) {
        limitTiles = {m_scaledLimit.left / kTile, m_scaledLimit.top / kTile,
                      m_scaledLimit.right / kTile, m_scaledLimit.bottom / kTile};
    }

    // Sides: left x0, top y1, right x1, bottom y0.
    enum { kLeft, kTop, kRight, kBottom };
    bool expanding[4] = {true, true, true, true};
    int64_t side[4] = {0, 0, 0, 0};
    int64_t previous[4] = {0, 0, 0, 0}; // the previous ring's sides as computed
    int64_t read[4] = {0, 0, 0, 0};     // the previous ring's square in order
    bool hasPrevious = false;
    bool belowMinimum = true;
    bool done = false;
    std::vector<qorlib::CPointI> coordinates;
    TileSetBase& table = searched.GetTileSet();
    const double px = m_scaledPoint.x;
    const double py = m_scaledPoint.y;
    // One use period for all rings: the file's tables are set up once for the search.
    AccessScope scope(searched);
    // The first ring already covers the start tile and its neighbours, three by three tiles.
    // Without a ring limit the loop still ends, because the sides stop at the file's tile range
    // and an unchanged square sets "done".
    for (int64_t k = 1; !done && (rings == 0 || k <= rings); ++k) {
        // A side that has stopped keeps its last value in "side", while the others move on, so the
        // square may become a rectangle.
        if (expanding[kLeft]) {
            side[kLeft] = std::max<int64_t>(tx - k, T.minColumn);
        }
        if (expanding[kTop]) {
            side[kTop] = std::min<int64_t>(ty + k, T.maxRow);
        }
        if (expanding[kRight]) {
            side[kRight] = std::min<int64_t>(tx + k, T.maxColumn);
        }
        if (expanding[kBottom]) {
            side[kBottom] = std::max<int64_t>(ty - k, T.minRow);
        }
        int64_t x0 = side[kLeft], y1 = side[kTop], x1 = side[kRight], y0 = side[kBottom];
        if (x0 > x1 || y0 > y1) {
            break;
        }
        if (m_pLimit != nullptr) {
            // Clipping can leave the sides reversed when the limit lies away from the start tile,
            // as in a first ring of columns 9 to 11 with a limit that begins at 15. The sides are
            // swapped further down before the walk.
            x0 = std::max<int64_t>(x0, limitTiles.left);
            y1 = std::min<int64_t>(y1, limitTiles.top);
            x1 = std::min<int64_t>(x1, limitTiles.right);
            y0 = std::max<int64_t>(y0, limitTiles.bottom);
        }
        const int64_t square[4] = {x0, y1, x1, y0};
        bool unchanged[4] = {false, false, false, false};
        // False in the first ring, which has nothing to be compared with. Later it stays true only
        // if none of the four sides moved.
        bool samePrevious = hasPrevious;
        for (int i = 0; i < 4; ++i) {
            unchanged[i] = hasPrevious && square[i] == previous[i];
            samePrevious = samePrevious && unchanged[i];
        }
        // Set before the ring is read but looked at only in the loop's condition, so this last
        // ring is still read in full.
        done = (x0 <= T.minColumn && y1 >= T.maxRow && x1 >= T.maxColumn && y0 <= T.minRow) ||
               (m_pLimit != nullptr && x0 <= limitTiles.left && y1 >= limitTiles.top &&
                x1 >= limitTiles.right && y0 <= limitTiles.bottom) ||
               samePrevious;
        if (x0 > x1) {
            std::swap(x0, x1);
        }
        if (y0 > y1) {
            std::swap(y0, y1);
        }
        if (x1 >= 0 && y1 >= 0) {
            TileRangeWalk walk(&table, ClampTile(x0), ClampTile(y1), ClampTile(x1), ClampTile(y0));
            for (bool more = walk.First(); more; more = walk.Next()) {
                const uint32_t tile = walk.Tile();
                const int64_t column = tile >> 16;
                const int64_t row = tile & 0xFFFF;
                // Skips the square of the previous ring, so that no object is offered twice.
                // Around an inner tile the first ring reads 9 tiles and the second the 16 around
                // them. The bounds compared here are the ordered ones that were really read.
                if (hasPrevious && column >= read[kLeft] && column <= read[kRight] &&
                    row >= read[kBottom] && row <= read[kTop]) {
                    continue; // read in an earlier ring
                }
                LockedTile locked(table, walk.Position());
                const Lv1TileRanges& ranges = locked.Ranges();
                int32_t index = 0;
                if (points) {
                    points->SetTileData(ranges.points, ranges.pointsEnd);
                    for (int32_t r = points->MoveFirst(); r == 0;
                         r = points->MoveNext(nullptr), ++index) {
                        const uint8_t category = points->GetLevel();
                        if (category < m_nMinCategory || category > m_nMaxCategory ||
                            points->GetKind() == kExtraPointType) {
                            continue;
                        }
                        int32_t x = 0;
                        int32_t y = 0;
                        points->GetPosition(x, y);
                        const double ax = static_cast<double>(column * kTile + x);
                        const double ay = static_cast<double>(row * kTile + y);
                        if (m_pLimit != nullptr &&
                            !(ax >= m_scaledLimit.left && ax <= m_scaledLimit.right &&
                              ay >= m_scaledLimit.bottom && ay <= m_scaledLimit.top)) {
                            continue;
                        }
                        const double d = (px - ax) * (px - ax) + (py - ay) * (py - ay);
                        // A point farther than the last candidate is passed over, unless no ring
                        // of this file has yet met the minimum and the list still has room. An
                        // equally far point goes on, so that keepTies can keep it.
                        if (!m_candidates.empty() && d > m_candidates.back().distance &&
                            !(belowMinimum && m_candidates.size() < m_nMaxCount)) {
                            continue;
                        }
                        PointCandidate candidate;
                        candidate.tile = tile;
                        candidate.x = x;
                        candidate.y = y;
                        candidate.category = category;
                        candidate.name = CutName(points->GetStoredName().CStr());
                        candidate.distance = d;
                        candidate.level1 = level1;
                        // Inserting after equal distances keeps the list sorted, with the first
                        // found of equally far points in front.
                        const auto at =
                            std::upper_bound(m_candidates.begin(), m_candidates.end(), d,
                                             [](double value, const PointCandidate& other) {
                                                 return value < other.distance;
                                             });
                        m_candidates.insert(at, std::move(candidate));
                        if (m_candidates.size() > m_nMaxCount) {
                            CutList(keepTies);
                        }
                    }
                } else {
                    lines->SetTileData(ranges.lines, ranges.linesEnd);
                    for (int32_t r = lines->MoveFirst(); r == 0;
                         r = lines->MoveNext(nullptr, nullptr), ++index) {
                        const uint8_t category = lines->GetValueK();
                        if (category < m_nMinCategory || category > m_nMaxCategory) {
                            continue;
                        }
                        const int32_t n = lines->GetPointCount();
                        // A lack of memory ends the lines of this tile only; the remaining tiles
                        // of the ring are still read.
                        if (!AbsoluteCoordinates(tile, lines->GetPoints(), n, coordinates,
                                                 "CGeoSearch::NearestSearchInDA")) {
                            break;
                        }
                        qorlib::CPointF nearest;
                        // The result is compared with squared distances and has its root taken in
                        // Deliver, so it is used as a squared one. The nearest point's y goes with
                        // the hit, because Deliver needs it for the length of a unit.
                        const double d = DistanceToPolyline(m_scaledPoint, coordinates.data(),
                                                            static_cast<uint32_t>(n), &nearest,
                                                            nullptr, nullptr, false);
                        if (!m_hits.empty() && d > m_hits.back().distance &&
                            !(belowMinimum && m_hits.size() != m_nMaxCount)) {
                            continue;
                        }
                        SearchSnippetCache(result, tile, dataSetId, index, *lines, nearest.y, d,
                                           expander);
                        // A street moved forward by a nearer piece can also lengthen
                        // the list.
                        if (m_hits.size() > m_nMaxCount) {
                            CutList(keepTies);
                        }
                    }
                }
            }
        }
        // The computed sides are kept as they were before the swap, since the next ring's sides
        // are compared in that same order.
        for (int i = 0; i < 4; ++i) {
            previous[i] = square[i];
        }
        // The square read, in order, for the next ring's skip test.
        read[kLeft] = x0;
        read[kRight] = x1;
        read[kBottom] = y0;
        read[kTop] = y1;
        hasPrevious = true;

        const size_t n = pointSearch ? m_candidates.size() : m_hits.size();
        // Looked at once per ring, after the whole square was read. A minimum of 0 does not stop
        // an empty list, because without an entry there is no worst distance to measure against.
        if (n >= m_nMinCount && n > 0) {
            belowMinimum = false;
            const double worst =
                pointSearch ? m_candidates.back().distance : m_hits.back().distance;
            // Borders of the square read, in map units. The right and top sides end after their
            // last tile: columns 9 to 11 reach from 2286 to 12 * 254 = 3048.
            const double left = static_cast<double>(x0) * kTile;
            const double right = static_cast<double>(x1 + 1) * kTile;
            const double top = static_cast<double>(y1 + 1) * kTile;
            const double bottom = static_cast<double>(y0) * kTile;
            auto farther = [&](double cx, double cy) {
                return (px - cx) * (px - cx) + (py - cy) * (py - cy) > worst;
            };
            bool allStopped = true;
            for (int i = 0; i < 4; ++i) {
                if (!expanding[i]) {
                    continue;
                }
                // A side that did not move since the last ring stands at the file's edge, at the
                // limit or has no more to give, so it can stop without a distance test.
                bool stop = unchanged[i];
                // From a point inside, whatever lies beyond a side is at least as far as the side
                // itself. With px = 2600 and the left border at 2286 that is 314 units, so the
                // left side stops once the worst squared distance is below 98596.
                if (!stop && inside) {
                    switch (i) {
                    case kLeft:
                        stop = (px - left) * (px - left) > worst;
                        break;
                    case kRight:
                        stop = (px - right) * (px - right) > worst;
                        break;
                    case kTop:
                        stop = (py - top) * (py - top) > worst;
                        break;
                    default:
                        stop = (py - bottom) * (py - bottom) > worst;
                        break;
                    }
                } else if (!stop) {
                    switch (i) {
                    case kLeft:
                        stop = farther(left, top) && farther(left, bottom);
                        break;
                    case kRight:
                        stop = farther(right, top) && farther(right, bottom);
                        break;
                    case kTop:
                        stop = farther(left, top) && farther(right, top);
                        break;
                    default:
                        stop = farther(left, bottom) && farther(right, bottom);
                        break;
                    }
                }
                if (stop) {
                    // The side stays stopped for the rest of this file. The list now takes nothing
                    // farther than its last entry, so the worst distance cannot grow and make the
                    // side matter again.
                    expanding[i] = false;
                }
                allStopped = allStopped && !expanding[i];
            }
            if (allStopped) {
                done = true;
            }
        }
    }
}

// Positioning by handle -------------------------------------------------------------------------

bool CGeoSearch::PositionByHandle(ObjectHandle handle, GeoDataCursor& cursor, int kind) {
    const uint16_t dataSetId = GetHandleDataSetId(handle);
    const uint32_t tile = GetHandleTile(handle);
    const int32_t index = GetHandleIndex(handle);
    CDataAccess* found = nullptr;
    for (uint32_t i = 0; i < m_nAccesses && found == nullptr; ++i) {
        CDataAccess* access = m_ppAccesses[i];
        if (access != nullptr && access->GetMapLevel() == 1 &&
            static_cast<uint16_t>(access->GetMetaInfo().GetDataSetId()) == dataSetId) {
            found = access;
        }
    }
    if (found == nullptr) {
        if (kind == kPoints) {
            cursor.Close();
        }
        return false;
    }
    // Index 0 is the first record; index 2 takes MoveFirst and two further steps. If the tile has
    // fewer records, the loop ends with the reader past its last one. The step is passed in
    // because the readers' MoveNext functions take different numbers of arguments.
    auto walkTo = [index](auto* reader, auto next) {
        int32_t number = 0;
        for (int32_t r = reader->MoveFirst(); r == 0 && number < index; r = next(reader)) {
            ++number;
        }
    };
    switch (kind) {
    case kPoints: {
        CPointReader* reader = cursor.PositionPoints(found, tile);
        if (reader == nullptr) {
            return false;
        }
        walkTo(reader, [](CPointReader* r) { return r->MoveNext(nullptr); });
        return true;
    }
    case kLines: {
        CLineReader* reader = cursor.PositionLines(found, tile);
        if (reader == nullptr) {
            return false;
        }
        walkTo(reader, [](CLineReader* r) { return r->MoveNext(nullptr, nullptr); });
        return true;
    }
    default: {
        CAreaReader* reader = cursor.PositionAreas(found, tile);
        if (reader == nullptr) {
            return false;
        }
        walkTo(reader, [](CAreaReader* r) { return r->MoveNext(nullptr); });
        return true;
    }
    }
}

bool CGeoSearch::FindObjectByHandle(ObjectHandle handle, GeoDataCursor& cursor, uint16_t& dataSetId,
                                    uint8_t& namePart) {
    // The cursor is closed and the outputs are set before the handle is looked at, so a refused
    // handle does not leave values of an earlier call behind.
    cursor.Close();
    dataSetId = 0;
    namePart = 255;
    if (handle == 0 || !PositionByHandle(handle, cursor, kPoints)) {
        return false;
    }
    CPointReader* reader = cursor.PointReader();
    // If the tile has fewer records than the handle's index, the outputs keep 0 and 255 although
    // the call returns true.
    if (reader != nullptr && !reader->IsEOF()) {
        dataSetId = GetHandleDataSetId(handle);
        namePart = GetHandleNamePart(handle);
    }
    return true;
}

bool CGeoSearch::FindLineByHandle(ObjectHandle handle, GeoDataCursor& cursor) {
    cursor.Close();
    return handle != 0 && PositionByHandle(handle, cursor, kLines);
}

bool CGeoSearch::FindAreaByHandle(ObjectHandle handle, GeoDataCursor& cursor) {
    cursor.Close();
    return handle != 0 && PositionByHandle(handle, cursor, kAreas);
}

namespace {

// FindLine with a node number of 255 standing for any.
bool FindSnippetLine(CLineReader& reader, const CUniqueEdge& snippet) {
    auto node = [](uint8_t n) { return n == CUniqueEdge::kAnyNode ? -1 : int32_t{n}; };
    return reader.FindLine(snippet.from.x, snippet.from.y, node(snippet.from.n), snippet.to.x,
                           snippet.to.y, node(snippet.to.n), false) == 0;
}

} // namespace

// Positions the caller's cursor on the line between the edge's two nodes. The first suitable file
// that can open the tile decides the answer, even if the line is not in it. Other files are tried
// only for kAnyDataSet, and only after one that could not open the tile.
bool CGeoSearch::FindLineByEdge(const CUniqueEdge& snippet, GeoDataCursor& cursor) {
    const bool anyDataSet = snippet.dataSetId == CUniqueEdge::kAnyDataSet;
    for (uint32_t i = 0; i < m_nAccesses; ++i) {
        CDataAccess* access = m_ppAccesses[i];
        // The edge holds its data-set id as a signed 16-bit number. Casting it back makes large
        // ids comparable again: 40000 is stored as -25536 and becomes 40000.
        if (access == nullptr || access->GetMapLevel() != 1 ||
            (!anyDataSet &&
             access->GetMetaInfo().GetDataSetId() != static_cast<uint16_t>(snippet.dataSetId))) {
            continue;
        }
        CLineReader* reader = cursor.PositionLines(access, snippet.tileNumber);
        if (reader != nullptr) {
            return FindSnippetLine(*reader, snippet);
        }
        if (!anyDataSet) {
            return false;
        }
    }
    return false;
}

// Completes an edge that may have open parts and, on request, returns the street it belongs to.
// Unlike FindLineByEdge it goes on to the next suitable file when the line is missing in an opened
// tile. On false neither the edge nor the outputs were changed.
bool CGeoSearch::FindLineChainByEdge(CUniqueEdge& snippet, std::vector<CUniqueEdge>* snippets,
                                     int32_t* first) {
    const bool anyDataSet = snippet.dataSetId == CUniqueEdge::kAnyDataSet;
    GeoDataCursor cursor;
    for (uint32_t i = 0; i < m_nAccesses; ++i) {
        CDataAccess* access = m_ppAccesses[i];
        if (access == nullptr || access->GetMapLevel() != 1 ||
            (!anyDataSet &&
             access->GetMetaInfo().GetDataSetId() != static_cast<uint16_t>(snippet.dataSetId))) {
            continue;
        }
        CLineReader* reader = cursor.PositionLines(access, snippet.tileNumber);
        // With a given data-set id a file that cannot open the tile ends the search; with
        // kAnyDataSet the next file gets its turn.
        if (reader == nullptr) {
            if (!anyDataSet) {
                break;
            }
            continue;
        }
        if (!FindSnippetLine(*reader, snippet)) {
            continue;
        }
        // From here the edge is overwritten: the real data-set id and the nodes of the line found
        // replace the values that stood for any. This has to come before Expand, which starts from
        // the completed edge.
        snippet.dataSetId = static_cast<int16_t>(access->GetMetaInfo().GetDataSetId());
        GetLineEndNodes(*reader, snippet.from, snippet.to);
        if (snippets != nullptr) {
            // The expander is bound to the file in which the line was found. Both outputs are
            // optional, but "first" is set only together with "snippets", since it belongs to that
            // list.
            SuperSegmentExpander expander;
            expander.SetDataAccess(access);
            int32_t smallest = 0;
            expander.Expand(snippet, *snippets, smallest, nullptr);
            if (first != nullptr) {
                *first = smallest;
            }
        }
        cursor.Close();
        return true;
    }
    cursor.Close();
    return false;
}
