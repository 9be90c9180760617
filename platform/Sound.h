#pragma once
// Sound playback of a wave file, asynchronous. A missing file, or a system without a
// sound player, is silent.
#include <QString>

// Returns true when playback was started.
bool PlaySoundFile(const QString& fileName);

// The desktop sound-theme name (freedesktop sound naming) standing in for a Windows
// system sound file ("...\\Windows Pop-up Blocked.wav"), or "" for one it does not know.
QString ThemeSoundName(const QString& windowsSound);
// The theme's file for a sound name: the user's and the system's sound folders, theme
// "freedesktop", the ".oga", ".ogg" and ".wav" forms; "" when there is none.
QString ThemeSoundFile(const QString& name);
// Plays a Windows system sound through the desktop's sound theme; silent when the theme
// has no such sound or the system no player. Returns true when playback was started.
bool PlaySystemSound(const QString& windowsSound);
