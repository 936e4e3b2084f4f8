#pragma once
// The route file of one route: its body (map name, flags, save mode, the stored alternatives'
// mask, stations, options, section options, rectangles, the calculated mask and one block per
// stored and calculated alternative) and the file around it ("<folder>/<name>.rtr").
//
// Failures are RtgException with the route-file codes: -2003 "The route is for a different
// map." (another map file name, or flags without bit 0), -10 for a save mode other than 1,
// -15 for a version this system does not read, -2005 for a file that cannot be opened or
// written and "Damaged route file." for one that ends early or holds a count that cannot fit.
// A failed load leaves the route partly filled: the caller discards it.
//
// Locks: the options' lock inside the options' own read and write; the route's data lock for
// the alternatives. One thread at a time per route.

#include "common/bstr/ExtBSTR.h"

#include <cstdint>
#include <string>

namespace rtg {

class CRoute;
class RtgStream;

// The file name with extension of a path ("C:\\maps\\Europe.map" -> "Europe.map").
ExtBSTR FileNameOfPath(const ExtBSTR& path);

// The body for the alternatives in mask (those calculated); mapName is the route's map path
// option.
void WriteRouteBody(CRoute& route, RtgStream& stream, int32_t mask);
// Reads a body into route; listerMapPath is the lister's map path, whose file name the
// stored map name must equal.
void ReadRouteBody(CRoute& route, RtgStream& stream, const ExtBSTR& listerMapPath);

// folder + "/" (unless it ends in "/" or "\") + name + ".rtr".
std::string RouteFilePath(const ExtBSTR& folder, const ExtBSTR& name);

// Writes the route's file in folder under name (version 538).
void SaveRouteFile(CRoute& route, const ExtBSTR& folder, const ExtBSTR& name, int32_t mask);
// Reads the route file of name in folder into route (version and date checks first).
void LoadRouteFile(CRoute& route, const ExtBSTR& folder, const ExtBSTR& name,
                   const ExtBSTR& listerMapPath);

} // namespace rtg
