// The DIB library: headers, palettes, DIB and DDB conversions, BMP files and DIB drawing.

#include "converter/DibLibrary.h"

#include "common/bytes/LittleEndian.h"
#include "converter/DibView.h"
#include "converter/GdiHandles.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/WholeFile.h"

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace converter {
namespace {

// Stores the low 16 bits of v, low byte first, and drops the higher bits. Put32 relies on that: it
// passes the whole value for the first half, so 0x12345678 becomes 78 56 34 12.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Fills info only when this returns true, because GetObjectW reports failure as 0. Callers must
// test the result before they use the sizes.
bool BitmapInfo(HBITMAP bitmap, BITMAP& info) {
    return bitmap && GetObjectW(bitmap, sizeof info, &info) != 0;
}

// Loops because write may accept only part of the data: each pass advances by what was taken. An
// interrupted call is repeated, and a result of 0 counts as failure, so the loop cannot spin
// without progress. A size of 0 succeeds at once.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool NtFamilyPlatform() noexcept {
    return true;
}

// Checks only that 40 bytes are present and leaves h untouched when they are not. The values
// themselves, biSize included, are not validated, so each caller tests the fields it depends on.
// Reading by offset avoids any alignment demand on the input.
bool ReadDibHeader(std::span<const uint8_t> bytes, BITMAPINFOHEADER& h) noexcept {
    if (bytes.size() < kDibHeaderSize) {
        return false;
    }
    using littleendian::Read16;
    using littleendian::Read32;
    h.biSize = Read32(bytes, 0);
    h.biWidth = static_cast<LONG>(Read32(bytes, 4));
    h.biHeight = static_cast<LONG>(Read32(bytes, 8));
    h.biPlanes = Read16(bytes, 12);
    h.biBitCount = Read16(bytes, 14);
    h.biCompression = Read32(bytes, 16);
    h.biSizeImage = Read32(bytes, 20);
    h.biXPelsPerMeter = static_cast<LONG>(Read32(bytes, 24));
    h.biYPelsPerMeter = static_cast<LONG>(Read32(bytes, 28));
    h.biClrUsed = Read32(bytes, 32);
    h.biClrImportant = Read32(bytes, 36);
    return true;
}

// The caller must provide 40 writable bytes at p, since no length is passed. The offsets mirror
// ReadDibHeader, so a header written here reads back with the same values.
void WriteDibHeader(uint8_t* p, const BITMAPINFOHEADER& h) noexcept {
    Put32(p, h.biSize);
    Put32(p + 4, static_cast<uint32_t>(h.biWidth));
    Put32(p + 8, static_cast<uint32_t>(h.biHeight));
    Put16(p + 12, h.biPlanes);
    Put16(p + 14, h.biBitCount);
    Put32(p + 16, h.biCompression);
    Put32(p + 20, h.biSizeImage);
    Put32(p + 24, static_cast<uint32_t>(h.biXPelsPerMeter));
    Put32(p + 28, static_cast<uint32_t>(h.biYPelsPerMeter));
    Put32(p + 32, h.biClrUsed);
    Put32(p + 36, h.biClrImportant);
}

BITMAPINFOHEADER NewDibHeader(LONG width, LONG height, WORD bitsPerPixel) noexcept {
    // Fields not set below stay 0. An image size of 0 makes NewDib compute the pixel area, and a
    // colours-used value of 0 lets DIBColorCount derive the table length from the depth.
    BITMAPINFOHEADER h{};
    h.biSize = kDibHeaderSize;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitsPerPixel;
    h.biCompression = BI_RGB;
    h.biXPelsPerMeter = kPixelsPerMetre;
    h.biYPelsPerMeter = kPixelsPerMetre;
    return h;
}

uint64_t DibRowBytes(int64_t width, int64_t bitsPerPixel) noexcept {
    if (width <= 0 || bitsPerPixel <= 0) {
        return 0;
    }
    // Rounds the row up to whole 32-bit units. Three pixels of 24 bits are 72 bits: (72 + 31) / 32
    // = 3 units, hence 12 bytes, of which the last 3 are padding.
    return static_cast<uint64_t>((width * bitsPerPixel + 31) / 32) * 4;
}

uint32_t DIBColorCount(const BITMAPINFOHEADER& h) noexcept {
    // A non-zero count is returned as the header states it, whatever its size, so code that sizes
    // a table from it has to set its own limit, as NewDib and ReadBMPBytes do with 256.
    if (h.biClrUsed != 0) {
        return h.biClrUsed;
    }
    switch (h.biBitCount) {
    case 16:
    case 24:
        return 0;
    default:
        // A shift by the bit count as a 32-bit machine does it: 32 bits count one entry.
        return uint32_t{1} << (h.biBitCount & 31u);
    }
}

uint32_t DIBColorCountByDepth(int bitsPerPixel) noexcept {
    switch (bitsPerPixel) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

uint32_t DIBColorCount(HGLOBAL dib) noexcept {
    LockedBlock block(dib);
    BITMAPINFOHEADER h{};
    if (!ReadDibHeader({block.Data(), block.Size()}, h)) {
        return 0;
    }
    return DIBColorCount(h);
}

namespace {
// Shared body of the three DIB getters: field is a pointer to a header member, so one
// lock-and-parse path serves them all. An unreadable header gives 0, and a negative height keeps
// its sign.
template <typename Field> LONG HeaderField(HGLOBAL dib, Field field) {
    LockedBlock block(dib);
    BITMAPINFOHEADER h{};
    if (!ReadDibHeader({block.Data(), block.Size()}, h)) {
        return 0;
    }
    return static_cast<LONG>(h.*field);
}
} // namespace

LONG DIBWidth(HGLOBAL dib) noexcept {
    return HeaderField(dib, &BITMAPINFOHEADER::biWidth);
}
LONG DIBHeight(HGLOBAL dib) noexcept {
    return HeaderField(dib, &BITMAPINFOHEADER::biHeight);
}
LONG DIBBitCount(HGLOBAL dib) noexcept {
    return HeaderField(dib, &BITMAPINFOHEADER::biBitCount);
}

LONG DDBWidth(HBITMAP bitmap) noexcept {
    BITMAP info{};
    return BitmapInfo(bitmap, info) ? info.bmWidth : 0;
}
LONG DDBHeight(HBITMAP bitmap) noexcept {
    BITMAP info{};
    return BitmapInfo(bitmap, info) ? info.bmHeight : 0;
}
LONG DDBByteSize(HBITMAP bitmap) noexcept {
    BITMAP info{};
    return BitmapInfo(bitmap, info) ? info.bmHeight * info.bmWidthBytes : 0;
}

// Validates everything before allocating, then writes the three parts of the packed layout in
// order. For 10 x 2 pixels at 8 bits with no stated sizes, rows take 12 bytes, so the block is 40
// + 256 x 4 + 24 = 1088 bytes. The header is stored as given: an image size of 0 stays 0 in the
// block even though the area was computed.
HGLOBAL NewDib(const BITMAPINFOHEADER& header, std::span<const RGBQUAD> colours,
               std::span<const uint8_t> pixels) noexcept {
    BITMAPINFOHEADER h = header;
    const uint64_t computed =
        DibRowBytes(h.biWidth, h.biBitCount) * static_cast<uint64_t>(std::llabs(h.biHeight));
    const uint64_t image = h.biSizeImage ? h.biSizeImage : computed;
    const uint32_t n = DIBColorCount(h);
    // Fewer colours or pixels than the header calls for are accepted, and the rest stays zero from
    // GMEM_ZEROINIT. More than it calls for is refused, because the copies below would run past
    // their areas.
    if (n > 256 || image > kMaxDibImageBytes || colours.size() > n || pixels.size() > image) {
        return nullptr;
    }
    const size_t table = size_t{n} * sizeof(RGBQUAD);
    OwnedBlock block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kDibHeaderSize + table + image));
    if (!block) {
        return nullptr;
    }
    {
        // The inner scope ends the lock before the handle is released to the caller. On an early
        // return the owner still holds the block.
        LockedBlock locked(block.Get());
        if (!locked.Data()) {
            return nullptr;
        }
        WriteDibHeader(locked.Data(), h);
        uint8_t* entry = locked.Data() + kDibHeaderSize;
        for (const RGBQUAD& q : colours) {
            entry[0] = q.rgbBlue;
            entry[1] = q.rgbGreen;
            entry[2] = q.rgbRed;
            entry[3] = q.rgbReserved;
            entry += 4;
        }
        if (!pixels.empty()) {
            // The pixels start after all n table slots, not after the last colour supplied. With 2
            // colours given for a 4-bit DIB they start at 40 + 16 x 4 = 104.
            std::memcpy(locked.Data() + kDibHeaderSize + table, pixels.data(), pixels.size());
        }
    }
    return block.Release();
}

