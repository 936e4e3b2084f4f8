/*
 * Turns bytes or files into a pixel buffer and back, and edits, resizes or draws that buffer.
 * Loading runs from Load to Decode, which picks a codec by the caller's format or by the first
 * bytes; saving runs from Save to Encode. Pixels and the optional opacity layer are parallel
 * arrays indexed y * width + x, so a step that changes the size replaces both together. Failure
 * texts go to m_lastError, which is mutable so that const saves can set it and which a later
 * success does not clear.
 */
#include "platform/image/Image.h"

#include "platform/base/Environment.h"
#include "platform/base/StdioFile.h"
#include "platform/image/ImageCodecs.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace platform::image {

namespace {

// One colour level of 0x00RRGGBB: shift 16 gives red, 8 green, 0 blue. Channel(0x123456, 8) is
// 0x34.
uint32_t Channel(uint32_t pixel, int shift) {
    return (pixel >> shift) & 0xFFu;
}

} // namespace

// Resets first, so the opacity layer, its maximum and the transparent colour of an earlier picture
// are gone even when the size is refused. Sizes come in as 64-bit values so that the range check
// sees them before they are narrowed to int. The largest accepted picture has 16384 * 16384 =
// 268435456 pixels.
bool ImageCodecs::Allocate(Image& image, int64_t width, int64_t height, int bitsPerPixel) {
    image.Reset();
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
        return Fail(image, "picture size out of range");
    }
    image.m_pixels.assign(static_cast<size_t>(width * height), 0);
    image.m_width = static_cast<int>(width);
    image.m_height = static_cast<int>(height);
    image.m_bitsPerPixel = bitsPerPixel;
    return true;
}

Image::Image(int width, int height, uint32_t fill) {
    if (ImageCodecs::Allocate(*this, width, height, 24)) {
        std::fill(m_pixels.begin(), m_pixels.end(), fill & 0x00FFFFFFu);
    }
}

// Leaves m_lastError alone: Decode resets once more after a codec has failed, and the codec's text
// must survive that.
void Image::Reset() {
    m_width = 0;
    m_height = 0;
    m_bitsPerPixel = 24;
    m_pixels.clear();
    m_alpha.clear();
    m_alphaMax = 255;
    m_hasTransparentIndex = false;
    m_transparent = 0;
}

bool Image::Fail(const char* text) {
    Reset();
    m_lastError = text;
    return false;
}

// Looks at the first bytes only; whether the rest is sound is left to the decoder. The size test
// comes before the comparison, so empty or short input gives Unknown without a read past its end.
ImageFormat DetectFormat(std::span<const uint8_t> bytes) {
    auto starts = [&](std::initializer_list<uint8_t> magic) {
        return bytes.size() >= magic.size() &&
               std::equal(magic.begin(), magic.end(), bytes.begin());
    };
    if (starts({'B', 'M'})) {
        return ImageFormat::Bmp;
    }
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
        return ImageFormat::Png;
    }
    if (starts({0xFF, 0xD8, 0xFF})) {
        return ImageFormat::Jpeg;
    }
    if (starts({'G', 'I', 'F', '8'})) {
        return ImageFormat::Gif;
    }
    return ImageFormat::Unknown;
}

// The named decoder goes first, then at most one other. A PNG passed as Jpeg fails in DecodeJpeg,
// is detected as Png and goes to DecodePng. The test f != format keeps the same decoder from
// running twice on the same bytes.
bool Image::Decode(std::span<const uint8_t> bytes, ImageFormat format) {
    using Decoder = bool (*)(Image&, std::span<const uint8_t>);
    auto decoderOf = [](ImageFormat f) -> Decoder {
        switch (f) {
        case ImageFormat::Bmp:
            return &ImageCodecs::DecodeBmp;
        case ImageFormat::Gif:
            return &ImageCodecs::DecodeGif;
        case ImageFormat::Jpeg:
            return &ImageCodecs::DecodeJpeg;
        case ImageFormat::Png:
            return &ImageCodecs::DecodePng;
        default:
            return nullptr;
        }
    };
    Reset();
    if (Decoder named = decoderOf(format); named != nullptr && named(*this, bytes)) {
        return true;
    }
    // The named format failed or none was named: try every format the content may hold, in
    // the kit's order, each only when its signature is there.
    const ImageFormat detected = DetectFormat(bytes);
    for (ImageFormat f :
         {ImageFormat::Bmp, ImageFormat::Jpeg, ImageFormat::Gif, ImageFormat::Png}) {
        if (f == detected && f != format && decoderOf(f)(*this, bytes)) {
            return true;
        }
    }
    // Content with a known signature keeps the text its codec left; content without one gets the
    // general text, whatever a named codec said.
    if (m_lastError.empty() || detected == ImageFormat::Unknown) {
        m_lastError = "unknown or wrong picture format";
    }
    Reset();
    return false;
}

