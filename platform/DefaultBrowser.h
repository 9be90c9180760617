#pragma once
// Registration of the program as the desktop's default web browser. On Linux this is a
// desktop entry in the user's applications folder, made the default handler of http,
// https and HTML (nothing else) with xdg-mime and checked with the desktop's own queries
// (xdg-mime, xdg-settings). Beside it the program's classes are written into the
// settings store under HKEY_CLASSES_ROOT, as a Windows build registers them.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TRegistry;

namespace DefaultBrowser {

inline const QString DesktopFile = QStringLiteral("quillmoor.desktop");
// The types the program takes over; never the whole "file" class.
QStringList HandledTypes(); // x-scheme-handler/http, x-scheme-handler/https, text/html

// A program path as one argument of a desktop entry's Exec= line: quoted, with the
// characters the desktop-entry format reserves escaped.
QString QuoteExec(const QString& program);
// The whole desktop entry for the program at exePath.
QString DesktopEntry(const QString& exePath);

// Writes the desktop entry (into the user's applications folder unless the installed
// entry is the same), records the handlers in use so far in the settings store
// (HKEY_CURRENT_USER "Software\Quillmoor\PreviousHandlers"), makes the entry the default
// and checks that the desktop now answers with it. Throws EInOutError with the reason
// when anything fails, when the desktop answers otherwise or when $BROWSER overrides it.
// classes is the HKEY_CLASSES_ROOT store, user the HKEY_CURRENT_USER store.
void Register(const QString& exePath, TRegistry& classes, TRegistry& user);

// The nineteen entries of the Windows registration, written into the classes store.
void WriteClassEntries(const QString& exePath, TRegistry& classes);

// The desktop entry "quillmoor.desktop" installed with the program in the desktop's data
// folders (not the user's own), or "" when there is none.
QByteArray InstalledEntry();

// What the desktop answers as the default handler of a type ("" when none).
QString QueryDefault(const QString& type);

} // namespace DefaultBrowser
