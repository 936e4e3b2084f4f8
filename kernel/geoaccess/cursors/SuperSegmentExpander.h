#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// Rebuilds a whole road (its super segment) from one of its snippets: a road is stored as one
// line record per tile, cut where it crosses a tile border; the expander follows the cut ends
// across the borders into the neighbouring tiles of the same data access object.
//
// Expand: 0, or the line reader's code when the first snippet's line cannot be found; a
// missing reader gives geoerr::Unknown. The list receives the snippets in road order, each
// normalised, and first the position of the smallest. A snippet already met ends the walk, so a
// ring, or a chain whose pieces lead back into it, never loops. The data access object is borrowed;
// one thread at a time. The line reader made on the first Expand serves the later ones until
// SetDataAccess names a data access object again (also the same one, after it was opened anew).

#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDataAccess;
class CLineReader;

class SuperSegmentExpander {
public:
    SuperSegmentExpander();
    SuperSegmentExpander(const SuperSegmentExpander&) = delete;
    SuperSegmentExpander& operator=(const SuperSegmentExpander&) = delete;
    virtual ~SuperSegmentExpander();

    // coordinates, when given, receives the road's absolute grid points (x, y pairs) in road
    // order.
    virtual int32_t Expand(const CUniqueEdge& snippet, std::vector<CUniqueEdge>& snippets,
                           int32_t& first, std::vector<int32_t>* coordinates);

    void SetDataAccess(CDataAccess* access);
    CDataAccess* DataAccess() const { return m_pDataAccess; }

private:
    CDataAccess* m_pDataAccess = nullptr;   // borrowed
    std::unique_ptr<CLineReader> m_pReader; // of m_pDataAccess, made by the first Expand
};