bool Image::Load(const std::string& path, ImageFormat format) {
    Reset();
    platform::base::StdioFile file = platform::base::OpenStdioFile(path.c_str(), "rb");
    if (!file) {
        return Fail("cannot open the picture file");
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        return Fail("cannot read the picture file");
    }
    const long length = std::ftell(file.get());
    // ftell answers -1 on failure, so the sign is tested before the cast to unsigned. The seek
    // back to the start belongs to the same check, since the read below begins at the current
    // position.
    if (length < 0 || static_cast<unsigned long>(length) > kMaxImageFileBytes ||
        std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return Fail("picture file unreadable or too large");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    // An empty file skips the read and reaches Decode with no bytes, which fails there as an
    // unknown format.
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        return Fail("cannot read the picture file");
    }
    return Decode(bytes, format);
}

bool Image::Encode(ImageFormat format, std::vector<uint8_t>& out) const {
    out.clear();
    if (!IsValid()) {
        m_lastError = "no picture to write";
        return false;
    }
    switch (format) {
    case ImageFormat::Bmp:
        return ImageCodecs::EncodeBmp(*this, out);
    case ImageFormat::Gif:
        return ImageCodecs::EncodeGif(*this, out);
    case ImageFormat::Jpeg:
        return ImageCodecs::EncodeJpeg(*this, out);
    case ImageFormat::Png:
        return ImageCodecs::EncodePng(*this, out);
    default:
        m_lastError = "unknown picture format";
        return false;
    }
}

// The picture is encoded in memory before the file is opened, so a failed encoding does not
// truncate an existing file.
bool Image::Save(const std::string& path, ImageFormat format) const {
    std::vector<uint8_t> bytes;
    if (!Encode(format, bytes)) {
        return false;
    }
    // Library calls do not clear errno on success, so it is zeroed here; a value found after the
    // failure then belongs to this step, and 0 leaves the system text out.
    errno = 0;
    platform::base::StdioFile file = platform::base::OpenStdioFile(path.c_str(), "wb");
    if (!file) {
        const int error = errno;
        m_lastError = "cannot create the picture file" +
                      (error != 0 ? ": " + platform::base::SystemErrorText(error) : std::string());
        return false;
    }
    errno = 0;
    // Closing counts as part of the write, because buffered bytes may reach the file only then.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        !platform::base::CloseStdioFile(file)) {
        const int error = errno;
        m_lastError = "cannot write the picture file" +
                      (error != 0 ? ": " + platform::base::SystemErrorText(error) : std::string());
        return false;
    }
    return true;
}

// The integer weights add up to 1000, so white stays 255. Pure red gives 299 * 255 / 1000 = 76,
// stored as 0x4C4C4C.
void Image::GreyLevels() {
    for (uint32_t& p : m_pixels) {
        const uint32_t grey =
            (299 * Channel(p, 16) + 587 * Channel(p, 8) + 114 * Channel(p, 0)) / 1000;
        p = (grey << 16) | (grey << 8) | grey;
    }
    if (IsValid()) {
        m_bitsPerPixel = 8;
    }
    // The transparent colour takes the same conversion, or it would no longer equal the pixels
    // that carried it.
    if (m_hasTransparentIndex) {
        const uint32_t t = m_transparent;
        const uint32_t grey =
            (299 * Channel(t, 16) + 587 * Channel(t, 8) + 114 * Channel(t, 0)) / 1000;
        m_transparent = (grey << 16) | (grey << 8) | grey;
    }
}

