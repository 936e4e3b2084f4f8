// GL log-on and log-off of the layer control: a layer already in the shared memory against one
// whose file is loaded on every log-on (the row is given up after each log-off, so the next
// log-on reads the file again).

#include "routing/engine/layers/LayerControl.h"
#include "routing/engine/layers/LayerControlInt.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/GLLayerWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// LogOn writes one generated GL layer file into a scratch folder, starts a layer control that has
// room for a single GL layer, and times pairs of log-on and log-off. The flag decides whether the
// row is marked invalid after each pair, which is what separates the two registered cases. Folder
// creates the gl subfolder up front, because the file stream would not create it.
class Folder {
public:
    Folder() : m_scratch("lcbench"), m_path(m_scratch.Path()) {
        fs::create_directories(m_path + "/gl");
    }
    const std::string& Path() const { return m_path; }

private:
    ScratchFolder m_scratch;
    std::string m_path;
};

void LogOn(benchmark::State& state, bool inSharedMemory) {
    Folder folder;
    const auto now = static_cast<int32_t>(std::time(nullptr));
    fixtures::GLLayer layer;
    // The layer began an hour ago and lasts 24 hours, so now stays inside it for another 23.
    layer.start = now - 3600;
    layer.durationMinutes = 24 * 60;
    layer.generated = now;
    fixtures::GLCountry country;
    country.index = 1;
    country.segmentCount = 20000;
    fixtures::GLProfileRecord record{12, -12, {}};
    for (uint8_t step = 1; step <= 12; ++step) {
        record.entries.emplace_back(step, 30 + step);
    }
    // Odd segments alone get a profile: 10 000 of the 20 000.
    for (int32_t segment = 1; segment <= 20000; segment += 2) {
        country.profiles[segment] = {record, record};
    }
    layer.countries.push_back(country);
    const std::vector<uint8_t> file = fixtures::GLLayerFile(layer);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the control is initialised.
    std::ofstream(folder.Path() + "/gl/qor_p_1.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    rtg::LayerControlSettings settings;
    settings.GLEnabled = true;
    settings.ShMemPath = folder.Path();
    settings.CurrGLPath = folder.Path() + "/gl";
    settings.GLLayerSize = static_cast<int32_t>(file.size());
    settings.GLLayerMaxCount = 1;
    settings.RELayerMaxCount = 0;
    settings.GLPreviewIntervall = 0;
    rtg::LayerControl control;
    int32_t key = 0;
    if (control.Init(settings, key) != 0) {
        state.SkipWithError("Init failed");
        return;
    }
    for (auto _ : state) {
        int16_t first = -1;
        int16_t second = -1;
        // Row 0 is insisted on because the code below invalidates exactly that row.
        if (control.LogOnGLRequest(now, false, first, second, "p") != 0 || first != 0) {
            state.SkipWithError("log-on failed");
            break;
        }
        benchmark::DoNotOptimize(first);
        // Comes before the row is marked invalid, so this loop no longer uses the row at that
        // point.
        control.LogOffGLRequest(first, second);
        if (!inSharedMemory) {
            // Give the row up, as a newer file would: the next log-on loads the file again.
            uint8_t* row = control.Worker()->Row(0);
            rtg::shm::Write<int16_t>(row + rtg::shm::kValidAt, 0);
        }
    }
    state.SetItemsProcessed(state.iterations());
    // Bytes are reported for the loading case alone, as one whole file per iteration.
    state.SetBytesProcessed(inSharedMemory ? 0 : state.iterations() * int64_t(file.size()));
}

void BM_GLLogOnInSharedMemory(benchmark::State& state) {
    LogOn(state, true);
}
void BM_GLLogOnLoadingTheFile(benchmark::State& state) {
    LogOn(state, false);
}

BENCHMARK(BM_GLLogOnInSharedMemory);
BENCHMARK(BM_GLLogOnLoadingTheFile);

} // namespace
