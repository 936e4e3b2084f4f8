/*
 * Writes and reads 8-bit PNG pictures with libpng, converting between its R, G, B bytes and
 * 0x00RRGGBB pixels. Write checks the size, opens the file, lets WriteTo encode it, and deletes
 * the file when encoding or flushing fails. ReadPng takes the reverse path through ReadFrom. In
 * both directions a libpng error jumps back to the setjmp point of the function that created the
 * libpng structs, which frees them and returns false.
 */
#include "testing/writers/PngWriter.h"

#include "platform/base/StdioFile.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace fixtures {
namespace {

constexpr int kMaxSide = 1 << 16;

class LibpngWriter final : public PngWriter {
public:
    bool Write(const std::string& path, int width, int height,
               const std::vector<uint32_t>& pixels) override {
        // Runs before the file is opened, so a refused size leaves an existing file at the path
        // untouched. The product is formed in size_t because two sides of 65536 give 2^32, too
        // much for a 32-bit int.
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
            pixels.size() != static_cast<size_t>(width) * height) {
            return false;
        }
        // The inner scope ends the file handle's life before std::remove runs; Windows does not
        // delete a file that stdio still holds open.
        bool written = false;
        {
            platform::base::StdioFile file = platform::base::OpenStdioFile(path.c_str(), "wb");
            if (!file) {
                return false;
            }
            written = WriteTo(file.get(), width, height, pixels);
            // Flushing pushes stdio's buffered bytes out while a failure, such as a full disk, can
            // still turn the result false. fflush stands first so that it runs even after a failed
            // encode.
            written = std::fflush(file.get()) == 0 && written;
        }
        if (!written) {
            std::remove(path.c_str());
        }
        return written;
    }

private:
    static bool WriteTo(std::FILE* file, int width, int height,
                        const std::vector<uint32_t>& pixels) {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (!png) {
            return false;
        }
        png_infop info = png_create_info_struct(png);
        // Allocated before setjmp, so that the return after a longjmp still runs its destructor.
        std::vector<png_byte> row(static_cast<size_t>(width) * 3);
        // libpng reports errors by longjmp; nothing with a destructor is created below.
        if (!info || setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            return false;
        }
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
                // Stores red first: 0x00112233 at x = 2 becomes 11 22 33 (hex) in row bytes 6 to
                // 8. The top byte of the pixel is dropped.
                row[static_cast<size_t>(x) * 3] = static_cast<png_byte>((p >> 16) & 0xFF);
                row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>((p >> 8) & 0xFF);
                row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(p & 0xFF);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return true;
    }
};

// The row buffer belongs to the caller: locals changed after setjmp would be indeterminate
// after libpng's longjmp.
bool ReadFrom(std::FILE* file, int& width, int& height, std::vector<uint32_t>& pixels,
              std::vector<png_byte>& row) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    const int channels = type == PNG_COLOR_TYPE_RGB ? 3 : type == PNG_COLOR_TYPE_RGBA ? 4 : 0;
    // Grey and palette pictures have channels == 0 and are refused here. The sides are bounded
    // before they decide how much memory is allocated.
    if (channels == 0 || png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || w == 0 || h == 0 ||
        w > kMaxSide || h > kMaxSide) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // From here on the caller's outputs change, so a false return caused by a damaged row can
    // leave a new size and partly filled pixels.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    pixels.assign(static_cast<size_t>(w) * h, 0);
    row.resize(static_cast<size_t>(w) * channels);
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (png_uint_32 x = 0; x < w; ++x) {
            // Steps by the file's own pixel size, 3 or 4 bytes; in RGBA the fourth byte, alpha, is
            // skipped.
            const png_byte* p = row.data() + static_cast<size_t>(x) * channels;
            pixels[static_cast<size_t>(y) * w + x] =
                (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
        }
    }
    // Reads on to the closing chunk, so a file cut off after its last row fails as well.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

std::unique_ptr<PngWriter> MakeLibpngWriter() {
    return std::make_unique<LibpngWriter>();
}

PngWriter& DefaultPngWriter() {
    static LibpngWriter writer;
    return writer;
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels) {
    platform::base::StdioFile file = platform::base::OpenStdioFile(path.c_str(), "rb");
    std::vector<png_byte> row;
    return file && ReadFrom(file.get(), width, height, pixels, row);
}

} // namespace fixtures
