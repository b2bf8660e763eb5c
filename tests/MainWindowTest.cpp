/*
 * Drives MainWindow through a RecordingWindowSystem, which records the platform calls, and a
 * ScriptedCaptureDevice, whose open results are set per test. It checks creation, view commands,
 * painting and when frames are presented, sizing, keys and mouse, capture-source switching with
 * its fallbacks, error messages and saving at destruction. PlaceOnScreen, MakeGlassPicture and
 * WriteWindowPixels are tested on their own. The fixture's Create builds a window as start-up does
 * and delivers what creation posted. Tone and Silence each hand the device one capture buffer,
 * which is what makes the window draw a frame. Settings are kept in a temporary folder's
 * Level.dat, so what OnDestroy saves can be read back.
 */
#include "app/MainWindow.h"
#include "app/GlassPicture.h"
#include "app/WindowPixels.h"
#include "app/WindowPlacement.h"

#include "HeapPixelMemory.h"
#include "RecordingWindowSystem.h"
#include "TempFolder.h"
#include "app/capture/CaptureErrors.h"
#include "app/capture/ScriptedCaptureDevice.h"
#include "dsp/LevelSmoothing.h"
#include "language/UiText.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace ondrel {
namespace {

using test::RecordingWindowSystem;

class MainWindowTest : public ::testing::Test {
protected:
    // Settings start from InitSettings for this path, and tests edit them before calling Create,
    // which reads them.
    MainWindowTest() {
        InitSettings(settings, path, 1080);
        BuildSineWindowTable(window);
    }

    // Makes the window as start-up does, after the settings were loaded.
    void Create(int openResult = CaptureOk, int playingOpenResult = CaptureOk) {
        // The old window's destructor stops the device it refers to. Replacing the device first
        // would leave that destructor calling into a freed device.
        main.reset(); // a window made before goes first: it stops its device
        device = std::make_unique<ScriptedCaptureDevice>(openResult, playingOpenResult);
        main = std::make_unique<MainWindow>(settings, path, window, *device, system);
        system.window = main.get();
        // The result is kept for the tests where creation must fail. Posted messages, such as the
        // resize ending the first test's call list, are then delivered as a message loop would.
        created = main->OnCreate();
        system.DeliverPosted();
    }
    // A frame whose picture differs from the one before: a tone on the left and silence take
    // turns, so levels rise and fall.
    void Frame() { ++frames % 2 == 1 ? Tone() : Silence(); }
    // Each 4-byte sample frame gets a 16-bit sine of amplitude 12000 in its first two bytes and
    // zero in the other two. The tone has 40 cycles per 512 frames.
    void Tone() {
        std::vector<unsigned char> bytes(CaptureBufferBytes, 0);
        for (size_t i = 0; i < bytes.size() / 4; ++i) {
            const auto v = static_cast<int16_t>(
                12000 * std::sin(2 * 3.141592653589793 * 40 * static_cast<double>(i) / 512.0));
            std::memcpy(bytes.data() + 4 * i, &v, 2);
        }
        device->Deliver(bytes.data(), bytes.size());
    }
    void Silence() {
        std::vector<unsigned char> bytes(CaptureBufferBytes, 0);
        device->Deliver(bytes.data(), bytes.size());
    }
    // Counts Frame calls: odd counts play the tone and even counts are silent, so consecutive
    // frames always differ.
    int frames = 0;