HPALETTE MakeDIBPalette(HGLOBAL dib) noexcept {
    LockedBlock block(dib);
    BITMAPINFOHEADER h{};
    if (!ReadDibHeader({block.Data(), block.Size()}, h) || h.biSize != kDibHeaderSize) {
        return nullptr;
    }
    const uint32_t n = DIBColorCount(h);
    std::vector<uint8_t> storage;
    // The vector can throw when memory runs out, and an exception leaving a noexcept function
    // would end the program, so it is turned into a null result here.
    try {
        // A colour table decides the size when there is one. Without one, only 24 bits gets the
        // 256-entry cube, so a 16-bit DIB with no table ends with 0 entries and no palette. The
        // upper limit exists because palNumEntries is a 16-bit field.
        const uint32_t entries = n > 0 ? n : (h.biBitCount == 24 ? 256u : 0u);
        if (entries == 0 || entries > 0xFFFF) {
            return nullptr;
        }
        storage.assign(sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY), 0);
        auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
        palette->palVersion = kPaletteVersion;
        palette->palNumEntries = static_cast<WORD>(entries);
        if (n > 0) {
            // The count comes from the header, so the table must be shown to fit in the block
            // before the loop reads it.
            if (kDibHeaderSize + uint64_t{n} * 4 > block.Size()) {
                return nullptr;
            }
            const uint8_t* table = block.Data() + kDibHeaderSize;
            for (uint32_t i = 0; i < n; ++i) {
                const uint8_t* quad = table + size_t{4} * i;
                // The table stores blue, green, red while PALETTEENTRY wants red, green, blue,
                // hence the reversed indices.
                palette->palPalEntry[i] = {quad[2], quad[1], quad[0], 0};
            }
        } else {
            for (uint32_t i = 0; i < 256; ++i) {
                // Red changes fastest, then green, then blue. Entry 100 gives red 32 x 4 = 128,
                // green 32 x (12 mod 8) = 128 and blue 64 x 1 = 64.
                palette->palPalEntry[i] = {static_cast<BYTE>(32 * (i % 8)),
                                           static_cast<BYTE>(32 * ((i / 8) % 8)),
                                           static_cast<BYTE>(64 * (i / 64)), 0};
            }
        }
        return CreatePalette(palette);
    } catch (...) {
        return nullptr;
    }
}

