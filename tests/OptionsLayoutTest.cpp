// The options window's controls as both frontends read them, and what their changes store.

#include "options/OptionsLayout.h"

#include <gtest/gtest.h>

namespace ondrel {
namespace {

TEST(OptionsLayout, ButtonsShowTheSettingsAndAClickStoresEveryOne) {
    Settings settings;
    settings.RedrawLow = true;
    settings.LevelSmooth = 2;
    settings.DecreaseQuantity = 7; // an edited file: no speed button checked
    settings.Digital.RightReversal = true;
    int checks = 0;
    for (const OptionControl& c : OptionControls) {
        checks += ButtonChecked(settings, c) ? 1 : 0;
    }
    EXPECT_EQ(checks, 3); // RedrawLow, the third smoothing mode, RightReversal
    EXPECT_TRUE(ButtonChecked(
        settings,
        OptionControls[OptionControlIndex(ControlKind::RadioButton, OptionField::LevelSmooth, 2)]));

    // A user's state of the buttons: every one of them read again on any click.
    const size_t fast =
        OptionControlIndex(ControlKind::RadioButton, OptionField::DecreaseQuantity, 0);
    const size_t mean = OptionControlIndex(ControlKind::RadioButton, OptionField::LevelSmooth, 1);
    const size_t onFilter = OptionControlIndex(ControlKind::CheckBox, OptionField::OnFilter);
    StoreButtons(settings, [&](size_t i) { return i == fast || i == mean || i == onFilter; });
    EXPECT_FALSE(settings.RedrawLow);
    EXPECT_TRUE(settings.OnFilter);
    EXPECT_EQ(settings.LevelSmooth, 1);
    EXPECT_EQ(settings.DecreaseQuantity, 0);
    EXPECT_FALSE(settings.Digital.RightReversal);

    // No button of a group checked leaves its field as it was.
    settings.LevelSmooth = 9;
    StoreButtons(settings, [](size_t) { return false; });
    EXPECT_EQ(settings.LevelSmooth, 9);
}

TEST(OptionsLayout, TheGainAndTheStyleAreStoredAsTheyCome) {
    Settings settings;
    StoreGain(settings, 250);
    EXPECT_EQ(settings.Power, 250);
    EXPECT_EQ(GainText(250), "2.500000");
    EXPECT_EQ(GainText(0), "0.000000");
    StoreStyle(settings, 8);
    EXPECT_EQ(settings.Digital.ColorStyle, 8);
    StoreStyle(settings, -1);
    EXPECT_EQ(settings.Digital.ColorStyle, -1);
}

} // namespace
} // namespace ondrel
