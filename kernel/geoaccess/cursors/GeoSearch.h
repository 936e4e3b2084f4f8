#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The geo search: the map objects of a list of open ".lv1" data access objects that lie in or
// touch a form (rectangle, ellipse, polygon), or lie nearest to a point, and the lookup of an
// object by its handle or edge.
//
// Coordinates are map units of level 1 (y grows upward). Line results go through the search's
// snippet cache, so a street met in many tiles is reported once (entry forms 2 and 18), or
// every piece by itself (form 258).
//
// FormSearch: 0 after a completed search (also when nothing was found); geoerr::SearchNotSupported
// for a request that cannot be served (reversed categories leave everything as it was; otherwise
// the result list then holds 0 entries); geoerr::OutOfMemory without memory for the cache or the
// scaled polygon. NearestSearch returns nothing; an unserved request leaves the lists as they were.
//
// A level-1 file pairs with the level-L file whose path differs from its own only in the last
// character. A point found in a level-L file is reported as the matching point of its level-1
// file, by both searches with the level-1 file's data set id: the handle names that file's
// tile and record, and the lookup by handle finds level-1 files by that id. An object that no
// handle can name (an index beyond 4095, a column or row beyond 0x7FFF) is not reported. A street
// whose expansion finds nothing is reported by the piece found. A nearest search never delivers
// more than maxCount results (ties aside), also where a known street moved forward.
//
// The data access objects, the caller's polygon, limit and result list are borrowed; the
// search owns its scaled polygon, hit list, candidate list and super-segment cache. No lock:
// one search at a time per object, on the caller's thread.

#include "kernel/geoaccess/GeoPredicates.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/geoaccess/access/ObjectHandle.h"
#include "kernel/geoaccess/cursors/SuperSegment.h"
#include "kernel/geoaccess/cursors/SuperSegmentCache.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDataAccess;
class CLineReader;
class CPointReader;
class GeoDataCursor;
class SuperSegmentExpander;

namespace geosearch {
inline constexpr int32_t kCannotSearch =
    geoerr::SearchNotSupported;                           // "CGeoSearch cannot perform this Search"
inline constexpr int32_t kNoMemory = geoerr::OutOfMemory; // "Could not allocate memory"

inline constexpr int32_t kFormRectangle = 1;
inline constexpr int32_t kFormEllipse = 2;
inline constexpr int32_t kFormPolygon = 3;

// Kinds of objects searched (GetKind(true)) and entry forms (GetKind(false)).
inline constexpr int32_t kPoints = 1;
inline constexpr int32_t kLines = 2;
inline constexpr int32_t kAreas = 3;
inline constexpr int32_t kStreets = 18;
inline constexpr int32_t kHandleForm = 256; // added to the kind for a plain handle list
inline constexpr int32_t kPointHandles = 257;
inline constexpr int32_t kLineHandles = 258;
inline constexpr int32_t kAreaHandles = 259;
} // namespace geosearch

// The result list a caller hands to a search. With searched = true GetKind tells the kind of
// object to search for, with false the form of the entries. Resize zeroes new entries.
class GeoResultList {
public:
    // A plain handle list of points (1), lines (2) or areas (3) answers kind + 256 for its
    // form; a list of first snippets is (2, 2), the street layer's super segments (18, 18).
    GeoResultList(int32_t kind, int32_t form) : m_nKind(kind), m_nForm(form) {}
    virtual ~GeoResultList() = default;
    GeoResultList(const GeoResultList&) = delete;
    GeoResultList& operator=(const GeoResultList&) = delete;

    virtual int32_t GetKind(bool searched) const { return searched ? m_nKind : m_nForm; }
    virtual void Resize(uint32_t count, bool zero);
    virtual uint32_t GetCount() const { return m_nCount; }

    // Entries by index (below GetCount; the one the form stores).
    ObjectHandle& HandleAt(uint32_t index) { return m_handles[index]; }
    CUniqueEdge& SnippetAt(uint32_t index) { return m_snippets[index]; }
    SuperSegment& SuperSegmentAt(uint32_t index) { return m_superSegments[index]; }

private:
    int32_t m_nKind;
    int32_t m_nForm;
    uint32_t m_nCount = 0;
    std::vector<ObjectHandle> m_handles;
    std::vector<CUniqueEdge> m_snippets;
    std::vector<SuperSegment> m_superSegments; // value: position of the smallest snippet
};

class CGeoSearch {
public:
    struct Hit {
        uint64_t value = 0;    // object handle, or super-segment number of the cache
        double y = 0.0;        // y of the nearest point (level 1)
        double distance = 0.0; // squared, in square level-1 units; -1 in a form search
    };
    struct PointCandidate {
        uint32_t tile = 0;
        int32_t x = 0;
        int32_t y = 0;
        uint8_t category = 0;
        std::string name;
        double distance = 0.0;
        CDataAccess* level1 = nullptr; // borrowed; null for levels 6 and 7
    };

    // accesses: the caller's array of count objects, borrowed for the object's life.
    CGeoSearch(CDataAccess* const* accesses, uint32_t count);
    virtual ~CGeoSearch();
    CGeoSearch(const CGeoSearch&) = delete;
    CGeoSearch& operator=(const CGeoSearch&) = delete;

