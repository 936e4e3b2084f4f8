#pragma once
// The last task of a candidate address: it drops the candidate when the result list already
// holds the same address, completes it with the country, the positions and the house-number
// attributes read from the map data, and adds it to the result list. Reads of the map data
// that fail leave their fields at the values of a new result address. Database, result list
// and settings are borrowed; one search thread.

#include <cstdint>

#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/search/ResultTask.h"

class CResultList;
class CityRecordCursor;
class LineRecordCursor;

class AddToResultListTask : public ResultTask {
public:
    // Counts one "AddToResultList".
    explicit AddToResultListTask(bool townLevel);

    // 0 (also for a duplicate, which is counted and dropped), -4112 without database, result
    // list or result address, else the result list's code (-4601 for a full list).
    int32_t Execute() override;
    int32_t Accept(CTaskFactory& /*factory*/) override { return 0; }
    void Dump(int16_t indent) const override { CSearchTask::Dump(indent); }
    int32_t GetTaskType() const override { return ttAddToResultList; }
    bool IsResultTask() const override { return true; }

    // The house number as the user gave it for this candidate.
    void SetHouseNrText(const Utf8String& text) { m_houseNrText = text; }
    void SetResultList(CResultList* list) noexcept { m_pList = list; }
    // What the result list knows of the task's database.
    // Unset, the records point to the task database's own view.
    void SetResultDatabase(const ResultDatabase* database) noexcept {
        m_pResultDatabase = database;
    }

private:
    void FillCountryFields(ResultAddress& address);
    // The codes that the country's map record left empty, from its Region level record.
    void FillCountryCodesFromIndex(ResultAddress& address, PrimaryDataResult<RegionLevel>& country,
                                   int32_t codeType);
    void FillTown(ResultAddress& address);
    void FillSecondTown(ResultAddress& address);
    void FillStreet(ResultAddress& address);
    void FillCrossing(ResultAddress& address);
    void FillHouseNumber(ResultAddress& address);
    void Complete(ResultAddress& address);
    // The region holding the object the cursor stands on: its position and name.
    void AdminPosition(const ObjectHandle& object, bool isLine, ResultAddress& address);

    Utf8String m_houseNrText;
    CResultList* m_pList = nullptr;
    const ResultDatabase* m_pResultDatabase = nullptr;
};
