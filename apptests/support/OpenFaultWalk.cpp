/*
 * Runs a scenario in forked children, first twice undisturbed and then once for each selected file
 * open with that open failing, and sorts the runs by how visibly the failure showed. Walk picks
 * the opens from the first run's recording and Start forks a child for each. Parent and child
 * share no memory after the fork, so the child's Run travels through a result file, written with
 * Encode and read with Decode once the parent has waited for the child. Classify then holds the
 * run against the first one, and Report prints the totals and the chosen details.
 */
#include "apptests/support/OpenFaultWalk.h"

#include "apptests/support/AppHost.h"
#include "interfaces/kernel/KernelToolInterfaces.h"
#include "platform/com/ComPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace apphost::faultwalk {

namespace faults = platform::base::openfaults;

namespace {

// The result file of a child: each text as its length, a line break and its bytes.
void Put(std::string& out, const std::string& text) {
    // With the length in front, a text may hold line breaks and digits without escaping: "a", a
    // break and "b" are written as 3, a break and those three bytes.
    out += std::to_string(text.size());
    out += '\n';
    out += text;
}

// Reads one text written by Put. It fails when the length or its line break is missing or fewer
// bytes are left than the length says; an empty text is valid.
bool Get(std::istream& in, std::string& text) {
    size_t size = 0;
    if (!(in >> size) || in.get() != '\n') {
        return false;
    }
    text.assign(size, '\0');
    return static_cast<bool>(in.read(text.data(), static_cast<std::streamsize>(size)));
}

// The order of the fields is the whole format, with each list preceded by its count, so a change
// here needs the same change in Decode. The problem text is not written, because the parent sets
// it in Finish.
std::string Encode(const Run& run) {
    std::string out;
    Put(out, std::to_string(run.steps.size()));
    for (const Step& step : run.steps) {
        Put(out, step.name);
        // The code goes out as an unsigned number, E_NOTIMPL (0x80004001) as 2147500033, and the
        // cast in Decode turns it back into the same HRESULT.
        Put(out, std::to_string(static_cast<uint32_t>(step.hr)));
        Put(out, step.answer);
        Put(out, step.error);
    }
    Put(out, run.log);
    Put(out, std::to_string(run.opens.size()));
    for (const faults::Open& open : run.opens) {
        Put(out, open.path);
        Put(out, std::to_string(static_cast<int>(open.kind)));
        Put(out, open.refused ? "1" : "0");
    }
    return out;
}

// Fills the run while reading, so after a false return it may already hold some of the steps or
// opens.
bool Decode(const std::string& bytes, Run& run) {
    std::istringstream in(bytes);
    std::string text;
    if (!Get(in, text)) {
        return false;
    }
    const size_t steps = std::stoul(text);
    for (size_t i = 0; i < steps; ++i) {
        Step step;
        std::string hr;
        if (!Get(in, step.name) || !Get(in, hr) || !Get(in, step.answer) || !Get(in, step.error)) {
            return false;
        }
        step.hr = static_cast<HRESULT>(std::stoul(hr));
        run.steps.push_back(std::move(step));
    }
    if (!Get(in, run.log) || !Get(in, text)) {
        return false;
    }
    const size_t opens = std::stoul(text);
    for (size_t i = 0; i < opens; ++i) {
        faults::Open open;
        std::string kind;
        std::string refused;
        if (!Get(in, open.path) || !Get(in, kind) || !Get(in, refused)) {
            return false;
        }
        open.kind = static_cast<faults::OpenKind>(std::stoi(kind));
        open.refused = refused == "1";
        run.opens.push_back(std::move(open));
    }
    return true;
}

// A file that cannot be opened reads as an empty text, which Decode refuses because it finds no
// step count.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The kernel's log of warnings and errors into a file of the child's own; the logger is kept
// for the child's life.
ComPtr<ILogging> LogInto(const std::string& folder, const std::string& logFile) {
    const std::string ini = folder + "/jotlog.ini";
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the logger is given their path.
    std::ofstream(ini) << "level = 30\nfile = " << logFile << "\n";
    ComPtr<ILogging> log;
    // Without a logger the scenario still runs; the caller gets the pointer back and does not
    // check it.
    if (FAILED(CreateByClassId(CLSID_Logger, IID_ILogging, log.PutVoid())) || !log) {
        return log;
    }
    const OwnedBstr path(ini);
    log->put_IniFilePath(path.Get());
    return log;
}

// The file names are set before the fork, so parent and child agree on them without exchanging
// anything.
struct Child {
    pid_t pid = -1;
    std::string result;
    std::string errors;
};

// Forks a child that runs the scenario and writes its result file; the parent goes on.
Child Start(const Scenario& scenario, const std::function<void()>& arm, int seconds,
            const std::string& folder, size_t number) {
    Child child;
    const std::string stem = folder + "/run-" + std::to_string(number);
    child.result = stem + ".result";
    child.errors = stem + ".stderr";
    // Text still buffered at the fork would be copied into the child and could be printed a second
    // time from there.
    std::fflush(stdout);
    std::fflush(stderr);
    child.pid = fork();
    // The parent leaves here, also when the fork failed; the pid is then -1, which the callers
    // test.
    if (child.pid != 0) {
        return child;
    }
    // The child: its output into files, a time limit, then the run.
    const int out = ::open(child.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    // SIGALRM ends the child when the time is up, and Finish recognises that signal as the time
    // limit.
    alarm(static_cast<unsigned>(seconds));
    const std::string logFile = stem + ".log";
    ComPtr<ILogging> log = LogInto(folder, logFile);
    Run run;
    // Arming comes after the logger is set up, so that opens made by the set-up are not taken for
    // the scenario's own.
    arm();
    run.steps = scenario();
    run.opens = faults::Recorded();
    faults::Reset();
    run.log = ReadFile(logFile);
    const std::string bytes = Encode(run);
    const int file = ::open(child.result.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool written = file >= 0;
    // A write may take fewer bytes than offered, so the loop goes on from the bytes already done;
    // a result of zero or less ends it as a failure.
    for (size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(file, bytes.data() + done, bytes.size() - done);
        written = n > 0;
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    // The close stands before the earlier result in the condition, so an opened file is closed
    // even after a failed write, and a failing close counts as a failure too.
    written = file >= 0 && ::close(file) == 0 && written;
    // No destructors, no exit handlers (the leak check of a process cut off mid-way): the
    // parent learns all from the file.
    _exit(written ? 0 : 3);
}

// Turns the wait status into a Run. The result file is read only after a plain exit with 0;
// otherwise the problem text tells the signal or the exit code, such as 3 for a child that could
// not write its result.
Run Finish(const Child& child, int status) {
    Run run;
    if (WIFSIGNALED(status)) {
        run.problem = WTERMSIG(status) == SIGALRM
                          ? std::string("ran past its time limit")
                          : "ended by signal " + std::to_string(WTERMSIG(status));
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.problem = "exited with " + std::to_string(WEXITSTATUS(status));
    } else if (!Decode(ReadFile(child.result), run)) {
        run.problem = "left no result";
    }
    if (!run.problem.empty()) {
        std::string errors = ReadFile(child.errors);
        // Only the end of long output is kept, as it is nearest to the failure: of 3500 bytes,
        // those from 1500 on.
        if (errors.size() > 2000) {
            errors = "..." + errors.substr(errors.size() - 2000);
        }
        run.problem += "; its output:\n" + errors;
    }
    std::remove(child.result.c_str());
    std::remove(child.errors.c_str());
    return run;
}

// Trailing slashes are dropped first, so "/maps/samplemap/" gives "samplemap". The root "/" gives
// an empty name, which NamesPath never matches.
std::string BaseName(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Changes ASCII letters only and does not depend on the locale; the bytes of other characters stay
// as they are.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the text names the file or folder: its name (in any case, as paths of the map may be
// written upper-cased) as the last element of a path, not as a folder of another file or the
// beginning of another name ("samplemap" names "…/samplemap: …", not "…/samplemap/x.lv1" nor
// "samplemap.kx").
bool NamesPath(const std::string& text, const std::string& name) {
    // An empty name would otherwise compare equal at each position of the text.
    if (name.empty()) {
        return false;
    }
    // Slashes and dots count as name characters, which is why "samplemap/x.lv1" does not end the
    // name after "samplemap".
    const auto inName = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == '/' || c == '\\';
    };
    for (size_t at = 0; at + name.size() <= text.size(); ++at) {
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            same = Lower(text[at + i]) == Lower(name[i]);
        }
        if (!same) {
            continue;
        }
        const size_t end = at + name.size();
        // The name may start after a slash even though that is a name character; in "oldsamplemap"
        // the "d" before it rules the match out.
        const bool startsElement =
            at == 0 || text[at - 1] == '/' || text[at - 1] == '\\' || !inName(text[at - 1]);
        // A name ends the element at a blank, a colon, a bracket or the end; a "." after it
        // that ends a sentence counts as its end too.
        const bool endsPath =
            end == text.size() || !inName(text[end]) ||
            (text[end] == '.' && (end + 1 == text.size() || text[end + 1] == ' '));
        if (startsElement && endsPath) {
            return true;
        }
    }
    return false;
}

// Whether a line of the log names the file and says that it failed.
bool LogNamesFailure(const std::string& log, const std::string& name) {
    // The name and the failure word have to stand on the same line, and the words are matched with
    // their case; a line that merely mentions the file is passed over.
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (!NamesPath(line, name)) {
            continue;
        }
        for (const char* word : {"cannot", "Cannot", "could not", "Could not", "left out"}) {
            if (line.find(word) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

// The first step of that name wins, so a scenario needs distinct step names to be compared
// properly. The pointer refers into the run's own steps and lasts only as long as they do.
const Step* StepNamed(const Run& run, const std::string& name) {
    for (const Step& step : run.steps) {
        if (step.name == name) {
            return &step;
        }
    }
    return nullptr;
}

} // namespace

Run RunInChild(const Scenario& scenario, const std::function<void()>& arm, int seconds) {
    const ScratchFolder folder("faultwalk");
    const Child child = Start(scenario, arm, seconds, folder.Path(), 0);
    int status = 0;
    // The pid is tested first because waitpid with -1 would wait for any child of the process.
    if (child.pid < 0 || waitpid(child.pid, &status, 0) != child.pid) {
        Run run;
        run.problem = "could not be started";
        return run;
    }
    return Finish(child, status);
}

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Unchanged:
        return "unchanged";
    case Outcome::FailedNamingFile:
        return "failed, naming the file";
    case Outcome::LeftOutWarned:
        return "left out, with a logged warning naming the file";
    case Outcome::FailedUnnamed:
        return "failed, without naming the file";
    case Outcome::EmptySilently:
        return "succeeded with no answer";
    case Outcome::ChangedSilently:
        return "succeeded with another answer";
    case Outcome::Crashed:
        return "did not end as it should";
    }
    return "?";
}

// A run with a problem is settled at once, since its steps may be missing or incomplete. Otherwise
// each of its steps is matched by name with the first run, and the worst outcome found is
// returned. Steps that only the first run has are not looked at, so a scenario that stopped early
// is judged by the call it stopped at.
Outcome Classify(const Run& baseline, const Run& run, const std::string& refused) {
    if (!run.problem.empty()) {
        return Outcome::Crashed;
    }
    const std::string name = BaseName(refused);
    // The log belongs to the run as a whole, so one warning that names the file covers each of its
    // changed or failed steps.
    const bool logged = LogNamesFailure(run.log, name);
    Outcome worst = Outcome::Unchanged;
    for (const Step& step : run.steps) {
        const Step* before = StepNamed(baseline, step.name);
        Outcome outcome = Outcome::Unchanged;
        if (FAILED(step.hr)) {
            // A call that fails for want of a part that was left out with its warning.
            outcome = NamesPath(step.error, name) ? Outcome::FailedNamingFile
                      : logged                    ? Outcome::LeftOutWarned
                                                  : Outcome::FailedUnnamed;
        } else if (before == nullptr || before->answer != step.answer) {
            // A step the first run did not have is treated like one with another answer.
            outcome = logged                ? Outcome::LeftOutWarned
                      : step.answer.empty() ? Outcome::EmptySilently
                                            : Outcome::ChangedSilently;
        }
        // The maximum goes by the order in which Outcome declares its values, so that order is a
        // ranking: LeftOutWarned in one step and EmptySilently in another give EmptySilently. A
        // new value has to be placed by its severity.
        worst = std::max(worst, outcome);
    }
    return worst;
}

std::string WalkResult::Report(const std::vector<Outcome>& detailed) const {
    std::ostringstream out;
    out << "The scenario as it is:\n";
    for (const Step& step : baseline.steps) {
        out << "    " << step.name << ": " << HexCode(step.hr) << " " << step.answer.substr(0, 300)
            << "\n";
    }
    out << walked.size() << " opens failed one a run, of " << baseline.opens.size()
        << " opens of the scenario:\n";
    // The map is sorted by outcome, so the lines go from the mildest to the worst, and outcomes
    // without a run do not appear.
    for (const auto& [outcome, count] : counts) {
        out << "  " << count << " " << OutcomeName(outcome) << "\n";
    }
    const auto unmet =
        std::count_if(walked.begin(), walked.end(), [](const Walked& walk) { return !walk.met; });
    // These runs are also part of the counts above, so an unchanged run among them shows nothing
    // about how the fault is handled.
    if (unmet > 0) {
        out << "  (" << unmet << " runs did not meet the open they were to fail)\n";
    }
    for (const Walked& walk : walked) {
        if (std::find(detailed.begin(), detailed.end(), walk.outcome) == detailed.end()) {
            continue;
        }
        out << "- open " << walk.occurrence << " of " << walk.open.path << ": "
            << OutcomeName(walk.outcome) << "\n";
        if (!walk.run.problem.empty()) {
            out << "    " << walk.run.problem << "\n";
        }
        for (const Step& step : walk.run.steps) {
            const Step* before = StepNamed(baseline, step.name);
            const bool same = before != nullptr && before->answer == step.answer;
            out << "    " << step.name << ": " << HexCode(step.hr)
                << (step.error.empty() ? "" : " \"" + step.error + "\"")
                << (same ? " (answer unchanged)" : " answer: " + step.answer.substr(0, 300))
                << "\n";
        }
    }
    return out.str();
}

WalkResult Walk(const Scenario& scenario, const Selection& selection, int parallel) {
    WalkResult result;
    result.baseline = RunInChild(scenario, [] { faults::Record(); });
    // The second undisturbed run shows whether the scenario is repeatable. Its answers and codes
    // are compared with the first run's; its opens are not used.
    const Run again = RunInChild(scenario, [] { faults::Record(); });
    EXPECT_EQ(result.baseline.problem, "");
    EXPECT_EQ(again.problem, "");
    for (const Step& step : result.baseline.steps) {
        const Step* second = StepNamed(again, step.name);
        EXPECT_TRUE(second != nullptr && second->answer == step.answer && second->hr == step.hr)
            << "the scenario answers " << step.name << " differently in two runs";
        EXPECT_TRUE(SUCCEEDED(step.hr))
            << step.name << ": " << HexCode(step.hr) << " " << step.error;
    }

    // The opens to fail: by path and occurrence, so that opens of other threads in between do
    // not shift them.
    std::map<std::string, uint32_t> seen;
    const std::string& below = selection.everyOpenBelow;
    for (const faults::Open& open : result.baseline.opens) {
        // Occurrences count from 1 for each path: the third open of a file is number 3, however
        // many other files were opened in between.
        const uint32_t occurrence = ++seen[open.path];
        // The character after the prefix has to be a slash, so "/maps/a" covers "/maps/a/x" but
        // not "/maps/ab".
        const bool every = below.empty() || open.path == below ||
                           (open.path.rfind(below, 0) == 0 && open.path[below.size()] == '/');
        const bool capped = selection.opensPerPath != 0 && occurrence > selection.opensPerPath;
        // With every = 3 the occurrences 1, 4 and 7 are taken; the lower limit of 1 keeps a zero
        // from becoming a division by zero. The cap per path does not apply to named opens.
        const bool named = std::any_of(selection.named.begin(), selection.named.end(),
                                       [&](const NamedOpens& opens) {
                                           return faults::NameMatches(open.path, opens.name) &&
                                                  (occurrence - 1) % std::max(opens.every, 1U) == 0;
                                       });
        if ((every && !capped) || named || occurrence == 1) {
            Walked walk;
            walk.open = open;
            walk.occurrence = occurrence;
            result.walked.push_back(std::move(walk));
        }
    }

    const ScratchFolder folder("faultwalk");
    // Maps each running child to its index in the walked list, since children may end in another
    // order than they were started.
    std::map<pid_t, std::pair<size_t, Child>> running;
    size_t next = 0;
    while (next < result.walked.size() || !running.empty()) {
        while (next < result.walked.size() && running.size() < static_cast<size_t>(parallel)) {
            const Walked& walk = result.walked[next];
            const std::string path = walk.open.path;
            const uint32_t occurrence = walk.occurrence;
            // The index also numbers the child's files, so children running side by side in the
            // one folder do not overwrite each other's results.
            Child child = Start(
                scenario, [path, occurrence] { faults::FailNamed(path, occurrence); }, 120,
                folder.Path(), next);
            if (child.pid < 0) {
                ADD_FAILURE() << "cannot start a child";
                return result;
            }
            const pid_t pid = child.pid;
            running.emplace(pid, std::make_pair(next, std::move(child)));
            ++next;
        }
        int status = 0;
        // Takes whichever child ends first, which frees a place for the next one; a pid that is
        // not in the map is passed over.
        const pid_t ended = waitpid(-1, &status, 0);
        const auto it = running.find(ended);
        if (it == running.end()) {
            continue;
        }
        // Results go to the slot chosen at the start, so the list keeps the order of the opens.
        Walked& walk = result.walked[it->second.first];
        walk.run = Finish(it->second.second, status);
        // A child ended by a signal hands back no opens, so its walk counts as not met although
        // its outcome is Crashed.
        walk.met = std::any_of(walk.run.opens.begin(), walk.run.opens.end(),
                               [](const faults::Open& open) { return open.refused; });
        walk.outcome = Classify(result.baseline, walk.run, walk.open.path);
        ++result.counts[walk.outcome];
        running.erase(it);
    }
    return result;
}

} // namespace apphost::faultwalk
