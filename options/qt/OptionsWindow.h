#pragma once

// The options window: a small tool window that edits the live Settings. Every control writes
// its field the moment it changes, so the next frame uses the new value; there is no OK or
// Cancel, and the window saves nothing itself (the settings are saved when the main window
// closes). Closing the window hides it; showing it again shows it as it was.

#include "options/OptionsLayout.h"
#include "settings/Settings.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

namespace ondrel {

class OptionsWindow : public QWidget {
public:
    // Creates the hidden window with its controls set from `settings`, and posts the first
    // gain update, which writes Power back from the slider (clamped to 0 to 1000) once the
    // event loop runs, whether or not the window is ever shown.
    explicit OptionsWindow(Settings& settings);

    // Shows the window in its normal state, as it was when it was hidden.
    void ShowNormal();
    // Called after any control wrote its field, so that frames follow even at rest.
    void SetOnChange(std::function<void()> changed) { changed_ = std::move(changed); }

    // The controls, for tests.
    QSlider* gain() const {
        return Control<QSlider>(ControlKind::GainTrackbar, OptionField::Power);
    }
    QLabel* gainValue() const {
        return Control<QLabel>(ControlKind::GainValue, OptionField::Power);
    }
    QCheckBox* redrawLow() const {
        return Control<QCheckBox>(ControlKind::CheckBox, OptionField::RedrawLow);
    }
    QCheckBox* onFilter() const {
        return Control<QCheckBox>(ControlKind::CheckBox, OptionField::OnFilter);
    }
    QRadioButton* smoothing(int i) const {
        return Control<QRadioButton>(ControlKind::RadioButton, OptionField::LevelSmooth, i);
    }
    QRadioButton* speed(int i) const {
        return Control<QRadioButton>(ControlKind::RadioButton, OptionField::DecreaseQuantity, i);
    }
    QCheckBox* leftReversal() const {
        return Control<QCheckBox>(ControlKind::CheckBox, OptionField::LeftReversal);
    }
    QCheckBox* rightReversal() const {
        return Control<QCheckBox>(ControlKind::CheckBox, OptionField::RightReversal);
    }
    QComboBox* colourStyle() const {
        return Control<QComboBox>(ControlKind::StyleList, OptionField::ColorStyle);
    }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The gain slider moved (also while dragged): the value label and Power.
    void OnGainChanged();
    // Any check box or radio button was clicked: every one of them is read again.
    void OnButtonClicked();

    template <typename Widget>
    Widget* Control(ControlKind kind, OptionField field, int choice = 0) const {
        return static_cast<Widget*>(controls_[OptionControlIndex(kind, field, choice)]);
    }

    // A control wrote its field.
    void Changed();

    Settings& settings_;
    std::array<QWidget*, OptionControls.size()> controls_{}; // as OptionControls lists them
    std::function<void()> changed_;
};

// Makes the hidden options window for `settings`; nullptr if it cannot be made.
std::unique_ptr<OptionsWindow> CreateOptionsWindow(Settings& settings);

} // namespace ondrel
