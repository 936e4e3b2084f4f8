/*
 * Hosts a property page in a window of its own and operates its controls as a property frame and a
 * user would. The constructor supplies site and objects, Activate creates the dialog, and the
 * control methods then look up their control anew through Item on each call. Before activation or
 * for an unknown id, Item yields null, which the reading methods turn into an empty, false or -1
 * result. The destructor takes the page down in the reverse order.
 */
#include "testing/PageDriver.h"

#include "platform/com/Memory.h"

#include <stdexcept>

namespace testing_fakes {
namespace {

constexpr const char16_t* kFrameClass = u"PageDriverFrame";

void RegisterFrameClass() {
    WNDCLASSW wc{};
    // A window class can be registered once per process, so later drivers reuse it. A failed
    // registration shows up in the constructor as a window that can't be created.
    if (GetClassInfoW(nullptr, kFrameClass, &wc)) {
        return;
    }
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kFrameClass;
    RegisterClassW(&wc);
}

} // namespace

PageDriver::PageDriver(IPropertyPage* page, std::vector<IUnknown*> objects) : m_page(page) {
    RegisterFrameClass();
    m_parent = CreateWindowExW(0, kFrameClass, u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 640, 480,
                               nullptr, nullptr, nullptr, nullptr);
    if (m_parent == nullptr) {
        throw std::runtime_error("page driver: the parent window cannot be created");
    }
    // The destructor doesn't run when a constructor throws, so each failure branch undoes the
    // steps done so far.
    if (m_page->SetPageSite(m_site.Get()) != S_OK) {
        DestroyWindow(m_parent);
        throw std::runtime_error("page driver: the page refuses its site");
    }
    if (m_page->SetObjects(static_cast<ULONG>(objects.size()), objects.data()) != S_OK) {
        m_page->SetPageSite(nullptr);
        DestroyWindow(m_parent);
        throw std::runtime_error("page driver: the page refuses its objects");
    }
}

PageDriver::~PageDriver() {
    m_page->Deactivate();
    m_page->SetObjects(0, nullptr);
    m_page->SetPageSite(nullptr);
    // The parent goes last, because destroying it would also destroy a dialog that the page still
    // holds.
    DestroyWindow(m_parent);
}

HRESULT PageDriver::Activate() {
    PROPPAGEINFO info{};
    const HRESULT result = m_page->GetPageInfo(&info);
    if (FAILED(result)) {
        return result;
    }
    CoTaskMemFree(info.pszTitle);
    // The page gets its own preferred size, placed at the parent's client origin.
    const RECT rect{0, 0, info.size.cx, info.size.cy};
    const HRESULT activated = m_page->Activate(m_parent, &rect, FALSE);
    if (SUCCEEDED(activated)) {
        m_page->Show(SW_SHOW);
    }
    return activated;
}

HRESULT PageDriver::Deactivate() {
    return m_page->Deactivate();
}

HRESULT PageDriver::Apply() {
    return m_page->Apply();
}

bool PageDriver::Dirty() {
    // S_FALSE means unchanged, so SUCCEEDED would not tell the two states apart; a failure also
    // counts as not dirty.
    return m_page->IsPageDirty() == S_OK;
}

HWND PageDriver::Dialog() const {
    // The page's dialog is the parent's only child.
    return GetWindow(m_parent, GW_CHILD);
}

HWND PageDriver::Item(int id) const {
    HWND dialog = Dialog();
    return dialog == nullptr ? nullptr : GetDlgItem(dialog, id);
}

bool PageDriver::Type(int id, const char16_t* text) {
    return platform::window::TypeText(Item(id), text);
}

bool PageDriver::Click(int id) {
    return platform::window::ClickControl(Item(id));
}

bool PageDriver::Select(int id, int index) {
    return platform::window::SelectComboItem(Item(id), index);
}

bool PageDriver::SelectText(int id, const char16_t* text) {
    HWND control = Item(id);
    if (control == nullptr) {
        return false;
    }
    // The start index -1 searches the whole list. The entire entry must match, though case is
    // ignored.
    const LRESULT index = SendMessageW(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text));
    return index != CB_ERR && Select(id, static_cast<int>(index));
}

bool PageDriver::Leave(int id) {
    return platform::window::LeaveControl(Item(id));
}

std::u16string PageDriver::Text(int id) const {
    char16_t buffer[512]{};
    HWND control = Item(id);
    if (control == nullptr) {
        return {};
    }
    // Returns at most 511 characters; a longer text is cut.
    GetWindowTextW(control, buffer, 512);
    return buffer;
}

bool PageDriver::Checked(int id) const {
    HWND control = Item(id);
    // The third state of a three-state box counts as not checked.
    return control != nullptr && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool PageDriver::Enabled(int id) const {
    HWND control = Item(id);
    return control != nullptr && IsWindowEnabled(control);
}

int PageDriver::Selection(int id) const {
    HWND control = Item(id);
    // CB_GETCURSEL reports no selection as CB_ERR, which is -1 too, so a missing control and an
    // empty selection look the same.
    return control == nullptr ? -1 : static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
}

std::vector<std::u16string> PageDriver::Entries(int id) const {
    std::vector<std::u16string> entries;
    HWND control = Item(id);
    const int count =
        control == nullptr ? 0 : static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // CB_GETLBTEXT takes no buffer size, so entries must have at most 255 characters.
        char16_t buffer[256]{};
        SendMessageW(control, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(buffer));
        entries.emplace_back(buffer);
    }
    return entries;
}

} // namespace testing_fakes