    test::TempFolder folder;
    std::filesystem::path path = folder.path() / "Level.dat";
    Settings settings;
    SineWindowTable window;
    RecordingWindowSystem system;
    std::unique_ptr<ScriptedCaptureDevice> device;
    std::unique_ptr<MainWindow> main;
    bool created = false;
};

// With the simple spectrum stored, creation sets BandSize 15 and checks only that view. It uses
// the framed style and a 360x128 client, and the pipeline's current size points at the shared
// digital pair.
TEST_F(MainWindowTest, CreationAppliesTheStoredViewAndStartsCaptureLast) {
    settings.Mode = IDM_SPECTRUM_SIMPLE;
    Create();
    ASSERT_TRUE(created);
    EXPECT_TRUE(device->started());
    EXPECT_EQ(settings.Digital.BandSize, 15);
    EXPECT_TRUE(system.Checked(IDM_SPECTRUM_SIMPLE));
    EXPECT_FALSE(system.Checked(IDM_DECIBEL));
    EXPECT_EQ(system.style, FramedStyle);
    EXPECT_EQ(system.client, (Rect{0, 0, 360, 128}));
    EXPECT_EQ(main->pipeline().currentViewSize(), &settings.Digital.DigitalSize);
    // The window is 368x159 for a 360x128 client: 8 pixels of frame across and 31 down, as the
    // analog test states. The style and size come between two frame recomputes, and the resize is
    // posted last.
    const std::vector<std::string> expected = {"RecomputeFrame show", "SetStyle 0x10CE0000",
                                               "ResizeWindow 368x159 notopmost",
                                               "RecomputeFrame show", "PostResize"};
    EXPECT_EQ(system.calls, expected);
}

// MostTop stored before creation must show as a checked menu item and as a topmost window. The
// expected string is the whole extended menu in the recording system's MenuText form.
TEST_F(MainWindowTest, MenuLayoutAfterExtending) {
    settings.MostTop = true;
    Create();
    EXPECT_EQ(system.MenuText(),
              "101* 102 103 104 105 106 107 - 110* 112 113 - 114* 115 116 - 61456 - 61440 61472 - "
              "61536 ");
    EXPECT_TRUE(system.topMost);
}

// Each view command returns its own id and stores it as the mode. BandSize changes only for the
// spectrum views: 0, 5 and 15 for detail, normal and simple. Other views leave the value before
// them, so the analog meter keeps the 99 set here and the trace keeps 15. The client takes the
// view's stored size, and only that view's item is checked.
TEST_F(MainWindowTest, ViewCommandsCheckOneViewResizeAndReassertTopMost) {
    Create();
    struct Case {
        int command;
        ViewSize size;
        int bandSize;
    };
    settings.Digital.BandSize = 99;
    const Case cases[] = {
        {IDM_ANALOG, {480, 120}, 99},  {IDM_SPECTRUM_DETAIL, {360, 128}, 0},
        {IDM_SPECTRUM, {360, 128}, 5}, {IDM_SPECTRUM_SIMPLE, {360, 128}, 15},
        {IDM_TRACE, {360, 256}, 15},   {IDM_SCOPE, {362, 128}, 15},
        {IDM_DECIBEL, {380, 70}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        system.calls.clear();
        EXPECT_EQ(main->HandleCommand(c.command), c.command);
        system.DeliverPosted();
        EXPECT_EQ(settings.Mode, c.command);
        EXPECT_EQ(settings.Digital.BandSize, c.bandSize);
        EXPECT_EQ(system.client, (Rect{0, 0, c.size.Width, c.size.Height}));
        for (int id = IDM_DECIBEL; id <= IDM_SCOPE; ++id) {
            EXPECT_EQ(system.Checked(id), id == c.command) << id;
        }
        EXPECT_EQ(system.calls.back(), "PostResize");
        // The second recorded call is the ResizeWindow, which states whether the window is asked
        // to be topmost.
        EXPECT_NE(system.calls[1].find("notopmost"), std::string::npos);
    }
    main->HandleCommand(IDM_MOSTTOP);
    EXPECT_TRUE(settings.MostTop);
    EXPECT_TRUE(system.Checked(IDM_MOSTTOP));
    system.calls.clear();
    main->HandleCommand(IDM_TRACE);
    // With MostTop on, the trace's 360x256 client becomes a 368x287 window asked to be topmost.
    EXPECT_EQ(system.calls[1], "ResizeWindow 368x287 topmost");
    main->HandleCommand(IDM_MOSTTOP);
    EXPECT_FALSE(settings.MostTop);
    EXPECT_FALSE(system.Checked(IDM_MOSTTOP));
    EXPECT_FALSE(system.topMost);
    system.calls.clear();
    // Options only asks the system for its window; no view is reapplied and nothing is resized.
    main->HandleCommand(IDM_OPTIONS);
    EXPECT_EQ(system.calls, std::vector<std::string>{"ShowOptionsWindow"});
}

TEST_F(MainWindowTest, FrameToggleReappliesTheViewAroundTheSameClientArea) {
    settings.Mode = IDM_SCOPE;
    Create();
    // The frame toggle reapplies the current view, so it returns the scope's id. Across both
    // toggles the client stays 362x128 and the stored size is unchanged.
    EXPECT_EQ(main->HandleCommand(IDM_NOFRAME), IDM_SCOPE);
    system.DeliverPosted();
    EXPECT_EQ(system.style, FramelessStyle);
    EXPECT_TRUE(system.Checked(IDM_NOFRAME));
    EXPECT_EQ(system.client, (Rect{0, 0, 362, 128}));
    EXPECT_EQ(settings.ScopeSize, (ViewSize{362, 128}));
    main->HandleCommand(IDM_NOFRAME);
    EXPECT_EQ(system.style, FramedStyle);
    EXPECT_EQ(system.client, (Rect{0, 0, 362, 128}));

    settings.Mode = NoView;
    // With no view there is nothing to reapply, and NoView comes back as it is.
    EXPECT_EQ(main->HandleCommand(IDM_NOFRAME), NoView);
    settings.Mode = IDM_NOFRAME; // only an edited file can hold this: no endless recursion
    EXPECT_EQ(main->HandleCommand(IDM_NOFRAME), IDM_NOFRAME);
}

// No view still starts capture. There is no current size, a paint copies nothing and the paint
// toggle stays off.
TEST_F(MainWindowTest, NoViewCreatesAnEmptyWindow) {
    settings.Mode = NoView;
    Create();
    EXPECT_TRUE(device->started());
    EXPECT_EQ(main->pipeline().currentViewSize(), nullptr);
    main->OnPaint();
    EXPECT_EQ(system.copies, 0);
    EXPECT_FALSE(main->paintToggle());
    for (int id = IDM_DECIBEL; id <= IDM_SCOPE; ++id) {
        EXPECT_FALSE(system.Checked(id));
    }
}

TEST_F(MainWindowTest, AFrameThatShowsNothingNewIsNotPutOnTheScreenAgain) {
    // Silence: the first frames settle, then every frame draws the same picture.
    for (const int mode : {IDM_DECIBEL, IDM_SPECTRUM, IDM_SCOPE}) {
        SCOPED_TRACE(mode);
        // A fresh recording system per mode resets its counters and call list. Create then
        // replaces the window and the device.
        system = RecordingWindowSystem();
        settings.Mode = mode;
        Create();
        system.DeliverPosted();
        // Thirty silent frames, each followed by its paint, let the levels settle so the picture
        // stops changing.
        for (int i = 0; i < 30; ++i) {
            Silence();
            main->OnPaint(); // the posted paint, if any
        }
        // Ten more silent frames must present nothing. An explicit paint still copies, a tone
        // presents at once, and the silence after it presents too because its levels are falling.
        const int posted = system.framesPresented, copies = system.copies;
        for (int i = 0; i < 10; ++i) {
            Silence();
        }
        EXPECT_EQ(system.framesPresented, posted) << "a picture the screen shows was posted again";
        main->OnPaint(); // an expose: always answered
        EXPECT_EQ(system.copies, copies + 1);
        Tone(); // sound: shown at once
        EXPECT_EQ(system.framesPresented, posted + 1);
        main->OnPaint();
        Silence(); // levels falling: still new pictures
        EXPECT_EQ(system.framesPresented, posted + 2);
    }
}

// At rest the device keeps silence back: no frame is drawn until sound comes, which is drawn
// at once, or until something else changes what a frame draws (a command, the size, the scale,
// a setting), which brings frames back until they settle again.
TEST_F(MainWindowTest, AtRestSilenceIsKeptBackUntilSoundOrAChange) {
    settings.Mode = IDM_DECIBEL;
    // The fixed fall lowers every level by a set step per frame, so the decibel meter comes to
    // rest after the tone.
    settings.LevelSmooth = SmoothFixedFall;
    Create();
    system.DeliverPosted();
    // Four hundred silent frames with their paints; the assertion below fails if the device never
    // kept one back.
    const auto settle = [&] {
        for (int i = 0; i < 400; ++i) {
            Silence();
            main->OnPaint();
        }
    };
    Tone();
    settle();
    ASSERT_GT(device->keptBack(), 0) << "silence never held";
    const int presented = system.framesPresented, kept = device->keptBack();
    for (int i = 0; i < 10; ++i) {
        Silence();
    }
    // At rest each of the ten silent buffers is kept back by the device and none is presented.
    EXPECT_EQ(device->keptBack(), kept + 10);
    EXPECT_EQ(system.framesPresented, presented);

    Tone(); // handed back and shown at once
    EXPECT_EQ(device->keptBack(), kept + 10);
    EXPECT_EQ(system.framesPresented, presented + 1);
    main->OnPaint();
    Silence(); // the levels fall: not at rest
    EXPECT_EQ(device->keptBack(), kept + 10);

    // Each entry changes what a frame draws without any sound: the topmost toggle, a restored
    // size, a display scale of 2, and ResumeFrames.
    const std::function<void()> changes[] = {
        [&] { main->HandleCommand(IDM_MOSTTOP); }, [&] { main->OnSize(SizeRestored); },
        [&] { main->OnDisplayScale(2); },
        [&] { main->ResumeFrames(); }, // the options window changed a setting
    };
    for (const auto& change : changes) {
        settle();
        const int before = device->keptBack();
        Silence();
        // One kept-back silent frame proves the window is at rest before the change. The next
        // silent frame must then be drawn rather than kept back.
        ASSERT_EQ(device->keptBack(), before + 1);
        change();
        Silence();
        EXPECT_EQ(device->keptBack(), before + 1) << "a silent frame after a change was kept back";
    }
}

// A new display scale draws the picture again for it, and that picture is shown though its
// logical pixels are those the screen showed; the same scale again changes nothing.
TEST_F(MainWindowTest, ANewDisplayScaleShowsTheViewDrawnForIt) {
    settings.Mode = IDM_DECIBEL;
    Create();
    system.DeliverPosted();
    for (int i = 0; i < 30; ++i) {
        Silence();
        main->OnPaint();
    }
    const int posted = system.framesPresented, builds = main->pipeline().backBufferBuilds();
    // Scale 2 rebuilds the back buffer once, and the next silent frame is presented though the
    // settled picture had stopped posting. Asking for scale 2 again rebuilds and presents nothing.
    main->OnDisplayScale(2);
    Silence();
    EXPECT_EQ(main->pipeline().backBuffer().scale(), 2);
    EXPECT_EQ(main->pipeline().backBufferBuilds(), builds + 1);
    EXPECT_EQ(system.framesPresented, posted + 1);
    EXPECT_TRUE(main->pipeline().backBuffer().deviceLayer().active()); // the labels, sharp
    main->OnPaint();
    main->OnDisplayScale(2);
    Silence();
    EXPECT_EQ(main->pipeline().backBufferBuilds(), builds + 1);
    EXPECT_EQ(system.framesPresented, posted + 1);
}

TEST_F(MainWindowTest, TheTraceAtRestStopsOnlyOnceItsHistoryIsBlack) {
    settings.Mode = IDM_TRACE;
    Create();
    system.DeliverPosted();
    // Twenty tone frames with their paints put sound into the trace's history.
    for (int i = 0; i < 20; ++i) {
        Tone(); // a history with sound in it
        main->OnPaint();
    }
    // The sound scrolls out over the 640 frames of the history; every frame until then is new.
    int lastPosted = 0;
    // Only frames that were presented get their paint answered, as the platform would do.
    for (int i = 1; i <= 700; ++i) {
        const int before = system.framesPresented;
        Silence();
        if (system.framesPresented > before) {
            lastPosted = i;
            main->OnPaint();
        }
    }
    // The last presented frame must fall between 620 and 660 silent frames. Stopping early would
    // freeze sound on the screen, and going on long after would present black pictures again.
    EXPECT_GE(lastPosted, 620) << "the trace stopped showing frames before its history was black";
    EXPECT_LE(lastPosted, 660);
}

TEST_F(MainWindowTest, NoViewPostsNoPaintForFramesThatShowNothing) {
    settings.Mode = NoView;
    Create();
    // Creation may already have presented something, so only what the frames themselves present is
    // counted.
    system.framesPresented = 0;
    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    EXPECT_EQ(system.framesPresented, 0);
    main->OnPaint(); // a paint the platform asks for is still answered, with nothing to copy
    EXPECT_EQ(system.copies, 0);
}

TEST_F(MainWindowTest, ProportionRuleOfTheAnalogMeter) {
    settings.Mode = IDM_ANALOG;
    Create();
    // Framed: 8 pixels of frame across, 31 down.
    struct Case {
        int edge;
        int width, height; // proposed client size
        int expectWidth, expectHeight;
    };
    const Case cases[] = {
        {EdgeLeft, 403, 120, 403, 100},
        {EdgeRight, 403, 50, 403, 100},
        {EdgeBottom, 480, 90, 360, 90},
        {EdgeTop, 100, 90, 360, 90},
        {EdgeBottomRight, 500, 100, 500, 125},
        {EdgeTopLeft, 300, 100, 400, 100},
        {EdgeTopRight, 400, 100, 400, 100},
        {EdgeBottomLeft, 401, 100, 401, 100},
        {0, 333, 77, 333, 77},
        {9, 333, 77, 333, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // Every proposal starts at 100,200 with the frame added, and in every row the left and top
        // edges must stay put.
        Rect proposed{100, 200, 100 + 8 + c.width, 200 + 31 + c.height};
        EXPECT_TRUE(main->OnSizing(c.edge, proposed));
        EXPECT_EQ(proposed.left, 100);
        EXPECT_EQ(proposed.top, 200);
        EXPECT_EQ(proposed.width() - 8, c.expectWidth);
        EXPECT_EQ(proposed.height() - 31, c.expectHeight);
    }
    // The trace has no proportion rule: OnSizing still returns true and leaves the rectangle
    // unchanged.
    main->HandleCommand(IDM_TRACE);
    Rect proposed{0, 0, 100, 100};
    EXPECT_TRUE(main->OnSizing(EdgeLeft, proposed));
    EXPECT_EQ(proposed, (Rect{0, 0, 100, 100}));
}

TEST_F(MainWindowTest, SizeBookkeepingStoresRestoredSizesOnly) {
    settings.Mode = IDM_SPECTRUM;
    Create();
    system.client = Rect{0, 0, 500, 200};
    // A minimized size is not stored and OnSize returns false. A restored 500x200 is stored in the
    // digital pair and leaves a resize pending. The next frame carries it out, and the back buffer
    // comes out 600 wide.
    EXPECT_FALSE(main->OnSize(SizeMinimized));
    EXPECT_EQ(settings.Digital.DigitalSize, (ViewSize{360, 128}));
    EXPECT_TRUE(main->OnSize(SizeRestored));
    EXPECT_EQ(settings.Digital.DigitalSize, (ViewSize{500, 200}));
    EXPECT_TRUE(main->pipeline().resizePending());
    Frame();
    EXPECT_EQ(main->pipeline().backBuffer().width(), 600);
    // The three spectrum views share the pair.
    main->HandleCommand(IDM_SPECTRUM_DETAIL);
    system.DeliverPosted();
    EXPECT_EQ(system.client, (Rect{0, 0, 500, 200}));
}

TEST_F(MainWindowTest, PaintsAlternateFrameByFrameWithRedrawLowExceptForTheScope) {
    settings.RedrawLow = true;
    Create();
    // Platform paints alone: the first copies nothing, the second copies, and so on.
    std::vector<int> copies;
    for (int paint = 0; paint < 4; ++paint) {
        main->OnPaint();
        copies.push_back(system.copies);
    }
    // With RedrawLow, paints take turns: the first and third copy nothing and the second and
    // fourth copy, so the copy count goes 0, 1, 1, 2.
    EXPECT_EQ(copies, (std::vector<int>{0, 1, 1, 2}));

    // Frames take their turns as they are drawn; only those whose paint copies post one, and
    // that paint copies even when it comes after the next frame (two frames, one paint).
    const int posted = system.framesPresented;
    Frame();
    EXPECT_EQ(system.framesPresented, posted); // its turn copies nothing: no paint at all
    Frame();
    EXPECT_EQ(system.framesPresented, posted + 1); // its turn copies
    Frame();
    main->OnPaint(); // the posted paint, merged with the third frame's turn
    EXPECT_EQ(system.copies, 3);
    main->OnPaint(); // a platform paint between frames takes the next turn: it copies
    EXPECT_EQ(system.copies, 4);
    Frame();
    EXPECT_EQ(system.framesPresented, posted + 1);

    // The scope ignores RedrawLow: three frames with their paints raise the copies from 4 to 7.
    main->HandleCommand(IDM_SCOPE);
    system.DeliverPosted();
    for (int frame = 0; frame < 3; ++frame) {
        Frame();
        main->OnPaint();
    }
    EXPECT_EQ(system.copies, 7);
    // With RedrawLow off, the trace copies at each of its two paints, from 7 to 9.
    settings.RedrawLow = false;
    main->HandleCommand(IDM_TRACE);
    system.DeliverPosted();
    Frame();
    main->OnPaint();
    Frame();
    main->OnPaint();
    EXPECT_EQ(system.copies, 9);
}

TEST_F(MainWindowTest, CtrlShowsTheSizingBorderOnlyWhenFrameless) {
    Create();
    system.calls.clear();
    main->OnKeyDown(KeyControl);
    main->OnKeyUp(KeyControl);
    EXPECT_TRUE(system.calls.empty()); // framed: nothing

    main->HandleCommand(IDM_NOFRAME);
    system.DeliverPosted();
    main->OnKeyDown(KeyControl);
    main->OnKeyDown(KeyControl); // repeats set the same bit
    EXPECT_EQ(system.style, FramelessStyle | StyleThickFrame);
    // A key pressed while Ctrl is held does not stop the Ctrl release from taking the border off.
    main->OnKeyDown('A');
    main->OnKeyUp(KeyControl);
    EXPECT_EQ(system.style, FramelessStyle);
    // A release whose press went elsewhere toggles the border on; the next press and release
    // take it off again.
    main->OnKeyUp(KeyControl);
    EXPECT_EQ(system.style, FramelessStyle | StyleThickFrame);
    main->OnKeyDown(KeyControl);
    main->OnKeyUp(KeyControl);
    EXPECT_EQ(system.style, FramelessStyle);
}

TEST_F(MainWindowTest, PopupPostsTheChoiceAndDragStartsAMove) {
    Create();
    system.calls.clear();
    system.popupChoice = 0;
    // The popup's result, 0 included, is posted as a command. OnSystemCommand ignores 0, switches
    // to a chosen view and then passes the command on to default handling, seen as "Default 106".
    main->OnRightButtonDown();
    system.popupChoice = IDM_TRACE;
    main->OnRightButtonDown();
    EXPECT_EQ(system.postedCommands, (std::vector<int>{0, IDM_TRACE}));
    EXPECT_EQ(system.calls[0], "TrackPopupMenu 300,400");
    main->OnSystemCommand(0);
    EXPECT_EQ(settings.Mode, IDM_DECIBEL);
    main->OnSystemCommand(IDM_TRACE);
    EXPECT_EQ(settings.Mode, IDM_TRACE);
    EXPECT_EQ(system.calls.back(), "Default 106");
    system.calls.clear();
    // Close only goes on to default handling.
    main->OnSystemCommand(CommandClose);
    EXPECT_EQ(system.calls, std::vector<std::string>{"Default 61536"});
    system.calls.clear();
    // A left press sets the move cursor before starting the system move.
    main->OnLeftButtonDown();
    EXPECT_EQ(system.calls, (std::vector<std::string>{"SetMoveCursor", "StartSystemMove"}));
}

TEST_F(MainWindowTest, OpenErrorsShowTheirMessageAndQuit) {
    struct Case {
        int result;
        const char* contains;
    };
    const Case cases[] = {{CaptureBadDeviceId, "MMSYSERR_BADDEVICEID"},
                          {CaptureAllocated, "MMSYSERR_ALLOCATED"},
                          {CaptureNoDriver, "MMSYSERR_NODRIVER"},
                          {CaptureNoMemory, "MMSYSERR_NOMEM"},
                          {CaptureBadFormat, "WAVERR_BADFORMAT"},
                          {CaptureErrorOther, nullptr},
                          {3, nullptr},
                          {33, nullptr}};
    // Every failed open ends creation: OnCreate returns false and quit is asked once. No item is
    // added to the menu and no buffer is queued. The five known results show a message naming
    // their error; CaptureErrorOther and the unknown values 3 and 33 show none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        system = RecordingWindowSystem();
        Create(c.result);
        EXPECT_FALSE(created);
        EXPECT_EQ(system.quits, 1);
        EXPECT_EQ(system.messages.size(), c.contains ? 1u : 0u);
        if (c.contains) {
            EXPECT_NE(system.messages[0].find(c.contains), std::string::npos);
        }
        EXPECT_EQ(system.MenuText().find("101"), std::string::npos); // nothing else set up
        EXPECT_EQ(device->addCount, 0);
    }
    // With no language chosen, the message is the Japanese source text, in full.
    EXPECT_EQ(std::string(CaptureErrorMessage(CaptureAllocated)),
              "エラーが発生しました。\n\nエラー内容：MMSYSERR_ALLOCATED\n"
              "指定されたリソースはすでに割り当てられています。\n\n"
              "ほかのプログラム(例：インスタントメッセンジャー等）が\n"
              "録音を開始していないかどうかを確認の上、\nプログラムを再起動してください。");
}

// The menu's items and the messages in English: every item the program adds is English, and
// its access keys collide no more often than the Japanese ones do.
TEST_F(MainWindowTest, MenuAndMessagesInEnglish) {
    // Counts repeated access keys among the added items, lowercased. Sorting and then std::unique
    // keep one of each, so keys d, a, d give 3 - 2 = 1 collision.
    const auto keyCollisions = [this] {
        std::vector<char> keys;
        for (const MenuItem& m : system.menu) {
            const size_t amp = m.label.find('&');
            if (m.id >= IDM_DECIBEL && amp != std::string::npos && amp + 1 < m.label.size()) {
                keys.push_back(static_cast<char>(std::tolower(m.label[amp + 1])));
            }
        }
        std::sort(keys.begin(), keys.end());
        return static_cast<int>(keys.size()) -
               static_cast<int>(std::unique(keys.begin(), keys.end()) - keys.begin());
    };
    Create();
    const int japaneseCollisions = keyCollisions();
    const std::vector<MenuItem> japanese = system.menu;

    UseUiLanguage(UiLanguage::English);
    system = RecordingWindowSystem();
    // The failing playing source has no effect here, because the recording device is the stored
    // source. It matters only below, once WhatIsPlaying is stored.
    Create(CaptureOk, CaptureNoDriver);
    ASSERT_EQ(system.menu.size(), japanese.size());
    const std::string expected[] = {"&Decibel meter",
                                    "&Analog meter",
                                    "Spectrum analyzer (&high detail)",
                                    "&Spectrum analyzer",
                                    "Spectrum analyzer (simpl&e)",
                                    "&Trace",
                                    "&Oscilloscope",
                                    "",
                                    "Al&ways on top",
                                    "No &frame",
                                    "Options",
                                    "",
                                    "&Recording device",
                                    "What is &playing"};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(system.menu[i].id, japanese[i].id);
        EXPECT_EQ(system.menu[i].label, expected[i]);
    }
    EXPECT_LE(keyCollisions(), japaneseCollisions);
    EXPECT_STREQ(CaptureErrorMessage(CaptureNoDriver),
                 "An error has occurred.\n\nError: MMSYSERR_NODRIVER\nNo device driver is present."
                 "\n\nNo sound device that can record\nwas found on your computer.\n"
                 "Connect a device that can record and try again.");
    settings.Source = CaptureSource::WhatIsPlaying;
    system = RecordingWindowSystem();
    Create(CaptureOk, CaptureNoDriver);
    // Japanese is restored before the assertions, so a failing one cannot leave English chosen for
    // the tests that follow.
    UseUiLanguage(UiLanguage::Japanese);
    ASSERT_EQ(system.messages.size(), 1u);
    EXPECT_EQ(system.messages[0].rfind("An error has occurred.\n\nError: What is playing", 0), 0u);
}

TEST_F(MainWindowTest, SourceCommandsReopenTheDeviceLiveAndMoveTheCheckMark) {
    settings.Mode = IDM_SPECTRUM_DETAIL;
    Create();
    // Each step stops the device once and opens it once more, then starts it. Both buffers are
    // queued again with none counted dirty, and only the chosen source is checked. Choosing the
    // source already in use still reopens it.
    EXPECT_EQ(device->selected, CaptureSource::RecordingDevice);
    Frame();
    const struct {
        int command;
        CaptureSource source;
    } steps[] = {{IDM_SOURCE_PLAYING, CaptureSource::WhatIsPlaying},
                 {IDM_SOURCE_PLAYING, CaptureSource::WhatIsPlaying},
                 {IDM_SOURCE_RECORDING, CaptureSource::RecordingDevice}};
    int opens = device->openCount;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        system.calls.clear();
        const int stops = device->stopCount;
        main->OnSystemCommand(step.command);
        EXPECT_EQ(device->stopCount, stops + 1);
        EXPECT_EQ(device->openCount, ++opens);
        EXPECT_EQ(device->selected, step.source);
        EXPECT_EQ(settings.Source, step.source);
        EXPECT_TRUE(device->started());
        EXPECT_EQ(device->queued(), 2u) << "both buffers go back to the reopened device";
        EXPECT_EQ(device->addedDirty, 0);
        EXPECT_EQ(system.Checked(IDM_SOURCE_PLAYING), step.source == CaptureSource::WhatIsPlaying);
        EXPECT_EQ(system.Checked(IDM_SOURCE_RECORDING),
                  step.source == CaptureSource::RecordingDevice);
        EXPECT_TRUE(system.messages.empty());
        EXPECT_EQ(settings.Mode, IDM_SPECTRUM_DETAIL) << "the view stays";
        Frame(); // frames go on
    }
    EXPECT_EQ(system.quits, 0);
}

