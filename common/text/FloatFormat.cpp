#include "common/text/FloatFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/text/FormatDirective.h"
#include "common/text/FormatSink.h"

namespace text {

namespace {

constexpr char kLowerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr char kUpperDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

double Logarithm(double x, int base) {
    if (base == 10) {
        return std::log10(x);
    }
    return std::log10(x) / std::log10(static_cast<double>(base));
}

double Power(int base, int64_t n) {
    static constexpr double kExact[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (base == 10 && n >= 0 && n <= 9) {
        return kExact[n];
    }
    return std::pow(static_cast<double>(base), static_cast<double>(n));
}

// x divided by base^e; in two steps when the power alone would overflow or underflow (the
// smallest denormals lie near 1e-324, beyond the smallest normal power).
double ScaleDown(double x, int base, int e) {
    if (std::fabs(e * std::log10(static_cast<double>(base))) > 300) {
        const int half = e / 2;
        return x / Power(base, half) / Power(base, e - half);
    }
    return x / Power(base, e);
}

// Base-b digits of the integer value i (1 for values up to epsilon).
int IntegerDigits(double i, int base, double epsilon) {
    if (i <= epsilon) {
        return 1;
    }
    int n = 1 + static_cast<int>(std::floor(Logarithm(i, base)));
    // The logarithm can land just below an exact power or just above one below it.
    while (Power(base, n) <= i) {
        ++n;
    }
    while (n > 1 && Power(base, n - 1) > i) {
        --n;
    }
    return n;
}

// Everything needed to write a finite value; the text is produced twice when a width needs
// its length first.
struct FloatText {
    const char* digits = kLowerDigits;
    int base = 10;
    char sign = 0;
    bool hexPrefix = false;
    bool upper = false;
    // integer part
    double integer = 0;
    int integerDigits = 1;
    double integerAdjust = 0.5;
    int integerLimit = -1; // digits with an index above print as "0"; -1: no limit
    bool point = false;
    // fraction
    double fraction = 0;
    int fractionDigits = 0;
    double fractionAdjust = 0;
    int fractionLimit = -1; // digits with an index above count as zeros; -1: no limit
    bool trailingZeros = true;
    // exponent
    bool exponential = false;
    int64_t exponent = 0; // as printed (times 4 in base 16)
};

void PutDigit(FormatSink& sink, const FloatText& t, double d) {
    int digit = static_cast<int>(std::fmod(d, t.base));
    if (digit < 0) {
        digit += t.base;
    }
    sink.Put(t.digits[digit]);
}

// Writes the text after the sign and the "0x" prefix.
void PutBody(FormatSink& sink, const FloatText& t) {
    for (int i = 0; i < t.integerDigits; ++i) {
        if (t.integerLimit >= 0 && i > t.integerLimit) {
            sink.Put('0');
            continue;
        }
        const double scaled =
            (t.integer + t.integerAdjust) / Power(t.base, t.integerDigits - 1 - i);
        PutDigit(sink, t, std::floor(scaled));
    }
    if (t.point) {
        sink.Put('.');
    }
    double f = t.fraction;
    double adjust = t.fractionAdjust;
    uint64_t heldZeros = 0;
    for (int k = 0; k < t.fractionDigits; ++k) {
        if (f == 0) {
            // Nothing is left but the adjustment, which stays below one unit of every
            // remaining digit: the rest are zeros.
            heldZeros += static_cast<uint64_t>(t.fractionDigits - k);
            break;
        }
        const double scaled = f * t.base;
        adjust *= t.base;
        const double d = std::floor(scaled + adjust);
        f = scaled - d;
        if ((t.fractionLimit >= 0 && k > t.fractionLimit) || std::fmod(d, t.base) == 0) {
            ++heldZeros;
            continue;
        }
        sink.Repeat('0', heldZeros);
        heldZeros = 0;
        PutDigit(sink, t, d);
    }
    if (t.trailingZeros) {
        sink.Repeat('0', heldZeros);
    }
    if (t.exponential) {
        if (t.base == 16) {
            sink.Put(t.upper ? 'P' : 'p');
        } else {
            sink.Put(t.upper ? 'E' : 'e');
        }
        sink.Put(t.exponent < 0 ? '-' : '+');
        uint64_t magnitude = static_cast<uint64_t>(t.exponent < 0 ? -t.exponent : t.exponent);
        const int expBase = t.base == 16 ? 10 : t.base;
        char buffer[72];
        int n = 0;
        do {
            buffer[n++] = t.digits[magnitude % static_cast<uint64_t>(expBase)];
            magnitude /= static_cast<uint64_t>(expBase);
        } while (magnitude != 0);
        if (t.base == 10 && n == 1) {
            sink.Put('0');
        }
        while (n > 0) {
            sink.Put(buffer[--n]);
        }
    }
}

void PutPrefix(FormatSink& sink, const FloatText& t) {
    if (t.sign != 0) {
        sink.Put(t.sign);
    }
    if (t.hexPrefix) {
        sink.Put(t.upper ? "0X" : "0x", 2);
    }
}

FloatText Prepare(double value, const FormatDirective& directive) {
    FloatText t;
    const char conv = directive.conversion;
    const uint32_t flags = directive.flags;
    t.upper =
        conv == 'F' || conv == 'E' || conv == 'G' || conv == 'A' || (flags & fmtUpperCase) != 0;
    t.digits = t.upper ? kUpperDigits : kLowerDigits;
    const bool isHexConversion = conv == 'a' || conv == 'A';
    const int b =
        isHexConversion ? 16 : (directive.base >= 2 && directive.base <= 36 ? directive.base : 10);
    t.base = b;
    t.hexPrefix = b == 16;
    const bool general = conv == 'g' || conv == 'G';
    const bool alternative = (flags & fmtAlternative) != 0;
    const bool round = (flags & fmtRound) != 0;
    const bool half = (flags & fmtShort) != 0;

    if (std::signbit(value)) {
        t.sign = '-';
    } else if ((flags & fmtShowSign) != 0) {
        t.sign = '+';
    } else if ((flags & fmtSpace) != 0) {
        t.sign = ' ';
    }

    // Significant digits of the type and epsilon.
    const int significant =
        b == 10 ? (half ? 6 : 15)
                : static_cast<int>(
                      std::floor((half ? 24.0 : 53.0) / std::log2(static_cast<double>(b))));
    const double epsilon = half ? std::ldexp(1.0, -23) : std::ldexp(1.0, -52);

    // Step 1: precision and trailing zeros.
    t.trailingZeros = !round && !(general && !alternative);
    int64_t p = directive.precision;
    if (round) {
        p = significant;
    } else if (p < 0) {
        if (b == 16) {
            p = 24;
            t.trailingZeros = false;
        } else {
            p = 6;
        }
    }
    t.exponential = conv == 'e' || conv == 'E' || b == 16;

    double x = std::fabs(value);
    int64_t z = 0;
    // Step 2: "g" picks the form.
    if (general) {
        p = std::max<int64_t>(p, 1);
        if (b != 16) {
            t.exponential = x < 0.0001 || x > Power(b, p);
        }
        if (!t.exponential && x < 1 && x > 0) {
            double w = std::fabs(Logarithm(x, b));
            if (w - std::floor(w) < 0.001) {
                w -= 1;
            }
            z = static_cast<int64_t>(std::floor(w));
        }
    }
    // Step 3: exponential form.
    int64_t e = 0;
    if (t.exponential) {
        const double w = Logarithm(x, b);
        if (std::isinf(w)) {
            e = 0;
            if (general && b != 16) {
                t.exponential = false;
            }
        } else {
            e = static_cast<int64_t>(std::floor(w));
            x = ScaleDown(x, b, static_cast<int>(e));
            // An exact power of the base gets its exact exponent even when the logarithm
            // misses it by a rounding error.
            if (x >= b) {
                ++e;
                x /= b;
            } else if (x < 1) {
                --e;
                x *= b;
            }
        }
    }
    // Step 4: integer and fraction.
    double integer = std::floor(x);
    double fraction = x - integer;
    int n = IntegerDigits(integer, b, epsilon);
    const int64_t f64 = (general && z == 0) ? p - n : z + p;
    // A fraction longer than any text could be is cut to what an int can count.
    const int f = static_cast<int>(std::clamp<int64_t>(f64, -1, INT32_MAX));
    const double B = Power(b, f);

    // With "R", digits past the significant ones of the type are zeros and the value is
    // rounded at the last digit kept, by half a unit of that digit.
    double roundAdjust = 0.5 / B;
    int keptFraction = f;
    if (round && n <= significant) {
        keptFraction = f - n + 1;
        roundAdjust = 0.5 / Power(b, keptFraction);
    }

    // Step 5: rounding carries into the integer part. In the exponential form only a carry
    // that reaches the base moves the exponent; a carry within the digit (1.999 to 2.00)
    // rounds like the fixed form.
    if (std::floor(x + roundAdjust) != std::floor(x)) {
        if (t.exponential && x + roundAdjust >= b) {
            ++e;
            const double y = (x + roundAdjust) / b;
            integer = std::floor(y);
            fraction = y - integer;
        } else {
            integer = std::floor(x + 0.5);
            fraction = 0;
        }
        n = IntegerDigits(integer, b, epsilon);
    }
    t.integer = integer;
    t.integerDigits = n;
    t.fraction = fraction;
    t.fractionDigits = std::max(f, 0);
    t.fractionAdjust = 0.5 / B;

    // Step 6: accuracy limits of "R".
    bool noFraction = false;
    double pointScale = B;
    if (round) {
        if (n > significant) {
            t.integerLimit = significant;
            noFraction = true;
            t.integerAdjust = 0.5 * Power(b, n - significant - 1);
            if (t.integer + t.integerAdjust >= Power(b, n)) {
                // Rounding carried into a new leading digit.
                t.integerDigits = ++n;
            }
        } else {
            t.fractionLimit = keptFraction - 1;
            t.fractionAdjust = roundAdjust;
            pointScale = Power(b, keptFraction);
        }
    }
    // Step 7: decimal point.
    if (noFraction) {
        t.point = false;
        t.fractionDigits = 0;
    } else {
        t.point = alternative ||
                  (p != 0 && (t.trailingZeros ||
                              std::floor((t.fraction + t.fractionAdjust) * pointScale) >= epsilon));
    }
    t.exponent = b == 16 ? e * 4 : e;
    return t;
}

} // namespace

void FormatFloat(FormatSink& sink, double value, const FormatDirective& directive) {
    const bool upper = directive.conversion == 'F' || directive.conversion == 'E' ||
                       directive.conversion == 'G' || directive.conversion == 'A' ||
                       (directive.flags & fmtUpperCase) != 0;
    if (std::isnan(value)) {
        WriteStringField(sink, upper ? "NAN" : "nan", 3, directive);
        return;
    }
    if (std::isinf(value)) {
        if (value < 0) {
            WriteStringField(sink, upper ? "-INF" : "-inf", 4, directive);
        } else {
            WriteStringField(sink, upper ? "INF" : "inf", 3, directive);
        }
        return;
    }
    const FloatText t = Prepare(value, directive);
    uint64_t pad = 0;
    if (directive.width > 0) {
        FormatSink counter;
        PutPrefix(counter, t);
        PutBody(counter, t);
        if (counter.Count() < static_cast<uint64_t>(directive.width)) {
            pad = static_cast<uint64_t>(directive.width) - counter.Count();
        }
    }
    const bool left = (directive.flags & fmtLeftAdjust) != 0;
    const bool zeroFill = (directive.flags & fmtZeroFill) != 0 && !left;
    if (zeroFill) {
        PutPrefix(sink, t);
        sink.Repeat('0', pad);
        PutBody(sink, t);
        return;
    }
    if (!left) {
        sink.Repeat(' ', pad);
    }
    PutPrefix(sink, t);
    PutBody(sink, t);
    if (left) {
        sink.Repeat(' ', pad);
    }
}

} // namespace text
