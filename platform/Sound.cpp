/*
 * Stands in for Windows system sounds with the desktop's freedesktop sound theme and plays sound
 * files through an external player. PlaySystemSound maps the Windows file name to a theme name
 * with ThemeSoundName. It then hands that name to canberra-gtk-play when installed. Otherwise it
 * looks up the theme's file with ThemeSoundFile and passes it to PlaySoundFile. Every player is
 * started detached, so no call waits for the sound to end.
 */
#include "platform/Sound.h"

#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

QString ThemeSoundName(const QString& windowsSound) {
    QString base = windowsSound;
    // lastIndexOf gives -1 when there is no backslash, so +1 keeps the whole text; lowercasing
    // lets "C:\Media\Windows Pop-up Blocked.wav" match "windows pop-up blocked.wav".
    base = base.mid(base.lastIndexOf(u'\\') + 1).toLower();
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("windows pop-up blocked.wav"), QStringLiteral("dialog-warning")},
        {QStringLiteral("windows information bar.wav"), QStringLiteral("dialog-information")},
        {QStringLiteral("windows navigation start.wav"), QStringLiteral("message")},
    };
    for (const auto& [file, name] : table)
        if (base == file)
            return name;
    return {};
}

QString ThemeSoundFile(const QString& name) {
    if (name.isEmpty())
        return {};
    // locateAll lists the user's data folder before the system ones, so a user's sound is found
    // before a system copy.
    const QStringList roots = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("sounds"),
                                                        QStandardPaths::LocateDirectory);
    for (const QString& root : roots)
        for (const char* ext : {".oga", ".ogg", ".wav"}) {
            const QString file = root + QStringLiteral("/freedesktop/stereo/") + name + QLatin1String(ext);
            if (QFileInfo(file).isFile())
                return file;
        }
    return {};
}

bool PlaySystemSound(const QString& windowsSound) {
    const QString name = ThemeSoundName(windowsSound);
    if (name.isEmpty())
        return false;
    // The desktop's own player knows the user's theme.
    const QString canberra = QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play"));
    if (!canberra.isEmpty())
        return QProcess::startDetached(canberra, {QStringLiteral("-i"), name});
    // An empty file name from ThemeSoundFile makes PlaySoundFile return false.
    return PlaySoundFile(ThemeSoundFile(name));
}

bool PlaySoundFile(const QString& fileName) {
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    // The first player the system has: PipeWire, PulseAudio, ALSA.
    static const QStringList players = {QStringLiteral("pw-play"), QStringLiteral("paplay"), QStringLiteral("aplay")};
    for (const QString& player : players) {
        const QString exe = QStandardPaths::findExecutable(player);
        if (exe.isEmpty())
            continue;
        QStringList args;
        // -q keeps aplay's progress messages off the output.
        if (player == QLatin1String("aplay"))
            args << QStringLiteral("-q");
        args << fileName;
        // Only the first player found is started; its start result is returned and later players
        // are not tried.
        return QProcess::startDetached(exe, args);
    }
    return false;
}
