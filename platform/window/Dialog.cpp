/*
 * Runs dialogs without a screen: registered templates become windows, controls keep their state in
 * maps beside the windows, and a modal loop feeds messages and queued steps to the dialog.
 * RegisterClasses ties the control classes to ControlProc, which makes a ControlState on
 * WM_NCCREATE, drops it on WM_NCDESTROY and passes messages on to the class's own procedure.
 * Functions such as ClickControl and SelectTab play the user: they send messages to the control
 * and see that its parent is notified. Steps have to be queued before the modal loop goes idle, or
 * it cancels the dialog.
 */
#include "platform/window/Dialog.h"

#include "platform/base/CaseFold.h"
#include "platform/window/WindowState.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform::window {
namespace {

constexpr const char16_t* kDialogClass = u"#32770";
// Pixels for four dialog units across; kBaseUnitY is the pixels for eight units down.
// MapDialogRect scales with both, so 40 units across become 40 * 6 / 4 = 60 pixels.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

struct Templates {
    std::mutex lock;
    // Templates are kept by pointer and not copied, so a registered template has to live until its
    // entry is removed or replaced.
    std::map<std::pair<HMODULE, UINT>, const DialogTemplate*> entries; // guarded by lock
};

Templates& AllTemplates() {
    static Templates templates;
    return templates;
}

struct Steps {
    std::mutex lock;
    // One queue serves the whole process: whichever modal loop is idle takes the front step, a
    // nested dialog's loop included.
    std::deque<std::function<void(HWND)>> queue; // guarded by lock
};

Steps& AllSteps() {
    static Steps steps;
    return steps;
}

enum class ControlKind { button, edit, combo, scrollBar, trackBar, tab, tree, status, label };

struct ComboEntry {
    std::u16string text;
    LRESULT data = 0;
};

struct TabEntry {
    std::u16string text;
    LPARAM data = 0;
};

struct TreeItem {
    uintptr_t parent = 0; // 0: a root item
    std::u16string text;
    LPARAM data = 0;
    // TVIS_ bits such as bold and expanded; whoever reads the state adds the selected bit from
    // `caret`.
    UINT state = 0;
};

// The state of one control, beside its window.
struct ControlState {
    ControlKind kind = ControlKind::label;
    UINT check = BST_UNCHECKED;
    std::vector<ComboEntry> entries;
    // Index into `entries` or `tabs`, -1 for none. Inserting or deleting other items shifts it, so
    // that it stays on the same item.
    int selected = -1;
    int min = 0;
    int max = 0;
    int position = 0;
    int ticFrequency = 0;
    std::vector<TabEntry> tabs;
    std::map<uintptr_t, TreeItem> tree; // by handle, which grows: insertion order
    // Counts up and is not reset even when the tree is emptied, so an old handle finds nothing
    // instead of a newer item. It starts at 1 because 0 stands for "no item".
    uintptr_t nextItem = 1;
    uintptr_t caret = 0;
    // Has the same length as `partTexts`; SB_SETPARTS changes both together.
    std::vector<int> parts{-1};
    std::vector<std::u16string> partTexts{std::u16string()};
};

// The state of one dialog: whether it ended and with what.
struct DialogState {
    bool modal = false;
    // Set by EndDialog and watched by the loop in DialogBoxParamW.
    bool ended = false;
    INT_PTR result = 0;
};

struct States {
    std::mutex lock;
    // Shared pointers let a procedure that is still running keep its state when the window is
    // destroyed under it and the entry goes. The lock covers the maps, not the contents of the
    // states.
    std::map<HWND, std::shared_ptr<ControlState>> controls; // guarded by lock
    std::map<HWND, std::shared_ptr<DialogState>> dialogs;   // guarded by lock
};

States& AllStates() {
    static States states;
    return states;
}

// Null for a window that is no control of these classes or is already destroyed. The lock is
// released on return, so the caller may send messages while it holds the state.
std::shared_ptr<ControlState> Control(HWND hwnd) {
    States& states = AllStates();
    const std::lock_guard<std::mutex> guard(states.lock);
    const auto found = states.controls.find(hwnd);
    return found == states.controls.end() ? nullptr : found->second;
}

std::shared_ptr<DialogState> Dialog(HWND hwnd) {
    States& states = AllStates();
    const std::lock_guard<std::mutex> guard(states.lock);
    const auto found = states.dialogs.find(hwnd);
    return found == states.dialogs.end() ? nullptr : found->second;
}

DWORD Style(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
}

// Sent, not posted: the parent has handled the code, and may have changed or destroyed the
// control, before this returns. The callers here therefore make it their last step.
void Notify(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (parent != nullptr) {
        const auto id = static_cast<int>(GetWindowLongPtrW(control, GWLP_ID));
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
    }
}

bool IsRadio(DWORD style) {
    // The low four bits of a button's style hold its type, which is a number and not a set of
    // flags, so it is compared whole.
    const DWORD type = style & 0xF;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// The buttons of the radio group that holds `button`: from the last WS_GROUP sibling at or
// before it up to the next WS_GROUP sibling.
std::vector<HWND> RadioGroup(HWND button) {
    std::vector<HWND> group;
    auto window = detail::FindWindowObject(GetParent(button));
    if (!window) {
        return group;
    }
    std::vector<HWND> siblings;
    {
        const std::lock_guard lock(detail::WindowMutex());
        // Copied, so that the loop below can ask for styles without holding the window lock.
        siblings = window->children;
    }
    for (HWND sibling : siblings) {
        const DWORD style = Style(sibling);
        if ((style & WS_GROUP) != 0) {
            // A WS_GROUP sibling opens a new group. If the button is already collected, its group
            // is complete; otherwise what was collected belongs to an earlier group. With siblings
            // A (group), B, C (group), D, asking for D drops A and B at C and answers C and D.
            if (std::find(group.begin(), group.end(), button) != group.end()) {
                break;
            }
            group.clear();
        }
        group.push_back(sibling);
    }
    return group;
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // ControlProc erases the state before it passes on WM_NCDESTROY, so that message finds none
    // and goes to the default procedure.
    const auto state = Control(hwnd);
    if (!state) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case BM_GETCHECK:
        return state->check;
    case BM_SETCHECK:
        state->check = static_cast<UINT>(wParam);
        return 0;
    case BM_CLICK: {
        if (!IsWindowEnabled(hwnd)) {
            return 0;
        }
        const DWORD style = Style(hwnd);
        const DWORD type = style & 0xF;
        if (type == BS_AUTOCHECKBOX) {
            // A box in any state other than checked becomes checked, the indeterminate one
            // included.
            state->check = state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        } else if (type == BS_AUTORADIOBUTTON) {
            // The group may hold siblings that are not radio buttons, so each is tested before it
            // is cleared. The clicked button is checked last, which leaves it the only checked
            // one.
            for (HWND member : RadioGroup(hwnd)) {
                if (member != hwnd && IsRadio(Style(member))) {
                    SendMessageW(member, BM_SETCHECK, BST_UNCHECKED, 0);
                }
            }
            state->check = BST_CHECKED;
        }
        // The check is settled before the parent hears, so a BN_CLICKED handler that asks for it
        // reads the new value. Types without automatic behaviour, BS_RADIOBUTTON among them, come
        // here with their check unchanged.
        Notify(hwnd, BN_CLICKED);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

std::u16string WindowText(HWND hwnd) {
    const auto length = static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
    // One element more than the length for the closing zero that GetWindowTextW writes; the resize
    // below cuts the string to what was really copied.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return text;
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        const std::u16string next = text == nullptr ? std::u16string() : std::u16string(text);
        // The old text has to be read before DefWindowProcW stores the new one. Setting the same
        // text again sends no EN_CHANGE, so a handler that writes the same cleaned-up text back
        // does not call itself without end.
        const bool changed = WindowText(hwnd) != next;
        DefWindowProcW(hwnd, message, wParam, lParam);
        if (changed) {
            Notify(hwnd, EN_CHANGE);
        }
        return TRUE;
    }
    case EM_SETREADONLY: {
        const DWORD style = Style(hwnd);
        // The flag lives in the window's style, where TypeText looks for it.
        SetWindowLongPtrW(
            hwnd, GWL_STYLE,
            static_cast<LONG_PTR>(wParam != 0 ? (style | ES_READONLY) : (style & ~ES_READONLY)));
        return TRUE;
    }
    case WM_SETFOCUS:
        Notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Notify(hwnd, EN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

bool LessNoCase(const std::u16string& a, const std::u16string& b) {
    return platform::base::FoldCase(a) < platform::base::FoldCase(b);
}

bool StartsNoCase(const std::u16string& text, const std::u16string& prefix) {
    // The size is tested first so that a text shorter than the prefix cannot match. An empty
    // prefix matches every text.
    return text.size() >= prefix.size() &&
           platform::base::FoldCase(text.substr(0, prefix.size())) ==
               platform::base::FoldCase(prefix);
}

// The first entry after `after` (-1: from the start) that matches, wrapping around; CB_ERR.
LRESULT FindEntry(const ControlState& state, WPARAM after, LPARAM text, bool exact) {
    if (text == 0) {
        return CB_ERR;
    }
    const std::u16string wanted(reinterpret_cast<const char16_t*>(text));
    const auto count = static_cast<int>(state.entries.size());
    // WPARAM is unsigned; the cast through intptr_t turns the caller's -1 back into a negative
    // number.
    const int start = static_cast<int>(static_cast<intptr_t>(after));
    for (int step = 1; step <= count; ++step) {
        // With 4 entries and a start of 2 this visits 3, 0, 1 and at last 2 itself; with -1 it
        // visits 0 to 3. An empty list never enters the loop, so there is no division by zero.
        const int index = ((start < 0 ? -1 : start) + step) % count;
        const std::u16string& entry = state.entries[static_cast<size_t>(index)].text;
        if (exact ? platform::base::FoldCase(entry) == platform::base::FoldCase(wanted)
                  : StartsNoCase(entry, wanted)) {
            return index;
        }
    }
    return CB_ERR;
}

void ShowSelected(HWND hwnd, const ControlState& state) {
    const std::u16string text = state.selected < 0
                                    ? std::u16string()
                                    : state.entries[static_cast<size_t>(state.selected)].text;
    // Goes straight to the default procedure: the text changes, but the parent gets no
    // notification.
    DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

LRESULT ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto state = Control(hwnd);
    if (!state) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    auto& entries = state->entries;
    // Cast through intptr_t so that a -1 stays negative: it fails inRange, and in CB_INSERTSTRING
    // it means "append".
    const auto index = static_cast<int>(static_cast<intptr_t>(wParam));
    const bool inRange = index >= 0 && index < static_cast<int>(entries.size());
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        if (lParam == 0) {
            return CB_ERR;
        }
        ComboEntry entry{reinterpret_cast<const char16_t*>(lParam), 0};
        auto at = entries.end();
        if (message == CB_ADDSTRING && (Style(hwnd) & CBS_SORT) != 0) {
            // Equal texts go behind those already there: adding "Apple" to "apple", "pear" gives
            // position 1. CB_INSERTSTRING goes by its index even in a sorted box.
            at = std::upper_bound(entries.begin(), entries.end(), entry,
                                  [](const ComboEntry& a, const ComboEntry& b) {
                                      return LessNoCase(a.text, b.text);
                                  });
        } else if (message == CB_INSERTSTRING && index >= 0) {
            // An index equal to the size is allowed and appends; a greater one is refused.
            if (index > static_cast<int>(entries.size())) {
                return CB_ERR;
            }
            at = entries.begin() + index;
        }
        // Worked out before the insertion, which may invalidate `at`.
        const auto position = static_cast<int>(at - entries.begin());
        entries.insert(at, std::move(entry));
        // Keeps the same entry selected: with entry 2 selected, an insertion at 1 moves the
        // selection to 3. No selection is -1, which lies below every position and stays.
        if (state->selected >= position) {
            ++state->selected;
        }
        return position;
    }
    case CB_DELETESTRING:
        if (!inRange) {
            return CB_ERR;
        }
        entries.erase(entries.begin() + index);
        // Deleting the selected entry ends the selection and empties the shown text. Deleting an
        // earlier one only renumbers: with 3 selected, deleting 1 leaves 2 selected and the text
        // as it is.
        if (state->selected == index) {
            state->selected = -1;
            ShowSelected(hwnd, *state);
        } else if (state->selected > index) {
            --state->selected;
        }
        return static_cast<LRESULT>(entries.size());
    case CB_RESETCONTENT:
        entries.clear();
        state->selected = -1;
        ShowSelected(hwnd, *state);
        return 0;
    case CB_GETCOUNT:
        return static_cast<LRESULT>(entries.size());
    case CB_GETCURSEL:
        return state->selected;
    case CB_SETCURSEL:
        // An index out of range, -1 included, ends the selection and answers CB_ERR. The parent is
        // not told; SelectComboItem does that for a user's choice.
        state->selected = inRange ? index : -1;
        ShowSelected(hwnd, *state);
        return inRange ? index : CB_ERR;
    case CB_GETLBTEXTLEN:
        return inRange ? static_cast<LRESULT>(entries[static_cast<size_t>(index)].text.size())
                       : CB_ERR;
    case CB_GETLBTEXT: {
        if (!inRange || lParam == 0) {
            return CB_ERR;
        }
        const std::u16string& text = entries[static_cast<size_t>(index)].text;
        auto* out = reinterpret_cast<char16_t*>(lParam);
        // The message carries no buffer size, so the caller must provide room for the length from
        // CB_GETLBTEXTLEN plus one for the zero.
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = 0;
        return static_cast<LRESULT>(text.size());
    }
    case CB_GETITEMDATA:
        return inRange ? entries[static_cast<size_t>(index)].data : CB_ERR;
    case CB_SETITEMDATA:
        if (!inRange) {
            return CB_ERR;
        }
        entries[static_cast<size_t>(index)].data = lParam;
        return TRUE;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return FindEntry(*state, wParam, lParam, message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        // Matches by prefix, starting after wParam. When nothing fits, the old selection and text
        // stay.
        const LRESULT found = FindEntry(*state, wParam, lParam, false);
        if (found != CB_ERR) {
            state->selected = static_cast<int>(found);
            ShowSelected(hwnd, *state);
        }
        return found;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

int Clamp(const ControlState& state, int position) {
    // std::clamp needs its upper bound not to lie below the lower one, so the maximum is raised to
    // the minimum if need be: with min 10 and max 5 every position becomes 10.
    return std::clamp(position, state.min, std::max(state.min, state.max));
}

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto state = Control(hwnd);
    if (!state) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case SBM_SETRANGE:
        state->min = static_cast<int>(wParam);
        state->max = static_cast<int>(lParam);
        // A new range pulls the position inside it: at 80, a range of 0 to 50 gives 50.
        state->position = Clamp(*state, state->position);
        return 0;
    case SBM_GETRANGE:
        // Either pointer may be null when the caller wants only the other end.
        if (wParam != 0) {
            *reinterpret_cast<int*>(wParam) = state->min;
        }
        if (lParam != 0) {
            *reinterpret_cast<int*>(lParam) = state->max;
        }
        return 0;
    case SBM_SETPOS: {
        // The answer is the position before the change, so it is saved before the clamped one is
        // stored.
        const int old = state->position;
        state->position = Clamp(*state, static_cast<int>(wParam));
        return old;
    }
    case SBM_GETPOS:
        return state->position;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT TrackBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto state = Control(hwnd);
    if (!state) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case TBM_GETPOS:
        return state->position;
    case TBM_GETRANGEMIN:
        return state->min;
    case TBM_GETRANGEMAX:
        return state->max;
    case TBM_SETPOS:
        // The position comes in lParam here, unlike SBM_SETPOS, which has it in wParam.
        state->position = Clamp(*state, static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGE:
        // Both ends are packed into lParam as 16-bit halves. The cast to SHORT keeps the sign, so
        // a low word of 0xFFF6 means -10. Wider ranges need TBM_SETRANGEMIN and TBM_SETRANGEMAX.
        state->min = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam)));
        state->max = static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lParam)));
        state->position = Clamp(*state, state->position);
        return 0;
    case TBM_SETRANGEMIN:
        state->min = static_cast<int>(lParam);
        // Setting the ends one by one can pass through a range whose minimum exceeds its maximum,
        // where Clamp answers the minimum: on a bar of 0 to 0, a new minimum of 10 moves the
        // position to 10 at once.
        state->position = Clamp(*state, state->position);
        return 0;
    case TBM_SETRANGEMAX:
        state->max = static_cast<int>(lParam);
        state->position = Clamp(*state, state->position);
        return 0;
    case TBM_SETTICFREQ:
        state->ticFrequency = static_cast<int>(wParam);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Pixels that TCM_ADJUSTRECT allows at the left, right and bottom edges; kTabRow is its allowance
// at the top, for the row of tabs.
constexpr int kTabMargin = 4;
constexpr int kTabRow = 24;

LRESULT TabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto state = Control(hwnd);
    if (!state) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    auto& tabs = state->tabs;
    const auto index = static_cast<int>(static_cast<intptr_t>(wParam));
    const bool inRange = index >= 0 && index < static_cast<int>(tabs.size());
    switch (message) {
    case TCM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        if (item == nullptr || index < 0) {
            return -1;
        }
        TabEntry entry;
        if ((item->mask & TCIF_TEXT) != 0 && item->pszText != nullptr) {
            entry.text = item->pszText;
        }
        if ((item->mask & TCIF_PARAM) != 0) {
            entry.data = item->lParam;
        }
        // An index past the end appends: with 3 tabs, 10 becomes 3. The answer is the place really
        // used.
        const int at = std::min(index, static_cast<int>(tabs.size()));
        tabs.insert(tabs.begin() + at, std::move(entry));
        // The selection is negative only while there are no tabs, as TCM_SETCURSEL refuses an
        // index out of range. The tab just inserted is then number 0 and becomes the selected one.
        if (state->selected < 0) {
            state->selected = 0;
        } else if (state->selected >= at) {
            ++state->selected;
        }
        return at;
    }
    case TCM_GETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        if (!inRange || item == nullptr) {
            return FALSE;
        }
        const TabEntry& entry = tabs[static_cast<size_t>(index)];
        if ((item->mask & TCIF_TEXT) != 0 && item->pszText != nullptr && item->cchTextMax > 0) {
            // cchTextMax counts the closing zero: with 4, "Pages" is handed out as "Pag".
            const size_t count =
                std::min(entry.text.size(), static_cast<size_t>(item->cchTextMax) - 1);
            std::copy_n(entry.text.data(), count, item->pszText);
            item->pszText[count] = 0;
        }
        if ((item->mask & TCIF_PARAM) != 0) {
            item->lParam = entry.data;
        }
        return TRUE;
    }
    case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(tabs.size());
    case TCM_DELETEALLITEMS:
        tabs.clear();
        state->selected = -1;
        return TRUE;
    case TCM_GETCURSEL:
        return state->selected;
    case TCM_SETCURSEL: {
        const int old = state->selected;
        // A refused index leaves the selection alone. A valid one answers the previous index and
        // sends no notification; SelectTab sends those.
        if (!inRange) {
            return -1;
        }
        state->selected = index;
        return old;
    }
    case TCM_ADJUSTRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (rect == nullptr) {
            return 0;
        }
        const int sign = wParam != 0 ? -1 : 1; // TRUE: from the display area to the control
        // A control of 0, 0, 200, 100 has the display area 4, 24, 196, 96; with wParam TRUE the
        // same steps run backwards and give the control's rectangle again.
        rect->left += sign * kTabMargin;
        rect->top += sign * kTabRow;
        rect->right -= sign * kTabMargin;
        rect->bottom -= sign * kTabMargin;
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// A handle is the item's number dressed as a pointer and must not be dereferenced. Number 0 gives
// the null handle.
HTREEITEM ItemHandle(uintptr_t id) {
    return reinterpret_cast<HTREEITEM>(id);
}

