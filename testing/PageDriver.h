#pragma once
// PageDriver: drives a property page as a frame and a user would, headless. It gives the page a
// recording site and the object, activates it in a parent window of its own, and then types
// into edits, clicks buttons, chooses list entries and leaves fields by control id, each
// through the window layer's user actions (so the page sees the notifications a dialog
// sends). The statuses the site heard are kept in order.
//
// Threads: the test's thread, which owns the parent window.

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/PropertyPage.h"
#include "platform/window/Dialog.h"

#include <string>
#include <vector>

namespace testing_fakes {

class RecordingPageSite final : public ComObject<RecordingPageSite, IPropertyPageSite> {
public:
    HRESULT OnStatusChange(DWORD flags) override {
        statuses.push_back(flags);
        return S_OK;
    }
    HRESULT GetLocaleID(LCID* locale) override {
        if (locale == nullptr) {
            return E_POINTER;
        }
        *locale = 0x0407;
        return S_OK;
    }
    HRESULT GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
    HRESULT TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

    std::vector<DWORD> statuses;
};

class PageDriver {
public:
    // Takes a reference on page; sets the site and the objects (none when objects is empty).
    // Throws std::runtime_error when the window cannot be made or the page refuses either.
    PageDriver(IPropertyPage* page, std::vector<IUnknown*> objects);
    ~PageDriver();
    PageDriver(const PageDriver&) = delete;
    PageDriver& operator=(const PageDriver&) = delete;

    // Activates the page in the parent at 0, 0 with its own size, and shows it.
    HRESULT Activate();
    HRESULT Deactivate();
    HRESULT Apply();
    bool Dirty();

    // The page's dialog: the parent's child window while active, else null.
    HWND Dialog() const;
    HWND Parent() const noexcept { return m_parent; }
    HWND Item(int id) const;

    // The user's actions; false when the control refuses (see platform/window/Dialog.h).
    bool Type(int id, const char16_t* text);
    bool Click(int id);
    bool Select(int id, int index);
    bool SelectText(int id, const char16_t* text); // the exact entry
    bool Leave(int id);

    // What the user sees.
    std::u16string Text(int id) const;
    bool Checked(int id) const;
    bool Enabled(int id) const;
    int Selection(int id) const;
    std::vector<std::u16string> Entries(int id) const;

    const std::vector<DWORD>& Statuses() const { return m_site->statuses; }
    void ClearStatuses() { m_site->statuses.clear(); }

private:
    ComPtr<IPropertyPage> m_page;
    ComPtr<RecordingPageSite> m_site = MakeComObject<RecordingPageSite>();
    HWND m_parent = nullptr;
};

} // namespace testing_fakes
