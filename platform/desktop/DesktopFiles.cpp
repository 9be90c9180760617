// Build helper (not installed): writes the files the desktop needs from the program's own
// sources, so the installed copies match what the program shows and registers.
//   quillmoor_desktop_files icons FOLDER          FOLDER/hicolor/<n>x<n>/apps/quillmoor.png
//   quillmoor_desktop_files entry PROGRAM FILE    the desktop entry for the program PROGRAM
#include "platform/DefaultBrowser.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/ProgramIcon.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {
int usage() {
    std::fputs("usage: quillmoor_desktop_files icons FOLDER | entry PROGRAM FILE\n", stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 2 && args[0] == QLatin1String("icons")) {
            for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
                const QString folder =
                    QStringLiteral("%1/hicolor/%2x%2/apps").arg(args[1]).arg(size);
                if (!QDir().mkpath(folder))
                    throw EInOutError(QStringLiteral("The folder \"%1\" cannot be created.").arg(folder));
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                if (!ProgramIconImage(size).save(&buffer, "PNG"))
                    throw EInOutError(QStringLiteral("The %1 pixel icon could not be encoded.").arg(size));
                SaveFileAtomically(folder + QStringLiteral("/quillmoor.png"), png);
            }
            return 0;
        }
        if (args.size() == 3 && args[0] == QLatin1String("entry")) {
            SaveFileAtomically(args[2], DefaultBrowser::DesktopEntry(args[1]).toUtf8());
            return 0;
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "quillmoor_desktop_files: %s\n", qPrintable(e.Message));
        return 1;
    }
    return usage();
}
