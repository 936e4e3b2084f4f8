// The sketch parser of the map fixture builder on any text, and on the sample map's sketch
// with the input spliced in at a line the first byte chooses (so that most runs start from a
// well-formed sketch). Either the parser gives a sketch whose every way, town and area names
// a drawn node inside some country, or a SketchError naming a line of the text.

#include "fuzz/FuzzSeeds.h"
#include "testing/builders/MapSketch.h"
#include "testing/builders/SampleMap.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Check(const std::string& text) {
    try {
        const mapfixture::Sketch sketch = mapfixture::ParseSketch(text);
        auto drawn = [&](char id) {
            const mapfixture::SketchNode* node = sketch.FindNode(id);
            if (node == nullptr || sketch.CountryOfColumn(node->column) == nullptr ||
                node->column >= mapfixture::kMaxColumns || node->row >= mapfixture::kMaxRows) {
                __builtin_trap();
            }
        };
        for (const mapfixture::SketchWay& way : sketch.ways) {
            for (char id : way.nodes) {
                drawn(id);
            }
        }
        for (const mapfixture::SketchArea& area : sketch.areas) {
            for (char id : area.nodes) {
                drawn(id);
            }
        }
        for (const mapfixture::SketchTown& town : sketch.towns) {
            drawn(town.at);
        }
    } catch (const mapfixture::SketchError& e) {
        if (e.Line() < 1) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    Check(input);
    if (size > 0) {
        const std::string& sample = mapfixture::SampleMapSketch();
        size_t at = 0;
        for (uint8_t skip = data[0]; skip > 0 && at != std::string::npos; --skip) {
            at = sample.find('\n', at + 1);
        }
        at = at == std::string::npos ? sample.size() : at;
        Check(sample.substr(0, at) + input.substr(1) + sample.substr(at));
    }
    return 0;
}

// Sketch lines spliced into the sample map's sketch (the first byte the line), and a sketch
// of its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& sample = mapfixture::SampleMapSketch();
    fuzzseeds::Write({"\x03" + sample.substr(0, sample.find('\n', 200) + 1),
                      "\x00" + sample.substr(sample.size() / 2, 160)});
    return 0;
}
