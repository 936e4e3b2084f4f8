// Random bytes as format texts for the formatting engine, and as UTF-8 and UTF-16 for the
// text converters.
//
// A random format can ask for any argument kind at any index, which a real va_list cannot
// answer safely. The engine reads its arguments through an argument source, so this target
// hands it one that answers every read with a value of the kind asked for: integers and
// doubles from the input's tail, strings from a fixed set (null, Latin-1, UTF-8, invalid
// UTF-8, lone surrogates). Width, precision and base arguments stay small.
//
// Output costs time in proportion to the widths and precisions a format asks for; formats
// with digit runs longer than four are skipped so each input stays quick.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/text/FormatArguments.h"
#include "common/text/TextConversion.h"
#include "fuzz/FuzzSeeds.h"

namespace {

class FuzzArguments final : public text::FormatArguments {
public:
    FuzzArguments(const uint8_t* pool, size_t size) : m_pool(pool), m_size(size) {}

    int32_t ReadInt32() override {
        int32_t v = 0;
        Take(&v, sizeof(v));
        return v;
    }
    int32_t ReadParameter() override {
        // Widths, precisions, bases and sizes stay small, with negative ones, bases out of
        // range and the sizes that switch between 32 and 64 bits.
        static constexpr int32_t kValues[] = {0, 1,  -1, 2,  3,   4,  5,
                                              8, 16, 36, 37, -12, 40, INT32_MIN};
        return kValues[Next() % std::size(kValues)];
    }
    int64_t ReadInt64() override {
        int64_t v = 0;
        Take(&v, sizeof(v));
        return v;
    }
    size_t ReadSize() override { return static_cast<size_t>(ReadInt64()); }
    ptrdiff_t ReadPtrdiff() override { return static_cast<ptrdiff_t>(ReadInt64()); }
    double ReadDouble() override {
        static constexpr double kValues[] = {0.0, -0.0, 0.5, 1.0 / 3.0, 1e300, 5e-324, 123456.789};
        const uint8_t b = Next();
        if (b < 64) {
            return kValues[b % std::size(kValues)];
        }
        double v = 0;
        Take(&v, sizeof(v)); // any bit pattern: NaNs, infinities, denormals
        return v;
    }
    const char* ReadNarrowString() override {
        static const char* const kTexts[] = {nullptr,
                                             "",
                                             "abc",
                                             "\xE9t\xE9",
                                             "\xC3\xA9t\xC3\xA9",
                                             "\xE2\x82\xAC",
                                             "\xF0\x9F\x98\x80",
                                             "\xC3",
                                             "\xA9x",
                                             "\xE2\x41\x41\xFC",
                                             "a\n\t\\\x7F"};
        return kTexts[Next() % std::size(kTexts)];
    }
    const char16_t* ReadWideString() override {
        static const char16_t* const kTexts[] = {nullptr,         u"",           u"abc",
                                                 u"\u20AC\u00E9", u"\U0001F600", u"a\xD83D",
                                                 u"\xDC00z",      u"\u0416"};
        return kTexts[Next() % std::size(kTexts)];
    }
    const void* ReadPointer() override {
        static int object;
        return (Next() & 1) != 0 ? &object : nullptr;
    }

private:
    uint8_t Next() { return m_pos < m_size ? m_pool[m_pos++] : 0; }
    void Take(void* out, size_t n) {
        auto* bytes = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < n; ++i) {
            bytes[i] = Next();
        }
    }

    const uint8_t* m_pool;
    size_t m_size;
    size_t m_pos = 0;
};

bool HasLongDigitRun(const char* format) {
    int run = 0;
    for (const char* p = format; *p != 0; ++p) {
        run = (*p >= '0' && *p <= '9') ? run + 1 : 0;
        if (run > 4) {
            return true;
        }
    }
    return false;
}

