// A cold search of a map folder whose address index is packed into its block container: each
// iteration opens the folder through a database list on a new data access manager (so a new
// file cache with nothing mapped), with the preload option the kernel passes, and searches a
// town and a street of it, then lets everything go. The folder "packed" has no speedup file;
// "speedup" has the one recorded from a first search of the same kind, so its opens read the
// index files' heads from the copies and the searched files ahead.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/SpeedupFile.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/index/IndexDatabase.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "kernel/locating/index/Preprocessor.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/writers/AddressIndexWriter.h"
#include "testing/writers/SpeedupFileWriter.h"

namespace {

struct Query {
    std::string relation;
    std::string text;
    int32_t parent = 0;
};

// Opens the folder on a new manager, runs the queries and collects the heads of what they
// read into the recorder when one is given; the hits found.
int32_t ColdSearch(const std::string& folder, const std::vector<Query>& queries,
                   SpeedupIndex* recorder) {
    CDataAccessManager_Impl manager{WideString::FromUtf8((folder + "/none.ini").c_str())};
    SetLocContainerFileCache(manager.GetFileCache());
    int32_t found = 0;
    {
        CAddressDatabaseList list(&manager);
        uint32_t group = 0;
        list.OpenDatabases(WideString::FromUtf8(folder.c_str()), CAddressDatabase::kPreloadOption,
                           group);
        CAddressDatabase* database = nullptr;
        if (list.GetFirstDatabase(database) == 0) {
            for (const Query& query : queries) {
                IndexSearchQuery search(Utf8String::FromUtf8(query.text.c_str()), query.parent,
                                        indexsearch::kBinary, 0, 0);
                IndexHitSet hits;
                database->FindIndex(query.relation)->SearchChildren(search, hits);
                found += static_cast<int32_t>(hits.Size());
            }
            if (recorder != nullptr) {
                list.Preload(*recorder);
            }
        }
    }
    ReleaseAllContainers();
    SetLocContainerFileCache(nullptr);
    return found;
}

// The two folders, each the sample map with its packed address index; "speedup" gets the
// speedup file recorded from one search of the queries.
struct Folders {
    ScratchFolder root{"index-preload-bench"};
    std::vector<Query> queries;

    Folders() {
        for (const char* name : {"packed", "speedup"}) {
            const std::string folder = root.Path() + "/" + name;
            std::filesystem::create_directories(folder);
            const auto names = addressindex::BuildSampleMapWithAddressIndex(folder);
            addressindex::PackAddressIndex(folder);
            if (queries.empty()) {
                for (const auto& indexed : names) {
                    if ((indexed.relation == "Region.City.SN" && indexed.mapName == "Berlin") ||
                        (indexed.relation == "City.Street.SN" &&
                         indexed.mapName == "Hauptstraße")) {
                        queries.push_back({indexed.relation,
                                           addressindex::NormalisedName(indexed.mapName),
                                           static_cast<int32_t>(indexed.parent)});
                    }
                }
            }
        }
        const std::string folder = root.Path() + "/speedup";
        SpeedupIndex recorder;
        const std::string base = std::filesystem::canonical(folder).string() + "/";
        recorder.SetBasePath(WideString::FromUtf8(base.c_str()).CStr());
        ColdSearch(folder, queries, &recorder);
        addressindex::WriteBytesTo(folder + "/Speedup.dat",
                                   fixtures::BuildSpeedupFile(fixtures::RecordedLayout(recorder)));
    }
};

Folders& SampleFolders() {
    static Folders folders;
    return folders;
}

void ColdSearchOf(benchmark::State& state, const char* name) {
    Folders& folders = SampleFolders();
    const std::string folder = folders.root.Path() + "/" + name;
    int32_t found = 0;
    for (auto _ : state) {
        found = ColdSearch(folder, folders.queries, nullptr);
        benchmark::DoNotOptimize(found);
    }
    if (found == 0) {
        state.SkipWithError("the search finds nothing");
    }
    state.counters["hits"] = found;
}

void BM_ColdSearchWithoutSpeedupFile(benchmark::State& state) {
    ColdSearchOf(state, "packed");
}
void BM_ColdSearchWithSpeedupFile(benchmark::State& state) {
    ColdSearchOf(state, "speedup");
}

} // namespace

BENCHMARK(BM_ColdSearchWithoutSpeedupFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdSearchWithSpeedupFile)->Unit(benchmark::kMillisecond);