TEST_F(MainWindowTest, WhatIsPlayingThatCannotBeRecordedFallsBackToTheRecordingDevice) {
    // At start: one message, then the recording device, checked and stored.
    settings.Source = CaptureSource::WhatIsPlaying;
    // Stored WhatIsPlaying cannot open, so creation still succeeds on the recording device. It
    // shows the playback message once and stores and checks the recording device.
    Create(CaptureOk, CaptureNoDriver);
    ASSERT_TRUE(created);
    ASSERT_EQ(system.messages.size(), 1u);
    EXPECT_EQ(system.messages[0], PlaybackCaptureErrorMessage());
    EXPECT_EQ(device->selected, CaptureSource::RecordingDevice);
    EXPECT_EQ(settings.Source, CaptureSource::RecordingDevice);
    EXPECT_TRUE(system.Checked(IDM_SOURCE_RECORDING));
    EXPECT_FALSE(system.Checked(IDM_SOURCE_PLAYING));
    EXPECT_TRUE(device->started());

    // Chosen while running: the same.
    system.messages.clear();
    main->OnSystemCommand(IDM_SOURCE_PLAYING);
    EXPECT_EQ(system.messages, std::vector<std::string>{PlaybackCaptureErrorMessage()});
    EXPECT_EQ(settings.Source, CaptureSource::RecordingDevice);
    EXPECT_TRUE(system.Checked(IDM_SOURCE_RECORDING));
    EXPECT_TRUE(device->started());
    EXPECT_EQ(system.quits, 0);

    // Neither source at start: both messages, and the program ends as described.
    system = RecordingWindowSystem();
    settings.Source = CaptureSource::WhatIsPlaying;
    // When neither source opens at start there are two messages, the second naming the recording
    // device's error. Creation fails and quit is asked once.
    Create(CaptureAllocated, CaptureBadDeviceId);
    EXPECT_FALSE(created);
    ASSERT_EQ(system.messages.size(), 2u);
    EXPECT_NE(system.messages[1].find("MMSYSERR_ALLOCATED"), std::string::npos);
    EXPECT_EQ(system.quits, 1);
}

