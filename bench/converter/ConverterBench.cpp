// The graphic converter's hot paths: the 256-colour reduction of printing, PNG and JPEG files
// of a large picture through the converter, and recolouring a bitmap pixel by pixel through
// the drawing interface.

#include "converter/Converter.h"
#include "converter/DibConversions.h"
#include "converter/DibLibrary.h"
#include "converter/GdiHandles.h"
#include "platform/com/ComPtr.h"
#include "testing/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A picture with smooth gradients and a few hard edges, as a map export has them.
std::vector<uint32_t> MapLikePicture(int width, int height) {
    // The factors are widened before multiplying, so the pixel count is not computed in int.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Multiplying before dividing keeps the gradient; x / width alone would be 0
            // throughout. At width 4000 the last column gives 254.
            const uint32_t r = static_cast<uint32_t>(x * 255 / width);
            const uint32_t g = static_cast<uint32_t>(y * 255 / height);
            // A checkerboard of 64-pixel squares supplies the hard edges on top of the two
            // gradients.
            const uint32_t b = ((x / 64 + y / 64) % 2) ? 200u : 40u;
            pixels[static_cast<size_t>(y) * width + x] = (r << 16) | (g << 8) | b;
        }
    }
    return pixels;
}

HBITMAP MakeBitmap(int width, int height, const std::vector<uint32_t>& pixels) {
    BITMAPINFO info{};
    // The negative height declares the rows top-down, matching the order in which the pixels are
    // filled; a positive one would turn the picture upside down.
    info.bmiHeader = converter::NewDibHeader(width, -height, 32);
    converter::ScreenDc screen;
    // The caller owns the returned bitmap and has to delete it, which the benchmarks leave to
    // OwnedBitmap.
    return CreateDIBitmap(screen.Get(), &info.bmiHeader, CBM_INIT, pixels.data(), &info,
                          DIB_RGB_COLORS);
}

BSTR Name(const std::string& path) {
    // Widens byte by byte without decoding, so the path must be plain ASCII. The caller frees the
    // returned string.
    const std::u16string wide(path.begin(), path.end());
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

void ReduceDIBColors(benchmark::State& state) {
    constexpr int kSide = 2000;
    converter::OwnedBitmap bitmap(MakeBitmap(kSide, kSide, MapLikePicture(kSide, kSide)));
    // The source is made once before the loop; each pass reduces it into a new block that is
    // released at the end of the pass.
    converter::OwnedBlock dib(converter::DDBToDIB(bitmap.Get(), nullptr, BI_RGB));
    for (auto _ : state) {
        converter::OwnedBlock reduced(converter::ReduceDIBColors(dib.Get(), 8, true, true));
        benchmark::DoNotOptimize(reduced.Get());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(ReduceDIBColors)->Unit(benchmark::kMillisecond);

// Saving (range 0) or loading (range 1) a 4000 x 3000 picture as PNG (format 0) or JPEG.
void PictureFile(benchmark::State& state) {
    constexpr int kWidth = 4000;
    constexpr int kHeight = 3000;
    // Static because the library may call this function several times for one case; all calls and
    // all four cases share the folder.
    static ScratchFolder folder("convbench");
    const bool jpeg = state.range(0) != 0;
    const bool load = state.range(1) != 0;
    ComPtr<IImgrin> object = MakeComObject<converter::CConverter>();
    converter::OwnedBitmap bitmap(MakeBitmap(kWidth, kHeight, MapLikePicture(kWidth, kHeight)));
    BSTR name = Name(folder.Path() + (jpeg ? "/picture.jpg" : "/picture.png"));
    auto save = [&] {
        return jpeg ? object->SaveJPG(ToI4(bitmap.Get()), name)
                    : object->SavePNG(ToI4(bitmap.Get()), name);
    };
    // Saving once before the loop gives the load cases their file. After an error the loop runs no
    // pass, and the function still goes on to free the name.
    if (save() != S_OK) {
        state.SkipWithError("cannot save the picture");
    }
    for (auto _ : state) {
        if (load) {
            LONG width = 0;
            LONG height = 0;
            LONG handle = 0;
            const HRESULT hr = jpeg ? object->LoadJPG(name, 0, &width, &height, &handle)
                                    : object->LoadPNG(name, 0, &width, &height, &handle);
            // Takes over the loaded bitmap so that it is deleted within the pass. Without it, each
            // pass would leave a picture of 12 million pixels behind.
            converter::OwnedBitmap loaded(FromI4<HBITMAP>(handle));
            benchmark::DoNotOptimize(hr);
        } else {
            benchmark::DoNotOptimize(save());
        }
    }
    SysFreeString(name);
    // Counts pixels, so the rates of the formats and directions can be compared directly.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.SetLabel(std::string(jpeg ? "JPEG " : "PNG ") + (load ? "load" : "save"));
}
BENCHMARK(PictureFile)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void DDBChangeColor(benchmark::State& state) {
    constexpr int kSide = 1000;
    std::vector<uint32_t> pixels(kSide * kSide, 0xFFFFFF);
    // Every third pixel is coloured, 333,334 of the million. As 1,000 is not divisible by 3, the
    // coloured pixels shift from row to row and form diagonals.
    for (size_t i = 0; i < pixels.size(); i += 3) {
        // Red and blue are equal here, so the value means the same colour in the pixel layout and
        // in the COLORREF used below, although their byte orders differ.
        pixels[i] = 0xFF00FF;
    }
    converter::OwnedBitmap bitmap(MakeBitmap(kSide, kSide, pixels));
    converter::MemoryDc memory(nullptr);
    // Declared after the bitmap and the device context, so it is destroyed before either of them.
    converter::Selection selected(memory.Get(), bitmap.Get());
    ComPtr<IImgrin> object = MakeComObject<converter::CConverter>();
    LONG handle = ToI4(bitmap.Get());
    bool flip = false;
    for (auto _ : state) {
        // Alternate between the two colours so each run changes a third of the pixels.
        const COLORREF from = flip ? RGB(0, 255, 0) : RGB(255, 0, 255);
        const COLORREF to = flip ? RGB(255, 0, 255) : RGB(0, 255, 0);
        benchmark::DoNotOptimize(object->DDBChangeColor(&handle, ToI4(memory.Get()), from, to));
        // Without the swap, only the first pass would find pixels to change, and the later ones
        // would time the comparison alone.
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(DDBChangeColor)->Unit(benchmark::kMillisecond);

} // namespace
