// Benchmark driver for bench/mailstore.sh (not a test): opens the mail window over the
// store in <folder> and shows it.
//   mail_window_bench <folder>
// Prints "<load s> <window s> <rows>": the store read into memory, then the window built,
// shown and its message list painted for the first time (the window's own time). As in
// the program, the web engine is already running when the window opens: a browser view
// starts it first.
#include "components/browser/EmbeddedWB.h"
#include "mail/main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <cstdio>

namespace {
// Notes the first paint of a widget.
class PaintProbe : public QObject {
public:
    bool Painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            Painted = true;
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mail_window_bench <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    try {
        TEmbeddedWB browser; // the program's browser tab
        browser.setHtml(QStringLiteral("<p>browser</p>"));
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        const auto data = TMailData::ForFolder(folder); // the window shares this store
        const double load = t.nsecsElapsed() / 1e9;
        t.restart();
        TMainForm window(folder);
        PaintProbe probe;
        window.lvMessages->viewport()->installEventFilter(&probe);
        window.show();
        QElapsedTimer limit;
        limit.start();
        while (!probe.Painted && limit.elapsed() < 60000)
            app.processEvents(QEventLoop::AllEvents, 50);
        const double shown = t.nsecsElapsed() / 1e9;
        if (!probe.Painted) {
            std::fprintf(stderr, "the message list was never painted\n");
            return 1;
        }
        std::printf("%.3f %.3f %d\n", load, shown, window.lvMessages->topLevelItemCount());
        return 0;
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
