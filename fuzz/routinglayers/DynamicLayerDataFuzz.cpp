// Layer data from the input placed in a GL slot and in a road-editor slot of a shared-memory
// block: every profile record of the first segments of each country is looked up and priced,
// and the road-editor lookups walk the layer's tables and lists. Offsets and counts that point
// outside the slot must find nothing, never read past it (ASan).

#include "fuzz/FuzzSeeds.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/layers/SharedMemory.h"
#include "testing/writers/GLLayerWriter.h"
#include "testing/writers/RoadEditorLayerWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

constexpr rtg::shm::Layout kLayout{65536, 1, 65536, 1};
constexpr uint32_t kKey = 4242;

struct Block {
    Block() : folder(MakeFolder()), handler(kKey, folder) {
        if (handler.Create(static_cast<int32_t>(kLayout.DataSize())) != 0) {
            std::abort();
        }
        rtg::shm::InitialiseBlock(handler.Data(), kLayout, 2, 600, 7);
        if (access.Init(kKey, folder.c_str()) != 0) {
            std::abort();
        }
    }
    static std::string MakeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "layerfuzzXXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return pattern;
    }
    void Put(int32_t row, const uint8_t* data, size_t size) {
        uint8_t* record = handler.Data() + rtg::shm::kMainSize + rtg::shm::kRowSize * row;
        const int32_t slot = rtg::shm::Read<int32_t>(record + rtg::shm::kSlotOffsetAt);
        std::memset(handler.Data() + slot, 0xEE, 65536);
        std::memcpy(handler.Data() + slot, data, size);
        rtg::shm::Write<int32_t>(record + rtg::shm::kLayerSizeAt, static_cast<int32_t>(size));
        rtg::shm::Write<int32_t>(record + rtg::shm::kDurationAt, 60);
    }

    std::string folder;
    rtg::SharedMemoryHandler handler;
    rtg::LayerAccess access;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Block block;
    if (size > 65536) {
        return 0;
    }
    block.Put(0, data, size);
    block.Put(1, data, size);
    rtg::LayerAccess& access = block.access;
    rtg::AttributeValueTable all;
    for (auto& entry : all.segments) {
        entry = {true, 100, 100, 2501, 2501};
    }
    all.ferries = all.segments;
    access.SetAttributeValues(all);
    access.SetGLLayerIndex(0, -1);
    access.SetActiveLayer(1);
    rtg::CurrTime time;
    for (int32_t country = 0; country < 4; ++country) {
        for (int32_t segment = 1; segment < 6; ++segment) {
            const int32_t code = country * 10'000'000 + segment;
            for (int32_t t = 0; t < 3600; t += 900) {
                time.Set(t, 0);
                access.GetTravelTime(code, 250, 10, time, segment & 1);
            }
        }
    }
    for (uint16_t country = 0; country < 8; ++country) {
        for (uint16_t index = 0; index < 8; ++index) {
            const rtg::ElementKey key{country, index * 65537U, index};
            std::map<int32_t, int32_t> out;
            int16_t malus = 0;
            uint8_t value = 0;
            access.IsSegmentBlocked(key, false, 0);
            access.CollectSegmentRestrictions(key, true, 0, out);
            access.GetSegmentListMalus(malus, key, false, 1);
            access.FindKind0Value(key, 3, value);
            access.IsFerryBlocked(key);
            access.GetFerryMalus(malus, key);
        }
    }
    return 0;
}

// Layers as the tests' writers write them: a GL layer with profiles for the first segments of
// two countries, and a road-editor layer with segment and ferry lists.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fixtures::GLLayer gl;
    gl.start = 0;
    gl.durationMinutes = 60;
    gl.generated = 1;
    const fixtures::GLProfileRecord morning{15, 2, {{4, 50}, {8, 90}}};
    const fixtures::GLProfileRecord absolute{30, 0, {{0, 70}}};
    gl.countries = {{0, 5, {{1, {morning, absolute}}, {3, {absolute, {}}}}},
                    {1, 2, {{2, {{}, morning}}}}};
    fixtures::RELayerFile roadEditor;
    roadEditor.start = 0;
    roadEditor.minutes = 60;
    roadEditor.countries = {
        {0, {{65537, {{1, {1, 2}}}, {{1, {0x10, 0x20, 0x30}}}, {{2, {5, 6, 7}}}}}}};
    fuzzseeds::Write({fixtures::GLLayerData(gl), fixtures::RoadEditorLayerBytes(roadEditor)});
    return 0;
}
