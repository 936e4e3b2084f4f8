/*
 * Routes the prompt calls to host-supplied functions kept in one process-wide record behind a
 * mutex. A call copies the function it needs under the lock and runs the copy after the lock is
 * released, so an installed function may itself call a setter or raise another prompt. The two
 * file dialogs share one path that checks the caller's structure, asks the chooser and writes back
 * the path with its offsets. A setter affects later calls; a call that already has its copy
 * finishes with the old function.
 */
#include "platform/window/Prompts.h"

#include "platform/window/Dialog.h"

#include <algorithm>
#include <mutex>

namespace platform::window {
namespace {

// The button set of a message box type.
constexpr UINT kButtonMask = 0x0000000F;

struct Prompts {
    std::mutex lock;
    std::function<bool(FileRequest&)> file; // guarded by lock
    std::function<bool(HWND, const std::u16string&, std::u16string&)> folder;
    std::function<int(HWND, const std::u16string&, const std::u16string&, UINT)> message;
};

Prompts& AllPrompts() {
    static Prompts prompts;
    return prompts;
}

// Copies of the installed functions, so that none runs under the lock.
template <typename Member> auto Installed(Member Prompts::*member) {
    Prompts& prompts = AllPrompts();
    const std::lock_guard<std::mutex> guard(prompts.lock);
    return prompts.*member;
}

BOOL RunFileDialog(OPENFILENAMEW* dialog, bool save) {
    if (dialog == nullptr || dialog->lStructSize != sizeof(OPENFILENAMEW) ||
        dialog->lpstrFile == nullptr || dialog->nMaxFile == 0) {
        return FALSE;
    }
    const auto chooser = Installed(&Prompts::file);
    if (!chooser) {
        return FALSE;
    }
    FileRequest request{save, *dialog, std::u16string(dialog->lpstrFile)};
    // The path needs one unit more for its terminator: with nMaxFile 4, "abc" fits and "abcd" is
    // refused before the buffer is touched.
    if (!chooser(request) || request.path.size() >= dialog->nMaxFile) {
        return FALSE;
    }
    std::copy(request.path.begin(), request.path.end(), dialog->lpstrFile);
    dialog->lpstrFile[request.path.size()] = u'\0';
    // Offsets count from the start of the path. "/a/b.txt" gives name 3 and extension 5; in
    // "/a.b/c" the dot lies before the name, so the extension offset is the length, 6.
    const size_t slash = request.path.find_last_of(u"/\\");
    const size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    const size_t dot = request.path.find_last_of(u'.');
    dialog->nFileOffset = static_cast<WORD>(nameStart);
    dialog->nFileExtension = static_cast<WORD>(
        dot == std::u16string::npos || dot < nameStart ? request.path.size() : dot + 1);
    return TRUE;
}

int DismissAnswer(UINT type) {
    // The mask drops the icon bits: MB_YESNO with MB_ICONERROR is 0x14, which masks to 0x4 and
    // answers IDNO.
    switch (type & kButtonMask) {
    case MB_OKCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

} // namespace

void SetFileChooser(std::function<bool(FileRequest&)> chooser) {
    Prompts& prompts = AllPrompts();
    const std::lock_guard<std::mutex> guard(prompts.lock);
    prompts.file = std::move(chooser);
}

void SetFolderChooser(
    std::function<bool(HWND owner, const std::u16string& title, std::u16string& folder)> chooser) {
    Prompts& prompts = AllPrompts();
    const std::lock_guard<std::mutex> guard(prompts.lock);
    prompts.folder = std::move(chooser);
}

bool BrowseFolder(HWND owner, const std::u16string& title, std::u16string& folder) {
    const auto chooser = Installed(&Prompts::folder);
    // The chooser edits a copy, so a cancelled browse leaves the caller's folder unchanged.
    std::u16string chosen = folder;
    if (!chooser || !chooser(owner, title, chosen)) {
        return false;
    }
    folder = std::move(chosen);
    return true;
}

void SetMessageBoxAnswer(std::function<int(HWND owner, const std::u16string& text,
                                           const std::u16string& caption, UINT type)>
                             answer) {
    Prompts& prompts = AllPrompts();
    const std::lock_guard<std::mutex> guard(prompts.lock);
    prompts.message = std::move(answer);
}

} // namespace platform::window

BOOL GetOpenFileNameW(OPENFILENAMEW* dialog) {
    return platform::window::RunFileDialog(dialog, false);
}

BOOL GetSaveFileNameW(OPENFILENAMEW* dialog) {
    return platform::window::RunFileDialog(dialog, true);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    const auto answer = platform::window::Installed(&platform::window::Prompts::message);
    if (!answer) {
        return platform::window::DismissAnswer(type);
    }
    return answer(owner, text != nullptr ? text : u"", caption != nullptr ? caption : u"", type);
}
