#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <limits>
#include <string>

#include "common/text/FormatEngine.h"

namespace {

std::string Fmt(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[2048];
    const int32_t result = FormatToBuffer(buffer, sizeof(buffer), format, args, true);
    va_end(args);
    return result < 0 ? "<error>" : std::string(buffer);
}

struct Case {
    const char* format;
    double value;
    const char* expected;
};

TEST(FloatFormat, DigitsRoundingAndForms) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"%f", 1.5, "1.500000"},
        {"%f", -0.0, "-0.000000"},
        {"%f", 0.9999999, "1.000000"},
        {"%.2f", 0.125, "0.13"}, // half a unit is added before the digits are taken
        {"%.1f", 0.05, "0.1"},
        {"%.0f", 2.5, "3"},
        {"%#.0f", 2.0, "2."},
        {"%+.1f|", 2.0, "+2.0|"},
        {"% .1f", 2.0, " 2.0"},
        {"%e", 12345.678, "1.234568e+04"},
        {"%E", 0.0, "0.000000E+00"},
        {"%.0e", 3.0, "3e+00"},
        {"%.2e", 1.999, "2.00e+00"}, // a carry inside the digit keeps the exponent
        {"%.2e", 9.996, "1.00e+01"}, // a carry to the base moves it
        {"%e", 1e-300, "1.000000e-300"},
        {"%g", 100000.0, "100000"},
        {"%g", 1000000.0, "1000000"}, // the limit is the base to the power p, exclusive
        {"%g", 10000000.0, "1e+07"},
        {"%g", 0.0001, "0.0001"},
        {"%g", 0.00001, "1e-05"},
        {"%g", 0.5, "0.5"},
        {"%g", 1.0 / 3.0, "0.33333"}, // the integer digit 0 counts towards p
        {"%g", 0.0, "0"},
        {"%g", 9.9999999, "10"},
        {"%G", 1e-10, "1E-10"},
        {"%#g", 0.5, "0.50000"},
        {"%g", 123456789.0, "1.23457e+08"},
        {"%10g|", 0.5, "       0.5|"},
        {"%08.2f", -3.14159, "-0003.14"},
        {"%-8.1f|", 2.25, "2.3     |"},
        {"%f", inf, "inf"},
        {"%F", inf, "INF"},
        {"%f", -inf, "-inf"},
        {"%e", nan, "nan"},
        {"%.2f", inf, "in"},
        {"%6f|", inf, "   inf|"},
        {"%-6f|", inf, "inf   |"},
        {"%a", 255.0, "0xf.fp+4"},
        {"%A", 255.0, "0XF.FP+4"},
        {"%a", 1.0, "0x1p+0"},
        {"%..2f", 5.0, "101.000000"},
        {"%..2.3f", 0.75, "0.110"},
        {"%..16.3f", 1.5, "0x1.800p+0"}, // base 16 is always exponential
        {"%Rf", 1.5, "1.5"},             // rounding to the digits of the type
        {"%Rf", 0.1, "0.1"},
        {"%Rf", 1.0 / 3.0, "0.333333333333333"},
        {"%Rf", 1e17, "100000000000000000"},
        {"%hRf", 1.0 / 3.0, "0.333333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " of " << c.value);
        EXPECT_EQ(Fmt(c.format, c.value), c.expected);
    }
}

TEST(FloatFormat, ExtremeValuesProduceText) {
    EXPECT_EQ(Fmt("%e", 5e-324), "4.940656e-324");
    EXPECT_EQ(Fmt("%g", DBL_MIN), "2.22507e-308");
    EXPECT_EQ(Fmt("%e", DBL_MAX), "1.797693e+308");
    EXPECT_EQ(Fmt("%.3a", 5e-324), "0x4.000p-1076"); // 2^-1074 in base 16
    EXPECT_EQ(Fmt("%..2.2e", 5e-324), "1.00e-10000110010");
    const std::string big = Fmt("%f", 1e300);
    EXPECT_EQ(big.size(), 301u + 7u);
    EXPECT_EQ(big.substr(0, 15), "100000000000000");
    const std::string binary = Fmt("%..2.0f", DBL_MAX);
    EXPECT_EQ(binary.size(), 1024u);
    EXPECT_EQ(binary.find_first_not_of('1'), 53u); // 53 significant bits
    // A long precision of a value without further digits ends in zeros.
    const std::string longFraction = Fmt("%.1000f", 0.5);
    EXPECT_EQ(longFraction.size(), 1002u);
    EXPECT_EQ(longFraction.substr(0, 4), "0.50");
    EXPECT_EQ(longFraction.find_first_not_of('0', 3), std::string::npos);
}

} // namespace
