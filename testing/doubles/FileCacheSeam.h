#pragma once
// Test seam of the map data file cache: pages as small as 2^12 bytes, so that the small files
// of the tests cross page boundaries (the shipped cache takes 2^16 and more). No shipped header
// declares this; the cache befriends the struct for the tests.

#include "kernel/geoaccess/cache/FileCache.h"

#include <cstdint>

struct FileCacheSeam {
    // Pages of 2^exponent bytes (12..20); only while no file is open, false otherwise.
    static bool SetPageSizeExp(FileCache& cache, uint8_t exponent) {
        return cache.SetPageSizeExpFrom(exponent, 12);
    }
};
