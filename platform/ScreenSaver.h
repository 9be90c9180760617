#pragma once
// Starts the screen saver now: the X server's built-in one, and the desktop's own
// (xdg-screensaver) when the desktop is named. False when neither could be started.
bool StartScreenSaver();
