// Filled polygons and wide polylines per second at map-like sizes, drawn by the raster core
// and, for comparison only, by Cairo into the same kind of 32-bit buffer in this process.
#include "kernel/rendering/raster/RasterCore.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#ifdef CARTAVION_BENCH_CAIRO
#include <cairo.h>
#endif

namespace {

// Measures fills and strokes on fixed sets of 256 shapes, which are generated before each timed
// loop. Polygons and Polylines start a new Sequence with the same seed on every call, so each
// benchmark, Cairo's included, gets identical input. Surface and CairoSurface each pair a white
// pixel buffer with a drawing object that writes into it. The buffer is not cleared between
// rounds, so later rounds paint over earlier ones and the time holds no clearing.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int32_t kShapes = 256;

// A fixed linear congruential sequence, so every run draws the same shapes.
class Sequence {
public:
    // Returns a value from lo to hi, both included; hi must not be below lo. Next(10, 80) takes
    // the remainder by 71, 0 to 70, and adds 10. The shift keeps the upper 31 bits of the state,
    // which are better mixed than the low ones.
    int32_t Next(int32_t lo, int32_t hi) {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return lo + static_cast<int32_t>((m_state >> 33) % static_cast<uint64_t>(hi - lo + 1));
    }

private:
    uint64_t m_state = 42;
};

using Shape = std::vector<RasterPoint>;

// Area features: blobs of 12 to 60 vertices, 20 to 160 pixels across, some reaching off the
// surface, a few with crossing edges.
std::vector<Shape> Polygons() {
    Sequence s;
    std::vector<Shape> shapes;
    for (int32_t i = 0; i < kShapes; ++i) {
        const int32_t cx = s.Next(-60, kWidth + 60);
        const int32_t cy = s.Next(-60, kHeight + 60);
        const int32_t radius = s.Next(10, 80);
        const int32_t n = s.Next(12, 60);
        // Every eighth shape, 32 of the 256, has crossing edges.
        const bool crossing = i % 8 == 0;
        Shape shape;
        for (int32_t k = 0; k < n; ++k) {
            // With the factor 3 the vertices run three times round the centre instead of once,
            // which makes the outline cross itself.
            const double angle = 2.0 * 3.14159265358979 * k * (crossing ? 3 : 1) / n;
            // Varies each vertex between 0.7 and 1.0 of the radius, so a radius of 80 gives
            // distances from 56 to 80.
            const double r = radius * (0.7 + 0.3 * s.Next(0, 100) / 100.0);
            shape.push_back({cx + static_cast<int32_t>(r * std::cos(angle)),
                             cy + static_cast<int32_t>(r * std::sin(angle))});
        }
        shapes.push_back(shape);
    }
    return shapes;
}

// Roads: random walks of 30 points with steps of 5 to 40 pixels.
std::vector<Shape> Polylines() {
    Sequence s;
    std::vector<Shape> shapes;
    for (int32_t i = 0; i < kShapes; ++i) {
        RasterPoint p{s.Next(0, kWidth), s.Next(0, kHeight)};
        // The braces make a vector holding the one starting point; the loop adds 29 more. The walk
        // is not clamped, so a road may leave the surface.
        Shape shape{p};
        for (int32_t k = 1; k < 30; ++k) {
            p.x += s.Next(-40, 40);
            p.y += s.Next(-40, 40);
            shape.push_back(p);
        }
        shapes.push_back(shape);
    }
    return shapes;
}

// The core draws into the pixel vector through a raw pointer, so the vector keeps its size for the
// life of the struct. The core is declared last and is therefore destroyed before the record and
// the pixels.
struct Surface {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight, 0x00FFFFFF);
    RasterSurfaceRecord record;
    std::unique_ptr<RasterCore> core = std::make_unique<RasterCore>();

    explicit Surface(uint16_t penWidth) {
        core->AttachSurface(record, pixels.data(), kWidth, kHeight);
        core->ActivateSurface(record);
        core->SetPenColour(0x00336699);
        core->SetPenWidth(penWidth);
    }
};

void CoreFillPolygons(benchmark::State& state) {
    const std::vector<Shape> shapes = Polygons();
    Surface surface(1);
    surface.core->SetAntiAliasing(static_cast<uint8_t>(state.range(0)));
    for (auto _ : state) {
        for (const Shape& shape : shapes) {
            surface.core->FillPolygon(shape.data(), static_cast<uint16_t>(shape.size()), nullptr);
        }
        benchmark::DoNotOptimize(surface.pixels.data());
    }
    // Counts shapes, not rounds, so the reported rate is polygons per second: ten rounds are 2560
    // items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kShapes);
}
BENCHMARK(CoreFillPolygons)->Arg(0)->Arg(1)->ArgName("antialiased");

