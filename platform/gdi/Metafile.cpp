// Metafile contexts, their comments, the EMF and WMF files they write and their playback.

#include "platform/gdi/Metafile.h"

#include "platform/base/StdioFile.h"
#include "platform/fs/NativePath.h"
#include "platform/gdi/GdiObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace platform::gdi {

// What a metafile context carries from its creation to its close. The drawing is not recorded
// here: it lands on the context's page, and Close combines that page with these values.
// NewMetafileDc hangs the recording on the context, and its presence there is how Close and
// GdiComment recognise a metafile context.
struct MetafileRecording {
    bool enhanced = true;
    std::u16string fileName; // empty: kept in memory
    // Written into the EMF header only; the WMF writer does not use it.
    RECT frame{0, 0, 0, 0};  // 0.01 mm
    std::u16string description;
    SIZE deviceSize{0, 0}; // reference device, pixels
    SIZE deviceMillimetres{0, 0};
    // Bare payloads in the order of the calls. The record headers and padding are added when the
    // context is closed, since they differ between the two formats.
    std::vector<std::vector<BYTE>> comments;
};

namespace {

// Closed metafiles by handle value.
struct MetafileTable {
    // Guards both members below. Store, Find and Erase each take it for their whole body.
    std::mutex lock;
    std::map<uintptr_t, std::vector<BYTE>> bytes;
    // Counts up by one for each stored metafile, so a deleted handle is not soon given to another.
    // It starts far above zero, which leaves zero free to mean failure.
    uintptr_t next = 0x7E000000;
};

MetafileTable& Table() {
    static MetafileTable table;
    return table;
}

// Takes over the bytes and returns the handle they are kept under. Enhanced and Windows metafiles
// share the one table; the kind is not noted beside the bytes.
uintptr_t Store(std::vector<BYTE> bytes) {
    MetafileTable& table = Table();
    const std::lock_guard guard(table.lock);
    const uintptr_t handle = table.next++;
    table.bytes.emplace(handle, std::move(bytes));
    return handle;
}

// Hands out a copy instead of a reference, so the caller can go on working after the lock is
// released even if another thread deletes the handle meanwhile.
bool Find(uintptr_t handle, std::vector<BYTE>& out) {
    MetafileTable& table = Table();
    const std::lock_guard guard(table.lock);
    auto found = table.bytes.find(handle);
    if (found == table.bytes.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    out = found->second;
    return true;
}

bool Erase(uintptr_t handle) {
    MetafileTable& table = Table();
    const std::lock_guard guard(table.lock);
    if (table.bytes.erase(handle) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

// Appends values in little-endian order whatever the byte order of the machine. Sizes not known in
// advance are written as zero and filled in later with the Patch methods, which need the bytes at
// that offset to be there already.
class Writer {
public:
    // Keeps the low 16 bits and drops the rest; callers make sure that the value fits.
    void U16(uint32_t v) {
        bytes.push_back(static_cast<BYTE>(v));
        bytes.push_back(static_cast<BYTE>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Rect(const RECT& r) {
        I32(r.left);
        I32(r.top);
        I32(r.right);
        I32(r.bottom);
    }
    void Bytes(const BYTE* data, size_t size) { bytes.insert(bytes.end(), data, data + size); }
    // Counts from the start of the whole buffer, not of the record. That aligns a record too as
    // long as each one before it ended on the same multiple, which is why every record is padded.
    void PadTo(size_t multiple) {
        while (bytes.size() % multiple != 0) {
            bytes.push_back(0);
        }
    }
    void PatchU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
        }
    }
    void PatchU16(size_t at, uint32_t v) {
        bytes[at] = static_cast<BYTE>(v);
        bytes[at + 1] = static_cast<BYTE>(v >> 8);
    }
    std::vector<BYTE> bytes;
};

// The picture's part of the page: the clip extent within the page, else the whole page.
RECT PictureRect(const DeviceContext& dc) {
    const RECT page{0, 0, dc.page->width, dc.page->height};
    RECT r = dc.clipExtent;
    r.left = std::max(r.left, page.left);
    r.top = std::max(r.top, page.top);
    r.right = std::min(r.right, page.right);
    r.bottom = std::min(r.bottom, page.bottom);
    // An extent that is empty once it is cut to the page selects the whole page, so a page with
    // pixels gives a picture with pixels.
    return r.left < r.right && r.top < r.bottom ? r : page;
}

// A packed 24-bit bottom-up DIB of the rectangle of the page: header then rows.
void WriteDib(Writer& w, const Surface& page, const RECT& r) {
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels and (15 + 3)
    // & ~3 = 16 bytes of row.
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3U;
    w.U32(40);
    w.I32(width);
    w.I32(height);
    w.U16(1);
    w.U16(24);
    w.U32(BI_RGB);
    w.U32(stride * static_cast<uint32_t>(height));
    w.I32(3780);
    w.I32(3780);
    w.U32(0);
    w.U32(0);
    // The height written above is positive, which in a DIB means that the bottom row comes first,
    // so the page is walked upwards.
    for (int y = r.bottom - 1; y >= r.top; --y) {
        const uint32_t* row = page.Row(y);
        const size_t start = w.bytes.size();
        for (int x = r.left; x < r.right; ++x) {
            // The lowest three bytes go out from the lowest up and the top byte is dropped, as
            // 24-bit pixels have no room for it.
            const uint32_t p = row[x];
            w.bytes.push_back(static_cast<BYTE>(p));
            w.bytes.push_back(static_cast<BYTE>(p >> 8));
            w.bytes.push_back(static_cast<BYTE>(p >> 16));
        }
        // Measured from the start of this row, because the header and records before it need not
        // leave the buffer at a multiple of the stride.
        while (w.bytes.size() - start < stride) {
            w.bytes.push_back(0);
        }
    }
}

// Builds the whole EMF in one pass: header, comments, picture, end. Each record begins with its
// type and its size in bytes, and sizes are patched once the record is complete. The file's total
// size and record count come last, when both are known.
std::vector<BYTE> EnhancedBytes(const DeviceContext& dc, const MetafileRecording& rec) {
    Writer w;
    const RECT picture = PictureRect(dc);
    // Must go up once for each record, the header and the end record included, because it is
    // patched into the header.
    uint32_t records = 0;
    // Header.
    w.U32(EMR_HEADER);
    w.U32(0); // size, patched
    // Bounds in an EMF include their right and bottom edges, unlike a RECT: a picture from 0 to
    // 100 is written as 0 to 99. PlayEnhMetaFile adds the 1 back.
    w.Rect(RECT{picture.left, picture.top, picture.right - 1, picture.bottom - 1});
    w.Rect(rec.frame);
    w.U32(ENHMETA_SIGNATURE);
    w.U32(0x10000);
    w.U32(0); // total bytes, patched
    w.U32(0); // records, patched
    w.U16(1);
    w.U16(0);
    // The text is followed by two null characters, and both are part of the count written next:
    // "ab" is counted as 4 characters and takes 8 bytes. Without a description both the count and
    // the offset are 0.
    const std::u16string description =
        rec.description.empty() ? std::u16string() : rec.description + std::u16string(2, u'\0');
    w.U32(static_cast<uint32_t>(description.size()));
    // The fields written up to the description take 88 bytes, so the text starts there. Adding or
    // removing a header field means changing this offset as well.
    w.U32(description.empty() ? 0 : 88);
    w.U32(0);
    w.I32(rec.deviceSize.cx);
    w.I32(rec.deviceSize.cy);
    w.I32(rec.deviceMillimetres.cx);
    w.I32(rec.deviceMillimetres.cy);
    for (char16_t c : description) {
        w.U16(c);
    }
    // EMF records are multiples of 4 bytes long. A description of 3 characters takes 10 bytes with
    // its nulls and ends at 98, so two zero bytes bring the header to 100.
    w.PadTo(4);
    w.PatchU32(4, static_cast<uint32_t>(w.bytes.size()));
    ++records;
    // Comments.
    for (const auto& comment : rec.comments) {
        const size_t start = w.bytes.size();
        w.U32(EMR_GDICOMMENT);
        w.U32(0);
        // The exact length of the payload, while the record size patched below includes the
        // padding: 5 bytes of comment make 12 + 5 = 17, padded to a record of 20.
        w.U32(static_cast<uint32_t>(comment.size()));
        w.Bytes(comment.data(), comment.size());
        w.PadTo(4);
        w.PatchU32(start + 4, static_cast<uint32_t>(w.bytes.size() - start));
        ++records;
    }
    // The picture.
    {
        const size_t start = w.bytes.size();
        const int width = picture.right - picture.left;
        const int height = picture.bottom - picture.top;
        w.U32(EMR_STRETCHDIBITS);
        w.U32(0);
        w.Rect(RECT{picture.left, picture.top, picture.right - 1, picture.bottom - 1});
        // The destination is given in page pixels and has the same size as the source, so the
        // record by itself does not scale. Playback does the stretching.
        w.I32(picture.left);
        w.I32(picture.top);
        w.I32(0);
        w.I32(0);
        w.I32(width);
        w.I32(height);
        // Offsets count from the start of this record. Its fixed fields take 80 bytes and the
        // bitmap header 40, so the pixel rows begin at 120.
        w.U32(80); // header offset
        w.U32(40);
        w.U32(120); // bits offset
        // Has to agree with the row length WriteDib uses, since playback compares this byte count
        // with the rows the bitmap header describes.
        const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3U;
        w.U32(stride * static_cast<uint32_t>(height));
        w.U32(DIB_RGB_COLORS);
        w.U32(SRCCOPY);
        w.I32(width);
        w.I32(height);
        WriteDib(w, *dc.page, picture);
        w.PatchU32(start + 4, static_cast<uint32_t>(w.bytes.size() - start));
        ++records;
    }
    // End of file.
    w.U32(EMR_EOF);
    w.U32(20);
    w.U32(0);
    w.U32(16);
    w.U32(20);
    ++records;
    // Offsets of the two header fields left at zero above: bytes 48 to 51 hold the file's size and
    // 52 to 55 the number of records.
    w.PatchU32(48, static_cast<uint32_t>(w.bytes.size()));
    w.PatchU32(52, records);
    // The bytes are a member of a local object, which a plain return would copy; the move avoids
    // duplicating the whole picture.
    return std::move(w.bytes);
}

// Builds the whole WMF in the same order as the EMF, with window origin and extent records ahead
// of the picture. Sizes here count 16-bit words, not bytes, and the header is 18 bytes, or 9
// words, long.
std::vector<BYTE> WindowsBytes(const DeviceContext& dc, const MetafileRecording& rec) {
    Writer w;
    const RECT picture = PictureRect(dc);
    // Length in words of the longest record so far. The header is no record and does not count.
    uint32_t maxRecord = 0;
    w.U16(1);      // in a file
    w.U16(9);      // header words
    w.U16(0x0300); // version
    w.U32(0);      // size in words, patched
    w.U16(0);      // objects
    w.U32(0);      // largest record, patched
    w.U16(0);
    // Writes one record: a size in words, the function number, then whatever the body appends. A
    // comment of 3 bytes takes 4 + 2 + 2 + 2 + 3 = 13 bytes, is padded to 14 and gets a size of 7
    // words.
    auto record = [&](WORD function, auto body) {
        const size_t start = w.bytes.size();
        w.U32(0);
        w.U16(function);
        body();
        w.PadTo(2);
        const auto words = static_cast<uint32_t>((w.bytes.size() - start) / 2);
        w.PatchU32(start, words);
        maxRecord = std::max(maxRecord, words);
    };
    for (const auto& comment : rec.comments) {
        record(META_ESCAPE, [&] {
            w.U16(MFCOMMENT);
            // The length field has 16 bits, which is why GdiComment refuses longer data for a WMF
            // context.
            w.U16(static_cast<uint32_t>(comment.size()));
            w.Bytes(comment.data(), comment.size());
        });
    }
    record(META_SETWINDOWORG, [&] {
        // WMF parameters are stored last one first, so y goes before x and height before width,
        // here and in the records below. The page side of kWmfPageSide keeps these values within
        // 16 bits.
        w.U16(static_cast<uint16_t>(picture.top));
        w.U16(static_cast<uint16_t>(picture.left));
    });
    record(META_SETWINDOWEXT, [&] {
        w.U16(static_cast<uint16_t>(picture.bottom - picture.top));
        w.U16(static_cast<uint16_t>(picture.right - picture.left));
    });
    record(META_STRETCHDIB, [&] {
        const int width = picture.right - picture.left;
        const int height = picture.bottom - picture.top;
        w.U32(SRCCOPY);
        w.U16(DIB_RGB_COLORS);
        // Source height, width and origin come first, then destination height, width and origin.
        // Both sizes are equal, so the picture is stored unscaled.
        w.U16(static_cast<uint16_t>(height));
        w.U16(static_cast<uint16_t>(width));
        w.U16(0);
        w.U16(0);
        w.U16(static_cast<uint16_t>(height));
        w.U16(static_cast<uint16_t>(width));
        w.U16(static_cast<uint16_t>(picture.top));
        w.U16(static_cast<uint16_t>(picture.left));
        WriteDib(w, *dc.page, picture);
    });
    // A record without parameters is 6 bytes, or 3 words.
    record(META_EOF, [] {});
    w.PatchU32(6, static_cast<uint32_t>(w.bytes.size() / 2));
    w.PatchU32(12, maxRecord);
    return std::move(w.bytes);
}

bool WriteFile(const std::u16string& name, const std::vector<BYTE>& bytes) {
    platform::base::StdioFile file =
        platform::base::OpenStdioFile(platform::fs::NativePath(name).c_str(), "wb");
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // Closing stands first in the condition so that it happens even after a short write. Its
    // result counts too, because buffered bytes may not reach the file until then.
    return platform::base::CloseStdioFile(file) && written;
}

// The common end of both create functions: makes the page and attaches the recording to it. Null
// when no page context could be made, in which case the recording goes away with its last owner.
HDC NewMetafileDc(int width, int height, int pixelsPerInch, bool enhanced,
                  std::shared_ptr<MetafileRecording> recording) {
    HDC hdc = CreatePageDC(PageKind::Metafile, width, height, pixelsPerInch);
    auto dc = hdc ? LookupDc(hdc) : nullptr;
    if (!dc) {
        return nullptr;
    }
    dc->windowsMetafile = !enhanced;
    dc->metafile = std::move(recording);
    return hdc;
}

// Closes a metafile context: its bytes, written to its file when it has one. Zero when the
// context is no metafile context of the kind or the file cannot be written.
uintptr_t Close(HDC hdc, bool enhanced) {
    auto dc = LookupDc(hdc);
    // A context of the other kind is refused before anything is touched, so it stays open and can
    // still be closed with the right function.
    if (!dc || !dc->metafile || dc->metafile->enhanced != enhanced) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Holds the recording past DeleteDC, as its file name is needed afterwards. The bytes must be
    // built before the context is deleted, because the picture is read from its page.
    std::shared_ptr<MetafileRecording> rec = dc->metafile;
    std::vector<BYTE> bytes = enhanced ? EnhancedBytes(*dc, *rec) : WindowsBytes(*dc, *rec);
    dc.reset();
    DeleteDC(hdc);
    if (!rec->fileName.empty() && !WriteFile(rec->fileName, bytes)) {
        SetLastError(ERROR_CANTWRITE);
        return 0;
    }
    // The bytes are kept in memory even when they were also written to a file, so the handle can
    // be played or copied without reading the file back.
    return Store(std::move(bytes));
}

uint32_t ReadU32(const std::vector<BYTE>& b, size_t at) {
    // Reading past the end gives 0 instead of failing. PlayEnhMetaFile relies on it: bytes too
    // short for a header do not match EMR_HEADER or the signature and are refused there.
    if (at + 4 > b.size()) {
        return 0;
    }
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

int32_t ReadI32(const std::vector<BYTE>& b, size_t at) {
    return static_cast<int32_t>(ReadU32(b, at));
}

// With a null buffer the answer is the size needed and the size argument is ignored. Otherwise it
// is all or nothing: a buffer that is too small gets no bytes and the result is 0.
UINT CopyBits(uintptr_t handle, UINT size, void* data) {
    std::vector<BYTE> bytes;
    if (!Find(handle, bytes)) {
        return 0;
    }
    if (data == nullptr) {
        return static_cast<UINT>(bytes.size());
    }
    if (size < bytes.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    return static_cast<UINT>(bytes.size());
}

} // namespace
} // namespace platform::gdi

using namespace platform::gdi;

HDC CreateEnhMetaFileW(HDC reference, LPCWSTR fileName, const RECT* frame, LPCWSTR description) {
    HDC screen = nullptr;
    if (reference == nullptr) {
        screen = GetDC(nullptr);
        reference = screen;
    }
    if (!LookupDc(reference)) {
        return nullptr;
    }
    auto rec = std::make_shared<MetafileRecording>();
    rec->fileName = fileName ? fileName : u"";
    rec->description = description ? description : u"";
    const int horzRes = GetDeviceCaps(reference, HORZRES);
    const int vertRes = GetDeviceCaps(reference, VERTRES);
    // Both sizes are divisors below and must not be zero.
    const int horzSize = std::max(GetDeviceCaps(reference, HORZSIZE), 1);
    const int vertSize = std::max(GetDeviceCaps(reference, VERTSIZE), 1);
    const int pixelsPerInch = GetDeviceCaps(reference, LOGPIXELSX);
    rec->deviceSize = SIZE{horzRes, vertRes};
    rec->deviceMillimetres = SIZE{horzSize, vertSize};
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    int width = horzRes;
    int height = vertRes;
    // The frame is in hundredths of a millimetre. The page runs from the device origin to the
    // frame's right and bottom edges, rounded up to whole pixels: a right edge of 2540 on a device
    // 1920 pixels and 508 mm wide gives 2540 * 1920 / 50800 = 96 pixels.
    if (frame != nullptr) {
        if (frame->right <= frame->left || frame->bottom <= frame->top) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        rec->frame = *frame;
        width = static_cast<int>(
            std::ceil(static_cast<double>(frame->right) * horzRes / (100.0 * horzSize)));
        height = static_cast<int>(
            std::ceil(static_cast<double>(frame->bottom) * vertRes / (100.0 * vertSize)));
    } else {
        // Without a frame the whole device is taken, converted from millimetres to hundredths.
        rec->frame = RECT{0, 0, horzSize * 100, vertSize * 100};
    }
    // A frame that lies wholly left of or above the origin gives no positive size, so at least one
    // pixel is kept.
    return NewMetafileDc(std::max(width, 1), std::max(height, 1), pixelsPerInch, true,
                         std::move(rec));
}

HENHMETAFILE CloseEnhMetaFile(HDC dc) {
    return reinterpret_cast<HENHMETAFILE>(Close(dc, true));
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
    return Erase(reinterpret_cast<uintptr_t>(metafile)) ? TRUE : FALSE;
}

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* data) {
    return CopyBits(reinterpret_cast<uintptr_t>(metafile), size, data);
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
    if (data == nullptr || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return reinterpret_cast<HENHMETAFILE>(Store(std::vector<BYTE>(data, data + size)));
}

namespace {

constexpr uint32_t kInfoHeaderBytes = 40;

// A device coordinate or size from a real: rounded already, held to the range of int.
int DevicePixels(double value) {
    constexpr double kLimit = 1 << 30;
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

// Whether the bitmap an EMR_STRETCHDIBITS record describes lies inside the bytes the record
// gives it: the header and its colour table inside cbBmi, an uncompressed picture's rows
// inside cbBits, and the source rectangle (from the origin) inside the picture. A compressed
// picture is left to the decoder, which refuses it.
bool DibFitsRecord(const BYTE* info, uint32_t cbBmi, uint32_t cbBits, int cxSrc, int cySrc) {
    if (cbBmi < kInfoHeaderBytes) {
        return false;
    }
    BITMAPINFOHEADER header;
    // Copied out because the record may place the header at any address, while the structure needs
    // aligned access.
    std::memcpy(&header, info, sizeof header);
    if (header.biSize < kInfoHeaderBytes || header.biSize > cbBmi || header.biWidth <= 0 ||
        header.biHeight == 0 || header.biHeight == INT32_MIN) {
        return false;
    }
    const uint32_t depth = header.biBitCount;
    // Only depths of 1 to 8 bits have a colour table here. A used count of 0 means the full table:
    // at 8 bits that is 256 entries, so cbBmi must be at least 40 + 256 * 4 = 1064. A count above
    // the full table is cut to it.
    const uint64_t colours =
        depth == 0 || depth > 8
            ? 0
            : (header.biClrUsed != 0 ? std::min<uint32_t>(header.biClrUsed, 1u << depth)
                                     : 1u << depth);
    if (uint64_t{header.biSize} + colours * 4 > cbBmi) {
        return false;
    }
    // A negative height marks a top-down bitmap, so the number of rows is its absolute value.
    const uint64_t rows = static_cast<uint64_t>(std::abs(int64_t{header.biHeight}));
    // Bits of a row rounded up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31)
    // / 32 = 4 units, or 16 bytes.
    const uint64_t stride = (static_cast<uint64_t>(header.biWidth) * depth + 31) / 32 * 4;
    return stride * rows <= cbBits && cxSrc > 0 && cySrc > 0 && cxSrc <= header.biWidth &&
           static_cast<uint64_t>(cySrc) <= rows;
}

} // namespace

// Works on its own copy of the bytes and maps the header's bounds onto the rectangle. Records are
// drawn as they are met, so pictures ahead of a damaged record stay drawn although the result is
// FALSE.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect) {
    std::vector<BYTE> b;
    if (rect == nullptr || !LookupDc(dc) || !Find(reinterpret_cast<uintptr_t>(metafile), b)) {
        return FALSE;
    }
    if (ReadU32(b, 0) != EMR_HEADER || ReadU32(b, 40) != ENHMETA_SIGNATURE) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // Every coordinate of the file in 64 bits or as a real: none of its values may overflow.
    const int64_t boundsLeft = ReadI32(b, 8);
    const int64_t boundsTop = ReadI32(b, 12);
    // Target width over picture width, with 1 added as the bounds include their last pixel. Bounds
    // of 10 to 109 in a rectangle from 0 to 200 give 200 / 100 = 2, so a picture at x 10 and 100
    // wide lands at 0 and 200 wide. The lower limit of 1 avoids dividing by zero.
    const double sx =
        static_cast<double>(int64_t{rect->right} - rect->left) /
        static_cast<double>(std::max<int64_t>(int64_t{ReadI32(b, 16)} + 1 - boundsLeft, 1));
    const double sy =
        static_cast<double>(int64_t{rect->bottom} - rect->top) /
        static_cast<double>(std::max<int64_t>(int64_t{ReadI32(b, 20)} + 1 - boundsTop, 1));
    size_t at = 0;
    while (at + 8 <= b.size()) {
        const uint32_t type = ReadU32(b, at);
        const uint32_t size = ReadU32(b, at + 4);
        // A size below 8 cannot cover the record's own type and size, and a size of 0 would keep
        // the loop on the same record for ever.
        if (size < 8 || at + size > b.size()) {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
        if (type == EMR_EOF) {
            return TRUE;
        }
        // The fields read below take up the first 80 bytes. Records of other types, the header and
        // comments among them, are stepped over by their size.
        if (type == EMR_STRETCHDIBITS && size >= 80) {
            const int64_t xDest = ReadI32(b, at + 24);
            const int64_t yDest = ReadI32(b, at + 28);
            const int cxSrc = ReadI32(b, at + 40);
            const int cySrc = ReadI32(b, at + 44);
            const uint32_t offBmi = ReadU32(b, at + 48);
            const uint32_t cbBmi = ReadU32(b, at + 52);
            const uint32_t offBits = ReadU32(b, at + 56);
            const uint32_t cbBits = ReadU32(b, at + 60);
            const int64_t cxDest = ReadI32(b, at + 72);
            const int64_t cyDest = ReadI32(b, at + 76);
            // In 64 bits: an offset near 2^32 must not wrap round to a small one.
            if (uint64_t{offBmi} + kInfoHeaderBytes > size || uint64_t{offBmi} + cbBmi > size ||
                uint64_t{offBits} + cbBits > size ||
                !DibFitsRecord(b.data() + at + offBmi, cbBmi, cbBits, cxSrc, cySrc)) {
                SetLastError(ERROR_INVALID_DATA);
                return FALSE;
            }
            // The header and colours copied to memory of their own alignment: the file may put
            // them at any offset.
            std::vector<uint32_t> info((cbBmi + 3) / 4);
            std::memcpy(info.data(), b.data() + at + offBmi, cbBmi);
            StretchDIBits(dc, DevicePixels(rect->left + std::round((xDest - boundsLeft) * sx)),
                          DevicePixels(rect->top + std::round((yDest - boundsTop) * sy)),
                          DevicePixels(std::round(cxDest * sx)),
                          DevicePixels(std::round(cyDest * sy)), 0, 0, cxSrc, cySrc,
                          b.data() + at + offBits, reinterpret_cast<const BITMAPINFO*>(info.data()),
                          DIB_RGB_COLORS, SRCCOPY);
        }
        at += size;
    }
    // The bytes ran out before an EMR_EOF record was met, which counts as damaged data.
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
}

HDC CreateMetaFileW(LPCWSTR fileName) {
    auto rec = std::make_shared<MetafileRecording>();
    rec->enhanced = false;
    rec->fileName = fileName ? fileName : u"";
    HDC screen = GetDC(nullptr);
    const int pixelsPerInch = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    // The page has a fixed size, so the screen supplies only the resolution, with 96 in its place
    // when there is no screen context.
    return NewMetafileDc(kWmfPageSide, kWmfPageSide, pixelsPerInch, false, std::move(rec));
}

HMETAFILE CloseMetaFile(HDC dc) {
    return reinterpret_cast<HMETAFILE>(Close(dc, false));
}

BOOL DeleteMetaFile(HMETAFILE metafile) {
    return Erase(reinterpret_cast<uintptr_t>(metafile)) ? TRUE : FALSE;
}

UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, void* data) {
    return CopyBits(reinterpret_cast<uintptr_t>(metafile), size, data);
}

// Only stores the bytes with the recording. They become a record on closing, ahead of the picture
// even when the drawing was done first.
BOOL GdiComment(HDC hdc, UINT size, const BYTE* data) {
    auto dc = LookupDc(hdc);
    if (!dc || !dc->metafile) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // No data with a size of 0 is allowed and records an empty comment.
    if ((size > 0 && data == nullptr) || (!dc->metafile->enhanced && size > 0xFFFF)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dc->metafile->comments.emplace_back(data, data + size);
    return TRUE;
}
