#pragma once

// The main window on Qt 6 Widgets: the window system the main window's logic talks to, and
// the source of its messages (size, paint, keys, mouse, close).

#include "app/MainWindow.h"
#include "app/WindowSystem.h"
#include "app/qt/CompositorWatch.h"
#include "app/qt/X11Presenter.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace ondrel {

class QtMainWindow : public QWidget, public WindowSystem {
public:
    QtMainWindow();

    // The logic's BackBuffer keeps its pixels in memory this window shares with the X server
    // where it can, so frames are shown from where they are drawn: the logic must go before
    // the window, or be unset (nullptr) first.
    void SetLogic(MainWindow* logic);
    // Where the window's outer top-left corner goes when it is first shown.
    void SetInitialPosition(int x, int y);
    void SetShowOptions(std::function<void()> show) { showOptions_ = std::move(show); }

    // WindowSystem
    uint32_t GetStyle() const override { return style_; }
    void SetStyle(uint32_t style) override;
    Rect AdjustWindowRect(Rect client, uint32_t style) const override;
    void ResizeWindow(int outerWidth, int outerHeight, bool topMost) override;
    void SetTopMost(bool topMost) override;
    void RecomputeFrame(FrameChange change) override;
    Rect GetClientRect() const override;
    Rect GetWindowRect() const override;
    Rect GetNormalWindowRect() const override { return GetWindowRect(); }
    void MoveWindow(Point topLeft) override;
    std::vector<Rect> ScreenWorkAreas() const override;
    void PostPaint() override;
    void PostResize() override;
    void PostSystemCommand(int id) override;
    void PostQuit() override;
    void DefaultSystemCommand(int id) override;
    void InsertMenuEntry(int position, const MenuItem& item) override;
    void RemoveMenuItem(int id) override;
    void SetMenuCheck(int id, bool checked) override;
    Point CursorPosition() const override;
    int TrackPopupMenu(Point at) override;
    void SetMoveCursor() override;
    void StartSystemMove() override;
    // The glass on Linux is decided by colour alone (black shows as glass): `opaque` is unused.
    void CopyToWindow(const Surface& picture, int width, int height, OpaquePixels opaque) override;
    void ShowOptionsWindow() override;
    void ShowMessage(std::string_view text) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Whether the picture (with the border this window draws) covers the whole window.
    bool PictureFillsWindow() const;
    // Writes the whole window's pixels, the border and the picture, `stride` pixels a row.
    void FillWindowPixels(uint32_t* to, size_t stride) const;
    // Copies the picture into the backing store's image when the window shows nothing else;
    // false when a painter must draw it.
    bool CopyPictureIntoBackingStore();
    // The paint of a frame in an opaque window on X11: the picture goes to the window from
    // shared memory, past Qt's backing store; through Qt when it cannot.
    void PaintDirectly();
    void ApplyFlags();
    const QImage& ShownImage();
    // Makes the window translucent or opaque as a compositor starts or stops.
    void FollowCompositor(bool running);
    // The width of the frame this window draws around its client area (frameless only).
    int Border() const;
    QColor BorderColour() const; // the drawn border's, by the style
    void RememberProgramSize(QSize size);
    bool IsProgramSize(QSize size) const;
    // Tells the window manager the proportion the current view keeps while the user sizes it.
    void UpdateSizeHints();
    Qt::Edges SizingEdgesAt(QPoint position) const;
    int ShowMenu(QPoint topLeft, bool bottomAligned);

    MainWindow* logic_ = nullptr;
    std::function<void()> showOptions_;
    uint32_t style_ = CreationStyle;
    bool topMost_ = false;
    bool destroyed_ = false;
    bool wasMinimized_ = false;
    bool wasMaximized_ = false;
    // The sizes the program itself asked for lately: a window manager may confirm one late,
    // after a newer one, and none of them is the user's.
    QSize programmaticSize_; // the last one
    std::array<QSize, 4> programSizes_{};
    size_t nextProgramSize_ = 0;
    QPoint initialPosition_;
    bool placed_ = false;
    std::vector<MenuItem> menu_;
    // What the window shows: the copied picture itself, read at the paint; a translucent
    // window (a compositor runs) shows it with black as glass, converted as it is put.
    bool translucent_ = false;
    const Surface* picture_ = nullptr;
    QSize pictureSize_;
    QImage wrapped_; // over picture_'s pixels
    const uint32_t* wrappedPixels_ = nullptr;
    QImage shown_;
    CompositorWatch compositorWatch_;
    std::unique_ptr<X11Presenter> presenter_;
    bool logicPainted_ = false; // the next paint event only shows what is there
};

} // namespace ondrel