void Image::Rotate(float degrees) {
    if (!IsValid()) {
        return;
    }
    const double radians = static_cast<double>(degrees) * std::numbers::pi / 180.0;
    double c = std::cos(radians);
    double s = std::sin(radians);
    // Exact quarter turns stay exact.
    if (std::fabs(c) < 1e-12) {
        c = 0;
    }
    if (std::fabs(s) < 1e-12) {
        s = 0;
    }
    const double w = m_width;
    const double h = m_height;
    // Bounding box of the turned picture: 100 x 50 at 30 degrees gives 86.6 + 25 = 112 wide and 50
    // + 43.3 = 93 high after rounding.
    const int64_t newWidth =
        std::max<int64_t>(1, std::llround(std::fabs(w * c) + std::fabs(h * s)));
    const int64_t newHeight =
        std::max<int64_t>(1, std::llround(std::fabs(w * s) + std::fabs(h * c)));
    // A refused turn keeps the picture as it was. Nothing is returned, so only the text and the
    // unchanged size show it.
    if (newWidth > kMaxImageSide || newHeight > kMaxImageSide) {
        m_lastError = "turned picture too large";
        return;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(newWidth * newHeight), 0);
    std::vector<uint8_t> alpha;
    if (HasAlpha()) {
        alpha.assign(pixels.size(), 0);
    }
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    const double ncx = static_cast<double>(newWidth) / 2.0;
    const double ncy = static_cast<double>(newHeight) / 2.0;
    for (int64_t y = 0; y < newHeight; ++y) {
        for (int64_t x = 0; x < newWidth; ++x) {
            // Rows grow downwards, so a counter-clockwise turn as seen maps a target pixel
            // back to the source with the angle's sine sign flipped.
            const double dx = static_cast<double>(x) + 0.5 - ncx;
            const double dy = static_cast<double>(y) + 0.5 - ncy;
            // Walks over target pixels and looks up each source, so the result has no holes. For 4
            // x 2 at 90 degrees the target is 2 x 4; its pixel (0, 0) has dx -0.5 and dy -1.5,
            // giving sx 3.5 and sy 0.5: the top right source pixel lands top left.
            const double sx = c * dx - s * dy + cx;
            const double sy = s * dx + c * dy + cy;
            // floor, not a cast: -0.3 must become -1 and be skipped, where truncation would give 0
            // and repeat the edge pixel.
            const double fx = std::floor(sx);
            const double fy = std::floor(sy);
            if (fx < 0 || fy < 0 || fx >= w || fy >= h) {
                continue;
            }
            const size_t from = static_cast<size_t>(fy) * m_width + static_cast<size_t>(fx);
            const size_t to = static_cast<size_t>(y * newWidth + x);
            pixels[to] = m_pixels[from];
            if (!alpha.empty()) {
                alpha[to] = m_alpha[from];
            }
        }
    }
    // Replaced only now, because the loop above still reads the old width and buffers.
    m_width = static_cast<int>(newWidth);
    m_height = static_cast<int>(newHeight);
    m_pixels = std::move(pixels);
    m_alpha = std::move(alpha);
}

