#pragma once
// The task that finds the city of a postcode or district found without one (by a global
// postcode or global district search): it reads the found entry's record and yields one hit
// on the city entry the record refers to, which the factory stores as the chain's city hit.
// One search thread.

#include <cstdint>

#include "kernel/locating/search/LevelSearchTasks.h"

class GetCityHandleTask : public IndexSearchTask {
public:
    // Counts one "GetHandle".
    GetCityHandleTask();

    // Reads the record of the source entry and yields its city hit: kind 4, method 128,
    // language 57; 0. A failed read returns its code and yields no hit; without a database
    // -4013.
    int32_t Execute() override;
    int32_t Accept(CTaskFactory& factory) override;
    // The search task lines, then "SourceTaskType:%d, Handle:%ld".
    void Dump(int16_t indent) const override;
    int32_t GetTaskType() const override { return ttGetCityHandle; }
    bool IsTownLevel() const override { return true; }

    // Stores the entry's handle id and the type of the search that found it: 0, or -4502 with
    // nothing stored when the type is neither a global postcode (3) nor a global district (4)
    // search.
    int32_t SetSource(int32_t handleId, int32_t sourceTaskType);
    int32_t SourceTaskType() const noexcept { return m_nSourceTaskType; }

private:
    int32_t m_nSourceTaskType = 0;
};
