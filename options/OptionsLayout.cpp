/*
 * Maps each check box and radio button to the Settings field it edits, and turns control changes
 * into writes to Settings. BoolField and IntField are templates, so one switch serves both a const
 * and a mutable Settings. A field that is not of their type gives nullptr, which ButtonChecked
 * treats as unchecked and StoreButton skips.
 */
#include "options/OptionsLayout.h"

#include <cstdio>

namespace ondrel {
namespace {

// The field an option edits, of a Settings or a const Settings.
template <typename S>
auto BoolField(S& settings, OptionField field) -> decltype(&settings.RedrawLow) {
    switch (field) {
    case OptionField::RedrawLow:
        return &settings.RedrawLow;
    case OptionField::OnFilter:
        return &settings.OnFilter;
    case OptionField::LeftReversal:
        return &settings.Digital.LeftReversal;
    case OptionField::RightReversal:
        return &settings.Digital.RightReversal;
    default:
        return nullptr;
    }
}

// The decltype return type makes a const Settings give a const int pointer.
template <typename S> auto IntField(S& settings, OptionField field) -> decltype(&settings.Power) {
    switch (field) {
    case OptionField::Power:
        return &settings.Power;
    case OptionField::LevelSmooth:
        return &settings.LevelSmooth;
    case OptionField::DecreaseQuantity:
        return &settings.DecreaseQuantity;
    case OptionField::ColorStyle:
        return &settings.Digital.ColorStyle;
    default:
        return nullptr;
    }
}

} // namespace

bool ButtonChecked(const Settings& settings, const OptionControl& control) {
    if (control.kind == ControlKind::CheckBox) {
        const bool* value = BoolField(settings, control.field);
        return value != nullptr && *value;
    }
    if (control.kind == ControlKind::RadioButton) {
        const int* value = IntField(settings, control.field);
        // A radio button shows checked only when its field equals its choice: LevelSmooth 2 checks
        // only the third smoothing button.
        return value != nullptr && *value == control.choice;
    }
    return false;
}

void StoreButton(Settings& settings, const OptionControl& control, bool checked) {
    if (control.kind == ControlKind::CheckBox) {
        if (bool* value = BoolField(settings, control.field)) {
            *value = checked;
        }
    } else if (control.kind == ControlKind::RadioButton && checked) {
        // An unchecked radio button writes nothing; the checked button of its group sets the
        // field.
        if (int* value = IntField(settings, control.field)) {
            *value = control.choice;
        }
    }
}

void StoreGain(Settings& settings, int position) {
    settings.Power = position;
}

std::string GainText(int position) {
    char text[32];
    // The factor is position / 100, so position 150 shows "1.500000".
    std::snprintf(text, sizeof text, "%f", position * 0.01);
    return text;
}

void StoreStyle(Settings& settings, int index) {
    settings.Digital.ColorStyle = index;
}

} // namespace ondrel