HBITMAP DIBToDDB(HGLOBAL dib, HPALETTE palette) noexcept {
    LockedBlock block(dib);
    DibView view;
    if (!view.Open(block)) {
        return nullptr;
    }
    ScreenDc screen;
    // The palette has to be in the context before CreateDIBitmap runs, because colours are matched
    // against the context's palette there. Being declared after screen, this object is also
    // destroyed before it.
    PaletteSelection selected(screen.Get(), palette);
    return CreateDIBitmap(screen.Get(), &view.Info()->bmiHeader, CBM_INIT, view.Pixels(),
                          view.Info(), DIB_RGB_COLORS);
}

// Works in two GetDIBits passes: the first completes the header, including the image size, and the
// second fetches the pixels into the enlarged block. GetDIBits requires that the bitmap is not
// selected into a device context during the call.
HGLOBAL DDBToDIB(HBITMAP bitmap, HPALETTE palette, DWORD compression, bool ntFamily) noexcept {
    BITMAP info{};
    if (!BitmapInfo(bitmap, info)) {
        return nullptr;
    }
    if (!palette) {
        palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    }
    // Total depth over all planes, then mapped to a depth the output uses. A 32-bit screen bitmap
    // is first cut to 24 and stays 24 with ntFamily, or becomes 8 without it; 16 bits also becomes
    // 24 or 8; 1, 4 and 8 pass unchanged.
    int bits = info.bmPlanes * info.bmBitsPixel;
    if (bits == 0) {
        bits = 8;
    } else if (bits > 24) {
        bits = 24;
    }
    if (bits > 15) {
        bits = ntFamily ? 24 : 8;
    }
    BITMAPINFOHEADER h = NewDibHeader(info.bmWidth, info.bmHeight, static_cast<WORD>(bits));
    h.biCompression = compression;
    const uint32_t n = DIBColorCount(h);
    // Room for the header and table only. The table must already be there for the first call, as
    // GetDIBits may fill in colours at depths of 8 bits or less.
    const size_t headerAndTable = kDibHeaderSize + size_t{n} * sizeof(RGBQUAD);
    OwnedBlock block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, headerAndTable));
    if (!block) {
        return nullptr;
    }
    ScreenDc screen;
    PaletteSelection selected(screen.Get(), palette);
    {
        // This lock must end before GlobalReAlloc below, which may have to move the block.
        LockedBlock locked(block.Get());
        if (!locked.Data()) {
            return nullptr;
        }
        WriteDibHeader(locked.Data(), h);
        auto* bmi = reinterpret_cast<BITMAPINFO*>(locked.Data());
        // First call: no pixel buffer, the system completes the header.
        GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(info.bmHeight), nullptr, bmi,
                  DIB_RGB_COLORS);
        ReadDibHeader({locked.Data(), locked.Size()}, h);
    }
    // Uncompressed size follows from the dimensions, so it can be computed when the system leaves
    // it at 0. A compressed size depends on the picture, so nothing can be allocated for it and
    // the conversion gives up.
    if (h.biSizeImage == 0) {
        if (compression != BI_RGB) {
            return nullptr;
        }
        h.biSizeImage = static_cast<DWORD>(DibRowBytes(h.biWidth, h.biBitCount) *
                                           static_cast<uint64_t>(std::llabs(h.biHeight)));
    }
    // If this fails, the old block remains valid and still belongs to its owner object. If it
    // succeeds, the handle may differ from the old one, so the owner is updated before anything is
    // locked again.
    HGLOBAL grown = GlobalReAlloc(block.Get(), headerAndTable + h.biSizeImage, GMEM_MOVEABLE);
    if (!grown) {
        return nullptr;
    }
    block.Reset(grown);
    LockedBlock locked(block.Get());
    if (!locked.Data()) {
        return nullptr;
    }
    // Written again because the image size may have been computed here instead of being filled in
    // by the system.
    WriteDibHeader(locked.Data(), h);
    auto* bmi = reinterpret_cast<BITMAPINFO*>(locked.Data());
    const int rows = GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(info.bmHeight),
                               locked.Data() + headerAndTable, bmi, DIB_RGB_COLORS);
    // Zero rows means no pixels arrived. On this return the lock, declared after the owner, is
    // destroyed before it.
    if (rows <= 0) {
        return nullptr;
    }
    return block.Release();
}

