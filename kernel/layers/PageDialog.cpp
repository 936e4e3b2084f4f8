/*
 * Wraps one native dialog window and addresses its controls by id. Window messages reach the
 * static Procedure, which finds the object through a pointer stored in the window and passes
 * commands and slider scrolls to the listener. Calls from the page go directly to the controls,
 * while the simulated user actions first pass through Input, which filters by existence, class and
 * enabled state. The constructor creates the window and the destructor destroys it, so both share
 * the object's lifetime.
 */
#include "kernel/layers/PageDialog.h"

#include "platform/base/CaseFold.h"
#include "platform/com/Guard.h"

#include <algorithm>
#include <string>

namespace layers {
namespace {

// Window class names are compared without regard to case, hence the folding on both sides. A
// length of 0 means the name could not be read and counts as no match.
bool IsClass(HWND hwnd, const char16_t* className) {
    char16_t name[64]{};
    const int length = GetClassNameW(hwnd, name, 64);
    return length > 0 && platform::base::FoldCase(std::u16string_view(name, length)) ==
                             platform::base::FoldCase(className);
}

// The buffer has one extra place for the terminator, and the copied count, which excludes it, sets
// the final size: "Weg" needs 4 places and is cut back to 3.
std::u16string TextOf(HWND hwnd) {
    const auto length = static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    text.resize(static_cast<size_t>(std::max(GetWindowTextW(hwnd, text.data(), length + 1), 0)));
    return text;
}

} // namespace

PageDialog::PageDialog(const DialogTemplate& dialog, Listener& listener, HWND parent)
    : m_listener(listener) {
    // The object pointer travels as the creation parameter and arrives in Procedure as the lParam
    // of WM_INITDIALOG.
    m_hwnd = CreateDialogIndirectParamW(nullptr, &dialog, parent, Procedure,
                                        reinterpret_cast<LPARAM>(this));
    // Throwing from the constructor means the destructor does not run, so it can rely on having a
    // window.
    if (m_hwnd == nullptr) {
        throw com::SystemError(E_FAIL, "the page's dialog cannot be made");
    }
}

PageDialog::~PageDialog() {
    // Nothing the dialog tells while it goes reaches the listener.
    SetWindowLongPtrW(m_hwnd, DWLP_USER, 0);
    DestroyWindow(m_hwnd);
}

INT_PTR PageDialog::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        return TRUE;
    }
    auto* self = reinterpret_cast<PageDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    // Null for messages that arrive before WM_INITDIALOG has stored the pointer, and again once
    // the destructor has cleared it.
    if (self == nullptr) {
        return FALSE;
    }
    if (message == WM_COMMAND) {
        // The low word is the control id and the high word the code: 0x030003E9 is EN_CHANGE
        // (0x0300) from control 1001.
        self->m_listener.OnDialogCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    // A track bar sends its own handle in lParam; zero means the window's standard scroll bar. The
    // message carries no control id, so it is looked up from the handle. The position is not
    // forwarded and is read through SliderPosition.
    if (message == WM_HSCROLL && lParam != 0) {
        self->m_listener.OnDialogScroll(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
        return TRUE;
    }
    return FALSE;
}

HWND PageDialog::Item(int32_t id) const {
    return GetDlgItem(m_hwnd, id);
}

HWND PageDialog::Input(int32_t id, const char16_t* className) const {
    HWND control = Item(id);
    return control != nullptr && IsClass(control, className) && IsWindowEnabled(control) ? control
                                                                                         : nullptr;
}

void PageDialog::SetCheck(int32_t id, bool checked) {
    CheckDlgButton(m_hwnd, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool PageDialog::IsChecked(int32_t id) {
    // The third, indeterminate state of a check box counts as not checked.
    return IsDlgButtonChecked(m_hwnd, id) == BST_CHECKED;
}

void PageDialog::Enable(int32_t id, bool enabled) {
    if (HWND control = Item(id)) {
        EnableWindow(control, enabled ? TRUE : FALSE);
    }
}

void PageDialog::SetText(int32_t id, const ExtBSTR& text) {
    // A null BSTR stands for empty text, so it is replaced by an empty literal.
    SetDlgItemTextW(m_hwnd, id, text.Get() == nullptr ? u"" : text.Get());
}

ExtBSTR PageDialog::GetText(int32_t id) {
    HWND control = Item(id);
    return control == nullptr ? ExtBSTR::Empty() : ExtBSTR(TextOf(control).c_str());
}

void PageDialog::SetSliderRange(int32_t id, int32_t min, int32_t max) {
    // The minimum is set without a redraw and the maximum with one, so the slider is repainted
    // once with both limits in place.
    SendDlgItemMessageW(m_hwnd, id, TBM_SETRANGEMIN, FALSE, min);
    SendDlgItemMessageW(m_hwnd, id, TBM_SETRANGEMAX, TRUE, max);
}

void PageDialog::SetSliderPosition(int32_t id, int32_t position) {
    SendDlgItemMessageW(m_hwnd, id, TBM_SETPOS, TRUE, position);
}

int32_t PageDialog::SliderPosition(int32_t id) {
    return static_cast<int32_t>(SendDlgItemMessageW(m_hwnd, id, TBM_GETPOS, 0, 0));
}

void PageDialog::SetSliderTicks(int32_t id, int32_t every) {
    SendDlgItemMessageW(m_hwnd, id, TBM_SETTICFREQ, static_cast<WPARAM>(every), 0);
}

bool PageDialog::Click(int32_t id) {
    HWND control = Input(id, WC_BUTTONW);
    return control != nullptr && platform::window::ClickControl(control);
}

bool PageDialog::Type(int32_t id, const ExtBSTR& text) {
    HWND control = Input(id, WC_EDITW);
    return control != nullptr &&
           platform::window::TypeText(control, text.Get() == nullptr ? u"" : text.Get());
}

bool PageDialog::LeaveEdit(int32_t id) {
    HWND control = Input(id, WC_EDITW);
    return control != nullptr && platform::window::LeaveControl(control);
}

bool PageDialog::MoveSlider(int32_t id, int32_t position) {
    HWND control = Input(id, TRACKBAR_CLASSW);
    return control != nullptr && platform::window::ScrollControl(control, position);
}

bool PageDialog::IsEnabled(int32_t id) const {
    HWND control = Item(id);
    return control != nullptr && IsWindowEnabled(control);
}

std::pair<int32_t, int32_t> PageDialog::SliderRange(int32_t id) const {
    return {static_cast<int32_t>(SendDlgItemMessageW(m_hwnd, id, TBM_GETRANGEMIN, 0, 0)),
            static_cast<int32_t>(SendDlgItemMessageW(m_hwnd, id, TBM_GETRANGEMAX, 0, 0))};
}

int32_t PageDialog::SliderTicks(int32_t id) const {
    return platform::window::TicFrequency(Item(id));
}

// IsWindowVisible also looks at the parents: a dialog shown inside a hidden parent still answers
// false.
bool PageDialog::Shown() const {
    return IsWindowVisible(m_hwnd) != FALSE;
}

void PageDialog::Show(bool shown) {
    ShowWindow(m_hwnd, shown ? SW_SHOW : SW_HIDE);
}

// GetWindowRect gives screen coordinates, but Place positions a child relative to its parent's
// client area, so the corners are converted. With the parent's client origin at (100, 50), a
// dialog at (110, 70)-(310, 170) gives (10, 20)-(210, 120). Without a parent the screen
// coordinates stay.
RECT PageDialog::Placement() const {
    RECT rect{};
    GetWindowRect(m_hwnd, &rect);
    if (HWND parent = GetParent(m_hwnd)) {
        POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
        ScreenToClient(parent, &corners[0]);
        ScreenToClient(parent, &corners[1]);
        rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
    return rect;
}

// MoveWindow wants a width and height instead of the far corner: (10, 20)-(210, 120) becomes 200
// by 100 at (10, 20).
void PageDialog::Place(const RECT& rect) {
    MoveWindow(m_hwnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

} // namespace layers
