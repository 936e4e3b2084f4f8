// The raster core drawing shapes from arbitrary bytes into a small surface that sits inside a
// larger guarded buffer: every primitive, every raster operation and pen width, coordinates of
// any size including huge and negative ones. No pixel outside the surface may change, and the
// Custom-mode callback must only ever be handed pixels of the surface.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzSeeds.h"
#include "kernel/rendering/raster/HatchPattern.h"
#include "kernel/rendering/raster/RasterCore.h"

namespace {

constexpr int32_t kWidth = 23;
constexpr int32_t kHeight = 17;
constexpr size_t kGuard = 4096; // words before and after the surface
constexpr uint32_t kGuardValue = 0xA5C3E1F7;

// The two surfaces' first pixels.
const uint32_t* g_surfaces[2] = {nullptr, nullptr};

int CheckedCallback(int32_t x, int32_t y, uint32_t colour, uint32_t* pixels, int32_t count) {
    // The run must be pixel (x, y) onward of one of the surfaces, inside its row.
    const ptrdiff_t index = static_cast<ptrdiff_t>(y) * kWidth + x;
    if (count <= 0 || x < 0 || y < 0 || x + count > kWidth || y >= kHeight ||
        (pixels != g_surfaces[0] + index && pixels != g_surfaces[1] + index)) {
        std::abort();
    }
    for (int32_t i = 0; i < count; ++i) {
        pixels[i] = colour ^ 0x00010101;
    }
    return 0;
}

// Values taken from the input in order; zeros once it runs out.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_offset >= m_size; }
    uint32_t Bytes(int n) {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i) {
            value |= uint32_t{m_offset < m_size ? m_data[m_offset] : uint8_t{0}} << (8 * i);
            ++m_offset;
        }
        return value;
    }
    // A coordinate: mostly near the surface, sometimes anywhere in 32 bits.
    int32_t Coordinate() {
        const uint8_t kind = static_cast<uint8_t>(Bytes(1));
        if ((kind & 3) == 0) {
            return static_cast<int32_t>(Bytes(4));
        }
        return static_cast<int32_t>(static_cast<int8_t>(Bytes(1))) - 8 + (kind >> 2);
    }
    RasterPoint Point() { return {Coordinate(), Coordinate()}; }
    // Sizes whose walks are linear in them stay below 4096.
    int32_t Size() { return static_cast<int32_t>(Bytes(2) & 0x1FFF) - 0x100; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t area = static_cast<size_t>(kWidth) * kHeight;
    std::vector<uint32_t> buffer(area + 2 * kGuard, kGuardValue);
    std::vector<uint32_t> second(area, 0);
    uint32_t* pixels = buffer.data() + kGuard;
    std::fill_n(pixels, area, 0x00FFFFFF);
    g_surfaces[0] = pixels;
    g_surfaces[1] = second.data();

    // A new core for every input, built in the same memory each time: the core's polygon
    // tables are large, and fresh pages for them cost more than the drawing.
    alignas(RasterCore) static unsigned char storage[sizeof(RasterCore)];
    const std::unique_ptr<RasterCore, void (*)(RasterCore*)> core(
        new (storage) RasterCore(), [](RasterCore* built) { built->~RasterCore(); });
    RasterSurfaceRecord record;
    RasterSurfaceRecord other;
    core->AttachSurface(record, pixels, kWidth, kHeight);
    core->AttachSurface(other, second.data(), kWidth, kHeight);
    core->ActivateSurface(record);
    core->SetPixelCallback(&CheckedCallback);
    HatchPattern hatch(1, 0x00FFFFFF, 0);
    const uint32_t dash = 0xF0F0F0F0;
    std::vector<RasterPoint> points;
    std::vector<uint32_t> block;

    bool large = false;
    Input in(data, size);
    for (int command = 0; command < 64 && !in.Empty(); ++command) {
        const uint8_t op = static_cast<uint8_t>(in.Bytes(1));
        core->SetRasterOp(op & 3);
        core->SetPenWidth(static_cast<uint16_t>((op >> 2) & 7) * static_cast<uint16_t>(op >> 5));
        switch (in.Bytes(1) % 24) {
        case 0:
            core->Line(in.Point(), in.Point());
            break;
        case 1:
            core->Plot(in.Coordinate(), in.Coordinate());
            break;
        case 2:
            core->DashedLine(in.Point(), in.Point(), &dash, static_cast<int32_t>(in.Bytes(1) % 40));
            break;
        case 3:
            core->RectangleOutline(in.Point(), {in.Coordinate(), in.Coordinate()});
            break;
        case 4:
            core->CircleOutline(in.Point(), in.Size());
            break;
        case 5:
            core->EllipseOutline(in.Point(), {in.Size(), in.Size()});
            break;
        case 6:
            core->RoundRectOutline(in.Point(), {in.Coordinate(), in.Coordinate()}, in.Size());
            break;
        case 7:
            core->FillRect(in.Point(), {in.Coordinate(), in.Coordinate()});
            break;
        case 8:
            core->FillCircle(in.Point(), in.Size());
            break;
        case 9:
            core->FillEllipse(in.Point(), {in.Size(), in.Size()});
            break;
        case 10:
            core->FillRoundRect(in.Point(), {in.Coordinate(), in.Coordinate()}, in.Size());
            break;
        case 11:
        case 12: {
            points.clear();
            const uint32_t n = in.Bytes(1) % 24;
            for (uint32_t i = 0; i < n; ++i) {
                points.push_back(in.Point());
            }
            core->SetAntiAliasing(static_cast<uint8_t>(in.Bytes(1) & 1));
            hatch.SetKind(static_cast<int32_t>(in.Bytes(1) % 7));
            const FillPattern* pattern = (op & 16) != 0 ? hatch.Descriptor() : nullptr;
            if (!points.empty() && (op & 64) != 0 && !large) {
                // The large path: the same outline repeated up to 5000 points and more, once an
                // input (each fill walks every edge on every row, so more would only repeat it).
                large = true;
                const size_t base = points.size();
                while (points.size() < 5000 + (op & 7)) {
                    points.push_back(points[points.size() % base]);
                }
            }
            core->FillPolygon(points.data(), static_cast<uint16_t>(points.size()), pattern);
            if (command % 2 == 0) {
                core->Polyline(points.data(),
                               static_cast<uint16_t>(std::min<size_t>(points.size(), 40)));
            } else {
                core->PolygonOutline(points.data(),
                                     static_cast<uint16_t>(std::min<size_t>(points.size(), 40)));
            }
            break;
        }
        case 13: {
            points.clear();
            const uint32_t n = in.Bytes(1) % 16;
            for (uint32_t i = 0; i < n; ++i) {
                points.push_back(in.Point());
            }
            core->SetMinSegmentLength(static_cast<int32_t>(in.Bytes(1) % 8));
            core->AaWidePolyline(points.data(), static_cast<int32_t>(points.size()),
                                 static_cast<int32_t>(in.Bytes(1) % 24));
            break;
        }
        case 14:
            core->AaThinLine(in.Point(), in.Point());
            break;
        case 15: {
            const int64_t a0 = in.Coordinate();
            const int64_t a1 = in.Coordinate();
            core->AaSpan(a0, a1, in.Coordinate(), static_cast<int32_t>(in.Bytes(1) % 3));
            break;
        }
        case 16: {
            const int32_t w = static_cast<int32_t>(in.Bytes(1) % 40);
            const int32_t h = static_cast<int32_t>(in.Bytes(1) % 40);
            block.assign(static_cast<size_t>(w) * static_cast<size_t>(h), in.Bytes(4));
            const uint8_t transparent[3] = {0, 0, 0};
            core->SetAnchorFlags(static_cast<uint8_t>(in.Bytes(1)));
            core->DrawPixels(in.Point(), block.data(), w, h, (op & 1) != 0 ? transparent : nullptr);
            break;
        }
        case 17:
            core->SaveRegion(in.Point(), in.Coordinate(), in.Coordinate());
            core->RestoreRegion();
            break;
        case 18: {
            int32_t params[5];
            for (int32_t& p : params) {
                p = in.Coordinate();
            }
            params[4] = in.Size();
            const int32_t kind = static_cast<int32_t>(in.Bytes(1) % 3);
            if ((op & 1) != 0) {
                RasterCore::CopySurfaceArea(record, other, kind, params);
            } else {
                RasterCore::CopySurfaceArea(other, record, kind, params);
            }
            break;
        }
        case 19:
            RasterCore::ChangeBrightness(record, static_cast<int8_t>(in.Bytes(1)));
            break;
        case 20:
            RasterCore::Mosaic(record, static_cast<int8_t>(in.Bytes(1)));
            break;
        case 21:
            core->SetTransparency(static_cast<uint8_t>(in.Bytes(1)));
            core->SetPenColour(in.Bytes(3));
            break;
        case 22:
            core->ActivateSurface((op & 1) != 0 ? other : record);
            RasterCore::CopySurface(other, record);
            break;
        default:
            core->SetPixel(in.Point(), in.Bytes(4));
            core->Clear();
            break;
        }
    }
    for (size_t i = 0; i < kGuard; ++i) {
        if (buffer[i] != kGuardValue || buffer[kGuard + area + i] != kGuardValue) {
            std::abort();
        }
    }
    core->SetPixelCallback(nullptr);
    return 0;
}

