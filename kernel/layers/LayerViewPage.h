#pragma once
// The logic of the general property page of every layer view: four check boxes for the layer
// state, a slider with an edit field for the detail level and one for the dim factor (in
// percent). The page works on the first object it is given, as ILayerView. The controls are
// reached through PageControls, which the page's dialog (PageDialog, or a test) supplies.
//
// Load fills the controls from the view; a view without levels (maximum below 1) has the level
// controls disabled, a view whose dim factor cannot be read the dim controls. The selectable
// boxes are enabled only for a view that supports selection, box 241 while box 240 is checked,
// box 242 while both are. Apply writes the boxes, the level and the dim factor (percent / 100)
// to the view and ignores the results; the page then loads again, so the controls show what the
// view accepted. Leaving an edit clamps its number to its slider's range.
//
// Threads: the dialog's thread.

#include "common/bstr/ExtBSTR.h"
#include "interfaces/map/MapInterfaces.h"

#include <cstdint>

// The page's class, as the layer modules list it among their views' pages.
inline constexpr CLSID CLSID_LayerViewPropertyPage =
    MakeGuid("698561E7-47AF-4268-BC59-33663B6839DC");

namespace layers {

// Control ids of the page's dialog.
enum EPageControl : int32_t {
    kBoxVisible = 240,
    kBoxSelectable = 241,
    kBoxAllSelectable = 242,
    kBoxShowQuickInfo = 243,
    kLevelSlider = 209,
    kLevelEdit = 201,
    kLevelMinLabel = 210,
    kLevelMaxLabel = 211,
    kDimmSlider = 212,
    kDimmEdit = 233,
    kDimmMinLabel = 213,
    kDimmMaxLabel = 214,
};

// The notification code of an edit that lost the focus.
inline constexpr int32_t kEditKillFocus = 512;

// The dialog's controls as the page uses them.
class PageControls {
public:
    virtual void SetCheck(int32_t id, bool checked) = 0;
    virtual bool IsChecked(int32_t id) = 0;
    virtual void Enable(int32_t id, bool enabled) = 0;
    virtual void SetText(int32_t id, const ExtBSTR& text) = 0;
    virtual ExtBSTR GetText(int32_t id) = 0;
    virtual void SetSliderRange(int32_t id, int32_t min, int32_t max) = 0;
    virtual void SetSliderPosition(int32_t id, int32_t position) = 0;
    virtual int32_t SliderPosition(int32_t id) = 0;
    virtual void SetSliderTicks(int32_t id, int32_t every) = 0;

protected:
    ~PageControls() = default;
};

class LayerViewPage {
public:
    explicit LayerViewPage(PageControls& controls) : m_controls(controls) {}

    // Fills the controls from object (as ILayerView); nothing for another object.
    void Load(IUnknown* object);
    // Writes the controls to object (as ILayerView).
    void Apply(IUnknown* object);
    // A click on a check box: the dependent boxes follow.
    void OnCommand(int32_t id);
    // A slider moved: both edits take their slider's position.
    void OnSliderMoved();
    // An edit left: its number is clamped to its range and its slider follows.
    void OnEditLeft(int32_t id);

    int32_t MaximalLevel() const noexcept { return m_maximalLevel; }

private:
    void EnableDependentBoxes();

    PageControls& m_controls;
    int32_t m_maximalLevel = 0;
    bool m_supportsSelection = false;
};

} // namespace layers
