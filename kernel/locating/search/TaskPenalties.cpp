/*
 * Turns a parent's hit into the state of a follow-up task: the hit is copied into a slot of the
 * task's result address, the copy is handed to the object store, and the task's dynamic penalty is
 * set from the match quality. An infinite step penalty is checked first, so a refused task keeps
 * its address and penalty unchanged. Town and street tasks start from 0 and are priced by reading
 * back the slots, so copying has to come before pricing.
 */
#include "kernel/locating/search/TaskPenalties.h"

#include "common/log/LogClient.h"
#include "kernel/locating/index/IndexHit.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/PostcodeVariants.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/SearchTask.h"
#include "kernel/locating/search/TemporaryResultAddress.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr int32_t kFullScore = 100;
constexpr int32_t kUnknownWayPenalty = 9999;

// The ways a hit can have been found.
constexpr int32_t kFoundDirect = 1;
constexpr int32_t kFoundPhonetic = 2;
constexpr int32_t kFoundFuzzy = 4;
constexpr int32_t kFoundTakenOver = 64;
constexpr int32_t kFoundWithoutText = 128;
constexpr int32_t kFoundByStateCheck = 256;

constexpr int32_t kStreetFieldType = 32;
constexpr int32_t kTownFieldType = 128;

// A score of 100 with Exact at 0 does not qualify, so such a hit can still draw an asterisk
// penalty.
bool IsFullExactMatch(const FieldMatch& match) {
    return match.Score == kFullScore && match.Exact != 0;
}

// Copies the hit into a new slot of the type and hands the slot to the store.
void CopyIntoNewSlot(const HitApplication& context, CSearchTask& task, int32_t slotType,
                     const IndexHit& hit) {
    IndexHit* created = nullptr;
    // For the result-phase task types the call returns 0 yet leaves the pointer null, so the code
    // alone does not prove that a slot was made.
    if (task.Result().setIndexSearchResult(slotType, created) != 0 || created == nullptr) {
        return;
    }
    // The address merely borrows the hit; the store becomes its owner here, before the fields are
    // filled in.
    context.Store.AddHit(created);
    *created = hit;
}

bool IsTownTask(const CSearchTask& task) {
    const int32_t type = task.GetTaskType();
    return type == ttMultifieldTownLevelSearch || type == ttTownStreetSearch;
}

} // namespace

int32_t FuzzyPenalty(int32_t score, int32_t maximum) noexcept {
    if (score == kFullScore) {
        return 0;
    }
    // The 64-bit product cannot overflow, and the + 1 keeps a near miss from being free. With
    // maximum 51, score 80 gives 20 * 50 / 100 + 1 = 11, and score 99 gives 0 + 1 = 1.
    const int64_t penalty = (static_cast<int64_t>(kFullScore - score) * (maximum - 1)) / 100 + 1;
    return penalty < 0 ? CTask::kInfinite : static_cast<int32_t>(penalty);
}

int32_t DynamicPenalty(const CSearchSettings& settings, const FieldMatch& match, bool asterisk) {
    switch (match.FoundBy) {
    case kFoundDirect:
    case kFoundPhonetic: {
        int32_t penalty = 0;
        // Any shortfall costs the full step here, whether the score is 99 or 50; only fuzzy hits
        // are scaled. The asterisk flag is likewise read in this branch alone.
        if (match.Score != kFullScore) {
            penalty = AddPenalty(penalty, settings.PenaltyMaxDynamic);
        }
        if (asterisk) {
            penalty = AddPenalty(penalty, settings.PenaltyAsteriskResult);
        }
        return penalty;
    }
    case kFoundFuzzy:
        return FuzzyPenalty(match.Score, settings.PenaltyMaxDynamic);
    case kFoundTakenOver:
    case kFoundWithoutText:
        return 0;
    case kFoundByStateCheck:
        return match.Score == kFullScore ? 0 : settings.PenaltyStateMismatch;
    default:
        LogFormat(kChannel, loglevel::Warning,
                  "WARNING: No search type available for calculating the dynamic penalty");
        // Finite, unlike -1, so the task becomes expensive rather than impossible.
        return kUnknownWayPenalty;
    }
}

