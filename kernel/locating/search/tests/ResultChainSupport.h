#pragma once
// The last three tasks of a candidate chain set up as the task factory sets them up: GetData
// from the chain's hits, a RateResult made from each address GetData fills (its extra results
// included), and an AddToResultList made from each rating that passes the candidate on, each
// follow-up taking over its source's address. For tests; the database, the settings, the input,
// the list and the hits are borrowed for the run.

#include <memory>
#include <vector>

#include "kernel/locating/search/AddToResultListTask.h"
#include "kernel/locating/search/GetDataTask.h"
#include "kernel/locating/search/RateResultTask.h"
#include "kernel/locating/search/ResultList.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"

struct ResultChain {
    CAddressDatabase* database = nullptr;
    const CSearchSettings* settings = nullptr;
    SearchInput* input = nullptr;
    CResultList* list = nullptr;
    const ResultDatabase* resultDatabase = nullptr;
    TemporaryResultAddress hits; // the chain's hits, as its search tasks left them
    Utf8String houseNumber;      // as the user typed it
    CityNamesCache cache;
    int32_t detailLevel = 0;

    // Codes of the three steps of the last candidate run.
    int32_t getData = 0;
    int32_t rate = 0;
    int32_t add = 0;

    // Runs GetData, then every candidate through rating and adding; the number of candidates
    // that reached AddToResultList.
    int Run() {
        GetDataTask data(false);
        Prepare(data);
        data.SetCreationValues(detailLevel, 0, &cache);
        getData = data.Execute();
        if (getData != 0) {
            return 0;
        }
        int added = RunCandidate(data);
        while (data.HasExtraResults()) {
            data.TakeLastExtraResult();
            added += RunCandidate(data);
        }
        return added;
    }

private:
    void Prepare(CSearchTask& task) {
        task.SetDatabase(database);
        task.SetSettings(settings);
        task.Result() = hits;
    }
    int RunCandidate(GetDataTask& data) {
        RateResultTask rating(false);
        Prepare(rating);
        rating.CopyResultFrom(data);
        rating.AttachInput(input);
        rate = rating.Execute();
        if (rate != 0 || rating.Hits().GetCount() == 0) {
            return 0;
        }
        AddToResultListTask adding(false);
        Prepare(adding);
        adding.CopyResultFrom(rating);
        adding.SetResultList(list);
        adding.SetResultDatabase(resultDatabase);
        adding.SetHouseNrText(houseNumber);
        adding.Hits().Hits().Insert(IndexHit());
        add = adding.Execute();
        return 1;
    }
};
