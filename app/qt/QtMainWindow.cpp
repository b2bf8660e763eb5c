#include "app/qt/QtMainWindow.h"

#include "app/qt/BackingStorePresenter.h"
#include "app/qt/X11Desktop.h"
#include "app/qt/X11Presenter.h"
#include "language/UiText.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstring>

namespace ondrel {
namespace {

// A frameless window draws its own frame inside the Qt window, around the client area: a thin
// border of one pixel, or, while Ctrl shows the sizing border, a wider one the user can size
// the window by.
constexpr int ThinBorder = 1;
constexpr int SizingBorder = 4;
const QColor ThinBorderColour(96, 96, 96);
const QColor SizingBorderColour(176, 176, 176);

// The width of the frame the program draws itself for a window of `style`: none for a framed
// window (its frame is the window manager's), one pixel or the sizing border for a frameless one.
int DrawnBorderOf(uint32_t style) {
    if ((style & StyleCaption) == StyleCaption) {
        return 0;
    }
    if (style & StyleThickFrame) {
        return SizingBorder;
    }
    return (style & StyleBorder) ? ThinBorder : 0;
}

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QtMainWindow::QtMainWindow() {
    setWindowTitle(QString::fromUtf8(MainWindowTitle));
    // Glass (a translucent window) only where a compositor can show it; an opaque window
    // elsewhere shows the picture as it is, without a conversion or a clear per frame.
    // Watched before the first look, so that a compositor starting in between is not missed.
    compositorWatch_.Start([this](bool running) { FollowCompositor(running); });
    translucent_ = CompositorRunning();
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    setAttribute(Qt::WA_OpaquePaintEvent, !translucent_);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The platform's standard window menu, which the program extends.
    // (On Windows the system's own, in its language; here Ondrel's, in the language in use.)
    menu_ = {{CommandRestore, Translated(SourceText("元のサイズに戻す(&R)"))},
             {CommandMove, Translated(SourceText("移動(&M)"))},
             {CommandSize, Translated(SourceText("サイズ変更(&S)"))},
             {CommandMinimize, Translated(SourceText("最小化(&N)"))},
             {CommandMaximize, Translated(SourceText("最大化(&X)"))},
             {0, "", false, true},
             {CommandClose, Translated(SourceText("閉じる(&C)\tAlt+F4"))}};
    // Frames go to the X server from shared memory on X11; elsewhere (Wayland) into Qt's
    // backing store, paced by the compositor.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        presenter_ = std::make_unique<X11Presenter>();
    } else {
        presenter_ = std::make_unique<BackingStorePresenter>([this] { PresentCopied(); });
    }
    ApplyFlags();
    resize(1, 1); // the window has no size of its own until a view is applied
}

int QtMainWindow::Border() const {
    return DrawnBorderOf(style_);
}

QColor QtMainWindow::BorderColour() const {
    return style_ & StyleThickFrame ? SizingBorderColour : ThinBorderColour;
}

void QtMainWindow::ApplyFlags() {
    Qt::WindowFlags flags = Qt::Window;
    if ((style_ & StyleCaption) == StyleCaption) {
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::CustomizeWindowHint;
        if (style_ & StyleMinimizeBox) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    if (topMost_) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    if (windowHandle() != nullptr && windowHandle()->handle() != nullptr) {
        // A window that exists changes its frame and stacking in place (QWidget's own
        // setWindowFlags would hide it and show it again: a flicker, and on some desktops a
        // new place). Asking again with the same flags re-asserts the top-most state.
        overrideWindowFlags(flags);
        windowHandle()->setFlags(flags);
        UpdateSizeHints();
    } else if (flags != windowFlags()) {
        setWindowFlags(flags);
    }
}

void QtMainWindow::SetStyle(uint32_t style) {
    style_ = style;
    ApplyFlags();
}

Rect QtMainWindow::AdjustWindowRect(Rect client, uint32_t style) const {
    // A caption's frame is the window manager's, outside the Qt window; a frameless window's
    // border is drawn inside it.
    const int border = DrawnBorderOf(style);
    return Rect{client.left - border, client.top - border, client.right + border,
                client.bottom + border};
}

void QtMainWindow::SetInitialPosition(int x, int y) {
    sizing_.Place(QPoint(x, y));
}

void QtMainWindow::ResizeWindow(int outerWidth, int outerHeight, bool topMost) {
    topMost_ = topMost;
    ApplyFlags();
    if (isMaximized() || isFullScreen()) {
        showNormal(); // a view's own size applies to a restored window
    }
    sizing_.Resize(QSize(std::max(outerWidth, 1), std::max(outerHeight, 1)));
    UpdateSizeHints();
    raise();
}

void QtMainWindow::SetTopMost(bool topMost) {
    topMost_ = topMost;
    ApplyFlags();
}

void QtMainWindow::RecomputeFrame(FrameChange change) {
    const bool show = change == FrameChange::Show;
    if (show && !sizing_.Sized()) {
        // No view has sized the window yet; one is usually applied right away, so show the
        // window only if none is, rather than flash it at no size.
        QTimer::singleShot(0, this, [this] {
            if (!isVisible()) {
                this->show();
            }
        });
        return;
    }
    if (show) {
        this->show();
        UpdateSizeHints();
        raise();
        sizing_.PlaceOnceFramed();
    }
    update();
}

Rect QtMainWindow::GetClientRect() const {
    const int border = Border();
    return Rect{0, 0, std::max(width() - 2 * border, 0), std::max(height() - 2 * border, 0)};
}

void QtMainWindow::MoveWindow(Point topLeft) {
    sizing_.Place(QPoint(topLeft.x, topLeft.y));
}

std::vector<Rect> QtMainWindow::ScreenWorkAreas() const {
    std::vector<Rect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect a = screen->availableGeometry();
        areas.push_back(Rect{a.left(), a.top(), a.right() + 1, a.bottom() + 1});
    }
    return areas;
}

Rect QtMainWindow::GetWindowRect() const {
    const QRect outer = frameGeometry();
    return Rect{outer.left(), outer.top(), outer.right() + 1, outer.bottom() + 1};
}

void QtMainWindow::PostResize() {
    QTimer::singleShot(0, this, [this] {
        if (logic_ != nullptr && !destroyed_) {
            logic_->OnSize(SizeRestored);
        }
    });
}

void QtMainWindow::PostSystemCommand(int id) {
    QTimer::singleShot(0, this, [this, id] {
        if (logic_ != nullptr && !destroyed_) {
            logic_->OnSystemCommand(id);
        }
    });
}

void QtMainWindow::PostQuit() {
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void QtMainWindow::DefaultSystemCommand(int id) {
    switch (id) {
    case CommandMove:
        if (windowHandle() != nullptr) {
            windowHandle()->startSystemMove();
        }
        break;
    case CommandSize:
        if (windowHandle() != nullptr) {
            windowHandle()->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
        }
        break;
    case CommandMinimize:
        showMinimized();
        break;
    case CommandClose:
        close();
        break;
    default:
        break;
    }
}

void QtMainWindow::InsertMenuEntry(int position, const MenuItem& item) {
    const auto at = menu_.begin() + std::clamp<int>(position, 0, static_cast<int>(menu_.size()));
    menu_.insert(at, item);
}

void QtMainWindow::RemoveMenuItem(int id) {
    std::erase_if(menu_, [id](const MenuItem& m) { return !m.separator && m.id == id; });
}

void QtMainWindow::SetMenuCheck(int id, bool checked) {
    for (MenuItem& m : menu_) {
        if (!m.separator && m.id == id) {
            m.checked = checked;
        }
    }
}

Point QtMainWindow::CursorPosition() const {
    const QPoint p = QCursor::pos();
    return Point{p.x(), p.y()};
}

void QtMainWindow::SetSubmenuEntries(int id, const std::vector<MenuItem>& entries) {
    if (openingSubmenu_ != nullptr && id == openingSubmenuId_) {
        openingSubmenu_->clear();
        AddMenuActions(*openingSubmenu_, entries);
    }
}

void QtMainWindow::AddMenuActions(QMenu& menu, const std::vector<MenuItem>& items) {
    QActionGroup* radioGroup = nullptr; // consecutive radio items, drawn as one choice
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
            radioGroup = nullptr;
            continue;
        }
        if (item.submenu) {
            QMenu* submenu = menu.addMenu(QString::fromUtf8(item.label));
            submenu->menuAction()->setCheckable(true);
            submenu->menuAction()->setChecked(item.checked);
            const int id = item.id;
            connect(submenu, &QMenu::aboutToShow, this, [this, submenu, id] {
                openingSubmenu_ = submenu;
                openingSubmenuId_ = id;
                if (logic_ != nullptr) {
                    logic_->OnSubmenuOpening(id);
                }
                openingSubmenu_ = nullptr;
            });
            radioGroup = nullptr;
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(item.label));
        action->setData(item.id);
        const bool program = item.id >= IDM_DECIBEL && item.id < CommandSize;
        action->setCheckable(program && item.id != IDM_OPTIONS);
        action->setChecked(item.checked);
        action->setEnabled(item.enabled);
        if (item.radio) {
            if (radioGroup == nullptr) {
                radioGroup = new QActionGroup(&menu);
            }
            radioGroup->addAction(action);
        } else {
            radioGroup = nullptr;
        }
        if (item.id == CommandMinimize) {
            action->setEnabled(!isMinimized());
        }
    }
}

