// GIF files through giflib. Only the first picture of a file is read; it is placed on a
// black screen of the file's logical size. Records are read one by one rather than slurped,
// so a picture's size is checked before anything is allocated for it.

#include "platform/image/ImageCodecs.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace platform::image {

namespace {

constexpr int kGraphicsControlTransparent = 0x01;

// Borrows the caller's bytes. position never passes bytes.size(), which keeps the subtraction in
// ReadFromMemory from wrapping.
struct MemoryReader {
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

// Hands out what is left when more is asked for; giflib takes the short count as a read error, so
// truncated files fail in the call that needed the bytes.
int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    if (length <= 0) {
        return 0;
    }
    const size_t count =
        std::min(static_cast<size_t>(length), reader->bytes.size() - reader->position);
    std::memcpy(buffer, reader->bytes.data() + reader->position, count);
    reader->position += count;
    return static_cast<int>(count);
}

// UserData is the caller's output vector, which grows with each write.
int WriteToMemory(GifFileType* gif, const GifByteType* buffer, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    if (length > 0) {
        out->insert(out->end(), buffer, buffer + length);
    }
    return length;
}

// Covers each way out of the decoder. The error code is dropped, as a deleter cannot report it.
struct DecoderCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
struct EncoderCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
struct MapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

uint32_t ColourOf(const GifColorType& c) {
    return (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
}

// Reads the first picture's rows (interlaced or not) into image, whose size is the screen's.
bool ReadPicture(Image& image, GifFileType* gif, int transparentIndex) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        return false;
    }
    const GifImageDesc& desc = gif->Image;
    // A picture's own colour table goes before the file's global one; with neither, the indices
    // have no colours and the picture is refused.
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr || desc.Width < 1 || desc.Height < 1 || desc.Width > kMaxImageSide ||
        desc.Height > kMaxImageSide) {
        return false;
    }
    int64_t screenWidth = gif->SWidth;
    int64_t screenHeight = gif->SHeight;
    // Without a usable screen size the screen becomes just large enough for the picture at its
    // offset. Allocate checks the result, whichever way it was found.
    if (screenWidth < 1 || screenHeight < 1) {
        screenWidth = desc.Left + int64_t{desc.Width};
        screenHeight = desc.Top + int64_t{desc.Height};
    }
    std::vector<int> rowOrder;
    rowOrder.reserve(static_cast<size_t>(desc.Height));
    // Entry k is the picture row that the k-th stored line belongs to. Interlaced lines come in
    // four passes: for height 10 they are rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    if (desc.Interlace) {
        static constexpr std::array<int, 4> kStart = {0, 4, 2, 1};
        static constexpr std::array<int, 4> kStep = {8, 8, 4, 2};
        for (size_t pass = 0; pass < kStart.size(); ++pass) {
            for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) {
                rowOrder.push_back(y);
            }
        }
    } else {
        for (int y = 0; y < desc.Height; ++y) {
            rowOrder.push_back(y);
        }
    }
    // Every row is decoded before the picture is made: a few bytes can name a picture of up
    // to kMaxImageSide squared, and a file whose rows are not there fails here, before it has
    // cost a picture's memory and the time to clear it.
    const auto width = static_cast<size_t>(desc.Width);
    std::vector<GifPixelType> decoded;
    for (size_t k = 0; k < rowOrder.size(); ++k) {
        // Growing can move the buffer, so the line's address is taken after the resize.
        decoded.resize((k + 1) * width);
        if (DGifGetLine(gif, decoded.data() + k * width, desc.Width) == GIF_ERROR) {
            return false;
        }
    }
    // Rounds the table's depth up to one the kit reports: 2 bits become 4, and 5 become 8.
    if (!ImageCodecs::Allocate(image, screenWidth, screenHeight,
                               map->BitsPerPixel <= 1   ? 1
                               : map->BitsPerPixel <= 4 ? 4
                                                        : 8)) {
        return false;
    }
    std::vector<uint32_t>& pixels = ImageCodecs::Pixels(image);
    for (size_t k = 0; k < rowOrder.size(); ++k) {
        const int64_t y = desc.Top + int64_t{rowOrder[k]};
        // Skips instead of stopping, because interlaced rows are not in ascending order and a
        // later line may still lie on the screen. Columns do ascend, so the loop below can break.
        if (y >= screenHeight) {
            continue;
        }
        const GifPixelType* line = decoded.data() + k * width;
        for (int x = 0; x < desc.Width; ++x) {
            const int64_t sx = desc.Left + int64_t{x};
            if (sx >= screenWidth) {
                break;
            }
            const int index = line[x];
            // An index beyond the colour table becomes black.
            pixels[static_cast<size_t>(y * screenWidth + sx)] =
                index < map->ColorCount ? ColourOf(map->Colors[index]) : 0;
        }
    }
    // Has to follow Allocate, whose reset would clear the transparent colour again.
    if (transparentIndex >= 0) {
        ImageCodecs::SetTransparent(image, transparentIndex < map->ColorCount
                                               ? ColourOf(map->Colors[transparentIndex])
                                               : 0);
    }
    return true;
}

} // namespace