int32_t ApplyHit(const HitApplication& context, CSearchTask& task, const IndexHit& hit,
                 int32_t stepPenalty) {
    if (stepPenalty == CTask::kInfinite) {
        return locerr::TaskIgnored;
    }
    CopyIntoNewSlot(context, task, task.GetTaskType(), hit);
    const bool asterisk = AsteriskPenaltyApplies(context.Settings, false) &&
                          task.AcceptsAsteriskPenalty() && !IsFullExactMatch(hit.Match);
    task.SetDynamicPenalty(DynamicPenalty(context.Settings, hit.Match, asterisk));
    return 0;
}

int32_t ApplyHitForTownTask(const HitApplication& context, CSearchTask& task, const IndexHit& hit,
                            int32_t stepPenalty) {
    if (!IsTownTask(task)) {
        return ApplyHit(context, task, hit, stepPenalty);
    }
    if (stepPenalty == CTask::kInfinite) {
        return locerr::TaskIgnored;
    }
    int32_t slotType = task.GetTaskType();
    if (context.Settings.SingleFieldInput) {
        if (hit.FieldType == kStreetFieldType) {
            slotType = ttTownStreetSearch;
        } else if (hit.FieldType == kTownFieldType) {
            slotType = ttMultifieldTownLevelSearch;
        }
        // Both slots may still point to hits inherited from the parent. Emptying them makes the
        // Street test below depend on the hit placed now: a town hit (128) on a town street task
        // fills TownLevel and takes the town penalty. The old hits stay alive in the store.
        task.Result().TownLevel = nullptr;
        task.Result().Street = nullptr;
    }
    CopyIntoNewSlot(context, task, slotType, hit);
    // The two penalty functions add to the current value, so a leftover amount would be counted
    // again.
    task.SetDynamicPenalty(0);
    if (task.Result().Street == nullptr) {
        AddTownPenalty(context.Settings, task);
    } else {
        AddStreetPenalty(context.Settings, task);
    }
    return 0;
}

int32_t ApplyHitSet(const HitApplication& context, CSearchTask& task, const IndexHitSet& hits,
                    int32_t stepPenalty) {
    if (stepPenalty == CTask::kInfinite) {
        return locerr::TaskIgnored;
    }
    IndexHitSet* created = nullptr;
    // Task types other than the crossing street search are refused here; the task then keeps its
    // previous penalty, and the return value is still 0.
    if (task.Result().addNewIndexSearchResultSet(task.GetTaskType(), created, hits) == 0 &&
        created != nullptr) {
        context.Store.AddHitSet(created);
        task.SetDynamicPenalty(0);
    }
    return 0;
}

void AddTownPenalty(const CSearchSettings& settings, CSearchTask& task) {
    const IndexHit* town = task.Result().TownLevel;
    if (town == nullptr) {
        return;
    }
    const bool asterisk = AsteriskPenaltyApplies(settings, false) &&
                          task.AcceptsAsteriskPenalty() && !IsFullExactMatch(town->Match);
    // The two additions are independent: score 80 can cost both, while score 100 with Exact at 0
    // can cost only the asterisk part.
    if (town->Match.Score != kFullScore) {
        task.SetDynamicPenalty(AddPenalty(task.GetDynamicPenalty(), settings.PenaltyMaxDynamic));
    }
    if (asterisk) {
        task.SetDynamicPenalty(
            AddPenalty(task.GetDynamicPenalty(), settings.PenaltyTownAsteriskResult));
    }
}

void AddStreetPenalty(const CSearchSettings& settings, CSearchTask& task) {
    const IndexHit* reference =
        task.Result().HouseNr != nullptr ? task.Result().HouseNr : task.Result().Street;
    if (reference == nullptr) {
        return;
    }
    // Unlike the town case, a partial score adds no step of its own; it matters only through the
    // asterisk test.
    if (AsteriskPenaltyApplies(settings, true) && task.AcceptsAsteriskPenalty() &&
        !IsFullExactMatch(reference->Match)) {
        task.SetDynamicPenalty(
            AddPenalty(task.GetDynamicPenalty(), settings.PenaltyStreetAsteriskResult));
    }
}

bool ResultTaskFlag(int32_t fieldType) noexcept {
    switch (fieldType) {
    case 0:
    case 2:
    case 4:
    case 8:
    case 16:
    case kTownFieldType:
        return true;
    case kStreetFieldType:
    case 64:
        return false;
    default:
        // Reached by values not listed above, such as combinations: 96 and 160 contain bit 32 or
        // 64 and give true, 3 contains neither and gives false.
        return (fieldType & 96) != 0;
    }
}
