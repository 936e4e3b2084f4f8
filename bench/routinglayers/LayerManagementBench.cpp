// The layer management's update before a calculation: with nothing pending, and after a change
// of the GL folder with two road-editor layers cached, which re-initialises the layer control
// and loads the cached layers again.

#include "platform/base/Environment.h"
#include "routing/engine/layers/LayerManagement.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/RoadEditorLayerWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Folder points XDG_RUNTIME_DIR at a scratch directory for as long as it lives, and both
// benchmarks declare it before the CLayerManagement, so the variable is set before the management
// is built and outlasts it. Each benchmark runs a first Update outside the loop to get the initial
// work out of the way. The second one then switches between two GL folders, so that a timed Update
// finds a changed path.
class Folder {
public:
    Folder() : m_scratch("lmbench"), m_path(m_scratch.Path()) {
        platform::base::SetEnvironment("XDG_RUNTIME_DIR", m_path);
    }
    ~Folder() { platform::base::ClearEnvironment("XDG_RUNTIME_DIR"); }
    // A copy would clear the variable in its destructor while the first object still relies on it.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    ScratchFolder m_scratch;
    std::string m_path;
};

void WriteLayer(const std::string& path) {
    fixtures::RELayerFile layer;
    layer.start = static_cast<int32_t>(std::time(nullptr)) - 3600;
    layer.minutes = 24 * 60;
    layer.countries.push_back({40, {{7, {}, {{1, {10, 1, 0}}}, {}}}});
    const std::vector<uint8_t> bytes = fixtures::RoadEditorLayerBytes(layer);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void BM_UpdateNothingPending(benchmark::State& state) {
    Folder folder;
    rtg::CLayerManagement management;
    management.Update();
    for (auto _ : state) {
        benchmark::DoNotOptimize(management.Update());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UpdateAfterGLFolderChange(benchmark::State& state) {
    Folder folder;
    const std::string gl[2] = {folder.Path() + "/gl1", folder.Path() + "/gl2"};
    for (const std::string& path : gl) {
        fs::create_directories(path);
        std::ofstream(path + "/qor_p_x_240101.bin") << "";
    }
    rtg::CLayerManagement management;
    // Set before the first Update, after which the layer cache has to exist for the layers below.
    management.m_REEnabled = true;
    management.SetGLLayerPath(gl[0]);
    if (!management.Update() || management.m_pLayerCache == nullptr) {
        state.SkipWithError("no layer cache");
        return;
    }
    const auto now = static_cast<int32_t>(std::time(nullptr));
    for (const char* name : {"a", "b"}) {
        // The file is written before InsertLayer is called with the same name.
        WriteLayer(management.m_RELayerPath + "/" + name + ".bin");
        management.m_pLayerCache->InsertLayer(now, name, {});
    }
    // gl[0] is already set, so the loop starts with gl[1] and then alternates; repeating a path
    // would be no change.
    int32_t flip = 1;
    for (auto _ : state) {
        management.SetGLLayerPath(gl[flip]);
        flip = 1 - flip;
        benchmark::DoNotOptimize(management.Update());
    }
    // Both layers must still be cached at the end, otherwise the times would not stand for
    // reloading two layers.
    if (management.m_pLayerCache == nullptr || management.m_pLayerCache->m_Entries.size() != 2) {
        state.SkipWithError("the cached layers were not kept");
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_UpdateNothingPending);
BENCHMARK(BM_UpdateAfterGLFolderChange)->Unit(benchmark::kMicrosecond);

} // namespace
