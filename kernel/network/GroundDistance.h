#pragma once
// Ground distances of the road network's helpers on Mercator metres and on map units (one unit
// is 4.809543 m, y grows northward). Pure functions; any thread.

#include "kernel/geoaccess/PlanarGeometry.h"

// Metres between two Mercator points (metres on the sphere of radius 6371000 m): the planar
// distance times the cosine of the latitude of their mean y.
double GroundDistance(double x1, double y1, double x2, double y2);

// The distance in map units from a section's start point to a point on it, scaled by the
// cosine of the latitude at their mean y (multiply by 4.809543 for metres).
double DistanceAlongSection(PlanePoint start, PlanePoint point);
