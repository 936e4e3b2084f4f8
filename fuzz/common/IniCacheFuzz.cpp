// Random bytes as an ini file read through the ini cache: parsing must never fail or read
// out of bounds.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "common/settings/IniCache.h"

namespace {

// One file per process, rewritten for each input and removed at exit. A plain array, so it
// outlives the exit handler.
const char* FilePath() {
    static char path[64] = {};
    if (path[0] == '\0') {
        std::snprintf(path, sizeof(path), "/tmp/ini-cache-fuzz-%d.ini",
                      static_cast<int>(::getpid()));
        std::atexit([] { std::remove(path); });
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(FilePath(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    const ExtBSTR path(FilePath());
    IniCache cache;
    if (!cache.Load(path)) {
        __builtin_trap();
    }
    ExtBSTR value;
    cache.ReadString(path, ExtBSTR(u"S"), ExtBSTR(u"KEY"), value);
    cache.ReadInt(path, ExtBSTR(u""), ExtBSTR(u"n"), 0);
    cache.ReadDouble(path, ExtBSTR(u"S"), ExtBSTR(u"d"), 0.0);
    cache.ReadBool(path, ExtBSTR(u"S"), ExtBSTR(u"b"), false);
    return 0;
}
