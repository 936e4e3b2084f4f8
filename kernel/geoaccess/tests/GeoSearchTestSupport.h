#pragma once
// The map files of the geo search tests (testing/writers/GeoMapWriter.h), written under assertion.

#include "testing/CacheTestSupport.h"
#include "testing/writers/GeoMapWriter.h"

#include <gtest/gtest.h>

namespace geofixture {

inline void WriteTestMap(FileCache& cache, const WideString& path,
                         const MapDescription& description) {
    ASSERT_EQ(WriteMap(cache, path, description), 0);
}

} // namespace geofixture
