// Opens arbitrary bytes as a raster database (directory, table, tree chain) and walks every
// category's tree over the whole extent, reading each leaf's records.
#include "fuzz/rvstorage/RvdbFuzzSupport.h"
#include "rasterviewer/storage/RasterRangePredicate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rasterviewer::GeoTable table;
    if (!table.Open(rvfuzz::InputFile(data, size), 0)) {
        return 0;
    }
    rasterviewer::RasterRangePredicate search(
        {&table}, {{-2147483647, 2147483647}, {2147483647, -2147483647}}, geoquery::tokRECTANGLE, 0,
        255, false, 1);
    search.Reset();
    rasterviewer::RasterRecord record;
    for (int n = 0; n < 100000 && search.FetchNext(record); ++n) {
    }
    table.Close();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rvfuzz::WriteSeeds();
    return 0;
}
