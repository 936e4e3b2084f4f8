#pragma once
// 24-bit BMP pictures of symbols, patterns and road signs, kept as blocks of 32-bit pixels for
// the graphic engines' bitmap entries, and the render configuration's indexed collection.
//
// A pixel block holds width * height entries of 4 bytes (blue, green, red, 0 - a pixel value
// 0x00RRGGBB), rows in the order of the BMP file (bottom row first), without padding. Beside
// the working pixels a Bitmap24 keeps an unadjusted copy so brightness changes can be undone.
//
// Errors: every load failure leaves the bitmap without pixels (GetPixels() null). Only
// uncompressed 24-bit images are taken; the header's width, height and rows are checked
// against the bytes present before anything is read or allocated. Resource data belongs to
// its module and is never freed here.
//
// Threads: one painting thread at a time, under the renderer's lock.

#include "common/text/WideString.h"
#include "platform/dynlib/DynamicLibrary.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class Bitmap24 {
public:
    // Loads the file; when that fails, the file name without folder and extension is tried as
    // a bitmap resource of the module.
    Bitmap24(const char16_t* path, HMODULE module);
    // A BMP file image in memory (copied as it is read; the caller keeps the bytes).
    explicit Bitmap24(std::span<const uint8_t> image);
    // Base64 text of a BMP file image; an empty text loads nothing.
    explicit Bitmap24(const AnsiString& base64);
    virtual ~Bitmap24() = default;

    Bitmap24(const Bitmap24&) = delete;
    Bitmap24& operator=(const Bitmap24&) = delete;

    bool LoadFromFile();
    bool LoadFromResource(const char16_t* name, HMODULE module);
    // Decodes a BMP image (with its 14-byte file header unless the from-resource flag is set).
    bool Load(std::span<const uint8_t> image);

    uint16_t GetWidth() const { return m_width; }
    uint16_t GetHeight() const { return m_height; }
    // The working pixels, null without a loaded picture; owned by the bitmap.
    uint32_t* GetPixels() { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    const uint32_t* GetPixels() const { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    // The pixels as loaded, before any brightness change; same layout and size.
    const std::vector<uint32_t>& GetOriginalPixels() const { return m_originalPixels; }
    uint8_t GetBitCount() const { return m_bitCount; }
    WideString GetPath() const { return m_path; }
    bool IsLoaded() const { return m_loaded; }
    double GetBrightness() const { return m_brightness; }

    // Brightness in -1 ... 1 (towards black ... towards white); values outside, or equal to
    // the current one, are ignored. Rebuilds the working pixels from the unadjusted ones.
    void SetBrightness(double brightness);
    void FreePixels();

    // One channel value moved towards white (b > 0) or black (b <= 0), fractions dropped.
    static uint32_t AdjustColour(uint32_t colour, double brightness);

private:
    std::vector<uint8_t> m_source; // decoded Base64 bytes
    WideString m_path;
    uint16_t m_width = 3;
    uint16_t m_height = 4;
    std::vector<uint32_t> m_pixels;
    uint16_t m_originalWidth = 3;
    uint16_t m_originalHeight = 4;
    std::vector<uint32_t> m_originalPixels;
    bool m_loaded = false;
    bool m_fromResource = false;
    uint8_t m_bitCount = 0;
    double m_brightness = 0;
};

// What AddBitmap is given: a file path (null: nothing added) and the module whose bitmap
// resources stand in for missing files.
struct BitmapEntry {
    const char16_t* path = nullptr;
    HMODULE module = nullptr;
};

class BitmapCollection {
public:
    // Initial capacity and growth step.
    explicit BitmapCollection(int32_t step);
    virtual ~BitmapCollection() = default;

    // Index of the new bitmap, or -1 (nothing kept) for a null entry, a null path or a
    // picture that does not load.
    int32_t AddBitmap(const BitmapEntry* entry);
    // The bitmap (owned by the collection), or null when index < 0 or >= GetCount().
    Bitmap24* GetItem(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_items.size()); }
    int32_t GetCapacity() const { return m_capacity; }
    void Clear();

private:
    int32_t m_step;
    int32_t m_capacity;
    std::vector<std::unique_ptr<Bitmap24>> m_items;
};
