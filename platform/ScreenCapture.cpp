#include "platform/ScreenCapture.h"

#include "platform/Errors.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

QImage CaptureScreen(QScreen* screen) {
    if (!screen)
        return {};
    // A menu that has just closed (the command's own) still shows until the windows under
    // it have repainted: let the window system report what it uncovered, and repaint.
    for (int round = 0; round < 3; ++round) {
        QGuiApplication::sync();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Window 0 is the whole screen: X11 reads the root window; platforms that cannot
    // read the screen (Qt's minimal platform, for one) answer with a null picture.
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull() || shot.width() <= 0 || shot.height() <= 0)
        return {};
    return shot.toImage();
}

void SaveBitmapFile(const QString& path, const QImage& image) {
    if (image.isNull())
        throw EInOutError(QStringLiteral("There is no picture to write to \"%1\".").arg(path));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        throw EInOutError(QStringLiteral("The picture could not be encoded as a bitmap for \"%1\".").arg(path));
    SaveFileAtomically(path, data);
}
