// The layer file loader from arbitrary bytes. Half of the inputs are taken as they stand; the
// other half patch a layer file written by the generator (two countries, nodes, directional
// runs, teleporters), so the mutations reach the deep records. Every result is 0 or -1; a file
// that loads is written again and must load to the same bytes.

#include "fuzz/FuzzSeeds.h"
#include "roadeditor/layers/LayerGenerator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

const std::vector<uint8_t>& Seed() {
    static const std::vector<uint8_t> seed = [] {
        CLayerGenerator g;
        g.SetNodeProperty({40, 7, 1}, 4, 9);
        g.SetNodeProperty({40, 7, 1}, 0, 0);
        g.SetSegmentProperty({40, 7, 2}, 41, 253, 600, 0);
        g.SetSegmentProperty({40, 7, 2}, 1, 300, 0, 0);
        g.SetTeleporterProperty({276, 9, 3}, 20, 1000);
        CLayerGenerator::CLayer layer = g.WorkingLayer();
        std::vector<std::vector<uint8_t>> buffers;
        CLayerGenerator::Serialize(layer, buffers);
        return Join(buffers);
    }();
    return seed;
}

void Check(const std::vector<uint8_t>& bytes) {
    CLayerGenerator::CLayer layer;
    const int32_t result = CLayerGenerator::Load(bytes.data(), bytes.size(), layer);
    if (result == -1) {
        return;
    }
    if (result != 0) {
        std::abort();
    }
    std::vector<std::vector<uint8_t>> first;
    if (CLayerGenerator::Serialize(layer, first) != 0) {
        return; // a tile too large for the format
    }
    const std::vector<uint8_t> written = Join(first);
    CLayerGenerator::CLayer again;
    if (CLayerGenerator::Load(written.data(), written.size(), again) != 0) {
        std::abort();
    }
    std::vector<std::vector<uint8_t>> second;
    if (CLayerGenerator::Serialize(again, second) != 0 || Join(second) != written) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    if ((data[0] & 1) == 0) {
        Check(std::vector<uint8_t>(data + 1, data + size));
        return 0;
    }
    // Pairs of (position, byte) patched into the seed file; a last odd byte cuts it.
    std::vector<uint8_t> bytes = Seed();
    size_t i = 1;
    for (; i + 1 < size; i += 2) {
        bytes[data[i] % bytes.size()] = data[i + 1];
    }
    if (i < size) {
        bytes.resize(data[i] % (bytes.size() + 1));
    }
    Check(bytes);
    return 0;
}

// The generator's file as it stands (an even first byte), and patches of it: (position, byte)
// pairs, a last odd byte cutting it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::vector<uint8_t> whole = {0};
    whole.insert(whole.end(), Seed().begin(), Seed().end());
    // The seed file with its second country's code patched to the first's (40): a country
    // given twice.
    const std::vector<uint8_t> sameCountry = {1, 56, 40, 57, 0};
    // A file as it stands (even first byte) whose one tile gives node 7 twice.
    const std::vector<uint8_t> nodeTwice = {
        0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00,
        0x00, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x28, 0x00, 0x38, 0x00, 0x00,
        0x00, 0xD2, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x09, 0x00, 0x05,
        0x00, 0x20, 0x00, 0x00, 0x00, 0x10, 0x03, 0x00, 0x02, 0x00, 0x07, 0x00, 0x0A, 0x00,
        0x07, 0x00, 0x0E, 0x00, 0x04, 0x09, 0x1F, 0x00, 0x04, 0x08, 0x1F, 0x00};
    fuzzseeds::Write({whole, "\x01\x10\x02\x20\x7F", "\x01\x30\x00\x40", sameCountry, nodeTwice});
    return 0;
}