TEST_F(MainWindowTest, ARecordingDeviceLostWhileSwitchingLeavesTheWindowToTryAgain) {
    Create();
    // A failed switch shows the error, leaves the device stopped and does not quit. A second try
    // opens it, and OnDestroy then leaves no buffer queued.
    main->OnSystemCommand(IDM_SOURCE_PLAYING);
    device->openResult = CaptureNoDriver;
    main->OnSystemCommand(IDM_SOURCE_RECORDING);
    ASSERT_EQ(system.messages.size(), 1u);
    EXPECT_NE(system.messages[0].find("MMSYSERR_NODRIVER"), std::string::npos);
    EXPECT_EQ(system.quits, 0) << "a running monitor is not ended by a failed switch";
    EXPECT_FALSE(device->started());
    device->openResult = CaptureOk;
    main->OnSystemCommand(IDM_SOURCE_RECORDING);
    EXPECT_TRUE(device->started());
    Frame();
    main->OnDestroy();
    EXPECT_EQ(device->queued(), 0u);
}

// The submenu's entries as text: a checked item with '*', a disabled one in brackets.
std::string EntriesText(const std::vector<MenuItem>& entries) {
    std::string text;
    for (const MenuItem& m : entries) {
        text += m.enabled ? std::to_string(m.id) + ":" + m.label : "[" + m.label + "]";
        text += m.checked ? "* " : " ";
    }
    return text;
}

