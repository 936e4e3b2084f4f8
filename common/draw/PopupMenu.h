#pragma once
// The popup menu with which the popup interactor builds and shows its context menu, and the
// scroll-bar wrapper that drives a property page's scroll bar over a value range in doubles by
// mapping it onto the thumb range 0 to 100.
//
// There is no window system here: a menu is a HeadlessMenu and a scroll bar a
// HeadlessScrollBar, objects that keep what is asked of them (items, requests to show the
// menu, range, thumb position, redraws) so that hosts and tests can read it. Track answers the
// command that the menu's `answer` names (0, nothing chosen, unless a host sets it).
//
// Ownership: the menu object belongs to its PopupMenu; a scroll bar given to SetWindow is
// borrowed and must outlive the control's use. Threads: the window's thread.

#include "common/bstr/ExtBSTR.h"
#include "platform/sync/BaseTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct HeadlessMenu {
    struct Item {
        std::u16string text;
        UINT command;
    };
    struct TrackRequest {
        POINT point;
        HWND owner;
        bool rightButton;
    };
    std::vector<Item> items;
    std::vector<TrackRequest> tracked;
    int32_t answer = 0;
};

class PopupMenu {
public:
    PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;
    virtual ~PopupMenu();

    void Destroy();
    void Recreate();
    void SetOwner(HWND window) { m_owner = window; }
    // Appends a plain string item (empty for a null string); false when no menu exists.
    bool Append(const ExtBSTR& text, UINT command);
    // Shows the menu at the screen point for the owner, tracking both mouse buttons: the
    // chosen command, 0 when nothing was chosen or no menu exists.
    int32_t Track(POINT point);

    // The menu, or null when none exists (borrowed).
    HeadlessMenu* Menu() const { return m_menu.get(); }
    HWND Owner() const { return m_owner; }

private:
    HWND m_owner = nullptr;
    std::unique_ptr<HeadlessMenu> m_menu;
};

struct HeadlessScrollBar {
    int32_t rangeMin = 0;
    int32_t rangeMax = 0;
    int32_t position = 0;
    int32_t redraws = 0; // requests made with redrawing
};

class ScrollBarControl {
public:
    static constexpr int32_t kThumbMin = 0;
    static constexpr int32_t kThumbMax = 100;

    ScrollBarControl() = default;
    ScrollBarControl(const ScrollBarControl&) = delete;
    ScrollBarControl& operator=(const ScrollBarControl&) = delete;
    virtual ~ScrollBarControl();

    // A null window is ignored.
    void SetWindow(HeadlessScrollBar* window);
    // The operations below do nothing and answer false while no window is set.
    bool SetRange(double minimum, double maximum);
    void SetStep(double step) { m_step = step; }
    bool StepBack();
    bool StepForward();
    bool SetPosition(double value);
    bool SetPercent(double percent);
    // Clamps the value to the range (minimum first, then maximum) and moves the thumb to
    // value * 100 / maximum, rounded; a maximum of 0 puts the thumb at 0.
    bool Update();
    bool Setup(double minimum, double maximum, double step, double position);

    double Position() const { return m_position; }
    int32_t Thumb() const { return m_thumb; }

private:
    HeadlessScrollBar* m_window = nullptr;
    double m_position = 0.0;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    int32_t m_thumb = 0;
    double m_step = 0.0;
};
