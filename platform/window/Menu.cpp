/*
 * Backs each menu handle with a shared object in the handle table and runs popup tracking as a
 * synchronous call to one process-wide chooser. Functions that read or change items first resolve
 * the handle through a common helper, then hold the menu's own lock just long enough to append to
 * the list or copy it. Tracking works on such a copy, so a menu changed or destroyed meanwhile
 * does not alter the choice in progress. No function holds a menu's lock and the chooser's lock
 * together.
 */
#include "platform/window/Menu.h"

#include "platform/sync/HandleTable.h"

#include <memory>
#include <mutex>

namespace platform::window {
namespace {

struct MenuObject final : sync::KernelObject {
    MenuObject() : sync::KernelObject(sync::HandleKind::Menu) {}
    std::mutex lock;
    std::vector<MenuItem> items; // guarded by lock
};

struct MenuChooser {
    std::mutex lock;
    std::function<UINT(const MenuRequest&)> choose; // guarded by lock
};

// A function-local static is built on first use, so a chooser can be installed even during another
// file's static initialisation.
MenuChooser& Chooser() {
    static MenuChooser chooser;
    return chooser;
}

// The returned reference keeps the object alive if another thread destroys the menu while the
// caller still works on it.
std::shared_ptr<MenuObject> Lookup(HMENU menu) {
    auto object =
        sync::LookupHandleAs<MenuObject>(reinterpret_cast<HANDLE>(menu), sync::HandleKind::Menu);
    if (!object) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    }
    return object;
}

std::vector<MenuItem> Items(MenuObject& menu) {
    const std::lock_guard<std::mutex> guard(menu.lock);
    return menu.items;
}

} // namespace

void SetMenuChooser(std::function<UINT(const MenuRequest&)> chooser) {
    MenuChooser& installed = Chooser();
    const std::lock_guard<std::mutex> guard(installed.lock);
    // A tracking call that has already copied the old chooser still runs that one.
    installed.choose = std::move(chooser);
}

} // namespace platform::window

using platform::window::MenuItem;
using platform::window::MenuObject;

HMENU CreatePopupMenu() {
    return reinterpret_cast<HMENU>(platform::sync::InsertHandle(std::make_shared<MenuObject>()));
}

BOOL DestroyMenu(HMENU menu) {
    if (!platform::sync::RemoveHandle(reinterpret_cast<HANDLE>(menu),
                                      platform::sync::KindBit(platform::sync::HandleKind::Menu))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    return platform::sync::LookupHandle(reinterpret_cast<HANDLE>(menu),
                                        platform::sync::HandleKind::Menu) != nullptr
               ? TRUE
               : FALSE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
    auto object = platform::window::Lookup(menu);
    if (!object) {
        return FALSE;
    }
    // A separator drops the caller's text and id and stores 0. The flags are kept whole because
    // later checks read them.
    MenuItem item{(flags & MF_SEPARATOR) != 0 || text == nullptr ? std::u16string()
                                                                 : std::u16string(text),
                  (flags & MF_SEPARATOR) != 0 ? 0 : static_cast<UINT>(id), flags};
    const std::lock_guard<std::mutex> guard(object->lock);
    object->items.push_back(std::move(item));
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    auto object = platform::window::Lookup(menu);
    return object ? static_cast<int>(platform::window::Items(*object).size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    auto object = platform::window::Lookup(menu);
    if (!object) {
        return static_cast<UINT>(-1);
    }
    const auto items = platform::window::Items(*object);
    // The range test must come before the index. With three items, positions 0 to 2 pass.
    if (position < 0 || static_cast<size_t>(position) >= items.size() ||
        (items[static_cast<size_t>(position)].flags & MF_SEPARATOR) != 0) {
        return static_cast<UINT>(-1);
    }
    return items[static_cast<size_t>(position)].id;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void* /*tpmParams*/) {
    auto object = platform::window::Lookup(menu);
    if (!object) {
        return FALSE;
    }
    // Tested before any message goes out, so a bad owner never sees a menu loop begin.
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    platform::window::MenuRequest request{menu, owner, POINT{x, y}, flags,
                                          platform::window::Items(*object)};
    std::function<UINT(const platform::window::MenuRequest&)> choose;
    {
        auto& chooser = platform::window::Chooser();
        const std::lock_guard<std::mutex> guard(chooser.lock);
        // Copied out so that the chooser runs unlocked: it may call SetMenuChooser or track
        // another menu, which would otherwise deadlock on this non-recursive mutex.
        choose = chooser.choose;
    }
    SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
    UINT chosen = choose ? choose(request) : 0;
    bool known = false;
    for (const MenuItem& item : request.items) {
        // One enabled item with the id is enough, even if a grayed one shares it. With 5 grayed
        // and 7 enabled, an answer of 5 becomes 0 and 7 stands. An item whose id is 0 cannot be
        // told from dismissal.
        known = known || (chosen != 0 && item.id == chosen && (item.flags & MF_SEPARATOR) == 0 &&
                          (item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
    }
    if (!known) {
        chosen = 0;
    }
    SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    if ((flags & TPM_RETURNCMD) != 0) {
        return static_cast<BOOL>(chosen);
    }
    if (chosen != 0) {
        // Posted rather than sent, so the command waits in the owner's queue behind the exit
        // notice already delivered.
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(chosen), 0), 0);
    }
    return TRUE;
}
