#include <gtest/gtest.h>

#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>

#include "common/text/FormatEngine.h"

namespace {

std::string Run(bool utf8Mode, const char* format, va_list args) {
    char buffer[512];
    const int32_t result = FormatToBuffer(buffer, sizeof(buffer), format, args, utf8Mode);
    if (result < 0) {
        return "<error " + std::to_string(result) + ">";
    }
    return std::string(buffer, std::min<size_t>(static_cast<size_t>(result), sizeof(buffer) - 1));
}

std::string Utf8(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = Run(true, format, args);
    va_end(args);
    return s;
}

std::string Bytes(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = Run(false, format, args);
    va_end(args);
    return s;
}

int32_t Result(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t result = FormatToBuffer(buffer, size, format, args, true);
    va_end(args);
    return result;
}

std::unique_ptr<char[]> Alloc(size_t initial, bool grow, const char* format, ...) {
    va_list args;
    va_start(args, format);
    auto text = FormatAlloc(initial, grow, format, args, true);
    va_end(args);
    return text;
}

struct Case {
    std::string actual;
    std::string expected;
};

void Check(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].expected);
        EXPECT_EQ(cases[i].actual, cases[i].expected);
    }
}

TEST(FormatEngine, Integers) {
    const Case cases[] = {
        {Utf8("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042"},
        {Utf8("% u|%+u|%+d|% d", 5, 5, 5, 5), " 5|5|+5| 5"},
        {Utf8("%.3d|%8.3d|%-8.3d|", 7, 7, 7), "007|     007|007     |"},
        {Utf8("[%.0d]", 0), "[]"},
        {Utf8("%#o|%#x|%#X|%#.0o|%#5o", 8, 255, 0, 0, 8), "010|0xff|0|0|  010"},
        {Utf8("%d|%u|%x|%i", INT32_MIN, -1, -1, INT32_MIN),
         "-2147483648|4294967295|ffffffff|-2147483648"},
        {Utf8("%hd|%hhu", 70000, 300), "70000|300"}, // h and hh do not narrow
        {Utf8("%lld|%qd|%jd", 1LL << 40, -(1LL << 40), static_cast<intmax_t>(1) << 40),
         "1099511627776|-1099511627776|1099511627776"},
        {Utf8("%lu|%ld", -1, -1), "4294967295|-1"}, // "l" stays 32-bit
        {Utf8("%I64x|%I32d|%I16u|%I8d", ~0ULL, 7, 8, 9), "ffffffffffffffff|7|8|9"},
        {Utf8("%zu|%td", SIZE_MAX, static_cast<ptrdiff_t>(-5000000000LL)),
         "18446744073709551615|-5000000000"},
        {Utf8("%&d|%&d", 8, 1LL << 40, 4, 7), "1099511627776|7"},
        {Utf8("%b|%8b|%#B|%b|%-6b|", 5, 5, 5, -5, 5), "101|00000101|0B101|-101|101   |"},
        {Utf8("%..16i|%..36u|%..2i|%#..16i|%..16d", 255, 35, -5, 255, 255), "ff|z|-101|0xff|255"},
        {Utf8("%..*i|%..*i", 16, 255, 1, 255), "ff|255"}, // a base argument outside 2..36: 10
    };
    Check(cases, std::size(cases));
}

TEST(FormatEngine, ArgumentsByPositionAndParameters) {
    const Case cases[] = {
        {Utf8("%2$s-%1$d", 5, "x"), "x-5"},
        {Utf8("%*d|%-*d|%*d|", 5, 42, 4, 1, -4, 2), "   42|1   |2   |"},
        {Utf8("%@d|%.*d|%.*d", 3, 1, 3, 2, -1, 3), "  1|002|3"},
        {Utf8("%*2$d|", 42, 5), "   42|"},
        {Utf8("%!5d|%d|%-d|%s", 1, 2, 3, "s"), "    1|    2|3    |s"},
        {Utf8("%!*d|%d", 4, 1, 2), "   1|   2"},
        {Utf8("%%|%m|%<user>|%5m", 0), "%|unknown||unknown"},
    };
    Check(cases, std::size(cases));
}

TEST(FormatEngine, StringsAndCharacters) {
    const char* none = nullptr;
    const Case cases[] = {
        {Utf8("%s|%10s|%.3s", none, none, none), "(null)|(null)|(nu"},
        {Utf8("%.2s|%-4s|%4s|", "abc", "ab", "ab"), "ab|ab  |  ab|"},
        {Utf8("%'s|%'4s|%'c", "ab", "ab", 'x'), "\"ab\"|\"  ab\"|\"x\""},
        {Utf8("%#s", "a\n\t\x01\\b\x7F"), "a\\n\\t\\x01\\\\b\\x7f"},
        {Utf8("%c|%3c|%-3c|", 'a', 'b', 'c'), "a|  b|c  |"},
        {Utf8("%ZS|%ws", u"wide", u"w"), "wide|w"},
    };
    Check(cases, std::size(cases));
    // A zero character is written as a byte.
    EXPECT_EQ(Utf8("a%cb", 0), std::string("a\0b", 3));
}

TEST(FormatEngine, EncodingFollowsTheOutputMode) {
    const Case cases[] = {
        {Utf8("%s", "\xE9"), "\xC3\xA9"},
        {Utf8("%hhs", "\xC3\xA9"), "\xC3\xA9"},
        {Utf8("%ls|%S", u"\u20AC", u"\u00E9"), "\xE2\x82\xAC|\xC3\xA9"},
        {Utf8("%c|%lc|%C", 0xE9, 0x20AC, 0x41), "\xC3\xA9|\xE2\x82\xAC|A"},
        {Utf8("%hc|%hS", 0xE9, "\xE9"), "\xC3\xA9|\xC3\xA9"},
        {Utf8("%.1s|%3s", "\xE9", "\xE9"), "\xC3| \xC3\xA9"}, // widths count output bytes
        {Utf8("%#s|%#c", "\xE9", 0xE9), "\\xc3\\xa9|\\xc3\\xa9"},
        {Utf8("%ls", u"a\xD83D"), "(null)"}, // no UTF-8 for a trailing high surrogate
        {Bytes("%s", "\xE9"), "\xE9"},
        {Bytes("%hhs", "\xC3\xA9"), "\xE9"},
        {Bytes("%ls|%lc|%c", u"\u20AC", 0x0100, 0xE9), "\x80|A|\xE9"},
        {Bytes("%#c", 0xE9), "\\xe9"},
    };
    Check(cases, std::size(cases));
}

TEST(FormatEngine, PointersPrintWhole) {
    int object = 0;
    char expected[64];
    std::snprintf(expected, sizeof(expected), "0x%016llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&object)));
    EXPECT_EQ(Utf8("%p", static_cast<void*>(&object)), expected);
    EXPECT_EQ(Utf8("%p", reinterpret_cast<void*>(0x1234)), "0x0000000000001234");
    EXPECT_EQ(Utf8("%20.3p|%p", reinterpret_cast<void*>(0x1234), nullptr),
              "0x0000000000001234|(null)");
}

// Plain conversions take a short way through the parser; sticky settings must still reach
// them, also after many directives.
TEST(FormatEngine, StickySettingsReachPlainConversions) {
    std::string many = "%!3d";
    std::string expected = "  1";
    for (int i = 0; i < 20; ++i) {
        many += "[%m%%%<u>]";
        expected += "[unknown%]";
    }
    many += "%d|%s|%x|%X";
    expected += "  2|s| ff| FF";
    const Case cases[] = {
        {Utf8("%!4x|%X|%d|%u", 15, 15, 1, 2), "   f|   F|   1|   2"},
        {Utf8("%!-3c|%c|%s|%p", 'a', 'b', "c", nullptr), "a  |b  |c|(null)"},
        {Utf8("%!'s|%s|%d", "a", "b", 1), "\"a\"|\"b\"|1"},
        {Utf8("%d|%!+d|%d|%i", 1, 2, 3, 4), "1|+2|+3|+4"},
        {Utf8(many.c_str(), 1, 2, "s", 255, 255), expected},
    };
    Check(cases, std::size(cases));
}

TEST(FormatEngine, ErrorsComeBackAsNegativeCodes) {
    struct ErrorCase {
        const char* format;
        int code;
        int position;
    } cases[] = {
        {"%n", formatInvalidDirective, 1},
        {"ab%y", formatInvalidDirective, 3},
        {"%...5d", formatInvalidDirective, 3},
        {"%..37d", formatInvalidDirective, 3},
        {"%..1d", formatInvalidDirective, 3},
        {"%..d", formatInvalidDirective, 3},
        {"abc%", formatInvalidDirective, 4},
        {"%5", formatInvalidDirective, 2},
        {"%hhhd", formatInvalidDirective, 3},
        {"%llld", formatInvalidDirective, 3},
        {"%I12d", formatInvalidDirective, 1},
        {"%<user", formatInvalidDirective, 6},
        {"%99999999999d", formatInvalidDirective, 1},
        {"%65$d", formatIndexTooLarge, 1},
        {"%2$d", formatArgumentSkipped, 0},
        {"%1$d %3$d", formatArgumentSkipped, 1},
        {"%1$d %1$d", formatArgumentReused, 0},
        {"%d %1$d", formatArgumentReused, 0},
        {"%2$&d", formatArgumentSkipped, 1}, // the size takes index 0, the value 1: d is fine
        {"%1$&d", formatArgumentReused, 0},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.format);
        char buffer[16];
        std::memset(buffer, 'x', sizeof(buffer));
        const int32_t result = Result(buffer, sizeof(buffer), c.format, 1, 2, 3);
        if (std::strcmp(c.format, "%2$&d") == 0) {
            // Size index 0 and value index 1 are both used: this one is valid.
            EXPECT_EQ(result, 1);
            continue;
        }
        EXPECT_EQ(result, -(c.position * 256 + c.code));
        EXPECT_EQ(FormatErrorCode(result), c.code);
        EXPECT_EQ(FormatErrorPosition(result), c.position);
        EXPECT_EQ(buffer[0], 0);
        EXPECT_EQ(buffer[1], 'x'); // nothing but the terminator
    }
    // 65 sequential arguments: the 65th index is out of range.
    std::string many;
    for (int i = 0; i < 65; ++i) {
        many += "%d";
    }
    char buffer[8];
    // The error points at the conversion of the 65th directive.
    EXPECT_EQ(Result(buffer, sizeof(buffer), many.c_str(), 0), -(129 * 256 + formatIndexTooLarge));
    // An output longer than a length can say.
    EXPECT_EQ(FormatErrorCode(Result(buffer, sizeof(buffer), "%2147483647d%2147483647d", 1, 2)),
              formatInvalidDirective);
}

TEST(FormatEngine, BufferBounds) {
    char buffer[8];
    EXPECT_EQ(Result(buffer, 8, "%s", "abcdefghij"), 10);
    EXPECT_STREQ(buffer, "abcdefg");
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(Result(buffer, 0, "abc"), 3);
    EXPECT_EQ(buffer[0], 'x'); // size 0 writes nothing
    EXPECT_EQ(Result(buffer, 1, "abc"), 3);
    EXPECT_EQ(buffer[0], 0);
    // A huge width is counted, not written byte by byte into a small buffer.
    EXPECT_EQ(Result(buffer, sizeof(buffer), "%2147483647d", 1), INT32_MAX);
    EXPECT_STREQ(buffer, "       ");
}

TEST(FormatEngine, FormatAllocGrowsOnce) {
    auto whole = Alloc(4096, true, "%10000s", "x");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::strlen(whole.get()), 10000u);
    EXPECT_EQ(whole[9999], 'x');
    auto cut = Alloc(4096, false, "%10000s", "x");
    EXPECT_EQ(std::strlen(cut.get()), 4095u);
    auto fits = Alloc(16, true, "%d", 42);
    EXPECT_STREQ(fits.get(), "42");
    auto bad = Alloc(16, true, "%y", 42);
    EXPECT_STREQ(bad.get(), "");
    auto tiny = Alloc(0, false, "abc");
    EXPECT_STREQ(tiny.get(), "");
}

// Numbers keep "." whatever the locale of the process or thread is.
TEST(FormatEngine, NumbersIgnoreTheLocale) {
    locale_t german = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_DE@euro"}) {
        german = newlocale(LC_ALL_MASK, name, nullptr);
        if (german != nullptr) {
            break;
        }
    }
    if (german == nullptr) {
        GTEST_SKIP() << "no German locale installed";
    }
    const locale_t previous = uselocale(german);
    char check[16];
    std::snprintf(check, sizeof(check), "%.1f", 1.5);
    EXPECT_STREQ(check, "1,5"); // the locale is in force for the C library
    EXPECT_EQ(Utf8("%.2f|%g|%e|%'d", 1234.5, 0.5, 1.5, 1234567),
              "1234.50|0.5|1.500000e+00|1234567");
    uselocale(previous);
    freelocale(german);
}

} // namespace
