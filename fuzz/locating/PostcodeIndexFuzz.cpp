// Arbitrary bytes as the header and blocks of an extended postcode index: an odd first byte
// lets the next 64 input bytes overwrite the start of the key-value header region, and the
// rest overwrite the blocks of a small two-level tree written by the test writer. The file is
// opened and looked up exactly and by prefix.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "common/text/WideString.h"
#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/locating/index/ExtendedPostcodeIndex.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/PostcodeIndexWriter.h"

namespace {

const ScratchFolder& Folder() {
    static const ScratchFolder folder("kxi-fuzz", ScratchFolder::kInMemory);
    return folder;
}

fixtures::KxiEntry Entry(const char* key, int32_t child) {
    fixtures::KxiEntry entry;
    entry.key = key;
    entry.child = child;
    return entry;
}

// What the run keeps: the tree every input starts from, encoded once (its header region and
// its blocks), and one file cache (its settings are read once).
struct Run {
    fixtures::KxiFile file;
    std::vector<uint8_t> header;
    std::vector<std::vector<uint8_t>> blocks;
    std::string path = Folder().File("db.kxi");
    WideString widePath = WideString::FromUtf8(path.c_str());
    FileCache cache{WideString::FromUtf8(Folder().File("none.ini").c_str())};
    bool inMemory = false;
    Run() {
        file.levels = 2;
        file.blocks = {fixtures::KxiBlock{1, {Entry("m", 2)}},
                       fixtures::KxiBlock{-1, {Entry("AB1 2CD", -1), Entry("ab12cd", -1)}},
                       fixtures::KxiBlock{-1, {Entry("x", -1)}}};
        header = fixtures::KxiHeaderBytes(file);
        for (size_t i = 0; i < file.blocks.size(); ++i) {
            blocks.push_back(fixtures::KxiBlockBytes(file.blocks[i], static_cast<int32_t>(i)));
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // libFuzzer's first call, with no bytes, counts no coverage: what the run keeps is made at
    // the first input with bytes, so that making it counts as covered.
    static std::unique_ptr<Run> kept;
    std::unique_ptr<Run> once;
    if (!kept) {
        (size > 0 ? kept : once) = std::make_unique<Run>();
    }
    Run& run = kept ? *kept : *once;
    fixtures::KxiFile file = run.file;
    std::vector<std::vector<uint8_t>> blocks = run.blocks;
    size_t at = 0;
    if (size > 0 && (data[0] & 1U) != 0) {
        std::vector<uint8_t> header = run.header;
        const size_t n = std::min<size_t>(64, size - 1);
        std::copy(data + 1, data + 1 + n, header.begin());
        file.rawHeader = std::move(header);
        at = 1 + n;
    }
    // The input overwrites the blocks from their start, in order.
    for (std::vector<uint8_t>& block : blocks) {
        const size_t n = std::min(block.size(), size - at);
        std::copy(data + at, data + at + n, block.begin());
        at += n;
    }
    // Until an input with bytes has been written and read, the file is written on the disk by
    // a cache of the writer's own and read from there, as the application's files are, so
    // that those paths of the caches stay covered. Every later one lives in the run's cache's
    // memory under the same path, which spares each input making a cache and creating,
    // mapping, flushing and unmapping a file; the file on the disk stays, as the index looks
    // whether the path exists before it opens it through the cache.
    try {
        if (run.inMemory) {
            fixtures::WriteKxiFile(run.cache, run.path, file, blocks);
        } else {
            fixtures::WriteKxiFile(run.path, file, blocks);
        }
    } catch (const std::exception&) {
        return 0;
    }
    ExtendedPostcodeIndex index(&run.cache);
    index.Open(run.widePath, 1);
    std::vector<PostcodeIndexEntry> entries;
    for (const char* text : {"", "ab1", "ab12cd", "m", "zz"}) {
        index.Lookup(Utf8String::FromUtf8(text), entries, false);
        index.Lookup(Utf8String::FromUtf8(text), entries, true);
    }
    index.Close();
    if (!run.inMemory && size > 0) {
        if (!run.cache.SetMemoryFile(run.widePath, {})) {
            std::abort();
        }
        run.inMemory = true;
    }
    return 0;
}

// The tree's own header and blocks (an odd first byte, then the header's first 64 bytes), so
// that the sound tree is looked up; the same with a changed block byte.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    const Run run;
    std::string sound(1, '\x01');
    sound.append(run.header.begin(), run.header.begin() + std::min<size_t>(64, run.header.size()));
    sound.resize(65, '\0');
    for (const std::vector<uint8_t>& block : run.blocks) {
        sound.append(block.begin(), block.end());
    }
    std::string damaged = sound;
    damaged[70] = static_cast<char>(damaged[70] ^ 0x40);
    fuzzseeds::Write({sound, damaged});
    return 0;
}
