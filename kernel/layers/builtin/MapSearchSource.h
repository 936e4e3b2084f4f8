#pragma once
// The search source of the town and street layers over the map data: the geometric search of
// the layer's open files (CGeoSearch) and the reading of its hits.
//
// Town layer: the nearest and form searches find point objects; a hit is read from its point
// record (name, position, category, the country of its file). Street layer: the searches find
// whole streets, whose road pieces the search joins; a hit is read piece by piece into one
// street record (StreetRecord::AppendPiece): road class, name ("first\second"), house numbers
// and country from the first piece, the handle of the street's main piece (the one the search
// names), the points of all of them. A hit whose piece cannot be found is not read. ReadHandle
// reads a point object, or the whole street of a road piece (then under the handle asked).
//
// The files are borrowed and must stay open while the source lives. One thread at a time.

#include "kernel/layers/builtin/LayerEngines.h"

#include <memory>
#include <vector>

class CDataAccess;

namespace builtinlayers {

// The map-grid scale of the map data: map units per map-grid unit.
inline constexpr double kMapGridScale = 4.809543;

// Null when there are no files.
std::unique_ptr<SearchSource> MakeMapSearchSource(const std::vector<CDataAccess*>& files,
                                                  bool townLayer);

} // namespace builtinlayers
