#pragma once
// A scheduler over the sample map's German data set with the address index the builder makes
// of it, and a follow-up source that counts the finished tasks and can keep a search going.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ResultSet.h"
#include "kernel/locating/search/Scheduler.h"
#include "testing/IndexedMapSupport.h"
#include "testing/TempTree.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/SampleMap.h"

// The sample map's German data set with the address index the builder makes of it, opened
// into a database list.
struct SampleDatabases {
    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    CAddressDatabaseList list{&manager};

    SampleDatabases() {
        mapfixture::BuildSampleMap(tree.Root() + "/", *manager.GetFileCache());
        addressindex::BuildAddressIndex(tree.Root(), "deu", manager, RelationFilesOf(manager));
        uint32_t group = 0;
        list.OpenDatabases(WideString::FromUtf8(tree.Root().c_str()), 0, group);
    }
};

// Counts the tasks it is asked about and may keep the search going with tasks of its own.
class CountingFactory : public FollowUpSource {
public:
    int32_t finished = 0;
    int32_t followUpsEach = 0;
    // Set (and waited for with wait(false)) once the search asks for follow-ups the first time.
    std::atomic<bool> searching{false};
    int32_t CreateFollowUpTasks(CTask& task, std::vector<std::unique_ptr<CTask>>& list) override {
        list.clear();
        ++finished;
        searching = true;
        searching.notify_all();
        for (int32_t i = 0; i < followUpsEach; ++i) {
            auto next = std::make_unique<PausingTask>();
            next->SetTimer(task.GetTimer());
            list.push_back(std::move(next));
        }
        return 0;
    }

    // A task that takes a little time, so that another thread can stop the search.
    class PausingTask : public CTask {
    public:
        int32_t Execute() override {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        }
        int32_t Accept(CTaskFactory& /*factory*/) override { return 0; }
        int32_t GetTaskType() const override { return ttStreetSearch; }
        bool IsTownLevel() const override { return false; }
    };
};

// Built once per test program: the build takes seconds.
inline SampleDatabases& SharedSampleDatabases() {
    static SampleDatabases databases;
    return databases;
}

struct SchedulerFixture {
    SampleDatabases& map = SharedSampleDatabases();
    CLocatingParameters parameters;
    CInputAddressSet address;
    CScheduler scheduler;
    CountingFactory factory;

    SchedulerFixture() {
        parameters.SetLong(Utf8String("Engine.CitySearchTimeout"), -1);
        parameters.SetLong(Utf8String("Engine.StreetSearchTimeout"), -1);
        parameters.SetLong(Utf8String("AddressInputMode"), 0);
        address.SetString(Utf8String("City"), Utf8String("Berlin"));
        scheduler.SetTaskFactory(&factory);
    }
    int32_t Run() {
        scheduler.Init(&map.list, &parameters, &address);
        CResultList* result = nullptr;
        return scheduler.Run(result);
    }
};
