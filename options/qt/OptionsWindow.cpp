#include "options/qt/OptionsWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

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

// A source text as the user reads it, in the language in use.
QString Text(const char* source) {
    return QString::fromUtf8(source != nullptr ? Translated(source) : "");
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

    // The controls in their creation order, at their client positions; each radio group a
    // button group, so checking one button of a group unchecks the others of that group.
    QButtonGroup* group = nullptr;
    for (size_t i = 0; i < OptionControls.size(); ++i) {
        const OptionControl& c = OptionControls[i];
        QWidget* widget = nullptr;
        switch (c.kind) {
        case ControlKind::Label:
        case ControlKind::GainValue:
            widget = new QLabel(Text(c.text), this);
            break;
        case ControlKind::GainTrackbar: {
            auto* slider = new QSlider(Qt::Horizontal, this);
            slider->setRange(0, GainMaximum);
            slider->setTickPosition(QSlider::TicksBelow);
            slider->setTickInterval(100);
            slider->setValue(settings_.Power); // outside the range: the nearer end
            connect(slider, &QSlider::valueChanged, this, [this] { OnGainChanged(); });
            widget = slider;
            break;
        }
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: {
            QAbstractButton* button = c.kind == ControlKind::CheckBox
                                          ? static_cast<QAbstractButton*>(new QCheckBox(this))
                                          : new QRadioButton(this);
            button->setText(Text(c.text));
            if (c.kind == ControlKind::RadioButton) {
                if (c.firstOfGroup || group == nullptr) {
                    group = new QButtonGroup(this);
                }
                group->addButton(button);
            }
            button->setChecked(ButtonChecked(settings_, c));
            connect(button, &QAbstractButton::clicked, this, [this] { OnButtonClicked(); });
            widget = button;
            break;
        }
        case ControlKind::StyleList: {
            auto* list = new QComboBox(this);
            for (const char* name : StyleNames) {
                list->addItem(Text(name));
            }
            const int style = settings_.Digital.ColorStyle;
            list->setCurrentIndex(style >= 0 && style < list->count() ? style : -1);
            connect(list, &QComboBox::activated, this, [this](int index) {
                StoreStyle(settings_, index);
                Changed();
            });
            widget = list;
            break;
        }
        }
        // The list's rectangle includes its drop-down list; closed, it is one row high.
        const int height = c.kind == ControlKind::StyleList ? 22 : c.height;
        widget->setGeometry(c.x, c.y, c.width, height);
        widget->setFont(GuiFont());
        controls_[i] = widget;
    }

    // The first gain update comes from the event loop, as a posted message would.
    QTimer::singleShot(0, this, [this] { OnGainChanged(); });
}

void OptionsWindow::OnGainChanged() {
    const int position = gain()->value();
    gainValue()->setText(QString::fromStdString(GainText(position)));
    StoreGain(settings_, position);
    Changed();
}

void OptionsWindow::OnButtonClicked() {
    StoreButtons(settings_, [this](size_t i) {
        return static_cast<QAbstractButton*>(controls_[i])->isChecked();
    });
    Changed();
}

void OptionsWindow::Changed() {
    if (changed_) {
        changed_();
    }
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
