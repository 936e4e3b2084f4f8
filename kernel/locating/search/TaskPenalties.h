#pragma once
// What a follow-up task costs. When the task factory makes a task from a finished parent and
// one of the parent's hits, the hit is copied into the new task's temporary result address and
// its quality becomes the task's current (dynamic) penalty: nothing for a full match, the
// "Penalty.MaxDynamic" step for a partial direct or phonetic match, a share of it scaled by the
// score for a fuzzy match, the state mismatch penalty for a state check that did not fit, and
// the asterisk penalties where the input ends in an asterisk.
//
// Penalties are int32 with -1 as infinite. The copied hits go to the factory's object store,
// which keeps them until it is cleared. One search, one thread.

#include <cstdint>

struct CSearchSettings;
struct FieldMatch;
struct IndexHit;
class CSearchTask;
class IndexHitSet;
class TemporaryObjectStore;

// The penalty a step adds for a fuzzy score: 0 for 100, else (100 - score) * (maximum - 1) /
// 100 + 1, truncated toward zero; a negative outcome is -1.
int32_t FuzzyPenalty(int32_t score, int32_t maximum) noexcept;

// The penalty of one match by the way it was found (FoundBy). A way the table does not know
// costs 9999 and logs a warning.
int32_t DynamicPenalty(const CSearchSettings& settings, const FieldMatch& match, bool asterisk);

// Where the hits of one task application go and what the penalties read.
struct HitApplication {
    const CSearchSettings& Settings;
    TemporaryObjectStore& Store;
};

// Copies the hit into a new slot of the task's type and sets the task's current penalty from
// it. -4504 when the step penalty is -1 (nothing is copied), else 0.
int32_t ApplyHit(const HitApplication& context, CSearchTask& task, const IndexHit& hit,
                 int32_t stepPenalty);
// As ApplyHit for every task kind but the multi-field town-level and town street searches; for
// those the hit goes to the town-level or street slot (by the hit's field type in the
// single-field modes, which first empty both) and the penalty is the town or street penalty.
int32_t ApplyHitForTownTask(const HitApplication& context, CSearchTask& task, const IndexHit& hit,
                            int32_t stepPenalty);
// A crossing street search's hits travel on as one set: a copy becomes the task's crossing
// street set and the current penalty 0. -4504 when the step penalty is -1.
int32_t ApplyHitSet(const HitApplication& context, CSearchTask& task, const IndexHitSet& hits,
                    int32_t stepPenalty);

// Adds "Penalty.MaxDynamic" for a town-level hit that is not a full match and the town
// asterisk penalty where it applies.
void AddTownPenalty(const CSearchSettings& settings, CSearchTask& task);
// Adds the street asterisk penalty where it applies (judged on the house number hit when the
// address has one, else on the street hit).
void AddStreetPenalty(const CSearchSettings& settings, CSearchTask& task);

// Whether a result made from a hit of this field type is a city-level result.
bool ResultTaskFlag(int32_t fieldType) noexcept;
