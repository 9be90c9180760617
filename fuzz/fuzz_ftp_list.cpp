// FTP long listings, line by line as the engine reads them: an entry's name is a part of
// its line taken as it is, never empty, never longer than the line.
#include "components/ftp/FtpListParser.h"
#include "fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QList>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromLatin1(raw);
        if (const auto entry = ParseFtpListLine(line)) {
            FUZZ_CHECK(!entry->Name.isEmpty());
            FUZZ_CHECK(line.contains(entry->Name));
            FUZZ_CHECK(entry->Size >= 0);
        }
    }
    return 0;
}
