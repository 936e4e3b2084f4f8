// Pause scheduling over 10,000 segment records: the built-in model with prescribed pauses,
// station buffers and respites, and the distribution of external breaks (one every 20
// records, on the road and at stations).

#include "routing/base/RouteListEntry.h"
#include "routing/lister/itinerary/PauseScheduling.h"
#include "routing/lister/results/Route.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 10000;

std::vector<rtg::RouteListEntry> Records() {
    std::vector<rtg::RouteListEntry> records(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        records[static_cast<size_t>(i)].m_Time = 60 + i % 120;
        records[static_cast<size_t>(i)].m_Importance = i % 500 == 0 ? 1 : 12;
    }
    return records;
}

void BuiltInPauses(benchmark::State& state) {
    rtg::PauseSettings settings;
    settings.UsePause = true;
    settings.DriveTime = 16200;
    settings.PauseTime = 2700;
    settings.StayTime = 1800;
    settings.UseRespite = true;
    settings.RespiteDriveTime = 32400;
    settings.RespiteTime = 39600;
    tStation station;
    station.Buffer = 600;
    std::vector<rtg::RouteListEntry> records = Records();
    for (auto _ : state) {
        rtg::AlternativeRouteData alternative;
        rtg::BuiltInPauseState pauses;
        for (int i = 0; i < kRecords; ++i) {
            rtg::RouteListEntry& record = records[static_cast<size_t>(i)];
            rtg::ScheduleBuiltInPauses(pauses, record,
                                       record.m_Importance == 1 ? &station : nullptr, settings,
                                       true, i == 0, alternative);
        }
        benchmark::DoNotOptimize(pauses.ExtraTime);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BuiltInPauses)->Unit(benchmark::kMicrosecond);

void ExternalBreaks(benchmark::State& state) {
    const std::vector<rtg::RouteListEntry> source = Records();
    std::vector<rtg::BreakRecord> plan;
    int32_t time = 0;
    int32_t station = 0;
    for (int i = 0; i < kRecords; ++i) {
        const rtg::RouteListEntry& record = source[static_cast<size_t>(i)];
        if (record.m_Importance == 1) {
            plan.push_back({ertService, time, 600, station++});
        } else if (i % 20 == 0) {
            plan.push_back({ertBreakOnRoad, time + 10, 900, -1});
        }
        time += record.m_Time;
    }
    tStation stop;
    for (auto _ : state) {
        std::vector<rtg::RouteListEntry> records = source;
        std::vector<rtg::BreakRecord> breaks = plan;
        rtg::AlternativeRouteData alternative;
        rtg::ExternalBreakState running;
        for (rtg::RouteListEntry& record : records) {
            const int32_t start = running.Time;
            rtg::DistributeExternalBreaks(running, breaks, record, &stop, alternative);
            running.Time = start + record.m_Time + record.m_StayTime;
        }
        benchmark::DoNotOptimize(alternative.PausePrescribed);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(ExternalBreaks)->Unit(benchmark::kMicrosecond);

} // namespace
