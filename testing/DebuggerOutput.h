#pragma once
// What a piece of code writes to the debugger output, read back by a test. The code runs in a
// child process that this process traces as a debugger would, so the debugger output reaches
// the child's standard error, which is read here through a pipe. Test programs only.

#include <functional>
#include <string>
#include <utility>

namespace fixtures {

struct DebuggerRun {
    bool tracingAllowed = false; // false: this machine does not let a process be traced
    bool finished = false;       // the body returned (or threw) within 30 seconds
    std::string text;            // what the child wrote to its standard error
};

// Runs `body` in a forked child traced by this process and collects what the child wrote to
// its standard error (debugger output and anything else written there). The body runs on the
// child's only thread and must not rely on other threads of this process; its failures are
// not reported back (check its results in the text it leaves).
DebuggerRun DebuggerOutputOf(const std::function<void()>& body);

// The constructions and destructions that an object leak report gives for a class, zero before
// its first.
std::pair<int, int> ReportedLifetimes(const std::string& report, const std::string& name);

} // namespace fixtures
