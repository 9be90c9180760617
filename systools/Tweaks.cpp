/*
 * Lower-cases the scheme and host of a typed start page and stores the result as "Start Page" in
 * the user's store, closing the key whether the write succeeds or throws.
 */
#include "systools/Tweaks.h"

#include "platform/Errors.h"
#include "platform/Registry.h"

namespace Tweaks {

QString StartPageText(const QString& typed) {
    const QString t = typed.trimmed();
    qsizetype hostStart = 0;
    const qsizetype scheme = t.indexOf(QStringLiteral("://"));
    if (scheme > 0 && !t.left(scheme).contains(u'/'))
        hostStart = scheme + 3;
    qsizetype hostEnd = t.size();
    for (const QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype i = t.indexOf(stop, hostStart);
        if (i >= 0 && i < hostEnd)
            hostEnd = i;
    }
    return t.left(hostEnd).toLower() + t.mid(hostEnd);
}

void SetStartPage(TRegistry& user, const QString& typed) {
    if (!user.OpenKey(QStringLiteral("\\Software\\Microsoft\\Internet Explorer\\Main"), true))
        throw ERegistryException(QStringLiteral("The start page could not be stored."));
    try {
        user.WriteString(QStringLiteral("Start Page"), StartPageText(typed));
    } catch (...) {
        // The key is closed before the error is passed on, so it never stays open.
        user.CloseKey();
        throw;
    }
    user.CloseKey();
}

} // namespace Tweaks
