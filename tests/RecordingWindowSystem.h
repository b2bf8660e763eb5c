/*
 * A fake window system for tests. It keeps style, client size, position and the window menu as
 * public fields, and derives outer rectangles from them using the frame rules in AdjustWindowRect
 * and Side. Calls routed through Record append one text line to `calls` in order; menu edits,
 * queries, PresentFrame and FrameMemory leave no line. When `window` is set, a client-size change
 * in ResizeWindow and each resize released by DeliverPosted call MainWindow::OnSize, as the
 * platform would. PostResize only counts, so a test decides when the window sees those resizes.
 */
#pragma once

// A window system for tests: it keeps a window's style, sizes and menu as a platform would,
// and records every call in order.

#include "app/MainWindow.h"
#include "app/WindowSystem.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace ondrel::test {

class RecordingWindowSystem : public WindowSystem {
public:
    // The frame a framed window has around its client area; a frameless one has a 1-pixel
    // border, and the sizing border adds 4 pixels on each side.
    static constexpr int CaptionHeight = 23, FrameBorder = 4, ThinBorder = 1;

    // Null lets ResizeWindow change `client` silently, but OpenSubmenu and DeliverPosted
    // dereference it unchecked, so they need it set.
    MainWindow* window = nullptr; // told about resizes, as the platform would
    // Text of each recorded call, oldest first, so tests can compare whole call sequences.
    std::vector<std::string> calls;
    // Read by AdjustWindowRect through GetWindowRect and ResizeWindow, so the frame always follows
    // the latest SetStyle.
    uint32_t style = CreationStyle;
    Rect client{0, 0, 0, 0};
    // Outer top-left corner; only MoveWindow changes it, and minimizing leaves it as is.
    Point position{50, 880};
    std::vector<Rect> workAreas{{0, 0, 1920, 1040}};
    bool minimized = false;
    bool topMost = false;
    // What TrackPopupMenu returns, as the command chosen from the popup.
    int popupChoice = 0;
    int posted = 0; // resizes posted and not yet delivered
    std::vector<int> postedCommands;
    std::vector<std::string> messages;
    int copies = 0;
    OpaquePixels lastOpaque = OpaquePixels::None;
    int framesPresented = 0;
    PixelMemory* frameMemory = nullptr; // what FrameMemory hands out
    int quits = 0;
    // The platform's standard window menu.
    std::map<int, std::vector<MenuItem>> submenus; // as last set, by the item they belong to
    std::vector<MenuItem> menu = {{CommandRestore, "Restore"},   {CommandMove, "Move"},
                                  {CommandSize, "Size"},         {CommandMinimize, "Minimize"},
                                  {CommandMaximize, "Maximize"}, {0, "", false, true},
                                  {CommandClose, "Close"}};