HGLOBAL DuplicateDIB(HGLOBAL dib) noexcept {
    LockedBlock source(dib);
    if (!source.Data()) {
        return nullptr;
    }
    // Uses the allocated size of the source instead of parsing its header, so any bytes after the
    // pixels are copied too and even a malformed DIB is reproduced as it stands.
    OwnedBlock copy(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, source.Size()));
    if (!copy) {
        return nullptr;
    }
    {
        LockedBlock target(copy.Get());
        if (!target.Data()) {
            return nullptr;
        }
        std::memcpy(target.Data(), source.Data(), source.Size());
    }
    return copy.Release();
}

bool IsBMPFile(const std::string& path) noexcept {
    platform::base::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        return false;
    }
    uint8_t head[kFileHeaderSize + kDibHeaderSize] = {};
    size_t got = 0;
    // A single read may return fewer bytes than asked, so the loop gathers all 54. A shorter file
    // leaves got below that and is rejected, even if its header is the 12-byte kind.
    while (got < sizeof head) {
        const ssize_t n = ::read(fd.Get(), head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    if (got < sizeof head || head[0] != 'B' || head[1] != 'M') {
        return false;
    }
    const uint32_t size = littleendian::Read32(head, kFileHeaderSize);
    return size == kDibHeaderSize || size == kCoreHeaderSize;
}

HGLOBAL ReadBMPFile(const std::string& path) noexcept {
    try {
        platform::base::WholeFile file = platform::base::ReadWholeFile(path);
        if (file.status != platform::base::WholeFile::Status::Read) {
            return nullptr;
        }
        return ReadBMPBytes(
            {reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size()});
    } catch (...) {
        return nullptr;
    }
}

// Turns file bytes into one packed block: parse either header form, settle sizes and limits,
// allocate, then copy table and pixels. Both header forms need at least 54 bytes of input. A
// truncated table or pixel area is tolerated after that, and what is absent stays zero.
HGLOBAL ReadBMPBytes(std::span<const uint8_t> file) noexcept {
    if (file.size() < kFileHeaderSize + kDibHeaderSize || file[0] != 'B' || file[1] != 'M') {
        return nullptr;
    }
    const uint32_t pixelOffset = littleendian::Read32(file, 10);
    BITMAPINFOHEADER h{};
    // The result can be ignored because the length test above guarantees 40 bytes. For a 12-byte
    // header only biSize is meaningful here; the other fields are replaced below.
    ReadDibHeader(file.subspan(kFileHeaderSize), h);
    size_t position = kFileHeaderSize + kDibHeaderSize;
    const bool core = h.biSize == kCoreHeaderSize;
    if (core) {
        using littleendian::Read16;
        const std::span<const uint8_t> header = file.subspan(kFileHeaderSize);
        // The short header holds width, height, planes and depth as unsigned 16-bit values.
        // NewDibHeader sets biSize to 40, which is why the shared size test below accepts the
        // converted header.
        h = NewDibHeader(Read16(header, 4), Read16(header, 6), Read16(header, 10));
        h.biPlanes = Read16(header, 8);
        position = kFileHeaderSize + kCoreHeaderSize;
    }
    if (h.biSize != kDibHeaderSize || h.biWidth <= 0) {
        return nullptr;
    }
    // 64-bit sizes from the absolute height: a crafted header neither wraps nor goes negative.
    const uint64_t computed = DibRowBytes(h.biWidth, h.biBitCount) *
                              static_cast<uint64_t>(std::llabs(static_cast<int64_t>(h.biHeight)));
    uint64_t image = h.biSizeImage;
    // For uncompressed data the stated size is ignored and the computed one used, so the pixel
    // area matches the dimensions. A stated size counts only for compressed data.
    if (image == 0 || h.biCompression == BI_RGB) {
        image = computed;
    }
    // Both limits come before the allocation, so the file's own length bounds the pixel memory
    // that a header can request.
    if (image > kMaxDibImageBytes || image > file.size()) {
        return nullptr;
    }
    h.biSizeImage = static_cast<DWORD>(image);
    // Stores the derived count explicitly: an 8-bit file saying 0 is kept as 256. Later readers of
    // the block then find the pixels after the same number of entries as were allocated here.
    if (h.biClrUsed == 0) {
        h.biClrUsed = DIBColorCount(h);
    }
    const uint32_t n = h.biClrUsed;
    if (n > 256) {
        return nullptr;
    }
    const size_t table = size_t{n} * sizeof(RGBQUAD);
    OwnedBlock block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kDibHeaderSize + table + image));
    if (!block) {
        return nullptr;
    }
    LockedBlock locked(block.Get());
    if (!locked.Data()) {
        return nullptr;
    }
    WriteDibHeader(locked.Data(), h);
    uint8_t* entries = locked.Data() + kDibHeaderSize;
    const size_t entrySize = core ? 3 : 4;
    const size_t wanted = size_t{n} * entrySize;
    // A table cut off by the end of the file is copied as far as it goes. The position test also
    // keeps the subtraction from wrapping.
    const size_t got = position < file.size() ? std::min(wanted, file.size() - position) : 0;
    if (got > 0) {
        std::memcpy(entries, file.data() + position, got);
    }
    position += got;
    if (core) {
        // Widened in place from the last entry to the first: blue, green, red, 0.
        for (size_t i = n; i-- > 0;) {
            // Entry i moves from offset 3i to 4i, so going downwards never overwrites an entry
            // still to be read. All three bytes are fetched first because an entry can overlap
            // itself: entry 1 is read from 3 to 5 and written to 4 to 7.
            const uint8_t b = entries[3 * i];
            const uint8_t g = entries[3 * i + 1];
            const uint8_t r = entries[3 * i + 2];
            entries[4 * i] = b;
            entries[4 * i + 1] = g;
            entries[4 * i + 2] = r;
            entries[4 * i + 3] = 0;
        }
    }
    // With an offset of 0 the pixels are taken to follow the table directly, where position
    // already stands.
    if (pixelOffset != 0) {
        position = pixelOffset;
    }
    // An offset at or past the end of the file copies nothing and still yields a DIB, with zero
    // pixels.
    if (position < file.size()) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(image, file.size() - position));
        std::memcpy(locked.Data() + kDibHeaderSize + table, file.data() + position, count);
    }
    return block.Release();
}

