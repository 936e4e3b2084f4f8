// Opening the address index database of the sample map's German data set (its address index
// as the address index builder makes it), the work the database list does per data set when
// the kernel registers a map folder: the map data source, the six levels, the 32 relation
// indices and the tables, then closing it again. The index files lie beside the map as plain
// files or packed into the folder's ".blk" container; each is opened without and with the
// preload of the map data (option 0x10000).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/writers/AddressIndexWriter.h"

namespace {

// The sample map and its built address index, in "plain" and in "packed".
struct Maps {
    ScratchFolder folder{"addressdb-bench"};
    std::unique_ptr<CDataAccessManager_Impl> manager;

    Maps() {
        manager = std::make_unique<CDataAccessManager_Impl>(
            WideString::FromUtf8((folder.Path() + "/none.ini").c_str()));
        std::vector<addressindex::RelationFiles> relations;
        {
            const CAddressDatabase names{manager.get()};
            for (const auto& relation : names.Relations()) {
                relations.push_back(
                    {relation.name, relation.kind == CAddressDatabase::rkMultiWord ||
                                        relation.kind == CAddressDatabase::rkMultiWordPhonetic});
            }
        }
        for (const char* name : {"plain", "packed"}) {
            const std::string dir = folder.Path() + "/" + name;
            std::filesystem::create_directories(dir);
            mapfixture::BuildSampleMap(dir + "/", *manager->GetFileCache());
            addressindex::BuildAddressIndex(dir, "deu", *manager, relations);
        }
        addressindex::PackAddressIndex(folder.Path() + "/packed");
        SetLocContainerFileCache(manager->GetFileCache());
    }
    ~Maps() {
        ReleaseAllContainers();
        SetLocContainerFileCache(nullptr);
    }
    Maps(const Maps&) = delete;
    Maps& operator=(const Maps&) = delete;
};

Maps& SampleMaps() {
    static Maps maps;
    return maps;
}

void OpenDatabase(benchmark::State& state, const char* layout, int32_t options) {
    Maps& maps = SampleMaps();
    const WideString directory =
        WideString::FromUtf8((maps.folder.Path() + "/" + layout + "/").c_str());
    const WideString name = WideString::FromUtf8("deu");
    for (auto _ : state) {
        CAddressDatabase database{maps.manager.get()};
        database.SetPath(directory, name);
        const int32_t result = database.Open(options);
        if (result != 0) {
            state.SkipWithError("the database does not open");
            return;
        }
        database.Close();
        benchmark::DoNotOptimize(result);
    }
}

void BM_OpenPlain(benchmark::State& state) {
    OpenDatabase(state, "plain", 0);
}
void BM_OpenPlainPreload(benchmark::State& state) {
    OpenDatabase(state, "plain", CAddressDatabase::kPreloadOption);
}
void BM_OpenPacked(benchmark::State& state) {
    OpenDatabase(state, "packed", 0);
}
void BM_OpenPackedPreload(benchmark::State& state) {
    OpenDatabase(state, "packed", CAddressDatabase::kPreloadOption);
}

} // namespace

BENCHMARK(BM_OpenPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPlainPreload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPacked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPackedPreload)->Unit(benchmark::kMillisecond);