TEST_F(MainWindowTest, TheProgramSubmenuListsThePlayingProgramsEachTimeItOpens) {
    // English gives the submenu texts this test compares against; Japanese is restored at the end
    // of the test.
    UseUiLanguage(UiLanguage::English);
    Create();
    const struct {
        const char* what;
        PlayingPrograms programs;
        CaptureSource source;
        const char* chosen;
        std::string expected;
    } cases[] = {
        {"two programs, an ampersand escaped",
         {ProgramSupport::Supported, {"Player", "Tom & Jerry"}},
         CaptureSource::RecordingDevice,
         "",
         "120:Player 121:Tom && Jerry "},
        {"the chosen one checked",
         {ProgramSupport::Supported, {"Player", "Game"}},
         CaptureSource::OneProgram,
         "Game",
         "120:Player 121:Game* "},
        {"the chosen one listed while it plays nothing",
         {ProgramSupport::Supported, {"Player"}},
         CaptureSource::OneProgram,
         "Game",
         "120:Player 121:Game* "},
        {"the chosen name unchecked while another source records",
         {ProgramSupport::Supported, {"Game"}},
         CaptureSource::WhatIsPlaying,
         "Game",
         "120:Game "},
        {"nothing playing",
         {ProgramSupport::Supported, {}},
         CaptureSource::RecordingDevice,
         "",
         "[No program is playing] "},
        {"nothing playing, one chosen",
         {ProgramSupport::Supported, {}},
         CaptureSource::OneProgram,
         "Game",
         "[No program is playing] 120:Game* "},
        {"an older Windows",
         {ProgramSupport::OlderWindows, {"Player"}},
         CaptureSource::RecordingDevice,
         "",
         "[Not available on this version of Windows (Windows 11 or later is needed)] "},
        {"a device of a file",
         {},
         CaptureSource::RecordingDevice,
         "",
         "[Not available with this source] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        device->programs = c.programs;
        settings.Source = c.source;
        settings.Program = c.chosen;
        const int lists = device->listCount;
        EXPECT_EQ(EntriesText(system.OpenSubmenu(IDM_SOURCE_PROGRAM)), c.expected);
        // The device is asked for its programs at every opening, so the list is never left over
        // from an earlier one.
        EXPECT_EQ(device->listCount, lists + 1) << "asked again at every opening";
    }

    // More programs than identifiers: the first ones, and the chosen one in the last place.
    device->programs = {ProgramSupport::Supported, {}};
    settings.Source = CaptureSource::OneProgram;
    for (int i = 0; i < MaxListedPrograms + 5; ++i) {
        device->programs.names.push_back(std::to_string(i) + "p");
    }
    settings.Program = "late";
    const std::vector<MenuItem>& entries = system.OpenSubmenu(IDM_SOURCE_PROGRAM);
    ASSERT_EQ(entries.size(), static_cast<size_t>(MaxListedPrograms));
    EXPECT_EQ(entries.back().id, IDM_PROGRAM_LAST);
    EXPECT_EQ(entries.back().label, "late");
    EXPECT_TRUE(entries.back().checked);
    UseUiLanguage(UiLanguage::Japanese);
}

TEST_F(MainWindowTest, ChoosingAProgramRecordsItAndTheThreeSourcesAreOneChoice) {
    Create();
    device->programs = {ProgramSupport::Supported, {"Player", "Game"}};
    system.OpenSubmenu(IDM_SOURCE_PROGRAM);
    // The id refers to the list as it was when the menu opened: IDM_PROGRAM_FIRST + 1 still means
    // "Game" though the device's list has changed.
    device->programs.names = {"Game"}; // the list changes while the menu is open
    main->OnSystemCommand(IDM_PROGRAM_FIRST + 1);
    EXPECT_EQ(settings.Source, CaptureSource::OneProgram);
    EXPECT_EQ(settings.Program, "Game") << "the item listed at the opening";
    EXPECT_EQ(device->selected, CaptureSource::OneProgram);
    EXPECT_EQ(device->selectedProgram, "Game");
    EXPECT_TRUE(device->started());
    EXPECT_TRUE(system.Checked(IDM_SOURCE_PROGRAM));
    EXPECT_FALSE(system.Checked(IDM_SOURCE_PLAYING));
    EXPECT_FALSE(system.Checked(IDM_SOURCE_RECORDING));
    Frame();

    // An identifier the last listing did not give changes nothing.
    const int opens = device->openCount;
    // An id beyond the last listing is ignored: no reopen, and the stored program stays.
    main->OnSystemCommand(IDM_PROGRAM_FIRST + 5);
    EXPECT_EQ(device->openCount, opens);
    EXPECT_EQ(settings.Program, "Game");

    // Choosing what is playing moves the check mark off the program item, since the three sources
    // are one choice.
    main->OnSystemCommand(IDM_SOURCE_PLAYING);
    EXPECT_FALSE(system.Checked(IDM_SOURCE_PROGRAM));
    EXPECT_TRUE(system.Checked(IDM_SOURCE_PLAYING));

    // Stored and found again at the next start.
    main->OnSystemCommand(IDM_PROGRAM_FIRST);
    main->OnDestroy();
    Settings loaded;
    InitSettings(loaded, path, 1080);
    TransferSettings(loaded, path, TransferLoad);
    EXPECT_EQ(loaded.Source, CaptureSource::OneProgram);
    EXPECT_EQ(loaded.Program, "Player");
    settings = loaded;
    system = RecordingWindowSystem();
    Create();
    EXPECT_EQ(device->selected, CaptureSource::OneProgram);
    EXPECT_EQ(device->selectedProgram, "Player");
    EXPECT_TRUE(system.Checked(IDM_SOURCE_PROGRAM));
}

TEST_F(MainWindowTest, AProgramThatCannotBeRecordedFallsBackToWhatIsPlayingThenTheDevice) {
    const struct {
        const char* what;
        int playingResult;
        CaptureSource recorded;
        size_t messages;
    } cases[] = {
        {"what is playing records", CaptureOk, CaptureSource::WhatIsPlaying, 1},
        {"neither records", CaptureNoDriver, CaptureSource::RecordingDevice, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // At start.
        system = RecordingWindowSystem();
        settings.Source = CaptureSource::OneProgram;
        settings.Program = "Game";
        // Built by hand rather than with Create, so programOpenResult is set on the device before
        // OnCreate opens it.
        main.reset();
        device = std::make_unique<ScriptedCaptureDevice>(CaptureOk, c.playingResult);
        device->programOpenResult = CaptureNotSupported;
        main = std::make_unique<MainWindow>(settings, path, window, *device, system);
        system.window = main.get();
        ASSERT_TRUE(main->OnCreate());
        // The first message is always the program one. A second follows only when what is playing
        // fails too.
        ASSERT_EQ(system.messages.size(), c.messages);
        EXPECT_EQ(system.messages[0], ProgramCaptureErrorMessage());
        EXPECT_EQ(settings.Source, c.recorded);
        EXPECT_EQ(device->selected, c.recorded);
        EXPECT_FALSE(system.Checked(IDM_SOURCE_PROGRAM));
        EXPECT_TRUE(system.Checked(c.recorded == CaptureSource::WhatIsPlaying
                                       ? IDM_SOURCE_PLAYING
                                       : IDM_SOURCE_RECORDING));
        EXPECT_TRUE(device->started());

        // Chosen while running.
        system.messages.clear();
        device->programs = {ProgramSupport::Supported, {"Game"}};
        system.OpenSubmenu(IDM_SOURCE_PROGRAM);
        main->OnSystemCommand(IDM_PROGRAM_FIRST);
        EXPECT_EQ(system.messages.size(), c.messages);
        EXPECT_EQ(settings.Source, c.recorded);
        EXPECT_FALSE(system.Checked(IDM_SOURCE_PROGRAM));
        EXPECT_TRUE(device->started());
        EXPECT_EQ(system.quits, 0);
    }
}

TEST(WindowPlacement, AWindowNoScreenShowsGoesOntoTheNearestScreenAndAnyOtherStays) {
    // The second screen spans x 1920 to 3200 and y -200 to 824.
    const std::vector<Rect> screens = {{0, 0, 1920, 1040}, {1920, -200, 3200, 824}};
    const struct {
        Rect window;
        Point expected;
    } cases[] = {
        {{50, 880, 418, 1039}, {50, 880}},          // on the first screen
        {{1900, 1000, 2268, 1159}, {1900, 1000}},   // partly on it: stays as stored
        {{2000, -300, 2368, -141}, {2000, -300}},   // partly on the second, above the first
        {{-32000, -32000, -31632, -31841}, {0, 0}}, // a minimized window's corner
        {{5000, 400, 5368, 559}, {2832, 400}},      // right of the second: inside its right edge
        {{100, 5000, 468, 5159}, {100, 881}},       // below the first
        {{-9000, 500, -5000, 9000}, {0, 0}},        // larger than any screen: its top-left part
        {{INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX}, {3190, 814}}, // an edited file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.left) + "," + std::to_string(c.window.top));
        const Point placed = PlaceOnScreen(c.window, screens);
        EXPECT_EQ(placed.x, c.expected.x);
        EXPECT_EQ(placed.y, c.expected.y);
    }
    // With an empty screen list the stored corner is returned unchanged.
    const Point unknown = PlaceOnScreen(Rect{-5000, -5000, -4000, -4900}, {});
    EXPECT_EQ(unknown.x, -5000) << "with no screen known, the stored corner stays";
}

TEST_F(MainWindowTest, AStoredPositionNoScreenShowsIsMovedOntoOneAtStart) {
    system.position = Point{-4000, 3000}; // a monitor since unplugged
    Create();
    EXPECT_EQ(system.position.x, 0);
    // 101 is the decibel meter's 70-pixel client plus 31 pixels of frame, so the window's bottom
    // meets the screen's bottom at 1040.
    EXPECT_EQ(system.position.y, 1040 - 101); // above the bottom by the decibel meter's height
    EXPECT_NE(std::find(system.calls.begin(), system.calls.end(), "MoveWindow 0,939"),
              system.calls.end());
}

TEST_F(MainWindowTest, AWindowClosedWhileMinimizedStoresItsNormalPosition) {
    Create();
    system.position = Point{120, 300};
    system.minimized = true; // closed from the task bar, or at logoff
    // The saved position is the window's normal one, 120,300, even though it is closed while
    // minimized.
    main->OnDestroy();
    Settings saved;
    InitSettings(saved, path, 1080);
    TransferSettings(saved, path, TransferLoad);
    EXPECT_EQ(saved.WinX, 120);
    EXPECT_EQ(saved.WinY, 300);
}

TEST_F(MainWindowTest, AWindowGoneWithoutItsDestructionStopsTheDeviceBeforeItsBuffersGo) {
    // Start-up ends early when the options window cannot be made: the window's logic goes
    // without OnDestroy, and the device must not be left writing into the freed buffers.
    Create();
    Frame();
    main.reset();
    EXPECT_EQ(device->stopCount, 1);
    EXPECT_EQ(device->queued(), 0u);
    // After destruction the device refuses a delivery, so nothing is written into the freed
    // buffers.
    EXPECT_FALSE(device->Deliver(std::vector<unsigned char>(2048).data(), 2048));
}

TEST(GlassPicture, AlphaIsWhatGdiAndGdiPlusLeaveBehind) {
    // A row of black, a colour, a dark grey and an almost-black pixel, then a pixel past the
    // width that must not be read.
    const uint32_t picture[2][5] = {
        {0xFF000000u, 0xFF18F018u, 0xFF0A0A0Au, 0xFF000001u, 0xDEADBEEFu},
        {0xFF000000u, 0xFFFA6464u, 0xFF000000u, 0xFF010000u, 0xDEADBEEFu},
    };
    uint32_t out[2][4] = {};
    // Every view but the analog meter is GDI's: every pixel over glass.
    MakeGlassPicture(&picture[0][0], 5, 4, 2, OpaquePixels::None, &out[0][0]);
    EXPECT_EQ(out[0][0], 0x00000000u);
    EXPECT_EQ(out[0][1], 0x0018F018u);
    EXPECT_EQ(out[1][1], 0x00FA6464u);
    EXPECT_EQ(out[1][3], 0x00010000u);
    // The analog meter: its GDI+ drawing opaque, its black GDI background clear glass.
    MakeGlassPicture(&picture[0][0], 5, 4, 2, OpaquePixels::AllButBlack, &out[0][0]);
    EXPECT_EQ(out[0][0], 0x00000000u);
    EXPECT_EQ(out[0][1], 0xFF18F018u);
    EXPECT_EQ(out[0][2], 0xFF0A0A0Au);
    EXPECT_EQ(out[0][3], 0xFF000001u);
    EXPECT_EQ(out[1][2], 0x00000000u);
    EXPECT_EQ(out[1][3], 0xFF010000u);
}

TEST_F(MainWindowTest, FramesAreDrawnInTheMemoryTheWindowShowsThemFrom) {
    // The window allocates its frame memory from this HeapPixelMemory. The back buffer's pixels
    // must be one of its blocks, and resetting the window returns every block.
    HeapPixelMemory memory;
    system.frameMemory = &memory;
    settings.Mode = IDM_SPECTRUM;
    Create();
    Frame();
    main->OnPaint();
    ASSERT_GT(system.copies, 0);
    EXPECT_TRUE(memory.Holds(main->pipeline().backBuffer().pixels()));
    main.reset(); // the window's logic gives its blocks back before the window goes
    EXPECT_TRUE(memory.blocks.empty());
}

TEST(WindowPixels, PictureInsideTheBorderWithBlackAsGlassWhenTranslucent) {
    Surface picture(3, 2);
    picture.SetPixel(1, 0, Rgb(24, 240, 24));
    // The almost-black pixel sits in the hidden third column and must not appear. Window pixel 2,2
    // shows picture pixel 1,1, which is black.
    picture.SetPixel(2, 1, Rgb(1, 0, 0));
    WindowFrame frame;
    frame.picture = &picture;
    frame.pictureWidth = 2; // the picture's third column is not shown
    frame.pictureHeight = 2;
    frame.width = 4;
    frame.height = 4;
    frame.border = 1;
    frame.borderColour = 0x606060;
    // A 4x4 window with a 1-pixel border leaves exactly the 2x2 picture inside, so the picture
    // fills the window.
    ASSERT_TRUE(frame.PictureFillsWindow());
    // The border colour is written with full alpha. Black inside the picture becomes GlassPixel
    // only when glass is on.
    const uint32_t B = 0xFF606060u, G = 0xFF18F018u;
    struct Case {
        bool glass;
        uint32_t black;
    } cases[] = {{false, 0xFF000000u}, {true, GlassPixel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glass);
        frame.glass = c.glass;
        uint32_t out[4][5] = {}; // a stride of 5: the fifth column is never written
        out[0][4] = out[3][4] = 0x12345678u;
        WriteWindowPixels(frame, &out[0][0], 5);
        const uint32_t expected[4][4] = {
            {B, B, B, B}, {B, c.black, G, B}, {B, c.black, c.black, B}, {B, B, B, B}};
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(out[y][x], expected[y][x]) << x << "," << y;
            }
        }
        EXPECT_EQ(out[0][4], 0x12345678u);
        EXPECT_EQ(out[3][4], 0x12345678u);
    }
    // A 5-wide window no longer matches 2 + 2 border pixels, so the picture does not fill it until
    // a frame of the new size comes.
    frame.width = 5; // a resize waiting for its frame
    EXPECT_FALSE(frame.PictureFillsWindow());
}