void CoreWidePolylines(benchmark::State& state) {
    const std::vector<Shape> shapes = Polylines();
    Surface surface(static_cast<uint16_t>(state.range(0)));
    for (auto _ : state) {
        for (const Shape& shape : shapes) {
            surface.core->Polyline(shape.data(), static_cast<uint16_t>(shape.size()));
        }
        benchmark::DoNotOptimize(surface.pixels.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kShapes);
}
BENCHMARK(CoreWidePolylines)->Arg(3)->Arg(5)->Arg(9)->ArgName("width");

void CoreAntiAliasedPolylines(benchmark::State& state) {
    const std::vector<Shape> shapes = Polylines();
    Surface surface(1);
    for (auto _ : state) {
        for (const Shape& shape : shapes) {
            // The width goes in with each call here, while the pen set up by Surface stays at 1.
            surface.core->AaWidePolyline(shape.data(), static_cast<int32_t>(shape.size()),
                                         static_cast<int32_t>(state.range(0)));
        }
        benchmark::DoNotOptimize(surface.pixels.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kShapes);
}
BENCHMARK(CoreAntiAliasedPolylines)->Arg(3)->Arg(5)->Arg(9)->ArgName("width");

#ifdef CARTAVION_BENCH_CAIRO

struct CairoSurface {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight, 0x00FFFFFF);
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;

    explicit CairoSurface(bool antialiased) {
        // Cairo borrows the buffer and does not copy it. The format takes four bytes per pixel
        // with the top byte unused, so a row is 4096 bytes long.
        surface =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                CAIRO_FORMAT_RGB24, kWidth, kHeight, kWidth * 4);
        cr = cairo_create(surface);
        // These are red 153, green 102 and blue 51, the same colour as the core's 0x00336699 read
        // as a colour reference.
        cairo_set_source_rgb(cr, 0.6, 0.4, 0.2);
        cairo_set_antialias(cr, antialiased ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    }
    // Runs before the pixel vector is freed, so Cairo lets go of the buffer while it still exists.
    ~CairoSurface() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    CairoSurface(const CairoSurface&) = delete;
    CairoSurface& operator=(const CairoSurface&) = delete;

    // Adds an outline to the current path; the fill or stroke that follows clears it again, so
    // shapes do not pile up. The shape must not be empty. The half pixel moves points to pixel
    // centres, since Cairo's whole coordinates lie on pixel edges.
    void Path(const Shape& shape) {
        cairo_move_to(cr, shape[0].x + 0.5, shape[0].y + 0.5);
        for (size_t i = 1; i < shape.size(); ++i) {
            cairo_line_to(cr, shape[i].x + 0.5, shape[i].y + 0.5);
        }
    }
};

void CairoFillPolygons(benchmark::State& state) {
    const std::vector<Shape> shapes = Polygons();
    CairoSurface c(state.range(0) != 0);
    // Under this rule a part of a crossing polygon that is enclosed twice stays empty, and one
    // enclosed three times is filled.
    cairo_set_fill_rule(c.cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (auto _ : state) {
        for (const Shape& shape : shapes) {
            c.Path(shape);
            cairo_close_path(c.cr);
            cairo_fill(c.cr);
        }
        // Completes pending drawing into the buffer, and inside the loop, so that its cost is
        // counted.
        cairo_surface_flush(c.surface);
        benchmark::DoNotOptimize(c.pixels.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kShapes);
}
BENCHMARK(CairoFillPolygons)->Arg(0)->Arg(1)->ArgName("antialiased");

void CairoWidePolylines(benchmark::State& state) {
    const std::vector<Shape> shapes = Polylines();
    CairoSurface c(state.range(1) != 0);
    cairo_set_line_width(c.cr, static_cast<double>(state.range(0)));
    cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(c.cr, CAIRO_LINE_JOIN_ROUND);
    for (auto _ : state) {
        for (const Shape& shape : shapes) {
            c.Path(shape);
            cairo_stroke(c.cr);
        }
        cairo_surface_flush(c.surface);
        benchmark::DoNotOptimize(c.pixels.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kShapes);
}
// The product gives six runs, each width without and with antialiasing; range(0) is the width and
// range(1) the switch.
BENCHMARK(CairoWidePolylines)->ArgsProduct({{3, 5, 9}, {0, 1}})->ArgNames({"width", "antialiased"});

#endif

} // namespace
