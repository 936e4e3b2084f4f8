#pragma once
// The one access to the process environment and to the system's error texts.
//
// getenv, setenv and strerror are not safe to call while another thread changes the
// environment or the locale's message table. The library reads its settings only through
// ReadEnvironment, and test fixtures that change a variable use SetEnvironment and
// ClearEnvironment, so every read and write of the environment is serialised by one lock.
// Any thread may call these functions.

#include <optional>
#include <string>

namespace platform::base {

// The value of the variable, or nothing when it is not set. An empty value is a value.
std::optional<std::string> ReadEnvironment(const char* name);
// The value when it is set and not empty, else nothing: how the library's settings read.
std::optional<std::string> ReadSetting(const char* name);
void SetEnvironment(const char* name, const std::string& value);
void ClearEnvironment(const char* name);

// The user's home folder: HOME when it is an absolute path, else the password database's
// entry of the current user; empty when neither knows one.
std::string UserHomeFolder();

// The system's text for an errno value, as strerror gives it, without its shared buffer.
std::string SystemErrorText(int error);

} // namespace platform::base
