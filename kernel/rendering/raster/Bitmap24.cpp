/*
 * Decodes 24-bit BMP images from a file, a module resource, memory or Base64 text into one 32-bit
 * value per pixel, and keeps the loaded bitmaps in an indexed collection. All sources end in Load,
 * which checks the headers and sizes before it reads a pixel. Load fills two equal pixel arrays:
 * the original one stays untouched, and SetBrightness works out the other from it. The
 * constructors report no failure; AddBitmap recognises one by the missing pixels.
 */
#include "kernel/rendering/raster/Bitmap24.h"

#include "common/text/AnsiString.h"
#include "common/text/Base64.h"
#include "platform/base/StdioFile.h"
#include "platform/fs/NativePath.h"
#include "platform/gdi/Resources.h"

#include <cstdio>
#include <string>

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kAcceptedBitCount = 24;
// Resource names are tried only below this length in bytes.
constexpr size_t kMaxResourceNameBytes = 8194;

// U16 and U32 read little-endian values without a bounds check, so the caller must first make sure
// that the bytes are there.
uint16_t U16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The file name without folder and extension: after the last '/', or the last '\' when the
// path has no '/', up to the last '.'.
std::u16string BaseName(std::u16string_view path) {
    size_t start = path.rfind(u'/');
    if (start == std::u16string_view::npos) {
        start = path.rfind(u'\\');
    }
    std::u16string_view name = start == std::u16string_view::npos ? path : path.substr(start + 1);
    if (const size_t dot = name.rfind(u'.'); dot != std::u16string_view::npos) {
        name = name.substr(0, dot);
    }
    return std::u16string(name);
}

} // namespace

Bitmap24::Bitmap24(const char16_t* path, HMODULE module) {
    if (path == nullptr) {
        return;
    }
    m_path = WideString(path);
    // The file wins; the resource named like the file, without folder and extension, is tried only
    // when the file cannot be loaded.
    if (LoadFromFile()) {
        return;
    }
    const std::u16string name = BaseName(path);
    // The limit counts bytes at two per unit: 4096 units make 8192 and pass, 4097 make 8194 and
    // are refused.
    if (!name.empty() && name.size() * sizeof(char16_t) < kMaxResourceNameBytes) {
        LoadFromResource(name.c_str(), module);
    }
}

Bitmap24::Bitmap24(std::span<const uint8_t> image) {
    Load(image);
}

Bitmap24::Bitmap24(const AnsiString& base64) {
    if (base64.Length() == 0) {
        return;
    }
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t length = 0;
    if (!Base64Decode(base64, buffer, length) || !buffer) {
        return;
    }
    m_source.assign(buffer.get(), buffer.get() + length);
    Load(m_source);
}

bool Bitmap24::LoadFromFile() {
    if (m_path.Length() == 0) {
        return false;
    }
    const std::string native = platform::fs::NativePath(
        std::u16string_view(m_path.CStr(), static_cast<size_t>(m_path.Length())));
    platform::base::StdioFile file = platform::base::OpenStdioFile(native.c_str(), "rb");
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return false;
    }
    const long length = std::ftell(file.get());
    if (length <= 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return false;
    }
    // Load copies the pixels out, so this buffer may end with the function.
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        return false;
    }
    return Load(bytes);
}

bool Bitmap24::LoadFromResource(const char16_t* name, HMODULE module) {
    HRSRC resource = ::FindResourceW(module, name, RT_BITMAP);
    if (resource == nullptr) {
        return false;
    }
    // Must be set before Load: a bitmap resource lacks the 14-byte file header, and Load uses this
    // flag to know where the bitmap header starts.
    m_fromResource = true;
    const DWORD size = ::SizeofResource(module, resource);
    if (size == 0) {
        return false;
    }
    const void* data = ::LockResource(::LoadResource(module, resource));
    if (data == nullptr) {
        return false;
    }
    return Load({static_cast<const uint8_t*>(data), size});
}

