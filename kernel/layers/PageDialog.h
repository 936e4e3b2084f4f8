#pragma once
// PageDialog: the dialog of a property page without a window. It holds the page's controls
// (check boxes, edits, sliders and labels, from a table like a dialog template) with their
// state, serves the page's logic through PageControls, and takes the user's input for the host:
// clicks, typing, leaving an edit and moving a slider, each reported to the page as a window
// dialog would (WM_COMMAND with its notification code, WM_HSCROLL).
//
// Notifications: a click toggles the check box, then BN_CLICKED; typing or a text set by the
// page that changes an edit's text gives EN_CHANGE; leaving an edit gives EN_KILLFOCUS; moving
// a slider (clamped to its range) gives a scroll. Setting a check or a slider position from the
// page gives none. The user's calls refuse (false, nothing done) an unknown id, a control of
// another kind and a disabled control. The page's calls on an unknown id do nothing and read
// empty values.
//
// Threads: the page's thread.

#include "kernel/layers/LayerViewPage.h"

#include <map>
#include <span>
#include <utility>

namespace layers {

// Notification codes of WM_COMMAND.
inline constexpr int32_t kButtonClicked = 0;   // BN_CLICKED
inline constexpr int32_t kEditChanged = 0x300; // EN_CHANGE

enum class EControlKind : int32_t { checkBox, edit, slider, label };

// One control of a dialog template.
struct DialogControl {
    int32_t id;
    EControlKind kind;
    const char16_t* text;
};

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

    // listener is borrowed and outlives the dialog.
    PageDialog(std::span<const DialogControl> controls, Listener& listener);
    PageDialog(const PageDialog&) = delete;
    PageDialog& operator=(const PageDialog&) = delete;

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
    bool Shown() const noexcept { return m_shown; }
    void Show(bool shown) noexcept { m_shown = shown; }
    const RECT& Placement() const noexcept { return m_placement; }
    void Place(const RECT& rect) noexcept { m_placement = rect; }

private:
    struct Control {
        EControlKind kind;
        bool checked = false;
        bool enabled = true;
        ExtBSTR text;
        int32_t min = 0;
        int32_t max = 0;
        int32_t position = 0;
        int32_t ticks = 0;
    };

    Control* Find(int32_t id);
    const Control* Find(int32_t id) const;
    // The control when it exists, is of kind and takes input.
    Control* Input(int32_t id, EControlKind kind);

    std::map<int32_t, Control> m_controls;
    Listener& m_listener;
    bool m_shown = false;
    RECT m_placement{};
};

} // namespace layers
