#pragma once
// PageDialog: the dialog of a property page, a headless dialog (platform/window/Dialog.h) made
// from a template table as a child of the page's parent (a pop-up without one). It serves the
// page's logic through PageControls and forwards the dialog's notifications to the page's
// listener: WM_COMMAND with its notification code, WM_HSCROLL of a track bar. Its user's side
// acts as a user at the screen would, through the window layer's control actions.
//
// Notifications: a click on a check box toggles it, then BN_CLICKED; typing or a text set by
// the page that changes an edit's text gives EN_CHANGE; leaving an edit gives EN_KILLFOCUS;
// moving a slider (clamped to its range) gives a scroll. Setting a check or a slider position
// from the page gives none. The user's calls refuse (false, nothing done) an unknown id, a
// control of another kind and a disabled control. The page's calls on an unknown id do nothing
// and read empty values.
//
// Threads: the page's thread, which owns the dialog's windows.

#include "kernel/layers/LayerViewPage.h"
#include "platform/window/Dialog.h"

#include <utility>

namespace layers {

// Notification codes of WM_COMMAND.
inline constexpr int32_t kButtonClicked = BN_CLICKED;
inline constexpr int32_t kEditChanged = EN_CHANGE;

class PageDialog final : public PageControls {
public:
    // Where the dialog's notifications go: the page.
    class Listener {
    public:
        virtual void OnDialogCommand(int32_t id, int32_t code) = 0;
        virtual void OnDialogScroll(int32_t id) = 0;

    protected:
        ~Listener() = default;
    };

    // Makes the dialog (hidden) from `dialog`, which outlives it; listener is borrowed and
    // outlives the dialog. Throws com::SystemError (E_FAIL) when the dialog cannot be made.
    PageDialog(const DialogTemplate& dialog, Listener& listener, HWND parent);
    ~PageDialog();
    PageDialog(const PageDialog&) = delete;
    PageDialog& operator=(const PageDialog&) = delete;

    // The dialog's window, owned by this object.
    HWND Window() const noexcept { return m_hwnd; }

    // PageControls: the page's side.
    void SetCheck(int32_t id, bool checked) override;
    bool IsChecked(int32_t id) override;
    void Enable(int32_t id, bool enabled) override;
    void SetText(int32_t id, const ExtBSTR& text) override;
    ExtBSTR GetText(int32_t id) override;
    void SetSliderRange(int32_t id, int32_t min, int32_t max) override;
    void SetSliderPosition(int32_t id, int32_t position) override;
    int32_t SliderPosition(int32_t id) override;
    void SetSliderTicks(int32_t id, int32_t every) override;

    // The user's side.
    bool Click(int32_t id);
    bool Type(int32_t id, const ExtBSTR& text);
    bool LeaveEdit(int32_t id);
    bool MoveSlider(int32_t id, int32_t position);

    // What the user sees.
    bool IsEnabled(int32_t id) const;
    std::pair<int32_t, int32_t> SliderRange(int32_t id) const;
    int32_t SliderTicks(int32_t id) const;
    bool Shown() const;
    void Show(bool shown);
    RECT Placement() const;
    void Place(const RECT& rect);

private:
    static INT_PTR Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND Item(int32_t id) const;
    // The control when it exists, is of class `className` and is enabled, else null.
    HWND Input(int32_t id, const char16_t* className) const;

    Listener& m_listener;
    HWND m_hwnd = nullptr;
};

} // namespace layers
