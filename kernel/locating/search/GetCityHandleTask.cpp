#include "kernel/locating/search/GetCityHandleTask.h"

#include "common/log/LogClient.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/LocatingError.h"

namespace {
constexpr const char* kChannel = "ZudoradaZev";
constexpr int32_t kInvalidTaskType = -4502;
// The hit kind and compare method that mark a city taken from a postcode or district record.
constexpr int32_t kCityHitKind = 4;
constexpr int32_t kFoundThroughRecord = 128;
} // namespace

GetCityHandleTask::GetCityHandleTask() {
    SetHandle(0);
    GetLocatingStatistics().Increment(lcTaskGetHandle);
}

int32_t GetCityHandleTask::SetSource(int32_t handleId, int32_t sourceTaskType) {
    if (sourceTaskType != ttGlobalPostcodeSearch && sourceTaskType != ttGlobalCity2Search) {
        return kInvalidTaskType;
    }
    SetHandle(handleId);
    m_nSourceTaskType = sourceTaskType;
    return 0;
}

int32_t GetCityHandleTask::Execute() {
    if (GetDatabase() == nullptr) {
        return locerr::DatabaseNotOpened;
    }
    PrimaryDataResult<City2Level>* record = nullptr;
    // Postcodes and districts share one level, so the source type does not change the read.
    const int32_t code =
        GetDatabase()->City2().GetRecord(static_cast<uint32_t>(GetHandle()), 0, record);
    if (code != 0 || record == nullptr) {
        // Without the record the city is unknown: a hit on whatever the level last held would
        // send the chain to a wrong town.
        return code != 0 ? code : locerr::GeneralError;
    }
    IndexHit hit;
    hit.HandleId = record->handle.Reserved2;
    hit.FieldType = kCityHitKind;
    hit.Match.FoundBy = kFoundThroughRecord;
    Hits().Hits().Insert(hit);
    return 0;
}

int32_t GetCityHandleTask::Accept(CTaskFactory& factory) {
    return factory.CreateTasks(*this);
}

void GetCityHandleTask::Dump(int16_t indent) const {
    // The source line replaces the level search line, so the level search dump is skipped.
    CSearchTask::Dump(indent); // NOLINT(bugprone-parent-virtual-call)
    LogFormat(kChannel, loglevel::Detail, "%*sSourceTaskType:%d, Handle:%ld",
              static_cast<int>(indent), "", m_nSourceTaskType, static_cast<long>(GetHandle()));
}
