#include "kernel/layers/PageDialog.h"

#include <algorithm>

namespace layers {

PageDialog::PageDialog(std::span<const DialogControl> controls, Listener& listener)
    : m_listener(listener) {
    for (const DialogControl& control : controls) {
        Control& made = m_controls[control.id];
        made.kind = control.kind;
        made.text = control.text == nullptr ? ExtBSTR::Empty() : ExtBSTR(control.text);
    }
}

PageDialog::Control* PageDialog::Find(int32_t id) {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : &found->second;
}

const PageDialog::Control* PageDialog::Find(int32_t id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : &found->second;
}

PageDialog::Control* PageDialog::Input(int32_t id, EControlKind kind) {
    Control* control = Find(id);
    return control != nullptr && control->kind == kind && control->enabled ? control : nullptr;
}

void PageDialog::SetCheck(int32_t id, bool checked) {
    if (Control* control = Find(id)) {
        control->checked = checked;
    }
}

bool PageDialog::IsChecked(int32_t id) {
    const Control* control = Find(id);
    return control != nullptr && control->checked;
}

void PageDialog::Enable(int32_t id, bool enabled) {
    if (Control* control = Find(id)) {
        control->enabled = enabled;
    }
}

void PageDialog::SetText(int32_t id, const ExtBSTR& text) {
    Control* control = Find(id);
    if (control == nullptr) {
        return;
    }
    const bool changed = !(control->text == text);
    control->text = text;
    if (changed && control->kind == EControlKind::edit) {
        m_listener.OnDialogCommand(id, kEditChanged);
    }
}

ExtBSTR PageDialog::GetText(int32_t id) {
    const Control* control = Find(id);
    return control == nullptr ? ExtBSTR::Empty() : control->text;
}

void PageDialog::SetSliderRange(int32_t id, int32_t min, int32_t max) {
    if (Control* control = Find(id)) {
        control->min = min;
        control->max = max;
        control->position = std::clamp(control->position, min, std::max(min, max));
    }
}

void PageDialog::SetSliderPosition(int32_t id, int32_t position) {
    if (Control* control = Find(id)) {
        control->position =
            std::clamp(position, control->min, std::max(control->min, control->max));
    }
}

int32_t PageDialog::SliderPosition(int32_t id) {
    const Control* control = Find(id);
    return control == nullptr ? 0 : control->position;
}

void PageDialog::SetSliderTicks(int32_t id, int32_t every) {
    if (Control* control = Find(id)) {
        control->ticks = every;
    }
}

bool PageDialog::Click(int32_t id) {
    Control* control = Input(id, EControlKind::checkBox);
    if (control == nullptr) {
        return false;
    }
    control->checked = !control->checked;
    m_listener.OnDialogCommand(id, kButtonClicked);
    return true;
}

bool PageDialog::Type(int32_t id, const ExtBSTR& text) {
    if (Input(id, EControlKind::edit) == nullptr) {
        return false;
    }
    SetText(id, text);
    return true;
}

bool PageDialog::LeaveEdit(int32_t id) {
    if (Input(id, EControlKind::edit) == nullptr) {
        return false;
    }
    m_listener.OnDialogCommand(id, kEditKillFocus);
    return true;
}

bool PageDialog::MoveSlider(int32_t id, int32_t position) {
    if (Input(id, EControlKind::slider) == nullptr) {
        return false;
    }
    SetSliderPosition(id, position);
    m_listener.OnDialogScroll(id);
    return true;
}

bool PageDialog::IsEnabled(int32_t id) const {
    const Control* control = Find(id);
    return control != nullptr && control->enabled;
}

std::pair<int32_t, int32_t> PageDialog::SliderRange(int32_t id) const {
    const Control* control = Find(id);
    return control == nullptr ? std::pair<int32_t, int32_t>{0, 0}
                              : std::pair<int32_t, int32_t>{control->min, control->max};
}

int32_t PageDialog::SliderTicks(int32_t id) const {
    const Control* control = Find(id);
    return control == nullptr ? 0 : control->ticks;
}

} // namespace layers
