#include "options/qt/OptionsWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <cstdio>

namespace ondrel {
namespace {

// The client area the controls need: the combo box ends at 5 + 220 across and, closed,
// about 232 down. With its caption and border the window is about 260 × 260.
constexpr int ClientWidth = 254;
constexpr int ClientHeight = 236;

// The controls' rectangles were made for the Windows GUI font (9 point, 12 pixels, with narrow
// proportional kana). Here a proportional Japanese font at 11 pixels and Windows' 3-pixel gap
// between a check box and its text let every text fit its control as it does there (measured:
// "左チャンネル反転" takes 82 of the 83 pixels its check box leaves; at 12 pixels, or in a
// font of even width, the texts of four controls were cut).
QFont GuiFont() {
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(11);
    return font;
}
constexpr char ButtonSpacing[] = "QCheckBox, QRadioButton { spacing: 3px; }";

template <typename Widget> Widget* Place(Widget* widget, int x, int y, int w, int h) {
    widget->setGeometry(x, y, w, h);
    widget->setFont(GuiFont());
    return widget;
}

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

OptionsWindow::OptionsWindow(Settings& settings) : settings_(settings) {
    // A caption with the window menu and a close button only: no minimize or maximize button,
    // and (with its fixed size) no sizing border.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowTitle(Text(OptionsWindowTitle));
    setFixedSize(ClientWidth, ClientHeight);
    setStyleSheet(QString::fromLatin1(ButtonSpacing));

    // The controls in their creation order, at their client positions.
    Place(new QLabel(Text(GainLabel), this), 2, 2, 180, 20);
    gain_ = Place(new QSlider(Qt::Horizontal, this), 5, 20, 200, 22);
    gain_->setRange(0, GainMaximum);
    gain_->setTickPosition(QSlider::TicksBelow);
    gain_->setTickInterval(100);
    gain_->setValue(settings_.Power); // outside the range the thumb sits at the nearer end
    gainValue_ = Place(new QLabel(this), 210, 26, 20, 12);
    redrawLow_ =
        Place(new QCheckBox(Text(RedrawLowLabel), this), 5, 50, 240, 14);
    onFilter_ = Place(new QCheckBox(Text(OnFilterLabel), this), 5, 67, 240, 14);
    Place(new QLabel(Text(SmoothingLabel), this), 2, 85, 180, 14);
    smoothing_[0] = Place(new QRadioButton(Text(SmoothingLabels[0]), this), 5, 105, 140, 15);
    smoothing_[1] = Place(new QRadioButton(Text(SmoothingLabels[1]), this), 5, 125, 80, 15);
    smoothing_[2] = Place(new QRadioButton(Text(SmoothingLabels[2]), this), 5, 145, 80, 15);
    speed_[0] = Place(new QRadioButton(Text(SpeedLabels[0]), this), 150, 115, 50, 15);
    speed_[1] = Place(new QRadioButton(Text(SpeedLabels[1]), this), 150, 135, 50, 15);
    Place(new QLabel(Text(SpectrumLabel), this), 2, 170, 200, 14);
    leftReversal_ = Place(new QCheckBox(Text(LeftReversalLabel), this), 5, 190, 100, 14);
    rightReversal_ = Place(new QCheckBox(Text(RightReversalLabel), this), 140, 190, 100, 14);
    colourStyle_ = Place(new QComboBox(this), 5, 210, 220, 22);

    // Two radio groups; checking one button of a group unchecks the others of that group.
    auto* smoothingGroup = new QButtonGroup(this);
    for (QRadioButton* button : smoothing_) {
        smoothingGroup->addButton(button);
    }
    auto* speedGroup = new QButtonGroup(this);
    for (QRadioButton* button : speed_) {
        speedGroup->addButton(button);
    }
    // Values outside the groups (only from an edited file) check no button.
    if (settings_.LevelSmooth >= 0 && settings_.LevelSmooth < 3) {
        smoothing_[settings_.LevelSmooth]->setChecked(true);
    }
    if (settings_.DecreaseQuantity >= 0 && settings_.DecreaseQuantity < 2) {
        speed_[settings_.DecreaseQuantity]->setChecked(true);
    }
    redrawLow_->setChecked(settings_.RedrawLow);
    onFilter_->setChecked(settings_.OnFilter);
    leftReversal_->setChecked(settings_.Digital.LeftReversal);
    rightReversal_->setChecked(settings_.Digital.RightReversal);

    for (const char* name : StyleNames) {
        colourStyle_->addItem(Text(name));
    }
    const int style = settings_.Digital.ColorStyle;
    colourStyle_->setCurrentIndex(style >= 0 && style < colourStyle_->count() ? style : -1);

    connect(gain_, &QSlider::valueChanged, this, [this] { OnGainChanged(); });
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(redrawLow_), static_cast<QAbstractButton*>(onFilter_),
          static_cast<QAbstractButton*>(smoothing_[0]),
          static_cast<QAbstractButton*>(smoothing_[1]),
          static_cast<QAbstractButton*>(smoothing_[2]), static_cast<QAbstractButton*>(speed_[0]),
          static_cast<QAbstractButton*>(speed_[1]), static_cast<QAbstractButton*>(leftReversal_),
          static_cast<QAbstractButton*>(rightReversal_)}) {
        connect(button, &QAbstractButton::clicked, this, [this] { OnButtonClicked(); });
    }
    connect(colourStyle_, &QComboBox::activated, this, [this](int index) { OnStyleChosen(index); });

    // The first gain update comes from the event loop, as a posted message would.
    QTimer::singleShot(0, this, [this] { OnGainChanged(); });
}

void OptionsWindow::OnGainChanged() {
    char text[20];
    std::snprintf(text, sizeof text, "%f", gain_->value() * 0.01);
    gainValue_->setText(QString::fromLatin1(text));
    settings_.Power = gain_->value();
}

void OptionsWindow::OnButtonClicked() {
    settings_.Digital.LeftReversal = leftReversal_->isChecked();
    settings_.Digital.RightReversal = rightReversal_->isChecked();
    settings_.RedrawLow = redrawLow_->isChecked();
    settings_.OnFilter = onFilter_->isChecked();
    for (int i = 0; i < 3; ++i) {
        if (smoothing_[i]->isChecked()) {
            settings_.LevelSmooth = i;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (speed_[i]->isChecked()) {
            settings_.DecreaseQuantity = i;
        }
    }
}

void OptionsWindow::OnStyleChosen(int index) {
    settings_.Digital.ColorStyle = index;
}

void OptionsWindow::ShowNormal() {
    showNormal();
    raise();
    activateWindow();
}

void OptionsWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

std::unique_ptr<OptionsWindow> CreateOptionsWindow(Settings& settings) {
    return std::make_unique<OptionsWindow>(settings);
}

} // namespace ondrel
