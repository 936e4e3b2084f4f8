/*
 * Converts text between Latin-1, UTF-8, UTF-16 and UTF-32, and also walks UTF-8 text, narrows
 * single units and lower-cases code points. The four Convert functions work on caller-supplied
 * ranges, move the caller's source and target pointers past what was done and report why they
 * stopped. The Alloc functions take zero-terminated text or a count, size a buffer for the result
 * and return it with a terminator, or null for null input; those between UTF-8 and UTF-16 or
 * UTF-32 call a Convert function and also return null when it reports anything but conversionOK.
 * UTF-8 input is checked in one place, DecodeUtf8, while narrowing and lower-casing look up sorted
 * range tables through FindRule. There is no shared mutable state, only constant tables.
 */
#include "common/text/TextConversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace {

using Byte = unsigned char;

// Written by ConvertUtf32ToUtf8 in place of values above kMaxCodePoint.
constexpr char32_t kReplacementChar = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
// The high and low surrogate ranges adjoin (0xDBFF, 0xDC00), which lets IsSurrogate test both with
// one pair of bounds.
constexpr char32_t kHighSurrogateFirst = 0xD800;
constexpr char32_t kHighSurrogateLast = 0xDBFF;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kLowSurrogateLast = 0xDFFF;

// Trailing bytes of a UTF-8 sequence by its first byte.
constexpr int TrailingBytes(Byte first) {
    // Bytes 0x80..0xBF cannot start a sequence but also give 0, so functions that step by this
    // length treat a stray one as a character of one byte. Rejecting it is left to
    // IsLegalUtf8Bytes.
    if (first < 0xC0) {
        return 0;
    }
    if (first < 0xE0) {
        return 1;
    }
    if (first < 0xF0) {
        return 2;
    }
    if (first < 0xF8) {
        return 3;
    }
    // Lengths of five and six bytes are reported only so that callers can step over them;
    // IsLegalUtf8Bytes refuses every length above 4.
    if (first < 0xFC) {
        return 4;
    }
    return 5;
}

// Indexed by the sequence length, not by the number of trailing bytes. Entry 0 is a filler, and
// entry 1 is zero because a one-byte character carries no length bits.
constexpr std::array<Byte, 5> kFirstByteMark = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

constexpr bool IsSurrogate(char32_t c) {
    return c >= kHighSurrogateFirst && c <= kLowSurrogateLast;
}

// Number of UTF-8 bytes that encode c (c at most 0x10FFFF).
constexpr int EncodedLength(char32_t c) {
    if (c < 0x80) {
        return 1;
    }
    if (c < 0x800) {
        return 2;
    }
    // Surrogate values fall in this range too and count as three bytes; the lenient conversions
    // rely on that.
    if (c < 0x10000) {
        return 3;
    }
    return 4;
}

// Fills the sequence from its last byte to its first, taking six bits at a time, so that what
// remains of c fits beside the mark of the first byte. For 0x20AC and length 3 it writes 0xAC,
// then 0x82, then 0xE0 | 0x2 = 0xE2. The length must come from EncodedLength(c), and out needs
// room for that many bytes.
void EncodeUtf8(char32_t c, int length, char* out) {
    for (int i = length - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    out[0] = static_cast<char>(kFirstByteMark[static_cast<size_t>(length)] | c);
}

// Accepts exactly one well-formed character of the given length. The trailing bytes are checked in
// general first, then the second byte against the tighter limits that some first bytes impose,
// then the first byte itself. The caller must make sure that length bytes can be read.
bool IsLegalUtf8Bytes(const Byte* s, int length) {
    if (length < 1 || length > 4) {
        return false;
    }
    // Every trailing byte lies in 0x80..0xBF.
    for (int i = 1; i < length; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF) {
            return false;
        }
    }
    if (length > 1) {
        const Byte second = s[1];
        switch (s[0]) {
        // A smaller second byte would encode a value below 0x800, which has a shorter form.
        case 0xE0:
            if (second < 0xA0) {
                return false;
            }
            break;
        // A larger second byte would give a surrogate: 0xED 0xA0 0x80 stands for 0xD800. This is
        // why decoded UTF-8 contains no surrogate values.
        case 0xED:
            if (second > 0x9F) {
                return false;
            }
            break;
        // A smaller second byte would encode a value below 0x10000, which fits in three bytes.
        case 0xF0:
            if (second < 0x90) {
                return false;
            }
            break;
        // A larger second byte would go beyond 0x10FFFF.
        case 0xF4:
            if (second > 0x8F) {
                return false;
            }
            break;
        default:
            break;
        }
    }
    const Byte first = s[0];
    // 0x80..0xBF are trailing bytes, and 0xC0 and 0xC1 could only start a two-byte form of a value
    // below 0x80.
    if (first >= 0x80 && first < 0xC2) {
        return false;
    }
    // From 0xF5 on, the value would exceed 0x10FFFF whatever bytes follow.
    if (first > 0xF4) {
        return false;
    }
    // The first byte must announce exactly this length.
    return TrailingBytes(first) + 1 == length;
}

