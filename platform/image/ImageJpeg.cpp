// JPEG files through libjpeg. libjpeg reports errors by calling error_exit, which must not
// return; it jumps back to the setjmp of the call in progress. The functions holding a setjmp
// keep no local object with a destructor, so the jump skips nothing: their buffers belong to
// the caller.

#include "platform/image/ImageCodecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace platform::image {

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(error->jump, 1);
}

void OutputMessage(j_common_ptr /*info*/) {
    // libjpeg's own texts stay inside the kit.
}

void InstallErrorManager(JpegError& error) {
    jpeg_std_error(&error.manager);
    error.manager.error_exit = ErrorExit;
    error.manager.output_message = OutputMessage;
}

// Decodes into image; row is scratch space owned by the caller.
bool DecodeInto(Image& image, std::span<const uint8_t> bytes, std::vector<uint8_t>& row) {
    jpeg_decompress_struct info{};
    JpegError error{};
    InstallErrorManager(error);
    info.err = &error.manager;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    if (!ImageCodecs::Allocate(image, info.image_width, info.image_height, grey ? 8 : 24)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    row.resize(static_cast<size_t>(info.output_width) * info.output_components);
    std::vector<uint32_t>& pixels = ImageCodecs::Pixels(image);
    while (info.output_scanline < info.output_height) {
        const JDIMENSION y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) {
            break;
        }
        uint32_t* out = pixels.data() + static_cast<size_t>(y) * info.output_width;
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
            if (grey) {
                const uint32_t v = row[x];
                out[x] = (v << 16) | (v << 8) | v;
            } else {
                const uint8_t* p = row.data() + static_cast<size_t>(x) * 3;
                out[x] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Encodes into out; row is scratch space owned by the caller. libjpeg allocates the memory
// destination's block with malloc; it is copied to out and freed on every way out.
bool EncodeInto(const Image& image, std::vector<uint8_t>& out, std::vector<uint8_t>& row,
                unsigned char*& memory) {
    jpeg_compress_struct info{};
    JpegError error{};
    InstallErrorManager(error);
    info.err = &error.manager;
    unsigned long size = 0;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = static_cast<JDIMENSION>(image.Width());
    info.image_height = static_cast<JDIMENSION>(image.Height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    row.resize(static_cast<size_t>(image.Width()) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < image.Width(); ++x) {
            const uint32_t p = image.Pixel(x, y);
            row[static_cast<size_t>(x) * 3] = static_cast<uint8_t>(p >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(p >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(p);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    out.assign(memory, memory + size);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool ImageCodecs::DecodeJpeg(Image& image, std::span<const uint8_t> bytes) {
    image.Reset();
    if (bytes.size() < 3) {
        return Fail(image, "not a JPEG file");
    }
    std::vector<uint8_t> row;
    if (!DecodeInto(image, bytes, row)) {
        image.Reset();
        return Fail(image, "JPEG file damaged");
    }
    return true;
}

bool ImageCodecs::EncodeJpeg(const Image& image, std::vector<uint8_t>& out) {
    std::vector<uint8_t> row;
    unsigned char* memory = nullptr;
    const bool written = EncodeInto(image, out, row, memory);
    std::free(memory); // NOLINT(cppcoreguidelines-owning-memory): libjpeg's block
    if (!written) {
        out.clear();
        return Fail(image, "JPEG encoding failed");
    }
    return true;
}

} // namespace platform::image
