#pragma once
// The readers of the records of ".gcd" tiles: regions, global regions, cities and the address
// attributes of lines. The geocoding data access object creates them on request; the caller
// owns the reader. Their reading operations come with the readers' own implementations.

#include "kernel/geoaccess/gcd/GcdCityReader.h"
#include "kernel/geoaccess/gcd/GcdLineReader.h"
#include "kernel/geoaccess/gcd/GcdRegionReader.h"