// Decodes the sequence at *source in [*source, end). On success stores the value and
// advances *source; otherwise leaves it and returns sourceExhausted or sourceIllegal.
int DecodeUtf8(const Byte** source, const Byte* end, char32_t& value) {
    const Byte* s = *source;
    // Reads the first byte without a check, so the range must not be empty; the loops of the
    // callers ensure it.
    const int trailing = TrailingBytes(*s);
    // Tested before legality because IsLegalUtf8Bytes reads all the announced bytes. A cut-off
    // sequence is therefore reported as exhausted even if the bytes present are wrong: 0xE2 0x82
    // at the end has 2 bytes left and 2 trailing, so 2 <= 2 stops here.
    if (end - s <= trailing) {
        return sourceExhausted;
    }
    if (!IsLegalUtf8Bytes(s, trailing + 1)) {
        return sourceIllegal;
    }
    // Removes the length bits of the first byte. The index is at most 3, since the legality check
    // above has refused longer sequences.
    static constexpr std::array<Byte, 4> kPayloadMask = {0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = *s & kPayloadMask[static_cast<size_t>(trailing)];
    // Each trailing byte adds six low bits. For 0xE2 0x82 0xAC, c goes from 0x2 to 0x82 to 0x20AC.
    for (int i = 1; i <= trailing; ++i) {
        c = (c << 6) | (s[i] & 0x3F);
    }
    value = c;
    *source = s + trailing + 1;
    return conversionOK;
}

// Best-fit narrowing: ranges of units that map to one byte, sorted and disjoint.
struct Latin1Rule {
    // Both ends are inclusive; most rules cover a single unit.
    char16_t first;
    char16_t last;
    Byte byte;
};

// Holds no units below 0x100 and none in 0xFF01..0xFF5E, because CodePointToLatin1 deals with
// those before it looks here. New rules must keep the order, or the static_assert below stops the
// build.
constexpr Latin1Rule kLatin1Rules[] = {
    {0x0100, 0x0100, 0x41}, {0x0101, 0x0101, 0x61}, {0x0102, 0x0102, 0x41}, {0x0103, 0x0103, 0x61},
    {0x0104, 0x0104, 0x41}, {0x0105, 0x0105, 0x61}, {0x0106, 0x0106, 0x43}, {0x0107, 0x0107, 0x63},
    {0x0108, 0x0108, 0x43}, {0x0109, 0x0109, 0x63}, {0x010A, 0x010A, 0x43}, {0x010B, 0x010B, 0x63},
    {0x010C, 0x010C, 0x43}, {0x010D, 0x010D, 0x63}, {0x010E, 0x010E, 0x44}, {0x010F, 0x010F, 0x64},
    {0x0110, 0x0110, 0xD0}, {0x0111, 0x0111, 0x64}, {0x0112, 0x0112, 0x45}, {0x0113, 0x0113, 0x65},
    {0x0114, 0x0114, 0x45}, {0x0115, 0x0115, 0x65}, {0x0116, 0x0116, 0x45}, {0x0117, 0x0117, 0x65},
    {0x0118, 0x0118, 0x45}, {0x0119, 0x0119, 0x65}, {0x011A, 0x011A, 0x45}, {0x011B, 0x011B, 0x65},
    {0x011C, 0x011C, 0x47}, {0x011D, 0x011D, 0x67}, {0x011E, 0x011E, 0x47}, {0x011F, 0x011F, 0x67},
    {0x0120, 0x0120, 0x47}, {0x0121, 0x0121, 0x67}, {0x0122, 0x0122, 0x47}, {0x0123, 0x0123, 0x67},
    {0x0124, 0x0124, 0x48}, {0x0125, 0x0125, 0x68}, {0x0126, 0x0126, 0x48}, {0x0127, 0x0127, 0x68},
    {0x0128, 0x0128, 0x49}, {0x0129, 0x0129, 0x69}, {0x012A, 0x012A, 0x49}, {0x012B, 0x012B, 0x69},
    {0x012C, 0x012C, 0x49}, {0x012D, 0x012D, 0x69}, {0x012E, 0x012E, 0x49}, {0x012F, 0x012F, 0x69},
    {0x0130, 0x0130, 0x49}, {0x0131, 0x0131, 0x69}, {0x0134, 0x0134, 0x4A}, {0x0135, 0x0135, 0x6A},
    {0x0136, 0x0136, 0x4B}, {0x0137, 0x0137, 0x6B}, {0x0139, 0x0139, 0x4C}, {0x013A, 0x013A, 0x6C},
    {0x013B, 0x013B, 0x4C}, {0x013C, 0x013C, 0x6C}, {0x013D, 0x013D, 0x4C}, {0x013E, 0x013E, 0x6C},
    {0x0141, 0x0141, 0x4C}, {0x0142, 0x0142, 0x6C}, {0x0143, 0x0143, 0x4E}, {0x0144, 0x0144, 0x6E},
    {0x0145, 0x0145, 0x4E}, {0x0146, 0x0146, 0x6E}, {0x0147, 0x0147, 0x4E}, {0x0148, 0x0148, 0x6E},
    {0x014C, 0x014C, 0x4F}, {0x014D, 0x014D, 0x6F}, {0x014E, 0x014E, 0x4F}, {0x014F, 0x014F, 0x6F},
    {0x0150, 0x0150, 0x4F}, {0x0151, 0x0151, 0x6F}, {0x0152, 0x0152, 0x8C}, {0x0153, 0x0153, 0x9C},
    {0x0154, 0x0154, 0x52}, {0x0155, 0x0155, 0x72}, {0x0156, 0x0156, 0x52}, {0x0157, 0x0157, 0x72},
    {0x0158, 0x0158, 0x52}, {0x0159, 0x0159, 0x72}, {0x015A, 0x015A, 0x53}, {0x015B, 0x015B, 0x73},
    {0x015C, 0x015C, 0x53}, {0x015D, 0x015D, 0x73}, {0x015E, 0x015E, 0x53}, {0x015F, 0x015F, 0x73},
    {0x0160, 0x0160, 0x8A}, {0x0161, 0x0161, 0x9A}, {0x0162, 0x0162, 0x54}, {0x0163, 0x0163, 0x74},
    {0x0164, 0x0164, 0x54}, {0x0165, 0x0165, 0x74}, {0x0166, 0x0166, 0x54}, {0x0167, 0x0167, 0x74},
    {0x0168, 0x0168, 0x55}, {0x0169, 0x0169, 0x75}, {0x016A, 0x016A, 0x55}, {0x016B, 0x016B, 0x75},
    {0x016C, 0x016C, 0x55}, {0x016D, 0x016D, 0x75}, {0x016E, 0x016E, 0x55}, {0x016F, 0x016F, 0x75},
    {0x0170, 0x0170, 0x55}, {0x0171, 0x0171, 0x75}, {0x0172, 0x0172, 0x55}, {0x0173, 0x0173, 0x75},
    {0x0174, 0x0174, 0x57}, {0x0175, 0x0175, 0x77}, {0x0176, 0x0176, 0x59}, {0x0177, 0x0177, 0x79},
    {0x0178, 0x0178, 0x9F}, {0x0179, 0x0179, 0x5A}, {0x017A, 0x017A, 0x7A}, {0x017B, 0x017B, 0x5A},
    {0x017C, 0x017C, 0x7A}, {0x017D, 0x017D, 0x8E}, {0x017E, 0x017E, 0x9E}, {0x0180, 0x0180, 0x62},
    {0x0189, 0x0189, 0xD0}, {0x0191, 0x0192, 0x83}, {0x0197, 0x0197, 0x49}, {0x019A, 0x019A, 0x6C},
    {0x019F, 0x01A0, 0x4F}, {0x01A1, 0x01A1, 0x6F}, {0x01AB, 0x01AB, 0x74}, {0x01AE, 0x01AE, 0x54},
    {0x01AF, 0x01AF, 0x55}, {0x01B0, 0x01B0, 0x75}, {0x01B6, 0x01B6, 0x7A}, {0x01C0, 0x01C0, 0x7C},
    {0x01C3, 0x01C3, 0x21}, {0x01CD, 0x01CD, 0x41}, {0x01CE, 0x01CE, 0x61}, {0x01CF, 0x01CF, 0x49},
    {0x01D0, 0x01D0, 0x69}, {0x01D1, 0x01D1, 0x4F}, {0x01D2, 0x01D2, 0x6F}, {0x01D3, 0x01D3, 0x55},
    {0x01D4, 0x01D4, 0x75}, {0x01D5, 0x01D5, 0x55}, {0x01D6, 0x01D6, 0x75}, {0x01D7, 0x01D7, 0x55},
    {0x01D8, 0x01D8, 0x75}, {0x01D9, 0x01D9, 0x55}, {0x01DA, 0x01DA, 0x75}, {0x01DB, 0x01DB, 0x55},
    {0x01DC, 0x01DC, 0x75}, {0x01DE, 0x01DE, 0x41}, {0x01DF, 0x01DF, 0x61}, {0x01E4, 0x01E4, 0x47},
    {0x01E5, 0x01E5, 0x67}, {0x01E6, 0x01E6, 0x47}, {0x01E7, 0x01E7, 0x67}, {0x01E8, 0x01E8, 0x4B},
    {0x01E9, 0x01E9, 0x6B}, {0x01EA, 0x01EA, 0x4F}, {0x01EB, 0x01EB, 0x6F}, {0x01EC, 0x01EC, 0x4F},
    {0x01ED, 0x01ED, 0x6F}, {0x01F0, 0x01F0, 0x6A}, {0x0261, 0x0261, 0x67}, {0x02B9, 0x02B9, 0x27},
    {0x02BA, 0x02BA, 0x22}, {0x02BC, 0x02BC, 0x27}, {0x02C4, 0x02C4, 0x5E}, {0x02C6, 0x02C6, 0x88},
    {0x02C8, 0x02C8, 0x27}, {0x02C9, 0x02C9, 0xAF}, {0x02CA, 0x02CA, 0xB4}, {0x02CB, 0x02CB, 0x60},
    {0x02CD, 0x02CD, 0x5F}, {0x02DA, 0x02DA, 0xB0}, {0x02DC, 0x02DC, 0x98}, {0x0300, 0x0300, 0x60},
    {0x0301, 0x0301, 0xB4}, {0x0302, 0x0302, 0x5E}, {0x0303, 0x0303, 0x7E}, {0x0304, 0x0305, 0xAF},
    {0x0308, 0x0308, 0xA8}, {0x030A, 0x030A, 0xB0}, {0x030E, 0x030E, 0x22}, {0x0327, 0x0327, 0xB8},
    {0x0331, 0x0332, 0x5F}, {0x037E, 0x037E, 0x3B}, {0x0393, 0x0393, 0x47}, {0x0398, 0x0398, 0x54},
    {0x03A3, 0x03A3, 0x53}, {0x03A6, 0x03A6, 0x46}, {0x03A9, 0x03A9, 0x4F}, {0x03B1, 0x03B1, 0x61},
    {0x03B2, 0x03B2, 0xDF}, {0x03B4, 0x03B4, 0x64}, {0x03B5, 0x03B5, 0x65}, {0x03BC, 0x03BC, 0xB5},
    {0x03C0, 0x03C0, 0x70}, {0x03C3, 0x03C3, 0x73}, {0x03C4, 0x03C4, 0x74}, {0x03C6, 0x03C6, 0x66},
    {0x04BB, 0x04BB, 0x68}, {0x0589, 0x0589, 0x3A}, {0x066A, 0x066A, 0x25}, {0x2000, 0x2006, 0x20},
    {0x2010, 0x2011, 0x2D}, {0x2013, 0x2013, 0x96}, {0x2014, 0x2014, 0x97}, {0x2017, 0x2017, 0x3D},
    {0x2018, 0x2018, 0x91}, {0x2019, 0x2019, 0x92}, {0x201A, 0x201A, 0x82}, {0x201C, 0x201C, 0x93},
    {0x201D, 0x201D, 0x94}, {0x201E, 0x201E, 0x84}, {0x2020, 0x2020, 0x86}, {0x2021, 0x2021, 0x87},
    {0x2022, 0x2022, 0x95}, {0x2024, 0x2024, 0xB7}, {0x2026, 0x2026, 0x85}, {0x2030, 0x2030, 0x89},
    {0x2032, 0x2032, 0x27}, {0x2035, 0x2035, 0x60}, {0x2039, 0x2039, 0x8B}, {0x203A, 0x203A, 0x9B},
    {0x2044, 0x2044, 0x2F}, {0x2070, 0x2070, 0xB0}, {0x2074, 0x2074, 0x34}, {0x2075, 0x2075, 0x35},
    {0x2076, 0x2076, 0x36}, {0x2077, 0x2077, 0x37}, {0x2078, 0x2078, 0x38}, {0x207F, 0x207F, 0x6E},
    {0x2080, 0x2080, 0x30}, {0x2081, 0x2081, 0x31}, {0x2082, 0x2082, 0x32}, {0x2083, 0x2083, 0x33},
    {0x2084, 0x2084, 0x34}, {0x2085, 0x2085, 0x35}, {0x2086, 0x2086, 0x36}, {0x2087, 0x2087, 0x37},
    {0x2088, 0x2088, 0x38}, {0x2089, 0x2089, 0x39}, {0x20A1, 0x20A1, 0xA2}, {0x20A4, 0x20A4, 0xA3},
    {0x20A7, 0x20A7, 0x50}, {0x20AC, 0x20AC, 0x80}, {0x2102, 0x2102, 0x43}, {0x2107, 0x2107, 0x45},
    {0x210A, 0x210A, 0x67}, {0x210B, 0x210D, 0x48}, {0x210E, 0x210E, 0x68}, {0x2110, 0x2111, 0x49},
    {0x2112, 0x2112, 0x4C}, {0x2113, 0x2113, 0x6C}, {0x2115, 0x2115, 0x4E}, {0x2118, 0x2119, 0x50},
    {0x211A, 0x211A, 0x51}, {0x211B, 0x211D, 0x52}, {0x2122, 0x2122, 0x99}, {0x2124, 0x2124, 0x5A},
    {0x2128, 0x2128, 0x5A}, {0x212A, 0x212A, 0x4B}, {0x212B, 0x212B, 0xC5}, {0x212C, 0x212C, 0x42},
    {0x212D, 0x212D, 0x43}, {0x212E, 0x212F, 0x65}, {0x2130, 0x2130, 0x45}, {0x2131, 0x2131, 0x46},
    {0x2133, 0x2133, 0x4D}, {0x2134, 0x2134, 0x6F}, {0x2205, 0x2205, 0xD8}, {0x2212, 0x2212, 0x2D},
    {0x2213, 0x2213, 0xB1}, {0x2215, 0x2215, 0x2F}, {0x2216, 0x2216, 0x5C}, {0x2217, 0x2217, 0x2A},
    {0x2218, 0x2218, 0xB0}, {0x2219, 0x2219, 0xB7}, {0x221A, 0x221A, 0x76}, {0x221E, 0x221E, 0x38},
    {0x2223, 0x2223, 0x7C}, {0x2229, 0x2229, 0x6E}, {0x2236, 0x2236, 0x3A}, {0x223C, 0x223C, 0x7E},
    {0x2248, 0x2248, 0x98}, {0x2261, 0x2261, 0x3D}, {0x2264, 0x2265, 0x3D}, {0x226A, 0x226A, 0xAB},
    {0x226B, 0x226B, 0xBB}, {0x22C5, 0x22C5, 0xB7}, {0x2302, 0x2302, 0xA6}, {0x2303, 0x2303, 0x5E},
    {0x2310, 0x2310, 0xAC}, {0x2320, 0x2320, 0x28}, {0x2321, 0x2321, 0x29}, {0x2329, 0x2329, 0x3C},
    {0x232A, 0x232A, 0x3E}, {0x2500, 0x2500, 0x2D}, {0x2502, 0x2502, 0xA6}, {0x250C, 0x250C, 0x2B},
    {0x2510, 0x2510, 0x2B}, {0x2514, 0x2514, 0x2B}, {0x2518, 0x2518, 0x2B}, {0x251C, 0x251C, 0x2B},
    {0x2524, 0x2524, 0xA6}, {0x252C, 0x252C, 0x2D}, {0x2534, 0x2534, 0x2D}, {0x253C, 0x253C, 0x2B},
    {0x2550, 0x2550, 0x2D}, {0x2551, 0x2551, 0xA6}, {0x2552, 0x255D, 0x2B}, {0x255E, 0x2563, 0xA6},
    {0x2564, 0x2569, 0x2D}, {0x256A, 0x256C, 0x2B}, {0x2580, 0x2580, 0xAF}, {0x2584, 0x2584, 0x5F},
    {0x2588, 0x2588, 0xA6}, {0x258C, 0x258C, 0xA6}, {0x2590, 0x2593, 0xA6}, {0x25A0, 0x25A0, 0xA6},
    {0x263C, 0x263C, 0xA4}, {0x2758, 0x2758, 0x7C}, {0x3000, 0x3000, 0x20}, {0x3008, 0x3008, 0x3C},
    {0x3009, 0x3009, 0x3E}, {0x300A, 0x300A, 0xAB}, {0x300B, 0x300B, 0xBB}, {0x301A, 0x301A, 0x5B},
    {0x301B, 0x301B, 0x5D}, {0x30FB, 0x30FB, 0xB7},
};

// Lower-case mapping: ranges whose code points move by delta; with everySecond only the
// first code point of the range and every other one after it move.
struct LowerRule {
    char32_t first;
    char32_t last;
    // Suits blocks where capital and small letters alternate. In the rule 0x0100..0x012E, 0x0102
    // is at even distance from the start and becomes 0x0103, while 0x0103 is at odd distance and
    // stays.
    bool everySecond;
    // Negative where the small letter has the lower code: 0x0178 - 121 gives 0x00FF.
    int delta;
};

// Code points that no rule covers are left as they are by UnicodeToLower, so small letters and
// characters without case need no entry.
constexpr LowerRule kLowerRules[] = {
    {0x0041, 0x005A, false, 32},   {0x00C0, 0x00D6, false, 32},   {0x00D8, 0x00DE, false, 32},
    {0x0100, 0x012E, true, 1},     {0x0130, 0x0130, false, -199}, {0x0132, 0x0136, true, 1},
    {0x0139, 0x0147, true, 1},     {0x014A, 0x0176, true, 1},     {0x0178, 0x0178, false, -121},
    {0x0179, 0x017D, true, 1},     {0x0181, 0x0181, false, 210},  {0x0182, 0x0184, true, 1},
    {0x0186, 0x0186, false, 206},  {0x0187, 0x0187, false, 1},    {0x0189, 0x0189, false, 205},
    {0x018A, 0x018A, false, 205},  {0x018B, 0x018B, false, 1},    {0x018E, 0x018E, false, 79},
    {0x018F, 0x018F, false, 202},  {0x0190, 0x0190, false, 203},  {0x0191, 0x0191, false, 1},
    {0x0193, 0x0193, false, 205},  {0x0194, 0x0194, false, 207},  {0x0196, 0x0196, false, 211},
    {0x0197, 0x0197, false, 209},  {0x0198, 0x0198, false, 1},    {0x019C, 0x019C, false, 211},
    {0x019D, 0x019D, false, 213},  {0x019F, 0x019F, false, 214},  {0x01A0, 0x01A4, true, 1},
    {0x01A7, 0x01A7, false, 1},    {0x01A9, 0x01A9, false, 218},  {0x01AC, 0x01AC, false, 1},
    {0x01AE, 0x01AE, false, 218},  {0x01AF, 0x01AF, false, 1},    {0x01B1, 0x01B1, false, 217},
    {0x01B2, 0x01B2, false, 217},  {0x01B3, 0x01B5, true, 1},     {0x01B7, 0x01B7, false, 219},
    {0x01B8, 0x01B8, false, 1},    {0x01BC, 0x01BC, false, 1},    {0x01C4, 0x01C4, false, 2},
    {0x01C7, 0x01C7, false, 2},    {0x01CA, 0x01CA, false, 2},    {0x01CD, 0x01DB, true, 1},
    {0x01DE, 0x01EE, true, 1},     {0x01F1, 0x01F1, false, 2},    {0x01F4, 0x01F4, false, 1},
    {0x01FA, 0x0216, true, 1},     {0x0386, 0x0386, false, 38},   {0x0388, 0x0388, false, 37},
    {0x0389, 0x0389, false, 37},   {0x038A, 0x038A, false, 37},   {0x038C, 0x038C, false, 64},
    {0x038E, 0x038E, false, 63},   {0x038F, 0x038F, false, 63},   {0x0391, 0x03A1, false, 32},
    {0x03A3, 0x03AB, false, 32},   {0x03E2, 0x03EE, true, 1},     {0x0401, 0x040C, false, 80},
    {0x040E, 0x040E, false, 80},   {0x040F, 0x040F, false, 80},   {0x0410, 0x042F, false, 32},
    {0x0460, 0x0480, true, 1},     {0x0490, 0x04BE, true, 1},     {0x04C1, 0x04C3, true, 1},
    {0x04C7, 0x04C7, false, 1},    {0x04CB, 0x04CB, false, 1},    {0x04D0, 0x04EA, true, 1},
    {0x04EE, 0x04F4, true, 1},     {0x04F8, 0x04F8, false, 1},    {0x0531, 0x0556, false, 48},
    {0x10A0, 0x10C5, false, 48},   {0x1E00, 0x1E94, true, 1},     {0x1EA0, 0x1EF8, true, 1},
    {0x1F08, 0x1F0F, false, -8},   {0x1F18, 0x1F1D, false, -8},   {0x1F28, 0x1F2F, false, -8},
    {0x1F38, 0x1F3F, false, -8},   {0x1F48, 0x1F4D, false, -8},   {0x1F59, 0x1F59, false, -8},
    {0x1F5B, 0x1F5B, false, -8},   {0x1F5D, 0x1F5D, false, -8},   {0x1F5F, 0x1F5F, false, -8},
    {0x1F68, 0x1F6F, false, -8},   {0x1FB8, 0x1FB8, false, -8},   {0x1FB9, 0x1FB9, false, -8},
    {0x1FBA, 0x1FBA, false, -74},  {0x1FBB, 0x1FBB, false, -74},  {0x1FC8, 0x1FCB, false, -86},
    {0x1FD8, 0x1FD8, false, -8},   {0x1FD9, 0x1FD9, false, -8},   {0x1FDA, 0x1FDA, false, -100},
    {0x1FDB, 0x1FDB, false, -100}, {0x1FE8, 0x1FE8, false, -8},   {0x1FE9, 0x1FE9, false, -8},
    {0x1FEA, 0x1FEA, false, -112}, {0x1FEB, 0x1FEB, false, -112}, {0x1FEC, 0x1FEC, false, -7},
    {0x1FF8, 0x1FF8, false, -128}, {0x1FF9, 0x1FF9, false, -128}, {0x1FFA, 0x1FFA, false, -126},
    {0x1FFB, 0x1FFB, false, -126}, {0x2160, 0x216F, false, 16},   {0x24B6, 0x24CF, false, 26},
    {0xFF21, 0xFF3A, false, 32},
};

// Also requires each rule to have first not above last. It runs at compile time for both tables,
// since the binary search in FindRule gives wrong answers on unordered or overlapping ranges.
template <typename Rule> constexpr bool IsSortedAndDisjoint(const Rule* rules, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (rules[i].last < rules[i].first || (i > 0 && rules[i - 1].last >= rules[i].first)) {
            return false;
        }
    }
    return true;
}
static_assert(IsSortedAndDisjoint(kLatin1Rules, std::size(kLatin1Rules)));
static_assert(IsSortedAndDisjoint(kLowerRules, std::size(kLowerRules)));

