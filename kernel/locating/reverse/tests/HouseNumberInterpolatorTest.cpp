/*
 * Runs HouseNumberInterpolator::Interpolate on one bent street and checks the number text and the
 * side it writes. A builder fills the number range, the scheme, the polyline and the piece that
 * holds the linked point; the tests then change a few members to reach the cases without a number.
 * The expected numbers follow from the share of the whole length, counted across the bend, that
 * lies before the linked point.
 */
#include "kernel/locating/reverse/HouseNumberInterpolator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The street (0,0) -> (100,0) -> (100,50), 150 units long; the request point 5 units left or
// right of the linked point (left is +y on the first piece, -x on the second).
HouseNumberInterpolator Street(const char* first, const char* last, int32_t scheme, double along,
                               int32_t rangeSide = 0, double offset = 5.0) {
    HouseNumberInterpolator hn;
    hn.firstNumber = first;
    hn.lastNumber = last;
    hn.firstFormat = HouseNumberInterpolator::kDecimalFormat;
    hn.lastFormat = HouseNumberInterpolator::kDecimalFormat;
    hn.scheme = scheme;
    hn.rangeSide = rangeSide;
    hn.points = {{0, 0}, {100, 0}, {100, 50}};
    // The corner at 100 counts to the first piece. Only pieceX2 is set for it, so the piece's
    // other three values keep their initial state.
    if (along <= 100) {
        hn.linkedX = along;
        hn.linkedY = 0;
        hn.requestX = along;
        hn.requestY = offset;
        hn.pieceX2 = 100;
    } else {
        // For along = 125 the linked point is (100, 25) and the request point (95, 25): this piece
        // runs toward +y, so left means a smaller x.
        hn.linkedX = 100;
        hn.linkedY = along - 100;
        hn.requestX = 100 - offset;
        hn.requestY = along - 100;
        hn.pieceX1 = 100;
        hn.pieceX2 = 100;
        hn.pieceY2 = 50;
    }
    return hn;
}

struct Case {
    const char* name;
    HouseNumberInterpolator hn;
    std::string number;
    int32_t side;
};

TEST(HouseNumberInterpolator, NumbersAlongTheStreet) {
    HouseNumberInterpolator nonNumeric = Street("12a", "20", 0, 60);
    nonNumeric.firstFormat = 21;
    // With offset 0 the request point is the linked point, so no side can be told, yet the number
    // 41 is still given.
    HouseNumberInterpolator onLine = Street("1", "99", 1, 60, 0, 0.0);
    HouseNumberInterpolator rightOfOneSided = Street("1", "99", 1, 60, 1);
    const Case cases[] = {
        {"exact", Street("2", "2", 2, 60), "2", reverse::kUnknownSide},
        {"both empty", Street("", "", 0, 60), "", reverse::kUnknownSide},
        // 40 % of 150 = 60: f = 1 + 98 x 0.4 = 40.2.
        {"odd", Street("1", "99", 1, 60), "41", reverse::kRangeSide},
        {"even", Street("1", "99", 2, 60), "40", reverse::kRangeSide},
        {"any", Street("1", "99", 0, 60), "40", reverse::kRangeSide},
        {"any too", Street("1", "99", 3, 60), "40", reverse::kRangeSide},
        {"falling, a quarter", Street("20", "10", 0, 37.5), "18", reverse::kRangeSide},
        {"second piece", Street("1", "99", 0, 125), "83", reverse::kRangeSide},
        {"non-numeric", nonNumeric, "", reverse::kUnknownSide},
        {"on the line", onLine, "41", reverse::kUnknownSide},
        {"opposite side", rightOfOneSided, "", reverse::kOppositeSide},
        // 2 + 98 x 0.4 = 41.2 on the even side: 42.
        {"right of a right range", Street("2", "100", 2, 60, 1, -5.0), "42", reverse::kRangeSide},
        {"both sides, on the line", Street("2", "100", 2, 60, 2, 0.0), "42", reverse::kRangeSide},
        // Numbers of the map far apart: their difference lies beyond 32 bits.
        {"far apart, half way", Street("-2000000000", "2000000000", 0, 75), "0",
         reverse::kRangeSide},
        {"far apart, at the end", Street("-2147483648", "2147483647", 0, 150), "2147483647",
         reverse::kRangeSide},
        {"even, past the largest number", Street("-2147483648", "2147483647", 2, 150), "2147483647",
         reverse::kRangeSide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a text that is not empty, a case that expects no number also proves that
        // Interpolate clears the caller's string.
        Utf8String number("unset");
        int32_t side = -1;
        c.hn.Interpolate(number, side);
        EXPECT_STREQ(number.CStr(), c.number.c_str());
        EXPECT_EQ(side, c.side);
    }
}

TEST(HouseNumberInterpolator, NoLengthOrNoPieceGivesNoNumber) {
    // Both points coincide, so there is no length to take a share of; pieceX2 becomes 0 as well so
    // that the piece still matches the polyline.
    HouseNumberInterpolator point = Street("1", "99", 1, 0);
    point.points = {{0, 0}, {0, 0}};
    point.pieceX2 = 0;
    HouseNumberInterpolator single = Street("1", "99", 1, 0);
    single.points = {{0, 0}};
    HouseNumberInterpolator elsewhere = Street("1", "99", 1, 60);
    // The linked point still lies on the street, but no piece of the polyline runs from (7, 0) to
    // (100, 0).
    elsewhere.pieceX1 = 7;
    for (const HouseNumberInterpolator* hn : {&point, &single, &elsewhere}) {
        Utf8String number("unset");
        int32_t side = -1;
        hn->Interpolate(number, side);
        EXPECT_TRUE(number.IsEmpty());
    }
}

} // namespace