void FuzzFormat(const uint8_t* data, size_t size) {
    if (size == 0) {
        return;
    }
    const bool utf8Mode = (data[0] & 1) != 0;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    // The format runs to the first zero byte; what follows feeds the arguments.
    const auto* zero = static_cast<const uint8_t*>(std::memchr(rest, 0, restSize));
    const size_t formatLength = zero != nullptr ? static_cast<size_t>(zero - rest) : restSize;
    const std::string format(reinterpret_cast<const char*>(rest), formatLength);
    if (HasLongDigitRun(format.c_str())) {
        return;
    }
    const uint8_t* pool = rest + formatLength;
    const size_t poolSize = restSize - formatLength;

    // The same format into a large and a small buffer: same result, same stored prefix.
    std::vector<char> large(4096);
    std::vector<char> small(7);
    FuzzArguments first(pool, poolSize);
    const int32_t r1 =
        text::FormatWithArguments(large.data(), large.size(), format.c_str(), first, utf8Mode);
    FuzzArguments second(pool, poolSize);
    const int32_t r2 =
        text::FormatWithArguments(small.data(), small.size(), format.c_str(), second, utf8Mode);
    if (r1 != r2) {
        __builtin_trap();
    }
    if (r1 < 0) {
        if (large[0] != 0 || small[0] != 0) {
            __builtin_trap();
        }
        return;
    }
    const size_t storedLarge = std::min<size_t>(static_cast<size_t>(r1), large.size() - 1);
    const size_t storedSmall = std::min<size_t>(static_cast<size_t>(r1), small.size() - 1);
    if (large[storedLarge] != 0 || small[storedSmall] != 0 ||
        std::memcmp(large.data(), small.data(), storedSmall) != 0) {
        __builtin_trap();
    }
}

void FuzzConverters(const uint8_t* data, size_t size) {
    // Exactly sized copies, so a read past the terminator shows.
    std::vector<char> utf8(data, data + size);
    utf8.push_back(0);
    const char* text = utf8.data();
    const size_t length = std::strlen(text);

    Utf8ToLatin1Alloc(text);
    if (auto wide = Utf8ToUtf16Alloc(text)) {
        // Valid UTF-8 comes back unchanged.
        auto again = Utf16ToUtf8Alloc(wide.get());
        if (!again || std::strcmp(again.get(), text) != 0) {
            __builtin_trap();
        }
        Utf16ToLatin1Alloc(wide.get());
    }
    if (auto points = Utf8ToUtf32Alloc(text)) {
        auto again = Utf32ToUtf8Alloc(points.get());
        if (!again || std::strcmp(again.get(), text) != 0) {
            __builtin_trap();
        }
    }
    for (uint32_t n = 0; n < 4; ++n) {
        if (const char* p = Utf8Advance(n, text)) {
            uint32_t count = 0;
            if (p < text || p > text + length || !Utf8CharCount(count, text, p) || count != n) {
                __builtin_trap();
            }
        }
    }
    // A small target: steps stop cleanly when it is full.
    char16_t units[3];
    const char* s = text;
    char16_t* t = units;
    ConvertUtf8ToUtf16(&s, text + length, &t, units + 3, strictConversion);
    if (s < text || s > text + length || t < units || t > units + 3) {
        __builtin_trap();
    }

    // The same bytes as UTF-16 units.
    std::vector<char16_t> wide(size / 2 + 1, 0);
    std::memcpy(wide.data(), data, size / 2 * 2);
    wide.resize(std::char_traits<char16_t>::length(wide.data()) + 1);
    Utf16ToUtf8Alloc(wide.data());
    Utf16ToLatin1Alloc(wide.data());
    char bytes[5];
    const char16_t* ws = wide.data();
    char* bt = bytes;
    ConvertUtf16ToUtf8(&ws, wide.data() + wide.size() - 1, &bt, bytes + sizeof(bytes),
                       strictConversion);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFormat(data, size);
    FuzzConverters(data, size);
    return 0;
}

// The mode byte (odd: UTF-8), the format up to a zero byte, then the argument bytes.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "\x00%d %5.2f %-8s|%x %lld %c %%\x00\x2A\x00\x00\x00\x40\x01\x02",
        "\x01%*.*s %ls %S %p %#o %+e %G\x00\x05\x03\x02\x01\x41\x07",
        "\x01\xC3\xA9t\xC3\xA9 \xE2\x82\xAC %s \xF0\x9F\x98\x80",
    });
    return 0;
}