// Command lists in the form above: a stamp of width 4 at the last column of 32 bits (an input
// that once overflowed the stamp's walk); lines, outlines and fills on the surface; and
// anti-aliased lines, dashes and far-away coordinates.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string bytes;
    // An operation byte (raster operation in bits 0-1, pen width ((op >> 2) & 7) * (op >> 5)),
    // then the command; coordinates near the surface or of 32 bits; sizes.
    auto command = [&](uint8_t op, uint8_t kind) {
        bytes += static_cast<char>(op);
        bytes += static_cast<char>(kind);
    };
    auto near = [&](std::initializer_list<int8_t> values) {
        for (const int8_t value : values) {
            bytes += '\x01';
            bytes += static_cast<char>(value + 8);
        }
    };
    auto wide = [&](int32_t value) {
        bytes += '\0';
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    auto size = [&](int32_t value) {
        const auto stored = static_cast<uint16_t>(value + 0x100);
        bytes.append(reinterpret_cast<const char*>(&stored), sizeof stored);
    };
    auto take = [&] { return std::exchange(bytes, std::string()); };

    const std::string overflow("\x4B\xC1\x00\xFE\xFF\xFF\x7F\x02", 8);
    command(0x24, 0); // a line of width 1
    near({2, 3, 20, 14});
    command(0x48, 8); // a filled circle, pen width 4
    near({11, 8});
    size(9);
    command(0x01, 3); // an inverted rectangle outline
    near({1, 1, 10, 6});
    command(0x32, 11); // a hatched polygon, blended, pen width 4, with a polyline
    bytes += '\x04';
    near({0, 0, 22, 2, 18, 16, -3, 12});
    bytes += "\x01\x03";
    command(0x6C, 10); // a filled rounded rectangle, pen width 9
    near({3, 2, 15, 11});
    size(4);
    const std::string shapes = take();
    command(0x20, 13); // a wide anti-aliased polyline
    bytes += '\x03';
    near({1, 1, 20, 5, 4, 15});
    bytes += "\x02\x06";
    command(0x29, 2); // a dashed line from far outside, inverted, pen width 2
    wide(-100000);
    near({5});
    wide(100000);
    near({9});
    bytes += '\x10';
    command(0x03, 14); // a thin anti-aliased line, Custom
    near({0, 16, 22, 0});
    command(0x00, 5); // an ellipse outline around a far corner
    wide(INT32_MAX);
    wide(INT32_MIN);
    size(4000);
    size(7);
    const std::string lines = take();
    fuzzseeds::Write({overflow, shapes, lines});
    return 0;
}
