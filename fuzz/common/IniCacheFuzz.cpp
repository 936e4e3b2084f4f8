// Random bytes as an ini file read through the ini cache: parsing must never fail or read
// out of bounds.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/settings/IniCache.h"
#include "fuzz/FuzzSeeds.h"
#include "testing/ScratchFolder.h"

namespace {

// One file per process in its own folder, rewritten for each input; the folder goes at exit.
const char* FilePath() {
    static const ScratchFolder folder("ini-cache-fuzz", ScratchFolder::kInMemory);
    static const std::string path = folder.File("input.ini");
    return path.c_str();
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "n=3\n[S]\nKEY=value\nd=2.5\nb=true\n",
        "\xEF\xBB\xBF; note\r\n[s]\r\nkey = \"quoted\" \r\nD=-1e3\r\nB=0\r\n[S]\r\nKEY=again\r\n",
        "[S\nKEY\n=x\n",
    });
    return 0;
}
