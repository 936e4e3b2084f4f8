#pragma once
// A window class whose procedure records every message it receives, with its parameters,
// the thread it ran on and the Shift, Ctrl and Alt state that GetKeyState reported at that
// moment, and answers as the test tells it (DefWindowProcW for messages it was not told
// about).
//
// One recorder lives at a time (its procedure is a plain function); constructing a second
// while one lives throws std::logic_error. The class is registered by the constructor and
// unregistered by the destructor, after the windows made from it are destroyed. The log may
// be read from any thread.

#include "platform/sync/Threads.h"
#include "platform/window/Window.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fixtures {

struct RecordedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD thread;
    bool shift;
    bool control;
    bool alt;
};

struct RecordingClassOptions {
    std::u16string name = u"RecordingWindow";
    UINT style = CS_DBLCLKS;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    // Takes the mouse capture on a left press and gives it back on the release, as a drag
    // interactor does.
    bool captureOnPress = false;
};

class MessageRecorder {
public:
    explicit MessageRecorder(RecordingClassOptions options = {});
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const char16_t* ClassName() const { return m_options.name.c_str(); }
    static LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // From now on the procedure answers `result` to `message` without calling DefWindowProcW.
    void Answer(UINT message, LRESULT result);
    std::vector<RecordedMessage> Messages() const;
    // The messages of the given kinds, in order.
    std::vector<RecordedMessage> Of(std::initializer_list<UINT> messages) const;
    void Clear();

private:
    RecordingClassOptions m_options;
    mutable std::mutex m_mutex;
    std::vector<RecordedMessage> m_log; // guarded by m_mutex
    std::map<UINT, LRESULT> m_answers;  // guarded by m_mutex
};

} // namespace fixtures