uintptr_t ItemId(HTREEITEM item) {
    return reinterpret_cast<uintptr_t>(item);
}

// The items shown in rows: children after their parent while it is expanded.
void VisibleRows(const ControlState& state, uintptr_t parent, std::vector<uintptr_t>& rows) {
    // Each level scans the whole map in handle order, so siblings come out in the order they were
    // inserted.
    for (const auto& [id, item] : state.tree) {
        if (item.parent == parent) {
            rows.push_back(id);
            // A collapsed item hides everything below it, even descendants that are marked
            // expanded themselves.
            if ((item.state & TVIS_EXPANDED) != 0) {
                VisibleRows(state, id, rows);
            }
        }
    }
}

void EraseTree(ControlState& state, uintptr_t id) {
    // The children are collected first, because the recursion erases from the map that the loop
    // walks.
    std::vector<uintptr_t> children;
    for (const auto& [child, item] : state.tree) {
        if (item.parent == id) {
            children.push_back(child);
        }
    }
    for (uintptr_t child : children) {
        EraseTree(state, child);
    }
    state.tree.erase(id);
    // The caret must not keep the number of an item that is gone. The parent gets no notice of
    // this.
    if (state.caret == id) {
        state.caret = 0;
    }
}

void NotifyTree(HWND hwnd, UINT code, uintptr_t oldItem, uintptr_t newItem) {
    HWND parent = GetParent(hwnd);
    if (parent == nullptr) {
        return;
    }
    // Zeroed, so an item that `describe` cannot find, such as number 0 for "none", goes out with
    // an empty mask.
    NMTREEVIEWW notice{};
    notice.hdr = NMHDR{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
    // Both items come with their data and state, as the parent finds the chosen row's object
    // by its data; an item already deleted carries its handle alone.
    const auto describe = [&](uintptr_t id, TVITEMW& item) {
        item.hItem = ItemHandle(id);
        const auto state = Control(hwnd);
        if (!state) {
            return;
        }
        const auto found = state->tree.find(id);
        if (found == state->tree.end()) {
            return;
        }
        item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
        // TVM_SELECTITEM moves the caret before it calls here, so the new item carries the
        // selected bit from `caret` and the old one does not.
        item.state = found->second.state | (state->caret == id ? TVIS_SELECTED : 0);
        item.stateMask = TVIS_SELECTED | TVIS_BOLD | TVIS_EXPANDED;
        item.lParam = found->second.data;
    };
    describe(oldItem, notice.itemOld);
    describe(newItem, notice.itemNew);
    // The notice lives on this stack and the message is sent, so the parent must copy whatever it
    // wants to keep.
    SendMessageW(parent, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}

LRESULT TreeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto state = Control(hwnd);
    if (!state) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    auto& tree = state->tree;
    switch (message) {
    case TVM_INSERTITEMW: {
        const auto* insert = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
        if (insert == nullptr) {
            return 0;
        }
        // TVI_ROOT and a null handle both ask for a root item. Any other parent has to exist, or
        // the answer is 0.
        const uintptr_t parent =
            insert->hParent == TVI_ROOT || insert->hParent == nullptr ? 0 : ItemId(insert->hParent);
        if (parent != 0 && tree.count(parent) == 0) {
            return 0;
        }
        TreeItem item;
        item.parent = parent;
        if ((insert->item.mask & TVIF_TEXT) != 0 && insert->item.pszText != nullptr) {
            item.text = insert->item.pszText;
        }
        if ((insert->item.mask & TVIF_PARAM) != 0) {
            item.data = insert->item.lParam;
        }
        if ((insert->item.mask & TVIF_STATE) != 0) {
            // Only the bits that stateMask names count; the others start cleared.
            item.state = insert->item.state & insert->item.stateMask;
        }
        // The number decides the place: since it is the highest so far, the new item comes last
        // among its siblings.
        const uintptr_t id = state->nextItem++;
        tree[id] = std::move(item);
        return reinterpret_cast<LRESULT>(ItemHandle(id));
    }
    case TVM_DELETEITEM:
        // TVI_ROOT stands for the whole tree and is no key in the map, so it is handled before the
        // lookup.
        if (reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT) {
            tree.clear();
            state->caret = 0;
            return TRUE;
        }
        if (tree.count(ItemId(reinterpret_cast<HTREEITEM>(lParam))) == 0) {
            return FALSE;
        }
        // Takes the item's descendants with it.
        EraseTree(*state, ItemId(reinterpret_cast<HTREEITEM>(lParam)));
        return TRUE;
    case TVM_EXPAND: {
        const auto found = tree.find(ItemId(reinterpret_cast<HTREEITEM>(lParam)));
        if (found == tree.end()) {
            return FALSE;
        }
        // Only the TVE_EXPAND bit is looked at; without it the item collapses. The parent is not
        // notified.
        found->second.state = (wParam & TVE_EXPAND) != 0 ? (found->second.state | TVIS_EXPANDED)
                                                         : (found->second.state & ~TVIS_EXPANDED);
        return TRUE;
    }
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(tree.size());
    case TVM_GETNEXTITEM: {
        const uintptr_t from = ItemId(reinterpret_cast<HTREEITEM>(lParam));
        // Looked up once for the cases below; a null or old handle gives end(), which the cases
        // that depend on it test for.
        const auto found = tree.find(from);
        switch (wParam) {
        case TVGN_CARET:
            return reinterpret_cast<LRESULT>(ItemHandle(state->caret));
        case TVGN_PARENT:
            return found == tree.end()
                       ? 0
                       : reinterpret_cast<LRESULT>(ItemHandle(found->second.parent));
        case TVGN_ROOT:
        case TVGN_CHILD: {
            // Root items are the children of parent 0, so both questions share one search. For
            // TVGN_CHILD the item must exist, or a null handle would be answered with the first
            // root.
            const uintptr_t parent = wParam == TVGN_ROOT ? 0 : from;
            if (wParam == TVGN_CHILD && found == tree.end()) {
                return 0;
            }
            for (const auto& [id, item] : tree) {
                if (item.parent == parent) {
                    return reinterpret_cast<LRESULT>(ItemHandle(id));
                }
            }
            return 0;
        }
        case TVGN_NEXT:
            if (found == tree.end()) {
                return 0;
            }
            // Later siblings have higher numbers, so the search starts behind the item. With roots
            // 1 and 3 and item 2 below 1, the next after 1 is 3.
            for (auto next = std::next(found); next != tree.end(); ++next) {
                if (next->second.parent == found->second.parent) {
                    return reinterpret_cast<LRESULT>(ItemHandle(next->first));
                }
            }
            return 0;
        default:
            return 0;
        }
    }
    case TVM_SELECTITEM: {
        const uintptr_t id = ItemId(reinterpret_cast<HTREEITEM>(lParam));
        // Only the caret can be selected. A null handle is valid and ends the selection; an
        // unknown one is refused.
        if (wParam != TVGN_CARET || (id != 0 && tree.count(id) == 0)) {
            return FALSE;
        }
        const uintptr_t old = state->caret;
        state->caret = id;
        // Selecting the current item again is a success without a notice.
        if (old != id) {
            NotifyTree(hwnd, TVN_SELCHANGEDW, old, id);
        }
        return TRUE;
    }
    case TVM_GETITEMW: {
        auto* item = reinterpret_cast<TVITEMW*>(lParam);
        const auto found = item == nullptr ? tree.end() : tree.find(ItemId(item->hItem));
        if (found == tree.end()) {
            return FALSE;
        }
        if ((item->mask & TVIF_TEXT) != 0 && item->pszText != nullptr && item->cchTextMax > 0) {
            // Cut to leave room for the closing zero, as cchTextMax includes it.
            const size_t count =
                std::min(found->second.text.size(), static_cast<size_t>(item->cchTextMax) - 1);
            std::copy_n(found->second.text.data(), count, item->pszText);
            item->pszText[count] = 0;
        }
        if ((item->mask & TVIF_PARAM) != 0) {
            item->lParam = found->second.data;
        }
        if ((item->mask & TVIF_STATE) != 0) {
            // The selected bit is worked out from the caret, then the mask limits the answer to
            // the bits that were asked for.
            item->state =
                (found->second.state | (state->caret == found->first ? TVIS_SELECTED : 0)) &
                item->stateMask;
        }
        return TRUE;
    }
    case TVM_SETITEMW: {
        const auto* item = reinterpret_cast<const TVITEMW*>(lParam);
        const auto found = item == nullptr ? tree.end() : tree.find(ItemId(item->hItem));
        if (found == tree.end()) {
            return FALSE;
        }
        if ((item->mask & TVIF_TEXT) != 0 && item->pszText != nullptr) {
            found->second.text = item->pszText;
        }
        if ((item->mask & TVIF_PARAM) != 0) {
            found->second.data = item->lParam;
        }
        if ((item->mask & TVIF_STATE) != 0) {
            // Only bold and expanded can be changed here; a selected bit in the mask is dropped,
            // as `caret` decides that. Bits outside the mask keep their value.
            const UINT mask = item->stateMask & (TVIS_BOLD | TVIS_EXPANDED);
            found->second.state = (found->second.state & ~mask) | (item->state & mask);
        }
        return TRUE;
    }
    case TVM_HITTEST: {
        auto* hit = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (hit == nullptr) {
            return 0;
        }
        std::vector<uintptr_t> rows;
        // Rows are laid out from the top of the client area at kTreeRowHeight each, the same
        // layout that ClickTreeItem aims by.
        VisibleRows(*state, 0, rows);
        RECT client{};
        GetClientRect(hwnd, &client);
        // Division rounds toward zero, so without the test a y slightly above the control would
        // count as row 0.
        const int row = hit->pt.y >= 0 ? hit->pt.y / kTreeRowHeight : -1;
        const bool inside = hit->pt.x >= 0 && hit->pt.x < client.right && row >= 0 &&
                            row < static_cast<int>(rows.size());
        hit->hItem = inside ? ItemHandle(rows[static_cast<size_t>(row)]) : nullptr;
        hit->flags = inside ? TVHT_ONITEM : TVHT_NOWHERE;
        return reinterpret_cast<LRESULT>(hit->hItem);
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Texts are addressed by the low byte of wParam, 0 to 255, so a part beyond the 256th could not be
// reached.
constexpr int kMaxParts = 256;

LRESULT StatusProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto state = Control(hwnd);
    if (!state) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // The bits above the low byte can carry a drawing style in SB_SETTEXTW; they are ignored.
    const auto part = static_cast<size_t>(wParam & 0xFF);
    switch (message) {
    case SB_SETPARTS: {
        const auto count = static_cast<int>(wParam);
        const auto* edges = reinterpret_cast<const int*>(lParam);
        if (count < 1 || count > kMaxParts || edges == nullptr) {
            return FALSE;
        }
        state->parts.assign(edges, edges + count);
        // Parts that remain keep their text, new ones start empty, and texts past the new count
        // are dropped.
        state->partTexts.resize(static_cast<size_t>(count));
        return TRUE;
    }
    case SB_GETPARTS: {
        auto* edges = reinterpret_cast<int*>(lParam);
        // Copies at most as many edges as the caller has room for but answers the full count, so a
        // call with a null pointer just asks how many there are.
        const auto wanted = std::min(static_cast<size_t>(wParam), state->parts.size());
        if (edges != nullptr) {
            std::copy_n(state->parts.begin(), wanted, edges);
        }
        return static_cast<LRESULT>(state->parts.size());
    }
    case SB_SETTEXTW:
        if (part >= state->partTexts.size()) {
            return FALSE;
        }
        state->partTexts[part] =
            lParam == 0 ? std::u16string() : std::u16string(reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    case SB_GETTEXTLENGTHW:
    case SB_GETTEXTW: {
        if (part >= state->partTexts.size()) {
            return 0;
        }
        const std::u16string& text = state->partTexts[part];
        if (message == SB_GETTEXTW && lParam != 0) {
            auto* out = reinterpret_cast<char16_t*>(lParam);
            // No size comes with the message: the buffer must hold the text's length plus one.
            std::copy(text.begin(), text.end(), out);
            out[text.size()] = 0;
        }
        return static_cast<LRESULT>(text.size());
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The window procedure of every control class: keeps the control's state from creation to
// destruction and passes the rest to the class's own procedure.
template <ControlKind kKind, WNDPROC kProc>
LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto state = std::make_shared<ControlState>();
        state->kind = kKind;
        States& states = AllStates();
        // The guard ends with this branch. kProc below calls Control, which takes the same mutex,
        // so holding it any longer would lock it twice on one thread.
        const std::lock_guard<std::mutex> guard(states.lock);
        states.controls[hwnd] = std::move(state);
    } else if (message == WM_NCDESTROY) {
        States& states = AllStates();
        const std::lock_guard<std::mutex> guard(states.lock);
        states.controls.erase(hwnd);
    }
    return kProc(hwnd, message, wParam, lParam);
}

LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // CreateDialogIndirectParamW passes the dialog procedure as the creation parameter. It is
        // stored before any other step, so that the messages after this one find it.
        SetWindowLongPtrW(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        States& states = AllStates();
        const std::lock_guard<std::mutex> guard(states.lock);
        states.dialogs[hwnd] = std::make_shared<DialogState>();
        return TRUE;
    }
    if (message == WM_NCDESTROY) {
        States& states = AllStates();
        const std::lock_guard<std::mutex> guard(states.lock);
        // DialogBoxParamW holds its own shared pointer and can still read the result after this.
        states.dialogs.erase(hwnd);
        return 0;
    }
    const auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC));
    if (proc != nullptr) {
        // Cleared before each call, so a procedure that answers "handled" without setting a result
        // yields 0 and not the value left by an earlier message.
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
        const INT_PTR handled = proc(hwnd, message, wParam, lParam);
        // Zero means the procedure did not handle the message, which then falls through to
        // DefDlgProcW.
        if (handled != 0) {
            // These messages answer the procedure's value itself; the others its message
            // result.
            if (message == WM_INITDIALOG) {
                return handled;
            }
            return GetWindowLongPtrW(hwnd, DWLP_MSGRESULT);
        }
    }
    return DefDlgProcW(hwnd, message, wParam, lParam);
}

void RegisterClasses() {
    // Every dialog creation calls this; the flag lets the registration happen once, even with
    // several threads.
    static std::once_flag once;
    std::call_once(once, [] {
        struct Entry {
            const char16_t* name;
            WNDPROC proc;
            int extra;
        };
        // The dialog class asks for three pointer-sized extra slots, which hold DWLP_MSGRESULT,
        // DWLP_DLGPROC and the user's value. Labels have no behaviour of their own and use the
        // default procedure.
        const Entry entries[] = {
            {kDialogClass, DialogProc, 3 * static_cast<int>(sizeof(LONG_PTR))},
            {WC_BUTTONW, ControlProc<ControlKind::button, ButtonProc>, 0},
            {WC_EDITW, ControlProc<ControlKind::edit, EditProc>, 0},
            {WC_COMBOBOXW, ControlProc<ControlKind::combo, ComboProc>, 0},
            {WC_SCROLLBARW, ControlProc<ControlKind::scrollBar, ScrollBarProc>, 0},
            {TRACKBAR_CLASSW, ControlProc<ControlKind::trackBar, TrackBarProc>, 0},
            {WC_TABCONTROLW, ControlProc<ControlKind::tab, TabProc>, 0},
            {WC_TREEVIEWW, ControlProc<ControlKind::tree, TreeProc>, 0},
            {STATUSCLASSNAMEW, ControlProc<ControlKind::status, StatusProc>, 0},
            {WC_STATICW, ControlProc<ControlKind::label, DefWindowProcW>, 0},
        };
        for (const Entry& entry : entries) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = entry.proc;
            wc.cbWndExtra = entry.extra;
            wc.lpszClassName = entry.name;
            RegisterClassW(&wc);
        }
    });
}

RECT DialogUnitsToPixels(int x, int y, int cx, int cy) {
    // The edges are scaled, not the width, so items that touch in units also touch in pixels. With
    // x 3 and cx 3 the edges are 18 / 4 = 4 and 36 / 4 = 9: a width of 5, where scaling cx alone
    // would give 4.
    RECT rect{x, y, x + cx, y + cy};
    MapDialogRect(nullptr, &rect);
    return rect;
}

bool IsControlOf(HWND hwnd, ControlKind kind) {
    const auto state = Control(hwnd);
    // A disabled control counts as no match, so the scripted actions refuse what a user could not
    // do.
    return state && state->kind == kind && IsWindowEnabled(hwnd);
}

} // namespace

