#pragma once
// A virtual X display of a test's own: Xvfb started on a free display number (the server
// picks it and reports it through -displayfd), 24-bit colour, no network listener, ended
// with the object. Tests that need a display skip when Xvfb is not installed.

#include <string>
#include <sys/types.h>

namespace fixtures {

class XvfbDisplay {
public:
    XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;
    ~XvfbDisplay();

    // Whether the server runs; otherwise Problem() says why.
    bool Running() const { return m_pid > 0 && !m_name.empty(); }
    const std::string& Problem() const { return m_problem; }
    // ":N"
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
    std::string m_problem;
};

} // namespace fixtures
