#include "coordtrans/ConversionTable.h"
#include "common/log/LogClient.h"

#include "coordtrans/GridmarLog.h"

#include <cmath>

namespace gridmar {
namespace {

double Same(double v) {
    return v;
}

constexpr ValueFn Id = &Same;
constexpr ValueFn Dm = &PackedToDecimal; // packed input to decimal
constexpr ValueFn Md = &DecimalToPacked; // decimal result to packed

constexpr ZoneFn Zag = &ZoneAsGiven;
constexpr ZoneFn Z32 = &ZoneOrDefault32;
constexpr ZoneFn Zgk = &ZoneFromGkEasting;
constexpr ZoneFn Zl6 = &ZoneFromLongitude6;

// Input side: offsets added first, then the scale. Output side: the scale first, then the
// offsets.
constexpr InputDescriptor In(ValueFn c, double ox, double oy, double s, ZoneFn z) {
    return {c, s, s, ox, oy, z};
}
constexpr OutputDescriptor Out(ValueFn c, double s, double ox, double oy) {
    return {c, s, s, ox, oy};
}
constexpr std::array<InputDescriptor, 3> In3(InputDescriptor all) {
    return {all, all, all};
}
constexpr std::array<InputDescriptor, 3> In3(InputDescriptor t0, InputDescriptor t1,
                                             InputDescriptor t2) {
    return {t0, t1, t2};
}
constexpr std::array<OutputDescriptor, 3> Out3(OutputDescriptor all) {
    return {all, all, all};
}
constexpr std::array<OutputDescriptor, 3> Out3(OutputDescriptor t0, OutputDescriptor t1,
                                               OutputDescriptor t2) {
    return {t0, t1, t2};
}
constexpr ProjectionEntry Proj(ProjectionFn first, ProjectionFn second = nullptr,
                               bool swap = false) {
    return {first, second, swap};
}

// Recurring output sides.
constexpr std::array<OutputDescriptor, 3> kToDecimal = Out3(Out(Id, 10000, 0, 0));
constexpr std::array<OutputDescriptor, 3> kToPacked = Out3(Out(Md, 10000, 0, 0));
constexpr std::array<OutputDescriptor, 3> kUnchanged = Out3(Out(Id, 1, 0, 0));
constexpr std::array<OutputDescriptor, 3> kToMetres =
    Out3(Out(Id, 0.01, 0, 0), Out(Id, 1, 0, 0), Out(Id, 1, 0, 0));
constexpr std::array<OutputDescriptor, 3> kToGaussKrueger =
    Out3(Out(Id, 0.01, 5000, 0), Out(Id, 1, 500000, 0), Out(Id, 1, 500000, 0));
constexpr std::array<OutputDescriptor, 3> kToUtm =
    Out3(Out(Id, 0.01, 25000, -32000), Out(Id, 1, 2500000, -32000000), Out(Id, 1, 500000, 0));

// Recurring input sides.
constexpr std::array<InputDescriptor, 3> kFromGaussKrueger =
    In3(In(Id, -5000, 0, 100, Zgk), In(Id, 0, 0, 1, Zgk), In(Id, 0, 0, 1, Zgk));
constexpr std::array<InputDescriptor, 3> kFromMetres32 =
    In3(In(Id, 0, 0, 100, Z32), In(Id, 0, 0, 1, Z32), In(Id, 0, 0, 1, Z32));
constexpr std::array<InputDescriptor, 3> kFromMinus2 =
    In3(In(Id, -4000, 55275.6, 100, Z32), In(Id, -400000, 5527560, 100, Z32),
        In(Id, -400000, 5527560, 1, Z32));

constexpr Conversion kConversions[kConversionCount] = {
    // 0: nothing
    {In3(In(Id, 0, 0, 1, Zag)), Proj(&ProjectNone), kUnchanged},
    // 1: decimal to Gauss-Krueger
    {In3(In(Id, 0, 0, 0.0001, Zag)), Proj(&GaussKruegerForward), kToGaussKrueger},
    // 2: decimal to UTM
    {In3(In(Id, 0, 0, 0.0001, Zag)), Proj(&UtmForward), kToUtm},
    // 3: Gauss-Krueger to decimal
    {kFromGaussKrueger, Proj(&GaussKruegerInverse), kToDecimal},
    // 4: UTM to decimal
    {In3(In(Id, -25000, 32000, 100, Z32), In(Id, -2500000, 3200000, 100, Z32),
         In(Id, 0, 0, 1, Zgk)),
     Proj(&UtmInverse), kToDecimal},
    // 5: easting and northing reformatted
    {In3(In(Id, 0, 0, 1, Zgk)), Proj(&ProjectNone),
     Out3(Out(Id, 0.01, 20000, -32000), Out(Id, 1, 20000000, -32000000), Out(Id, 1, 0, 0))},
    // 6: the reverse of 5
    {In3(In(Id, -20000, 32000, 100, Z32), In(Id, -20000000, 3200000, 100, Z32),
         In(Id, 0, 0, 1, Zgk)),
     Proj(&ProjectNone), kToMetres},
    // 7: decimal to conform
    {In3(In(Id, 0, 0, 0.0001, Z32)), Proj(&Conic1Forward), kToMetres},
    // 8: conform to decimal
    {kFromMetres32, Proj(&Conic1Inverse), kToDecimal},
    // 9: transverse Mercator at -2 degrees to decimal
    {kFromMinus2, Proj(&TransverseMercatorInverseAtMinus2), kToDecimal},
    // 10: nothing
    {In3(In(Id, 0, 0, 1, Z32)), Proj(&ProjectNone), kUnchanged},
    // 11: packed to Gauss-Krueger
    {In3(In(Dm, 0, 0, 0.0001, Zag)), Proj(&GaussKruegerForward), kToGaussKrueger},
    // 12: packed to UTM
    {In3(In(Dm, 0, 0, 0.0001, Z32)), Proj(&UtmForward), kToUtm},
    // 13: Gauss-Krueger to packed
    {kFromGaussKrueger, Proj(&GaussKruegerInverse), kToPacked},
    // 14: UTM to packed
    {In3(In(Id, -25000, 32000, 100, Z32), In(Id, -2500000, 3200000, 1, Z32), In(Id, 0, 0, 1, Zgk)),
     Proj(&UtmInverse), kToPacked},
    // 15: decimal to Krassowsky 6-degree
    {In3(In(Id, 0, 0, 0.0001, Zl6)), Proj(&KrassowskyForward), kToMetres},
    // 16: Krassowsky 6-degree to decimal
    {In3(In(Id, 0, 0, 100, Zgk), In(Id, 0, 0, 1, Zgk), In(Id, 0, 0, 1, Zgk)),
     Proj(&KrassowskyInverse), kToDecimal},
    // 17: packed to conform
    {In3(In(Dm, 0, 0, 0.0001, Z32)), Proj(&Conic1Forward), kToMetres},
    // 18: conform to packed
    {kFromMetres32, Proj(&Conic1Inverse), kToPacked},
    // 19: transverse Mercator at -2 degrees to packed
    {kFromMinus2, Proj(&TransverseMercatorInverseAtMinus2), kToPacked},
    // 20: UTM to conform
    {In3(In(Id, -20000, 32000, 100, Z32), In(Id, -2000000, 3200000, 1, Z32), In(Id, 0, 0, 1, Zgk)),
     Proj(&UtmInverse, &Conic1Forward), kToMetres},
    // 21: packed to decimal
    {In3(In(Dm, 0, 0, 1, Z32)), Proj(&ProjectNone), kUnchanged},
    // 22: decimal to packed
    {In3(In(Md, 0, 0, 1, Z32)), Proj(&ProjectNone), kUnchanged},
    // 23: Dutch national grid to conform; the grid projection yields (latitude, longitude)
    {In3(In(Id, 0, 0, 1, Z32)), Proj(&DutchGridToGeographic, &Conic1Forward, true), kToMetres},
    // 24: conform to UTM
    {kFromMetres32, Proj(&Conic1Inverse, &UtmForward),
     Out3(Out(Id, 0.01, -300000, -32000), Out(Id, 1, 2000000, -32000000), Out(Id, 1, 500000, 0))},
    // 25: not offered (FindConversion refuses it); the row only keeps the numbering
    {In3(In(Id, 0, 0, 1, Zgk)), Proj(&ProjectNone), kUnchanged},
    // 26: Gauss-Krueger to conform
    {In3(In(Id, 0, 0, 100, Zgk), In(Id, 0, 0, 1, Zgk), In(Id, 0, 0, 1, Zgk)),
     Proj(&GaussKruegerInverse, &Conic1Forward), kToMetres},
    // 27: decimal to superconform
    {In3(In(Id, 0, 0, 0.0001, Z32)), Proj(&Conic1Forward),
     Out3(Out(Id, 0.01, 3400000, 1700000), Out(Id, 1, 3400000, 1700000),
          Out(Id, 1, 3400000, 1700000))},
    // 28: superconform to decimal
    {In3(In(Id, -3400000, -1700000, 100, Z32), In(Id, -3400000, -1700000, 1, Z32),
         In(Id, -3400000, -1700000, 1, Z32)),
     Proj(&Conic1Inverse), kToDecimal},
    // 29: decimal to conic set 2
    {In3(In(Id, 0, 0, 0.0001, Z32)), Proj(&Conic2Forward),
     Out3(Out(Id, 0.01, 2000000, 2600000), Out(Id, 1, 2000000, 2600000),
          Out(Id, 1, 2000000, 2600000))},
    // 30: conic set 2 to decimal
    {In3(In(Id, -2000000, -2600000, 100, Z32), In(Id, -2000000, -2600000, 1, Z32),
         In(Id, -2000000, -2600000, 1, Z32)),
     Proj(&Conic2Inverse), kToDecimal},
    // 31: decimal to conic set 3
    {In3(In(Id, 0, 0, 0.0001, Z32)), Proj(&Conic3Forward),
     Out3(Out(Id, 0.01, 6500000, 2500000), Out(Id, 1, 6500000, 2500000),
          Out(Id, 1, 6500000, 2500000))},
    // 32: conic set 3 to decimal
    {In3(In(Id, -6500000, -2500000, 100, Z32), In(Id, -6500000, -2500000, 1, Z32),
         In(Id, -6500000, -2500000, 1, Z32)),
     Proj(&Conic3Inverse), kToDecimal},
    // 33: decimal to Mercator
    {In3(In(Id, 0, 0, 0.0001, Z32)), Proj(&MercatorForward), kUnchanged},
    // 34: Mercator to decimal
    {In3(In(Id, 0, 0, 1, Z32)), Proj(&MercatorInverse), kToDecimal},
    // 35: plane correction
    {In3(In(Id, 0, 0, 1, Z32)), Proj(&PlaneCorrection), kUnchanged},
    // 36: inverse plane correction
    {In3(In(Id, 0, 0, 1, Z32)), Proj(&InversePlaneCorrection), kUnchanged},
    // 37: corrected Gauss-Krueger to decimal
    {kFromGaussKrueger, Proj(&CorrectedGaussKruegerInverse), kToDecimal},
    // 38: decimal to corrected Gauss-Krueger
    {In3(In(Id, 0, 0, 0.0001, Zag)), Proj(&CorrectedGaussKruegerForward), kToGaussKrueger},
};

// The datum transformation's source and target datums are not settled, so it is not
// offered.
constexpr int16_t kDatumTransformation = 25;

} // namespace

int16_t ZoneAsGiven(double*, int16_t callerZone) {
    return callerZone;
}

int16_t ZoneOrDefault32(double*, int16_t callerZone) {
    return callerZone == kNoZone ? int16_t{32} : callerZone;
}

int16_t ZoneFromGkEasting(double* x, int16_t callerZone) {
    if (callerZone == kNoZone) {
        double whole = 0.0;
        const double fraction = std::modf(*x / 1000000.0, &whole);
        *x = fraction * 1000000.0 - 500000.0;
        return RoundToShort(whole);
    }
    *x -= 500000.0;
    return callerZone;
}

int16_t ZoneFromLongitude6(double* x, int16_t callerZone) {
    return callerZone == kNoZone ? RoundToShort((*x + 3.0) / 6.0) : callerZone;
}

const Conversion* FindConversion(int16_t number) {
    if (number < 0 || number >= kConversionCount || number == kDatumTransformation) {
        return nullptr;
    }
    return &kConversions[number];
}

int16_t Transform(int32_t coordinateType, int16_t number, double x, double y, double* outX,
                  double* outY, int16_t* zone) {
    const Conversion* conversion = FindConversion(number);
    if (conversion == nullptr || coordinateType < 0 || coordinateType >= kCoordinateTypeCount) {
        // The interface has no error result: the caller sees zero outputs.
        *outX = 0.0;
        *outY = 0.0;
        Log(loglevel::Error, "coordinate conversion %d (coordinate type %d) is not offered", number,
            coordinateType);
        return 0;
    }
    const InputDescriptor& in = conversion->input[static_cast<std::size_t>(coordinateType)];
    const OutputDescriptor& out = conversion->output[static_cast<std::size_t>(coordinateType)];
    const ProjectionEntry& projection = conversion->projection;

    double wx = (in.convert(x) + in.offsetX) * in.scaleX;
    double wy = (in.convert(y) + in.offsetY) * in.scaleY;
    int16_t workingZone = in.zoneFunction(&wx, *zone);
    projection.first(&wx, &wy, wx, wy, &workingZone);
    if (projection.second != nullptr) {
        if (projection.swapArguments) {
            projection.second(&wx, &wy, wy, wx, &workingZone);
        } else {
            projection.second(&wx, &wy, wx, wy, &workingZone);
        }
    }
    *outX = out.convert(out.scaleX * wx) + out.offsetX;
    *outY = out.convert(out.scaleY * wy) + out.offsetY;
    *zone = workingZone;
    return 0;
}

} // namespace gridmar