int QtMainWindow::ShowMenu(QPoint at, bool bottomAligned) {
    QMenu menu(this);
    AddMenuActions(menu, menu_);
    const QPoint topLeft = bottomAligned ? at - QPoint(0, menu.sizeHint().height()) : at;
    QAction* chosen = menu.exec(topLeft);
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

int QtMainWindow::TrackPopupMenu(Point at) {
    return ShowMenu(QPoint(at.x, at.y), true);
}

void QtMainWindow::SetMoveCursor() {
    setCursor(Qt::SizeAllCursor);
}

void QtMainWindow::StartSystemMove() {
    if (windowHandle() != nullptr) {
        windowHandle()->startSystemMove();
    }
}

void QtMainWindow::CopyToWindow(const Surface& picture, int width, int height, OpaquePixels) {
    // Shown from the picture's own pixels at the next paint; a translucent window turns black
    // into glass on the way (WriteWindowPixels, ShownImage).
    picture_ = &picture;
    pictureSize_ = QSize(std::min(width, picture.width()), std::min(height, picture.height()));
}

const QImage& QtMainWindow::ShownImage() {
    if (picture_ == nullptr) {
        return shown_;
    }
    if (translucent_) {
        // Black becomes glass: a translucent copy, for a paint through Qt (an expose).
        const int width = pictureSize_.width(), height = pictureSize_.height();
        if (shown_.width() != std::max(width, 1) || shown_.height() != std::max(height, 1)) {
            shown_ = QImage(std::max(width, 1), std::max(height, 1),
                            QImage::Format_ARGB32_Premultiplied);
            shown_.fill(Qt::transparent);
        }
        for (int y = 0; y < height; ++y) {
            GlassRow(picture_->pixels() + static_cast<size_t>(y) * picture_->width(), width,
                     reinterpret_cast<uint32_t*>(shown_.scanLine(y)));
        }
        return shown_;
    }
    // An image over the picture's own pixels, made anew only when they move (the back
    // buffer is rebuilt at a resize).
    if (wrappedPixels_ != picture_->pixels() || wrapped_.width() != picture_->width() ||
        wrapped_.height() != picture_->height()) {
        wrappedPixels_ = picture_->pixels();
        wrapped_ = QImage(reinterpret_cast<const uchar*>(wrappedPixels_), picture_->width(),
                          picture_->height(), picture_->width() * 4, QImage::Format_RGB32);
    }
    return wrapped_;
}

void QtMainWindow::FollowCompositor(bool running) {
    if (running == translucent_ || destroyed_) {
        return;
    }
    translucent_ = running;
    picture_ = nullptr;
    shown_ = QImage();
    // A window's depth is fixed when it is made: make it again (with its backing store),
    // where it was.
    const bool remake = testAttribute(Qt::WA_WState_Created);
    const bool visible = isVisible();
    const QPoint position = pos();
    if (remake) {
        hide();
        destroy();
    }
    setAttribute(Qt::WA_TranslucentBackground, running);
    setAttribute(Qt::WA_OpaquePaintEvent, !running);
    if (remake) {
        move(position);
        if (visible) {
            show();
        }
        UpdateSizeHints();
    }
    update();
}

void QtMainWindow::ShowOptionsWindow() {
    if (showOptions_) {
        showOptions_();
    }
}

void QtMainWindow::ShowMessage(std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), Text(text), QMessageBox::Ok, this);
    box.exec();
}