void RegisterDialogTemplate(HMODULE module, UINT id, const DialogTemplate* dialog) {
    Templates& templates = AllTemplates();
    const std::lock_guard<std::mutex> guard(templates.lock);
    // Registering the same module and id again replaces the earlier template.
    templates.entries[{module, id}] = dialog;
}

void UnregisterDialogTemplates(HMODULE module) {
    Templates& templates = AllTemplates();
    const std::lock_guard<std::mutex> guard(templates.lock);
    std::erase_if(templates.entries,
                  [module](const auto& entry) { return entry.first.first == module; });
}

const DialogTemplate* FindDialogTemplate(HMODULE module, UINT id) {
    Templates& templates = AllTemplates();
    const std::lock_guard<std::mutex> guard(templates.lock);
    const auto found = templates.entries.find({module, id});
    return found == templates.entries.end() ? nullptr : found->second;
}

SIZE DialogTemplateSize(const DialogTemplate& dialog) {
    // Measured at 0, 0. Because of the rounding, the same dialog placed elsewhere can come out a
    // pixel larger.
    const RECT rect = DialogUnitsToPixels(0, 0, dialog.cx, dialog.cy);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void QueueDialogStep(std::function<void(HWND dialog)> step) {
    Steps& steps = AllSteps();
    const std::lock_guard<std::mutex> guard(steps.lock);
    // DialogBoxParamW runs the steps in this order, one each time it has no message waiting.
    steps.queue.push_back(std::move(step));
}

void ClearDialogSteps() {
    Steps& steps = AllSteps();
    const std::lock_guard<std::mutex> guard(steps.lock);
    // Steps that a dialog left over would otherwise run in the next one.
    steps.queue.clear();
}

bool ClickControl(HWND control) {
    if (!IsControlOf(control, ControlKind::button)) {
        return false;
    }
    // Sent, so the parent's handling is finished on return; if the click opens a modal dialog,
    // that whole dialog has run by then.
    SendMessageW(control, BM_CLICK, 0, 0);
    return true;
}

bool TypeText(HWND control, const char16_t* text) {
    // Read-only is tested here because EditProc takes WM_SETTEXT whatever the style, as a program
    // may set a read-only field.
    if (!IsControlOf(control, ControlKind::edit) || (Style(control) & ES_READONLY) != 0) {
        return false;
    }
    // The focus comes first, so the parent hears EN_SETFOCUS before EN_CHANGE. The text is
    // replaced as a whole, with at most one EN_CHANGE.
    SetFocus(control);
    SetWindowTextW(control, text == nullptr ? u"" : text);
    return true;
}

bool LeaveControl(HWND control) {
    const auto state = Control(control);
    if (!state || !IsWindowEnabled(control)) {
        return false;
    }
    // A control can only lose a focus it has, so it gets it first; moving on to the parent then
    // makes an edit field send EN_KILLFOCUS.
    if (GetFocus() != control) {
        SetFocus(control);
    }
    SetFocus(GetParent(control));
    return true;
}

bool SelectComboItem(HWND control, int index) {
    if (!IsControlOf(control, ControlKind::combo) || index < 0 ||
        index >= SendMessageW(control, CB_GETCOUNT, 0, 0)) {
        return false;
    }
    SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL tells nobody, so the user's choice is announced here, after the selection has
    // changed.
    Notify(control, CBN_SELCHANGE);
    return true;
}

bool ScrollControl(HWND control, int position) {
    const auto state = Control(control);
    if (!state || !IsWindowEnabled(control) ||
        (state->kind != ControlKind::scrollBar && state->kind != ControlKind::trackBar)) {
        return false;
    }
    // A scroll bar is not moved here: the parent receives the position as asked, and the bar keeps
    // its own until it is sent SBM_SETPOS. A track bar moves first and then reports.
    WORD code = SB_THUMBPOSITION;
    if (state->kind == ControlKind::trackBar) {
        SendMessageW(control, TBM_SETPOS, TRUE, position);
        // Read back because Clamp may have changed it: asked for 150 on a bar of 0 to 100, the
        // parent hears 100.
        position = state->position;
        code = TB_THUMBPOSITION;
    }
    if (HWND parent = GetParent(control)) {
        // The position travels in the upper 16 bits of wParam, so only its low 16 bits arrive.
        SendMessageW(parent, WM_HSCROLL, MAKEWPARAM(code, position),
                     reinterpret_cast<LPARAM>(control));
    }
    return true;
}

bool SelectTab(HWND control, int index) {
    if (!IsControlOf(control, ControlKind::tab) || index < 0 ||
        index >= SendMessageW(control, TCM_GETITEMCOUNT, 0, 0)) {
        return false;
    }
    HWND parent = GetParent(control);
    // Goes out while the old tab is still selected, and a nonzero answer stops the change. A
    // dialog procedure has to give that answer through DWLP_MSGRESULT, since DialogProc returns
    // the slot and not the procedure's own value.
    NMHDR header{control, static_cast<UINT_PTR>(GetDlgCtrlID(control)), TCN_SELCHANGING};
    if (parent != nullptr &&
        SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) != 0) {
        return true; // the parent kept the old tab
    }
    SendMessageW(control, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    header.code = TCN_SELCHANGE;
    if (parent != nullptr) {
        SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }
    return true;
}

bool ClickTreeItem(HWND control, HTREEITEM item, TreeClick click) {
    const auto state = Control(control);
    // Passing this test also proves that `state` is not null, so it can be used below.
    if (!IsControlOf(control, ControlKind::tree)) {
        return false;
    }
    std::vector<uintptr_t> rows;
    VisibleRows(*state, 0, rows);
    const auto row = std::find(rows.begin(), rows.end(), ItemId(item));
    // An item inside a collapsed parent has no row and cannot be clicked.
    if (row == rows.end()) {
        return false;
    }
    // The middle of the item's row, so that a parent which takes the cursor's position and sends
    // TVM_HITTEST finds this very item.
    POINT point{4, static_cast<LONG>(row - rows.begin()) * kTreeRowHeight + kTreeRowHeight / 2};
    ClientToScreen(control, &point);
    SetCursorPos(point.x, point.y);
    HWND parent = GetParent(control);
    auto tell = [&](UINT code) {
        if (parent != nullptr) {
            NMHDR header{control, static_cast<UINT_PTR>(GetDlgCtrlID(control)), code};
            SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
        }
    };
    // A right click leaves the selection as it was.
    if (click == TreeClick::right) {
        tell(NM_RCLICK);
        return true;
    }
    // The selection changes first, so TVN_SELCHANGEDW reaches the parent before NM_CLICK; a double
    // click sends NM_DBLCLK after both.
    SendMessageW(control, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    tell(NM_CLICK);
    if (click == TreeClick::twice) {
        tell(NM_DBLCLK);
    }
    return true;
}

int TicFrequency(HWND control) {
    const auto state = Control(control);
    return state && state->kind == ControlKind::trackBar ? state->ticFrequency : 0;
}

} // namespace platform::window

using platform::window::Dialog;

HWND CreateDialogIndirectParamW(HINSTANCE instance, const DialogTemplate* dialog, HWND parent,
                                DLGPROC proc, LPARAM param) {
    if (dialog == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    platform::window::RegisterClasses();
    // Visibility is held back until WM_INITDIALOG has run, so the dialog appears with its controls
    // filled.
    DWORD style = dialog->style & ~WS_VISIBLE;
    // A DS_CONTROL dialog becomes a child of its parent, as for a page inside another dialog.
    // Without a parent WS_CHILD is taken away, since a child window needs one.
    if ((style & DS_CONTROL) != 0 && parent != nullptr) {
        style |= WS_CHILD;
    }
    if (parent == nullptr) {
        style &= ~WS_CHILD;
    }
    const RECT frame =
        platform::window::DialogUnitsToPixels(dialog->x, dialog->y, dialog->cx, dialog->cy);
    // The last argument carries the dialog procedure to DialogProc's WM_NCCREATE.
    HWND hwnd =
        CreateWindowExW(dialog->exStyle, platform::window::kDialogClass, dialog->title, style,
                        frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                        parent, nullptr, instance, reinterpret_cast<void*>(proc));
    if (hwnd == nullptr) {
        return nullptr;
    }
    HWND first = nullptr;
    for (const DialogItem& item : dialog->items) {
        const RECT place = platform::window::DialogUnitsToPixels(item.x, item.y, item.cx, item.cy);
        // For a child window the menu argument carries the control's id, which GetDlgItem later
        // searches for.
        HWND control = CreateWindowExW(
            item.exStyle, item.className, item.text, item.style | WS_CHILD | WS_VISIBLE, place.left,
            place.top, place.right - place.left, place.bottom - place.top, hwnd,
            reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance, nullptr);
        // One control that cannot be made, for instance of an unregistered class, fails the whole
        // dialog.
        if (control == nullptr) {
            DestroyWindow(hwnd);
            return nullptr;
        }
        if (first == nullptr && (item.style & WS_TABSTOP) != 0) {
            first = control;
        }
    }
    // The procedure gets the first WS_TABSTOP control in wParam, or null when there is none, and
    // the caller's value in lParam.
    SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The procedure may have destroyed the window during WM_INITDIALOG, so it is tested before it
    // is shown and again before it is returned.
    if (IsWindow(hwnd) && (dialog->style & WS_VISIBLE) != 0) {
        ShowWindow(hwnd, SW_SHOW);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM param) {
    // Templates are registered by number only; a template name given as a string finds none.
    const DialogTemplate* dialog =
        IS_INTRESOURCE(templateName)
            ? platform::window::FindDialogTemplate(
                  instance, static_cast<UINT>(reinterpret_cast<uintptr_t>(templateName)))
            : nullptr;
    if (dialog == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return CreateDialogIndirectParamW(instance, dialog, parent, proc, param);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM param) {
    HWND dialog = CreateDialogParamW(instance, templateName, parent, proc, param);
    if (dialog == nullptr) {
        return -1;
    }
    // Held through the whole loop, so the result can be read even if the window is destroyed in
    // the meantime.
    const auto state = Dialog(dialog);
    if (!state) {
        return -1;
    }
    state->modal = true;
    // Remembered so that an owner which was already disabled, say by an outer modal dialog, is not
    // enabled at the end.
    const bool ownerWasEnabled = parent != nullptr && IsWindowEnabled(parent);
    if (ownerWasEnabled) {
        EnableWindow(parent, FALSE);
    }
    ShowWindow(dialog, SW_SHOW);
    bool cancelSent = false;
    // Waiting messages go first, one per turn, and a step runs only when none is left, so it sees
    // the effects of the step before. If WM_INITDIALOG already called EndDialog, the loop is not
    // entered.
    while (!state->ended && IsWindow(dialog)) {
        MSG msg{};
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Put back so that the outer message loop sees it too and ends; this dialog then
                // answers IDCANCEL.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            continue;
        }
        std::function<void(HWND)> step;
        {
            platform::window::Steps& steps = platform::window::AllSteps();
            const std::lock_guard<std::mutex> guard(steps.lock);
            if (!steps.queue.empty()) {
                // Taken out under the lock but run after it is released, because the step may
                // queue more steps or open a nested dialog, whose loop takes the same lock.
                step = std::move(steps.queue.front());
                steps.queue.pop_front();
            }
        }
        if (step) {
            step(dialog);
        } else if (!cancelSent) {
            // With no message and no step left, nothing more would end the dialog. The first such
            // turn sends the Cancel command, so the procedure can end it its own way; if it is
            // still open at the next, EndDialog closes it with IDCANCEL.
            cancelSent = true;
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        } else {
            EndDialog(dialog, IDCANCEL);
        }
    }
    // Without EndDialog the loop was left by WM_QUIT or because the window is gone; both count as
    // a cancel.
    const INT_PTR result = state->ended ? state->result : IDCANCEL;
    // The owner is enabled before the dialog is destroyed, the usual order in Windows, so that it
    // can become active in the dialog's place.
    if (ownerWasEnabled) {
        EnableWindow(parent, TRUE);
    }
    if (IsWindow(dialog)) {
        DestroyWindow(dialog);
    }
    return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    const auto state = Dialog(dialog);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only marks and hides the dialog. The modal loop destroys it later, so the procedure that
    // calls this still has its window when it returns; a dialog without that loop stays until its
    // owner destroys it.
    state->ended = true;
    state->result = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

LRESULT DefDlgProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // Closing is turned into a Cancel command, and it is up to the dialog procedure whether
        // the dialog ends.
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case WM_INITDIALOG:
        return TRUE;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

HWND GetWindow(HWND hwnd, UINT command) {
    auto window = platform::window::detail::FindOrFail(hwnd);
    if (!window) {
        return nullptr;
    }
    const std::lock_guard lock(platform::window::detail::WindowMutex());
    if (command == GW_CHILD) {
        // The list runs from the bottom window to the top one, so the first child is its last
        // element and GW_HWNDNEXT steps toward its front. Children a, b, c are walked as c, b, a,
        // then null.
        return window->children.empty() ? nullptr : window->children.back();
    }
    if (command != GW_HWNDNEXT || window->parent == nullptr) {
        return nullptr;
    }
    auto parent = platform::window::detail::FindWindowObject(window->parent);
    if (!parent) {
        return nullptr;
    }
    const auto& siblings = parent->children;
    const auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    return at == siblings.end() || at == siblings.begin() ? nullptr : *(at - 1);
}

int GetClassNameW(HWND hwnd, LPWSTR name, int size) {
    auto window = platform::window::detail::FindOrFail(hwnd);
    if (!window || name == nullptr || size <= 0) {
        return 0;
    }
    const std::u16string& text = window->cls->name;
    // One place is kept for the closing zero: a size of 4 takes three characters. The answer does
    // not count the zero.
    const size_t count = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::copy_n(text.data(), count, name);
    name[count] = 0;
    return static_cast<int>(count);
}

HWND GetDlgItem(HWND dialog, int id) {
    auto window = platform::window::detail::FindOrFail(dialog);
    if (!window) {
        return nullptr;
    }
    std::vector<HWND> children;
    {
        const std::lock_guard lock(platform::window::detail::WindowMutex());
        children = window->children;
    }
    // Looks at direct children only; if several share the id, the first in the list is answered.
    for (HWND child : children) {
        if (GetWindowLongPtrW(child, GWLP_ID) == id) {
            return child;
        }
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    return static_cast<int>(GetWindowLongPtrW(control, GWLP_ID));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    // A missing control answers 0, which a caller cannot tell from a control's own 0.
    return control == nullptr ? 0 : SendMessageW(control, message, wParam, lParam);
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control == nullptr ? FALSE : SetWindowTextW(control, text);
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        // The buffer is emptied when the control is missing, so a caller that ignores the answer
        // does not read old contents.
        if (text != nullptr && size > 0) {
            text[0] = 0;
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(control, text, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The same bits can read two ways: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when
    // not.
    const std::string digits =
        isSigned ? std::to_string(static_cast<int32_t>(value)) : std::to_string(value);
    // The digits and the minus sign are ASCII, so each char widens to the same UTF-16 unit.
    const std::u16string text(digits.begin(), digits.end());
    return SetDlgItemTextW(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // Set to FALSE first, so every early return below reports a failure. The value 0 alone does
    // not, as "0" is a valid text.
    if (translated != nullptr) {
        *translated = FALSE;
    }
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        return 0;
    }
    const std::u16string text = platform::window::WindowText(control);
    size_t at = text.find_first_not_of(u' ');
    if (at == std::u16string::npos) {
        return 0;
    }
    bool negative = false;
    // A minus counts only for a signed read. Unsigned, "-5" has no digit at the start and is
    // refused; a plus sign is refused in both.
    if (isSigned && text[at] == u'-') {
        negative = true;
        ++at;
    }
    int64_t value = 0;
    size_t digits = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at, ++digits) {
        value = value * 10 + (text[at] - u'0');
        // Tested after each digit, so `value` stays below 43 thousand million and cannot overflow,
        // however long the text is.
        if (value > 0xFFFFFFFFLL) {
            return 0;
        }
    }
    // Spaces may follow the number but nothing else: "12 " reads as 12, "12a" fails.
    if (digits == 0 || text.find_first_not_of(u' ', at) != std::u16string::npos) {
        return 0;
    }
    if (negative) {
        value = -value;
    }
    // The loop only kept to 32 unsigned bits. "3000000000" gets this far and passes unsigned but
    // fails signed, while "-2147483648" is still accepted.
    if (isSigned ? (value < INT32_MIN || value > INT32_MAX) : value > UINT32_MAX) {
        return 0;
    }
    if (translated != nullptr) {
        *translated = TRUE;
    }
    // A negative number goes out as its 32-bit pattern, -5 as 4294967291; the caller casts it back
    // to int.
    return static_cast<UINT>(static_cast<int64_t>(value));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        return FALSE;
    }
    // Sets the mark only: the parent gets no BN_CLICKED, unlike with ClickControl.
    SendMessageW(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    // Goes by the id range, both ends included, and not by WS_GROUP. Ids without a control are
    // passed over.
    for (int id = first; id <= last; ++id) {
        CheckDlgButton(dialog, id, id == check ? BST_CHECKED : BST_UNCHECKED);
    }
    return TRUE;
}

LONG GetDialogBaseUnits() {
    return static_cast<LONG>(
        MAKELPARAM(platform::window::kBaseUnitX, platform::window::kBaseUnitY));
}

BOOL MapDialogRect(HWND, RECT* rect) {
    if (rect == nullptr) {
        return FALSE;
    }
    // The window is not asked, as the base units are fixed. Multiplying before dividing keeps the
    // precision: 10 units give 60 / 4 = 15, while 10 / 4 * 6 would give 12.
    rect->left = rect->left * platform::window::kBaseUnitX / 4;
    rect->right = rect->right * platform::window::kBaseUnitX / 4;
    rect->top = rect->top * platform::window::kBaseUnitY / 8;
    rect->bottom = rect->bottom * platform::window::kBaseUnitY / 8;
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        // The screen size comes from the screen's device context, which is given back before the
        // answer. The other metrics are fixed pixel counts, and an index not listed answers 0.
        HDC screen = GetDC(nullptr);
        const int size = GetDeviceCaps(screen, index == SM_CXSCREEN ? HORZRES : VERTRES);
        ReleaseDC(nullptr, screen);
        return size;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CYCAPTION:
        return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    default:
        return 0;
    }
}

// Keeps the image size and a count, but no pixels.
struct HIMAGELIST__ {
    int cx;
    int cy;
    int count;
};

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) {
    // Refusing sizes below 1 also keeps ImageList_Add from dividing by zero.
    if (cx < 1 || cy < 1) {
        return nullptr;
    }
    // The handle is the list itself; ImageList_Destroy frees it.
    return new HIMAGELIST__{cx, cy, 0}; // NOLINT(cppcoreguidelines-owning-memory)
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP) {
    BITMAP info{};
    if (list == nullptr || image == nullptr ||
        GetObjectW(image, static_cast<int>(sizeof info), &info) == 0 || info.bmWidth < list->cx) {
        return -1;
    }
    const int first = list->count;
    // A wide bitmap is a strip of images: 50 pixels in a list of 16-pixel images add 3, and the 2
    // left over are ignored. The answer is the index of the first one added.
    list->count += info.bmWidth / list->cx;
    return first;
}

int ImageList_GetImageCount(HIMAGELIST list) {
    return list == nullptr ? 0 : list->count;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    if (list == nullptr || cx == nullptr || cy == nullptr) {
        return FALSE;
    }
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    if (list == nullptr) {
        return FALSE;
    }
    delete list; // NOLINT(cppcoreguidelines-owning-memory): the list's handle is its object
    return TRUE;
}