    // rect: four doubles {left, top, right, bottom} for forms 1 and 2 (the ellipse's bounding
    // rectangle); points and pointCount: the polygon of form 3 (closing edge implied).
    // perName: one point hit per bracketed part of its name. level: the map level of the
    // points searched (lines and areas are searched at level 1).
    int32_t FormSearch(int32_t formKind, uint16_t minCategory, uint16_t maxCategory,
                       GeoResultList& result, const double* rect, const qorlib::CPointF* points,
                       uint16_t pointCount, bool perName, uint8_t level);

    // The nearest points (kind 1) or lines (2, 18) to point, at least minCount where possible
    // and at most maxCount (beyond it the ties of the last one with keepTies); distances
    // receives each result's distance in metres on the ground. radius: 0 unbounded, otherwise
    // a bound of max(1, trunc(radius * 0.10396)) tile rings. limit: only objects inside it.
    void NearestSearch(const qorlib::CPointF* point, uint16_t minCategory, uint16_t maxCategory,
                       uint16_t minCount, uint16_t maxCount, GeoResultList& result,
                       std::vector<double>& distances, bool keepTies, bool perName, uint32_t radius,
                       uint8_t level, const GeoRectI* limit);

    // Positions the cursor on the record a handle names, in the first level-1 file of the
    // handle's data set. False for a handle of 0, without such a file or without a reader;
    // true with the reader at its end when the tile holds fewer records than the index.
    bool FindObjectByHandle(ObjectHandle handle, GeoDataCursor& cursor, uint16_t& dataSetId,
                            uint8_t& namePart);
    bool FindLineByHandle(ObjectHandle handle, GeoDataCursor& cursor);
    bool FindAreaByHandle(ObjectHandle handle, GeoDataCursor& cursor);
    // The line of a snippet (data set 0xFFFF: any level-1 file, in list order).
    bool FindLineByEdge(const CUniqueEdge& snippet, GeoDataCursor& cursor);
    // As FindLineByEdge, trying every qualifying file; the snippet takes the file's data set id
    // and the line's node offsets, and snippets (when given) the whole street with first the
    // position of its smallest snippet. The cursor is closed afterwards.
    bool FindLineChainByEdge(CUniqueEdge& snippet, std::vector<CUniqueEdge>* snippets,
                             int32_t* first);

    // Turns a found line into a hit unless its street was already reported in this search
    // (then a nearer distance moves the street's hit); true when a hit was added.
    bool SearchSnippetCache(GeoResultList& result, uint32_t tile, uint16_t dataSetId, int32_t index,
                            const CLineReader& reader, double y, double distance,
                            SuperSegmentExpander& expansion);
    // Copies the hits into the result list; with distances and referenceY >= 0 also each
    // hit's ground distance in metres.
    void Deliver(GeoResultList& result, std::vector<double>* distances, double referenceY);

    const std::vector<Hit>& Hits() const { return m_hits; }

private:
    void FormSearchInDA(GeoResultList& result, CDataAccess& searched, CDataAccess& level1);
    void NearestSearchInDA(GeoResultList& result, CDataAccess& searched, CDataAccess* level1,
                           bool keepTies, int32_t rings);
    // The level-L file of the same path stem as a level-1 file; null without one.
    CDataAccess* PairedFile(const CDataAccess& level1, int32_t level) const;
    bool PointInForm(int32_t x, int32_t y) const;
    bool LineInForm(const qorlib::CPointI* points, uint32_t n) const;
    void AddPointHits(uint32_t tile, int32_t index, uint16_t dataSetId,
                      const std::string& storedName, bool atEnd, double y, double distance);
    // The first point of the level-1 file that matches category and name in the tiles
    // [minColumn, maxColumn] x [minRow, maxRow]; its hits added. False without a match.
    bool MatchLevel1Point(CDataAccess& level1, uint16_t dataSetId, uint8_t category,
                          const std::string& name, int32_t minColumn, int32_t maxRow,
                          int32_t maxColumn, int32_t minRow, bool stopAtGreaterCategory, double y,
                          double distance, const qorlib::CPointF* query);
    void InsertHit(const Hit& hit);
    void CutList(bool keepTies);
    bool PrepareCache(const char* caller);
    void ResolveCandidates();
    bool PositionByHandle(ObjectHandle handle, GeoDataCursor& cursor, int kind);

    CDataAccess* const* m_ppAccesses; // borrowed
    uint32_t m_nAccesses;
    int32_t m_nFormKind = 0;
    qorlib::CPointI m_scratchPoint;
    qorlib::CPointF m_scaledPoint;
    qorlib::CPointF m_point;
    GeoRectF m_scaledRect;
    GeoRectF m_rect;
    GeoRectI m_scaledLimit;
    const GeoRectI* m_pLimit = nullptr; // borrowed, during a nearest search
    std::vector<qorlib::CPointF> m_scaledPolygon;
    const qorlib::CPointF* m_pPolygon = nullptr; // borrowed, during a form search
    uint16_t m_nPolygonPoints = 0;
    double m_scaledA = 0.0;
    double m_a = 0.0;
    double m_scaledB = 0.0;
    double m_b = 0.0;
    qorlib::CPointF m_scaledCentre;
    qorlib::CPointF m_centre;
    uint16_t m_nMinCategory = 0;
    uint16_t m_nMaxCategory = 0;
    uint16_t m_nMinCount = 0;
    uint16_t m_nMaxCount = 0;
    bool m_bPerName = false;
    int32_t m_nLevel = 1;
    std::vector<PointCandidate> m_candidates;
    std::vector<Hit> m_hits;
    std::unique_ptr<kx::CSuperSegmentCache> m_pCache;
};
