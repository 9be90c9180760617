/*
 * Writes the message to a file in a temporary folder and runs mimeparse.py on it, returning the
 * JSON object the script prints; returns an empty object if the file cannot be written or the
 * script does not finish within 60 seconds.
 */
#include "tests/support/PythonMime.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

QJsonObject ParseMimeWithPython(const QByteArray& source) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("message.eml"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(source);
    f.close();
    QProcess p;
    p.start(QStringLiteral(QUILLMOOR_SOURCE_DIR "/tests/support/mimeparse.py"), {file});
    if (!p.waitForFinished(60000))
        return {};
    const QByteArray err = p.readAllStandardError();
    if (!err.isEmpty())
        qWarning("mimeparse.py: %s", err.constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}
