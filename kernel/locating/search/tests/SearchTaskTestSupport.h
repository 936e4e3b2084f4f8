#pragma once
// Pieces shared by the search task tests: a task kind whose type and answers a test chooses,
// and a task factory that records which of its operations a task's Accept called.

#include <string>
#include <vector>

#include "kernel/locating/search/HitContainers.h"
#include "kernel/locating/search/SearchTask.h"

// A search task of any type, town-level or not, a result task or not.
class ProbeTask : public CSearchTask {
public:
    explicit ProbeTask(int32_t type = ttStreetSearch, bool townLevel = false,
                       bool resultTask = false)
        : m_nType(type), m_bTownLevel(townLevel), m_bResultTask(resultTask) {}
    int32_t Execute() override { return 0; }
    int32_t Accept(CTaskFactory& /*factory*/) override { return 0; }
    HitContainer* GetHits() override { return &m_hits; }
    int32_t GetTaskType() const override { return m_nType; }
    bool IsTownLevel() const override { return m_bTownLevel; }
    bool IsResultTask() const override { return m_bResultTask; }

private:
    int32_t m_nType;
    bool m_bTownLevel;
    bool m_bResultTask;
    IndexHitContainer m_hits;
};

// Records the name of every operation called, and the task it was called with.
class RecordingFactory : public CTaskFactory {
public:
    std::vector<std::string> calls;
    const CTask* last = nullptr;
    int32_t answer = 0;

    int32_t CreateExtendedPostcodeFollowUps(ExtendedPostcodeSearchTask& /*task*/) override {
        return Note("ExtendedPostcode", nullptr);
    }
    int32_t CreateCrossingFollowUps(CrossingSearchTask& /*task*/) override {
        return Note("Crossing", nullptr);
    }
    int32_t CreateGetDataFollowUps(GetDataTask& /*task*/) override {
        return Note("GetData", nullptr);
    }
    int32_t VisitRateResult(RateResultTask& /*task*/) override {
        return Note("RateResult", nullptr);
    }
    int32_t CreateGetCityHandleFollowUps(GetCityHandleTask& /*task*/) override {
        return Note("GetCityHandle", nullptr);
    }
    int32_t CreateCityFollowUps(CitySearchTask& task) override;
    int32_t CreateTownCrossingStreetFollowUps(CrossingStreetCombinerTask& /*task*/) override {
        return Note("TownCrossingStreet", nullptr);
    }
    int32_t CreateCityCrossingStreetFollowUps(CrossingStreetSearchTask& task) override;
    int32_t CreateMultifieldTownLevelFollowUps(MultifieldTownLevelSearchTask& /*task*/) override {
        return Note("MultifieldTownLevel", nullptr);
    }
    int32_t CreateTasks(IndexSearchTask& task) override;
    int32_t CreateStreetFollowUps(IndexSearchTask& task) override;
    int32_t CreateGlobalFollowUps(IndexSearchTask& task) override;
    int32_t CreateStateFollowUps(CheckStateTask& task) override;
    int32_t VisitRegionSearch(RegionSearchTask& task) override;

    int32_t Note(const char* name, const CTask* task) {
        calls.emplace_back(name);
        last = task;
        return answer;
    }
};
