#include "platform/fs/TextCodec.h"

#include <cstdint>

namespace platform::fs {
namespace {

const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code page 850 bytes 0x80-0xFF, from the published mapping table.
const char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

char16_t Cp1252Unit(uint8_t byte) {
    return (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : static_cast<char16_t>(byte);
}

char16_t Cp850Unit(uint8_t byte) {
    return byte < 0x80 ? static_cast<char16_t>(byte) : kCp850High[byte - 0x80];
}

char Cp850Byte(char16_t unit) {
    if (unit < 0x80) {
        return static_cast<char>(unit);
    }
    for (int k = 0; k < 128; ++k) {
        if (kCp850High[k] == unit) {
            return static_cast<char>(0x80 + k);
        }
    }
    return '?';
}

} // namespace

std::u16string Cp1252ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        out += Cp1252Unit(byte);
    }
    return out;
}

std::string Utf16ToCp1252(std::u16string_view text, bool* lossless) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k) {
            if (kCp1252High[k] == c) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        if (mapped == '?' && lossless) {
            *lossless = false;
        }
        out += mapped;
    }
    return out;
}

std::u16string AnsiFileTextToUtf16(std::string_view text) {
    return IsValidUtf8(text) ? Utf8ToUtf16(text) : Cp1252ToUtf16(text);
}

} // namespace platform::fs

BOOL CharToOemA(const char* source, char* target) {
    if (source == nullptr || target == nullptr) {
        return FALSE;
    }
    for (; *source != '\0'; ++source, ++target) {
        *target = platform::fs::Cp850Byte(platform::fs::Cp1252Unit(static_cast<uint8_t>(*source)));
    }
    *target = '\0';
    return TRUE;
}

BOOL OemToCharA(const char* source, char* target) {
    if (source == nullptr || target == nullptr) {
        return FALSE;
    }
    for (; *source != '\0'; ++source, ++target) {
        const char16_t unit = platform::fs::Cp850Unit(static_cast<uint8_t>(*source));
        *target = platform::fs::Utf16ToCp1252(std::u16string_view(&unit, 1))[0];
    }
    *target = '\0';
    return TRUE;
}

BOOL CharToOemW(const char16_t* source, char* target) {
    if (source == nullptr || target == nullptr) {
        return FALSE;
    }
    for (; *source != 0; ++source, ++target) {
        *target = platform::fs::Cp850Byte(*source);
    }
    *target = '\0';
    return TRUE;
}

BOOL OemToCharW(const char* source, char16_t* target) {
    if (source == nullptr || target == nullptr) {
        return FALSE;
    }
    for (; *source != '\0'; ++source, ++target) {
        *target = platform::fs::Cp850Unit(static_cast<uint8_t>(*source));
    }
    *target = 0;
    return TRUE;
}
