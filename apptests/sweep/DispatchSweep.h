#pragma once
// The late-bound sweep of one object and of the objects its calls hand back: every member
// that GetIDsOfNames names (from the names of the published headers) or that answers its
// dispatch id, on the object's IDispatch and on each published dual interface it answers,
// called (DISPATCH_METHOD | DISPATCH_PROPERTYGET) and put (DISPATCH_PROPERTYPUT) with one to
// as many arguments as the member takes, each argument drawn from values at the edges of
// what a host can pass. A member is done with every value at every position of its longest
// call, and with every value as the last argument of each shorter call; the other
// arguments are drawn from the same values by a generator seeded from the class, the member
// and the sweep's seed, so that each run makes the same calls.
//
// The sweep passes when it returns: what it watches for is a crash, a sanitizer's report or a
// hang, which the process that runs it sees from outside. Before each call it writes where it
// is into a CallRecord, which that process reads after a crash or a hang.

#include "apptests/sweep/PublishedInterfaces.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sweep {

// A page of a file that holds the call being made: written by the swept process before each
// call, read by the process that started it. Without a path nothing is written.
class CallRecord {
public:
    explicit CallRecord(const std::string& path);
    ~CallRecord();
    CallRecord(const CallRecord&) = delete;
    CallRecord& operator=(const CallRecord&) = delete;

    void Write(std::string_view text) noexcept;
    // What the file holds, empty when it cannot be read.
    static std::string Read(const std::string& path);

private:
    char* m_page = nullptr;
};

// A member the sweep leaves out: the class as its registry description names it, the
// member's path (the members that handed out the object, then the member, joined by dots:
// "Layers.Item.Level") and why.
struct SkippedMember {
    const char* className;
    const char* member;
    const char* reason;
};

struct SweepLimits {
    int depth = 2;           // handed-back objects are swept to this depth
    size_t objects = 24;     // the most objects swept for one class, the created one included
    int mostArguments = 16;  // a longer member is called with this many
    int probedArguments = 3; // the arguments of a member found by its id alone
    DISPID probeFirst = -5;  // the ids asked of each dispatch interface besides its names
    DISPID probeLast = 64;
    bool log = false; // each member's calls and answers go into the report's log
};

struct SweepReport {
    size_t calls = 0;
    size_t members = 0;
    size_t objects = 0;
    size_t callsAfterLetGo = 0;       // of calls, those made once the created object was let go
    std::vector<std::string> skipped; // member paths left out by the table
    std::vector<std::string> log;     // with SweepLimits::log
};

class DispatchSweep {
public:
    DispatchSweep(const PublishedInterfaces& published, std::string className, uint32_t seed,
                  CallRecord& record, std::span<const SkippedMember> skipped,
                  SweepLimits limits = {});

    // Sweeps the object and what its calls hand back. The handed-back objects are released
    // before it returns; the object itself stays the caller's. With letGo, the sweep then lets
    // go of the object and runs letGo, in which the caller lets go of it too (closes it, drops
    // its references), and calls every member of each handed-out object once more (as its
    // gets are called): an object a host keeps answers from what it holds, or fails, once the
    // object that made it is gone.
    SweepReport Run(IUnknown* object, const std::function<void()>& letGo = {});

private:
    struct Impl;
    const PublishedInterfaces& m_published;
    std::string m_className;
    uint32_t m_seed;
    CallRecord& m_record;
    std::span<const SkippedMember> m_skipped;
    SweepLimits m_limits;
};

} // namespace sweep