// Finds the first rule that starts after c and steps back one; with sorted, disjoint ranges only
// that rule can contain c. For 0x0192 in kLatin1Rules the search stops at 0x0197 and the step back
// gives 0x0191..0x0192, a match. For 0x0132 the step back gives the rule ending at 0x0131, so c
// lies in a gap and the result is null.
template <typename Rule, size_t N> const Rule* FindRule(const Rule (&rules)[N], char32_t c) {
    const Rule* it = std::upper_bound(std::begin(rules), std::end(rules), c,
                                      [](char32_t v, const Rule& r) { return v < r.first; });
    // Here c lies below the first rule, so there is nothing to step back to.
    if (it == std::begin(rules)) {
        return nullptr;
    }
    --it;
    return c <= it->last ? it : nullptr;
}

// Counts units, so a surrogate pair counts as two. The text must not be null; the callers test
// that first.
size_t Utf16Length(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

size_t Utf32Length(const char32_t* text) {
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

// The elements start uninitialized, so each caller has to write the text and its terminator before
// handing the array out. Running out of memory throws std::bad_alloc rather than giving null.
template <typename Char> std::unique_ptr<Char[]> NewArray(size_t count) {
    return std::make_unique_for_overwrite<Char[]>(count);
}

} // namespace

// Writes whole characters until the source ends or one cannot be converted, and then leaves
// *source at the start of that character and *target after the last byte written. A caller can
// thus continue from there with more input or more room. No terminator is written, and any flags
// value other than strictConversion acts as lenient.
int ConvertUtf16ToUtf8(const char16_t** source, const char16_t* sourceEnd, char** target,
                       char* targetEnd, int flags) {
    int result = conversionOK;
    const char16_t* s = *source;
    char* t = *target;
    while (s < sourceEnd) {
        // Kept so that every early exit can go back to the first unit of the character, even after
        // both halves of a pair were read.
        const char16_t* start = s;
        char32_t c = *s++;
        if (c >= kHighSurrogateFirst && c <= kHighSurrogateLast) {
            // A high surrogate as the last unit counts as incomplete input in both modes, since
            // its partner may come with the next piece.
            if (s >= sourceEnd) {
                s = start;
                result = sourceExhausted;
                break;
            }
            const char32_t low = *s;
            if (low >= kLowSurrogateFirst && low <= kLowSurrogateLast) {
                // Each half carries ten bits. 0xD83D 0xDE00 gives 0x3D << 10 = 0xF400, plus 0x200,
                // plus 0x10000 = 0x1F600.
                c = ((c - kHighSurrogateFirst) << 10) + (low - kLowSurrogateFirst) + 0x10000;
                ++s;
            } else if (flags == strictConversion) {
                s = start;
                result = sourceIllegal;
                break;
            }
        } else if (c >= kLowSurrogateFirst && c <= kLowSurrogateLast && flags == strictConversion) {
            s = start;
            result = sourceIllegal;
            break;
        }
        // In lenient mode an unpaired surrogate arrives here unchanged and takes three bytes:
        // 0xD800 becomes 0xED 0xA0 0x80. DecodeUtf8 refuses that sequence, so such output does not
        // convert back.
        const int length = EncodedLength(c);
        // Checked for the whole character before its first byte is written, so the target does not
        // end in a partial sequence.
        if (targetEnd - t < length) {
            s = start;
            result = targetExhausted;
            break;
        }
        EncodeUtf8(c, length, t);
        t += length;
    }
    *source = s;
    *target = t;
    return result;
}

int ConvertUtf8ToUtf16(const char** source, const char* sourceEnd, char16_t** target,
                       char16_t* targetEnd, int /*flags*/) {
    // A legal sequence never decodes to a surrogate or beyond U+10FFFF, so both modes agree.
    int result = conversionOK;
    const Byte* s = reinterpret_cast<const Byte*>(*source);
    const Byte* end = reinterpret_cast<const Byte*>(sourceEnd);
    char16_t* t = *target;
    while (s < end) {
        // The room is tested before the next sequence is decoded, so a full target is reported
        // even if the bytes that follow are malformed.
        if (t >= targetEnd) {
            result = targetExhausted;
            break;
        }
        const Byte* start = s;
        char32_t c = 0;
        // DecodeUtf8 moves s only on success; after a failure s still points at the sequence that
        // could not be read, and this becomes *source.
        result = DecodeUtf8(&s, end, c);
        if (result != conversionOK) {
            break;
        }
        if (c >= 0x10000) {
            // One free unit is not enough for a pair. As s has already moved past the character,
            // it must go back, or the character would be lost when the caller resumes.
            if (targetEnd - t < 2) {
                s = start;
                result = targetExhausted;
                break;
            }
            // Leaves 20 bits, split ten and ten. 0x1F600 becomes 0xF600, which gives 0xD800 + 0x3D
            // = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            c -= 0x10000;
            *t++ = static_cast<char16_t>(kHighSurrogateFirst + (c >> 10));
            *t++ = static_cast<char16_t>(kLowSurrogateFirst + (c & 0x3FF));
        } else {
            *t++ = static_cast<char16_t>(c);
        }
    }
    *source = reinterpret_cast<const char*>(s);
    *target = t;
    return result;
}

// Here the source pointer moves only after a character has been written, so no early exit has to
// step back.
int ConvertUtf32ToUtf8(const char32_t** source, const char32_t* sourceEnd, char** target,
                       char* targetEnd, int flags) {
    int result = conversionOK;
    const char32_t* s = *source;
    char* t = *target;
    while (s < sourceEnd) {
        char32_t c = *s;
        // Strict mode stops at a surrogate value; lenient mode encodes it in three bytes like any
        // other value of that size.
        if (IsSurrogate(c) && flags == strictConversion) {
            result = sourceIllegal;
            break;
        }
        bool replaced = false;
        // Applies in both modes. The length below is computed after the exchange, so it is that of
        // the replacement character, three bytes.
        if (c > kMaxCodePoint) {
            c = kReplacementChar;
            replaced = true;
        }
        const int length = EncodedLength(c);
        if (targetEnd - t < length) {
            result = targetExhausted;
            break;
        }
        EncodeUtf8(c, length, t);
        t += length;
        ++s;
        // Unlike the other failures this one does not end the loop: the rest is still converted
        // and the status stays sourceIllegal, unless a later targetExhausted takes its place.
        if (replaced) {
            result = sourceIllegal;
        }
    }
    *source = s;
    *target = t;
    return result;
}

int ConvertUtf8ToUtf32(const char** source, const char* sourceEnd, char32_t** target,
                       char32_t* targetEnd, int /*flags*/) {
    int result = conversionOK;
    const Byte* s = reinterpret_cast<const Byte*>(*source);
    const Byte* end = reinterpret_cast<const Byte*>(sourceEnd);
    char32_t* t = *target;
    while (s < end) {
        // Each character takes exactly one unit here, so this test is enough and nothing has to be
        // undone after decoding.
        if (t >= targetEnd) {
            result = targetExhausted;
            break;
        }
        char32_t c = 0;
        result = DecodeUtf8(&s, end, c);
        if (result != conversionOK) {
            break;
        }
        *t++ = c;
    }
    *source = reinterpret_cast<const char*>(s);
    *target = t;
    return result;
}

// True only if the bytes form one complete character of exactly this length. The two bytes 0xC3
// 0xA9 pass with length 2, but not with length 1.
bool IsLegalUtf8(const char* sequence, int length) {
    if (sequence == nullptr) {
        return false;
    }
    return IsLegalUtf8Bytes(reinterpret_cast<const Byte*>(sequence), length);
}

std::unique_ptr<char16_t[]> Latin1ToUtf16Alloc(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = std::strlen(text);
    auto out = NewArray<char16_t>(n + 1);
    for (size_t i = 0; i < n; ++i) {
        // The cast to an unsigned byte matters where char is signed: 0xE9 would otherwise widen to
        // 0xFFE9 instead of 0x00E9.
        out[i] = static_cast<Byte>(text[i]);
    }
    out[n] = 0;
    return out;
}

std::unique_ptr<char[]> Latin1ToUtf8Alloc(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    // A first pass measures the result exactly: bytes below 0x80 stay single, all others become
    // two.
    size_t n = 0;
    for (const char* p = text; *p != 0; ++p) {
        n += static_cast<Byte>(*p) < 0x80 ? 1 : 2;
    }
    auto out = NewArray<char>(n + 1);
    char* t = out.get();
    for (const char* p = text; *p != 0; ++p) {
        // For 0xE9 (233) the two bytes are 0xC0 + 3 = 0xC3 and 0x80 + 41 = 0xA9. The unsigned type
        // keeps the division and remainder from seeing negative values.
        const Byte b = static_cast<Byte>(*p);
        if (b < 0x80) {
            *t++ = static_cast<char>(b);
        } else {
            *t++ = static_cast<char>(0xC0 + b / 64);
            *t++ = static_cast<char>(0x80 + b % 64);
        }
    }
    *t = 0;
    return out;
}

std::unique_ptr<char[]> Utf16ToLatin1Alloc(const char16_t* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = Utf16Length(text);
    auto out = NewArray<char>(n + 1);
    for (size_t i = 0; i < n; ++i) {
        // Works unit by unit, so the result has as many bytes as the text has units. Surrogates
        // have no rule, and a pair therefore gives two question marks.
        out[i] = CodePointToLatin1(text[i]);
    }
    out[n] = 0;
    return out;
}

std::unique_ptr<char[]> Utf8ToLatin1Alloc(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const Byte* s = reinterpret_cast<const Byte*>(text);
    const Byte* end = s + std::strlen(text);
    size_t n = 0;
    for (const Byte* p = s; p < end; ++p) {
        // Counts the bytes that are not trailing bytes, which is the number of characters in
        // well-formed text and the capacity of the result.
        if ((*p & 0xC0) != 0x80) {
            ++n;
        }
    }
    auto out = NewArray<char>(n + 1);
    size_t written = 0;
    // The second condition keeps malformed text, where stray trailing bytes also produce output,
    // within the n characters allocated.
    while (s < end && written < n) {
        const Byte b = *s;
        if (b < 0x80) {
            out[written++] = static_cast<char>(b);
            ++s;
        } else if ((b & 0x3C) == 0) {
            // 0x80..0x83 and 0xC0..0xC3 carry the top two bits of a Latin-1 value. A lead
            // byte at the very end of the text has no partner: a cut-short character.
            if (s + 1 < end) {
                // The low two bits of the lead are the top two of the value. 0xC3 0xA9 gives 3 *
                // 64 + 41 = 233, which is 0xE9.
                out[written++] = static_cast<char>((b % 4) * 64 + s[1] % 64);
                s += 2;
            } else {
                out[written++] = '?';
                ++s;
            }
        } else {
            const Byte* p = s;
            char32_t c = 0;
            // Works on the copy p, so that s still marks the lead byte when the length to skip is
            // worked out.
            if (DecodeUtf8(&p, end, c) != conversionOK) {
                out[written++] = '?';
                // Skip the length the first byte announces, but never past the end.
                s += std::min<ptrdiff_t>(TrailingBytes(b) + 1, end - s);
            } else {
                // Values from 0x10000 on would be cut by the cast to char16_t and match an
                // unrelated unit, so they become a question mark directly.
                out[written++] = c < 0x10000 ? CodePointToLatin1(static_cast<char16_t>(c)) : '?';
                s = p;
            }
        }
    }
    out[written] = 0;
    return out;
}

std::unique_ptr<char[]> Utf16ToUtf8Alloc(const char16_t* text, size_t count) {
    if (text == nullptr) {
        return nullptr;
    }
    // A count of 0 means the text is zero-terminated. Any other count is taken as given, and zero
    // units inside it are converted as well.
    const size_t n = count == 0 ? Utf16Length(text) : count;
    // One unit needs at most three bytes and a pair needs four for two units, so the target cannot
    // run out.
    auto out = NewArray<char>(4 * n + 1);
    const char16_t* s = text;
    char* t = out.get();
    // With lenient flags and enough room, the one failure left is a high surrogate as the last
    // unit; the result is then null, not a shortened text.
    if (ConvertUtf16ToUtf8(&s, text + n, &t, out.get() + 4 * n, lenientConversion) !=
        conversionOK) {
        return nullptr;
    }
    *t = 0;
    return out;
}

std::unique_ptr<char16_t[]> Utf8ToUtf16Alloc(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t bytes = std::strlen(text);
    // Every unit of the result comes from at least one byte, so the byte count bounds it.
    auto out = NewArray<char16_t>(bytes + 1);
    const char* s = text;
    char16_t* t = out.get();
    // A malformed or cut-off sequence anywhere gives null; the part already converted is freed
    // with out.
    if (ConvertUtf8ToUtf16(&s, text + bytes, &t, out.get() + bytes, lenientConversion) !=
        conversionOK) {
        return nullptr;
    }
    *t = 0;
    return out;
}

std::unique_ptr<char[]> Utf32ToUtf8Alloc(const char32_t* text, size_t count) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = count == 0 ? Utf32Length(text) : count;
    // Four bytes is the longest encoding of a code point, so the target cannot run out here
    // either.
    auto out = NewArray<char>(4 * n + 1);
    const char32_t* s = text;
    char* t = out.get();
    // A value above 0x10FFFF makes the conversion report sourceIllegal although it goes on to the
    // end, so such a text gives null.
    if (ConvertUtf32ToUtf8(&s, text + n, &t, out.get() + 4 * n, lenientConversion) !=
        conversionOK) {
        return nullptr;
    }
    *t = 0;
    return out;
}

