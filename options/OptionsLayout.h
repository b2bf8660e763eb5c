#pragma once

// The options window's fifteen controls, described once for both frontends (options/qt on
// Linux, options/win32 on Windows): kind, text, client rectangle and the field of Settings each
// edits, in creation order; and what a change of them does to the live Settings. A frontend
// makes one control of its toolkit per entry, at its rectangle, and calls the functions below
// from its controls' notifications.

#include "options/OptionsTexts.h"
#include "settings/Settings.h"

#include <array>
#include <cstddef>
#include <string>

namespace ondrel {

enum class ControlKind {
    Label,        // a static text
    GainTrackbar, // 0 to GainMaximum, ticks below
    GainValue,    // the gain factor as text
    CheckBox,
    RadioButton, // of the group its field makes
    StyleList,   // the colour styles, a drop-down list
};

enum class OptionField {
    None,
    Power,
    RedrawLow,
    OnFilter,
    LevelSmooth,
    DecreaseQuantity,
    LeftReversal,
    RightReversal,
    ColorStyle,
};

struct OptionControl {
    ControlKind kind;
    const char* text;        // nullptr: none
    int x, y, width, height; // client pixels; the style list's height includes its list
    OptionField field = OptionField::None;
    int choice = 0;            // the value a radio button gives its field
    bool firstOfGroup = false; // a radio button that starts its group
};

// The window's outer size, made for the Windows GUI font, and its client area.
inline constexpr int OptionsWindowWidth = 260;
inline constexpr int OptionsWindowHeight = 260;

inline constexpr std::array<OptionControl, 15> OptionControls = {{
    {ControlKind::Label, GainLabel, 2, 2, 180, 20},
    {ControlKind::GainTrackbar, nullptr, 5, 20, 200, 22, OptionField::Power},
    {ControlKind::GainValue, nullptr, 210, 26, 20, 12, OptionField::Power},
    {ControlKind::CheckBox, RedrawLowLabel, 5, 50, 240, 14, OptionField::RedrawLow},
    {ControlKind::CheckBox, OnFilterLabel, 5, 67, 240, 14, OptionField::OnFilter},
    {ControlKind::Label, SmoothingLabel, 2, 85, 180, 14},
    {ControlKind::RadioButton, SmoothingLabels[0], 5, 105, 140, 15, OptionField::LevelSmooth, 0,
     true},
    {ControlKind::RadioButton, SmoothingLabels[1], 5, 125, 80, 15, OptionField::LevelSmooth, 1},
    {ControlKind::RadioButton, SmoothingLabels[2], 5, 145, 80, 15, OptionField::LevelSmooth, 2},
    {ControlKind::RadioButton, SpeedLabels[0], 150, 115, 50, 15, OptionField::DecreaseQuantity, 0,
     true},
    {ControlKind::RadioButton, SpeedLabels[1], 150, 135, 50, 15, OptionField::DecreaseQuantity, 1},
    {ControlKind::Label, SpectrumLabel, 2, 170, 200, 14},
    {ControlKind::CheckBox, LeftReversalLabel, 5, 190, 100, 14, OptionField::LeftReversal},
    {ControlKind::CheckBox, RightReversalLabel, 140, 190, 100, 14, OptionField::RightReversal},
    {ControlKind::StyleList, "", 5, 210, 220, 200, OptionField::ColorStyle},
}};

// The index in OptionControls of the control of `kind` that edits `field` (with `choice`, for a
// radio button); the table holds each one once.
constexpr size_t OptionControlIndex(ControlKind kind, OptionField field, int choice = 0) {
    for (size_t i = 0; i < OptionControls.size(); ++i) {
        const OptionControl& c = OptionControls[i];
        if (c.kind == kind && c.field == field &&
            (kind != ControlKind::RadioButton || c.choice == choice)) {
            return i;
        }
    }
    return OptionControls.size();
}

// Whether a check box or radio button shows checked for `settings`. A field value outside a
// radio group (only from an edited settings file) checks none of its buttons.
bool ButtonChecked(const Settings& settings, const OptionControl& control);

// A click on any check box or radio button: every one of them is read again. `isChecked(i)`
// tells whether control i of OptionControls is checked now.
template <typename IsChecked> void StoreButtons(Settings& settings, IsChecked isChecked);

// The trackbar moved to `position`: Power, and the value label's text ("%f" of the factor).
void StoreGain(Settings& settings, int position);
std::string GainText(int position);

// The style list chose `index` (-1 when none).
void StoreStyle(Settings& settings, int index);

// Sets the field a check box edits; a radio button sets its field to its choice.
void StoreButton(Settings& settings, const OptionControl& control, bool checked);

template <typename IsChecked> void StoreButtons(Settings& settings, IsChecked isChecked) {
    for (size_t i = 0; i < OptionControls.size(); ++i) {
        const ControlKind kind = OptionControls[i].kind;
        if (kind == ControlKind::CheckBox || kind == ControlKind::RadioButton) {
            StoreButton(settings, OptionControls[i], isChecked(i));
        }
    }
}

} // namespace ondrel
