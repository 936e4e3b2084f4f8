#include "common/xml/XmlLib.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationLS.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "common/xml/XmlParserPool.h"

// The tests' seam, declared in testing/doubles/XmlLibSeam.h only.
namespace XmlLib {
using StartFunction = void (*)();
StartFunction SetStartFunction(StartFunction start);
} // namespace XmlLib

namespace {

// Enough for the parsers of a few threads; a parser beyond it is released when given back.
constexpr size_t kIdleParsers = 4;

struct StartState {
    StartState() = default;
    // A process may end, or a module go, while the platform still runs: the parsers of that
    // start go with the state instead of being dropped with it.
    ~StartState() {
        for (xercesc::DOMLSParser* parser : made) {
            parser->release();
        }
    }
    StartState(const StartState&) = delete;
    StartState& operator=(const StartState&) = delete;

    std::mutex lock;
    int32_t count = 0;                         // guarded by lock
    bool started = false;                      // guarded by lock
    XmlLib::StartFunction testStart = nullptr; // guarded by lock
    bool platformStarted = false; // the real platform runs (not a test's stand-in); by lock
    uint64_t start = 0;           // the number of the current start, 0 when stopped; by lock
    uint64_t starts = 0;          // how many starts succeeded; by lock
    std::vector<xercesc::DOMLSParser*> made; // every parser of the current start; by lock
    std::vector<xercesc::DOMLSParser*> idle; // those not handed out; by lock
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
            state.start = ++state.starts;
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
        // Parsers still handed out go as well: their holders only forget them afterwards.
        for (xercesc::DOMLSParser* parser : state.made) {
            parser->release();
        }
        state.made.clear();
        state.idle.clear();
        state.start = 0;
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

uint64_t XmlLib::CurrentStart() {
    StartState& state = State();
    std::lock_guard lock(state.lock);
    return state.start;
}

xercesc::DOMLSParser* XmlLib::TakeParser(uint64_t& start) {
    StartState& state = State();
    std::lock_guard lock(state.lock);
    start = state.start;
    if (!state.platformStarted) {
        return nullptr;
    }
    if (!state.idle.empty()) {
        xercesc::DOMLSParser* parser = state.idle.back();
        state.idle.pop_back();
        return parser;
    }
    static const XMLCh kLoadSave[] = {xercesc::chLatin_L, xercesc::chLatin_S, xercesc::chNull};
    xercesc::DOMImplementation* implementation =
        xercesc::DOMImplementationRegistry::getDOMImplementation(kLoadSave);
    state.made.reserve(state.made.size() + 1);
    xercesc::DOMLSParser* parser =
        static_cast<xercesc::DOMImplementationLS*>(implementation)
            ->createLSParser(xercesc::DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
    state.made.push_back(parser);
    return parser;
}

void XmlLib::GiveBackParser(xercesc::DOMLSParser* parser, uint64_t start) {
    if (parser == nullptr) {
        return;
    }
    StartState& state = State();
    std::lock_guard lock(state.lock);
    if (start == 0 || start != state.start) {
        return; // released when its platform stopped
    }
    if (state.idle.size() < kIdleParsers) {
        state.idle.push_back(parser);
        return;
    }
    std::erase(state.made, parser);
    parser->release();
}
