#include "components/downloader/GrabRules.h"

#include "platform/Files.h"

#include <QCryptographicHash>
#include <QDir>
#include <gumbo.h>

bool ShouldStore(TclGrabOptions options, long status, const QString& contentType) {
    if (status >= 400 || status <= 0)
        return false;
    if (options & gaGrabAll)
        return true;
    const QString type = contentType.toLower();
    return type.contains(QLatin1String("html")) ||
           ((options & gaGrabImages) && type.contains(QLatin1String("image"))) ||
           ((options & gaGrabData) && type.contains(QLatin1String("application")));
}

namespace {
// The query of an address as part of a file name: decoded, every character that is not a
// letter, digit or one of "-_.=&,+" replaced by "_", and a long one cut and made unique
// by a digest of the whole.
QString safeQuery(const QString& encoded) {
    constexpr qsizetype MaxQueryName = 100;
    const QString decoded = QUrl::fromPercentEncoding(encoded.toUtf8());
    QString out;
    out.reserve(qMin(decoded.size(), MaxQueryName + 1));
    for (QChar c : decoded) {
        if (out.size() > MaxQueryName)
            break;
        const bool plain =
            (c.isLetterOrNumber() && c.unicode() < 0x80) || QStringView(u"-_.=&,+").contains(c);
        out += plain ? c : QLatin1Char('_');
    }
    if (out.size() > MaxQueryName) {
        const QByteArray digest =
            QCryptographicHash::hash(encoded.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
        out = out.left(MaxQueryName - 13) + QLatin1Char('_') + QString::fromLatin1(digest);
    }
    return out;
}

// Splits a file name at its extension: "a.tar.gz" gives "a.tar" and ".gz"; a name whose
// only dot leads it has no extension.
std::pair<QString, QString> splitExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}
} // namespace

QString LocalFileFor(const QString& folder, const QString& url) {
    // Without a target folder nothing is stored (it would land in the current folder).
    if (folder.trimmed().isEmpty())
        return {};
    const QUrl u(url);
    // Decoded, so that "%2e%2e", "%5c" and "%00" are seen for what they are and dropped.
    QString path = QUrl::fromPercentEncoding(u.path(QUrl::FullyEncoded).toUtf8());
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        path += QLatin1String("index.htm");
    QString relative = SafeRelativePath(path);
    if (relative.isEmpty())
        relative = QStringLiteral("index.htm");
    if (u.hasQuery()) {
        const QString query = safeQuery(u.query(QUrl::FullyEncoded));
        const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
        const auto [stem, extension] = splitExtension(relative.mid(slash + 1));
        relative = relative.left(slash + 1) + stem + QLatin1Char('@') + query + extension;
    }
    const QString file = QDir(folder).filePath(relative);
    return IsInsideFolder(folder, file) && file != QDir(folder).path() ? file : QString();
}

QString ClaimLocalFile(QSet<QString>& claimed, const QString& file) {
    if (file.isEmpty())
        return file;
    QString candidate = file;
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    const auto [stem, extension] = splitExtension(file.mid(slash + 1));
    for (int n = 2; claimed.contains(candidate.toLower()); ++n)
        candidate = file.left(slash + 1) + stem + QStringLiteral(" (%1)").arg(n) + extension;
    claimed.insert(candidate.toLower());
    return candidate;
}

namespace {
// Walks the tree without recursion, so a deeply nested page cannot exhaust the stack.
void collect(const GumboNode* root, QList<QString>& out) {
    QList<const GumboNode*> stack{root};
    while (!stack.isEmpty()) {
        const GumboNode* node = stack.takeLast();
        if (node->type != GUMBO_NODE_ELEMENT)
            continue;
        const GumboElement& e = node->v.element;
        const char* attr = e.tag == GUMBO_TAG_A ? "href" : e.tag == GUMBO_TAG_IMG ? "src" : nullptr;
        if (attr)
            if (const GumboAttribute* a = gumbo_get_attribute(&e.attributes, attr))
                out.append(QString::fromUtf8(a->value));
        for (unsigned i = e.children.length; i > 0; --i)
            stack.append(static_cast<const GumboNode*>(e.children.data[i - 1]));
    }
}
} // namespace

QList<QString> ExtractLinks(const QByteArray& html) {
    QList<QString> out;
    // Parse errors are not recorded: each record copies the stack of open elements, which
    // on deeply nested markup grows without bound.
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    const qsizetype size = qMin(html.size(), MaxScannedHtml);
    GumboOutput* output = gumbo_parse_with_options(&options, html.constData(), size_t(size));
    if (!output)
        return out;
    collect(output->root, out);
    gumbo_destroy_output(&options, output);
    return out;
}

bool SameSite(const QUrl& url, const QUrl& root) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    const int rootDefault =
        root.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    return scheme == root.scheme().toLower() && !root.host().isEmpty() &&
           url.host().compare(root.host(), Qt::CaseInsensitive) == 0 &&
           url.port(defaultPort) == root.port(rootDefault);
}

bool FollowLink(const QString& linkText, const QUrl& resolved, const QUrl& root, int parentLevel,
                int maxNestLevel) {
    if (linkText.trimmed().isEmpty() || linkText.contains(QLatin1Char('#')))
        return false;
    const int level = parentLevel + 1;
    if (maxNestLevel != 0 && level >= maxNestLevel)
        return false;
    return resolved.isValid() && SameSite(resolved, root);
}

bool FollowRedirect(const QUrl& target, const QUrl& root) {
    return target.isValid() && SameSite(target, root);
}
