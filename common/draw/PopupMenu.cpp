/*
 * Records menu and scroll-bar requests in plain objects instead of showing anything. A PopupMenu
 * owns its menu object and can lose and regain it through Destroy and Recreate. In
 * ScrollBarControl every position change goes through Update, which limits the value to the range
 * and derives the thumb from it.
 */
#include "common/draw/PopupMenu.h"

#include <algorithm>
#include <cmath>
#include <limits>

PopupMenu::PopupMenu() : m_menu(std::make_unique<HeadlessMenu>()) {}

PopupMenu::~PopupMenu() = default;

void PopupMenu::Destroy() {
    m_menu.reset();
}

void PopupMenu::Recreate() {
    Destroy();
    m_menu = std::make_unique<HeadlessMenu>();
}

bool PopupMenu::Append(const ExtBSTR& text, UINT command) {
    if (!m_menu) {
        return false;
    }
    std::u16string item;
    if (text.Get()) {
        item.assign(text.Get(), static_cast<size_t>(text.Length()));
    }
    m_menu->items.push_back({std::move(item), command});
    return true;
}

int32_t PopupMenu::Track(POINT point) {
    if (!m_menu) {
        return 0;
    }
    // The request is recorded before the answer is returned; the answer is not checked against the
    // items' commands.
    m_menu->tracked.push_back({point, m_owner, true});
    return m_menu->answer;
}

ScrollBarControl::~ScrollBarControl() = default;

void ScrollBarControl::SetWindow(HeadlessScrollBar* window) {
    if (window) {
        m_window = window;
    }
}

// Leaves position and thumb as they are; a position outside the new range is corrected at the next
// Update.
bool ScrollBarControl::SetRange(double minimum, double maximum) {
    if (!m_window) {
        return false;
    }
    m_minimum = minimum;
    m_maximum = maximum;
    m_window->rangeMin = kThumbMin;
    m_window->rangeMax = kThumbMax;
    ++m_window->redraws;
    return true;
}

bool ScrollBarControl::StepBack() {
    if (!m_window) {
        return false;
    }
    m_position -= m_step;
    return Update();
}

bool ScrollBarControl::StepForward() {
    if (!m_window) {
        return false;
    }
    m_position += m_step;
    return Update();
}

bool ScrollBarControl::SetPosition(double value) {
    if (!m_window) {
        return false;
    }
    m_position = value;
    return Update();
}

bool ScrollBarControl::SetPercent(double percent) {
    if (!m_window) {
        return false;
    }
    // A share of the maximum, not of the span: with a range of 20 to 200, 5 percent gives 10,
    // which Update raises to 20.
    m_position = m_maximum / 100.0 * percent;
    return Update();
}

bool ScrollBarControl::Update() {
    if (!m_window) {
        return false;
    }
    if (m_position < m_minimum) {
        m_position = m_minimum;
    }
    if (m_position > m_maximum) {
        m_position = m_maximum;
    }
    // Relative to the maximum alone; a zero maximum has no thumb position of its own and
    // leaves the thumb at the start.
    const double thumb = m_maximum != 0.0 ? m_position * kThumbMax / m_maximum : 0.0;
    m_thumb =
        std::isfinite(thumb) ? static_cast<int32_t>(std::clamp(std::round(thumb), -1e9, 1e9)) : 0;
    m_window->position = m_thumb;
    ++m_window->redraws;
    return true;
}

bool ScrollBarControl::Setup(double minimum, double maximum, double step, double position) {
    if (!m_window) {
        return false;
    }
    // The range comes first because SetPosition limits the value against it.
    SetRange(minimum, maximum);
    SetStep(step);
    return SetPosition(position);
}
