// Bytes played as an enhanced metafile into a small page: the input as the whole metafile, and
// the input laid over the picture record of a metafile written here (from its destination
// fields on), so damaged offsets, sizes and bitmap headers are reached at once. A damaged
// header, record or picture is refused, never read past.
#include "fuzz/FuzzSeeds.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Printer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kPictureFields = 24; // type, size and bounds stay as written

void Play(const std::vector<BYTE>& bytes) {
    HENHMETAFILE metafile =
        SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    if (metafile == nullptr) {
        return;
    }
    HDC page = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 16, 16, 96);
    const RECT whole{0, 0, 16, 16};
    PlayEnhMetaFile(page, metafile, &whole);
    DeleteDC(page);
    DeleteEnhMetaFile(metafile);
}

// A metafile of a small red box and the offset of its picture record.
const std::vector<BYTE>& Written(size_t& picture) {
    static size_t at = 0;
    static const std::vector<BYTE> bytes = [] {
        HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        IntersectClipRect(dc, 0, 0, 6, 4);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        const RECT box{1, 1, 4, 3};
        FillRect(dc, &box, red);
        DeleteObject(red);
        HENHMETAFILE written = CloseEnhMetaFile(dc);
        std::vector<BYTE> out(GetEnhMetaFileBits(written, 0, nullptr));
        GetEnhMetaFileBits(written, static_cast<UINT>(out.size()), out.data());
        DeleteEnhMetaFile(written);
        const auto u32 = [&](size_t offset) {
            uint32_t value = 0;
            std::memcpy(&value, out.data() + offset, sizeof value);
            return value;
        };
        for (size_t record = 0; record + 8 <= out.size() && u32(record + 4) >= 8;
             record += u32(record + 4)) {
            if (u32(record) == EMR_STRETCHDIBITS) {
                at = record;
                break;
            }
        }
        return out;
    }();
    picture = at;
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Play(std::vector<BYTE>(data, data + size));
    size_t picture = 0;
    std::vector<BYTE> damaged = Written(picture);
    if (picture == 0) {
        __builtin_trap();
    }
    const size_t from = picture + kPictureFields;
    std::memcpy(damaged.data() + from, data, std::min(size, damaged.size() - from));
    Play(damaged);
    return 0;
}

// The metafile written here as a whole, and laid over its own picture record with its own
// bytes, so that both plays draw the red box.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    size_t picture = 0;
    const std::vector<BYTE>& written = Written(picture);
    const size_t from = std::min(picture + kPictureFields, written.size());
    fuzzseeds::Write({std::string(written.begin(), written.end()),
                      std::string(written.begin() + static_cast<ptrdiff_t>(from), written.end())});
    return 0;
}
