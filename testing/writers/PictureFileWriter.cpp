/*
 * Encodes 24-bit pixels held in memory as a GIF or JPEG file on disk. Both writers first check the
 * picture's size against its pixel count, before a file is created. The GIF path then builds a
 * palette and an index per pixel, while the JPEG path feeds the pixels to the library row by row.
 */
#include "testing/writers/PictureFileWriter.h"

#include <cstdio>
#include <gif_lib.h>
#include <jpeglib.h>

#include <algorithm>
#include <memory>

namespace fixtures {

namespace {

constexpr int kPaletteSize = 256;
constexpr int kPaletteBits = 8;

bool SizeMatches(int width, int height, const std::vector<uint32_t>& pixels) {
    return width > 0 && height > 0 &&
           pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
}

} // namespace

bool WriteGifFile(const std::string& path, int width, int height,
                  const std::vector<uint32_t>& pixels) {
    if (!SizeMatches(width, height, pixels)) {
        return false;
    }
    // The palette grows in order of first appearance, so an index is the position at which its
    // colour was first met. The top byte of a pixel is masked off: 0xFF102030 and 0x00102030 share
    // one entry.
    std::vector<uint32_t> colours;
    std::vector<GifByteType> indices;
    indices.reserve(pixels.size());
    for (uint32_t pixel : pixels) {
        auto it = std::find(colours.begin(), colours.end(), pixel & 0xFFFFFFu);
        if (it == colours.end()) {
            // A 257th colour ends the call before the file is opened, so an existing file at the
            // path stays untouched.
            if (colours.size() == kPaletteSize) {
                return false;
            }
            colours.push_back(pixel & 0xFFFFFFu);
            // push_back may move the vector's storage, so the iterator is taken again.
            it = colours.end() - 1;
        }
        indices.push_back(static_cast<GifByteType>(it - colours.begin()));
    }
    // giflib accepts only powers of two as colour map sizes, hence the full 256 entries even for a
    // few colours.
    std::vector<GifColorType> entries(kPaletteSize, GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.size(); ++i) {
        entries[i] = {static_cast<GifByteType>(colours[i] >> 16),
                      static_cast<GifByteType>(colours[i] >> 8),
                      static_cast<GifByteType>(colours[i])};
    }
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) {
        return false;
    }
    ColorMapObject* map = GifMakeMapObject(kPaletteSize, entries.data());
    // The screen descriptor must precede the image descriptor, and that the rows. The image passes
    // no colour map of its own and so uses the screen's.
    bool ok = map != nullptr &&
              EGifPutScreenDesc(gif, width, height, kPaletteBits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y) {
        ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * width, width) == GIF_OK;
    }
    if (map != nullptr) {
        GifFreeMapObject(map);
    }
    // The close stands first so that it runs, and releases the handle, even after an earlier step
    // failed.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    if (!ok) {
        std::remove(path.c_str());
    }
    return ok;
}

bool WriteJpegFile(const std::string& path, int width, int height,
                   const std::vector<uint32_t>& pixels, int quality) {
    if (!SizeMatches(width, height, pixels)) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set earlier; the quality comes later
    // because the defaults would overwrite its tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = pixels[static_cast<size_t>(y) * width + x];
            row[static_cast<size_t>(x) * 3] = static_cast<JSAMPLE>(pixel >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<JSAMPLE>(pixel >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<JSAMPLE>(pixel);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // libjpeg leaves the stream open, so it is closed here, after jpeg_finish_compress has written
    // the end of the image.
    const bool ok = std::fclose(file) == 0;
    if (!ok) {
        std::remove(path.c_str());
    }
    return ok;
}

} // namespace fixtures
