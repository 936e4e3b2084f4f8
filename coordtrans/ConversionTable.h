#pragma once

#include "coordtrans/GridmarProjections.h"

#include <array>
#include <cstdint>

// The numbered conversions: for each number, the input and output descriptors of the three
// coordinate types and the projections between them. The tables are constant data.
namespace gridmar {

using ValueFn = double (*)(double);
using ZoneFn = int16_t (*)(double* x, int16_t callerZone);

struct InputDescriptor {
    ValueFn convert;
    double scaleX;
    double scaleY;
    double offsetX;
    double offsetY;
    ZoneFn zoneFunction;
};

struct OutputDescriptor {
    ValueFn convert;
    double scaleX;
    double scaleY;
    double offsetX;
    double offsetY;
};

struct ProjectionEntry {
    ProjectionFn first;
    ProjectionFn second; // or null
    bool swapArguments;  // call second with (y, x)
};

struct Conversion {
    std::array<InputDescriptor, 3> input; // by coordinate type
    ProjectionEntry projection;
    std::array<OutputDescriptor, 3> output;
};

inline constexpr int16_t kConversionCount = 39;
inline constexpr int32_t kCoordinateTypeCount = 3;

// Null for a number this library does not offer (outside 0..38, and the datum
// transformation 25).
const Conversion* FindConversion(int16_t number);

// Zone functions of the input side.
int16_t ZoneAsGiven(double* x, int16_t callerZone);
int16_t ZoneOrDefault32(double* x, int16_t callerZone);
int16_t ZoneFromGkEasting(double* x, int16_t callerZone);
int16_t ZoneFromLongitude6(double* x, int16_t callerZone);

// One conversion with an explicit coordinate type (0..2). An unknown number gives outputs 0
// and leaves *zone unchanged. Always returns 0; any thread may call it.
int16_t Transform(int32_t coordinateType, int16_t number, double x, double y, double* outX,
                  double* outY, int16_t* zone);

} // namespace gridmar