std::unique_ptr<char32_t[]> Utf8ToUtf32Alloc(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t bytes = std::strlen(text);
    size_t n = 0;
    // Well-formed text has one byte per character that is not a trailing byte, so n is the exact
    // number of units needed. Malformed text may have fewer, in which case the conversion fails
    // and the result is null.
    for (size_t i = 0; i < bytes; ++i) {
        if ((static_cast<Byte>(text[i]) & 0xC0) != 0x80) {
            ++n;
        }
    }
    auto out = NewArray<char32_t>(n + 1);
    const char* s = text;
    char32_t* t = out.get();
    if (ConvertUtf8ToUtf32(&s, text + bytes, &t, out.get() + n, lenientConversion) !=
        conversionOK) {
        return nullptr;
    }
    *t = 0;
    return out;
}

size_t Utf16CharCount(const char16_t* text) {
    if (text == nullptr) {
        return 0;
    }
    size_t n = 0;
    for (; *text != 0; ++text) {
        // Skipping high surrogates counts a pair once, by its low half. An unpaired high surrogate
        // adds nothing, an unpaired low one counts as a character.
        if (*text < kHighSurrogateFirst || *text > kHighSurrogateLast) {
            ++n;
        }
    }
    return n;
}

const char* Utf8Advance(uint32_t n, const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const Byte* p = reinterpret_cast<const Byte*>(text);
    // With n equal to 0 no step is taken, and the result is the text itself unless it is empty.
    for (uint32_t i = 0; i < n; ++i) {
        if (*p == 0) {
            return nullptr;
        }
        // A sequence cut short by the terminator ends the text.
        const int length = TrailingBytes(*p) + 1;
        // Tests every byte rather than jumping by length, so the walk cannot pass the terminator
        // when the last sequence is shorter than its first byte announces.
        for (int k = 0; k < length; ++k, ++p) {
            if (*p == 0) {
                return nullptr;
            }
        }
    }
    // Arriving at the terminator also gives null: for "ab", n = 1 returns "b" and n = 2 returns
    // null.
    return *p == 0 ? nullptr : reinterpret_cast<const char*>(p);
}

