#pragma once
// Walking the opens of a scenario: a host's calls run once as they are, recording every open of
// the platform's file layer (platform/base/OpenFaults.h), then once for each open with that one
// open failing (EMFILE, a process out of descriptors), each run in a child process of its own,
// so that every run starts from the same state. Each run's answers are held against the first
// run's: a fault may change nothing (the open was retried or not needed), fail a call whose
// error text names the file, or leave a part out with a logged warning that names it; a call
// that succeeds with another answer and nothing naming the file is the fault this walk looks
// for.
//
// A scenario runs in the child after the kernel's log of warnings and errors is set up (it is
// read back as the run's log); it should stop at its first failed call, as a host would.

#include "platform/base/OpenFaults.h"
#include "platform/com/Hresult.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace apphost::faultwalk {

// One call as its host sees it.
struct Step {
    std::string name;
    HRESULT hr = S_OK;
    // What the call gave: rows, an itinerary, a picture's digest; empty for no answer.
    std::string answer;
    // The description of the error info a failed call left.
    std::string error;
};

using Scenario = std::function<std::vector<Step>()>;

struct Run {
    std::vector<Step> steps;
    // What the kernel logged at the levels of warnings and errors.
    std::string log;
    std::vector<platform::base::openfaults::Open> opens;
    // Empty when the child ended as it should; else how it ended (a signal, the time limit).
    std::string problem;
};

// Runs the scenario in a child process with the faults armed by `arm` (which calls one of the
// arming functions of platform/base/OpenFaults.h) and returns what it gave.
Run RunInChild(const Scenario& scenario, const std::function<void()>& arm, int seconds = 120);

enum class Outcome {
    Unchanged,        // every call answered as in the first run
    FailedNamingFile, // a call failed with an error text that names the file
    LeftOutWarned,    // calls answered otherwise (or failed), and a logged warning names the file
    FailedUnnamed,    // a call failed with an error text that does not name the file
    EmptySilently,    // a call succeeded with no answer, and nothing names the file
    ChangedSilently,  // a call succeeded with another answer, and nothing names the file
    Crashed,          // the child did not end as it should
};
const char* OutcomeName(Outcome outcome);

// The outcome of a run whose refused open is `refused`, held against the first run.
Outcome Classify(const Run& baseline, const Run& run, const std::string& refused);

// Opens of one file that a walk fails all through a run, one in `every` (the first, then each
// `every`-th after it): the registry's lock file, opened for every read of the registry, three
// reads in a row (the key, its value's size, the value) for each class a host creates; any
// of the three failing fails the class alike, so every third open meets each class once.
struct NamedOpens {
    std::string name; // matched as the open faults match names
    uint32_t every = 1;
};

// Which opens a walk fails: each open of the first run of a path below `everyOpenBelow` (of
// every path when it is empty), up to `opensPerPath` opens of one path when that is not 0 (a
// file read key by key, a folder listed for each layer, is opened again and again at one
// place), the opens of `named`, and the first open of each other path (the modules').
struct Selection {
    std::string everyOpenBelow;
    uint32_t opensPerPath = 0;
    std::vector<NamedOpens> named;
};

struct Walked {
    platform::base::openfaults::Open open;
    uint32_t occurrence = 1; // which open of its path
    // Whether the run met the open (a scenario whose opens differ from run to run may not).
    bool met = false;
    Outcome outcome = Outcome::Unchanged;
    Run run;
};

struct WalkResult {
    Run baseline;
    std::vector<Walked> walked;
    std::map<Outcome, size_t> counts;
    // One line per outcome with its count, then one line per run of the outcomes listed in
    // `detailed` (its file, the calls' codes and texts).
    std::string Report(const std::vector<Outcome>& detailed) const;
};

// Runs the scenario as it is, twice (a scenario whose answers differ between two runs is a
// test failure), then once per selected open with that open failing. `parallel` children run
// at a time.
WalkResult Walk(const Scenario& scenario, const Selection& selection, int parallel = 2);

} // namespace apphost::faultwalk
