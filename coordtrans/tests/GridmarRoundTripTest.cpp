#include "coordtrans/Gridmar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

enum class Form { decimal, packed, conform, superconform };

struct Area {
    double lonMin;
    double lonMax;
    double latMin;
    double latMax;
};

// A conversion and its inverse, the area they serve, and how far a trip there and back may
// drift on the ground.
struct Trip {
    int16_t forward;
    int16_t inverse;
    Form form; // of the forward conversion's input and the inverse's output
    Area area;
    double toleranceMetres;
    const char* what;
};

const Trip kTrips[] = {
    // The transverse Mercator inverse series are of lower order than the forward ones.
    {1, 3, Form::decimal, {7.6, 10.4, 47, 55}, 0.1, "Gauss-Krueger zone 3"},
    {11, 13, Form::packed, {7.6, 10.4, 47, 55}, 0.1, "Gauss-Krueger zone 3, packed"},
    {38, 37, Form::decimal, {7.6, 10.4, 47, 55}, 0.1, "corrected Gauss-Krueger zone 3"},
    {2, 4, Form::decimal, {6.1, 11.9, -70, 70}, 0.1, "UTM zone 32"},
    {12, 14, Form::packed, {6.1, 11.9, -70, 70}, 0.1, "UTM zone 32, packed"},
    {15, 16, Form::decimal, {12.1, 17.9, 40, 65}, 0.001, "Krassowsky zone 3"},
    {7, 8, Form::decimal, {-10, 30, 35, 70}, 1e-6, "conform, Europe"},
    // Packing adds 0.000000001 degree on each way.
    {17, 18, Form::packed, {-10, 30, 35, 70}, 0.001, "conform, Europe, packed"},
    {27, 28, Form::decimal, {-10, 30, 35, 70}, 1e-6, "superconform, Europe"},
    {29, 30, Form::decimal, {60, 110, 40, 75}, 1e-6, "conic set 2"},
    {31, 32, Form::decimal, {-125, -67, 25, 49}, 1e-6, "conic set 3"},
    {33, 34, Form::decimal, {-179, 179, -80, 80}, 1e-6, "Mercator"},
    {22, 21, Form::decimal, {-179, 179, -80, 80}, 1e-3, "decimal and packed"},
    // The correction's inverse coefficients are rounded to nine digits.
    {35, 36, Form::superconform, {-10, 30, 35, 70}, 0.01, "plane correction"},
    {24, 20, Form::conform, {6.1, 11.9, 45, 55}, 0.1, "conform and UTM zone 32"},
};

// Degrees of a value in the given form.
void ToDegrees(Form form, double x, double y, double* lon, double* lat) {
    if (form == Form::packed) {
        x = MinSecInDez(x);
        y = MinSecInDez(y);
    } else if (form != Form::decimal) {
        int16_t zone = 32767;
        ExtKoorTrans(form == Form::conform ? 8 : 28, x, y, &x, &y, &zone);
    }
    *lon = x / 10000.0;
    *lat = y / 10000.0;
}

void FromDegrees(Form form, double lon, double lat, double* x, double* y) {
    *x = lon * 10000.0;
    *y = lat * 10000.0;
    if (form == Form::packed) {
        *x = DezInMinSec(*x);
        *y = DezInMinSec(*y);
    } else if (form != Form::decimal) {
        int16_t zone = 32767;
        ExtKoorTrans(form == Form::conform ? 7 : 27, *x, *y, x, y, &zone);
    }
}

} // namespace

// Type 2: each conversion and its inverse on a grid of points of their area. The inverse
// reads the zone from the easting's prefix.
TEST(GridmarRoundTrip, EveryPairWithAnInverse) {
    ASSERT_EQ(SetCoorType(2), 0);
    constexpr int kSteps = 8;
    for (const Trip& t : kTrips) {
        SCOPED_TRACE(testing::Message() << t.forward << "/" << t.inverse << " " << t.what);
        double worst = 0.0;
        for (int i = 0; i <= kSteps; ++i) {
            for (int j = 0; j <= kSteps; ++j) {
                const double lon = t.area.lonMin + (t.area.lonMax - t.area.lonMin) * i / kSteps;
                const double lat = t.area.latMin + (t.area.latMax - t.area.latMin) * j / kSteps;
                double x0 = 0.0;
                double y0 = 0.0;
                FromDegrees(t.form, lon, lat, &x0, &y0);
                double px = 0.0;
                double py = 0.0;
                int16_t zone = 32767;
                ExtKoorTrans(t.forward, x0, y0, &px, &py, &zone);
                double x1 = 0.0;
                double y1 = 0.0;
                int16_t backZone = 32767;
                ExtKoorTrans(t.inverse, px, py, &x1, &y1, &backZone);
                double lon0 = 0.0;
                double lat0 = 0.0;
                double lon1 = 0.0;
                double lat1 = 0.0;
                ToDegrees(t.form, x0, y0, &lon0, &lat0);
                ToDegrees(t.form, x1, y1, &lon1, &lat1);
                const double dx = (lon1 - lon0) * 111195.0 * std::cos(lat0 * M_PI / 180.0);
                const double dy = (lat1 - lat0) * 111195.0;
                worst = std::max(worst, std::hypot(dx, dy));
            }
        }
        EXPECT_LE(worst, t.toleranceMetres);
    }
}
