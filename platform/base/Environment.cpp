#include "platform/base/Environment.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace platform::base {
namespace {

std::mutex& EnvironmentLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

// The calls below are the process's only environment accesses; the lock makes them safe.
std::optional<std::string> ReadEnvironment(const char* name) {
    std::lock_guard guard(EnvironmentLock());
    const char* value = std::getenv(name); // NOLINT(concurrency-mt-unsafe): under the lock
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::string> ReadSetting(const char* name) {
    std::optional<std::string> value = ReadEnvironment(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

void SetEnvironment(const char* name, const std::string& value) {
    std::lock_guard guard(EnvironmentLock());
    ::setenv(name, value.c_str(), 1); // NOLINT(concurrency-mt-unsafe): under the lock
}

void ClearEnvironment(const char* name) {
    std::lock_guard guard(EnvironmentLock());
    ::unsetenv(name); // NOLINT(concurrency-mt-unsafe): under the lock
}

std::string UserHomeFolder() {
    if (std::optional<std::string> home = ReadEnvironment("HOME"); home && home->starts_with('/')) {
        return std::move(*home);
    }
    constexpr size_t kFallbackEntryBytes = 16384;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : kFallbackEntryBytes);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return std::string();
    }
    return std::string(found->pw_dir);
}

std::string SystemErrorText(int error) {
    constexpr size_t kTextCapacity = 256;
    char buffer[kTextCapacity] = {};
    // The GNU strerror_r answers either its own static text or the buffer it filled.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : std::string("error ") + std::to_string(error);
}

} // namespace platform::base
