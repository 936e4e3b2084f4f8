#include "routing/engine/ch/ChSharedBlock.h"

#include "common/os/PlatformWrappers.h"
#include "platform/ipc/SharedWord.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace kx {
namespace {

constexpr int32_t kRemoveTriesOnDestruction = 1000;

void SleepOneMillisecond() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A wait's pauses: most answers come within a fraction of a millisecond, so a wait first looks
// again as soon as the thread gets its turn, for up to kPollWindow, and only then sleeps a
// millisecond at a time. For the first kSpinWindow, where the thread and the program may run
// on two processors or more between them, it does not even give its turn away: a yield hands
// the processor to any other process ready on it for that one's whole turn, and an answer that
// comes meanwhile waits for it. Where both have only the same one, the program needs it, so the
// wait yields from the start. Tick tells when a millisecond has passed since the last tick, for
// the checks that need not run at every look (program alive, progress, stall).
class Pauses {
public:
    static constexpr auto kSpinWindow = std::chrono::microseconds(500);
    static constexpr auto kPollWindow = std::chrono::milliseconds(2);

    // `program`: the process that answers, -1 for none known.
    explicit Pauses(pid_t program)
        : m_begin(std::chrono::steady_clock::now()), m_lastTick(m_begin),
          m_spin(platform::ipc::WaitMaySpin(program)) {}

    // Pauses once; true when the pause was a sleep or a millisecond passed since the last tick.
    bool Pause() {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_begin >= kPollWindow) {
            SleepOneMillisecond();
            return true;
        }
        if (m_spin && now - m_begin < kSpinWindow) {
            platform::ipc::SpinPause();
        } else {
            std::this_thread::yield();
        }
        if (now - m_lastTick >= std::chrono::milliseconds(1)) {
            m_lastTick = now;
            return true;
        }
        return false;
    }

private:
    std::chrono::steady_clock::time_point m_begin;
    std::chrono::steady_clock::time_point m_lastTick;
    bool m_spin;
};

// The wait's clock in whole seconds.
int64_t NowSeconds() {
    return static_cast<int64_t>(GetMilliseconds() / 1000);
}

} // namespace

ChSharedBlock::ChSharedBlock(std::string name) : m_name(std::move(name)) {}

ChSharedBlock::~ChSharedBlock() {
    if (m_owner) {
        Remove(kRemoveTriesOnDestruction);
    } else {
        m_memory.Close();
    }
}

bool ChSharedBlock::Create(int32_t size) {
    if (size <= 0) {
        return false;
    }
    Remove(1);
    m_owner = true;
    m_size = size;
    // A new block reads as zero throughout.
    if (!m_memory.CreateOnly(m_name, static_cast<size_t>(size))) {
        Remove(1);
        return false;
    }
    return true;
}

bool ChSharedBlock::Open() {
    m_memory.Close();
    m_owner = false;
    if (!m_memory.Open(m_name)) {
        return false;
    }
    m_size = static_cast<int32_t>(std::min<size_t>(m_memory.Size(), INT32_MAX));
    return true;
}

bool ChSharedBlock::Remove(int32_t tries) {
    m_memory.Close();
    bool removed = false;
    for (int32_t i = 0; i < tries; ++i) {
        removed = platform::ipc::NamedSharedMemory::Remove(m_name);
        if (removed) {
            m_owner = false;
            break;
        }
        // Only between tries: a name that went at once costs no wait.
        if (i + 1 < tries) {
            SleepOneMillisecond();
        }
    }
    return removed;
}

void ChSharedBlock::AppendNameSuffix(std::string_view suffix) {
    m_name += '_';
    m_name += suffix;
}

int32_t ChSharedBlock::LoadWord(size_t offset) const noexcept {
    const auto word = platform::ipc::SharedWord::At(m_memory.Bytes(), offset);
    return word ? word->Load() : 0;
}

void ChSharedBlock::StoreWord(size_t offset, int32_t value) const noexcept {
    if (const auto word = platform::ipc::SharedWord::At(m_memory.Bytes(), offset)) {
        word->Store(value);
    }
}

bool ChSharedBlock::CompareExchangeWord(size_t offset, int32_t& expected,
                                        int32_t desired) const noexcept {
    const auto word = platform::ipc::SharedWord::At(m_memory.Bytes(), offset);
    return word && word->CompareExchange(expected, desired);
}

ChInterProcessCommunication::~ChInterProcessCommunication() {
    if (Mapped() && LoadWord(kStatusOffset) != kDone) {
        StoreWord(kStatusOffset, kAbandoned);
    }
}

bool ChInterProcessCommunication::CreateBlock() {
    if (!Create(kBlockSize)) {
        return false;
    }
    StoreWord(kStopOffset, 0);
    StoreWord(kStatusOffset, 0);
    StoreWord(kProgressOffset, 0);
    return true;
}

