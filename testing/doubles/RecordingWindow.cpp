#include "testing/doubles/RecordingWindow.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace fixtures {
namespace {
std::atomic<MessageRecorder*> g_recorder{nullptr};

bool Down(int key) {
    return GetKeyState(key) < 0;
}
} // namespace

MessageRecorder::MessageRecorder(RecordingClassOptions options) : m_options(std::move(options)) {
    MessageRecorder* expected = nullptr;
    if (!g_recorder.compare_exchange_strong(expected, this)) {
        throw std::logic_error("a message recorder lives already");
    }
    WNDCLASSW wc{};
    wc.style = m_options.style;
    wc.lpfnWndProc = &MessageRecorder::Procedure;
    wc.hCursor = m_options.cursor;
    wc.hbrBackground = m_options.background;
    wc.lpszClassName = m_options.name.c_str();
    if (!RegisterClassW(&wc)) {
        g_recorder.store(nullptr);
        throw std::runtime_error("the recording window class cannot be registered");
    }
}

MessageRecorder::~MessageRecorder() {
    UnregisterClassW(m_options.name.c_str(), nullptr);
    g_recorder.store(nullptr);
}

LRESULT MessageRecorder::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageRecorder* self = g_recorder.load();
    if (!self) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    const RecordedMessage entry{
        hwnd,           message,          wParam,       lParam, GetCurrentThreadId(),
        Down(VK_SHIFT), Down(VK_CONTROL), Down(VK_MENU)};
    if (self->m_options.captureOnPress && message == WM_LBUTTONDOWN) {
        SetCapture(hwnd);
    } else if (self->m_options.captureOnPress && message == WM_LBUTTONUP && GetCapture() == hwnd) {
        ReleaseCapture();
    }
    std::optional<LRESULT> answer;
    {
        std::lock_guard lock(self->m_mutex);
        self->m_log.push_back(entry);
        if (auto it = self->m_answers.find(message); it != self->m_answers.end()) {
            answer = it->second;
        }
    }
    return answer ? *answer : DefWindowProcW(hwnd, message, wParam, lParam);
}

void MessageRecorder::Answer(UINT message, LRESULT result) {
    std::lock_guard lock(m_mutex);
    m_answers[message] = result;
}

std::vector<RecordedMessage> MessageRecorder::Messages() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

std::vector<RecordedMessage> MessageRecorder::Of(std::initializer_list<UINT> messages) const {
    std::vector<RecordedMessage> found;
    std::lock_guard lock(m_mutex);
    std::copy_if(m_log.begin(), m_log.end(), std::back_inserter(found), [&](const auto& m) {
        return std::find(messages.begin(), messages.end(), m.message) != messages.end();
    });
    return found;
}

void MessageRecorder::Clear() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

} // namespace fixtures
