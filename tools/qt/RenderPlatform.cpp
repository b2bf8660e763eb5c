// ondrel-render on Linux: Qt's offscreen platform draws the text, QImage writes the PNG.

#include "tools/RenderPlatform.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace ondrel {
namespace {

// Qt's notes about the missing runtime folder on a headless machine say nothing about the
// picture; every other message goes through.
QtMessageHandler g_qtHandler = nullptr;

void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QStringLiteral("QStandardPaths:")) || g_qtHandler == nullptr) {
        return;
    }
    g_qtHandler(type, context, text);
}

} // namespace

void StartRenderPlatform(int argc, char** argv) {
    g_qtHandler = qInstallMessageHandler(FilterQtMessages);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    static int count = argc;
    static std::unique_ptr<QGuiApplication> application =
        std::make_unique<QGuiApplication>(count, argv);
}

bool SavePicture(const std::filesystem::path& path, const Surface& picture, int width, int height) {
    const QImage whole(reinterpret_cast<const uchar*>(picture.pixels()), picture.width(),
                       picture.height(), picture.width() * 4, QImage::Format_RGB32);
    const QImage view =
        whole.copy(0, 0, std::min(width, picture.width()), std::min(height, picture.height()));
    return !view.isNull() && view.save(QString::fromStdString(path.string()), "PNG");
}

} // namespace ondrel

int main(int argc, char** argv) {
    return RenderMain(argc, argv);
}
