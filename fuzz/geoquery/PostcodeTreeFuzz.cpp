// Feeds damaged postcode B+ tree files to the tree: a sound two-level file from the test
// writer, changed at the offsets the input names (three bytes each: a 16-bit offset and a
// value) and cut to a length when the input's length is odd. Every file must open and walk or
// raise the tree's exception, never reach undefined behaviour. The same bytes go to the
// locating result record's reader, in both forms.
#include "fuzz/FuzzSeeds.h"
#include "kernel/geoquery/LocatingResultRecord.h"
#include "kernel/geoquery/PostcodeTree.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/FixtureBytes.h"
#include "testing/writers/PostcodeTreeWriter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> SoundTree() {
    fixtures::PostcodeTreeSketch sketch;
    sketch.levels = 2;
    sketch.pcdLengthInfo = "5,7";
    sketch.nodes = {
        fixtures::PostcodeTreeNode{1, {{"20095", "Hamburg", "", "inner", 0, 0, 49, 2}}},
        fixtures::PostcodeTreeNode{
            -1, {{"10115", "Berlin", "Mitte", "1-99"}, {"20095", "Hamburg", "", "2-98"}}},
        fixtures::PostcodeTreeNode{-1, {{"80331", "Muenchen", "", ""}}},
    };
    return fixtures::PostcodeTreeBytes(sketch);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> sound = SoundTree();
    static const auto scratch =
        std::make_unique<ScratchFolder>("pcdtreefuzz", ScratchFolder::kInMemory);
    static const std::string path = scratch->File("tree.bin");

    std::vector<uint8_t> bytes = sound;
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const size_t at = static_cast<size_t>(data[i] | data[i + 1] << 8) % bytes.size();
        bytes[at] = data[i + 2];
    }
    if (size % 2 == 1 && size > 0) {
        bytes.resize(static_cast<size_t>(data[size - 1]) * 64 % (bytes.size() + 1));
    }
    fixtures::WriteFileBytes(path, bytes);
    geoquery::PostcodeTree tree;
    try {
        tree.Open(path, 1, true);
        geoquery::CExtPlzIdx2 record("20095");
        tree.Find(record);
        int32_t steps = 0;
        while (tree.Next(record) == 1 && ++steps < 1000) {
        }
        tree.First();
        while (tree.Next(record) == 1 && ++steps < 2000) {
        }
        tree.Close();
    } catch (const geoquery::PostcodeTree::Exception&) {
    }

    geoquery::CLocatingResultRecord result;
    result.Deserialize(data, static_cast<int32_t>(size), 0);
    result.Deserialize(data, static_cast<int32_t>(size), 1);
    return 0;
}

// Changes as the input gives them (three bytes each, an odd length also cutting the file):
// none, so that the sound tree is walked; two changed bytes; and a cut.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({"\x01\x02", "\x10\x00\x05\x40\x00\xFF", "\x08\x00\x33\x03"});
    return 0;
}