bool WriteBMPFile(const std::string& path, HGLOBAL dib) noexcept {
    LockedBlock block(dib);
    if (!block.Data() || block.Size() < kDibHeaderSize) {
        return false;
    }
    BITMAPINFOHEADER h{};
    ReadDibHeader({block.Data(), block.Size()}, h);
    // Opened only after the block has been checked, so an unusable handle leaves an existing file
    // alone. From here on the old content is gone, and a failed write can leave a partial file.
    platform::base::FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.Valid()) {
        return false;
    }
    uint8_t header[kFileHeaderSize] = {'B', 'M'};
    // Bytes 6 to 9 stay zero from the initialiser. The pixel offset for an 8-bit DIB with a full
    // table is 14 + 40 + 256 x 4 = 1078.
    Put32(header + 2, static_cast<uint32_t>(block.Size() + kFileHeaderSize));
    Put32(header + 10, kFileHeaderSize + kDibHeaderSize + DIBColorCount(h) * 4);
    const bool written =
        WriteAll(fd.Get(), header, sizeof header) && WriteAll(fd.Get(), block.Data(), block.Size());
    // Close comes first in the expression so that it runs even after a failed write, and so that
    // an error reported only on closing also makes the result false.
    return fd.Close() && written;
}

bool StretchDrawDIB(HDC dc, const RECT& target, HGLOBAL dib, const RECT& source, UINT usage,
                    DWORD rop) noexcept {
    if (!dc || !dib) {
        return false;
    }
    LockedBlock block(dib);
    DibView view;
    if (!view.Open(block)) {
        return false;
    }
    // COLORONCOLOR drops surplus rows and columns instead of combining them, which keeps the
    // colours of a shrunken picture intact. The mode remains set on dc after the call.
    SetStretchBltMode(dc, COLORONCOLOR);
    const int lines = StretchDIBits(dc, target.left, target.top, target.right - target.left,
                                    target.bottom - target.top, source.left, source.top,
                                    source.right - source.left, source.bottom - source.top,
                                    view.Pixels(), view.Info(), usage, rop);
    return lines > 0 && lines != GDI_ERROR;
}

