#pragma once
// Helpers of the inter-process tests: unique block names that are removed when the test ends,
// and the peer program (testing/ipcpeer) started as a child whose standard error the test
// reads line by line with a time-out.

#include "platform/fs/FileSystem.h"
#include "platform/ipc/ChildProcess.h"
#include "platform/ipc/NamedSharedMemory.h"
#include "platform/ipc/Pipe.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace ipctest {

// Generous, for a loaded machine; a passing test never waits this long.
constexpr int kTimeoutMilliseconds = 20000;

inline std::string PeerPath() {
    return platform::fs::FolderOf(platform::fs::ProcessFileName()) + "ipc_peer";
}

// The peer's command that keeps it running until it is killed, with this process as the one
// whose end ends it too.
inline std::string HangCommand() {
    return "hang " + std::to_string(platform::ipc::CurrentProcessId());
}

// A block name that no other test process uses.
inline std::string UniqueName(std::string_view tag) {
    static std::atomic<int> counter{0};
    return "CartavionIpcTest_" + std::to_string(platform::ipc::CurrentProcessId()) + "_" +
           std::to_string(counter++) + "_" + std::string(tag);
}

// A block name whose block is removed when the object goes.
class BlockName {
public:
    explicit BlockName(std::string name) : m_name(std::move(name)) {}
    ~BlockName() { platform::ipc::NamedSharedMemory::Remove(m_name); }
    BlockName(const BlockName&) = delete;
    BlockName& operator=(const BlockName&) = delete;
    const std::string& operator*() const { return m_name; }

private:
    std::string m_name;
};

// The peer program as a child with its output in a pipe. A peer still running when the test
// ends is killed and reaped.
class PeerRun {
public:
    PeerRun() = default;
    PeerRun(const PeerRun&) = delete;
    PeerRun& operator=(const PeerRun&) = delete;
    ~PeerRun() {
        if (m_child.Running()) {
            ::kill(m_child.Id(), SIGKILL);
            m_child.WaitForExit(kTimeoutMilliseconds);
        }
    }

    bool Start(std::string_view arguments) {
        return m_output.Create() && m_child.Start(PeerPath(), arguments, &m_output);
    }

    // The next whole line of the peer's output; false at the end of it or after the time-out.
    bool NextLine(std::string* line) {
        for (;;) {
            const size_t end = m_pending.find('\n');
            if (end != std::string::npos) {
                *line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                return true;
            }
            if (m_output.WaitReadable(kTimeoutMilliseconds) != platform::ipc::PipeWait::Readable) {
                return false;
            }
            char buffer[256];
            size_t count = 0;
            const platform::ipc::PipeRead r = m_output.Read(buffer, &count);
            if (r == platform::ipc::PipeRead::Data) {
                m_pending.append(buffer, count);
            } else if (r != platform::ipc::PipeRead::WouldBlock) {
                return false;
            }
        }
    }

    // Reads lines until `expected`; false when the output ends or stalls first.
    bool WaitForLine(std::string_view expected) {
        std::string line;
        while (NextLine(&line)) {
            if (line == expected) {
                return true;
            }
        }
        return false;
    }

    // Every line up to the end of the output.
    std::vector<std::string> AllLines() {
        std::vector<std::string> lines;
        std::string line;
        while (NextLine(&line)) {
            lines.push_back(line);
        }
        return lines;
    }

    // Waits for the peer to end and returns its exit code (-1 when it did not exit normally).
    int ExitCode() {
        if (m_child.WaitForExit(kTimeoutMilliseconds) != platform::ipc::ChildWait::Ended ||
            m_child.Exit()->signalled) {
            return -1;
        }
        return m_child.Exit()->code;
    }

    platform::ipc::ChildProcess& Child() { return m_child; }

private:
    platform::ipc::Pipe m_output;
    platform::ipc::ChildProcess m_child;
    std::string m_pending;
};

} // namespace ipctest