bool ImageCodecs::DecodeGif(Image& image, std::span<const uint8_t> bytes) {
    image.Reset();
    // Declared before the handle, so it is destroyed after it; giflib keeps a pointer to it.
    MemoryReader reader{bytes, 0};
    int error = 0;
    std::unique_ptr<GifFileType, DecoderCloser> gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif) {
        return Fail(image, "not a GIF file");
    }
    // -1 means no transparent index. The value is carried from a control extension to the picture
    // record that follows, and a later control block replaces it.
    int transparentIndex = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            break;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (ReadPicture(image, gif.get(), transparentIndex)) {
                return true;
            }
            break;
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(gif.get(), &code, &extension) == GIF_ERROR) {
                break;
            }
            // The first byte of the block is its length, so at least 4 are needed before
            // extension[4], the transparent index, may be read.
            if (code == GRAPHICS_EXT_FUNC_CODE && extension != nullptr && extension[0] >= 4) {
                transparentIndex =
                    (extension[1] & kGraphicsControlTransparent) != 0 ? extension[4] : -1;
            }
            bool damaged = false;
            // The remaining sub-blocks have to be consumed up to the null that ends them, or the
            // next record type would be read from the middle of this extension.
            while (extension != nullptr) {
                if (DGifGetExtensionNext(gif.get(), &extension) == GIF_ERROR) {
                    damaged = true;
                    break;
                }
            }
            if (damaged) {
                break;
            }
            continue;
        }
        break; // terminator or unknown record before any picture
    }
    // Whatever stopped the loop, the image is emptied and a single text replaces any more specific
    // one set by Allocate.
    image.Reset();
    return Fail(image, "GIF file damaged or without a picture");
}

bool ImageCodecs::EncodeGif(const Image& image, std::vector<uint8_t>& out) {
    // The picture's own colours when they fit in 256, else 3 bits red, 3 green, 2 blue.
    std::unordered_map<uint32_t, int> indexOf;
    std::array<GifColorType, 256> colours{};
    bool exact = true;
    for (uint32_t p : image.Pixels()) {
        // Stops as soon as 257 colours are known, which keeps the map small for photographs. When
        // the 257th is the very last pixel, the loop ends without this test, so the count is
        // checked again below.
        if (indexOf.size() > 256) {
            exact = false;
            break;
        }
        // A colour seen before keeps its first index; a new one gets the count so far, so indices
        // run from 0 without gaps.
        indexOf.emplace(p, static_cast<int>(indexOf.size()));
    }
    exact = exact && indexOf.size() <= 256;
    if (exact) {
        for (const auto& [colour, index] : indexOf) {
            colours[static_cast<size_t>(index)] = {static_cast<GifByteType>(colour >> 16),
                                                   static_cast<GifByteType>(colour >> 8),
                                                   static_cast<GifByteType>(colour)};
        }
    } else {
        // The index itself holds the levels as rrrgggbb. 137 is 100 010 01, that is 4, 2 and 1,
        // which gives 145, 72 and 85.
        for (int i = 0; i < 256; ++i) {
            colours[static_cast<size_t>(i)] = {static_cast<GifByteType>(((i >> 5) & 7) * 255 / 7),
                                               static_cast<GifByteType>(((i >> 2) & 7) * 255 / 7),
                                               static_cast<GifByteType>((i & 3) * 255 / 3)};
        }
    }
    auto indexFor = [&](uint32_t p) -> GifPixelType {
        if (exact) {
            return static_cast<GifPixelType>(indexOf.at(p));
        }
        // The reverse of the fixed palette, rounding down: red 200 gives 1400 / 255 = 5, whose
        // palette level is 182.
        const uint32_t r = ((p >> 16) & 0xFF) * 7 / 255;
        const uint32_t g = ((p >> 8) & 0xFF) * 7 / 255;
        const uint32_t b = (p & 0xFF) * 3 / 255;
        return static_cast<GifPixelType>((r << 5) | (g << 2) | b);
    };
    // The table has 256 entries even for fewer colours; the unused ones stay black.
    std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(256, colours.data()));
    if (!map) {
        return Fail(image, "GIF encoding failed");
    }
    int error = 0;
    std::unique_ptr<GifFileType, EncoderCloser> gif(EGifOpen(&out, WriteToMemory, &error));
    if (!gif) {
        return Fail(image, "GIF encoding failed");
    }
    // Set before the screen descriptor, because that call writes the version into the file header.
    EGifSetGifVersion(gif.get(), true);
    bool ok =
        EGifPutScreenDesc(gif.get(), image.Width(), image.Height(), 8, 0, map.get()) != GIF_ERROR;
    // With exact colours the block is left out when no pixel has the transparent colour, since
    // indexFor would not find it. With the fixed palette it always has an entry, and all pixels
    // that round to that entry become transparent too.
    if (ok && image.HasTransparency() && (!exact || indexOf.contains(image.TransparentColour()))) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.TransparentColor = indexFor(image.TransparentColour());
        GifByteType extension[4] = {};
        const size_t length = EGifGCBToExtension(&gcb, extension);
        ok = EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length),
                              extension) != GIF_ERROR;
    }
    // Not interlaced and without a table of its own, so the rows follow top to bottom and use the
    // screen's colours.
    ok = ok && EGifPutImageDesc(gif.get(), 0, 0, image.Width(), image.Height(), false, nullptr) !=
                   GIF_ERROR;
    std::vector<GifPixelType> line(static_cast<size_t>(image.Width()));
    for (int y = 0; ok && y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            line[static_cast<size_t>(x)] = indexFor(image.Pixel(x, y));
        }
        ok = EGifPutLine(gif.get(), line.data(), image.Width()) != GIF_ERROR;
    }
    // Closing writes the trailer.
    GifFileType* raw = gif.release();
    // Runs even after an earlier failure, as the handle must be freed; release() above keeps
    // EncoderCloser from closing it twice. A failed close means an incomplete file.
    if (EGifCloseFile(raw, &error) == GIF_ERROR) {
        ok = false;
    }
    if (!ok) {
        // Some bytes may already be written, and the caller must not take them for a picture.
        out.clear();
        return Fail(image, "GIF encoding failed");
    }
    return true;
}

} // namespace platform::image
