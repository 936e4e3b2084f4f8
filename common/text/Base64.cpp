#include "common/text/Base64.h"

#include <array>

#include "common/text/AnsiString.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 6-bit value of each byte, -1 outside the alphabet.
constexpr std::array<int8_t, 256> MakeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& value : table) {
        value = -1;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    }
    return table;
}
constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

} // namespace

bool Base64Encode(const void* bytes, uint32_t length, AnsiString& text) {
    if (bytes == nullptr || length == 0) {
        return false;
    }
    const auto* in = static_cast<const uint8_t*>(bytes);
    size_t groups = (size_t{length} + 2) / 3;
    std::unique_ptr<char[]> out = std::make_unique_for_overwrite<char[]>(groups * 4 + 1);
    char* o = out.get();
    for (uint32_t i = 0; i < length; i += 3) {
        uint32_t remaining = length - i;
        uint32_t bits = uint32_t{in[i]} << 16;
        if (remaining > 1) {
            bits |= uint32_t{in[i + 1]} << 8;
        }
        if (remaining > 2) {
            bits |= in[i + 2];
        }
        *o++ = kAlphabet[(bits >> 18) & 63];
        *o++ = kAlphabet[(bits >> 12) & 63];
        *o++ = remaining > 1 ? kAlphabet[(bits >> 6) & 63] : '=';
        *o++ = remaining > 2 ? kAlphabet[bits & 63] : '=';
    }
    *o = 0;
    text.Attach(out.release(), false);
    return true;
}

bool Base64Decode(const AnsiString& text, std::unique_ptr<uint8_t[]>& buffer, uint32_t& length) {
    const char* p = text.CStr();
    size_t textLength = static_cast<size_t>(text.Length());
    auto out = std::make_unique_for_overwrite<uint8_t[]>(textLength * 3 / 4 + 4);
    size_t n = 0;
    uint32_t group = 0;
    int values = 0;
    bool padded = false;
    for (; *p != 0; ++p) {
        if (*p == '=') {
            padded = true;
            break;
        }
        int8_t value = kDecode[static_cast<unsigned char>(*p)];
        if (value < 0) {
            continue;
        }
        group = (group << 6) | static_cast<uint32_t>(value);
        if (++values == 4) {
            out[n++] = static_cast<uint8_t>(group >> 16);
            out[n++] = static_cast<uint8_t>(group >> 8);
            out[n++] = static_cast<uint8_t>(group);
            group = 0;
            values = 0;
        }
    }
    bool ok = true;
    if (padded) {
        if (values == 2) {
            out[n++] = static_cast<uint8_t>(group >> 4);
        } else if (values == 3) {
            out[n++] = static_cast<uint8_t>(group >> 10);
            out[n++] = static_cast<uint8_t>(group >> 2);
        } else {
            ok = false;
        }
    } else {
        ok = values == 0;
    }
    if (!ok) {
        buffer.reset();
        length = 0;
        return false;
    }
    out[n] = 0;
    buffer = std::move(out);
    length = static_cast<uint32_t>(n);
    return true;
}
