// The options window on Qt's offscreen platform.

#include "options/qt/OptionsWindow.h"

#include "TempFolder.h"
#include "app/capture/CaptureBuffers.h"
#include "app/capture/ScriptedCaptureDevice.h"
#include "dsp/FramePipeline.h"
#include "language/UiText.h"
#include "settings/SettingsFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>

#include <fstream>
#include <sstream>

namespace ondrel {

// Qt tests, run on the offscreen platform, of the options window against a real Settings object.
// Each slot builds that object with Defaults from a file in a fresh temporary folder, hands it to
// an OptionsWindow and then checks two things: what the controls show, and what the settings hold
// after clicks, key presses or slider changes. The window writes into the same Settings it was
// given. Its first update arrives only through the event loop, so slots call processEvents before
// relying on it. Click drives buttons the way a user does, because changes made in code store
// nothing.
class OptionsWindowTest : public QObject {
    Q_OBJECT

    // Clicks a check box or radio button on its indicator, as a user would.
    static void Click(QAbstractButton* button) {
        // initFrom copies the button's state, font and size into the option, so the style can
        // place the indicator where this button actually draws it.
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect indicator = button->style()->subElementRect(
            qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonIndicator
                                                : QStyle::SE_CheckBoxIndicator,
            &option, button);
        // A real press and release at the indicator's centre emits clicked. setChecked does not,
        // and the window only stores values on a click.
        QTest::mouseClick(button, Qt::LeftButton, {}, indicator.center());
    }

