#pragma once
// The program's own icon: a white quill on a deep blue disc. Drawn from the SVG file that
// is also installed into the desktop's icon theme, so the window, the tabs and the desktop
// entry show the same picture.
#include <QIcon>
#include <QImage>

// The icon at the usual sizes (16 to 256 pixels).
QIcon ProgramIcon();
// The icon drawn on a transparent size x size image.
QImage ProgramIconImage(int size);
