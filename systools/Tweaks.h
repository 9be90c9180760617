#pragma once
// Widget-free parts of the system tweaks: the browser start page.
#include <QString>

class TRegistry;

namespace Tweaks {

// The start page as stored: only the scheme and the host are lower-cased (paths are
// case-sensitive on most servers). "MyHost/Start" gives "myhost/Start".
QString StartPageText(const QString& typed);

// Writes "Start Page" under HKEY_CURRENT_USER "Software\Microsoft\Internet Explorer\Main",
// creating the key when missing. Throws when the store cannot be written.
void SetStartPage(TRegistry& user, const QString& typed);

} // namespace Tweaks
