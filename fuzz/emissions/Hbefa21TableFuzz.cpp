// Parses arbitrary text as an HBEFA 2.1 factor table and computes a segment from it. With
// CARTAVION_FUZZ_SEEDS naming a folder, the start writes a table from the table writer into it.
#include "routing/emissions/Hbefa21Calculator.h"
#include "testing/writers/Hbefa21TableText.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    emissions::Hbefa21Calculator calculator;
    calculator.LoadText(std::string(reinterpret_cast<const char*>(data), size));
    routing::RouteListSegment segment;
    segment.cumulativeDistance = 1000;
    emissions::EmissionValues2_1 out;
    calculator.GetSegmentValues(111240, segment, 0, out);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("CARTAVION_FUZZ_SEEDS");
    if (folder == nullptr) {
        return 0;
    }
    fixtures::Hbefa21Row a;
    a.key = 1112400;
    a.hc = 0.25;
    a.fuel = 52000;
    fixtures::Hbefa21Row b = a;
    b.key = 1112401;
    std::ofstream(std::string(folder) + "/seed0", std::ios::binary)
        << fixtures::Hbefa21TableText({a, b}, "\r\n");
    return 0;
}
