// Base64 encoding and decoding.

#include "converter/Base64.h"

#include <array>

namespace converter {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = -1;

// Inverts the alphabet at compile time, so decoding needs one lookup per character: 'A' gives 0,
// '/' gives 63, and every other byte gives kNotInAlphabet.
constexpr std::array<int, 256> MakeValues() {
    std::array<int, 256> values{};
    for (int& v : values) {
        v = kNotInAlphabet;
    }
    for (int i = 0; i < 64; ++i) {
        // The cast keeps the index within 0 to 255 where char is signed; the lookup in the decoder
        // does the same.
        values[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    return values;
}
constexpr std::array<int, 256> kValues = MakeValues();

} // namespace

std::string EncodeBase64Bytes(std::span<const uint8_t> bytes) {
    std::string text;
    if (bytes.empty()) {
        return text;
    }
    const size_t groups = (bytes.size() + 2) / 3;
    // The exact final size: 58 bytes make 20 groups, so 80 characters and (20 + 18) / 19 = 2 line
    // feeds.
    text.reserve(groups * 4 + (groups + kBase64GroupsPerLine - 1) / kBase64GroupsPerLine);
    for (size_t g = 0; g < groups; ++g) {
        const size_t at = g * 3;
        const size_t left = bytes.size() - at;
        const uint32_t b0 = bytes[at];
        const uint32_t b1 = left > 1 ? bytes[at + 1] : 0;
        const uint32_t b2 = left > 2 ? bytes[at + 2] : 0;
        // Missing bytes count as 0. The single byte 77 gives the indexes 19, 16, and so "TQ==".
        const uint32_t value = (b0 << 16) | (b1 << 8) | b2;
        text += kAlphabet[(value >> 18) & 63];
        text += kAlphabet[(value >> 12) & 63];
        text += left > 1 ? kAlphabet[(value >> 6) & 63] : '=';
        text += left > 2 ? kAlphabet[value & 63] : '=';
        // One test covers both cases, so 57 bytes (19 full groups) end in one line feed, not two.
        if ((g + 1) % kBase64GroupsPerLine == 0 || g + 1 == groups) {
            text += '\n';
        }
    }
    return text;
}

std::optional<std::vector<uint8_t>> DecodeBase64Text(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    // An upper bound, as skipped characters only lower the result.
    bytes.reserve(text.size() * 3 / 4 + 3);
    uint32_t group = 0;
    int count = 0;
    bool padded = false;
    for (const char c : text) {
        if (c == '=') {
            padded = true;
            break;
        }
        const int value = kValues[static_cast<unsigned char>(c)];
        if (value == kNotInAlphabet) {
            continue;
        }
        group = (group << 6) | static_cast<uint32_t>(value);
        if (++count == 4) {
            bytes.push_back(static_cast<uint8_t>(group >> 16));
            bytes.push_back(static_cast<uint8_t>(group >> 8));
            bytes.push_back(static_cast<uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    if (padded) {
        // A single character carries 6 bits, too few for a byte.
        if (count < 2) {
            return std::nullopt;
        }
        if (count == 2) {
            // Two characters hold 12 bits, of which the low 4 are filler: "TQ==" gives 1232, and
            // 1232 >> 4 is 77.
            bytes.push_back(static_cast<uint8_t>(group >> 4));
        } else {
            // Three characters hold 18 bits: two bytes and 2 filler bits, which are dropped
            // unchecked.
            bytes.push_back(static_cast<uint8_t>(group >> 10));
            bytes.push_back(static_cast<uint8_t>(group >> 2));
        }
    } else if (count != 0) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace converter
