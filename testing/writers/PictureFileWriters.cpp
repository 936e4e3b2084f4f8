/*
 * Produces picture files and raw row data whose contents the caller controls closely, and reads
 * back one part of a JPEG file. A BMP is assembled in memory: the row helpers flip and pad a
 * top-down picture into the stored form that the layout writer appends unchanged, and the byte
 * writer can put the result on disk. GIF and PNG output goes straight to a path through its
 * library. The functions share no state.
 */
#include "testing/writers/PictureFileWriters.h"

#include "testing/writers/PngWriter.h"

#include <fstream>
#include <iterator>

#include <gif_lib.h>

namespace fixtures {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Put16 keeps only the low 16 bits of its argument, so the low half needs no mask here.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

} // namespace

// Header fields are written as given and not checked against the rows, so a file can deliberately
// contradict itself. A headerSize of 12 selects the core form; any other value writes the 40-byte
// form, so only 12 and 40 keep the pixel offset in step with the bytes.
std::vector<uint8_t> WriteBmpLayout(const BmpLayout& layout) {
    const bool core = layout.headerSize == 12;
    const size_t entry = core ? 3 : 4;
    // With 256 palette entries and no gap, a 40-byte header gives 14 + 40 + 1024 = 1078 and a core
    // header 14 + 12 + 768 = 794.
    const uint32_t offset =
        static_cast<uint32_t>(14 + layout.headerSize + layout.palette.size() * entry + layout.gap);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // This size is taken before any cut, so a truncated file still states its full length.
    Put32(out, static_cast<uint32_t>(offset + layout.rows.size()));
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, offset);
    Put32(out, layout.headerSize);
    if (core) {
        Put16(out, static_cast<uint32_t>(layout.width));
        Put16(out, static_cast<uint32_t>(layout.height));
        Put16(out, 1);
        Put16(out, layout.bitsPerPixel);
    } else {
        Put32(out, static_cast<uint32_t>(layout.width));
        Put32(out, static_cast<uint32_t>(layout.height));
        Put16(out, 1);
        Put16(out, layout.bitsPerPixel);
        Put32(out, layout.compression);
        // An explicit value, 0 included, replaces the real size of the rows.
        Put32(out, layout.imageSize.value_or(static_cast<uint32_t>(layout.rows.size())));
        Put32(out, 2953);
        Put32(out, 2953);
        Put32(out, layout.coloursUsed);
        Put32(out, 0);
    }
    for (uint32_t colour : layout.palette) {
        out.push_back(static_cast<uint8_t>(colour));
        out.push_back(static_cast<uint8_t>(colour >> 8));
        out.push_back(static_cast<uint8_t>(colour >> 16));
        if (!core) {
            out.push_back(0);
        }
    }
    out.insert(out.end(), layout.gap, 0xEE);
    out.insert(out.end(), layout.rows.begin(), layout.rows.end());
    if (layout.truncateTo < out.size()) {
        out.resize(layout.truncateTo);
    }
    return out;
}

std::vector<uint8_t> StoredRows24(int width, int height, const std::vector<uint32_t>& pixels) {
    // A width of 5 takes 15 bytes of pixels and a stride of (15 + 3) / 4 * 4 = 16; the spare byte
    // stays 0.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(stride * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        // With a height of 3, picture row 0 lands in stored row 2, the last one.
        uint8_t* row = rows.data() + static_cast<size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            row[3 * x] = static_cast<uint8_t>(p);
            row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(p >> 16);
        }
    }
    return rows;
}

std::vector<uint8_t> StoredRows8(int width, int height, const std::vector<uint8_t>& indices) {
    // One byte per pixel here: a width of 5 gives a stride of 8. The indices must hold width *
    // height values.
    const size_t stride = (static_cast<size_t>(width) + 3) / 4 * 4;
    std::vector<uint8_t> rows(stride * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows.data() + static_cast<size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            row[x] = indices[static_cast<size_t>(y) * width + x];
        }
    }
    return rows;
}

bool WriteIndexedGifFile(const std::string& path, const GifPicture& picture) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) {
        return false;
    }
    // Entries the picture does not give stay black, and those past 256 are ignored.
    GifColorType colours[256] = {};
    for (size_t i = 0; i < picture.colourMap.size() && i < 256; ++i) {
        colours[i] = {static_cast<GifByteType>(picture.colourMap[i] >> 16),
                      static_cast<GifByteType>(picture.colourMap[i] >> 8),
                      static_cast<GifByteType>(picture.colourMap[i])};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = map != nullptr;
    // The graphics control extension belongs to GIF89a. The version has to be chosen before the
    // screen descriptor, since that call writes the file's signature.
    EGifSetGifVersion(gif, true);
    ok = ok && EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map) == GIF_OK;
    // A graphics control extension applies to the image that follows it, so it goes between the
    // screen and image descriptors.
    if (ok && picture.transparentIndex) {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, *picture.transparentIndex};
        GifByteType extension[4] = {};
        EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
    // EGifPutLine takes a pointer to writable pixels, while the picture is const, so each row is
    // copied into this buffer.
    std::vector<GifPixelType> line(static_cast<size_t>(picture.width));
    for (int y = 0; ok && y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            line[x] = picture.indices[static_cast<size_t>(y) * picture.width + x];
        }
        ok = EGifPutLine(gif, line.data(), picture.width) == GIF_OK;
    }
    GifFreeMapObject(map);
    // Closing comes first in the condition so that the handle is released even when ok is already
    // false.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

bool WritePngFile(const std::string& path, int width, int height,
                  const std::vector<uint32_t>& pixels) {
    return MakeLibpngWriter()->Write(path, width, height, pixels);
}

bool WriteBytesFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // If the open failed, the stream is in a failed state, the write does nothing and the result
    // is false.
    return static_cast<bool>(out);
}

// Walks the segments from just after the two-byte start marker. A file that cannot be opened
// leaves no bytes, so the loop does not run.
std::vector<uint8_t> JpegQuantisationTables(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::vector<uint8_t> tables;
    size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        const uint8_t marker = bytes[at + 1];
        const size_t length = (static_cast<size_t>(bytes[at + 2]) << 8) | bytes[at + 3];
        // Compressed data without segment lengths follows the scan header (0xDA), so the walk ends
        // there, as it does at a segment that runs past the end of the file.
        if (marker == 0xDA || at + 2 + length > bytes.size()) {
            break;
        }
        if (marker == 0xDB) {
            // The length counts its own two bytes but not the marker. For a length of 67 this
            // copies the 65 bytes from at + 4 to at + 68, a table's leading precision and number
            // byte included, and at then moves on by 69.
            tables.insert(tables.end(), bytes.begin() + static_cast<ptrdiff_t>(at + 4),
                          bytes.begin() + static_cast<ptrdiff_t>(at + 2 + length));
        }
        at += 2 + length;
    }
    return tables;
}

} // namespace fixtures
