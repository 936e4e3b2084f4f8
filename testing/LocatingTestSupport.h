#pragma once
// Shared pieces of the address search support tests: a clock the test moves by hand, a small
// language code table standing for a map's languages, and the log lines the library writes
// (through the logging library beside the test program, sent to a file of a temporary folder).

#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "common/log/LogClient.h"
#include "kernel/locating/index/LanguageResolver.h"
#include "kernel/locating/index/SearchClock.h"
#include "testing/TempTree.h"

// Installs a clock that reads Now() for the life of the object.
class FakeSearchClock {
public:
    FakeSearchClock() : m_previous(SetSearchClockForTesting(&Read)) { Set(0); }
    ~FakeSearchClock() { SetSearchClockForTesting(m_previous); }
    FakeSearchClock(const FakeSearchClock&) = delete;
    FakeSearchClock& operator=(const FakeSearchClock&) = delete;

    static void Set(uint64_t milliseconds) { Value().store(milliseconds); }
    static void Advance(uint64_t milliseconds) { Value().fetch_add(milliseconds); }

private:
    static std::atomic<uint64_t>& Value() {
        static std::atomic<uint64_t> now{0};
        return now;
    }
    static uint64_t Read() { return Value().load(); }

    MillisecondClock m_previous;
};

// Three-letter codes to ids; "UND" is 57 as in every map.
class FakeLanguages : public LanguageResolver {
public:
    explicit FakeLanguages(std::map<std::string, int16_t> ids) : m_ids(std::move(ids)) {}
    std::optional<int16_t> LanguageId(const Utf8String& code) const override {
        const auto it = m_ids.find(code.CStr());
        return it == m_ids.end() ? std::nullopt : std::optional<int16_t>(it->second);
    }

private:
    std::map<std::string, int16_t> m_ids;
};

// Its own namespace: testing/CacheTestSupport.h declares another LogCapture,
// and test programs link sources that include either; two classes of one name would break
// the one-definition rule.
namespace locating_tests {

class LogCapture {
public:
    LogCapture() : m_path(m_tree / "log.txt") {
        const std::string descriptor = "0," + m_path + ",,,,";
        m_active = LogConfigureOutput(1, descriptor.c_str(), 0) != 0;
    }
    bool Active() const { return m_active; }
    std::string Text() const {
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    TempTree m_tree;
    std::string m_path;
    bool m_active = false;
};

} // namespace locating_tests

using locating_tests::LogCapture;