WindowFrame QtMainWindow::CurrentFrame() const {
    WindowFrame frame;
    frame.picture = picture_;
    frame.pictureWidth = pictureSize_.width();
    frame.pictureHeight = pictureSize_.height();
    frame.width = width();
    frame.height = height();
    frame.border = Border();
    frame.borderColour = BorderColour().rgb() & 0xFFFFFFu;
    frame.glass = translucent_;
    frame.scale = std::max(WholeScale(), 1);
    return frame;
}

int QtMainWindow::WholeScale() const {
    const qreal ratio = windowHandle() != nullptr ? windowHandle()->devicePixelRatio() : 1.0;
    const int whole = static_cast<int>(std::lround(ratio));
    return whole >= 1 && std::abs(ratio - whole) < 1e-9 ? whole : 0;
}

bool QtMainWindow::CopyPictureIntoBackingStore() {
    // Only the plain case: the picture fills the window inside its drawn border, and the
    // backing store's image takes our pixels as they are.
    return backingStore() != nullptr &&
           WriteFrameInto(backingStore()->paintDevice(), CurrentFrame());
}

void QtMainWindow::PresentFrame() {
    if (isMinimized()) {
        return; // nothing to see; the window's expose shows the picture when it comes back
    }
    QWindow* window = windowHandle();
    if (destroyed_ || logic_ == nullptr || window == nullptr || !isVisible() || WholeScale() == 0 ||
        !presenter_->Usable()) {
        update();
        return;
    }
    // Frames are asked for only when complete: shown at once, a frame costs no posted event
    // and no extra turn of the event loop.
    logic_->OnDisplayScale(WholeScale());
    logic_->OnPaint();
    PresentCopied();
}

