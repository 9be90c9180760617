// Cookie files as another program may have left them in the Cookies folder: whatever is
// read can be written back, and the written file reads as the same cookies.
#include "components/cookies/CookieFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const cookies::TCookieFileContent first = cookies::ParseCookieFile(text, now);
    FUZZ_CHECK(first.Cookies.size() <= cookies::MaxCookiesPerFile);
    const QByteArray written = cookies::FormatCookieFile(first.Cookies);
    const cookies::TCookieFileContent again = cookies::ParseCookieFile(written, now);
    FUZZ_CHECK(again.Unreadable == 0 && again.Expired == 0);
    FUZZ_CHECK(cookies::FormatCookieFile(again.Cookies) == written);
    for (const QNetworkCookie& c : first.Cookies) {
        const QString name = cookies::CookieFileName(cookies::SiteOfDomain(c.domain()));
        FUZZ_CHECK(!name.contains(QLatin1Char('/')) && name != QLatin1String("..txt") && name.size() <= 204);
    }
    return 0;
}
