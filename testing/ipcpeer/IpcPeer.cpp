// The peer program of the inter-process tests: the tests start it as a child process and it
// plays the other side of a shared block, built on the same layer as the host.
//
// Its arguments are commands, run in order; every line it writes goes to standard error:
//   (start)               "arg <i> <text>" for every argument, argv[0] included
//   -u <pid>, -I <n>      the options the routing module's query program takes; kept for
//                         opensuffixed
//   open <name>           maps the named block ("open failed <errno>" and exit code 2 if not)
//   opensuffixed <prefix> open <prefix> + "_" + pid + "_" + n, with the values of -u and -I
//   create <name> <size>  creates a block of that many bytes and maps it ("create failed
//                         <errno>" and exit code 2 if not); the block stays after the exit
//   load <offset>         "load <offset> <value>" (acquire load)
//   store <offset> <v>    release store, then "store <offset> <v>"
//   exchange <off> <v>    "exchange <offset> <old value>"
//   cas <off> <exp> <v>   compare-exchange, then "cas <offset> ok" or "cas <offset> found <v>"
//   await <off> <v>       waits until the word holds v ("await <offset> <v>"); gives up with
//                         exit code 5 after ten seconds
//   say <text>            "<text>"
//   stdin                 "stdin eof" when standard input ends at once, else "stdin data" or
//                         "stdin error"
//   fds                   "fds" followed by every open descriptor above 2
//   exit <code>           exits with that code
//   hang <pid>            waits until killed, or until the process <pid> is gone (ended, also
//                         when not yet reaped): the starter gives its own id, so that a peer
//                         whose test has gone ends by itself, also when the starter ended
//                         before the peer began ("hang needs a process id" and exit code 2
//                         without one)
// The program exits with 0 after its last command, and with 2 on a command it does not know
// or a word it cannot reach.

#include "platform/ipc/ChildProcess.h"
#include "platform/ipc/NamedSharedMemory.h"
#include "platform/ipc/SharedWord.h"
#include "platform/sync/Clock.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using platform::ipc::NamedSharedMemory;
using platform::ipc::SharedWord;

constexpr int kBadCommand = 2;
constexpr int kAwaitTimedOut = 5;
constexpr int kAwaitMilliseconds = 10000;
constexpr int kHangCheckMilliseconds = 50;

void Say(const std::string& line) {
    const std::string text = line + "\n";
    // Standard error is unbuffered: each line reaches the pipe whole and at once.
    std::fputs(text.c_str(), stderr);
}

std::optional<long> Number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

std::string OpenDescriptors() {
    std::string list = "fds";
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir("/proc/self/fd"), ::closedir);
    if (!folder) {
        return list + " unknown";
    }
    while (const dirent* entry = ::readdir(folder.get())) { // NOLINT(concurrency-mt-unsafe)
        const std::optional<long> fd = Number(entry->d_name);
        if (fd && *fd > 2 && *fd != ::dirfd(folder.get())) {
            list += " " + std::to_string(*fd);
        }
    }
    return list;
}

class Peer {
public:
    Peer(int argc, char** argv) : m_argc(argc), m_argv(argv) {}

