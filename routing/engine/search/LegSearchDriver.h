#pragma once
// The body of the leg search's driver (LegSearch.h) as a template over its hooks: instantiated
// with LegSearchHooks it is RunLegSearch; with a final class of hooks the calls of the hooks
// per popped element are direct and may be inlined where the class's members are defined.
// Include it only where the driver is instantiated.

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/search/LegSearch.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace rtg {

namespace leg_driver {

inline constexpr const char* kChannel = "Router";

inline int32_t Milliseconds(std::chrono::steady_clock::time_point since) {
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - since)
                                    .count());
}

} // namespace leg_driver

template <typename Hooks>
int32_t DriveLegSearch(CalcInfo& config, const LegSearchSettings& settings, Hooks& hooks,
                       std::vector<SeedListEntry>& startSeeds,
                       std::vector<SeedListEntry>& destinationSeeds, MeetingRecord& meeting,
                       CEngineRoute& leg, LegStatistics& statistics, LegHeaps& heaps) {
    using leg_driver::kChannel;
    using leg_driver::Milliseconds;
    LogText(kChannel, loglevel::Trace, "--> CRouterImpl::Calc1To1Intern()");
    const auto begin = std::chrono::steady_clock::now();
    statistics = LegStatistics();
    const CalcInfo saved = config;
    if (settings.enableDynamic && !settings.dynamicWithFreeFlowSpeed) {
        config.bidirectional = false;
    }
    const bool bidirectional = config.bidirectional;

    Heap& forwardHeap = heaps.forward;
    Heap& backwardHeap = heaps.backward;
    int32_t error = forwardHeap.Empty(LegSearchSettings::kInitialHeap);
    if (error == 0) {
        error = backwardHeap.Empty(LegSearchSettings::kInitialHeap);
    }
    meeting.Clear();
    leg = CEngineRoute();
    std::array<uint8_t, 2> level{7, 7};
    if (error == 0) {
        error = hooks.FindSameSegmentRoute(meeting, leg);
    }
    if (error == 0 && config.estimate) {
        error = hooks.PrepareEstimate();
    }
    bool forward = !settings.isDestTime;
    if (error == 0) {
        error =
            hooks.Seed(0, !bidirectional && settings.isDestTime, forwardHeap, startSeeds, meeting);
        if (error == 0) {
            error = hooks.Seed(1, !bidirectional && !settings.isDestTime, backwardHeap,
                               destinationSeeds, meeting);
        }
    }
    if (error == 0) {
        error = hooks.EvaluateMeetingNodes(meeting);
    }
    statistics.preparationMs = Milliseconds(begin);
    statistics.largestHeaps = static_cast<int32_t>(forwardHeap.Size() + backwardHeap.Size());

    const auto loopBegin = std::chrono::steady_clock::now();
    Heap* active = bidirectional || forward ? &forwardHeap : &backwardHeap;
    std::array<int32_t, 2> lastCost{0, 0};
    const int32_t offset = config.kBest ? settings.kBestOffset : 0;
    if (error == 0 && !startSeeds.empty() && !destinationSeeds.empty()) {
        // The field of the heap's top when the last element was popped (null: none).
        CalcField* topField = nullptr;
        uint32_t topIndex = 0;
        // The iterations until the sides switch (every kSideSwitch iterations).
        uint32_t untilSwitch = LegSearchSettings::kSideSwitch;
        const bool cancellable = static_cast<bool>(settings.cancel);
        PriorityQueueElement element; // every pop writes all of it
        while (error == 0 && active->Size() > 0) {
            if (active->PopMin(element) != 0) {
                break;
            }
            ++statistics.heapPops;
            // The field of the top asked for at the last pop is mostly this element's: a
            // field's place does not change while the search runs.
            CalcField* field = topField != nullptr && element.calcFieldIndex == topIndex
                                   ? topField
                                   : hooks.Field(element);
            // The heap's new top is mostly the next node expanded: its tile record and label
            // come into the processor's caches while this node is expanded.
            topField = nullptr;
            if (const PriorityQueueElement* next = active->Top(); next != nullptr) {
                topIndex = next->calcFieldIndex;
                topField = hooks.Field(*next);
                PrefetchElement(*next, topField);
            }
            if (field == nullptr) {
                error = routererr::InternalError;
                break;
            }
            // An element pushed before its field was improved again names a node that was
            // expanded at the better cost already: expanding it again relaxes nothing, and its
            // field's cost would pull the side's last cost back below the front.
            const bool stale = element.key > field->Cost() && field->IsSettled();
            if (element.key != field->Cost()) {
                ++statistics.stalePops;
            }
            field->SetSettled(true);
            ++statistics.iterations;
            if (!stale) {
                const uint8_t side = field->Side();
                lastCost[side] = field->Cost();
                const int32_t sum = lastCost[0] + lastCost[1] - offset;
                if (meeting.found && sum >= meeting.bestCost) {
                    break;
                }
                ++statistics.expandedNodes;
                error = hooks.Expand(element, *field, side, level[side],
                                     side == 0 ? forwardHeap : backwardHeap, meeting);
            }
            if (cancellable && error == 0) {
                if (settings.progress != nullptr) {
                    TileBox& box =
                        forward ? settings.progress->forwardBox : settings.progress->backwardBox;
                    box.ExtendByTile(hooks.TileNumber(element));
                }
                const uint32_t frequency = std::max<uint32_t>(settings.progressFrequency, 1);
                if (static_cast<uint32_t>(statistics.iterations) % frequency == 0) {
                    const int32_t percent =
                        settings.progress != nullptr ? settings.progress->percent() : 0;
                    if (!settings.cancel(percent)) {
                        LogText(kChannel, loglevel::Error, "Canceled.");
                        error = routererr::Canceled;
                    }
                }
            }
            statistics.largestHeaps =
                std::max(statistics.largestHeaps,
                         static_cast<int32_t>(forwardHeap.Size() + backwardHeap.Size()));
            if (active->Size() == 0) {
                break;
            }
            if (--untilSwitch == 0) {
                untilSwitch = LegSearchSettings::kSideSwitch;
                if (bidirectional) {
                    forward = !forward;
                    active = active == &forwardHeap ? &backwardHeap : &forwardHeap;
                }
            }
        }
    }
    statistics.loopMs = Milliseconds(loopBegin);

    const auto reconstructionBegin = std::chrono::steady_clock::now();
    if (error == 0) {
        if (meeting.found) {
            error = hooks.Reconstruct(meeting, leg);
        } else {
            LogText(kChannel, loglevel::Error, "Route not found.");
            error = routererr::RouteNotFound;
        }
    }
    statistics.reconstructionMs = Milliseconds(reconstructionBegin);
    startSeeds.clear();
    destinationSeeds.clear();
    config = saved;
    statistics.heapPops += static_cast<int32_t>(forwardHeap.Size() + backwardHeap.Size());
    for (Heap* heap : {&forwardHeap, &backwardHeap}) {
        if (heap->Capacity() > LegSearchSettings::kInitialHeap) {
            heap->Clear();
        }
    }
    LogText(kChannel, loglevel::Trace, "<-- CRouterImpl::Calc1To1Intern()");
    return error;
}

} // namespace rtg
