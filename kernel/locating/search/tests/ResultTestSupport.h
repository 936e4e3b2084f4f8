#pragma once
// Result records for the result list, sort order and result set tests, built field by field.

#include <string>
#include <vector>

#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/search/ResultList.h"

// A record with the sort key equal to its total score, as the adding task makes it.
inline ResultAddress ScoredResult(int32_t score, const char* city = "", const char* street = "") {
    ResultAddress r;
    r.TotalScore = score;
    r.SortKey = score;
    r.Names[niCity] = city;
    r.Names[niStreet] = street;
    return r;
}

// The city names of the list in indexed order.
inline std::vector<std::string> Cities(CResultList& list) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < static_cast<uint32_t>(list.Count()); ++i) {
        ResultAddress r;
        list.GetResult(i, r);
        out.emplace_back(r.Names[niCity].CStr());
    }
    return out;
}