bool PaintDIB(HDC dc, int x, int y, HGLOBAL dib, HPALETTE palette) noexcept {
    LockedBlock block(dib);
    DibView view;
    if (!dc || !view.Open(block)) {
        return false;
    }
    PaletteSelection selected(dc, palette);
    const BITMAPINFOHEADER& h = view.Header();
    // A negative height marks a top-down DIB, but the call takes an unsigned extent, so the
    // absolute value is passed. The row order still reaches the system through the sign kept in
    // view.Info().
    const int height = static_cast<int>(std::llabs(h.biHeight));
    return SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(h.biWidth), static_cast<DWORD>(height), 0,
                             0, 0, static_cast<UINT>(height), view.Pixels(), view.Info(),
                             DIB_RGB_COLORS) > 0;
}

bool StretchPaintDIB(HDC dc, int x, int y, int width, int height, HGLOBAL dib,
                     HPALETTE palette) noexcept {
    LockedBlock block(dib);
    DibView view;
    if (!dc || !view.Open(block)) {
        return false;
    }
    PaletteSelection selected(dc, palette);
    SetStretchBltMode(dc, COLORONCOLOR);
    const BITMAPINFOHEADER& h = view.Header();
    const int lines = StretchDIBits(dc, x, y, width, height, 0, 0, h.biWidth,
                                    static_cast<int>(std::llabs(h.biHeight)), view.Pixels(),
                                    view.Info(), DIB_RGB_COLORS, SRCCOPY);
    return lines > 0 && lines != GDI_ERROR;
}