// Casting the const away is valid because the result points into the text that the caller passed
// as writable.
char* Utf8Advance(uint32_t n, char* text) {
    return const_cast<char*>(Utf8Advance(n, static_cast<const char*>(text)));
}

// Counts characters by the length each first byte announces, without checking the trailing bytes.
// It succeeds only if the last character ends exactly at to; otherwise count keeps its old value.
// An empty range succeeds with 0.
bool Utf8CharCount(uint32_t& count, const char* from, const char* to) {
    if (from == nullptr || to == nullptr || to < from) {
        return false;
    }
    uint32_t n = 0;
    const char* p = from;
    while (p < to) {
        p += TrailingBytes(static_cast<Byte>(*p)) + 1;
        ++n;
    }
    // Differs when the range ends inside a character, as with the first two bytes of 0xE2 0x82
    // 0xAC.
    if (p != to) {
        return false;
    }
    count = n;
    return true;
}

// Tries the cheapest case first: units below 256 keep their value, full-width forms are shifted,
// and the rest go through the table. The result may lie in 0x80..0x9F, as for 0x20AC, which gives
// 0x80; Latin1ToUtf16Alloc widens by value and would turn that into 0x0080.
char CodePointToLatin1(char16_t unit) {
    if (unit < 256) {
        return static_cast<char>(unit);
    }
    // The full-width forms run parallel to ASCII 0x21..0x7E: 0xFF21 - 0xFEE0 gives 0x41.
    if (unit >= 0xFF01 && unit <= 0xFF5E) {
        return static_cast<char>(unit - 0xFEE0);
    }
    const Latin1Rule* rule = FindRule(kLatin1Rules, unit);
    return rule != nullptr ? static_cast<char>(rule->byte) : '?';
}

// Maps one code point to one code point, so the length in UTF-32 units does not change, though the
// UTF-8 length can: 0x0130 takes two bytes and becomes 0x0069, which takes one.
char32_t UnicodeToLower(char32_t codePoint) {
    const LowerRule* rule = FindRule(kLowerRules, codePoint);
    if (rule == nullptr || (rule->everySecond && (codePoint - rule->first) % 2 != 0)) {
        return codePoint;
    }
    // Added in a signed 64-bit type because delta may be negative while char32_t is unsigned.
    return static_cast<char32_t>(static_cast<int64_t>(codePoint) + rule->delta);
}
