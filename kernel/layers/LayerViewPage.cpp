/*
 * Carries the values of a layer view into the controls and back, keeping nothing of its own but
 * the level limit and whether the view supports selection. Load comes first, since it sets these
 * two and both the clamping of the level and the enabling of the boxes depend on them. The edits
 * hold the numbers that Apply writes, while the sliders follow them in whole steps. Dim factors
 * are fractions in the view and percentages in the controls.
 */
#include "kernel/layers/LayerViewPage.h"

#include "platform/com/ComPtr.h"

#include <algorithm>
#include <cmath>

namespace layers {
namespace {

constexpr int32_t kPercent = 100;
constexpr int32_t kDimmTicks = 10;
constexpr int32_t kLevelTickDivisor = 10;

// A failed call counts as a cleared flag, so a capability the view does not answer leaves its
// controls disabled.
bool StateOf(ILayerView* view, ELayerState flag) {
    char value = 0;
    return SUCCEEDED(view->get_State(flag, &value)) && value != 0;
}

// Null for a null object and for one that refuses ILayerView; Load and Apply then return at once.
ComPtr<ILayerView> ViewOf(IUnknown* object) {
    ComPtr<ILayerView> view;
    if (object != nullptr) {
        object->QueryInterface(IID_ILayerView, view.PutVoid());
    }
    return view;
}

} // namespace

void LayerViewPage::Load(IUnknown* object) {
    const ComPtr<ILayerView> view = ViewOf(object);
    if (!view) {
        return;
    }
    m_controls.SetCheck(kBoxVisible, StateOf(view.Get(), lsVISIBLE));
    m_controls.SetCheck(kBoxSelectable, StateOf(view.Get(), lsSELECTABLE));
    m_controls.SetCheck(kBoxAllSelectable, StateOf(view.Get(), lsALLSELECTABLE));
    m_controls.SetCheck(kBoxShowQuickInfo, StateOf(view.Get(), lsSHOWQUICKINFO));
    // The support flag and the checks above must be in place before EnableDependentBoxes, which
    // reads them.
    m_supportsSelection = StateOf(view.Get(), lsSUPPORTSELECTION);
    EnableDependentBoxes();
    m_controls.Enable(kBoxShowQuickInfo, StateOf(view.Get(), lsSUPPORTQUICKINFO));

    LONG maximum = 0;
    LONG level = 0;
    ComPtr<IDetail> detail;
    if (SUCCEEDED(view->get_Detail(detail.ReleaseAndGetAddressOf())) && detail) {
        detail->get_NumRanges(&maximum);
        detail->get_Level(&level);
        ComPtr<IDetail3> detail3;
        // Where the detail offers IDetail3, its maximal level takes the place of the number of
        // ranges.
        if (SUCCEEDED(detail->QueryInterface(IID_IDetail3, detail3.PutVoid()))) {
            detail3->get_MaximalLevel(&maximum);
        }
    }
    // A maximum below 1 means no levels. A detail of another maker may report one below 0;
    // taken as it is, the level range would run backwards and -maximum overflow for the
    // smallest number, so the range shrinks to the level 0.
    maximum = std::max<LONG>(maximum, 0);
    m_maximalLevel = maximum;
    const bool levels = maximum >= 1;
    for (const int32_t id : {kLevelEdit, kLevelSlider, kLevelMinLabel, kLevelMaxLabel}) {
        m_controls.Enable(id, levels);
    }
    m_controls.SetText(kLevelEdit, ExtBSTR(static_cast<int32_t>(level)));
    m_controls.SetText(kLevelMinLabel, ExtBSTR(static_cast<int32_t>(-maximum)));
    m_controls.SetText(kLevelMaxLabel, ExtBSTR(static_cast<int32_t>(maximum)));
    m_controls.SetSliderRange(kLevelSlider, -maximum, maximum);
    m_controls.SetSliderPosition(kLevelSlider, level);
    // The added 1 keeps the spacing above zero for small ranges: a maximum of 5 gives a tick at
    // every step, 25 one at every third.
    m_controls.SetSliderTicks(kLevelSlider, maximum / kLevelTickDivisor + 1);

    double dimm = 0;
    const bool dimmReadable = SUCCEEDED(view->get_DimmFactor(&dimm));
    if (!dimmReadable) {
        dimm = 0;
    }
    for (const int32_t id : {kDimmEdit, kDimmSlider, kDimmMinLabel, kDimmMaxLabel}) {
        m_controls.Enable(id, dimmReadable);
    }
    m_controls.SetText(kDimmEdit, ExtBSTR(dimm * kPercent));
    m_controls.SetSliderRange(kDimmSlider, -kPercent, kPercent);
    // The slider takes whole percents only: a factor of 0.125 shows as 12.5 in the edit and puts
    // the slider at 13.
    m_controls.SetSliderPosition(kDimmSlider, static_cast<int32_t>(std::lround(dimm * kPercent)));
    m_controls.SetSliderTicks(kDimmSlider, kDimmTicks);
}

void LayerViewPage::Apply(IUnknown* object) {
    const ComPtr<ILayerView> view = ViewOf(object);
    if (!view) {
        return;
    }
    const auto box = [&](int32_t id) -> char { return m_controls.IsChecked(id) ? 1 : 0; };
    view->put_State(lsVISIBLE, box(kBoxVisible));
    view->put_State(lsSELECTABLE, box(kBoxSelectable));
    view->put_State(lsALLSELECTABLE, box(kBoxAllSelectable));
    view->put_State(lsSHOWQUICKINFO, box(kBoxShowQuickInfo));
    view->put_Level(m_controls.GetText(kLevelEdit).ToLong());
    view->put_DimmFactor(m_controls.GetText(kDimmEdit).ToDouble() / kPercent);
}

void LayerViewPage::OnCommand(int32_t id) {
    if (id == kBoxVisible || id == kBoxSelectable) {
        EnableDependentBoxes();
    }
}

void LayerViewPage::OnSliderMoved() {
    m_controls.SetText(kLevelEdit, ExtBSTR(m_controls.SliderPosition(kLevelSlider)));
    m_controls.SetText(kDimmEdit, ExtBSTR(m_controls.SliderPosition(kDimmSlider)));
}

void LayerViewPage::OnEditLeft(int32_t id) {
    if (id == kLevelEdit) {
        // Load keeps m_maximalLevel at 0 or more, so the lower bound never exceeds the upper one,
        // as std::clamp requires. With a maximum of 5, typing 9 gives 5 and -9 gives -5; without
        // levels the result is 0.
        const int32_t value =
            std::clamp(m_controls.GetText(id).ToLong(), -m_maximalLevel, m_maximalLevel);
        m_controls.SetText(id, ExtBSTR(value));
        m_controls.SetSliderPosition(kLevelSlider, value);
    } else if (id == kDimmEdit) {
        // The edit shows the view's factor with its fraction of a percent (12.5 for 0.125);
        // read as a whole number, merely leaving the edit would cut that off, and the next
        // apply would store the cut value.
        double typed = m_controls.GetText(id).ToDouble();
        // NaN compares false with both bounds, so std::clamp would hand it on, and lround has no
        // defined result for it.
        if (std::isnan(typed)) {
            typed = 0; // as for a text that is no number
        }
        const double value =
            std::clamp(typed, static_cast<double>(-kPercent), static_cast<double>(kPercent));
        m_controls.SetText(id, ExtBSTR(value));
        m_controls.SetSliderPosition(kDimmSlider, static_cast<int32_t>(std::lround(value)));
    }
}

// Changes only whether the boxes can be clicked, not their checks: a box disabled by clearing
// kBoxVisible still has its check when it is enabled again.
void LayerViewPage::EnableDependentBoxes() {
    const bool visible = m_controls.IsChecked(kBoxVisible);
    const bool selectable = m_controls.IsChecked(kBoxSelectable);
    m_controls.Enable(kBoxSelectable, m_supportsSelection && visible);
    m_controls.Enable(kBoxAllSelectable, m_supportsSelection && visible && selectable);
}

} // namespace layers
