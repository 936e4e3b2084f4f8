/*
 * Turns pictures from a file, from memory or from Base64 text into Bitmap24 objects. What is not
 * taken directly is decoded into an Image and passes through FromImage, which encodes it as BMP
 * bytes and lets Bitmap24 read those. The Base64 way only decodes the text and then joins the way
 * for memory. EncodeBmp24 runs in the other direction, from plain pixels to the bytes of a BMP
 * file.
 */
#include "kernel/rendering/engines/ImageLoading.h"

#include "common/text/Base64.h"
#include "platform/fs/NativePath.h"
#include "platform/image/Image.h"

#include <string_view>

namespace {

using platform::image::Image;
using platform::image::ImageFormat;

constexpr int32_t kUnknownKind = -1;
// Extensions are compared only up to this length, the dot included.
constexpr size_t kMaxExtensionLength = 9;
constexpr uint32_t kTargetBitCount = 24;

// The picture encoded as a 24-bit BMP image and loaded into a bitmap; null when encoding
// gives no bytes.
std::unique_ptr<Bitmap24> FromImage(const Image& image) {
    if (!image.IsValid()) {
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (!image.Encode(ImageFormat::Bmp, bytes) || bytes.empty()) {
        return nullptr;
    }
    auto bitmap = std::make_unique<Bitmap24>(std::span<const uint8_t>(bytes));
    // A constructor cannot return an error, so a bitmap without pixels is how a failed load shows.
    if (bitmap->GetPixels() == nullptr) {
        return nullptr;
    }
    return bitmap;
}

// Characters beyond ASCII become '?' and are not simply cut to a char: U+0142 would otherwise keep
// its low byte 0x42 and pass for a 'B'.
char Upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char>(c - u'a' + 'A')
                                  : (c < 0x80 ? static_cast<char>(c) : '?');
}

} // namespace

int32_t PictureKindOfPath(const WideString& path) {
    const std::u16string_view text(path.CStr(), static_cast<size_t>(path.Length()));
    const size_t dot = text.rfind(u'.');
    // The last dot may also stand in a folder name. For "dir.x/file" the text compared is
    // ".x/file", which matches no extension, so the kind stays unknown.
    if (dot == std::u16string_view::npos || text.size() - dot > kMaxExtensionLength) {
        return kUnknownKind;
    }
    std::string extension;
    for (char16_t c : text.substr(dot)) {
        extension.push_back(Upper(c));
    }
    if (extension == ".BMP") {
        return static_cast<int32_t>(ImageFormat::Bmp);
    }
    if (extension == ".GIF") {
        return static_cast<int32_t>(ImageFormat::Gif);
    }
    if (extension == ".JPG" || extension == ".JPEG") {
        return static_cast<int32_t>(ImageFormat::Jpeg);
    }
    if (extension == ".PNG") {
        return static_cast<int32_t>(ImageFormat::Png);
    }
    return kUnknownKind;
}

std::unique_ptr<Bitmap24> LoadImage24(const WideString& path, HMODULE module) {
    if (module != nullptr) {
        // This branch does not return null. A load that failed shows by GetPixels() being null.
        return std::make_unique<Bitmap24>(path.CStr(), module);
    }
    const std::string native = platform::fs::NativePath(
        std::u16string_view(path.CStr(), static_cast<size_t>(path.Length())));
    Image image;
    // The kit detects the format from the content for a kind it does not know.
    if (!image.Load(native, static_cast<ImageFormat>(PictureKindOfPath(path)))) {
        return nullptr;
    }
    return FromImage(image);
}

std::unique_ptr<Bitmap24> LoadImage24FromBitmapMemory(std::span<const uint8_t> image) {
    auto bitmap = std::make_unique<Bitmap24>(image);
    // A 24-bit image is returned without a trip through Image; one that fails this test gets a
    // second chance in the decoder below.
    if (bitmap->GetPixels() != nullptr && bitmap->GetBitCount() == kTargetBitCount) {
        return bitmap;
    }
    // Only BMP images are taken here: the kit would otherwise try every format it knows.
    if (platform::image::DetectFormat(image) != ImageFormat::Bmp) {
        return nullptr;
    }
    Image decoded;
    if (!decoded.Decode(image, ImageFormat::Bmp)) {
        return nullptr;
    }
    return FromImage(decoded);
}

std::unique_ptr<Bitmap24> LoadImage24FromBase64(const AnsiString& text) {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t length = 0;
    if (text.Length() == 0 || !Base64Decode(text, bytes, length) || length == 0) {
        return nullptr;
    }
    // The decoded bytes live only until this function returns, which is enough because the bitmap
    // copies them.
    return LoadImage24FromBitmapMemory(std::span<const uint8_t>(bytes.get(), length));
}

std::vector<uint8_t> EncodeBmp24(std::span<const uint32_t> pixels, int width, int height) {
    std::vector<uint8_t> bytes;
    if (width < 1 || height < 1 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return bytes;
    }
    Image image(width, height);
    if (!image.IsValid()) {
        return bytes;
    }
    for (int y = 0; y < height; ++y) {
        // The input has its bottom row first while y counts from the top, so the rows are taken in
        // reverse. With width 4 and height 3, y = 0 starts at pixel 8 and y = 2 at pixel 0.
        const size_t row = static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            image.SetPixel(x, y, pixels[row + static_cast<size_t>(x)]);
        }
    }
    if (!image.Encode(ImageFormat::Bmp, bytes)) {
        // Whatever a failed encoding left behind is dropped, as an empty result is the only sign
        // of failure.
        bytes.clear();
    }
    return bytes;
}
