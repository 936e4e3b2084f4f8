// Arbitrary bytes as a phoneme block, as the rule table files of a database folder (read
// through their name files, with and without a block in the header extension), and as text
// for the preprocessor's word pass and house number tools.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/RuleTables.h"
#include "testing/ScratchFolder.h"

namespace {

const ScratchMapFolder& Folder() {
    static const ScratchMapFolder folder("ruletable-fuzz", ScratchFolder::kInMemory);
    return folder;
}

// The folder has no block container: the readers look for one first, and then read the plain
// files. The first input that is not empty (libFuzzer leaves its first, empty, run out of the
// coverage) looks through the disk and its archives, as the application does; from the next
// on the file cache serves the container's path as an empty file, which it refuses at once (as
// an empty file on disk), so each look costs no search.
void NoContainer(size_t size) {
    // Made as the layer makes its own.
    static FileCache cache;
    static bool borrowed = false;
    static bool looked = false;
    static bool inMemory = false;
    if (!borrowed) {
        SetLocContainerFileCache(&cache);
        borrowed = true;
    }
    if (looked && !inMemory) {
        if (!cache.SetMemoryFile(WideString::FromUtf8(Folder().File("map.blk").c_str()), {})) {
            std::abort();
        }
        inMemory = true;
    }
    looked = looked || size > 0;
}

class NoLanguages : public LanguageResolver {
public:
    std::optional<int16_t> LanguageId(const Utf8String&) const override { return 7; }
};

// A name file around the input: a LOC file header whose extension length comes from the
// first two bytes, then the rest as extension and data area.
std::vector<uint8_t> NameFileBytes(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(34, 0);
    bytes[0] = 'L';
    bytes[1] = 'O';
    bytes[2] = 'C';
    const uint32_t extension = size >= 2 ? (data[0] | (data[1] << 8U)) % (size + 1) : 0;
    const size_t fields[] = {34, 24, extension, 1};
    size_t at = 4;
    for (const size_t value : fields) {
        for (int i = 0; i < 4 && at < bytes.size(); ++i, ++at) {
            bytes[at] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
    bytes.insert(bytes.end(), 24, 0);
    bytes[34] = 1;
    bytes[38] = 1;
    if (size > 2) {
        bytes.insert(bytes.end(), data + 2, data + size);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NoContainer(size);
    PhonemeTable::ParseBlock(data, size);

    const std::vector<uint8_t> file = NameFileBytes(data, size);
    for (const char* name : {"/Phoneme.nam", "/SpecialCharacter.nam"}) {
        std::ofstream(Folder().Path() + name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
    }
    const NoLanguages languages;
    PhonemeTable phonemes;
    phonemes.SetSource(&languages);
    phonemes.SetDirectory(Folder().Path() + "/");
    phonemes.Load(false);
    SpecialCharacterTable specials;
    specials.SetSource(&languages);
    specials.SetDirectory(Folder().Path() + "/");
    specials.Load(false);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const Utf8String input = Utf8String::FromUtf8(text.c_str());
    CPreprocessor pre;
    pre.SetRangeSeparators(Utf8String::FromUtf8("-\xC2\xA4/\xC2\xA4"));
    Utf8String out;
    WordList words;
    pre.PreprocessText(input, 0x1E3, 57, 32, out, words);
    Utf8String street;
    Utf8String first;
    Utf8String second;
    bool fromStreet = false;
    pre.SplitHouseNumber(input, 3, street, first);
    pre.SplitHouseNumberRange(input, input, street, first, second, fromStreet);
    CPreprocessor::CutHouseNumberSuffix(input);
    return 0;
}

// A phoneme block as the tables lay it out, and address texts for the word pass.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::vector<PhonemeRule> rows = {
        {Utf8String("0001"), Utf8String("ph"), Utf8String("f"), 7, 0},
        {Utf8String("0002"), Utf8String("\xC3\xA4"), Utf8String("ae"), 7, 1},
    };
    fuzzseeds::Write({PhonemeTable::LayOutBlock(rows),
                      "M\xC3\xBCller-L\xC3\xBC"
                      "denscheidt 12a-14/2",
                      "Rue du 8 Mai 1945 bis 3"});
    return 0;
}
