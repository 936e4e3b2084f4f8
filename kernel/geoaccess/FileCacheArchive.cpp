// The file cache's use of ".kx" archives and of the speedup file. Until the archive head and
// speedup index readers are in, no archive is found and no read is redirected: every file is
// read from disk.

#include "common/log/LogClient.h"
#include "kernel/geoaccess/FileCache.h"
#include "platform/fs/TextCodec.h"

#include <string>

void KxFileRODelete::operator()(KxFileRO* /*head*/) const noexcept {
    // No archive head is ever built here.
}

void SpeedupIndexDelete::operator()(SpeedupIndex* /*index*/) const noexcept {
    // No speedup index is ever built here.
}

int32_t FileCache::OpenFromArchives(const WideString& path) {
    const std::string text =
        "No suitable archive found for " +
        platform::fs::Utf16ToUtf8(std::u16string_view(path.CStr(), path.Length()));
    LogText("GeoAccess", 30, text.c_str());
    return -1;
}

int32_t FileCache::_InternOpenArchive(const WideString& /*path*/) {
    return -1;
}

void FileCache::LoadSpeedupFile(const WideString& /*path*/) {}

int32_t FileCache::CopyRangeTo(int32_t /*fileId*/, int32_t /*offset*/, int32_t /*length*/,
                               SpeedupIndex& /*recorder*/) {
    return -1002;
}

void FileCache::AttachSpeedupEntry(FileData& /*file*/) {}

bool FileCache::RedirectToSpeedup(FileData*& /*file*/, int32_t& /*position*/, int32_t /*length*/) {
    return false;
}

bool FileCache::MemberRange(const FileData& /*file*/, int32_t /*member*/, int64_t& /*start*/,
                            int64_t& /*end*/) const {
    return false;
}
