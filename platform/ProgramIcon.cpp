/*
 * Draws the program icon from an SVG resource at any pixel size, and uses it both for the
 * in-program QIcon and for PNG files in the desktop icon theme. ProgramIcon builds its QIcon once
 * from the fixed list of sizes in ThemeSizes; WriteThemeIcons writes one PNG per size into hicolor
 * folders. InstallUserIcons writes those files into the user's data folder unless another data
 * folder already has a copy, and raises EInOutError when a folder or file cannot be made.
 */
#include "platform/ProgramIcon.h"

#include "platform/Errors.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QSvgRenderer>

namespace {
// One entry per hicolor size folder written, and one pixmap per entry in the QIcon.
constexpr int ThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
} // namespace

QImage ProgramIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/icons/quillmoor.svg"));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, size, size));
    return image;
}

QIcon ProgramIcon() {
    // Initialised on the first call only; later calls return the same icon.
    static const QIcon icon = [] {
        QIcon drawn;
        for (int size : ThemeSizes)
            drawn.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
        return drawn;
    }();
    return icon;
}

void WriteThemeIcons(const QString& folder) {
    for (int size : ThemeSizes) {
        const QString apps = QStringLiteral("%1/hicolor/%2x%2/apps").arg(folder).arg(size);
        if (!QDir().mkpath(apps))
            throw EInOutError(QStringLiteral("The folder \"%1\" cannot be created.").arg(apps));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Encoded in memory first, so a failed encoding throws before any file is written.
        if (!ProgramIconImage(size).save(&buffer, "PNG"))
            throw EInOutError(QStringLiteral("The %1 pixel icon could not be encoded.").arg(size));
        SaveFileAtomically(apps + QStringLiteral("/quillmoor.png"), png);
    }
}

bool InstallUserIcons() {
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (user.isEmpty())
        throw EInOutError(QStringLiteral("The user's data folder is unknown."));
    // Only the 48x48 file is checked as the sign of an installed copy; the user's own folder is
    // skipped so that earlier copies written there do not block rewriting them.
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (QDir::cleanPath(data) != QDir::cleanPath(user) &&
            QFileInfo::exists(data + QStringLiteral("/icons/hicolor/48x48/apps/quillmoor.png")))
            return false;
    WriteThemeIcons(user + QStringLiteral("/icons"));
    return true;
}
