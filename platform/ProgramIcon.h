#pragma once
// The program's own icon: a white quill on a deep blue disc. Drawn from the SVG file that
// is also installed into the desktop's icon theme, so the window, the tabs and the desktop
// entry show the same picture.
#include <QIcon>
#include <QImage>
#include <QString>

// The icon at the usual sizes (16 to 256 pixels).
QIcon ProgramIcon();
// The icon drawn on a transparent size x size image.
QImage ProgramIconImage(int size);

// Writes the icon at the theme's sizes as <folder>/hicolor/<n>x<n>/apps/quillmoor.png.
// Throws EInOutError when a file cannot be written.
void WriteThemeIcons(const QString& folder);
// Puts the icon into the user's icon theme ($XDG_DATA_HOME/icons), so that a desktop entry
// naming "quillmoor" shows it, unless an installed copy is in the desktop's data folders.
// Returns whether it wrote; throws EInOutError when a file cannot be written.
bool InstallUserIcons();
