#pragma once
// The body of the section container frame fuzz targets: the input replaces the start of a
// frame the frame code wrote (three sections), with the version field kept, and the file is
// opened writable. An opened frame must report sections inside the file, behind its header,
// and moving, resizing and deleting its sections must stay inside it too.

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FileCacheSeam.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace frame_fuzz {

inline WideString Wide(const std::string& utf8) {
    const std::u16string text = platform::fs::Utf8ToUtf16(utf8);
    return WideString(text.c_str());
}

template <int32_t kVersion> struct Fixture {
    ScratchFolder scratch{"frame-fuzz", ScratchFolder::kInMemory};
    std::string folder = scratch.Path();
    std::string path;
    std::string frame; // the bytes the frame code wrote
    std::unique_ptr<FileCache> cache;

    Fixture() {
        path = folder + "/frame.bin";
        cache = std::make_unique<FileCache>(Wide(folder + "/none.ini"));
        FileCacheSeam::SetPageSizeExp(*cache, 12);
        FileFrame writer(false, cache.get());
        writer.SetVersion(kVersion);
        writer.Create(Wide(path), 12000);
        writer.CreateSection(1, 3000);
        writer.CreateSection(2, 100, 9);
        writer.CreateSection(3, 5000, 4);
        writer.Commit();
        writer.Close();
        std::ifstream in(path, std::ios::binary);
        frame.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

} // namespace frame_fuzz

// One run on a frame of the given version; the targets of both versions call it.
template <int32_t kVersion> int FuzzFrame(const uint8_t* data, size_t size) {
    using namespace frame_fuzz;
    static Fixture<kVersion> fixture;
    std::string bytes = fixture.frame;
    const size_t header = kVersion == 6 ? 512 : 128;
    bytes.replace(0, std::min(size, header), reinterpret_cast<const char*>(data),
                  std::min(size, header));
    bytes[4] = static_cast<char>(kVersion);
    bytes[5] = bytes[6] = bytes[7] = 0;
    if (size > header) {
        // Further input bytes choose the file's length.
        bytes.resize(static_cast<size_t>(data[header]) * 64 + 1);
    }
    {
        std::ofstream out(fixture.path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    FileFrame frame(false, fixture.cache.get());
    if (frame.Open(Wide(fixture.path)) != 0) {
        return 0;
    }
    const int32_t fileSize = fixture.cache->GetFileSize(frame.GetFileId());
    const FileFrame_Impl* impl = frame.GetImpl();
    for (int32_t id = -2; id < 40; ++id) {
        const int32_t begin = frame.GetSectionOffset(id);
        const int32_t end = frame.GetSectionEnd(id);
        if (begin == -1) {
            continue;
        }
        if (begin < impl->GetHeaderEnd() || begin > end || end > fileSize ||
            end > impl->GetUsedEnd()) {
            std::abort();
        }
    }
    if (impl->GetSectionCount() > 0) {
        const int32_t first = frame.GetSectionOffset(1) >= 0 ? 1 : 2;
        frame.ResizeSection(first, 10);
        frame.ResizeSection(3, 7000);
        frame.DeleteSection(2);
        frame.CreateSection(30, 50, 6);
    }
    frame.Close();
    if (fixture.cache->GetStatistic(FileCache::kStatFilesInUse) != 0 ||
        fixture.cache->GetStatistic(FileCache::kStatLockedSlots) != 0) {
        std::abort();
    }
    return 0;
}

// The seeds of both versions: the header the frame code wrote, as it is and with a byte that
// cuts the file's length to half.
template <int32_t kVersion> void WriteFrameSeeds() {
    if (fuzzseeds::Folder().empty()) {
        return;
    }
    const frame_fuzz::Fixture<kVersion> fixture;
    const size_t header = kVersion == 6 ? 512 : 128;
    const std::string head = fixture.frame.substr(0, header);
    fuzzseeds::Write({head, head + std::string(1, static_cast<char>(fixture.frame.size() / 128))});
}
