// Pages the grabber scans: every link found is resolved as the crawl does, and the file
// it would be stored in stays inside the target folder and differs from every other.
#include "components/downloader/GrabRules.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Files.h"

#include <QSet>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray html(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString folder = QStringLiteral("/srv/grab/target");
    const QUrl base(QStringLiteral("http://site.test/dir/page.html"));
    const QUrl root(QStringLiteral("http://site.test/"));
    QSet<QString> claimed;
    QSet<QString> files;
    for (const QString& link : ExtractLinks(html)) {
        const QString text = link.trimmed();
        if (text.isEmpty())
            continue;
        const QUrl resolved = base.resolved(QUrl(text));
        if (!FollowLink(text, resolved, root, 0, 0))
            continue;
        FUZZ_CHECK(SameSite(resolved, root));
        const QString file = ClaimLocalFile(
            claimed, LocalFileFor(folder, resolved.toString(QUrl::FullyEncoded).toLower()));
        if (file.isEmpty())
            continue;
        FUZZ_CHECK(IsInsideFolder(folder, file));
        FUZZ_CHECK(file != folder);
        FUZZ_CHECK(!files.contains(file.toLower()));
        files.insert(file.toLower());
    }
    return 0;
}
