#include "platform/base/OpenFaults.h"

#include <mutex>
#include <new>

namespace platform::base::openfaults {

namespace detail {
std::atomic<bool> g_armed{false};
} // namespace detail

namespace {

struct State {
    std::mutex mutex;
    uint64_t count = 0;      // opens counted since arming
    uint64_t nth = 0;        // the open to fail by its number; 0 for none
    std::string name;        // the path to fail by its name; empty for none
    uint32_t occurrence = 0; // which open of the name fails; 0 every one
    uint32_t nameCount = 0;  // opens of the name seen
    int error = EMFILE;
    uint64_t refused = 0;
    std::vector<Open> recorded;
};

State& TheState() {
    // Never destroyed: opens of other static objects' destructors may still ask.
    static State* const state = new State; // NOLINT(cppcoreguidelines-owning-memory)
    return *state;
}

// The path as the rules match it: "/" separators, no final "/" (but for the root).
std::string Normal(const char* path) {
    std::string text = path != nullptr ? path : "";
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

void Arm(uint64_t nth, const std::string& name, uint32_t occurrence, int error) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.count = 0;
    state.nth = nth;
    state.name = name;
    state.occurrence = occurrence;
    state.nameCount = 0;
    state.error = error;
    state.refused = 0;
    state.recorded.clear();
    detail::g_armed.store(true, std::memory_order_relaxed);
}

} // namespace

bool NameMatches(const std::string& path, const std::string& name) {
    if (name.empty() || path.size() < name.size()) {
        return false;
    }
    if (path.compare(path.size() - name.size(), name.size(), name) != 0) {
        return false;
    }
    return path.size() == name.size() || name.front() == '/' ||
           path[path.size() - name.size() - 1] == '/';
}

void Record() {
    Arm(0, std::string(), 0, 0);
}

void FailNth(uint64_t n, int error) {
    Arm(n, std::string(), 0, error);
}

void FailNamed(const std::string& name, uint32_t occurrence, int error) {
    Arm(0, Normal(name.c_str()), occurrence, error);
}

std::vector<Open> Recorded() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.recorded;
}

uint64_t RefusedCount() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.refused;
}

void Reset() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    detail::g_armed.store(false, std::memory_order_relaxed);
    state.count = 0;
    state.nth = 0;
    state.name.clear();
    state.nameCount = 0;
    state.refused = 0;
    state.recorded.clear();
}

bool detail::Consult(const char* path, OpenKind kind) noexcept {
    State& state = TheState();
    const int saved = errno;
    try {
        std::string normal = Normal(path);
        std::lock_guard lock(state.mutex);
        if (!g_armed.load(std::memory_order_relaxed)) {
            return false;
        }
        ++state.count;
        bool refuse = state.nth != 0 && state.count == state.nth;
        if (!state.name.empty() && NameMatches(normal, state.name)) {
            ++state.nameCount;
            refuse = refuse || state.occurrence == 0 || state.nameCount == state.occurrence;
        }
        state.recorded.push_back(Open{std::move(normal), kind, refuse});
        if (refuse) {
            ++state.refused;
            errno = state.error;
            return true;
        }
    } catch (const std::bad_alloc&) {
        // An open that cannot be recorded goes ahead.
    }
    errno = saved;
    return false;
}

} // namespace platform::base::openfaults
