#pragma once
// Popup menus, headless: a menu is a list of items kept in the process-wide handle table, and
// TrackPopupMenuEx asks the menu chooser that the host (or a test) installed which item the
// user picks. Without a chooser every menu is dismissed.
//
// Tracking sends WM_ENTERMENULOOP (wParam TRUE) to the owner window, asks the chooser, sends
// WM_EXITMENULOOP (wParam TRUE), and then, as on the platform, posts the chosen item to the
// owner as WM_COMMAND (the item id in the low word, 0 in the high word, lParam 0). With
// TPM_RETURNCMD the id is returned instead and nothing is posted. A chosen id that names no
// item of the menu counts as dismissal.
//
// Errors: functions answer as their Windows namesakes (null or FALSE) and set the thread's
// last error: ERROR_INVALID_MENU_HANDLE for a value that names no live menu,
// ERROR_INVALID_WINDOW_HANDLE for a tracking owner that is no live window.
//
// Threads: any thread may build a menu; the chooser runs on the tracking thread, with no lock
// held.

#include "platform/window/Window.h"

#include <functional>
#include <string>
#include <vector>

struct HMENU__;

constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;

constexpr UINT MF_STRING = 0x00000000;
constexpr UINT MF_GRAYED = 0x00000001;
constexpr UINT MF_DISABLED = 0x00000002;
constexpr UINT MF_SEPARATOR = 0x00000800;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_RETURNCMD = 0x0100;

constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;

HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// Appends an item: a text item with its id, or a separator (MF_SEPARATOR, no text). A null
// text gives an empty item.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
int GetMenuItemCount(HMENU menu);
// The id of item `position` (0-based); -1 for a separator or a position outside the menu.
UINT GetMenuItemID(HMENU menu, int position);
// Shows the menu at the screen point for the owner and waits for the choice (see above).
// Without TPM_RETURNCMD: TRUE when the menu was shown, FALSE on an error. With it: the chosen
// id, 0 for dismissal or an error. tpmParams is not used.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void* tpmParams);

namespace platform::window {

// A menu as its chooser sees it.
struct MenuItem {
    std::u16string text;
    UINT id;
    UINT flags;
};
struct MenuRequest {
    HMENU menu;
    HWND owner;
    POINT screen;
    UINT flags;
    std::vector<MenuItem> items;
};

// The function that picks an item: its id, or 0 to dismiss. An empty function removes the
// chooser.
void SetMenuChooser(std::function<UINT(const MenuRequest&)> chooser);

} // namespace platform::window
