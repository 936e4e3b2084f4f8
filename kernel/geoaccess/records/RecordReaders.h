#pragma once
// The record readers that the data access objects create on request: lines, areas and points
// of ".lv1" files and the crossings of ".gcx" files. The caller of a factory owns the reader.

#include "kernel/geoaccess/records/AreaReader.h"
#include "kernel/geoaccess/records/GcxCrossingReader.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/records/PointReader.h"
