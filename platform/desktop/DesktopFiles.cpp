// Build helper (not installed): writes the files the desktop needs from the program's own
// sources, so the installed copies match what the program shows and registers.
//   quillmoor_desktop_files icons FOLDER          FOLDER/hicolor/<n>x<n>/apps/quillmoor.png
//   quillmoor_desktop_files entry PROGRAM FILE    the desktop entry for the program PROGRAM
#include "platform/DefaultBrowser.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/ProgramIcon.h"

#include <QCoreApplication>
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
            WriteThemeIcons(args[1]);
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