namespace {
// Common path of PaintDDB and StretchPaintDDB. Without stretch the bitmap's own size is used and
// width and height are ignored, which is why PaintDDB can pass zeros.
bool CopyDDB(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, HPALETTE palette,
             bool stretch) {
    BITMAP info{};
    if (!dc || !BitmapInfo(bitmap, info)) {
        return false;
    }
    MemoryDc memory(dc);
    Selection selection(memory.Get(), bitmap);
    // A bitmap can be selected into only one device context at a time, so this fails when the
    // caller still has it selected elsewhere.
    if (!selection.Selected()) {
        return false;
    }
    // The palette goes into both contexts before the copy, so source and target interpret palette
    // indices alike. The guards are destroyed in reverse order of declaration, ahead of the memory
    // context they refer to.
    PaletteSelection targetPalette(dc, palette);
    PaletteSelection memoryPalette(memory.Get(), palette);
    if (!stretch) {
        return BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory.Get(), 0, 0, SRCCOPY) != 0;
    }
    SetStretchBltMode(dc, COLORONCOLOR);
    return StretchBlt(dc, x, y, width, height, memory.Get(), 0, 0, info.bmWidth, info.bmHeight,
                      SRCCOPY) != 0;
}
} // namespace

bool PaintDDB(HDC dc, int x, int y, HBITMAP bitmap, HPALETTE palette) noexcept {
    return CopyDDB(dc, x, y, 0, 0, bitmap, palette, false);
}

bool StretchPaintDDB(HDC dc, int x, int y, int width, int height, HBITMAP bitmap,
                     HPALETTE palette) noexcept {
    return CopyDDB(dc, x, y, width, height, bitmap, palette, true);
}

HRESULT ChangeDDBColor(HBITMAP bitmap, HDC memoryDc, COLORREF oldColour,
                       COLORREF newColour) noexcept {
    if (!bitmap || !memoryDc) {
        return E_INVALIDARG;
    }
    // The bitmap only supplies the dimensions; pixels are read and written through memoryDc, so
    // the caller must have this bitmap selected there. Only exact colour matches change, and
    // finding none still gives S_OK.
    const LONG width = DDBWidth(bitmap);
    const LONG height = DDBHeight(bitmap);
    for (LONG x = 0; x < width; ++x) {
        for (LONG y = 0; y < height; ++y) {
            if (GetPixel(memoryDc, x, y) == oldColour) {
                SetPixel(memoryDc, x, y, newColour);
            }
        }
    }
    return S_OK;
}