    uint32_t GetStyle() const override { return style; }
    void SetStyle(uint32_t s) override {
        style = s;
        Record("SetStyle " + Hex(s));
    }
    // Grows the client rectangle by the frame for style `s`. Example: with StyleCaption and
    // StyleThickFrame, side is 4 and top is 27, so client {0,0,100,50} becomes {-4,-27,104,54}, an
    // outer size of 108 x 81.
    Rect AdjustWindowRect(Rect c, uint32_t s) const override {
        const int side = Side(s);
        const int top = side + ((s & StyleCaption) == StyleCaption ? CaptionHeight : 0);
        return Rect{c.left - side, c.top - top, c.right + side, c.bottom + side};
    }
    void ResizeWindow(int outerWidth, int outerHeight, bool top) override {
        Record("ResizeWindow " + std::to_string(outerWidth) + "x" + std::to_string(outerHeight) +
               (top ? " topmost" : " notopmost"));
        topMost = top;
        // The frame around an empty client holds only the border widths, so subtracting its size
        // turns the outer size into a client size: 108 x 81 under the style above gives 100 x 50.
        // The current `style` is used, so SetStyle must come before ResizeWindow for a new frame
        // to count.
        const Rect frame = AdjustWindowRect(Rect{0, 0, 0, 0}, style);
        const Rect next{0, 0, outerWidth - frame.width(), outerHeight - frame.height()};
        // Only a real change in client size reaches OnSize; resizing to the current size calls
        // nothing.
        if (!(next == client)) {
            client = next;
            if (window != nullptr) {
                window->OnSize(SizeRestored);
            }
        }
    }
    void SetTopMost(bool top) override {
        topMost = top;
        Record(top ? "SetTopMost on" : "SetTopMost off");
    }
    void RecomputeFrame(FrameChange change) override {
        Record(change == FrameChange::Show ? "RecomputeFrame show" : "RecomputeFrame");
    }
    Rect GetClientRect() const override { return client; }
    // While minimized this ignores `client` and `position` and returns a fixed parked rectangle,
    // unlike GetNormalWindowRect.
    Rect GetWindowRect() const override {
        if (minimized) {
            return Rect{-32000, -32000, -31840, -31972}; // where Windows parks a minimized window
        }
        const Rect frame = AdjustWindowRect(client, style);
        return Rect{position.x, position.y, position.x + frame.width(),
                    position.y + frame.height()};
    }
    // Ignores `minimized`, so it gives the rectangle the window has when restored.
    Rect GetNormalWindowRect() const override {
        const Rect frame = AdjustWindowRect(client, style);
        return Rect{position.x, position.y, position.x + frame.width(),
                    position.y + frame.height()};
    }
    void MoveWindow(Point topLeft) override {
        position = topLeft;
        Record("MoveWindow " + std::to_string(topLeft.x) + "," + std::to_string(topLeft.y));
    }
    std::vector<Rect> ScreenWorkAreas() const override { return workAreas; }
    void PresentFrame() override { ++framesPresented; }
    PixelMemory* FrameMemory() override { return frameMemory; }
    void PostResize() override {
        ++posted;
        Record("PostResize");
    }
    void PostSystemCommand(int id) override {
        postedCommands.push_back(id);
        Record("PostSystemCommand " + std::to_string(id));
    }
    void PostQuit() override {
        ++quits;
        Record("PostQuit");
    }
    void DefaultSystemCommand(int id) override { Record("Default " + std::to_string(id)); }
    void InsertMenuEntry(int index, const MenuItem& item) override {
        // The index is clamped into [0, size], so a negative index inserts at the front and a
        // large one appends.
        const auto at = menu.begin() + std::clamp<int>(index, 0, static_cast<int>(menu.size()));
        menu.insert(at, item);
    }
    void RemoveMenuItem(int id) override {
        // Separators are never removed, and every non-separator item with that id goes, duplicates
        // included.
        std::erase_if(menu, [id](const MenuItem& m) { return !m.separator && m.id == id; });
    }
    // Updates every matching item; an unknown id changes nothing.
    void SetMenuCheck(int id, bool checked) override {
        for (MenuItem& m : menu) {
            if (!m.separator && m.id == id) {
                m.checked = checked;
            }
        }
    }
    void SetSubmenuEntries(int id, const std::vector<MenuItem>& entries) override {
        // Replaces the whole list from any earlier call for this id.
        submenus[id] = entries;
    }
    // Opens the submenu of item `id` as the window system would: the window sets its entries.
    const std::vector<MenuItem>& OpenSubmenu(int id) {
        // If the window sets no entries, `submenus[id]` inserts and returns an empty list; map
        // references stay valid while that entry exists.
        window->OnSubmenuOpening(id);
        return submenus[id];
    }
    // A fixed point, so tests can expect the exact TrackPopupMenu line.
    Point CursorPosition() const override { return Point{300, 400}; }
    int TrackPopupMenu(Point at) override {
        Record("TrackPopupMenu " + std::to_string(at.x) + "," + std::to_string(at.y));
        return popupChoice;
    }
    void SetMoveCursor() override { Record("SetMoveCursor"); }
    void StartSystemMove() override { Record("StartSystemMove"); }
    void CopyToWindow(const Surface&, int width, int height, OpaquePixels opaque) override {
        lastOpaque = opaque;
        ++copies;
        Record("Copy " + std::to_string(width) + "x" + std::to_string(height));
    }
    void ShowOptionsWindow() override { Record("ShowOptionsWindow"); }
    void ShowMessage(std::string_view text) override {
        messages.emplace_back(text);
        Record("ShowMessage");
    }

    // Delivers the posted resizes, as the message loop would.
    void DeliverPosted() {
        // Each posted resize becomes one OnSize, which leaves the count at zero. The count is
        // re-read each pass, so a PostResize made inside OnSize is delivered in the same loop.
        for (; posted > 0; --posted) {
            window->OnSize(SizeRestored);
        }
    }
    // Reads the first non-separator item with `id`; an absent item reads as unchecked.
    bool Checked(int id) const {
        for (const MenuItem& m : menu) {
            if (!m.separator && m.id == id) {
                return m.checked;
            }
        }
        return false;
    }
    // Builds text such as "5 7* - 9 ": ids in menu order, "*" after checked ones, "-" for
    // separators, each followed by a space, including the last.
    std::string MenuText() const {
        std::string text;
        for (const MenuItem& m : menu) {
            text += m.separator ? std::string("-") : std::to_string(m.id) + (m.checked ? "*" : "");
            text += ' ';
        }
        return text;
    }

private:
    // With a sizing border the side is 4, or 5 when not all StyleCaption bits are set; otherwise
    // it is 1 with StyleBorder and 0 without. The caption test needs every StyleCaption bit
    // present.
    static int Side(uint32_t s) {
        if ((s & StyleThickFrame) != 0) {
            return FrameBorder + ((s & StyleCaption) == StyleCaption ? 0 : ThinBorder);
        }
        return (s & StyleBorder) != 0 ? ThinBorder : 0;
    }
    static std::string Hex(uint32_t v) {
        char text[16];
        // Always "0x" and eight uppercase digits; 16 bytes hold those ten characters and the
        // terminator.
        std::snprintf(text, sizeof text, "0x%08X", v);
        return text;
    }
    void Record(std::string call) { calls.push_back(std::move(call)); }
};

} // namespace ondrel::test