bool ChInterProcessCommunication::ProgramGone() const {
    if (m_program == nullptr || m_program->Running()) {
        return false;
    }
    // The program may have reported done just before it ended.
    const int32_t status = LoadWord(kStatusOffset);
    return status == kIdle || status == kWorking;
}

bool ChInterProcessCommunication::Stalled(int32_t progress) {
    const int64_t now = NowSeconds();
    if (progress != m_lastProgress) {
        m_lastProgress = progress;
        m_lastChange = now;
    }
    if (now < m_lastChange) {
        m_lastChange = now; // the clock went back
    }
    return now > m_lastChange + m_timeout;
}

int32_t ChInterProcessCommunication::WaitForResult() {
    m_lastProgress = -1;
    m_lastChange = NowSeconds();
    int32_t result = 0;
    bool giveUp = false;

    Pauses pauses(m_program != nullptr ? m_program->Id() : -1);
    // The program takes the command up.
    while (!giveUp && Mapped() && LoadWord(kStatusOffset) == kIdle) {
        if (!pauses.Pause()) {
            continue;
        }
        if (ProgramGone()) {
            result = chcode::ProgramFailed;
            giveUp = true;
        } else if (m_timeout > 0 && Stalled(LoadWord(kProgressOffset))) {
            result = chcode::NotResponding;
            giveUp = true;
        }
    }
    // It works on it.
    while (!giveUp && Mapped() && LoadWord(kStatusOffset) == kWorking) {
        if (!pauses.Pause()) {
            continue;
        }
        const int32_t progress = LoadWord(kProgressOffset);
        if (m_callback != nullptr) {
            m_callback->percent = progress;
            bool cancel = false;
            m_callback->Notify(cancel);
            if (cancel) {
                result = chcode::Canceled;
                giveUp = true;
                break;
            }
        }
        if (ProgramGone()) {
            result = chcode::ProgramFailed;
            giveUp = true;
        } else if (m_timeout > 0 && Stalled(progress)) {
            result = chcode::NotResponding;
            giveUp = true;
        }
    }
    if (giveUp) {
        StoreWord(kStopOffset, 1);
    } else {
        result = Mapped() && LoadWord(kStatusOffset) == kDone ? 0 : chcode::ProgramFailed;
    }
    StoreWord(kStatusOffset, kIdle);
    StoreWord(kProgressOffset, 0);
    return result;
}

namespace {
constexpr size_t kFirstArgument = 0;
constexpr size_t kSecondArgument = 4;
constexpr size_t kThirdArgument = 8;
constexpr size_t kResultCode = 12;
constexpr size_t kProgressFlag = 16;
constexpr size_t kRouteStatus = 20;
constexpr size_t kRouteFirst = 24;
constexpr size_t kRouteSecond = 28;
constexpr size_t kPathLength = 32;
} // namespace

void ChQueryProcessVariables::SetArguments(int32_t first, int32_t second) const noexcept {
    StoreWord(kFirstArgument, first);
    StoreWord(kSecondArgument, second);
}

void ChQueryProcessVariables::SetThirdArgument(int32_t third) const noexcept {
    StoreWord(kThirdArgument, third);
}

int32_t ChQueryProcessVariables::GetResultCode() const noexcept {
    return LoadWord(kResultCode);
}

void ChQueryProcessVariables::SetProgressFlag(bool on) const noexcept {
    if (Mapped() && Size() > static_cast<int32_t>(kProgressFlag)) {
        Base()[kProgressFlag] = std::byte{on ? uint8_t{1} : uint8_t{0}};
    }
}

bool ChQueryProcessVariables::SetPath(std::u16string_view path) const noexcept {
    const size_t bytes = 2 * path.size() + 2 + kPathOffset;
    if (!Mapped() || bytes >= static_cast<size_t>(Size())) {
        return false;
    }
    StoreWord(kPathLength, static_cast<int32_t>(path.size()));
    std::byte* text = Base() + kPathOffset;
    for (const char16_t c : path) {
        // Little-endian UTF-16 code units, whatever the host's byte order.
        *text++ = std::byte{static_cast<uint8_t>(c & 0xFF)};
        *text++ = std::byte{static_cast<uint8_t>(c >> 8)};
    }
    text[0] = std::byte{0};
    text[1] = std::byte{0};
    return true;
}

ChResultCell ChQueryProcessVariables::GetRouteResult() const noexcept {
    ChResultCell cell;
    cell.status = LoadWord(kRouteStatus);
    cell.first = LoadWord(kRouteFirst);
    cell.second = LoadWord(kRouteSecond);
    return cell;
}

void ChQueryProcessVariables::SetRouteResult(const ChResultCell& cell) const noexcept {
    StoreWord(kRouteStatus, cell.status);
    StoreWord(kRouteFirst, cell.first);
    StoreWord(kRouteSecond, cell.second);
}

} // namespace kx