// Computes the bounding box of the turned picture, then visits every target pixel and looks up the
// source pixel it came from. Working backwards leaves no gaps, which placing source pixels
// forwards would. The bitmap must not be selected into another context. Width and height are
// already set if a later step fails.
HBITMAP RotateDDB(HBITMAP bitmap, double degrees, LONG& width, LONG& height) noexcept {
    BITMAP info{};
    if (!BitmapInfo(bitmap, info)) {
        return nullptr;
    }
    constexpr double kTwoPi = 6.2832;
    // The fraction is dropped towards zero before the conversion, so 45.9 turns by 45 degrees and
    // -0.5 by none.
    const double radians = std::trunc(degrees) * kTwoPi / 360.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    // Corners of the source turned forward: (x, y) -> (x cos - y sin, x sin + y cos).
    const double cx[4] = {0, static_cast<double>(info.bmWidth), 0,
                          static_cast<double>(info.bmWidth)};
    const double cy[4] = {0, 0, static_cast<double>(info.bmHeight),
                          static_cast<double>(info.bmHeight)};
    for (int i = 0; i < 4; ++i) {
        const double fx = cx[i] * c - cy[i] * s;
        const double fy = cx[i] * s + cy[i] * c;
        // The first corner seeds the limits and the others widen them. A 100 x 100 bitmap at 45
        // degrees spans about -70.7 to 70.7 across and 0 to 141.4 down, giving a size of 142 x 142
        // with left -70 and top 0.
        minX = i == 0 ? fx : std::min(minX, fx);
        maxX = i == 0 ? fx : std::max(maxX, fx);
        minY = i == 0 ? fy : std::min(minY, fy);
        maxY = i == 0 ? fy : std::max(maxY, fy);
    }
    width = static_cast<LONG>(std::ceil(maxX - minX));
    height = static_cast<LONG>(std::ceil(maxY - minY));
    const int left = static_cast<int>(minX);
    const int top = static_cast<int>(minY);
    ScreenDc screen;
    MemoryDc source(screen.Get());
    MemoryDc target(screen.Get());
    // Made compatible with the screen, not with the new memory context: that one starts out
    // holding a monochrome bitmap and would yield a monochrome result.
    OwnedBitmap rotated(CreateCompatibleBitmap(screen.Get(), width, height));
    if (!source.Get() || !target.Get() || !rotated) {
        return nullptr;
    }
    {
        // The inner scope ends both selections before the result is released, so the caller does
        // not receive a bitmap still tied to a context.
        Selection sourceSelection(source.Get(), bitmap);
        Selection targetSelection(target.Get(), rotated.Get());
        const RECT all{0, 0, width, height};
        OwnedBrush red(CreateSolidBrush(RGB(255, 0, 0)));
        // Painted before the loop, because target pixels whose source position falls outside the
        // bitmap are skipped and keep this colour.
        FillRect(target.Get(), &all, red.Get());
        for (LONG j = 0; j < height; ++j) {
            for (LONG i = 0; i < width; ++i) {
                // Adding left and top moves the pixel back to coordinates around the source's
                // origin, and the inverse rotation follows. In the 45-degree example target pixel
                // (70, 0) becomes (0, 0) and takes the source's first pixel.
                const int x = static_cast<int>((i + left) * c + (j + top) * s);
                const int y = static_cast<int>((j + top) * c - (i + left) * s);
                if (x >= 0 && y >= 0 && x < info.bmWidth && y < info.bmHeight) {
                    SetPixel(target.Get(), i, j, GetPixel(source.Get(), x, y));
                }
            }
        }
    }
    return rotated.Release();
}

} // namespace converter