bool Image::Resample(int width, int height) {
    if (!IsValid() || width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
        return false;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    std::vector<uint8_t> alpha(HasAlpha() ? pixels.size() : 0);
    const double scaleX = static_cast<double>(m_width) / width;
    const double scaleY = static_cast<double>(m_height) / height;
    // One axis shrinking by more than half puts both axes on box averaging. 100 to 50 is still
    // bilinear, 100 to 49 is not.
    const bool box = scaleX > 2.0 || scaleY > 2.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sum[4] = {0, 0, 0, 0};
            double weight = 0;
            auto add = [&](int sx, int sy, double wgt) {
                const size_t i = static_cast<size_t>(sy) * m_width + sx;
                const uint32_t p = m_pixels[i];
                sum[0] += wgt * Channel(p, 16);
                sum[1] += wgt * Channel(p, 8);
                sum[2] += wgt * Channel(p, 0);
                if (!m_alpha.empty()) {
                    sum[3] += wgt * m_alpha[i];
                }
                weight += wgt;
            };
            if (box) {
                const int x0 = static_cast<int>(x * scaleX);
                const int y0 = static_cast<int>(y * scaleY);
                // Neighbouring boxes share their borders: 10 to 3 columns reads 0-2, 3-5 and 6-9.
                // The lower bound x0 + 1 matters when this axis is enlarged while the other
                // shrinks, as the box would otherwise be empty and the weight 0.
                const int x1 =
                    std::max(x0 + 1, std::min(m_width, static_cast<int>((x + 1) * scaleX)));
                const int y1 =
                    std::max(y0 + 1, std::min(m_height, static_cast<int>((y + 1) * scaleY)));
                for (int sy = y0; sy < y1; ++sy) {
                    for (int sx = x0; sx < x1; ++sx) {
                        add(sx, sy, 1.0);
                    }
                }
            } else {
                // Maps pixel centres and clamps at the edges. Widening a, b to four columns gives
                // positions 0, 0.25, 0.75 and 1, so the two middle pixels are 0.75a + 0.25b and
                // 0.25a + 0.75b.
                const double sx = std::clamp((x + 0.5) * scaleX - 0.5, 0.0, m_width - 1.0);
                const double sy = std::clamp((y + 0.5) * scaleY - 0.5, 0.0, m_height - 1.0);
                const int x0 = static_cast<int>(sx);
                const int y0 = static_cast<int>(sy);
                const int x1 = std::min(x0 + 1, m_width - 1);
                const int y1 = std::min(y0 + 1, m_height - 1);
                const double fx = sx - x0;
                const double fy = sy - y0;
                add(x0, y0, (1 - fx) * (1 - fy));
                add(x1, y0, fx * (1 - fy));
                add(x0, y1, (1 - fx) * fy);
                add(x1, y1, fx * fy);
            }
            auto level = [&](double v) {
                return static_cast<uint32_t>(std::clamp(std::lround(v / weight), 0L, 255L));
            };
            const size_t to = static_cast<size_t>(y) * width + x;
            pixels[to] = (level(sum[0]) << 16) | (level(sum[1]) << 8) | level(sum[2]);
            if (!alpha.empty()) {
                alpha[to] = static_cast<uint8_t>(level(sum[3]));
            }
        }
    }
    m_width = width;
    m_height = height;
    m_pixels = std::move(pixels);
    m_alpha = std::move(alpha);
    return true;
}

void Image::AlphaCreate() {
    if (IsValid()) {
        m_alpha.assign(m_pixels.size(), 255);
    }
}

// Does nothing until AlphaCreate has made the layer.
void Image::AlphaSet(uint8_t opacity) {
    std::fill(m_alpha.begin(), m_alpha.end(), opacity);
}

void Image::Draw(const PixelTarget& target, int x, int y, int areaWidth, int areaHeight) const {
    if (!IsValid() || target.pixels == nullptr || target.width <= 0 || target.height <= 0 ||
        target.stride < target.width) {
        return;
    }
    // 64-bit sums, since x + m_width could overflow an int. A negative x starts the loop at column
    // 0 and reads the source from column -x.
    const int64_t right = std::min<int64_t>({int64_t{x} + m_width, areaWidth, target.width});
    const int64_t bottom = std::min<int64_t>({int64_t{y} + m_height, areaHeight, target.height});
    for (int64_t ty = std::max(0, y); ty < bottom; ++ty) {
        const int64_t row = target.bottomUp ? target.height - 1 - ty : ty;
        uint32_t* line = target.pixels + row * target.stride;
        const int64_t sy = ty - y;
        for (int64_t tx = std::max(0, x); tx < right; ++tx) {
            const size_t from = static_cast<size_t>(sy * m_width + (tx - x));
            const uint32_t source = m_pixels[from];
            uint32_t a = 255;
            if (!m_alpha.empty()) {
                // With maximum 127 a full opacity becomes 255 * 128 / 256 = 127; with 255 the
                // opacity is unchanged.
                a = m_alpha[from] * (uint32_t{m_alphaMax} + 1) / 256;
            }
            // Full opacity needs its own branch: the mix below divides by 256 and would turn 255
            // into 254.
            if (a == 255) {
                line[tx] = source;
            } else if (a != 0) {
                const uint32_t t = line[tx];
                auto mix = [&](int shift) {
                    return ((Channel(t, shift) * (255 - a) + Channel(source, shift) * a) / 256)
                           << shift;
                };
                line[tx] = mix(16) | mix(8) | mix(0);
            }
        }
    }
}

} // namespace platform::image
