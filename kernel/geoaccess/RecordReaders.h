#pragma once
// The record readers that the data access objects create on request: lines, areas and points
// of ".lv1" files and the crossings of ".gcx" files. The caller of a factory owns the reader.

#include "kernel/geoaccess/AreaReader.h"
#include "kernel/geoaccess/GcxCrossingReader.h"
#include "kernel/geoaccess/LineReader.h"
#include "kernel/geoaccess/PointReader.h"