bool Bitmap24::Load(std::span<const uint8_t> image) {
    // Freed before any check, so a failed load leaves no pixels of an earlier picture behind.
    FreePixels();
    m_loaded = false;
    size_t header = 0;
    uint64_t bitsOffset = 0;
    if (!m_fromResource) {
        if (image.size() < kFileHeaderSize || image[0] != 'B' || image[1] != 'M') {
            return false;
        }
        header = kFileHeaderSize;
        // The file header gives the start of the pixels, counted from the start of the file; it is
        // checked against the image size further down.
        bitsOffset = U32(image, 10);
    }
    if (image.size() < header + 4) {
        return false;
    }
    const uint32_t headerSize = U32(image, header);
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bitCount = 0;
    // The short header stores width and height in 16 bits each, the long one in 32 bits, which
    // moves the bit count from offset 10 to 14.
    if (headerSize == kCoreHeaderSize && image.size() >= header + kCoreHeaderSize) {
        width = U16(image, header + 4);
        height = U16(image, header + 6);
        bitCount = U16(image, header + 10);
    } else if (headerSize == kInfoHeaderSize && image.size() >= header + kInfoHeaderSize) {
        // Read as signed, so a negative height, which marks a picture stored top row first, stays
        // negative and is refused by the range check below.
        width = static_cast<int32_t>(U32(image, header + 4));
        height = static_cast<int32_t>(U32(image, header + 8));
        bitCount = U16(image, header + 14);
    } else {
        return false;
    }
    if (bitCount != kAcceptedBitCount) {
        return false;
    }
    if (m_fromResource) {
        // A resource has no offset field; its pixels are taken to follow the bitmap header
        // directly.
        bitsOffset = header + headerSize;
    }
    // The picture must lie inside the bytes present: sizes that fit 16 bits, and every row
    // (padded to 4 bytes) before the end, reckoned in 64 bits.
    if (width < 1 || height < 1 || width > UINT16_MAX || height > UINT16_MAX) {
        return false;
    }
    // For a width of 3 this is (72 + 31) / 32 = 3 words, or 12 bytes: 9 of colour and 3 of
    // padding.
    const uint64_t rowBytes = ((kAcceptedBitCount * static_cast<uint64_t>(width) + 31) / 32) * 4;
    // The offset is compared with the size first, so the subtraction in the last test cannot wrap
    // below zero.
    if (bitsOffset < header + headerSize || bitsOffset > image.size() ||
        rowBytes * static_cast<uint64_t>(height) > image.size() - bitsOffset) {
        return false;
    }
    m_width = static_cast<uint16_t>(width);
    m_height = static_cast<uint16_t>(height);
    m_originalWidth = m_width;
    m_originalHeight = m_height;
    m_bitCount = static_cast<uint8_t>(bitCount);
    m_pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Rows keep the order of the file, so row 0 of the pixels is the bottom row of the picture.
    for (int64_t row = 0; row < height; ++row) {
        const size_t start =
            static_cast<size_t>(bitsOffset + static_cast<uint64_t>(row) * rowBytes);
        uint32_t* out = m_pixels.data() + row * width;
        for (int64_t x = 0; x < width; ++x) {
            const size_t at = start + static_cast<size_t>(x) * 3;
            // The bytes come as blue, green, red: 0x10, 0x20, 0x30 become 0x302010, with the top
            // byte 0.
            out[x] = (uint32_t{image[at + 2]} << 16) | (uint32_t{image[at + 1]} << 8) | image[at];
        }
    }
    m_originalPixels = m_pixels;
    m_loaded = true;
    return true;
}

uint32_t Bitmap24::AdjustColour(uint32_t colour, double brightness) {
    auto channel = [brightness](uint32_t c) -> uint32_t {
        // Positive values move a channel toward 255, the others scale it toward 0. For a channel
        // of 100, 0.5 gives 255 - 77 = 178 and -0.5 gives 50; 0 leaves it unchanged.
        if (brightness > 0) {
            return 255 - static_cast<uint32_t>((255 - c) * (1 - brightness));
        }
        return static_cast<uint32_t>(c * (brightness + 1));
    };
    return (channel((colour >> 16) & 0xFF) << 16) | (channel((colour >> 8) & 0xFF) << 8) |
           channel(colour & 0xFF);
}

void Bitmap24::SetBrightness(double brightness) {
    // A value that is not a number lies in no range and is ignored like one outside it.
    if (!(brightness >= -1 && brightness <= 1) || brightness == m_brightness) {
        return;
    }
    m_brightness = brightness;
    // Without an original for each pixel the arrays cannot be matched by index, so only the value
    // is recorded.
    if (m_originalPixels.size() != m_pixels.size()) {
        return;
    }
    // Starting from the originals keeps changes from adding up: 0.5 followed by 0 restores the
    // loaded colours exactly.
    for (size_t i = 0; i < m_pixels.size(); ++i) {
        m_pixels[i] = AdjustColour(m_originalPixels[i], brightness);
    }
}

void Bitmap24::FreePixels() {
    m_pixels.clear();
    // Clearing alone would keep the memory reserved.
    m_pixels.shrink_to_fit();
    m_originalPixels.clear();
    m_originalPixels.shrink_to_fit();
}

// A step below 1 becomes 1, so that AddBitmap can always grow. The capacity is copied from m_step,
// which must therefore be declared before it in the class.
BitmapCollection::BitmapCollection(int32_t step) : m_step(step < 1 ? 1 : step), m_capacity(m_step) {
    m_items.reserve(static_cast<size_t>(m_capacity));
}

// Returns the index of the new bitmap, or -1 when the entry has no path or nothing could be
// loaded. A path added twice is loaded twice and gets two indices.
int32_t BitmapCollection::AddBitmap(const BitmapEntry* entry) {
    if (entry == nullptr || entry->path == nullptr) {
        return -1;
    }
    auto bitmap = std::make_unique<Bitmap24>(entry->path, entry->module);
    if (bitmap->GetPixels() == nullptr) {
        return -1;
    }
    // Room grows by whole steps: with a step of 4, the fifth bitmap raises the capacity from 4 to
    // 8. The bitmaps themselves do not move, so pointers from GetItem stay valid.
    if (GetCount() == m_capacity) {
        m_capacity += m_step;
        m_items.reserve(static_cast<size_t>(m_capacity));
    }
    m_items.push_back(std::move(bitmap));
    return GetCount() - 1;
}

// The collection keeps ownership; Clear ends the life of the bitmaps handed out here.
Bitmap24* BitmapCollection::GetItem(int32_t index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return m_items[static_cast<size_t>(index)].get();
}

void BitmapCollection::Clear() {
    m_items.clear();
    m_items.shrink_to_fit();
    m_capacity = m_step;
    m_items.reserve(static_cast<size_t>(m_capacity));
}
