/*
 * Holds a small BMP image as Base64 text inside the program and hands it out in two forms: the
 * text itself, or the decoded file bytes. The text needs no preparation. The bytes are decoded
 * from the same text when first asked for and then kept in a function-local static, so later calls
 * only return a view of them. Callers own neither result and must not free them.
 */
#include "kernel/rendering/raster/WoodlandPattern.h"

#include "common/text/AnsiString.h"
#include "common/text/Base64.h"

#include <memory>
#include <vector>

namespace {

// A 32 x 29 BMP at 24 bits per pixel (2,838 bytes): the woodland green (red 194, green 235,
// blue 176) with 96 dots of (135, 193, 110) on every other row of the lower 24 rows, four
// pixels apart and staggered from row to row. Its first pixel is the background.
const char kWoodland[] =
    "Qk0WCwAAAAAAADYAAAAoAAAAIAAAAB0AAAABABgAAAAAAOAKAADEDgAAxA4AAAAAAAAAAAAAsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvC"
    "sOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGH"
    "sOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGH"
    "sOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvC"
    "bsGHsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvC"
    "bsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvC"
    "sOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvC"
    "sOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCbsGHsOvC"
    "sOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGH"
    "sOvCsOvCsOvCbsGHsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGH"
    "sOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvC"
    "bsGHsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvC"
    "bsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvC"
    "sOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvC"
    "sOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCbsGHsOvC"
    "sOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGHsOvCsOvCsOvCbsGH"
    "sOvCsOvCsOvCbsGHsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvCsOvC"
    "sOvCsOvCsOvC";

} // namespace

// The adjacent literals join into one null-terminated string without line breaks. The pointer
// refers to static storage, so it stays valid for the whole run.
const char* WoodlandPatternBase64() noexcept {
    return kWoodland;
}

// An empty span means the text could not be decoded, so check for it before reading a BMP header.
// Unlike the text accessor this one may throw, since decoding allocates memory.
std::span<const uint8_t> WoodlandPatternBmp() {
    // The language runs this initialiser once, and threads that arrive meanwhile wait for it. A
    // decode that reports failure is kept as an empty vector and not tried again; an exception
    // leaves the static uninitialised, so the next call repeats the work.
    static const std::vector<uint8_t> bytes = [] {
        std::unique_ptr<uint8_t[]> buffer;
        uint32_t length = 0;
        std::vector<uint8_t> decoded;
        if (Base64Decode(AnsiString(kWoodland), buffer, length) && buffer) {
            // The bytes are copied because buffer releases its array when the lambda ends. For the
            // image size given above, a row is 32 * 3 = 96 bytes, already a multiple of four and
            // so unpadded; 29 rows make 2,784 bytes, and the 54 header bytes bring the length to
            // 2,838.
            decoded.assign(buffer.get(), buffer.get() + length);
        }
        return decoded;
    }();
    // The vector is not changed after its initialisation, so spans from different calls refer to
    // the same bytes and stay valid until static objects are destroyed at program exit.
    return bytes;
}