TEST_F(MainWindowTest, OnlyTheAnalogMetersPictureHasOpaquePixelsOverGlass) {
    // After one frame and its paint, the last copy's opaque mode is AllButBlack for the analog
    // meter and None for every other view.
    for (const int mode : {IDM_DECIBEL, IDM_ANALOG, IDM_SPECTRUM, IDM_TRACE, IDM_SCOPE}) {
        SCOPED_TRACE(mode);
        system = RecordingWindowSystem();
        settings.Mode = mode;
        Create();
        system.DeliverPosted();
        Frame();
        main->OnPaint();
        ASSERT_GT(system.copies, 0);
        EXPECT_EQ(system.lastOpaque,
                  mode == IDM_ANALOG ? OpaquePixels::AllButBlack : OpaquePixels::None);
    }
}

TEST_F(MainWindowTest, DestructionStopsCaptureThenSavesThePosition) {
    settings.Mode = IDM_TRACE;
    Create();
    Frame();
    system.position = Point{-7, 33};
    // Destruction stops the device once, leaves no buffer queued and asks to quit. The file then
    // holds the trace's mode as 106 and the position, negative x included.
    main->OnDestroy();
    EXPECT_EQ(device->stopCount, 1);
    EXPECT_EQ(device->queued(), 0u);
    EXPECT_EQ(system.quits, 1);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("MODE=106\n"), std::string::npos);
    EXPECT_NE(text.str().find("WIN_X=-7\nWIN_Y=33\n"), std::string::npos);
    EXPECT_FALSE(device->Deliver(std::vector<unsigned char>(2048).data(), 2048));
}

} // namespace
} // namespace ondrel
