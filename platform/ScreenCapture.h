#pragma once
// The screen as a picture, and pictures written as Windows bitmap files.
#include <QImage>
#include <QString>

class QScreen;

// The whole of screen, in device pixels; a null image when nothing could be captured
// (no screen, or a platform that cannot read the screen).
QImage CaptureScreen(QScreen* screen);

// Writes image as a Windows bitmap (".bmp") file, atomically: an existing file is
// replaced only by a whole new one. Throws EInOutError with the reason.
void SaveBitmapFile(const QString& path, const QImage& image);
