// Arbitrary bytes as the header and blocks of an extended postcode index: an odd first byte
// lets the next 64 input bytes overwrite the start of the key-value header region, and the
// rest overwrite the blocks of a small two-level tree written by the test writer. The file is
// opened and looked up exactly and by prefix.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/text/WideString.h"
#include "kernel/geoaccess/FileCache.h"
#include "kernel/locating/index/ExtendedPostcodeIndex.h"
#include "testing/PostcodeIndexWriter.h"
#include "testing/ScratchFolder.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fixtures::KxiFile file;
    file.levels = 2;
    file.blocks = {fixtures::KxiBlock{1, {Entry("m", 2)}},
                   fixtures::KxiBlock{-1, {Entry("AB1 2CD", -1), Entry("ab12cd", -1)}},
                   fixtures::KxiBlock{-1, {Entry("x", -1)}}};
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t i = 0; i < file.blocks.size(); ++i) {
        blocks.push_back(fixtures::KxiBlockBytes(file.blocks[i], static_cast<int32_t>(i)));
    }
    size_t at = 0;
    if (size > 0 && (data[0] & 1U) != 0) {
        std::vector<uint8_t> header = fixtures::KxiHeaderBytes(file);
        const size_t n = std::min<size_t>(64, size - 1);
        std::copy(data + 1, data + 1 + n, header.begin());
        file.rawHeader = header;
        at = 1 + n;
    }
    // The input overwrites the blocks from their start, in order.
    for (std::vector<uint8_t>& block : blocks) {
        const size_t n = std::min(block.size(), size - at);
        std::copy(data + at, data + at + n, block.begin());
        at += n;
    }
    const std::string path = Folder().Path() + "/db.kxi";
    try {
        fixtures::WriteKxiFile(path, file, blocks);
    } catch (const std::exception&) {
        return 0;
    }
    // One cache for the run (its settings are read once): the index closes its file.
    static FileCache cache(WideString::FromUtf8((Folder().Path() + "/none.ini").c_str()));
    ExtendedPostcodeIndex index(&cache);
    index.Open(WideString::FromUtf8(path.c_str()), 1);
    std::vector<PostcodeIndexEntry> entries;
    for (const char* text : {"", "ab1", "ab12cd", "m", "zz"}) {
        index.Lookup(Utf8String::FromUtf8(text), entries, false);
        index.Lookup(Utf8String::FromUtf8(text), entries, true);
    }
    index.Close();
    return 0;
}
