#pragma once
// The query program's side of the handshake played on a thread of the test process, for a
// client whose real child (the inter-process peer, started with "hang <test's id>") only keeps it
// running. The program opens the client's command and variables blocks by their names, sets
// status 3 once as ready, and serves each command through the test's handler: the handler
// runs while the status is 2 and answers the status to leave behind (3 by compare-exchange
// from 2, as the real program does; kStay leaves the status as it is).

#include "platform/fs/FileSystem.h"
#include "platform/ipc/ChildProcess.h"
#include "platform/ipc/SharedWord.h"
#include "routing/engine/ch/ChQueryProcessClient.h"
#include "routing/engine/ch/ChSharedBlock.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kx::testing {

inline std::string PeerPath() {
    return platform::fs::FolderOf(platform::fs::ProcessFileName()) + "ipc_peer";
}

class FakeQueryProgram {
public:
    static constexpr int32_t kStay = -1;
    using Handler = std::function<int32_t(int32_t command, FakeQueryProgram& program)>;

    FakeQueryProgram(const ChQueryProcessClient& client, Handler handler)
        : m_client(client), m_communication(client.Communication().Name()),
          m_variables(client.Variables().Name()), m_handler(std::move(handler)) {
        m_communication.Open();
        m_variables.Open();
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeQueryProgram() { Stop(); }
    FakeQueryProgram(const FakeQueryProgram&) = delete;
    FakeQueryProgram& operator=(const FakeQueryProgram&) = delete;

    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    std::vector<int32_t> Commands() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }

    const ChQueryProcessClient& Client() const { return m_client; }
    const ChSharedBlock& Communication() const { return m_communication; }
    const ChSharedBlock& Variables() const { return m_variables; }
    void SetResultCode(int32_t code) const { m_variables.StoreWord(12, code); }
    void SetProgress(int32_t value) const { m_communication.StoreWord(8, value); }
    bool StopRequested() const { return m_communication.LoadWord(0) != 0; }

private:
    void Serve() {
        m_communication.StoreWord(4, 3);
        while (!m_stop) {
            if (m_communication.LoadWord(4) != 0 || m_communication.LoadWord(12) == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            int32_t command = 0;
            if (auto word = platform::ipc::SharedWord::At(
                    {m_communication.Base(), static_cast<size_t>(m_communication.Size())}, 12)) {
                command = word->Exchange(0);
            }
            m_communication.StoreWord(0, 0);
            m_communication.StoreWord(4, 2);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_commands.push_back(command);
            }
            const int32_t status = m_handler(command, *this);
            if (status != kStay) {
                int32_t expected = 2;
                m_communication.CompareExchangeWord(4, expected, status);
            }
        }
    }

    const ChQueryProcessClient& m_client;
    ChSharedBlock m_communication;
    ChSharedBlock m_variables;
    Handler m_handler;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<int32_t> m_commands;
    std::thread m_thread;
};

// A client whose child (the peer, "hang") only keeps it running, and the program played for
// it. The client goes first, so that its finish command is still answered.
class ProgramSession {
public:
    explicit ProgramSession(FakeQueryProgram::Handler handler)
        : client(std::make_unique<ChQueryProcessClient>(
              PeerPath(), false, "hang " + std::to_string(platform::ipc::CurrentProcessId()))),
          program(std::make_unique<FakeQueryProgram>(*client, std::move(handler))),
          child(client->ProgramId()) {}
    // The peer would run on until the test program ends, where the real program ends at the
    // finish command: it is ended here, once the client has sent that command.
    ~ProgramSession() {
        client.reset();
        program.reset();
        if (child > 0) {
            ::kill(child, SIGKILL);
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (platform::ipc::ProcessAlive(child) &&
                   std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::yield();
            }
        }
    }
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    std::unique_ptr<ChQueryProcessClient> client;
    std::unique_ptr<FakeQueryProgram> program;
    // The peer's process id (-1 when it did not start).
    const pid_t child;
};

// A handler that answers every command done with result code 0.
inline FakeQueryProgram::Handler AnswerDone() {
    return [](int32_t, FakeQueryProgram& program) {
        program.SetResultCode(0);
        return 3;
    };
}

} // namespace kx::testing