void QtMainWindow::PresentCopied() {
    if (destroyed_ || windowHandle() == nullptr || !isVisible()) {
        return;
    }
    if (presenter_->Present(*this, CurrentFrame()) != Presented::Unable) {
        return;
    }
    // The picture does not cover the window (a resize waits for its frame), or the presenter
    // cannot take it: Qt paints, showing what was just copied without asking for another copy.
    logicPainted_ = true;
    repaint();
    logicPainted_ = false;
}

void QtMainWindow::paintEvent(QPaintEvent*) {
    if (logic_ != nullptr && !destroyed_ && !logicPainted_) {
        logic_->OnDisplayScale(std::max(WholeScale(), 1));
        logic_->OnPaint();
    }
    // The picture straight into the window's backing store: no painter to set up per frame.
    if (CopyPictureIntoBackingStore()) {
        return;
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const int border = Border();
    const QRect client = rect().adjusted(border, border, -border, -border);
    if (border > 0) {
        const QRegion frame = QRegion(rect()) - QRegion(client);
        for (const QRect& part : frame) {
            painter.fillRect(part, BorderColour());
        }
    }
    // The picture inside the client area; glass wherever it does not reach (before the first
    // frame, or while a resize waits for its frame).
    const QImage& image = ShownImage();
    const QSize size = picture_ != nullptr ? pictureSize_ : image.size();
    const QRect picture = QRect(client.topLeft(), size) & client;
    const QRegion uncovered = QRegion(client) - QRegion(picture);
    for (const QRect& part : uncovered) {
        painter.fillRect(part, QColor::fromRgba(translucent_ ? GlassPixel : 0xFF000000u));
    }
    if (!image.isNull() && !picture.isEmpty()) {
        painter.drawImage(picture.topLeft(), image, QRect(QPoint(0, 0), picture.size()));
    }
}

void QtMainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Sizes from before the first view was applied (the first show) are not the user's.
    if (logic_ == nullptr || destroyed_ || !sizing_.Sized()) {
        return;
    }
    // A maximized window keeps the view's stored size (and its proportion) as it was.
    if (isMaximized() || isFullScreen()) {
        logic_->OnSize(SizeMaximized);
        return;
    }
    // The view keeps the size the window really has, whatever follows.
    logic_->OnSize(SizeRestored);
    const QSize now = event->size();
    if (sizing_.IsProgramSize(now) || !event->oldSize().isValid() || now.width() <= 1 ||
        now.height() <= 1) {
        return;
    }
    // A size the user gave. The window manager keeps the analog meter's proportion where it
    // honours the hint (UpdateSizeHints); where it did not, the proportion is restored here,
    // by the rule of the edge that changed.
    const QSize old = event->oldSize();
    const bool widthChanged = now.width() != old.width();
    const bool heightChanged = now.height() != old.height();
    const int edge = widthChanged && heightChanged ? EdgeBottomRight
                     : widthChanged                ? EdgeRight
                                                   : EdgeBottom;
    Rect proposed{0, 0, now.width(), now.height()};
    logic_->OnSizing(edge, proposed);
    if (proposed.width() != now.width() || proposed.height() != now.height()) {
        const QSize corrected(proposed.width(), proposed.height());
        sizing_.Resize(corrected); // reports itself, and is stored then
    }
}

