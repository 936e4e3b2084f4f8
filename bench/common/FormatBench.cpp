// The formatting engine against the C library's vsnprintf on typical log lines, and UTF-8 to
// UTF-16 conversion throughput.

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/text/FormatEngine.h"
#include "common/text/TextConversion.h"

namespace {

// FormatToBuffer takes a va_list, so this wrapper turns the variable arguments into one. Library
// does the same for vsnprintf, which gives both sides the same calling overhead.
int32_t Engine(char* buffer, size_t size, bool utf8Mode, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t n = FormatToBuffer(buffer, size, format, args, utf8Mode);
    va_end(args);
    return n;
}

int Library(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The formats are the benchmark's own cases, handed on as the engine gets them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::vsnprintf(buffer, size, format, args);
#pragma GCC diagnostic pop
    va_end(args);
    return n;
}

// Which engine runs: 0 the C library, 1 byte mode, 2 UTF-8 mode.
template <typename... Args>
void RunFormat(benchmark::State& state, const char* format, Args... args) {
    // Has to stay an array in this function, because sizeof would give the size of a pointer
    // otherwise. The result fits easily in all the cases below.
    char buffer[256];
    for (auto _ : state) {
        int n = 0;
        // The choice is made inside the timed loop, but it costs the same few instructions for
        // each engine and so does not shift the comparison.
        switch (state.range(0)) {
        case 0:
            n = Library(buffer, sizeof(buffer), format, args...);
            break;
        case 1:
            n = Engine(buffer, sizeof(buffer), false, format, args...);
            break;
        default:
            n = Engine(buffer, sizeof(buffer), true, format, args...);
            break;
        }
        benchmark::DoNotOptimize(n);
        // Keeps the written text alive as well as the length, so the compiler cannot drop the
        // formatting.
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == 0   ? "vsnprintf"
                   : state.range(0) == 1 ? "engine bytes"
                                         : "engine utf8");
}

void BM_LogTileLoaded(benchmark::State& state) {
    // The arguments pass through a variable argument list without conversion to the format's
    // types, so each must match its specifier: %u gets 17u, and %p below gets a void pointer.
    RunFormat(state, "%s: tile %d/%d level %d loaded in %u ms", "GeoAccess", 1234, 5678, 3, 17u);
}
void BM_LogPointer(benchmark::State& state) {
    RunFormat(state, "Creating FileCache at Address %p", static_cast<void*>(&state));
}
void BM_GridPosition(benchmark::State& state) {
    RunFormat(state, "(%d;%d;%d;%d;%d)", 3, 65537, 12, 200, 7);
}
void BM_Coordinates(benchmark::State& state) {
    RunFormat(state, "%.6f;%.6f", 8.6821267, 50.1109221);
}
void BM_PaddedHex(benchmark::State& state) {
    // Covers left alignment, zero padding, a fixed width and the literal percent sign. The text is
    // "Routing     |0000beef| 99.5%".
    RunFormat(state, "%-12s|%08x|%5.1f%%", "Routing", 0xBEEFu, 99.5);
}
// DenseRange(0, 2) runs each case with 0, 1 and 2, the values the switch in RunFormat tells apart.
BENCHMARK(BM_LogTileLoaded)->DenseRange(0, 2);
BENCHMARK(BM_LogPointer)->DenseRange(0, 2);
BENCHMARK(BM_GridPosition)->DenseRange(0, 2);
BENCHMARK(BM_Coordinates)->DenseRange(0, 2);
BENCHMARK(BM_PaddedHex)->DenseRange(0, 2);

// Street names as map data holds them: mostly ASCII, some Latin letters with marks, now and
// then a character outside Latin-1 and one above U+FFFF.
std::string MakeText(size_t bytes) {
    // The first word is split in two so that its "e" is not read as a further digit of \x9F; the
    // parentheses mark both pieces as one entry.
    static const char* const kWords[] = {("Hauptstra\xC3\x9F"
                                          "e "),
                                         "Rue de la Paix ",
                                         "\xC3\x85sgatan ",
                                         "Main Street ",
                                         "\xE2\x82\xAC-Platz ",
                                         "\xF0\x9F\x9A\x97 ",
                                         "G\xC3\xB6rlitzer Weg ",
                                         "Via Roma "};
    std::string text;
    // Whole words are added until the size is reached, so no character is cut in half, but the
    // text can be up to 14 bytes longer than asked.
    for (size_t i = 0; text.size() < bytes; ++i) {
        // Walks backwards through the eight words and shifts by one every third step, so the order
        // does not simply repeat: 0, 7, 6, 6, 5, 4.
        text += kWords[(i * 7 + i / 3) % std::size(kWords)];
    }
    return text;
}

void BM_Utf8ToUtf16Alloc(benchmark::State& state) {
    const std::string text = MakeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // The result belongs to this pass, so releasing it is timed along with the conversion.
        auto wide = Utf8ToUtf16Alloc(text.c_str());
        benchmark::DoNotOptimize(wide.get());
    }
    // Counts the real length, since MakeText may overshoot the requested one.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToUtf16Alloc)->Arg(64)->Arg(64 << 10);

void BM_ConvertUtf8ToUtf16(benchmark::State& state) {
    const std::string text = MakeText(static_cast<size_t>(state.range(0)));
    // One UTF-16 unit per byte is always enough: one to three bytes give one unit, and four bytes
    // give two.
    std::u16string target(text.size(), u'\0');
    for (auto _ : state) {
        // Both pointers go to the converter by address, so each pass sets them back to the start
        // of the text and of the target.
        const char* s = text.data();
        char16_t* t = target.data();
        const int r = ConvertUtf8ToUtf16(&s, text.data() + text.size(), &t,
                                         target.data() + target.size(), strictConversion);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvertUtf8ToUtf16)->Arg(64 << 10);

} // namespace
