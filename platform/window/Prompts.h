#pragma once
// The file-open and file-save dialogs, the folder browser and the message box, headless. No
// person sits at the screen: each prompt is answered by the function that the host (or a
// test) installed. Without one, the file dialogs and the folder browser cancel, and a message
// box is dismissed: IDOK for a box with only OK, IDCANCEL with OK and Cancel, IDNO with Yes
// and No, so that nothing is confirmed that no one has seen.
//
// Threads: any thread may call; an installed function runs on the caller's thread.

#include "platform/base/Types.h"
#include "platform/window/Window.h"

#include <functional>
#include <string>

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter; // pairs of description and pattern, each ended by 0, then a 0
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile; // the start name, the chosen path after (nMaxFile units with the end)
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCWSTR lpTemplateName;
};

// TRUE when the installed chooser confirmed a path that fits lpstrFile (it is copied there);
// FALSE when it cancelled, none is installed, the structure is null or its lStructSize wrong,
// or the path does not fit (lpstrFile is then left as it was).
BOOL GetOpenFileNameW(OPENFILENAMEW* dialog);
BOOL GetSaveFileNameW(OPENFILENAMEW* dialog);
// The answer of the installed message box function (see above without one).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

namespace platform::window {

// What a file dialog was asked, and what the chooser answers through `path`.
struct FileRequest {
    bool save;                   // GetSaveFileNameW
    const OPENFILENAMEW& dialog; // filters, flags, default extension, owner
    std::u16string path;         // starts as lpstrFile; the chosen path on confirmation
};
// The function that answers the file dialogs: true confirms `path`. Empty removes it.
void SetFileChooser(std::function<bool(FileRequest&)> chooser);

// The function that answers the folder browser: true confirms `folder`, which starts as the
// initial folder. Empty removes it.
void SetFolderChooser(
    std::function<bool(HWND owner, const std::u16string& title, std::u16string& folder)> chooser);
// Opens the folder browser: true and `folder` set when a folder was chosen.
bool BrowseFolder(HWND owner, const std::u16string& title, std::u16string& folder);

// The function that answers message boxes. Empty removes it.
void SetMessageBoxAnswer(std::function<int(HWND owner, const std::u16string& text,
                                           const std::u16string& caption, UINT type)>
                             answer);

} // namespace platform::window
