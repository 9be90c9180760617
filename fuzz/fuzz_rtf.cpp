// RTF files the user opens in the composer: the reader fills a document or fails with its
// error, within its limits on groups, pictures and text.
#include "components/richedit/RtfReader.h"
#include "platform/Errors.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Fonts and pictures need a GUI application (the offscreen platform is enough).
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTextDocument document;
    QTextCursor cursor(&document);
    TRtfReader reader;
    try {
        reader.Read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), cursor);
    } catch (const Exception&) {
    }
    return 0;
}
