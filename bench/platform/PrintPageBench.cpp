// The printing costs of the drawing stand-in: an A4 page at 600 dpi filled by stretching
// half-resolution stripes onto it (one stripe, or sixteen of 2480 x 219 as a stripe limit of
// 1,000,000 pixels gives) and written as a PNG page, and a 4000 x 3000 picture encoded as BMP
// and JPEG as the export does. Peak memory is the process's resident high-water mark.

#include <benchmark/benchmark.h>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Printer.h"
#include "platform/image/Image.h"
#include "testing/ScratchFolder.h"

#include <sys/resource.h>

#include <vector>

namespace {

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A stripe of the map picture as a top-down 32-bit DIB with a simple pattern.
struct Stripe {
    Stripe(int width, int height) : pixels(static_cast<size_t>(width) * height) {
        info.bmiHeader = BITMAPINFOHEADER{40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<uint32_t>(i * 2654435761U) & 0x00FFFFFFU;
        }
    }
    BITMAPINFO info{};
    std::vector<uint32_t> pixels;
};

void BM_A4PageAt600Dpi(benchmark::State& state) {
    const int stripes = static_cast<int>(state.range(0));
    const int stripeHeight = 3508 / stripes;
    const Stripe stripe(2480, stripeHeight);
    ScratchFolder folder("print-bench");
    platform::gdi::PrinterSettings a4;
    a4.outputFolder = std::u16string(folder.Path().begin(), folder.Path().end());
    for (auto _ : state) {
        HDC page = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 4960, 7016, 600);
        for (int i = 0; i < stripes; ++i) {
            StretchDIBits(page, 0, i * 2 * stripeHeight, 4960, 2 * stripeHeight, 0, 0, 2480,
                          stripeHeight, stripe.pixels.data(), &stripe.info, DIB_RGB_COLORS,
                          SRCCOPY);
        }
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        platform::gdi::ReadSurface(page, width, height, pixels);
        platform::image::Image picture(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                picture.SetPixel(x, y, pixels[static_cast<size_t>(y) * width + x]);
            }
        }
        benchmark::DoNotOptimize(
            picture.Save(folder.File("page.png"), platform::image::ImageFormat::Png));
        DeleteDC(page);
    }
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_A4PageAt600Dpi)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Export4000x3000(benchmark::State& state) {
    const auto format = static_cast<platform::image::ImageFormat>(state.range(0));
    platform::image::Image picture(4000, 3000);
    for (int y = 0; y < 3000; ++y) {
        for (int x = 0; x < 4000; ++x) {
            picture.SetPixel(x, y, static_cast<uint32_t>((x * 7) ^ (y * 13)) & 0x00FFFFFFU);
        }
    }
    ScratchFolder folder("export-bench");
    for (auto _ : state) {
        benchmark::DoNotOptimize(picture.Save(folder.File("map"), format));
    }
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_Export4000x3000)
    ->Arg(static_cast<int>(platform::image::ImageFormat::Bmp))
    ->Arg(static_cast<int>(platform::image::ImageFormat::Jpeg))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
