#pragma once

// The main window on Qt 6 Widgets: the window system the main window's logic talks to, and
// the source of its messages (size, paint, keys, mouse, close).

#include "app/MainWindow.h"
#include "app/WindowSystem.h"
#include "app/qt/CompositorWatch.h"
#include "app/qt/FramePresenter.h"
#include "app/qt/WindowSizing.h"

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

    // The logic's frames may be drawn in memory of this window's (FrameMemory): the logic
    // must go before the window, or be unset (nullptr) first.
    void SetLogic(MainWindow* logic) { logic_ = logic; }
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
    // Shows the frame at once: the logic copies it (OnPaint) and the presenter puts it on the
    // screen, past Qt's paint; Qt paints it where the presenter cannot.
    void PresentFrame() override;
    PixelMemory* FrameMemory() override { return presenter_->FrameMemory(); }
    void PostResize() override;
    void PostSystemCommand(int id) override;
    void PostQuit() override;
    void DefaultSystemCommand(int id) override;
    void InsertMenuEntry(int position, const MenuItem& item) override;
    void RemoveMenuItem(int id) override;
    void SetMenuCheck(int id, bool checked) override;
    void SetSubmenuEntries(int id, const std::vector<MenuItem>& entries) override;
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
    // What the window shows now: the copied picture in the border this window draws.
    WindowFrame CurrentFrame() const;
    // Device pixels to a logical one where that is a whole number (the picture is then shown
    // with each pixel a block of that size); 0 where it is not (Qt scales the picture).
    int WholeScale() const;
    // Copies the picture into the backing store's image when the window shows nothing else;
    // false when a painter must draw it.
    bool CopyPictureIntoBackingStore();
    // Puts the copied picture on the screen through the presenter; through Qt's paint when
    // the presenter cannot.
    void PresentCopied();
    void ApplyFlags();
    const QImage& ShownImage();
    // Makes the window translucent or opaque as a compositor starts or stops.
    void FollowCompositor(bool running);
    // The width of the frame this window draws around its client area (frameless only).
    int Border() const;
    QColor BorderColour() const; // the drawn border's, by the style
    // Tells the window manager the proportion the current view keeps while the user sizes it.
    void UpdateSizeHints();
    Qt::Edges SizingEdgesAt(QPoint position) const;
    int ShowMenu(QPoint topLeft, bool bottomAligned);
    // Adds `items` to `menu` as actions, consecutive radio items as one group; the submenus
    // ask the window for their entries as they open.
    void AddMenuActions(QMenu& menu, const std::vector<MenuItem>& items);

    MainWindow* logic_ = nullptr;
    std::function<void()> showOptions_;
    uint32_t style_ = CreationStyle;
    bool topMost_ = false;
    bool destroyed_ = false;
    bool wasMinimized_ = false;
    bool wasMaximized_ = false;
    WindowSizing sizing_{*this};
    std::vector<MenuItem> menu_;
    // The submenu showing now and the item it belongs to, while SetSubmenuEntries may fill it.
    QMenu* openingSubmenu_ = nullptr;
    int openingSubmenuId_ = 0;
    // What the window shows: the copied picture itself, read at the paint; a translucent
    // window (a compositor runs) shows it with black as glass, converted as it is put.
    bool translucent_ = false;
    const Surface* picture_ = nullptr;
    QSize pictureSize_;
    QImage wrapped_; // over picture_'s pixels
    const uint32_t* wrappedPixels_ = nullptr;
    QImage shown_;
    CompositorWatch compositorWatch_;
    std::unique_ptr<FramePresenter> presenter_;
    bool logicPainted_ = false; // the next paint event only shows what is there
};

} // namespace ondrel
