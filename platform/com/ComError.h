#pragma once
// _com_error: a failed result code as an exception, for clients that call interfaces through
// throwing wrappers. It carries the code and the error info's description and source, taken
// from the calling thread's error info slot when the error is raised.
//
// ComIssueError(hr) throws the error for hr with the thread's current error info (the slot is
// emptied, as GetErrorInfo does). A _com_error owns copies of its texts; copies are cheap.

#include "platform/com/Hresult.h"

#include <exception>
#include <memory>
#include <string>

class _com_error : public std::exception {
public:
    explicit _com_error(HRESULT hr, std::u16string description = {}, std::u16string source = {});

    HRESULT Error() const noexcept { return m_hr; }
    const std::u16string& Description() const noexcept { return m_text->description; }
    const std::u16string& Source() const noexcept { return m_text->source; }
    // The description in UTF-8, or the code in hexadecimal when there is none.
    const char* what() const noexcept override { return m_text->narrow.c_str(); }

private:
    struct Text {
        std::u16string description;
        std::u16string source;
        std::string narrow;
    };
    HRESULT m_hr;
    std::shared_ptr<const Text> m_text; // shared, so copying never throws
};

// Throws _com_error(hr) with the description and source of the calling thread's error info.
[[noreturn]] void ComIssueError(HRESULT hr);

// Throws as ComIssueError when hr is a failure; returns hr otherwise.
inline HRESULT ComCheck(HRESULT hr) {
    if (FAILED(hr)) {
        ComIssueError(hr);
    }
    return hr;
}
