#include "common/xml/XmlLib.h"

#include <cstdint>
#include <mutex>

#include <xercesc/util/PlatformUtils.hpp>

// The tests' seam, declared in testing/XmlLibSeam.h only.
namespace XmlLib {
using StartFunction = void (*)();
StartFunction SetStartFunction(StartFunction start);
} // namespace XmlLib

namespace {

struct StartState {
    std::mutex lock;
    int32_t count = 0;                         // guarded by lock
    bool started = false;                      // guarded by lock
    XmlLib::StartFunction testStart = nullptr; // guarded by lock
    bool platformStarted = false; // the real platform runs (not a test's stand-in); by lock
};

StartState& State() {
    static StartState state;
    return state;
}

} // namespace

bool XmlLib::Initialize() {
    StartState& state = State();
    std::lock_guard lock(state.lock);
    ++state.count;
    if (!state.started) {
        try {
            if (state.testStart != nullptr) {
                state.testStart();
            } else {
                xercesc::XMLPlatformUtils::Initialize("en_US");
                state.platformStarted = true;
            }
            state.started = true;
        } catch (...) {
            // The platform is not running; the next Initialize tries again.
        }
    }
    return state.started;
}

bool XmlLib::Terminate() {
    StartState& state = State();
    std::lock_guard lock(state.lock);
    if (state.count > 0) {
        --state.count;
    }
    if (state.count == 0 && state.started) {
        if (state.platformStarted) {
            xercesc::XMLPlatformUtils::Terminate();
            state.platformStarted = false;
        }
        state.started = false;
    }
    return true;
}

bool XmlLib::IsStarted() {
    StartState& state = State();
    std::lock_guard lock(state.lock);
    return state.started;
}

XmlLib::StartFunction XmlLib::SetStartFunction(StartFunction start) {
    StartState& state = State();
    std::lock_guard lock(state.lock);
    StartFunction previous = state.testStart;
    state.testStart = start;
    return previous;
}