    // With no file in the folder, this yields the first-start defaults. With a file written
    // beforehand, its values are loaded as they stand, unclamped (POWER=1500 stays 1500).
    static Settings Defaults(const std::filesystem::path& file) {
        Settings settings;
        InitSettings(settings, file, 1080);
        TransferSettings(settings, file, TransferLoad);
        return settings;
    }

private slots:
    // The controls keep the positions and sizes made for the Windows GUI font; the Linux font
    // must let every text fit its control as it does there. The gain's value label is the
    // exception on both platforms: its 20 pixels show the start of "1.000000".
    // In each language the texts are shown in.
    void everyTextFitsItsControl_data() {
        // The language is carried as an int and cast back to UiLanguage inside the test.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("firstLabel");
        QTest::newRow("Japanese") << int(UiLanguage::Japanese)
                                  << QString::fromUtf8("Ondrel オプションウィンドウ")
                                  << QString::fromUtf8("増幅コントロール");
        QTest::newRow("English") << int(UiLanguage::English) << QStringLiteral("Ondrel Options")
                                 << QStringLiteral("Gain control");
    }
    void everyTextFitsItsControl() {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, firstLabel);
        // The language is chosen before the window is built so that its texts are made in that
        // language.
        UseUiLanguage(static_cast<UiLanguage>(language));
        test::TempFolder folder;
        Settings settings = Defaults(folder.path() / "Level.dat");
        OptionsWindow window(settings);
        // Switching back to Japanese leaves the built window's texts as they were, as the title
        // check below confirms. It also restores the language the other slots expect.
        UseUiLanguage(UiLanguage::Japanese);
        QCoreApplication::processEvents();
        QCOMPARE(window.windowTitle(), title);
        QCOMPARE(window.findChildren<QLabel*>().first()->text(), firstLabel);
        // The style names fit the closed list (less its arrow).
        QStyleOptionComboBox comboOption;
        comboOption.initFrom(window.colourStyle());
        // The edit field is the closed combo box less its arrow, so it is the width a style name
        // really gets.
        const QRect field = window.colourStyle()->style()->subControlRect(
            QStyle::CC_ComboBox, &comboOption, QStyle::SC_ComboBoxEditField, window.colourStyle());
        for (int i = 0; i < window.colourStyle()->count(); ++i) {
            const QString name = window.colourStyle()->itemText(i);
            const int needed = window.colourStyle()->fontMetrics().horizontalAdvance(name);
            QVERIFY2(
                needed <= field.width(),
                qPrintable(name +
                           QStringLiteral(": %1 of %2 pixels").arg(needed).arg(field.width())));
        }
        int checked = 0;
        for (QLabel* label : window.findChildren<QLabel*>()) {
            // Skipped on purpose: its 20 pixels show only the start of "1.000000".
            if (label == window.gainValue()) {
                continue;
            }
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(
                needed <= label->width(),
                qPrintable(label->text() +
                           QStringLiteral(": %1 of %2 pixels").arg(needed).arg(label->width())));
            ++checked;
        }
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            // The text's room: the control less its indicator and the gap after it.
            QStyleOptionButton option;
            option.initFrom(button);
            const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
            // The contents rect is the button less its indicator and the gap after it.
            const QRect room = button->style()->subElementRect(
                radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option,
                button);
            const int needed = button->fontMetrics().horizontalAdvance(button->text());
            QVERIFY2(needed <= room.width(),
                     qPrintable(button->text() +
                                QStringLiteral(": %1 of %2 pixels").arg(needed).arg(room.width())));
            ++checked;
        }
        // Only the three labels other than the gain value are counted, plus nine buttons. A
        // control added or lost changes the total.
        QCOMPARE(checked, 3 + 9); // three labels; two check boxes, five radio buttons, two more
    }

    void firstStartShowsTheDefaults() {
        test::TempFolder folder;
        Settings settings = Defaults(folder.path() / "Level.dat");
        OptionsWindow window(settings);
        // Building the window does not show it; only ShowNormal does.
        QVERIFY(!window.isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(window.windowTitle(), QString::fromUtf8("Ondrel オプションウィンドウ"));
        QCOMPARE(window.gain()->value(), 100);
        QCOMPARE(window.gainValue()->text(), QStringLiteral("1.000000"));
        QVERIFY(!window.redrawLow()->isChecked());
        QVERIFY(window.onFilter()->isChecked());
        QVERIFY(window.smoothing(1)->isChecked());
        QVERIFY(!window.smoothing(0)->isChecked() && !window.smoothing(2)->isChecked());
        QVERIFY(window.speed(0)->isChecked());
        QVERIFY(!window.leftReversal()->isChecked() && !window.rightReversal()->isChecked());
        QCOMPARE(window.colourStyle()->currentText(), QString::fromUtf8("クラシック表示"));
        QCOMPARE(window.colourStyle()->count(), 9);
        QCOMPARE(window.colourStyle()->itemText(8), QString::fromUtf8("カラーグラデーション - 4"));
        // The positions are fixed pixels, not a layout, so they must match these values exactly.
        QCOMPARE(window.gain()->geometry(), QRect(5, 20, 200, 22));
        QCOMPARE(window.colourStyle()->geometry().topLeft(), QPoint(5, 210));
        QVERIFY(window.width() >= 230 && window.height() >= 232);
    }

    void gainOutOfRangeIsClampedWithoutShowingTheWindowAndSaved() {
        test::TempFolder folder;
        const std::filesystem::path file = folder.path() / "Level.dat";
        // A hand-edited file with a gain above the slider's range and a style index beyond the
        // nine listed.
        std::ofstream(file) << "[MAIN]\nPOWER=1500\n[DIGITAL]\nColorStyle=42\n";
        Settings settings = Defaults(file);
        QCOMPARE(settings.Power, 1500);
        OptionsWindow window(settings);
        QCOMPARE(settings.Power, 1500); // the first update comes from the event loop
        QCoreApplication::processEvents();
        // The slider clamps 1500 to its maximum 1000 and writes the value back. The label shows
        // Power / 100 with six decimals: 1000 gives "10.000000".
        QCOMPARE(settings.Power, 1000);
        QCOMPARE(window.gainValue()->text(), QStringLiteral("10.000000"));
        // An unknown style selects nothing in the list, yet the stored 42 is kept rather than
        // overwritten.
        QCOMPARE(window.colourStyle()->currentIndex(), -1);
        QCOMPARE(settings.Digital.ColorStyle, 42);
        // Saving after the clamp writes the clamped value, not the 1500 that was loaded.
        TransferSettings(settings, file, TransferSave);
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        QVERIFY(text.str().find("POWER=1000\n") != std::string::npos);

        // A slider change stores at once, with no event loop in between.
        window.gain()->setValue(0);
        QCOMPARE(window.gainValue()->text(), QStringLiteral("0.000000"));
        QCOMPARE(settings.Power, 0);
    }

    void anyClickStoresEveryButton() {
        test::TempFolder folder;
        Settings settings = Defaults(folder.path() / "Level.dat");
        OptionsWindow window(settings);
        int changes = 0; // what the main window hears, so frames follow even at rest
        window.SetOnChange([&changes] { ++changes; });
        window.ShowNormal();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Reset after exposure, so that only the notifications from the actions below are counted.
        changes = 0;
        // Controls changed without a click store nothing ...
        window.leftReversal()->setChecked(true);
        window.smoothing(2)->setChecked(true);
        QVERIFY(!settings.Digital.LeftReversal);
        QCOMPARE(settings.LevelSmooth, 1);
        QCOMPARE(changes, 0);
        // ... until any button is clicked: then all of them are read.
        Click(window.speed(1));
        QCOMPARE(changes, 1);
        QVERIFY(window.speed(1)->isChecked());
        QCOMPARE(settings.DecreaseQuantity, 1);
        QVERIFY(settings.Digital.LeftReversal);
        QCOMPARE(settings.LevelSmooth, 2);
        Click(window.redrawLow());
        QVERIFY(settings.RedrawLow);
        Click(window.onFilter());
        QVERIFY(!settings.OnFilter);
        Click(window.smoothing(0));
        QCOMPARE(settings.LevelSmooth, 0);

        // A change made in code is not a user's choice and stores nothing, so ColorStyle keeps its
        // default 0.
        window.colourStyle()->setCurrentIndex(3); // programmatic: no choice of the user
        QCOMPARE(settings.Digital.ColorStyle, 0);
        const int before = changes;
        // Down from index 3 moves to 4; that choice is stored and reported once.
        QTest::keyClick(window.colourStyle(), Qt::Key_Down);
        QCOMPARE(settings.Digital.ColorStyle, 4);
        QCOMPARE(changes, before + 1);
        // A gain change is also reported, making two since `before`.
        window.gain()->setValue(window.gain()->value() + 10);
        QCOMPARE(changes, before + 2);
        QTest::keyClick(window.colourStyle(), Qt::Key_Up);
        QCOMPARE(window.colourStyle()->currentText(), QString::fromUtf8("火焔"));
        QCOMPARE(settings.Digital.ColorStyle, 3);
    }

    void closingHidesAndShowingKeepsEveryControl() {
        test::TempFolder folder;
        Settings settings = Defaults(folder.path() / "Level.dat");
        OptionsWindow window(settings);
        window.ShowNormal();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.gain()->setValue(345);
        Click(window.rightReversal());
        // Closing only hides: the same object is shown again with every control and stored value
        // intact.
        window.close();
        QVERIFY(!window.isVisible());
        window.ShowNormal();
        QVERIFY(window.isVisible());
        QCOMPARE(window.gain()->value(), 345);
        QVERIFY(window.rightReversal()->isChecked());
        QCOMPARE(settings.Power, 345);
        QVERIFY(settings.Digital.RightReversal);
    }

    void gainZeroSilencesTheNextFrame() {
        // Paint requests from the pipeline are ignored; only the bins computed are checked.
        class Paint : public PaintTarget {
        public:
            void RequestPaint() override {}
        };
        class Frames : public CaptureTarget {
        public:
            explicit Frames(FramePipeline& p) : pipeline(p) {}
            // Each delivered buffer goes straight into the pipeline, so binHistory can be read
            // right after Deliver.
            void OnCaptureBuffer(CaptureDevice& d, CaptureHeader& h) override {
                pipeline.ProcessCaptureBuffer(d, h);
            }
            FramePipeline& pipeline;
        };
        test::TempFolder folder;
        Settings settings = Defaults(folder.path() / "Level.dat");
        // With smoothing mode 0, the very next frame is expected to give exactly zero bins.
        settings.Mode = IDM_SPECTRUM_DETAIL;
        settings.LevelSmooth = 0;
        SineWindowTable window;
        BuildSineWindowTable(window);
        Paint paint;
        FramePipeline pipeline(settings, window, paint);
        Frames frames(pipeline);
        ScriptedCaptureDevice device;
        CaptureBuffers buffers;
        buffers.OpenCapture(device, frames);
        device.Start();
        std::vector<unsigned char> loud(CaptureBufferBytes);
        for (size_t i = 0; i < loud.size(); ++i) {
            // A fixed byte pattern (i * 37 + 11, wrapping at 256) makes a non-silent buffer with
            // no randomness.
            loud[i] = static_cast<unsigned char>(i * 37 + 11);
        }
        OptionsWindow options(settings);
        // The window's first update runs here, before the first frame is processed.
        QCoreApplication::processEvents();
        device.Deliver(loud.data(), loud.size());
        double before = 0;
        for (double v : pipeline.binHistory().left) {
            before += std::abs(v);
        }
        QVERIFY(before > 1);
        // Gain 0 is stored straight away (Power = 0), so the next frame is scaled to nothing.
        options.gain()->setValue(0);
        device.Deliver(loud.data(), loud.size());
        for (double v : pipeline.binHistory().left) {
            QCOMPARE(v, 0.0);
        }
        // The capture buffers opened on this device are released before the device and pipeline go
        // out of scope.
        buffers.FreeCaptureBuffers(device);
    }
};

} // namespace ondrel

int main(int argc, char** argv) {
    // Offscreen is only the default; a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // A QApplication must exist before any widget is created.
    QApplication application(argc, argv);
    ondrel::OptionsWindowTest test;
    // qExec runs each private slot in turn, feeding each _data slot's rows to its test.
    return QTest::qExec(&test, argc, argv);
}

#include "OptionsWindowTest.moc"