void QtMainWindow::UpdateSizeHints() {
    const int ratio = logic_ != nullptr ? logic_->ProportionWhileSizing() : 0;
    sizing_.UpdateHints(ratio, Border());
}

void QtMainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || logic_ == nullptr || destroyed_) {
        return;
    }
    if (isMinimized()) {
        wasMinimized_ = true;
        logic_->OnSize(SizeMinimized);
    } else if (isMaximized() || isFullScreen()) {
        wasMaximized_ = true;
        logic_->OnSize(SizeMaximized);
    } else if (wasMinimized_ || wasMaximized_) {
        wasMinimized_ = wasMaximized_ = false;
        logic_->OnSize(SizeRestored);
    }
}

void QtMainWindow::keyPressEvent(QKeyEvent* event) {
    if (logic_ == nullptr) {
        return;
    }
    if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::AltModifier)) {
        // The window menu from the keyboard, at the window's top-left corner.
        const int chosen = ShowMenu(mapToGlobal(QPoint(0, 0)), false);
        PostSystemCommand(chosen);
        return;
    }
    if (event->key() == Qt::Key_Control) {
        logic_->OnKeyDown(KeyControl);
    }
}

void QtMainWindow::keyReleaseEvent(QKeyEvent* event) {
    if (logic_ != nullptr && event->key() == Qt::Key_Control && !event->isAutoRepeat()) {
        logic_->OnKeyUp(KeyControl);
    }
}

Qt::Edges QtMainWindow::SizingEdgesAt(QPoint p) const {
    Qt::Edges edges;
    if ((style_ & StyleCaption) == StyleCaption || !(style_ & StyleThickFrame)) {
        return edges; // only a frameless window showing its sizing border
    }
    // The border itself, and the corners a little further along it, as on a sizing frame.
    const int band = SizingBorder, corner = 4 * SizingBorder;
    const bool left = p.x() < band, right = p.x() >= width() - band;
    const bool top = p.y() < band, bottom = p.y() >= height() - band;
    if (left || ((top || bottom) && p.x() < corner)) {
        edges |= Qt::LeftEdge;
    }
    if (right || ((top || bottom) && p.x() >= width() - corner)) {
        edges |= Qt::RightEdge;
    }
    if (top || ((left || right) && p.y() < corner)) {
        edges |= Qt::TopEdge;
    }
    if (bottom || ((left || right) && p.y() >= height() - corner)) {
        edges |= Qt::BottomEdge;
    }
    return edges;
}

void QtMainWindow::mousePressEvent(QMouseEvent* event) {
    if (logic_ == nullptr) {
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const Qt::Edges edges = SizingEdgesAt(event->position().toPoint());
        if (edges && windowHandle() != nullptr) {
            windowHandle()->startSystemResize(edges);
            return;
        }
        logic_->OnLeftButtonDown();
    } else if (event->button() == Qt::RightButton) {
        logic_->OnRightButtonDown();
    }
}

void QtMainWindow::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() != Qt::NoButton) {
        return;
    }
    const Qt::Edges edges = SizingEdgesAt(event->position().toPoint());
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling =
            edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
        setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else if (horizontal) {
        setCursor(Qt::SizeHorCursor);
    } else if (vertical) {
        setCursor(Qt::SizeVerCursor);
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

void QtMainWindow::mouseReleaseEvent(QMouseEvent*) {
    setCursor(Qt::ArrowCursor);
}

void QtMainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    picture_ = nullptr; // the picture goes with the window's logic
    if (logic_ != nullptr && !destroyed_) {
        destroyed_ = true;
        logic_->OnDestroy();
    }
}

} // namespace ondrel
