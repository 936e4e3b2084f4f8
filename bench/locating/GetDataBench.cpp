// GetData for a street of many line records: the sections of the street are collected from
// all of its lines and each line's town is looked up, once per line without the city names
// cache and once per town with it.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/search/GetDataTask.h"
#include "kernel/locating/search/SearchSettings.h"
#include "testing/IndexedMapSupport.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/MapSketch.h"

namespace {

// One town with a street of 25 segments.
const char* const kLongStreet = R"(
map:
  a-b-c-d-e-f-g-h-i-j-k-l-m-n-o-p-q-r-s-t-u-v-w-x-y-z
ways:
  abcdefghijklmnopqrstuvwxyz "Lange Straße" class=local hn=1-99,2-98 town=Berlin
countries:
  49 "Germany" deu columns=0-79
towns:
  "Berlin" country=49 state="Berlin" postcodes=10115 at=m
)";

struct LongStreetMap {
    ScratchFolder folder{"getdata-bench"};
    CDataAccessManager_Impl manager{WideString::FromUtf8((folder.Path() + "/none.ini").c_str())};
    std::unique_ptr<CAddressDatabase> database;

    LongStreetMap() {
        const std::string dir = folder.Path() + "/";
        mapfixture::BuildMap(mapfixture::ParseSketch(kLongStreet), dir, *manager.GetFileCache());
        addressindex::WriteEmptyAddressIndex(folder.Path(), RelationFilesOf(manager), 1);
        Open();
        uint64_t street = 0;
        {
            LineRecordCursor cursor(nullptr);
            for (int32_t code = database->Street().Reader().First(cursor); code == 0 && street == 0;
                 code = database->Street().Reader().Next(cursor)) {
                street = cursor.GetHandle();
            }
        }
        Close();
        addressindex::LevelLayout layout;
        layout.level = "Street";
        layout.phonetic = true;
        addressindex::LevelEntry entry;
        entry.handle = street;
        entry.names = {{49, "lange straße", "lange straße"}};
        layout.entries = {entry};
        addressindex::WriteLevel(folder.Path(), layout);
        Open();
    }
    ~LongStreetMap() { Close(); }
    void Open() {
        database = std::make_unique<CAddressDatabase>(&manager);
        database->SetPath(WideString::FromUtf8(folder.Path().c_str()), WideString::FromUtf8("deu"));
        database->Open(0);
    }
    void Close() {
        database->Close();
        database.reset();
    }
};

void RunGetData(benchmark::State& state, bool withCache) {
    LongStreetMap map;
    CSearchSettings settings;
    settings.ResultLanguage = 0;
    IndexHit street;
    street.HandleId = 1;
    street.Language = 0;
    street.Match.FoundBy = 1;
    CityNamesCache cache;
    for (auto _ : state) {
        GetDataTask task(false);
        task.SetDatabase(map.database.get());
        task.SetSettings(&settings);
        task.SetCreationValues(0, 0, withCache ? &cache : nullptr);
        task.Result().Street = &street;
        task.Execute();
        benchmark::DoNotOptimize(task.ExtraResults().size());
    }
}

void BM_GetDataLongStreet(benchmark::State& state) {
    RunGetData(state, false);
}
void BM_GetDataLongStreetCached(benchmark::State& state) {
    RunGetData(state, true);
}

} // namespace

BENCHMARK(BM_GetDataLongStreet);
BENCHMARK(BM_GetDataLongStreetCached);