    int Run() {
        for (int i = 0; i < m_argc; ++i) {
            Say("arg " + std::to_string(i) + " " + m_argv[i]);
        }
        m_next = 1;
        while (m_next < m_argc) {
            const std::string_view command = m_argv[m_next++];
            const int result = Execute(command);
            if (result >= 0) {
                return result;
            }
        }
        return 0;
    }

private:
    // -1 to go on, else the exit code.
    int Execute(std::string_view command) {
        if (command == "-u" || command == "-I") {
            const char* value = Take();
            if (value == nullptr) {
                return kBadCommand;
            }
            (command == "-u" ? m_hostId : m_instance) = value;
            return -1;
        }
        if (command == "open" || command == "opensuffixed") {
            const char* name = Take();
            if (name == nullptr) {
                return kBadCommand;
            }
            const std::string full = command == "open"
                                         ? std::string(name)
                                         : std::string(name) + "_" + m_hostId + "_" + m_instance;
            if (!m_block.Open(full)) {
                Say("open failed " + std::to_string(m_block.Error()));
                return kBadCommand;
            }
            return -1;
        }
        if (command == "create") {
            const char* name = Take();
            const std::optional<long> size = TakeNumber();
            if (name == nullptr || !size || *size <= 0 ||
                !m_block.CreateOnly(name, static_cast<size_t>(*size))) {
                Say("create failed " + std::to_string(m_block.Error()));
                return kBadCommand;
            }
            return -1;
        }
        if (command == "say") {
            const char* text = Take();
            Say(text != nullptr ? text : "");
            return -1;
        }
        if (command == "stdin") {
            char c = 0;
            const ssize_t n = ::read(STDIN_FILENO, &c, 1);
            Say(n == 0 ? "stdin eof" : n > 0 ? "stdin data" : "stdin error");
            return -1;
        }
        if (command == "fds") {
            Say(OpenDescriptors());
            return -1;
        }
        if (command == "exit") {
            const std::optional<long> code = TakeNumber();
            return code ? static_cast<int>(*code) : kBadCommand;
        }
        if (command == "hang") {
            const std::optional<long> starter = TakeNumber();
            if (!starter || *starter <= 0) {
                Say("hang needs a process id");
                return kBadCommand;
            }
            return Hang(static_cast<pid_t>(*starter));
        }
        return WordCommand(command);
    }

    int WordCommand(std::string_view command) {
        const std::optional<long> offset = TakeNumber();
        std::optional<SharedWord> word;
        if (offset && *offset >= 0) {
            word = SharedWord::At(m_block.Bytes(), static_cast<size_t>(*offset));
        }
        if (!word) {
            Say("bad word for " + std::string(command));
            return kBadCommand;
        }
        const std::string at = " " + std::to_string(*offset);
        if (command == "load") {
            Say("load" + at + " " + std::to_string(word->Load()));
            return -1;
        }
        const std::optional<long> value = TakeNumber();
        if (!value) {
            return kBadCommand;
        }
        const auto v = static_cast<int32_t>(*value);
        if (command == "store") {
            word->Store(v);
            Say("store" + at + " " + std::to_string(v));
            return -1;
        }
        if (command == "exchange") {
            Say("exchange" + at + " " + std::to_string(word->Exchange(v)));
            return -1;
        }
        if (command == "await") {
            for (int waited = 0; word->Load() != v; ++waited) {
                if (waited >= kAwaitMilliseconds) {
                    return kAwaitTimedOut;
                }
                Sleep(1);
            }
            Say("await" + at + " " + std::to_string(v));
            return -1;
        }
        if (command == "cas") {
            const std::optional<long> desired = TakeNumber();
            if (!desired) {
                return kBadCommand;
            }
            int32_t expected = v;
            if (word->CompareExchange(expected, static_cast<int32_t>(*desired))) {
                Say("cas" + at + " ok");
            } else {
                Say("cas" + at + " found " + std::to_string(expected));
            }
            return -1;
        }
        Say("unknown command " + std::string(command));
        return kBadCommand;
    }

    // Waits to be killed, or until the starter has ended.
    static int Hang(pid_t starter) {
        while (Running(starter)) {
            Sleep(kHangCheckMilliseconds);
        }
        return 0;
    }

    // Whether the process exists and has not ended: one that ended and that its parent has not
    // reaped yet still has its id, in the state "Z" (or "X" while it is taken away).
    static bool Running(pid_t pid) {
        if (!platform::ipc::ProcessAlive(pid)) {
            return false;
        }
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        // "<pid> (<name>) <state> ...": the name may hold blanks and parentheses.
        const size_t close = text.rfind(')');
        if (close == std::string::npos || close + 2 >= text.size()) {
            return true; // exists, its state unknown
        }
        const char state = text[close + 2];
        return state != 'Z' && state != 'X';
    }

    const char* Take() { return m_next < m_argc ? m_argv[m_next++] : nullptr; }
    std::optional<long> TakeNumber() {
        const char* text = Take();
        return text != nullptr ? Number(text) : std::nullopt;
    }

    int m_argc;
    char** m_argv;
    int m_next = 1;
    std::string m_hostId;
    std::string m_instance;
    NamedSharedMemory m_block;
};

} // namespace

int main(int argc, char** argv) {
    return Peer(argc, argv).Run();
}
